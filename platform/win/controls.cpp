// System controls for dialogs: push buttons, static text and single-line
// edit fields, drawn in the classic grey look.
#include "platform/win/controls.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/win/dialog_api.h"
#include "platform/win/system_classes.h"
#include "platform/win/win_api.h"

namespace {

const COLORREF kFace = RGB(192, 192, 192);
const COLORREF kLight = RGB(255, 255, 255);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kDark = RGB(0, 0, 0);
const COLORREF kHighlight = RGB(0, 0, 128);
const COLORREF kGreyText = RGB(128, 128, 128);
const int kEditBorder = 2;
const int kEditMargin = 1;
const int kDefaultEditLimit = 32767;

struct ControlState {
    HFONT font = nullptr;
    bool pressed = false;   // button drawn pushed in
    bool tracking = false;  // mouse captured by a button or an edit drag
    bool spaceDown = false;
    bool checked = false;  // check boxes
    int anchor = 0;  // edit selection: anchor and caret
    int caret = 0;
    int scroll = 0;  // pixels of text scrolled out on the left
    int limit = kDefaultEditLimit;
};

std::map<HWND, ControlState>& states()
{
    static auto* table = new std::map<HWND, ControlState>();
    return *table;
}

ControlState& stateOf(HWND hwnd)
{
    return states()[hwnd];
}

void fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Top and left edges in one colour, bottom and right in another.
void bevel(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    line(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
    line(dc, r.left, r.top, r.right - 1, r.top, topLeft);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
}

RECT inset(RECT r, int by)
{
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

int textLength(HWND hwnd)
{
    return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::string windowText(HWND hwnd)
{
    int n = textLength(hwnd);
    std::string text(size_t(n) + 1, '\0');
    GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(size_t(n));
    return text;
}

void notifyParent(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent != nullptr)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetWindowLongPtrA(hwnd, GWLP_ID), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

bool inClient(HWND hwnd, LPARAM lParam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The control's font selected into a DC while this lives (none: the DC's own).
struct ControlFont {
    HDC dc;
    HGDIOBJ old;
    ControlFont(HWND hwnd, HDC dc_) : dc(dc_)
    {
        HFONT font = stateOf(hwnd).font;
        old = font != nullptr ? SelectObject(dc, font) : nullptr;
    }
    ~ControlFont()
    {
        if (old != nullptr)
            SelectObject(dc, old);
    }
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;
};

// Size of the first n characters of text in the control's font.
SIZE textExtent(HWND hwnd, const char* text, int n)
{
    SIZE size{0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    {
        ControlFont font(hwnd, dc);
        GetTextExtentPoint32A(dc, text, n, &size);
    }
    DeleteDC(dc);
    return size;
}

// What every control does alike: its state record, its font, painting
// through its paint function (the whole client area, so no erasing), and a
// redraw when its text, focus or enabled state changes.
LRESULT controlDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void (*paint)(HWND, HDC))
{
    switch (message) {
    case WM_NCCREATE:
        states()[hwnd] = ControlState();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        states().erase(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        stateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(stateOf(hwnd).font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------- BUTTON

bool isCheckBox(HWND hwnd)
{
    LONG_PTR type = GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

// A sunken 13-pixel box, ticked when checked, with the text on its right.
void paintCheckBox(HWND hwnd, HDC dc)
{
    ControlState& s = stateOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    fill(dc, r, kFace);
    int top = (r.bottom - r.top - 13) / 2;
    RECT box{r.left, top, r.left + 13, top + 13};
    bevel(dc, box, kShadow, kLight);
    RECT inner = inset(box, 1);
    fill(dc, inset(inner, 1), s.pressed || !IsWindowEnabled(hwnd) ? kFace : kLight);
    bevel(dc, inner, kDark, kFace);
    if (s.checked)
        for (int i = 0; i < 3; ++i) {
            line(dc, box.left + 3, box.top + 5 + i, box.left + 5, box.top + 7 + i, kDark);
            line(dc, box.left + 5, box.top + 7 + i, box.left + 10, box.top + 2 + i, kDark);
        }
    ControlFont font(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? kDark : kGreyText);
    std::string text = windowText(hwnd);
    RECT textRect{box.right + 4, r.top, r.right, r.bottom};
    DrawTextA(dc, text.c_str(), int(text.size()), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void paintButton(HWND hwnd, HDC dc)
{
    if (isCheckBox(hwnd)) {
        paintCheckBox(hwnd, dc);
        return;
    }
    ControlState& s = stateOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    fill(dc, r, kFace);
    bool isDefault = (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    bool focused = GetFocus() == hwnd;
    RECT face = r;
    if (isDefault || focused) {
        bevel(dc, face, kDark, kDark);
        face = inset(face, 1);
    }
    if (s.pressed) {
        bevel(dc, face, kShadow, kShadow);
    } else {
        bevel(dc, face, kLight, kDark);
        bevel(dc, inset(face, 1), kFace, kShadow);
    }
    {
        ControlFont font(hwnd, dc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(hwnd) ? kDark : kGreyText);
        std::string text = windowText(hwnd);
        RECT textRect = face;
        if (s.pressed) {
            textRect.left += 1;
            textRect.top += 1;
        }
        DrawTextA(dc, text.c_str(), int(text.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (focused) {
        RECT focus = inset(face, 3);
        DrawFocusRect(dc, &focus);
    }
}

void clickButton(HWND hwnd)
{
    if ((GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        stateOf(hwnd).checked = !stateOf(hwnd).checked;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    notifyParent(hwnd, BN_CLICKED);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        if (isCheckBox(hwnd))
            return DLGC_BUTTON;
        return DLGC_BUTTON |
               ((GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                        : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ControlState& s = stateOf(hwnd);
        SetFocus(hwnd);
        SetCapture(hwnd);
        s.tracking = true;
        s.pressed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ControlState& s = stateOf(hwnd);
        if (s.tracking && s.pressed != inClient(hwnd, lParam)) {
            s.pressed = !s.pressed;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        ControlState& s = stateOf(hwnd);
        if (!s.tracking)
            return 0;
        bool click = inClient(hwnd, lParam);
        s.tracking = false;
        s.pressed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (click)
            clickButton(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED: {
        ControlState& s = stateOf(hwnd);
        if (s.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s.tracking = false;
            s.pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !stateOf(hwnd).spaceDown) {
            stateOf(hwnd).spaceDown = true;
            stateOf(hwnd).pressed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && stateOf(hwnd).spaceDown) {
            stateOf(hwnd).spaceDown = false;
            stateOf(hwnd).pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            clickButton(hwnd);
        }
        return 0;
    case BM_CLICK:
        clickButton(hwnd);
        return 0;
    case BM_GETCHECK:
        return stateOf(hwnd).checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (stateOf(hwnd).checked != (wParam == BST_CHECKED)) {
            stateOf(hwnd).checked = wParam == BST_CHECKED;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        SetWindowLongPtrA(hwnd, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wParam & 0xFFFF));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KILLFOCUS:
        stateOf(hwnd).spaceDown = false;
        return controlDefault(hwnd, message, wParam, lParam, paintButton);
    default:
        return controlDefault(hwnd, message, wParam, lParam, paintButton);
    }
}

// ---------------------------------------------------------------- STATIC

void paintStatic(HWND hwnd, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    fill(dc, r, kFace);
    ControlFont font(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? kDark : kGreyText);
    LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    UINT format = DT_WORDBREAK;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        format |= DT_CENTER;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        format |= DT_RIGHT;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    std::string text = windowText(hwnd);
    DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    return controlDefault(hwnd, message, wParam, lParam, paintStatic);
}

// ---------------------------------------------------------------- EDIT

// Width in pixels of the first n characters in the edit's font.
int prefixWidth(HWND hwnd, const std::string& text, int n)
{
    if (n <= 0)
        return 0;
    return int(textExtent(hwnd, text.c_str(), std::min(n, int(text.size()))).cx);
}

int textHeight(HWND hwnd)
{
    return int(textExtent(hwnd, "Ag", 2).cy);
}

int editTextLeft()
{
    return kEditBorder + kEditMargin;
}

int editVisibleWidth(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, int(r.right - r.left) - 2 * (kEditBorder + kEditMargin));
}

void keepCaretVisible(HWND hwnd)
{
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & ES_AUTOHSCROLL))
        return;
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    int caretX = prefixWidth(hwnd, text, s.caret);
    int visible = editVisibleWidth(hwnd);
    if (caretX - s.scroll > visible - 1)
        s.scroll = caretX - visible + 1;
    if (caretX < s.scroll)
        s.scroll = std::max(0, caretX - visible / 3);
}

// The character boundary nearest to client x.
int indexAt(HWND hwnd, int x)
{
    std::string text = windowText(hwnd);
    int target = x - editTextLeft() + stateOf(hwnd).scroll;
    int best = 0, bestDistance = std::abs(target);
    // Every prefix is measured in one context, not in a context of its own.
    HDC dc = CreateCompatibleDC(nullptr);
    {
        ControlFont font(hwnd, dc);
        for (int i = 1; i <= int(text.size()); ++i) {
            SIZE size{0, 0};
            GetTextExtentPoint32A(dc, text.c_str(), i, &size);
            int d = std::abs(int(size.cx) - target);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    }
    DeleteDC(dc);
    return best;
}

void replaceSelection(HWND hwnd, const std::string& with, bool notify)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    int from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    std::string insert = with;
    int room = s.limit - (int(text.size()) - (to - from));
    if (int(insert.size()) > room)
        insert.resize(size_t(std::max(0, room)));
    if (insert.empty() && from == to)
        return;
    text.replace(size_t(from), size_t(to - from), insert);
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.anchor = s.caret = from + int(insert.size());
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify)
        notifyParent(hwnd, EN_CHANGE);
}

void paintEdit(HWND hwnd, HDC dc)
{
    ControlState& s = stateOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool focused = GetFocus() == hwnd;
    bevel(dc, r, kShadow, kLight);
    bevel(dc, inset(r, 1), kDark, kFace);
    RECT inner = inset(r, kEditBorder);
    fill(dc, inner, enabled ? kLight : kFace);

    std::string text = windowText(hwnd);
    int from = std::clamp(std::min(s.anchor, s.caret), 0, int(text.size()));
    int to = std::clamp(std::max(s.anchor, s.caret), 0, int(text.size()));
    ControlFont font(hwnd, dc);
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    int height = textHeight(hwnd);
    int y = inner.top + std::max(0, (int(inner.bottom - inner.top) - height) / 2);
    int x0 = editTextLeft() - s.scroll;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? kDark : kGreyText);
    TextOutA(dc, x0, y, text.c_str(), int(text.size()));
    if (focused && from < to) {
        int left = x0 + prefixWidth(hwnd, text, from), right = x0 + prefixWidth(hwnd, text, to);
        fill(dc, RECT{left, y, right, y + height}, kHighlight);
        SetTextColor(dc, kLight);
        TextOutA(dc, left, y, text.c_str() + from, to - from);
    }
    if (focused) {
        int caretX = x0 + prefixWidth(hwnd, text, s.caret);
        line(dc, caretX, y, caretX, y + height, kDark);
    }
}

void moveCaret(HWND hwnd, int to, bool extend)
{
    ControlState& s = stateOf(hwnd);
    int length = textLength(hwnd);
    s.caret = std::clamp(to, 0, length);
    if (!extend)
        s.anchor = s.caret;
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT: {
        LRESULT r = controlDefault(hwnd, message, wParam, lParam, paintEdit);
        keepCaretVisible(hwnd);
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        ControlState& s = stateOf(hwnd);
        s.anchor = s.caret = 0;
        s.scroll = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case EM_SETSEL: {
        // Negative or too large positions mean the end of the text; a start
        // of -1 only drops the selection.
        ControlState& s = stateOf(hwnd);
        int length = textLength(hwnd);
        int start = int(int32_t(uint32_t(wParam)));
        int end = int(int32_t(uint32_t(lParam)));
        if (start == -1) {
            s.anchor = s.caret;
        } else {
            s.anchor = start < 0 || start > length ? length : start;
            s.caret = end < 0 || end > length ? length : end;
        }
        keepCaretVisible(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        ControlState& s = stateOf(hwnd);
        DWORD from = DWORD(std::min(s.anchor, s.caret)), to = DWORD(std::max(s.anchor, s.caret));
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = to;
        return LRESULT(MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF)));
    }
    case EM_REPLACESEL:
        replaceSelection(hwnd, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        stateOf(hwnd).limit = wParam == 0 || wParam > WPARAM(0x7FFFFFFE) ? kDefaultEditLimit : int(wParam);
        return 0;
    case WM_CHAR: {
        unsigned char c = static_cast<unsigned char>(wParam);
        if (c == 8) {
            ControlState& s = stateOf(hwnd);
            if (s.anchor == s.caret) {
                if (s.caret == 0)
                    return 0;
                s.anchor = s.caret - 1;
            }
            replaceSelection(hwnd, std::string(), true);
        } else if (c >= 0x20 && c != 0x7F) {
            replaceSelection(hwnd, std::string(1, char(c)), true);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        ControlState& s = stateOf(hwnd);
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        int length = textLength(hwnd);
        switch (int(wParam)) {
        case VK_LEFT:
            if (!shift && s.anchor != s.caret)
                moveCaret(hwnd, std::min(s.anchor, s.caret), false);
            else
                moveCaret(hwnd, s.caret - 1, shift);
            break;
        case VK_RIGHT:
            if (!shift && s.anchor != s.caret)
                moveCaret(hwnd, std::max(s.anchor, s.caret), false);
            else
                moveCaret(hwnd, s.caret + 1, shift);
            break;
        case VK_HOME:
            moveCaret(hwnd, 0, shift);
            break;
        case VK_END:
            moveCaret(hwnd, length, shift);
            break;
        case VK_DELETE:
            if (s.anchor == s.caret) {
                if (s.caret >= length)
                    break;
                s.anchor = s.caret + 1;
            }
            replaceSelection(hwnd, std::string(), true);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ControlState& s = stateOf(hwnd);
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        moveCaret(hwnd, indexAt(hwnd, GET_X_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
        SetCapture(hwnd);
        s.tracking = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (stateOf(hwnd).tracking)
            moveCaret(hwnd, indexAt(hwnd, GET_X_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (stateOf(hwnd).tracking) {
            stateOf(hwnd).tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        stateOf(hwnd).tracking = false;
        return 0;
    default:
        return controlDefault(hwnd, message, wParam, lParam, paintEdit);
    }
}

void registerClass(const char* name, WNDPROC proc, HCURSOR cursor)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hCursor = cursor;
    wc.style = CS_DBLCLKS;
    registerSystemWindowClass(wc);
}

}  // namespace

void registerControlClasses()
{
    registerClass("BUTTON", buttonProc, LoadCursorA(nullptr, IDC_ARROW));
    registerClass("STATIC", staticProc, LoadCursorA(nullptr, IDC_ARROW));
    registerClass("EDIT", editProc, LoadCursorA(nullptr, IDC_IBEAM));
}
