#include "resources/dialog_resources.h"

#include "platform/win/dialog_api.h"

namespace {

const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kDefaultButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD kStatic = WS_CHILD | WS_VISIBLE | SS_LEFT;
const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

const DialogItemTemplate kMessageItems[] = {
    {IDOK, "BUTTON", "OK", kDefaultButton, 165, 70, 50, 14},
    {IDCANCEL, "BUTTON", "Cancel", kButton, 92, 70, 50, 14},
    {kMessageThirdButton, "BUTTON", "Button3", kButton, 23, 70, 50, 14},
    {kMessageText, "STATIC", "", kStatic, 13, 7, 211, 52},
};

const DialogItemTemplate kPromptItems[] = {
    {1, "BUTTON", "OK", kDefaultButton, 32, 41, 50, 14},
    {2, "BUTTON", "Cancel", kButton, 99, 41, 50, 14},
    {1004, "STATIC", "", kStatic, 7, 7, 137, 10},
    {1003, "EDIT", "", kEdit, 19, 19, 139, 12},
};

// Item dialogs of the file dialogs: children of the explorer box.
const DWORD kItemDialogStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT;
const DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

const DialogItemTemplate kOpenPromptItems[] = {
    {kOpenPromptText, "STATIC", "", kStatic, 5, 2, 270, 10},
    {kOpenSeparator, "STATIC", "", kStatic, 0, 15, 280, 1},
};

const DialogItemTemplate kLocateFileItems[] = {
    {kSkipAllBox, "BUTTON", "Skip All", kCheckBox, 5, 2, 80, 10},
};

const DialogTemplate kMessageDialog = {
    kDialogStyle, "Kestrine", "MS Sans Serif", 8, 0, 0, 231, 97, 4, kMessageItems};

const DialogTemplate kPromptDialog = {
    kDialogStyle, "Dialog", "MS Sans Serif", 8, 400, 200, 180, 66, 4, kPromptItems};

const DialogTemplate kOpenPromptDialog = {
    kItemDialogStyle, "Open", "MS Sans Serif", 8, 0, 0, 280, 18, 2, kOpenPromptItems};

const DialogTemplate kLocateFileDialog = {
    kItemDialogStyle, "Locate file", "MS Sans Serif", 8, 0, 0, 280, 14, 1, kLocateFileItems};

const ResourceEntry kDialogs[] = {
    {kResourceDialog, kMessageDialogResource, &kMessageDialog, uint32_t(sizeof kMessageDialog)},
    {kResourceDialog, kPromptDialogResource, &kPromptDialog, uint32_t(sizeof kPromptDialog)},
    {kResourceDialog, kOpenPromptTemplate, &kOpenPromptDialog, uint32_t(sizeof kOpenPromptDialog)},
    {kResourceDialog, kLocateFileTemplate, &kLocateFileDialog, uint32_t(sizeof kLocateFileDialog)},
};

}  // namespace

const ResourceEntry* dialogResources(int* count)
{
    *count = int(sizeof(kDialogs) / sizeof(kDialogs[0]));
    return kDialogs;
}
