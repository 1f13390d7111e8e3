// The tool palette and the palette-commands strip: their buttons, the mode
// and tool selection, and the commands of their buttons.

#include "editor/palettes.h"

#include "document/application.h"
#include "document/camera_views.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "document/swatch_renderer.h"
#include "editor/document_access.h"
#include "editor/editor_main_window.h"
#include "editor/profile_edit_tool.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "ui/button.h"
#include "ui/caption.h"
#include "ui/color.h"
#include "platform/win/win_api.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/ui_text_catalogue.h"

namespace {

// Reached from runCommand when light mode is left for object or camera mode. Without an
// application or a selection it does nothing.
void selectionChanged()
{
    LumoApplication* document = theApplication();
    if (document && document->selection)
        document->selection->selectionChanged();
}

// The document's editor window, or null: the focus goes there after a command.
qvWindow* editorWindow()
{
    LumoApplication* document = theApplication();
    return document ? document->editorWindow : nullptr;
}

// One row of the button table. The constructor walks the rows in order, so row i becomes
// buttons[i].
struct ToolButtonRow {
    int id;
    // Left edge of the button, which is 24 wide: the row with x 122 covers 122 to 146.
    int x;
    // Picture numbers for the button's four states. A disabled value of 0 means that no disabled
    // picture is set, as for the object-mode button.
    int normal, selected, pressed, disabled;
    // Becomes the button's hover text, which onPaint draws through hoveredHint. A compact palette
    // leaves it unset.
    const char* hint;
};

// The mode and tool buttons in table order (the display style sits between).
const ToolButtonRow kToolButtons[10] = {
    {ToolPalette::kCameraMode, 0, 104, 103, 103, 356, "Camera Mode"},
    {ToolPalette::kLightMode, 24, 110, 108, 108, 312, "Light Mode"},
    {ToolPalette::kObjectMode, 48, 109, 107, 107, 0, "Object Mode"},
    {ToolPalette::kTumble, 122, 127, 115, 115, 128, "Tweak Objects By Tumbling"},
    {ToolPalette::kRoll, 146, 122, 123, 123, 121, "Tweak Objects By Rolling"},
    {ToolPalette::kTrack, 170, 116, 117, 117, 207, "Tweak Objects By Tracking"},
    {ToolPalette::kDolly, 194, 119, 120, 120, 118, "Tweak Objects By Dollying"},
    {ToolPalette::kScale, 218, 125, 126, 126, 124, "Tweak Objects By Scaling"},
    {ToolPalette::kSelection, 255, 132, 130, 130, 322, "Selection Tool"},
    {ToolPalette::kZoom, 279, 170, 190, 190, 316, "Zoom Tool"},
};

// The seven tool buttons' ids in the order the controller numbers its tools
// 0 tumble, 1 roll, 2 track, 3 dolly, 4 pick, 5 zoom, 6 scale.
const int kToolIds[7] = {ToolPalette::kTumble, ToolPalette::kRoll,      ToolPalette::kTrack, ToolPalette::kDolly,
                         ToolPalette::kSelection, ToolPalette::kZoom, ToolPalette::kScale};

}  // namespace

// Accepts null so that the result of button(id), which may be null, can be passed straight in.
void setEnabled(qvControl* control, bool on)
{
    if (!control)
        return;
    if (on)
        control->enable();
    else
        control->disable();
}

// ---- LumoTabBase ----

LumoTabBase::LumoTabBase(const qvRect& bounds, qvWindow* parent)
    : qvPaletteWindow(bounds, parent, nullptr, true, false, false, false)
{
}

// A derived strip's destructor runs before this one, so its buttons are gone by the time the
// captions and fills are deleted.
LumoTabBase::~LumoTabBase()
{
    for (int32_t i = captions.count - 1; i >= 0; --i)
        delete captions[i];
    for (int32_t i = fills.count - 1; i >= 0; --i)
        delete fills[i];
}

// Copies 12 bytes, the 11 letters and the terminating zero, and returns 11. The buffer must hold
// at least 12. The strips below do not override it, so they report this name too.
int LumoTabBase::className(char* buffer)
{
    const char name[] = "LumoTabBase";
    for (size_t i = 0; i < sizeof name; ++i)
        buffer[i] = name[i];
    return int(sizeof name - 1);
}

// The caption's constructor takes its arguments in another order: the font choice comes before the
// alignment, and the colour before the opaque flag. The caller gets a pointer that the list goes
// on owning, so it must not delete it.
qvCaption* LumoTabBase::addCaption(const qvRect& bounds, qvWindow* parent, const char* text, int alignment,
                                   bool opaque, const qvColor* colour, int fontChoice, int offsetX, int offsetY)
{
    auto* caption = new qvCaption(bounds, parent, text, fontChoice, alignment, colour, opaque, offsetX, offsetY);
    // Until append succeeds the list does not own the caption, so a failure here has to delete it
    // before passing the exception on.
    try {
        captions.append(caption);
    } catch (...) {
        delete caption;
        throw;
    }
    return caption;
}

// Ownership works as in addCaption: the list keeps the fill, and a failed append deletes it.
qvFill* LumoTabBase::addFill(const qvRect& bounds, qvWindow* parent, const qvColor* colour)
{
    auto* fill = new qvFill(bounds, parent, colour, 0);
    try {
        fills.append(fill);
    } catch (...) {
        delete fill;
        throw;
    }
    return fill;
}

// ---- ToolPalette ----

ToolPalette::ToolPalette(const qvRect& bounds, qvWindow* parent, SetupController* owner, bool compact,
                         const qvColor* background)
    : LumoTabBase(bounds, parent), controller(owner)
{
    // The window is created before its buttons, which take it as their parent.
    create();
    // When a constructor throws, the class's own destructor does not run, so the handler below
    // must free whatever was made so far.
    try {
        // The palette keeps its own copy, so the caller's colour need not outlive it.
        backgroundColour = background ? new qvColor(*background) : new qvColor(8);
        setBackgroundColor(*backgroundColour);
        // A full palette leaves the top 13 units for the hint line, so its buttons span 13 to 35.
        // A compact one has no hints and its buttons span 0 to 22.
        const int top = compact ? 0 : 13;
        const bool embedded = owner && owner->embedded;
        for (int i = 0; i < 10; ++i) {
            const ToolButtonRow& row = kToolButtons[i];
            auto* b = new qvPictureButton(qvRect(row.x, top, row.x + 24, top + 22), this, row.id, false);
            buttons[i] = b;
            // In an embedded set-up the object-mode button takes other pictures than those in the
            // table.
            bool objectEmbedded = row.id == kObjectMode && embedded;
            b->setNormalPicture(objectEmbedded ? 313 : row.normal);
            b->setSelectedPicture(objectEmbedded ? 314 : row.selected);
            b->setPressedPicture(objectEmbedded ? 314 : row.pressed);
            if (row.disabled != 0)
                b->setDisabledPicture(row.disabled);
            if (!compact)
                b->setHoverText(row.hint);
        }
        // Fills the gap in the table between the object-mode button, which ends at 72, and tumble,
        // which starts at 122. State 1 stands for textures, state 2 for shading mode 0, and state
        // 0 for the rest.
        displayStyle = new qvToggleButton(qvRect(85, top, 85 + 24, top + 22), this, kDisplayStyle);
        displayStyle->setPicture0(1021);
        displayStyle->setPicture1(208);
        displayStyle->setPicture2(114);
        displayStyle->setState(0);
        if (!compact)
            displayStyle->setHoverText("3D Display Style");
    } catch (...) {
        // The members start out null, so deleting them is harmless however far the construction
        // got.
        for (qvPictureButton*& b : buttons) {
            delete b;
            b = nullptr;
        }
        delete displayStyle;
        displayStyle = nullptr;
        delete backgroundColour;
        backgroundColour = nullptr;
        throw;
    }
    // Latches the two starting buttons only. The controller is not told and no tool is enabled or
    // disabled, as runCommand and selectTool would do.
    setCurrentModeButton(button(kCameraMode));
    setCurrentToolButton(button(kTumble));
}

ToolPalette::~ToolPalette()
{
    for (qvPictureButton* b : buttons)
        delete b;
    delete displayStyle;
    delete backgroundColour;
}

// Searches the mode and tool buttons by command id. The display-style toggle is not in this array,
// so its id gives null, as does an unknown one.
qvPictureButton* ToolPalette::button(int id)
{
    for (qvPictureButton* b : buttons)
        if (b && b->commandId() == id)
            return b;
    return nullptr;
}

// Keeps at most one mode latched: the old button is released before the new one is selected. Null
// leaves no mode current. The result lets runCommand stop early when nothing changed.
bool ToolPalette::setCurrentModeButton(qvPictureButton* b)
{
    if (b == currentMode)
        return false;
    if (currentMode)
        currentMode->deselect();
    currentMode = b;
    if (b)
        b->select();
    return true;
}

// The same exclusive latch for the tools, kept apart from the mode's, so one mode and one tool are
// latched side by side.
bool ToolPalette::setCurrentToolButton(qvPictureButton* b)
{
    if (b == currentTool)
        return false;
    if (currentTool)
        currentTool->deselect();
    currentTool = b;
    if (b)
        b->select();
    return true;
}

// Changes only whether the buttons can be used. The current tool stays latched even when its
// button is disabled.
void ToolPalette::enableTools(bool on)
{
    for (int id : kToolIds)
        setEnabled(button(id), on);
}

// Ids other than the three modes are ignored. Choosing the mode that is already current does
// nothing unless force is set, which is how reapply and the setters of the allowed flags run a
// mode's steps again.
void ToolPalette::runCommand(int id, bool force, bool menuForce)
{
    qvPictureButton* b = button(id);
    if (!b || (id != kCameraMode && id != kLightMode && id != kObjectMode))
        return;
    // Must be read before the next step replaces currentMode, or leaving light mode would go
    // unnoticed.
    const bool wasLight = currentMode == button(kLightMode);
    // The latch comes first in the condition, so it is tried whatever force says. Force only
    // matters when the button was already current.
    if (!setCurrentModeButton(b) && !force)
        return;
    if (id == kObjectMode) {
        if (controller)
            controller->setTargetKind(SetupController::kObject);
        enableTools(true);
        // Follows setTargetKind, so the controller already has the object kind when it updates the
        // palette and hands back its tool.
        if (controller)
            controller->updateToolPalette(false);
        if (wasLight)
            selectionChanged();
    } else if (id == kLightMode) {
        if (controller)
            controller->setTargetKind(SetupController::kLight);
        // Light mode offers tumble at most. All seven tools go off first and tumble is then set
        // from lightToolsAllowed; in the other order it would be switched off again.
        enableTools(false);
        setEnabled(button(kTumble), lightToolsAllowed);
        // Tumble becomes the tool even while its button is disabled, and the controller is given
        // the same tool so that the two agree.
        setCurrentToolButton(button(kTumble));
        if (controller)
            controller->setDragTool(SetupController::kTumble);
    } else {
        if (controller)
            controller->setTargetKind(SetupController::kCamera);
        // Scale is not offered for the camera. It has to be disabled after enableTools, which
        // would otherwise switch it back on.
        enableTools(cameraToolsAllowed);
        setEnabled(button(kScale), false);
        if (controller)
            controller->updateToolPalette(false);
        if (wasLight)
            selectionChanged();
    }
    // The set-up window holding this palette shows the menu of the new mode.
    if (auto* window = dynamic_cast<ItemListWindow*>(parent())) {
        // The menu follows the mode that was just applied. In any other kind of parent window no
        // menu is touched.
        if (id == kObjectMode)
            window->showSetMenu(menuForce);
        else if (id == kLightMode)
            window->showLightMenu(menuForce);
        else
            window->showViewsMenu(menuForce);
    }
}

// Latches the button and passes its tool on. Without force, choosing the current tool again does
// not reach the controller.
void ToolPalette::selectTool(int id, bool force)
{
    qvPictureButton* b = button(id);
    if (!b)
        return;
    if (!setCurrentToolButton(b) && !force)
        return;
    // The position in kToolIds is the controller's number for the tool: kScale is found at 6, so
    // setDragTool(6) is called. Without a controller just the button changes.
    for (int tool = 0; tool < 7; ++tool)
        if (kToolIds[tool] == id && controller)
            controller->setDragTool(tool);
}

// The mode runs before the tool, because a mode's steps can change both the current tool and which
// tools are enabled. Codes 1 and 3, for example, enter camera mode and then select dolly. Force
// applies to the mode alone.
void ToolPalette::selectButtons(int32_t modeCode, int32_t toolCode, bool checkDisabled, bool force)
{
    switch (modeCode) {
    case 0:
        runCommand(kObjectMode, force, false);
        break;
    case 1:
        runCommand(kCameraMode, force, false);
        break;
    case 2:
        runCommand(kLightMode, force, false);
        break;
    default:
        break;
    }
    if (toolCode != -1) {
        // Code 0 and codes outside 1 to 6 fall back to tumble, so 9 selects tumble, while 6 reads
        // kToolIds[6], which is scale.
        int id = toolCode >= 1 && toolCode <= 6 ? kToolIds[toolCode] : kTumble;
        qvPictureButton* b = button(id);
        // Tested after the mode has run, so it sees the enabled state that the new mode has set.
        if (checkDisabled && b && b->isDisabled())
            return;
        selectTool(id, false);
    }
    syncDisplayStyle();
}

void ToolPalette::reapply()
{
    // Both taken first: the mode's step hands the controller's tool back to the palette.
    const int mode = currentMode ? currentMode->commandId() : 0;
    // Zero can stand for no button, since the command ids start at 10401.
    const int tool = currentTool ? currentTool->commandId() : 0;
    if (mode)
        runCommand(mode, true, false);
    // Forced, so the controller receives the tool again even if its button stayed latched.
    if (tool)
        selectTool(tool, true);
    syncDisplayStyle();
}

// Derives the toggle's state from the stored options, the reverse of what onCommand writes.
// Without render options the toggle keeps its state; without preferences, textures count as off.
void ToolPalette::syncDisplayStyle()
{
    GLRenderOptions* options = editorRenderOptions();
    SwatchRenderer* prefs = currentDocumentPreferences();
    if (!displayStyle || !options)
        return;
    // The editor window's own palette follows the set-up preference; every
    // other palette the one of the palettes outside it.
    LumoApplication* document = theApplication();
    // This local hides the member of the same name: the test below needs the current set-up
    // controller, which may differ from the palette's own.
    SetupController* controller = currentSetupController();
    const bool editors = document && document->editorWindow && controller && controller->toolPalette == this;
    const bool textures = prefs && (editors ? prefs->showTexturesSetup : prefs->showTexturesECW);
    // Textures win over the shading mode. With textures off, shading mode 0 gives state 2 and any
    // other mode gives state 0.
    if (textures)
        displayStyle->setState(1);
    else
        displayStyle->setState(options->shadingMode == 0 ? 2 : 0);
}

// Finds the hovered button and answers the text and its left position for onPaint. The position is
// written only when a button is hovered, so the caller sets it beforehand. The text can be null
// even then, when the tool has no hint in the current mode.
const char* ToolPalette::hoveredHint(int* x)
{
    for (int id : {kCameraMode, kLightMode, kObjectMode}) {
        qvPictureButton* b = button(id);
        if (b && b->isHovering()) {
            *x = 0;
            return b->hoverText();
        }
    }
    static const char* const kCameraHints[4] = {"Camera Tumble", "Camera Roll", "Camera Track", "Camera Dolly"};
    // Relies on the ids from kTumble to kScale being consecutive: i = 3 is dolly and i = 4 is
    // scale.
    for (int i = 0; i < 5; ++i) {
        qvPictureButton* b = button(kTumble + i);
        if (!b || !b->isHovering())
            continue;
        *x = 122;
        // The camera has hints for the first four tools. Scale, at i = 4, gets none, which also
        // keeps the index inside the array.
        if (currentMode == button(kCameraMode))
            return i < 4 ? kCameraHints[i] : nullptr;
        if (currentMode == button(kLightMode))
            return i == 0 ? "Light Tumble" : nullptr;
        return currentMode == button(kObjectMode) ? b->hoverText() : nullptr;
    }
    if (displayStyle && displayStyle->isHovering()) {
        *x = 62;
        return displayStyle->hoverText();
    }
    // Each pair holds a button id and the left position of its hint, which starts to the left of
    // the button itself.
    const std::pair<int, int> others[2] = {{kSelection, 234}, {kZoom, 251}};
    for (auto [id, at] : others) {
        qvPictureButton* b = button(id);
        if (b && b->isHovering()) {
            *x = at;
            return b->hoverText();
        }
    }
    return nullptr;
}

bool ToolPalette::onPaint(qvEvent&)
{
    qvRect client;
    getClientRect(&client);
    int x = 0;
    const char* hint = hoveredHint(&x);
    // 8 points on the 96-dpi screen.
    qvFont font("MS Sans Serif", -11, false, false);
    qvBrush background(backgroundColour ? *backgroundColour : qvColor(8));
    // Shared by both ways of painting below, so a windowless and an ordinary palette look the
    // same.
    auto paint = [&](qvDC& dc) {
        dc.fillRect(client, background);
        paintBackground(dc);
        if (!hint || !*hint)
            return;
        font.select(dc);
        // Keeps the text from drawing a box of its own over the background just painted.
        SetBkMode(dc.hdc(), TRANSPARENT);
        SetTextColor(dc.hdc(), RGB(0, 0, 0));
        // This line is 13 high, the same space that the constructor leaves above the buttons;
        // change the two together.
        qvRect line(client.left() + x, client.top(), client.right(), client.top() + 13);
        dc.drawText(hint, line, 0);
        // Puts the previous font back before this one is destroyed at the end of onPaint.
        font.restore();
    };
    qvPaintDC target(this);
    if (!isWindowless()) {
        paint(target);
        return false;
    }
    // A windowless palette is composed in a separate bitmap and then copied to the target in one
    // step.
    qvDibDC dc(this);
    paint(dc);
    dc.copyTo(target);
    return false;
}

// Changes the button alone: if camera mode is current, it stays so.
void ToolPalette::enableCameraMode(bool on)
{
    setEnabled(button(kCameraMode), on);
}

void ToolPalette::enableLightMode(bool on)
{
    setEnabled(button(kLightMode), on);
}

// Takes effect at once only in camera mode. Otherwise the flag is stored and read the next time
// that mode runs.
void ToolPalette::setCameraToolsAllowed(bool on)
{
    bool changed = cameraToolsAllowed != on;
    cameraToolsAllowed = on;
    // Has to be forced, since camera mode is already current. The flag was stored first because
    // runCommand reads it.
    if (changed && currentMode == button(kCameraMode))
        runCommand(kCameraMode, true, false);
}

// Works like setCameraToolsAllowed, but light mode uses its flag for the tumble button alone.
void ToolPalette::setLightToolsAllowed(bool on)
{
    bool changed = lightToolsAllowed != on;
    lightToolsAllowed = on;
    if (changed && currentMode == button(kLightMode))
        runCommand(kLightMode, true, false);
}

bool ToolPalette::onCommand(qvEvent& event)
{
    const int id = event.sourceId;
    const LPARAM detail = event.parameter;
    // This value asks for a redraw and nothing else: no button changes and the focus stays where
    // it is.
    if (detail == 12345) {
        redraw();
        return false;
    }
    // The range test relies on the three mode ids being consecutive. A parameter of 1 forces both
    // the mode and its menu.
    if (id >= kCameraMode && id <= kObjectMode) {
        runCommand(id, detail == 1, detail == 1);
    } else if (id == kDisplayStyle && displayStyle) {
        // The toggle advances first; the settings below are then written from its new state.
        displayStyle->cycleState();
        GLRenderOptions* options = editorRenderOptions();
        SwatchRenderer* prefs = currentDocumentPreferences();
        if (options && prefs) {
            // State 1 stores mode 2 with textures on, state 0 stores mode 2 with textures off, and
            // state 2 ends with mode 0 and textures off. syncDisplayStyle reads these combinations
            // back.
            options->shadingMode = 2;
            // A windowless parent marks a palette outside the set-up window. It writes two
            // preferences, the other kind just one.
            bool outside = parent() && parent()->isWindowless();
            uint8_t value = displayStyle->state() == 1 ? 1 : 0;
            if (outside) {
                prefs->showTexturesECW = value;
                prefs->showTexturesComp = value;
            } else {
                prefs->showTexturesSetup = value;
            }
            if (displayStyle->state() == 2)
                options->shadingMode = 0;
        }
        if (controller)
            controller->redrawViewer();
    } else if (id >= kTumble && id <= kZoom) {
        LumoApplication* document = theApplication();
        // With parameter 1 the selection button acts on the selection at once and leaves the
        // current tool alone. In an embedded set-up it falls through to selectTool like any other
        // tool button.
        if (detail == 1 && id == kSelection && controller && !controller->embedded) {
            if (document && document->selection) {
                document->selection->selectByEnabled(true);
                document->selection->selectionChanged();
            }
            if (!isWindowless())
                controller->redrawViewer();
        } else if (detail == 1 && id == kZoom) {
            // Likewise an immediate action: the views are framed and the zoom tool is not
            // selected.
            if (CameraViewList* views = currentDocumentCameraViews())
                views->frameAll(true);
            if (!isWindowless() && controller)
                controller->redrawViewer();
        } else {
            selectTool(id, false);
        }
    }
    // Clicking a button in a real window can take the focus, so it is handed back to the editor
    // window.
    if (!isWindowless())
        setFocus(editorWindow());
    return false;
}

// ---- PaletteCommandsWindow ----

PaletteCommandsWindow::PaletteCommandsWindow(const qvRect& bounds, qvWindow* parent, SetupController* owner)
    : LumoTabBase(bounds, parent), controller(owner)
{
    create();
    struct Row {
        int id, left, normal, selected;
    };
    // The order is fixed: tools[0] is boundaries, 1 track, 2 dolly and 3 zoom, and the methods
    // below use these indices directly.
    const Row rows[4] = {
        {kBoundaries, 185, 178, 179}, {kProfileTrack, 221, 171, 189}, {kProfileDolly, 245, 119, 120},
        {kProfileZoom, 269, 170, 190}};
    // As in ToolPalette, the destructor does not run after a throw here, so the handler frees the
    // controls.
    try {
        menu = new qvMenuList(qvRect(12, 2, 12 + 120, 2 + 17), this, kMenu, false, false, false, nullptr, false);
        // Text numbers, matched by position with the command keys in the next array. The separator
        // before the third item sets the two material commands apart.
        const int items[4] = {65, 67, 68, 69};
        const int keys[4] = {10416, 10418, 10419, 10420};
        for (int i = 0; i < 4; ++i) {
            if (i == 2)
                menu->addSeparator();
            // A text that is not found becomes an empty label, so the item and its key are still
            // added.
            const char* text = uiText(items[i]);
            menu->addItem(text ? text : "", keys[i]);
        }
        menu->setLabel("Palette Commands...", false, false);
        menu->setCurrentIndex(0);
        snap = new qvPictureButton(qvRect(149, 0, 149 + 24, 22), this, kSnap, false);
        snap->setNormalPicture(168);
        snap->setSelectedPicture(174);
        snap->setPressedPicture(174);
        snap->select();
        for (int i = 0; i < 4; ++i) {
            tools[i] = new qvPictureButton(qvRect(rows[i].left, 0, rows[i].left + 24, 22), this, rows[i].id, false);
            tools[i]->setNormalPicture(rows[i].normal);
            tools[i]->setSelectedPicture(rows[i].selected);
            tools[i]->setPressedPicture(rows[i].selected);
        }
    } catch (...) {
        for (qvPictureButton*& b : tools) {
            delete b;
            b = nullptr;
        }
        delete snap;
        snap = nullptr;
        delete menu;
        menu = nullptr;
        throw;
    }
    setCurrentTool(tools[0]);
}

PaletteCommandsWindow::~PaletteCommandsWindow()
{
    for (qvPictureButton* b : tools)
        delete b;
    delete snap;
    delete menu;
}

// Unlike the latch in ToolPalette, this selects the button again even if it is already current,
// and releases the old one only when it differs.
void PaletteCommandsWindow::setCurrentTool(qvPictureButton* b)
{
    if (currentTool && currentTool != b)
        currentTool->deselect();
    currentTool = b;
    if (b)
        b->select();
}

// Restores the latch of the current tool without changing which tool that is.
void PaletteCommandsWindow::reselectTool()
{
    if (currentTool)
        currentTool->select();
}

// Returns early when the button is already latched, leaving the tool's flags as they are. Both
// flags are added without disturbing the others.
void PaletteCommandsWindow::latchSnap()
{
    if (!snap || snap->isSelected())
        return;
    snap->select();
    if (controller && controller->profileTool)
        controller->profileTool->flags |= ProfileEditTool::kSnapToPoints | ProfileEditTool::kShowIntervals;
}

// Only moves the latch and does not tell the controller; onCommand does that itself when a button
// is clicked.
void PaletteCommandsWindow::selectTool(int32_t code)
{
    switch (code) {
    case SetupController::kProfileDolly:
        setCurrentTool(tools[2]);
        break;
    case SetupController::kProfileTrack:
        setCurrentTool(tools[1]);
        break;
    case SetupController::kProfileZoom:
        setCurrentTool(tools[3]);
        break;
    case 0:
        latchSnap();
        setCurrentTool(tools[0]);
        break;
    default:
        setCurrentTool(tools[0]);
        break;
    }
}

// Clearing the splits and fitting the view end in a redraw of the viewer. The two material
// commands and unknown keys return before it.
void PaletteCommandsWindow::onMenuCommand(int key)
{
    LumoApplication* document = theApplication();
    switch (key) {
    case kClearSplits:
        if (document && document->selection)
            document->selection->resetMaterialIntervals();
        break;
    case kFitAll:
        if (controller && controller->profileTool)
            controller->profileTool->fitView();
        break;
    case kSwapMaterials:
    case kDeleteMaterials: {
        // The material bin of the attached editor window; none, nothing to do.
        auto* window = dynamic_cast<EditorMainWindow*>(document ? document->editorWindow : nullptr);
        // The cast gives null when there is no editor window or it is of another class, and the
        // bin may be missing too.
        if (window && window->materialBin) {
            if (key == kSwapMaterials)
                window->materialBin->swapPrimarySecondary();
            else
                window->materialBin->deleteSelectedMaterials();
        }
        return;
    }
    default:
        return;
    }
    if (controller)
        controller->redrawViewer();
}

// Without a controller all commands are ignored, including those from the menu.
bool PaletteCommandsWindow::onCommand(qvEvent& event)
{
    const int id = event.sourceId;
    if (!controller)
        return false;
    switch (id) {
    case kSnap:
        // The button flips first, and the tool's flags are then set or cleared to match its new
        // state.
        snap->toggleSelected();
        if (ProfileEditTool* tool = controller->profileTool) {
            if (snap->isSelected())
                tool->flags |= ProfileEditTool::kSnapToPoints | ProfileEditTool::kShowIntervals;
            else
                tool->flags &= ~uint32_t(ProfileEditTool::kSnapToPoints | ProfileEditTool::kShowIntervals);
        }
        controller->redrawViewer();
        break;
    case kProfileTrack:
    case kProfileDolly:
    case kProfileZoom:
        setCurrentTool(id == kProfileTrack ? tools[1] : id == kProfileDolly ? tools[2] : tools[3]);
        controller->setProfileTool(id == kProfileTrack   ? SetupController::kProfileTrack
                                   : id == kProfileDolly ? SetupController::kProfileDolly
                                                         : SetupController::kProfileZoom);
        // A parameter of 1 on the zoom button also fits the profile into view, in addition to
        // selecting the zoom tool.
        if (id == kProfileZoom && event.parameter == 1 && controller->profileTool) {
            controller->profileTool->fitView();
            controller->redrawViewer();
        }
        break;
    case kMenu:
        // For the menu, the event's parameter carries the key of the chosen item.
        onMenuCommand(int(event.parameter));
        break;
    case kBoundaries:
        // Going back to boundaries also turns snapping on if it was off. Profile tool 0 is then
        // given to the controller, matching code 0 in selectTool.
        latchSnap();
        setCurrentTool(tools[0]);
        controller->setProfileTool(0);
        controller->redrawViewer();
        break;
    default:
        break;
    }
    return false;
}
