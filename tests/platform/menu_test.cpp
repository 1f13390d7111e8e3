/*
 * Opens popup menus with TrackPopupMenu and checks which item is chosen by scripted picks, the
 * mouse or the keys. The call returns only when the menu has closed, so the tests queue their
 * input steps first and then track. The Menus fixture builds an owner window and a menu with one
 * submenu for each test, and the owner's window procedure records the WM_COMMAND messages it
 * receives in a list that the tests share.
 */
#include "platform/win/menu_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Shared by the window procedure and the tests. It outlives each test, so SetUp has to clear it.
std::vector<MSG>& commands()
{
    static std::vector<MSG> seen;
    return seen;
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        commands().push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        commands().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "MenuOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "MenuOwner", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
        // Open, Save (grayed), a separator, and Recent > One, Two.
        recent = CreatePopupMenu();
        AppendMenuA(recent, MF_STRING, 31, "One");
        AppendMenuA(recent, MF_STRING, 32, "Two");
        menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 11, "Open");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 12, "Save");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
    }
    void TearDown() override { resetWindowLayer(); }

    // With TPM_RETURNCMD the result is the chosen item's id, or 0 when nothing was chosen; without
    // it the result only tells success.
    UINT_PTR track(UINT flags = TPM_RETURNCMD) { return UINT_PTR(TrackPopupMenu(menu, flags, 10, 10, 0, owner, nullptr)); }

    // The screen point in the middle of the open popup's item.
    static POINT itemPoint(int index)
    {
        RECT r;
        GetWindowRect(trackingMenuWindow(), &r);
        // Items are 17 pixels high below a one-pixel border, so the middle of item 1 is 1 + 17 + 8
        // = 26 pixels below the top. It needs an open menu, and is used only for items 0 and 1,
        // which lie above the separator.
        return POINT{r.left + 20, r.top + 1 + 17 * index + 8};
    }

    HWND owner = nullptr;
    HMENU menu = nullptr, recent = nullptr;
};

TEST_F(Menus, ScriptedPicksByIdTextOrNone)
{
    struct Case {
        const char* what;
        std::function<void()> pick;
        UINT_PTR want;
    };
    const Case cases[] = {
        {"by id", [] { scriptMenuPick(11); }, 11},
        {"by text in a submenu", [] { scriptMenuPickText("Two"); }, 32},
        {"a grayed item", [] { scriptMenuPick(12); }, 0},
        {"no such item", [] { scriptMenuPick(99); }, 0},
        {"none", [] { scriptMenuPickNone(); }, 0},
        {"nothing waiting", [] {}, 0},
    };
    for (const Case& c : cases) {
        c.pick();
        EXPECT_EQ(track(), c.want) << c.what;
        EXPECT_EQ(trackingMenuWindow(), nullptr) << c.what;
        EXPECT_FALSE(scriptHasSteps()) << c.what;
    }
    // Each of the six cases opened the menu once, and even those that chose nothing left a record.
    ASSERT_EQ(popupMenuRecords().size(), 6u);
    const PopupMenuRecord& r = popupMenuRecords()[0];
    // Submenu items are listed straight after their parent: four top-level items, then One and Two
    // as items 4 and 5 at level 1.
    ASSERT_EQ(r.items.size(), 6u);
    EXPECT_EQ(r.items[3].text, "Recent");
    EXPECT_EQ(r.items[4].level, 1);
    EXPECT_EQ(r.items[5].id, 32u);

    // A pick with no menu open is dropped, not left in the way.
    scriptMenuPick(11);
    MSG m;
    // No message is expected. The call is made because looking for messages also runs the waiting
    // script step, which is dropped as no menu is open.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(scriptHasSteps());

    // Without TPM_RETURNCMD the owner is told by WM_COMMAND.
    scriptMenuPick(31);
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr));
    MSG posted;
    ASSERT_TRUE(PeekMessageA(&posted, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(posted.wParam), 31);
}

TEST_F(Menus, TheMouseAndTheKeysChoose)
{
    struct Case {
        const char* what;
        std::function<void()> steps;
        UINT_PTR want;
    };
    const Case cases[] = {
        {"release on an item", [] {
             // The menu window does not exist when the steps are queued, so the item's position is
             // worked out inside the call, once the menu is open.
             scriptCall([] {
                 POINT p = itemPoint(0);
                 injectMouseMove(p.x, p.y);
                 injectMouseButton(0, false, p.x, p.y);
             });
         }, 11},
        {"release on a grayed item is swallowed", [] {
             scriptCall([] {
                 POINT p = itemPoint(1);
                 injectMouseButton(0, false, p.x, p.y);
             });
         }, 0},
        {"a press outside dismisses", [] { scriptMouseButton(0, true, 900, 700); scriptMenuPick(11); }, 0},
        {"down, down, right, enter", [] {
             // Three downs reach Open, the grayed Save and, past the separator, Recent. Right
             // opens the submenu on One, down moves to Two, and enter picks id 32.
             for (int vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN})
                 scriptPressKey(vk);
         }, 32},
        {"escape", [] { scriptPressKey(VK_ESCAPE); scriptMenuPick(11); }, 0},
    };
    for (const Case& c : cases) {
        c.steps();
        EXPECT_EQ(track(), c.want) << c.what;
        // The outside press and escape cases queue an extra pick of 11, which would be returned if
        // the menu had stayed open. Pumping messages uses up such leftovers before the next case.
        while (scriptHasSteps()) {
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        }
    }
    EXPECT_TRUE(commands().empty()) << "TPM_RETURNCMD sends no command";
}

TEST_F(Menus, DestroyingAMenuTakesItsSubmenusAndRemovingKeepsThem)
{
    EXPECT_EQ(liveMenuCount(), 2);
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetSubMenu(menu, 3), recent);
    EXPECT_EQ(GetMenuItemID(menu, 0), 11u);
    // RemoveMenu detaches the submenu without destroying it, so destroying the parent afterwards
    // leaves one menu alive.
    ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    DestroyMenu(menu);
    EXPECT_EQ(liveMenuCount(), 1) << "the removed submenu stays";
    HMENU holder = CreateMenu();
    // Gives the submenu a new parent, so destroying the holder takes it along and the live count
    // falls to 0.
    AppendMenuA(holder, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
    DestroyMenu(holder);
    EXPECT_EQ(liveMenuCount(), 0);
    EXPECT_FALSE(AppendMenuA(holder, MF_STRING, 1, "gone"));
}

}  // namespace
