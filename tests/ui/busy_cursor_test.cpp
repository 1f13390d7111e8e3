/*
 * Steps a busy cursor forwards and backwards and reads each frame back through GetCursor, so the
 * cursor the window layer holds is what gets checked, not a counter inside the object.
 */
#include "ui/busy_cursor.h"

#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int shownId() { return cursorResourceId(GetCursor()); }

std::vector<int> steps(BusyCursor& cursor, int n, int direction)
{
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
        cursor.step(direction);
        shown.push_back(shownId());
    }
    return shown;
}

}  // namespace

TEST(BusyCursor, CyclesThroughItsFrames)
{
    resetWindowLayer();
    BusyCursor cursor(true);
    EXPECT_TRUE(cursor.active);
    EXPECT_EQ(shownId(), 209);
    // Eight ids make the ring, 209 to 216: the first step shows 209 again rather than 210, and the
    // ninth wraps back to it.
    EXPECT_EQ(steps(cursor, 9, 1), (std::vector<int>{209, 210, 211, 212, 213, 214, 215, 216, 209}));

    BusyCursor back(true);
    EXPECT_EQ(steps(back, 3, -1), (std::vector<int>{209, 216, 215}));
}

TEST(BusyCursor, HiddenCursorStartsOnItsFirstStep)
{
    resetWindowLayer();
    BusyCursor cursor(false);
    EXPECT_FALSE(cursor.active);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(steps(cursor, 2, 1), (std::vector<int>{209, 210}));
    EXPECT_TRUE(cursor.active);

    BusyCursor backward(false);
    EXPECT_EQ(steps(backward, 2, -1), (std::vector<int>{209, 216}));

    restoreArrowCursor();
    EXPECT_EQ(shownId(), 32512);
}
