// Cursors and icons: the module's cursor and icon resources and the system
// arrow, each loaded once per id; SetCursor only records the current cursor.
#include "platform/win/win_state.h"
#include "resources/resource_table.h"

namespace winlayer {

namespace {

constexpr uintptr_t kFirstCursor = 0x20;

HCURSOR cursorHandle(int key)
{
    auto& cursors = state().cursors;
    for (auto& c : cursors)
        if (c.first == key)
            return c.second;
    HCURSOR handle = reinterpret_cast<HCURSOR>(kFirstCursor + cursors.size());
    cursors.emplace_back(key, handle);
    return handle;
}

// Resource ids of the module are kept apart from system ids by a high bit.
constexpr int kSystemKey = 0x10000;

HCURSOR loadImage(HINSTANCE instance, LPCSTR name, int type)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    int id = int(reinterpret_cast<uintptr_t>(name));
    if (instance == nullptr) {
        if (type == kResourceCursor && id >= 32512 && id <= 32515)
            return cursorHandle(kSystemKey | id);
        if (type == kResourceIcon && id == 32512)
            return cursorHandle(kSystemKey | 0x8000 | id);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (findResourceEntry(instance, type, id) == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return cursorHandle((type == kResourceIcon ? 0x8000 : 0) | id);
}

}  // namespace

}  // namespace winlayer

using namespace winlayer;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return loadImage(instance, name, kResourceCursor);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return loadImage(instance, name, kResourceIcon);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = state().cursor;
    state().cursor = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    return state().cursor;
}

int cursorResourceId(HCURSOR cursor)
{
    if (cursor == nullptr)
        return 0;
    for (auto& c : state().cursors)
        if (c.second == cursor)
            return c.first & 0x7FFF;
    return 0;
}
