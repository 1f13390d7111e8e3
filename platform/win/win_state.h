#pragma once
// Internal records of the headless window layer, shared by its source files.
// Nothing outside platform/win includes this header.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_api.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/menu_api.h"
#include "platform/win/win_script.h"

namespace winlayer {

// ---- regions: disjoint rectangles in device pixels ----
struct Region {
    std::vector<RECT> rects;

    bool empty() const { return rects.empty(); }
    bool contains(int x, int y) const;
    RECT box() const;
    void setRect(const RECT& r);
    void intersectRect(const RECT& r);
    void subtractRect(const RECT& r);
    void intersect(const Region& other);
    void subtract(const Region& other);
    void unite(const Region& other);
    void offset(int dx, int dy);
    int complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
};

bool rectEmpty(const RECT& r);
RECT intersectRects(const RECT& a, const RECT& b);

// ---- pixel buffers ----
// A drawable pixel buffer: a window surface (32 bits, top-down) or the bits of
// a DIB section (24 or 32 bits, either row order, rows padded to 4 bytes).
struct Canvas {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    int stride = 0;
    bool bottomUp = false;

    bool valid() const { return bits != nullptr && width > 0 && height > 0; }
    uint8_t* pixel(int x, int y) const
    {
        int row = bottomUp ? height - 1 - y : y;
        return bits + size_t(row) * size_t(stride) + size_t(x) * size_t(bytesPerPixel);
    }
    COLORREF get(int x, int y) const
    {
        const uint8_t* p = pixel(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    void set(int x, int y, COLORREF c) const
    {
        uint8_t* p = pixel(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

// ---- window classes ----
struct WindowClass {
    std::string name;
    WNDCLASSA wc{};
    std::string menuName;
    bool system = false;  // found for any module
};

// ---- windows ----
struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // child windows only
    HWND owner = nullptr;   // top-level owned windows only
    std::vector<HWND> children;  // z-order, top first
    RECT rect{};                 // parent client coordinates (child) or screen (top-level)
    std::string text;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<std::pair<std::string, HANDLE>> props;
    std::vector<uint8_t> extraBytes;
    std::vector<uint8_t> surface;  // client pixels, 32 bits top-down
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    bool updatePending = false;
    RECT update{};  // client coordinates
    bool erasePending = false;
    bool destroying = false;
    bool created = false;  // WM_NCCREATE answered

    Canvas canvas();
    void resizeSurface();
};

// ---- GDI objects ----
enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

enum class BrushStyle { Solid, Hatched, Null };

struct LoadedFace;

struct GdiObject {
    GdiKind kind = GdiKind::Pen;
    bool stock = false;
    int selectedCount = 0;
    // pen
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF color = 0;  // pen and brush colour
    // brush
    BrushStyle brushStyle = BrushStyle::Solid;
    int hatch = 0;
    // font
    int fontHeight = 0;
    int fontWeight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    std::string face;
    // bitmap (DIB section)
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    // region
    Region region;

    Canvas canvas();
};

// ---- device contexts ----
enum class DcKind { Window, Memory, Screen };

struct DeviceContext {
    HDC handle = nullptr;
    DcKind kind = DcKind::Screen;
    HWND hwnd = nullptr;
    bool paintContext = false;  // from BeginPaint: limited to the update area
    RECT paintArea{};           // device pixels
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT position{0, 0};
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    bool hasClip = false;
    Region clip;  // device pixels
    // The path being recorded (BeginPath to EndPath) or ready to be drawn:
    // figures of points in device pixels.
    enum class PathState { None, Open, Closed } pathState = PathState::None;
    struct PathPoint {
        double x, y;
    };
    std::vector<std::vector<PathPoint>> figures;

    Canvas canvas() const;
    // Everything that may be drawn on, in device pixels.
    Region drawable() const;
};

// ---- menus ----
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU popup = nullptr;  // MF_POPUP
    std::string text;
    ULONG_PTR data = 0;  // MF_OWNERDRAW: the text argument, as given
};

struct Menu {
    std::vector<MenuItem> items;
};

// ---- queues and input ----
enum class InputKind { MouseMove, MouseButton, Key, ImeCommit };

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
    POINT point{0, 0};  // screen
    int vk = 0;
    bool extended = false;  // keys: the extended-key bit (keypad Enter)
    std::u16string ime;
};

enum class StepKind { Input, Wait, Call, MenuPick };

// A scripted choice in a popup menu: an item by id or by text, or none.
struct MenuPick {
    bool byText = false;
    UINT_PTR id = 0;  // 0: pick nothing
    std::string text;
};

struct ScriptStep {
    StepKind kind = StepKind::Input;
    InputEvent input;
    DWORD wait = 0;
    std::function<void()> call;
    MenuPick pick;
};

struct State {
    std::vector<std::unique_ptr<Window>> windows;  // index = handle - kFirstWindow
    std::vector<HWND> topLevel;                    // z-order, top first
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::vector<std::pair<std::string, int>> atoms;  // name, reference count; atom = index + 0xC000
    std::vector<std::unique_ptr<GdiObject>> gdiObjects;
    std::vector<std::unique_ptr<DeviceContext>> dcs;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<ScriptStep> script;
    std::deque<ScriptAnswer> answers;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<FileDialogRecord> fileDialogs;
    std::vector<std::unique_ptr<Menu>> menus;  // index = handle - kFirstMenu
    std::vector<PopupMenuRecord> popupMenus;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HCURSOR cursor = nullptr;
    DWORD lastError = 0;
    DWORD clock = 100000;
    DWORD messageTime = 0;
    POINT cursorPos{0, 0};
    uint8_t keys[256] = {};
    int screenWidth = 1024;
    int screenHeight = 768;
    // double clicks
    HWND lastClickWindow = nullptr;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    POINT lastClickPoint{0, 0};
    std::u16string imeResult;
    std::string clipboard;
    bool menuTracking = false;  // TrackPopupMenu is running
    HWND menuKeys = nullptr;    // while it runs, keys go to its popup, not the focus
    bool imeContextTaken = false;
    std::vector<std::pair<int, HCURSOR>> cursors;  // resource id, handle
    bool systemClassesDone = false;
    int feedPauses = 0;
    // Every message box and dialog answer is shown on standard error (a
    // script from the environment was loaded).
    bool echoAnswers = false;
    HGDIOBJ stockPen = nullptr;
    HGDIOBJ stockBrush = nullptr;
    HGDIOBJ stockFont = nullptr;
    HGDIOBJ stockBitmap = nullptr;
};

State& state();
// Closes every window and dialog still open and frees the state; a plug-in
// file calls it as it is unloaded.
void releaseState();

// A text on one line: each line break (CR, LF or CR LF) becomes a blank.
std::string oneLine(const std::string& text);

constexpr uintptr_t kFirstWindow = 0x10;
constexpr uintptr_t kFirstGdi = 0x100;
constexpr uintptr_t kFirstDc = 0x10;
constexpr uintptr_t kFirstMenu = 0x200;

// The live record behind a handle; a table's handles count up from its first.
template <class T>
T* tableRecord(const std::vector<std::unique_ptr<T>>& table, const void* handle, uintptr_t first)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    if (v < first || v - first >= table.size())
        return nullptr;
    return table[v - first].get();
}

Window* window(HWND hwnd);  // live window or null
GdiObject* gdi(HGDIOBJ object);
GdiObject* gdi(HGDIOBJ object, GdiKind kind);  // null unless of that kind
// Tells the GL layer that a DIB section's bits are about to be freed.
void notifyBitmapRelease(HGDIOBJ handle, const GdiObject* o);
// Enters a new GDI object in the handle table.
HGDIOBJ addGdiObject(std::unique_ptr<GdiObject> o);
DeviceContext* dc(HDC hdc);
Menu* menu(HMENU handle);

// Frame widths around the client area.
RECT frameInsets(DWORD style, DWORD exStyle);
// Client rectangle's top-left in screen coordinates.
POINT clientOrigin(const Window* w);
bool isDescendant(HWND ancestor, HWND hwnd);  // hwnd == ancestor counts
HWND topLevelOf(HWND hwnd);
bool visibleTree(HWND hwnd);  // this window and every ancestor visible

std::shared_ptr<WindowClass> findWindowClass(HINSTANCE instance, LPCSTR className);
LRESULT callProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void purgeWindowMessages(HWND hwnd);
void ensureStock();
HDC newDc(DcKind kind, HWND hwnd);
void deleteDc(HDC hdc);
void eraseBackground(HWND hwnd, HDC hdc);
LRESULT defWindowPositionChanged(HWND hwnd, const WINDOWPOS* wp);
// A DC's logical point in device pixels.
POINT toDevice(const DeviceContext* d, int x, int y);
RECT deviceRect(const DeviceContext* d, const RECT& r);
// Sets one of a DC's points (origin, brush origin, pen position) and hands
// back the old one, as the Set...Ex calls do.
BOOL setDcPoint(HDC hdc, POINT DeviceContext::*field, int x, int y, POINT* previous);

// Text through FreeType (gdi_text.cpp).
struct TextMetrics {
    int ascent = 0;
    int height = 0;
    int averageWidth = 0;
};
TextMetrics fontMetrics(const GdiObject* font);
int textWidth(const GdiObject* font, const char* text, int length);
// Draws one line with its cell's top-left at device (x, y), clipped.
void drawTextLine(DeviceContext* d, const GdiObject* font, int x, int y, const char* text, int length,
                  int underlineIndex);

// Pixel primitives in device coordinates, clipped by the DC (gdi_draw.cpp).
void fillDeviceRect(DeviceContext* d, const Region& clip, RECT r, const GdiObject* brush);
void fillDeviceRectColor(DeviceContext* d, const Region& clip, RECT r, COLORREF color);

}  // namespace winlayer
