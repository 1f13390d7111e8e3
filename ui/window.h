#pragma once
// qvWindow: the root of every toolkit window. A window object owns a Win32
// window of one of the two toolkit classes, or is windowless: it lives inside
// its root window, is painted into the root's host device context and gets the
// events its root forwards. Objects and window handles are bound through the
// window property "QVPROP".

#include "foundation/grow_array.h"
#include "platform/win/win_types.h"
#include "ui/color.h"
#include "ui/rect.h"

class qvBitmap;
class qvDC;
class qvEvent;

// Name of the window property that binds a window handle to its object.
extern const char* const kQvProp;

// The toolkit's MDI frame and client windows; nothing sets them here.
extern HWND qvMdiFrameWindow;
extern HWND qvMdiClientWindow;

class qvWindow {
public:
    qvWindow(const qvRect& bounds, qvWindow* parent, const char* title, bool shownAtCreation, bool popup,
             bool windowless, bool resizable);
    virtual ~qvWindow();

    qvWindow(const qvWindow&) = delete;
    qvWindow& operator=(const qvWindow&) = delete;

    // Virtual operations, in their slot order.
    virtual HWND handle();
    virtual void setBoundsAndParent(const qvRect& rect, qvWindow* parent);
    virtual int className(char* buffer);
    virtual void getClientRect(qvRect* out);
    virtual void getBounds(qvRect* out);
    virtual void setBounds(const qvRect& rect);
    virtual void getScreenPosition(int* x, int* y);
    virtual void getScreenSize(int* w, int* h);
    virtual void invalidate();
    virtual void update();
    virtual void redraw();
    virtual void moveTo(int x, int y);
    virtual void resize(int w, int h);
    virtual void centreOnScreen();
    virtual void reservedA();
    virtual void placeLowOnScreen();
    virtual void moveToOnScreen(int x, int y);
    virtual void setBackgroundPicture(int resourceId);
    virtual LRESULT sendCommand(WPARAM wParam, LPARAM lParam, int eventType);
    virtual char* text();
    virtual int setText(const char* string);
    virtual void takeFocus(int arg);
    virtual void reservedB();
    virtual void show();
    virtual void hide();
    virtual void reservedC(int arg);
    virtual bool onCommand(qvEvent& event);
    virtual qvWindow* parent();
    virtual int commandId();
    virtual int userId();
    virtual void zeroPointA(qvPoint* out);
    virtual void zeroPointB(qvPoint* out);
    virtual qvWindow* childAt(int x, int y);
    virtual void drawCross();
    virtual qvWindow* rootWindow();
    virtual bool onDragEnter(void* a, void* b);
    virtual bool onDragLeave(void* a, void* b);
    virtual bool onDragOver(void* a, void* b, void* c);
    virtual bool onDrop(void* a, void* b);
    virtual void getScreenRect(qvRect* out);
    virtual void rectToWindow(qvRect* rect, qvWindow* other);
    virtual void pointToWindow(qvPoint* point, qvWindow* other);
    virtual void offsetFrom(qvPoint* out, qvWindow* other);
    virtual bool focusSelf(int arg);
    virtual bool queryA(int arg);
    virtual bool onCreate(qvEvent& event);
    virtual bool onPaint(qvEvent& event);
    virtual bool onEraseBackground(qvEvent& event);
    virtual bool onDestroy(qvEvent& event);
    virtual bool onSize(qvEvent& event);
    virtual bool queryB(int a, int b);
    virtual bool onDoubleClick(qvEvent& event);
    virtual bool onMouseDown(qvEvent& event);
    virtual bool onFocusLost(qvEvent& event);
    virtual bool onMouseUp(qvEvent& event);
    virtual bool onMouseMove(qvEvent& event);
    virtual bool onKeyDown(qvEvent& event);
    virtual bool onKeyUp(qvEvent& event);
    virtual bool onOtherMessage(qvEvent& event);
    // The Win32 window; 0 on success, else GetLastError.
    virtual DWORD create();
    virtual void addThickFrame();
    virtual void makePopup();
    virtual void setCommandId(int id);
    virtual void setScrollOffset(int x, int y);
    virtual void getScrollOffset(int* x, int* y);
    virtual void setBackgroundColor(const qvColor& colour);
    virtual void onIdle();
    virtual void setParentHandle(HWND hwnd);
    virtual void registerClasses();
    virtual void unregisterClasses();
    virtual DWORD extendedStyle();
    virtual DWORD style();
    virtual int windowClassName(char* buffer);
    virtual int mdiClassName(char* buffer);
    virtual void captureMouse();
    virtual void releaseMouse();
    virtual void resetFields();

    // Non-virtual operations.
    int addChild(qvWindow* child);
    void removeChild(qvWindow* child);
    bool hasChildren() const { return children.count > 0; }
    void forEachChild(void (*function)(qvWindow* child, void* user), void* user);
    bool isHidden();
    void rectInRoot(qvRect* out);
    void paintBackground(qvDC& dc);
    void paintTree(bool withChildren);
    void idleTree();
    void attachHandle(HWND host, int x, int y);
    void setFocus(qvWindow* window);
    static int screenWidth();
    static int screenHeight();
    bool isWindowless() const { return windowless; }

    // Fields, in declaration order.
    HWND windowHandle = nullptr;
    qvWindow* parentWindow = nullptr;
    int hostOriginX = 0;
    int hostOriginY = 0;
    char textBuffer[256] = {};
    qvRect bounds;
    bool captureFlag = false;
    int id = 0;
    HINSTANCE moduleInstance = nullptr;
    int backgroundPictureId = 0;
    qvBitmap* backgroundPicture = nullptr;  // owned, made from the id
    int scrollX = 0;
    int scrollY = 0;
    bool popup = false;
    bool hidden = false;
    bool windowless = false;
    bool shownAtCreation = true;
    bool mouseRepeat = false;
    bool resizable = false;
    qvColor* backgroundColor = nullptr;
    bool mdiChild = false;
    GrowArray<qvWindow*> children;
    HDC hostDC = nullptr;

private:
    // The background colour (named colour 1 when none) over the rectangle.
    void fillBackground(qvDC& dc, const qvRect& client);
    // The own picture over the background colour, or paintBackground without one.
    void paintOwnBackground(qvDC& dc);
    // A picture that was found and can be drawn.
    bool hasPicture() const;
};

