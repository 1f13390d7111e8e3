// The common file dialogs: an explorer box with the folder, its file list,
// the file name field, the filter, Open (Save) and Cancel, and the caller's
// item dialog inside it, driven by the script's answers.
#include "platform/win/commdlg_api.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/win/controls.h"
#include "platform/win/dialog_api.h"
#include "platform/win/file_api.h"
#include "platform/win/kept_objects.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "platform/win/win_state.h"

using namespace winlayer;

namespace {

// Runs a file dialog to its end from queued answers. runFileDialog checks the caller's record and
// fills a FileDialog, whose run makes the box, puts the caller's item dialog in it and takes
// answers until a path is chosen, the dialog is cancelled or the queue is empty. Answers change
// the folder, selection or filter; refresh then rewrites the controls from these, and notify tells
// the hook. The outcome goes to the caller's record, to lastError and to the list in state() that
// fileDialogRecords shows.
const char kDialogClass[] = "#32770";
const int kBoxMinWidth = 560;
const int kListLines = 8;
// Negative, to stay apart from IDOK, IDCANCEL and the template's item ids, since all of them
// travel in the same button field of an answer.
const int kAnswerSelect = -1001;
const int kAnswerType = -1002;
const int kLookInTextId = 0x0444;
DWORD lastError = 0;

// The hook of each item dialog; the dialog manager calls the trampoline.
// A dialog being made takes the pending hook with its first message.
std::map<HWND, LPOFNHOOKPROC>& hooks()
{
    static std::map<HWND, LPOFNHOOKPROC>* table = nullptr;
    return keptObject(table);
}
// Set only around CreateDialogParamA: the first messages arrive before that call has returned a
// handle to file the hook under.
LPOFNHOOKPROC pendingHook = nullptr;

// Finds the hook by the dialog's handle, or binds the pending one to a handle it hasn't seen. With
// neither, 0 leaves the message to the default handling.
INT_PTR CALLBACK hookTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = hooks().find(dialog);
    if (it == hooks().end()) {
        if (pendingHook == nullptr)
            return 0;
        it = hooks().emplace(dialog, pendingHook).first;
        pendingHook = nullptr;
    }
    // Copied out first, because the entry is erased before the hook gets its WM_NCDESTROY, the
    // last message of a window.
    LPOFNHOOKPROC hook = it->second;
    if (message == WM_NCDESTROY)
        hooks().erase(it);
    return INT_PTR(hook(dialog, message, wParam, lParam));
}

// Splits the list at its NULs: "Text", NUL, "*.txt", NUL, NUL gives the one pair Text and *.txt. A
// null filter gives no pairs.
std::vector<std::pair<std::string, std::string>> filterPairs(LPCSTR filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (filter != nullptr && *filter != 0) {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        filter += pattern.size() + 1;
        pairs.emplace_back(description, pattern);
        // An empty pattern means that the closing NUL has just been read as one; going on would
        // read past the end of the caller's string.
        if (pattern.empty())
            break;
    }
    return pairs;
}

HWND makeControl(HWND parent, HFONT font, const char* className, const char* text, DWORD style, int id, int x, int y,
                 int w, int h)
{
    // For a child window the menu argument carries the control's id, by which GetDlgItem finds it
    // later.
    HWND control = CreateWindowExA(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    if (control != nullptr)
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

BOOL CALLBACK recordItem(HWND item, LPARAM lParam)
{
    char text[256];
    GetWindowTextA(item, text, sizeof text);
    // Each control is asked for its check state, whatever its class; one that doesn't answer
    // BST_CHECKED is recorded as unchecked.
    reinterpret_cast<FileDialogRecord*>(lParam)->items.push_back(
        {GetDlgCtrlID(item), text, SendMessageA(item, BM_GETCHECK, 0, 0) == BST_CHECKED});
    return TRUE;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// '/' separators, "." and "name/.." taken out; the root stays.
std::string normalPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // The bound includes the path's length, so an empty path or a trailing separator yields one
    // empty part, which is dropped.
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            // ".." takes back the part before it: "/a/./b/../c" becomes "/a/c". With nothing to
            // take back it is dropped under the root, but kept in a relative path, so "../x" stays
            // as it is.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (path.empty() || !isSeparator(path[0]))
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out = !path.empty() && isSeparator(path[0]) ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? "/" : "") + parts[i];
    // A relative path that cancels itself out, such as "a/..", becomes "." and not an empty
    // string.
    return out.empty() ? "." : out;
}

bool isFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // The failure value has all bits set, the directory bit too, so it must be ruled out before
    // the bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string fileNameOf(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// One run of a file dialog: the caller's record, the box and what it shows.
struct FileDialog {
    // The caller's record, not owned. Its nFilterIndex is the live filter choice while the dialog
    // runs, so a hook sees changes through lpOFN.
    OPENFILENAMEA* ofn = nullptr;
    FileDialogRecord record;
    HWND box = nullptr;
    // The item dialog, a child of the box; null without a template, and then notify sends nothing.
    HWND items = nullptr;
    HFONT font = nullptr;
    std::string folder;     // without a trailing separator, except the root
    std::string selection;  // the selected file's path, or empty

    std::string resolve(const std::string& name) const
    {
        if (!name.empty() && isSeparator(name[0]))
            return normalPath(name);
        // Under the root this makes "//name", which normalPath reduces to "/name".
        return normalPath(folder + "/" + name);
    }

    std::string nameField() const
    {
        char text[MAX_PATH * 2];
        GetDlgItemTextA(box, kFileNameEditId, text, sizeof text);
        return text;
    }

    void notify(UINT code)
    {
        // Recorded before the test for a hook, so the record lists the codes even when nobody
        // receives them.
        record.notifications.push_back(code);
        if (items == nullptr || !(ofn->Flags & OFN_ENABLEHOOK) || ofn->lpfnHook == nullptr)
            return;
        // A copy on the stack: the hook may read pszFile only while it handles this message, and
        // must copy what it wants to keep.
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s", selection.c_str());
        OFNOTIFYA n{};
        n.hdr.hwndFrom = box;
        n.hdr.code = code;
        n.lpOFN = ofn;
        n.pszFile = file;
        SendMessageA(items, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }

    int filterIndex() const
    {
        int n = int(record.filters.size());
        // Brings the caller's value into range: with three filters, 0 becomes 1 and 7 becomes 3. 0
        // comes back only when there are no filters.
        return n == 0 ? 0 : std::clamp(int(ofn->nFilterIndex), 1, n);
    }

    // A file matches when one of the chosen filter's ';'-separated patterns does.
    std::vector<std::string> patterns() const
    {
        std::vector<std::string> out;
        int index = filterIndex();
        // "*.txt;*.doc" gives two patterns. Without filters all files match; a filter whose
        // pattern is empty gives no patterns, so the list then shows folders only.
        std::string all = index > 0 ? record.filters[size_t(index) - 1].second : "*.*";
        size_t at = 0;
        while (at <= all.size()) {
            size_t end = all.find(';', at);
            if (end == std::string::npos)
                end = all.size();
            if (end > at)
                out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }

    // The list: sub-folders in brackets, then the files of the filter.
    void refresh()
    {
        // "Look in" names the folder, as the box's folder list would.
        std::string shown = fileNameOf(folder);
        // The root has no last part to show, so its whole path is used.
        SetDlgItemTextA(box, kFolderTextId, shown.empty() ? folder.c_str() : shown.c_str());
        int index = filterIndex();
        SetDlgItemTextA(box, kFileTypeId, index > 0 ? record.filters[size_t(index) - 1].first.c_str() : "");
        std::vector<std::string> folders;
        // A set, because a file can match several patterns of one filter and must be listed once;
        // it also sorts the names.
        std::set<std::string> files;
        WIN32_FIND_DATAA entry;
        // Folders are searched with "*" and not with the filter's patterns, so that they stay
        // listed whatever type is chosen.
        HANDLE search = FindFirstFileA((folder + "/*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = entry.cFileName;
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                    folders.push_back("[" + name + "]");
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        for (const std::string& p : patterns()) {
            search = FindFirstFileA((folder + "/" + p).c_str(), &entry);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    files.insert(entry.cFileName);
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        std::string list;
        int lines = 0;
        folders.insert(folders.end(), files.begin(), files.end());
        for (const std::string& name : folders) {
            // Tested before an entry is added, so exactly eight entries show in full, and a ninth
            // is replaced by "...".
            if (lines == kListLines) {
                list += "...";
                break;
            }
            // The selection is a normalised full path, so the name must go through resolve to
            // compare equal.
            list += (selection == resolve(name) ? "> " : "  ") + name + "\n";
            ++lines;
        }
        SetDlgItemTextA(box, kFileListId, list.c_str());
    }

    void enterFolder(const std::string& path)
    {
        folder = path;
        // Cleared before the hook hears of the new folder, so that CDM_GETFILEPATH sent from it
        // answers -1 and not a file of the folder just left.
        selection.clear();
        SetDlgItemTextA(box, kFileNameEditId, "");
        refresh();
        notify(CDN_FOLDERCHANGE);
    }

    void select(const std::string& name)
    {
        std::string path = resolve(name);
        // A folder is entered and not selected, so it brings CDN_FOLDERCHANGE without a
        // CDN_SELCHANGE.
        if (isFolder(path)) {
            enterFolder(path);
            return;
        }
        size_t cut = path.find_last_of('/');
        // A cut at 0 means a file directly under the root, whose folder is "/" and not the empty
        // string before the separator.
        std::string in = cut == 0 ? "/" : path.substr(0, cut);
        if (in != folder) {
            folder = in;
            notify(CDN_FOLDERCHANGE);
        }
        selection = path;
        SetDlgItemTextA(box, kFileNameEditId, fileNameOf(path).c_str());
        refresh();
        notify(CDN_SELCHANGE);
    }

    void chooseType(int index)
    {
        // A number outside the filters is ignored: no change and no notification.
        if (index < 1 || index > int(record.filters.size()))
            return;
        ofn->nFilterIndex = DWORD(index);
        refresh();
        notify(CDN_TYPECHANGE);
    }

    // Open (Save) pressed with the name: the path it names, or empty when
    // the dialog goes on (a folder entered, a replacement refused).
    std::string press(const std::string& typed)
    {
        if (typed.empty())
            return std::string();
        std::string path = resolve(typed);
        if (isFolder(path)) {
            enterFolder(path);
            return std::string();
        }
        std::string ext = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : "";
        // Added only when the name has no dot: with "txt", "report" becomes "report.txt" while
        // "report.old" stays. This comes before the overwrite question, which must ask about the
        // final path.
        if (fileNameOf(path).find('.') == std::string::npos && !ext.empty() && ext != "*")
            path += "." + ext;
        if (record.save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
            std::string question = fileNameOf(path) + " already exists.\nDo you want to replace it?";
            if (MessageBoxA(box, question.c_str(), record.title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
                return std::string();
        }
        return path;
    }

    // The box's own answers: the selected file's path and the folder.
    static INT_PTR CALLBACK boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != CDM_GETFILEPATH && message != CDM_GETFOLDERPATH)
            return 0;
        auto* self = reinterpret_cast<FileDialog*>(GetPropA(box, "qvFileDialog"));
        // The property is removed before the box is destroyed, so messages sent during the
        // destruction find no object and get 0.
        if (self == nullptr)
            return 0;
        std::string answer = message == CDM_GETFOLDERPATH ? self->folder : self->selection;
        LRESULT result = -1;
        if (!answer.empty()) {
            // The size counts the NUL: "/a/b.txt" answers 9, and a buffer of 8 gets nothing. A
            // caller can therefore ask with no buffer first and then allocate.
            result = LRESULT(answer.size() + 1);
            if (lParam != 0 && wParam >= answer.size() + 1)
                std::memcpy(reinterpret_cast<char*>(lParam), answer.c_str(), answer.size() + 1);
        }
        // A dialog procedure's return value only says that the message was handled; the answer
        // itself has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(box, DWLP_MSGRESULT, result);
        return TRUE;
    }

    bool makeBox();
    void layOut();
    BOOL run();
};

bool FileDialog::makeBox()
{
    box = CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, record.title.c_str(), WS_POPUP | WS_CAPTION, 0, 0,
                          kBoxMinWidth, 300, ofn->hwndOwner, nullptr, nullptr, nullptr);
    if (box == nullptr)
        return false;
    // Set before boxProc is installed, since boxProc reaches this object only through the
    // property.
    SetPropA(box, "qvFileDialog", this);
    SetWindowLongPtrA(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&FileDialog::boxProc));
    font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       NONANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    // The controls start without place or size, as both depend on the item dialog, which is made
    // later; layOut sets them.
    makeControl(box, font, "STATIC", "Look in:", SS_LEFT, kLookInTextId, 0, 0, 0, 0);
    makeControl(box, font, "STATIC", "", SS_LEFT | SS_NOPREFIX, kFolderTextId, 0, 0, 0, 0);
    makeControl(box, font, "STATIC", "", SS_LEFT | SS_NOPREFIX | WS_BORDER, kFileListId, 0, 0, 0, 0);
    makeControl(box, font, "STATIC", "File name:", SS_LEFT, kFileNameTextId, 0, 0, 0, 0);
    // Starts with the caller's text, folder included; run then replaces it with the bare name.
    makeControl(box, font, "EDIT", ofn->lpstrFile, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kFileNameEditId, 0, 0, 0,
                0);
    makeControl(box, font, "STATIC", "Files of type:", SS_LEFT, kFileTypeTextId, 0, 0, 0, 0);
    makeControl(box, font, "STATIC", "", SS_LEFT | SS_NOPREFIX | WS_BORDER, kFileTypeId, 0, 0, 0, 0);
    makeControl(box, font, "BUTTON", record.save ? "Save" : "Open", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 0, 0, 0, 0);
    makeControl(box, font, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 0, 0, 0, 0);
    return true;
}

// The item dialog on top, the box's own controls below it.
void FileDialog::layOut()
{
    int width = kBoxMinWidth, top = 8;
    if (items != nullptr) {
        RECT r;
        GetWindowRect(items, &r);
        // An item dialog 600 wide and 100 high gives a width of 616 and moves the box's controls
        // down to 106; without one they start at 8 and the width is 560.
        width = std::max(width, int(r.right - r.left) + 16);
        top = int(r.bottom - r.top) + 6;
    }
    int listHeight = kListLines * 14 + 6;
    auto place = [&](int id, int x, int y, int w, int h) {
        if (HWND item = GetDlgItem(box, id))
            SetWindowPos(item, nullptr, x, y, w, h, SWP_NOZORDER);
    };
    place(kLookInTextId, 8, top + 2, 60, 16);
    place(kFolderTextId, 72, top + 2, width - 80, 16);
    place(kFileListId, 8, top + 22, width - 16, listHeight);
    int y = top + 30 + listHeight;
    place(kFileNameTextId, 8, y + 3, 84, 16);
    place(kFileNameEditId, 96, y, width - 212, 21);
    place(IDOK, width - 104, y - 1, 96, 23);
    place(kFileTypeTextId, 8, y + 31, 84, 16);
    place(kFileTypeId, 96, y + 28, width - 212, 21);
    place(IDCANCEL, width - 104, y + 27, 96, 23);
    // Sizes the inside first, then adds frame and caption. Without an item dialog the list is 118
    // high, y is 156 and the inside 560 by 214.
    RECT frame{0, 0, width, y + 58};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
    SetWindowPos(box, nullptr, 40, 40, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
}

BOOL FileDialog::run()
{
    // A template named by text works as well, but leaves templateId at 0.
    bool withTemplate = (ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName != nullptr;
    if (withTemplate && IS_INTRESOURCE(ofn->lpTemplateName))
        record.templateId = int(reinterpret_cast<uintptr_t>(ofn->lpTemplateName));
    record.defaultExtension = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : "";

    // The folder: the one asked for, else the initial name's, else the current one.
    std::string initial = ofn->lpstrFile;
    char cwd[PATH_MAX];
    folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    if (ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != 0) {
        folder = normalPath(ofn->lpstrInitialDir);
    } else if (initial.find_first_of("/\\") != std::string::npos) {
        // "/docs/a.txt" gives the folder "/docs" and the name "a.txt". This split happens only
        // when the caller names no initial folder.
        std::string path = normalPath(initial);
        size_t cut = path.find_last_of('/');
        folder = cut == 0 ? "/" : path.substr(0, cut);
        initial = path.substr(cut + 1);
    }
    record.initialName = initial;
    if (!makeBox()) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    SetDlgItemTextA(box, kFileNameEditId, initial.c_str());
    if (withTemplate) {
        pendingHook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
        items = CreateDialogParamA(ofn->hInstance, ofn->lpTemplateName, box,
                                   pendingHook != nullptr ? hookTrampoline : nullptr, reinterpret_cast<LPARAM>(ofn));
        // Cleared whatever the outcome, so that a hook no message has claimed can't attach itself
        // to a later dialog.
        pendingHook = nullptr;
        if (items == nullptr) {
            // The box and font are released by hand on this early way out, and no record is added
            // to the list.
            DestroyWindow(box);
            DeleteObject(font);
            lastError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        ShowWindow(items, SW_SHOW);
    }
    // The order matters: the layout needs the item dialog's size, and the hook must find the
    // folder, list and filter in place when CDN_INITDONE reaches it.
    layOut();
    ShowWindow(box, SW_SHOW);
    refresh();
    notify(CDN_INITDONE);

    std::string chosen;
    bool decided = false;
    // Ends with chosen filled only after a successful press. Cancelling and running out of answers
    // both leave it empty and share the path below.
    while (!decided) {
        ScriptAnswer answer;
        if (!scriptTakeAnswer(&answer)) {
            std::fprintf(stderr, "%s: no file chosen\n", record.title.c_str());
            break;
        }
        // Tested first, because an answer with a call carries no meaningful button.
        if (answer.call) {
            try {
                answer.call(box);
            } catch (...) {
                // A call that throws ends the dialog: its window (and with it
                // the hook's, whose state lives in the caller's frame) goes
                // before the exception leaves.
                RemovePropA(box, "qvFileDialog");
                DestroyWindow(box);
                hooks().erase(items);
                DeleteObject(font);
                throw;
            }
        } else if (answer.button == kAnswerSelect) {
            select(answer.text);
        } else if (answer.button == kAnswerType) {
            chooseType(std::atoi(answer.text.c_str()));
        } else if (answer.button == IDOK) {
            // Typed text replaces the field; without text the field's present content is used,
            // such as the name a selection put there.
            if (!answer.text.empty())
                SetDlgItemTextA(box, kFileNameEditId, answer.text.c_str());
            chosen = press(nameField());
            // An empty result means that a folder was entered, a replacement refused or nothing
            // typed, so the dialog takes the next answer.
            decided = !chosen.empty();
        } else if (answer.button == IDCANCEL) {
            // An id that the template doesn't have matches no branch: the answer is used up and
            // the dialog goes on.
            decided = true;
        } else if (HWND item = items != nullptr ? GetDlgItem(items, answer.button) : nullptr) {
            char name[16];
            if (GetClassNameA(item, name, sizeof name) > 0 && std::strcmp(name, "EDIT") == 0) {
                SetWindowTextA(item, answer.text.c_str());
                // The item dialog is sent EN_CHANGE with the control's id, so its hook can react
                // to the new text as to an edit by a user.
                SendMessageA(items, WM_COMMAND, MAKEWPARAM(answer.button, EN_CHANGE), reinterpret_cast<LPARAM>(item));
            } else {
                SendMessageA(item, BM_CLICK, 0, 0);
            }
        }
    }
    // The texts and check states must be read while the windows exist, so this comes before
    // DestroyWindow.
    char text[256];
    GetDlgItemTextA(box, IDCANCEL, text, sizeof text);
    record.cancelText = text;
    if (items != nullptr)
        EnumChildWindows(items, recordItem, reinterpret_cast<LPARAM>(&record));
    record.folder = folder;
    record.filterIndex = filterIndex();
    RemovePropA(box, "qvFileDialog");
    DestroyWindow(box);  // the item dialog goes with it
    hooks().erase(items);
    DeleteObject(font);

    BOOL result = FALSE;
    if (!chosen.empty()) {
        record.path = chosen;
        // The NUL counts: a path of 259 characters needs nMaxFile to be at least 260. A path too
        // long stays in the record, but the caller's buffer is left alone and confirmed stays
        // false.
        if (chosen.size() + 1 > ofn->nMaxFile) {
            lastError = FNERR_BUFFERTOOSMALL;
        } else {
            std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
            size_t nameAt = chosen.find_last_of('/') + 1;
            size_t dot = chosen.find_last_of('.');
            ofn->nFileOffset = WORD(nameAt);
            // For "/docs/a.txt" the name starts at 6 and the extension at 8. A dot in a folder's
            // name doesn't count: "/a.b/c" has no extension, and the offset is then the path's
            // length, where the NUL stands.
            ofn->nFileExtension = WORD(dot != std::string::npos && dot >= nameAt ? dot + 1 : chosen.size());
            ofn->nFilterIndex = DWORD(record.filterIndex);
            // The title is optional and, unlike the path, is cut to fit its buffer.
            if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0)
                std::snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", chosen.c_str() + nameAt);
            result = TRUE;
        }
    }
    record.confirmed = result != FALSE;
    state().fileDialogs.push_back(record);
    return result;
}

BOOL runFileDialog(OPENFILENAMEA* ofn, bool save)
{
    lastError = 0;
    // The file buffer is required because it brings the initial name in and takes the chosen path
    // out.
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    registerDialogClasses();
    FileDialog dialog;
    dialog.ofn = ofn;
    dialog.record.save = save;
    dialog.record.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : save ? "Save As" : "Open";
    // Copied once here; later changes to the caller's filter string don't reach the running
    // dialog.
    dialog.record.filters = filterPairs(ofn->lpstrFilter);
    dialog.record.flags = ofn->Flags;
    return dialog.run();
}

void pushAnswer(ScriptAnswer answer)
{
    state().answers.push_back(std::move(answer));
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    return runFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn)
{
    return runFileDialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return lastError;
}

void scriptFileSelect(const std::string& nameOrPath)
{
    pushAnswer(ScriptAnswer{kAnswerSelect, nameOrPath, nullptr});
}

void scriptFileType(int filterIndex)
{
    // The number travels as text, the field an answer has for it, and run turns it back with atoi.
    pushAnswer(ScriptAnswer{kAnswerType, std::to_string(filterIndex), nullptr});
}

void scriptFileDialogCall(std::function<void(HWND box)> call)
{
    pushAnswer(ScriptAnswer{0, std::string(), std::move(call)});
}

const std::vector<FileDialogRecord>& fileDialogRecords()
{
    // The live list, not a copy: it grows when a later dialog ends, so references to its elements
    // shouldn't be kept across one.
    return state().fileDialogs;
}
