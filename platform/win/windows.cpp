// Windows as records: creation and destruction with Win32's message order,
// parent and z-order, placement, visibility, enabled state, properties and
// window longs. Children are kept top of the z-order first; a new child goes
// to the bottom, a new top-level window to the top.
#include "platform/win/win_state.h"

#include <algorithm>
#include <cstring>

namespace winlayer {

namespace {

// Frame thicknesses in pixels. frameInsets uses at most one of the three frame widths, then adds
// the client edge and the caption height. GetSystemMetrics reports the same constants, so sizes a
// program works out from them agree with the layout here.
constexpr int kCaption = 19;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kBorder = 1;
constexpr int kClientEdge = 2;  // the sunken edge inside any frame
// A fixed handle that rectOf, MapWindowPoints and EnumChildWindows compare against before they
// look up a window record.
const HWND kDesktop = reinterpret_cast<HWND>(uintptr_t(8));
// Internal WINDOWPOS flags telling DefWindowProc what changed.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Returns the live list, not a copy, so edits through it change the z-order. The choice depends on
// w->parent at the moment of the call: a window must be unlinked before its parent field changes,
// or the wrong list is searched. A parent handle that no longer resolves falls back to the
// top-level list.
std::vector<HWND>& siblingsOf(Window* w)
{
    if (w->parent != nullptr) {
        if (Window* p = window(w->parent))
            return p->children;
    }
    return state().topLevel;
}

void unlinkFromSiblings(Window* w)
{
    auto& list = siblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
}

// A child's rect is relative to its parent's client area, so this and clientOrigin call each other
// up the parent chain until a top-level window is reached. For example, a parent at (100, 100)
// with a plain WS_CAPTION frame has insets of 3 left and 22 top, so its client origin is (103,
// 122) and a child at (10, 10) lands at (113, 132).
RECT screenRectOf(const Window* w)
{
    RECT r = w->rect;
    if (w->parent != nullptr) {
        if (Window* p = window(w->parent)) {
            POINT o = clientOrigin(p);
            r.left += o.x;
            r.right += o.x;
            r.top += o.y;
            r.bottom += o.y;
        }
    }
    return r;
}

// The list runs front to back, so the first match is the topmost visible window. Used to pick a
// new active window when the current one is hidden or freed.
HWND nextVisibleTopLevel(HWND except)
{
    for (HWND h : state().topLevel)
        if (h != except && (window(h)->style & WS_VISIBLE))
            return h;
    return nullptr;
}

// Sends WM_DESTROY to the parent first, then down the tree, without releasing any record itself;
// freeWindow does that afterwards. The procedure may destroy windows, so the handle is looked up
// again after the call and the children are walked from a copy.
void sendDestroy(HWND h)
{
    if (window(h) == nullptr)
        return;
    callProc(h, WM_DESTROY, 0, 0);
    Window* w = window(h);
    if (w == nullptr)
        return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        sendDestroy(c);
}

// Works bottom up: children are freed before their parent gets WM_NCDESTROY, and the record still
// exists while that message is handled. Only then are the links, queued messages and shared state
// that mention the handle cleared.
void freeWindow(HWND h)
{
    Window* w = window(h);
    if (w == nullptr)
        return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        freeWindow(c);
    callProc(h, WM_NCDESTROY, 0, 0);
    w = window(h);
    if (w == nullptr)
        return;
    // The hit tests and nextVisibleTopLevel dereference each listed window without a null check,
    // so a freed handle must not stay in a sibling list.
    unlinkFromSiblings(w);
    purgeWindowMessages(h);
    State& s = state();
    if (s.focus == h)
        s.focus = nullptr;
    if (s.capture == h)
        s.capture = nullptr;
    if (s.active == h)
        s.active = nextVisibleTopLevel(h);
    if (s.lastClickWindow == h)
        s.lastClickWindow = nullptr;
    // The slot is emptied but not erased, because a handle is its slot index plus kFirstWindow;
    // erasing would shift the later windows onto wrong handles.
    s.windows[reinterpret_cast<uintptr_t>(h) - kFirstWindow].reset();
}

// Maps string names and integer atoms to one kind of key: atom 5 becomes "#5", which is also the
// key of the string "#5".
std::string propName(LPCSTR name)
{
    if (name == nullptr)
        return std::string();
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    return std::string(name);
}

// The window's property of that name (a string or an atom), or its end.
std::vector<std::pair<std::string, HANDLE>>::iterator findProp(Window* w, LPCSTR name)
{
    std::string key = propName(name);
    return std::find_if(w->props.begin(), w->props.end(), [&](const auto& p) { return p.first == key; });
}

}  // namespace

// The thickest applicable frame wins: sizing, then dialog, then plain border. For example,
// WS_CAPTION with WS_THICKFRAME and WS_EX_CLIENTEDGE gives 4 + 2 = 6 on each side, and 6 + 19 = 25
// at the top.
RECT frameInsets(DWORD style, DWORD exStyle)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizingFrame;
    else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))
        frame = kDialogFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += kClientEdge;
    RECT r{frame, frame, frame, frame};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be compared;
    // testing for either would give a merely bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += kCaption;
    return r;
}

POINT clientOrigin(const Window* w)
{
    RECT r = screenRectOf(w);
    RECT in = frameInsets(w->style, w->exStyle);
    return POINT{r.left + in.left, r.top + in.top};
}

// A window counts as its own descendant, which the focus, capture and SetParent checks rely on.
// Only parent links are followed, so an owned window is not a descendant of its owner.
bool isDescendant(HWND ancestor, HWND hwnd)
{
    for (Window* w = window(hwnd); w != nullptr; w = window(w->parent))
        if (w->handle == ancestor)
            return true;
    return false;
}

// Climbs until there is no parent that resolves. An unknown handle gives null.
HWND topLevelOf(HWND hwnd)
{
    Window* w = window(hwnd);
    while (w != nullptr && w->parent != nullptr && window(w->parent) != nullptr)
        w = window(w->parent);
    return w != nullptr ? w->handle : nullptr;
}

// A window is visible only if its own WS_VISIBLE bit and those of its ancestors are set; hiding a
// parent hides the children without touching their styles.
bool visibleTree(HWND hwnd)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return false;
    for (; w != nullptr; w = window(w->parent))
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

// Describes the surface in place, top row first at four bytes per pixel. The canvas points into
// the vector, so it must not be kept across a resizeSurface that changes the size, which swaps the
// buffer.
Canvas Window::canvas()
{
    Canvas c;
    c.bits = surface.empty() ? nullptr : surface.data();
    c.width = surfaceWidth;
    c.height = surfaceHeight;
    c.bytesPerPixel = 4;
    c.stride = surfaceWidth * 4;
    c.bottomUp = false;
    return c;
}

// Keeps the pixel buffer the size of the client area, which is rect less the frame. A 400 by 300
// window with a plain WS_CAPTION frame gets 400 - 6 = 394 by 300 - 25 = 275. The overlapping
// top-left part of the old picture is kept and new pixels start with every byte 0xFF.
void Window::resizeSurface()
{
    RECT in = frameInsets(style, exStyle);
    int w = std::max(0, int(rect.right - rect.left) - int(in.left + in.right));
    int h = std::max(0, int(rect.bottom - rect.top) - int(in.top + in.bottom));
    // Caps one surface at 16384 * 16384 * 4 bytes, which is 1 GiB. From here on the client size
    // the rest of the code reports is the capped one.
    w = std::min(w, 16384);
    h = std::min(h, 16384);
    if (w == surfaceWidth && h == surfaceHeight)
        return;
    std::vector<uint8_t> fresh(size_t(w) * size_t(h) * 4, 0xFF);
    // Rows are copied one by one because the old and new strides differ when the width changes.
    for (int y = 0; y < std::min(h, surfaceHeight); ++y)
        std::memcpy(&fresh[size_t(y) * size_t(w) * 4], &surface[size_t(y) * size_t(surfaceWidth) * 4],
                    size_t(std::min(w, surfaceWidth)) * 4);
    surface.swap(fresh);
    surfaceWidth = w;
    surfaceHeight = h;
}

// Calls the procedure directly and returns its result, or 0 if the window is gone or has no
// procedure. The procedure may destroy any window, including this one, so callers must look up
// their Window pointers again afterwards.
LRESULT callProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = window(hwnd);
    if (w == nullptr || w->proc == nullptr)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// Turns a position change into WM_MOVE and then WM_SIZE, leaving out whichever SetWindowPos marked
// as unchanged. The move position is the client corner relative to the parent's client area, and
// the size is the client size.
LRESULT defWindowPositionChanged(HWND hwnd, const WINDOWPOS* wp)
{
    Window* w = window(hwnd);
    if (w == nullptr || wp == nullptr)
        return 0;
    if (!(wp->flags & kNoClientMove)) {
        RECT in = frameInsets(w->style, w->exStyle);
        callProc(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + in.left, w->rect.top + in.top));
    }
    if (!(wp->flags & kNoClientSize)) {
        // The WM_MOVE handler may have destroyed the window, so the old pointer cannot be used.
        w = window(hwnd);
        if (w != nullptr)
            callProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->surfaceWidth, w->surfaceHeight));
    }
    return 0;
}

}  // namespace winlayer

using namespace winlayer;

// Registers the record first, so the handle already works inside the creation messages, then sends
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE before the parent is told and the
// window shown. Handlers can destroy the window along the way, hence the repeated lookups; null is
// returned if it does not survive.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    State& s = state();
    auto cls = findWindowClass(instance, className);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    // A child must have a live parent. For other windows the parent is optional, but if given it
    // must resolve, since it becomes the owner.
    if ((child || parent != nullptr) && window(parent) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!child && !(style & WS_POPUP))
        style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have a caption
    // The default marker in x replaces y too, and the one in width replaces height, whatever the
    // caller put there. Child windows get no defaults.
    if (!child) {
        if (x == CW_USEDEFAULT) {
            x = 40;
            y = 40;
        }
        if (width == CW_USEDEFAULT) {
            width = 400;
            height = 300;
        }
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;

    auto record = std::make_unique<Window>();
    // The handle is computed from the list's length before the record is appended, so it matches
    // the slot the record will get. The raw pointer stays good after the move because only
    // ownership changes hands.
    HWND h = reinterpret_cast<HWND>(kFirstWindow + s.windows.size());
    Window* w = record.get();
    w->handle = h;
    w->windowClass = cls;
    w->proc = cls->wc.lpfnWndProc;
    // Visibility is held back until the ShowWindow call at the end; with the bit already set,
    // ShowWindow would see no change and send no messages. The creation record still carries the
    // requested style.
    w->style = style & ~DWORD(WS_VISIBLE);
    w->exStyle = exStyle;
    // A child keeps the exact parent it was given. Any other window is owned by the top-level
    // window above that handle, so passing a button as parent makes its enclosing window the
    // owner.
    if (child)
        w->parent = parent;
    else if (parent != nullptr)
        w->owner = topLevelOf(parent);
    w->rect = RECT{x, y, x + width, y + height};
    w->text = windowName != nullptr ? windowName : "";
    // For a child window the menu argument carries the control's id instead of a menu.
    w->id = child ? LONG_PTR(reinterpret_cast<uintptr_t>(menu)) : 0;
    w->instance = instance;
    w->extraBytes.assign(size_t(std::max(0, cls->wc.cbWndExtra)), 0);
    s.windows.push_back(std::move(record));
    if (child)
        window(parent)->children.push_back(h);
    else
        s.topLevel.insert(s.topLevel.begin(), h);
    w->resizeSurface();

    // Handlers see the position and size after defaults and clamping. The record lives on the
    // stack, so a procedure must not keep the pointer after it returns.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Zero from WM_NCCREATE abandons the window. freeWindow is called directly, so the procedure
    // gets WM_NCDESTROY but no WM_DESTROY for a window that was never created.
    if (!callProc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (window(h) != nullptr)
            freeWindow(h);
        return nullptr;
    }
    if (window(h) == nullptr)
        return nullptr;
    window(h)->created = true;
    // The procedure gets a copy, so whatever it writes there leaves the stored rectangle alone;
    // the client size comes from frameInsets.
    RECT calc = window(h)->rect;
    callProc(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    // A result of -1 refuses creation, and by this stage the full DestroyWindow sequence is run. A
    // window already gone makes callProc return 0, so it needs the separate check.
    if (callProc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || window(h) == nullptr) {
        if (window(h) != nullptr)
            DestroyWindow(h);
        return nullptr;
    }
    w = window(h);
    RECT in = frameInsets(w->style, w->exStyle);
    callProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->surfaceWidth, w->surfaceHeight));
    if ((w = window(h)) == nullptr)
        return nullptr;
    callProc(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + in.left, w->rect.top + in.top));
    if ((w = window(h)) == nullptr)
        return nullptr;
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(h));
    if (window(h) == nullptr)
        return nullptr;
    InvalidateRect(h, nullptr, TRUE);
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return window(h) != nullptr ? h : nullptr;
}

HWND CreateMDIWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HINSTANCE instance, LPARAM lParam)
{
    // No MDI client exists here: the child becomes a top-level window whose
    // creation parameter is the MDI creation record, as an MDI child sees it.
    MDICREATESTRUCTA mdi{};
    mdi.szClass = className;
    mdi.szTitle = windowName;
    mdi.hOwner = instance;
    mdi.x = x;
    mdi.y = y;
    mdi.cx = width;
    mdi.cy = height;
    mdi.style = style;
    mdi.lParam = lParam;
    // Without WS_CHILD the parent argument is taken as an owner. The MDI record is a local, valid
    // because the creation messages are sent before this call returns.
    return CreateWindowExA(WS_EX_MDICHILD, className, windowName, style & ~DWORD(WS_CHILD), x, y, width,
                           height, parent, nullptr, instance, &mdi);
}

// Destroys owned windows, hides the window, tells the parent, gives up focus and capture, and only
// then sends the destroy messages and frees the records. Each stage may run window procedures, so
// the window is looked up again; if a handler has already removed it, the result is still TRUE.
BOOL DestroyWindow(HWND hwnd)
{
    Window* w = window(hwnd);
    // The flag stops re-entry: a handler that calls DestroyWindow again on the same window gets
    // FALSE instead of starting a second teardown.
    if (w == nullptr || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->destroying = true;
    State& s = state();
    // Owned windows are collected first because destroying one edits the top-level list being
    // walked.
    std::vector<HWND> owned;
    for (HWND t : s.topLevel)
        if (window(t)->owner == hwnd)
            owned.push_back(t);
    for (HWND t : owned)
        DestroyWindow(t);
    if ((w = window(hwnd)) == nullptr)
        return TRUE;
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if ((w = window(hwnd)) == nullptr)
        return TRUE;
    if (w->parent != nullptr && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), reinterpret_cast<LPARAM>(hwnd));
    if ((w = window(hwnd)) == nullptr)
        return TRUE;
    // Focus anywhere in the dying subtree moves to the parent, or to nothing for a top-level
    // window, while the old focus window still has its record.
    if (s.focus != nullptr && isDescendant(hwnd, s.focus))
        SetFocus(w->parent != nullptr && window(w->parent) != nullptr ? w->parent : nullptr);
    if (s.capture != nullptr && isDescendant(hwnd, s.capture))
        ReleaseCapture();
    // Two passes, so the tree hears WM_DESTROY from the top down while its records still exist,
    // and then WM_NCDESTROY from the bottom up.
    sendDestroy(hwnd);
    freeWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return window(hwnd) != nullptr;
}

// The owner is reported only for a WS_POPUP window; an owned overlapped window gives null.
HWND GetParent(HWND hwnd)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return nullptr;
    if (w->parent != nullptr)
        return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves the window to the front of its new siblings and returns the old parent, or the desktop if
// it was top-level, so null means failure. The stored rect is unchanged and from now on is read
// relative to the new parent.
HWND SetParent(HWND child, HWND newParent)
{
    Window* w = window(child);
    // Refusing a descendant, or the window itself, as the new parent keeps the parent chain free
    // of loops, which the upward walks need in order to end.
    if (w == nullptr || (newParent != nullptr && window(newParent) == nullptr) ||
        (newParent != nullptr && isDescendant(child, newParent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = w->parent;
    // Must come before the parent field changes, since that field selects the list to unlink from.
    unlinkFromSiblings(w);
    w->parent = newParent;
    if (newParent != nullptr)
        window(newParent)->children.insert(window(newParent)->children.begin(), child);
    else
        state().topLevel.insert(state().topLevel.begin(), child);
    return old != nullptr ? old : GetDesktopWindow();
}

// Applies size, position, z-order and visibility in one step, between WM_WINDOWPOSCHANGING, whose
// handler may edit the request, and WM_WINDOWPOSCHANGED, which reports the outcome.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = window(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // The current values replace the ignored arguments, so the handler sees real coordinates and
    // the code below can use wp without testing these flags again.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    callProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = window(hwnd)) == nullptr)
        return FALSE;
    int oldWidth = w->surfaceWidth, oldHeight = w->surfaceHeight;
    RECT oldRect = w->rect;
    w->rect = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    w->resizeSurface();
    if (!(wp.flags & SWP_NOZORDER)) {
        unlinkFromSiblings(w);
        auto& list = siblingsOf(w);
        if (wp.hwndInsertAfter == HWND_BOTTOM) {
            list.push_back(hwnd);
        } else {
            // The window goes directly behind the given sibling: moving C after A in A, B, C gives
            // A, C, B. HWND_TOP, or a handle that is not in this list, is not found and so means
            // the front.
            auto at = std::find(list.begin(), list.end(), wp.hwndInsertAfter);
            list.insert(at == list.end() ? list.begin() : at + 1, hwnd);
        }
    }
    if (wp.flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW)
        w->style &= ~DWORD(WS_VISIBLE);
    if (w->surfaceWidth != oldWidth || w->surfaceHeight != oldHeight)
        InvalidateRect(hwnd, nullptr, TRUE);
    // The two private bits are cleared and then set from what really changed, whatever the caller
    // or handler passed in. Position is compared by the outer rectangle and size by the client
    // surface; defWindowPositionChanged reads the result.
    UINT changed = wp.flags & ~(kNoClientMove | kNoClientSize);
    if (w->rect.left == oldRect.left && w->rect.top == oldRect.top)
        changed |= kNoClientMove;
    if (w->surfaceWidth == oldWidth && w->surfaceHeight == oldHeight)
        changed |= kNoClientSize;
    wp.flags = changed;
    callProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before, not whether the call succeeded. If visibility
// does not change, no messages are sent, but an activating command still makes the window active.
BOOL ShowWindow(HWND hwnd, int command)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    State& s = state();
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    // Only top-level windows are activated. A show without activation also keeps the z-order,
    // through SWP_NOZORDER below.
    bool activate = show && w->parent == nullptr && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (show != wasVisible) {
        callProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (window(hwnd) == nullptr)
            return wasVisible;
        UINT flags = SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        if (!activate)
            flags |= SWP_NOZORDER;
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
        if ((w = window(hwnd)) == nullptr)
            return wasVisible;
        if (show)
            InvalidateRect(hwnd, nullptr, TRUE);
        else if (s.active == hwnd)
            s.active = nextVisibleTopLevel(hwnd);
    }
    if (activate)
        s.active = hwnd;
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    return visibleTree(hwnd) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call. WM_ENABLE is sent only on a real
// change.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~DWORD(WS_DISABLED);
        callProc(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // The bit is set before focus and capture are withdrawn from the window's subtree, so
        // handlers run by those calls already find it disabled.
        w->style |= WS_DISABLED;
        State& s = state();
        if (s.focus != nullptr && isDescendant(hwnd, s.focus))
            SetFocus(nullptr);
        if (s.capture != nullptr && isDescendant(hwnd, s.capture))
            ReleaseCapture();
        callProc(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own bit only; a child of a disabled parent can still count as enabled.
BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = window(hwnd);
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace {

// The desktop's rectangle, or the window's client (at 0, 0) or screen rectangle.
BOOL rectOf(HWND hwnd, RECT* out, bool client)
{
    if (out == nullptr)
        return FALSE;
    if (hwnd == kDesktop) {
        *out = RECT{0, 0, state().screenWidth, state().screenHeight};
        return TRUE;
    }
    Window* w = window(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *out = client ? RECT{0, 0, w->surfaceWidth, w->surfaceHeight} : screenRectOf(w);
    return TRUE;
}

}  // namespace

BOOL GetClientRect(HWND hwnd, RECT* out)
{
    return rectOf(hwnd, out, true);
}

BOOL GetWindowRect(HWND hwnd, RECT* out)
{
    return rectOf(hwnd, out, false);
}

// The reverse of the subtraction in resizeSurface: a client of 200 by 100 with WS_CAPTION grows to
// (-3, -22, 203, 103), and a window of that 206 by 125 size gets a 200 by 100 surface.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL /*menu: there are no menu bars*/, DWORD exStyle)
{
    if (rect == nullptr)
        return FALSE;
    RECT in = frameInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

// Null or the desktop stands for screen coordinates, with origin (0, 0). The shift applied is
// returned with x in the low word and y in the high word, so 0 can mean either an unknown window
// or no offset; with an unknown window the points are left alone.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from != nullptr && from != kDesktop) {
        Window* w = window(from);
        if (w == nullptr)
            return 0;
        a = clientOrigin(w);
    }
    if (to != nullptr && to != kDesktop) {
        Window* w = window(to);
        if (w == nullptr)
            return 0;
        b = clientOrigin(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    Window* w = window(hwnd);
    if (w == nullptr || point == nullptr)
        return FALSE;
    POINT o = clientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    Window* w = window(hwnd);
    if (w == nullptr || point == nullptr)
        return FALSE;
    POINT o = clientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

namespace {

// Right and bottom edges are outside, so adjoining rectangles never both claim a point: a
// rectangle from 0 to 100 holds 0 to 99.
bool inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Expects a live handle. A point on the frame belongs to the window itself, since children are
// only tested within the client area. The children are in front-to-back order, so the first
// visible hit is the topmost and the search goes down into that one alone.
HWND deepestAt(HWND hwnd, POINT screen)
{
    Window* w = window(hwnd);
    POINT o = clientOrigin(w);
    RECT client{o.x, o.y, o.x + w->surfaceWidth, o.y + w->surfaceHeight};
    if (!inside(client, screen))
        return hwnd;
    for (HWND c : w->children) {
        Window* cw = window(c);
        if ((cw->style & WS_VISIBLE) && inside(screenRectOf(cw), screen))
            return deepestAt(c, screen);
    }
    return hwnd;
}

// Visits each window before its children and returns false as soon as the callback does, which
// ends the whole walk. The list is copied and handles are checked again because the callback may
// destroy or reorder windows.
bool enumTree(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> copy = list;
    for (HWND h : copy) {
        if (window(h) == nullptr)
            continue;
        if (!proc(h, lParam))
            return false;
        if (window(h) != nullptr && !enumTree(window(h)->children, proc, lParam))
            return false;
    }
    return true;
}

}  // namespace

HWND WindowFromPoint(POINT screenPoint)
{
    for (HWND h : state().topLevel) {
        Window* w = window(h);
        if ((w->style & WS_VISIBLE) && inside(screenRectOf(w), screenPoint))
            return deepestAt(h, screenPoint);
    }
    return nullptr;
}

// Looks at direct children only, hidden ones included. Their rects are already in the parent's
// client coordinates, so no conversion is needed. A point outside the client area gives null, and
// one that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint)
{
    Window* w = window(parent);
    if (w == nullptr)
        return nullptr;
    if (!inside(RECT{0, 0, w->surfaceWidth, w->surfaceHeight}, clientPoint))
        return nullptr;
    for (HWND c : w->children)
        if (inside(window(c)->rect, clientPoint))
            return c;
    return parent;
}

HWND ChildWindowFromPointEx(HWND parent, POINT clientPoint, UINT flags)
{
    Window* w = window(parent);
    if (w == nullptr)
        return nullptr;
    if (!inside(RECT{0, 0, w->surfaceWidth, w->surfaceHeight}, clientPoint))
        return nullptr;
    for (HWND c : w->children) {
        Window* cw = window(c);
        if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED))
            continue;
        if (inside(cw->rect, clientPoint))
            return c;
    }
    return parent;
}

// FALSE means either bad arguments or a callback that stopped the walk. Null or the desktop as
// parent covers the top-level windows and their descendants.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (proc == nullptr)
        return FALSE;
    if (parent == nullptr || parent == kDesktop)
        return enumTree(state().topLevel, proc, lParam) ? TRUE : FALSE;
    Window* w = window(parent);
    if (w == nullptr)
        return FALSE;
    return enumTree(w->children, proc, lParam) ? TRUE : FALSE;
}

// Accepts only the single thread id this layer reports, and visits top-level windows without their
// children.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    if (proc == nullptr || threadId != GetCurrentThreadId())
        return FALSE;
    std::vector<HWND> copy = state().topLevel;
    for (HWND h : copy)
        if (window(h) != nullptr && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return 1;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data)
{
    Window* w = window(hwnd);
    if (w == nullptr || name == nullptr)
        return FALSE;
    // An existing entry is overwritten, so a name appears at most once in the list. Only the
    // handle value is stored; removing the property hands it back to the caller.
    auto p = findProp(w, name);
    if (p != w->props.end())
        p->second = data;
    else
        w->props.emplace_back(propName(name), data);
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name)
{
    Window* w = window(hwnd);
    if (w == nullptr || name == nullptr)
        return nullptr;
    auto p = findProp(w, name);
    return p != w->props.end() ? p->second : nullptr;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name)
{
    Window* w = window(hwnd);
    if (w == nullptr || name == nullptr)
        return nullptr;
    auto p = findProp(w, name);
    if (p == w->props.end())
        return nullptr;
    HANDLE data = p->second;
    w->props.erase(p);
    return data;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    Window* w = window(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Going through LONG sign-extends the value, so a style with WS_POPUP, the top bit, reads as
    // negative where LONG_PTR is 64 bits wide. The DWORD cast in SetWindowLongPtrA undoes this.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // one accepted. memcpy is used because the index need not be aligned.
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extraBytes.size()) {
        LONG_PTR v;
        std::memcpy(&v, &w->extraBytes[size_t(index)], sizeof v);
        return v;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = window(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_ID: w->id = value; return old;
    // Only the bits are stored and no message is sent. A changed frame affects the surface size at
    // the next SetWindowPos, which calls resizeSurface.
    case GWL_STYLE: w->style = DWORD(value); return old;
    case GWL_EXSTYLE: w->exStyle = DWORD(value); return old;
    case GWLP_USERDATA: w->userData = value; return old;
    default: break;
    }
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extraBytes.size()) {
        std::memcpy(&w->extraBytes[size_t(index)], &value, sizeof value);
        return old;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// The text travels as WM_SETTEXT, so the window's own procedure decides how it is stored and
// whether the call succeeds.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (window(hwnd) == nullptr)
        return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (window(hwnd) == nullptr || buffer == nullptr || size <= 0)
        return 0;
    return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return state().screenWidth;
    case SM_CYSCREEN: return state().screenHeight;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

// The active window doubles as the foreground window; it is null when no window is active.
HWND GetForegroundWindow()
{
    return state().active;
}

HWND GetDesktopWindow()
{
    return kDesktop;
}
