/*
 * Checks the drawing wrappers by reading back real pixels and by asking a context which GDI
 * objects it holds. The fixture gives each test a created 40 by 30 window. Several tests rely on
 * scope: a context, pen or brush ends with its inner block, and the checks after the block look at
 * what that left behind. DIB contexts are tried both over a child window and over a bitmap.
 */
#include "tests/ui/toolkit_fixture.h"
#include "ui/bitmap.h"

#include <gtest/gtest.h>

namespace {

class DrawingContexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        top = std::make_unique<qvWindow>(qvRect(0, 0, 40, 30), nullptr, "Canvas", true, true, false, false);
        ASSERT_EQ(top->create(), 0u);
        runPending();
    }
    void TearDown() override { top.reset(); }
    std::unique_ptr<qvWindow> top;
};

TEST_F(DrawingContexts, RectangleOutlinesInsideItsRightAndBottomEdges)
{
    {
        qvDC dc(top.get(), true);
        qvColor black(0, 0, 0, 0);
        qvPen pen(1, &black);
        pen.select(dc);
        dc.rectangle(qvRect(0, 0, 10, 10));
    }
    HWND h = top->handle();
    // The 10 by 10 rectangle covers pixels 0 to 9: its outline lies on 0 and 9, and 10 stays
    // untouched.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(windowPixel(h, 0, i), RGB(0, 0, 0));
        EXPECT_EQ(windowPixel(h, 9, i), RGB(0, 0, 0));
        EXPECT_EQ(windowPixel(h, i, 0), RGB(0, 0, 0));
        EXPECT_EQ(windowPixel(h, i, 9), RGB(0, 0, 0));
        EXPECT_NE(windowPixel(h, 10, i), RGB(0, 0, 0));
        EXPECT_NE(windowPixel(h, i, 10), RGB(0, 0, 0));
    }
    EXPECT_NE(windowPixel(h, 5, 5), RGB(0, 0, 0));
}

TEST_F(DrawingContexts, GdiObjectsSelectOnceAndRestoreOnlyWhatTheySelected)
{
    qvDC dc(top.get(), true);
    HGDIOBJ original = GetCurrentObject(dc.hdc(), OBJ_PEN);
    qvColor red(0xFFFF, 0, 0, 0);
    qvPen pen(3, &red);
    EXPECT_EQ(pen.select(dc), original);
    // The object now current is the pen itself. Saving it again would make restore put the pen
    // back instead of the original.
    EXPECT_EQ(pen.select(dc), nullptr) << "a second select does nothing";
    EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_PEN), pen.gdiHandle);
    pen.restore();
    EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_PEN), original);

    qvBrush brush(red);
    HGDIOBJ brushBefore = GetCurrentObject(dc.hdc(), OBJ_BRUSH);
    brush.restore();  // never selected: nothing changes
    EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_BRUSH), brushBefore);
}

TEST_F(DrawingContexts, ForeignContextIsNotReleasedAndWindowContextIs)
{
    HDC foreign = GetDC(top->handle());
    {
        qvDC wrapped(foreign);
        EXPECT_EQ(wrapped.hdc(), foreign);
    }
    // SetPixel returns CLR_INVALID when it cannot draw, so it serves as a probe for a live
    // context.
    EXPECT_NE(SetPixel(foreign, 1, 1, RGB(9, 9, 9)), CLR_INVALID) << "still usable";
    ReleaseDC(top->handle(), foreign);

    HDC own;
    {
        qvDC dc(top.get(), true);
        // Copies the bare handle out, to probe it after the wrapper is gone.
        own = dc.hdc();
        EXPECT_TRUE(dc.acquired);
    }
    EXPECT_EQ(SetPixel(own, 1, 1, RGB(9, 9, 9)), CLR_INVALID) << "released with the wrapper";
}

TEST_F(DrawingContexts, DibContextCopiesToTheWindowRightSideUp)
{
    qvWindow child(qvRect(5, 5, 25, 20), top.get(), nullptr, true, false, false, false);
    ASSERT_EQ(child.create(), 0u);
    runPending();
    {
        qvDibDC dib(&child);
        ASSERT_NE(dib.section, nullptr);
        qvBrush green(qvColor(0, 0xFFFF, 0, 0));
        qvBrush blue(qvColor(0, 0, 0xFFFF, 0));
        dib.fillRect(qvRect(0, 0, 20, 15), blue);
        // The band fills rows 0 to 2, so row 3 is the first blue one. Copied upside down, it would
        // cover rows 12 to 14 and the last check would find green.
        dib.fillRect(qvRect(0, 0, 20, 3), green);  // a band along the top
        qvDC target(&child, true);
        dib.copyTo(target);
    }
    EXPECT_EQ(windowPixel(child.handle(), 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(windowPixel(child.handle(), 19, 2), RGB(0, 255, 0));
    EXPECT_EQ(windowPixel(child.handle(), 19, 3), RGB(0, 0, 255));
    EXPECT_EQ(windowPixel(child.handle(), 10, 14), RGB(0, 0, 255));
}

TEST_F(DrawingContexts, DibContextOverABitmapDrawsIntoItsPixelsAndLeavesItsSection)
{
    qvBitmap bitmap(8, 6, 24);
    HBITMAP section = bitmap.section;
    {
        qvDibDC dc(bitmap);
        EXPECT_EQ(GetCurrentObject(dc.hdc(), OBJ_BITMAP), section);
        qvBrush red(qvColor(0xFFFF, 0, 0, 0));
        dc.fillRect(qvRect(0, 0, 8, 1), red);  // the top row
    }
    const uint8_t* top = bitmap.pixelAddress(7, 0);
    ASSERT_NE(top, nullptr);
    // A 24-bit pixel is stored as blue, green, red, so index 2 is red and index 0 blue. Row 1
    // staying without red shows that row 0 is the top.
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(bitmap.pixelAddress(0, 1)[2], 0);
    qvDibDC again(bitmap);
    EXPECT_EQ(GetCurrentObject(again.hdc(), OBJ_BITMAP), section) << "the first context left the section alive";
}

TEST_F(DrawingContexts, WindowTextKeepsAtMost255Characters)
{
    std::string longText(400, 'x');
    // The returned 256 counts the 255 characters kept and the terminator.
    EXPECT_EQ(top->setText(longText.c_str()), 256);
    EXPECT_EQ(std::string(top->text()).size(), 255u);
}

}  // namespace
