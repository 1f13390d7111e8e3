#pragma once
// Headless window layer: the Win32 USER and GDI calls that the toolkit makes,
// under their Win32 names, on one thread, with no display.
//
// Implemented:
//   Classes and atoms: RegisterClassA, UnregisterClassA, GetClassInfoA,
//     GetClassNameA, GlobalAddAtomA, GlobalFindAtomA, GlobalDeleteAtom.
//   Windows: CreateWindowExA, CreateMDIWindowA, DestroyWindow, IsWindow,
//     GetParent, SetParent, SetWindowPos, BringWindowToTop, ShowWindow,
//     IsWindowVisible, EnableWindow, IsWindowEnabled, GetClientRect,
//     GetWindowRect, AdjustWindowRectEx, MapWindowPoints, ClientToScreen,
//     ScreenToClient, WindowFromPoint, ChildWindowFromPoint,
//     ChildWindowFromPointEx, EnumChildWindows,
//     EnumThreadWindows, SetPropA, GetPropA, RemovePropA, GetWindowLongPtrA,
//     SetWindowLongPtrA, SetWindowTextA, GetWindowTextA, GetSystemMetrics,
//     GetLastError, SetLastError, GetForegroundWindow, GetDesktopWindow.
//   Messages: SendMessageA, PostMessageA, PostQuitMessage, GetMessageA,
//     PeekMessageA, TranslateMessage, DispatchMessageA, DefWindowProcA,
//     DefMDIChildProcA, CallWindowProcA, GetMessageTime, GetTickCount, Sleep.
//   Input: SetFocus, GetFocus, SetCapture, ReleaseCapture, GetCapture,
//     GetAsyncKeyState, GetKeyState, GetCursorPos, SetCursorPos,
//     GetDoubleClickTime.
//   Painting: InvalidateRect, ValidateRect, GetUpdateRect, UpdateWindow,
//     BeginPaint, EndPaint, GetDC, ReleaseDC.
//   Cursors and icons: LoadCursorA, SetCursor, GetCursor, LoadIconA.
//   IME: ImmGetContext, ImmReleaseContext, ImmGetCompositionStringW (a
//     composition is handed in by the script); GetVersion and GetVersionExA
//     (NT 5.1: the NT platform id).
//   Message box: MessageBoxA (answered by the script, else written to stderr
//     and answered with its default button).
//   GDI: CreateCompatibleDC, DeleteDC, SelectObject, DeleteObject,
//     GetCurrentObject, CreatePen, CreateSolidBrush, CreateHatchBrush,
//     CreateFontA, CreateDIBSection, CreateRectRgn, CreatePolygonRgn,
//     CombineRgn, PtInRegion, GetRgnBox, GetClipRgn, SelectClipRgn,
//     IntersectClipRect, ExcludeClipRect, SetWindowOrgEx, GetWindowOrgEx,
//     SetBrushOrgEx, SetBkColor, GetBkColor, SetBkMode, GetBkMode,
//     SetTextColor, GetTextColor, MoveToEx, LineTo, FillRect, FrameRect,
//     InvertRect, FillRgn, FrameRgn, DrawFocusRect, SetPixel, GetPixel,
//     DrawTextA, TextOutA, GetTextExtentPoint32A, GetTabbedTextExtentA,
//     SetDIBitsToDevice (information or core headers), GetDeviceCaps (BITSPIXEL,
//     PLANES, and LOGPIXELSX and LOGPIXELSY at 96; every other index answers 0).
//   Shapes and paths: RoundRect, Ellipse, BeginPath, EndPath, AbortPath,
//     CloseFigure, AngleArc, StrokePath, FillPath, StrokeAndFillPath (MoveToEx
//     and LineTo add to an open path; figures fill alternately).
//
// Left out on purpose: real MDI (there is no frame or client window; an MDI
// child is a top-level window of the MDI class), activation messages
// (WM_ACTIVATE, WM_MOUSEACTIVATE, WM_NCACTIVATE), WM_SETCURSOR and hit-test
// messages, non-client painting beyond the snapshot's frame, timers, threads
// other than the calling one, raster operations other than those the calls
// above imply, pen styles other than solid and null, anti-aliased text.
// The dialog manager, the system controls and the bitmap resources arrive in
// their own files; system window classes are added through
// registerSystemWindowClasses (system_classes.cpp).

#include "platform/win/win_types.h"

// ---- classes and atoms ----
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
ATOM GlobalAddAtomA(LPCSTR name);
ATOM GlobalFindAtomA(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);

// ---- windows ----
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateMDIWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HINSTANCE instance, LPARAM lParam);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL GetWindowRect(HWND hwnd, RECT* out);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
// The child under the point, skipping those the flags name (CWP_*); the
// parent when none holds it, null when the point is outside the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT clientPoint, UINT flags);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
DWORD GetCurrentThreadId();
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetSystemMetrics(int index);
DWORD GetLastError();
void SetLastError(DWORD code);
HWND GetForegroundWindow();
HWND GetDesktopWindow();

// ---- messages ----
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG GetMessageTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// ---- input ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
short GetAsyncKeyState(int virtualKey);
short GetKeyState(int virtualKey);
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();

// ---- painting ----
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// ---- cursors and icons ----
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// ---- IME and version ----
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes);
DWORD GetVersion();
BOOL GetVersionExA(OSVERSIONINFOA* info);

// ---- message box ----
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- GDI ----
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* out);
int GetClipRgn(HDC hdc, HRGN out);
int SelectClipRgn(HDC hdc, HRGN region);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* out);
DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int length, int tabCount, const int* tabStops);
int GetDeviceCaps(HDC hdc, int index);
// Outlined with the pen, filled with the brush; right and bottom edges excluded.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
// A line from the current position to the arc's start, then the arc, counter-
// clockwise for a positive sweep; angles in degrees from the x axis.
BOOL AngleArc(HDC hdc, int x, int y, DWORD radius, float startAngle, float sweepAngle);
BOOL StrokePath(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
int SetDIBitsToDevice(HDC hdc, int destX, int destY, DWORD width, DWORD height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage);

// GetCurrentObject kinds
enum : UINT {
    OBJ_PEN = 1,
    OBJ_BRUSH = 2,
    OBJ_FONT = 6,
    OBJ_BITMAP = 7,
};
#define CLR_INVALID ((COLORREF)0xFFFFFFFF)
