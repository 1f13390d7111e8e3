/*
 * Keeps materials as library swatches and manages the bin that holds them, including those on show
 * in the material editor. A swatch reaches its material through its scene object, and its query
 * methods fall back to fixed values when there is none. The bin also holds swatches marked as
 * taken out, which are outside the library but still in use by the editor. Removal, creation and
 * the offer to keep a material all turn on that mark. A material's keep flag has to be set or
 * cleared in step with the swatch's life and with the purging of unused scene objects.
 */
#include "document/material_swatches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/scene_manager.h"
#include "document/object_selection.h"
#include "document/scene_merge.h"
#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"
#include "ui/message_dialog.h"
#include "ui/rect.h"
#include "ui/ui_text_catalogue.h"

const char LumoMaterialStyle::kFreshName[] = "New Material.";
const char LumoMaterialStyle::kDefaultMaterialName[] = "defaultMtl";

namespace {

// The colour well's colour when a swatch has no material.
constexpr int kNoMaterialColor = 18;

// Unchecked cast, valid because this class registers the handlers that use it.
LumoMaterialStyle& styleOf(KeywordObject* object)
{
    return *static_cast<LumoMaterialStyle*>(object);
}

}  // namespace

LumoMaterialManager* currentMaterialManager()
{
    LumoApplication* document = theApplication();
    return document ? document->materialManager : nullptr;
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner) : SwatchItem(owner)
{
    registerMaterialKeywords();
    takeFreshName(kFreshName);
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner, LumoMaterialStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    registerMaterialKeywords();
    takeCopyOf(source, source.material(), name, kFreshName, copyMode);
}

LumoMaterialStyle::LumoMaterialStyle(SceneX* owner, MaterialX* given, int32_t copyMode, SwatchBin* bin)
    : SwatchItem(owner)
{
    registerMaterialKeywords();
    int32_t index = -1;
    // Deletes the bin's swatch of the same name first, so that the new one can take its place. The
    // material must not be null when a bin is given, since its name is read here.
    if (bin != nullptr && bin->findByName(given->name(), &index) != nullptr)
        bin->deleteAt(index);
    standFor(given, copyMode);
}

LumoMaterialStyle::~LumoMaterialStyle()
{
    releaseSceneObject();
}

void LumoMaterialStyle::registerMaterialKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("begin", beginOwnerScene);
    registerKeyword("end", endKeywordHandler);
}

Registry* LumoMaterialStyle::keywordRegistry()
{
    static Registry registry(61);
    return &registry;
}

// Gives null when there is no scene object or when it is not a material. The methods below rely on
// this instead of checking the type themselves.
MaterialX* LumoMaterialStyle::material() const
{
    return dynamic_cast<MaterialX*>(sceneObject());
}

qvColor LumoMaterialStyle::editorColor() const
{
    MaterialX* m = material();
    if (m == nullptr)
        return qvColor(kNoMaterialColor);
    uint16_t channels[3];
    m->diffuse().toRGB16(channels);
    return qvColor(channels[0], channels[1], channels[2], 0);
}

double LumoMaterialStyle::specularSize() const
{
    MaterialX* m = material();
    return m ? m->specularLevel : 20.0;
}

double LumoMaterialStyle::specularAmount() const
{
    MaterialX* m = material();
    return m ? m->shininess : 0.5;
}

double LumoMaterialStyle::bumpPercent() const
{
    MaterialX* m = material();
    // The material holds a fraction and the caller gets a percentage: 0.25 becomes 25. The two
    // methods below scale in the same way.
    return m ? m->bumpAmount() * 100.0 : 0.0;
}

double LumoMaterialStyle::transparencyPercent() const
{
    MaterialX* m = material();
    return m ? m->transparency() * 100.0 : 0.0;
}

double LumoMaterialStyle::reflectivityPercent() const
{
    MaterialX* m = material();
    return m ? m->reflectivity() * 100.0 : 0.0;
}

// Returns an empty string if any link is absent: the material, the map in the slot or the map's
// file path.
std::string LumoMaterialStyle::mapPath(int32_t slot) const
{
    MaterialX* m = material();
    ImageMap* map = m ? m->map(slot) : nullptr;
    const char* path = map ? map->imageFilePath() : nullptr;
    return path ? path : "";
}

qvBitmap* LumoMaterialStyle::mapThumbnail(int32_t slot) const
{
    MaterialX* m = material();
    ImageMap* map = m ? m->map(slot) : nullptr;
    return map ? map->thumbnail() : nullptr;
}

// Answers from the channel flags alone, so a slot can be on while mapPath gives nothing for it.
// The range is tested first, so channelOfSlot is never asked about a slot outside 0 to
// kMapSlotCount - 1.
bool LumoMaterialStyle::mapOn(int32_t slot) const
{
    MaterialX* m = material();
    return m != nullptr && slot >= 0 && slot < kMapSlotCount &&
           (m->channelFlags & MaterialX::channelOfSlot(slot)) != 0;
}

int LumoMaterialStyle::writeKeywords(SceneStream& stream)
{
    MaterialX* m = material();
    // Checked ahead of the base class's output so that a failed swatch leaves no partial entry
    // behind.
    if (m == nullptr)
        return -1;
    if (SwatchItem::writeKeywords(stream) != 0)
        return -1;
    return writeScratchScene(stream, "Material Swatch", m);
}

qvBitmap* LumoMaterialStyle::renderThumbnail(int32_t width, int32_t height)
{
    // Dropped before the checks, so a swatch that cannot be drawn keeps no outdated picture.
    setThumbnail(nullptr);
    MaterialX* m = material();
    SwatchRenderer* previews = currentDocumentPreferences();
    if (m == nullptr || previews == nullptr || previews->renderBalls == nullptr)
        return nullptr;
    // This preview scene is shared by all material swatches and not built per call as for lights.
    // It must contain a material named "ballMtl", or no picture is made.
    SceneX* balls = previews->renderBalls;
    balls->purgeUnused(1);
    auto* ball = static_cast<MaterialX*>(balls->findMaterial("ballMtl"));
    if (ball == nullptr)
        return nullptr;
    // Overwrites the shared ball material and leaves it that way; the next swatch drawn replaces
    // the settings again.
    ball->assign(*m);
    return thumbnailFromView(previews->materialView, width, height);
}

bool LumoMaterialStyle::hasMissingMedia()
{
    MaterialX* m = material();
    return m != nullptr && m->hasMissingMap();
}

void LumoMaterialStyle::collectMissingMedia(GrowArray<ImageFile*>& files)
{
    // The caller's list is reset even without a material, so it never carries over files from an
    // earlier swatch.
    files.count = 0;
    if (MaterialX* m = material())
        m->collectMissingMaps(files);
}

int LumoMaterialStyle::nameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoMaterialManager* manager = currentMaterialManager();
    return styleOf(object).readNameLine(
        stream, [](SceneX* owner, const char* name) { return owner->findMaterial(name); },
        manager ? &manager->bin : nullptr, "material");
}

// ---------------------------------------------------------------------------

void LumoMaterialManager::refreshBin()
{
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshMaterialBin();
}

// Finds what lies under the drop point, then assigns the swatch's material by name. True means
// something was assigned; a drop on empty space or without the default camera changes nothing.
bool LumoMaterialManager::dropOnView(LumoMaterialStyle* swatch, int32_t x, int32_t y, const qvRect& view)
{
    LumoApplication* document = theApplication();
    SceneX* scene = currentDocumentScene();
    if (swatch == nullptr || swatch->material() == nullptr || scene == nullptr || document->selection == nullptr)
        return false;
    auto* camera = dynamic_cast<CameraBase*>(scene->findCamera("dflt_cam"));
    if (camera == nullptr)
        return false;
    NamedObject* picked = nullptr;
    const int32_t part = pickMaterialSlot(camera, view.width(), view.height(), x, y, &picked);
    if (part < 0)
        return false;
    bool assigned = false;
    // A selection takes precedence over the object under the pointer, but the part number still
    // comes from the picked object. The picked object itself gets the material only when nothing
    // is selected.
    if (scene->selectionCount() > 0)
        assigned = document->selection->applyMaterialToSelection(part, swatch->name());
    else if (is3DObject(picked))
        assigned = document->selection->applyMaterialToObject(picked, part, swatch->name());
    if (assigned && document->editorWindow != nullptr)
        refreshBin();
    return assigned;
}

bool LumoMaterialManager::offerToKeepEditorMaterial(LumoMaterialStyle* swatch)
{
    MaterialX* m = swatch ? swatch->material() : nullptr;
    // Only a swatch marked as taken out qualifies, since any other already has its place in the
    // library.
    if (m == nullptr || swatch->binColumn() != SwatchItem::kTakenOut)
        return false;
    // Cleared before the scene is asked whether the material is in use, and left cleared on every
    // later return, also when the user declines.
    m->keepFlag = 0;
    LumoApplication* document = theApplication();
    LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
    if (scenes == nullptr || scenes->currentScene == nullptr || scenes->currentScene->isObjectInUse(m))
        return false;
    const char* format = uiText(239);
    char text[512];
    // The catalogue text serves as the format and gets the name as its one argument. Without that
    // text the message is just the name, and either way it is cut to 511 characters.
    std::snprintf(text, sizeof text, format ? format : "%s", swatch->name());
    // Any answer other than 1 leaves the swatch out of the library.
    if (showMessageDialog(document->editorWindow, text, "Yes", "No", nullptr, "") != 1)
        return false;
    // Placing gives the swatch a library position again, so it has to happen before the palette is
    // refreshed and the swatch is saved.
    bin.place(swatch, SwatchItem::kUnplaced, SwatchItem::kUnplaced);
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshPalettes(EditorWindowCalls::kMaterialPalette, true);
    scenes->saveMaterialSwatches(swatch, false);
    return true;
}

LumoMaterialStyle* LumoMaterialManager::swatchOfMaterial(MaterialX* material)
{
    for (int32_t i = 0; i < bin.count(); ++i) {
        auto* swatch = static_cast<LumoMaterialStyle*>(bin[i]);
        // The null test keeps a null argument from matching a swatch that has no material.
        if (swatch->material() != nullptr && swatch->material() == material)
            return swatch;
    }
    return nullptr;
}

LumoMaterialStyle* LumoMaterialManager::swatchForMaterial(MaterialX* material)
{
    SceneX* scene = currentDocumentScene();
    if (scene == nullptr)
        throwBadAllocation();
    // Passing the bin makes the constructor delete an existing swatch of the material's name. The
    // material must therefore not be null.
    auto* swatch = new LumoMaterialStyle(scene, material, kNamingUnique, &bin);
    SwatchItem* other = bin.findByName(swatch->name());
    if (other != nullptr && other != swatch)
        other->setName(swatch->nameHandle());
    else
        bin.items.append(swatch);
    // Marks the swatch as in use but outside the library, which is the state
    // offerToKeepEditorMaterial looks for.
    swatch->setBinPosition(SwatchItem::kTakenOut, SwatchItem::kTakenOut);
    bin.recomputeColumns();
    return swatch;
}

void LumoMaterialManager::removeSwatches(bool markedOnly, bool deleteFiles)
{
    LumoApplication* document = theApplication();
    LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
    EditorWindowCalls* window = attachedEditorWindow();
    // Counts down because deleteAt removes entries during the walk.
    for (int32_t i = bin.count() - 1; i >= 0; --i) {
        auto* swatch = static_cast<LumoMaterialStyle*>(bin[i]);
        if (markedOnly && swatch->markState() == 0)
            continue;
        MaterialX* m = swatch->material();
        // Without the editor window every swatch counts as in use; with it,
        // those its wells or its material editor show.
        const bool edited = window && window->editorSwatch() == swatch;
        // Deletion needs an attached window that neither edits the swatch nor shows its material.
        // Without a window this is never true, so each swatch handled is kept and marked as taken
        // out.
        if (window && !edited && !(m && window->showsMaterial(m))) {
            if (deleteFiles && scenes)
                scenes->deleteMaterialSwatchFile(swatch);
            bin.deleteAt(i, true);
            continue;
        }
        // In use: it leaves the library but stays in the bin.
        swatch->setBinPosition(SwatchItem::kTakenOut, SwatchItem::kTakenOut);
        // A swatch that only a well shows skips this block: its keep flag and its file stay as
        // they are.
        if (!window || edited) {
            if (m)
                m->keepFlag = 1;
            if (deleteFiles && scenes)
                scenes->deleteMaterialSwatchFile(swatch);
        }
        // The count must drop before clearMark, since the mark state decides whether this swatch
        // was counted. The test against zero keeps it from going negative.
        if (swatch->markState() != 0 && bin.markedCount > 0)
            --bin.markedCount;
        swatch->clearMark();
    }
    if (scenes && scenes->currentScene) {
        // The history goes first, so that no undo record is left referring to an object the purge
        // destroys. Changes made before a removal can therefore no longer be undone.
        clearUndoHistory(scenes->currentScene);
        scenes->currentScene->purgeUnused(1);
    }
    bin.recomputeColumns();
    if (deleteFiles) {
        // Gaps are closed and the bin is sorted before saving, so the index is written from the
        // final order.
        bin.compact();
        bin.sortByPosition();
        if (scenes)
            scenes->saveMaterialSwatches(nullptr, true);
    }
    if (window) {
        window->refreshPalettes(EditorWindowCalls::kMaterialPalette, true);
        window->refreshMaterialBin();
    }
}

void LumoMaterialManager::deleteSwatchesKeepingMaterials()
{
    for (int32_t i = bin.count() - 1; i >= 0; --i) {
        // The material is fetched before its swatch goes. The flag is set only after the deletion,
        // because the swatch's destructor releases the scene object and would undo a flag set
        // earlier.
        MaterialX* m = static_cast<LumoMaterialStyle*>(bin[i])->material();
        bin.deleteAt(i);
        if (m != nullptr)
            m->keepFlag = 1;
    }
}
