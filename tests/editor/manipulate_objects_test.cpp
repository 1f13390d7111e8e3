// The manipulation tool's object operations driven directly: tumbling,
// rolling, tracking, dollying and scaling the selection from the press's
// start data, the control swaps, the shift locks, the keyboard nudge, the
// pivot, and one undo step per press.

#include <cmath>

#include <gtest/gtest.h>

#include "editor/manipulate_tool.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "tests/editor/editor_fixtures.h"

namespace {


// A camera on the z axis looking at the origin over a 300 x 200 view, and
// cubes to select.
struct ObjectScene {
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "dflt_cam");
    ManipulateTool tool{camera, ViewBounds{0, 299, 199, 0}, nullptr, nullptr};

    ObjectScene()
    {
        camera->setMode(CameraBase::ORBIT);
        camera->setTarget(Vec3(0, 0, 0));
        camera->setDistance(200.0);
        camera->setTumbleLeftRight(0.0);
        camera->setTumbleUpDown(0.0);
        camera->setRoll(0.0);
        camera->setAspect(1.5);
        tool.setTargetKind(ManipulateTool::kObject);
    }
    ObjectP* cube(const char* name, const Vec3& at, bool select = true)
    {
        ObjectP* o = editor_fixtures::addCube(scene, name, at);
        if (select)
            scene.addToSelection(o);
        return o;
    }
    void orthographic(double width)
    {
        camera->setProjection(CameraBase::ORTHOGRAPHIC);
        camera->setOrthoWidth(width);
    }
    void drag(double x0, double y0, double x1, double y1, bool shift = false, bool control = false)
    {
        tool.mouseDown(x0, y0, shift, control, false);
        tool.drag(x1, y1, shift, control, false, false);
        tool.mouseUp(false, nullptr, false, false, false);
    }
    int32_t undoable()
    {
        int32_t undo = 0, redo = 0;
        undoState(&scene, &undo, &redo);
        return undo;
    }
};

Vec3 worldOrigin(TransformNode* node) { return node->worldMatrix().origin(); }

void expectNear(const Vec3& expected, const Vec3& actual, double tolerance = 1e-6)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

}  // namespace

TEST(ManipulateObjects, TrackMovesByTheViewWidthAndShiftLocksAnAxis)
{
    ObjectScene s;
    s.orthographic(400.0);
    ObjectP* a = s.cube("a", Vec3(0, 0, 0));
    s.tool.setMode(ManipulateTool::kTrack);
    s.drag(0.0, 100.0, 299.0, 100.0);
    expectNear(Vec3(400.0, 0.0, 0.0), a->localTransform().translate());

    // Mostly right and a little down, shift held: right only.
    s.drag(0.0, 100.0, 299.0, 130.0, true);
    expectNear(Vec3(800.0, 0.0, 0.0), a->localTransform().translate());
    // Up the full height: the width over the aspect.
    s.drag(0.0, 199.0, 0.0, 0.0);
    expectNear(Vec3(800.0, 400.0 / 1.5, 0.0), a->localTransform().translate());
    EXPECT_EQ(3, s.undoable());
}

TEST(ManipulateObjects, DollyMovesAlongTheViewAtLeastAtTheSpeedOf50Units)
{
    ObjectScene s;
    s.camera->setProjection(CameraBase::PERSPECTIVE);
    // 20 units in front of the camera, which stands at z 200.
    ObjectP* a = s.cube("a", Vec3(0, 0, 180));
    s.tool.setMode(ManipulateTool::kDolly);
    // Up the full height: twice the move vector, away from the camera.
    s.drag(150.0, 199.0, 150.0, 0.0);
    const double expected = 2.0 * s.camera->aperture() * 50.0 * 0.5 / s.camera->lens();
    expectNear(Vec3(0.0, 0.0, 180.0 - expected), a->localTransform().translate());
    // Control turns DOLLY into TRACK.
    s.drag(0.0, 100.0, 299.0, 100.0, false, true);
    EXPECT_GT(a->localTransform().translate().x, 1.0);
}

TEST(ManipulateObjects, TumbleAndRollTurnAboutThePivot)
{
    ObjectScene s;
    ObjectP* a = s.cube("a", Vec3(10, 0, 0));
    ObjectP* b = s.cube("b", Vec3(30, 0, 0));
    // 150 pixels right: 100 angle units, 1.5 radians about the world y axis,
    // through the mean of the two origins (20, 0, 0).
    s.tool.setMode(ManipulateTool::kTumble);
    s.drag(0.0, 100.0, 299.0 / 2.0, 100.0);
    const double t = 1.5;
    const Vec3 pa = worldOrigin(a);
    EXPECT_NEAR(20.0 - 10.0 * std::cos(t), pa.x, 1e-6);
    EXPECT_NEAR(10.0 * std::sin(t), std::fabs(pa.z), 1e-6);
    EXPECT_NEAR(0.0, pa.y, 1e-9);
    expectNear(Vec3(40.0, 0.0, 0.0) - pa, worldOrigin(b));

    // Control turns TUMBLE into ROLL: about the view axis (z), y moves.
    ObjectScene r;
    ObjectP* c = r.cube("c", Vec3(10, 0, 0));
    ObjectP* d = r.cube("d", Vec3(30, 0, 0));
    r.tool.setMode(ManipulateTool::kTumble);
    r.drag(0.0, 100.0, 299.0 / 2.0, 100.0, false, true);
    const Vec3 pc = worldOrigin(c);
    EXPECT_NEAR(10.0 * std::sin(t), std::fabs(pc.y), 1e-6);
    EXPECT_NEAR(0.0, pc.z, 1e-9);
    expectNear(Vec3(40.0, 0.0, 0.0) - pc, worldOrigin(d));
}

TEST(ManipulateObjects, ScaleByDragNudgeAndGroup)
{
    struct Case {
        int32_t direction;
        bool shift;
        Vec3 scale;
    } nudges[] = {
        {1, false, Vec3(1.01, 1.0, 1.0)},
        {1, true, Vec3(1.1, 1.0, 1.0)},
        {2, false, Vec3(1.0, 1.01, 1.0)},
        {0, true, Vec3(0.9, 1.0, 1.0)},
    };
    for (const Case& c : nudges) {
        ObjectScene s;
        ObjectP* a = s.cube("a", Vec3(5, 0, 0));
        s.tool.setMode(ManipulateTool::kScale);
        s.tool.nudge(c.direction, c.shift, false, false);
        expectNear(c.scale, a->localTransform().scale(), 1e-9);
        expectNear(Vec3(5, 0, 0), worldOrigin(a));
        EXPECT_EQ(1, s.undoable());
    }

    // Along the view's diagonal with shift: x and y alike.
    ObjectScene s;
    ObjectP* a = s.cube("a", Vec3(0, 0, 0));
    s.tool.setMode(ManipulateTool::kScale);
    s.drag(100.0, 100.0, 160.0, 58.0, true);
    const Vec3 k = a->localTransform().scale();
    EXPECT_GT(k.x, 1.1);
    EXPECT_NEAR(k.x, k.y, 1e-6);
    EXPECT_DOUBLE_EQ(1.0, k.z);

    // A group first in the selection scales in depth only.
    ObjectScene g;
    auto* group = new Group(&g.scene, "group");
    ObjectP* member = g.cube("member", Vec3(0, 0, 0), false);
    member->setParentByName("group");
    g.scene.addToSelection(group);
    g.tool.setMode(ManipulateTool::kScale);
    g.drag(100.0, 100.0, 200.0, 50.0);
    const Vec3 gk = group->localTransform().scale();
    EXPECT_DOUBLE_EQ(1.0, gk.x);
    EXPECT_DOUBLE_EQ(1.0, gk.y);
    EXPECT_GT(gk.z, 1.0);
}

TEST(ManipulateObjects, NudgesMoveAndTurnByTheirSteps)
{
    struct Case {
        int32_t mode;
        bool shift;
        int32_t direction;
        Vec3 translate;
    } moves[] = {
        {ManipulateTool::kTrack, false, 1, Vec3(1, 0, 0)},
        {ManipulateTool::kTrack, true, 2, Vec3(0, 10, 0)},
        {ManipulateTool::kTrack, false, 0, Vec3(-1, 0, 0)},
        {ManipulateTool::kDolly, false, 2, Vec3(0, 0, -1)},
    };
    for (const Case& c : moves) {
        ObjectScene s;
        ObjectP* a = s.cube("a", Vec3(0, 0, 0));
        s.tool.setMode(c.mode);
        s.tool.nudge(c.direction, c.shift, false, false);
        expectNear(c.translate, a->localTransform().translate());
    }
    // A tumble step right: 5 degrees about the world y axis.
    ObjectScene s;
    ObjectP* a = s.cube("a", Vec3(0, 0, 0));
    s.tool.setMode(ManipulateTool::kTumble);
    s.tool.nudge(1, false, false, false);
    const Matrix4& m = a->worldMatrix();
    EXPECT_NEAR(0.0872664638888889, std::acos(m.m[0]), 1e-12);
    EXPECT_NEAR(0.0, m.m[1], 1e-12);
    EXPECT_NEAR(1.0, m.m[5], 1e-12);
}

TEST(ManipulateObjects, OneUndoStepPerPressAndInertWithoutExtent)
{
    ObjectScene s;
    s.orthographic(400.0);
    ObjectP* a = s.cube("a", Vec3(0, 0, 0));
    s.tool.setMode(ManipulateTool::kTrack);
    s.tool.mouseDown(10.0, 10.0, false, false, false);
    for (double x : {10.0, 10.0, 50.0, 90.0, 10.0})
        s.tool.drag(x, 10.0, false, false, false, false);
    s.tool.mouseUp(false, nullptr, false, false, false);
    EXPECT_EQ(1, s.undoable());
    expectNear(Vec3(0, 0, 0), a->localTransform().translate());

    // Several selected non-nodes: the pivot is zero.
    GrowArray<NamedObject*> none;
    none.append(nullptr);
    none.append(nullptr);
    GrowArray<Matrix4> matrices;
    expectNear(Vec3(0, 0, 0), s.tool.selectionPivot(&s.scene, none, matrices));

    // A view of no extent moves nothing.
    ManipulateTool flat(s.camera, ViewBounds{0, 0, 0, 0}, nullptr, nullptr);
    flat.setTargetKind(ManipulateTool::kObject);
    flat.setMode(ManipulateTool::kTrack);
    flat.mouseDown(0.0, 0.0, false, false, false);
    flat.drag(40.0, 40.0, false, false, false, false);
    flat.mouseUp(false, nullptr, false, false, false);
    expectNear(Vec3(0, 0, 0), a->localTransform().translate());
    for (double v : {a->worldMatrix().m[0], a->worldMatrix().m[12]})
        EXPECT_TRUE(std::isfinite(v));
}
