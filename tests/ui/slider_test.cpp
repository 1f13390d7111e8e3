/*
 * Exercises a slider by setting its thumb position directly or by sending it scripted mouse and
 * keyboard input. Its parent is a recording window that collects the commands the slider sends.
 * make builds a fresh slider for each table row and then empties that record, so a row sees only
 * its own commands. Scripted input takes effect in runPending, and values, field texts and
 * commands are compared after it. The global realtimeSliders decides when a drag is reported, so
 * the fixture sets it to 1 both before and after each test.
 */
#include "ui/slider.h"

#include "ui/edit_field.h"
#include "ui/realtime_sliders.h"
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Commands = std::vector<std::pair<int, LPARAM>>;

class Sliders : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        realtimeSliders = 1;
        top = std::make_unique<RecordingWindow>(qvRect(0, 0, 320, 200), nullptr, "Sliders", true, true, false, false);
        ASSERT_EQ(top->create(), 0u);
        runPending();
    }
    void TearDown() override
    {
        // The slider goes before its parent window, and the window layer is reset only when both
        // are gone.
        slider.reset();
        top.reset();
        realtimeSliders = 1;
        resetWindowLayer();
    }

    // 210 pixels wide with no label: the track runs from 0 to 200.
    void make(double minimum, double maximum, double value, int decimals = 0, bool fields = false, bool log = false,
              bool two = false, int second = 0)
    {
        // The new slider is built before the assignment destroys the old one, so for a moment the
        // parent has two children with the id 12.
        slider = std::make_unique<qvSlider>("", qvRect(10, 50, 220, 80), top.get(), 12, minimum, maximum, value,
                                            decimals, 2, fields, log, two, false, second, false);
        runPending();
        // Cleared only after the pending messages have run, so that nothing from the creation is
        // counted as a reaction to a test's input.
        top->seen.clear();
    }

    std::string fieldText(qvEditField* field)
    {
        char text[64];
        field->getText(text);
        return text;
    }

    void typeInto(qvEditField* field, const char* text)
    {
        // The focus change is carried through before any key is queued. Typed text replaces what
        // the field showed, so a 5 typed over 10 reads as 5, and Enter commits it.
        field->takeFocus(0);
        runPending();
        scriptTypeText(text);
        scriptPressKey(VK_RETURN);
        runPending();
    }

    std::unique_ptr<RecordingWindow> top;
    std::unique_ptr<qvSlider> slider;
};

TEST_F(Sliders, ValuesLieOnTheTrackLinearlyOrLogarithmically)
{
    struct Case {
        double minimum, maximum, value;
        bool log;
        int pixels;  // from the track's left end, on a 200-pixel track
    };
    const Case cases[] = {
        {0, 100, 25, false, 50},
        {0, 100, 10, true, 96},     // 10^(-1/sqrt 10) = 48 %
        {0.5, 100, 0.75, true, 50},  // the lower half: 25 %
        {0, 100, -5, false, 0},      // kept on the track
        {0, 100, 250, true, 200},
    };
    for (const Case& c : cases) {
        make(c.minimum, c.maximum, c.value, 0, false, c.log);
        EXPECT_EQ(slider->trackLength(), 200);
        EXPECT_EQ(slider->thumbX(1) - slider->trackLeft(), c.pixels) << c.value << (c.log ? " log" : "");
        // Position back to value: within a pixel's worth.
        if (c.value >= c.minimum && c.value <= c.maximum) {
            // The pixel is written straight into the thumb position and read back as a value,
            // which checks the inverse mapping without a mouse.
            slider->firstThumbPosition = slider->thumbX(1);
            slider->valueFromPosition(1);
            // On the linear 0 to 100 track one of the 200 pixels is worth 0.5. A logarithmic pixel
            // has no fixed worth, so a flat tolerance of 1 is used there.
            double pixel = c.log ? 1.0 : (c.maximum - c.minimum) / 200.0;
            EXPECT_NEAR(slider->value(), c.value, pixel) << c.value;
        }
    }
    make(0, 100, 10, 0, false, true);
    ASSERT_NE(slider->mapping, nullptr);
    // This is the root in the table's second row: log10(10 / 100) is -1, divided by k it is
    // -0.316, and 10 to that power is 0.482, or pixel 96 of 200.
    EXPECT_DOUBLE_EQ(slider->mapping->k, std::sqrt(10.0));
}

TEST_F(Sliders, ADraggedValueNearTheSnapValueTakesIt)
{
    make(0, 100, 0);
    slider->setSnapValue(50);
    struct Case {
        int position;
        double value;
    };
    // 105 pixels is 52.5, 107 is 53.5 (3 or more from 50).
    for (Case c : {Case{105, 50}, Case{95, 50}, Case{107, 53.5}, Case{20, 10}}) {
        slider->firstThumbPosition = slider->trackLeft() + c.position;
        slider->valueFromPosition(1);
        EXPECT_DOUBLE_EQ(slider->value(), c.value) << c.position;
    }
    // Over 40-60 a pixel is 0.1: 52.9 is pulled, 53.1 is not.
    make(40, 60, 40);
    // The pull is measured in value, not in pixels. Here a thumb 29 pixels from the snap value is
    // still caught, while on the 0 to 100 track one 7 pixels away was not.
    slider->setSnapValue(50);
    for (Case c : {Case{129, 50}, Case{131, 53.1}}) {
        slider->firstThumbPosition = slider->trackLeft() + c.position;
        slider->valueFromPosition(1);
        EXPECT_NEAR(slider->value(), c.value, 1e-9) << c.position;
    }
}

TEST_F(Sliders, DragNotificationsFollowTheRealtimeFlagAndShift)
{
    struct Case {
        uint8_t realtime;
        bool shift;
        int duringDrag;  // notifications 0 while dragging
        int atRelease;
    };
    // Shift inverts the flag for the drag. When the two together mean realtime, each of the three
    // moves is reported and the release adds nothing; otherwise the moves are silent and the
    // release reports once.
    const Case cases[] = {{1, false, 3, 0}, {1, true, 0, 1}, {0, false, 0, 1}, {0, true, 3, 0}};
    for (const Case& c : cases) {
        make(0, 100, 25);
        realtimeSliders = c.realtime;
        POINT on = onScreen(*slider, slider->thumbX(1), slider->trackY());
        if (c.shift)
            scriptKey(VK_SHIFT, true);
        scriptMouseButton(0, true, on.x, on.y);
        for (int step = 1; step <= 3; ++step)
            scriptMouseMove(on.x + 10 * step, on.y);
        runPending();
        Commands drag = commandsSeen(*top);
        ASSERT_FALSE(drag.empty());
        EXPECT_EQ(drag.front(), (std::pair<int, LPARAM>{12, -12345})) << "a press starts";
        // One is taken off for the -12345 command that the press sends.
        EXPECT_EQ(int(drag.size()) - 1, c.duringDrag) << int(c.realtime) << c.shift;
        top->seen.clear();
        scriptMouseButton(0, false, on.x + 30, on.y);
        if (c.shift)
            scriptKey(VK_SHIFT, false);
        runPending();
        EXPECT_EQ(int(commandsSeen(*top).size()), c.atRelease) << int(c.realtime) << c.shift;
        // The thumb starts at pixel 50 for the value 25 and is dragged 30 pixels on, so it ends at
        // 80, which is 40. The value is the same whichever way it was reported.
        EXPECT_DOUBLE_EQ(slider->value(), 40.0);
    }
}

TEST_F(Sliders, APressOffTheThumbMakesItJumpAndDisabledSlidersIgnoreTheMouse)
{
    make(0, 100, 25);
    POINT at = onScreen(*slider, slider->trackLeft() + 150, slider->trackY());
    scriptClick(at.x, at.y);
    runPending();
    EXPECT_DOUBLE_EQ(slider->value(), 75.0);
    EXPECT_EQ(commandsSeen(*top), (Commands{{12, -12345}, {12, 0}}));

    // If the disabled slider still reacted, the click at pixel 20 would move the value from 75 to
    // 10.
    slider->disable();
    top->seen.clear();
    at = onScreen(*slider, slider->trackLeft() + 20, slider->trackY());
    scriptWait(1000);
    scriptClick(at.x, at.y);
    runPending();
    EXPECT_DOUBLE_EQ(slider->value(), 75.0);
    EXPECT_TRUE(commandsSeen(*top).empty());
}

TEST_F(Sliders, FieldsShowTheValueTrimmedOrRounded)
{
    struct Case {
        double value;
        int decimals;
        const char* shown;
    };
    // The decimals are an upper limit, not a fixed width: with 2 of them 2.0 is shown as "2",
    // while 0.126 is rounded to "0.13".
    const Case cases[] = {
        {1.5, 2, "1.5"}, {2.0, 2, "2"}, {0.126, 2, "0.13"}, {2.6, 0, "3"},
        {-2.4, 0, "-2"}, {0.1234567891, 10, "0.1234567891"}, {12.0, 1, "12"},
    };
    for (const Case& c : cases) {
        make(-100, 100, c.value, c.decimals, true);
        ASSERT_NE(slider->firstField, nullptr);
        EXPECT_EQ(fieldText(slider->firstField), c.shown) << c.value << " with " << c.decimals;
    }
}

TEST_F(Sliders, TypedValuesKeepTheirOrderGapAndLimits)
{
    struct Case {
        const char* what;
        double first, second, gap;
        const char* typeFirst;   // null: leave
        const char* typeSecond;  // null: leave
        double wantFirst, wantSecond;
    };
    // Without a gap limit the first value gives way: 50 typed against a second value of 30 becomes
    // 30. With a gap of 10 the value that was typed stays and the other one follows, so a first
    // value of 5 pulls the second from 30 to 15, and a second value of 60 pulls the first from 10
    // to 50.
    const Case cases[] = {
        {"above the second lowers the first", 10, 30, qvSlider::kNoGap, "50", nullptr, 30, 30},
        {"the gap pulls the second", 10, 30, 10, "5", nullptr, 5, 15},
        {"the gap pulls an unchanged first", 10, 30, 10, nullptr, "60", 50, 60},
        {"not a number reads as 0", 10, 30, qvSlider::kNoGap, "x", nullptr, 0, 30},
    };
    for (const Case& c : cases) {
        make(0, 100, c.first, 0, true, false, true, int(c.second));
        slider->setMaxGap(c.gap);
        ASSERT_NE(slider->secondField, nullptr) << c.what;
        if (c.typeFirst != nullptr)
            typeInto(slider->firstField, c.typeFirst);
        if (c.typeSecond != nullptr)
            typeInto(slider->secondField, c.typeSecond);
        EXPECT_DOUBLE_EQ(slider->value(), c.wantFirst) << c.what;
        EXPECT_DOUBLE_EQ(slider->secondValue(), c.wantSecond) << c.what;
        // Only the last command is compared, so other commands may come before the commit.
        Commands got = commandsSeen(*top);
        ASSERT_FALSE(got.empty()) << c.what;
        EXPECT_EQ(got.back(), (std::pair<int, LPARAM>{12, 1})) << "the field's commit is passed on: " << c.what;
    }

    make(0, 100, 10, 0, true);
    // The limits are narrower than the range of 0 to 100. The typed 90 is cut to 40, and the field
    // is rewritten to show the value really in use.
    slider->setLimits(5, 40);
    typeInto(slider->firstField, "90");
    EXPECT_DOUBLE_EQ(slider->value(), 40.0);
    EXPECT_EQ(fieldText(slider->firstField), "40");
}

TEST_F(Sliders, TwoValuesMakeTwoFieldsAndOneValueOne)
{
    make(0, 100, 20, 0, true);
    EXPECT_EQ(slider->secondField, nullptr);
    // Set below the first value of 20 on purpose, so that the ordering has something to correct.
    slider->setSecondValue(10);
    slider->setTwoValues(true);
    ASSERT_NE(slider->secondField, nullptr);
    EXPECT_DOUBLE_EQ(slider->secondValue(), 20.0) << "ordered values: the second at least the first";
    qvRect client;
    slider->getClientRect(&client);
    // Fields sit at the right edge in steps of 40 pixels. The first one moves left to make room
    // for the second and moves back when the second is removed.
    EXPECT_EQ(slider->firstFieldRect.left(), client.right() - 80);
    EXPECT_EQ(slider->secondFieldRect.left(), client.right() - 40);
    slider->setTwoValues(false);
    EXPECT_EQ(slider->secondField, nullptr);
    ASSERT_NE(slider->firstField, nullptr);
    EXPECT_EQ(slider->firstFieldRect.left(), client.right() - 40);

    slider->setRange(30, 60, 1);
    EXPECT_DOUBLE_EQ(slider->value(), 30.0) << "the value is kept inside the range";
    // Unlike setRange, this takes a value beyond the maximum of 60 as it is, so callers have to
    // keep to the range themselves.
    slider->setValue(500);
    EXPECT_DOUBLE_EQ(slider->value(), 500.0) << "setValue does not clamp";
}

}  // namespace
