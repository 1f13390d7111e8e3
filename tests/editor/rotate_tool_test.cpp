// The light trackball: angles from the whole offset since the press, the
// clamped tilt, one undo step per press, ambient lights left alone, and the
// small view's camera following the viewer's.

#include <gtest/gtest.h>

#include "editor/rotate_tool.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"

namespace {

struct Trackball {
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "lighting_cam");
    LightX* light = new LightX(&scene, "light");
    RotateTool tool{camera, ViewBounds{0, 299, 199, 0}};

    Trackball() { tool.setTarget(light); }
    Vec3 rotation() { return light->localTransform().rotate(); }
    int32_t undoable()
    {
        int32_t undo = 0, redo = 0;
        undoState(&scene, &undo, &redo);
        return undo;
    }
};

void expectVec(const Vec3& expected, const Vec3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-9);
    EXPECT_NEAR(expected.y, actual.y, 1e-9);
    EXPECT_NEAR(expected.z, actual.z, 1e-9);
}

}  // namespace

TEST(RotateTool, DragTurnsFromTheStartAndClampsTheTilt)
{
    Trackball t;
    t.light->localTransform().setRotate(Vec3(10.0, 20.0, 30.0));
    t.tool.begin(0.0, 199.0, false);
    // Every step works from the press: the last one alone counts.
    t.tool.drag(100.0, 150.0);
    t.tool.drag(299.0, 199.0);
    expectVec(Vec3(10.0, 380.0, 0.0), t.rotation());  // the full width: 360 degrees, z set to 0
    t.tool.drag(0.0, 0.0);
    expectVec(Vec3(-90.0, 20.0, 0.0), t.rotation());  // the full height up: -170, clamped
    t.tool.drag(0.0, 299.0);
    expectVec(Vec3(90.0, 20.0, 0.0), t.rotation());
    EXPECT_EQ(1, t.undoable());

    // A drag of no pixels still records its step and rewrites z.
    t.light->localTransform().setRotate(Vec3(0.0, 0.0, 45.0));
    t.tool.begin(5.0, 5.0, true);
    t.tool.drag(5.0, 5.0);
    expectVec(Vec3(0.0, 0.0, 0.0), t.rotation());
    EXPECT_EQ(2, t.undoable());
}

TEST(RotateTool, AmbientLightsAndMissingTargetsAreLeftAlone)
{
    Trackball t;
    t.light->setType(LightBase::AMBIENT);
    t.light->localTransform().setRotate(Vec3(1.0, 2.0, 3.0));
    t.tool.begin(0.0, 0.0, false);
    t.tool.drag(150.0, 100.0);
    expectVec(Vec3(1.0, 2.0, 3.0), t.rotation());
    EXPECT_EQ(0, t.undoable());

    t.tool.setTarget(nullptr);
    t.tool.begin(0.0, 0.0, false);
    t.tool.drag(150.0, 100.0);
    EXPECT_EQ(0, t.undoable());

    // A view of no width turns nothing.
    Trackball flat;
    RotateTool tool(flat.camera, ViewBounds{0, 0, 199, 0});
    tool.setTarget(flat.light);
    tool.begin(0.0, 0.0, false);
    tool.drag(10.0, 10.0);
    expectVec(Vec3(0.0, 0.0, 0.0), flat.rotation());
}

TEST(RotateTool, MatchCameraLooksFromTheViewersDirection)
{
    Trackball t;
    CameraX view(&t.scene, "view");
    view.setMode(CameraBase::LOOKAT);
    view.setEye(Vec3(0.0, 30.0, 40.0));
    view.setTarget(Vec3(0.0, 0.0, 0.0));
    view.setRoll(5.0);
    view.setTumbleLeftRight(6.0);
    view.setTumbleUpDown(7.0);
    t.camera->setProjection(CameraBase::ORTHOGRAPHIC);
    t.tool.matchCamera(&view);
    EXPECT_EQ(CameraBase::LOOKAT, t.camera->mode());
    EXPECT_EQ(CameraBase::PERSPECTIVE, t.camera->projection());
    expectVec(Vec3(0.0, 9.0 * 0.6, 9.0 * 0.8), t.camera->eye());
    expectVec(Vec3(0.0, 0.0, 0.0), t.camera->target());
    EXPECT_DOUBLE_EQ(9.0, t.camera->orbitDistance());
    EXPECT_DOUBLE_EQ(5.0, t.camera->roll());
    EXPECT_DOUBLE_EQ(6.0, t.camera->tumbleLeftRight());
    EXPECT_DOUBLE_EQ(7.0, t.camera->tumbleUpDown());

    // Eye on the target: the own eye at the origin.
    view.setEye(Vec3(1.0, 1.0, 1.0));
    view.setTarget(Vec3(1.0, 1.0, 1.0));
    t.tool.matchCamera(&view);
    expectVec(Vec3(0.0, 0.0, 0.0), t.camera->eye());
    t.tool.matchCamera(nullptr);
}
