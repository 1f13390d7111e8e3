// The layer's process-wide state and handle lookups.
#include "platform/win/win_state.h"

namespace winlayer {

State& state()
{
    static State* s = new State();
    return *s;
}

namespace {

// The live record behind a handle; a table's handles count up from its first.
template <class T>
T* record(const std::vector<std::unique_ptr<T>>& table, const void* handle, uintptr_t first)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    if (v < first || v - first >= table.size())
        return nullptr;
    return table[v - first].get();
}

}  // namespace

Window* window(HWND hwnd)
{
    return record(state().windows, hwnd, kFirstWindow);
}

GdiObject* gdi(HGDIOBJ object)
{
    return record(state().gdiObjects, object, kFirstGdi);
}

GdiObject* gdi(HGDIOBJ object, GdiKind kind)
{
    GdiObject* o = gdi(object);
    return o != nullptr && o->kind == kind ? o : nullptr;
}

DeviceContext* dc(HDC hdc)
{
    return record(state().dcs, hdc, kFirstDc);
}

}  // namespace winlayer

using namespace winlayer;

DWORD GetLastError()
{
    return state().lastError;
}

void SetLastError(DWORD code)
{
    state().lastError = code;
}

void resetWindowLayer()
{
    State& s = state();
    s = State();
}

void setScreenSize(int width, int height)
{
    if (width > 0 && height > 0) {
        state().screenWidth = width;
        state().screenHeight = height;
    }
}
