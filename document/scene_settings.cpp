// The settings header of scene, start-up and preferences files: the Version
// line, the viewer, render, preference and window keys (read in the order
// they are registered here), the begin handler of the blocks that follow,
// and the writer that produces the header.
#include "document/scene_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/default_scenes.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/setup_controller_calls.h"
#include "foundation/path_string.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "objects/object_base.h"
#include "platform/win/win_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/anim_globals.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/event.h"
#include "ui/realtime_sliders.h"
#include "ui/window.h"

namespace {

// Connects the text keys of a file's header to the program's state. registerKeys ties each keyword
// to a reader; the reader takes its values from the stream and passes them to a setter, which
// stores them in the view context, the current scene, the document preferences or the window
// rectangles. The intKey, doubleKey and pairKey templates make such readers from plain setter
// functions, and beginKey hands the stream on to nested blocks. writeKeywords takes the same state
// back to text, so a key's spelling and value count must agree on both sides. The version string
// written here must match a row of kVersionLines exactly, or versionKey refuses the file.
const char kWrittenVersion[] = "Lumenforge WIN32 Scene Format 4.0";

// The lines of the first releases named the host they ran in; they read
// "Compositing" in its place.
const SceneVersionLine kVersionLines[] = {
    {"Lumenforge Compositing WIN32 Version 2.0", 1, 1, 0},
    {"Lumenforge Compositing WIN32 Version 2.1", 1, 1, 0},
    {"Lumenforge WIN32 Scene Format 2.5", 1, 1, 0},
    {"Lumenforge WIN32-Pro Scene Format 3.0", 1, 0, 0},
    {"Lumenforge WIN32 Scene Format 4.0", 1, 1, 0},
    {"Lumenforge Version 1.0", 1, 1, 1},
    {"Lumenforge Compositing Mac Version 2.0", 1, 1, 1},
    {"Lumenforge Compositing Mac Version 2.1", 1, 1, 1},
    {"Lumenforge Mac Scene Format 2.5", 1, 1, 1},
    {"Lumenforge Mac-Pro Scene Format 3.0", 1, 0, 0},
    {"Lumenforge Mac Scene Format 3.0", 1, 1, 1},
    {"Lumenforge WIN32 Scene Format 3.0", 0, 1, 0},
    {"Lumenforge Mac Scene Format 4.0", 0, 1, 1},
};

// The position in the table is the number handed to the controller and looked up again by
// writeKeywords, so the order must follow the controller's numbering: "LIGHT" is read as 2 and 2
// is written as "LIGHT".
const char* const kViewerModes[] = {"OBJECT", "CAMERA", "LIGHT"};
const char* const kViewerTools[] = {"TUMBLE", "ROLL", "TRACK", "DOLLY", "PICK", "ZOOM", "SCALE"};

// The cast is unchecked. It holds because these handlers are registered by LumoSceneManager for
// its own keys; a handler registered for another class must not use it.
LumoSceneManager& managerOf(KeywordObject* object)
{
    return *static_cast<LumoSceneManager*>(object);
}

// The view context is dereferenced without a test, so the manager must have one before any key
// that uses this helper is read.
GLViewContext& view(KeywordObject* object)
{
    return *managerOf(object).viewContext;
}

bool controlHeld()
{
    // The high bit tells whether the key is down at this moment; the mask drops the other bits,
    // which say nothing about that.
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Null covers two cases, no application and an application without an editor window, so callers
// need only one test.
qvWindow* attachedEditor()
{
    LumoApplication* document = theApplication();
    return document ? document->editorWindow : nullptr;
}

bool editorAttached()
{
    return attachedEditor() != nullptr;
}

// The set-up controller that takes the viewer keys, or null.
SetupControllerCalls* viewerController()
{
    LumoApplication* document = theApplication();
    return document && document->editorWindow ? document->setupController : nullptr;
}

// ---- value readers: 0, or -1 with nothing stored ----

int readText(SceneStream& stream, char* buffer, int32_t size)
{
    return stream.readToken(buffer, size) == 0 ? 0 : -1;
}

// Values are stored as they are read, so a failure at the second leaves the first overwritten.
// Callers therefore read into locals and apply them only after a 0.
int readInts(SceneStream& stream, int32_t* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (stream.readInt(&values[i]) != 0)
            return -1;
    return 0;
}

int readDoubles(SceneStream& stream, double* values, int n)
{
    // Infinities and NaN count as read failures. Later range tests and conversions rely on this: a
    // NaN would pass both clamps in pixels and reach the integer cast.
    for (int i = 0; i < n; ++i)
        if (stream.readDouble(&values[i]) != 0 || !std::isfinite(values[i]))
            return -1;
    return 0;
}

// A key whose int value goes to one setter.
template <void (*apply)(KeywordObject*, int32_t)>
int intKey(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (readInts(stream, &value, 1) != 0)
        return -1;
    // The setter is a template argument, so each instance is a plain function of the form
    // registerKeyword takes. The setter runs only when the value was read, and it cannot fail the
    // key: a setter that rejects a value still lets the key answer 0.
    apply(object, value);
    return 0;
}

template <void (*apply)(KeywordObject*, double)>
int doubleKey(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (readDoubles(stream, &value, 1) != 0)
        return -1;
    apply(object, value);
    return 0;
}

// Two doubles for a window rectangle's position or size.
template <void (*apply)(KeywordObject*, double, double)>
int pairKey(SceneStream& stream, KeywordObject* object)
{
    // Both numbers are read before the setter runs, so a line with a missing second value changes
    // nothing.
    double v[2];
    if (readDoubles(stream, v, 2) != 0)
        return -1;
    apply(object, v[0], v[1]);
    return 0;
}

// Whole pixels of a window coordinate, clamped to what an int holds.
int32_t pixels(double v)
{
    // Converting a double outside the int range is undefined, hence the clamps before the cast.
    // 1e12 gives INT32_MAX, while 12.9 gives 12 and -3.7 gives -3, as the cast cuts toward zero.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// A preference byte set to value != 0.
template <uint8_t SwatchRenderer::*field>
void preferenceFlag(KeywordObject*, int32_t value)
{
    // Without document preferences the value is dropped and the key still succeeds, because the
    // reader has already taken it from the stream.
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->*field = value != 0 ? 1 : 0;
}

// Setters for keys that have no effect here. Their readers still take the values, so the stream
// stands at the next key afterwards, and a malformed value still fails the line.
void ignoreInt(KeywordObject*, int32_t) {}
void ignoreDouble(KeywordObject*, double) {}
void ignorePair(KeywordObject*, double, double) {}

// ---- the keys ----

int versionKey(SceneStream& stream, KeywordObject* object)
{
    LumoSceneManager& manager = managerOf(object);
    char text[256];
    if (readText(stream, text, sizeof text) != 0)
        return -1;
    size_t n = std::strlen(text);
    // Takes the format number from the last three characters, so "... Format 4.0" gives major 4
    // and minor 0. Only one digit on each side of the dot is looked at. Text without this ending
    // leaves the earlier numbers, and a line refused below has already set them.
    if (n >= 3 && text[n - 3] >= '0' && text[n - 3] <= '9' && text[n - 2] == '.' && text[n - 1] >= '0' &&
        text[n - 1] <= '9') {
        manager.formatMajor = text[n - 3] - '0';
        manager.formatMinor = text[n - 1] - '0';
    }
    const SceneVersionLine* line = findSceneVersionLine(text);
    // Set or cleared by every version line that is read, the refused ones included, so no value
    // from an earlier file is left over.
    manager.rescanAfterRead = line && line->rescan ? 1 : 0;
    if (line && line->accepted) {
        // This flag is global and must be set before later blocks are read. A refused line leaves
        // both it and versionAccepted as they were.
        sceneVersionFlag = line->fourByteThumbnails;
        manager.versionAccepted = 1;
        return 0;
    }
    if (manager.readingPrefs) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Prefs file version error. The '%s' file was created with a newer version of the software.",
                      kPreferencesFileName);
        showAttention(message);
    } else {
        showAttention("File version error. This file was created with a newer version of the software.");
    }
    // A code of its own, apart from the -1 of an unreadable value; the user has already been told
    // at this point.
    return -2;
}

// A name of a table; only an attached editor takes it, by its index.
template <const char* const* names, int count, void (*apply)(SetupControllerCalls&, int32_t)>
int namedKey(SceneStream& stream, KeywordObject*)
{
    char text[256];
    if (readText(stream, text, sizeof text) != 0)
        return -1;
    // Without an editor the name is consumed but not checked, so an unknown name fails the key
    // only while an editor is attached.
    if (!editorAttached())
        return 0;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0) {
            // The editor may be attached while the controller is still null; a known name then
            // succeeds without effect.
            if (SetupControllerCalls* controller = viewerController())
                apply(*controller, i);
            return 0;
        }
    return -1;
}

void applyTargetKind(SetupControllerCalls& controller, int32_t kind)
{
    controller.setTargetKind(kind);
}

void applyDragTool(SetupControllerCalls& controller, int32_t tool)
{
    controller.setDragTool(tool);
}

void objectAxisMode(KeywordObject*, int32_t value)
{
    if (SetupControllerCalls* controller = viewerController())
        controller->setTweakMode(value != 0);
}

int renderSizeKey(SceneStream& stream, KeywordObject* object)
{
    double v[2];
    if (readDoubles(stream, v, 2) != 0)
        return -1;
    const double limit = LumoSceneManager::kMaxRenderSide;
    // A size with either side out of range is ignored as a whole and the key still succeeds: 0 by
    // 480 keeps both earlier sides.
    if (v[0] >= 1.0 && v[0] <= limit && v[1] >= 1.0 && v[1] <= limit)
        view(object).setRenderSize(v[0], v[1]);
    return 0;
}

void renderResolution(KeywordObject* object, int32_t v) { view(object).setRenderResolution(v); }
// Zero and negative values become 1 before the narrowing to a byte; -1 would otherwise turn into
// 255. The fields setting below does the same with 4 as its fallback.
void renderWhat(KeywordObject* object, int32_t v) { view(object).setRenderWhat(uint8_t(v <= 0 ? 1 : v)); }
void renderFields(KeywordObject* object, int32_t v) { view(object).setRenderFields(uint8_t(v <= 0 ? 4 : v)); }

// One setter body for all the on/off guides; the member function to call is the template argument,
// and any nonzero value arrives as 1.
template <void (GLViewContext::*setter)(uint8_t)>
void guide(KeywordObject* object, int32_t v)
{
    (view(object).*setter)(v != 0 ? 1 : 0);
}

void displayPathType(KeywordObject* object, int32_t v) { view(object).setDisplayPathType(v); }
void pixelAspect(KeywordObject* object, int32_t v) { view(object).setPixelAspectPreset(v <= 0 ? 1 : v); }

void motionBlurPasses(KeywordObject* object, int32_t v)
{
    // Motion blur lives in the scene's animation globals, not in the view context, so without a
    // current scene the value is dropped.
    if (SceneX* scene = managerOf(object).currentScene)
        scene->animGlobals()->setMotionBlurPasses(v);
}

void motionBlurShutter(KeywordObject* object, double v)
{
    if (SceneX* scene = managerOf(object).currentScene)
        scene->animGlobals()->setMotionBlurShutter(v);
}

void renderDPI(KeywordObject* object, double v) { view(object).setRenderDPI(v); }
void antiAliasLevel(KeywordObject* object, int32_t v) { view(object).setAntiAliasLevel(v); }
void renderMethod(KeywordObject* object, int32_t v) { view(object).renderMethod = uint8_t(v <= 0 ? 1 : v); }
void useAlphaMask(KeywordObject* object, int32_t v) { view(object).setUseAlphaMask(v != 0); }

void renderShadows(KeywordObject* object, int32_t v)
{
    // The switch is held twice, as a byte of the context, which writeKeywords saves, and as a bit
    // of the render settings. Both must change together or the saved value and the settings
    // disagree.
    GLViewContext& context = view(object);
    context.renderShadows = v != 0 ? 1 : 0;
    if (v != 0)
        context.settings->flags |= RenderSettings::kRenderShadows;
    else
        context.settings->flags &= ~RenderSettings::kRenderShadows;
}

int backgroundColorKey(SceneStream& stream, KeywordObject* object)
{
    float rgb[3];
    if (stream.readFloats(rgb, 3) != 0)
        return -1;
    // The key carries three components only; alpha is set to 0 here and is not written by
    // writeKeywords.
    view(object).setBackgroundColorRGBA(rgb[0], rgb[1], rgb[2], 0.0f);
    return 0;
}

int backgroundMediaKey(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (readText(stream, name, sizeof name) != 0)
        return -1;
    // writeKeywords puts this line before the scene block, so the name arrives ahead of the scene
    // that follows it. beginKey calls the same function again with null once a scene block has
    // been read.
    managerOf(object).markBackgroundImageMapInUse(name);
    return 0;
}

void useBackgroundMedia(KeywordObject* object, int32_t v) { view(object).useBackgroundMedia = v != 0 ? 1 : 0; }

void compBackgroundMedia(KeywordObject* object, int32_t v)
{
    // This key can only switch the background on. A 0 leaves whatever UseBackgroundMedia set, so
    // the order of the two lines does not matter when this one is 0.
    if (v != 0)
        view(object).useBackgroundMedia = 1;
}

void defaultGroup(KeywordObject*, int32_t v)
{
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->defaultGroup = v;
}

void shadowQuality(KeywordObject* object, int32_t v)
{
    // A value out of range is ignored without failing the key, and all three places below keep
    // their earlier size.
    if (v < LumoSceneManager::kMinShadowQuality || v > LumoSceneManager::kMaxShadowQuality)
        return;
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->shadowQuality = v;
    // The size is kept in the preferences, in the settings of the document's view and in those of
    // this manager's view. The last two need not be the same object, so both are set.
    if (GLViewContext* documentView = currentDocumentViewContext())
        documentView->settings->shadowMapSize = v;
    view(object).settings->shadowMapSize = v;
}

int duplicationOffsetKey(SceneStream& stream, KeywordObject*)
{
    double v[3];
    if (readDoubles(stream, v, 3) != 0)
        return -1;
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->duplicationOffset = Vec3(v[0], v[1], v[2]);
    return 0;
}

int groundPlaneKey(SceneStream& stream, KeywordObject* object)
{
    int32_t v[2];
    if (readInts(stream, v, 2) != 0)
        return -1;
    // The plane is stored in the preferences, from which it is written back, and in the view's
    // options, which get it even without preferences. The height is read as a whole number, as the
    // writer puts it out.
    if (SwatchRenderer* prefs = currentDocumentPreferences()) {
        prefs->groundPlaneOn = v[0] != 0 ? 1 : 0;
        prefs->groundPlaneHeight = v[1];
    }
    GLRenderOptions& options = *view(object).options;
    if (v[0] != 0)
        options.displayFlags |= GLRenderOptions::kGroundGrid;
    else
        options.displayFlags &= uint8_t(~GLRenderOptions::kGroundGrid);
    options.gridHeight = float(v[1]);
    return 0;
}

void numberUndos(KeywordObject* object, int32_t v)
{
    // Zero is a valid count; a value out of range changes neither the preferences nor the scene.
    if (v < 0 || v > LumoSceneManager::kMaxUndoLevels)
        return;
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->undoLevels = v;
    // The limit is handed to the open scene at once, besides being remembered in the preferences.
    if (SceneX* scene = managerOf(object).currentScene)
        setUndoLevels(scene, v);
}

void advancedGLLighting(KeywordObject*, int32_t v)
{
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->setAdvancedGLLighting(v != 0 ? 1 : 0);
}

void saveMode(KeywordObject*, int32_t v)
{
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->saveMode = v != 0 ? 1 : 0;
    // The global follows the key even when there are no preferences to store it in, so reading
    // sets the mode in either case.
    textThumbnails = v != 0 ? 1 : 0;
}

void hardShadingAngle(KeywordObject*, double v)
{
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->hardShadingAngle = v;
    // Changes the class-wide default of ObjectBase rather than one object, with or without
    // preferences.
    ObjectBase::setDefaultHardShadingAngle(v);
}

// Window positions and sizes: the Control key held while a file loads keeps
// the stored ones.
// An attached editor window goes there at once; the stored rectangle
// follows, so that the opening's end puts it in the same place.
void optionsWindowPos(KeywordObject* object, double x, double y)
{
    // pairKey has already taken both numbers from the stream, so skipping here does not disturb
    // the keys that follow.
    if (controlHeld())
        return;
    LumoSceneManager& scenes = managerOf(object);
    if (qvWindow* editor = attachedEditor()) {
        editor->moveTo(pixels(x), pixels(y));
        scenes.windowsReset = 1;
    }
    // Position and size come in separate keys, so each one fills its own half of the rectangle and
    // passes -1000000 in the places it has no value for.
    scenes.setOptionsWindowRect(pixels(x), pixels(y), -1000000, -1000000);
}

void optionsWindowSize(KeywordObject* object, double w, double h)
{
    if (controlHeld())
        return;
    LumoSceneManager& scenes = managerOf(object);
    if (qvWindow* editor = attachedEditor()) {
        qvRect bounds;
        editor->getBounds(&bounds);
        // The size is applied around the window's present top left corner: with left at 100 and a
        // width of 800 the right edge goes to 900. This is why the position key should come first,
        // as writeKeywords has it.
        editor->setBounds(qvRect(bounds.left(), bounds.top(), bounds.left() + pixels(w), bounds.top() + pixels(h)));
        scenes.windowsReset = 1;
    }
    scenes.setOptionsWindowRect(-1000000, -1000000, pixels(w), pixels(h));
}

void animationWindowPos(KeywordObject* object, double x, double y)
{
    // Unlike the options window, an attached editor blocks this key altogether: the stored
    // rectangle is left alone too.
    if (!controlHeld() && !editorAttached())
        managerOf(object).setAnimationWindowRect(pixels(x), pixels(y), -1000000, -1000000);
}

void animationWindowSize(KeywordObject* object, double w, double h)
{
    if (!controlHeld() && !editorAttached())
        managerOf(object).setAnimationWindowRect(-1000000, -1000000, pixels(w), pixels(h));
}

void outerWindowPos(KeywordObject* object, double x, double y)
{
    if (controlHeld())
        return;
    // The half without a value is passed as -1000 here, not as the -1000000 of the other two
    // windows.
    managerOf(object).setOuterWindowRect(pixels(x), pixels(y), -1000, -1000);
    // Either key alone sets this mark, and neither does while Control is held, so it tells that a
    // rectangle was really taken from the file.
    managerOf(object).outerRectRead = 1;
}

void outerWindowSize(KeywordObject* object, double w, double h)
{
    if (controlHeld())
        return;
    managerOf(object).setOuterWindowRect(-1000, -1000, pixels(w), pixels(h));
    managerOf(object).outerRectRead = 1;
}

int ignoredTextKey(SceneStream& stream, KeywordObject*)
{
    char text[255];
    // The text is read only to move the stream past it, but a failed read is still reported.
    return readText(stream, text, sizeof text);
}

void showStyleNamesKey(KeywordObject* object, int32_t v) { managerOf(object).showStyleNames = v != 0 ? 1 : 0; }

template <int32_t LumoSceneManager::*field>
void scroll(KeywordObject* object, int32_t v)
{
    managerOf(object).*field = v;
}

void realtimeSlidersKey(KeywordObject*, int32_t v)
{
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->realtimeSliders = v != 0 ? 1 : 0;
    // The running program uses this global, so it is kept in step with the preference and is set
    // even without preferences.
    realtimeSliders = v != 0 ? 1 : 0;
}

int recentProjectKey(SceneStream& stream, KeywordObject*)
{
    char text[256];
    if (readText(stream, text, sizeof text) != 0)
        return -1;
    PathString path(text, true);
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->addRecentProject(path.c_str());
    return 0;
}

// Reads the block of a new swatch of a scene file. Its Name line enters it
// in the bin; a swatch that its block did not enter (no Name line, a name the
// bin holds already, a block that fails) is deleted when the block ends.
int readSwatchBlock(SceneStream& stream, SwatchItem* swatch, SwatchBin& bin)
{
    // The depth before the push marks the end of the block: the swatch's block is over when the
    // stack is back at this level, however deeply objects nest inside it.
    const int32_t depth = stream.depth();
    stream.pushObject(swatch);
    int result = 0;
    // Ends when the block's own end takes the swatch off the stack, when a command fails or when
    // the stream closes.
    while (stream.depth() > depth && stream.isOpen()) {
        result = stream.processNextCommand();
        if (result != 0)
            break;
    }
    // After a failure or an early end of the stream, the swatch and anything nested in it may
    // still be on the stack. They must come off before the delete below, or the stream would go on
    // with a freed object.
    while (stream.depth() > depth)
        stream.popObject();
    bool entered = false;
    // Compares pointers, not names: a swatch rejected for a duplicate name would otherwise be
    // taken for the one that is already in the bin, and would leak.
    for (int32_t i = 0; i < bin.count() && !entered; ++i)
        entered = bin[i] == swatch;
    if (!entered)
        delete swatch;
    return result;
}

int beginKey(SceneStream& stream, KeywordObject* object)
{
    LumoSceneManager& manager = managerOf(object);
    char tag[256];
    // The scene is tested once here for every kind of block, since the branches below build their
    // objects in it or load into it.
    if (readText(stream, tag, sizeof tag) != 0 || !manager.currentScene)
        return -1;
    if (std::strcmp(tag, "SceneX") == 0) {
        SceneX* target = manager.currentScene;
        // The first scene block goes to the current scene. Once that scene holds a camera, a
        // further block of a scene file goes to the light bin's scene instead. Preferences are
        // always read into the current scene.
        if (!manager.readingPrefs && target->cameraCount() > 0 && manager.lightBinScene)
            target = manager.lightBinScene;
        // A block that does not load fails the read: what follows it would
        // land in whatever the failed block left open.
        SceneX* loaded = loadSceneData(stream, target);
        manager.markBackgroundImageMapInUse(nullptr);
        return loaded ? 0 : -1;
    }
    if (std::strcmp(tag, "LumoCameraView") == 0) {
        // The view joins the document's list when its Name line is read.
        CameraViewList* views = currentDocumentCameraViews();
        if (!views)
            return -1;
        // The view is only pushed here; its lines are read by the caller's ordinary command loop,
        // in contrast to the swatches, whose whole block is read before this function returns.
        stream.pushObject(views->beginView());
        return 0;
    }
    LumoApplication* document = theApplication();
    if (!document)
        return -1;
    // Each branch tests its manager before the swatch is made, so nothing is allocated without a
    // bin to take it. With the manager absent the tag falls through to the -1 at the end, like an
    // unknown tag.
    if (std::strcmp(tag, "LumoMaterialStyle") == 0 && document->materialManager)
        return readSwatchBlock(stream, new LumoMaterialStyle(manager.currentScene), document->materialManager->bin);
    if (std::strcmp(tag, "LumoObjectStyle") == 0 && document->objectStyleManager)
        return readSwatchBlock(stream, new LumoObjectStyle(manager.currentScene), document->objectStyleManager->bin);
    // Light swatches are built in the light bin's scene, so this branch needs that scene as well
    // as the manager; the other styles use the current scene.
    if (std::strcmp(tag, "LumoLightStyle") == 0 && document->lightManager && manager.lightBinScene)
        return readSwatchBlock(stream, new LumoLightStyle(manager.lightBinScene), document->lightManager->bin);
    if (std::strcmp(tag, "LumoLightingStyle") == 0 && document->lightingStyleManager)
        return readSwatchBlock(stream, new LumoLightingStyle(manager.currentScene, nullptr),
                               document->lightingStyleManager->bin);
    return -1;
}

}  // namespace

// The whole text must match, case included. Null gives null, and a found row points into the
// static table, so it stays valid and must not be freed.
const SceneVersionLine* findSceneVersionLine(const char* text)
{
    for (const SceneVersionLine& line : kVersionLines)
        if (text && std::strcmp(text, line.text) == 0)
            return &line;
    return nullptr;
}

// The registry is made on the first call and shared by all managers; handlers therefore get the
// object as an argument and keep no state for a single manager.
Registry* LumoSceneManager::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void LumoSceneManager::registerKeys()
{
    registerKeyword("Version", versionKey);
    // The counts 3 and 7 bound the search in namedKey and appear again as limits in writeKeywords;
    // a name added to a table needs all of them raised.
    registerKeyword("ViewerMode", namedKey<kViewerModes, 3, applyTargetKind>);
    registerKeyword("ViewerTool", namedKey<kViewerTools, 7, applyDragTool>);
    registerKeyword("ObjectAxisMode", intKey<objectAxisMode>);
    registerKeyword("RenderSize", renderSizeKey);
    registerKeyword("RenderResolution", intKey<renderResolution>);
    registerKeyword("RenderWhat", intKey<renderWhat>);
    registerKeyword("RenderFields", intKey<renderFields>);
    registerKeyword("RenderAlphaCheckers", intKey<guide<&GLViewContext::setRenderAlphaCheckers>>);
    registerKeyword("RenderActionSafe", intKey<guide<&GLViewContext::setRenderActionSafe>>);
    registerKeyword("RenderTitleSafe", intKey<guide<&GLViewContext::setRenderTitleSafe>>);
    registerKeyword("RenderLowerThird", intKey<guide<&GLViewContext::setRenderLowerThird>>);
    registerKeyword("RenderUpperThird", intKey<guide<&GLViewContext::setRenderUpperThird>>);
    registerKeyword("Render12FieldGrid", intKey<guide<&GLViewContext::setRender12FieldGrid>>);
    registerKeyword("Render4x3Inside16x9", intKey<guide<&GLViewContext::setRender4x3Inside16x9>>);
    registerKeyword("ShowPaths", intKey<guide<&GLViewContext::setShowPaths>>);
    registerKeyword("DisplayPathType", intKey<displayPathType>);
    registerKeyword("PixelAspect", intKey<pixelAspect>);
    registerKeyword("MotionBlurPasses", intKey<motionBlurPasses>);
    registerKeyword("MotionBlurShutter", doubleKey<motionBlurShutter>);
    registerKeyword("RenderDPI", doubleKey<renderDPI>);
    registerKeyword("AntiAliasLevel", intKey<antiAliasLevel>);
    registerKeyword("RenderMethod", intKey<renderMethod>);
    registerKeyword("UseAlphaMask", intKey<useAlphaMask>);
    registerKeyword("RenderShadows", intKey<renderShadows>);
    registerKeyword("BackgroundColor", backgroundColorKey);
    registerKeyword("BackgroundMedia", backgroundMediaKey);
    registerKeyword("UseBackgroundMedia", intKey<useBackgroundMedia>);
    registerKeyword("CompBackgroundMedia", intKey<compBackgroundMedia>);
    registerKeyword("DefaultGroup", intKey<defaultGroup>);
    registerKeyword("ShadowQuality", intKey<shadowQuality>);
    registerKeyword("DuplicationOffset", duplicationOffsetKey);
    registerKeyword("GroundPlane", groundPlaneKey);
    registerKeyword("NumberUndos", intKey<numberUndos>);
    registerKeyword("AdvancedGLLighting", intKey<advancedGLLighting>);
    registerKeyword("HighQualityGLTextures", intKey<preferenceFlag<&SwatchRenderer::highQualityGLTextures>>);
    registerKeyword("HideGLRenderWindows", intKey<preferenceFlag<&SwatchRenderer::hideGLRenderWindows>>);
    registerKeyword("ShowTexturesECW", intKey<preferenceFlag<&SwatchRenderer::showTexturesECW>>);
    registerKeyword("ShowTexturesComp", intKey<preferenceFlag<&SwatchRenderer::showTexturesComp>>);
    registerKeyword("ShowTexturesSetup", intKey<preferenceFlag<&SwatchRenderer::showTexturesSetup>>);
    registerKeyword("SaveMode", intKey<saveMode>);
    registerKeyword("HardShadingAngle", doubleKey<hardShadingAngle>);
    registerKeyword("OptionsWindowPos", pairKey<optionsWindowPos>);
    registerKeyword("OptionsWindowSize", pairKey<optionsWindowSize>);
    registerKeyword("AnimationWindowPos", pairKey<animationWindowPos>);
    registerKeyword("AnimationWindowSize", pairKey<animationWindowSize>);
    registerKeyword("AnimationWindowIsAdvanced", intKey<ignoreInt>);
    registerKeyword("OuterWindowPos", pairKey<outerWindowPos>);
    registerKeyword("OuterWindowSize", pairKey<outerWindowSize>);
    registerKeyword("TextDialogPos", pairKey<ignorePair>);
    registerKeyword("TextDialogSize", pairKey<ignorePair>);
    registerKeyword("TextDialogLastFontUsed", ignoredTextKey);
    registerKeyword("ShowObjectStyleNamesAndNotes", intKey<showStyleNamesKey>);
    registerKeyword("ObjectStyleSwatchScroll", intKey<scroll<&LumoSceneManager::objectStyleScroll>>);
    registerKeyword("MaterialSwatchScroll", intKey<scroll<&LumoSceneManager::materialScroll>>);
    registerKeyword("LightingSwatchScroll", intKey<scroll<&LumoSceneManager::lightingScroll>>);
    registerKeyword("LightingStyleSwatchScroll", intKey<scroll<&LumoSceneManager::lightingStyleScroll>>);
    registerKeyword("RetainTexturesBetweenRenders",
                    intKey<preferenceFlag<&SwatchRenderer::retainTexturesBetweenRenders>>);
    registerKeyword("RealtimeSliders", intKey<realtimeSlidersKey>);
    registerKeyword("AlertUsersOfOffscreenWindows",
                    intKey<preferenceFlag<&SwatchRenderer::alertUsersOfOffscreenWindows>>);
    registerKeyword("RecentProject", recentProjectKey);
    registerKeyword("begin", beginKey);
    registerKeyword("BlurOption", intKey<ignoreInt>);
    registerKeyword("BlurRadius", doubleKey<ignoreDouble>);
    registerKeyword("BlurContrast", doubleKey<ignoreDouble>);
}

// ---- the writer --------------------------------------------------------------

int LumoSceneManager::writeKeywords(SceneStream& stream)
{
    // Refused before anything is written, so a missing scene leaves no partial header in the
    // stream.
    if (!currentScene)
        return -1;
    // Selects the short form: no version line, no motion blur, no alpha, shadow or path keys, and
    // only the animation globals in place of the whole scene.
    const bool settingsOnly = currentScene->settingsOnly != 0;
    GLViewContext& context = *viewContext;
    const RenderSettings& settings = *context.settings;
    const GLRenderOptions& options = *context.options;
    SwatchRenderer defaults;
    // Both choices are existing objects, so the reference binds without a copy. The defaults must
    // be declared first because the reference may refer to them until the end of the function.
    const SwatchRenderer& prefs = currentDocumentPreferences() ? *currentDocumentPreferences() : defaults;
    // The values go through as the types they are given in, which is why the calls below cast to
    // int or double to agree with the format.
    auto line = [&stream](const char* format, auto... values) { writeFormattedLine(stream, format, values...); };

    // The version goes first so that a reader can refuse the file, or set its format flags, before
    // any other key takes effect.
    if (!settingsOnly)
        line("Version \"%s\"", kWrittenVersion);
    if (SetupControllerCalls* controller = viewerController()) {
        const ViewerToolState state = controller->toolState();
        const int32_t kind = state.targetKind, tool = state.dragTool;
        // Indices outside the tables are skipped rather than looked up, so an unknown mode or tool
        // just leaves out its line.
        if (kind >= 0 && kind < 3)
            line("ViewerMode \"%s\"", kViewerModes[kind]);
        if (tool >= 0 && tool < 7)
            line("ViewerTool \"%s\"", kViewerTools[tool]);
        line("ObjectAxisMode \"%d\"", state.tweakMode ? 1 : 0);
    }
    double width = 0.0, height = 0.0;
    context.renderSize(&width, &height);
    line("RenderSize %f %f", width, height);
    line("RenderResolution %d", int(context.renderResolution()));
    line("RenderMethod \"%d\"", int(context.renderMethod));
    line("RenderWhat \"%d\"", int(context.renderWhat()));
    line("RenderFields \"%d\"", int(context.renderFields()));
    line("PixelAspect \"%d\"", int(context.pixelAspectPreset()));
    if (!settingsOnly) {
        line("MotionBlurPasses %d", int(currentScene->animGlobals()->motionBlurPasses()));
        line("MotionBlurShutter %f", currentScene->animGlobals()->motionBlurShutter());
    }
    line("RenderDPI %f", context.renderDPI());
    line("AntiAliasLevel \"%d\"", int(context.antiAliasLevel()));
    line("RenderAlphaCheckers \"%d\"", int(context.renderAlphaCheckers()));
    line("RenderActionSafe \"%d\"", int(context.renderActionSafe()));
    line("RenderTitleSafe \"%d\"", int(context.renderTitleSafe()));
    line("RenderLowerThird \"%d\"", int(context.renderLowerThird()));
    line("RenderUpperThird \"%d\"", int(context.renderUpperThird()));
    line("Render12FieldGrid \"%d\"", int(context.render12FieldGrid()));
    line("Render4x3Inside16x9 \"%d\"", int(context.render4x3Inside16x9()));
    if (!settingsOnly) {
        // Derived from the channel count instead of a stored switch: 4 channels write 1, any other
        // count writes 0.
        line("UseAlphaMask \"%d\"", settings.channels == 4 ? 1 : 0);
        line("RenderShadows \"%d\"", int(context.renderShadows));
        line("ShowPaths \"%d\"", context.showPaths() ? 1 : 0);
        line("DisplayPathType \"%d\"", int(context.displayPathType()));
    }
    line("HardShadingAngle \"%f\"", prefs.hardShadingAngle);
    line("BackgroundColor %f %f %f", double(options.backgroundColor.r), double(options.backgroundColor.g),
         double(options.backgroundColor.b));
    // The short form names no background image, so both switches are written as 0.
    if (settingsOnly) {
        line("UseBackgroundMedia %d", 0);
        line("CompBackgroundMedia %d", 0);
    } else {
        if (ImageMap* map = backgroundImageMap()) {
            char name[256];
            // The name stands between quotes in the line, so it is escaped first.
            escapedName(map->name(), name);
            line("BackgroundMedia \"%s\"", name);
        }
        line("UseBackgroundMedia %d", context.useBackgroundMedia ? 1 : 0);
    }
    line("DefaultGroup \"%d\"", int(prefs.defaultGroup));
    line("ShadowQuality \"%d\"", int(prefs.shadowQuality));
    line("DuplicationOffset %lf %lf %lf", prefs.duplicationOffset.x, prefs.duplicationOffset.y,
         prefs.duplicationOffset.z);
    line("GroundPlane %d %d", int(prefs.groundPlaneOn), int(prefs.groundPlaneHeight));
    line("NumberUndos %d", int(prefs.undoLevels));
    line("ShowTexturesSetup %d", int(prefs.showTexturesSetup));
    line("SaveMode %d", int(prefs.saveMode));
    line("RealtimeSliders %d", prefs.realtimeSliders ? 1 : 0);
    line("AlertUsersOfOffscreenWindows %d", prefs.alertUsersOfOffscreenWindows ? 1 : 0);
    qvWindow* editor = attachedEditor();
    // A visible editor updates the stored rectangle before it is written, so saving changes the
    // manager's state. With the editor hidden or absent, the last stored rectangle is used.
    if (editor && IsWindowVisible(editor->handle())) {
        qvRect bounds;
        editor->getBounds(&bounds);
        setOptionsWindowRect(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    }
    // A rectangle with zero width or height is left out entirely, so position and size are written
    // either both or not at all.
    if (optionsWindowRect_[2] != 0 && optionsWindowRect_[3] != 0) {
        line("OptionsWindowPos %d %d", int(optionsWindowRect_[0]), int(optionsWindowRect_[1]));
        line("OptionsWindowSize %d %d", int(optionsWindowRect_[2]), int(optionsWindowRect_[3]));
    }
    if (settingsOnly) {
        for (int32_t i = 0; i < prefs.recentProjectCount(); ++i) {
            char path[256];
            escapedName(prefs.recentProject(i), path);
            line("RecentProject \"%s\"", path);
        }
        line("begin SceneX");
        // The closing line is written even when the globals fail, which keeps the block balanced;
        // the failure is returned afterwards.
        int result = currentScene->animGlobals()->writeObject(stream);
        line("end SceneX");
        return result;
    }
    if (currentScene->writeObject(stream) != 0)
        return -1;
    CameraViewList* views = currentDocumentCameraViews();
    // Without a view list the loop does not run and the write succeeds. The views follow the
    // scene, and the first one that fails ends the write with -1.
    for (int32_t i = 0; views && i < views->viewCount(); ++i)
        if (views->view(i)->writeObject(stream) != 0)
            return -1;
    return 0;
}
