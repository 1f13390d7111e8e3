/*
 * Drives buttons through a scripted mouse and checks two results: the pixels they paint and the
 * commands their parent window records. Paint tests write the state flags directly and then read
 * pixels, while click and drag tests script mouse input and let runPending deliver it before
 * anything is checked. The tests share a fixture with one top window, whose list of seen messages
 * is cleared between steps because commandsSeen is compared as a whole list.
 */
#include "ui/button.h"

#include "ui/bitmap.h"
#include "ui/color.h"
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Commands = std::vector<std::pair<int, LPARAM>>;

// Colours of the test pictures, by picture.
const COLORREF kNormalInk = RGB(10, 10, 10), kHoverInk = RGB(20, 200, 20), kSelectedInk = RGB(200, 30, 30),
               kSelectedHoverInk = RGB(200, 30, 200), kPressedInk = RGB(30, 30, 200), kDisabledInk = RGB(120, 120, 0);

// Gives each test a reset window layer and a created top window to hang buttons on. TearDown
// destroys that window before the second reset, so its destructor still runs against the layer it
// was created in.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        top = std::make_unique<RecordingWindow>(qvRect(0, 0, 300, 200), nullptr, "Buttons", true, true, false, false);
        ASSERT_EQ(top->create(), 0u);
        runPending();
    }
    void TearDown() override
    {
        top.reset();
        resetWindowLayer();
    }

    // Takes a point in the window's own coordinates. The wait of 1000 keeps this press from
    // pairing with an earlier click as a double click, which for a picture button would change the
    // command's parameter from 0 to 1.
    void press(qvWindow& w, int x, int y)
    {
        POINT p = onScreen(w, x, y);
        scriptWait(1000);
        scriptMouseButton(0, true, p.x, p.y);
        runPending();
    }
    // The window only fixes the point, so a press on one window can be released over another by
    // passing that other one here.
    void release(qvWindow& w, int x, int y)
    {
        POINT p = onScreen(w, x, y);
        scriptMouseButton(0, false, p.x, p.y);
        runPending();
    }

    std::unique_ptr<RecordingWindow> top;
};

// A window that takes drops or refuses them, and counts what it was told.
class DropTarget : public RecordingWindow {
public:
    // Creates its window in the constructor, so a test only has to declare the target for a drag
    // to find it.
    DropTarget(const qvRect& bounds, qvWindow* parent, bool accepts)
        : RecordingWindow(bounds, parent, nullptr, true, false, false, false), accepts(accepts)
    {
        create();
    }
    bool onDragEnter(void*, void*) override
    {
        ++entered;
        return accepts;
    }
    bool onDragOver(void*, void*, void*) override
    {
        ++overs;
        return true;
    }
    bool onDrop(void*, void*) override
    {
        ++drops;
        return true;
    }
    bool accepts;
    int entered = 0, overs = 0, drops = 0;
};

TEST_F(Buttons, FacesByStateAndColour)
{
    qvColor white(0xFFFF, 0xFFFF, 0xFFFF, 0);
    qvButton plain(qvRect(10, 10, 90, 34), top.get(), "OK", 5, 0, nullptr);
    qvButton coloured(qvRect(100, 10, 180, 34), top.get(), "Go", 6, 0, &white);
    ASSERT_NE(coloured.shadeColour, nullptr);
    // The shade is three quarters of white: 0xFFFF * 3 / 4 is 49151, or 0xBFFF.
    EXPECT_EQ(coloured.shadeColour->red16(), 0xBFFF);
    runPending();

    struct Case {
        qvButton* button;
        bool pressed, disabled;
        COLORREF fill, frame;  // an inner pixel, the left edge
    };
    const Case cases[] = {
        {&plain, false, false, shadeColor(2), RGB(0, 0, 0)},
        {&plain, true, false, shadeColor(9), RGB(0, 0, 0)},
        {&plain, false, true, shadeColor(2), shadeColor(7)},
        {&plain, true, true, shadeColor(2), shadeColor(7)},  // disabled over pressed
        {&coloured, false, false, RGB(255, 255, 255), RGB(0, 0, 0)},
        {&coloured, true, false, RGB(191, 191, 191), RGB(0, 0, 0)},  // 0xBFFF / 257
    };
    for (const Case& c : cases) {
        c.button->disabledFlag = c.disabled;
        c.button->mouseIsDown = c.button->insideFlag = c.pressed;
        c.button->refresh();
        HWND h = c.button->handle();
        EXPECT_EQ(windowPixel(h, 5, 5), c.fill) << c.button->text() << c.pressed << c.disabled;
        EXPECT_EQ(windowPixel(h, 0, 12), c.frame) << c.button->text() << c.pressed << c.disabled;
    }
    // The loop left this button disabled and pressed, and the edge lines checked below are those
    // of the normal face.
    plain.disabledFlag = false;
    plain.mouseIsDown = plain.insideFlag = false;
    plain.refresh();
    EXPECT_EQ(windowPixel(plain.handle(), 4, 1), RGB(255, 255, 255)) << "the highlight line";
    EXPECT_EQ(windowPixel(plain.handle(), 78, 12), shadeColor(8)) << "the shadow line";
    EXPECT_EQ(windowPixel(plain.handle(), 0, 0), qvColor(1).colorRef()) << "the rounded corner";
}

TEST_F(Buttons, PicturesAreChosenByState)
{
    int ids[6] = {solidBitmapResource(31001, 20, 20, kNormalInk), solidBitmapResource(31002, 20, 20, kHoverInk),
                  solidBitmapResource(31003, 20, 20, kSelectedInk), solidBitmapResource(31004, 20, 20, kSelectedHoverInk),
                  solidBitmapResource(31005, 20, 20, kPressedInk), solidBitmapResource(31006, 20, 20, kDisabledInk)};
    qvPictureButton b(qvRect(10, 10, 30, 30), top.get(), 8, false);
    HWND h = b.handle();
    b.refresh();
    EXPECT_EQ(windowPixel(h, 1, 1), RGB(0, 0, 0)) << "no picture: the cross";
    EXPECT_EQ(windowPixel(h, 10, 2), qvColor(1).colorRef());

    b.setNormalPicture(ids[0]);
    qvBitmap* first = b.normalPicture();
    b.setNormalPicture(ids[0]);
    EXPECT_EQ(b.normalPicture(), first) << "the same id loads once";
    // This bitmap stays with the test, which deletes it once the button has been seen to keep the
    // one loaded by id.
    qvBitmap* handedIn = new qvBitmap(4, 4, 24);
    b.setPicture(handedIn);
    EXPECT_EQ(b.normalPicture(), first) << "a normal picture id wins";
    delete handedIn;
    b.setHoverPicture(ids[1]);
    b.setSelectedPicture(ids[2]);
    b.setPressedPicture(ids[4]);
    b.setDisabledPicture(ids[5]);

    struct Case {
        bool inside, down, selected, disabled, selectedHover;
        COLORREF shown;
    };
    // The rows show the ranking: disabled beats everything, pressed beats hover, and selected
    // beats hover until a picture for both exists. Order matters, as setSelectedHoverPicture is
    // not undone, so the row that relies on its absence must come before the one that sets it.
    const Case cases[] = {
        {false, false, false, false, false, kNormalInk},  {true, false, false, false, false, kHoverInk},
        {true, true, false, false, false, kPressedInk},   {false, false, true, false, false, kSelectedInk},
        {true, false, true, false, false, kSelectedInk},  // no selected-and-hover picture
        {true, false, true, false, true, kSelectedHoverInk}, {true, true, true, true, true, kDisabledInk},
    };
    for (const Case& c : cases) {
        if (c.selectedHover)
            b.setSelectedHoverPicture(ids[3]);
        b.insideFlag = c.inside;
        b.mouseIsDown = c.down;
        b.disabledFlag = c.disabled;
        // Select or deselect comes after the flags are written, because the loop has no refresh of
        // its own and the pixel is read straight after this call.
        if (c.selected)
            b.select();
        else
            b.deselect();
        EXPECT_EQ(windowPixel(h, 10, 10), c.shown) << c.inside << c.down << c.selected << c.disabled;
    }
    b.toggleSelected();
    EXPECT_FALSE(b.isSelected());
}

TEST_F(Buttons, ARefusedDragStillClicksAndADropDoesNot)
{
    DropTarget refusing(qvRect(120, 10, 180, 60), top.get(), false);
    DropTarget accepting(qvRect(200, 10, 260, 60), top.get(), true);
    qvPictureButton source(qvRect(10, 10, 50, 50), top.get(), 4, true);
    runPending();
    top->seen.clear();

    // Over the refusing window and back: released inside, a click.
    POINT from = onScreen(source, 20, 20), away = onScreen(refusing, 20, 20);
    scriptMouseButton(0, true, from.x, from.y);
    scriptMouseMove(away.x, away.y);
    // Coming back to one pixel beside the press still counts as released inside, so the command is
    // 4 with parameter 0.
    scriptMouseMove(from.x + 1, from.y);
    scriptMouseButton(0, false, from.x + 1, from.y);
    runPending();
    EXPECT_EQ(refusing.entered, 1);
    EXPECT_EQ(refusing.overs, 0) << "a window that refused is not asked about the drag";
    EXPECT_EQ(commandsSeen(*top), (Commands{{4, 0}}));
    EXPECT_FALSE(source.dragging);
    EXPECT_FALSE(source.feedbackShown);

    // Dropped on the accepting window: the drop is told, nobody is clicked.
    top->seen.clear();
    POINT onto = onScreen(accepting, 30, 30);
    scriptWait(1000);
    scriptDrag(from.x, from.y, onto.x, onto.y, 3);
    runPending();
    EXPECT_EQ(accepting.drops, 1);
    EXPECT_GE(accepting.overs, 1);
    EXPECT_TRUE(commandsSeen(*top).empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Buttons, DoubleClicksAndToggles)
{
    qvPictureButton b(qvRect(10, 10, 50, 50), top.get(), 3, false);
    runPending();
    POINT p = onScreen(b, 10, 10);
    scriptWait(1000);
    scriptClick(p.x, p.y);
    scriptClick(p.x, p.y);
    runPending();
    // The second click follows without a wait and so is reported with parameter 1 instead of 0.
    EXPECT_EQ(commandsSeen(*top), (Commands{{3, 0}, {3, 1}}));

    qvToggleButton t(qvRect(60, 10, 90, 40), top.get(), 2);
    runPending();
    top->seen.clear();
    press(t, 5, 5);
    EXPECT_EQ(commandsSeen(*top), (Commands{{2, 0}})) << "a toggle notifies on the press";
    // Released over bare top window, well outside the toggle's 60 to 90 by 10 to 40, to show that
    // the release adds no second command.
    release(*top, 250, 150);
    EXPECT_EQ(commandsSeen(*top), (Commands{{2, 0}})) << "and nothing at the release";
    EXPECT_EQ(t.state(), 0) << "the owner changes the state";
    t.disable();
    top->seen.clear();
    press(t, 5, 5);
    release(t, 5, 5);
    EXPECT_TRUE(commandsSeen(*top).empty());

    int states[4] = {solidBitmapResource(31011, 30, 30, RGB(1, 2, 3)), solidBitmapResource(31012, 30, 30, RGB(4, 5, 6)),
                     solidBitmapResource(31013, 30, 30, RGB(7, 8, 9)),
                     solidBitmapResource(31014, 30, 30, RGB(10, 11, 12))};
    t.setPicture0(states[0]);
    t.setPicture1(states[1]);
    t.setPicture2(states[2]);
    t.setDisabledPicture(states[3]);
    t.enable();
    // The state starts at 0 and moves on before each look, so the order is picture 1, picture 2,
    // then round to picture 0.
    const COLORREF shown[3] = {RGB(4, 5, 6), RGB(7, 8, 9), RGB(1, 2, 3)};
    for (COLORREF want : shown) {
        t.cycleState();
        EXPECT_EQ(windowPixel(t.handle(), 5, 5), want);
    }
    t.disable();
    EXPECT_EQ(windowPixel(t.handle(), 5, 5), RGB(10, 11, 12));
}

}  // namespace
