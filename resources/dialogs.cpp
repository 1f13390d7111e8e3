/*
 * Builds the program's dialog boxes as constant tables and hands them out as resource entries. The
 * data is layered: an item array lists the controls, a dialog template points at that array and
 * states its length, and the final table pairs each template with a resource id. dialogResources()
 * exposes that last table, and a lookup follows the pointers back down to the items. Everything
 * has static storage, so these pointers stay valid while the binary is loaded.
 */
#include "resources/dialog_resources.h"

#include "platform/win/dialog_api.h"

namespace {

// DS_SETFONT announces that a typeface and a point size come with the template, so it belongs with
// the font fields filled in below.
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD kStatic = WS_CHILD | WS_VISIBLE | SS_LEFT;
// ES_AUTOHSCROLL lets the text run past the visible width; without it typing stops at the right
// edge.
const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The four numbers after the style are x, y, width and height in dialog units. The OK button ends
// at 165 + 50 = 215, inside the 231 units of its dialog.
const DialogItemTemplate kMessageItems[] = {
    {IDOK, "BUTTON", "OK", kDefaultButton, 165, 70, 50, 14},
    {IDCANCEL, "BUTTON", "Cancel", kButton, 92, 70, 50, 14},
    {kMessageThirdButton, "BUTTON", "Button3", kButton, 23, 70, 50, 14},
    {kMessageText, "STATIC", "", kStatic, 13, 7, 211, 52},
};

// Ids 1 and 2 are the Win32 values of IDOK and IDCANCEL, so Enter and Escape reach these buttons
// as usual.
const DialogItemTemplate kPromptItems[] = {
    {1, "BUTTON", "OK", kDefaultButton, 32, 41, 50, 14},
    {2, "BUTTON", "Cancel", kButton, 99, 41, 50, 14},
    {1004, "STATIC", "", kStatic, 7, 7, 137, 10},
    {1003, "EDIT", "", kEdit, 19, 19, 139, 12},
};

// Item dialogs of the file dialogs: children of the explorer box.
const DWORD kItemDialogStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT;
const DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

const DWORD kSeparator = WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ;
// WS_GROUP opens a radio group that runs until the next item with WS_GROUP. Checking one auto
// radio button clears the others in its group, so the first button of each set needs this style
// and the rest use kRadio.
const DWORD kRadioFirst = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
const DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
// WS_GROUP here closes the radio group before it; otherwise the check box would count as part of
// the quality buttons' group.
const DWORD kCheckBoxGroup = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;

const DialogItemTemplate kOpenPromptItems[] = {
    {kOpenPromptText, "STATIC", "", kStatic, 5, 2, 270, 10},
    {kOpenSeparator, "STATIC", "", kSeparator, 0, 15, 280, 2},
};

// Text that needs no handle of its own has id -1. The boxes step down by 13 units, and the preview
// area ends at 170 + 100 = 270 and 18 + 92 = 110, inside the 280 by 112 dialog.
const DialogItemTemplate kArtworkOpenItems[] = {
    {-1, "STATIC", "Please select a vector artwork file to open.", kStatic, 5, 2, 270, 10},
    {kOpenSeparator, "STATIC", "", kSeparator, 0, 14, 280, 2},
    {kOpenAsLayersBox, "BUTTON", "Open as Layers", kCheckBox, 5, 20, 130, 10},
    {kUseArtworkColorsBox, "BUTTON", "Use Artwork Colors", kCheckBox, 5, 33, 130, 10},
    {kDismantleGroupsBox, "BUTTON", "Dismantle Incoming Groups", kCheckBox, 5, 46, 130, 10},
    {kLayerCycleBox, "BUTTON", "Open as Layer Cycle Object", kCheckBox, 5, 59, 130, 10},
    {kMoveToCenterBox, "BUTTON", "Move Objects to Center", kCheckBox, 5, 72, 130, 10},
    {kPreviewPlaceholder, "STATIC", "", kStatic | WS_BORDER, 170, 18, 100, 92},
};

// The export templates differ only in their quality labels.
#define EXPORT_ITEMS(first, second)                                                           \
    {kOpenPromptText, "STATIC", "", kStatic, 5, 2, 270, 10},                                   \
    {-1, "STATIC", "Export:", kStatic, 5, 17, 40, 10},                                          \
    {kExportAllRadio, "BUTTON", "All Objects", kRadioFirst, 50, 16, 70, 10},                   \
    {kExportSelectedRadio, "BUTTON", "Selected Objects", kRadio, 125, 16, 75, 10},             \
    {kExportVisibleRadio, "BUTTON", "Visible Objects", kRadio, 205, 16, 70, 10},               \
    {-1, "STATIC", "Quality:", kStatic, 5, 31, 40, 10},                                         \
    {kQualityFirstRadio, "BUTTON", first, kRadioFirst, 50, 30, 70, 10},                        \
    {kQualitySecondRadio, "BUTTON", second, kRadio, 125, 30, 70, 10},                          \
    {kBakeTransformsBox, "BUTTON", "Bake Transforms", kCheckBoxGroup, 5, 45, 90, 10},          \
    {-1, "STATIC", "Scale:", kStatic, 125, 46, 30, 10},                                         \
    {kScaleField, "EDIT", "", kEdit, 160, 44, 50, 12},

// Both expansions use the same ids, so kQualityFirstRadio reads "Best" here and "Final" in the
// next table. Code handling the id has to know which template is open.
const DialogItemTemplate kExportItems[] = {EXPORT_ITEMS("Best", "Draft")};
const DialogItemTemplate kExportFinalItems[] = {EXPORT_ITEMS("Final", "Preview")};
#undef EXPORT_ITEMS

const DialogItemTemplate kLocateFileItems[] = {
    {kSkipAllBox, "BUTTON", "Skip All", kCheckBox, 5, 2, 80, 10},
};

// The item count is written by hand here and in the next three templates, so it has to change
// together with the item array.
const DialogTemplate kMessageDialog = {
    kDialogStyle, "Kestrine", "MS Sans Serif", 8, 0, 0, 231, 97, 4, kMessageItems};

const DialogTemplate kPromptDialog = {
    kDialogStyle, "Dialog", "MS Sans Serif", 8, 400, 200, 180, 66, 4, kPromptItems};

const DialogTemplate kOpenPromptDialog = {
    kItemDialogStyle, "Open", "MS Sans Serif", 8, 0, 0, 280, 18, 2, kOpenPromptItems};

const DialogTemplate kLocateFileDialog = {
    kItemDialogStyle, "Locate file", "MS Sans Serif", 8, 0, 0, 280, 14, 1, kLocateFileItems};

// Takes the array by reference so that its length is deduced at compile time; a plain pointer does
// not compile.
template <size_t N>
constexpr int countOf(const DialogItemTemplate (&)[N])
{
    return int(N);
}

const DialogTemplate kArtworkOpenDialog = {kItemDialogStyle, "Open vector artwork file", "MS Sans Serif", 8, 0, 0, 280,
                                           112, countOf(kArtworkOpenItems), kArtworkOpenItems};

const DialogTemplate kExportDialog = {
    kItemDialogStyle, "Open", "MS Sans Serif", 8, 0, 0, 280, 60, countOf(kExportItems), kExportItems};

const DialogTemplate kExportFinalDialog = {
    kItemDialogStyle, "Open", "MS Sans Serif", 8, 0, 0, 280, 60, countOf(kExportFinalItems), kExportFinalItems};

// The size covers the DialogTemplate record alone, not the items or strings it points to. Ids have
// to be unique, because a lookup stops at the first match.
const ResourceEntry kDialogs[] = {
    {kResourceDialog, kMessageDialogResource, &kMessageDialog, uint32_t(sizeof kMessageDialog)},
    {kResourceDialog, kPromptDialogResource, &kPromptDialog, uint32_t(sizeof kPromptDialog)},
    {kResourceDialog, kOpenPromptTemplate, &kOpenPromptDialog, uint32_t(sizeof kOpenPromptDialog)},
    {kResourceDialog, kLocateFileTemplate, &kLocateFileDialog, uint32_t(sizeof kLocateFileDialog)},
    {kResourceDialog, kArtworkOpenTemplate, &kArtworkOpenDialog, uint32_t(sizeof kArtworkOpenDialog)},
    {kResourceDialog, kExportTemplate, &kExportDialog, uint32_t(sizeof kExportDialog)},
    {kResourceDialog, kExportFinalTemplate, &kExportFinalDialog, uint32_t(sizeof kExportFinalDialog)},
};

}  // namespace

// The count is written unconditionally, so the pointer must not be null. The caller does not own
// the returned table.
const ResourceEntry* dialogResources(int* count)
{
    *count = int(sizeof(kDialogs) / sizeof(kDialogs[0]));
    return kDialogs;
}
