// The layer's process-wide state and handle lookups.
#include "platform/win/win_state.h"

#include "platform/win/ui_script.h"

namespace winlayer {

namespace {
State* s = nullptr;
}  // namespace

State& state()
{
    if (s == nullptr) {
        s = new State();
        // The layer starts: a script the host named comes in now.
        startUiScriptFromEnvironment();
    }
    return *s;
}

void releaseState()
{
    if (s == nullptr)
        return;
    // What is still open closes as it would on the user's word, so that each
    // window's procedure frees what it made; child and owned windows go with
    // their top-level window.
    const std::vector<HWND> open = s->topLevel;
    for (HWND h : open)
        if (window(h) != nullptr)
            DestroyWindow(h);
    delete s;
    s = nullptr;
}

std::string oneLine(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return out;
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
