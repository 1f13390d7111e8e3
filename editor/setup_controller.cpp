// SetupController: tool reset, edit modes, kinds and tools, and the keyboard
// shortcuts.

#include "editor/setup_controller.h"

#include <cctype>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "editor/document_access.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/profile_edit_tool.h"
#include "editor/viewer_window.h"
#include "objects/object_x_style.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "ui/event.h"

namespace {

// The arrow keys as the toolkit reports them.
constexpr int kKeyLeft = 1037;
constexpr int kKeyUp = 1038;
constexpr int kKeyRight = 1039;
constexpr int kKeyDown = 1040;

// Null without a scene, or when the name finds no camera of this type. The tools are then built
// with a null camera.
CameraBase* sceneCamera(SceneX* scene, const char* name)
{
    return scene ? dynamic_cast<CameraBase*>(scene->findCamera(name)) : nullptr;
}

}  // namespace

// Null as well when the document's controller is of another type.
SetupController* currentSetupController()
{
    return dynamic_cast<SetupController*>(currentDocumentSetupController());
}

SetupController::SetupController(const qvRect& viewerBounds, qvWindow* viewerParent, const qvRect& paletteBounds,
                                 qvWindow* paletteParent, bool isEmbedded, const qvColor* background)
    : embedded(isEmbedded ? 1 : 0)
{
    // A constructor that throws never gets its destructor run, so the windows made so far are
    // deleted here before the exception goes on.
    try {
        viewer = new LumoViewerWindow(viewerBounds, viewerParent, this);
        toolPalette = new ToolPalette(paletteBounds, paletteParent, this, isEmbedded, background);
        if (!isEmbedded) {
            profilePalette = new PaletteCommandsWindow(paletteBounds, paletteParent, this);
            profilePalette->hide();
        }
    } catch (...) {
        delete profilePalette;
        delete toolPalette;
        delete viewer;
        throw;
    }
}

SetupController::~SetupController()
{
    // The windows were given this controller, so they go first, while the tools still exist.
    delete viewer;
    delete toolPalette;
    delete profilePalette;
    deleteTools();
}

void SetupController::deleteTools()
{
    delete sceneTool;
    // Set to null because the other methods test these pointers, and because deleting twice must
    // do no harm.
    sceneTool = nullptr;
    delete profileViewTool;
    profileViewTool = nullptr;
    delete profileTool;
    profileTool = nullptr;
}

// Builds the tools anew for the current document's scene; the argument is not used. Old tool
// pointers are invalid afterwards, and the new profile tool has no style until setEditMode binds
// one.
void SetupController::resetTools(SceneX*)
{
    deleteTools();
    ViewBounds bounds = viewBoundsOf(viewer);
    SceneX* scene = currentDocumentScene();
    sceneTool = new ManipulateTool(sceneCamera(scene, "dflt_cam"), bounds, nullptr, nullptr);
    // Shares its camera with the profile tool, so moving the view here also changes how that tool
    // maps pixels.
    profileViewTool = new ManipulateTool(sceneCamera(scene, "profile_cam"), bounds, nullptr, nullptr);
    profileTool = new ProfileEditTool(sceneCamera(scene, "profile_cam"), bounds);
    activeTool = kSceneTool;
    if (GLViewContext* view = currentDocumentViewContext(); view && view->options) {
        // Saved and put back around resetDisplay so that the reset cannot change the background
        // colour.
        ColorRGBA kept = view->options->backgroundColor;
        viewer->resetDisplay();
        view->options->backgroundColor = kept;
    } else {
        viewer->resetDisplay();
    }
    // The new scene tool does not know the chosen drag tool yet.
    setDragTool(dragTool);
}

void SetupController::redrawViewer()
{
    viewer->redraw();
    // Showing a shown window would paint it once more, over the rubber band.
    if (viewer->isHidden())
        viewer->show();
}

ViewerToolState SetupController::toolState() const
{
    ViewerToolState state;
    state.targetKind = targetKind;
    state.dragTool = dragTool;
    state.tweakMode = tweakMode != 0;
    return state;
}

qvRect SetupController::viewerClientRect()
{
    qvRect client;
    if (viewer)
        viewer->getClientRect(&client);
    return client;
}

ProfileEditCalls* SetupController::profileEditor()
{
    return profileTool;
}

void SetupController::setTweakMode(bool on)
{
    // Remembered even without a scene tool, since toolState reports it.
    tweakMode = on ? 1 : 0;
    if (sceneTool)
        sceneTool->setTweakMode(on);
}

void SetupController::setTargetKind(int32_t kind)
{
    targetKind = kind;
    if (!sceneTool)
        return;
    // Any kind other than camera or light is handled as an object.
    sceneTool->setTargetKind(kind == kCamera  ? ManipulateTool::kCamera
                             : kind == kLight ? ManipulateTool::kLight
                                              : ManipulateTool::kObject);
}

int32_t SetupController::setDragTool(int32_t tool)
{
    // Without a scene tool the value is stored unchecked. resetTools passes it through here again,
    // and the range test below then applies.
    if (!sceneTool) {
        dragTool = tool;
        toolDrags = tool == kZoom ? 0 : 1;
        return tool;
    }
    // Relies on the drag tools being numbered without gaps from kTumble to kScale.
    if (tool < kTumble || tool > kScale) {
        dragTool = kNoTool;
        toolDrags = 0;
        return dragTool;
    }
    dragTool = tool;
    // Pick and zoom are translated by name, while the others pass their number straight on. Their
    // values must therefore match the modes of ManipulateTool.
    sceneTool->setMode(tool == kPick ? ManipulateTool::kPick : tool == kZoom ? ManipulateTool::kZoom : tool);
    toolDrags = tool == kZoom ? 0 : 1;
    return tool;
}

void SetupController::showTargetKind(bool force)
{
    if (toolPalette)
        toolPalette->selectButtons(targetKind, -1, false, force);
}

void SetupController::updateToolPalette(bool force)
{
    if (toolPalette)
        toolPalette->selectButtons(-1, dragTool, false, force);
}

void SetupController::setProfileTool(int32_t tool)
{
    if (profilePalette)
        profilePalette->selectTool(tool);
    currentProfileTool = tool;
    toolDrags = 1;
    // These three numbers are the modes of ProfileEditTool and are passed on as they are. Changing
    // one enum means changing the other.
    if (tool >= 0 && tool <= 2) {
        activeTool = kProfileEditing;
        if (profileTool)
            profileTool->setMode(tool);
    } else if (tool >= kProfileDolly && tool <= kProfileZoom) {
        activeTool = kProfileView;
        if (profileViewTool) {
            profileViewTool->setTargetKind(ManipulateTool::kCamera);
            profileViewTool->setMode(tool == kProfileDolly   ? ManipulateTool::kDolly
                                     : tool == kProfileTrack ? ManipulateTool::kTrack
                                                             : ManipulateTool::kZoom);
        }
    } else {
        // An unknown tool leaves nothing active and turns dragging off again.
        activeTool = kNone;
        toolDrags = 0;
    }
}

void SetupController::setEditMode(int32_t mode, bool force)
{
    // Asking for mode 1 while already in it switches back to the scene, so one command works as a
    // toggle. An embedded controller always ends up here.
    if (embedded || mode != 1 || editMode == 1) {
        editMode = 0;
        activeTool = kSceneTool;
        if (toolPalette)
            toolPalette->selectButtons(targetKind, dragTool, false, force);
        if (!embedded && profilePalette)
            profilePalette->hide();
        if (toolPalette)
            toolPalette->show();
        redrawViewer();
        return;
    }
    SceneX* scene = currentDocumentScene();
    LumoApplication* document = theApplication();
    auto* style = document && document->selection ? dynamic_cast<ObjectXStyle*>(document->selection->currentStyle)
                                                    : nullptr;
    // Profile editing needs a scene with a profile and a current style. Otherwise the call returns
    // with mode, palettes and view unchanged.
    if (!scene || scene->profileCount() < 1 || !style)
        return;
    if (profileTool) {
        // The style has to be bound first, because fitView does nothing without one.
        profileTool->setObjectStyle(style);
        profileTool->fitView();
    }
    editMode = 1;
    // Applies the tool used last, which also sets activeTool away from the scene tool.
    setProfileTool(currentProfileTool);
    if (toolPalette)
        toolPalette->hide();
    if (profilePalette)
        profilePalette->show();
    redrawViewer();
}

ManipulateTool* SetupController::activeManipulateTool() const
{
    // Null during boundary and material editing, which ProfileEditTool handles, and when no tool
    // is active.
    return activeTool == kSceneTool ? sceneTool : activeTool == kProfileView ? profileViewTool : nullptr;
}

// Returns true when the key was used. Profile editing has its own set of letters and leaves before
// the scene shortcuts are reached.
bool SetupController::onKey(qvEvent& event)
{
    const int key = event.key;
    // Codes from 256 up, such as the arrows, become 0 and match no letter.
    const int letter = key < 256 ? std::toupper(key) : 0;
    if (editMode == 1) {
        int32_t tool;
        switch (letter) {
        case 'D':
            tool = kProfileDolly;
            break;
        case 'G':
            tool = kProfileTrack;
            break;
        case 'S':
            tool = 0;
            break;
        case 'Z':
            tool = kProfileZoom;
            break;
        default:
            // The arrow keys end here too, so they do not nudge the scene while profiles are
            // edited.
            return false;
        }
        if (profilePalette)
            profilePalette->selectTool(tool);
        setProfileTool(tool);
        return true;
    }
    int direction = -1;
    switch (key) {
    case kKeyLeft:
        direction = 0;
        break;
    case kKeyRight:
        direction = 1;
        break;
    case kKeyUp:
        direction = 2;
        break;
    case kKeyDown:
        direction = 3;
        break;
    default:
        break;
    }
    if (direction >= 0) {
        if (sceneTool)
            sceneTool->nudge(direction, event.shiftDown, event.altDown, event.controlDown);
        redrawViewer();
        // The nudge moved the camera, so its view is stored after the move.
        if (targetKind == kCamera)
            storeCurrentCameraView();
        return true;
    }
    // 0 and -1 mean not chosen. Each letter sets just one of the two, and the test on command
    // below tells which.
    int command = 0, tool = -1;
    switch (letter) {
    case 'C':
        command = ToolPalette::kCameraMode;
        break;
    case 'L':
        command = ToolPalette::kLightMode;
        break;
    case 'O':
        command = ToolPalette::kObjectMode;
        break;
    case 'T':
        tool = kTumble;
        break;
    case 'R':
        tool = kRoll;
        break;
    case 'M':
        tool = kTrack;
        break;
    case 'D':
        tool = kDolly;
        break;
    case 'V':
        tool = kPick;
        break;
    case 'Z':
        tool = kZoom;
        break;
    case 'S':
        tool = kScale;
        break;
    default:
        return false;
    }
    // The letter is a known shortcut, so it counts as used even with no palette to carry it out.
    if (!toolPalette)
        return true;
    if (command != 0)
        toolPalette->runCommand(command, true, true);
    else
        toolPalette->selectButtons(-1, tool, true, false);
    return true;
}
