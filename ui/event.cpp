/*
 * Turns Win32 messages into qvEvent objects and hands them to the qvWindow bound to the window
 * handle under the kQvProp property. Both window procedures bind the object at WM_CREATE, pass
 * messages through prepareMessage, which may unbind, forward or rewrite them, and then call
 * dispatchEvent, which picks the handler by event type. The plain procedure runs the default
 * procedure whatever the handler answered, while the MDI one stops when the handler answers false.
 * The modal functions share a running flag, an end flag and a stack of windows, which
 * enableOtherWindows keeps right only when its calls come in pairs.
 */
#include "ui/event.h"

#include "foundation/grow_array.h"
#include "platform/win/kept_objects.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "ui/window.h"

#include <strings.h>

namespace {

// The modal loop's process-wide state; one running and one end flag serve
// every nesting level.
bool modalRunning = false;
bool modalEnd = false;
GrowArray<HWND>& modalStack()
{
    static GrowArray<HWND>* stack = nullptr;
    return keptObject(stack);
}

// TranslateMessage turns Ctrl with a letter into a character code from 1 to 26; the listed ones
// become the lower-case letter, so Ctrl+C arrives as 3 and leaves as 'c'. Codes not listed pass
// unchanged, which keeps Backspace (8) and Enter (13) as they are.
int controlLetter(WPARAM ch)
{
    switch (ch) {
    case 1: return 'a';
    case 3: return 'c';
    case 5: return 'e';
    case 6: return 'f';
    case 9: return 'i';
    case 12: return 'l';
    case 14: return 'n';
    case 15: return 'o';
    case 16: return 'p';
    case 20: return 't';
    case 22: return 'v';
    case 24: return 'x';
    case 25: return 'y';
    case 26: return 'z';
    default: return int(ch);
    }
}

bool isNavigationKey(WPARAM vk)
{
    return vk == 9 || (vk >= 33 && vk <= 40) || vk == 46;
}

qvWindow* boundObject(HWND hwnd)
{
    return static_cast<qvWindow*>(GetPropA(hwnd, kQvProp));
}

// Key and character translation shared by both procedures; false when the
// message goes to DefWindowProcA without being dispatched.
bool translateKeys(UINT& message, WPARAM& wParam)
{
    if (message == WM_KEYDOWN) {
        // Other keys are left out here: a character key reports itself by the WM_CHAR that
        // follows, and taking both would handle one keystroke twice.
        if (!isNavigationKey(wParam))
            return false;
        // The offset keeps navigation keys apart from characters with the same number: Delete is
        // 46, as is '.', so it becomes 1046. Both parameters are references, so the default
        // procedure also gets the changed values.
        wParam += 1000;
    } else if (message == WM_CHAR) {
        message = WM_KEYDOWN;
        wParam = WPARAM(controlLetter(wParam));
    }
    return true;
}

// A left-button release becomes a press posted to the root window, at the
// release point in the root's client coordinates.
void forwardButtonUp(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    qvWindow* object = boundObject(hwnd);
    if (object == nullptr)
        return;
    HWND root = object->rootWindow()->handle();
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &p);
    ScreenToClient(root, &p);
    // Posted rather than sent, so the release is dispatched first and the press comes later from
    // the queue.
    PostMessageA(root, WM_LBUTTONDOWN, wParam, MAKELPARAM(p.x, p.y));
}

// What both procedures do before dispatching: unbinding at destruction,
// the button-release rule and the key translation. False when the message
// goes to the default procedure without being dispatched.
bool prepareMessage(HWND hwnd, UINT& message, WPARAM& wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        // Once the property is gone boundObject answers null, so later messages no longer reach
        // the object. In the plain procedure this also means that WM_DESTROY is not dispatched to
        // it.
        if (GetPropA(hwnd, kQvProp) != nullptr)
            RemovePropA(hwnd, kQvProp);
        return false;
    case WM_LBUTTONUP:
        forwardButtonUp(hwnd, wParam, lParam);
        return true;
    default:
        return translateKeys(message, wParam);
    }
}

bool isMouseMessage(UINT m)
{
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK;
}

}  // namespace

// The modifier flags are the key state at the moment the event is built, not when the message was
// queued. sourceId starts as the window's own id and is replaced for commands and scroll messages.
qvEvent::qvEvent(qvWindow* w, UINT msg, WPARAM wp, LPARAM lp)
    : window(w), message(msg), wParam(wp), lParam(lp)
{
    // The casts to int16_t keep the sign, so a low word of 0xFFFB gives x = -5. The result is a
    // point only for messages whose lParam holds one.
    position.set(int(int16_t(LOWORD(lp))), int(int16_t(HIWORD(lp))));
    controlDown = isControlDown();
    shiftDown = isShiftDown();
    altDown = isAltDown();
    if (w != nullptr)
        sourceId = w->commandId();
    switch (msg) {
    case WM_CREATE: eventType = kEventCreate; break;
    case WM_DESTROY: eventType = kEventDestroy; break;
    case WM_SIZE: eventType = kEventSize; break;
    case WM_KILLFOCUS: eventType = kEventFocusLost; break;
    case WM_PAINT: eventType = kEventPaint; break;
    case WM_ERASEBKGND: eventType = kEventErase; break;
    case WM_KEYDOWN:
    // A key released with Alt held counts as a press. Its code has not been through the +1000
    // step, so it is the plain virtual key.
    case WM_SYSKEYUP:
        eventType = kEventKeyDown;
        key = int(wp);
        break;
    case WM_KEYUP:
        eventType = kEventKeyUp;
        key = int(wp);
        break;
    case WM_MOUSEMOVE: eventType = kEventMouseMove; break;
    case WM_LBUTTONDOWN: eventType = kEventMouseDown; break;
    case WM_LBUTTONUP: eventType = kEventMouseUp; break;
    case WM_LBUTTONDBLCLK: eventType = kEventDoubleClick; break;
    case kQvCommandMessage:
        eventType = kEventCommand;
        parameter = lp;
        sourceId = LOWORD(wp);
        break;
    case WM_COMMAND: {
        // Every form of the command names its source in wParam's low word.
        eventType = kEventCommand;
        sourceId = LOWORD(wp);
        int code = HIWORD(wp);
        // Bit 27 marks a value sent in lParam itself: 0x08000005 gives 5. The notification code is
        // then not looked at.
        if (lp & 0x08000000) {
            parameter = lp & 0x07FFFFFF;
            break;
        }
        switch (code) {
        case 0: {
            char name[32];
            HWND control = reinterpret_cast<HWND>(lp);
            // A clicked button takes the keyboard focus; handing it back to the root window lets
            // keys reach the root again.
            if (GetClassNameA(control, name, sizeof name) > 0 && strcasecmp(name, "button") == 0 && w != nullptr)
                SetFocus(w->rootWindow()->handle());
            parameter = lp & 0x07FFFFFF;
            break;
        }
        case 1:
            // No control of the toolkit sends this notification; it carries no value.
            parameter = 0;
            break;
        case 3:
        case 7:
        case 8:
        case 9: eventType = kEventNotify; break;
        default: break;
        }
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        qvWindow* bar = boundObject(reinterpret_cast<HWND>(lp));
        sourceId = bar != nullptr ? bar->commandId() : 0;
        switch (LOWORD(wp)) {
        case SB_LINEUP: eventType = kEventLineUp; break;
        case SB_LINEDOWN: eventType = kEventLineDown; break;
        case SB_PAGEUP: eventType = kEventPageUp; break;
        case SB_PAGEDOWN: eventType = kEventPageDown; break;
        case SB_THUMBPOSITION:
            eventType = kEventThumb;
            parameter = HIWORD(wp);
            break;
        // Codes not listed, SB_THUMBTRACK and SB_ENDSCROLL among them, leave the type at
        // kEventOther, so the event goes to onOtherMessage.
        default: break;
        }
        break;
    }
    default: break;
    }
}

// The caller's *result seeds the event, and what the handler leaves there goes back as an int. A
// null window calls nothing and answers true, as does an event type with no case.
bool dispatchEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    qvEvent event(window, message, wParam, lParam);
    event.resultValue = result != nullptr ? int(*result) : 0;
    bool answer = true;
    if (window != nullptr) {
        switch (event.eventType) {
        case kEventMouseUp: answer = window->onMouseUp(event); break;
        case kEventMouseDown: answer = window->onMouseDown(event); break;
        case kEventMouseMove: answer = window->onMouseMove(event); break;
        case kEventDoubleClick: answer = window->onDoubleClick(event); break;
        case kEventCommand:
        case kEventLineDown:
        case kEventLineUp:
        case kEventPageDown:
        case kEventPageUp:
        case kEventThumb: answer = window->onCommand(event); break;
        case kEventPaint:
            window->onPaint(event);
            answer = true;
            break;
        case kEventErase: answer = window->onEraseBackground(event); break;
        case kEventDestroy: answer = window->onDestroy(event); break;
        case kEventSize: answer = window->onSize(event); break;
        case kEventKeyDown: answer = window->onKeyDown(event); break;
        case kEventKeyUp: answer = window->onKeyUp(event); break;
        case kEventCreate: answer = window->onCreate(event); break;
        case kEventFocusLost:
            window->onFocusLost(event);
            answer = false;
            break;
        case kEventOther:
            // Windows uses the low four bits of a system command itself, so they are masked off
            // before comparing; 32 is the space character.
            if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam == 32)
                answer = false;  // Alt+Space: no system menu here
            else
                answer = window->onOtherMessage(event);
            break;
        default: break;
        }
    }
    if (result != nullptr)
        *result = event.resultValue;
    return answer;
}

LRESULT CALLBACK qvWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A finished composition of exactly one UTF-16 unit, 2 bytes, is treated as a typed character:
    // it becomes WM_CHAR and goes through the key translation below. Longer and unfinished ones
    // are left to the default procedure.
    if (message == WM_IME_COMPOSITION) {
        if (LOBYTE(GetVersion()) < 5 || !(lParam & GCS_RESULTSTR))
            return DefWindowProcA(hwnd, message, wParam, lParam);
        HIMC context = ImmGetContext(hwnd);
        if (context == nullptr)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        uint16_t unit = 0;
        bool single = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0) == 2 &&
                      ImmGetCompositionStringW(context, GCS_RESULTSTR, &unit, 2) == 2;
        ImmReleaseContext(hwnd, context);
        if (!single)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        message = WM_CHAR;
        wParam = unit;
    }
    if (message == WM_CREATE) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Bound before prepareMessage, so the same WM_CREATE already reaches onCreate. Messages
        // that come earlier, such as WM_NCCREATE, find no object and go to the default procedure.
        if (cs != nullptr && cs->lpCreateParams != nullptr)
            SetPropA(hwnd, kQvProp, cs->lpCreateParams);
    }
    if (!prepareMessage(hwnd, message, wParam, lParam))
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (qvWindow* object = boundObject(hwnd)) {
        LRESULT result = 1;
        dispatchEvent(object, message, wParam, lParam, &result);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK qvMdiWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        const MDICREATESTRUCTA* mdi =
            cs != nullptr ? static_cast<const MDICREATESTRUCTA*>(cs->lpCreateParams) : nullptr;
        if (mdi != nullptr && mdi->lParam != 0)
            SetPropA(hwnd, kQvProp, reinterpret_cast<HANDLE>(mdi->lParam));
    } else if (message == WM_CLOSE) {
        // A window made hidden is only ever hidden again; one that has no
        // object closes as any window does.
        qvWindow* object = boundObject(hwnd);
        if (object != nullptr && !object->shownAtCreation)
            return 1;
    }
    // The object hears of its window's end; the binding goes at WM_NCDESTROY.
    if (message != WM_DESTROY && !prepareMessage(hwnd, message, wParam, lParam))
        return DefMDIChildProcA(hwnd, message, wParam, lParam);
    if (qvWindow* object = boundObject(hwnd)) {
        // Keys wait for a visible frame; without one (the children are then
        // top-level windows) they reach the window as in the plain procedure.
        bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
        if (!keyMessage || qvMdiFrameWindow == nullptr || IsWindowVisible(qvMdiFrameWindow)) {
            LRESULT result = 1;
            // False from the handler ends the message with the handler's result, 1 unless it set
            // another; true lets the default MDI procedure see it too.
            if (!dispatchEvent(object, message, wParam, lParam, &result))
                return result;
        }
    }
    return DefMDIChildProcA(hwnd, message, wParam, lParam);
}

void idleFocusedWindow()
{
    HWND focus = GetFocus();
    if (focus == nullptr)
        return;
    if (qvWindow* object = boundObject(focus))
        object->idleTree();
}

WPARAM runModalLoop(HWND hwnd)
{
    enableOtherWindows(hwnd, false);
    MSG msg;
    {
        // Only what already waits: scripted clicks are meant for this window.
        ScriptFeedPause pause;
        // Clicks and moves queued before the loop started are thrown away, so they cannot act on
        // the window that is now modal.
        while (PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
        }
    }
    modalRunning = true;
    WPARAM last = 0;
    bool repeatStartedA = false, repeatStartedB = false;
    DWORD repeatA = 0, repeatB = 0;
    int dryIdleTurns = 0;
    auto mouseRepeat = [](bool& started, DWORD& stamp) {
        if (!isMouseButtonDown())
            return;
        HWND focus = GetFocus();
        qvWindow* object = focus != nullptr ? boundObject(focus) : nullptr;
        if (object == nullptr || !object->mouseRepeat)
            return;
        DWORD now = GetTickCount();
        if (!started) {
            started = true;
            stamp = now;
        }
        // Posts a move at the cursor's position once more than 100 ms have passed, so a held
        // button keeps producing events while the mouse stands still. The unsigned difference
        // stays right when GetTickCount wraps to 0.
        if (now - stamp > 100) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(focus, &p);
            PostMessageA(focus, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
            stamp = now;
        }
    };
    while (!modalEnd) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                last = msg.wParam;
                break;
            }
            // Noted before dispatch, so the queued message whose handling calls endModalLoop
            // supplies the answer, such as the id in a posted WM_COMMAND. A command that is sent
            // directly does not show up here.
            last = msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            mouseRepeat(repeatStartedA, repeatA);
            idleFocusedWindow();
        } else {
            mouseRepeat(repeatStartedB, repeatB);
            idleFocusedWindow();
            Sleep(30);
            // Nobody is left to answer: ask the window to cancel, then end.
            if (scriptHasSteps()) {
                // Only pending script steps reset the count; ordinary messages do not. At 30 ms a
                // turn, 50 idle turns take about 1.5 seconds and the final limit of 100 about 3.
                dryIdleTurns = 0;
            } else if (++dryIdleTurns == kModalDryIdleTurns) {
                PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
            } else if (dryIdleTurns >= 2 * kModalDryIdleTurns) {
                last = IDCANCEL;
                break;
            }
        }
    }
    enableOtherWindows(hwnd, true);
    modalRunning = false;
    // Cleared on the way out, or the next loop would end before its first message.
    modalEnd = false;
    return last;
}

// Inside a loop this only sets a flag, which is tested after the current message has been
// dispatched, so the code after the call still runs. With no loop running it posts WM_QUIT
// instead.
void endModalLoop()
{
    if (modalRunning)
        modalEnd = true;
    else
        PostQuitMessage(0);
}

void enableOtherWindows(HWND hwnd, bool enable)
{
    GrowArray<HWND>& stack = modalStack();
    struct Pass {
        HWND except;
        BOOL enable;
    };
    auto apply = [](HWND except, BOOL on) {
        Pass pass{except, on};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM lp) -> BOOL {
                const Pass* p = reinterpret_cast<const Pass*>(lp);
                if (h != p->except)
                    EnableWindow(h, p->enable);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&pass));
    };
    if (!enable) {
        stack.append(hwnd);
        apply(hwnd, FALSE);
        return;
    }
    // If A's loop opens B, the stack is A, B. Leaving B first enables all the others, then pops B
    // and disables everything but A, which is again the modal window.
    apply(hwnd, TRUE);
    if (stack.count > 0)
        stack.setCount(stack.count - 1);
    if (stack.count > 0)
        apply(stack[stack.count - 1], FALSE);
}

void pumpMessages(qvWindow* window)
{
    // Only what is already waiting: scripted input stays for the code after.
    ScriptFeedPause pause;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&msg, nullptr, 0, 0))
            return;
        if (msg.message == WM_COMMAND || msg.message == WM_CLOSE || msg.message == WM_DESTROY)
            return;
        if (isMouseMessage(msg.message) && (window == nullptr || msg.hwnd != window->handle()))
            return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool isMouseButtonDown()
{
    // The high bit tells that the button is down now; the low bit, a press since an earlier call,
    // is ignored. The key queries below test the same bit.
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
}

bool isShiftDown()
{
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool isAltDown()
{
    return (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
}

bool isControlDown()
{
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool isSpaceDown()
{
    return (GetAsyncKeyState(VK_SPACE) & 0x8000) != 0;
}

bool isEscapeDown()
{
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

int showAttention(const char* text)
{
    return MessageBoxA(GetForegroundWindow(), text, "Attention !", MB_OK);
}
