// Menus and the popup menu loop: one popup window per open level, items laid
// out from their text or from the owner's WM_MEASUREITEM, painted by the
// layer or by the owner's WM_DRAWITEM, driven by the mouse, the keys and the
// script's picks.
#include "platform/win/menu_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win/system_classes.h"
#include "platform/win/win_state.h"

using namespace winlayer;

namespace {

const char kMenuClass[] = "#32768";
const COLORREF kMenuBack = RGB(255, 255, 255);
const COLORREF kMenuText = RGB(0, 0, 0);
const COLORREF kMenuGrey = RGB(128, 128, 128);
const COLORREF kMenuHighlight = RGB(0, 0, 128);
const int kCheckColumn = 18;   // room for the check mark, left of the text
const int kArrowColumn = 16;   // room for a submenu's arrow, right of the text
const int kOwnerDrawExtra = 12; // an owner-drawn item is this much wider than it asks
const int kSeparatorHeight = 9;
const int kItemHeight = 17;

// One open level of the popup menu: its window and its items' rectangles.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    // Runs parallel to the menu's own items: rectangle i belongs to item i. The drawing and
    // hit-testing code indexes both lists with the same number.
    std::vector<RECT> items;  // client coordinates
    // Index of the lit item, or -1 for none, which is how each level opens.
    int highlighted = -1;
};

// State of one running popup menu. It lives on TrackPopupMenu's stack; levels.front() is the menu
// that was asked for and levels.back() the innermost open submenu. The loop ends once finish sets
// done.
struct Session {
    HWND owner = nullptr;
    HFONT font = nullptr;
    std::vector<Level> levels;
    bool done = false;
    UINT_PTR result = 0;
};

// Points at TrackPopupMenu's local Session while it runs and is null otherwise. The window
// procedure reaches the levels through it, and a non-null value makes a nested TrackPopupMenu
// fail.
Session* session = nullptr;

bool isSeparator(const MenuItem& item)
{
    return (item.flags & MF_SEPARATOR) != 0;
}

// The one test for what may be picked, shared by the mouse, Enter and scripted picks. Submenu
// items fail it because they open a level instead of giving an answer.
bool isEnabledCommand(const MenuItem& item)
{
    return !isSeparator(item) && !(item.flags & MF_POPUP) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}

// Answers null when no menu runs or the window is not yet, or no longer, in the level list, so
// callers must check the result.
Level* levelOf(HWND hwnd)
{
    if (session == nullptr)
        return nullptr;
    for (Level& l : session->levels)
        if (l.window == hwnd)
            return &l;
    return nullptr;
}

UINT itemState(const MenuItem& item, bool highlighted)
{
    UINT s = 0;
    if (highlighted)
        s |= ODS_SELECTED;
    if (item.flags & MF_GRAYED)
        s |= ODS_GRAYED;
    // A greyed item counts as disabled too: MF_GRAYED alone yields ODS_GRAYED and ODS_DISABLED,
    // while MF_DISABLED alone yields just ODS_DISABLED.
    if (item.flags & (MF_GRAYED | MF_DISABLED))
        s |= ODS_DISABLED;
    if (item.flags & MF_CHECKED)
        s |= ODS_CHECKED;
    return s;
}

// The message is sent, not posted, because the structure is on this stack and the device context
// is valid only during the call.
void sendDrawItem(const Level& level, int index, HDC hdc, UINT action)
{
    const MenuItem& item = menu(level.menu)->items[size_t(index)];
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = UINT(item.id);
    dis.itemAction = action;
    dis.itemState = itemState(item, index == level.highlighted);
    // For a menu item, Win32 passes the menu handle in the hwndItem field.
    dis.hwndItem = reinterpret_cast<HWND>(level.menu);
    dis.hDC = hdc;
    dis.rcItem = level.items[size_t(index)];
    dis.itemData = item.data;
    SendMessageA(session->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

// A separator or a string item as the layer draws it.
void drawPlainItem(const Level& level, int index, HDC hdc)
{
    const MenuItem& item = menu(level.menu)->items[size_t(index)];
    RECT r = level.items[size_t(index)];
    if (isSeparator(item)) {
        fillSolid(hdc, r, kMenuBack);
        int middle = r.top + (r.bottom - r.top) / 2;
        lineSolid(hdc, r.left + 1, middle, r.right - 1, middle, kMenuGrey);
        return;
    }
    bool lit = index == level.highlighted;
    fillSolid(hdc, r, lit ? kMenuHighlight : kMenuBack);
    // Grey wins over the highlight: a disabled item keeps grey ink even on the dark highlight bar.
    COLORREF ink = (item.flags & (MF_GRAYED | MF_DISABLED)) ? kMenuGrey : lit ? kMenuBack : kMenuText;
    if (item.flags & MF_CHECKED) {
        int cx = r.left + 6, cy = r.top + (r.bottom - r.top) / 2;
        // The tick is a short falling and a longer rising stroke, drawn twice with the second pass
        // one pixel lower to thicken it. With r.left at 0 it runs from x 6 to 13, inside the 18
        // pixel check column.
        for (int i = 0; i < 2; ++i) {
            lineSolid(hdc, cx, cy - 1 + i, cx + 2, cy + 1 + i, ink);
            lineSolid(hdc, cx + 2, cy + 1 + i, cx + 7, cy - 4 + i, ink);
        }
    }
    if (item.flags & MF_POPUP) {
        int ax = r.right - 10, ay = r.top + (r.bottom - r.top) / 2;
        // Four vertical lines whose lengths shrink by two (7, 5, 3, 1) form a triangle pointing
        // right.
        for (int i = 0; i < 4; ++i)
            lineSolid(hdc, ax + i, ay - 3 + i, ax + i, ay + 4 - i, ink);
    }
    HGDIOBJ oldFont = SelectObject(hdc, session->font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ink);
    RECT text{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawTextA(hdc, item.text.c_str(), int(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The session's font must not stay selected here, since TrackPopupMenu deletes it at the end.
    SelectObject(hdc, oldFont);
}

void drawItem(const Level& level, int index, HDC hdc, UINT action)
{
    const MenuItem& item = menu(level.menu)->items[size_t(index)];
    // The separator test comes second but decides: a separator flagged MF_OWNERDRAW is still drawn
    // by the layer, matching openLevel, which never asks the owner to measure one.
    if ((item.flags & MF_OWNERDRAW) && !isSeparator(item))
        sendDrawItem(level, index, hdc, action);
    else
        drawPlainItem(level, index, hdc);
}

// Handles painting only; TrackPopupMenu's loop takes mouse and key messages before they could be
// dispatched here.
LRESULT CALLBACK menuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when the window has no level, because they validate the
        // window; without them WM_PAINT would keep coming back.
        HDC hdc = BeginPaint(hwnd, &ps);
        if (const Level* level = levelOf(hwnd)) {
            RECT client;
            GetClientRect(hwnd, &client);
            fillSolid(hdc, client, kMenuBack);
            // Owner-drawn text is drawn on the menu's own background.
            SetBkColor(hdc, kMenuBack);
            SetTextColor(hdc, kMenuText);
            for (int i = 0; i < int(level->items.size()); ++i)
                drawItem(*level, i, hdc, ODA_DRAWENTIRE);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void registerMenuClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = menuWindowProc;
    wc.lpszClassName = kMenuClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    registerSystemWindowClass(wc);
}

// Lays the level's items out and opens its window with its top-left at the
// screen point, kept on the screen.
bool openLevel(HMENU handle, POINT at)
{
    // An unknown or empty menu opens nothing, so an open level has at least one item.
    Menu* m = menu(handle);
    if (m == nullptr || m->items.empty())
        return false;
    Level level;
    level.menu = handle;
    // A memory context with the session's font selected, used just to measure text before any
    // window exists.
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(measure, session->font);
    int width = 0, y = 0;
    std::vector<int> heights;
    for (const MenuItem& item : m->items) {
        int w = 0, h = kItemHeight;
        // Tested before MF_OWNERDRAW so that a separator has its fixed height whatever its other
        // flags.
        if (isSeparator(item)) {
            h = kSeparatorHeight;
        } else if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = UINT(item.id);
            mis.itemData = item.data;
            SendMessageA(session->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            // The limit is applied while the value is still unsigned, so a huge answer such as
            // 0xFFFFFFFF becomes 4000 and not a negative int. An owner asking for 100 gets an item
            // 112 wide.
            w = int(std::min<UINT>(mis.itemWidth, 4000)) + kOwnerDrawExtra;
            h = int(std::min<UINT>(mis.itemHeight, 400));
        } else {
            SIZE size{0, 0};
            GetTextExtentPoint32A(measure, item.text.c_str(), int(item.text.size()), &size);
            // Text 60 pixels wide needs 60 + 18 + 16 = 94. The height is at least 17, and text 20
            // high gives 24.
            w = int(size.cx) + kCheckColumn + kArrowColumn;
            h = std::max(kItemHeight, int(size.cy) + 4);
        }
        width = std::max(width, w);
        heights.push_back(h);
    }
    SelectObject(measure, oldFont);
    DeleteDC(measure);
    width = std::max(width, 40);
    // A second pass, because every rectangle takes the width of the widest item. Heights 17, 9, 17
    // give rows 0-17, 17-26 and 26-43, with no gaps for hitTest to fall through.
    for (int h : heights) {
        level.items.push_back(RECT{0, y, width, y + h});
        y += h;
    }
    RECT frame{0, 0, width, y};
    // Turns the client size into the window size, border included, so that the items still fit
    // inside.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, 0);
    int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    // With a screen 1024 wide and a frame of 200, a request for x = 900 becomes 824. The outer max
    // wins for a popup larger than the screen: its top-left stays at 0 and the rest runs off the
    // far edge.
    int x = std::max(0, std::min(int(at.x), sx - fw)), top = std::max(0, std::min(int(at.y), sy - fh));
    level.window = CreateWindowExA(WS_EX_TOPMOST, kMenuClass, "", WS_POPUP | WS_BORDER, x, top, fw, fh, nullptr,
                                   nullptr, nullptr, nullptr);
    if (level.window == nullptr)
        return false;
    // Must come before the window is shown and updated: WM_PAINT looks the level up with levelOf
    // and would draw no items if it were not listed. Adding may also move the stored levels, so a
    // Level reference taken before this call must not be used after it.
    session->levels.push_back(level);
    ShowWindow(level.window, SW_SHOWNA);
    UpdateWindow(level.window);
    return true;
}

// The argument is the number of levels to leave open, counted from the root; 0 closes all of them.
// The innermost goes first.
void closeLevelsAfter(size_t keep)
{
    while (session->levels.size() > keep) {
        DestroyWindow(session->levels.back().window);
        session->levels.pop_back();
    }
}

// Moves the highlight by repainting just the two items concerned, directly and without waiting for
// WM_PAINT. Pass -1 to clear it.
void highlight(size_t levelIndex, int item)
{
    Level& level = session->levels[levelIndex];
    if (level.highlighted == item)
        return;
    HDC hdc = GetDC(level.window);
    SetBkColor(hdc, kMenuBack);
    int old = level.highlighted;
    // Set before either item is drawn, because drawing takes the selected state from this field:
    // the old item then comes out plain and the new one lit.
    level.highlighted = item;
    if (old >= 0)
        drawItem(level, old, hdc, ODA_SELECT);
    if (item >= 0)
        drawItem(level, item, hdc, ODA_SELECT);
    ReleaseDC(level.window, hdc);
}

// Opens the submenu of the level's highlighted item, to its right.
void openSubmenu(size_t levelIndex, bool highlightFirst)
{
    Level& level = session->levels[levelIndex];
    if (level.highlighted < 0)
        return;
    const MenuItem& item = menu(level.menu)->items[size_t(level.highlighted)];
    if (!(item.flags & MF_POPUP) || (item.flags & (MF_GRAYED | MF_DISABLED)))
        return;
    // Leaves this level as the innermost, so the submenu is added directly after it.
    closeLevelsAfter(levelIndex + 1);
    RECT wr;
    GetWindowRect(level.window, &wr);
    // Overlaps the parent by three pixels. With the parent's top at 100 and the item's top at 34,
    // the submenu is asked to open at 134, before openLevel fits it to the screen.
    POINT at{wr.right - 3, wr.top + level.items[size_t(level.highlighted)].top};
    // Reads the new level through levels.back(), since opening it may have invalidated the
    // reference to the parent. Keyboard opening lights the first item that is not a separator;
    // mouse opening lights none.
    if (openLevel(item.popup, at) && highlightFirst)
        for (size_t i = 0; i < session->levels.back().items.size(); ++i)
            if (!isSeparator(menu(session->levels.back().menu)->items[i])) {
                highlight(session->levels.size() - 1, int(i));
                break;
            }
}

// The level and item under a screen point; false when it is on no level.
bool hitTest(POINT screen, size_t* levelIndex, int* item)
{
    // Innermost level first, because a submenu lies over its parent where the two overlap.
    for (size_t li = session->levels.size(); li-- > 0;) {
        Level& level = session->levels[li];
        POINT p = screen;
        ScreenToClient(level.window, &p);
        RECT client;
        GetClientRect(level.window, &client);
        if (p.x < client.left || p.y < client.top || p.x >= client.right || p.y >= client.bottom)
            continue;
        *levelIndex = li;
        *item = -1;
        // Only y is compared, as every item spans the full client width. The item stays -1 if no
        // row holds the point.
        for (size_t i = 0; i < level.items.size(); ++i)
            if (p.y >= level.items[i].top && p.y < level.items[i].bottom)
                *item = int(i);
        return true;
    }
    return false;
}

// Only records the answer; the loop in TrackPopupMenu sees done on its next test and does the
// cleanup. Zero means that nothing was chosen.
void finish(UINT_PTR result)
{
    session->result = result;
    session->done = true;
}

void onMouse(const MSG& msg)
{
    size_t li = 0;
    int item = -1;
    // Works from the message's screen point, so it does not matter which window the message was
    // addressed to.
    bool onMenu = hitTest(msg.pt, &li, &item);
    switch (msg.message) {
    case WM_MOUSEMOVE:
        if (onMenu && item >= 0 && !isSeparator(menu(session->levels[li].menu)->items[size_t(item)])) {
            // Deeper levels close before the highlight moves, so an open submenu belongs to the
            // lit item. openSubmenu then does nothing unless that item has an enabled submenu.
            closeLevelsAfter(li + 1);
            highlight(li, item);
            openSubmenu(li, false);
        }
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (!onMenu)
            finish(0);
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // A release on a command picks it; any other release is swallowed.
        if (onMenu && item >= 0) {
            const MenuItem& chosen = menu(session->levels[li].menu)->items[size_t(item)];
            if (isEnabledCommand(chosen))
                finish(chosen.id);
        }
        return;
    default:
        return;
    }
}

// Moves the highlight of the innermost level by 1 or -1, wrapping at the ends and passing over
// separators. Disabled items can be lit, but not picked.
void stepHighlight(int direction)
{
    size_t li = session->levels.size() - 1;
    Level& level = session->levels[li];
    int n = int(level.items.size());
    int at = level.highlighted;
    // At most n steps, so a menu made only of separators ends the search with no change.
    for (int step = 0; step < n; ++step) {
        // With nothing lit, down starts at the first item and up at the last. Adding n keeps the
        // remainder from going negative: with n = 3, going up from 0 gives (0 - 1 + 3) % 3 = 2.
        at = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
        if (!isSeparator(menu(level.menu)->items[size_t(at)])) {
            highlight(li, at);
            return;
        }
    }
}

void onKey(WPARAM key)
{
    // Keys act on the innermost level. There is one to find because the loop is not entered when
    // the root level fails to open, and neither Left nor Esc closes the root.
    size_t li = session->levels.size() - 1;
    Level& level = session->levels[li];
    switch (int(key)) {
    case VK_DOWN: stepHighlight(1); return;
    case VK_UP: stepHighlight(-1); return;
    case VK_RIGHT: openSubmenu(li, true); return;
    case VK_LEFT:
        if (li > 0)
            closeLevelsAfter(li);
        return;
    case VK_ESCAPE:
        // Esc backs out one level at a time and dismisses the menu only from the root.
        if (li > 0)
            closeLevelsAfter(li);
        else
            finish(0);
        return;
    case VK_RETURN:
        if (level.highlighted >= 0) {
            const MenuItem& item = menu(level.menu)->items[size_t(level.highlighted)];
            if (item.flags & MF_POPUP)
                openSubmenu(li, true);
            else if (isEnabledCommand(item))
                finish(item.id);
        }
        return;
    default:
        return;
    }
}

// Depth-first search for the first match, in item order. It works on the menus themselves, so a
// submenu need not be open on screen.
const MenuItem* findItem(HMENU handle, const MenuPick& pick, int depth)
{
    Menu* m = menu(handle);
    // AppendMenuA refuses a menu as its own direct submenu, but not a longer loop of menus; the
    // depth limit ends the recursion in that case.
    if (m == nullptr || depth > 32)
        return nullptr;
    for (const MenuItem& item : m->items) {
        if (item.flags & MF_POPUP) {
            if (const MenuItem* found = findItem(item.popup, pick, depth + 1))
                return found;
            continue;
        }
        if (isSeparator(item))
            continue;
        // An owner-drawn item has no text of its own here, so it can be matched by id only.
        bool match = pick.byText ? !(item.flags & MF_OWNERDRAW) && item.text == pick.text : item.id == pick.id;
        if (match)
            return &item;
    }
    return nullptr;
}

// What a scripted pick chooses: an enabled command of the menu's tree, else nothing.
UINT_PTR resolvePick(HMENU root, const MenuPick& pick)
{
    // A pick of id 0 is a scripted dismissal and answers 0 without a message.
    if (!pick.byText && pick.id == 0)
        return 0;
    const MenuItem* item = findItem(root, pick, 0);
    // Only the first match counts: if it is disabled, a later enabled item with the same id or
    // text is not tried.
    if (item == nullptr || !isEnabledCommand(*item)) {
        if (pick.byText)
            std::fprintf(stderr, "menu pick \"%s\": no such enabled item\n", pick.text.c_str());
        else
            std::fprintf(stderr, "menu pick %lu: no such enabled item\n", static_cast<unsigned long>(pick.id));
        return 0;
    }
    return item->id;
}

// Takes the head of the script only if it is a menu pick. A step of another kind stays in place,
// and the menu is then dismissed with 0.
bool takeMenuPick(MenuPick* out)
{
    State& s = state();
    if (s.script.empty() || s.script.front().kind != StepKind::MenuPick)
        return false;
    *out = s.script.front().pick;
    s.script.pop_front();
    return true;
}

void recordItems(HMENU handle, int level, PopupMenuRecord* record)
{
    Menu* m = menu(handle);
    // The same depth limit as in findItem, for menus that contain each other.
    if (m == nullptr || level > 32)
        return;
    for (const MenuItem& item : m->items) {
        bool textual = !(item.flags & MF_OWNERDRAW) && !isSeparator(item);
        record->items.push_back(PopupMenuRecord::Item{level, item.flags, (item.flags & MF_POPUP) ? 0 : item.id,
                                                      textual ? item.text : std::string()});
        if (item.flags & MF_POPUP)
            recordItems(item.popup, level + 1, record);
    }
}

bool isMouseMessage(UINT m)
{
    // One range test suffices because the Win32 move and button messages are numbered
    // consecutively from WM_MOUSEMOVE to WM_MBUTTONDBLCLK. The wheel message lies beyond it and is
    // dispatched normally.
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK;
}

}  // namespace

HMENU CreateMenu()
{
    auto& menus = state().menus;
    menus.push_back(std::make_unique<Menu>());
    // The handle is kFirstMenu plus the slot's index, so the third menu made gets kFirstMenu + 2.
    // This relies on slots never being erased or reordered.
    return reinterpret_cast<HMENU>(kFirstMenu + menus.size() - 1);
}

HMENU CreatePopupMenu()
{
    return CreateMenu();
}

BOOL DestroyMenu(HMENU handle)
{
    Menu* m = menu(handle);
    if (m == nullptr)
        return FALSE;
    // The submenu handles are copied first, because the reset below frees the item list that holds
    // them.
    std::vector<HMENU> submenus;
    for (const MenuItem& item : m->items)
        if (item.flags & MF_POPUP)
            submenus.push_back(item.popup);
    // Empties the slot but leaves it in the list, so the handles of later menus keep their
    // meaning. It is done before the recursion, so a menu reached again through its own submenus
    // is already gone.
    state().menus[reinterpret_cast<uintptr_t>(handle) - kFirstMenu].reset();
    for (HMENU sub : submenus)
        DestroyMenu(sub);
    return TRUE;
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Menu* m = menu(handle);
    if (m == nullptr)
        return FALSE;
    MenuItem item;
    item.flags = flags;
    if (flags & MF_POPUP) {
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
        // The submenu must already exist and must not be the menu itself; on failure nothing has
        // been added.
        if (menu(item.popup) == nullptr || item.popup == handle)
            return FALSE;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = idOrPopup;
    }
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text != nullptr)
        item.text = text;
    m->items.push_back(item);
    return TRUE;
}

BOOL RemoveMenu(HMENU handle, UINT position, UINT flags)
{
    Menu* m = menu(handle);
    if (m == nullptr)
        return FALSE;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        // By command, submenu items are passed over and the first match goes. Only this menu's
        // direct items are searched, not those of its submenus.
        bool match = (flags & MF_BYPOSITION) ? i == position : !(item.flags & MF_POPUP) && item.id == position;
        if (match) {
            m->items.erase(m->items.begin() + long(i));
            return TRUE;
        }
    }
    return FALSE;
}

int GetMenuItemCount(HMENU handle)
{
    Menu* m = menu(handle);
    return m != nullptr ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    Menu* m = menu(handle);
    if (m == nullptr || position < 0 || position >= int(m->items.size()))
        return UINT(-1);
    const MenuItem& item = m->items[size_t(position)];
    // A submenu has no id, so it gives the same UINT(-1) as a bad handle or position.
    return (item.flags & MF_POPUP) ? UINT(-1) : UINT(item.id);
}

HMENU GetSubMenu(HMENU handle, int position)
{
    Menu* m = menu(handle);
    if (m == nullptr || position < 0 || position >= int(m->items.size()))
        return nullptr;
    const MenuItem& item = m->items[size_t(position)];
    return (item.flags & MF_POPUP) ? item.popup : nullptr;
}

// Runs the menu to its end before returning: it opens the root level, handles messages until
// finish is called, then tears everything down and reports the answer.
BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    State& s = state();
    // One menu at a time: a call made from a message handler while another menu runs is refused,
    // and leaves no record.
    if (menu(handle) == nullptr || window(owner) == nullptr || session != nullptr)
        return FALSE;
    registerMenuClass();
    PopupMenuRecord record;
    record.at = POINT{x, y};
    record.owner = owner;
    // Recorded before the owner gets any message from this menu, so the record shows the items as
    // they stood at the call.
    recordItems(handle, 0, &record);

    Session run;
    run.owner = owner;
    run.font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    session = &run;
    s.menuTracking = true;
    // When the root cannot open, the loop is skipped, but the cleanup and the record with answer 0
    // still follow.
    if (!openLevel(handle, POINT{x, y}))
        finish(0);
    if (!run.levels.empty()) {
        // The root keeps the capture while submenus come and go, so presses outside the menu reach
        // this loop.
        SetCapture(run.levels.front().window);
        s.menuKeys = run.levels.front().window;
    }

    while (!run.done) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Taken out of the queue here, so it is posted again with the same exit code;
                // otherwise the program's own loop would never see it.
                PostQuitMessage(int(msg.wParam));  // the quit belongs to the outer loop
                finish(0);
            } else if (isMouseMessage(msg.message)) {
                onMouse(msg);
            } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                // Handled on key down; the matching key-up and character messages are dropped
                // below, so the owner does not receive stray typing.
                onKey(msg.wParam);
            } else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP && msg.message != WM_CHAR &&
                       msg.message != WM_SYSCHAR) {
                // Other messages go to their windows, so painting and timers go on while the menu
                // is open.
                DispatchMessageA(&msg);
            }
            continue;
        }
        // Nothing else waits: a pick at the head of the script, or nothing.
        MenuPick pick;
        finish(takeMenuPick(&pick) ? resolvePick(handle, pick) : 0);
    }

    // Must come before the levels close, since levelOf recognises their windows only while they
    // are listed. A capture that another window has taken meanwhile is left alone.
    if (GetCapture() != nullptr && levelOf(GetCapture()) != nullptr)
        ReleaseCapture();
    closeLevelsAfter(0);
    DeleteObject(run.font);
    // The Session is about to go out of scope. Cleared only after the levels are closed, because
    // closing them works through this pointer.
    session = nullptr;
    s.menuTracking = false;
    s.menuKeys = nullptr;
    record.answer = run.result;
    s.popupMenus.push_back(record);
    if (flags & TPM_RETURNCMD)
        return BOOL(run.result);
    if (run.result != 0 && !(flags & TPM_NONOTIFY))
        PostMessageA(owner, WM_COMMAND, WPARAM(run.result & 0xFFFF), 0);
    return run.result != 0 ? TRUE : FALSE;
}

const std::vector<PopupMenuRecord>& popupMenuRecords()
{
    return state().popupMenus;
}

HWND trackingMenuWindow()
{
    return session != nullptr && !session->levels.empty() ? session->levels.back().window : nullptr;
}

int liveMenuCount()
{
    int n = 0;
    // Destroyed menus leave empty slots behind, so the size of the list would count too many.
    for (const auto& m : state().menus)
        if (m)
            ++n;
    return n;
}
