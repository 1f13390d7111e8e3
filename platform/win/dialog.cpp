// The dialog manager: dialogs from the module's templates, their modal loop,
// the keyboard interface (Enter, Esc, Tab) and the item helpers.
#include "platform/win/dialog_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/kept_objects.h"
#include "platform/win/system_classes.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "platform/win/win_state.h"
#include "resources/dialog_resources.h"

namespace {

// Builds dialog windows from resource templates, runs modal ones and gives them keyboard handling.
// buildDialog makes the window and its items and files a DialogRun under the window handle;
// CreateDialogParamA and DialogBoxParamA then send WM_INITDIALOG. The modal loop in
// DialogBoxParamA takes queued messages first, then scripted answers, and after enough idle turns
// cancels the dialog. Button presses, Enter, Esc and WM_CLOSE go through pressItem as WM_COMMAND,
// and the procedure finishes a modal dialog by calling EndDialog, which marks the record the loop
// watches. Destroying the window drops the record and its font.
const char kDialogClass[] = "#32770";
const int kDialogExtraBytes = 24;  // message result, procedure, user value
// Counted in loop turns without a message, not in time. At 50 the dialog gets an IDCANCEL command;
// at 100 the loop ends it even if the procedure ignored that command.
const int kIdleTurns = 50;          // idle turns before a dry dialog is cancelled

// State of one dialog from buildDialog until WM_NCDESTROY. The base units start at 6 by 13 and
// keep those values when the font cannot be measured. templateStyle keeps the template's own
// style, because WS_VISIBLE is stripped when the window is created and CreateDialogParamA still
// has to know about it.
struct DialogRun {
    bool ended = false;
    INT_PTR result = 0;
    int baseX = 6;
    int baseY = 13;
    HFONT font = nullptr;  // made for the dialog, deleted with it
    DWORD templateStyle = 0;
};

// Holds modeless and child dialogs as well as modal ones. EndDialog, MapDialogRect and forgetRun
// look up with find, so a handle without a record is refused or ignored; operator[] would add an
// empty record for it.
std::map<HWND, DialogRun>& runs()
{
    static std::map<HWND, DialogRun>* table = nullptr;
    return keptObject(table);
}

// Modal dialogs now in their loop, the innermost last. DialogBoxParamA pushes and pops, so nested
// dialogs leave in reverse order.
std::vector<HWND>& runningStack()
{
    static std::vector<HWND>* stack = nullptr;
    return keptObject(stack);
}

int beepCount = 0;
UINT lastBeep = 0;

DLGPROC dialogProcOf(HWND dialog)
{
    return reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
}

// The window is the dialog or one of its descendants.
bool insideDialog(HWND dialog, HWND hwnd)
{
    // The climb stops at the first window that is not WS_CHILD, since GetParent of a popup gives
    // its owner: a popup owned by the dialog does not count as inside it. The depth limit bounds
    // the walk.
    for (int depth = 0; hwnd != nullptr && depth < 64; ++depth) {
        if (hwnd == dialog)
            return true;
        if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD))
            return false;
        hwnd = GetParent(hwnd);
    }
    return false;
}

struct ChildList {
    std::vector<HWND> items;
};

BOOL CALLBACK collectChild(HWND child, LPARAM list)
{
    reinterpret_cast<ChildList*>(list)->items.push_back(child);
    // TRUE keeps the enumeration going.
    return TRUE;
}

// Direct children in creation (tab) order.
std::vector<HWND> dialogItems(HWND dialog)
{
    ChildList list;
    // The enumeration also reaches grandchildren, such as the items of a child dialog, so the list
    // is filtered down to direct children below.
    EnumChildWindows(dialog, collectChild, reinterpret_cast<LPARAM>(&list));
    std::vector<HWND> direct;
    for (HWND h : list.items)
        if (GetParent(h) == dialog)
            direct.push_back(h);
    // Children are kept top first; creation order is the reverse for our
    // windows made in one go, so sort by handle, which grows with creation.
    std::sort(direct.begin(), direct.end());
    return direct;
}

bool canTakeFocus(HWND h)
{
    LONG_PTR style = GetWindowLongPtrA(h, GWL_STYLE);
    // The window's own flags: the dialog itself may not be shown yet.
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Finds the next item that can take the focus, wrapping at the ends. If from is null or not a
// direct item, the search begins at the first item, or at the last when going backwards. Null
// means no item qualifies.
HWND nextTabItem(HWND dialog, HWND from, bool backwards)
{
    std::vector<HWND> items = dialogItems(dialog);
    if (items.empty())
        return nullptr;
    int n = int(items.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (items[size_t(i)] == from)
            start = i;
    // Steps run up to n so that the last one comes back to the starting item, which is returned
    // when it alone qualifies. With 4 items, forward from 3 gives 4 % 4 = 0; backwards from 0
    // gives -1 % 4 = -1, and adding 4 makes it 3.
    for (int step = 1; step <= n; ++step) {
        int i = start < 0 ? (backwards ? n - step : step - 1) : ((start + (backwards ? -step : step)) % n + n) % n;
        if (canTakeFocus(items[size_t(i)]))
            return items[size_t(i)];
    }
    return nullptr;
}

// The dialog item that has the focus, or null.
HWND focusItem(HWND dialog)
{
    HWND f = GetFocus();
    // The focus may sit deeper than a direct item, so climb until the parent is the dialog. If the
    // focus is on the dialog itself or outside it, the climb runs out and gives null.
    while (f != nullptr && GetParent(f) != dialog)
        f = GetParent(f);
    return f;
}

void focusItemAndSelect(HWND item)
{
    if (item == nullptr)
        return;
    SetFocus(item);
    // Controls that report DLGC_HASSETSEL get their whole text selected (0 to -1), so typing
    // replaces it.
    if (SendMessageA(item, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(item, EM_SETSEL, 0, -1);
}

// Sends the command a click would give, without needing the button: if no item has the id, lParam
// is null. The send is synchronous, so the procedure may already have called EndDialog when this
// returns.
void pressItem(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string windowTextOf(HWND hwnd)
{
    // Text beyond 1023 characters is cut.
    char text[1024];
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// The dialog's title and the texts of its static items.
std::string askedText(HWND dialog)
{
    std::string shown = windowTextOf(dialog) + ":";
    char name[16];
    for (HWND h : dialogItems(dialog))
        if (GetClassNameA(h, name, sizeof name) > 0 && std::strcmp(name, "STATIC") == 0)
            shown += " " + windowTextOf(h);
    return shown;
}

// "Title: texts -> Button", with the text a prompt is confirmed with.
void echoDialogAnswer(HWND dialog, int button, const std::string& text)
{
    HWND item = GetDlgItem(dialog, button);
    // A dialog titled "Name" with the static text "Who?" gives: Name: Who? -> OK "Ann". A button
    // id without an item is printed as its number, and the text is added just for IDOK.
    std::string line = winlayer::oneLine(askedText(dialog)) + " -> " +
                       (item != nullptr ? windowTextOf(item) : "button " + std::to_string(button));
    if (!text.empty() && button == IDOK)
        line += " \"" + winlayer::oneLine(text) + "\"";
    std::fprintf(stderr, "%s\n", line.c_str());
}

HWND firstEdit(HWND dialog)
{
    char name[16];
    for (HWND h : dialogItems(dialog))
        if (GetClassNameA(h, name, sizeof name) > 0 && std::strcmp(name, "EDIT") == 0)
            return h;
    return nullptr;
}

void forgetRun(HWND dialog)
{
    auto it = runs().find(dialog);
    if (it == runs().end())
        return;
    // The font handle is copied out first because erasing the record invalidates the iterator.
    HFONT font = it->second.font;
    runs().erase(it);
    if (font != nullptr)
        DeleteObject(font);
}

// Window procedure of the dialog class. The application's procedure sees a message first, and a
// zero answer passes it on to DefDlgProcA. WM_NCDESTROY skips that procedure and ends the run
// record.
LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) {
        LRESULT r = DefDlgProcA(hwnd, message, wParam, lParam);
        forgetRun(hwnd);
        return r;
    }
    DLGPROC proc = dialogProcOf(hwnd);
    if (proc != nullptr) {
        // Cleared before the call, so a procedure that returns TRUE without setting a message
        // result yields 0 rather than a value left by an earlier message.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, message, wParam, lParam);
        if (handled != 0) {
            // For these messages the procedure's return value is itself the answer; for others
            // nonzero just means handled, and the result is read from DWLP_MSGRESULT.
            if (message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC || message == WM_GETDLGCODE)
                return handled;
            return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
        }
        // Zero from WM_INITDIALOG tells the creator to leave the focus alone, so it is returned as
        // it is.
        if (message == WM_INITDIALOG)
            return 0;
    }
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

void registerDialogClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = dialogWindowProc;
    wc.cbWndExtra = kDialogExtraBytes;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(16));  // COLOR_BTNFACE + 1
    wc.lpszClassName = kDialogClass;
    registerSystemWindowClass(wc);
}

// Dialog units of the template's font: average letter width and cell height.
void measureBaseUnits(HFONT font, int* baseX, int* baseY)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{0, 0};
    // The 52 letters give twice the width of 26, so (cx / 26 + 1) / 2 is the average rounded: a cx
    // of 338 gives (13 + 1) / 2 = 7. On failure the outputs keep the values the caller put in.
    if (GetTextExtentPoint32A(dc, letters, 52, &size) && size.cx > 0 && size.cy > 0) {
        *baseX = int((size.cx / 26 + 1) / 2);
        *baseY = int(size.cy);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Four horizontal units make one baseX and eight vertical units one baseY. Right and bottom are
// scaled from the far edge, not from the size, so touching items still touch after truncation.
// With base 6, x = 7 and w = 50 give left 42 / 4 = 10 and right 342 / 4 = 85.
RECT dialogUnitsToPixels(int x, int y, int w, int h, int baseX, int baseY)
{
    RECT r;
    r.left = x * baseX / 4;
    r.top = y * baseY / 8;
    r.right = (x + w) * baseX / 4;
    r.bottom = (y + h) * baseY / 8;
    return r;
}

// The dialog window of a template with its items, not yet shown; null when
// the template is missing or a window cannot be made. A template with
// WS_CHILD gives a child of parent placed in its client area; any other
// gives a popup owned by parent. The run record and the font live until the
// window is destroyed.
HWND buildDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc)
{
    HRSRC found = FindResourceA(instance, templateName, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const DialogTemplate* t = loaded != nullptr ? static_cast<const DialogTemplate*>(LockResource(loaded)) : nullptr;
    if (t == nullptr || SizeofResource(instance, found) < sizeof(DialogTemplate)) {
        if (loaded != nullptr)
            FreeResource(loaded);
        return nullptr;
    }
    registerDialogClasses();

    // 8 points at 96 dots per inch.
    int pixels = t->pointSize > 0 ? (t->pointSize * 96 + 36) / 72 : 11;
    // A negative height asks for character height rather than cell height. A point size of 8 gives
    // (768 + 36) / 72 = 11 pixels.
    HFONT font = CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             t->fontFace != nullptr ? t->fontFace : "MS Sans Serif");
    DialogRun run;
    run.font = font;
    run.templateStyle = t->style;
    measureBaseUnits(font, &run.baseX, &run.baseY);

    RECT client = dialogUnitsToPixels(t->x, t->y, t->width, t->height, run.baseX, run.baseY);
    bool child = (t->style & WS_CHILD) != 0 && parent != nullptr;
    HWND dialog;
    if (child) {
        // WS_VISIBLE is held back so that the dialog does not appear before its items exist and
        // WM_INITDIALOG has run.
        DWORD style = t->style & ~DWORD(WS_VISIBLE);
        dialog = CreateWindowExA(0, kDialogClass, t->caption, style, client.left, client.top,
                                 client.right - client.left, client.bottom - client.top, parent, nullptr, instance,
                                 nullptr);
    } else {
        // The template's size is that of the client area, so the frame is added around it. Just
        // the width and height of the result are used; the position comes from the owner's client
        // origin, or is taken as screen coordinates without an owner.
        RECT frame = RECT{0, 0, client.right - client.left, client.bottom - client.top};
        DWORD style = t->style & ~DWORD(WS_VISIBLE | WS_CHILD);
        AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
        POINT origin{client.left, client.top};
        if (parent != nullptr)
            ClientToScreen(parent, &origin);
        dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, t->caption, style, origin.x, origin.y,
                                 frame.right - frame.left, frame.bottom - frame.top, parent, nullptr, instance,
                                 nullptr);
    }
    if (dialog == nullptr) {
        // No run record exists yet, so the font has to be deleted here.
        DeleteObject(font);
        FreeResource(loaded);
        return nullptr;
    }
    // From here the record owns the font, and destroying the window releases both. The procedure
    // is set after creation, so messages sent while the window was being made went to DefDlgProcA.
    runs()[dialog] = run;
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    bool made = true;
    // Items are created in template order, which dialogItems later relies on for the tab order.
    // The first failure stops the loop.
    for (int i = 0; i < t->itemCount && made; ++i) {
        const DialogItemTemplate& item = t->items[i];
        RECT r = dialogUnitsToPixels(item.x, item.y, item.width, item.height, run.baseX, run.baseY);
        HWND control = CreateWindowExA(0, item.className, item.text, item.style | WS_CHILD, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(uintptr_t(item.id)), instance, nullptr);
        if (control == nullptr)
            made = false;
        else
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Freed after the loop, because the item texts and class names are read from the template
    // until then.
    FreeResource(loaded);
    if (!made) {
        DestroyWindow(dialog);
        return nullptr;
    }
    return dialog;
}

}  // namespace

void registerDialogClasses()
{
    registerDialogClass();
    registerControlClasses();
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Closing is turned into a Cancel command; the procedure decides whether the dialog ends.
    case WM_CLOSE:
        pressItem(dialog, IDCANCEL);
        return 0;
    case DM_GETDEFID:
        // The style test alone is not enough: other control classes use the same low style bits
        // for their own purposes, so the item must also report itself as a button. The id goes in
        // the low word and DC_HASDEFID in the high word; 0 means no default button.
        for (HWND h : dialogItems(dialog))
            if ((GetWindowLongPtrA(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
                return MAKELONG(GetDlgCtrlID(h), DC_HASDEFID);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Makes a modeless dialog, whose messages the caller's own loop must pass to IsDialogMessageA.
// Returns null if building failed or the procedure destroyed the window during WM_INITDIALOG.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    HWND dialog = buildDialog(instance, templateName, parent, proc);
    if (dialog == nullptr)
        return nullptr;
    HWND first = nextTabItem(dialog, nullptr, false);
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) != 0)
        focusItemAndSelect(nextTabItem(dialog, nullptr, false));
    // IsWindow is tested first, since looking up a destroyed dialog with operator[] would leave an
    // empty record behind.
    if (IsWindow(dialog) && (runs()[dialog].templateStyle & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return IsWindow(dialog) ? dialog : nullptr;
}

// Runs a dialog until EndDialog is called for it and returns the result given there, or -1 if the
// dialog could not be built.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    HWND dialog = buildDialog(instance, templateName, owner, proc);
    if (dialog == nullptr)
        return -1;

    runningStack().push_back(dialog);
    // Remembered so that an owner that was already disabled, for instance by an outer dialog, is
    // not enabled on the way out.
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    HWND first = nextTabItem(dialog, nullptr, false);
    // The procedure may hide or disable items: the first one that can
    // take the focus is looked for again.
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) != 0 && !runs()[dialog].ended)
        focusItemAndSelect(nextTabItem(dialog, nullptr, false));
    if (!runs()[dialog].ended) {
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
    }

    int idle = 0;
    MSG msg;
    // A dialog ended during WM_INITDIALOG skips the loop and is not shown.
    while (!runs()[dialog].ended) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = 0;
            if (msg.message == WM_QUIT) {
                // The quit belongs to the outer loop; the dialog is cancelled.
                PostQuitMessage(int(msg.wParam));
                EndDialog(dialog, IDCANCEL);
                break;
            }
            // IsDialogMessageA dispatches what it accepts, so just the messages it turns down are
            // dispatched here; doing both would deliver them twice.
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            continue;
        }
        ScriptAnswer answer;
        // A scripted answer is taken when the queue is empty and no script steps remain, so
        // pending messages are handled before it.
        if (!scriptHasSteps() && scriptTakeAnswer(&answer)) {
            idle = 0;
            // A callback acts on the dialog itself, and no button is pressed for it. The loop goes
            // on until something ends the dialog.
            if (answer.call) {
                answer.call(dialog);
                continue;
            }
            HWND edit = firstEdit(dialog);
            if (edit != nullptr && !answer.text.empty())
                SetWindowTextA(edit, answer.text.c_str());
            // Yes and No press the first and second buttons of a dialog
            // without buttons of their own.
            if ((answer.button == IDYES || answer.button == IDNO) && GetDlgItem(dialog, answer.button) == nullptr)
                answer.button = answer.button == IDYES ? IDOK : IDCANCEL;
            // Echoed before the press, while the dialog still shows what was asked.
            if (winlayer::state().echoAnswers)
                echoDialogAnswer(dialog, answer.button, edit != nullptr ? answer.text : std::string());
            pressItem(dialog, answer.button);
            continue;
        }
        // Testing for equality sends Cancel once in a dry stretch. A message or an answer resets
        // the count, so the forced end needs a further 50 idle turns in a row.
        ++idle;
        if (idle == kIdleTurns) {
            // Nobody answers: show what was asked on stderr, then cancel.
            if (winlayer::state().echoAnswers)
                echoDialogAnswer(dialog, IDCANCEL, std::string());
            else
                std::fprintf(stderr, "%s\n", askedText(dialog).c_str());
            pressItem(dialog, IDCANCEL);
        }
        else if (idle >= 2 * kIdleTurns)
            EndDialog(dialog, IDCANCEL);
    }

    // Read before DestroyWindow, which erases the record. The owner is enabled first as well, the
    // usual Win32 order, so that activation can go back to it.
    INT_PTR result = runs()[dialog].result;
    runningStack().pop_back();
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);  // its run record and font go with it
    return result;
}

// Does not destroy the window: it stores the result and lets the modal loop see the flag. A second
// call before the loop looks replaces the first result. FALSE means the dialog has no run record.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto it = runs().find(dialog);
    if (it == runs().end())
        return FALSE;
    it->second.ended = true;
    it->second.result = result;
    // Win32 hides the dialog at once; it is destroyed when its loop returns.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// TRUE means the message has been fully dealt with, either as a dialog key or by normal dispatch,
// and the caller must not dispatch it again. FALSE leaves it untouched.
BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (msg == nullptr || dialog == nullptr || msg->hwnd == nullptr)
        return FALSE;
    if (!insideDialog(dialog, msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The control with the key decides first: one that wants Tab or all keys gets the key
        // through the normal dispatch below.
        LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        switch (int(msg->wParam)) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
                break;
            focusItemAndSelect(nextTabItem(dialog, focusItem(dialog), (GetKeyState(VK_SHIFT) & 0x8000) != 0));
            return TRUE;
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS)
                break;
            HWND focused = focusItem(dialog);
            int id = IDOK;
            LRESULT focusCode = focused != nullptr ? SendMessageA(focused, WM_GETDLGCODE, 0, 0) : 0;
            // A focused push button takes Enter itself, default or not. Otherwise the dialog's
            // default button is used, and IDOK if there is none.
            if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                id = GetDlgCtrlID(focused);
            } else {
                LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID)
                    id = LOWORD(def);
            }
            // A hidden or disabled default button is not pressed; a missing one
            // still gives its command, as IDOK does in a dialog without buttons.
            HWND button = GetDlgItem(dialog, id);
            // A missing button is given the style WS_VISIBLE so that it passes the test below.
            LONG_PTR style = button != nullptr ? GetWindowLongPtrA(button, GWL_STYLE) : LONG_PTR(WS_VISIBLE);
            if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
                pressItem(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            if (code & DLGC_WANTALLKEYS)
                break;
            // Cancel whether or not a Cancel button is there to see.
            pressItem(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// Searches direct children in creation order, so if several items share an id the earliest one is
// found.
HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND h : dialogItems(dialog))
        if (GetDlgCtrlID(h) == id)
            return h;
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    return int(GetWindowLongPtrA(control, GWLP_ID));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // A missing item leaves an empty string, so the caller does not read old buffer contents.
        if (buffer != nullptr && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextA(item, buffer, size));
}

// Returns 0 for a missing item, which cannot be told from a control that answered 0;
// IsDlgButtonChecked thus reports such an item as unchecked.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return UINT(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// Unchecks the other ids of the range, then checks the chosen one: 101 to 103 with 102 clears 101
// and 103 and sets 102. Ids without an item are passed over. If the chosen item is missing the
// result is FALSE, though the others are already cleared.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (first > last)
        return FALSE;
    for (int id = first; id <= last; ++id)
        if (id != check)
            SendDlgItemMessageA(dialog, id, BM_SETCHECK, BST_UNCHECKED, 0);
    return CheckDlgButton(dialog, check, BST_CHECKED);
}

// Converts in place with the base units measured for this dialog. A rectangle of 0, 0, 4, 8 comes
// back with baseX and baseY as right and bottom, for example 6 and 13.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    auto it = runs().find(dialog);
    if (it == runs().end() || rect == nullptr)
        return FALSE;
    *rect = dialogUnitsToPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                                it->second.baseX, it->second.baseY);
    return TRUE;
}

// Makes no sound; the call is counted and its type kept for messageBeepCount and lastMessageBeep.
BOOL MessageBeep(UINT type)
{
    ++beepCount;
    lastBeep = type;
    return TRUE;
}

// The innermost modal dialog, or null. Dialogs from CreateDialogParamA are not on the stack and
// are not reported.
HWND runningDialog()
{
    return runningStack().empty() ? nullptr : runningStack().back();
}

int messageBeepCount()
{
    return beepCount;
}

UINT lastMessageBeep()
{
    return lastBeep;
}
