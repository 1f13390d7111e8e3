/*
 * Checks the window layer's versions of Win32 calls for windows, messages, input, message boxes
 * and global memory. Every test starts from a reset layer with one registered class, whose
 * procedure logs what it receives and passes it on to DefWindowProcA. A test then calls the layer,
 * posts messages or injects input. It looks at return values, at the log, which shows what windows
 * received, or at the fetched queue, which shows what was waiting and in which order. Creating a
 * visible window leaves a paint message waiting, so tests that count queued messages drain it
 * first.
 */
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One message as the window procedure got it. The handle may belong to a window destroyed since,
// so it serves for comparison only.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The window procedure is a plain function with no fixture to reach, so the log is a static shared
// by all tests. It is returned by reference, which lets callers clear it in place.
std::vector<Logged>& logbook()
{
    static std::vector<Logged> entries;
    return entries;
}

// Messages kept out of the log. Were they recorded, the exact sequences and fixed positions such
// as logbook()[4] would shift.
bool quietMessage(UINT m)
{
    return m == WM_GETMINMAXINFO || m == WM_NCCALCSIZE;
}

// Logs before the default handling runs, so messages sent from inside DefWindowProcA appear after
// the one that caused them.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!quietMessage(message))
        logbook().push_back(Logged{hwnd, message, wParam, lParam});
    // Set while CreateWindowExA is still running, so a test can show that the handle already works
    // at that point and that the property outlives creation.
    if (message == WM_CREATE)
        SetPropA(hwnd, "SEEN", reinterpret_cast<HANDLE>(uintptr_t(42)));
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        // Cleared after the reset, so that anything logged during the reset goes too.
        logbook().clear();
        WNDCLASSA wc{};
        // Without this style a quick second press arrives as a plain WM_LBUTTONDOWN, and the
        // double-click test would fail.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = "Recorder";
        // Registration returns 0 on failure. A fatal failure in SetUp keeps the test body from
        // running with no class.
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    HWND topLevel(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        return CreateWindowExA(0, "Recorder", "top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }

    // Position is relative to the parent's client area. For a child window the menu argument
    // carries its id, widened to pointer size by the cast.
    HWND child(HWND parent, int x, int y, int w, int h, int id = 0)
    {
        return CreateWindowExA(0, "Recorder", "child", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }

    // The log is the outer loop, so the result keeps the order of arrival, whatever the order of
    // the kinds.
    std::vector<std::pair<HWND, UINT>> messagesOf(std::initializer_list<UINT> kinds)
    {
        std::vector<std::pair<HWND, UINT>> out;
        for (const Logged& l : logbook())
            for (UINT k : kinds)
                if (l.message == k)
                    out.emplace_back(l.hwnd, l.message);
        return out;
    }

    // Takes every waiting message, dispatching each, and answers their kinds.
    std::vector<MSG> drain(bool translate = false)
    {
        std::vector<MSG> out;
        MSG m;
        // The limit of 100 ends the loop if dispatching keeps producing new messages, as a window
        // that is never validated would.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && out.size() < 100) {
            if (m.message == WM_QUIT)
                break;
            // Stored before translation, so a WM_CHAR that TranslateMessage adds is fetched in a
            // later round and gets an entry of its own.
            out.push_back(m);
            if (translate)
                TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        return out;
    }
};

TEST_F(WindowLayer, CreationSendsItsMessagesInWin32Order)
{
    HWND top = topLevel(10, 10, 200, 100);
    // Drops the parent's own creation messages, leaving only what the child causes.
    logbook().clear();
    HWND c = child(top, 5, 5, 50, 20, 7);
    ASSERT_NE(c, nullptr);
    std::vector<UINT> got;
    for (const Logged& l : logbook())
        got.push_back(l.message);
    std::vector<UINT> want = {WM_NCCREATE,   WM_CREATE,          WM_SIZE,
                              WM_MOVE,       WM_PARENTNOTIFY,    WM_SHOWWINDOW,
                              WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
    EXPECT_EQ(got, want);
    EXPECT_EQ(logbook()[4].hwnd, top) << "the parent hears of the new child";
    // The low word names the event and the high word the child's id, here 7.
    EXPECT_EQ(logbook()[4].wParam, MAKEWPARAM(WM_CREATE, 7));
    EXPECT_EQ(logbook()[2].lParam, MAKELPARAM(50, 20));
    EXPECT_EQ(GetPropA(c, "SEEN"), reinterpret_cast<HANDLE>(uintptr_t(42))) << "property set during WM_CREATE";
}

TEST_F(WindowLayer, WindowCreateAnsweringMinusOneFailsTheCreation)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "Refuser";
    RegisterClassA(&wc);
    EXPECT_EQ(CreateWindowExA(0, "Refuser", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // Read right after the call with the unknown class, before another call can change the error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowLayer, DestructionSendsDestroyTopDownAndNcDestroyBottomUp)
{
    HWND top = topLevel(0, 0, 200, 100);
    HWND a = child(top, 0, 0, 50, 50);
    HWND b = child(a, 0, 0, 10, 10);
    logbook().clear();
    ASSERT_TRUE(DestroyWindow(top));
    auto got = messagesOf({WM_DESTROY, WM_NCDESTROY});
    // WM_DESTROY goes from parent to child and WM_NCDESTROY from child to parent, so children
    // still exist while their parent handles WM_DESTROY.
    std::vector<std::pair<HWND, UINT>> want = {{top, WM_DESTROY}, {a, WM_DESTROY},   {b, WM_DESTROY},
                                               {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowLayer, NewChildrenGoToTheBottomAndHitTestsFollowTheZOrder)
{
    HWND top = topLevel(100, 100, 200, 100);
    HWND first = child(top, 10, 10, 50, 50);
    HWND second = child(top, 30, 30, 50, 50);
    // Within the parent, the first child covers 10 to 59 and the second 30 to 79 on both axes. So
    // 40,40 lies in both, 70,70 only in the second, and 150,90 in neither.
    POINT overlap{100 + 40, 100 + 40};
    EXPECT_EQ(WindowFromPoint(overlap), first) << "first-created child stays on top";
    EXPECT_EQ(WindowFromPoint(POINT{100 + 70, 100 + 70}), second);
    EXPECT_EQ(WindowFromPoint(POINT{100 + 150, 100 + 90}), top);
    // The two flags make the call ignore the zero position and size, so only the stacking order
    // changes.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(overlap), second);
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(overlap), first) << "hidden windows are not hit";
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
}

TEST_F(WindowLayer, VisibilityNeedsEveryAncestorVisible)
{
    HWND top = topLevel(0, 0, 200, 100);
    HWND mid = child(top, 0, 0, 100, 100);
    HWND leaf = child(mid, 0, 0, 10, 10);
    EXPECT_TRUE(IsWindowVisible(leaf));
    ShowWindow(mid, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(leaf));
    EXPECT_TRUE(GetWindowLongPtrA(leaf, GWL_STYLE) & WS_VISIBLE) << "its own flag is kept";
    // The middle window is shown again first, so that the hidden top window alone decides the last
    // check.
    ShowWindow(mid, SW_SHOW);
    ShowWindow(top, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(leaf));
}

TEST_F(WindowLayer, PostedMessagesComeBeforeInputAndPaintComesLast)
{
    HWND top = topLevel(0, 0, 200, 100);
    drain();  // creation's paint
    SetFocus(top);
    InvalidateRect(top, nullptr, TRUE);
    injectKey('Q', true);
    PostMessageA(top, WM_USER + 1, 0, 0);
    // The calls run paint, key, post, quit; the messages must come out as post, key, quit, paint.
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(m.hwnd, top);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0)) << "quit once the queues are empty";
    // The exit code given to PostQuitMessage arrives in wParam. The quit is reported once, so the
    // next call goes on to the paint.
    EXPECT_EQ(m.wParam, WPARAM(3));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    // The recording procedure passes WM_PAINT to DefWindowProcA, which validates the window;
    // otherwise the paint would be reported again.
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "painting validated the window";
}

TEST_F(WindowLayer, TranslateMessagePutsTheCharacterRightBehindItsKey)
{
    HWND top = topLevel(0, 0, 200, 100);
    drain();
    SetFocus(top);
    injectKey(VK_SHIFT, true);
    injectKey('A', true);
    injectKey('A', false);
    injectKey(VK_SHIFT, false);
    PostMessageA(top, WM_USER + 5, 0, 0);
    std::vector<UINT> kinds;
    std::vector<WPARAM> params;
    // All four key events are injected before the first is fetched. The WM_CHAR must therefore go
    // ahead of the waiting key-ups, and the letter must still count as shifted.
    for (const MSG& m : drain(true)) {
        kinds.push_back(m.message);
        params.push_back(m.wParam);
    }
    std::vector<UINT> want = {WM_USER + 5, WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP};
    ASSERT_EQ(kinds, want);
    EXPECT_EQ(params[2], WPARAM('A'));
    EXPECT_EQ(params[3], WPARAM('A')) << "shifted letter";
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "nothing is held after the script lets go";
}

TEST_F(WindowLayer, TypedPunctuationTranslatesBackToTheSameCharacters)
{
    HWND top = topLevel(0, 0, 200, 100);
    drain();
    SetFocus(top);
    const std::string text = "a;=,-./`[\\]'Z:+<_>?~{|}\"!@#$%^&*()09";
    scriptTypeText(text.c_str());
    std::string typed;
    MSG m;
    // The loop is written out because drain stops at 100 messages. The 36 characters need more: a
    // key down, a character and a key up each make 108.
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        if (m.message == WM_CHAR)
            typed += char(m.wParam);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(typed, text);
}

TEST_F(WindowLayer, ClassCallsTakeAtomsInPlaceOfNames)
{
    WNDCLASSA wc{};
    // The atom is made from a lower-case name yet finds "Recorder", since class names compare
    // without regard to case.
    ATOM named = GlobalAddAtomA("recorder");
    EXPECT_TRUE(GetClassInfoA(nullptr, MAKEINTRESOURCEA(named), &wc));
    EXPECT_EQ(wc.lpfnWndProc, recordingProc);
    EXPECT_FALSE(GetClassInfoA(nullptr, MAKEINTRESOURCEA(0xE001), &wc)) << "an atom naming nothing";
    EXPECT_FALSE(UnregisterClassA(MAKEINTRESOURCEA(0xE001), nullptr));
}

TEST_F(WindowLayer, TwoQuickClicksGiveDownUpDoubleClickUp)
{
    HWND top = topLevel(0, 0, 200, 100);
    drain();
    for (int i = 0; i < 2; ++i) {
        injectMouseButton(0, true, 20, 20);
        injectMouseButton(0, false, 20, 20);
    }
    std::vector<UINT> kinds;
    for (const MSG& m : drain())
        kinds.push_back(m.message);
    std::vector<UINT> want = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    EXPECT_EQ(kinds, want);

    // Slower than the double-click time: two single clicks.
    scriptClick(20, 20);
    scriptWait(GetDoubleClickTime() + 1);
    scriptClick(20, 20);
    kinds.clear();
    for (const MSG& m : drain())
        kinds.push_back(m.message);
    want = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(kinds, want);
    (void)top;
}

TEST_F(WindowLayer, CaptureRoutesTheMouseInTheCaptureWindowsCoordinates)
{
    HWND left = topLevel(0, 0, 100, 100);
    HWND right = topLevel(200, 0, 100, 100);
    drain();
    EXPECT_EQ(SetCapture(left), nullptr);
    // The point lies over the right window, but the left one holds the capture. Its origin is 0,0,
    // so x stays 250, beyond its own width of 100.
    injectMouseMove(250, 30);
    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, left);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 250);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 30);
    logbook().clear();
    ReleaseCapture();
    ASSERT_EQ(messagesOf({WM_CAPTURECHANGED}).size(), 1u);
    injectMouseMove(250, 30);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, right);
    // Without capture the window under the point gets the move: 250 minus its left edge at 200 is
    // 50.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 50);
}

TEST_F(WindowLayer, SetFocusSendsKillFocusBeforeSetFocus)
{
    HWND top = topLevel(0, 0, 200, 100);
    HWND a = child(top, 0, 0, 10, 10);
    HWND b = child(top, 20, 0, 10, 10);
    SetFocus(a);
    logbook().clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(logbook().size(), 2u);
    EXPECT_EQ(logbook()[0].hwnd, a);
    EXPECT_EQ(logbook()[0].message, UINT(WM_KILLFOCUS));
    // Each of the two messages names the other window in wParam: the loser learns who gains the
    // focus, the gainer who lost it.
    EXPECT_EQ(logbook()[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(logbook()[1].hwnd, b);
    EXPECT_EQ(logbook()[1].message, UINT(WM_SETFOCUS));
    EXPECT_EQ(logbook()[1].wParam, reinterpret_cast<WPARAM>(a));
    logbook().clear();
    SetFocus(b);
    EXPECT_TRUE(logbook().empty()) << "no messages when the focus does not move";
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top) << "a destroyed child hands the focus to its parent";
}

TEST_F(WindowLayer, NestedDisablingKeepsMouseInputAwayFromDisabledWindows)
{
    HWND top = topLevel(0, 0, 100, 100);
    drain();
    EnableWindow(top, FALSE);
    EXPECT_FALSE(IsWindowEnabled(top));
    injectMouseButton(0, true, 10, 10);
    // The press is dropped rather than queued, while the key state checked next still records it.
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000) << "the button is still down";
    injectMouseButton(0, false, 10, 10);
    drain();
    EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(WindowLayer, MessageBoxWithoutScriptTakesItsDefaultAnswer)
{
    struct Case {
        UINT type;
        int answer;
    };
    // With no scripted answer a box takes cancel where it has one, no for a yes/no box, and OK
    // when that is its only button.
    const Case cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDNO}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "Attention !", c.type), c.answer);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Attention !"), std::string::npos);
        EXPECT_NE(err.find("Disk full"), std::string::npos);
    }
    scriptAnswer(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Replace?", "Question", MB_YESNO), IDYES);
    // Four unscripted boxes and one scripted make five. The count relies on the reset in SetUp
    // having emptied the records.
    ASSERT_EQ(messageBoxRecords().size(), 5u);
    EXPECT_TRUE(messageBoxRecords().back().scripted);
}

TEST_F(WindowLayer, GetMessageNeverWaitsForInputThatCannotCome)
{
    MSG m;
    // With nothing queued and no script left, waiting would hang for good, so the call reports a
    // quit and lets message loops end.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
}

}  // namespace

namespace {

TEST_F(WindowLayer, ChildWindowFromPointExSkipsWhatItIsAsked)
{
    HWND top = topLevel(0, 0, 200, 100);
    HWND hidden = child(top, 10, 10, 50, 50);
    HWND disabled = child(top, 10, 10, 50, 50);
    HWND plain = child(top, 10, 10, 50, 50);
    ShowWindow(hidden, SW_HIDE);
    EnableWindow(disabled, FALSE);
    POINT p{20, 20};
    // Children are kept top first: the last made lies at the bottom.
    EXPECT_EQ(ChildWindowFromPointEx(top, p, CWP_ALL), hidden);
    // The three children share one rectangle, so the skip flags alone decide which is found.
    EXPECT_EQ(ChildWindowFromPointEx(top, p, CWP_SKIPINVISIBLE), disabled);
    EXPECT_EQ(ChildWindowFromPointEx(top, p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED), plain);
    // Inside the parent but on no child gives the parent itself; x 250 is past its width of 200
    // and gives null.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{150, 20}, CWP_ALL), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{250, 20}, CWP_ALL), nullptr);
}

TEST_F(WindowLayer, TheKeypadEnterCarriesTheExtendedBitIntoItsCharacter)
{
    HWND top = topLevel(0, 0, 200, 100);
    drain();
    SetFocus(top);
    scriptPressKey(VK_RETURN);
    scriptPressKeypadKey('\n');
    scriptPressKeypadKey('7');
    std::vector<std::pair<WPARAM, bool>> chars;
    for (const MSG& m : drain(true))
        if (m.message == WM_CHAR)
            chars.emplace_back(m.wParam, (m.lParam >> 24) & 1);
    // Both Enter keys produce character 13; only bit 24 of lParam, the extended-key flag, tells
    // them apart. The keypad 7 does not carry it.
    EXPECT_EQ(chars, (std::vector<std::pair<WPARAM, bool>>{{13, false}, {13, true}, {'7', false}}));
}

TEST_F(WindowLayer, GlobalBlocksGrowKeepingTheirBytesUnlessLocked)
{
    HGLOBAL block = GlobalAlloc(GHND, 4);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    // Four bytes include the terminating zero, which the string comparison after growing relies
    // on.
    std::memcpy(bytes, "abc", 4);
    EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), nullptr) << "a locked block does not move";
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, 512, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), 512u);
    // The handle stays the same but the memory may have moved, so the old pointer must be replaced
    // by locking again.
    bytes = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_STREQ(reinterpret_cast<char*>(bytes), "abc");
    // The last byte of the grown block, zero because GMEM_ZEROINIT clears the added part.
    EXPECT_EQ(bytes[511], 0);
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, 2, 0), block);
    EXPECT_EQ(GlobalSize(block), 2u);
    GlobalFree(block);
}

}  // namespace
