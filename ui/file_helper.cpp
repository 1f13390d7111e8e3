#include "ui/file_helper.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "foundation/system_utils.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "resources/dialog_resources.h"

namespace {

struct FileTypeRow {
    int32_t type;
    const char* description;
    const char* pattern;
};

// The rows the document's dialogs list; the other types join with the
// dialogs that use them.
const FileTypeRow kFileTypes[] = {
    {qvFileHelper::kTargaFiles, "Targa (*.tga)", "*.tga"},
    {qvFileHelper::kJpegFiles, "JPEG (*.jpg)", "*.jpg"},
    {qvFileHelper::kProjectFiles, "Kestrine Project (*.qvp)", "*.qvp"},
    {qvFileHelper::kAllFiles, "All files", "*.*"},
};

// description, NUL, pattern, NUL for each known type; a further NUL ends it.
std::string filterOf(int32_t count, const int32_t* types)
{
    std::string filter;
    for (int32_t i = 0; i < count; ++i)
        for (const FileTypeRow& row : kFileTypes)
            if (row.type == types[i]) {
                filter.append(row.description).push_back('\0');
                filter.append(row.pattern).push_back('\0');
            }
    filter.push_back('\0');
    return filter;
}

void copyBounded(char* out, const char* text)
{
    std::snprintf(out, qvFileHelper::kPathSize, "%s", text != nullptr ? text : "");
}

const char kSkipStateProperty[] = "qvSkipAll";

// The open dialog's hook: the prompt goes above the file list.
UINT_PTR CALLBACK openHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        SetDlgItemTextA(dialog, kOpenPromptText, reinterpret_cast<const char*>(ofn->lCustData));
    }
    return 0;
}

// The locate dialog's hook: Cancel reads "Skip", and the "Skip All" box
// mirrors the caller's skip state.
UINT_PTR CALLBACK locateHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* skip = reinterpret_cast<int32_t*>(ofn->lCustData);
        SetPropA(dialog, kSkipStateProperty, skip);
        SetDlgItemTextA(GetParent(dialog), IDCANCEL, "Skip");
        SendDlgItemMessageA(dialog, kSkipAllBox, BM_SETCHECK, *skip ? BST_CHECKED : BST_UNCHECKED, 0);
    } else if (message == WM_COMMAND && LOWORD(wParam) == kSkipAllBox && HIWORD(wParam) == BN_CLICKED) {
        if (auto* skip = static_cast<int32_t*>(GetPropA(dialog, kSkipStateProperty)))
            *skip = SendDlgItemMessageA(dialog, kSkipAllBox, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    } else if (message == WM_DESTROY) {
        RemovePropA(dialog, kSkipStateProperty);
    }
    return 0;
}

}  // namespace

qvFileHelper::qvFileHelper()
{
    clear();
}

qvFileHelper::qvFileHelper(const char* path)
{
    clear();
    copyBounded(path_, path);
    splitPath();
}

qvFileHelper::~qvFileHelper() {}

void qvFileHelper::clear()
{
    path_[0] = 0;
    fileName_[0] = 0;
    folder_[0] = 0;
}

void qvFileHelper::splitPath()
{
    const char* slash = std::strrchr(path_, '/');
    const char* back = std::strrchr(path_, '\\');
    if (back != nullptr && (slash == nullptr || back > slash))
        slash = back;
    if (slash == nullptr)
        return;
    size_t n = size_t(slash - path_) + 1;
    std::memcpy(folder_, path_, n);
    folder_[n] = 0;
    copyBounded(fileName_, slash + 1);
}

void qvFileHelper::ensureFolderSeparator()
{
    size_t n = std::strlen(folder_);
    if ((n == 0 || (folder_[n - 1] != '/' && folder_[n - 1] != '\\')) && n + 1 < size_t(kPathSize)) {
        folder_[n] = '/';
        folder_[n + 1] = 0;
    }
}

void qvFileHelper::joinPath()
{
    ensureFolderSeparator();
    copyBounded(path_, (std::string(folder_) + fileName_).c_str());
}

void qvFileHelper::appendFolder(const char* name)
{
    ensureFolderSeparator();
    std::string folder = std::string(folder_) + (name != nullptr ? name : "") + "/";
    copyBounded(folder_, folder.c_str());
    joinPath();
}

void qvFileHelper::setFileName(const char* name)
{
    copyBounded(fileName_, name);
    joinPath();
}

bool qvFileHelper::exists() const
{
    struct stat info;
    return path_[0] != 0 && stat(path_, &info) == 0;
}

void qvFileHelper::takeChosen(const char* chosen)
{
    copyBounded(path_, chosen);
    fileName_[0] = 0;
    folder_[0] = 0;
    splitPath();
    if (fileName_[0] == 0)
        copyBounded(fileName_, path_);
}

bool qvFileHelper::runOpenDialog(int32_t count, const int32_t* types, const char* title, int templateId,
                                 void* hookData, bool locate)
{
    std::string filter = filterOf(count, types);
    char file[kPathSize] = "";
    char fileTitle[kPathSize] = "";
    char titleBuffer[kPathSize];
    copyBounded(titleBuffer, title);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetForegroundWindow();
    ofn.hInstance = ownModuleHandle();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kPathSize;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = kPathSize;
    ofn.lpstrTitle = title != nullptr ? titleBuffer : nullptr;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    ofn.lCustData = reinterpret_cast<LPARAM>(hookData);
    ofn.lpfnHook = locate ? locateHook : openHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(templateId);
    if (!GetOpenFileNameA(&ofn)) {
        clear();
        return false;
    }
    takeChosen(file);
    return true;
}

bool qvFileHelper::openFile(int32_t count, const int32_t* types, const char* prompt)
{
    if (count <= 0)
        return true;
    return runOpenDialog(count, types, nullptr, kOpenPromptTemplate, const_cast<char*>(prompt ? prompt : ""),
                         false);
}

bool qvFileHelper::chooseFile(int32_t count, const int32_t* types, const char* prompt)
{
    return openFile(count, types, prompt);
}

bool qvFileHelper::locateFile(int32_t count, const int32_t* types, int32_t* skipAll, const char* prompt)
{
    int32_t ignored = 0;
    return runOpenDialog(count, types, prompt, kLocateFileTemplate, skipAll ? skipAll : &ignored, true);
}
