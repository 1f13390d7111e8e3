/*
 * Keeps single lights and whole lighting set-ups as library swatches that can be read, drawn,
 * saved and put back into a scene. A swatch registers its keywords while it is constructed, and
 * its static handlers later receive it as a base object and cast it down. One kind of swatch finds
 * its light through the scene object it stands for, while the other owns a separate scene of
 * lights. The bins belong to managers reached through the current application, so code that needs
 * one has to cope with null. Restoring and applying pair lights by index, so both depend on the
 * order in which a scene holds its lights.
 */
#include "document/light_swatches.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/default_scenes.h"
#include "document/render_context.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "document/setup_controller_calls.h"
#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "render/gl/gl_view_context.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"

const char LumoLightStyle::kFreshName[] = "New Light.";
const char LumoLightingStyle::kFreshName[] = "New Lighting Style.";

namespace {

// The cast is unchecked, so it holds only for handlers that this class registers for its own
// objects.
LumoLightStyle& lightOf(KeywordObject* object)
{
    return *static_cast<LumoLightStyle*>(object);
}

LumoLightingStyle& lightingOf(KeywordObject* object)
{
    return *static_cast<LumoLightingStyle*>(object);
}

// Gives null both past the end of the scene's lights and for a light of another type, so callers
// can loop to a fixed limit. The index must not be negative.
LightX* lightAt(SceneX* scene, int32_t i)
{
    return i < scene->lightCount() ? dynamic_cast<LightX*>(scene->light(i)) : nullptr;
}

}  // namespace

LumoLightManager* currentLightManager()
{
    LumoApplication* document = theApplication();
    return document ? document->lightManager : nullptr;
}

LumoLightingStyleManager* currentLightingStyleManager()
{
    LumoApplication* document = theApplication();
    return document ? document->lightingStyleManager : nullptr;
}

// ---- LumoLightStyle ----------------------------------------------------------

LumoLightStyle::LumoLightStyle(SceneX* owner) : SwatchItem(owner)
{
    registerLightKeywords();
    // Passes the default name registry explicitly, whereas the lighting style's constructor leaves
    // that argument out.
    takeFreshName(kFreshName, &defaultNameRegistry());
}

LumoLightStyle::LumoLightStyle(SceneX* owner, LumoLightStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    registerLightKeywords();
    takeCopyOf(source, source.light(), name, kFreshName, copyMode);
}

LumoLightStyle::LumoLightStyle(SceneX* owner, LightX* given, int32_t copyMode) : SwatchItem(owner)
{
    registerLightKeywords();
    standFor(given, copyMode);
}

LumoLightStyle::~LumoLightStyle()
{
    releaseSceneObject();
}

void LumoLightStyle::registerLightKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("begin", beginOwnerScene);
    registerKeyword("end", endKeywordHandler);
}

Registry* LumoLightStyle::keywordRegistry()
{
    // One registry serves all instances and is built on the first call. The lighting style has its
    // own, because it binds the same words, such as Name and begin, to different handlers.
    static Registry registry(61);
    return &registry;
}

LightX* LumoLightStyle::light() const
{
    return dynamic_cast<LightX*>(sceneObject());
}

int LumoLightStyle::writeKeywords(SceneStream& stream)
{
    LightX* l = light();
    // Tested before the base class writes, so a swatch without a light puts nothing into the
    // stream.
    if (l == nullptr)
        return -1;
    if (SwatchItem::writeKeywords(stream) != 0)
        return -1;
    return writeScratchScene(stream, "Light Swatch", l);
}

qvBitmap* LumoLightStyle::renderThumbnail(int32_t width, int32_t height)
{
    // The old picture goes first, so a swatch that has lost its light ends up without a picture
    // instead of showing a stale one.
    setThumbnail(nullptr);
    LightX* l = light();
    if (l == nullptr)
        return nullptr;
    // The preview balls lit by a copy of the light alone.
    SceneX lights("tempLightScene");
    if (copyObjectToScene(&lights, l, kNamingUniqueNewCopies, "renderlight") == nullptr)
        throwBadAllocation();
    // Locals are destroyed in reverse order: the view goes first, then the balls scene it shows,
    // then the scene of lights the balls were made from. Keep the declarations in this order.
    std::unique_ptr<SceneX> balls(createMaterialPreviewScene("renderBalls", &lights));
    if (!balls)
        throwBadAllocation();
    GLViewContext view(&documentRenderContext());
    view.setRenderSize(width, height);
    view.setScene(balls.get(), GLViewContext::kLightSwatch);
    return thumbnailFromView(&view, width, height);
}

int LumoLightStyle::nameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoLightManager* manager = currentLightManager();
    // The lambda tells the shared name reader to look the name up among the owner's lights.
    // Without a document the reader gets a null bin.
    return lightOf(object).readNameLine(
        stream, [](SceneX* owner, const char* name) { return owner->findLight(name); },
        manager ? &manager->bin : nullptr, "light");
}

// ---- LumoLightingStyle --------------------------------------------------------

LumoLightingStyle::LumoLightingStyle(SceneX* owner, SceneX* lightSource) : SwatchItem(owner)
{
    registerLightingKeywords();
    takeFreshName(kFreshName);
    if (lightSource != nullptr) {
        copyLightsOf(lightSource, kNamingUniqueNewCopies);
        // Called for its effect, with the result ignored. The picture is of the document scene, so
        // it records how the document looked when the swatch was made.
        thumbnail(kThumbnailWidth, kThumbnailHeight);
    }
}

LumoLightingStyle::LumoLightingStyle(SceneX* owner, LumoLightingStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    registerLightingKeywords();
    std::memcpy(description, source.description, sizeof description);
    qvBitmap* picture = source.thumbnail(-1, -1);
    // The copy gets a bitmap of its own, so neither swatch depends on the other's picture.
    if (picture != nullptr)
        setThumbnail(new qvBitmap(*picture, 0, 0));
    char wanted[256];
    // A free name is taken as it is, cut to 255 characters. A name already held in the owner
    // becomes the base of a unique one, and a null or empty name falls back to the fresh name as
    // that base.
    if (name != nullptr && name[0] != 0 && !nameInScene(owner, name))
        std::snprintf(wanted, sizeof wanted, "%s", name);
    else
        uniqueNameInScene(owner, name != nullptr && name[0] != 0 ? name : kFreshName, wanted);
    makeSafeFileName(wanted);
    // Must come before copyLightsOf, which names the new lighting scene after the swatch.
    setName(NameHandle(owner->nameRegistry(), wanted));
    if (source.lightingScene_ != nullptr) {
        copyLightsOf(source.lightingScene_, copyMode);
        // Only a source without a picture leads to a new one being drawn; otherwise the copied
        // picture stands.
        if (picture == nullptr)
            thumbnail(kThumbnailWidth, kThumbnailHeight);
    }
}

LumoLightingStyle::~LumoLightingStyle()
{
    delete lightingScene_;
}

void LumoLightingStyle::registerLightingKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("Description", descriptionKeyword);
    registerKeyword("begin", beginKeyword);
    registerKeyword("end", endKeywordHandler);
}

Registry* LumoLightingStyle::keywordRegistry()
{
    static Registry registry(61);
    return &registry;
}

void LumoLightingStyle::copyLightsOf(SceneX* source, int32_t copyMode)
{
    // The new scene is built aside and replaces the old one only when every copy has succeeded. If
    // a copy fails, the exception frees the half-built scene and the swatch keeps what it had.
    std::unique_ptr<SceneX> scene(new SceneX(name()));
    for (int32_t i = 0; i < source->lightCount(); ++i) {
        auto* from = dynamic_cast<LightX*>(source->light(i));
        // Entries that are not LightX are skipped and leave no gap: if only the second of three is
        // of another type, the third becomes index 1 in the copy.
        if (from == nullptr)
            continue;
        auto* copy = dynamic_cast<LightX*>(copyObjectToScene(scene.get(), from, copyMode));
        if (copy == nullptr)
            throwBadAllocation();
        // The first argument says whether the flag is set, so a disabled source gives a disabled
        // copy and an enabled source clears the flag, whatever the copying did with it.
        copy->setFlags(!from->isEnabled(), TransformNode::kDisabled);
    }
    delete lightingScene_;
    lightingScene_ = scene.release();
}

void LumoLightingStyle::setLightingScene(SceneX* scene)
{
    // Handing back the scene already held must not delete it. A null scene drops the old one and
    // leaves the swatch's name alone.
    if (scene != lightingScene_)
        delete lightingScene_;
    lightingScene_ = scene;
    if (scene != nullptr)
        setName(NameHandle(owner()->nameRegistry(), scene->sceneName()));
}

bool LumoLightingStyle::rename(const char* newName)
{
    if (newName == nullptr || nameInScene(owner(), newName))
        return false;
    // The scene is renamed along with the swatch because setLightingScene names a swatch after its
    // scene; if the two differed, reading the swatch back would bring the old name with it.
    if (lightingScene_ != nullptr)
        lightingScene_->setSceneName(newName);
    setName(NameHandle(owner()->nameRegistry(), newName));
    return true;
}

int LumoLightingStyle::writeKeywords(SceneStream& stream)
{
    if (lightingScene_ == nullptr)
        return -1;
    const int result = SwatchItem::writeKeywords(stream);
    if (result != 0)
        return result;
    stream.formatLine("Description");
    stream.appendQuoted(description);
    if (stream.writeLine() != 0)
        return -1;
    lightingScene_->writeAll = 1;
    return lightingScene_->writeObject(stream) != 0 ? -1 : 0;
}

qvBitmap* LumoLightingStyle::renderThumbnail(int32_t width, int32_t height)
{
    // The swatch's own lights are not passed on, unlike in the light swatch, which builds a
    // preview scene from its light.
    return renderDocumentThumbnail(width, height, 0);
}

int LumoLightingStyle::nameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoLightingStyle& swatch = lightingOf(object);
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    LumoLightingStyleManager* manager = currentLightingStyleManager();
    // While a library file is being read a Name line is an error, and the swatch is named by the
    // scene in its begin block instead.
    if (swatch.readingLibraryFile) {
        // A long name is shortened so that the message keeps its closing quote.
        std::snprintf(sceneMessage(), kSceneMessageSize, "A library file names a lighting style: \"%.200s\".", name);
        return -1;
    }
    if (manager == nullptr)
        return -1;
    swatch.setName(NameHandle(swatch.owner()->nameRegistry(), name));
    // The swatch enters the bin before its begin block is read. Until then content() is null, and
    // applyToScene refuses it.
    swatch.enteredBin = manager->bin.place(&swatch, kUnplaced, kUnplaced);
    return 0;
}

int LumoLightingStyle::descriptionKeyword(SceneStream& stream, KeywordObject* object)
{
    return readDescription(stream, lightingOf(object).description);
}

int LumoLightingStyle::beginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, "SceneX") != 0)
        return -1;
    SceneX* scene = loadSceneData(stream, nullptr);
    if (scene == nullptr)
        return -1;
    if (stream.reachedEndOfData()) {
        // The data ended inside the block: a cut file.
        delete scene;
        // The swatch has not taken the scene yet, so it had to be deleted here.
        return -1;
    }
    // Ownership passes to the swatch, and the scene's name replaces the one an earlier Name line
    // gave.
    lightingOf(object).setLightingScene(scene);
    return 0;
}

// ---- LumoLightManager ----------------------------------------------------------

void LumoLightManager::removeSwatches(bool markedOnly, bool deleteFiles)
{
    LumoApplication* document = theApplication();
    LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
    // Runs from the end so that a deletion cannot shift the entries still to be visited.
    for (int32_t i = bin.count() - 1; i >= 0; --i) {
        auto* swatch = static_cast<LumoLightStyle*>(bin[i]);
        if (markedOnly && swatch->markState() == 0)
            continue;
        if (deleteFiles && scenes)
            scenes->deleteLightSwatchFile(swatch);
        // The light is fetched while the swatch still exists, but destroyed only after it, because
        // the swatch's destructor still lets go of its scene object.
        LightX* light = swatch->light();
        bin.deleteAt(i, true);
        if (light != nullptr)
            light->scene()->destroyChild(light);
    }
    bin.recomputeColumns();
    if (deleteFiles) {
        bin.compact();
        bin.sortByPosition();
        if (scenes)
            scenes->saveLightSwatches(nullptr, true);
    }
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshPalettes(EditorWindowCalls::kLightPalette, true);
}

void LumoLightManager::stashLights(SceneX* scene)
{
    SceneX* current = currentDocumentScene();
    if (scene == nullptr || current == nullptr)
        return;
    // Slots without a light are passed over: with four lights in the current scene, indexes 4 to 6
    // yield null.
    for (int32_t i = 0; i < kMaxLights; ++i) {
        LightX* light = lightAt(current, i);
        if (light == nullptr)
            continue;
        // A light found by name may hold older settings, so assign is needed even though a fresh
        // copy would already match.
        if (auto* kept = dynamic_cast<LightX*>(findOrCopyToSceneByOwnName(scene, light)))
            kept->assign(*light);
    }
}

void LumoLightManager::restoreLights(SceneX* scene)
{
    SceneX* current = currentDocumentScene();
    if (scene == nullptr || current == nullptr)
        return;
    for (int32_t i = 0; i < kMaxLights; ++i) {
        LightX* light = lightAt(current, i);
        LightX* given = lightAt(scene, i);
        // Both sides need a light at the index. With five current lights and three given ones,
        // only 0 to 2 are restored and 3 and 4 stay as they are.
        if (light == nullptr || given == nullptr)
            continue;
        // A disabled light disables; an enabled one leaves the state alone.
        const bool enabled = light->isEnabled() && given->isEnabled();
        // The combined state was worked out beforehand because assign may overwrite the light's
        // own. A light switched off here stays off even if the given one is on.
        light->assign(*given);
        light->setFlags(!enabled, TransformNode::kDisabled);
    }
    // Deletes from the end, so the first seven keep their indexes: of nine lights, index 8 goes
    // and then 7.
    while (current->lightCount() > kMaxLights)
        current->destroyChild(current->light(current->lightCount() - 1));
}

// ---- LumoLightingStyleManager ---------------------------------------------------

bool LumoLightingStyleManager::applyToScene(SwatchItem* swatch, SceneX* scene)
{
    SceneX* lighting = swatch ? static_cast<LumoLightingStyle*>(swatch)->content() : nullptr;
    if (scene == nullptr || lighting == nullptr)
        return false;
    GrowArray<NamedObject*> lights;
    for (int32_t i = 0; i < scene->lightCount(); ++i) {
        NamedObject* light = scene->light(i);
        NamedObject* styleLight = i < lighting->lightCount() ? lighting->light(i) : nullptr;
        // The scene is not changed until this loop is done, so a refusal leaves its lights
        // untouched. A scene of three lights and a style of two fail at index 2.
        if (light == nullptr || styleLight == nullptr)
            return false;
        lights.append(light);
        if (std::strcmp(light->name(), styleLight->name()) != 0) {
            // Frees the name within the style before it is reused. If scene light 0 is "Key" while
            // the style has "Sun" at 0 and "Key" at 2, the style's light 2 gets a unique name and
            // its light 0 then becomes "Key".
            if (NamedObject* holder = lighting->findByName(light->name())) {
                char unique[256];
                uniqueNameInScene(lighting, light->name(), unique);
                holder->setName(unique);
            }
            styleLight->setName(light->name());
        }
    }
    // Recorded before the copying, while the lights still have the settings that undo must bring
    // back.
    recordObjectsChange(lights, 0);
    // The names now match pair by pair, so copying with names kept puts each style light's
    // settings on its counterpart in the scene.
    for (int32_t i = 0; i < lights.count; ++i)
        copyObjectToScene(scene, lighting->light(i), kNamingKeep);
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshSceneLights();
    LumoApplication* document = theApplication();
    if (document && document->setupController)
        document->setupController->redrawViewer();
    return true;
}
