/*
 * Draws with GDI calls and reads pixels back to check both what was painted and what was left
 * alone. Apart from the polygon region test, each test builds a Canvas32: its DC takes the drawing
 * calls, and at(), isWhite() and copy() read the bitmap's memory directly. The canvas starts
 * white, so a white pixel stands for one that was not touched. The Gdi fixture resets the window
 * layer before each test, ahead of the canvas that the test creates.
 */
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A memory DC over a 32-bit top-down DIB section, cleared to white.
class Canvas32 {
public:
    Canvas32(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the section top-down, so memory row 0 is the top row and at()
        // needs no flip.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        hdc = CreateCompatibleDC(nullptr);
        old = SelectObject(hdc, bitmap);
        // Rows of 32-bit pixels need no padding, so width times height times 4 covers the whole
        // section, the fourth byte of each pixel included.
        std::memset(bits, 0xFF, size_t(w) * size_t(h) * 4);
    }
    ~Canvas32()
    {
        // The first bitmap goes back into the DC before anything is deleted, because GDI does not
        // delete a bitmap that is still selected.
        SelectObject(hdc, old);
        DeleteDC(hdc);
        DeleteObject(bitmap);
    }
    // Does no range check, so x and y must lie on the canvas. On a 20-wide canvas, at(2, 3) reads
    // from byte (3 * 20 + 2) * 4 = 248.
    COLORREF at(int x, int y) const
    {
        const uint8_t* p = static_cast<const uint8_t*>(bits) + (size_t(y) * size_t(width) + size_t(x)) * 4;
        // Memory holds blue, green, red, so the bytes are swapped round to build a COLORREF.
        return RGB(p[2], p[1], p[0]);
    }
    bool isWhite(int x, int y) const { return at(x, y) == RGB(255, 255, 255); }
    // Takes the fourth byte of each pixel too, so comparing two copies is stricter than comparing
    // colours with at().
    std::vector<uint8_t> copy() const
    {
        const uint8_t* p = static_cast<const uint8_t*>(bits);
        return std::vector<uint8_t>(p, p + size_t(width) * size_t(height) * 4);
    }

    int width, height;
    // Points into memory owned by the bitmap, so it is valid only until the destructor deletes
    // that bitmap.
    void* bits = nullptr;
    HBITMAP bitmap;
    HDC hdc;
    HGDIOBJ old;
};

class Gdi : public ::testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
};

TEST_F(Gdi, ShapesLeaveOutTheirRightAndBottomEdges)
{
    Canvas32 c(20, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Covers columns 2 to 7 and rows 3 to 8: (7, 8) is the last pixel filled, while column 8 and
    // row 9 are the first ones outside.
    RECT r{2, 3, 8, 9};
    FillRect(c.hdc, &r, red);
    EXPECT_EQ(c.at(2, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.at(7, 8), RGB(255, 0, 0));
    EXPECT_TRUE(c.isWhite(8, 5));
    EXPECT_TRUE(c.isWhite(5, 9));

    // The one-pixel frame lies on columns 10 and 14 and rows 10 and 14, so (12, 12) is untouched
    // interior.
    RECT frame{10, 10, 15, 15};
    FrameRect(c.hdc, &frame, red);
    EXPECT_EQ(c.at(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.at(14, 14), RGB(255, 0, 0));
    EXPECT_TRUE(c.isWhite(12, 12)) << "only the frame";
    EXPECT_TRUE(c.isWhite(15, 12));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.hdc, pen);
    MoveToEx(c.hdc, 0, 19, nullptr);
    LineTo(c.hdc, 5, 19);
    EXPECT_EQ(c.at(0, 19), RGB(0, 0, 255));
    EXPECT_EQ(c.at(4, 19), RGB(0, 0, 255));
    EXPECT_TRUE(c.isWhite(5, 19)) << "a line leaves out its last point";
    // Takes the blue pen out of the DC so that it can be deleted below. The red brush was only
    // passed as an argument and never selected.
    SelectObject(c.hdc, oldPen);
    EXPECT_FALSE(DeleteObject(red) == FALSE);
    DeleteObject(pen);
}

TEST_F(Gdi, BottomUpDibLandsWithItsTopRowAtTheDestination)
{
    // 2 x 3 bottom-up, 24 bits: stored rows bottom (blue), middle (green), top (red).
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Two 24-bit pixels take 6 bytes, and DIB rows are padded to a multiple of four, hence 8 bytes
    // a row. The bytes of a pixel run blue, green, red.
    const uint8_t rows[3][8] = {{255, 0, 0, 255, 0, 0, 0, 0}, {0, 255, 0, 0, 255, 0, 0, 0}, {0, 0, 255, 0, 0, 255, 0, 0}};
    Canvas32 c(6, 6);
    // The 2 x 3 picture fills columns 1 to 2 and rows 2 to 4. The last stored row, red, lands on
    // row 2 and the first, blue, on row 4.
    SetDIBitsToDevice(c.hdc, 1, 2, 2, 3, 0, 0, 0, 3, rows, &info, DIB_RGB_COLORS);
    EXPECT_EQ(c.at(1, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.at(2, 3), RGB(0, 255, 0));
    EXPECT_EQ(c.at(1, 4), RGB(0, 0, 255));
    EXPECT_TRUE(c.isWhite(1, 1));
    EXPECT_TRUE(c.isWhite(1, 5));
    EXPECT_TRUE(c.isWhite(3, 2));

    // A source y counts from the bottom: srcY 1, height 2 takes the top two rows.
    Canvas32 d(6, 6);
    SetDIBitsToDevice(d.hdc, 0, 0, 2, 2, 0, 1, 0, 3, rows, &info, DIB_RGB_COLORS);
    EXPECT_EQ(d.at(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(d.at(0, 1), RGB(0, 255, 0));
    EXPECT_TRUE(d.isWhite(0, 2));
}

TEST_F(Gdi, DibHeaderWithTheMostNegativeHeightIsRefused)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    // This height has no positive counterpart in 32 bits, so code that negates it to get a row
    // count would overflow.
    info.bmiHeader.biHeight = INT32_MIN;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Starts as a non-null pointer, so the null found after the call shows that the failing call
    // cleared it.
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);

    // Copying from it is a top-down copy of the scan lines handed in.
    const uint8_t row[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    Canvas32 c(4, 4);
    // Asks for two rows but hands in one scan line, so only row 0 is painted and row 1 stays
    // white.
    SetDIBitsToDevice(c.hdc, 0, 0, 2, 2, 0, 0, 0, 1, row, &info, DIB_RGB_COLORS);
    EXPECT_EQ(c.at(1, 0), RGB(255, 0, 0));
    EXPECT_TRUE(c.isWhite(0, 1));
}

TEST_F(Gdi, FocusRectangleDrawnTwiceLeavesThePictureUnchanged)
{
    Canvas32 c(16, 16);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    // Colours only columns 0 to 7, so the focus rectangle, on columns 2 to 12, crosses both brush
    // colour and white. Its drawing inverts pixels, which is why a second pass restores both.
    RECT half{0, 0, 8, 16};
    FillRect(c.hdc, &half, brush);
    std::vector<uint8_t> before = c.copy();
    RECT r{2, 2, 13, 11};
    DrawFocusRect(c.hdc, &r);
    EXPECT_NE(c.copy(), before);
    DrawFocusRect(c.hdc, &r);
    EXPECT_EQ(c.copy(), before);
    DeleteObject(brush);
}

TEST_F(Gdi, WrappedTextBreaksAtBlanksAndCentresEachLine)
{
    Canvas32 c(120, 80);
    // A negative height asks for a character height of 12 pixels rather than a cell height, so the
    // line height is measured below instead of assumed.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    SelectObject(c.hdc, font);
    SIZE one;
    GetTextExtentPoint32A(c.hdc, "X", 1, &one);
    ASSERT_GT(one.cy, 8);
    const char* text = "alpha beta gamma delta";
    RECT calc{10, 5, 70, 5};
    // With DT_CALCRECT nothing is drawn: the call writes the needed size into calc and returns the
    // text height, which is compared later with the lines really inked.
    int height = DrawTextA(c.hdc, text, -1, &calc, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    EXPECT_GE(height, 2 * one.cy) << "too wide for one line";
    EXPECT_LE(calc.right - calc.left, 60);

    RECT box{10, 5, 70, 75};
    // Without this, the text background would be filled as well, and the scan could not tell ink
    // from background by colour alone.
    SetBkMode(c.hdc, TRANSPARENT);
    SetTextColor(c.hdc, RGB(0, 0, 0));
    DrawTextA(c.hdc, text, -1, &box, DT_WORDBREAK | DT_CENTER);
    // Every inked line sits inside the box, centred within a pixel or two.
    int lines = 0;
    // Steps through the box in bands of one line height, starting at the box's top and stopping
    // when a band would pass its bottom.
    for (int top = 5; top + one.cy <= 75; top += one.cy) {
        // Both start beyond any real column, so the first inked pixel replaces them, and a right
        // still at -1 marks a band without ink.
        int left = 1000, right = -1;
        for (int y = top; y < top + one.cy; ++y)
            for (int x = 0; x < 120; ++x)
                if (c.at(x, y) == RGB(0, 0, 0)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right < 0)
            continue;
        ++lines;
        EXPECT_GE(left, 10);
        EXPECT_LT(right, 70);
        // Pixels left to right cover the span from left to right + 1, hence the + 1. Ink on
        // columns 20 to 59 gives (20 + 59 + 1) / 2 = 40, the middle of the box from 10 to 70.
        EXPECT_NEAR((left + right + 1) / 2.0, 40.0, 2.5) << "line at " << top;
    }
    EXPECT_EQ(lines * one.cy, height);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (c.at(x, y) != RGB(255, 255, 255)) {
                ASSERT_EQ(c.at(x, y), RGB(0, 0, 0)) << "monochrome glyphs only";
            }
    DeleteObject(font);
}

TEST_F(Gdi, ClipRegionsLimitDrawingAndOriginMovesIt)
{
    Canvas32 c(20, 20);
    // GetClipRgn copies into a region that already exists, so an empty one is made first. It
    // returns 0 when the DC has no clip region and 1 when it has one.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.hdc, probe), 0) << "no clip region at first";
    IntersectClipRect(c.hdc, 0, 0, 10, 10);
    ExcludeClipRect(c.hdc, 2, 2, 4, 4);
    EXPECT_EQ(GetClipRgn(c.hdc, probe), 1);
    // Logical -5 now maps to device 0, so the fill from -5 to 15 spans the whole canvas. The clip
    // was set earlier and stays where it was in device pixels, which leaves it as the only limit
    // on the fill.
    SetWindowOrgEx(c.hdc, -5, -5, nullptr);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    RECT all{-5, -5, 15, 15};
    FillRect(c.hdc, &all, black);
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(9, 9), RGB(0, 0, 0));
    EXPECT_TRUE(c.isWhite(10, 5)) << "outside the clip";
    EXPECT_TRUE(c.isWhite(3, 3)) << "excluded";
    SelectClipRgn(c.hdc, nullptr);
    SetWindowOrgEx(c.hdc, 0, 0, nullptr);
    EXPECT_EQ(GetClipRgn(c.hdc, probe), 0);
    DeleteObject(black);
    DeleteObject(probe);
}

TEST_F(Gdi, PolygonRegionsFillByPixelCentres)
{
    // The slanted edge is the line x + y = 10. The centre of pixel (4, 4) is (4.5, 4.5), with sum
    // 9 and inside; that of (6, 6) sums to 13 and is outside.
    POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN r = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    EXPECT_TRUE(PtInRegion(r, 4, 4));
    EXPECT_FALSE(PtInRegion(r, 6, 6));
    EXPECT_FALSE(PtInRegion(r, 10, 0));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    DeleteObject(r);
}

TEST_F(Gdi, HatchBrushesFollowTheBrushOriginAndBackgroundMode)
{
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    Canvas32 c(16, 16);
    // The pattern repeats every 8 pixels and runs down to the right, so with the origin at 0, 0
    // the blue pixels are those where x and y are equal modulo 8.
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, blue);
    SetBkColor(c.hdc, red);
    RECT top{0, 0, 8, 8};
    FillRect(c.hdc, &top, hatch);
    EXPECT_EQ(c.at(3, 3), blue);
    EXPECT_EQ(c.at(4, 3), red) << "opaque mode fills the gaps with the background colour";

    // Shifts the pattern one column right. Row 11 is pattern row 3, whose blue pixel moves from
    // column 3 to column 4.
    SetBrushOrgEx(c.hdc, 1, 0, nullptr);
    SetBkMode(c.hdc, TRANSPARENT);
    RECT below{0, 8, 8, 16};
    FillRect(c.hdc, &below, hatch);
    EXPECT_EQ(c.at(4, 11), blue) << "the pattern moves with the brush origin";
    EXPECT_TRUE(c.isWhite(3, 11)) << "transparent mode leaves the gaps";

    SetBrushOrgEx(c.hdc, 0, 0, nullptr);
    SetBkMode(c.hdc, OPAQUE);
    HRGN right = CreateRectRgn(8, 0, 16, 8);
    // Only the one-pixel border is hatched. Pixel (11, 3) lies on a hatch line, so it would turn
    // blue if the inside were filled too.
    FrameRgn(c.hdc, right, hatch, 1, 1);
    EXPECT_EQ(c.at(8, 0), blue);
    EXPECT_EQ(c.at(9, 0), red);
    EXPECT_TRUE(c.isWhite(11, 3));

    // A system colour index + 1 fills with that colour (COLOR_BTNSHADOW here).
    RECT dot{12, 12, 13, 13};
    FillRect(c.hdc, &dot, reinterpret_cast<HBRUSH>(uintptr_t(17)));
    EXPECT_EQ(c.at(12, 12), RGB(128, 128, 128));
    DeleteObject(right);
    DeleteObject(hatch);
}

TEST_F(Gdi, FarOffCoordinatesAreCutToTheCanvas)
{
    Canvas32 c(16, 16);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(c.hdc, pen);
    // The two ends are 4,000,000,000 apart, more than a signed 32-bit integer holds, so the line's
    // length cannot be worked out in that type.
    MoveToEx(c.hdc, -2000000000, 3, nullptr);
    LineTo(c.hdc, 2000000000, 3);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(c.at(x, 3), RGB(0, 0, 0)) << x;
    EXPECT_TRUE(c.isWhite(5, 2));

    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    // Only the bottom edge crosses the canvas. The bottom of 5 is exclusive, so the frame is on
    // row 4 and the black line on row 3 survives.
    HRGN huge = CreateRectRgn(-1000000000, -1000000000, 1000000000, 5);
    FrameRgn(c.hdc, huge, brush, 1, 1);
    EXPECT_EQ(c.at(7, 4), RGB(255, 0, 0)) << "the region's bottom edge";
    EXPECT_EQ(c.at(7, 3), RGB(0, 0, 0));
    RECT far{-1000000000, 8, 1000000000, 12};
    DrawFocusRect(c.hdc, &far);
    EXPECT_NE(c.at(4, 8), RGB(255, 255, 255));
    // Halfway down, at y = 0, the spike reaches from x = -5 to 5, so the origin is inside.
    // Multiplying its edge lengths, such as 10 * 2,000,000,000, goes past 32 bits.
    POINT spike[3] = {{0, -1000000000}, {10, 1000000000}, {-10, 1000000000}};
    HRGN tall = CreatePolygonRgn(spike, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(tall, 0, 0));
    DeleteObject(tall);
    DeleteObject(huge);
    DeleteObject(brush);
}

}  // namespace

namespace {

TEST_F(Gdi, RoundedShapesFillInsideThePenAndLeaveTheirCornersAndEdges)
{
    Canvas32 c(40, 40);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.hdc, pen);
    SelectObject(c.hdc, brush);
    ASSERT_TRUE(RoundRect(c.hdc, 2, 2, 22, 14, 8, 8));
    EXPECT_TRUE(c.isWhite(2, 2)) << "the corner is cut";
    EXPECT_EQ(c.at(2, 8), RGB(0, 0, 0)) << "the left edge in the pen";
    EXPECT_EQ(c.at(12, 2), RGB(0, 0, 0)) << "the top edge";
    EXPECT_EQ(c.at(21, 8), RGB(0, 0, 0)) << "the last column inside";
    EXPECT_TRUE(c.isWhite(22, 8)) << "the right edge excluded";
    EXPECT_TRUE(c.isWhite(12, 14)) << "the bottom edge excluded";
    EXPECT_EQ(c.at(12, 8), RGB(0, 0, 255)) << "filled with the brush";

    // The outline fills columns 10 to 29 and rows 20 to 39, so the mirror of x is 10 + 29 - x = 39
    // - x and that of y is 59 - y.
    ASSERT_TRUE(Ellipse(c.hdc, 10, 20, 30, 40));
    EXPECT_TRUE(c.isWhite(10, 20));
    EXPECT_EQ(c.at(20, 30), RGB(0, 0, 255));
    EXPECT_EQ(c.at(10, 30), RGB(0, 0, 0));
    EXPECT_EQ(c.at(20, 20), RGB(0, 0, 0));
    // Symmetric about both axes.
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 30; ++x)
            ASSERT_EQ(c.at(x, y), c.at(39 - x, 59 - y)) << x << "," << y;
    EXPECT_EQ(GetDeviceCaps(c.hdc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(c.hdc, LOGPIXELSY), 96);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(Gdi, APathOfAHalfArcFillsAHalfDisc)
{
    Canvas32 c(40, 40);
    // Pen and brush share one colour, so the checks need not know whether a pixel belongs to the
    // outline or the filling.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    SelectObject(c.hdc, pen);
    SelectObject(c.hdc, brush);
    // Nothing is drawn while the path is recorded.
    ASSERT_TRUE(BeginPath(c.hdc));
    // AngleArc first joins the current point to the start of the arc, so starting at the centre
    // adds the line from (20, 20) to (30, 20). Filling closes the figure from (10, 20) back to the
    // centre.
    MoveToEx(c.hdc, 20, 20, nullptr);
    ASSERT_TRUE(AngleArc(c.hdc, 20, 20, 10, 0.0f, 180.0f));  // the upper half
    EXPECT_TRUE(c.isWhite(20, 15));
    ASSERT_TRUE(EndPath(c.hdc));
    ASSERT_TRUE(StrokeAndFillPath(c.hdc));
    EXPECT_EQ(c.at(20, 15), RGB(200, 0, 0));
    EXPECT_EQ(c.at(14, 17), RGB(200, 0, 0));
    EXPECT_TRUE(c.isWhite(20, 25)) << "the lower half stays";
    EXPECT_TRUE(c.isWhite(20, 8)) << "nothing beyond the radius";
    EXPECT_FALSE(StrokeAndFillPath(c.hdc)) << "a path is drawn once";
    DeleteObject(pen);
    DeleteObject(brush);
}

}  // namespace
