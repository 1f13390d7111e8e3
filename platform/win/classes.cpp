// Window classes and global atoms. Classes are looked up by name, case-blind,
// first among the module's own classes and then among the system classes,
// which are registered on first need by registerSystemWindowClasses.
#include "platform/win/system_classes.h"
#include "platform/win/win_state.h"

#include <strings.h>

namespace winlayer {

namespace {

// Keeps the window classes and the global atoms in two lists held by state(), and answers lookups
// from them. Registering copies the caller's record and its names, so later lookups don't depend
// on the caller's strings. A lookup turns an atom into text first, then searches the class list;
// findWindowClass goes further than GetClassInfoA, trying classes of other modules and then
// registering the system classes. Atoms are list positions offset by 0xC000 with a use count, so
// entries are emptied and reused but not removed.
bool sameName(const std::string& a, LPCSTR b)
{
    // An atom in place of a name is not text to compare.
    return b != nullptr && !IS_INTRESOURCE(b) && strcasecmp(a.c_str(), b) == 0;
}

// A class that a module registered itself under that name.
bool isModuleClass(const WindowClass& c, HINSTANCE instance, LPCSTR name)
{
    return !c.system && c.wc.hInstance == instance && sameName(c.name, name);
}

// Gives the text behind an atom or the name itself. A number below 0xC000 or past the table gives
// an empty string, which the callers take as not found; 0xC002 reads entry 2.
std::string atomOrName(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) {
        unsigned atom = unsigned(reinterpret_cast<uintptr_t>(name));
        auto& atoms = state().atoms;
        if (atom >= 0xC000 && atom - 0xC000 < atoms.size())
            return atoms[atom - 0xC000].first;
        return std::string();
    }
    return std::string(name);
}

// Two passes, so that a module's own class hides a system class of the same name wherever the two
// stand in the list.
std::shared_ptr<WindowClass> findClassOnly(HINSTANCE instance, const std::string& name)
{
    for (auto& c : state().classes)
        if (isModuleClass(*c, instance, name.c_str()))
            return c;
    for (auto& c : state().classes)
        if (c->system && sameName(c->name, name.c_str()))
            return c;
    return nullptr;
}

}  // namespace

std::shared_ptr<WindowClass> findWindowClass(HINSTANCE instance, LPCSTR className)
{
    if (className == nullptr)
        return nullptr;
    std::string name = atomOrName(className);
    if (name.empty())
        return nullptr;
    auto found = findClassOnly(instance, name);
    if (found == nullptr) {
        // Owners may register a private class under any module; a window of
        // it may still be created with another instance.
        for (auto& c : state().classes)
            if (sameName(c->name, name.c_str()))
                return c;
        if (!state().systemClassesDone) {
            // Set before the call, so that the registration runs once even if it leads back here,
            // and a name that stays unknown doesn't start it again.
            state().systemClassesDone = true;
            registerSystemWindowClasses();
            found = findClassOnly(instance, name);
        }
    }
    return found;
}

}  // namespace winlayer

using namespace winlayer;

// The first system class under a name stays; a repeated registration is ignored.
void registerSystemWindowClass(const WNDCLASSA& wc)
{
    if (wc.lpszClassName == nullptr)
        return;
    for (auto& c : state().classes)
        if (c->system && sameName(c->name, wc.lpszClassName))
            return;
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName;
    c->wc = wc;
    // The caller's string may not outlive the call, so only the copy in name is kept.
    c->wc.lpszClassName = nullptr;
    c->system = true;
    state().classes.push_back(c);
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the same module's own classes count as duplicates. A module may therefore register a
    // name that another module or the system uses.
    for (auto& c : state().classes)
        if (isModuleClass(*c, wc->hInstance, wc->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // A menu given as text is copied and its pointer cleared; a resource number stays in wc as it
    // is. GetClassInfoA puts the text back from menuName.
    if (wc->lpszMenuName != nullptr && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuName = wc->lpszMenuName;
        c->wc.lpszMenuName = nullptr;
    }
    c->wc.lpszClassName = nullptr;
    state().classes.push_back(c);
    // Class atoms share the atom table's numbering but are private.
    return ATOM(0xC000 + 0x2000 + state().classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    auto& classes = state().classes;
    for (size_t i = 0; i < classes.size(); ++i)
        if (isModuleClass(*classes[i], instance, className)) {
            // A class in use stays registered. Entries of the window list can be empty, hence the
            // test of w.
            for (auto& w : state().windows)
                if (w && w->windowClass == classes[i])
                    return FALSE;  // windows of the class still exist
            classes.erase(classes.begin() + long(i));
            return TRUE;
        }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out)
{
    if (className == nullptr)
        return FALSE;
    std::string name = atomOrName(className);
    std::shared_ptr<WindowClass> found = name.empty() ? nullptr : findClassOnly(instance, name);
    if (found == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (out != nullptr) {
        *out = found->wc;
        // The caller gets back the pointer or atom it passed, since the stored record has none.
        // The menu name points into the class entry and is good only while that entry lives.
        out->lpszClassName = className;
        if (!found->menuName.empty())
            out->lpszMenuName = found->menuName.c_str();
    }
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = window(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0)
        return 0;
    int n = int(w->windowClass->name.size());
    // One byte is kept for the NUL: "Button" with a size of 4 gives "But" and answers 3.
    if (n > size - 1)
        n = size - 1;
    w->windowClass->name.copy(buffer, size_t(n));
    buffer[n] = 0;
    return n;
}

ATOM GlobalAddAtomA(LPCSTR name)
{
    if (name == nullptr)
        return 0;
    if (IS_INTRESOURCE(name))
        return ATOM(reinterpret_cast<uintptr_t>(name));
    auto& atoms = state().atoms;
    // Adding a name that is in use, in whatever case, raises its count and answers the same atom;
    // each add needs its own GlobalDeleteAtom.
    if (ATOM found = GlobalFindAtomA(name)) {
        ++atoms[found - 0xC000].second;
        return found;
    }
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].second == 0) {
            atoms[i] = {name, 1};
            return ATOM(0xC000 + i);
        }
    // The last entry allowed is number 0x3FFE, atom 0xFFFE, so the sum stays within 16 bits.
    if (atoms.size() >= 0x3FFF)
        return 0;
    atoms.emplace_back(name, 1);
    return ATOM(0xC000 + atoms.size() - 1);
}

ATOM GlobalFindAtomA(LPCSTR name)
{
    if (name == nullptr)
        return 0;
    if (IS_INTRESOURCE(name))
        return ATOM(reinterpret_cast<uintptr_t>(name));
    auto& atoms = state().atoms;
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].second > 0 && sameName(atoms[i].first, name))
            return ATOM(0xC000 + i);
    return 0;
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    auto& atoms = state().atoms;
    if (atom >= 0xC000 && size_t(atom - 0xC000) < atoms.size() && atoms[atom - 0xC000].second > 0) {
        // The entry stays in place at count 0, because removing it would shift the atoms after it.
        // GlobalAddAtomA may reuse it for another name.
        --atoms[atom - 0xC000].second;
        return 0;
    }
    return atom;
}
