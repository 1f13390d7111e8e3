// The scene manager's files: opening the start-up scene and scene files,
// closing scenes, reading from files and host handles, writing scene and
// preferences files, and the common end of every opening.
#include "document/scene_manager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/default_scenes.h"
#include "document/editor_window_calls.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_merge.h"
#include "document/setup_controller_calls.h"
#include "foundation/binary_file.h"
#include "foundation/diagnostics.h"
#include "foundation/folders.h"
#include "foundation/replace_file.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "objects/object_base.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "platform/win/win_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/media/media_library.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "ui/busy_cursor.h"
#include "ui/color.h"
#include "ui/event.h"
#include "ui/file_helper.h"
#include "ui/message_dialog.h"
#include "ui/window.h"

namespace {

// ensureScenes in scene_manager.cpp spells this name out again in its own code, so a change here
// has to be made there too.
const char kLightBinName[] = "##Lumenforge Light Bin Scene##";

LumoApplication* document()
{
    return theApplication();
}

// Null when there is no application or it has no selection, so callers test the result before use.
ObjectSelection* selection()
{
    return document() ? document()->selection : nullptr;
}

// Drops both pointers at once. disposeScenes relies on this so that the selection does not go on
// pointing at an object or style deleted with its scene.
void clearCurrentObject()
{
    if (ObjectSelection* s = selection()) {
        s->currentObject = nullptr;
        s->currentStyle = nullptr;
    }
}

// A path message, cut to what the box holds.
void showPathMessage(const char* format, const char* path)
{
    // The 128 bytes beyond a full path are room for the words of the format; snprintf cuts
    // whatever is longer and still ends the text.
    char text[PathString::kSize + 128];
    std::snprintf(text, sizeof text, format, path ? path : "");
    showAttention(text);
}

// Compares the file name alone, so a settings file counts as one in whatever folder it lies.
// writeSceneFile uses this to keep both settings files off the recent projects.
bool isSettingsFileName(const char* path)
{
    char name[PathString::kSize];
    fileNameOfPath(path, name, PathString::kMaxLength);
    return std::strcmp(name, kStartupSceneName) == 0 || std::strcmp(name, kPreferencesFileName) == 0;
}

// The persistent bytes of the objects the preferences file leaves out, so
// that each gets its own back.
struct PersistentBytes {
    // Plain pointers: the objects have to stay alive between clearList and restore.
    std::vector<std::pair<NamedObject*, uint8_t>> saved;

    // Can be called for several kinds in a row, as each call appends to the same list. The old
    // byte is noted before setPersistent overwrites it.
    void clearList(SceneX* scene, int32_t kind)
    {
        for (int32_t i = 0; i < scene->childCount(kind); ++i) {
            NamedObject* o = scene->child(kind, i);
            saved.emplace_back(o, o->persistent);
            o->setPersistent(0);
        }
    }
    void restore()
    {
        for (auto& entry : saved)
            entry.first->setPersistent(entry.second);
    }
};

// The bins of the four swatch libraries that exist.
std::vector<SwatchBin*> swatchBins()
{
    // The pointers lead into the managers and are gathered anew at each call, so a manager that is
    // created or removed later is respected. A missing manager simply adds no entry.
    std::vector<SwatchBin*> bins;
    LumoApplication* document = theApplication();
    if (document == nullptr)
        return bins;
    if (document->materialManager)
        bins.push_back(&document->materialManager->bin);
    if (document->objectStyleManager)
        bins.push_back(&document->objectStyleManager->bin);
    if (document->lightManager)
        bins.push_back(&document->lightManager->bin);
    if (document->lightingStyleManager)
        bins.push_back(&document->lightingStyleManager->bin);
    return bins;
}

// ---- the steps of openScene ---------------------------------------------------

// The scene being worked on, set aside while a file is read, so that a
// damaged file leaves it as it was, with its undo and views.
struct KeptScene {
    // Nothing here frees the scenes. Once they are set aside, openScene has to end in either
    // restoreKeptScene or disposeScenes for them.
    SceneX* scene = nullptr;
    SceneX* lightBin = nullptr;
    // Holds the document's camera views while the other scene is read; a second swap puts them
    // back.
    CameraViewList views;
};

// Clearing the manager's two pointers is what protects the scene: closeScene returns early when
// currentScene is null, so the next close does not dispose of the scene kept here.
void setSceneAside(LumoSceneManager& manager, KeptScene& kept)
{
    kept.scene = manager.currentScene;
    kept.lightBin = manager.lightBinScene;
    manager.currentScene = nullptr;
    manager.lightBinScene = nullptr;
    if (CameraViewList* views = currentDocumentCameraViews())
        views->swapViews(kept.views);
}

// Back to the scene that was open.
void restoreKeptScene(LumoSceneManager& manager, KeptScene& kept)
{
    // The half-read scene is still the manager's current one and must be disposed of first;
    // overwriting the pointers would leave it without an owner.
    manager.closeScene(true);
    manager.currentScene = kept.scene;
    manager.lightBinScene = kept.lightBin;
    if (CameraViewList* views = currentDocumentCameraViews())
        views->swapViews(kept.views);
    // Disposing of the half-read scene may have set the view's scene to null, so the view is
    // pointed at the kept scene again.
    manager.viewContext->setScene(manager.currentScene, 0);
    if (ObjectSelection* s = selection())
        s->reset();
}

// The start-up scene of the plug-in folder.
struct StartupScene {
    // Set as soon as the file opens, even if its commands then fail. Loading the libraries depends
    // on this flag alone, removing the file on read as well.
    bool found = false;
    bool read = false;  // a scene file (its Version line known) whose commands all ran
    PathString path;
};

// Leaves startup untouched apart from its path when the folder or the file is missing. The
// libraries' rescan is skipped when loadLibrariesAfterStartup is set, because
// loadLibrariesAfterOpen loads them later; the file itself can still demand one through
// rescanAfterRead.
void readStartupScene(LumoSceneManager& manager, bool loadLibrariesAfterStartup, StartupScene& startup)
{
    if (!pluginFolder(startup.path, kStartupSceneName))
        return;
    BinaryFile file(startup.path.c_str());
    if (file.openRead() != 0)
        return;
    startup.found = true;
    startup.read =
        manager.readSceneFile(&file, true, true, loadLibrariesAfterStartup, true) == 0 && manager.versionAccepted;
    if (!startup.read)
        engineWarning("The start-up scene %s is not a scene that reads; it is left where it is.",
                      startup.path.c_str());
}

// With a preferences file, what the start-up scene left goes again, and
// without a file to open an untitled default scene takes its place.
void startOverWhenPreferencesExist(LumoSceneManager& manager, bool withPath)
{
    // Raised while the preferences file is looked for and the default scene is made, and lowered
    // below on every way through.
    manager.readingPrefs = 1;
    PathString prefsPath;
    if (makerAppDataPath(prefsPath, kPreferencesFileName)) {
        BinaryFile prefsFile(prefsPath.c_str());
        // Opening serves as the test that the file exists; this function reads nothing from it.
        if (prefsFile.openRead() == 0) {
            manager.closeScene(true);
            // With a path no scene is made here, since readSceneFile starts a fresh one for the
            // file. Until then currentScene stays null, which nameNewScene accepts.
            if (!withPath) {
                manager.currentScene = createDefaultScene("Untitled", true);
                manager.lightBinScene = new SceneX(kLightBinName);
            }
        }
    }
    manager.readingPrefs = 0;
}

// The view of a new default scene; the ground plane and the text thumbnails
// as the preferences say.
void setDefaultSceneView(GLViewContext& view)
{
    view.setBackgroundColor(qvColor(0));
    view.setRenderSize(640.0, 480.0);
    view.setAntiAliasLevel(6);
    view.renderMethod = 1;
    view.setUseAlphaMask(true);
    view.options->shadingMode = 2;
    view.renderShadows = 1;
    view.settings->flags |= RenderSettings::kRenderShadows;
    view.settings->shadowMapSize = 512;
    // Without preferences the grid flag, the grid height and the thumbnail switch keep the values
    // they have.
    if (SwatchRenderer* prefs = currentDocumentPreferences()) {
        // Only the grid bit changes, the other display flags stay. The cast brings the int that ~
        // yields back to the byte the flags are kept in.
        if (prefs->groundPlaneOn)
            view.options->displayFlags |= GLRenderOptions::kGroundGrid;
        else
            view.options->displayFlags &= uint8_t(~GLRenderOptions::kGroundGrid);
        view.options->gridHeight = float(prefs->groundPlaneHeight);
        textThumbnails = prefs->saveMode ? 1 : 0;
    }
}

// The swatch libraries after an open: after a start-up scene when asked, or
// always when asked; the palettes keep the scrolls they had.
void loadLibrariesAfterOpen(LumoSceneManager& manager, bool loadLibrariesAfterStartup, bool startupFound,
                            bool loadLibraries)
{
    EditorWindowCalls* window = attachedEditorWindow();
    // Copied before any library is loaded, so the palettes get the values from before the load,
    // whatever loading does to the manager's fields.
    const PaletteScrolls stored{manager.showStyleNames != 0, manager.objectStyleScroll, manager.materialScroll,
                                manager.lightingScroll, manager.lightingStyleScroll};
    // Keeps the libraries from being loaded twice: with both arguments set and a start-up scene
    // found, the first block loads them and the last one is skipped. With both set and no start-up
    // scene, the last block does the loading.
    bool librariesLoaded = false;
    if (loadLibrariesAfterStartup && startupFound) {
        manager.loadSwatchLibraries(true);
        librariesLoaded = true;
    }
    // Applied even when no start-up scene was found and nothing was loaded.
    if (loadLibrariesAfterStartup && window)
        window->applyPaletteScrolls(stored);
    if (loadLibraries && !librariesLoaded) {
        manager.loadSwatchLibraries(true);
        if (window)
            window->applyPaletteScrolls(stored);
    }
}

}  // namespace

// The callback handed to resolveMissingImages. Its path argument is both the question and the
// answer.
int locateImageFile(const char*, PathString& path, qvBitmap** thumbnail)
{
    // A copy, because locateImage writes the found path into the same variable it would otherwise
    // still be reading the wanted name from.
    PathString asked = path;
    return LumoSceneManager::locateImage(asked.c_str(), path, thumbnail);
}

// ---- reading -----------------------------------------------------------------

int LumoSceneManager::readCommands(SceneStream& stream, KeywordObject* pushed)
{
    // The depth before the push marks the end of the read: the loop runs until the pushed object
    // has been popped again, so objects already on the stack are not touched.
    const int32_t depth = stream.depth();
    stream.pushObject(pushed);
    BusyCursor busy(true);
    int result = 0;
    for (int32_t steps = 1; stream.depth() > depth && stream.isOpen(); ++steps) {
        // Counting starts at 1, so the cursor moves at commands 10, 20, 30 and so on, not at the
        // first.
        if (steps % 10 == 0)
            busy.step(1);
        result = stream.processNextCommand();
        // A message does not stop the read; the result alone decides that.
        if (sceneMessage()[0] != 0)
            showAttention(sceneMessage());
        // A result of -3 ends the reading early but counts as success.
        if (result == -3) {
            result = 0;
            break;
        }
        if (result != 0)
            break;
    }
    // After an error or an early end, objects of this read may still be on the stack. They are
    // popped so that the stream is back at the depth it came with.
    while (stream.depth() > depth)
        stream.popObject();
    return result;
}

// Reads an opened file either into a fresh scene or, without fresh, into the scenes already there.
// On failure the partly read scene stays current and the file is not closed here; openScene then
// closes that scene or brings back the kept one.
int LumoSceneManager::readSceneFile(BinaryFile* file, bool resolveImages, bool intoManager, bool skipRescan,
                                    bool fresh)
{
    if (!file)
        return -1;
    if (fresh) {
        if (currentScene)
            closeScene(true);
        currentScene = new SceneX();
        lightBinScene = new SceneX(kLightBinName);
    } else {
        ensureScenes();
    }
    // Both are cleared before the read, so that what they hold afterwards belongs to this file.
    // readStartupScene tests versionAccepted once this returns.
    rescanAfterRead = 0;
    versionAccepted = 0;
    FileStream stream(currentScene);
    stream.setInput(file);
    // The pushed object is the one that receives the file's commands: the manager, or the scene
    // alone.
    int result = readCommands(stream, intoManager ? static_cast<KeywordObject*>(this) : currentScene);
    // A Version line of the four-byte kind holds for this read only, also
    // when the read stops.
    sceneVersionFlag = 0;
    if (result == 0) {
        file->close();
        // The file may have brought no default material or style, so they are supplied before
        // images are resolved.
        ensureScenes();
        if (resolveImages)
            resolveMissingImages(currentScene, locateImageFile, nullptr, true);
        // A rescan asked for during the read wins over skipRescan. The swatches are released
        // straight after the rescan.
        if (rescanAfterRead || !skipRescan) {
            rescanSwatchLibraries();
            releaseSwatches();
        }
    }
    restoreArrowCursor();
    return result;
}

// Unlike openScene, this closes the open scene before reading and sets nothing aside. On failure
// the stream's code is returned, the scene read so far stays current and finishOpen is not run.
int LumoSceneManager::readSceneFromHandle(PF_Handle handle, bool redrawPalettes, PF_HandleSize offset,
                                          bool promptForImages)
{
    if (currentScene)
        closeScene(true);
    offscreenChecked = 0;
    readingPrefs = 0;
    currentScene = new SceneX();
    lightBinScene = new SceneX(kLightBinName);
    HandleStream stream(currentScene);
    int result = stream.setInput(handle, offset);
    // Commands are read only if the handle was accepted; otherwise the code from setInput goes to
    // the caller.
    if (result == 0)
        result = readCommands(stream, this);
    sceneVersionFlag = 0;
    if (result != 0) {
        restoreArrowCursor();
        return result;
    }
    ensureScenes();
    resolveMissingImages(currentScene, locateImageFile, nullptr, promptForImages);
    finishOpen(redrawPalettes);
    rescanSwatchLibraries();
    releaseSwatches();
    restoreArrowCursor();
    return 0;
}

// ---- opening and closing -------------------------------------------------------

void LumoSceneManager::nameNewScene()
{
    if (!currentScene)
        return;
    // The first scene is plain "Untitled" and sets the count to 1; the next is "Untitled 2" and
    // sets it to 2, then "Untitled 3".
    if (untitledCount == 0) {
        currentScene->setSceneName("Untitled");
        untitledCount = 1;
    } else {
        char name[64];
        std::snprintf(name, sizeof name, "Untitled %d", int(untitledCount + 1));
        currentScene->setSceneName(name);
        ++untitledCount;
    }
}

// Overwrites both scene pointers without freeing what they held, so it must be called with no
// scene open, as openScene does.
void LumoSceneManager::makeDefaultScene()
{
    SceneX* scene = createDefaultScene("Untitled", true);
    // Set before the naming, because nameNewScene works on currentScene.
    currentScene = scene;
    nameNewScene();
    lightBinScene = new SceneX(kLightBinName);
}

// Deletes a scene and its light bin, either of which may be null. It takes them as arguments
// because openScene also uses it for a scene that was set aside and is no longer the manager's
// current one.
void LumoSceneManager::disposeScenes(SceneX* scene, SceneX* lightBin)
{
    // Swatches hold names of these scenes: they go first.
    if (EditorWindowCalls* window = attachedEditorWindow())
        for (SceneX* owner : {scene, lightBin})
            if (owner)
                window->forgetScene(owner);
    for (SwatchBin* bin : swatchBins())
        for (SceneX* owner : {scene, lightBin})
            if (owner)
                bin->deleteOwnedBy(owner);
    if (scene) {
        // The undo history goes while the scene and its objects still exist.
        clearUndoHistory(scene);
        clearCurrentObject();
        deleteBackgroundImageMap(scene);
        clearCurrentObject();
        // The old selection is emptied, then every object is selected, so that deleteSelected
        // removes them all through the usual path.
        scene->select(nullptr);
        for (int32_t i = 0; i < scene->objectCount(); ++i)
            scene->addToSelection(scene->object(i));
        ObjectSelection::deleteSelected(scene, 0);
    }
    // The view must let go of the scene before it is deleted below, or it would keep a pointer to
    // freed memory.
    if (viewContext && viewContext->scene == scene)
        viewContext->setScene(nullptr, 0);
    delete lightBin;
    delete scene;
}

// Ends the current scene. With purgeLibraries all swatch bins are emptied, otherwise just the
// materials. The file media are cleared even when no scene is open; everything after that needs
// one.
void LumoSceneManager::closeScene(bool purgeLibraries)
{
    MediaLibrary::clearFileMedia();
    if (!currentScene)
        return;
    // Back to the current format, so that a scene which states no format of its own is not taken
    // for an old one and shifted by finishOpen.
    formatMajor = 4;
    formatMinor = 0;
    viewContext->releaseOffscreenContext();
    viewContext->useBackgroundMedia = 0;
    EditorWindowCalls* window = attachedEditorWindow();
    if (window)
        window->sceneClosing();
    // The material bin is emptied at every close, the others with the
    // libraries; swatches whose names live in the scenes go with them anyway.
    if (purgeLibraries) {
        for (SwatchBin* bin : swatchBins())
            bin->clear();
    } else if (LumoMaterialManager* materials = currentMaterialManager()) {
        materials->bin.clear();
    }
    // The views are cleared before the scene they belong to is deleted.
    if (CameraViewList* views = currentDocumentCameraViews())
        views->clearViews();
    SceneX* scene = currentScene;
    SceneX* lightBin = lightBinScene;
    disposeScenes(scene, lightBin);
    // Cleared before the palettes are redrawn, so that the redraw finds no scene instead of a
    // deleted one.
    currentScene = nullptr;
    lightBinScene = nullptr;
    if (window)
        window->refreshPalettes(EditorWindowCalls::kAllPalettes, true);
}

// Opens a file, or an untitled scene when the path is null or empty. The order is: set the open
// scene aside, read the start-up scene, apply the preferences, read the file, then keep one scene
// and dispose of the other. A failed read returns -1 and brings the earlier scene back; if there
// was none, a default scene is opened and -1 is still returned.
int LumoSceneManager::openScene(const char* path, bool redrawPalettes, bool loadLibrariesAfterStartup,
                                bool loadLibraries)
{
    const bool withPath = path && path[0];
    // A file that cannot be opened changes nothing.
    BinaryFile file(withPath ? path : nullptr);
    if (withPath && file.openRead() != 0) {
        showPathMessage("Unable to open:\r%s", path);
        return -1;
    }
    KeptScene kept;
    // Without a path there is no file that could turn out damaged, so the old scene is not kept
    // and the close below disposes of it.
    if (withPath && currentScene)
        setSceneAside(*this, kept);

    closeScene(true);
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        prefs->clearRecentProjects();
    StartupScene startup;
    readStartupScene(*this, loadLibrariesAfterStartup, startup);
    startOverWhenPreferencesExist(*this, withPath);
    nameNewScene();
    // The start-up scene goes only once it was read and the preferences file
    // holds its settings; one that did not read stays for the user to mend.
    if (startup.found && writePrefsFile() == 0 && startup.read)
        removeFile(startup.path.c_str());

    int result = 0;
    if (withPath) {
        // Fresh, so whatever the start-up and preferences steps left as the current scene is
        // closed first.
        result = readSceneFile(&file, true, true, false, true);
        if (result == 0) {
            if (SwatchRenderer* prefs = currentDocumentPreferences())
                prefs->moveRecentProjectToFront(path);
        } else {
            // Every reading error is reported as -1, whatever code the stream gave.
            result = -1;
        }
    }
    if (withPath && result != 0) {
        if (kept.scene) {
            restoreKeptScene(*this, kept);
            return -1;
        }
        // No earlier scene to return to: the partly read one goes, and the default scene below
        // takes its place.
        closeScene(true);
    } else if (kept.scene) {
        // The file was read, so the old scene is no longer needed. It goes only now because until
        // here it might have had to come back.
        disposeScenes(kept.scene, kept.lightBin);
        kept.scene = nullptr;
    }

    // A scene without this camera is not kept: it is closed and replaced by a default scene, while
    // the result stays what it was.
    if (currentScene && !currentScene->findCamera("dflt_cam"))
        closeScene(true);
    if (!currentScene) {
        sceneVersionFlag = 0;
        makeDefaultScene();
        setDefaultSceneView(*viewContext);
    }

    clearCurrentObject();
    loadLibrariesAfterOpen(*this, loadLibrariesAfterStartup, startup.found, loadLibraries);
    finishOpen(redrawPalettes);
    if (!withPath)
        if (CameraViewList* views = currentDocumentCameraViews())
            views->selectView(4, false);
    return result;
}

// Returns false both when the user cancels and when the chosen file fails to open.
bool LumoSceneManager::chooseAndOpenScene(qvFileHelper* dialog, bool loadLibraries)
{
    // Lets the offscreen window question come up again for this opening.
    offscreenChecked = 0;
    // Frees a dialog made here on every return; one passed in stays the caller's.
    std::unique_ptr<qvFileHelper> made;
    if (!dialog) {
        made.reset(new qvFileHelper());
        dialog = made.get();
    }
    const int32_t types[] = {qvFileHelper::kProjectFiles, qvFileHelper::kAllFiles};
    if (!dialog->openFile(2, types, "Select 3D Lumenforge Scene file or click Cancel to create an Object"))
        return false;
    // Written while the scene is still open, since writePrefsFile needs a current scene and
    // openScene looks for the preferences file.
    if (currentScene)
        writePrefsFile();
    std::string chosen = dialog->path();
    return openScene(chosen.c_str(), true, true, loadLibraries) == 0;
}

// The shared last step of openScene and readSceneFromHandle: it ties undo levels, tools, views,
// selection and palettes to the new scene, then brings an old format up to date.
void LumoSceneManager::finishOpen(bool redrawPalettes)
{
    if (!currentScene)
        return;
    if (SwatchRenderer* prefs = currentDocumentPreferences())
        setUndoLevels(currentScene, prefs->undoLevels);
    // Held across the window check and put back after it, so that the check cannot change the
    // scene's background colour.
    const ColorRGBA background = viewContext->options->backgroundColor;
    if (ImageMap* map = backgroundImageMap())
        map->keepFlag = 1;
    if (LumoApplication* app = document(); app && app->editorWindow)
        checkOffscreenWindow(*app->editorWindow);
    viewContext->options->backgroundColor = background;
    // The set-up controller's tools hold the cameras of the scene that went:
    // they are rebuilt on this one, with tweaking off, as showing the main
    // set-up window rebuilds them.
    SetupControllerCalls* controller = currentDocumentSetupController();
    if (controller) {
        controller->setTweakMode(false);
        controller->resetTools(currentScene);
        controller->showTargetKind(true);
        controller->updateToolPalette(true);
    }
    if (CameraViewList* views = currentDocumentCameraViews())
        views->refreshViews();
    if (ObjectSelection* s = selection())
        s->reset();
    viewContext->setScene(currentScene, 0);
    if (EditorWindowCalls* window = attachedEditorWindow(); window && redrawPalettes) {
        window->refreshPalettes(EditorWindowCalls::kAllPalettes, true);
        window->refreshSceneLights();
        if (controller)
            controller->setEditMode(0, false);
    }
    // Must come before the format is set to 4 below. That assignment also keeps a second
    // finishOpen on the same scene from shifting its objects again.
    if (formatMajor <= 3)
        moveOldOrigins();
    formatMajor = 4;
    formatMinor = 0;
}

// Asks at most once until offscreenChecked is cleared, and only if the preferences want the alert.
// The stored rectangle is judged, not the window's present place.
void LumoSceneManager::checkOffscreenWindow(qvWindow& window)
{
    SwatchRenderer* prefs = currentDocumentPreferences();
    if (prefs && prefs->alertUsersOfOffscreenWindows && !offscreenChecked) {
        offscreenChecked = 1;
        const int32_t* r = optionsWindowRect_;
        // The stored values are x, y, width and height, while qvRect takes edges. Four zeros mean
        // that no place was stored, so the window's own bounds are used.
        qvRect place(r[0], r[1], r[0] + r[2], r[1] + r[3]);
        if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0)
            window.getBounds(&place);
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
        // Offscreen means that fewer than 25 pixels would show at some edge. On a screen 1920 wide
        // the limit is 1895: a left edge at 1900 counts as offscreen, one at 1895 does not.
        const bool offscreen = place.left() > screenWidth - 25 || place.right() < 25 ||
                               place.top() > screenHeight - 25 || place.bottom() < 25;
        // A left edge of -10000 or less, or 10000 or more, raises no question.
        if (place.left() > -10000 && place.left() < 10000 && offscreen) {
            const int answer = showMessageDialog(&window,
                                                 "One or more windows may be offscreen.\r\rWould you like to "
                                                 "Continue, Reset the Window Sizes, or Stop Showing This Alert?",
                                                 "Continue", "Reset", "Stop Asking", 3, "Offscreen Windows");
            if (answer == 2) {
                window.setBounds(qvRect(10, 10, 10 + 960, 10 + 607));
                // The stored place follows, or it would move the window off again.
                setOptionsWindowRect(10, 10, 960, 607);
                // Makes the block below place the window from the rectangle just stored.
                windowsReset = 1;
            } else if (answer == 3) {
                prefs->alertUsersOfOffscreenWindows = 0;
                showAttention("You can always reset the windows by holding down the Control key while a project "
                              "is loading.");
            }
        }
    }
    // Also runs when no question was asked but windowsReset was already set. It acts once and
    // clears the flag; a rectangle without a positive width and height moves nothing.
    if (windowsReset) {
        const int32_t* r = optionsWindowRect_;
        if (r[2] > 0 && r[3] > 0)
            window.setBounds(qvRect(r[0], r[1], r[0] + r[2], r[1] + r[3]));
        windowsReset = 0;
    }
}

void LumoSceneManager::moveOldOrigins()
{
    // Files older than format 4 placed extruded objects by their front face:
    // each moves back by half its scaled depth along its own z axis. The
    // shift is taken before the object's own matrix, in its unscaled units,
    // so the z scale counts once.
    for (int32_t i = 0; i < currentScene->objectCount(); ++i) {
        NamedObject* object = currentScene->object(i);
        // The exact class name is what makes the static_cast below valid.
        if (std::strcmp(object->className(), "ObjectX") != 0)
            continue;
        auto* extruded = static_cast<ObjectX*>(object);
        ObjectXStyle* style = extruded->extrusionStyle();
        if (!style)
            continue;
        TransformValue& transform = extruded->localTransform();
        // A depth of 20 gives a shift of -10. With a z scale of 2 the object then moves by 20,
        // half of its scaled depth of 40.
        const Matrix4 shift = Matrix4::translation(0.0, 0.0, -style->depth() * 0.5);
        transform.setMatrix(Matrix4::multiply(shift, transform.matrix()));
    }
}

// ---- writing -------------------------------------------------------------------

int LumoSceneManager::rememberPaletteScrolls()
{
    EditorWindowCalls* window = attachedEditorWindow();
    if (!window)
        return 0;
    const PaletteScrolls scrolls = window->paletteScrolls();
    showStyleNames = scrolls.showStyleNames ? 1 : 0;
    objectStyleScroll = scrolls.objectStyle;
    materialScroll = scrolls.material;
    lightingScroll = scrolls.lighting;
    lightingStyleScroll = scrolls.lightingStyle;
    return 0;
}

int LumoSceneManager::writeSceneFile(const char* path)
{
    if (!currentScene || !path)
        return -1;
    // The undo steps go first, as they could refer to things purgeUnused is about to delete.
    // Saving therefore ends the chance to undo earlier changes.
    clearUndoHistory(currentScene);
    currentScene->purgeUnused(1);
    rememberPaletteScrolls();
    currentScene->markUsed(!currentScene->settingsOnly);
    int result = writeFileReplacing(path, [this](BinaryFile& file) {
        FileStream stream(this);
        stream.setOutput(&file);
        int written = writeKeywords(stream);
        // A failed write counts even if writeKeywords itself reported success, so that
        // writeFileReplacing is told of the failure.
        return stream.writeFailed() ? -1 : written;
    });
    if (!isSettingsFileName(path))
        if (SwatchRenderer* prefs = currentDocumentPreferences())
            prefs->moveRecentProjectToFront(path);
    return result == 0 ? 0 : -1;
}

// Writes the current scene through writeSceneFile with its contents switched off for the time.
// Everything changed for that has to be put back before the result is looked at, so that a failed
// write leaves the scene as it was set.
int LumoSceneManager::writePrefsFile()
{
    PathString path;
    if (!currentScene || !makerAppDataPath(path, kPreferencesFileName)) {
        showPathMessage("Unable to open '%s' file for writing.\r\rSettings may not be saved properly.",
                        kPreferencesFileName);
        return -1;
    }
    // writeSceneFile reads this flag to choose the argument of markUsed, so it has to be set
    // before the call and cleared after it.
    currentScene->settingsOnly = 1;
    PersistentBytes bytes;
    bytes.clearList(currentScene, kKindObject);
    bytes.clearList(currentScene, kKindAnimTrack);
    bytes.clearList(currentScene, kKindTextBlock);
    // The preferences are written with text thumbnails off; the user's setting comes back
    // afterwards as 0 or 1.
    const int32_t savedTextThumbnails = textThumbnails;
    textThumbnails = 0;
    int result = writeSceneFile(path.c_str());
    textThumbnails = savedTextThumbnails ? 1 : 0;
    currentScene->settingsOnly = 0;
    bytes.restore();
    if (result != 0)
        showPathMessage("Unable to open '%s' file for writing.\r\rSettings may not be saved properly.",
                        kPreferencesFileName);
    return result;
}
