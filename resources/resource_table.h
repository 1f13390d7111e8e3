#pragma once
// The binary's own resources (cursors, icons, bitmaps, dialog templates, the
// string table), compiled in as tables and looked up by module and id the way
// the Win32 resource calls do. The module is the binary that holds the tables.

#include <cstdint>

#include "platform/win/win_types.h"

// Resource kinds, numbered as the Win32 RT_ values.
enum : int {
    kResourceCursor = 1,
    kResourceBitmap = 2,
    kResourceIcon = 3,
    kResourceMenu = 4,
    kResourceDialog = 5,
    kResourceString = 6,
};

struct ResourceEntry {
    int type;
    int id;
    const void* data;  // kind-specific record, see below
    uint32_t size;     // bytes at data
};

// Cursor and icon art: one character per pixel, '#' black, '.' white,
// ' ' transparent; colour letters for icons (see cursors.cpp).
struct PixelArt {
    int width;
    int height;
    int hotX;
    int hotY;
    const char* const* rows;
};

// The module whose tables these are (the binary this code is linked into).
HMODULE resourceModule();
// The entry of that kind and id in the module, or null.
const ResourceEntry* findResourceEntry(HMODULE module, int type, int id);

// Adds an entry at run time (tools and tests); the data must outlive its use.
void addResourceEntry(const ResourceEntry& entry);

// The kinds' own tables, joined by findResourceEntry.
const ResourceEntry* cursorResources(int* count);

// The system arrow cursor's art (not a module resource).
extern const PixelArt kArrowCursorArt;
