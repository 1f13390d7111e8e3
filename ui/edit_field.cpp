/*
 * Runs a native EDIT window whose messages pass through fieldProc first; it finds the field from a
 * window property, handles focus, clicks and characters, and hands the rest to the procedure saved
 * by subclass. committedText is what cancel puts back, while lastSeenText is what checkChanged
 * compares with to decide whether the parent hears of a change when the focus leaves. onChar turns
 * Enter, Escape and Tab into commits, cancels and tab notices. tell carries these reports to the
 * parent under the window's id.
 */
#include "ui/edit_field.h"

#include <cstring>

#include "foundation/c_locale.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "ui/event.h"

namespace {

const char kFieldClass[] = "EDIT";

bool isMainKeyboardEnter(LPARAM lParam)
{
    // The keypad's Enter arrives with the extended-key flag set, the main one without it.
    return (lParam & (LPARAM(KF_EXTENDED) << 16)) == 0;
}

int lineBreaks(const char* text)
{
    int n = 0;
    // Each search starts after the pair just found, so "a\r\nb\r\n" counts 2.
    for (const char* p = std::strstr(text, "\r\n"); p != nullptr; p = std::strstr(p + 2, "\r\n"))
        ++n;
    return n;
}

}  // namespace

qvEditField::qvEditField(const qvRect& rect, qvWindow* parent, int windowId, bool digits, bool isMultiline, bool,
                         bool upper, int, int, int, bool emptyAllowed, bool selectAll)
    : qvControl(rect, parent, "", 0)
{
    // Has to run before the parameters are stored, because it clears digitsOnly and multiline.
    qvEditField::resetFields();
    // A real window, whatever its tree is.
    windowless = false;
    hidden = false;
    digitsOnly = digits;
    multiline = isMultiline;
    upperCase = upper;
    allowEmpty = emptyAllowed;
    selectAllAfterCommit = selectAll;
    committedText[0] = 0;
    lastSeenText[0] = 0;
    // tell sends this id; the control id given to the base is 0.
    id = windowId;
    create();
    if (windowHandle == nullptr)
        return;
    // Inside a windowless tree the window lies where the field lies in the root.
    if (parentWindow != nullptr && parentWindow->isWindowless())
        setBounds(bounds);
    subclass();
    // WM_SETFONT does not hand the font over, so the field keeps it and deletes it in the
    // destructor.
    font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, 0, "MS Sans Serif");
    SendMessageA(windowHandle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

qvEditField::~qvEditField()
{
    // The window goes with the base: the class's procedure takes it down.
    if (windowHandle != nullptr && previousProc != nullptr) {
        // The earlier procedure goes back before DestroyWindow, so that the messages of the
        // destruction do not come through fieldProc to an object being destroyed.
        SetWindowLongPtrA(windowHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
        previousProc = nullptr;
    }
    if (windowHandle != nullptr) {
        RemovePropA(windowHandle, kQvProp);
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    // Deleted only after the window that draws with it is gone.
    if (font != nullptr)
        DeleteObject(font);
}

void qvEditField::subclass()
{
    // Must be read before it is replaced: fieldProc and onChar pass messages on to it.
    previousProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(windowHandle, GWLP_WNDPROC));
    SetWindowLongPtrA(windowHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&qvEditField::fieldProc));
}

int qvEditField::className(char* buffer)
{
    std::strcpy(buffer, "qvEditField");
    return int(sizeof "qvEditField");
}

void qvEditField::setBounds(const qvRect& rect)
{
    bounds.assign(rect);
    qvRect place(rect.left(), rect.top(), rect.right(), rect.bottom());
    if (parentWindow != nullptr && parentWindow->isWindowless()) {
        qvRect p;
        parentWindow->rectInRoot(&p);
        // bounds stays relative to the parent, and only the real window is shifted. A field at
        // left 10 in a windowless parent at 200 is placed at 210.
        place.offset(p.left(), p.top());
    }
    SetWindowPos(windowHandle, nullptr, place.left(), place.top(), place.width(), place.height(), SWP_NOZORDER);
}

int qvEditField::setText(const char* text)
{
    copyText(committedText, kTextSize, text);
    // Both copies are set, so text put in by the program does not count as a change when the focus
    // leaves. Text beyond kTextSize - 1 characters is cut.
    copyText(lastSeenText, kTextSize, text);
    if (windowHandle != nullptr)
        SendMessageA(windowHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(committedText));
    return int(std::strlen(committedText)) + 1;
}

void qvEditField::takeFocus(int)
{
    if (!disabledFlag)
        SetFocus(windowHandle);
}

bool qvEditField::onKeyDown(qvEvent&)
{
    return true;
}

DWORD qvEditField::extendedStyle()
{
    return WS_EX_CLIENTEDGE;
}

DWORD qvEditField::style()
{
    DWORD s = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (multiline)
        s |= ES_MULTILINE;
    return s;
}

int qvEditField::windowClassName(char* buffer)
{
    std::strcpy(buffer, kFieldClass);
    return int(sizeof kFieldClass);
}

void qvEditField::resetFields()
{
    digitsOnly = false;
    multiline = false;
    spaceGoesToParent = false;
}

void qvEditField::disable()
{
    qvControl::disable();
    EnableWindow(windowHandle, FALSE);
}

void qvEditField::enable()
{
    qvControl::enable();
    EnableWindow(windowHandle, TRUE);
}

bool qvEditField::focusNext()
{
    // False tells the caller that the focus was already here and has not moved.
    if (hasFocus())
        return false;
    takeFocus(0);
    return true;
}

bool qvEditField::focusPrevious()
{
    return focusNext();
}

void qvEditField::setInt(int n)
{
    char text[32];
    formatInCLocale(text, sizeof text, "%d", n);
    setText(text);
}

void qvEditField::setDouble(double x)
{
    char text[64];
    // %g keeps six significant digits: 1234567 shows as 1.23457e+06.
    formatInCLocale(text, sizeof text, "%g", x);
    setText(text);
}

void qvEditField::getText(char* buffer)
{
    // The buffer must hold kReadBufferSize characters. It is emptied first, so it reads as an
    // empty string if the window gives nothing.
    buffer[0] = 0;
    SendMessageA(windowHandle, WM_GETTEXT, kReadBufferSize, reinterpret_cast<LPARAM>(buffer));
}

int qvEditField::getInt()
{
    char text[kReadBufferSize];
    getText(text);
    return parseInt32(text, nullptr);
}

double qvEditField::getDouble()
{
    char text[kReadBufferSize];
    getText(text);
    return parseDouble(text, nullptr);
}

void qvEditField::tell(LPARAM value)
{
    if (parentWindow != nullptr)
        parentWindow->sendCommand(WPARAM(unsigned(id)), value, kEventOther);
}

void qvEditField::notifyParent()
{
    tell(0);
}

void qvEditField::takeTextAsCommitted()
{
    char text[kReadBufferSize];
    getText(text);
    // Where empty text is not allowed, the last committed text returns to the window; otherwise
    // the window's text becomes the committed one.
    if (text[0] == 0 && !allowEmpty)
        SetWindowTextA(windowHandle, committedText);
    else
        copyText(committedText, kTextSize, text);
}

void qvEditField::commit()
{
    takeTextAsCommitted();
    // Done before the focus moves, so that the loss of focus finds no difference and does not
    // report the same change again.
    copyText(lastSeenText, kTextSize, committedText);
    if (selectAllAfterCommit) {
        SetFocus(rootWindow()->handle());
        SetFocus(windowHandle);
        // 0 to -1 selects all the text. The message is posted, so it is handled after the current
        // one.
        PostMessageA(windowHandle, EM_SETSEL, 0, -1);
    }
    tell(kNotifyDoubleClicked);
}

void qvEditField::cancel()
{
    char committed[kTextSize];
    // setText writes into committedText, so it is given a separate copy. It also brings
    // lastSeenText into line, and the focus change that follows sees no edit.
    copyText(committed, kTextSize, committedText);
    setText(committed);
    SetFocus(rootWindow()->handle());
    tell(kNotifyDoubleClicked);
    if (parentWindow != nullptr)
        SetFocus(parentWindow->handle());
}

bool qvEditField::hasFocus()
{
    return windowHandle != nullptr && GetFocus() == windowHandle;
}

void qvEditField::setAlwaysNotifyOnLeave(bool on)
{
    alwaysNotifyOnLeave = on;
}

void qvEditField::setLineLimit(int n)
{
    lineLimitValue = n;
    hasLineLimit = true;
}

int qvEditField::lineLimit()
{
    return hasLineLimit ? lineLimitValue : 0;
}

void qvEditField::checkChanged()
{
    char text[kReadBufferSize];
    getText(text);
    // With alwaysNotifyOnLeave a visible field reports even unchanged text.
    if (std::strcmp(text, lastSeenText) != 0 || (alwaysNotifyOnLeave && IsWindowVisible(windowHandle)))
        tell(kNotifyDoubleClicked);
}

void qvEditField::setSpaceToParent(bool on)
{
    spaceGoesToParent = on;
}

bool qvEditField::spaceToParent()
{
    return spaceGoesToParent;
}

LRESULT qvEditField::onChar(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    unsigned char c = static_cast<unsigned char>(wParam);
    switch (c) {
    case 3:
    case 22:
    case 24:
        // Copy, paste and cut: pasted text is taken as it is.
        return CallWindowProcA(previousProc, hwnd, WM_CHAR, wParam, lParam);
    case 27:
        cancel();
        return 0;
    case 32:
        if (spaceGoesToParent && parentWindow != nullptr) {
            // The space goes to the parent's window instead of into the text.
            SetFocus(parentWindow->handle());
            SendMessageA(GetParent(hwnd), WM_CHAR, 32, 0);
            return 0;
        }
        break;
    case 9: {
        takeTextAsCommitted();
        char text[kReadBufferSize];
        // Read again, because the step above may have put the committed text back in place of an
        // empty one.
        getText(text);
        if (std::strcmp(text, lastSeenText) != 0) {
            // Recorded before the parent is told, so that leaving the field afterwards does not
            // report this text again.
            copyText(lastSeenText, kTextSize, text);
            tell(kNotifyDoubleClicked);
        }
        tell(kNotifyTab);
        break;
    }
    case 13:
        if (multiline && isMainKeyboardEnter(lParam)) {
            // At the line limit a new line is refused.
            char text[kTextSize];
            GetWindowTextA(hwnd, text, sizeof text);
            // Text with n breaks has n + 1 lines. With a limit of 3, two breaks refuse another
            // line and one break still allows it.
            if (hasLineLimit && lineBreaks(text) + 1 >= lineLimitValue)
                return 0;
            break;
        }
        // Reached in a single-line field, or by the keypad's Enter in a multiline one.
        commit();
        SetFocus(rootWindow()->handle());
        return 0;
    default:
        break;
    }
    // Characters are judged one at a time, 8 being backspace, so a sequence such as "1-.2" can
    // still be typed.
    if (digitsOnly && !((c >= '0' && c <= '9') || c == 8 || c == '.' || c == '-'))
        return 0;
    // Only a to z are raised; accented letters pass unchanged.
    if (upperCase && c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c - 'a' + 'A');
    return CallWindowProcA(previousProc, hwnd, WM_CHAR, c, lParam);
}

LRESULT CALLBACK qvEditField::fieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* field = static_cast<qvEditField*>(GetPropA(hwnd, kQvProp));
    if (field == nullptr)
        return 0;
    // Taken before the switch, because WM_DESTROY clears the field's pointer and the message must
    // still be passed on below.
    WNDPROC previous = field->previousProc;
    switch (message) {
    case WM_DESTROY:
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        field->previousProc = nullptr;
        break;
    case WM_SETFOCUS:
        // Posted rather than sent, so the selection is made after the message now being handled.
        PostMessageA(hwnd, EM_SETSEL, 0, -1);
        break;
    case WM_KILLFOCUS:
        field->checkChanged();
        // A start of -1 removes the selection.
        SendMessageA(hwnd, EM_SETSEL, WPARAM(-1), 0);
        break;
    case WM_LBUTTONDOWN:
        if (GetAsyncKeyState(VK_CONTROL) != 0) {
            char text[kReadBufferSize];
            field->getText(text);
            copyText(field->lastSeenText, kTextSize, text);
            // The value sent is the field's own address, not one of the notification codes.
            field->tell(reinterpret_cast<LPARAM>(field));
        }
        SetFocus(hwnd);
        break;
    case WM_CHAR:
        return field->onChar(hwnd, wParam, lParam);
    default:
        break;
    }
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}
