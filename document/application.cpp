/*
 * Keeps one process-wide pointer to the current document, builds and deletes the managers a
 * document owns, and runs one modal use of the editor window under an exception guard. The free
 * accessors start from that pointer and answer null or false when a link is absent, so other code
 * need not hold a document. Control goes from runGuarded, which holds a memory reserve, to run,
 * which puts one set of camera and lights aside, brings another in, runs the modal loop and swaps
 * back. The managers exist only after initialize, and an editor window has to be attached before
 * run does more than answer -1.
 */
#include "document/application.h"

#include "document/material_swatches.h"

#include <cstdio>
#include <cstring>

#include "document/builtin_library.h"
#include "document/camera_views.h"
#include "document/document_setup.h"
#include "document/editor_factory.h"
#include "document/editor_window_calls.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/setup_controller_calls.h"
#include "document/track_manager.h"
#include "foundation/allocate.h"
#include "foundation/engine_errors.h"
#include "platform/win/win_api.h"
#include "render/media/media_entry.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"
#include "ui/message_dialog.h"
#include "ui/text_table.h"
#include "ui/ui_text_catalogue.h"
#include "ui/window.h"

namespace {

// Not owned. It is replaced by setTheApplication and, during deletion, by CurrentWhileDeleted;
// neither deletes the document it named before.
LumoApplication* currentDocument = nullptr;
// Held while run runs, so that the message box of a failure can still be
// built when memory ran out.
void* reserve = nullptr;
const size_t kReserveSize = 1000;
// The movie layer is tried once per process.
bool movieLayerTried = false;

// Makes a document current while it is deleted: what it deletes (the viewer
// releasing its window context, the libraries looking for the editor window)
// reaches the current document, and must find this one rather than another
// instance's. Afterwards the pointer names what it named before, or nothing
// when that was this document, so that it never dangles.
class CurrentWhileDeleted {
public:
    explicit CurrentWhileDeleted(LumoApplication* document) : document_(document), before_(currentDocument)
    {
        currentDocument = document;
    }
    // These guards nest: ~EffectApplication holds one and the base destructor then makes its own.
    // If this document was current, the first leaves null and the second finds null and puts null
    // back. If another document B was current, both put B back.
    ~CurrentWhileDeleted() { currentDocument = before_ == document_ ? nullptr : before_; }
    CurrentWhileDeleted(const CurrentWhileDeleted&) = delete;
    CurrentWhileDeleted& operator=(const CurrentWhileDeleted&) = delete;

private:
    LumoApplication* document_;
    LumoApplication* before_;
};

// Clearing the pointer matters because a failure drops the reserve twice, in showMessage and again
// at the end of runGuarded. It also makes the next runGuarded allocate a new block.
void dropReserve()
{
    freeBlock(reserve);
    reserve = nullptr;
}

}  // namespace

LumoApplication* theApplication()
{
    return currentDocument;
}

// Takes no ownership, and the document named before stays alive.
void setTheApplication(LumoApplication* document)
{
    currentDocument = document;
}

void* guardReserve()
{
    return reserve;
}

// Also null between the constructor and initialize, when an effect document is already current but
// has no scene manager yet.
SceneX* currentDocumentScene()
{
    LumoApplication* document = theApplication();
    return document && document->sceneManager ? document->sceneManager->currentScene : nullptr;
}

GLViewContext* currentDocumentViewContext()
{
    LumoApplication* document = theApplication();
    return document && document->sceneManager ? document->sceneManager->viewContext : nullptr;
}

bool currentDocumentViewerOffline()
{
    LumoApplication* document = theApplication();
    return document && document->sceneManager && document->sceneManager->viewerOffline;
}

SetupControllerCalls* currentDocumentSetupController()
{
    LumoApplication* document = theApplication();
    return document ? document->setupController : nullptr;
}

CameraViewList* currentDocumentCameraViews()
{
    LumoApplication* document = theApplication();
    return document ? document->cameraViews : nullptr;
}

SwatchRenderer* currentDocumentPreferences()
{
    LumoApplication* document = theApplication();
    return document ? document->preferences : nullptr;
}

CameraX* activeCamera()
{
    SceneX* scene = currentDocumentScene();
    if (!scene || scene->cameraCount() < 1)
        return nullptr;
    // Null as well when the first camera is not a CameraX, so callers must test the answer even if
    // the scene has cameras.
    return dynamic_cast<CameraX*>(scene->camera(0));
}

// ---- LumoApplication -----------------------------------------------------

LumoApplication::LumoApplication(const char* name)
{
    setUpDocumentLayer();
    // The name is cut to 63 characters plus the terminator, and a null name becomes an empty one.
    std::snprintf(productName, sizeof productName, "%s", name ? name : "");
}

LumoApplication::~LumoApplication()
{
    // A local object, so its destructor runs after the last delete of the body and every deletion
    // below sees this document as current.
    CurrentWhileDeleted current(this);
    clearRememberedMaterial();
    // The host maps stay: they belong to the effect instances, which may be
    // several, and the front end deletes them (an instance's own, or all of
    // them at set-down).
    delete editorWindow;
    editorWindow = nullptr;  // the libraries below look for it as they go
    delete trackManager;
    delete textManager;
    // Swatches refer to the current scene's names: they go before the scenes.
    delete lightManager;
    delete lightingStyleManager;
    delete materialManager;
    delete objectStyleManager;
    delete selection;
    delete cameraViews;
    delete preferences;
    delete sceneManager;
    delete textCatalogue;
}

// The same values as the member initialisers in the class, so a changed default has to be changed
// in both places.
void LumoApplication::setViewerDefaults()
{
    viewerMode = 1;
    viewerTool = 0;
    axisMode = 0;
    editorPage = 2;
    hasRememberedMaterial = 0;
    rememberedMaterial[0] = 0;
}

// Meant for one call per document, because each pointer is assigned without a look at what it
// held.
bool LumoApplication::initialize(bool showMessages)
{
    textCatalogue = new qvTextTable();
    fillUiTextCatalogue(*textCatalogue);
    setViewerDefaults();
    createBuiltInImages();  // once per process; the answer does not matter here
    sceneManager = new LumoSceneManager();
    preferences = new SwatchRenderer();
    preferences->createPreviewViews();
    cameraViews = new CameraViewList();
    selection = new ObjectSelection();
    objectStyleManager = new LumoObjectStyleManager();
    materialManager = new LumoMaterialManager();
    lightManager = new LumoLightManager();
    lightingStyleManager = new LumoLightingStyleManager();
    trackManager = new LumoTrackManager();
    textManager = new LumoTextManager();
    // The flag is only raised here. With showMessages true it keeps whatever the scene manager's
    // constructor gave it.
    if (!showMessages)
        sceneManager->quiet = 1;
    if (!movieLayerTried) {
        // Set before the call, so that an attempt that fails or throws is not repeated by the next
        // document.
        movieLayerTried = true;
        startMovieServices();
    }
    return true;
}

int LumoApplication::runGuarded()
{
    if (!reserve)
        reserve = allocateOrThrow(kReserveSize);
    try {
        int result = run();
        dropReserve();
        return result;
    } catch (const eBaseError&) {
        showMessage("Unable to complete the operation. (*5)", true);
    } catch (const eLumoError& error) {
        // A fixed buffer on the stack, so that composing the text asks for no heap memory after a
        // failure.
        char text[256];
        std::snprintf(text, sizeof text, "Fatal Lumenforge error (%d) occurred during operation.", error.code);
        showMessage(text, true);
    } catch (...) {
        showMessage("Unable to complete the operation. (*6)", true);
    }
    dropReserve();
    // The answer to the save question is dropped: even after Cancel the caller gets 100.
    return 100;
}

bool LumoApplication::showMessage(const char* text, bool offerSave)
{
    dropReserve();
    if (sceneManager && !sceneManager->quiet)
        showAttention(text);
    // The question does not depend on quiet, which only holds back the attention box above.
    return offerSave ? askSaveScene() : false;
}

// True means that the caller may go on, which includes having nothing to save. The undo history
// stands in for a modified flag: with 0 undoable and 3 redoable steps the user has undone
// everything, and is still asked.
bool LumoApplication::askSaveScene()
{
    if (!sceneManager || !sceneManager->currentScene)
        return true;
    int32_t undoable = 0, redoable = 0;
    undoState(sceneManager->currentScene, &undoable, &redoable);
    if (undoable == 0 && redoable == 0)
        return true;
    int answer =
        showMessageDialog(editorWindow, "Would you like to save the current scene?", "Yes", "No", "Cancel", 3, "");
    // Answers count the buttons from 1 in the order given: Yes 1, No 2, Cancel 3. Only 3 stops the
    // caller, and only 1 saves.
    if (answer == 3)
        return false;
    if (answer == 1)
        saveCurrentScene();
    return true;
}

int LumoApplication::runStartupDialog(HWND owner)
{
    EditorFactory* factory = editorFactory();
    if (factory == nullptr)
        return -1;
    const int32_t result = factory->runStartupDialog(owner, productName);
    return result == 0 && sceneManager && sceneManager->currentScene ? 0 : -1;
}

void LumoApplication::saveViewState()
{
    // The controller's state is kept even without an editor window; page and material need the
    // window and are left as they were when there is none.
    if (setupController) {
        const ViewerToolState state = setupController->toolState();
        viewerMode = state.targetKind;
        viewerTool = state.dragTool;
        axisMode = state.tweakMode ? 1 : 0;
    }
    EditorWindowCalls* window = editorWindowCalls(editorWindow);
    if (!window)
        return;
    editorPage = window->page();
    auto* edited = dynamic_cast<LumoMaterialStyle*>(window->editorSwatch());
    MaterialX* material = edited ? edited->material() : nullptr;
    if (!material) {
        // Clearing the flag is enough. The old name stays in the buffer, but both readers test the
        // flag before they look it up.
        hasRememberedMaterial = 0;
        return;
    }
    // Kept by name, not by pointer, so that the later lookup goes to whichever scene is current
    // then and can find the material gone.
    std::snprintf(rememberedMaterial, sizeof rememberedMaterial, "%s", material->name());
    hasRememberedMaterial = 1;
    // Spared by the purge of objects nothing uses.
    material->mark = 1;
}

NamedObject* LumoApplication::markRememberedMaterial()
{
    if (!hasRememberedMaterial || !sceneManager || !sceneManager->currentScene)
        return nullptr;
    NamedObject* material = sceneManager->currentScene->findMaterial(rememberedMaterial);
    if (material)
        material->mark = 1;
    return material;
}

void LumoApplication::restoreViewState()
{
    EditorWindowCalls* window = editorWindowCalls(editorWindow);
    if (!window)
        return;
    if (setupController) {
        // The scene tool, which the viewer drives, takes mode and tool from these.
        setupController->setTargetKind(viewerMode);
        setupController->setDragTool(viewerTool);
        setupController->setTweakMode(axisMode != 0);
    }
    window->refreshObjectPanel();
    // When the kept target kind is light, the window stays on the page it has and editorPage is
    // not applied.
    if (viewerMode != SetupControllerCalls::kLight)
        window->showPage(editorPage, false);
    window->refreshPalettes(EditorWindowCalls::kLightPalette, true);
    SceneX* scene = sceneManager ? sceneManager->currentScene : nullptr;
    auto* material = hasRememberedMaterial && scene ? dynamic_cast<MaterialX*>(scene->findMaterial(rememberedMaterial))
                                                    : nullptr;
    if (!material || !materialManager)
        return;
    // A swatch that already stands for the material is preferred; swatchForMaterial is asked only
    // when there is none.
    SwatchItem* swatch = materialManager->swatchOfMaterial(material);
    if (!swatch)
        swatch = materialManager->swatchForMaterial(material);
    window->editSwatch(swatch);
}

void LumoApplication::clearRememberedMaterial()
{
    rememberedMaterial[0] = 0;
}

// ---- EffectApplication ---------------------------------------------------

EffectApplication::EffectApplication(const char* name) : LumoApplication(name)
{
    // The document becomes current before it has any manager, which is why the accessors test
    // sceneManager as well as the document.
    setTheApplication(this);
}

EffectApplication::~EffectApplication()
{
    CurrentWhileDeleted current(this);
    delete mainWindow;
    // Each pointer is cleared right after its delete, so that code reaching this document during
    // the next deletion does not find a freed object.
    mainWindow = nullptr;
    delete setupStash;
    setupStash = nullptr;
    delete effectStash;
    effectStash = nullptr;
}

bool EffectApplication::initialize(bool showMessages)
{
    bool result = LumoApplication::initialize(showMessages);
    BusyCursor busy(true);
    // Cleared without a delete, so an editor window has to be attached after this call, not before
    // it.
    editorWindow = nullptr;
    setupController = nullptr;
    effectStash = new SceneX("## ECW Pushed stuff ##");
    setupStash = new SceneX("## SetupWin Pushed stuff ##");
    restoreArrowCursor();
    return result;
}

int EffectApplication::run()
{
    EditorWindowCalls* window = editorWindowCalls(editorWindow);
    // Everything below uses editorWindow directly and relies on this test.
    if (!window)
        return -1;
    SetupControllerCalls* editor = window->controller();

    window->refreshPalettes(EditorWindowCalls::kAllPalettes, true);
    if (editor) {
        editor->setEditMode(0, true);
        editorWindow->invalidate();
        editor->updateToolPalette(false);
    }

    // The effect's own camera and lights wait aside while the set-up runs.
    if (!compCameraOn && cameraViews)
        cameraViews->copyActiveCameraTo(effectStash);
    if (!compLightsOn && lightManager)
        lightManager->stashLights(effectStash);

    window->refreshViewsMenu();
    SetupControllerCalls* previous = setupController;
    // From here saveViewState and restoreViewState talk to the editor's controller. It must stay
    // in place until the state is saved after the loop.
    setupController = editor;
    if (selection) {
        // Cleared before the notification, so that whoever reacts to it finds nothing selected.
        selection->currentObject = nullptr;
        selection->currentStyle = nullptr;
        selection->selectionChanged();
    }
    if (editor) {
        editor->resetTools(nullptr);
        editor->setEditMode(0, false);
    }

    // Those of the last set-up come back.
    if (cameraViews)
        cameraViews->restoreActiveCamera(setupStash);
    if (lightManager)
        lightManager->restoreLights(setupStash);

    // Looked up only after the stashed camera came back, since the test must see the camera the
    // user will work with. A camera in another mode keeps its framing.
    CameraX* camera = activeCamera();
    if (camera && camera->mode() == CameraBase::TRANSFORM) {
        camera->setDefaults();
        camera->frameAllObjects(0.1);
    }

    // A null handle leaves no window with the keyboard focus, so Win32 drops keystrokes until
    // setFocus below gives it to the editor.
    SetFocus(nullptr);
    markRememberedMaterial();
    editorWindow->invalidate();
    fitCameraAspects(0, 0);
    // Done before show, so that the window appears with its page and material already in place.
    restoreViewState();
    editorWindow->show();
    editorWindow->setFocus(editorWindow);
    const int result = static_cast<int>(runModalLoop(editorWindow->handle()));

    if (sceneManager) {
        sceneManager->rememberPaletteScrolls();
        sceneManager->writePrefsFile();
    }
    // Has to precede both the purge, which spares the remembered material only through the mark
    // set here, and the change of setupController, whose state it reads.
    saveViewState();
    qvRect bounds;
    editorWindow->getBounds(&bounds);
    editorWindow->hide();
    if (selection) {
        selection->selectionChanged();
        selection->currentObject = nullptr;
        selection->currentStyle = nullptr;
    }

    // Must come before effectStash is restored below, because it copies the camera and lights
    // active now, and those are about to be replaced.
    if (window->keepSetup()) {
        if (cameraViews)
            cameraViews->copyActiveCameraTo(setupStash);
        if (lightManager)
            lightManager->stashLights(setupStash);
    }

    if (sceneManager) {
        sceneManager->rescanSwatchLibraries();
        if (sceneManager->currentScene)
            sceneManager->currentScene->purgeUnused(1);
    }
    SetupWindowCalls* shown = setupWindowCalls(mainWindow);
    // The main window's controller takes over again; the one from before the loop serves only when
    // there is no such window.
    setupController = shown ? shown->windowController() : previous;
    if (sceneManager)
        sceneManager->setOptionsWindowRect(bounds.left(), bounds.top(), bounds.width(), bounds.height());

    if (cameraViews)
        cameraViews->restoreActiveCamera(effectStash);
    if (lightManager)
        lightManager->restoreLights(effectStash);

    const qvColor background(6);
    // A null owner means the window is not hosted anew. An existing one has its controller reset
    // to the current scene, and a missing one is built here.
    showMainWindow(nullptr, qvRect(), 0, &background);
    return result;
}

qvWindow* EffectApplication::showMainWindow(HWND owner, const qvRect& position, int reserved,
                                            const qvColor* background)
{
    // Noted before the pointer is filled, since it decides below between setting up a new window
    // and redrawing an existing one.
    const bool built = mainWindow == nullptr;
    if (built) {
        EditorFactory* factory = editorFactory();
        if (factory == nullptr)
            return nullptr;
        // GetPropA gives null for a handle without this property, and the window is then made
        // without a parent. The cast from an untyped handle requires that the property was stored
        // as a qvWindow pointer.
        qvWindow* parent =
            mainWindowOwner ? static_cast<qvWindow*>(GetPropA(mainWindowOwner, kQvProp)) : nullptr;
        mainWindow = factory->makeSetupWindow(position, parent, reserved, background);
    }
    // A window built for an owner is shown in it at once, as an existing one is.
    if (owner != nullptr)
        mainWindow->attachHandle(owner, position.left(), position.top());
    SetupWindowCalls* window = setupWindowCalls(mainWindow);
    SetupControllerCalls* controller = window ? window->windowController() : nullptr;
    // Without a controller the window is still returned, and setupController keeps its former
    // value.
    if (controller == nullptr)
        return mainWindow;
    setupController = controller;
    // The scene comes from the current document, not from this object, so this document must be
    // the current one when the method is called.
    controller->resetTools(currentDocumentScene());
    controller->showTargetKind(!built);
    controller->updateToolPalette(!built);
    if (built) {
        window->refreshViewsMenu();
        // Both switches are read only for a new window, so they must be set before the first call;
        // a later change does not reach an existing window through this method.
        if (compCameraOn)
            window->setViewEditing(false);
        if (compLightsOn)
            window->setLightEditing(false);
    }
    return mainWindow;
}
