#pragma once
// The common file dialogs of the headless window layer, under their Win32 names.
//
// Implemented: GetOpenFileNameA and GetSaveFileNameA (explorer style): a box
// with the folder, its list of folders and of files that match the chosen
// filter, the file name field, the filter and the Open (Save) and Cancel
// buttons; the caller's item template (OFN_ENABLETEMPLATE) as a child dialog
// at the box's top whose procedure is the hook (OFN_ENABLEHOOK: WM_INITDIALOG
// with the OPENFILENAMEA record, WM_COMMAND of its items, WM_NOTIFY with
// CDN_INITDONE, CDN_SELCHANGE, CDN_FOLDERCHANGE and CDN_TYPECHANGE, WM_DESTROY);
// CDM_GETFILEPATH and CDM_GETFOLDERPATH sent to the box; the default
// extension (none for "*"), OFN_OVERWRITEPROMPT (a Yes/No message box), the
// chosen path, file title, offsets and filter index; CommDlgExtendedError.
// Left out: multiple selection, read-only boxes, OFN_FILEMUSTEXIST checks,
// custom filters, network folders.
//
// Answers come from the script's answer queue, one at a time:
//   IDOK with a name       the name (resolved against the box's folder unless
//                          absolute) is typed and Open pressed; a folder is
//                          entered and the dialog goes on; IDOK with no text
//                          presses Open on what the name field holds
//   IDCANCEL               cancels
//   scriptFileSelect       selects a file (or enters a folder) in the list
//   scriptFileType         chooses a filter (from 1)
//   scriptFileDialogCall   runs a function on the box (a snapshot, a look)
//   any other id           an item of the template: an EDIT gets the answer's
//                          text, anything else is clicked
// With no answer left the dialog is cancelled and its title written to
// standard error, so that no call ever waits. A chosen path is answered whole
// or not at all: one that does not fit the caller's buffer fails as a cancel
// with FNERR_BUFFERTOOSMALL.

#include <functional>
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

// The record a hook gets with WM_NOTIFY.
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN;
    LPSTR pszFile;
};

enum : UINT {
    CDN_INITDONE = UINT(-601),
    CDN_SELCHANGE = UINT(-602),
    CDN_FOLDERCHANGE = UINT(-603),
    CDN_TYPECHANGE = UINT(-607),
};

// Messages to the box: wParam the buffer's size, lParam the buffer; the answer
// is the size the whole text needs with its NUL (nothing is copied when it
// does not fit), or -1 when there is nothing to answer.
enum : UINT {
    CDM_GETFILEPATH = WM_USER + 101,
    CDM_GETFOLDERPATH = WM_USER + 102,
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
    kFileTypeTextId = 0x0441,  // stc2
    kFileNameTextId = 0x0442,  // stc3
    kFolderTextId = 0x0443,    // stc4
    kFileListId = 0x0460,      // lst1
    kFileTypeId = 0x0470,      // cmb1
    kFileNameEditId = 0x0480,  // edt1
};

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
// Why the last file dialog answered FALSE (0 after a plain cancel).
DWORD CommDlgExtendedError();

// ---- answers ----
void scriptFileSelect(const std::string& nameOrPath);
void scriptFileType(int filterIndex);
void scriptFileDialogCall(std::function<void(HWND box)> call);

// ---- for tests ----
struct FileDialogRecord {
    std::string title;
    bool save = false;
    std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
    int templateId = 0;  // the item template's id, 0 without one
    DWORD flags = 0;
    std::string defaultExtension;
    std::string initialName;  // the name field at the start
    std::string folder;       // the box's folder at the end
    int filterIndex = 0;      // the filter chosen at the end, from 1
    std::vector<UINT> notifications;  // CDN_ codes sent to the hook, in order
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
