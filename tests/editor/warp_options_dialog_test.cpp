// The warp options dialog: its controls filled from the settings, what OK,
// Cancel and Reset write, the couplings between controls, keys, the Tab ring
// and a scripted run as a user would make it.

#include "editor/warp_options_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/render/gl_fixtures.h"
#include "ui/caption.h"
#include "ui/check_box.h"
#include "ui/edit_field.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/slider.h"
#include "warp/warp_unit.h"

namespace {

// Every member the dialog edits, set away from its default.
WarpUnit edited()
{
    WarpUnit w;
    w.GlobLoc = kGlobal;
    std::strcpy(w.RotOrder, "zyx");
    w.CullBack = 1;
    w.UseRippleControls = 1;
    w.NumWaves = 7;
    w.FadeWaves = 2;
    w.SpherifyCustomWidth = 640.25;
    w.SpherifyCustomHeight = 480;
    w.ZClipNear = 10;
    w.ZClipFar = 500;
    w.NumMotionBlurPasses = 16;
    w.UseBackAlpha = 1;
    w.ClipLinesWithAlpha = 1;
    w.LinesOverlaySurfaces = 0;
    w.LinesAreGlassy = 1;
    w.FillsAreGlassy = 0;
    return w;
}

// The members the dialog edits, as one text (what OK, Cancel and Reset touch).
std::string optionMembers(const WarpUnit& w)
{
    char text[400];
    std::snprintf(text, sizeof text, "%d %s %d %d %d %d %d %d %d %d %d %g %g %g %g %d %d", int(w.GlobLoc), w.RotOrder,
                  w.CullFront, w.CullBack, w.UseRippleControls, w.NumWaves, w.FadeWaves, w.ClipLinesWithAlpha,
                  w.LinesOverlaySurfaces, w.LinesAreGlassy, w.FillsAreGlassy, w.SpherifyCustomWidth,
                  w.SpherifyCustomHeight, w.ZClipNear, w.ZClipFar, w.NumMotionBlurPasses, w.UseBackAlpha);
    return text;
}

std::string fieldText(qvSlider* slider)
{
    char text[qvEditField::kReadBufferSize];
    slider->firstField->getText(text);
    return text;
}

class WarpOptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override
    {
        dialog.reset();
        resetWindowLayer();
    }

    LumoWarpOptionsDialog& open(bool lineOptions)
    {
        dialog = std::make_unique<LumoWarpOptionsDialog>(qvRect(0, 0, 510, 420), "Torvalen Options", &warp,
                                                         lineOptions);
        return *dialog;
    }
    // A click on a control, as the control itself reports it.
    void press(int id) { dialog->sendCommand(WPARAM(id), kNotifyClicked, kEventOther); }
    // A slider set to a value, then reported as typed input.
    void type(qvSlider* slider, double value)
    {
        slider->setValue(value);
        dialog->sendCommand(WPARAM(slider->commandId()), kNotifyDoubleClicked, kEventOther);
    }
    // Runs the dialog's modal loop over the steps of a script text.
    void runScript(const std::string& text)
    {
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        ASSERT_TRUE(parseUiScript(text, &steps, &line, &problem)) << line << ": " << problem;
        queueUiScript(steps);
        runModalLoop(dialog->handle());
    }
    // Where a slider's field sits in the dialog's client area.
    static POINT fieldPoint(qvSlider* slider)
    {
        return POINT{slider->bounds.left() + slider->firstFieldRect.left() + 5,
                     slider->bounds.top() + slider->firstFieldRect.top() + 5};
    }

    WarpUnit warp = edited();
    std::unique_ptr<LumoWarpOptionsDialog> dialog;
};

TEST_F(WarpOptionsDialogTest, TheControlsShowTheSettings)
{
    LumoWarpOptionsDialog& d = open(true);
    char name[64];
    d.className(name);
    EXPECT_STREQ(name, "LumoWarpOptionsDialog");
    EXPECT_EQ(d.applyList->currentIndex, 1);
    EXPECT_EQ(d.orderList->currentIndex, 5);
    EXPECT_FALSE(d.cullFrontBox->isChecked());
    EXPECT_TRUE(d.cullBackBox->isChecked());
    EXPECT_TRUE(d.rippleBox->isChecked());
    EXPECT_FALSE(d.wavesSlider->isDisabled());
    EXPECT_FALSE(d.fadeWavesSlider->isDisabled());
    const std::pair<qvSlider*, double> sliders[] = {{d.wavesSlider, 7},  {d.fadeWavesSlider, 2}, {d.widthSlider, 640.25},
                                                    {d.heightSlider, 480}, {d.nearSlider, 10},    {d.farSlider, 500},
                                                    {d.passesSlider, 16}};
    for (const auto& s : sliders)
        EXPECT_EQ(s.first->value(), s.second) << s.first->text();
    EXPECT_EQ(fieldText(d.farSlider), "500");
    EXPECT_EQ(d.passesSlider->maximum(), 32);
    EXPECT_TRUE(d.clipLinesBox->isChecked());
    EXPECT_FALSE(d.linesOverlayBox->isChecked());
    EXPECT_TRUE(d.glassyLinesBox->isChecked());
    EXPECT_FALSE(d.glassyFillsBox->isChecked());
    EXPECT_TRUE(d.backAlphaBox->isChecked());
    EXPECT_EQ(d.controls.count, LumoWarpOptionsDialog::kSliderCount);
    dialog.reset();

    // Without line options those controls are not built; ripple off leaves
    // the wave sliders disabled; any order but the six lower-case ones opens
    // as XYZ.
    warp = WarpUnit();
    std::strcpy(warp.RotOrder, "ZYX");
    warp.CullFront = warp.CullBack = 1;
    LumoWarpOptionsDialog& plain = open(false);
    EXPECT_EQ(plain.clipLinesBox, nullptr);
    EXPECT_EQ(plain.linesCaption, nullptr);
    EXPECT_EQ(plain.orderList->currentIndex, 0);
    EXPECT_TRUE(plain.wavesSlider->isDisabled());
    EXPECT_TRUE(plain.fadeWavesSlider->isDisabled());
    EXPECT_TRUE(plain.cullFrontBox->isChecked() && plain.cullBackBox->isChecked());
}

TEST_F(WarpOptionsDialogTest, OkWritesTheControls)
{
    std::strcpy(warp.RotOrder, "ZYX");
    warp.UseRippleControls = 0;
    LumoWarpOptionsDialog& d = open(false);
    // Disabled wave sliders are still written; counts are rounded half up.
    d.wavesSlider->setValue(8.5);
    d.fadeWavesSlider->setValue(4.49);
    d.passesSlider->setValue(4.5);
    d.widthSlider->setValue(333.25);
    press(LumoWarpOptionsDialog::kOk);
    EXPECT_STREQ(warp.RotOrder, "xyz");
    EXPECT_EQ(warp.NumWaves, 9);
    EXPECT_EQ(warp.FadeWaves, 4);
    EXPECT_EQ(warp.NumMotionBlurPasses, 5);
    EXPECT_EQ(warp.SpherifyCustomWidth, 333.25);
    EXPECT_EQ(warp.GlobLoc, kGlobal);
    EXPECT_EQ(warp.UseRippleControls, 0);
    // Without line options the line flags take fixed values.
    EXPECT_EQ(warp.ClipLinesWithAlpha, 0);
    EXPECT_EQ(warp.LinesOverlaySurfaces + warp.LinesAreGlassy + warp.FillsAreGlassy, 3);
    dialog.reset();

    // With line options they come from the boxes.
    warp = edited();
    open(true);
    press(LumoWarpOptionsDialog::kOk);
    EXPECT_EQ(optionMembers(warp), optionMembers(edited()));
}

TEST_F(WarpOptionsDialogTest, ResetAndCancelLeaveTheSettings)
{
    LumoWarpOptionsDialog& d = open(true);
    d.cullFrontBox->check();
    d.passesSlider->setValue(30);
    press(LumoWarpOptionsDialog::kReset);
    // The controls are back at the defaults, the settings untouched.
    EXPECT_EQ(d.applyList->currentIndex, 0);
    EXPECT_EQ(d.orderList->currentIndex, 0);
    EXPECT_FALSE(d.cullFrontBox->isChecked() || d.cullBackBox->isChecked() || d.rippleBox->isChecked());
    EXPECT_TRUE(d.wavesSlider->isDisabled() && d.fadeWavesSlider->isDisabled());
    EXPECT_EQ(d.wavesSlider->value(), 5);
    EXPECT_EQ(d.fadeWavesSlider->value(), 3);
    EXPECT_EQ(d.widthSlider->value(), 800);
    EXPECT_EQ(d.heightSlider->value(), 600);
    EXPECT_EQ(d.nearSlider->value() + d.farSlider->value(), 0);
    EXPECT_EQ(d.passesSlider->value(), 4);
    EXPECT_FALSE(d.clipLinesBox->isChecked());
    EXPECT_TRUE(d.linesOverlayBox->isChecked() && d.glassyLinesBox->isChecked() && d.glassyFillsBox->isChecked());
    EXPECT_FALSE(d.backAlphaBox->isChecked());
    EXPECT_EQ(optionMembers(warp), optionMembers(edited()));
    press(LumoWarpOptionsDialog::kCancel);
    EXPECT_EQ(optionMembers(warp), optionMembers(edited()));
}

TEST_F(WarpOptionsDialogTest, ControlsKeepEachOtherConsistent)
{
    LumoWarpOptionsDialog& d = open(false);
    // At most one face side is culled from the dialog.
    d.cullFrontBox->check();
    press(LumoWarpOptionsDialog::kCullFront);
    EXPECT_FALSE(d.cullBackBox->isChecked());
    d.cullBackBox->check();
    press(LumoWarpOptionsDialog::kCullBack);
    EXPECT_FALSE(d.cullFrontBox->isChecked());

    // The ripple box enables and disables both wave sliders.
    d.rippleBox->uncheck();
    press(LumoWarpOptionsDialog::kRipple);
    EXPECT_TRUE(d.wavesSlider->isDisabled() && d.fadeWavesSlider->isDisabled());
    d.rippleBox->check();
    press(LumoWarpOptionsDialog::kRipple);
    EXPECT_FALSE(d.wavesSlider->isDisabled() || d.fadeWavesSlider->isDisabled());

    // At least one wave more than the fading ones.
    type(d.wavesSlider, 0);
    EXPECT_EQ(d.wavesSlider->value(), 1);
    EXPECT_EQ(d.fadeWavesSlider->value(), 0);
    type(d.wavesSlider, 6);
    type(d.fadeWavesSlider, 6);
    EXPECT_EQ(d.wavesSlider->value(), 7);
    EXPECT_EQ(d.fadeWavesSlider->value(), 6);

    // The far plane never lies before the near one.
    type(d.farSlider, 200);
    type(d.nearSlider, 300);
    EXPECT_EQ(d.farSlider->value(), 300);
    type(d.farSlider, 100);
    EXPECT_EQ(d.nearSlider->value(), 100);
    EXPECT_EQ(fieldText(d.nearSlider), "100");
}

TEST_F(WarpOptionsDialogTest, ReturnAndKeyThreeActAsOk)
{
    LumoWarpOptionsDialog& d = open(false);
    d.passesSlider->setValue(20);
    scriptPressKey(VK_RETURN);
    runModalLoop(d.handle());
    EXPECT_EQ(warp.NumMotionBlurPasses, 20);
    dialog.reset();

    // Code 3 comes from no key of this keyboard; the handler takes it as
    // Return.
    warp = edited();
    LumoWarpOptionsDialog& again = open(false);
    again.passesSlider->setValue(21);
    for (int key : {int('c'), 3}) {
        qvEvent event(&again, WM_KEYDOWN, 0, 0);
        event.key = key;
        EXPECT_EQ(again.onKeyDown(event), key == 3) << key;
    }
    EXPECT_EQ(warp.NumMotionBlurPasses, 21);
}

TEST_F(WarpOptionsDialogTest, TabWalksTheSevenFields)
{
    LumoWarpOptionsDialog& d = open(false);
    qvSlider* order[] = {d.wavesSlider, d.fadeWavesSlider, d.widthSlider, d.heightSlider,
                         d.nearSlider,  d.farSlider,       d.passesSlider};
    std::vector<HWND> focused;
    POINT first = fieldPoint(d.wavesSlider);
    ClientToScreen(d.handle(), &first);
    scriptClick(first.x, first.y);
    for (int i = 0; i < 8; ++i) {
        scriptCall([&focused] { focused.push_back(GetFocus()); });
        scriptPressKey(VK_TAB);
    }
    scriptPressKey(VK_ESCAPE);
    runModalLoop(d.handle());
    ASSERT_EQ(focused.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(focused[size_t(i)], order[i % 7]->firstField->handle()) << i;
}

TEST_F(WarpOptionsDialogTest, AScriptedRunClicksTypesPicksAndConfirms)
{
    warp = WarpUnit();
    LumoWarpOptionsDialog& d = open(false);
    auto at = [&](qvWindow* w) {
        return std::to_string(w->bounds.left() + 5) + " " + std::to_string(w->bounds.top() + 5);
    };
    auto field = [&](qvSlider* s) {
        const POINT p = fieldPoint(s);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    };
    // Typed text is kept within the slider's range: no 1000 blur passes.
    runScript("click " + at(d.rippleBox) + "\n" +
              "click " + at(d.orderList) + "\npick 6\n" +
              "click " + field(d.farSlider) + "\ntype \"750\"\nkey Return\n" +
              "click " + field(d.passesSlider) + "\ntype \"1000\"\nkey Return\n" +
              "click " + at(d.okButton) + "\n");
    EXPECT_EQ(warp.UseRippleControls, 1);
    EXPECT_STREQ(warp.RotOrder, "zyx");
    EXPECT_EQ(warp.ZClipFar, 750);
    EXPECT_EQ(warp.NumMotionBlurPasses, 32);
}

TEST_F(WarpOptionsDialogTest, NobodyToAnswerCancels)
{
    LumoWarpOptionsDialog& d = open(false);
    d.passesSlider->setValue(30);
    runModalLoop(d.handle());
    EXPECT_EQ(optionMembers(warp), optionMembers(edited()));
}

TEST_F(WarpOptionsDialogTest, PicturesWithEveryCaptionWholeAndClearOfTheFields)
{
    // Each caption and each slider's label shows its text whole (no ink on
    // the last row or column of its place, where a cut would leave it) and
    // keeps at least two clear columns before the field beside it; each
    // slider keeps a track of useful length.
    auto dark = [](const uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; };
    struct Ink {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    // The dialog as a person sees it: its picture with every control, read
    // back in client coordinates.
    gl_fixtures::Picture shot;
    int frameLeft = 0, frameTop = 0;
    auto pixel = [&](int x, int y) { return shot.at(x + frameLeft, y + frameTop); };
    auto inkIn = [&](int left, int top, int right, int bottom) {
        Ink ink;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (dark(pixel(x, y))) {
                    ink.left = std::min(ink.left, x);
                    ink.top = std::min(ink.top, y);
                    ink.right = std::max(ink.right, x);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    for (bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "with line options" : "without");
        warp = edited();
        LumoWarpOptionsDialog& d = open(lines);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        const std::string path =
            std::string(TEST_OUTPUT_DIR) + (lines ? "/options_dialog_lines.png" : "/options_dialog.png");
        ASSERT_TRUE(snapshotWindowPng(d.handle(), path.c_str()));
        ASSERT_TRUE(gl_fixtures::readPng(path, &shot));
        RECT client;
        GetClientRect(d.handle(), &client);
        // The frame: as wide on the left as on the right and the bottom.
        frameLeft = (shot.width - client.right) / 2;
        frameTop = shot.height - client.bottom - frameLeft;
        struct Beside {
            qvCaption* caption;
            int fieldLeft;  // the control to its right, or its own right edge
        };
        std::vector<Beside> captions = {{d.applyCaption, d.applyList->bounds.left()},
                                        {d.orderCaption, d.orderList->bounds.left()}};
        if (lines)
            captions.push_back({d.linesCaption, d.linesCaption->bounds.right()});
        for (const Beside& c : captions) {
            const qvRect& r = c.caption->bounds;
            SCOPED_TRACE(c.caption->text());
            const Ink ink = inkIn(r.left(), r.top(), r.right(), r.bottom());
            ASSERT_GE(ink.right, 0);
            EXPECT_LT(ink.bottom, r.bottom() - 1);
            EXPECT_LT(ink.right, r.right() - 1);
            EXPECT_LE(ink.right, c.fieldLeft - 3);
        }
        for (qvSlider* s : {d.wavesSlider, d.fadeWavesSlider, d.widthSlider, d.heightSlider, d.nearSlider, d.farSlider,
                            d.passesSlider}) {
            SCOPED_TRACE(s->text());
            const qvRect& r = s->bounds;
            const int fieldLeft = r.left() + s->firstFieldRect.left();
            const int trackY = r.top() + s->trackY();
            // The label's rows lie above the track.
            const Ink ink = inkIn(r.left(), r.top(), fieldLeft, trackY - 1);
            ASSERT_GE(ink.right, 0);
            EXPECT_GT(ink.top, r.top());
            EXPECT_LT(ink.bottom, trackY - 2);
            EXPECT_LT(ink.right, r.left() + s->trackLeft()) << "the label runs over its track";
            const Ink edge = inkIn(fieldLeft - 2, ink.top, fieldLeft, ink.bottom + 1);
            EXPECT_LT(edge.right, 0) << "the label meets its field";
            EXPECT_GE(s->trackLength(), 70);
            EXPECT_TRUE(dark(pixel(r.left() + s->trackLeft() + 1, trackY)));
            EXPECT_TRUE(dark(pixel(r.left() + s->trackRight() - 1, trackY)));
        }
        dialog.reset();
    }
}

}  // namespace
