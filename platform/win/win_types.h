/*
 * Declares the Win32 vocabulary that the window layer's records and functions are written in:
 * handles, packing macros, structures and constants. Nothing here holds state; apart from one
 * inline helper for DIB row sizes, it is declarations and macros. Window procedures get their data
 * through the two integer message parameters, which the macros pack and unpack as 16-bit halves or
 * which carry a pointer to one of the structures. Stored values and comparisons in other sources
 * depend on these numbers, so a changed constant or field order changes behaviour without a
 * compile error.
 */
#pragma once
// Base types, structures and numeric constants of the headless window layer,
// declared with the Win32 names and values that the toolkit compares and stores.
// Integer message parameters and window longs are pointer-sized (WPARAM, LPARAM,
// LRESULT, LONG_PTR) so that they can carry pointers on 64-bit Linux; LONG
// stays 32 bits. Handles are opaque pointer types whose values are small table
// indexes, never addresses.

#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uint16_t ATOM;
// The layout is 0x00BBGGRR, with red in the low byte.
typedef uint32_t COLORREF;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef void* HGDIOBJ;

// Each handle gets its own struct that is declared but not defined, so the compiler rejects a HDC
// where a HWND is wanted and nobody can dereference one. The type matters because the values
// overlap: the window and DC tables both start at 0x10. HGDIOBJ is a plain void*, so pens, brushes
// and fonts convert to it implicitly but need a cast on the way back.
#define WIN_DECLARE_HANDLE(name) \
    struct name##__;             \
    typedef struct name##__* name

WIN_DECLARE_HANDLE(HWND);
WIN_DECLARE_HANDLE(HDC);
WIN_DECLARE_HANDLE(HINSTANCE);
WIN_DECLARE_HANDLE(HICON);
WIN_DECLARE_HANDLE(HMENU);
WIN_DECLARE_HANDLE(HPEN);
WIN_DECLARE_HANDLE(HBRUSH);
WIN_DECLARE_HANDLE(HFONT);
WIN_DECLARE_HANDLE(HBITMAP);
WIN_DECLARE_HANDLE(HRGN);
WIN_DECLARE_HANDLE(HRSRC);
WIN_DECLARE_HANDLE(HIMC);
typedef HINSTANCE HMODULE;
// Being the same type as HICON, a cursor passed where an icon is expected compiles without
// complaint.
typedef HICON HCURSOR;
typedef HANDLE HGLOBAL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define CALLBACK
#define WINAPI

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// ---- helpers ----
#define LOWORD(l) ((WORD)(((DWORD_PTR_T)(l)) & 0xFFFF))
// Takes bits 16 to 31; on a 64-bit value the upper half is ignored. DWORD_PTR_T may be declared
// below the macros because they expand where they are used.
#define HIWORD(l) ((WORD)((((DWORD_PTR_T)(l)) >> 16) & 0xFFFF))
typedef uintptr_t DWORD_PTR_T;
#define LOBYTE(w) ((BYTE)(((uintptr_t)(w)) & 0xFF))
#define MAKELONG(a, b) ((LONG)(((WORD)(((uintptr_t)(a)) & 0xFFFF)) | ((DWORD)((WORD)(((uintptr_t)(b)) & 0xFFFF))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The DWORD cast stops sign extension: MAKELPARAM(10, -5) gives 0xFFFB000A with the upper half
// zero on 64-bit, where the bare LONG would fill it with ones.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
// The cast through short restores the sign, since coordinates left of or above the origin are
// negative: a half of 0xFFFB reads as -5, not 65531.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The BYTE casts keep the low eight bits of each component, so 256 wraps to 0 instead of spilling
// into the next colour. RGB(0x12, 0x34, 0x56) is 0x00563412.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))
// Puts a 16-bit id where a string pointer is expected. Such a pointer must not be read as text, so
// test it with IS_INTRESOURCE first; a null pointer passes that test too, as id 0.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// ---- structures ----
struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// By Win32 convention right and bottom lie just outside the area, so the width is right - left:
// left 10 and right 30 cover the 20 columns 10 to 29.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Copying a message copies a pointer in lParam, not its target, so whatever a posted message
// points to must live until it is delivered.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The size and position fields run backwards (cy, cx, y, x), unlike MDICREATESTRUCTA below, so a
// positional initialiser must follow this order. As style is signed here, WS_POPUP makes it
// negative.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // In a DIB a positive height means rows stored from the bottom up and a negative one from the
    // top down; use the absolute value for sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// Bytes in one row of a DIB: rows are padded to whole 32-bit words.
inline int64_t dibRowBytes(int64_t width, int bitCount)
{
    // Adding 31 before the division rounds up to whole words: 5 pixels of 24 bits are 120 bits,
    // (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels. The 64-bit width keeps the
    // product from overflowing for large images.
    return (width * bitCount + 31) / 32 * 4;
}

// The older, 12-byte header. Its leading size field sits where biSize does, so read that first to
// tell the two apart. The dimensions are unsigned, so it cannot express top-down rows.
struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};

// Blue comes first, the reverse of COLORREF, so convert between the two by component and not by a
// cast.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a colour table of variable length: a DIB with more entries needs memory beyond
    // sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
};

// ---- window messages ----
enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024,
    WM_NEXTDLGCTL = 0x0028,
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_WINDOWPOSCHANGED = 0x0047,
    WM_NOTIFY = 0x004E,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_NCCALCSIZE = 0x0083,
    WM_GETDLGCODE = 0x0087,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    // The system key messages lie 4 above their plain counterparts: 0x0100 + 4 is 0x0104, and
    // likewise for key-up and char.
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_IME_COMPOSITION = 0x010F,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_CTLCOLORSTATIC = 0x0138,
    // Shares its value with WM_MOUSEMOVE, so one switch cannot have a case for both.
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,
    // Down, up and double-click repeat in threes for left, right and middle. With buttons numbered
    // 0, 1, 2, the down message is 0x0201 + 3 * button, so the right button gives 0x0204.
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_PARENTNOTIFY = 0x0210,
    WM_CAPTURECHANGED = 0x0215,
    WM_CUT = 0x0300,
    WM_COPY = 0x0301,
    WM_PASTE = 0x0302,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

// WM_SYSCOMMAND codes
enum : UINT {
    // Win32 reserves the low four bits of a WM_SYSCOMMAND wParam, so mask it with 0xFFF0 before
    // comparing.
    SC_CLOSE = 0xF060,
    SC_KEYMENU = 0xF100,
};

// WM_SIZE codes
enum : UINT { SIZE_RESTORED = 0 };

// IME composition flags
enum : DWORD { GCS_RESULTSTR = 0x0800 };

// Scroll codes
enum : UINT {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
};

// ---- window styles ----
enum : DWORD {
    // Being zero, this cannot be tested with &; an overlapped window is one with neither WS_POPUP
    // nor WS_CHILD.
    WS_OVERLAPPED = 0x00000000u,
    WS_POPUP = 0x80000000u,
    WS_CHILD = 0x40000000u,
    WS_MINIMIZE = 0x20000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_CLIPCHILDREN = 0x02000000u,
    WS_MAXIMIZE = 0x01000000u,
    // Equals WS_BORDER | WS_DLGFRAME, so a caption test must compare the masked value with
    // WS_CAPTION; a nonzero result may mean just a border.
    WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u,
    WS_DLGFRAME = 0x00400000u,
    WS_VSCROLL = 0x00200000u,
    WS_HSCROLL = 0x00100000u,
    WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u,
    WS_GROUP = 0x00020000u,
    WS_TABSTOP = 0x00010000u,
    // These two share their bits with WS_GROUP and WS_TABSTOP; the meaning depends on whether the
    // window is a control or a framed window.
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
};

enum : DWORD {
    WS_EX_DLGMODALFRAME = 0x00000001u,
    WS_EX_NOPARENTNOTIFY = 0x00000004u,
    WS_EX_TOPMOST = 0x00000008u,
    WS_EX_MDICHILD = 0x00000040u,
    WS_EX_CLIENTEDGE = 0x00000200u,
};

// ---- class styles ----
enum : UINT {
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020,
    CS_NOCLOSE = 0x0200,
    CS_GLOBALCLASS = 0x4000,
};

// ---- window longs ----
enum : int {
    // Negative indexes name built-in fields; in Win32, indexes from 0 up are byte offsets into the
    // extra bytes requested with cbWndExtra.
    GWLP_WNDPROC = -4,
    GWLP_HINSTANCE = -6,
    GWLP_HWNDPARENT = -8,
    GWLP_ID = -12,
    GWL_STYLE = -16,
    GWL_EXSTYLE = -20,
    GWLP_USERDATA = -21,
};

// ---- SetWindowPos ----
#define HWND_TOP ((HWND)0)
// A marker, not a window: it lies below kFirstWindow (0x10), so it cannot equal a real handle and
// window() answers null for it.
#define HWND_BOTTOM ((HWND)1)
enum : UINT {
    // The SWP_NO... flags switch parts off, so flags of 0 ask for a move, a resize and a z-order
    // change together.
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010,
    SWP_FRAMECHANGED = 0x0020,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// ---- ShowWindow ----
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_SHOWNA = 8,
};

// The smallest int, so compare with it before doing arithmetic; subtracting from it overflows.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- system metrics ----
enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CXCURSOR = 13,
    SM_CYCURSOR = 14,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXDOUBLECLK = 36,
    SM_CYDOUBLECLK = 37,
};

// ---- PeekMessage ----
enum : UINT {
    PM_NOREMOVE = 0x0000,
    PM_REMOVE = 0x0001,
};

// ---- mouse key flags ----
enum : WPARAM {
    // These bits differ from the virtual-key codes: 0x04 is MK_SHIFT here but VK_MBUTTON below.
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// ---- virtual keys ----
enum : int {
    // Codes fit a byte and can index State::keys. Letters and digits need no names, as their codes
    // are the ASCII values of 'A' to 'Z' and '0' to '9'.
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F10 = 0x79,
    VK_F12 = 0x7B,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
};

// ---- cursors and icons ----
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
// The same number as IDC_ARROW; icons and cursors are separate resource kinds, so a lookup must
// know which it wants.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// ---- message boxes ----
enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    // The button set is a number, not a group of flags: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
    // is 0x0124, and masking leaves 4. Icons need the same care, since 0x0030 contains the bits of
    // both 0x0010 and 0x0020.
    MB_TYPEMASK = 0x000F,
    MB_ICONHAND = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONWARNING = 0x0030,
    MB_ICONASTERISK = 0x0040,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_APPLMODAL = 0x0000,
    MB_TASKMODAL = 0x2000,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// ---- GDI ----
enum : int {
    PS_SOLID = 0,
    PS_NULL = 5,
};

enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

enum : int {
    TRANSPARENT = 1,
    OPAQUE = 2,
};

enum : int {
    FW_NORMAL = 400,
    FW_BOLD = 700,
};

enum : DWORD {
    // Values for several separate font parameters, hence the repeated zeros. Pitch and family
    // share one parameter: VARIABLE_PITCH | FF_SWISS is 0x22.
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    OUT_DEFAULT_PRECIS = 0,
    CLIP_DEFAULT_PRECIS = 0,
    DEFAULT_QUALITY = 0,
    NONANTIALIASED_QUALITY = 3,
    ANTIALIASED_QUALITY = 4,
    DEFAULT_PITCH = 0,
    FIXED_PITCH = 1,
    VARIABLE_PITCH = 2,
    FF_DONTCARE = 0x00,
    FF_ROMAN = 0x10,
    FF_SWISS = 0x20,
    FF_MODERN = 0x30,
};

enum : int {
    ALTERNATE = 1,
    WINDING = 2,
};

enum : int {
    RGN_ERROR = 0,  // Win32's ERROR, renamed: the plain name clashes too easily
    // An empty region is a success and nonzero, so a truth test separates errors from results, not
    // empty from filled.
    NULLREGION = 1,
    SIMPLEREGION = 2,
    COMPLEXREGION = 3,
};

enum : int {
    RGN_AND = 1,
    RGN_OR = 2,
    RGN_XOR = 3,
    RGN_DIFF = 4,
    RGN_COPY = 5,
};

enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0 };

// GetDeviceCaps indexes
enum : int {
    BITSPIXEL = 12,
    PLANES = 14,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};

// GetVersionExA
enum : DWORD {
    VER_PLATFORM_WIN32_WINDOWS = 1,
    VER_PLATFORM_WIN32_NT = 2,
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

// Key message flags: the extended-key bit of the high word (keypad Enter, the
// right-hand Ctrl and Alt, the arrow block).
enum : DWORD { KF_EXTENDED = 0x0100 };

// ChildWindowFromPointEx
enum : UINT {
    CWP_ALL = 0x0000,
    CWP_SKIPINVISIBLE = 0x0001,
    CWP_SKIPDISABLED = 0x0002,
    CWP_SKIPTRANSPARENT = 0x0004,
};

// ---- owner-drawn items ----
enum : UINT { ODT_MENU = 1 };
enum : UINT {
    ODA_DRAWENTIRE = 0x0001,
    ODA_SELECT = 0x0002,
    ODA_FOCUS = 0x0004,
};
enum : UINT {
    ODS_SELECTED = 0x0001,
    ODS_GRAYED = 0x0002,
    ODS_DISABLED = 0x0004,
    ODS_CHECKED = 0x0008,
};

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    // Cast this back to HMENU and do not look it up as a window: menu handle 0x200 would land on
    // entry 0x1F0 of the window table if that were long enough.
    HWND hwndItem;  // the menu's handle for menu items
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

// WM_NOTIFY's record
struct NMHDR {
    // In Win32, larger notification records begin with this one, so lParam can be read as an NMHDR
    // first and cast further once code is known.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// DrawText formats
enum : UINT {
    // The zero formats are defaults and cannot be tested with &; look for the absence of the
    // centre, right and bottom bits instead.
    DT_TOP = 0x0000,
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_EXPANDTABS = 0x0040,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
};

// GetLastError codes the layer reports
enum : DWORD {
    // Also the starting value of State::lastError. GetLastError does not clear the code, so set it
    // to 0 before a call whose return value alone cannot show failure.
    ERROR_SUCCESS = 0,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_CANNOT_FIND_WND_CLASS = 1407,
    ERROR_CLASS_ALREADY_EXISTS = 1410,
    ERROR_CLASS_DOES_NOT_EXIST = 1411,
    ERROR_RESOURCE_NAME_NOT_FOUND = 1814,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INVALID_PIXEL_FORMAT = 2000,
};
