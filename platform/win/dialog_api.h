#pragma once
// The dialog manager, the system controls (BUTTON, STATIC, EDIT), resources
// and global memory of the headless window layer, under their Win32 names.
//
//   Dialogs: DialogBoxParamA, CreateDialogParamA, EndDialog, DefDlgProcA, IsDialogMessageA,
//     GetDlgItem, GetDlgCtrlID, SetDlgItemTextA, GetDlgItemTextA,
//     SendDlgItemMessageA, CheckDlgButton, IsDlgButtonChecked,
//     CheckRadioButton, MapDialogRect, MessageBeep.
//   Controls: BUTTON push buttons, check boxes and radio buttons (plain and
//     automatic); STATIC text and etched lines; EDIT fields, single-line or
//     ES_MULTILINE (lines end in CR LF), with copy, cut and paste (the
//     characters 3, 24 and 22, or WM_COPY, WM_CUT and WM_PASTE) through the
//     layer's own clipboard.
//   Resources: FindResourceA, LoadResource, LockResource, SizeofResource,
//     FreeResource.
//   Global memory: GlobalAlloc, GlobalReAlloc, GlobalLock, GlobalUnlock,
//     GlobalSize, GlobalFree.
//   WindowFromDC.
//
// A modal dialog takes its input from the script like any window. When the
// queues and the script are empty, a waiting ScriptAnswer is applied: its
// text goes into the dialog's first EDIT control (when it has one and the
// text is not empty) and the control whose id is the answer's button is
// pressed (WM_COMMAND BN_CLICKED). With nothing left at all the dialog gets
// IDCANCEL after a bounded number of idle turns, so that no call ever waits.

#include <cstddef>

#include "platform/win/win_types.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- dialog and control messages ----
enum : UINT {
    DM_GETDEFID = WM_USER + 0,
    DM_SETDEFID = WM_USER + 1,
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    BM_SETSTYLE = 0x00F4,
    BM_CLICK = 0x00F5,
    EM_GETSEL = 0x00B0,
    EM_SETSEL = 0x00B1,
    EM_REPLACESEL = 0x00C2,
    EM_LIMITTEXT = 0x00C5,
};

enum : WORD { DC_HASDEFID = 0x534B };

// Check states of BM_GETCHECK and BM_SETCHECK
enum : WPARAM {
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
};

// WM_GETDLGCODE answers
enum : LRESULT {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_RADIOBUTTON = 0x0040,
    DLGC_WANTCHARS = 0x0080,
    DLGC_STATIC = 0x0100,
    DLGC_BUTTON = 0x2000,
};

// Notification codes (high word of WM_COMMAND's wParam)
enum : WORD {
    BN_CLICKED = 0,
    EN_CHANGE = 0x0300,
};

// ---- dialog styles ----
enum : DWORD {
    DS_SETFONT = 0x40,
    DS_MODALFRAME = 0x80,
    DS_CONTROL = 0x0400,
    DS_CENTER = 0x0800,
};

// ---- control styles ----
enum : DWORD {
    BS_PUSHBUTTON = 0x0000,
    BS_DEFPUSHBUTTON = 0x0001,
    BS_CHECKBOX = 0x0002,
    BS_AUTOCHECKBOX = 0x0003,
    BS_RADIOBUTTON = 0x0004,
    BS_AUTORADIOBUTTON = 0x0009,
    BS_TYPEMASK = 0x000F,
    SS_LEFT = 0x0000,
    SS_CENTER = 0x0001,
    SS_RIGHT = 0x0002,
    SS_ETCHEDHORZ = 0x0010,
    SS_TYPEMASK = 0x001F,
    SS_NOPREFIX = 0x0080,
    ES_LEFT = 0x0000,
    ES_MULTILINE = 0x0004,
    ES_AUTOHSCROLL = 0x0080,
};

// Window longs of a dialog: the value its procedure answers for a message,
// and the procedure.
enum : int {
    DWLP_MSGRESULT = 0,
    DWLP_DLGPROC = 8,
};

// ---- resources ----
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)

// ---- global memory ----
enum : UINT {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GHND = 0x0042,
};

// ---- dialogs ----
// The dialog's EndDialog value; -1 when the template is missing or the
// dialog cannot be created.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog: a template with WS_CHILD gives a child of parent (the
// item dialogs of the file dialogs), any other a popup owned by parent. Sent
// WM_INITDIALOG with param, shown when the template has WS_VISIBLE; null
// when the template is missing or a window cannot be made.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the button last and clears the others from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
BOOL MapDialogRect(HWND dialog, RECT* rect);
BOOL MessageBeep(UINT type);

// ---- resources ----
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);

// ---- global memory ----
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block resized, its bytes kept (the new ones zeroed with GMEM_ZEROINIT);
// null, and the block unchanged, when it cannot grow or is locked.
HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
size_t GlobalSize(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

// The window whose device context this is, or null (memory and screen DCs).
HWND WindowFromDC(HDC hdc);

// ---- for tests and host commands ----
// The innermost dialog that DialogBoxParamA is running, or null.
HWND runningDialog();
// How many MessageBeep calls were made, and the last sound asked for.
int messageBeepCount();
UINT lastMessageBeep();
// Lock count of a global memory block (0 for none or a freed one).
int globalLockCount(HGLOBAL memory);
// The layer's clipboard text, which EDIT fields copy to and paste from.
void setClipboardText(const char* text);
const char* clipboardText();
