// Message queues and input. Sent messages are direct calls. GetMessageA and
// PeekMessageA deliver, in this order: posted messages, input (cooked into
// window messages when taken: capture, hit test, double clicks, key state),
// WM_QUIT, WM_PAINT; when all are empty the next script step is fed in.
#include "platform/win/win_state.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace winlayer {

namespace {

// Milliseconds on the layer's own clock; a second press exactly this long after the first still
// counts as a double click.
constexpr UINT kDoubleClickTime = 500;

// The pair 0, 0 means no filter. Any other pair is inclusive at both ends, so a low above high
// matches nothing.
bool inRange(UINT message, UINT low, UINT high)
{
    if (low == 0 && high == 0)
        return true;
    return message >= low && message <= high;
}

// With no filter every message passes, including those posted to no window; with a filter, those
// are refused.
bool forWindow(HWND target, HWND filter)
{
    if (filter == nullptr)
        return true;
    return target != nullptr && isDescendant(filter, target);
}

// Bit 0x80 of a key's entry means held, bit 1 is the toggle. The mask keeps any int within entries
// 0 to 255.
bool keyHeld(int vk)
{
    return (state().keys[vk & 0xFF] & 0x80) != 0;
}

WPARAM mouseKeyFlags()
{
    WPARAM f = 0;
    if (keyHeld(VK_LBUTTON))
        f |= MK_LBUTTON;
    if (keyHeld(VK_RBUTTON))
        f |= MK_RBUTTON;
    if (keyHeld(VK_MBUTTON))
        f |= MK_MBUTTON;
    if (keyHeld(VK_SHIFT))
        f |= MK_SHIFT;
    if (keyHeld(VK_CONTROL))
        f |= MK_CONTROL;
    return f;
}

// A disabled ancestor blocks the mouse for everything below it, so the walk goes up to the root.
bool windowAndAncestorsEnabled(HWND h)
{
    for (Window* w = window(h); w != nullptr; w = window(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

// Any number other than 1 or 2 counts as the left button. buttonFlag and the index b in cookInput
// fall back the same way, so key state, flags and message agree.
int buttonVk(int button)
{
    return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON;
}

WPARAM buttonFlag(int button)
{
    return button == 1 ? MK_RBUTTON : button == 2 ? MK_MBUTTON : MK_LBUTTON;
}

// The punctuation keys of a US layout with their plain and shifted characters,
// and the characters of the shifted digit keys 0 to 9.
struct PunctuationKey {
    int vk;
    char plain, shifted;
};
const PunctuationKey kPunctuationKeys[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};
const char kShiftedDigits[] = ")!@#$%^&*(";

// Turns the input event into the message it gives now. With apply set the
// event's effects on key state, cursor and click tracking take place.
bool cookInput(const InputEvent& e, MSG* out, bool apply)
{
    State& s = state();
    MSG m{};
    m.time = s.clock;
    // Key and IME events carry no position of their own, so they take the current cursor position.
    m.pt = e.kind == InputKind::MouseMove || e.kind == InputKind::MouseButton ? e.point : s.cursorPos;
    switch (e.kind) {
    case InputKind::MouseMove:
    case InputKind::MouseButton: {
        // The flags show the button's new state, whether or not it is applied.
        WPARAM flags = mouseKeyFlags();
        if (e.kind == InputKind::MouseButton) {
            flags = e.down ? flags | buttonFlag(e.button) : flags & ~buttonFlag(e.button);
            if (apply) {
                uint8_t& key = s.keys[buttonVk(e.button)];
                // A press sets the held bit and flips the toggle; a release keeps only the toggle.
                // From 0x00, two clicks go 0x81, 0x01, 0x80, 0x00.
                key = e.down ? uint8_t(0x80 | ((key & 1) ^ 1)) : uint8_t(key & 1);
            }
        }
        // This comes before the target lookup so that an event no window takes still moves the
        // cursor.
        if (apply)
            s.cursorPos = e.point;
        // The capture window gets the mouse wherever the pointer is, and the disabled check below
        // does not apply to it.
        HWND target = s.capture != nullptr ? s.capture : WindowFromPoint(e.point);
        if (target == nullptr || (s.capture == nullptr && !windowAndAncestorsEnabled(target)))
            return false;
        POINT p = e.point;
        ScreenToClient(target, &p);
        UINT message = WM_MOUSEMOVE;
        if (e.kind == InputKind::MouseButton) {
            static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static const UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            int b = e.button < 0 || e.button > 2 ? 0 : e.button;
            message = e.down ? downs[b] : ups[b];
            if (e.down) {
                Window* w = window(target);
                // The class must ask for double clicks, and window and button must match the last
                // press. The distance is half the system size each way: with a size of 4, a move
                // of 2 pixels still counts and 3 does not.
                bool dbl = (w->windowClass->wc.style & CS_DBLCLKS) && s.lastClickWindow == target &&
                           s.lastClickButton == b && s.clock - s.lastClickTime <= kDoubleClickTime &&
                           std::abs(e.point.x - s.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                           std::abs(e.point.y - s.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
                if (dbl) {
                    // The message numbers of each button run down, up, double click, so
                    // WM_LBUTTONDOWN 0x0201 plus 2 is 0x0203.
                    message = downs[b] + 2;  // WM_xBUTTONDBLCLK
                    // Forgetting the window makes a third quick press a plain button-down that
                    // starts a new pair.
                    if (apply)
                        s.lastClickWindow = nullptr;
                } else if (apply) {
                    // Remembered only when applied: the same press may be cooked by several peeks,
                    // and would otherwise become its own double click.
                    s.lastClickWindow = target;
                    s.lastClickButton = b;
                    s.lastClickTime = s.clock;
                    s.lastClickPoint = e.point;
                }
            }
        }
        m.hwnd = target;
        m.message = message;
        m.wParam = flags;
        // Client coordinates are packed into 16 bits each. Under capture they can be negative, and
        // -5 is stored as 0xFFFB, so receivers must read the halves as signed.
        m.lParam = MAKELPARAM(p.x, p.y);
        break;
    }
    case InputKind::Key: {
        int vk = e.vk & 0xFF;
        // Must be read before the table changes; both the toggle and the "was down" bit of lParam
        // depend on it.
        bool wasDown = keyHeld(vk);
        if (apply) {
            // Only a press from the released state flips the toggle, so auto-repeat leaves it
            // alone: 0x00 becomes 0x81 and stays 0x81 while presses repeat.
            if (e.down)
                s.keys[vk] = uint8_t(0x80 | ((s.keys[vk] & 1) ^ (wasDown ? 0 : 1)));
            else
                s.keys[vk] &= 1;
        }
        // For Alt itself the table holds the old state in a peek and the new one on removal, so
        // the event's direction is used instead.
        bool alt = vk == VK_MENU ? e.down : keyHeld(VK_MENU);
        // Alt and F10 are system keys themselves; other keys become so while Alt is held, unless
        // Ctrl is held too.
        bool system = vk == VK_F10 || vk == VK_MENU || (alt && !keyHeld(VK_CONTROL));
        // menuKeys, when set, takes the keyboard ahead of the focus window. With neither there is
        // no message, but an applied event has already changed the key table.
        HWND target = s.menuKeys != nullptr ? s.menuKeys : s.focus;
        if (target == nullptr)
            return false;
        m.hwnd = target;
        m.message = e.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = WPARAM(vk);
        // The low word is a repeat count of 1, bit 24 marks an extended key, bit 29 Alt, bit 30 a
        // key that was down before, and bit 31 a release. Releasing an ordinary key therefore
        // gives 0xC0000001.
        LPARAM lp = 1;
        if (e.extended)
            lp |= LPARAM(KF_EXTENDED) << 16;
        if (alt)
            lp |= LPARAM(1) << 29;
        if (wasDown || !e.down)
            lp |= LPARAM(1) << 30;
        if (!e.down)
            lp |= LPARAM(1) << 31;
        m.lParam = lp;
        break;
    }
    case InputKind::ImeCommit:
        if (s.focus == nullptr)
            return false;
        // Stored only on removal, so until then ImmGetCompositionStringW still returns the
        // previous text.
        if (apply)
            s.imeResult = e.ime;
        m.hwnd = s.focus;
        m.message = WM_IME_COMPOSITION;
        // Only the first UTF-16 unit fits here; the full text is read through
        // ImmGetCompositionStringW.
        m.wParam = e.ime.empty() ? 0 : WPARAM(e.ime[0]);
        m.lParam = GCS_RESULTSTR;
        break;
    }
    *out = m;
    return true;
}

// Searches depth first in list order, a window before its children. A hidden window excludes its
// whole subtree, but one that merely fails the filter does not: its children are still searched.
HWND findPaintWindow(const std::vector<HWND>& list, HWND filter)
{
    for (HWND h : list) {
        Window* w = window(h);
        if (w == nullptr || !(w->style & WS_VISIBLE))
            continue;
        if (w->updatePending && forWindow(h, filter))
            return h;
        if (HWND c = findPaintWindow(w->children, filter))
            return c;
    }
    return nullptr;
}

// Feeds one script step into the queues; false when the script is empty.
bool feedScript()
{
    State& s = state();
    // While a ScriptFeedPause exists the script stands still, and a reader that finds the queues
    // empty gets nothing.
    if (s.feedPauses > 0)
        return false;
    while (!s.script.empty()) {
        // The step leaves the script before it runs, so a call step that reads messages itself
        // goes on with the following steps instead of running again.
        ScriptStep step = std::move(s.script.front());
        s.script.pop_front();
        switch (step.kind) {
        case StepKind::Input:
            s.input.push_back(step.input);
            return true;
        case StepKind::Wait:
            // A wait yields no message, so the loop goes straight on to the next step.
            s.clock += step.wait;
            break;
        case StepKind::Call:
            if (step.call)
                step.call();
            return true;
        case StepKind::MenuPick:
            // Only a running popup menu takes a pick, and it takes it from
            // the head of the script; one that no menu can take is dropped.
            if (s.menuTracking) {
                s.script.push_front(std::move(step));
                return false;
            }
            std::fprintf(stderr, "menu pick with no menu open: dropped\n");
            break;
        }
    }
    return false;
}

// Each pass tries the sources in their fixed order, and only a pass that finds nothing feeds one
// script step and starts again. With remove false the matching message stays where it is, yet the
// script may still be fed, so even a peek can advance the clock and run script calls.
bool takeMessage(MSG* msg, HWND filter, UINT low, UINT high, bool remove)
{
    State& s = state();
    // The bound ends the call if script calls keep adding further steps without ever producing a
    // matching message.
    for (int feeds = 0; feeds < 100000; ++feeds) {
        for (auto it = s.posted.begin(); it != s.posted.end(); ++it)
            if (forWindow(it->hwnd, filter) && inRange(it->message, low, high)) {
                *msg = *it;
                if (remove) {
                    // The message was copied to *msg first, so its time can still be read after
                    // the erase.
                    s.posted.erase(it);
                    s.messageTime = msg->time;
                }
                return true;
            }
        while (!s.input.empty()) {
            MSG m;
            // A trial run without side effects: the window and message number must be known before
            // the filter can be tested.
            if (!cookInput(s.input.front(), &m, false)) {
                // No window takes it; it still moves key state and cursor.
                cookInput(s.input.front(), &m, true);
                s.input.pop_front();
                continue;
            }
            // Input keeps its order. If the front event fails the filter, the events behind it are
            // not looked at: a filter for key messages finds no key while a mouse move is at the
            // front.
            if (!forWindow(m.hwnd, filter) || !inRange(m.message, low, high))
                break;
            if (remove) {
                // Cooked a second time, now with its effects, because the event is certain to be
                // taken. It must still be at the front of the queue here.
                cookInput(s.input.front(), &m, true);
                s.input.pop_front();
                s.messageTime = m.time;
            }
            *msg = m;
            return true;
        }
        // Reached only when no posted message or input event matches, so work queued before the
        // quit is delivered first. The window filter does not hold WM_QUIT back, but the message
        // range does.
        if (s.quitPosted && inRange(WM_QUIT, low, high)) {
            *msg = MSG{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, s.clock, s.cursorPos};
            if (remove)
                s.quitPosted = false;
            return true;
        }
        // The remove flag makes no difference to WM_PAINT. It comes from the window's
        // updatePending flag, which is not cleared here, so the same window is found again until
        // it is validated.
        if (inRange(WM_PAINT, low, high))
            if (HWND h = findPaintWindow(s.topLevel, filter)) {
                *msg = MSG{h, WM_PAINT, 0, 0, s.clock, s.cursorPos};
                return true;
            }
        // Input that the filter refused must be taken before the script moves on; feeding more
        // would let later steps overtake it.
        if (!s.input.empty() || !feedScript())
            return false;
    }
    return false;
}

}  // namespace

// Removes only messages posted to exactly this window, not to its children. Waiting input needs no
// purge, as its target is chosen when it is cooked.
void purgeWindowMessages(HWND hwnd)
{
    auto& posted = state().posted;
    // erase returns the iterator to continue from; the old one is invalid after it.
    for (auto it = posted.begin(); it != posted.end();)
        it = it->hwnd == hwnd ? posted.erase(it) : it + 1;
}

}  // namespace winlayer

using namespace winlayer;

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return callProc(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed: the message is queued for no window, an unfiltered read finds it,
    // and DispatchMessageA ignores it.
    if (hwnd != nullptr && window(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    State& s = state();
    // Time and cursor are those of the moment of posting, so GetMessageTime later reports when the
    // message was posted, not when it was read.
    s.posted.push_back(MSG{hwnd, message, wParam, lParam, s.clock, s.cursorPos});
    return TRUE;
}

// Sets a flag instead of queueing, so two calls before the next read give one WM_QUIT with the
// later exit code.
void PostQuitMessage(int exitCode)
{
    state().quitPosted = true;
    state().quitCode = exitCode;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // The Win32 error result is -1, which a loop testing only for zero takes as "continue".
    if (msg == nullptr)
        return -1;
    // The WM_QUIT made up here has exit code 0, ignores the filter and leaves quitPosted as it
    // was.
    if (!takeMessage(msg, hwnd, filterMin, filterMax, true)) {
        // Nothing can ever arrive: a blocking wait would never end.
        *msg = MSG{nullptr, WM_QUIT, 0, 0, state().clock, state().cursorPos};
        return FALSE;
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Unlike GetMessageA this returns TRUE for WM_QUIT, so the caller must check the message number
// itself.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    // takeMessage always needs somewhere to write; with a null msg the caller learns only whether
    // a message matched.
    MSG local;
    if (!takeMessage(msg != nullptr ? msg : &local, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return FALSE;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    int vk = int(msg->wParam & 0xFF);
    bool shift = keyHeld(VK_SHIFT);
    bool control = keyHeld(VK_CONTROL);
    // Caps Lock counts through its toggle bit, whether or not the key is held down.
    bool caps = (state().keys[VK_CAPITAL] & 1) != 0;
    int ch = -1;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl gives the control codes: C is 67 - 65 + 1 = 3. Otherwise Shift and Caps Lock cancel
        // each other out, and adding 32 makes lower case, 65 to 97.
        if (control)
            ch = vk - 'A' + 1;
        else
            ch = (shift != caps) ? vk : vk + 32;
    } else if (vk >= '0' && vk <= '9') {
        // Caps Lock does not affect digits. Shift+2 takes entry 2 of the table, '@', and Ctrl with
        // a digit gives no character.
        if (!control)
            ch = shift ? kShiftedDigits[vk - '0'] : vk;
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        ch = '0' + vk - VK_NUMPAD0;
    } else {
        // The keypad operators give the same character with or without Shift.
        static const PunctuationKey keypad[] = {
            {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
            {VK_DIVIDE, '/', '/'}};
        for (const PunctuationKey& o : kPunctuationKeys)
            if (o.vk == vk && !control)
                ch = shift ? o.shifted : o.plain;
        for (const PunctuationKey& o : keypad)
            if (o.vk == vk && !control)
                ch = o.plain;
        if (vk == VK_TAB && !control)
            ch = 9;
        else if (vk == VK_RETURN)
            ch = control ? 10 : 13;
        else if (vk == VK_BACK)
            ch = control ? 127 : 8;
        else if (vk == VK_ESCAPE)
            ch = 27;
        else if (vk == VK_SPACE)
            ch = ' ';
        else if (control && vk == VK_OEM_4)
            ch = 27;
        else if (control && vk == VK_OEM_6)
            ch = 29;
        else if (control && vk == VK_OEM_5)
            ch = 28;
    }
    // Still -1 when the key has no character, as for Shift alone or an arrow key.
    if (ch < 0)
        return FALSE;
    // The character goes to the front of the posted queue, right behind its key.
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    state().posted.push_front(MSG{msg->hwnd, message, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr)
        return 0;
    Window* w = window(msg->hwnd);
    if (w == nullptr)
        return 0;
    // The procedure may destroy its own window, so w must not be used after this call until it has
    // been looked up again.
    LRESULT r = callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A window procedure that never validates would be sent WM_PAINT forever.
    if (msg->message == WM_PAINT && (w = window(msg->hwnd)) != nullptr && w->updatePending)
        ValidateRect(msg->hwnd, nullptr);
    return r;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = window(hwnd);
    if (w == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // The title comes from the creation data here, so a procedure that swallows WM_NCCREATE
        // does not get its text set by this path.
        if (lParam != 0) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            w->text = cs->lpszName != nullptr ? cs->lpszName : "";
        }
        return TRUE;
    case WM_PAINT: {
        // The pair draws nothing itself; BeginPaint validates the update region, which ends the
        // pending paint.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_SETTEXT:
        w->text = lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        // wParam is the buffer size including the terminator. With a text of 5 characters and a
        // size of 4, 3 are copied, the zero goes into the fourth byte and 3 is returned.
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        w->text.copy(reinterpret_cast<char*>(lParam), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_CLOSE:
        // Closing destroys by default, so a procedure that wants to ask first must handle WM_CLOSE
        // and not pass it on.
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCHAR:
        // Alt+Space arrives this way from TranslateMessage. The WM_SYSCOMMAND case below does
        // nothing with SC_KEYMENU, so a window that wants to react must handle it.
        if (wParam == ' ')
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off before
        // the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_WINDOWPOSCHANGED:
        return defWindowPositionChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    default:
        return 0;
    }
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

// Only removing a posted message or an input event updates this; peeks, WM_PAINT and WM_QUIT leave
// it alone.
LONG GetMessageTime()
{
    return LONG(state().messageTime);
}

DWORD GetTickCount()
{
    return state().clock;
}

// Moves the clock on without blocking and delivers no messages. After Sleep(600) between two
// presses, the second is no longer a double click.
void Sleep(DWORD milliseconds)
{
    state().clock += milliseconds;
}

HWND SetFocus(HWND hwnd)
{
    State& s = state();
    if (hwnd != nullptr && window(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = s.focus;
    if (old == hwnd)
        return old;
    // The old window is told while s.focus still names it.
    if (old != nullptr && window(old) != nullptr)
        callProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window; the focus is then left as that
    // handler left it.
    if (hwnd != nullptr && window(hwnd) == nullptr)
        return old;
    s.focus = hwnd;
    if (hwnd != nullptr) {
        // Focus and active window are both in place before WM_SETFOCUS, so the handler sees the
        // final state. Clearing the focus with null leaves the active window unchanged.
        s.active = topLevelOf(hwnd);
        callProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus()
{
    return state().focus;
}

HWND SetCapture(HWND hwnd)
{
    State& s = state();
    HWND old = s.capture;
    // An unknown handle changes nothing; the current capture is still returned.
    if (window(hwnd) == nullptr)
        return old;
    s.capture = hwnd;
    // The new owner is stored before the old one is told, so GetCapture in the handler already
    // gives the new window. Capturing the same window again sends nothing.
    if (old != nullptr && old != hwnd)
        callProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    State& s = state();
    HWND old = s.capture;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds no
    // capture and does not recurse.
    s.capture = nullptr;
    if (old != nullptr)
        callProc(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return state().capture;
}

// Reads the same table as GetKeyState, so an event still waiting in the input queue does not show
// here either.
short GetAsyncKeyState(int virtualKey)
{
    return keyHeld(virtualKey) ? short(0x8000) : short(0);
}

short GetKeyState(int virtualKey)
{
    uint8_t k = state().keys[virtualKey & 0xFF];
    // 0xFF80 makes the result negative for a held key, which callers may test by sign; a held key
    // with its toggle on gives 0xFF81.
    return short(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

BOOL GetCursorPos(POINT* out)
{
    if (out == nullptr)
        return FALSE;
    *out = state().cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Only the stored position changes; no mouse move is queued.
    state().cursorPos = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return kDoubleClickTime;
}

HIMC ImmGetContext(HWND hwnd)
{
    State& s = state();
    if (window(hwnd) == nullptr)
        return nullptr;
    s.imeContextTaken = true;
    // Not an address but a mark that a context was given; the calls below test it only against
    // null.
    return reinterpret_cast<HIMC>(uintptr_t(1));
}

BOOL ImmReleaseContext(HWND, HIMC context)
{
    if (context == nullptr)
        return FALSE;
    state().imeContextTaken = false;
    return TRUE;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes)
{
    if (context == nullptr || index != GCS_RESULTSTR)
        return 0;
    const std::u16string& text = state().imeResult;
    // Sizes are in bytes, not characters. Without a buffer the needed size is returned: 3 units
    // need 6.
    DWORD bytes = DWORD(text.size() * 2);
    if (buffer == nullptr || bufferBytes == 0)
        return LONG(bytes);
    // Rounding down to an even size keeps a unit from being cut in half, so a buffer of 5 bytes
    // receives 4. No terminator is written.
    DWORD n = std::min(bytes, bufferBytes & ~DWORD(1));
    std::memcpy(buffer, text.data(), n);
    return LONG(n);
}

DWORD GetVersion()
{
    // The low byte is the major version 5, the next the minor version 1, and the high word 0x0A28
    // is build 2600. It must agree with GetVersionExA below.
    return 0x0A280105;  // NT 5.1
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must fill in the size beforehand; the larger OSVERSIONINFOEXA form is refused.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

// ---- script ----

namespace {

InputEvent mouseEvent(InputKind kind, int button, bool down, int x, int y)
{
    InputEvent e;
    e.kind = kind;
    e.button = button;
    e.down = down;
    e.point = POINT{x, y};
    return e;
}

InputEvent keyEvent(int virtualKey, bool down, bool extended)
{
    InputEvent e;
    e.kind = InputKind::Key;
    e.vk = virtualKey;
    e.down = down;
    e.extended = extended;
    return e;
}

InputEvent imeEvent(const std::u16string& text)
{
    InputEvent e;
    e.kind = InputKind::ImeCommit;
    e.ime = text;
    return e;
}

void pushInputStep(const InputEvent& e)
{
    ScriptStep step;
    step.kind = StepKind::Input;
    step.input = e;
    state().script.push_back(std::move(step));
}

}  // namespace

// The inject calls put events straight into the input queue, ahead of every step still in the
// script. The script calls instead wait until a reader finds nothing else.
void injectMouseMove(int x, int y)
{
    state().input.push_back(mouseEvent(InputKind::MouseMove, 0, false, x, y));
}

void injectMouseButton(int button, bool down, int x, int y)
{
    state().input.push_back(mouseEvent(InputKind::MouseButton, button, down, x, y));
}

void injectKey(int virtualKey, bool down, bool extended)
{
    state().input.push_back(keyEvent(virtualKey, down, extended));
}

void injectImeCommit(const std::u16string& text)
{
    state().input.push_back(imeEvent(text));
}

void scriptMouseMove(int x, int y)
{
    pushInputStep(mouseEvent(InputKind::MouseMove, 0, false, x, y));
}

void scriptMouseButton(int button, bool down, int x, int y)
{
    pushInputStep(mouseEvent(InputKind::MouseButton, button, down, x, y));
}

// Two clicks at one point with no time passing between them arrive as a double click if the window
// class allows it.
void scriptClick(int x, int y)
{
    scriptMouseButton(0, true, x, y);
    scriptMouseButton(0, false, x, y);
}

void scriptKey(int virtualKey, bool down, bool extended)
{
    pushInputStep(keyEvent(virtualKey, down, extended));
}

void scriptPressKey(int virtualKey, bool extended)
{
    scriptKey(virtualKey, true, extended);
    scriptKey(virtualKey, false, extended);
}

void scriptPressKeypadKey(char key)
{
    int vk = 0;
    if (key >= '0' && key <= '9')
        vk = VK_NUMPAD0 + (key - '0');
    else if (key == '\n' || key == '\r')
        vk = VK_RETURN;
    else if (key == '*')
        vk = VK_MULTIPLY;
    else if (key == '+')
        vk = VK_ADD;
    else if (key == '-')
        vk = VK_SUBTRACT;
    else if (key == '.')
        vk = VK_DECIMAL;
    else if (key == '/')
        vk = VK_DIVIDE;
    // A character with no keypad key adds nothing to the script.
    if (vk == 0)
        return;
    // The keypad's Enter and divide key are the extended forms of their keys.
    scriptPressKey(vk, vk == VK_RETURN || vk == VK_DIVIDE);
}

void scriptDrag(int x1, int y1, int x2, int y2, int steps)
{
    scriptMouseMove(x1, y1);
    scriptMouseButton(0, true, x1, y1);
    // Keeps the divisor below at least 1.
    steps = std::max(1, std::min(steps, 100000));
    // Each point is computed from the start, so rounding does not build up and the last one is
    // exactly x2, y2. From 0 to 10 in 4 steps gives 2, 5, 7, 10. The long long product avoids int
    // overflow.
    for (int i = 1; i <= steps; ++i)
        scriptMouseMove(x1 + int((long long)(x2 - x1) * i / steps), y1 + int((long long)(y2 - y1) * i / steps));
    scriptMouseButton(0, false, x2, y2);
}

namespace {

void pushMenuPick(const MenuPick& pick)
{
    ScriptStep step;
    step.kind = StepKind::MenuPick;
    step.pick = pick;
    state().script.push_back(std::move(step));
}

}  // namespace

void scriptMenuPick(UINT_PTR id)
{
    MenuPick pick;
    pick.id = id;
    pushMenuPick(pick);
}

void scriptMenuPickText(const char* text)
{
    MenuPick pick;
    pick.byText = true;
    pick.text = text != nullptr ? text : "";
    pushMenuPick(pick);
}

void scriptMenuPickNone()
{
    pushMenuPick(MenuPick());
}

void setClipboardText(const char* text)
{
    state().clipboard = text != nullptr ? text : "";
}

const char* clipboardText()
{
    // The pointer leads into the stored string and must not be kept across setClipboardText.
    return state().clipboard.c_str();
}

// Works back from characters to US layout keys; TranslateMessage then turns them into text again.
// This relies on Caps Lock being off, as its toggle would swap the case of letters.
void scriptTypeText(const char* text)
{
    for (const char* p = text; p != nullptr && *p != 0; ++p) {
        char c = *p;
        int vk = 0;
        bool shift = false;
        if (c >= 'a' && c <= 'z') {
            vk = c - 32;
        } else if (c >= 'A' && c <= 'Z') {
            vk = c;
            shift = true;
        } else if (c >= '0' && c <= '9') {
            vk = c;
        } else if (c == ' ') {
            vk = VK_SPACE;
        } else if (c == '\t') {
            vk = VK_TAB;
        } else if (c == '\n') {
            vk = VK_RETURN;
        } else {
            for (const PunctuationKey& k : kPunctuationKeys) {
                if (vk != 0)
                    break;
                if (k.plain == c) {
                    vk = k.vk;
                } else if (k.shifted == c) {
                    vk = k.vk;
                    shift = true;
                }
            }
            // The position in the table is the digit: '@' is entry 2, so it is typed as Shift with
            // the 2 key.
            for (int i = 0; i < 10 && vk == 0; ++i)
                if (kShiftedDigits[i] == c) {
                    vk = '0' + i;
                    shift = true;
                }
        }
        // Characters that have no key here are left out without notice.
        if (vk == 0)
            continue;
        // Shift is pressed and released around each character, so it is never left held for the
        // next one.
        if (shift)
            scriptKey(VK_SHIFT, true);
        scriptPressKey(vk);
        if (shift)
            scriptKey(VK_SHIFT, false);
    }
}

void scriptImeCommit(const std::u16string& text)
{
    pushInputStep(imeEvent(text));
}

void scriptWait(DWORD milliseconds)
{
    ScriptStep step;
    step.kind = StepKind::Wait;
    step.wait = milliseconds;
    state().script.push_back(std::move(step));
}

void scriptCall(std::function<void()> call)
{
    ScriptStep step;
    step.kind = StepKind::Call;
    step.call = std::move(call);
    state().script.push_back(std::move(step));
}

ScriptFeedPause::ScriptFeedPause()
{
    // A count rather than a flag, so pauses can nest; the script moves again when the last one
    // ends.
    ++state().feedPauses;
}

ScriptFeedPause::~ScriptFeedPause()
{
    --state().feedPauses;
}

bool scriptHasSteps()
{
    // Steps already turned into input but not yet taken count as well; posted messages do not.
    return !state().script.empty() || !state().input.empty();
}

void holdKey(int virtualKey, bool held)
{
    uint8_t& k = state().keys[virtualKey & 0xFF];
    // Changes only the held bit: no message is made and the toggle stays, unlike a key sent
    // through the queue.
    k = held ? uint8_t(0x80 | (k & 1)) : uint8_t(k & 1);
}

void scriptAnswer(int button, const std::string& text)
{
    state().answers.push_back(ScriptAnswer{button, text, nullptr});
}

bool scriptTakeAnswer(ScriptAnswer* out)
{
    State& s = state();
    if (s.answers.empty())
        return false;
    // A null out discards the front answer.
    if (out != nullptr)
        *out = s.answers.front();
    s.answers.pop_front();
    return true;
}

bool scriptHasAnswers()
{
    return !state().answers.empty();
}

const std::vector<MessageBoxRecord>& messageBoxRecords()
{
    return state().messageBoxes;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    MessageBoxRecord record;
    record.caption = caption != nullptr ? caption : "Error";
    record.text = text != nullptr ? text : "";
    record.type = type;
    ScriptAnswer answer;
    bool answered = scriptTakeAnswer(&answer);
    // Answers that carry a call are run, and the first one without a call supplies the button. If
    // the calls use up the queue, the box gets its default answer.
    while (answered && answer.call) {
        answer.call(nullptr);
        answered = scriptTakeAnswer(&answer);
    }
    if (answered) {
        record.answer = answer.button;
        record.scripted = true;
    } else {
        // Nobody can answer: show the box on stderr and take the answer that
        // changes nothing.
        if (!state().echoAnswers)
            std::fprintf(stderr, "%s: %s\n", record.caption.c_str(), record.text.c_str());
        // Types not listed, such as MB_OKCANCEL and MB_YESNOCANCEL, are answered with Cancel.
        switch (type & MB_TYPEMASK) {
        case MB_OK: record.answer = IDOK; break;
        case MB_YESNO: record.answer = IDNO; break;
        case MB_ABORTRETRYIGNORE: record.answer = IDABORT; break;
        default: record.answer = IDCANCEL; break;
        }
    }
    if (state().echoAnswers) {
        static const char* const kButtons[] = {"?", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
        // The table is indexed by button id, from IDOK = 1 to IDNO = 7.
        const char* button = record.answer >= 1 && record.answer <= 7 ? kButtons[record.answer] : "?";
        std::fprintf(stderr, "%s: %s -> %s\n", record.caption.c_str(), oneLine(record.text).c_str(), button);
    }
    // Stored only now, so boxes opened by an answer's call come before this one in the records.
    state().messageBoxes.push_back(record);
    return record.answer;
}
