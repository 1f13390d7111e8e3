/*
 * Runs qvMenuList through scripted clicks, keys and popup picks, and checks the current keys, the
 * commands its parent sees, the recorded popup items and the drawn pixels. Input is queued first
 * and handled by runPending, or, for a windowless list, by calling its mouse handler directly. The
 * popup opens and closes inside that step, so a test reads the results afterwards and uses a
 * scripted callback to look at the popup while it is open. Items are identified by key, and a
 * submenu's keys are reported through the list that holds it.
 */
#include "ui/menu_list.h"

#include "platform/win/menu_api.h"
#include "ui/button.h"
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using Commands = std::vector<std::pair<int, LPARAM>>;

// A menu list that counts the popup's owner-draw messages it gets.
class CountingMenuList : public qvMenuList {
public:
    using qvMenuList::qvMenuList;
    // Counts the message and then passes it on, so that the list still measures and draws its
    // items as usual.
    bool onOtherMessage(qvEvent& event) override
    {
        if (event.message == WM_MEASUREITEM)
            ++measured;
        if (event.message == WM_DRAWITEM)
            ++drawn;
        return qvMenuList::onOtherMessage(event);
    }
    int measured = 0;
    int drawn = 0;
};

// Gives each test a fresh layer and a recording top window. The lists are locals of the test
// bodies, so they are gone before TearDown destroys their parent.
class MenuLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        top = std::make_unique<RecordingWindow>(qvRect(0, 0, 300, 200), nullptr, "Menus", true, true, false, false);
        // create() returns 0 on success. The check is fatal, since the tests need the handle.
        ASSERT_EQ(top->create(), 0u);
        // Handles the messages of the creation, so that a test starts with nothing pending.
        runPending();
    }
    void TearDown() override
    {
        // The window goes before the layer it lives in is reset.
        top.reset();
        resetWindowLayer();
    }

    // Presses the list (windowed: a scripted click, then the steps meant for
    // its popup; windowless: its handler, with the steps already scripted).
    void press(qvMenuList& list, const std::function<void()>& popupSteps = {})
    {
        // A windowless list has no handle to click on, so the event is built by hand with a point
        // 2 pixels inside its rectangle in the root. popupSteps is not used here; the picks must
        // be queued before press is called.
        if (list.isWindowless()) {
            qvRect r;
            list.rectInRoot(&r);
            qvEvent down(&list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left() + 2, r.top() + 2));
            list.onMouseDown(down);
            return;
        }
        POINT p = onScreen(list, 3, 3);
        scriptWait(1000);
        scriptClick(p.x, p.y);
        // Queued after the click, so that the popup is already open when these steps are reached.
        if (popupSteps)
            popupSteps();
        runPending();
    }

    // Sends the key through the queue to the window with the focus, so a test has to set the focus
    // first.
    void key(int vk)
    {
        scriptPressKey(vk);
        runPending();
    }

    std::unique_ptr<RecordingWindow> top;
};

TEST_F(MenuLists, TheOwnerDrawnPopupPicksWithoutCommandAndSwallowsTheRelease)
{
    CountingMenuList list(qvRect(10, 10, 130, 30), top.get(), 40, false, false, false, nullptr, false);
    list.addItem("Linear", 1);
    list.addItem("Spline", 2);
    list.addSeparator();
    list.addItem("Step", 3);
    list.setCurrentIndex(0);
    runPending();
    // Drops what the set-up caused, so that only events of the pick are counted below.
    top->seen.clear();

    HWND popup = nullptr;
    // Starts as a value that cannot equal the expected white, so the check fails if the callback
    // never ran.
    COLORREF corner = CLR_INVALID;
    bool rightMarginClear = true;
    POINT below = onScreen(list, 1, 20);  // the popup's top-left
    press(list, [&] {
        scriptMouseMove(below.x + 20, below.y + 20);  // over the second item
        // Runs while the popup is open. Its handle and its pixels cannot be read after the pick.
        scriptCall([&] {
            popup = trackingMenuWindow();
            corner = windowPixel(popup, 2, 2);
            RECT client{};
            GetClientRect(popup, &client);
            for (int y = 0; y < 14; ++y)  // the first item, its text the widest
                for (int x = client.right - 6; x < client.right; ++x)
                    rightMarginClear = rightMarginClear && windowPixel(popup, x, y) == RGB(255, 255, 255);
            std::string path = std::string(TEST_OUTPUT_DIR) + "/menu_popup.png";
            snapshotWindowPng(popup, path.c_str());
        });
        // Ends the popup with the item of key 3, although the pointer is over the second item.
        scriptMenuPick(3);
    });

    EXPECT_NE(popup, nullptr);
    EXPECT_FALSE(IsWindow(popup)) << "the popup is gone";
    // Four items were added, but the separator is not measured. The draw count is only a lower
    // bound, as an item may be drawn again when the highlight moves.
    EXPECT_EQ(list.measured, 3) << "each drawn item is measured by the list";
    EXPECT_GE(list.drawn, 3);
    EXPECT_EQ(corner, RGB(255, 255, 255));
    EXPECT_TRUE(rightMarginClear) << "the widest name keeps clear of the popup's right edge";
    EXPECT_EQ(list.currentKey(nullptr), 3);
    ASSERT_EQ(popupMenuRecords().size(), 1u);
    const PopupMenuRecord& r = popupMenuRecords()[0];
    EXPECT_EQ(r.answer, 3u);
    EXPECT_EQ(r.owner, list.handle());
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_TRUE(r.items[0].flags & MF_OWNERDRAW);
    EXPECT_TRUE(r.items[0].flags & MF_CHECKED) << "the current item is marked";
    EXPECT_TRUE(r.items[2].flags & MF_SEPARATOR);

    // Exactly one command reaches the parent, with the list's id 40 and the picked key 3.
    EXPECT_EQ(commandsSeen(*top), (Commands{{40, 3}}));
    for (const SeenEvent& e : top->seen)
        EXPECT_NE(e.type, kEventMouseDown) << "the release that ended the pick reached nobody";
    EXPECT_EQ(list.currentKey(nullptr), 3);
    EXPECT_FALSE(list.isSelected()) << "the button is deselected after the popup";
    EXPECT_EQ(liveMenuCount(), 0) << "both menus are destroyed";

    // No pick waiting: the popup answers nothing and nothing changes.
    top->seen.clear();
    // With no steps queued the popup closes with answer 0, which must neither send a command nor
    // move the current item.
    press(list);
    EXPECT_EQ(popupMenuRecords().back().answer, 0u);
    EXPECT_TRUE(commandsSeen(*top).empty());
    EXPECT_EQ(list.currentKey(nullptr), 3);
}

TEST_F(MenuLists, SplitsMultiSelectionAndSubmenuLabels)
{
    // A second root on the top window's handle, to hold windowless lists.
    qvWindow root(qvRect(0, 0, 200, 100), nullptr, nullptr, true, false, true, false);
    root.attachHandle(top->handle(), 0, 0);
    qvMenuList list(qvRect(10, 10, 130, 30), &root, 41, false, false, false, nullptr, true);
    // Items 0 and 1 form the first group and 2 to 4 the second, each with a current item of its
    // own. Key 103 is item 3, so the pick changes the second key while the first stays 101.
    list.setSplitIndex(2);
    for (int i = 0; i < 5; ++i)
        list.addItem(("Item " + std::to_string(i)).c_str(), 100 + i);
    list.setCurrentIndex(1);
    scriptMenuPick(103);
    press(list);
    int second = 0;
    EXPECT_EQ(list.currentKey(&second), 101) << "the pick lands in the second group";
    EXPECT_EQ(second, 103);
    EXPECT_TRUE(popupMenuRecords().back().items[0].flags == MF_STRING) << "a windowless list draws plain items";

    qvMenuList multi(qvRect(10, 40, 130, 60), &root, 42, false, false, false, nullptr, true);
    multi.setMultiSelect(true);
    multi.addItem("Red", 1);
    multi.addItem("Green", 2);
    multi.addItem("Blue", 3);
    // Each pick toggles one item and leaves the others: Green on, Blue on, then Green off again.
    // Only Blue remains.
    scriptMenuPickText("Green");
    press(multi);
    scriptMenuPick(3);
    press(multi);
    scriptMenuPick(2);
    press(multi);
    EXPECT_FALSE(multi.isItemSelected(1));
    EXPECT_TRUE(multi.isItemSelected(2));
    // Opens the popup without picking, just to record how the items are marked.
    scriptMenuPickNone();
    press(multi);
    const PopupMenuRecord& shown = popupMenuRecords().back();
    ASSERT_EQ(shown.items.size(), 3u);
    EXPECT_FALSE(shown.items[1].flags & MF_CHECKED);
    EXPECT_TRUE(shown.items[2].flags & MF_CHECKED);

    // Submenus: "   " before a closed one, ">" before the current one, two
    // blanks before plain items beside them.
    qvMenuList sub(qvRect(0, 0, 10, 10), &root, 0, false, false, true, nullptr, true);
    // The submenu is a list of its own, declared before the tree that points to it and therefore
    // destroyed after it.
    sub.addItem("Wave", 11);
    sub.addItem("Ripple", 12);
    qvMenuList tree(qvRect(10, 70, 130, 90), &root, 43, false, false, false, nullptr, true);
    tree.addItem("Flat", 1);
    tree.addSubmenu("Waves", &sub);
    scriptMenuPickText("Ripple");
    press(tree);
    // The tree answers with the submenu's key, and currentSubmenu holds the index of the entry
    // that leads there.
    EXPECT_EQ(tree.currentKey(nullptr), 12);
    EXPECT_EQ(tree.currentSubmenu, 1);
    scriptMenuPickNone();
    press(tree);
    const PopupMenuRecord& nested = popupMenuRecords().back();
    // The record is flat: the submenu's two items follow their entry and differ from it by level
    // 1. Only the picked "Ripple" is checked.
    ASSERT_EQ(nested.items.size(), 4u);
    EXPECT_EQ(nested.items[0].text, "  Flat");
    EXPECT_EQ(nested.items[1].text, ">Waves");
    EXPECT_EQ(nested.items[2].level, 1);
    EXPECT_FALSE(nested.items[2].flags & MF_CHECKED);
    EXPECT_TRUE(nested.items[3].flags & MF_CHECKED);
    // -1 means that no submenu is current, so the popup below must show "Waves" with the label of
    // a closed one.
    tree.currentSubmenu = -1;
    tree.setCurrentIndex(0);
    scriptMenuPickNone();
    press(tree);
    EXPECT_EQ(popupMenuRecords().back().items[1].text, "   Waves");
}

TEST_F(MenuLists, ArrowKeysStepThroughSubmenusAndPastDisabledItems)
{
    qvMenuList sub(qvRect(0, 0, 10, 10), top.get(), 0, false, false, true, nullptr, false);
    sub.addItem("S1", 11);
    sub.addItem("S2", 12);
    qvMenuList list(qvRect(10, 10, 130, 30), top.get(), 44, false, false, false, nullptr, false);
    list.addItem("A", 1);
    list.addSubmenu("B", &sub);
    list.addItem("C", 3);
    list.addSeparator();
    list.addItem("D", 5);
    list.addItem("E", 6);
    // The next two lines disable different items: the first takes a key and means "D", the second
    // takes an index and means "E", which has key 6. The submenu entry and the separator count as
    // indexes 1 and 3.
    list.setItemEnabledByKey(5, false);
    list.setItemEnabled(5, false);
    list.setCurrentIndex(0);
    // The scripted keys go to the window with the focus.
    SetFocus(list.handle());
    runPending();
    top->seen.clear();

    struct Step {
        int vk;
        int key;  // current key afterwards
        bool told;
    };
    // Down from "A" enters the submenu at 11, passes 12 and leaves for "C". From the separator
    // both items left are disabled, so the list settles on the last one without a command, and a
    // further Down stays there. Up then skips the disabled "D" back to the separator, and Left
    // steps back as Up does.
    const Step steps[] = {
        {VK_DOWN, 11, true}, {VK_DOWN, 12, true}, {VK_DOWN, 3, true}, {VK_UP, 12, true},  // back into the submenu
        {VK_DOWN, 3, true},  {VK_DOWN, 9999, true},  // the separator is an item
        {VK_DOWN, 6, false},  // only disabled items follow: the last, untold
        {VK_DOWN, 6, false},  {VK_UP, 9999, true}, {VK_LEFT, 3, true},
    };
    for (const Step& s : steps) {
        // Cleared for each step, so that the count is that of this key alone.
        top->seen.clear();
        key(s.vk);
        EXPECT_EQ(list.currentKey(nullptr), s.key) << s.vk;
        EXPECT_EQ(commandsSeen(*top).size(), s.told ? 1u : 0u) << s.vk << " to " << s.key;
    }
}

TEST_F(MenuLists, LookupsByNameKeyAndIndex)
{
    qvMenuList sub(qvRect(0, 0, 10, 10), top.get(), 0, false, false, true, nullptr, false);
    sub.addItem("Deep", 21);
    qvMenuList list(qvRect(10, 10, 130, 30), top.get(), 45, false, false, false, nullptr, false);
    list.addItem("Alpha", 1);
    list.addSubmenu("Nest", &sub);
    list.addItem("Beta", 2);

    bool found = false;
    // Names are compared without regard to case, and submenus are searched too. As -1 could also
    // be a key, the flag is what tells whether the name was found.
    EXPECT_EQ(list.keyOfName("deep", &found), 21);
    EXPECT_TRUE(found);
    EXPECT_EQ(list.keyOfName("nothing", &found), -1);
    EXPECT_FALSE(found);
    // Indexes count the list's own entries, so "Beta" is 2 after "Alpha" and the "Nest" entry;
    // "Deep" inside it does not count.
    EXPECT_EQ(list.indexOfName("BETA"), 2);
    EXPECT_EQ(list.indexOfKey(2), 2);
    char name[qvMenuList::kNameSize];
    EXPECT_TRUE(list.nameOfKey(21, name));
    EXPECT_STREQ(name, "Deep");
    // Selecting a name inside a submenu also makes that submenu current.
    EXPECT_TRUE(list.selectByName("DEEP"));
    EXPECT_EQ(list.currentSubmenu, 1);
    EXPECT_EQ(list.currentKey(nullptr), 21);

    // Indexes that name no item are refused, and item 0 has a style.
    std::strcpy(name, "stale");
    // The old text must be cleared, so that a caller who passes a wrong index does not go on with
    // the previous name.
    list.itemName(7, name);
    EXPECT_STREQ(name, "");
    list.setItemName(-1, "x");
    list.setItemName(99, "x");
    // An overlong name is cut to 255 characters instead of being refused.
    list.setItemName(0, std::string(400, 'n').c_str());
    list.itemName(0, name);
    EXPECT_EQ(std::strlen(name), 255u);
    ASSERT_NE(list.styleAt(0), nullptr);
    EXPECT_EQ(list.styleAt(0)->key, 1);
    // The list has three entries, so index 3 is the first one past the end.
    EXPECT_EQ(list.styleAt(3), nullptr);
    EXPECT_EQ(list.setItemStyleByKey(21, true, false, false), sub.styleAt(0)) << "found in the submenu";

    // Clearing must drop the styles along with the items, or the new item 0 would still carry key
    // 1.
    list.clearItems();
    EXPECT_EQ(list.itemCount(), 0);
    list.addItem("Again", 5);
    ASSERT_NE(list.styleAt(0), nullptr);
    EXPECT_EQ(list.styleAt(0)->key, 5) << "a fresh style for the new item";
}

TEST_F(MenuLists, FacesArrowsLabelsAndTheBlink)
{
    qvMenuList small(qvRect(10, 10, 110, 26), top.get(), 46, false, false, false, nullptr, false);
    qvMenuList large(qvRect(10, 40, 110, 60), top.get(), 47, false, false, false, nullptr, false);
    small.addItem("Item", 1);
    large.addItem("Item", 1);
    runPending();
    // The groove and the arrow pair: a 19-pixel strip under 18 pixels, 22 from 18.
    HWND s = small.handle(), l = large.handle();
    // The lists are 100 wide, so the small one's strip of 19 starts at x = 81, with the groove's
    // other shade at 80. The large one's strip of 22 starts at 78.
    EXPECT_EQ(windowPixel(s, 100 - 19, 8), shadeColor(1));
    EXPECT_EQ(windowPixel(s, 100 - 20, 8), shadeColor(5));
    EXPECT_EQ(windowPixel(l, 100 - 22, 8), shadeColor(1));
    EXPECT_EQ(windowPixel(l, 100 - 23, 8), shadeColor(5));
    // A point in the window and whether it must be black. The points that must not be black lie
    // just beside an arrow and pin down its slope.
    struct Ink {
        HWND h;
        int x, y;
        bool black;
    };
    const Ink inks[] = {
        {s, 100 - 11, 5, true},  {s, 100 - 12, 6, true},  {s, 100 - 12, 5, false}, {s, 100 - 12, 9, true},
        {s, 100 - 11, 10, true}, {s, 100 - 12, 10, false}, {l, 100 - 13, 6, true}, {l, 100 - 15, 8, true},
        {l, 100 - 10, 8, true},  {l, 100 - 15, 11, true}, {l, 100 - 13, 13, true}, {l, 100 - 14, 13, false},
    };
    for (const Ink& i : inks)
        EXPECT_EQ(windowPixel(i.h, i.x, i.y) == RGB(0, 0, 0), i.black) << (i.h == s ? "small " : "large ") << i.x
                                                                         << "," << i.y;

    // A colon hides what comes before it: "Style: Bold" shows as " Bold".
    qvMenuList a(qvRect(10, 70, 110, 90), top.get(), 48, false, false, false, nullptr, false);
    qvMenuList b(qvRect(10, 100, 110, 120), top.get(), 49, false, false, false, nullptr, false);
    a.addItem("Style: Bold", 1);
    b.addItem(" Bold", 1);
    // Both faces are redrawn before their pixels are compared.
    a.refresh();
    b.refresh();
    int same = 0, inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            COLORREF pa = windowPixel(a.handle(), x, y);
            same += pa == windowPixel(b.handle(), x, y);
            inked += pa == RGB(0, 0, 0);
        }
    // 100 by 20 pixels, so each one must match. The count of black pixels guards against two empty
    // faces passing as equal.
    EXPECT_EQ(same, 2000);
    EXPECT_GT(inked, 20);

    // A fixed label for the first item only.
    a.addItem("Other", 2);
    a.setLabel(" Bold", true, true);
    b.addItem("x", 2);
    b.refresh();
    // Compares the two faces as they are now, so it can be called again after the current item
    // changes.
    auto pixelsMatch = [&] {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                if (windowPixel(a.handle(), x, y) != windowPixel(b.handle(), x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(pixelsMatch()) << "item 0 current: the label";
    a.setCurrentIndex(1);
    EXPECT_FALSE(pixelsMatch()) << "another item: its name";

    // The focused arrow blinks every 500 ms while idle.
    large.focused = true;
    large.onIdle();
    ASSERT_TRUE(large.blinkPhase);
    EXPECT_EQ(windowPixel(l, 100 - 13, 6), RGB(102, 102, 204)) << "the arrows in blue";
    // One millisecond short of the interval, so the phase must hold; the Sleep(1) below completes
    // the 500 and lets it flip.
    Sleep(499);
    large.onIdle();
    EXPECT_TRUE(large.blinkPhase);
    Sleep(1);
    large.onIdle();
    EXPECT_FALSE(large.blinkPhase);
    EXPECT_EQ(windowPixel(l, 100 - 13, 6), RGB(0, 0, 0));
    // The event is handed straight to the handler, which must clear the focus flag that onIdle was
    // tested with.
    qvEvent lost(&large, WM_KILLFOCUS, 0, 0);
    large.onFocusLost(lost);
    EXPECT_FALSE(large.focused);
}

}  // namespace
