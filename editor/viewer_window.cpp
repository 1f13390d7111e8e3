// LumoViewerWindow: painting (in the window or offscreen), the rubber band,
// the mouse protocol with the temporary camera tool, and swatch drops.

#include "editor/viewer_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/camera_views.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/swatch_item.h"
#include "document/swatch_renderer.h"
#include "editor/document_access.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/profile_edit_tool.h"
#include "editor/setup_controller.h"
#include "platform/win/win_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/button.h"
#include "ui/color.h"
#include "ui/dc.h"
#include "ui/event.h"

// Raised by PaintGuard for the length of a paint. A paint that arrives meanwhile is answered at
// once by onPaint and does not enter the renderer again. All viewer windows share the one flag.
bool viewerPainting = false;

namespace {

constexpr int kDragThreshold = 5;
// The first command id of the profile palette's material wells.
constexpr int kFirstWellId = 10807;
// The wells are numbered 0 to 5, the range that the drag methods test droppedWell against.
constexpr int32_t kWellCount = 6;

// Clears the painting flag and gives the view its pixel-aspect preset back
// however the paint ends.
class PaintGuard {
public:
    // The preset has to be read before onPaint sets the aspect to 1, so the guard is built first.
    // The view may be null.
    PaintGuard(GLViewContext* view) : view_(view), preset_(view ? view->pixelAspectPreset() : 0)
    {
        viewerPainting = true;
    }
    ~PaintGuard()
    {
        if (view_)
            view_->setPixelAspectPreset(preset_);
        viewerPainting = false;
    }
    // A copy would restore the preset twice and lower the flag while the paint still runs.
    PaintGuard(const PaintGuard&) = delete;
    PaintGuard& operator=(const PaintGuard&) = delete;

private:
    GLViewContext* view_;
    int32_t preset_;
};

// Swaps in white with alpha 0 as the background while the profile view draws.
class BackgroundSwap {
public:
    // The options are read at once and must not be null; onPaint has checked them before
    // paintScene is called.
    BackgroundSwap(GLRenderOptions* options) : options_(options), kept_(options->backgroundColor)
    {
        options_->backgroundColor = ColorRGBA{1.0f, 1.0f, 1.0f, 0.0f};
    }
    ~BackgroundSwap() { options_->backgroundColor = kept_; }
    BackgroundSwap(const BackgroundSwap&) = delete;
    BackgroundSwap& operator=(const BackgroundSwap&) = delete;

private:
    GLRenderOptions* options_;
    ColorRGBA kept_;
};

SwatchDragSource* dragSource(void* source)
{
    // The pointer must have been a qvWindow pointer before it became void. The cast goes back to
    // that type first, and only then can the dynamic cast find the SwatchDragSource part, which
    // may lie at another address.
    return source ? dynamic_cast<SwatchDragSource*>(static_cast<qvWindow*>(source)) : nullptr;
}

// The swatch a source carries when it is of the class its kind names; a
// source that tells one kind and carries another is refused.
SwatchItem* swatchOfKind(SwatchDragSource* source, int32_t kind)
{
    SwatchItem* swatch = source ? source->draggedSwatch() : nullptr;
    switch (kind) {
    case LumoViewerWindow::kMaterialDrop:
        return dynamic_cast<LumoMaterialStyle*>(swatch);
    case LumoViewerWindow::kStyleDrop:
        return dynamic_cast<LumoObjectStyle*>(swatch);
    case LumoViewerWindow::kLightingDrop:
        return dynamic_cast<LumoLightingStyle*>(swatch);
    // No drop and a well drop end here too, so onDrop may pass any dropState and gets null for
    // these.
    default:
        return nullptr;
    }
}

bool windows98Family()
{
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    // GetVersionExA fails unless the size is filled in first; a failed call counts as not being of
    // this family.
    info.dwOSVersionInfoSize = sizeof info;
    // Platform id 1 covers Windows 95, 98 and Me.
    return GetVersionExA(&info) && info.dwPlatformId == 1;
}

}  // namespace

LumoViewerWindow::LumoViewerWindow(const qvRect& bounds, qvWindow* parent, SetupController* owner)
    : qvWindow(bounds, parent, nullptr, true, false, false, false), controller(owner)
{
    // Called here, after the base is built, because virtual calls reach this class's className and
    // style only from then on.
    create();
}

LumoViewerWindow::~LumoViewerWindow()
{
    // Done while the window still exists, since the base destructor runs after this one.
    if (GLViewContext* view = currentDocumentViewContext())
        view->releaseWindowContext();
}

int LumoViewerWindow::className(char* buffer)
{
    const char name[] = "LumoViewerWindow";
    std::memcpy(buffer, name, sizeof name);
    // The zero at the end is copied but not counted: 17 bytes go into the buffer and 16 is
    // returned.
    return int(sizeof name - 1);
}

DWORD LumoViewerWindow::style()
{
    return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
}

void LumoViewerWindow::redraw()
{
    invalidate();
    // A real window paints before this returns; a windowless one only marks its area and is
    // painted later.
    if (!isWindowless())
        update();
}

void LumoViewerWindow::resetDisplay()
{
    if (GLViewContext* view = currentDocumentViewContext()) {
        if (view->options)
            view->options->shadingMode = 2;
        view->setBackgroundColor(qvColor(0));
    }
    invalidate();
}

qvPoint LumoViewerWindow::ownPoint(qvEvent& event)
{
    qvPoint p(event.position.x(), event.position.y());
    // Events reach a windowless viewer in the root's coordinates. With the viewer at (100, 40), a
    // root point of (130, 90) becomes (30, 50).
    if (isWindowless()) {
        qvRect place;
        rectInRoot(&place);
        p.set(p.x() - place.left(), p.y() - place.top());
    }
    return p;
}

// ---- painting ----

bool LumoViewerWindow::onPaint(qvEvent& event)
{
    if (viewerPainting)
        return true;
    GLViewContext* view = currentDocumentViewContext();
    PaintGuard guard(view);
    if (!view || !view->options || !view->settings)
        return true;
    view->setGLPixelAspect(1.0f);
    // The editor window's viewer follows the set-up preference, every other
    // viewer the one of the views outside it.
    LumoApplication* document = theApplication();
    SwatchRenderer* prefs = currentDocumentPreferences();
    EditorWindowCalls* window = document ? editorWindowCalls(document->editorWindow) : nullptr;
    // The controller must be non-null as well as equal, or a window and a document that both lack
    // one would pass for a match.
    const bool inEditor = window && window->controller() && window->controller() == document->setupController;
    // Without preferences the textures stay off.
    view->setShowTextures(prefs && (inEditor ? prefs->showTexturesSetup : prefs->showTexturesECW) != 0);
    paintScene(event);
    return true;
}

void LumoViewerWindow::paintScene(qvEvent&)
{
    GLViewContext* view = currentDocumentViewContext();
    qvRect client;
    getClientRect(&client);
    if (client.width() <= 0 || client.height() <= 0)
        return;
    // A windowless viewer has no surface of its own for the window context,
    // which would cover its whole host: it shows its offscreen picture.
    if (drawInWindow && !isWindowless()) {
        // The paint context validates what is drawn now.
        qvPaintDC dc(this);
        // The profile view is drawn without the rubber band, and the swapped background is
        // restored on leaving this block.
        if (controller && controller->editMode == 1) {
            BackgroundSwap swap(view->options);
            view->renderToWindow(this, GLViewContext::kProfileView);
            return;
        }
        view->renderToWindow(this, GLViewContext::kSceneView);
        if (bandDue)
            drawRubberBand(dc);
        return;
    }
    LumoApplication* document = theApplication();
    // The ground plane counts as on when there is no document or there are no preferences.
    bool ground = !document || !document->preferences || document->preferences->groundPlaneOn;
    // The two masks differ in bit 0 alone, which carries the ground plane.
    int32_t flags = ground ? 0xFFEF : 0xFFEE;
    qvBitmap* bitmap = view->renderViewerOffscreen(client, 32, flags);
    if (!bitmap)
        return;
    if (!windows98Family())
        bitmap->flipVertical();
    qvPaintDC dc(this);
    bitmap->draw(dc, 0, 0);
    if (bandDue)
        drawRubberBand(dc);
}

void LumoViewerWindow::drawRubberBand(qvDC& dc)
{
    // The band is good for one paint. Each mouse move that wants it must set bandDue again, so the
    // first paint after the drag wipes it away.
    bandDue = false;
    qvRect client;
    getClientRect(&client);
    // The drag may run in any direction: anchor (80, 60) and corner (20, 90) give left 20, right
    // 80, top 60 and bottom 90.
    int left = std::min(bandAnchor.x(), bandCorner.x()), right = std::max(bandAnchor.x(), bandCorner.x());
    int top = std::min(bandAnchor.y(), bandCorner.y()), bottom = std::max(bandAnchor.y(), bandCorner.y());
    // The mouse is captured during a drag, so the corner can lie outside the client area; the band
    // is cut to it.
    qvRect band(std::max(left, 0), std::max(top, 0), std::min(right, client.width()),
                std::min(bottom, client.height()));
    qvColor red(14);
    qvPen pen(1, &red);
    pen.select(dc);
    dc.rectangle(band);
}

// ---- the mouse ----

void LumoViewerWindow::beginTemporaryTool()
{
    // Cleared first so that every early return leaves no tool to be restored.
    temporaryTool = false;
    if (!controller || !isSpaceDown())
        return;
    const bool control = isControlDown(), alt = isAltDown();
    if (controller->editMode == 1) {
        // The user's tool is saved before it is replaced, and onMouseUp puts it back. The profile
        // editor looks at Ctrl only.
        savedTool = controller->currentProfileTool;
        controller->setProfileTool(control ? SetupController::kProfileDolly : SetupController::kProfileTrack);
    } else {
        // Target and tool are both saved, because the temporary tool always acts on the camera.
        // With the space bar alone it tracks, with Ctrl it dollies, with Alt it tumbles and with
        // both it rolls.
        savedKind = controller->targetKind;
        savedTool = controller->dragTool;
        controller->setTargetKind(SetupController::kCamera);
        controller->setDragTool(alt && control ? SetupController::kRoll
                                : alt          ? SetupController::kTumble
                                : control      ? SetupController::kDolly
                                               : SetupController::kTrack);
    }
    temporaryTool = true;
}

void LumoViewerWindow::setEnabled(bool on)
{
    enabled = on;
    // A windowless viewer has no handle to disable; there only the enabled member stops
    // onMouseDown.
    if (!isWindowless() && windowHandle)
        EnableWindow(windowHandle, on ? TRUE : FALSE);
}

void LumoViewerWindow::setOffline(bool on)
{
    offline = on;
    invalidate();
}

bool LumoViewerWindow::onMouseDown(qvEvent& event)
{
    if (!controller || !enabled)
        return false;
    // Tested before the temporary tool is set up, so the target judged is the user's own and a
    // refused press has nothing to restore.
    if (controller->activeTool == SetupController::kSceneTool && controller->toolPalette) {
        if (controller->targetKind == SetupController::kCamera && !controller->toolPalette->cameraToolsAllowed)
            return false;
        if (controller->targetKind == SetupController::kLight && !controller->toolPalette->lightToolsAllowed)
            return false;
    }
    // Before the first tool reset there is nothing to drive.
    if (!controller->sceneTool)
        return false;
    // Has to come before the modifiers are read, since temporaryTool decides whether they count.
    beginTemporaryTool();
    qvPoint p = ownPoint(event);
    // Ctrl and Alt that picked the temporary tool are hidden from it, or they would change its
    // action a second time.
    const bool control = event.controlDown && !temporaryTool, alt = event.altDown && !temporaryTool;
    lastPoint = p;
    pressed = true;
    switch (controller->activeTool) {
    case SetupController::kSceneTool:
        controller->sceneTool->mouseDown(p.x(), p.y(), event.shiftDown, control, alt);
        bandAnchor = p;
        bandCorner = p;
        break;
    case SetupController::kProfileEditing:
        if (controller->profileTool)
            controller->profileTool->mouseDown(p.x(), p.y(), event.shiftDown);
        break;
    case SetupController::kProfileView:
        if (controller->profileViewTool)
            controller->profileViewTool->mouseDown(p.x(), p.y(), event.shiftDown, control, alt);
        break;
    default:
        break;
    }
    redraw();
    // From here the moves and the release arrive even when the pointer leaves the viewer.
    captureMouse();
    dragged = false;
    pressPoint = p;
    return false;
}

bool LumoViewerWindow::onMouseMove(qvEvent& event)
{
    // A press that onMouseDown refused never sets pressed, so its moves are ignored.
    if (!pressed || !controller || !controller->toolDrags)
        return false;
    qvPoint p = ownPoint(event);
    const bool control = event.controlDown && !temporaryTool, alt = event.altDown && !temporaryTool;
    switch (controller->activeTool) {
    case SetupController::kSceneTool:
        // The scene tool answers 1 when it wants the rubber band; an embedded controller gets
        // none. bandDue must be set before redrawViewer below, as the paint that follows draws the
        // band.
        if (controller->sceneTool &&
            controller->sceneTool->drag(p.x(), p.y(), event.shiftDown, control, alt, false) == 1 &&
            !controller->embedded) {
            bandCorner = p;
            bandDue = true;
        }
        break;
    case SetupController::kProfileEditing:
        if (controller->profileTool)
            controller->profileTool->drag(p.x(), p.y());
        break;
    case SetupController::kProfileView:
        if (controller->profileViewTool)
            controller->profileViewTool->drag(p.x(), p.y(), event.shiftDown, control, alt, false);
        break;
    default:
        break;
    }
    lastPoint = p;
    controller->redrawViewer();
    // Both axes must pass the threshold: a move of (20, 3) still counts as a click, one of (6, 6)
    // is a drag. Once set, the flag holds until the next press.
    if (!dragged)
        dragged = std::abs(p.x() - pressPoint.x()) > kDragThreshold && std::abs(p.y() - pressPoint.y()) > kDragThreshold;
    return false;
}

bool LumoViewerWindow::onMouseUp(qvEvent& event)
{
    if (!controller || !pressed)
        return false;
    // Kept in a local because the member is cleared below, while Ctrl and Alt must still be hidden
    // from the tool for this release.
    const bool wasTemporary = temporaryTool;
    if (temporaryTool) {
        temporaryTool = false;
        // The same test as in beginTemporaryTool picks which saved values are valid, so editMode
        // must not change between press and release.
        if (controller->editMode == 1) {
            controller->setProfileTool(savedTool);
        } else {
            controller->setTargetKind(savedKind);
            controller->setDragTool(savedTool);
        }
    }
    pressed = false;
    const bool control = event.controlDown && !wasTemporary, alt = event.altDown && !wasTemporary;
    switch (controller->activeTool) {
    case SetupController::kProfileEditing:
        if (controller->profileTool) {
            controller->profileTool->mouseUp();
            // Runs after the tool's mouseUp, so the edit is finished when its part is copied.
            copyEditedPart();
        }
        redraw();
        break;
    case SetupController::kProfileView:
        if (controller->profileViewTool)
            controller->profileViewTool->mouseUp(false, nullptr, false, false, false);
        redraw();
        break;
    case SetupController::kSceneTool:
        if (controller->sceneTool) {
            if (controller->embedded) {
                // Reset before its address is passed, so no number from an earlier click remains
                // if the tool writes none.
                controller->groupNumber = 0;
                controller->sceneTool->mouseUp(true, &controller->groupNumber, alt, control, isWindowless());
            } else {
                controller->sceneTool->mouseUp(false, nullptr, alt, control, false);
            }
        }
        controller->redrawViewer();
        if (LumoApplication* document = theApplication())
            if (EditorWindowCalls* window = editorWindowCalls(document->editorWindow))
                window->afterViewerEdit();
        break;
    default:
        break;
    }
    releaseMouse();
    LumoApplication* document = theApplication();
    // A plain click announces the selection, and so does every release of the pick tool, dragged
    // or not. The drag tool read here is the user's own, restored above.
    if (controller->activeTool == SetupController::kSceneTool &&
        (!dragged || controller->dragTool == SetupController::kPick) && document && document->selection)
        document->selection->selectionChanged();
    storeCurrentCameraView();
    // The focus goes to the editor window when there is one, so that keys typed next arrive there
    // and not at the viewer.
    setFocus(document && document->editorWindow ? document->editorWindow : this);
    return false;
}

bool LumoViewerWindow::onDoubleClick(qvEvent&)
{
    return false;
}

void LumoViewerWindow::copyEditedPart()
{
    // The tool's press already recorded the undo step of the selected styles.
    LumoApplication* document = theApplication();
    if (!controller || !controller->profileTool || !document || !document->selection)
        return;
    int32_t piece = -1, part = 0;
    controller->profileTool->editedPart(&piece, &part);
    // Part stays 0 when the tool reports none, and then nothing is copied.
    if (part != 0)
        document->selection->copyStyleMaterials(piece, part, false);
}

// ---- swatch drops ----

bool LumoViewerWindow::onDragEnter(void* source, void* event)
{
    SwatchDragSource* swatchSource = dragSource(source);
    if (!swatchSource || !controller)
        return false;
    const int32_t kind = swatchSource->swatchKind();
    // In profile mode a material is handled as a well drop: lendMaterialWell sets droppedWell, and
    // control goes on to the common code below.
    if (kind == kMaterialDrop && controller->editMode == 1) {
        if (!lendMaterialWell(swatchOfKind(swatchSource, kind)))
            return false;
    } else if (kind == kMaterialDrop || kind == kStyleDrop || kind == kLightingDrop) {
        // Whole swatches are taken only while the scene tool is active; the source must also carry
        // the class its kind promises.
        if (!swatchOfKind(swatchSource, kind) || controller->activeTool != SetupController::kSceneTool)
            return false;
        dropState = kind;
        redraw();
        return true;
    } else if (kind == kWellDrop && controller->editMode == 1) {
        // The well number comes from the command id: 10807 is well 0 and 10812 is well 5.
        droppedWell = static_cast<qvWindow*>(source)->commandId() - kFirstWellId;
    } else {
        return false;
    }
    dropState = kWellDrop;
    // The drag is played to the profile tool as a mouse press with the well's material. onDragOver
    // moves it, and onDragLeave or onDrop must end it and restore savedTool.
    if (droppedWell >= 0 && droppedWell <= 5 && controller->profileTool) {
        savedTool = controller->currentProfileTool;
        controller->setProfileTool(1);
        controller->profileTool->setCurrentMaterial(droppedWell);
        qvPoint p = event ? ownPoint(*static_cast<qvEvent*>(event)) : qvPoint();
        controller->profileTool->mouseDown(p.x(), p.y(), false);
    }
    redraw();
    return true;
}

bool LumoViewerWindow::onDragOver(void*, void* event, void* flagOut)
{
    bool* show = static_cast<bool*>(flagOut);
    // The flag is set first and cleared only while the profile tool follows the drag.
    if (show)
        *show = true;
    if (dropState == kNoDrop)
        return false;
    if (dropState == kWellDrop) {
        if (droppedWell >= 0 && droppedWell <= 5 && controller && controller->profileTool && event) {
            qvPoint p = ownPoint(*static_cast<qvEvent*>(event));
            controller->profileTool->drag(p.x(), p.y());
            redraw();
            if (show)
                *show = false;
        }
        return true;
    }
    qvRect client;
    getClientRect(&client);
    // The frame is drawn directly, outside onPaint; the redraw in onDragLeave or onDrop removes
    // it.
    qvDC dc(this, true);
    qvColor red(14);
    qvPen pen(1, &red);
    pen.select(dc);
    dc.rectangle(client);
    return true;
}

bool LumoViewerWindow::lendMaterialWell(SwatchItem* swatch)
{
    LumoApplication* document = theApplication();
    EditorWindowCalls* window = document ? editorWindowCalls(document->editorWindow) : nullptr;
    if (!swatch || !window)
        return false;
    // A well that shows the swatch already takes the drop; otherwise the
    // first empty well is lent for it (and emptied again when the drag
    // leaves): one material is not put in two wells.
    int32_t holding = -1, empty = -1;
    // Every well is looked at, since the swatch may sit behind an empty one. With A in well 0,
    // nothing in 1 and B in 2, B uses well 2 and a new swatch is lent well 1.
    for (int32_t i = 0; i < kWellCount; ++i) {
        SwatchItem* shown = window->materialWell(i);
        if (shown == swatch && holding < 0)
            holding = i;
        if (!shown && empty < 0)
            empty = i;
    }
    if (holding >= 0) {
        // borrowedWell stays unset here, so leaving does not empty a well that held the swatch
        // before the drag.
        droppedWell = holding;
        return true;
    }
    // With all six wells taken by other swatches the drop is refused.
    if (empty < 0)
        return false;
    window->setMaterialWell(empty, swatch);
    borrowedWell = droppedWell = empty;
    return true;
}

// The named bins of an attached editor window draw again.
void LumoViewerWindow::redrawEditorBins(int32_t which)
{
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->redrawBins(which);
}

bool LumoViewerWindow::onDragLeave(void*, void*)
{
    // Ends the press that onDragEnter began. Unlike onDrop it copies no part to the selection. It
    // needs dropState and droppedWell, so both are reset only afterwards.
    if (dropState == kWellDrop && droppedWell >= 0 && droppedWell <= 5 && controller && controller->profileTool) {
        controller->profileTool->mouseUp();
        controller->setProfileTool(savedTool);
    }
    dropState = kNoDrop;
    droppedWell = -1;
    redraw();
    // Only a well lent for this drag is emptied.
    if (borrowedWell >= 0)
        if (EditorWindowCalls* window = attachedEditorWindow())
            window->setMaterialWell(borrowedWell, nullptr);
    borrowedWell = -1;
    return true;
}

bool LumoViewerWindow::onDrop(void* source, void* event)
{
    SwatchDragSource* swatchSource = dragSource(source);
    // Judged by the kind accepted on entering, not by what the source says now.
    SwatchItem* swatch = swatchOfKind(swatchSource, dropState);
    // The drop point, from the source's coordinates to ours through the root.
    qvPoint at;
    if (event && source) {
        auto* from = static_cast<qvWindow*>(source);
        qvRect theirs, mine;
        from->rectInRoot(&theirs);
        rectInRoot(&mine);
        qvPoint p = static_cast<qvEvent*>(event)->position;
        // A point (10, 5) in a source at (400, 80) lands at (310, 35) in a viewer at (100, 50).
        at.set(p.x() + theirs.left() - mine.left(), p.y() + theirs.top() - mine.top());
    }
    bool answer = false;
    if (dropState == kWellDrop && droppedWell >= 0 && droppedWell <= 5 && controller && controller->profileTool) {
        dropState = kNoDrop;
        controller->profileTool->mouseUp();
        // Follows mouseUp as in onMouseUp, and comes before the user's tool returns, so the part
        // is still that of the well's stroke.
        copyEditedPart();
        controller->setProfileTool(savedTool);
        redraw();
        answer = true;
    } else if (dropState == kMaterialDrop) {
        dropState = kNoDrop;
        LumoApplication* document = theApplication();
        LumoMaterialManager* materials = document ? document->materialManager : nullptr;
        if (materials && swatch) {
            qvRect client;
            getClientRect(&client);
            // The view counts y from the bottom: in a client 200 high, y 35 becomes 200 - 1 - 35 =
            // 164. The static cast holds because swatchOfKind has already checked the class for
            // this state.
            materials->dropOnView(static_cast<LumoMaterialStyle*>(swatch), at.x(), client.height() - 1 - at.y(),
                                  client);
        }
        if (swatch)
            swatch->clearMark();
        SceneX* scene = currentDocumentScene();
        if (materials && scene && scene->selectionCount() > 0)
            materials->refreshBin();
        redrawEditorBins(EditorWindowCalls::kMaterialPalette);
        redraw();
        answer = true;
    } else if (dropState == kStyleDrop) {
        LumoObjectStyleManager* styles = currentObjectStyleManager();
        bool alt = event && static_cast<qvEvent*>(event)->altDown;
        // The selection is tried first; only when that answers false is the style dropped on
        // whatever lies under the pointer.
        if (styles && swatch && styles->applyToSelection(swatch, alt)) {
            if (LumoMaterialManager* materials = theApplication()->materialManager)
                materials->refreshBin();
        } else if (styles && swatch) {
            qvRect client;
            getClientRect(&client);
            styles->dropOnView(swatch, at.x(), client.height() - 1 - at.y(), client);
        }
        // The whole bin is cleared before the dropped swatch is marked; in the other order its own
        // mark would be lost too.
        if (styles)
            for (int32_t i = 0; i < styles->bin.count(); ++i)
                styles->bin[i]->clearMark();
        if (swatch)
            swatch->markPrimary();
        redrawEditorBins(EditorWindowCalls::kObjectStylePalette);
        redraw();
    } else if (dropState == kLightingDrop) {
        LumoLightingStyleManager* lighting = currentLightingStyleManager();
        LumoApplication* document = theApplication();
        // The lighting applies to the current scene as a whole, so the drop point plays no part.
        if (lighting && swatch && document && document->sceneManager)
            lighting->applyToScene(swatch, document->sceneManager->currentScene);
        if (swatch)
            swatch->clearMark();
        redrawEditorBins(EditorWindowCalls::kLightingStylePalette);
        redraw();
    }
    // The swatch stays in a lent well after a drop. Forgetting the number keeps a later
    // onDragLeave from emptying it.
    borrowedWell = -1;
    return answer;
}
