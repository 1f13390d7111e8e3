// The layer's process-wide state and handle lookups.
#include "platform/win/win_state.h"

namespace winlayer {

State& state()
{
    static State* s = new State();
    return *s;
}

Window* window(HWND hwnd)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    auto& windows = state().windows;
    if (v < kFirstWindow || v - kFirstWindow >= windows.size())
        return nullptr;
    return windows[v - kFirstWindow].get();
}

GdiObject* gdi(HGDIOBJ object)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(object);
    auto& objects = state().gdiObjects;
    if (v < kFirstGdi || v - kFirstGdi >= objects.size())
        return nullptr;
    return objects[v - kFirstGdi].get();
}

DeviceContext* dc(HDC hdc)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(hdc);
    auto& dcs = state().dcs;
    if (v < kFirstDc || v - kFirstDc >= dcs.size())
        return nullptr;
    return dcs[v - kFirstDc].get();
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
