#pragma once
// The engine document: the one object per effect instance that holds what is
// not part of a scene: the preferences record, the scene manager with the
// current scene, the camera views, the selection, the UI text catalogue and
// the viewer state remembered between uses of the set-up window. Exactly one
// document is current; every subsystem reaches it through theApplication.
//
// LumoApplication is the base; EffectApplication, the document of the
// effects, adds the two stash scenes for the camera and the lights and the
// two switches that lock them to the host composition.
//
// No document attaches an editor main window of its own; every operation
// that would refresh it, or the set-up controller, tests for it.

#include <cstdint>

#include "document/swatch_renderer.h"
#include "platform/win/win_types.h"

class CameraViewList;
class CameraX;
class GLViewContext;
class LumoLightManager;
class LumoLightingStyleManager;
class LumoMaterialManager;
class LumoObjectStyleManager;
class LumoSceneManager;
class LumoTextManager;
class LumoTrackManager;
class NamedObject;
class ObjectSelection;
class SceneX;
class SetupControllerCalls;
class qvColor;
class qvRect;
class qvTextTable;
class qvWindow;

class LumoApplication {
public:
    static const int32_t kProductNameSize = 64;

    // Every manager null, the viewer state at its defaults. Nothing else is
    // made until initialize.
    explicit LumoApplication(const char* productName);
    // Deletes what exists, current meanwhile, so that what reaches the
    // current document as it goes finds this one. Afterwards the pointer
    // names the document it named before, or none when that was this one.
    virtual ~LumoApplication();
    LumoApplication(const LumoApplication&) = delete;
    LumoApplication& operator=(const LumoApplication&) = delete;

    // Makes, in this order, the UI text catalogue, the scene manager, the
    // preferences record with its preview views, the camera views, the
    // selection, the libraries and the track and text managers; with
    // showMessages false the scene manager is quiet. True; a failed
    // allocation throws "bad allocation" and leaves what was made to the
    // destructor.
    virtual bool initialize(bool showMessages);
    // Runs run under the guard: failures are reported (with the offer to
    // save) and answer 100. Throws only when the 1000-byte reserve cannot be
    // had, before run starts.
    virtual int runGuarded();
    virtual int run() = 0;
    // Drops the guard's reserve, shows the text in the "Attention !" box
    // unless the scene manager is missing or quiet; with offerSave answers
    // askSaveScene, else false.
    virtual bool showMessage(const char* text, bool offerSave);
    // "Would you like to save the current scene?" when the current scene has
    // undoable or redoable steps: false only for Cancel.
    virtual bool askSaveScene();
    // Saving is not part of this system: does nothing.
    virtual void saveCurrentScene() {}
    // Shows the start-up dialog (its parent the owner, when given), runs it
    // and carries out the choice: 0 when that succeeded and a scene is
    // current, else -1. What the choice throws passes on. -1 at once when
    // the program has no editor (no EditorFactory registered).
    virtual int runStartupDialog(HWND owner);
    // Keeps the controller's target kind, tool and tweak mode and, with an
    // editor main window attached, its page and the material in its editor.
    virtual void saveViewState();
    // Sets the in-use mark of the remembered material of the current scene;
    // answers it, or null.
    virtual NamedObject* markRememberedMaterial();
    // With an editor main window attached: the controller takes the kept
    // state back, the window its page and its editor the kept material.
    virtual void restoreViewState();
    virtual void clearRememberedMaterial();

    int32_t viewerMode = 1;
    int32_t viewerTool = 0;
    uint8_t axisMode = 0;
    int32_t editorPage = 2;
    uint8_t hasRememberedMaterial = 0;
    char rememberedMaterial[256] = {};
    SwatchRenderer* preferences = nullptr;    // owned
    qvWindow* editorWindow = nullptr;         // owned; none unless attached
    LumoSceneManager* sceneManager = nullptr;  // owned
    LumoMaterialManager* materialManager = nullptr;  // owned
    LumoObjectStyleManager* objectStyleManager = nullptr;  // owned
    LumoLightManager* lightManager = nullptr;  // owned
    LumoLightingStyleManager* lightingStyleManager = nullptr;  // owned
    CameraViewList* cameraViews = nullptr;     // owned
    ObjectSelection* selection = nullptr;      // owned
    LumoTrackManager* trackManager = nullptr;  // owned
    LumoTextManager* textManager = nullptr;    // owned
    qvTextTable* textCatalogue = nullptr;      // owned
    SetupControllerCalls* setupController = nullptr;  // not owned
    char productName[kProductNameSize] = {};

protected:
    void setViewerDefaults();
};

class EffectApplication : public LumoApplication {
public:
    // Builds the document with every manager null and makes it current.
    explicit EffectApplication(const char* productName);
    // Deletes the main window and the two stash scenes first (current
    // meanwhile, as the base).
    ~EffectApplication() override;

    // The base, then the two stash scenes; the busy cursor meanwhile.
    bool initialize(bool showMessages) override;
    // One modal use of the editor main window: the effect's camera and lights
    // wait in effectStash while those of the last set-up (setupStash) are
    // used. The modal loop's result; -1 at once without an editor window.
    int run() override;
    // The main set-up window: built on first use by the editor's factory
    // (under mainWindowOwner's window) and hosted at once in owner when one
    // is given; an existing one is hosted again in owner (when given) at the
    // position's x and y. Either way its controller becomes the document's,
    // is pointed at the current scene and shows its target kind and tool,
    // redrawn only when the window existed. A new window refills its views
    // menu and locks camera or light editing while the effect follows the
    // host composition's. Null, and nothing done, when the program has no
    // editor.
    qvWindow* showMainWindow(HWND owner, const qvRect& position, int reserved, const qvColor* background);

    qvWindow* mainWindow = nullptr;  // owned; a SetupWindowCalls
    SceneX* effectStash = nullptr;      // owned
    SceneX* setupStash = nullptr;       // owned
    HWND mainWindowOwner = nullptr;
    uint8_t compCameraOn = 0;
    uint8_t compLightsOn = 0;
};

// The current document, or none before one is made current.
LumoApplication* theApplication();
void setTheApplication(LumoApplication* document);

// The first camera of the current document's current scene, or none.
CameraX* activeCamera();

// The current document's scene and view context; null when there is no
// document or scene manager.
SceneX* currentDocumentScene();
GLViewContext* currentDocumentViewContext();
// Whether the current document's viewer is offline; false without a
// document or scene manager.
bool currentDocumentViewerOffline();
// The current document's camera views and set-up controller; null without a
// document (or without a controller).
CameraViewList* currentDocumentCameraViews();
SetupControllerCalls* currentDocumentSetupController();
// The current document's preferences; null without a document.
SwatchRenderer* currentDocumentPreferences();

// The guard's reserve block while run runs, else null.
void* guardReserve();
