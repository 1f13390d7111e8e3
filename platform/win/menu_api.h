#pragma once
// Menus of the headless window layer, under their Win32 names.
//
// Implemented: CreateMenu, CreatePopupMenu, DestroyMenu (with its submenus),
// AppendMenuA (strings, separators, submenus, owner-drawn items whose text
// argument is kept as item data), RemoveMenu (by position or command, the
// submenu kept), GetMenuItemCount, GetMenuItemID, GetSubMenu, and
// TrackPopupMenu: a popup window (class "#32768") per open level, owner-drawn
// items measured with WM_MEASUREITEM and drawn with WM_DRAWITEM by the owner
// into the popup's own surface, the mouse (a release on an item picks it and
// is swallowed; a press outside every level dismisses) and the keys (arrows,
// Enter, Esc). With TPM_RETURNCMD the chosen id is answered and no WM_COMMAND
// is sent; without it the id is posted to the owner as WM_COMMAND.
// Left out: menu bars, accelerators and mnemonics, bitmaps in items, MF_BYPOSITION
// inserts, menu messages other than the two owner-draw ones.
//
// Scripted picks (scriptMenuPick, win_script.h) are taken by a running popup
// menu from the head of the script once nothing else waits; a popup menu with
// no pick or input waiting answers 0 at once, so that no call ever waits.

#include <string>
#include <vector>

#include "platform/win/win_types.h"

enum : UINT {
    MF_STRING = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_OWNERDRAW = 0x0100,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};

enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100,
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR item);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

// ---- for tests ----
// A popup menu as TrackPopupMenu showed it: its items depth first (level 0
// the popup's own, 1 a submenu's, ...) and the answer.
struct PopupMenuRecord {
    struct Item {
        int level;
        UINT flags;
        UINT_PTR id;       // 0 for a submenu or separator
        std::string text;  // empty for separators and owner-drawn items
    };
    std::vector<Item> items;
    POINT at{0, 0};
    HWND owner = nullptr;
    UINT_PTR answer = 0;
};
const std::vector<PopupMenuRecord>& popupMenuRecords();
// The innermost open popup window while TrackPopupMenu runs, else null.
HWND trackingMenuWindow();
// Menus made and not yet destroyed.
int liveMenuCount();
