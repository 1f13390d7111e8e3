// Poses played: progress over the frames, fades, the title actions' seconds,
// shuffled places, group nodes turned and scaled, camera poses and the tweaks
// the frame hook keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "objects/object_p.h"
#include "scene/anim_globals.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::expectNear;

namespace {

// Cubes along x, 10 apart, and a pose over frames 10-19 caching them all.
struct PoseFixture {
    explicit PoseFixture(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            std::string name = "Cube" + std::to_string(i);
            ObjectP* cube = new ObjectP(&scene, name.c_str());
            cube->localTransform().setTranslate(Vec3(10.0 * i, 0.0, 0.0));
            cubes.append(cube);
        }
        pose.setFrameRange(10, 10);
        // The cubes are placed before this call because the caches take their start transforms
        // here. A test that changes a cube's placement afterwards has to build the caches again
        // before it evaluates.
        pose.buildObjectCaches(cubes);
        segments.append(&pose);
    }
    // Records the pose and puts the cubes in their places. The pose skips the work while modified
    // is 0 and clears the flag when done, so it is raised again on each call; otherwise a test
    // that changes a setting and evaluates twice would see the first result.
    void evaluate()
    {
        pose.modified = 1;
        pose.evaluate(segments, 0);
    }
    double x(int32_t i) { return asTransformNode(cubes[i])->localTransform().translate().x; }

    // The scene is declared before the pose, which takes its address, and members are destroyed in
    // reverse order, so the scene outlives the pose.
    SceneX scene;
    GrowArray<NamedObject*> cubes;
    AnimPose pose{&scene, nullptr};
    GrowArray<AnimTrackSegment*> segments;
};

}  // namespace

// Progress runs from 0 on the first frame to 1 on the last, so the divisor is count - 1: frame
// 14.5 of 10-19 gives 4.5 / 9 = 0.5. Times outside the range are held to 0 or 1. A single frame
// steps from 0 to 1 at its start, an empty range gives 0, and a NaN time counts as the end.
TEST(AnimPoseEval, ProgressOverTheFrames)
{
    SceneX scene;
    AnimPose pose(&scene, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int32_t start, count;
        double time, progress;
    } cases[] = {{10, 10, 5, 0},    {10, 10, 10, 0}, {10, 10, 14.5, 0.5}, {10, 10, 19, 1}, {10, 10, 40, 1},
                 {10, 10, nan, 1},  {7, 1, 6.5, 0},  {7, 1, 7, 1},        {7, 1, 9, 1},    {7, 1, nan, 1},
                 {7, 0, 9, 0}};
    for (const Case& c : cases) {
        pose.setFrameRange(c.start, c.count);
        double t = pose.progressAt(c.time);
        EXPECT_TRUE(std::isfinite(t));
        EXPECT_DOUBLE_EQ(c.progress, t) << c.start << "+" << c.count << " at " << c.time;
    }
}

TEST(AnimPoseEval, FadesOnTheVisWindow)
{
    // Cube1 has its own cache and is also reached as a child of Gang. The same fade is expected of
    // both cubes, so the two routes must not multiply: 0.5 stays 0.5, not 0.25.
    PoseFixture f(2);
    Group* gang = new Group(&f.scene, "Gang");
    CameraX* eye = new CameraX(&f.scene, "Eye");
    asTransformNode(f.cubes[1])->setParentByName("Gang");
    eye->setParentByName("Gang");
    f.pose.addElementCache()->setGroupNode(gang);
    f.pose.vis.visType = AnimVis::kFadeOn;
    // The window is in percent of the pose's progress. At frame 6 progress is 0.6, so the fade is
    // (0.6 - 0.25) / 0.5 = 0.7; frame 2 lies before the window and frame 9 after it.
    f.pose.vis.startTime = 25;
    f.pose.vis.endTime = 75;
    f.pose.setFrameRange(0, 11);  // progress = frame / 10
    struct Case {
        double frame, fade;
    } cases[] = {{5, 0.5}, {2, 0.0}, {6, 0.7}, {9, 1.0}};
    // The frames go back and forth, so a fade that depended on the frame applied before would
    // show.
    for (const Case& c : cases) {
        f.pose.applyAtTime(c.frame, false);
        EXPECT_NEAR(c.fade, static_cast<ObjectP*>(f.cubes[0])->opacity, 1e-12) << c.frame;
        // The group's 3D children fade with it.
        EXPECT_NEAR(c.fade, static_cast<ObjectP*>(f.cubes[1])->opacity, 1e-12) << c.frame;
    }
}

TEST(AnimPoseEval, TitleActionsCountSeconds)
{
    // A roll over 60 frames at 30 frames per second reaches 2 seconds.
    for (float fps : {30.0f, 0.0f}) {
        PoseFixture f(1);
        // A rate of 0 must give the same result as 30 frames per second.
        f.scene.animGlobals()->setFramesPerSecond(fps);
        f.pose.setFrameRange(0, 60);
        f.pose.action.actionType = AnimPathAction::PoseTitleRollDown;
        f.pose.action.amount1 = 3.0;
        f.evaluate();
        AnimElementCache& cache = *f.pose.elementCaches()[0];
        const TransformValue recorded = *cache.recorded(0);
        AnimActionArgs args;
        args.scene = &f.scene;
        args.travel = args.time = 2.0;
        args.start = &recorded;
        TransformValue m = f.pose.action.evaluate(recorded, args);
        // Without a real movement from the action, the comparison below would pass even if the
        // pose ignored it.
        ASSERT_GT(m.translate().dot(m.translate()), 0.0);
        // Frame 59 is the last of 60, where progress is 1, so the action gets the full 60 / 30 = 2
        // seconds and not 59 / 30.
        TransformValue got = f.pose.elementTransform(59, cache, 0, false, false);
        expectNear(recorded.translate() + m.translate(), got.translate());
    }
}

// shuffleType is the size of the blocks within which places are exchanged: 1 leaves the order
// alone, 3 mixes the first three cubes and the last three separately, and -1 takes the whole list
// as one block.
TEST(AnimPoseEval, ShuffleKeepsBlocksApartAndRepeats)
{
    auto places = [](int32_t type, int32_t seed) {
        // A new fixture for each call means that equal results come from the seed alone and not
        // from state left by an earlier shuffle.
        PoseFixture f(6);
        f.pose.settings.shuffleType = type;
        f.pose.settings.shuffleSeed = seed;
        f.evaluate();
        std::vector<double> xs;
        for (int32_t i = 0; i < 6; ++i)
            xs.push_back(f.x(i));
        return xs;
    };
    const std::vector<double> inOrder{0, 10, 20, 30, 40, 50};
    for (int32_t seed : {0, 1, 7, 12345})
        EXPECT_EQ(inOrder, places(1, seed)) << seed;
    bool moved = false;
    for (int32_t seed : {0, 1, 7, 12345}) {
        std::vector<double> xs = places(3, seed);
        EXPECT_EQ(xs, places(3, seed));
        // Comparing multisets ignores the order within the block but still catches a place used
        // twice or lost.
        EXPECT_EQ((std::multiset<double>{0, 10, 20}), std::multiset<double>(xs.begin(), xs.begin() + 3));
        EXPECT_EQ((std::multiset<double>{30, 40, 50}), std::multiset<double>(xs.begin() + 3, xs.end()));
        // A single seed may happen to give the original order, so only one of them has to move
        // something.
        moved = moved || xs != inOrder;
        // One block over the whole list still moves every cube to a cube's place.
        std::vector<double> all = places(-1, seed);
        EXPECT_EQ(std::multiset<double>(inOrder.begin(), inOrder.end()),
                  std::multiset<double>(all.begin(), all.end()));
    }
    EXPECT_TRUE(moved);
}

TEST(AnimPoseEval, ShuffledCubeKeepsItsOwnRotationAndOrigin)
{
    PoseFixture f(2);
    TransformValue& first = asTransformNode(f.cubes[0])->localTransform();
    first.setOrigin(Vec3(1, 2, 3));
    first.setRotate(Vec3(0, 45, 0));
    f.pose.buildObjectCaches(f.cubes);
    f.pose.settings.shuffleType = -1;
    int32_t seed = 0;
    // A seed that swaps the two.
    for (; seed < 100; ++seed) {
        f.pose.settings.shuffleSeed = seed;
        f.evaluate();
        // A cube's place is origin plus translate. Cube0's place is (1, 2, 3) and Cube1 has no
        // origin, so Cube1 reads x = 1 once it takes that place.
        if (f.x(1) == 1.0)
            break;
    }
    ASSERT_LT(seed, 100);
    const TransformValue& moved = asTransformNode(f.cubes[0])->localTransform();
    expectNear(Vec3(0, 45, 0), moved.rotate());
    expectNear(Vec3(1, 2, 3), moved.origin());
    // Cube0 keeps its origin, so its translate has to make up the difference: (9, -2, -3) added to
    // (1, 2, 3) gives Cube1's place.
    expectNear(Vec3(10, 0, 0), moved.origin() + moved.translate());
}

TEST(AnimPoseEval, GroupMembersKeepTheirTweakWithoutTheAction)
{
    PoseFixture f(2);
    Group* gang = new Group(&f.scene, "Gang");
    AnimGroup* group = f.pose.addGroup("Gang");
    group->addMember(f.cubes[1]);
    f.pose.addElementCache()->setGroupNode(gang);
    f.pose.action.actionType = AnimPathAction::PosePitch;
    f.pose.action.amount1 = 90.0;
    f.evaluate();
    // Caches 0 and 1 belong to the cubes; the group node's cache was added after them.
    for (int32_t i = 0; i < 2; ++i)
        f.pose.elementCaches()[i]->tweakTransform.setTranslate(Vec3(0, 1, 0));
    f.pose.applyAtTime(19, false);
    const TransformValue& member = asTransformNode(f.cubes[1])->localTransform();
    const TransformValue& free = asTransformNode(f.cubes[0])->localTransform();
    // The member keeps its recorded rotation and takes only the tweak, while the free cube below
    // is pitched.
    expectNear(f.pose.elementCaches()[1]->recorded(0)->rotate(), member.rotate());
    expectNear(f.pose.elementCaches()[1]->recorded(0)->translate() + Vec3(0, 1, 0), member.translate());
    EXPECT_GT(std::fabs(free.rotate().x - f.pose.elementCaches()[0]->recorded(0)->rotate().x), 1.0);
    // The test never parents Cube1 itself; the pose does it from the group's member list.
    EXPECT_EQ(gang, asTransformNode(f.cubes[1])->parent());
}

TEST(AnimPoseEval, GroupNodesTurnAndScaleAboutTheCentre)
{
    PoseFixture f(1);
    Group* gang = new Group(&f.scene, "Gang");
    f.pose.addGroup("Gang")->addMember(f.cubes[0]);
    AnimElementCache* cache = f.pose.addElementCache();
    cache->setGroupNode(gang);
    // Scales are in percent, so 200, 50, 100 becomes 2, 0.5, 1 on the node.
    f.pose.settings.globalScale = Vec3(200, 50, 100);
    f.pose.settings.globalCenterRotation = Vec3(0, 0, 90);
    f.pose.rotationCentre = Vec3(10, 0, 0);
    f.evaluate();
    const TransformValue& node = gang->localTransform();
    expectNear(Vec3(2, 0.5, 1), node.scale());
    expectNear(Vec3(0, 0, 90), node.rotate());
    // The node's own origin (0) turned a quarter about (10, 0, 0).
    Vec3 turned = f.pose.centreRotation(Vec3(10, 0, 0)).matrix().transformPoint(Vec3(0, 0, 0));
    expectNear(turned, node.translate());
    EXPECT_NEAR(10.0, turned.x, 1e-6);
    // Only the size of y is checked here; its sign follows from centreRotation, which the node was
    // compared with above.
    EXPECT_NEAR(10.0, std::fabs(turned.y), 1e-6);
    expectNear(node.translate(), cache->recorded(0)->translate());
}

TEST(AnimPoseEval, CameraPoseRecordsAndFollowsTheHookedPlacement)
{
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "Eye");
    ObjectP* cube = new ObjectP(&scene, "Cube");
    cube->localTransform().setTranslate(Vec3(3, 0, 0));
    AnimPose pose(&scene, nullptr);
    pose.setFrameRange(0, 10);
    GrowArray<NamedObject*> cameras;
    cameras.append(camera);
    pose.buildCameraCaches(cameras);
    GrowArray<AnimTrackSegment*> segments;
    segments.append(&pose);
    pose.modified = 1;
    pose.evaluate(segments, 0);
    EXPECT_EQ(0, pose.modified);
    ASSERT_NE(nullptr, pose.elementCaches()[0]->recorded(0));
    // The pose caches only the camera, so evaluating it must leave the cube alone.
    expectNear(Vec3(3, 0, 0), cube->localTransform().translate());
    camera->setEye(Vec3(5, 6, 7));
    camera->setTarget(Vec3(1, 1, 1));
    pose.frameHook(4, GrowArray<NamedObject*>(), nullptr);
    EXPECT_EQ(1, pose.elementCaches()[0]->tweakCameraCacheUsed);
    // The camera is moved away so that only applyAtTime can bring back the hooked placement, which
    // was taken at frame 4 and must hold at frame 8 too.
    camera->setEye(Vec3(0, 0, 50));
    camera->setTarget(Vec3(0, 0, 0));
    pose.applyAtTime(8, false);
    expectNear(Vec3(5, 6, 7), camera->eye());
    expectNear(Vec3(1, 1, 1), camera->target());
}

TEST(AnimPoseEval, FrameHookKeepsAMoveAsTweak)
{
    PoseFixture f(1);
    f.evaluate();
    TransformNode* cube = asTransformNode(f.cubes[0]);
    cube->localTransform().setTranslate(Vec3(5, 0, 0));
    // The tweak is what turns the recorded transform into the current one: a difference for
    // translate, a ratio for scale. A current scale of 0 over a recorded 1 is a valid tweak of 0.
    cube->localTransform().setScale(Vec3(2, 0, 1));
    f.pose.frameHook(100, f.cubes, nullptr);  // held to the last frame
    const TransformValue& tweak = f.pose.elementCaches()[0]->tweakTransform;
    expectNear(Vec3(5, 0, 0), tweak.translate());
    expectNear(Vec3(2, 0, 1), tweak.scale());
    for (double frame : {10.0, 14.0, 19.0}) {
        // Clearing the live transform shows that the move comes from the stored tweak at the
        // first, a middle and the last frame.
        cube->localTransform().reset();
        f.pose.applyAtTime(frame, false);
        expectNear(Vec3(5, 0, 0), cube->localTransform().translate());
    }
    // A recorded scale of 0 gives a tweak scale of 1 rather than a division by zero.
    f.pose.elementCaches()[0]->tweakTransform.reset();
    f.pose.elementCaches()[0]->startTransform.setScale(Vec3(0, 1, 1));
    f.evaluate();
    f.pose.frameHook(12, f.cubes, nullptr);
    expectNear(Vec3(1, 1, 1), f.pose.elementCaches()[0]->tweakTransform.scale());
}

TEST(AnimPoseEval, EvaluateRunsOnlyWhenModified)
{
    PoseFixture f(1);
    // The start transform differs from the cube's live one, so y stays 0 while the pose is skipped
    // and becomes 4 once it runs. No recorded transform exists until then.
    f.pose.elementCaches()[0]->startTransform.setTranslate(Vec3(0, 4, 0));
    f.pose.modified = 0;
    f.pose.evaluate(f.segments, 0);
    EXPECT_EQ(0.0, asTransformNode(f.cubes[0])->localTransform().translate().y);
    EXPECT_EQ(nullptr, f.pose.elementCaches()[0]->recorded(0));
    f.evaluate();
    EXPECT_EQ(0, f.pose.modified);
    EXPECT_EQ(4.0, asTransformNode(f.cubes[0])->localTransform().translate().y);
    ASSERT_NE(nullptr, f.pose.elementCaches()[0]->recorded(0));
}
