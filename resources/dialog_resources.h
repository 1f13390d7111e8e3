#pragma once
// Dialog templates and bitmap art of the module, entered in the resource
// table (resource_table.cpp) next to the cursors.
//
// A dialog resource's data is a DialogTemplate record (our own table form,
// not the packed Win32 layout); positions and sizes are in dialog units.
// A bitmap resource's data is the stored form: a BITMAPINFOHEADER, the
// palette, then the rows bottom-up, each padded to a multiple of 4 bytes.

#include "platform/win/win_types.h"
#include "resources/resource_table.h"

struct DialogItemTemplate {
    int id;
    const char* className;  // "BUTTON", "STATIC" or "EDIT"
    const char* text;
    DWORD style;            // WS_CHILD and WS_VISIBLE included
    int x, y, width, height;
};

struct DialogTemplate {
    DWORD style;
    const char* caption;
    const char* fontFace;  // with DS_SETFONT
    int pointSize;
    int x, y, width, height;
    int itemCount;
    const DialogItemTemplate* items;
};

// The message dialog (three buttons and a text) and the one-line prompt.
enum : int {
    kMessageDialogResource = 1000,
    kPromptDialogResource = 172,
    kMissingImageBitmap = 1080,
    // The material swatches of the MATTE and SHADOW_CATCHER styles, 50 x 50.
    kMatteSwatchBitmap = 1150,
    kShadowCatcherSwatchBitmap = 1151,
    // The start-up dialog's backdrop, 294 x 594: a title card above row 380,
    // the dialog's own 214 rows below it.
    kStartupBackdropBitmap = 1023,
    // The set-up editor's help picture, 633 x 376.
    kHelpPictureBitmap = 1077,
    // The banner of the set-up editor's offline viewer, 128 x 16.
    kOfflineBannerBitmap = 1198,
};

// Item templates of the file dialogs: the open prompt, "Locate file", the
// vector artwork open dialog and the two object export dialogs.
enum : int {
    kOpenPromptTemplate = 300,
    kLocateFileTemplate = 1081,
    kArtworkOpenTemplate = 173,
    kExportTemplate = 10810,          // quality "Best" / "Draft"
    kExportFinalTemplate = 10820,     // quality "Final" / "Preview"
    kOpenPromptText = 1004,
    kOpenSeparator = 1119,
    kSkipAllBox = 1082,
    kOpenAsLayersBox = 1005,
    kUseArtworkColorsBox = 1006,
    kDismantleGroupsBox = 1007,
    kLayerCycleBox = 1008,
    kPreviewPlaceholder = 1010,
    kMoveToCenterBox = 1018,
    kExportAllRadio = 1011,
    kExportSelectedRadio = 1012,
    kExportVisibleRadio = 1013,
    kQualityFirstRadio = 1014,
    kQualitySecondRadio = 1015,
    kBakeTransformsBox = 1016,
    kScaleField = 1017,
};

// Controls of the message dialog besides IDOK and IDCANCEL.
enum : int {
    kMessageThirdButton = 10,
    kMessageText = 11,
};

const ResourceEntry* dialogResources(int* count);
const ResourceEntry* bitmapResources(int* count);
