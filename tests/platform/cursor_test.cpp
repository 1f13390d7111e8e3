/*
 * Checks that cursors load by resource id from the module or the system, that a handle leads back
 * to its id, and that setting a cursor returns the one before it.
 */
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/resource_table.h"

#include <gtest/gtest.h>

TEST(Cursor, BusyFramesAndArrowLoadFromTheirIds)
{
    resetWindowLayer();
    HMODULE module = resourceModule();
    ASSERT_NE(module, nullptr);
    for (int id = 209; id <= 216; ++id) {
        HCURSOR c = LoadCursorA(module, MAKEINTRESOURCEA(id));
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(id)), c) << "one handle per resource";
        EXPECT_EQ(cursorResourceId(c), id);
    }
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(cursorResourceId(arrow), 32512);
    EXPECT_NE(arrow, LoadCursorA(module, MAKEINTRESOURCEA(209)));

    // 217 lies just past the last id of the loop above, so it marks the end of the range.
    EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCEA(217)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(209)), nullptr) << "module cursors need the module";
    // Icons and cursors are looked up by separate types, so 209 can name one of each.
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(209)), nullptr);
}

TEST(Cursor, SetCursorAnswersThePreviousOne)
{
    resetWindowLayer();
    HCURSOR busy = LoadCursorA(resourceModule(), MAKEINTRESOURCEA(212));
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // No cursor is set after a reset, so the first SetCursor has null to return.
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(SetCursor(busy), nullptr);
    EXPECT_EQ(GetCursor(), busy);
    EXPECT_EQ(SetCursor(arrow), busy);
    EXPECT_EQ(cursorResourceId(GetCursor()), 32512);
}
