/*
 * Checks the colour and rectangle value types on their own, without opening a window. Colours are
 * built from HSV numbers, from RGB channels or from a table index, then read back through the
 * channel getters or as a COLORREF. Rectangles are changed step by step, so later expectations in
 * that test depend on the edges left by earlier calls.
 */
#include "ui/color.h"
#include "ui/rect.h"

#include <gtest/gtest.h>

namespace {

TEST(QvColor, HsvConvertsOnFirstReadAndKeepsItsHsv)
{
    struct Case {
        int h, s, v;
        uint16_t r, g, b;
    };
    const Case cases[] = {
        {0, 65535, 65535, 65535, 0, 0},
        {12345, 0, 32768, 32768, 32768, 32768},
        {65535, 0, 32768, 32768, 32768, 32768},
        {65535, 65535, 65535, 65535, 0, 65535},  // the last sector: (v, p, v)
        {21845, 65535, 65535, 0, 65535, 0},      // a third of a turn: green
        {43690, 65535, 65535, 0, 0, 65535},      // two thirds: blue
    };
    for (const Case& c : cases) {
        // The last argument picks the model: 1 takes the numbers as HSV, 0 as RGB.
        qvColor colour(c.h, c.s, c.v, 1);
        EXPECT_FALSE(colour.rgbValid);
        EXPECT_EQ(colour.red16(), c.r) << c.h;
        EXPECT_EQ(colour.green16(), c.g) << c.h;
        EXPECT_EQ(colour.blue16(), c.b) << c.h;
        EXPECT_TRUE(colour.rgbValid);
        EXPECT_EQ(colour.hue, c.h);
    }
    qvColor rgb(100, 200, 300, 0);
    EXPECT_EQ(rgb.hue, 0) << "HSV is never derived from RGB";
    EXPECT_EQ(rgb.rawRed(), 100);
}

TEST(QvColor, NamedColoursAndTheirColorRef)
{
    EXPECT_EQ(qvColor(0).red16(), 0xE500);
    EXPECT_EQ(qvColor(1).colorRef(), RGB(0xEE, 0xEE, 0xEE)) << "the default window background";
    qvColor red(14);
    EXPECT_EQ(red.colorRef(), RGB(0xFC, 0, 0));
    EXPECT_EQ(qvColor(15).colorRef(), RGB(0, 0, 0xFC));
    EXPECT_EQ(qvColor(11).blue16(), 0xA900);
    EXPECT_EQ(qvColor(17).green16(), 0xC2C2);

    qvColor kept(1, 2, 3, 0);
    kept.loadNamed(19);
    EXPECT_EQ(kept.red16(), 1) << "an index past the table keeps the channels";
    EXPECT_EQ(qvColor(255, 0, 0, 0).colorRef(), RGB(0, 0, 0)) << "only the high byte counts";

    qvColor copy;
    copy.assign(qvColor(0, 65535, 65535, 1));
    EXPECT_EQ(copy.model, 1);
    EXPECT_EQ(copy.red16(), 65535);
}

TEST(QvRect, AnchoredSizesAndInclusiveContains)
{
    qvRect r(0, 0, 10, 10);
    // Anchor 2 keeps the centre at 5: half of 5 rounds down to 2, so the left edge lands on 3 and
    // the odd unit goes to the right.
    r.setWidthAnchored(5, 2);
    EXPECT_EQ(r.left(), 3);
    EXPECT_EQ(r.right(), 8) << "centred width 4 grows to 5";
    r.set(0, 0, 10, 10);
    // Anchor 1 keeps the right edge: 10 - 4 = 6. Anchor 0 below keeps the top edge.
    r.setWidthAnchored(4, 1);
    EXPECT_EQ(r.left(), 6);
    r.setHeightAnchored(3, 0);
    EXPECT_EQ(r.bottom(), 3);
    r.setHeightAnchored(99, 7);
    EXPECT_EQ(r.bottom(), 3) << "unknown anchors change nothing";

    qvRect box(2, 2, 6, 6);
    EXPECT_TRUE(box.contains(qvPoint(6, 6))) << "right and bottom edges count";
    EXPECT_TRUE(box.contains(qvPoint(2, 4)));
    EXPECT_FALSE(box.contains(qvPoint(7, 4)));

    box.moveCentreTo(20, 30);
    EXPECT_EQ(box.centreX(), 20);
    EXPECT_EQ(box.centreY(), 30);
    EXPECT_EQ(box.width(), 4);
    // Growing by 2 gives 6; the inset of 1 then takes one from each side, back to 4.
    box.growWidth(2, 0);
    EXPECT_EQ(box.width(), 6);
    box.inset(1, 1);
    EXPECT_EQ(box.width(), 4);
    box.moveToOrigin();
    RECT out;
    box.toRECT(&out);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 4);
}

}  // namespace
