/*
 * Runs two modal dialogs: one that offers ways to begin a scene, and one that shows a help
 * picture. In the first, clicks, shortcuts and close requests all lead to choose(), which only
 * records a code and ends the modal loop. runStartupDialog() then hides the window and calls
 * runChoice(), which does the work on the current document. The dialog object must outlive that
 * call, because runChoice() reads the stored choice and may pass on the window's handle.
 */
#include "editor/startup_dialog.h"

#include <cstdio>
#include <memory>
#include <new>

#include "document/application.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "foundation/allocate.h"
#include "platform/win/win_api.h"
#include "resources/dialog_resources.h"
#include "ui/busy_cursor.h"
#include "ui/button.h"
#include "ui/control.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/file_helper.h"
#include "ui/ui_text_catalogue.h"

namespace {

// Turns a failed allocation into the "bad allocation" error and a missing text into an empty one.
// The caller owns the button.
qvButton* makeButton(const qvRect& r, qvWindow* parent, const char* text, int id, int style)
{
    qvButton* made = new (std::nothrow) qvButton(r, parent, text != nullptr ? text : "", id, style, nullptr);
    if (made == nullptr)
        throwBadAllocation();
    return made;
}

// A click as a control reports it, or a command sent to the window itself;
// not the hover and press notices the buttons also send.
bool isClick(const qvEvent& event)
{
    return (event.message == kQvCommandMessage || event.message == 0) && event.parameter == kNotifyClicked;
}

// The window layer's request to close a dialog (its Cancel command).
bool isCloseRequest(const qvEvent& event)
{
    // In Win32 a control puts its own handle in the lParam of WM_COMMAND, so asking for zero keeps
    // out a control that happens to use the IDCANCEL id.
    return event.message == WM_COMMAND && event.sourceId == IDCANCEL && event.lParam == 0;
}

}  // namespace

// ---- LumoStartupDialog ---------------------------------------------------

LumoStartupDialog::LumoStartupDialog(const qvRect& rect, const char* title)
    : qvWindow(rect, nullptr, title, false, true, false, false)
{
    // The window must exist before the buttons are made, since they take it as their parent.
    if (create() != 0)
        throwBadAllocation();
    setBackgroundPicture(kStartupBackdropBitmap);
    scrollX = 0;
    scrollY = kPictureRow;
    update();
    struct Row {
        int textId, id, left, top, width, height, style;
    };
    // Each row holds a text id, a command id, then left, top, width, height and style. The
    // separator in onPaint() is drawn at a fixed height between the second and third rows, so
    // moving the buttons means moving that line too.
    static const Row rows[kButtonCount] = {
        {16, kIllustratorFile, 45, 18, 200, 24, 1}, {20, kPrimitive, 45, 54, 200, 24, 1},
        {14, kNewScene, 45, 103, 200, 24, 1},       {15, kOpenScene, 45, 139, 200, 24, 1},
        {21, kCancel, 185, 180, 60, 18, 0},
    };
    try {
        for (int i = 0; i < kButtonCount; ++i) {
            const Row& r = rows[i];
            buttons[i] = makeButton(qvRect(r.left, r.top, r.left + r.width, r.top + r.height), this,
                                    uiText(r.textId), r.id, r.style);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the buttons made so far are
        // deleted here. Slots not yet filled must be null for this to work.
        deleteButtons();
        throw;
    }
    show();
    setFocus(nullptr);
}

LumoStartupDialog::~LumoStartupDialog()
{
    deleteButtons();
}

void LumoStartupDialog::deleteButtons()
{
    for (qvButton*& b : buttons) {
        delete b;
        b = nullptr;
    }
}

int LumoStartupDialog::className(char* buffer)
{
    return std::sprintf(buffer, "%s", "LumoStartupDialog");
}

// Ends the dialog without carrying out the choice. Focus goes to the parent or owner window if
// there is one, so that the keyboard works there again.
void LumoStartupDialog::choose(int32_t code)
{
    choice = code;
    hide();
    endModalLoop();
    if (HWND owner = GetParent(handle()))
        SetFocus(owner);
    else
        setFocus(nullptr);
}

// Tests for a close request first, since it is a plain WM_COMMAND that isClick() would reject. The
// codes kLayerCycleFile and kImportObject have no button in the table; they come from the keyboard
// shortcuts.
bool LumoStartupDialog::onCommand(qvEvent& event)
{
    if (isCloseRequest(event)) {
        choose(kCancel);
        return false;
    }
    if (event.message == kQvCommandMessage && event.sourceId == kTakeFocusBack) {
        // The message was posted, so the dialog may have been hidden by a choice before it
        // arrives; a hidden dialog must not take the focus.
        if (!isHidden())
            setFocus(nullptr);
        return false;
    }
    if (!isClick(event))
        return false;
    switch (event.sourceId) {
    case kNewScene:
    case kOpenScene:
    case kIllustratorFile:
    case kLayerCycleFile:
    case kImportObject:
    case kPrimitive:
    case kCancel:
        choose(event.sourceId);
        break;
    default:
        break;
    }
    return false;
}

// Key 27 is Escape and cancels at once. The Control shortcuts are sent as a click command with the
// matching code, so they take the same path through onCommand() as the buttons; Control with "n"
// acts like the new-scene button.
bool LumoStartupDialog::onKeyDown(qvEvent& event)
{
    if (event.key == 27) {
        choose(kCancel);
        return false;
    }
    if (!event.controlDown)
        return false;
    int32_t code = 0;
    switch (event.key) {
    case 'f': code = kIllustratorFile; break;
    case 'i': code = kImportObject; break;
    case 'l': code = kLayerCycleFile; break;
    case 'n': code = kNewScene; break;
    case 'o': code = kOpenScene; break;
    case 'p': code = kPrimitive; break;
    default: return false;
    }
    sendCommand(WPARAM(code), kNotifyClicked, kEventOther);
    return false;
}

bool LumoStartupDialog::onFocusLost(qvEvent&)
{
    // The focus moves only after this returns: take it back right after.
    if (!isHidden())
        PostMessageA(handle(), kQvCommandMessage, kTakeFocusBack, 0);
    return false;
}

// The line lies between the button that ends at y = 78 and the one that starts at 103, and is
// inset 20 pixels from both sides of the 45 to 245 button column.
bool LumoStartupDialog::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    paintBackground(dc);
    qvPen pen(1, nullptr);
    pen.select(dc);
    dc.moveTo(65, 90);
    dc.lineTo(225, 90);
    return false;
}

// Returns -1 when cancelled or when the document, its scene manager or its selection is missing;
// otherwise the result of the command that ran, where 0 from openScene() means success.
int32_t LumoStartupDialog::runChoice()
{
    LumoApplication* document = theApplication();
    if (choice == kCancel || document == nullptr || document->sceneManager == nullptr ||
        document->selection == nullptr)
        return -1;
    LumoSceneManager* scenes = document->sceneManager;
    ObjectSelection* selection = document->selection;
    auto newScene = [scenes] { return int32_t(scenes->openScene(nullptr, true, true, false)); };
    // The commands that build on a fresh scene stop when it cannot be made.
    auto freshScene = [&newScene] {
        const int32_t made = newScene();
        // Throws the plain int32_t code, so a caller that wants to handle a failed new scene must
        // catch that type.
        if (made != 0)
            throw made;
    };
    switch (choice) {
    case kNewScene:
        return newScene();
    case kOpenScene: {
        restoreArrowCursor();
        qvFileHelper dialog;
        if (scenes->chooseAndOpenScene(&dialog, false))
            return 0;
        // When no scene was opened, this falls back to a new scene and then an Illustrator import.
        // A failure to make the scene is returned here, not thrown as in the cases that use
        // freshScene().
        int32_t result = newScene();
        if (result == 0) {
            restoreArrowCursor();
            result = selection->importIllustratorFile(false, false, nullptr);
        }
        return result;
    }
    case kIllustratorFile:
        freshScene();
        restoreArrowCursor();
        return selection->importIllustratorFile(true, false, handle());
    case kLayerCycleFile:
        freshScene();
        restoreArrowCursor();
        return selection->importIllustratorFile(false, true, nullptr);
    case kImportObject:
        freshScene();
        restoreArrowCursor();
        return selection->importModelFile(nullptr, nullptr, nullptr);
    case kPrimitive:
        freshScene();
        return selection->newPrimitive(nullptr, true);
    default:
        return -1;
    }
}

// Blocks until the dialog is done, then returns the code from runChoice(). The smart pointer keeps
// the dialog alive during the chosen command and deletes it even if that command throws.
int32_t runStartupDialog(HWND owner, const char* title)
{
    LumoStartupDialog* made = new (std::nothrow) LumoStartupDialog(qvRect(0, 0, 294, 214), title);
    if (made == nullptr)
        throwBadAllocation();
    std::unique_ptr<LumoStartupDialog> dialog(made);
    if (owner != nullptr)
        dialog->setParentHandle(owner);
    dialog->show();
    runModalLoop(dialog->handle());
    dialog->hide();
    return dialog->runChoice();
}

// ---- LumoHelpDialog ------------------------------------------------------

LumoHelpDialog::LumoHelpDialog(const qvRect& rect, const char* title, int pictureId)
    : qvWindow(rect, nullptr, title, false, true, false, false)
{
    if (create() != 0)
        throwBadAllocation();
    setBackgroundPicture(pictureId);
    // Uses the right edge as the width, so the rectangle is expected to start at 0. With a right
    // edge of 633 the button spans 563 to 628, five pixels from the edge.
    const int left = rect.right() - 70;
    closeButton = makeButton(qvRect(left, 5, left + 65, 5 + 15), this, "Close", kCloseId, 0);
    setFocus(nullptr);
    show();
}

LumoHelpDialog::~LumoHelpDialog()
{
    delete closeButton;
    closeButton = nullptr;
}

int LumoHelpDialog::className(char* buffer)
{
    return std::sprintf(buffer, "%s", "LumoHelpDialog");
}

// Ending the loop is all that happens here; the window goes away when the code that ran the loop
// destroys the dialog.
bool LumoHelpDialog::onCommand(qvEvent& event)
{
    if (isCloseRequest(event) || (isClick(event) && event.sourceId == kCloseId))
        endModalLoop();
    return false;
}

// A mouse release that reaches the window closes the help, so a click on the picture works like
// the Close button.
bool LumoHelpDialog::onMouseUp(qvEvent&)
{
    endModalLoop();
    return false;
}

bool LumoHelpDialog::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    paintBackground(dc);
    setFocus(nullptr);
    return true;
}
