/*
 * Checks check boxes, radio buttons, captions, colour fills and Tab movement between controls by
 * scripting mouse and keys into child windows of one top window. Mouse tests compare the commands
 * the top window has recorded, so its list is cleared before each click, and drawing tests read
 * single pixels back from the control's window. The Tab test puts a palette window between the top
 * window and the fields, registers the controls with it, and then follows the focus from field to
 * field.
 */
#include "ui/caption.h"
#include "ui/check_box.h"
#include "ui/edit_field.h"
#include "ui/palette_window.h"

#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Commands = std::vector<std::pair<int, LPARAM>>;

class SmallControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        top = std::make_unique<RecordingWindow>(qvRect(0, 0, 300, 200), nullptr, "Small", true, true, false, false);
        ASSERT_EQ(top->create(), 0u);
        runPending();
    }
    void TearDown() override
    {
        top.reset();
        resetWindowLayer();
    }

    // Without a release point the mouse goes up where it went down. Any negative releaseX selects
    // that, so a release left of the window cannot be asked for, and releaseY counts only together
    // with releaseX.
    void click(qvWindow& w, int x, int y, int releaseX = -1, int releaseY = -1)
    {
        POINT a = onScreen(w, x, y);
        POINT b = releaseX < 0 ? a : onScreen(w, releaseX, releaseY);
        scriptWait(1000);
        scriptMouseButton(0, true, a.x, a.y);
        scriptMouseMove(b.x, b.y);
        scriptMouseButton(0, false, b.x, b.y);
        runPending();
    }

    std::unique_ptr<RecordingWindow> top;
};

TEST_F(SmallControls, CheckBoxLayoutPutsTheGlyphLeftOrRight)
{
    struct Case {
        bool onLeft;
        qvRect box;
        int labelLeft, labelRight;
    };
    // The control is 100 wide, the glyph 13 square and the gap 2: on the left the label starts at
    // 13 + 2 = 15, on the right the glyph starts at 100 - 13 = 87 and the label ends at 85.
    const Case cases[] = {{true, qvRect(0, 4, 13, 17), 15, 100}, {false, qvRect(87, 4, 100, 17), 0, 85}};
    for (const Case& c : cases) {
        qvCheckBox b(qvRect(10, 10, 110, 30), top.get(), "Bake", 1, c.onLeft, false, nullptr);
        EXPECT_EQ(b.box.left(), c.box.left());
        EXPECT_EQ(b.box.top(), c.box.top());
        EXPECT_EQ(b.box.right(), c.box.right());
        EXPECT_EQ(b.box.bottom(), c.box.bottom());
        EXPECT_EQ(b.labelRect.left(), c.labelLeft);
        EXPECT_EQ(b.labelRect.right(), c.labelRight);
        EXPECT_EQ(b.labelRect.top(), 2);
    }
    std::string longLabel(300, 'w');
    qvCheckBox cut(qvRect(10, 40, 110, 60), top.get(), longLabel.c_str(), 1, true, false, nullptr);
    EXPECT_EQ(std::string(cut.label).size(), 159u) << "the label is cut, not overrun";
    // The constructor and setLabel must both cut, so the 300 letters go through each.
    cut.setLabel(longLabel.c_str());
    EXPECT_EQ(std::string(cut.label).size(), 159u);
}

TEST_F(SmallControls, ClicksToggleCheckBoxesAndCheckRadiosOnce)
{
    qvCheckBox box(qvRect(10, 10, 110, 30), top.get(), "Cull", 21, true, false, nullptr);
    qvCheckBox radio(qvRect(10, 40, 110, 60), top.get(), "Wave", 22, true, true, nullptr);
    runPending();
    struct Case {
        qvCheckBox* target;
        bool releaseOutside;
        bool checkedAfter;
        Commands want;
    };
    // Each row starts from the state its target was left in. Releasing at x 200 lies outside the
    // 100 wide box, so the tick from the first row stays and no command is sent; the third row
    // then clears it.
    const Case cases[] = {
        {&box, false, true, {{21, 0}}},  {&box, true, true, {}},      {&box, false, false, {{21, 0}}},
        {&radio, false, true, {{22, 0}}}, {&radio, false, true, {}},  // a checked radio stays
    };
    for (const Case& c : cases) {
        top->seen.clear();
        if (c.releaseOutside)
            click(*c.target, 5, 5, 200, 5);
        else
            click(*c.target, 5, 5);
        EXPECT_EQ(c.target->isChecked(), c.checkedAfter) << c.target->label;
        EXPECT_EQ(commandsSeen(*top), c.want) << c.target->label;
    }
    radio.uncheck();
    // The box ended the rows unchecked, so a click that got through would show as a tick.
    box.disable();
    top->seen.clear();
    click(box, 5, 5);
    EXPECT_FALSE(box.isChecked()) << "a disabled box ignores the mouse";
    EXPECT_TRUE(commandsSeen(*top).empty());

    // Glyphs: a ticked square and a filled dot.
    box.enable();
    box.check();
    radio.check();
    HWND b = box.handle(), r = radio.handle();
    EXPECT_EQ(windowPixel(b, 9, 13), qvColor(9).colorRef()) << "the well";
    EXPECT_EQ(windowPixel(b, 0, 4), qvColor(7).colorRef()) << "the grey top-left edge";
    EXPECT_EQ(windowPixel(b, 12, 16), qvColor(9).colorRef()) << "the white bottom-right edge";
    // Looks for any black pixel inside the edges, so the exact shape of the tick may change
    // without failing the test.
    bool ticked = false;
    for (int y = 6; y < 15; ++y)
        for (int x = 2; x < 11; ++x)
            ticked = ticked || windowPixel(b, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(windowPixel(r, 6, 10), RGB(0, 0, 0)) << "the dot";
    radio.uncheck();
    EXPECT_EQ(windowPixel(r, 6, 10), qvColor(9).colorRef());
}

TEST_F(SmallControls, CaptionsAndFills)
{
    qvColor red(0xFC00, 0, 0, 0);
    qvCaption plain(qvRect(10, 10, 110, 60), top.get(), "Mid", 1, 6, nullptr, true, 0, 0);
    EXPECT_STREQ(plain.faceName, "System");
    EXPECT_TRUE(plain.bold);
    EXPECT_EQ(plain.height, 10);
    runPending();
    HWND h = plain.handle();
    EXPECT_EQ(windowPixel(h, 2, 2), qvColor(1).colorRef()) << "opaque without colour: named colour 1";
    // Alignment 6: the ink lies around the middle both ways.
    int top_ = 50, bottom = 0, left = 100, right = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (windowPixel(h, x, y) == RGB(0, 0, 0)) {
                top_ = std::min(top_, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The bounds began crossed, left at 100 and right at 0, so a caption with no black ink stops
    // here instead of giving a meaningless middle.
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, 50.0, 2.0);
    EXPECT_NEAR((top_ + bottom) / 2.0, 25.0, 3.0);
    char name[16];
    plain.className(name);
    EXPECT_STREQ(name, "qvCaption");

    qvCaption other(qvRect(10, 70, 110, 90), top.get(), "x", 7, 1, &red, false, 0, 0);
    EXPECT_STREQ(other.faceName, "") << "an unknown font choice changes nothing";
    other.setFont(0);
    EXPECT_STREQ(other.faceName, "Arial");
    EXPECT_EQ(other.height, 14);

    qvFill solid(qvRect(150, 10, 170, 30), top.get(), &red, 0);
    qvFill framed(qvRect(180, 10, 200, 30), top.get(), &red, 1);
    runPending();
    EXPECT_EQ(windowPixel(solid.handle(), 10, 10), red.colorRef());
    EXPECT_EQ(windowPixel(framed.handle(), 0, 10), red.colorRef());
    EXPECT_EQ(windowPixel(framed.handle(), 19, 19), red.colorRef());
    EXPECT_EQ(windowPixel(framed.handle(), 10, 10), qvColor(1).colorRef()) << "only the outline";
    qvColor blue(0, 0, 0xFC00, 0);
    framed.setColor(&blue);
    framed.setColor(nullptr);
    EXPECT_EQ(framed.colour->blue16(), 0xFC00);
}

// A palette whose Tab ring runs through three edit fields and a check box.
TEST_F(SmallControls, PaletteTabRingWrapsBothWays)
{
    // Declared before its controls, so it is destroyed after them and outlives the children that
    // name it as parent.
    qvPaletteWindow palette(qvRect(0, 0, 300, 200), top.get(), nullptr, true, false, false, false);
    ASSERT_EQ(palette.create(), 0u);
    qvEditField a(qvRect(10, 10, 60, 30), &palette, 101, false, false, false, false, 0, 0, 0, true, false);
    qvEditField b(qvRect(10, 40, 60, 60), &palette, 102, false, false, false, false, 0, 0, 0, true, false);
    qvEditField c(qvRect(10, 70, 60, 90), &palette, 103, false, false, false, false, 0, 0, 0, true, false);
    qvCheckBox box(qvRect(10, 100, 100, 120), &palette, "Skip", 104, true, false, nullptr);
    EXPECT_EQ(palette.registerControl(nullptr), -1);
    // In this order the box stands between a and b. It is disabled below, so Tab from a must pass
    // over it to reach b, and Shift+Tab from b must pass over it to reach a.
    for (qvControl* control : std::initializer_list<qvControl*>{&a, &box, &b, &c})
        EXPECT_EQ(palette.registerControl(control), 0);
    EXPECT_EQ(palette.registerControl(&b), -1) << "registered twice";
    box.disable();

    struct Case {
        qvEditField* from;
        bool shift;
        qvEditField* to;
    };
    // The second and third rows cross the ends of the ring: forwards from c to a, backwards from a
    // to c.
    const Case cases[] = {{&a, false, &b}, {&c, false, &a}, {&a, true, &c}, {&b, true, &a}};
    for (const Case& k : cases) {
        k.from->takeFocus(0);
        runPending();
        if (k.shift)
            scriptKey(VK_SHIFT, true);
        scriptPressKey(VK_TAB);
        if (k.shift)
            scriptKey(VK_SHIFT, false);
        runPending();
        EXPECT_TRUE(k.to->hasFocus()) << k.from->userId() << (k.shift ? " backwards" : "");
    }

    // With one field only, Tab keeps the focus where it is.
    qvPaletteWindow lone(qvRect(0, 0, 100, 50), top.get(), nullptr, true, false, false, false);
    lone.create();
    qvEditField only(qvRect(5, 5, 60, 25), &lone, 201, false, false, false, false, 0, 0, 0, true, false);
    lone.registerControl(&only);
    only.takeFocus(0);
    runPending();
    scriptPressKey(VK_TAB);
    runPending();
    EXPECT_TRUE(only.hasFocus());

    qvEvent other(&palette, 0, 0, 0);
    other.parameter = 1;
    // The source id belongs to the registered field a, so being registered is not enough for the
    // event to be handled.
    other.sourceId = 101;
    EXPECT_FALSE(palette.onCommand(other)) << "only Tab notifications";
}

}  // namespace
