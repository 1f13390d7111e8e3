// System controls for dialogs: push buttons, static text and single-line
// edit fields, drawn in the classic grey look.
#include "platform/win/controls.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win/dialog_api.h"
#include "platform/win/kept_objects.h"
#include "platform/win/system_classes.h"
#include "platform/win/win_api.h"

namespace {

const COLORREF kFace = RGB(192, 192, 192);
const COLORREF kLight = RGB(255, 255, 255);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kDark = RGB(0, 0, 0);
const COLORREF kHighlight = RGB(0, 0, 128);
const COLORREF kGreyText = RGB(128, 128, 128);
// Two pixels, one for each of the two nested bevels that paintEdit draws. Changing this means
// changing the number of bevels too.
const int kEditBorder = 2;
const int kEditMargin = 1;
// Also what EM_LIMITTEXT falls back to when it is given 0 or a value too large to use.
const int kDefaultEditLimit = 32767;

// One record per control window, shared by the three classes and keyed by window handle. It is
// made at WM_NCCREATE and erased at WM_NCDESTROY. The text itself is not here: the window keeps
// it, and windowText fetches a fresh copy when needed.
struct ControlState {
    HFONT font = nullptr;
    bool pressed = false;   // button drawn pushed in
    bool tracking = false;  // mouse captured by a button or an edit drag
    bool spaceDown = false;
    bool checked = false;  // check boxes
    // Both are byte offsets into the window text. The anchor may lie after the caret, so code that
    // needs a range takes the smaller and the larger of the two. Equal values mean that nothing is
    // selected.
    int anchor = 0;  // edit selection: anchor and caret
    int caret = 0;
    int scroll = 0;   // pixels of text scrolled out on the left
    int topLine = 0;  // first line shown by a multi-line field
    int limit = kDefaultEditLimit;
};

// A std::map leaves its elements in place when others come or go, so a ControlState reference held
// by one control stays valid while messages create or destroy other controls.
std::map<HWND, ControlState>& states()
{
    static std::map<HWND, ControlState>* table = nullptr;
    return keptObject(table);
}

// Indexing inserts a default record when the window has none, so this never fails. The reference
// lasts until WM_NCDESTROY erases the record.
ControlState& stateOf(HWND hwnd)
{
    return states()[hwnd];
}

// Top and left edges in one colour, bottom and right in another.
void bevel(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The order of the lines settles the shared corners. The two bottomRight lines come last, so
    // the top right and bottom left pixels end up in that colour.
    lineSolid(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
    lineSolid(dc, r.left, r.top, r.right - 1, r.top, topLeft);
    lineSolid(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    lineSolid(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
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
    // One byte more than the text, because GetWindowTextA also writes a terminating zero. The
    // resize below drops it again.
    std::string text(size_t(n) + 1, '\0');
    GetWindowTextA(hwnd, &text[0], n + 1);
    text.resize(size_t(n));
    return text;
}

// SendMessageA returns only after the parent has handled the command, and the handler may change
// or even destroy this control. Callers therefore finish their own state changes first and notify
// as their last step.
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
    // While the mouse is captured it can be left of or above the window, so the coordinates must
    // be read as signed. Reading them with LOWORD would turn -1 into 65535.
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
        // Null records that nothing was selected, and the destructor then leaves the DC alone.
        old = font != nullptr ? SelectObject(dc, font) : nullptr;
    }
    // The old font has to go back before the DC is deleted or handed to EndPaint, so the object
    // must go out of scope before either happens.
    ~ControlFont()
    {
        if (old != nullptr)
            SelectObject(dc, old);
    }
    // A copy would put the old font back a second time.
    ControlFont(const ControlFont&) = delete;
    ControlFont& operator=(const ControlFont&) = delete;
};

// Size of the first n characters of text in the control's font.
SIZE textExtent(HWND hwnd, const char* text, int n)
{
    SIZE size{0, 0};
    // A memory DC is enough for measuring, so this works outside WM_PAINT as well.
    HDC dc = CreateCompatibleDC(nullptr);
    {
        // The inner scope ends the font's selection before DeleteDC runs.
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
        // Assigning a fresh record, rather than waiting for stateOf to insert one, also clears
        // anything stored under a handle value that has been used before.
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
        // Only the handle is kept and it is never deleted here. The font belongs to the sender and
        // must outlive its use by the control.
        stateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(stateOf(hwnd).font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // The paint functions ask GetFocus and IsWindowEnabled afresh, so a redraw is enough.
        // InvalidateRect only marks the area; the painting comes later, when the new focus is in
        // place.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        // DefWindowProcA stores the text, so it has to run before the redraw that reads it back.
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------- BUTTON

LONG_PTR buttonType(HWND hwnd)
{
    // The button type is a number in the low style bits, not a set of flags. It must be masked out
    // and compared as a whole.
    return GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK;
}

bool isRadio(HWND hwnd)
{
    LONG_PTR type = buttonType(hwnd);
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Radio buttons count as check boxes here, so code that treats the two differently has to ask
// isRadio first.
bool isCheckBox(HWND hwnd)
{
    LONG_PTR type = buttonType(hwnd);
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || isRadio(hwnd);
}

// A sunken 13-pixel box, ticked when checked, or a sunken disc with a dot for
// a radio button; the text on its right.
void paintCheckBox(HWND hwnd, HDC dc)
{
    ControlState& s = stateOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    fillSolid(dc, r, kFace);
    // Centres the box vertically: in a control 17 pixels high, top is (17 - 13) / 2 = 2.
    int top = (r.bottom - r.top - 13) / 2;
    RECT box{r.left, top, r.left + 13, top + 13};
    // A grey well shows that the box is held down or disabled.
    COLORREF well = s.pressed || !IsWindowEnabled(hwnd) ? kFace : kLight;
    if (isRadio(hwnd)) {
        HPEN pen = CreatePen(PS_SOLID, 1, kShadow);
        HBRUSH brush = CreateSolidBrush(well);
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        // The old pen and brush go back first, because a GDI object must not be deleted while it
        // is selected into a DC.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        if (s.checked) {
            HBRUSH dot = CreateSolidBrush(kDark);
            // The null pen leaves the dot without an outline, so the brush alone gives its shape.
            HPEN none = CreatePen(PS_NULL, 1, kDark);
            oldPen = SelectObject(dc, none);
            oldBrush = SelectObject(dc, dot);
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(none);
            DeleteObject(dot);
        }
    } else {
        bevel(dc, box, kShadow, kLight);
        // Two one-pixel rings surround the well, which leaves 13 - 2 * 2 = 9 pixels for the well
        // itself.
        RECT inner = inset(box, 1);
        fillSolid(dc, inset(inner, 1), well);
        bevel(dc, inner, kDark, kFace);
        if (s.checked)
            for (int i = 0; i < 3; ++i) {
                // The tick is one thin stroke drawn three times, each a pixel lower, which makes
                // it three pixels tall. The first pass runs from (3, 5) to (5, 7) and up to (10,
                // 2) inside the box.
                lineSolid(dc, box.left + 3, box.top + 5 + i, box.left + 5, box.top + 7 + i, kDark);
                lineSolid(dc, box.left + 5, box.top + 7 + i, box.left + 10, box.top + 2 + i, kDark);
            }
    }
    ControlFont font(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? kDark : kGreyText);
    std::string text = windowText(hwnd);
    RECT textRect{box.right + 4, r.top, r.right, r.bottom};
    DrawTextA(dc, text.c_str(), int(text.size()), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// The automatic radio buttons of the button's group: its siblings from the
// item that starts the group (WS_GROUP) to the next one, in creation order.
std::vector<HWND> radioGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&siblings));
    // EnumChildWindows also reports children of children. Only windows with the same direct parent
    // can belong to the group.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](HWND h) { return GetParent(h) != parent; }),
                   siblings.end());
    std::sort(siblings.begin(), siblings.end());  // handles grow with creation
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    auto first = at;
    // Walks back to the nearest item with WS_GROUP, which may be the button itself, or to the
    // first sibling if none has it. With siblings A (group), B, C, D (group), a start at C goes
    // back to A.
    while (first != siblings.begin() && !(GetWindowLongPtrA(*first, GWL_STYLE) & WS_GROUP))
        --first;
    std::vector<HWND> group;
    // Collects forward and stops at the next WS_GROUP, so the example gives A, B and C. The first
    // item's own WS_GROUP must not end the loop. Siblings of other types are passed over without
    // closing the group.
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && (GetWindowLongPtrA(*it, GWL_STYLE) & WS_GROUP))
            break;
        if (buttonType(*it) == BS_AUTORADIOBUTTON)
            group.push_back(*it);
    }
    return group;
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
    fillSolid(dc, r, kFace);
    bool isDefault = (GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    bool focused = GetFocus() == hwnd;
    RECT face = r;
    // The default or focused button gets a black frame, and the rest is drawn one pixel further in
    // so that the frame is not painted over.
    if (isDefault || focused) {
        bevel(dc, face, kDark, kDark);
        face = inset(face, 1);
    }
    // Held down, the raised double edge gives way to a flat one-pixel shadow line.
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
        // DrawFocusRect inverts pixels, so a second call on the same place would remove the
        // rectangle. It runs once per paint, on the freshly filled face.
        DrawFocusRect(dc, &focus);
    }
}

// The one place where a click takes effect, whether it came from the mouse, the space bar or
// BM_CLICK. Automatic types change their own mark first, so a parent that asks for BM_GETCHECK in
// its handler sees the new state. Other types only notify and leave the mark to the parent.
void clickButton(HWND hwnd)
{
    if (buttonType(hwnd) == BS_AUTOCHECKBOX) {
        stateOf(hwnd).checked = !stateOf(hwnd).checked;
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (buttonType(hwnd) == BS_AUTORADIOBUTTON) {
        // Goes through BM_SETCHECK so that each button in the group updates its own record and
        // redraws only if its mark changed.
        for (HWND other : radioGroup(hwnd))
            SendMessageA(other, BM_SETCHECK, other == hwnd ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    notifyParent(hwnd, BN_CLICKED);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Radio buttons are tested first because isCheckBox is true for them too.
        if (isRadio(hwnd))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (isCheckBox(hwnd))
            return DLGC_BUTTON;
        // The dialog manager uses these two codes to tell which push button is the default and to
        // move that role as the focus moves.
        return DLGC_BUTTON |
               ((GetWindowLongPtrA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                        : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a fast pair arrives as a double click.
    // Handling it as a plain press keeps rapid clicking from losing every other click.
    case WM_LBUTTONDBLCLK: {
        ControlState& s = stateOf(hwnd);
        SetFocus(hwnd);
        // With the capture, the release reaches this button even when the mouse has left it.
        SetCapture(hwnd);
        s.tracking = true;
        s.pressed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ControlState& s = stateOf(hwnd);
        // While the button is tracked, pressed follows the mouse: it pops up when the mouse leaves
        // and goes down again on return. The comparison avoids a redraw for moves that change
        // nothing.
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
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That handler then
        // finds no tracking and does nothing.
        s.tracking = false;
        s.pressed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        // A release outside the button cancels the click. The call comes last because the parent
        // may react in any way.
        if (click)
            clickButton(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED: {
        ControlState& s = stateOf(hwnd);
        // Another window took the capture, so the press is dropped without a click.
        if (s.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s.tracking = false;
            s.pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        // A held key repeats WM_KEYDOWN. The flag lets only the first one through.
        if (wParam == VK_SPACE && !stateOf(hwnd).spaceDown) {
            stateOf(hwnd).spaceDown = true;
            stateOf(hwnd).pressed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        // The click happens on release, and only if this button also saw the key go down.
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
        // Anything other than BST_CHECKED, including BST_INDETERMINATE, counts as unchecked.
        if (stateOf(hwnd).checked != (wParam == BST_CHECKED)) {
            stateOf(hwnd).checked = wParam == BST_CHECKED;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        // The low 16 bits hold the button's own styles and the high 16 the general window styles,
        // which must survive. Style 0x50010001 with wParam 0 becomes 0x50010000: a default push
        // button turns into a plain one and stays visible.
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
    fillSolid(dc, r, kFace);
    LONG_PTR type = GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_TYPEMASK;
    if (type == SS_ETCHEDHORZ) {
        // A groove: a shadow line over a highlight line.
        lineSolid(dc, r.left, r.top, r.right, r.top, kShadow);
        lineSolid(dc, r.left, r.top + 1, r.right, r.top + 1, kLight);
        return;
    }
    ControlFont font(hwnd, dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? kDark : kGreyText);
    LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    UINT format = DT_WORDBREAK;
    // As with buttons, the type is a number and needs an exact comparison. Types not listed here
    // are drawn aligned to the left.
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

bool isMultiline(HWND hwnd)
{
    return (GetWindowLongPtrA(hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
}

// The sunken border the field draws itself, unless its frame is a client edge.
int editBorder(HWND hwnd)
{
    return (GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 0 : kEditBorder;
}

// A line of the text: [start, end), its CR LF excluded. A single-line field
// has one line.
struct Line {
    int start;
    int end;
};

// Splits at CR LF pairs; a lone CR or LF stays part of its line. "ab\r\ncd" gives [0, 2) and [4,
// 6). The result has at least one line, since empty text gives [0, 0) and a break at the very end
// adds an empty last line. Callers rely on this when they index it.
std::vector<Line> editLines(const std::string& text, bool multiline)
{
    std::vector<Line> lines;
    int start = 0;
    if (multiline)
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && text[i + 1] == '\n') {
                lines.push_back(Line{start, int(i)});
                start = int(i) + 2;
                // Steps over the LF; the loop's own increment passes the CR.
                ++i;
            }
    lines.push_back(Line{start, int(text.size())});
    return lines;
}

int lineOf(const std::vector<Line>& lines, int index)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (index <= lines[i].end)
            return int(i);
    return int(lines.size()) - 1;
}

// Width in pixels of n characters from the given start in the edit's font.
int runWidth(HWND hwnd, const std::string& text, int start, int n)
{
    // An empty run, or a start at or past the end of the text, has no width. This covers the caret
    // on an empty last line.
    if (n <= 0 || start < 0 || start >= int(text.size()))
        return 0;
    return int(textExtent(hwnd, text.c_str() + start, std::min(n, int(text.size()) - start)).cx);
}

// The height of a text extent comes from the font and not from the letters measured, so this
// serves as the line height for any text.
int textHeight(HWND hwnd)
{
    return int(textExtent(hwnd, "Ag", 2).cy);
}

int editTextLeft(HWND hwnd)
{
    return editBorder(hwnd) + kEditMargin;
}

// The top of the first shown line: centred in a single-line field.
int editTextTop(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    int border = editBorder(hwnd);
    if (isMultiline(hwnd))
        return border + kEditMargin;
    // In a client area 20 pixels high, with a border of 2 and text 13 high, the top is 2 + (20 - 4
    // - 13) / 2 = 3. Text taller than the field starts right at the border.
    return border + std::max(0, (int(r.bottom - r.top) - 2 * border - textHeight(hwnd)) / 2);
}

int editVisibleWidth(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // Border and margin are taken off on both sides: 100 pixels leave 94. The floor of 1 keeps the
    // scrolling sums meaningful in a tiny field.
    return std::max(1, int(r.right - r.left) - 2 * editTextLeft(hwnd));
}

int editVisibleLines(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // The inner floor prevents a division by zero if measuring gives no height. The outer one
    // counts at least one line as shown.
    return std::max(1, (int(r.bottom - r.top) - 2 * editTextLeft(hwnd)) / std::max(1, textHeight(hwnd)));
}

// Adjusts scroll and topLine to the caret. It reads the stored text, so it must run after both the
// text and the caret have been updated.
void keepCaretVisible(HWND hwnd)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    std::vector<Line> lines = editLines(text, isMultiline(hwnd));
    int line = lineOf(lines, s.caret);
    if (isMultiline(hwnd)) {
        int shown = editVisibleLines(hwnd);
        if (line < s.topLine)
            s.topLine = line;
        else if (line >= s.topLine + shown)
            s.topLine = line - shown + 1;
    }
    // Without this style the field does not scroll sideways, and scroll stays as it is.
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & ES_AUTOHSCROLL))
        return;
    int start = lines[size_t(line)].start;
    int caretX = runWidth(hwnd, text, start, s.caret - start);
    int visible = editVisibleWidth(hwnd);
    // Running off the right puts the caret in the last visible column: with 94 visible pixels and
    // the caret at 120, scroll becomes 27 and the caret shows at 93.
    if (caretX - s.scroll > visible - 1)
        s.scroll = caretX - visible + 1;
    // Running off the left scrolls a third of the width further than needed, so some text before
    // the caret comes into view. With the caret at 40 and 94 visible pixels, scroll becomes 40 -
    // 31 = 9.
    if (caretX < s.scroll)
        s.scroll = std::max(0, caretX - visible / 3);
}

// The character boundary nearest to client (x, y).
int indexAt(HWND hwnd, int x, int y)
{
    std::string text = windowText(hwnd);
    std::vector<Line> lines = editLines(text, isMultiline(hwnd));
    ControlState& s = stateOf(hwnd);
    int line = 0;
    if (isMultiline(hwnd)) {
        int row = y - editTextTop(hwnd);
        // Integer division rounds towards zero, so a y slightly above the text would give row 0.
        // The explicit -1 picks the line above the first shown one, which lets a drag or the Up
        // key scroll upwards. The clamp handles points beyond the first and last lines.
        line = std::clamp((row < 0 ? -1 : row / std::max(1, textHeight(hwnd))) + s.topLine, 0,
                          int(lines.size()) - 1);
    }
    const Line& l = lines[size_t(line)];
    // Turns the window x into a distance from the start of the line, with the scrolled-out part
    // included.
    int target = x - editTextLeft(hwnd) + s.scroll;
    // Starts with the boundary before the first character. A later one must be strictly nearer to
    // win, so a tie keeps the earlier index, and a point far to the right ends up at the line's
    // end.
    int best = l.start, bestDistance = std::abs(target);
    // Every prefix is measured in one context, not in a context of its own.
    HDC dc = CreateCompatibleDC(nullptr);
    {
        ControlFont font(hwnd, dc);
        for (int i = 1; i <= l.end - l.start; ++i) {
            SIZE size{0, 0};
            GetTextExtentPoint32A(dc, text.c_str() + l.start, i, &size);
            int d = std::abs(int(size.cx) - target);
            if (d < bestDistance) {
                bestDistance = d;
                best = l.start + i;
            }
        }
    }
    DeleteDC(dc);
    return best;
}

// What may be inserted: a single-line field takes text up to its first line
// break; a multi-line one takes every break as CR LF.
std::string insertable(HWND hwnd, const std::string& with)
{
    // With no break in the text, find_first_of returns npos and substr takes the whole string.
    if (!isMultiline(hwnd))
        return with.substr(0, with.find_first_of("\r\n"));
    std::string out;
    for (size_t i = 0; i < with.size(); ++i) {
        char c = with[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR LF pair is one break and must not be doubled. "a\nb\r\nc" becomes
            // "a\r\nb\r\nc".
            if (c == '\r' && i + 1 < with.size() && with[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Typing, deleting, cutting, pasting and EM_REPLACESEL all change the text through here, so the
// limit, the caret and the notification are handled in one place. An empty string deletes the
// selection.
void replaceSelection(HWND hwnd, const std::string& with, bool notify)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    int from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    std::string insert = insertable(hwnd, with);
    // The selected text is about to go, so its length counts as free room. With a limit of 10, 8
    // characters and 3 of them selected, 5 may be inserted. Room is negative if the text already
    // exceeds the limit, hence the max below.
    int room = s.limit - (int(text.size()) - (to - from));
    if (int(insert.size()) > room) {
        insert.resize(size_t(std::max(0, room)));
        if (!insert.empty() && insert.back() == '\r')
            insert.pop_back();  // never half a line break
    }
    // Nothing to insert and nothing to remove: the parent gets no EN_CHANGE.
    if (insert.empty() && from == to)
        return;
    text.replace(size_t(from), size_t(to - from), insert);
    // Calls DefWindowProcA directly because sending WM_SETTEXT would reach editProc, which resets
    // the caret, the selection and the scrolling.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.anchor = s.caret = from + int(insert.size());
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify)
        notifyParent(hwnd, EN_CHANGE);
}

std::string selectedText(HWND hwnd)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    int from = std::clamp(std::min(s.anchor, s.caret), 0, int(text.size()));
    int to = std::clamp(std::max(s.anchor, s.caret), 0, int(text.size()));
    return text.substr(size_t(from), size_t(to - from));
}

// Copy, cut and paste through the layer's clipboard.
void copySelection(HWND hwnd)
{
    std::string selected = selectedText(hwnd);
    if (!selected.empty())
        setClipboardText(selected.c_str());
}

void cutSelection(HWND hwnd)
{
    if (selectedText(hwnd).empty())
        return;
    // The copy has to come first, since it reads the selection that the next line removes.
    copySelection(hwnd);
    replaceSelection(hwnd, std::string(), true);
}

void paste(HWND hwnd)
{
    replaceSelection(hwnd, clipboardText(), true);
}

void paintEdit(HWND hwnd, HDC dc)
{
    ControlState& s = stateOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool focused = GetFocus() == hwnd;
    int border = editBorder(hwnd);
    if (border > 0) {
        bevel(dc, r, kShadow, kLight);
        bevel(dc, inset(r, 1), kDark, kFace);
    }
    RECT inner = inset(r, border);
    fillSolid(dc, inner, enabled ? kLight : kFace);

    std::string text = windowText(hwnd);
    std::vector<Line> lines = editLines(text, isMultiline(hwnd));
    int from = std::clamp(std::min(s.anchor, s.caret), 0, int(text.size()));
    int to = std::clamp(std::max(s.anchor, s.caret), 0, int(text.size()));
    ControlFont font(hwnd, dc);
    // Scrolled text begins left of the field, and lines can be wider or lower than it. Clipping
    // keeps them off the border, which is why the border is drawn before this.
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    int height = textHeight(hwnd);
    int x0 = editTextLeft(hwnd) - s.scroll;
    int caretLine = lineOf(lines, s.caret);
    SetBkMode(dc, TRANSPARENT);
    for (int i = std::max(0, s.topLine); i < int(lines.size()); ++i) {
        int y = editTextTop(hwnd) + (i - s.topLine) * height;
        if (y >= inner.bottom)
            break;
        const Line& l = lines[size_t(i)];
        SetTextColor(dc, enabled ? kDark : kGreyText);
        TextOutA(dc, x0, y, text.c_str() + l.start, l.end - l.start);
        // The part of the selection on this line. A selection of 1 to 5 over line [4, 6) gives 4
        // to 5. Line breaks lie outside the lines and so are not highlighted.
        int a = std::max(from, l.start), b = std::min(to, l.end);
        if (focused && a < b) {
            int left = x0 + runWidth(hwnd, text, l.start, a - l.start);
            int right = left + runWidth(hwnd, text, a, b - a);
            // The line has already been drawn in normal colours; the selected run is painted over
            // it, background first.
            fillSolid(dc, RECT{left, y, right, y + height}, kHighlight);
            SetTextColor(dc, kLight);
            TextOutA(dc, left, y, text.c_str() + a, b - a);
        }
        // The caret is a plain line drawn with the text, so each caret move has to invalidate the
        // window to show it.
        if (focused && i == caretLine) {
            int caretX = x0 + runWidth(hwnd, text, l.start, s.caret - l.start);
            lineSolid(dc, caretX, y, caretX, y + height, kDark);
        }
    }
}

void moveCaret(HWND hwnd, int to, bool extend)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    s.caret = std::clamp(to, 0, int(text.size()));
    // Never between the CR and the LF of a line break.
    if (s.caret > 0 && s.caret < int(text.size()) && text[size_t(s.caret) - 1] == '\r' && text[size_t(s.caret)] == '\n')
        s.caret += to > s.anchor ? 1 : -1;
    // Without extend, the anchor follows the caret and the selection collapses.
    if (!extend)
        s.anchor = s.caret;
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The caret's index on the line above or below, at the nearest x.
int verticalStep(HWND hwnd, int direction)
{
    ControlState& s = stateOf(hwnd);
    std::string text = windowText(hwnd);
    // Splits as multi-line without asking, because the arrow keys call this only for multi-line
    // fields.
    std::vector<Line> lines = editLines(text, true);
    int line = lineOf(lines, s.caret);
    int target = line + direction;
    // On the first or last line the caret has nowhere to go and keeps its index.
    if (target < 0 || target >= int(lines.size()))
        return s.caret;
    int x = editTextLeft(hwnd) - s.scroll + runWidth(hwnd, text, lines[size_t(line)].start,
                                                         s.caret - lines[size_t(line)].start);
    // Builds a point on the target line and lets indexAt find the nearest character. For a target
    // just above the first shown line, y is above the text, which indexAt maps to the line before
    // topLine.
    int y = editTextTop(hwnd) + (target - s.topLine) * textHeight(hwnd);
    return indexAt(hwnd, x, y);
}

// Characters the field takes: backspace, Enter in a multi-line field, the
// copy, cut and paste control characters, and printable ones.
void editChar(HWND hwnd, unsigned char c)
{
    ControlState& s = stateOf(hwnd);
    switch (c) {
    case 3: copySelection(hwnd); return;
    case 24: cutSelection(hwnd); return;
    case 22: paste(hwnd); return;
    case 13:
        if (isMultiline(hwnd))
            replaceSelection(hwnd, "\r\n", true);
        return;
    case 8: {
        // With nothing selected, backspace first selects what lies before the caret, so that
        // replaceSelection can delete it like any other selection.
        if (s.anchor == s.caret) {
            if (s.caret == 0)
                return;
            std::string text = windowText(hwnd);
            // A break is two characters but goes in one keystroke: after "ab\r\n" the caret is at
            // 4 and the anchor moves to 2.
            bool lineBreak = s.caret >= 2 && text.compare(size_t(s.caret) - 2, 2, "\r\n") == 0;
            s.anchor = s.caret - (lineBreak ? 2 : 1);
        }
        replaceSelection(hwnd, std::string(), true);
        return;
    }
    default:
        // The unsigned type matters: bytes from 0x80 up are accepted as characters, while a signed
        // char would make them negative and fail the test.
        if (c >= 0x20 && c != 0x7F)
            replaceSelection(hwnd, std::string(1, char(c)), true);
        return;
    }
}

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT: {
        LRESULT r = controlDefault(hwnd, message, wParam, lParam, paintEdit);
        // A new font changes the text widths and line height, so the scroll positions have to be
        // worked out again.
        keepCaretVisible(hwnd);
        return r;
    }
    case WM_GETDLGCODE:
        // In a dialog, Enter would otherwise go to the default button. DLGC_WANTALLKEYS brings it
        // to a multi-line field.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (isMultiline(hwnd) ? LRESULT(DLGC_WANTALLKEYS) : LRESULT(0));
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        ControlState& s = stateOf(hwnd);
        // New text makes the old offsets meaningless, so the selection and both scroll positions
        // start afresh. EN_CHANGE is not sent on this path.
        s.anchor = s.caret = 0;
        s.scroll = 0;
        s.topLine = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case EM_SETSEL: {
        // Negative or too large positions mean the end of the text; a start
        // of -1 only drops the selection.
        ControlState& s = stateOf(hwnd);
        int length = textLength(hwnd);
        // Only the low 32 bits count, read as signed, so that 0xFFFFFFFF becomes -1 even where
        // WPARAM has 64 bits.
        int start = int(int32_t(uint32_t(wParam)));
        int end = int(int32_t(uint32_t(lParam)));
        if (start == -1) {
            s.anchor = s.caret;
        } else {
            s.anchor = start < 0 || start > length ? length : start;
            // The usual "select all", 0 and -1, gives anchor 0 and the caret at the end of the
            // text.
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
        // The return value has 16 bits for each position and caps them at 65535. The pointers
        // above receive the full values.
        return LRESULT(MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF)));
    }
    case EM_REPLACESEL:
        replaceSelection(hwnd, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        // The limit affects later insertions only. Text already in the field is not cut, and
        // WM_SETTEXT does not check it.
        stateOf(hwnd).limit = wParam == 0 || wParam > WPARAM(0x7FFFFFFE) ? kDefaultEditLimit : int(wParam);
        return 0;
    case WM_COPY:
        copySelection(hwnd);
        return 0;
    case WM_CUT:
        cutSelection(hwnd);
        return 0;
    case WM_PASTE:
        paste(hwnd);
        return 0;
    case WM_CHAR:
        editChar(hwnd, static_cast<unsigned char>(wParam));
        return 0;
    case WM_KEYDOWN: {
        ControlState& s = stateOf(hwnd);
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        std::string text = windowText(hwnd);
        std::vector<Line> lines = editLines(text, isMultiline(hwnd));
        // Refers to an element of lines, which must therefore stay alive and unchanged through the
        // switch.
        const Line& current = lines[size_t(lineOf(lines, s.caret))];
        switch (int(wParam)) {
        case VK_LEFT:
            // With a selection and no Shift, the arrow drops the selection and goes to its near
            // edge instead of moving one character on.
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
        case VK_UP:
        case VK_DOWN:
            if (isMultiline(hwnd))
                moveCaret(hwnd, verticalStep(hwnd, int(wParam) == VK_UP ? -1 : 1), shift);
            break;
        case VK_HOME:
            moveCaret(hwnd, current.start, shift);
            break;
        case VK_END:
            moveCaret(hwnd, current.end, shift);
            break;
        case VK_DELETE:
            // The counterpart of backspace: it selects the character or line break after the caret
            // and deletes that. At the end of the text there is nothing to do.
            if (s.anchor == s.caret) {
                if (s.caret >= int(text.size()))
                    break;
                bool lineBreak = text.compare(size_t(s.caret), 2, "\r\n") == 0;
                s.anchor = s.caret + (lineBreak ? 2 : 1);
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
        // A plain click collapses the selection at the mouse, while Shift keeps the old anchor and
        // extends from it.
        moveCaret(hwnd, indexAt(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), (wParam & MK_SHIFT) != 0);
        SetCapture(hwnd);
        s.tracking = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        // Dragging leaves the anchor where the press put it and moves only the caret. As moveCaret
        // keeps the caret in view, dragging past an edge scrolls the field.
        if (stateOf(hwnd).tracking)
            moveCaret(hwnd, indexAt(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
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
    // Without this style Windows would not send WM_LBUTTONDBLCLK, which the button and edit
    // procedures handle as another press.
    wc.style = CS_DBLCLKS;
    registerSystemWindowClass(wc);
}

}  // namespace

// Has to run before a dialog creates its first control, because a window can only be created from
// a class name that is already registered.
void registerControlClasses()
{
    registerClass("BUTTON", buttonProc, LoadCursorA(nullptr, IDC_ARROW));
    registerClass("STATIC", staticProc, LoadCursorA(nullptr, IDC_ARROW));
    registerClass("EDIT", editProc, LoadCursorA(nullptr, IDC_IBEAM));
}
