/*
 * Checks how native messages become toolkit events and how the message pump and the modal loops
 * run. Tests script input or post messages, let runPending, pumpMessages or runModalLoop deliver
 * them, and compare what the window recorded in seen. That list keeps growing, so it is cleared
 * between steps. Scripted steps and messages already waiting are separate sources: the pump leaves
 * scripted steps alone, and a modal loop drops waiting mouse moves but still plays scripted
 * clicks.
 */
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        window = std::make_unique<RecordingWindow>(qvRect(0, 0, 200, 100), nullptr, "Keys", true, true, false, false);
        ASSERT_EQ(window->create(), 0u);
        window->setCommandId(77);
        // Scripted keys go to the window with the focus. What creating and focusing records is
        // cleared below, so tests start with an empty list.
        window->setFocus(nullptr);
        runPending();
        window->seen.clear();
    }
    void TearDown() override { window.reset(); }

    // The recorded key events without those of Shift and Ctrl themselves, which would otherwise
    // mix into the lists whenever a modifier is held around the key under test.
    std::vector<SeenEvent> keyEvents()
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : window->seen)
            if ((e.type == kEventKeyDown || e.type == kEventKeyUp) && e.key != VK_SHIFT && e.key != VK_CONTROL)
                out.push_back(e);
        return out;
    }

    std::unique_ptr<RecordingWindow> window;
};

TEST_F(Events, KeysArriveAsTheToolkitTranslatesThem)
{
    struct Press {
        int vk;
        bool shift;
        bool control;
        std::vector<SeenEvent> want;  // type, key, control
    };
    // A key-down carries a translated code, a key-up the plain virtual key: Home, virtual key 36,
    // goes down as 1036 and comes up as 36. Tab gives two key-downs, 1009 and 105, and F1 gives
    // none. Ctrl+A arrives as the letter code 97, but Ctrl+B as the control character 2.
    const Press presses[] = {
        {VK_TAB, false, false, {{kEventKeyDown, 1009, false, 0, 0}, {kEventKeyDown, 105, false, 0, 0},
                                {kEventKeyUp, VK_TAB, false, 0, 0}}},
        {'A', true, false, {{kEventKeyDown, 65, false, 0, 0}, {kEventKeyUp, 'A', false, 0, 0}}},
        {'A', false, true, {{kEventKeyDown, 97, true, 0, 0}, {kEventKeyUp, 'A', true, 0, 0}}},
        {'B', false, true, {{kEventKeyDown, 2, true, 0, 0}, {kEventKeyUp, 'B', true, 0, 0}}},
        {VK_HOME, false, false, {{kEventKeyDown, 1036, false, 0, 0}, {kEventKeyUp, VK_HOME, false, 0, 0}}},
        {VK_F1, false, false, {{kEventKeyUp, 112, false, 0, 0}}},
        {VK_RETURN, false, false, {{kEventKeyDown, 13, false, 0, 0}, {kEventKeyUp, VK_RETURN, false, 0, 0}}},
    };
    for (const Press& p : presses) {
        window->seen.clear();
        // The whole sequence is queued before anything is delivered. The modifiers enclose the key
        // and are released again, so none stays held for the next row.
        if (p.shift)
            scriptKey(VK_SHIFT, true);
        if (p.control)
            scriptKey(VK_CONTROL, true);
        scriptPressKey(p.vk);
        if (p.control)
            scriptKey(VK_CONTROL, false);
        if (p.shift)
            scriptKey(VK_SHIFT, false);
        runPending();
        std::vector<SeenEvent> got = keyEvents();
        // Must stop the test on a mismatch, since the loop below indexes want by the size of got.
        ASSERT_EQ(got.size(), p.want.size()) << "key " << p.vk;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, p.want[i].type) << "key " << p.vk << " event " << i;
            EXPECT_EQ(got[i].key, p.want[i].key) << "key " << p.vk << " event " << i;
            EXPECT_EQ(got[i].control, p.want[i].control) << "key " << p.vk << " event " << i;
        }
    }
}

TEST_F(Events, AnImeCommitOfOneCharacterIsOneKeyDown)
{
    // The character's own code arrives, without a key-up. A commit of two characters, below, gives
    // no key event at all.
    injectImeCommit(u"\u00e9");
    runPending();
    ASSERT_EQ(keyEvents().size(), 1u);
    EXPECT_EQ(keyEvents()[0].key, 0xE9);
    window->seen.clear();
    injectImeCommit(u"ab");
    runPending();
    EXPECT_TRUE(keyEvents().empty());
}

TEST_F(Events, CommandMessagesDecodeIntoCommandEvents)
{
    HWND h = window->handle();
    // The handler sees parameter 5: the bit 0x08000000 is taken off on the way.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(12, 0), 0x08000000 | 5);
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].type, kEventCommand);
    EXPECT_EQ(window->seen[0].parameter, 5);
    EXPECT_EQ(window->seen[0].sourceId, 12);

    window->seen.clear();
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(12, 3), 0);
    EXPECT_TRUE(window->seen.empty()) << "notification 3 reaches no handler";

    // The command is recorded before sendCommand returns; no pump runs in between.
    window->sendCommand(10306, 44, kEventOther);
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].sourceId, 10306);
    EXPECT_EQ(window->seen[0].parameter, 44);

    qvWindow bar(qvRect(0, 0, 50, 10), window.get(), nullptr, true, false, false, false);
    bar.setCommandId(31);
    bar.create();
    window->seen.clear();
    // A scroll message carries no id, only the bar's handle, so the source id has to be found
    // through that window. The position, 640, travels in the high word.
    SendMessageA(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 640), reinterpret_cast<LPARAM>(bar.handle()));
    SendMessageA(h, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), reinterpret_cast<LPARAM>(bar.handle()));
    ASSERT_EQ(window->seen.size(), 2u);
    EXPECT_EQ(window->seen[0].type, kEventThumb);
    EXPECT_EQ(window->seen[0].parameter, 640);
    EXPECT_EQ(window->seen[0].sourceId, 31) << "the scroll bar's id";
    EXPECT_EQ(window->seen[1].type, kEventPageUp);

    window->seen.clear();
    qvWindow root(qvRect(0, 0, 10, 10), nullptr, nullptr, true, false, true, false);
    RecordingWindow inner(qvRect(0, 0, 5, 5), &root, nullptr, true, false, false, false);
    // Neither root nor inner is ever created, and the command comes back to inner, the window that
    // sent it.
    inner.sendCommand(10406, 3, kEventOther);
    ASSERT_EQ(inner.seen.size(), 1u);
    EXPECT_EQ(inner.seen[0].type, kEventCommand) << "type 19 becomes a command";
    EXPECT_EQ(inner.seen[0].sourceId, 10406);
}

TEST_F(Events, NestedModalLoopsRestoreTheEnabledStates)
{
    RecordingWindow outer(qvRect(0, 0, 100, 50), nullptr, "Outer", true, true, false, false);
    outer.create();
    HWND main = window->handle(), o = outer.handle();
    // Filled in from inside the loops and checked after both have ended. Where there are two
    // values, the main window comes first and the outer dialog second.
    std::vector<bool> inOuter, inInner, afterInner, innerSelf;
    scriptCall([&] {
        inOuter = {IsWindowEnabled(main) != 0, IsWindowEnabled(o) != 0};
        // The inner dialog is made and run from inside the outer one.
        RecordingWindow inner(qvRect(0, 0, 100, 50), nullptr, "Inner", true, true, false, false);
        inner.create();
        // Queued before the inner loop starts, because runModalLoop does not return until
        // something ends it.
        scriptCall([&] {
            inInner = {IsWindowEnabled(main) != 0, IsWindowEnabled(o) != 0};
            innerSelf = {IsWindowEnabled(inner.handle()) != 0};
            endModalLoop();
        });
        runModalLoop(inner.handle());
        afterInner = {IsWindowEnabled(main) != 0, IsWindowEnabled(o) != 0};
        // No loop is marked running any more: this posts WM_QUIT, which ends the outer loop.
        scriptCall([] { endModalLoop(); });
    });
    // Entering the inner loop disables the outer dialog as well. Leaving it gives back only the
    // outer dialog; the main window stays disabled until this call returns.
    runModalLoop(o);
    EXPECT_EQ(inOuter, (std::vector<bool>{false, true}));
    EXPECT_EQ(inInner, (std::vector<bool>{false, false}));
    EXPECT_EQ(innerSelf, (std::vector<bool>{true}));
    EXPECT_EQ(afterInner, (std::vector<bool>{false, true})) << "the outer dialog is the only enabled one again";
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(o));
}

TEST_F(Events, AModalLoopDropsWaitingMouseInputButNotScriptedClicks)
{
    // Records moves too, so that a waiting move that got through would show up as the first event.
    // The press ends the loop.
    struct Clicked : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        bool onMouseMove(qvEvent& e) override { return note(e, true); }
        bool onMouseDown(qvEvent& e) override
        {
            note(e, true);
            endModalLoop();
            return true;
        }
    };
    Clicked dialog(qvRect(0, 0, 60, 40), nullptr, "Dialog", true, true, false, false);
    dialog.create();
    runPending();
    POINT p{10, 10};
    ClientToScreen(dialog.handle(), &p);
    injectMouseMove(p.x, p.y);  // already waiting: dropped
    scriptClick(p.x, p.y);
    runModalLoop(dialog.handle());
    ASSERT_FALSE(dialog.seen.empty());
    EXPECT_EQ(dialog.seen[0].type, kEventMouseDown) << "the waiting move is dropped, the scripted click arrives";
    EXPECT_EQ(dialog.seen[0].x, 10);
}

TEST_F(Events, AModalLoopWithNothingLeftToDoEndsWithCancel)
{
    // With no script and nothing waiting, the loop would never return by itself, so it sends the
    // window IDCANCEL. Here the window ends the loop in answer.
    window->endOnCommand = IDCANCEL;
    EXPECT_EQ(runModalLoop(window->handle()), WPARAM(IDCANCEL));
    ASSERT_FALSE(window->seen.empty());
    EXPECT_EQ(window->seen.back().sourceId, IDCANCEL) << "the window was asked to cancel";

    // Now no command ends the loop: the window ignores the cancel and the loop has to stop on its
    // own, with the same result.
    window->endOnCommand = -1;
    DWORD before = GetTickCount();
    EXPECT_EQ(runModalLoop(window->handle()), WPARAM(IDCANCEL)) << "ended for it when it would not";
    // The unsigned difference stays right even if the tick count wraps around during the test.
    EXPECT_LT(GetTickCount() - before, 60000u);
}

TEST_F(Events, ButtonReleaseInAChildPressesItsRootAtTheSamePoint)
{
    RecordingWindow child(qvRect(30, 20, 80, 60), window.get(), nullptr, true, false, false, false);
    ASSERT_EQ(child.create(), 0u);
    runPending();
    window->seen.clear();
    POINT p{5, 6};
    ClientToScreen(child.handle(), &p);
    scriptClick(p.x, p.y);
    runPending();
    ASSERT_EQ(child.seen.size(), 2u);
    EXPECT_EQ(child.seen[0].type, kEventMouseDown);
    EXPECT_EQ(child.seen[1].type, kEventMouseUp);
    // The root records one event, a press made from the child's release. The child sits at (30,
    // 20), so its point (5, 6) becomes (35, 26).
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].type, kEventMouseDown);
    EXPECT_EQ(window->seen[0].x, 35) << "the release point in the root's client coordinates";
    EXPECT_EQ(window->seen[0].y, 26);
}

TEST_F(Events, MouseRepeatKeepsMovingWhileTheButtonIsHeld)
{
    // Counts the moves instead of recording them.
    struct Mover : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        bool onMouseMove(qvEvent&) override
        {
            ++moves;
            return true;
        }
        int moves = 0;
    };
    Mover mover(qvRect(0, 0, 50, 50), nullptr, "Repeat", true, true, false, false);
    mover.create();
    mover.setFocus(nullptr);
    runPending();
    // The button stays held over both loops, so mouseRepeat is the one difference between them.
    holdKey(VK_LBUTTON, true);
    EXPECT_EQ(runModalLoop(mover.handle()), WPARAM(IDCANCEL));
    EXPECT_EQ(mover.moves, 0) << "only windows that ask for it";
    mover.mouseRepeat = true;
    // Repeated moves must not count as work, or the loop would never find itself idle while the
    // button is held.
    EXPECT_EQ(runModalLoop(mover.handle()), WPARAM(IDCANCEL)) << "still ends when nothing else happens";
    EXPECT_GT(mover.moves, 5);
    holdKey(VK_LBUTTON, false);
}

TEST_F(Events, TopLevelWindowsOfTheMdiClassGetKeysAndTheirDestroyCall)
{
    // Made hidden: closing is refused, commands arrive.
    RecordingWindow hidden(qvRect(0, 0, 120, 80), nullptr, "Palette", false, false, false, false);
    ASSERT_EQ(hidden.create(), 0u);
    // Without a parent these windows still use the MDI class. The property checked next links the
    // native handle to its object.
    EXPECT_TRUE(hidden.mdiChild);
    EXPECT_EQ(GetPropA(hidden.handle(), kQvProp), &hidden);
    EXPECT_FALSE(IsWindowVisible(hidden.handle()));
    SendMessageA(hidden.handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hidden.handle())) << "closing is refused for a window not shown at creation";
    SendMessageA(hidden.handle(), WM_COMMAND, MAKEWPARAM(4, 0), 0x08000000 | 9);
    ASSERT_EQ(hidden.seen.size(), 1u);
    EXPECT_EQ(hidden.seen[0].parameter, 9);

    // Shown: a scripted key reaches it as it reaches any toolkit window, and
    // closing it destroys the window and tells the object once.
    RecordingWindow shown(qvRect(0, 0, 120, 80), nullptr, "Editor", true, false, false, false);
    ASSERT_EQ(shown.create(), 0u);
    EXPECT_TRUE(shown.mdiChild);
    shown.setFocus(nullptr);
    runPending();
    shown.seen.clear();
    scriptPressKey(VK_HOME);
    scriptPressKey('K');
    runPending();
    // Folds type and key into one signed number: a key-down stays positive, a key-up turns
    // negative. Home and K thus read 1036, -36, 107, -75.
    std::vector<int> keys;
    for (const SeenEvent& e : shown.seen)
        keys.push_back(e.type == kEventKeyDown ? e.key : -e.key);
    EXPECT_EQ(keys, (std::vector<int>{1036, -VK_HOME, 'k', -'K'}));
    HWND h = shown.handle();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    // The C++ object outlives its native window, so the count can still be read after the close.
    EXPECT_EQ(shown.destroyCalls, 1);

    // A window of the class without an object closes as the default procedure does.
    char mdiClass[64];
    // The class name is taken from an existing object, so the window made natively below has the
    // same window procedure but no object behind it.
    hidden.mdiClassName(mdiClass);
    HWND bare = CreateMDIWindowA(mdiClass, "Bare", WS_CAPTION, 0, 0, 50, 40, nullptr, nullptr, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(GetPropA(bare, kQvProp), nullptr);
    EXPECT_EQ(SendMessageA(bare, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(bare));
}

TEST_F(Events, PumpStopsAtCommandsAndAtMouseInputForOtherWindows)
{
    HWND h = window->handle();
    PostMessageA(h, WM_KEYUP, VK_F2, 0);
    PostMessageA(h, WM_COMMAND, 5, 0);
    PostMessageA(h, WM_KEYUP, VK_F3, 0);
    scriptPressKey(VK_F4);  // script input is for later, not for the pump
    // F2 is delivered, the command stops the pump, and F3 stays in the queue for the next call.
    pumpMessages(window.get());
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].key, VK_F2);
    EXPECT_TRUE(scriptHasSteps());

    window->seen.clear();
    RECT r;
    GetWindowRect(h, &r);
    POINT inside{5, 5};
    ClientToScreen(h, &inside);
    // This press falls in the window given to the pump, so it is delivered and does not stop it.
    injectMouseButton(0, true, inside.x, inside.y);
    pumpMessages(window.get());
    EXPECT_EQ(window->seen.size(), 2u) << "F3 and the press in its own window";
    injectMouseButton(0, false, inside.x, inside.y);
    PostMessageA(h, WM_KEYUP, VK_F5, 0);
    // With no window given, mouse input counts as being for another window wherever it falls, so
    // the release inside this one stops the pump too.
    pumpMessages(nullptr);
    EXPECT_EQ(window->seen.size(), 3u) << "F5 first: posted before input; then the release stops the pump";
}

TEST_F(Events, EndModalLoopOutsideALoopPostsQuit)
{
    endModalLoop();
    MSG m;
    // Takes WM_QUIT out of the queue, so it cannot end a loop in a later test.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
}

TEST_F(Events, AttentionBoxWithoutScriptGoesToStandardError)
{
    testing::internal::CaptureStderr();
    // With no scripted answer the box returns IDOK at once instead of waiting for a person.
    EXPECT_EQ(showAttention("Cannot read the file."), IDOK);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Attention !: Cannot read the file."), std::string::npos);
    // The box is recorded as well as printed, so its caption can be checked afterwards.
    EXPECT_EQ(messageBoxRecords().back().caption, "Attention !");
}

TEST_F(Events, KeyStateIsWhatTheScriptHolds)
{
    EXPECT_FALSE(isShiftDown());
    EXPECT_FALSE(isEscapeDown());
    // The held state can be read at once, without running the pump. Ctrl is not held and must stay
    // false, which shows that the keys are kept apart.
    holdKey(VK_SHIFT, true);
    holdKey(VK_ESCAPE, true);
    EXPECT_TRUE(isShiftDown());
    EXPECT_TRUE(isEscapeDown());
    EXPECT_FALSE(isControlDown());
    holdKey(VK_SHIFT, false);
    EXPECT_FALSE(isShiftDown());
}

}  // namespace
