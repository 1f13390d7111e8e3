// The common file dialog: an explorer box with Open, Cancel and the file
// name field, and the caller's item dialog inside it, driven by the script.
#include "platform/win/commdlg_api.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/win/controls.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "platform/win/win_state.h"

using namespace winlayer;

namespace {

const char kDialogClass[] = "#32770";
DWORD lastError = 0;

// The hook of each item dialog; the dialog manager calls the trampoline.
// A dialog being made takes the pending hook with its first message.
std::map<HWND, LPOFNHOOKPROC>& hooks()
{
    static auto* table = new std::map<HWND, LPOFNHOOKPROC>();
    return *table;
}
LPOFNHOOKPROC pendingHook = nullptr;

INT_PTR CALLBACK hookTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = hooks().find(dialog);
    if (it == hooks().end()) {
        if (pendingHook == nullptr)
            return 0;
        it = hooks().emplace(dialog, pendingHook).first;
        pendingHook = nullptr;
    }
    LPOFNHOOKPROC hook = it->second;
    if (message == WM_NCDESTROY)
        hooks().erase(it);
    return INT_PTR(hook(dialog, message, wParam, lParam));
}

std::vector<std::pair<std::string, std::string>> filterPairs(LPCSTR filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (filter != nullptr && *filter != 0) {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        filter += pattern.size() + 1;
        pairs.emplace_back(description, pattern);
        if (pattern.empty())
            break;
    }
    return pairs;
}

HWND makeControl(HWND parent, const char* className, const char* text, DWORD style, int id, int x, int y, int w,
                 int h)
{
    return CreateWindowExA(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
}

// Stores the chosen path into the record; FALSE when it does not fit.
BOOL deliver(OPENFILENAMEA* ofn, const std::string& path)
{
    if (path.size() + 1 > ofn->nMaxFile) {
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of("/\\");
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    ofn->nFileOffset = WORD(nameAt);
    ofn->nFileExtension = WORD(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0)
        std::snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + nameAt);
    return TRUE;
}

BOOL CALLBACK recordItem(HWND item, LPARAM lParam)
{
    char text[256];
    GetWindowTextA(item, text, sizeof text);
    reinterpret_cast<FileDialogRecord*>(lParam)->items.push_back(
        {GetDlgCtrlID(item), text, SendMessageA(item, BM_GETCHECK, 0, 0) == BST_CHECKED});
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn)
{
    lastError = 0;
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    registerDialogClasses();
    FileDialogRecord record;
    record.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : "Open";
    record.filters = filterPairs(ofn->lpstrFilter);
    record.flags = ofn->Flags;
    bool withTemplate = (ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName != nullptr;
    if (withTemplate && IS_INTRESOURCE(ofn->lpTemplateName))
        record.templateId = int(reinterpret_cast<uintptr_t>(ofn->lpTemplateName));

    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, record.title.c_str(), WS_POPUP | WS_CAPTION, 0,
                               0, 560, 360, ofn->hwndOwner, nullptr, nullptr, nullptr);
    if (box == nullptr) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    makeControl(box, "STATIC", "File name:", SS_LEFT, 0x0442, 8, 272, 80, 16);
    makeControl(box, "EDIT", ofn->lpstrFile, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kFileNameEditId, 96, 270,
                340, 20);
    makeControl(box, "BUTTON", "Open", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 448, 270, 96, 24);
    makeControl(box, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 448, 300, 96, 24);

    HWND items = nullptr;
    if (withTemplate) {
        pendingHook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
        items = CreateDialogParamA(ofn->hInstance, ofn->lpTemplateName, box,
                                   pendingHook != nullptr ? hookTrampoline : nullptr, reinterpret_cast<LPARAM>(ofn));
        pendingHook = nullptr;
        if (items == nullptr) {
            DestroyWindow(box);
            lastError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
    }

    std::string chosen;
    bool decided = false;
    while (!decided) {
        ScriptAnswer answer;
        if (!scriptTakeAnswer(&answer)) {
            std::fprintf(stderr, "%s: no file chosen\n", record.title.c_str());
            decided = true;
        } else if (answer.button == IDOK) {
            if (!answer.text.empty()) {
                chosen = answer.text;
                record.confirmed = true;
                decided = true;
            }
        } else if (answer.button == IDCANCEL) {
            decided = true;
        } else if (HWND item = items != nullptr ? GetDlgItem(items, answer.button) : nullptr) {
            SendMessageA(item, BM_CLICK, 0, 0);
        }
    }
    char text[256];
    GetDlgItemTextA(box, IDCANCEL, text, sizeof text);
    record.cancelText = text;
    if (items != nullptr)
        EnumChildWindows(items, recordItem, reinterpret_cast<LPARAM>(&record));
    DestroyWindow(box);  // the item dialog goes with it
    hooks().erase(items);

    BOOL result = FALSE;
    if (record.confirmed) {
        result = deliver(ofn, chosen);
        record.confirmed = result != FALSE;
        record.path = chosen;
    }
    state().fileDialogs.push_back(record);
    return result;
}

DWORD CommDlgExtendedError()
{
    return lastError;
}

const std::vector<FileDialogRecord>& fileDialogRecords()
{
    return state().fileDialogs;
}
