/*
 * Keeps object style swatches: each holds one ObjectXStyle as its scene object, travels through
 * keyword streams and draws its own thumbnail. Reading runs through the registered keyword
 * handlers, which fill the swatch line by line until "end". The manager carries a swatch's style
 * into the current scene, either through the document's ObjectSelection or onto the extruded
 * object under a drop point. It also flags swatches as out of date and removes them, keeping the
 * editor window in step.
 */
#include "document/object_style_swatches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/scene_stream.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "render/gl/gl_view_context.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/bitmap.h"
#include "ui/rect.h"

const char LumoObjectStyle::kFreshName[] = "New Object Style.";
const char LumoObjectStyle::kPreviewStyleName[] = "tempStyle";
const float LumoObjectStyle::kPreviewBackground[3] = {0.8f, 0.8f, 0.8f};

namespace {

// The cast is unchecked, so the handlers below may be registered for LumoObjectStyle objects only.
LumoObjectStyle& styleOf(KeywordObject* object)
{
    return *static_cast<LumoObjectStyle*>(object);
}

// Reads one integer and stores it as 0 or 1, so 5 and -1 both give 1. When the read fails, the
// flag keeps its value and the result is -1.
int flagKeyword(SceneStream& stream, uint8_t& flag)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    flag = value != 0 ? 1 : 0;
    return 0;
}

}  // namespace

// Null without a document, and also while the document has no manager; callers must test for it.
LumoObjectStyleManager* currentObjectStyleManager()
{
    LumoApplication* document = theApplication();
    return document ? document->objectStyleManager : nullptr;
}

LumoObjectStyle::LumoObjectStyle(SceneX* owner) : SwatchItem(owner)
{
    registerObjectStyleKeywords();
    takeFreshName(kFreshName);
}

LumoObjectStyle::LumoObjectStyle(SceneX* owner, LumoObjectStyle& source, const char* name, int32_t copyMode)
    : SwatchItem(owner)
{
    // This call sets useDefaultScene to 1, so it has to come before the source's value is copied.
    registerObjectStyleKeywords();
    useDefaultScene = source.useDefaultScene;
    std::memcpy(description, source.description, sizeof description);
    takeCopyOf(source, source.content(), name, kFreshName, copyMode);
}

LumoObjectStyle::~LumoObjectStyle()
{
    releaseSceneObject();
}

// Both constructors call this. Besides binding the handlers it sets the default, so a stream
// without a UseDefaultScene line leaves the flag at 1.
void LumoObjectStyle::registerObjectStyleKeywords()
{
    registerSwatchKeywords();
    registerKeyword("Name", nameKeyword);
    registerKeyword("Description", descriptionKeyword);
    registerKeyword("UseDefaultScene", useDefaultSceneKeyword);
    registerKeyword("NeedsUpdate", needsUpdateKeyword);
    registerKeyword("begin", beginOwnerScene);
    registerKeyword("end", endKeyword);
    useDefaultScene = 1;
}

// One registry, built on the first call and shared by every swatch of this class.
Registry* LumoObjectStyle::keywordRegistry()
{
    static Registry registry(61);
    return &registry;
}

// Null when there is no scene object or it is of another type; each user in this class tests for
// that.
ObjectXStyle* LumoObjectStyle::content() const
{
    return dynamic_cast<ObjectXStyle*>(sceneObject());
}

// Without a style nothing is written. A later failure stops at once with -1, and the lines already
// sent stay in the stream. The flags go out as 0 or 1 integers, the form flagKeyword reads back.
int LumoObjectStyle::writeKeywords(SceneStream& stream)
{
    ObjectXStyle* style = content();
    if (style == nullptr)
        return -1;
    if (SwatchItem::writeKeywords(stream) != 0)
        return -1;
    stream.formatLine("Description");
    stream.appendQuoted(description);
    if (stream.writeLine() != 0)
        return -1;
    stream.formatLine("UseDefaultScene %d", int(useDefaultScene));
    if (stream.writeLine() != 0)
        return -1;
    stream.formatLine("NeedsUpdate %d", int(needsUpdate));
    if (stream.writeLine() != 0)
        return -1;
    return writeScratchScene(stream, "Object Style Swatch", style);
}

// Takes the document's way when useDefaultScene is 0, else renders the sample scene. On the second
// way the old thumbnail is dropped first, so a null result leaves the swatch without a picture.
qvBitmap* LumoObjectStyle::renderThumbnail(int32_t width, int32_t height)
{
    if (!useDefaultScene)
        return renderDocumentThumbnail(width, height, kThumbnailAntiAlias);
    setThumbnail(nullptr);
    SwatchRenderer* previews = currentDocumentPreferences();
    ObjectXStyle* style = content();
    if (style == nullptr || previews == nullptr || previews->styleView == nullptr || previews->oStyleScene == nullptr)
        return nullptr;
    // A copy of the style on the sample object, rendered premultiplied over
    // light grey; the copy and what it brought go again afterwards.
    qvBitmap* picture = makeThumbnail(width, height);
    SceneX* scene = previews->oStyleScene;
    NamedObject* copy = copyObjectToScene(scene, style, kNamingUniqueNewCopies, kPreviewStyleName);
    if (copy == nullptr)
        throwBadAllocation();
    auto* sample = dynamic_cast<ObjectX*>(scene->findObject("oStyleObject"));
    // Held in a string of its own, because the name must survive the style change that follows.
    const std::string sampleStyle = sample ? sample->styleName().name() : "";
    if (sample)
        sample->setStyle(copy->name());
    // Bound by the name the copy really received, which need not be kPreviewStyleName.
    GLViewContext& view = *previews->styleView;
    view.setRenderSize(width, height);
    // The result is only remembered here, so that the sample scene is restored whether or not the
    // render succeeded.
    const bool rendered = view.renderSoftware(false, false, false, 0) != nullptr;
    if (rendered)
        compositeRender(*picture, view, kPreviewBackground, true);
    view.releaseRenderedImage();
    // The sample goes back to its own style before the copy is deleted.
    if (sample)
        sample->setStyle(sampleStyle.c_str());
    delete copy;
    scene->purgeUnused(1);
    if (!rendered) {
        setThumbnail(nullptr);
        return nullptr;
    }
    return picture;
}

bool LumoObjectStyle::hasMissingMedia()
{
    ObjectXStyle* style = content();
    return style != nullptr && style->hasMissingMaps();
}

void LumoObjectStyle::collectMissingMedia(GrowArray<ImageFile*>& files)
{
    // Emptied before the style is tested, so a swatch without one yields an empty list and not the
    // caller's old entries.
    files.count = 0;
    if (ObjectXStyle* style = content())
        style->collectMissingMaps(files);
}

int LumoObjectStyle::nameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoObjectStyleManager* manager = currentObjectStyleManager();
    return styleOf(object).readNameLine(
        stream, [](SceneX* owner, const char* name) { return owner->findObjectStyle(name); },
        manager ? &manager->bin : nullptr, "object style");
}

int LumoObjectStyle::descriptionKeyword(SceneStream& stream, KeywordObject* object)
{
    return readDescription(stream, styleOf(object).description);
}

int LumoObjectStyle::useDefaultSceneKeyword(SceneStream& stream, KeywordObject* object)
{
    return flagKeyword(stream, styleOf(object).useDefaultScene);
}

int LumoObjectStyle::needsUpdateKeyword(SceneStream& stream, KeywordObject* object)
{
    return flagKeyword(stream, styleOf(object).needsUpdate);
}

// The thumbnail is adjusted only after the shared handler has succeeded; its result is passed on
// unchanged.
int LumoObjectStyle::endKeyword(SceneStream& stream, KeywordObject* object)
{
    const int result = endKeywordHandler(stream, object);
    if (result == 0)
        styleOf(object).cutOldThumbnail();
    return result;
}

void LumoObjectStyle::cutOldThumbnail()
{
    qvBitmap* picture = thumbnail(-1, -1);
    // Width alone decides; a picture of any other width stays as it is. The new bitmap is built
    // from the old one before setThumbnail replaces it.
    if (picture != nullptr && picture->width() == kOldThumbnailWidth)
        setThumbnail(new qvBitmap(*picture, kThumbnailWidth, kThumbnailHeight));
}

// ---------------------------------------------------------------------------

void LumoObjectStyleManager::markForUpdate(const char* styleName)
{
    // A null name is looked up as an empty one. A style without a swatch in the bin is simply
    // ignored.
    auto* swatch = static_cast<LumoObjectStyle*>(bin.findByName(styleName ? styleName : ""));
    if (swatch == nullptr)
        return;
    // Set before the cell is refreshed, and kept even when no editor window is attached.
    swatch->needsUpdate = 1;
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->updateObjectStyleCell(swatch);
}

bool LumoObjectStyleManager::applyToSelection(SwatchItem* swatch, bool shared)
{
    ObjectXStyle* style = swatch ? static_cast<LumoObjectStyle*>(swatch)->content() : nullptr;
    LumoApplication* document = theApplication();
    if (style == nullptr || document == nullptr || document->selection == nullptr)
        return false;
    return document->selection->applyStyleToSelection(style, shared);
}

bool LumoObjectStyleManager::dropOnView(SwatchItem* swatch, int32_t x, int32_t y, const qvRect& view)
{
    SceneX* scene = currentDocumentScene();
    auto* camera = scene ? dynamic_cast<CameraBase*>(scene->findCamera("dflt_cam")) : nullptr;
    if (camera == nullptr)
        return false;
    // The target is checked before anything is copied, so a drop beside an extruded object leaves
    // the scene unchanged. The check also makes the cast to ObjectX below valid.
    NamedObject* picked = pickObjectAt(camera, view.width(), view.height(), x, y, false);
    if (!isExtrudedObject(picked))
        return false;
    ObjectXStyle* style = swatch ? static_cast<LumoObjectStyle*>(swatch)->content() : nullptr;
    if (style == nullptr)
        return false;
    // The scene's style of that name, else a whole copy: a copy sharing the
    // swatch scene's name entries would outlive them.
    NamedObject* inScene = copyObjectToScene(scene, style, kNamingUnique);
    if (inScene == nullptr)
        return false;
    // Recorded before setStyle, so that undo finds the object with its former style.
    recordObjectChange(picked, 0);
    return static_cast<ObjectX*>(picked)->setStyle(inScene->name()) == 0;
}

void LumoObjectStyleManager::removeSwatches(bool markedOnly, bool deleteFiles)
{
    LumoApplication* document = theApplication();
    LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
    // Runs from the end so that a removal cannot disturb entries still to be visited: with five
    // swatches, deleting index 3 can only affect index 4, which is already done.
    for (int32_t i = bin.count() - 1; i >= 0; --i) {
        if (markedOnly && bin[i]->markState() == 0)
            continue;
        // The file goes first, since the call needs the swatch that deleteAt removes.
        if (deleteFiles && scenes)
            scenes->deleteObjectStyleSwatchFile(bin[i]);
        bin.deleteAt(i, true);
    }
    if (scenes && scenes->currentScene) {
        // Earlier undo steps are lost here, even when no swatch was marked. Clearing them before
        // the purge keeps a later undo from reaching for something purged.
        clearUndoHistory(scenes->currentScene);
        scenes->currentScene->purgeUnused(1);
    }
    bin.recomputeColumns();
    // Only this case tidies and saves the bin; otherwise the swatches leave the bin and nothing is
    // saved here.
    if (deleteFiles) {
        bin.compact();
        bin.sortByPosition();
        if (scenes)
            scenes->saveObjectStyleSwatches(nullptr, true);
    }
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->refreshPalettes(EditorWindowCalls::kObjectStylePalette, true);
}
