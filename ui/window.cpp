/*
 * Implements the toolkit's base window in two modes: one that owns a Win32 window, and a
 * windowless one that is only a rectangle in a tree drawn on a host window. Most operations branch
 * on the windowless flag: the Win32 side calls the system, while the windowless side changes
 * fields, calls its event handlers directly or goes through the root's handle. Construction only
 * fills fields and links the object to its parent. A Win32 window then needs create(), and a
 * windowless root needs attachHandle() before its tree can reach a handle. Painting, hit testing
 * and coordinate conversion walk the parent pointers and the children lists, so the two must
 * agree.
 */
#include "ui/window.h"

#include "platform/win/module_handle.h"
#include "platform/win/win_api.h"
#include "ui/bitmap.h"
#include "ui/dc.h"
#include "ui/event.h"

#include <cstring>

const char* const kQvProp = "QVPROP";
HWND qvMdiFrameWindow = nullptr;
HWND qvMdiClientWindow = nullptr;

namespace {

const char* const kWindowClassName = "__qvWindowClassName";
const char* const kMdiClassName = "__qvMDIWindowClassName";

// The buffer must have room for the name and its terminator; create() passes 64 bytes, so a name
// given by an override of windowClassName or mdiClassName may have at most 63 characters. The
// result counts the terminator: "qvWindow" gives 9.
int copyName(char* buffer, const char* name)
{
    std::strcpy(buffer, name);
    return int(std::strlen(name)) + 1;
}

// Registers the class once, but adds a reference to a global atom of the same name on each call.
// The atom's count is what unregisterOne uses to tell whether the class is still wanted, so it has
// to grow even when the class already exists.
void registerOne(HINSTANCE module, const char* name, UINT style, WNDPROC proc)
{
    WNDCLASSA existing;
    if (!GetClassInfoA(module, name, &existing)) {
        // Each class owns its background brush for as long as it is registered.
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(209));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(RGB(0xEE, 0xEE, 0xEE));
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    GlobalAddAtomA(name);
}

void unregisterOne(HINSTANCE module, const char* name)
{
    // Gives back one reference. The second lookup below finds the atom as long as other references
    // remain, and the class then stays registered.
    ATOM atom = GlobalFindAtomA(name);
    if (atom != 0)
        GlobalDeleteAtom(atom);
    WNDCLASSA wc;
    // The order of the conditions matters: the class data is read before unregistering because the
    // brush handle is in it, and the brush is deleted only if UnregisterClassA succeeded. That
    // call fails while a window of the class exists, and the class still needs its brush then.
    if (GlobalFindAtomA(name) == 0 && GetClassInfoA(module, name, &wc) && UnregisterClassA(name, module))
        DeleteObject(wc.hbrBackground);
}

// A window's client area in one frame shared by the whole tree: root client
// coordinates for a windowless tree, screen coordinates otherwise.
qvRect clientArea(qvWindow* w)
{
    qvRect r;
    if (w->isWindowless()) {
        w->rectInRoot(&r);
        return r;
    }
    RECT c{0, 0, 0, 0};
    GetClientRect(w->handle(), &c);
    POINT o{0, 0};
    ClientToScreen(w->handle(), &o);
    // A client rectangle starts at (0, 0), so c.right and c.bottom are its width and height and
    // can be added to the origin on screen.
    r.set(o.x, o.y, o.x + c.right, o.y + c.bottom);
    return r;
}

}  // namespace

// No Win32 window exists after this; create() makes it. Virtual calls made here run qvWindow's own
// versions, not those of a derived class.
qvWindow::qvWindow(const qvRect& rect, qvWindow* parent, const char* title, bool shown, bool isPopup,
                   bool isWindowless, bool isResizable)
{
    // Has to come first, since it overwrites the same fields that the parameters set below.
    resetFields();
    parentWindow = parent;
    shownAtCreation = shown;
    popup = isPopup;
    resizable = isResizable;
    // Windowlessness is inherited: under a windowless root a child becomes windowless even if the
    // caller passed false, because there is no window of its own kind to hold it.
    windowless = isWindowless || (parent != nullptr && parent->rootWindow()->windowless);
    if (windowless)
        hidden = !shown;
    if (title != nullptr)
        setText(title);
    bounds.assign(rect);
    if (parent != nullptr)
        parent->addChild(this);
}

qvWindow::~qvWindow()
{
    // The property goes before DestroyWindow, so a lookup by handle, like the one that ends
    // childAt, yields null instead of a half-destroyed object while the window is torn down.
    if (windowHandle != nullptr && !windowless)
        RemovePropA(windowHandle, kQvProp);
    if (parentWindow != nullptr)
        parentWindow->removeChild(this);
    // Children outlive us only by their owners' choice; they must not reach back.
    for (qvWindow* child : children)
        if (child->parentWindow == this)
            child->parentWindow = nullptr;
    // A windowless window may hold a handle too, but that one came from attachHandle and belongs
    // to the host, so it is left alone.
    if (!windowless && windowHandle != nullptr)
        DestroyWindow(windowHandle);
    windowHandle = nullptr;
    delete backgroundColor;
    backgroundColor = nullptr;
    delete backgroundPicture;
    backgroundPicture = nullptr;
}

// A windowless window below the root answers the root's handle; the root answers the handle it was
// attached to, which is null before attachHandle and after the host has detached it.
HWND qvWindow::handle()
{
    if (windowless && rootWindow() != this)
        return rootWindow()->handle();
    return windowHandle;
}

void qvWindow::setBoundsAndParent(const qvRect& rect, qvWindow* parent)
{
    parentWindow = parent;
    bounds.assign(rect);
    if (windowHandle != nullptr && !windowless)
        SetWindowPos(windowHandle, nullptr, rect.left(), rect.top(), rect.width(), rect.height(), SWP_NOZORDER);
}

int qvWindow::className(char* buffer)
{
    return copyName(buffer, "qvWindow");
}

void qvWindow::getClientRect(qvRect* out)
{
    // A windowless window has no borders, so its client area is its bounds moved to (0, 0).
    if (windowless) {
        out->assign(bounds);
        out->moveToOrigin();
        return;
    }
    RECT r{0, 0, 0, 0};
    GetClientRect(handle(), &r);
    out->set(r.left, r.top, r.right, r.bottom);
}

void qvWindow::getBounds(qvRect* out)
{
    out->assign(bounds);
}

void qvWindow::setBounds(const qvRect& rect)
{
    bounds.assign(rect);
    // A windowless window has no Win32 window of its own to move.
    if (parentWindow != nullptr && !windowless)
        SetWindowPos(handle(), nullptr, rect.left(), rect.top(), rect.width(), rect.height(), SWP_NOZORDER);
}

void qvWindow::getScreenPosition(int* x, int* y)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(handle(), &r);
    *x = r.left;
    *y = r.top;
}

void qvWindow::getScreenSize(int* w, int* h)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(handle(), &r);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
}

void qvWindow::invalidate()
{
    if (!windowless) {
        if (windowHandle != nullptr)
            InvalidateRect(windowHandle, nullptr, FALSE);
        return;
    }
    // A windowless window invalidates its place in the root's host window.
    HWND host = handle();
    // No host is attached, so there is nothing on screen to repaint.
    if (host == nullptr)
        return;
    qvRect r;
    rectInRoot(&r);
    RECT rr;
    r.toRECT(&rr);
    InvalidateRect(host, &rr, FALSE);
}

void qvWindow::update()
{
    // A windowless window is painted on the spot by calling onPaint, without waiting for a paint
    // message. A Win32 window is painted by UpdateWindow, which acts only if some area has been
    // invalidated.
    if (windowless) {
        if (!hidden) {
            qvEvent event(this, 0, 0, 0);
            onPaint(event);
        }
        return;
    }
    if (windowHandle != nullptr)
        UpdateWindow(windowHandle);
}

void qvWindow::redraw()
{
    if (isHidden())
        return;
    invalidate();
    // For a windowless window the invalidated area is enough: the host repaints it with its next
    // paint message, whereas update() would paint at once, outside that cycle.
    if (!windowless)
        update();
}

void qvWindow::moveTo(int x, int y)
{
    bounds.moveTo(x, y);
    if (!windowless)
        SetWindowPos(handle(), nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

void qvWindow::resize(int w, int h)
{
    bounds.setWidthAnchored(w, 0);
    bounds.setHeightAnchored(h, 0);
    if (!windowless)
        SetWindowPos(handle(), nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
}

void qvWindow::centreOnScreen()
{
    // Uses the size in bounds and leaves bounds itself unchanged. On a 1920 by 1080 screen, a 400
    // by 300 window goes to (760, 390); a window wider than the screen gets a negative left.
    int left = int16_t((screenWidth() - bounds.width()) / 2);
    int top = int16_t((screenHeight() - bounds.height()) / 2);
    SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void qvWindow::reservedA() {}

void qvWindow::placeLowOnScreen()
{
    int left = int16_t((screenWidth() - bounds.width()) / 2);
    int free = screenHeight() - bounds.height();
    // Five sixths of the free height stay above the window: with 1080 and a height of 300, free is
    // 780 and top is 780 - 130 = 650.
    int top = int16_t(free - free / 6);
    SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void qvWindow::moveToOnScreen(int x, int y)
{
    // Moves the whole root window, even when called on a child.
    SetWindowPos(rootWindow()->handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void qvWindow::setBackgroundPicture(int resourceId)
{
    backgroundPictureId = resourceId;
    delete backgroundPicture;
    // Cleared before the new bitmap is made, so no dangling pointer is left if its construction
    // throws. Id 0 just removes the picture.
    backgroundPicture = nullptr;
    if (resourceId != 0)
        backgroundPicture = new qvBitmap(resourceId);
}

bool qvWindow::hasPicture() const
{
    // A missing or damaged resource (one whose rows are not all there) draws
    // nothing and hides nothing behind it.
    return backgroundPicture != nullptr && backgroundPicture->pixelAddress(0, 0) != nullptr;
}

LRESULT qvWindow::sendCommand(WPARAM wParam, LPARAM lParam, int eventType)
{
    // With a Win32 window the command travels as a synchronous message and eventType is not sent
    // along. The windowless path builds the event itself and calls onCommand directly, turning
    // kEventOther into kEventCommand.
    if (!windowless)
        return SendMessageA(windowHandle, kQvCommandMessage, wParam, lParam);
    qvEvent event(this, 0, 0, 0);
    event.sourceId = int(wParam);
    event.parameter = lParam;
    event.eventType = eventType == kEventOther ? kEventCommand : eventType;
    return onCommand(event) ? 1 : 0;
}

char* qvWindow::text()
{
    return textBuffer;
}

int qvWindow::setText(const char* string)
{
    size_t n = string != nullptr ? std::strlen(string) : 0;
    if (n > sizeof textBuffer - 1)
        n = sizeof textBuffer - 1;  // the buffer holds 255 characters; longer text is cut
    // memmove, because the string may point into this very buffer, for instance when it was
    // obtained from text().
    if (n > 0)
        std::memmove(textBuffer, string, n);
    textBuffer[n] = 0;
    // Counts the stored characters plus the terminator: a text of 300 characters is cut to 255 and
    // gives 256.
    return int(n) + 1;
}

void qvWindow::takeFocus(int) {}
void qvWindow::reservedB() {}

void qvWindow::show()
{
    // Only the flag changes; the caller has to invalidate for the window to appear.
    if (windowless) {
        hidden = false;
        return;
    }
    if (windowHandle != nullptr) {
        ShowWindow(windowHandle, SW_SHOW);
        InvalidateRect(windowHandle, nullptr, FALSE);
    }
}

void qvWindow::hide()
{
    if (windowless) {
        hidden = true;
        return;
    }
    if (windowHandle != nullptr) {
        ShowWindow(windowHandle, SW_HIDE);
        InvalidateRect(windowHandle, nullptr, FALSE);
    }
}

void qvWindow::reservedC(int) {}

bool qvWindow::onCommand(qvEvent&)
{
    return true;
}

qvWindow* qvWindow::parent()
{
    return parentWindow;
}

int qvWindow::commandId()
{
    return id;
}

int qvWindow::userId()
{
    return id;
}

void qvWindow::zeroPointA(qvPoint* out)
{
    out->set(0, 0);
}

void qvWindow::zeroPointB(qvPoint* out)
{
    out->set(0, 0);
}

// Answers a descendant holding the point, given in root coordinates, or null. The window itself is
// never the answer, which is why qvTreeHost::targetAt falls back to the root.
qvWindow* qvWindow::childAt(int x, int y)
{
    if (windowless) {
        // A hidden window hides its whole subtree from the search.
        if (hidden)
            return nullptr;
        for (qvWindow* child : children) {
            // Descendants are asked before the child's own rectangle is tested, so the deepest
            // window wins and one that reaches beyond its parent can still be hit.
            if (child->hasChildren())
                if (qvWindow* hit = child->childAt(x, y))
                    return hit;
            if (child->hidden)
                continue;
            qvRect r;
            child->rectInRoot(&r);
            // The right and bottom edges are excluded: of two neighbours that meet at x = 100, the
            // point 100 belongs to the right one.
            if (x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom())
                return child;
        }
        return nullptr;
    }
    // Windowed: search the descendants, deeper each time one holds the point.
    HWND root = rootWindow()->handle();
    HWND current = handle();
    HWND found = nullptr;
    // Each round goes one level down from the last window hit and ends when no child holds the
    // point; the limit of 64 bounds the descent.
    for (int depth = 0; depth < 64 && current != nullptr; ++depth) {
        struct Search {
            HWND root;
            HWND parent;
            POINT point;
            HWND hit;
        } search{root, current, POINT{x, y}, nullptr};
        EnumChildWindows(
            current,
            [](HWND h, LPARAM lp) -> BOOL {
                Search* s = reinterpret_cast<Search*>(lp);
                // EnumChildWindows also reports grandchildren and deeper windows, so anything that
                // is not a direct child of the current one is passed over here.
                if (GetParent(h) != s->parent || !IsWindowVisible(h))
                    return TRUE;
                RECT c;
                GetClientRect(h, &c);
                // The two corners of the rectangle are converted as two points, bringing it into
                // the root's client coordinates, the frame of the searched point.
                MapWindowPoints(h, s->root, reinterpret_cast<POINT*>(&c), 2);
                if (s->point.x >= c.left && s->point.x < c.right && s->point.y >= c.top && s->point.y < c.bottom) {
                    s->hit = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.hit == nullptr)
            break;
        found = search.hit;
        current = search.hit;
    }
    if (found == nullptr)
        return nullptr;
    // A window without the property, such as one not made by this toolkit, gives null even though
    // it was hit.
    return static_cast<qvWindow*>(GetPropA(found, kQvProp));
}

void qvWindow::drawCross()
{
    qvDC dc(this, true);
    qvColor red(255, 0, 0, 0);
    qvPen pen(2, &red);
    pen.select(dc);
    qvRect r;
    getClientRect(&r);
    dc.moveTo(r.left(), r.top());
    dc.lineTo(r.right(), r.bottom());
    dc.moveTo(r.right(), r.top());
    dc.lineTo(r.left(), r.bottom());
}

qvWindow* qvWindow::rootWindow()
{
    // In a windowless tree the root is the topmost ancestor. Otherwise the climb also stops below
    // a parent whose handle is the MDI client, so each MDI child counts as a root of its own.
    if (windowless)
        return parentWindow != nullptr ? parentWindow->rootWindow() : this;
    qvWindow* w = this;
    while (w->parentWindow != nullptr && w->parentWindow->handle() != qvMdiClientWindow)
        w = w->parentWindow;
    return w;
}

bool qvWindow::onDragEnter(void*, void*)
{
    return false;
}

bool qvWindow::onDragLeave(void*, void*)
{
    return false;
}

bool qvWindow::onDragOver(void*, void*, void*)
{
    return false;
}

bool qvWindow::onDrop(void*, void*)
{
    return false;
}

void qvWindow::getScreenRect(qvRect* out)
{
    RECT r;
    // If the call fails, the caller's rectangle keeps its previous value.
    if (GetWindowRect(windowHandle, &r))
        out->set(r.left, r.top, r.right, r.bottom);
}

void qvWindow::rectToWindow(qvRect* rect, qvWindow* other)
{
    qvPoint d;
    offsetFrom(&d, other);
    rect->offset(d.x(), d.y());
}

void qvWindow::pointToWindow(qvPoint* point, qvWindow* other)
{
    qvPoint d;
    offsetFrom(&d, other);
    point->offset(d.x(), d.y());
}

// The result is what must be added to a position relative to this window to make it relative to
// the other. It is taken between the outer corners on screen. With tops at 150 and 100, dy is 50,
// or 30 when the other window has no parent.
void qvWindow::offsetFrom(qvPoint* out, qvWindow* other)
{
    qvRect mine, theirs;
    getScreenRect(&mine);
    other->getScreenRect(&theirs);
    int dy = mine.top() - theirs.top();
    if (other->parent() == nullptr)
        dy -= 20;
    out->set(mine.left() - theirs.left(), dy);
}

bool qvWindow::focusSelf(int)
{
    setFocus(nullptr);
    return true;
}

bool qvWindow::queryA(int)
{
    return true;
}

bool qvWindow::onCreate(qvEvent& event)
{
    event.setResult(0);
    return false;
}

bool qvWindow::onPaint(qvEvent&)
{
    qvPaintDC dc(this);
    paintOwnBackground(dc);
    return true;
}

bool qvWindow::onEraseBackground(qvEvent& event)
{
    // For the erase message, wParam carries the device context to draw into.
    qvDC dc(reinterpret_cast<HDC>(event.wParam));
    dc.owner = this;
    paintOwnBackground(dc);
    return false;
}

bool qvWindow::onDestroy(qvEvent&)
{
    return true;
}

bool qvWindow::onSize(qvEvent&)
{
    return true;
}

bool qvWindow::queryB(int, int)
{
    return true;
}

bool qvWindow::onDoubleClick(qvEvent&)
{
    return true;
}

bool qvWindow::onMouseDown(qvEvent&)
{
    return true;
}

bool qvWindow::onFocusLost(qvEvent&)
{
    return true;
}

bool qvWindow::onMouseUp(qvEvent&)
{
    return true;
}

bool qvWindow::onMouseMove(qvEvent&)
{
    return true;
}

bool qvWindow::onKeyDown(qvEvent&)
{
    // False means the key was not taken, and qvTreeHost::onKeyDown then offers it to the parent.
    // An override that uses the key returns true to stop that.
    return false;
}

bool qvWindow::onKeyUp(qvEvent&)
{
    return false;
}

bool qvWindow::onOtherMessage(qvEvent&)
{
    return true;
}

// The steps depend on each other: classes are registered before a window is made from them, and
// the style is complete before the frame size is computed from it.
DWORD qvWindow::create()
{
    if (windowless) {
        hidden = !shownAtCreation;
        return 0;
    }
    registerClasses();
    DWORD windowStyle = style();
    DWORD exStyle = extendedStyle();
    if (resizable)
        windowStyle |= WS_THICKFRAME;
    char classNameBuffer[64];
    windowClassName(classNameBuffer);
    RECT r{bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
    if (popup && parentWindow == nullptr) {
        windowStyle |= WS_POPUP;
        // For a popup without a parent, bounds describes the client area, so the rectangle is
        // grown by the frame. A nonzero id is counted as a menu because, for a window that is not
        // a child, CreateWindowExA takes that argument as a menu handle.
        AdjustWindowRectEx(&r, windowStyle, id != 0, exStyle);
    }
    HWND h = nullptr;
    if (parentWindow != nullptr || popup) {
        // A child under its parent; a top-level popup under the MDI client.
        HWND under = parentWindow != nullptr ? parentWindow->handle() : qvMdiClientWindow;
        // The object goes along as the creation parameter, because this method sets windowHandle
        // and the property only after the call returns, while messages already arrive during it.
        // The id passes through unsigned so that a negative one is not sign-extended in a 64-bit
        // handle.
        h = CreateWindowExA(exStyle, classNameBuffer, textBuffer, windowStyle, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, under, reinterpret_cast<HMENU>(uintptr_t(unsigned(id))),
                            moduleInstance, this);
    } else {
        char mdiName[64];
        mdiClassName(mdiName);
        if (shownAtCreation)
            windowStyle &= ~DWORD(WS_MAXIMIZEBOX);
        else
            windowStyle &= ~DWORD(WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX);
        // A window created visible lets Windows choose its first position; a hidden one starts at
        // its bounds. Both are moved by the placement at the end of this method.
        int x = shownAtCreation ? CW_USEDEFAULT : r.left;
        int y = shownAtCreation ? CW_USEDEFAULT : r.top;
        h = CreateMDIWindowA(mdiName, textBuffer, windowStyle, x, y, r.right - r.left, r.bottom - r.top,
                             qvMdiClientWindow, moduleInstance, reinterpret_cast<LPARAM>(this));
        mdiChild = true;
        if (h != nullptr)
            BringWindowToTop(h);
    }
    // Nothing between the failed creation and this line calls the system, so GetLastError still
    // reports the creation's error.
    if (h == nullptr)
        return GetLastError();
    windowHandle = h;
    SetPropA(h, kQvProp, this);
    if (parentWindow != nullptr && !popup)
        return 0;
    // Top-level windows and popups: centred, a third of the way down the free height.
    RECT wr;
    GetWindowRect(h, &wr);
    int w = wr.right - wr.left, height = wr.bottom - wr.top;
    int left = (screenWidth() - w) / 2;
    // Uses the real outer size, not bounds. With a screen height of 1080 and a window height of
    // 480, 600 are free and top is 200, leaving 400 below.
    int top = 2 * (screenHeight() - height) / 6;
    SetWindowPos(h, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return 0;
}

void qvWindow::addThickFrame()
{
    if (windowHandle != nullptr && !windowless)
        SetWindowLongPtrA(windowHandle, GWL_STYLE, GetWindowLongPtrA(windowHandle, GWL_STYLE) | WS_THICKFRAME);
}

void qvWindow::makePopup()
{
    if (windowHandle != nullptr && !windowless)
        SetWindowLongPtrA(windowHandle, GWL_STYLE, LONG_PTR(WS_POPUP));
}

void qvWindow::setCommandId(int newId)
{
    id = newId;
}

void qvWindow::setScrollOffset(int x, int y)
{
    scrollX = x;
    scrollY = y;
    update();
}

void qvWindow::getScrollOffset(int* x, int* y)
{
    *x = scrollX;
    *y = scrollY;
}

void qvWindow::setBackgroundColor(const qvColor& colour)
{
    delete backgroundColor;
    // The window owns this new colour object, so the caller's need not outlive the call.
    backgroundColor = new qvColor(colour.red16(), colour.green16(), colour.blue16(), 0);
}

void qvWindow::onIdle() {}

void qvWindow::setParentHandle(HWND hwnd)
{
    SetParent(windowHandle, hwnd);
}

void qvWindow::registerClasses()
{
    // create() calls this for each Win32 window, so it must cope with classes that are already
    // registered. CS_DBLCLKS is needed for Windows to send double-click messages at all.
    registerOne(moduleInstance, kWindowClassName, CS_NOCLOSE | CS_DBLCLKS, qvWindowProc);
    registerOne(moduleInstance, kMdiClassName, CS_DBLCLKS, qvMdiWindowProc);
}

void qvWindow::unregisterClasses()
{
    unregisterOne(moduleInstance, kWindowClassName);
    unregisterOne(moduleInstance, kMdiClassName);
}

DWORD qvWindow::extendedStyle()
{
    return popup ? DWORD(WS_EX_DLGMODALFRAME) : 0u;
}

DWORD qvWindow::style()
{
    DWORD s = parentWindow != nullptr ? (WS_CHILD | WS_CLIPSIBLINGS) : (WS_CAPTION | WS_SYSMENU);
    if (shownAtCreation)
        s |= WS_VISIBLE;
    return s;
}

int qvWindow::windowClassName(char* buffer)
{
    return copyName(buffer, kWindowClassName);
}

int qvWindow::mdiClassName(char* buffer)
{
    return copyName(buffer, kMdiClassName);
}

void qvWindow::captureMouse()
{
    // Windowless windows take no capture here; qvTreeHost gives them the same effect by sending
    // moves and the release to the window in its pressed field.
    if (windowless)
        return;
    captureFlag = true;
    SetCapture(windowHandle);
}

void qvWindow::releaseMouse()
{
    if (windowless)
        return;
    captureFlag = false;
    ReleaseCapture();
}

// Overwrites pointers without freeing what they own and leaves children as it is. It suits a new
// object, not one that already holds a handle, a picture or a colour.
void qvWindow::resetFields()
{
    windowHandle = nullptr;
    parentWindow = nullptr;
    hostOriginX = hostOriginY = 0;
    textBuffer[0] = 0;
    bounds.set(0, 0, 0, 0);
    captureFlag = false;
    id = 0;
    moduleInstance = ownModuleHandle();
    backgroundPictureId = 0;
    backgroundPicture = nullptr;
    scrollX = scrollY = 0;
    popup = false;
    hidden = false;
    windowless = false;
    shownAtCreation = true;
    mouseRepeat = false;
    resizable = false;
    backgroundColor = nullptr;
    mdiChild = false;
    hostDC = nullptr;
}

// Adding a child twice keeps its first place and answers that index. Only the list changes here;
// the child's parentWindow is set elsewhere.
int qvWindow::addChild(qvWindow* child)
{
    for (int32_t i = 0; i < children.count; ++i)
        if (children[i] == child)
            return i;
    children.append(child);
    return children.count - 1;
}

void qvWindow::removeChild(qvWindow* child)
{
    for (int32_t i = 0; i < children.count; ++i)
        if (children[i] == child) {
            // Closes the gap by shifting rather than swapping, since the order of the children
            // determines the painting order and which sibling a hit test tries first.
            for (int32_t j = i + 1; j < children.count; ++j)
                children[j - 1] = children[j];
            children.setCount(children.count - 1);
            return;
        }
}

void qvWindow::forEachChild(void (*function)(qvWindow*, void*), void* user)
{
    // The count is read anew each round, so children appended by the function are visited too. If
    // it removes the child it was given, the next one slides into that index and is skipped.
    for (int32_t i = 0; i < children.count; ++i)
        function(children[i], user);
}

// The two modes answer differently: the windowless flag concerns this window alone, while
// IsWindowVisible is also false when an ancestor is hidden or the window has not been created.
bool qvWindow::isHidden()
{
    if (windowless)
        return hidden;
    return !IsWindowVisible(windowHandle);
}

void qvWindow::rectInRoot(qvRect* out)
{
    if (windowless) {
        out->assign(bounds);
        qvWindow* w = parentWindow;
        qvWindow* root = this;
        // Each ancestor's position is added, the root's included, and then the root's place in the
        // host. A left of 10 in a parent at 100, under a root at 0 with hostOriginX 5, gives 115.
        for (; w != nullptr; w = w->parentWindow) {
            out->offset(w->bounds.left(), w->bounds.top());
            root = w;
        }
        out->offset(root->hostOriginX, root->hostOriginY);
        return;
    }
    RECT r{0, 0, 0, 0};
    GetClientRect(handle(), &r);
    MapWindowPoints(handle(), rootWindow()->handle(), reinterpret_cast<POINT*>(&r), 2);
    out->set(r.left, r.top, r.right, r.bottom);
}

void qvWindow::fillBackground(qvDC& dc, const qvRect& client)
{
    qvColor fallback(1);
    qvBrush brush(backgroundColor != nullptr ? *backgroundColor : fallback);
    dc.fillRect(client, brush);
}

void qvWindow::paintOwnBackground(qvDC& dc)
{
    if (!hasPicture()) {
        paintBackground(dc);
        return;
    }
    qvRect client;
    getClientRect(&client);
    fillBackground(dc, client);
    // Drawn from the top left, moved against the scroll offset: scrolling to (30, 0) puts the
    // picture at x = -30.
    backgroundPicture->draw(dc, -scrollX, -scrollY);
}

void qvWindow::paintBackground(qvDC& dc)
{
    qvWindow* owner = nullptr;
    // Finds the nearest ancestor with a picture, so that this window can continue it across its
    // own area.
    for (qvWindow* w = parentWindow; w != nullptr; w = w->parentWindow)
        if (w->hasPicture()) {
            owner = w;
            break;
        }
    qvRect client;
    getClientRect(&client);
    bool ownRoot = rootWindow() == this;
    if (ownRoot || owner == nullptr) {
        // A child with no picture of its own and none above it draws nothing, leaving what is
        // already behind it.
        if (ownRoot || hasPicture())
            fillBackground(dc, client);
        // paintOwnBackground comes here only when there is no picture, so this serves direct
        // callers. It places the picture by its lower edge: client height 300, picture height 200
        // and no scrolling give y = 100.
        if (hasPicture())
            backgroundPicture->draw(dc, scrollX, client.height() + scrollY - backgroundPicture->height());
        return;
    }
    fillBackground(dc, client);
    // Where the owner's picture shows under this window, in one frame for both.
    qvRect mine = clientArea(this);
    qvRect theirs = clientArea(owner);
    qvBitmap* picture = owner->backgroundPicture;
    // Expressed relative to this window: an owner at 100 and this window at 130 give -30, so the
    // picture lines up with the owner's left edge.
    int x = theirs.left() + owner->scrollX - mine.left();
    int y = theirs.height() + mine.bottom() + owner->scrollY - theirs.bottom() - picture->height();
    picture->draw(dc, x, y);
}

void qvWindow::paintTree(bool withChildren)
{
    // Children are painted before their parent, the reverse of paintDown in the tree host. A
    // hidden child is skipped with everything below it.
    if (withChildren)
        for (qvWindow* child : children)
            if (!child->hidden)
                child->paintTree(true);
    if (!hidden) {
        qvEvent event(this, 0, 0, 0);
        onPaint(event);
    }
}

void qvWindow::idleTree()
{
    // Idle work runs from the leaves up and reaches hidden windows too.
    for (qvWindow* child : children)
        child->idleTree();
    onIdle();
}

// Meant for a windowless root. The handle is borrowed, and the host has to detach it with null
// before it goes away, as qvTreeHost's destructor does; invalidate() then does nothing.
void qvWindow::attachHandle(HWND host, int x, int y)
{
    windowHandle = host;
    hostOriginX = x;
    hostOriginY = y;
}

void qvWindow::setFocus(qvWindow* window)
{
    // Null stands for this window itself, as focusSelf uses it. For a windowless window the focus
    // goes to the host, since only a Win32 window can hold it.
    SetFocus(window != nullptr ? window->handle() : handle());
}

int qvWindow::screenWidth()
{
    // This is the primary monitor's size, so the centring methods place windows there even on a
    // system with several monitors.
    return GetSystemMetrics(SM_CXSCREEN);
}

int qvWindow::screenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}
