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
    return tableRecord(state().windows, hwnd, kFirstWindow);
}

GdiObject* gdi(HGDIOBJ object)
{
    return tableRecord(state().gdiObjects, object, kFirstGdi);
}

GdiObject* gdi(HGDIOBJ object, GdiKind kind)
{
    GdiObject* o = gdi(object);
    return o != nullptr && o->kind == kind ? o : nullptr;
}

DeviceContext* dc(HDC hdc)
{
    return tableRecord(state().dcs, hdc, kFirstDc);
}

Menu* menu(HMENU handle)
{
    return tableRecord(state().menus, handle, kFirstMenu);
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
    for (size_t i = 0; i < s.gdiObjects.size(); ++i)
        notifyBitmapRelease(reinterpret_cast<HGDIOBJ>(kFirstGdi + i), s.gdiObjects[i].get());
    s = State();
}

void setScreenSize(int width, int height)
{
    if (width > 0 && height > 0) {
        state().screenWidth = width;
        state().screenHeight = height;
    }
}
