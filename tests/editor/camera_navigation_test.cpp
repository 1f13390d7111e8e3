// Camera navigation, click zoom and picking through the viewer: tracking,
// dollying and their floors, zoom clicks, control swaps, the shift lock, and
// selection by click and by band.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "document/object_selection.h"
#include "editor/manipulate_tool.h"
#include "editor/setup_controller.h"
#include "objects/object_p.h"
#include "scene/transform_node.h"
#include "tests/editor/editor_fixtures.h"

namespace {

using editor_fixtures::EditorTest;

// Starts each test from an unrotated perspective orbit camera, 100 units from the origin, so
// expected values can be worked out from the drag alone.
class Navigation : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        camera().setMode(CameraBase::ORBIT);
        camera().setProjection(CameraBase::PERSPECTIVE);
        camera().setTarget(Vec3(0, 0, 0));
        camera().setDistance(100.0);
        camera().setTumbleLeftRight(0.0);
        camera().setTumbleUpDown(0.0);
        camera().setRoll(0.0);
    }
    void useTool(int32_t tool) { controller->setDragTool(tool); }
    // Switches the projection as well as the width; a test that wants only the width has to switch
    // back afterwards.
    void orthographic(double width)
    {
        camera().setProjection(CameraBase::ORTHOGRAPHIC);
        camera().setOrthoWidth(width);
    }
};

// Adds three cubes in a row along x and the object pick tool. The base SetUp runs first because
// the cubes need its scene and their pixel columns depend on its camera.
class Picking : public Navigation {
protected:
    void SetUp() override
    {
        Navigation::SetUp();
        left = cube("left", Vec3(-30, 0, 0));
        middle = cube("middle", Vec3(0, 0, 0));
        right = cube("right", Vec3(30, 0, 0));
        controller->setTargetKind(SetupController::kObject);
        useTool(SetupController::kPick);
    }
    ObjectP* cube(const char* name, const Vec3& at) { return editor_fixtures::addCube(scene(), name, at); }
    // Joins the names in selection order, so the tests check the order and not just the members.
    std::string selected()
    {
        std::string names;
        for (int32_t i = 0; i < scene().selectionCount(); ++i)
            names += std::string(i ? " " : "") + scene().selected(i)->name();
        return names;
    }
    // Pixel columns of the three cubes' centres.
    int column(const ObjectP* o) const { return o == left ? 65 : o == middle ? 150 : 235; }

    ObjectP* left = nullptr;
    ObjectP* middle = nullptr;
    ObjectP* right = nullptr;
};

}  // namespace

// From column 0 to 299 is 299 pixels, and that must move the target by the full width of 400. Only
// the length is checked, not the direction.
TEST_F(Navigation, TrackAcrossAnOrthographicViewMovesTheTargetOneViewWidth)
{
    orthographic(400.0);
    useTool(SetupController::kTrack);
    drag(0, 100, 299, 100);
    EXPECT_NEAR((camera().target() - Vec3(0, 0, 0)).length(), 400.0, 1e-9);
    // Back to the press point: every step starts again from the press.
    camera().setTarget(Vec3(0, 0, 0));
    // The net movement is zero, so the target returns exactly only if each move is measured from
    // the press and not added to the previous one.
    press(10, 100);
    moveTo(200, 100);
    moveTo(10, 100);
    release(10, 100);
    EXPECT_NEAR(camera().target().length(), 0.0, 1e-9);
}

// The drag goes 299 pixels across and 30 down, so the lock must drop the vertical part. A dot
// product of 1 in size means the move is parallel to the camera's x axis, either way along it.
TEST_F(Navigation, ShiftLocksTrackToTheNearerAxis)
{
    orthographic(400.0);
    useTool(SetupController::kTrack);
    holdKey(VK_SHIFT, true);
    drag(0, 100, 299, 130);
    holdKey(VK_SHIFT, false);
    Vec3 moved = camera().target();
    Vec3 across = camera().localTransform().matrix().axis(0);
    EXPECT_NEAR(std::fabs(normalizeVec3(moved).dot(normalizeVec3(across))), 1.0, 1e-9);
}

TEST_F(Navigation, DollyStopsAtTheFloors)
{
    useTool(SetupController::kDolly);
    camera().setDistance(5.0);
    // Sets the width to 3, after which the projection goes back to perspective: one drag must
    // dolly both distance and width, whichever projection is showing.
    orthographic(3.0);
    camera().setProjection(CameraBase::PERSPECTIVE);
    // At the rate of the downward drag below, 5 / e^2 is about 0.68 and 3 / e^2 about 0.41, both
    // under their floors of 1 and 2.
    drag(150, 199, 150, 0);
    EXPECT_DOUBLE_EQ(camera().distance(), 1.0);
    EXPECT_DOUBLE_EQ(camera().orthoWidth(), 2.0);
    // Down moves away: e^2 at a full height.
    camera().setDistance(10.0);
    drag(150, 0, 150, 199);
    EXPECT_NEAR(camera().distance(), 10.0 * std::exp(2.0), 1e-9);
}

// Control stays down across both drags while the tool changes. The untouched tumble angle and
// target show that the swap replaces the tool's own motion instead of adding to it.
TEST_F(Navigation, ControlSwapsTumbleWithRollAndTrackWithDolly)
{
    useTool(SetupController::kTumble);
    holdKey(VK_CONTROL, true);
    drag(0, 100, 299, 100);
    EXPECT_NEAR(camera().roll(), 200.0, 1e-9);
    EXPECT_DOUBLE_EQ(camera().tumbleLeftRight(), 0.0);
    useTool(SetupController::kTrack);
    camera().setDistance(10.0);
    drag(150, 0, 150, 199);
    holdKey(VK_CONTROL, false);
    EXPECT_NEAR(camera().distance(), 10.0 * std::exp(2.0), 1e-9);
    EXPECT_EQ(camera().target(), Vec3(0, 0, 0));
}

// Each click multiplies the width by 0.6: 1000, 600, 360 and so on to about 6.05. The expected
// value is built by the same repeated multiplication, so rounding stays in step.
TEST_F(Navigation, ZoomClicksScaleTheOrthographicWidth)
{
    orthographic(1000.0);
    useTool(SetupController::kZoom);
    double expected = 1000.0;
    for (int i = 0; i < 10; ++i) {
        click(150, 100);
        expected *= 0.6;
        EXPECT_DOUBLE_EQ(camera().orthoWidth(), expected) << i;
    }
    // With Alt held a click zooms out by 1 / 0.6, undoing one zoom in. Column 250 lies right of
    // the centre at 150, so the target must shift left.
    holdKey(VK_MENU, true);
    Vec3 before = camera().target();
    click(250, 100);
    holdKey(VK_MENU, false);
    EXPECT_DOUBLE_EQ(camera().orthoWidth(), expected * 1.6666666666666667);
    // Zooming out moves the view away from the clicked side.
    Vec3 across = camera().localTransform().matrix().axis(0);
    EXPECT_LT((camera().target() - before).dot(across), 0.0);
}

// Shift adds an unselected object at the end and removes a selected one. Row 5 lies above the
// cubes, so a click there hits nothing, and without shift that clears the selection.
TEST_F(Picking, ClicksSelectToggleAndClear)
{
    click(column(left), 100);
    EXPECT_EQ(selected(), "left");
    holdKey(VK_SHIFT, true);
    click(column(right), 100);
    click(column(middle), 100);
    EXPECT_EQ(selected(), "left right middle");
    click(column(right), 100);
    EXPECT_EQ(selected(), "left middle");
    click(150, 5);  // empty: shift keeps the selection
    EXPECT_EQ(selected(), "left middle");
    holdKey(VK_SHIFT, false);
    // A plain click on a selected object keeps the others and puts it first.
    click(column(middle), 100);
    EXPECT_EQ(selected(), "middle left");
    click(150, 5);
    EXPECT_EQ(selected(), "");
}

// Moving 6 pixels across and 3 down must stay below the distance at which a press turns into a
// drag.
TEST_F(Picking, ASmallMoveIsStillAClick)
{
    press(column(left), 100);
    moveTo(column(left) + 6, 103);
    release(column(left) + 6, 103);
    EXPECT_FALSE(controller->viewer->dragged);
    EXPECT_EQ(selected(), "left");
}

TEST_F(Picking, ABandSelectsWhatItHolds)
{
    // The band spans columns 10 to 185, taking in the centres at 65 and 150 but not the one at
    // 235.
    press(10, 30);
    moveTo(185, 170);
    release(185, 170);
    EXPECT_EQ(selected(), "left middle");
    // A band of no size picks one pixel's worth.
    scene().clearSelection();
    useTool(SetupController::kPick);
    press(column(right), 100);
    // Going one pixel out and back leaves a band with no width or height at release.
    moveTo(column(right) + 1, 100);
    moveTo(column(right), 100);
    release(column(right), 100);
    EXPECT_EQ(selected(), "right");
}

// Picking a member selects its group and takes the group number from the marked name, here 1. The
// cube outside the group gives number 0 and an empty selection.
TEST_F(Picking, GroupPickTakesTheFirstMarkedGroup)
{
    auto* group = new Group(&scene(), "|LUMO_GROUP1");
    middle->setParentByName("|LUMO_GROUP1");
    right->setParentByName("|LUMO_GROUP1");
    controller->embedded = 1;
    // A value that no pick here produces, so the 1 checked below must have been written by the
    // click.
    controller->groupNumber = -5;
    click(column(middle), 100);
    EXPECT_EQ(controller->groupNumber, 1);
    EXPECT_EQ(selected(), "|LUMO_GROUP1");
    click(column(left), 100);
    EXPECT_EQ(controller->groupNumber, 0);
    EXPECT_EQ(selected(), "");
    // The band also covers the ungrouped left cube, yet only the marked group ends up selected.
    drag(10, 30, 290, 170);
    EXPECT_EQ(selected(), "|LUMO_GROUP1");
    EXPECT_EQ(controller->groupNumber, 1);
    controller->embedded = 0;
    (void)group;
}
