/*
 * Wraps the Windows open, save, locate and export dialogs and a folder search around one path,
 * kept in three buffers: path_ whole, folder_ with its trailing separator, and fileName_.
 * splitPath fills the parts from the whole and joinPath builds the whole from the parts, so code
 * that changes one side must bring the other into line. The dialogs all run through runDialog and
 * differ by template, hook and hook data; a cancel there empties the object through clear(). A
 * search needs findFirst and then findNext for each entry, the first one included, and each entry
 * replaces the current path.
 */
#include "ui/file_helper.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/c_locale.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/dialog_api.h"
#include "platform/win/module_handle.h"
#include "platform/win/win_api.h"
#include "resources/dialog_resources.h"

namespace {

// A row's position is the type number callers pass, so a row put in the middle renumbers those
// after it. A pattern may list several parts separated by ';'.
struct FileTypeRow {
    const char* description;
    const char* pattern;
};

// The file types of the open, save and locate dialogs, by index.
const FileTypeRow kFileTypes[qvFileHelper::kTypeCount] = {
    {"Vector Artwork Files (*.ai)", "*.ai"},
    {"Images (*.tga)", "*.tga"},
    {"PICT (*.pic)", "*.pic"},
    {"Targa (*.tga)", "*.tga"},
    {"JPEG (*.jpg)", "*.jpg"},
    {"Bitmap (*.bmp)", "*.bmp"},
    {"Kestrine Material Library (*.qvm)", "*.qvm"},
    {"Kestrine Object Style Library (*.qvs)", "*.qvs"},
    {"Kestrine Light Library (*.qvl)", "*.qvl"},
    {"Kestrine Lighting Styling Library (*.qvi)", "*.qvi"},
    {"Kestrine Project (*.qvp)", "*.qvp"},
    {"Kestrine Velquist Project (*.qva)", "*.qva"},
    {"FACT (*.fac)", "*.fac"},
    {"Model Scenes (*.c4d)", "*.c4d"},
    {"OBJ (*.obj)", "*.obj"},
    {"DXF (*.dxf)", "*.dxf"},
    {"LWO (*.lwo)", "*.lwo"},
    {"3DS (*.3ds)", "*.3ds"},
    {"Kestrine Objects (*.qvo)", "*.qvo"},
    {"Font files", "*.ttf;*.pfb;*.pfa"},
    {"Text files", "*.txt"},
    {"Movie files (*.mov)", "*.mov"},
    {"Avi files (*.avi)", "*.avi"},
    {"PDF files", "*.pdf"},
    {"Layered Images (*.psd)", "*.psd"},
    {"All files", "*.*"},
};

// Positions count from 1, as the dialog's filter index does, and are not the type codes: OBJ is at
// position 2 with code 3.
struct ExportRow {
    const char* description;
    const char* pattern;
    int32_t typeCode;
};

// The export dialog's filters, positions 1 to 7.
const ExportRow kExportRows[qvFileHelper::kExportRowCount] = {
    {"Kestrine Objects (*.qvo)", "*.qvo", 0},  {"OBJ Models (*.obj)", "*.obj", 3},
    {"3DS Models (*.3ds)", "*.3ds", 6},        {"LWO Models (*.lwo)", "*.lwo", 5},
    {"FACT Models (*.fac)", "*.fac", 1},       {"Model Scenes (*.c4d)", "*.c4d", 2},
    {"DXF Models (*.dxf)", "*.dxf", 4},
};

// Cuts at kPathSize - 1 characters and terminates the result; null gives an empty string. out must
// hold kPathSize characters and must not overlap text.
void copyBounded(char* out, const char* text)
{
    std::snprintf(out, qvFileHelper::kPathSize, "%s", text != nullptr ? text : "");
}

// A filter is pairs of strings, each ended by a zero, with one more zero after the last pair,
// which the callers add.
void appendFilter(std::string& filter, const char* description, const char* pattern)
{
    filter.append(description).push_back('\0');
    filter.append(pattern).push_back('\0');
}

std::string filterOf(int32_t count, const int32_t* types)
{
    std::string filter;
    for (int32_t i = 0; i < count; ++i)
        if (types[i] >= 0 && types[i] < qvFileHelper::kTypeCount)
            appendFilter(filter, kFileTypes[types[i]].description, kFileTypes[types[i]].pattern);
    filter.push_back('\0');
    return filter;
}

// A pattern's extension: after its "*.", up to a further pattern.
std::string extensionOf(const char* pattern)
{
    // "*.ttf;*.pfb;*.pfa" gives "ttf", and "*.*" gives "*".
    std::string p = pattern;
    if (p.compare(0, 2, "*.") == 0)
        p.erase(0, 2);
    return p.substr(0, p.find(';'));
}

// The open and save dialogs' hook: the prompt goes above the file list.
UINT_PTR CALLBACK promptHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        SetDlgItemTextA(dialog, kOpenPromptText, reinterpret_cast<const char*>(ofn->lCustData));
    }
    return 0;
}

const char kHookDataProperty[] = "qvFileHookData";

// The locate dialog's hook: Cancel reads "Skip", and the "Skip All" box
// mirrors the caller's skip state.
UINT_PTR CALLBACK locateHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* skip = reinterpret_cast<int32_t*>(ofn->lCustData);
        // Later messages do not carry the OPENFILENAMEA, so the pointer is kept as a window
        // property; exportHook does the same with its ExportChoice.
        SetPropA(dialog, kHookDataProperty, skip);
        // The hook's window is a child holding the template's controls; Cancel belongs to the file
        // dialog, its parent.
        SetDlgItemTextA(GetParent(dialog), IDCANCEL, "Skip");
        CheckDlgButton(dialog, kSkipAllBox, *skip ? BST_CHECKED : BST_UNCHECKED);
    } else if (message == WM_COMMAND && LOWORD(wParam) == kSkipAllBox && HIWORD(wParam) == BN_CLICKED) {
        // Written on each click, so the caller's state changes even when the dialog is then
        // cancelled.
        if (auto* skip = static_cast<int32_t*>(GetPropA(dialog, kHookDataProperty)))
            *skip = IsDlgButtonChecked(dialog, kSkipAllBox) == BST_CHECKED ? 1 : 0;
    } else if (message == WM_DESTROY) {
        RemovePropA(dialog, kHookDataProperty);
    }
    return 0;
}

// What the export dialog edits.
struct ExportChoice {
    const char* prompt;
    // 0 to 2, the distance of the chosen button from kExportAllRadio, so the radio ids must stay
    // consecutive.
    int32_t scope;
    int32_t quality;
    bool bake;
    double scale;  // as a factor
};

// The filter index counts from 1, so 1 is the first row of kExportRows; that row must stay first
// for this test to hold.
void enableQualityControls(HWND dialog, const OPENFILENAMEA* ofn)
{
    // The engine's own objects have no quality, scale or baking.
    BOOL on = ofn->nFilterIndex != 1 ? TRUE : FALSE;
    for (int id : {kQualityFirstRadio, kQualitySecondRadio, kScaleField, kBakeTransformsBox})
        EnableWindow(GetDlgItem(dialog, id), on);
}

UINT_PTR CALLBACK exportHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* choice = reinterpret_cast<ExportChoice*>(ofn->lCustData);
        SetPropA(dialog, kHookDataProperty, choice);
        SetDlgItemTextA(dialog, kOpenPromptText, choice->prompt);
        CheckRadioButton(dialog, kExportAllRadio, kExportVisibleRadio,
                         kExportAllRadio + (choice->scope >= 0 && choice->scope <= 2 ? choice->scope : 0));
        CheckRadioButton(dialog, kQualityFirstRadio, kQualitySecondRadio,
                         choice->quality == 1 ? kQualitySecondRadio : kQualityFirstRadio);
        CheckDlgButton(dialog, kBakeTransformsBox, choice->bake ? BST_CHECKED : BST_UNCHECKED);
        char scale[64];
        // Shown as a percentage: 1.0 appears as 100.000. The C locale fixes the decimal point
        // whatever the user's settings are.
        formatInCLocale(scale, sizeof scale, "%.3f", choice->scale * 100.0);
        SetDlgItemTextA(dialog, kScaleField, scale);
        return 0;
    }
    auto* choice = static_cast<ExportChoice*>(GetPropA(dialog, kHookDataProperty));
    if (choice == nullptr)
        return 0;
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id >= kExportAllRadio && id <= kExportVisibleRadio) {
            CheckRadioButton(dialog, kExportAllRadio, kExportVisibleRadio, id);
            choice->scope = id - kExportAllRadio;
        } else if (id == kQualityFirstRadio || id == kQualitySecondRadio) {
            CheckRadioButton(dialog, kQualityFirstRadio, kQualitySecondRadio, id);
            choice->quality = id - kQualityFirstRadio;
        } else if (id == kBakeTransformsBox) {
            choice->bake = IsDlgButtonChecked(dialog, kBakeTransformsBox) == BST_CHECKED;
        } else if (id == kScaleField) {
            char text[64];
            GetDlgItemTextA(dialog, kScaleField, text, sizeof text);
            // Read on any notification from the field, so the factor follows the typing: 50 gives
            // 0.5.
            choice->scale = parseDouble(text, nullptr) * 0.01;
        }
    } else if (message == WM_NOTIFY) {
        auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        // CDN_INITDONE sets the controls for the filter shown at the start, CDN_TYPECHANGE for
        // each later choice.
        if (note->hdr.code == CDN_TYPECHANGE || note->hdr.code == CDN_INITDONE)
            enableQualityControls(dialog, note->lpOFN);
    } else if (message == WM_DESTROY) {
        RemovePropA(dialog, kHookDataProperty);
    }
    return 0;
}

}  // namespace

const char* qvFileHelper::typeDescription(int32_t type)
{
    return type >= 0 && type < kTypeCount ? kFileTypes[type].description : nullptr;
}

const char* qvFileHelper::typePattern(int32_t type)
{
    return type >= 0 && type < kTypeCount ? kFileTypes[type].pattern : nullptr;
}

const char* qvFileHelper::exportDescription(int32_t position)
{
    return position >= 1 && position <= kExportRowCount ? kExportRows[position - 1].description : nullptr;
}

const char* qvFileHelper::exportPattern(int32_t position)
{
    return position >= 1 && position <= kExportRowCount ? kExportRows[position - 1].pattern : nullptr;
}

// -1 marks a position outside the table; 0 could not, being the code of the first row.
int32_t qvFileHelper::exportTypeCode(int32_t position)
{
    return position >= 1 && position <= kExportRowCount ? kExportRows[position - 1].typeCode : -1;
}

qvFileHelper::qvFileHelper()
{
    clear();
}

qvFileHelper::qvFileHelper(bool startFromModule)
{
    clear();
    if (!startFromModule)
        return;
    // A path that does not fit is no path at all.
    DWORD n = GetModuleFileNameA(ownModuleHandle(), path_, kPathSize);
    // GetModuleFileNameA answers 0 on failure and the buffer size when it had to cut the path.
    if (n == 0 || n >= DWORD(kPathSize)) {
        path_[0] = 0;
        return;
    }
    splitPath();
}

qvFileHelper::qvFileHelper(const char* path)
{
    clear();
    copyBounded(path_, path);
    splitPath();
}

qvFileHelper::~qvFileHelper()
{
    endFind();
}

void qvFileHelper::clear()
{
    path_[0] = 0;
    fileName_[0] = 0;
    folder_[0] = 0;
    endFind();
}

// May be called with no search open and more than once. Resetting firstEntryReturned_ makes the
// next search begin with its first entry.
void qvFileHelper::endFind()
{
    if (search_ != nullptr && search_ != INVALID_HANDLE_VALUE)
        FindClose(search_);
    search_ = nullptr;
    firstEntryReturned_ = false;
}

// Cuts after the last separator of either kind: C:\work/a.tga gives the folder C:\work/ and the
// name a.tga. Without a separator folder_ and fileName_ stay as they were, so a caller that reuses
// the object empties them first, as takeChosen does.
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

// An empty folder becomes "/". When the buffer has no room left, nothing is added.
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

// With folder_ "C:/a" and the name "b" the folder becomes "C:/a/b/". The new text is built in a
// string of its own because copyBounded must not read from the buffer it writes.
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

// True for folders as well as files.
bool qvFileHelper::exists() const
{
    return GetFileAttributesA(path_) != INVALID_FILE_ATTRIBUTES;
}

// Writes nothing for the other types, so the caller must set the buffer beforehand, as findFirst
// does with an empty string.
void qvFileHelper::defaultExtension(int32_t type, char* buffer)
{
    const char* ext = type == 0 ? ".ai" : type == 1 ? ".bmp" : type == kAllFiles ? ".*" : nullptr;
    if (ext != nullptr)
        std::strcpy(buffer, ext);
}

bool qvFileHelper::findFirst(int32_t type)
{
    endFind();
    if (type < 0 || type >= kTypeCount)
        return false;
    ensureFolderSeparator();
    // A type without a default extension is searched by its own pattern.
    char ext[32] = "";
    defaultExtension(type, ext);
    // Type 0 searches "*.ai" by its default extension; type 19, the font files, has none and
    // searches by the first part of its pattern, "*.ttf".
    std::string pattern = ext[0] != 0 ? std::string("*") + ext : "*." + extensionOf(kFileTypes[type].pattern);
    // The call already reads the first entry into searchData_; the first findNext hands it out,
    // and until then fileName_ is unchanged.
    HANDLE found = FindFirstFileA((std::string(folder_) + pattern).c_str(), &searchData_);
    if (found == INVALID_HANDLE_VALUE)
        return false;
    search_ = found;
    return true;
}

// Answers false without a search, and closes the search at its end, so further calls stay false.
// Entries are not filtered by attribute: subfolders that match the pattern come back too.
bool qvFileHelper::findNext()
{
    if (search_ == nullptr)
        return false;
    if (!firstEntryReturned_) {
        firstEntryReturned_ = true;
    } else if (!FindNextFileA(search_, &searchData_)) {
        endFind();
        return false;
    }
    copyBounded(fileName_, searchData_.cFileName);
    joinPath();
    return true;
}

// The two parts are emptied first because splitPath leaves them alone when the path has no
// separator; the whole path then serves as the name.
void qvFileHelper::takeChosen(const char* chosen)
{
    copyBounded(path_, chosen);
    fileName_[0] = 0;
    folder_[0] = 0;
    splitPath();
    if (fileName_[0] == 0)
        copyBounded(fileName_, path_);
}

// hook and hookData belong together, since each hook casts lCustData back to its own type. title,
// initialName, defaultExt and filterIndex may be null, and a null owner means the window in front.
bool qvFileHelper::runDialog(bool save, const std::string& filter, const char* title, int templateId, void* hook,
                             void* hookData, const char* initialName, const char* defaultExt, uint32_t* filterIndex,
                             HWND owner)
{
    char file[kPathSize];
    copyBounded(file, initialName);
    char fileTitle[kPathSize] = "";
    char titleBuffer[kPathSize];
    copyBounded(titleBuffer, title);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner != nullptr ? owner : GetForegroundWindow();
    ofn.hInstance = ownModuleHandle();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = filterIndex != nullptr ? *filterIndex : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kPathSize;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = kPathSize;
    ofn.lpstrTitle = title != nullptr ? titleBuffer : nullptr;
    ofn.lpstrDefExt = defaultExt;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    if (save)
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    ofn.lCustData = reinterpret_cast<LPARAM>(hookData);
    ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(hook);
    ofn.lpTemplateName = MAKEINTRESOURCEA(templateId);
    BOOL confirmed = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (filterIndex != nullptr)
        *filterIndex = ofn.nFilterIndex;
    // A failed dialog counts as a cancel. The earlier path is lost, so a caller that still needs
    // it copies it beforehand.
    if (!confirmed) {
        clear();
        return false;
    }
    takeChosen(file);
    return true;
}

bool qvFileHelper::openFile(int32_t count, const int32_t* types, const char* prompt)
{
    // With no types there is nothing to ask: true is answered without a dialog and the path stays
    // as it was.
    if (count <= 0)
        return true;
    return runDialog(false, filterOf(count, types), nullptr, kOpenPromptTemplate, reinterpret_cast<void*>(promptHook),
                     const_cast<char*>(prompt != nullptr ? prompt : ""), nullptr, nullptr, nullptr);
}

bool qvFileHelper::chooseFile(int32_t count, const int32_t* types, const char* prompt)
{
    return openFile(count, types, prompt);
}

bool qvFileHelper::locateFile(int32_t count, const int32_t* types, int32_t* skipAll, const char* prompt)
{
    // locateHook reads through the pointer without a null test when the dialog opens, so a caller
    // that passes none gets this local one.
    int32_t ignored = 0;
    return runDialog(false, filterOf(count, types), prompt, kLocateFileTemplate, reinterpret_cast<void*>(locateHook),
                     skipAll != nullptr ? skipAll : &ignored, nullptr, nullptr, nullptr);
}

bool qvFileHelper::saveFile(int32_t count, const int32_t* types, const char* prompt, const char* initialName,
                            int32_t* chosenType, int32_t* position)
{
    // The default extension is the last type's: types 3 and 5 give "bmp".
    std::string ext = count > 0 && typePattern(types[count - 1]) != nullptr ? extensionOf(typePattern(types[count - 1]))
                                                                             : std::string();
    // position counts from 0 and the dialog from 1: a 2 goes in as 3 and, if the user keeps that
    // filter, comes back as 2.
    uint32_t index = position != nullptr ? uint32_t(*position + 1) : 0;
    bool confirmed = runDialog(true, filterOf(count, types), nullptr, kOpenPromptTemplate,
                               reinterpret_cast<void*>(promptHook), const_cast<char*>(prompt != nullptr ? prompt : ""),
                               initialName, ext.c_str(), &index);
    int32_t first = count > 0 ? types[0] : -1;
    // After a cancel the outputs are still set: the first type, or -1 with no types, and position
    // 0.
    if (!confirmed) {
        if (chosenType != nullptr)
            *chosenType = first;
        if (position != nullptr)
            *position = 0;
        return false;
    }
    if (chosenType != nullptr)
        *chosenType = index >= 1 && int32_t(index) <= count ? types[index - 1] : first;
    if (position != nullptr)
        *position = index >= 1 ? int32_t(index) - 1 : 0;
    return true;
}

bool qvFileHelper::exportDialog(const char* prompt, int32_t currentTypeCode, int32_t* scope, int32_t* quality,
                                bool* bake, double* scale, bool qualityLabels)
{
    std::string filter;
    uint32_t index = 0;
    for (int32_t i = 0; i < kExportRowCount; ++i) {
        appendFilter(filter, kExportRows[i].description, kExportRows[i].pattern);
        // The first row with the caller's type code is preselected: code 6 is found at i = 2, so
        // the index is 3. An unknown code leaves 0.
        if (index == 0 && kExportRows[i].typeCode == currentTypeCode)
            index = uint32_t(i + 1);
    }
    filter.push_back('\0');
    // The hook edits this copy; the caller's values change only after a confirmed dialog whose
    // path fits.
    ExportChoice choice{prompt != nullptr ? prompt : "", scope != nullptr ? *scope : 0,
                        quality != nullptr ? *quality : 0, bake != nullptr && *bake,
                        scale != nullptr ? *scale : 1.0};
    if (!runDialog(true, filter, nullptr, qualityLabels ? kExportTemplate : kExportFinalTemplate,
                   reinterpret_cast<void*>(exportHook), &choice, "Untitled", "tga", &index))
        return false;
    // The chosen name takes the chosen row's extension.
    int32_t row = index >= 1 && index <= uint32_t(kExportRowCount) ? int32_t(index) : 1;
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    // The extension the dialog answered is dropped: C:\out\ship.tga with the OBJ row becomes
    // C:\out\ship.obj. The row itself is not handed back, so the extension in path_ tells which
    // format was chosen.
    _splitpath(path_, drive, dir, name, ext);
    std::string folder = std::string(drive) + dir;
    std::string file = std::string(name) + "." + extensionOf(kExportRows[row - 1].pattern);
    if (folder.size() + file.size() + 1 > size_t(kPathSize)) {
        clear();  // a path that does not fit is answered as a cancel, never cut
        return false;
    }
    copyBounded(folder_, folder.c_str());
    copyBounded(fileName_, file.c_str());
    copyBounded(path_, (folder + file).c_str());
    if (scope != nullptr)
        *scope = choice.scope;
    if (quality != nullptr)
        *quality = choice.quality;
    if (bake != nullptr)
        *bake = choice.bake;
    if (scale != nullptr)
        *scale = choice.scale;
    return true;
}
