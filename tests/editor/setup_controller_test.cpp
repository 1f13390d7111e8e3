// The set-up controller and the viewer's mouse protocol: camera navigation by
// scripted drags on a 300 x 200 viewer of the default scene, the codes the
// controller hands the scene tool, and the keyboard shortcuts.

#include "editor/setup_controller.h"

#include <gtest/gtest.h>

#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/profile_edit_tool.h"
#include "editor/viewer_window.h"
#include "ui/button.h"
#include "scene/transform_node.h"
#include "document/object_selection.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/objects/profile_fixtures.h"

namespace {

using editor_fixtures::EditorTest;

// Adds nothing to EditorTest; the alias gives these tests their own suite name while the viewer,
// document and input helpers come from the base.
class ControllerTest : public EditorTest {};

}  // namespace

TEST_F(ControllerTest, TumbleDragsTurnTheCameraByItsMode)
{
    // Expected left-right angle after a drag across the full 299 pixels: the same movement gives
    // -200 degrees in orbit mode, -67 in handheld mode and none in transform mode.
    struct Case {
        int32_t mode;
        double leftRight;
    } cases[] = {{CameraBase::ORBIT, -200.0}, {CameraBase::HANDHELD, -67.0}, {CameraBase::TRANSFORM, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        camera().setMode(c.mode);
        // Both angles go back to zero for each mode, so what is read after the drag is that drag's
        // turn alone.
        camera().setTumbleLeftRight(0.0);
        camera().setTumbleUpDown(0.0);
        drag(0, 100, 299, 100);
        EXPECT_NEAR(camera().tumbleLeftRight(), c.leftRight, 1e-9);
        EXPECT_NEAR(camera().tumbleUpDown(), 0.0, 1e-9);
    }
    camera().setMode(CameraBase::ORBIT);
    // The last case left the up-down angle at zero, so -200 is the whole turn of a full-height
    // drag: 199 pixels down turn as far as 299 across.
    drag(150, 0, 150, 199);
    EXPECT_NEAR(camera().tumbleUpDown(), -200.0, 1e-9);
}

TEST_F(ControllerTest, KindsAndToolsReachTheSceneToolInItsCodes)
{
    const std::pair<int32_t, int32_t> kinds[] = {{1, ManipulateTool::kCamera}, {2, ManipulateTool::kLight}, {0, 0}, {5, 0}};
    for (auto [kind, expected] : kinds) {
        controller->setTargetKind(kind);
        EXPECT_EQ(tool().targetKind(), expected) << kind;
    }
    // The loop ended on kind 5, which gives the scene tool target 0; the drag tools below are
    // checked with the camera as target.
    controller->setTargetKind(SetupController::kCamera);
    // Indexed by the controller's tool code, holding the scene tool's mode. The two numberings
    // differ only at 4 and 5, which are swapped: tool 4 gives mode 5.
    const int32_t modes[] = {0, 1, 2, 3, 5, 4, 6};
    for (int32_t t = 0; t < 7; ++t) {
        EXPECT_EQ(controller->setDragTool(t), t);
        EXPECT_EQ(tool().mode(), modes[t]) << t;
        EXPECT_EQ(controller->toolDrags, t == SetupController::kZoom ? 0 : 1) << t;
    }
    // A known tool is set first, so the unknown code 9 can be seen to leave the scene tool's mode
    // at kTrack while toolDrags drops to 0.
    controller->setDragTool(SetupController::kTrack);
    EXPECT_EQ(controller->setDragTool(9), SetupController::kNoTool);
    EXPECT_EQ(tool().mode(), ManipulateTool::kTrack);
    EXPECT_EQ(controller->toolDrags, 0);
}

TEST_F(ControllerTest, ArrowKeysNudgeTheCameraAndStoreTheView)
{
    camera().setMode(CameraBase::ORBIT);
    camera().setTumbleLeftRight(0.0);
    EXPECT_TRUE(key(1039));
    EXPECT_NEAR(camera().tumbleLeftRight(), -5.0, 1e-9);
    holdKey(VK_SHIFT, true);
    // With Shift held the same key turns three times as far: -5 from the plain press and -15 from
    // this one make -20.
    qvEvent event(controller->viewer, WM_KEYDOWN, WPARAM(1039), 0);
    EXPECT_TRUE(controller->onKey(event));
    holdKey(VK_SHIFT, false);
    EXPECT_NEAR(camera().tumbleLeftRight(), -20.0, 1e-9);
}

TEST_F(ControllerTest, LightDragsTurnTheSecondLight)
{
    controller->setTargetKind(SetupController::kLight);
    auto* light = asTransformNode(scene().light(1));
    ASSERT_NE(light, nullptr);
    // The z of 30 is there to be lost: the drag writes z as exactly 0 while a full width adds 360
    // degrees to y.
    light->localTransform().setRotate(Vec3(0, 0, 30));
    drag(0, 100, 299, 100);
    Vec3 r = light->localTransform().rotate();
    EXPECT_NEAR(r.y, 360.0, 1e-9);
    EXPECT_NEAR(r.x, 0.0, 1e-9);
    EXPECT_EQ(r.z, 0.0);
    light->localTransform().setRotate(Vec3(0, 0, 0));
    // Bottom to top, starting from zero tilt. The tilt ends at -90, the limit the light
    // trackball's own test also reaches.
    drag(150, 199, 150, 0);
    EXPECT_NEAR(light->localTransform().rotate().x, -90.0, 1e-9);
    // The ambient light cannot be turned.
    auto* ambient = asTransformNode(scene().light(0));
    Vec3 before = ambient->localTransform().rotate();
    // Without this the drag would still turn light 1, and the ambient light would stay unchanged
    // whether or not it can be turned.
    controller->sceneTool->selectLight(0);
    drag(0, 100, 299, 100);
    EXPECT_EQ(ambient->localTransform().rotate(), before);
}

TEST_F(ControllerTest, ProfileEditingNeedsAProfileAndAStyle)
{
    // Entry is tried three times: with neither profile nor style, with both in the scene but the
    // style not current, and with the style current. Only the last succeeds.
    controller->setEditMode(1, false);
    EXPECT_EQ(controller->editMode, 0);
    auto* perim = new ProfileL(&scene(), "perim");
    perim->curveSet()->outlines.append(
        profile_fixtures::outlineOf({profile_fixtures::linear({Vec2(0, 0), Vec2(0, 50), Vec2(0, 100)})}));
    auto* style = new ObjectXStyle(&scene(), "style", ObjectXStyle::kAllParts);
    style->setPerimProfile("perim");
    controller->setEditMode(1, false);
    EXPECT_EQ(controller->editMode, 0);
    document->selection->currentStyle = style;
    controller->setEditMode(1, false);
    ASSERT_EQ(controller->editMode, 1);
    EXPECT_EQ(controller->profileTool->objectStyle(), style);
    EXPECT_TRUE(controller->toolPalette->isHidden());
    EXPECT_FALSE(controller->profilePalette->isHidden());
    // Letters work in either case. Codes 3 to 5 move the profile view and make kProfileView the
    // active tool; code 0 returns to editing the profile.
    const std::pair<int, int32_t> keys[] = {{'d', 3}, {'G', 4}, {'z', 5}, {'S', 0}};
    for (auto [letter, tool] : keys) {
        EXPECT_TRUE(key(letter));
        EXPECT_EQ(controller->currentProfileTool, tool);
        EXPECT_EQ(controller->activeTool, tool == 0 ? SetupController::kProfileEditing : SetupController::kProfileView);
        // Code 0 is an editing tool, so there is no view tool mode to compare for it.
        if (tool != 0) {
            EXPECT_EQ(controller->profileViewTool->mode(),
                      tool == 3 ? ManipulateTool::kDolly : tool == 4 ? ManipulateTool::kTrack : ManipulateTool::kZoom);
        }
    }
    // The key that nudges the scene camera outside profile editing is reported as not handled
    // here.
    EXPECT_FALSE(key(1039));
    EXPECT_FALSE(key('c'));
    // A second call leaves profile editing.
    controller->setEditMode(1, false);
    EXPECT_EQ(controller->editMode, 0);
    EXPECT_FALSE(controller->toolPalette->isHidden());
    EXPECT_TRUE(controller->profilePalette->isHidden());
}

TEST(EmbeddedController, NeverEntersProfileEditing)
{
    // No fixture prepares the windows for a plain TEST, so the window layer is reset here and
    // again at the end.
    resetWindowLayer();
    qvWindow root(qvRect(0, 0, 320, 240), nullptr, nullptr, true, false, true, false);
    root.create();
    SetupController embedded(qvRect(9, 4, 309, 204), &root, qvRect(9, 208, 320, 230), &root, true, nullptr);
    // An embedded controller has no profile palette, so code that shows or hides palettes must
    // allow for null.
    EXPECT_EQ(embedded.profilePalette, nullptr);
    embedded.setEditMode(1, false);
    EXPECT_EQ(embedded.editMode, 0);
    EXPECT_EQ(embedded.activeTool, SetupController::kSceneTool);
    resetWindowLayer();
}

TEST_F(ControllerTest, PaletteModesEnableTheirTools)
{
    ToolPalette& palette = *controller->toolPalette;
    auto enabled = [&](int id) { return !palette.button(id)->isDisabled(); };
    // Track is not available for lights, so entering light mode has to replace it; the choice
    // falls back to tumble in both the palette and the controller.
    controller->setDragTool(SetupController::kTrack);
    palette.runCommand(ToolPalette::kLightMode, false, false);
    EXPECT_EQ(palette.currentTool, palette.button(ToolPalette::kTumble));
    EXPECT_EQ(controller->dragTool, SetupController::kTumble);
    EXPECT_TRUE(enabled(ToolPalette::kTumble));
    // Relies on the tool ids from kRoll to kZoom being consecutive.
    for (int id = ToolPalette::kRoll; id <= ToolPalette::kZoom; ++id)
        EXPECT_FALSE(enabled(id)) << id;
    palette.setLightToolsAllowed(false);
    EXPECT_FALSE(enabled(ToolPalette::kTumble));
    // The current mode again, not forced: nothing changes.
    palette.enableTools(true);
    // Entering light mode would disable roll again. That it stays enabled shows that repeating the
    // current mode returns without touching the buttons.
    palette.runCommand(ToolPalette::kLightMode, false, false);
    EXPECT_TRUE(enabled(ToolPalette::kRoll));
    palette.runCommand(ToolPalette::kObjectMode, false, false);
    EXPECT_EQ(controller->targetKind, SetupController::kObject);
    for (int id = ToolPalette::kTumble; id <= ToolPalette::kZoom; ++id)
        EXPECT_TRUE(enabled(id)) << id;
    palette.runCommand(ToolPalette::kCameraMode, false, false);
    EXPECT_FALSE(enabled(ToolPalette::kScale));
    EXPECT_TRUE(enabled(ToolPalette::kZoom));
}

TEST_F(ControllerTest, TheProfilePaletteShowsTheProfileTool)
{
    PaletteCommandsWindow& palette = *controller->profilePalette;
    // Code 9 stands for a code with no button of its own here, and selects the boundaries button.
    const std::pair<int32_t, int> tools[] = {{3, PaletteCommandsWindow::kProfileDolly},
                                              {4, PaletteCommandsWindow::kProfileTrack},
                                              {5, PaletteCommandsWindow::kProfileZoom},
                                              {9, PaletteCommandsWindow::kBoundaries}};
    for (auto [code, id] : tools) {
        palette.selectTool(code);
        EXPECT_EQ(palette.currentTool->commandId(), id) << code;
    }
    // Button and flags are both cleared first, so selectTool(0) has to set each of them; the exact
    // comparison also rules out further flags.
    palette.snap->deselect();
    controller->profileTool->flags = 0;
    palette.selectTool(0);
    EXPECT_TRUE(palette.snap->isSelected());
    EXPECT_EQ(controller->profileTool->flags, ProfileEditTool::kSnapToPoints | ProfileEditTool::kShowIntervals);
}

// A primitive placed by the object command shows in the viewer at once: the
// command redraws it (and shows a hidden one).
TEST_F(ControllerTest, APlacedPrimitiveRedrawsTheViewer)
{
    controller->viewer->hide();
    ASSERT_TRUE(controller->viewer->isHidden());
    // Both calls return 0, so the viewer's visibility is what tells them apart: with false it
    // stays hidden, with true it is shown.
    EXPECT_EQ(document->selection->newPrimitive(nullptr, false), 0);
    EXPECT_TRUE(controller->viewer->isHidden());
    EXPECT_EQ(document->selection->newPrimitive(nullptr, true), 0);
    EXPECT_FALSE(controller->viewer->isHidden());
}
