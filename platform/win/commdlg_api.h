#pragma once
// The common file dialog of the headless window layer, under its Win32 name.
//
// Implemented: GetOpenFileNameA (explorer style) with the filter list, the
// title, an item template of the module (OFN_ENABLETEMPLATE) whose dialog
// is a child of the explorer box and whose procedure is the hook
// (OFN_ENABLEHOOK: WM_INITDIALOG with the OPENFILENAMEA record, WM_COMMAND
// of its items, WM_DESTROY), the chosen path, file title and offsets;
// CommDlgExtendedError.
// Left out for now: GetSaveFileNameA, the CDN_ notifications and the CDM_
// messages, folder browsing, multiple selection.
//
// Answers come from the script (scriptAnswer): IDOK with the path as text
// confirms it (an empty text is no answer and the next one is taken),
// IDCANCEL cancels, any other id clicks that item of the template's dialog
// and the next answer is taken. With no answer left the dialog is cancelled
// and its title written to standard error, so that no call ever waits.

#include <string>
#include <utility>
#include <vector>

#include "platform/win/win_types.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // description, NUL, pattern, NUL ... ended by a further NUL
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // from 1
    LPSTR lpstrFile;     // in: initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the chosen file's name
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

enum : DWORD {
    OFN_READONLY = 0x00000001,
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_ENABLEHOOK = 0x00000020,
    OFN_ENABLETEMPLATE = 0x00000040,
    OFN_PATHMUSTEXIST = 0x00000800,
    OFN_FILEMUSTEXIST = 0x00001000,
    OFN_EXPLORER = 0x00080000,
};

// CommDlgExtendedError codes
enum : DWORD {
    CDERR_INITIALIZATION = 0x0002,
    CDERR_FINDRESFAILURE = 0x0006,
    FNERR_BUFFERTOOSMALL = 0x3003,
};

// The explorer box's own items
enum : int {
    kFileNameEditId = 0x0480,  // edt1
};

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
// Why the last file dialog answered FALSE (0 after a plain cancel).
DWORD CommDlgExtendedError();

// ---- for tests ----
struct FileDialogRecord {
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    int templateId = 0;  // the item template's id, 0 without one
    DWORD flags = 0;
    bool confirmed = false;
    std::string path;
    std::string cancelText;  // the Cancel button's text when it was answered
    // The item dialog's controls (id, text, check state) when it was answered.
    struct Item {
        int id;
        std::string text;
        bool checked;
    };
    std::vector<Item> items;
};
// Every file dialog shown since the layer was reset, in order.
const std::vector<FileDialogRecord>& fileDialogRecords();
