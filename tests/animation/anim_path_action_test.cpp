// Path actions evaluated: without per-element state (as a pose asks), with
// state over frames (as a transition asks: the landing quarter), about a
// common centre, the follow rules, and where the legacy evaluator differs.

#include <gtest/gtest.h>

#include <cmath>

#include "animation/anim_path_action.h"
#include "foundation/system_utils.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

namespace {

const double kEps = 1e-9;

TransformValue rotated(const Vec3& r)
{
    TransformValue t("trs", "xyz");
    t.setRotate(r);
    return t;
}

TransformValue moved(const Vec3& v)
{
    TransformValue t("trs", "xyz");
    t.setTranslate(v);
    return t;
}

AnimPathAction action(int32_t type, double amount1 = 0.0)
{
    AnimPathAction a;
    a.actionType = type;
    a.amount1 = amount1;
    return a;
}

// Arguments without state at travel p and action time a.
AnimActionArgs at(double p, double a)
{
    AnimActionArgs args;
    args.travel = p;
    args.time = a;
    return args;
}

// What a transition keeps for one element.
struct State {
    Vec3 held{0, 0, 0}, follow{0, 0, 0}, landing{0, 0, 0};
    uint8_t landed = 0;

    void into(AnimActionArgs& args)
    {
        args.held = &held;
        args.follow = &follow;
        args.landing = &landing;
        args.landed = &landed;
    }
};

void expectVec(const Vec3& want, const Vec3& got, double eps, const char* what)
{
    EXPECT_NEAR(want.x, got.x, eps) << what;
    EXPECT_NEAR(want.y, got.y, eps) << what;
    EXPECT_NEAR(want.z, got.z, eps) << what;
}

bool isIdentity(const TransformValue& t)
{
    return t.translate() == Vec3(0, 0, 0) && t.rotate() == Vec3(0, 0, 0) && t.scale() == Vec3(1, 1, 1) &&
           t.origin() == Vec3(0, 0, 0);
}

}  // namespace

TEST(PathActionWithoutState, RotationsAndMoves)
{
    struct Case {
        int32_t type;
        double amount1, a;
        Vec3 rotate, translate;
    } cases[] = {
        {AnimPathAction::Pitch, 90, 0.5, {45, 0, 0}, {0, 0, 0}},
        {AnimPathAction::PoseSpin, 90, 0.5, {0, 45, 0}, {0, 0, 0}},
        {AnimPathAction::Twirl, -60, 1.0, {0, 0, -60}, {0, 0, 0}},
        {AnimPathAction::PoseTitleRollUp, 10, 0.5, {0, 0, 0}, {0, 5, 0}},
        {AnimPathAction::PoseTitleRollDown, 10, 0.5, {0, 0, 0}, {0, -5, 0}},
        {AnimPathAction::PoseTitleCrawlRight, 10, 0.25, {0, 0, 0}, {2.5, 0, 0}},
        {AnimPathAction::PoseTitleCrawlLeft, 10, 0.25, {0, 0, 0}, {-2.5, 0, 0}},
    };
    const TransformValue T = rotated(Vec3(5, 6, 7));  // not added without state
    for (const Case& c : cases) {
        TransformValue r = action(c.type, c.amount1).evaluate(T, at(0.5, c.a));
        expectVec(c.rotate, r.rotate(), kEps, AnimPathAction::actionWord(c.type));
        expectVec(c.translate, r.translate(), kEps, AnimPathAction::actionWord(c.type));
    }
    // Nothing to do: identity without state, T itself with state.
    AnimPathAction still = action(AnimPathAction::Pitch, 90);
    still.startTime = still.endTime = 50;
    EXPECT_TRUE(isIdentity(still.evaluate(T, at(0.5, 0.5))));
    State s;
    AnimActionArgs withState = at(0.5, 0.5);
    s.into(withState);
    expectVec(Vec3(5, 6, 7), still.evaluate(T, withState).rotate(), 0, "window 50-50 with state");
    // Before the travel starts.
    EXPECT_TRUE(isIdentity(action(AnimPathAction::Pitch, 90).evaluate(T, at(0.0, 0.5))));
}

TEST(PathActionWithoutState, NoneFormsAndOtherCodes)
{
    // PoseNone does nothing, as None does; a code outside the table hands
    // back the element's own rotation.
    const TransformValue T = rotated(Vec3(30, 0, 0));
    EXPECT_TRUE(isIdentity(action(AnimPathAction::None).evaluate(T, at(0.5, 0.5))));
    EXPECT_TRUE(isIdentity(action(AnimPathAction::PoseNone).evaluate(T, at(0.5, 0.5))));
    expectVec(Vec3(30, 0, 0), action(10200).evaluate(T, at(0.5, 0.5)).rotate(), 0, "other code");

    State s;
    AnimActionArgs args = at(0.5, 0.5);
    s.into(args);
    expectVec(Vec3(30, 0, 0), action(AnimPathAction::PoseNone).evaluate(T, args).rotate(), 0, "PoseNone");
    EXPECT_EQ(1, s.landed);  // nothing to land
}

TEST(PathActionWithoutState, WanderWeights)
{
    AnimPathAction w = action(AnimPathAction::PathWander);
    w.amount4 = 1;  // x
    w.amount3 = 2;  // y
    w.amount2 = 3;  // z
    const TransformValue T = moved(Vec3(10, 0, 0));  // the path forms start from the element's place
    struct Case {
        double a, weight;
    } cases[] = {{0.5, 0.99736}, {0.0, 0.0019}, {1.0, 0.0019}};
    for (const Case& c : cases) {
        Vec3 t = w.evaluate(T, at(0.5, c.a)).translate();
        EXPECT_NEAR(10 + c.weight, t.x, 5e-5) << c.a;
        EXPECT_NEAR(2 * c.weight, t.y, 1e-4) << c.a;
        EXPECT_NEAR(3 * c.weight, t.z, 2e-4) << c.a;
    }
    // The pose forms weigh by the action time, from the element's origin.
    AnimPathAction p = w;
    p.actionType = AnimPathAction::PoseWander;
    expectVec(Vec3(0.25, 0.5, 0.75), p.evaluate(T, at(0.5, 0.25)).translate(), kEps, "PoseWander");
}

TEST(PathActionWithoutState, RandomActionsRepeatPerSeedAndElement)
{
    AnimPathAction tumble = action(AnimPathAction::FreeTumble, 90);
    tumble.randomSeed = 5;
    const TransformValue T("trs", "xyz");
    auto rotationOf = [&](int32_t seed, int32_t element) {
        tumble.randomSeed = seed;
        AnimActionArgs args = at(0.5, 1.0);
        args.element = element;
        seededRandom(12345);  // whatever came before
        return tumble.evaluate(T, args).rotate();
    };
    Vec3 r = rotationOf(5, 2);
    EXPECT_EQ(r, rotationOf(5, 2));
    EXPECT_EQ(r, rotationOf(6, 1));  // element i draws from seed + i + 1
    EXPECT_NE(r, rotationOf(5, 3));
    EXPECT_LE(std::fabs(r.x), 90.0);
    EXPECT_NE(0.0, r.x);
    // A seed whose sum wraps to 0 draws from seed 1, not from the last sequence.
    EXPECT_EQ(rotationOf(0, 0), rotationOf(-1, 0));

    AnimPathAction wander = action(AnimPathAction::PoseFreeWanderTumble2, 45);
    wander.amount2 = 20;
    AnimActionArgs args = at(0.5, 0.7);
    args.element = 4;
    TransformValue once = wander.evaluate(T, args);
    seededRandom(99);
    TransformValue again = wander.evaluate(T, args);
    EXPECT_EQ(once.translate(), again.translate());
    EXPECT_EQ(once.rotate(), again.rotate());
}

TEST(PathActionFollow, FaceRotationTurnsEachFace)
{
    AnimPathAction front = action(AnimPathAction::Follow3D);
    AnimPathAction back = front;
    back.faceValue = AnimPathAction::Back;
    const TransformValue I("trs", "xyz");
    const Vec3 d1 = normalizeVec3(Vec3(1, 1, 0)), d2(0, 0, 1);
    Matrix4 f = Matrix4::rotationFromEuler(front.faceRotation(I, I, d1, d2, 0, 0), "xyz");
    Matrix4 b = Matrix4::rotationFromEuler(back.faceRotation(I, I, d1, d2, 0, 0), "xyz");
    // Front leads with the local y axis along the path, z along the normal.
    expectVec(d1, f.transformPoint(Vec3(0, 1, 0)), 1e-6, "front y");
    expectVec(d2, f.transformPoint(Vec3(0, 0, 1)), 1e-6, "front z");
    // Back is half a turn about the path direction from Front.
    Matrix4 halfTurn = Matrix4::multiply(f, Matrix4::rotationAboutAxis(d1, M_PI));
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(halfTurn.m[i], b.m[i], 1e-6) << i;
    // The twirl adds to z with the time.
    Vec3 twirled = front.faceRotation(I, I, d1, d2, 0.5, 40);
    EXPECT_NEAR(front.faceRotation(I, I, d1, d2, 0, 0).z + 20, twirled.z, 1e-9);
}

TEST(PathActionFollow, FirstQuarterBlendsIntoTheFollowOrientation)
{
    AnimPathAction follow = action(AnimPathAction::Follow2D);
    State s;
    s.follow = Vec3(0, 0, 80);
    TransformValue S = rotated(Vec3(-90, 0, 0));  // brought into 0..360 first
    AnimActionArgs args = at(0.5, 0.125);
    args.start = &S;
    args.d1 = Vec3(1, 0, 0);
    args.d2 = Vec3(0, 1, 0);
    s.into(args);
    expectVec(Vec3(135, 0, 40), follow.evaluate(TransformValue("trs", "xyz"), args).rotate(), kEps, "blend");
    EXPECT_EQ(0, s.landed);

    // Past the quarter the element faces along its path.
    args.time = 0.5;
    TransformValue r = follow.evaluate(TransformValue("trs", "xyz"), args);
    expectVec(follow.faceRotation(r, TransformValue("trs", "xyz"), args.d1, args.d2, 0.5, 0), r.rotate(), kEps,
              "faces");

    // FaceCamera aims from the scene's first camera at the element.
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "cam");
    camera->localTransform().setTranslate(Vec3(0, 50, 100));
    AnimPathAction face = action(AnimPathAction::FaceCamera);
    args.scene = &scene;
    TransformValue element = moved(Vec3(20, 0, 0));
    expectVec(camera->localTransform().aimAt(element, true, true).rotate(), face.evaluate(element, args).rotate(),
              kEps, "face camera");
}

TEST(PathActionWithState, LandsTheShortWayRound)
{
    // Held at 350 when the landing quarter starts, ending at 10: through 360.
    AnimPathAction pitch = action(AnimPathAction::Pitch, 342.5);
    TransformValue S("trs", "xyz"), E = rotated(Vec3(10, 0, 0));
    State s;
    const double frames[][2] = {{0.5, 347.5}, {0.75, 350}, {0.875, 360}, {1.0, 370}};
    for (const auto& f : frames) {
        AnimActionArgs args = at(f[0], 1.0);
        args.start = &S;
        args.end = &E;
        s.into(args);
        TransformValue r = pitch.evaluate(TransformValue("trs", "xyz"), args);
        EXPECT_NEAR(f[1], r.rotate().x, kEps) << f[0];
    }
    EXPECT_EQ(1, s.landed);
    expectVec(Vec3(350, 0, 0), s.held, kEps, "held");
    expectVec(Vec3(370, 0, 0), s.landing, kEps, "landing");
}

TEST(PathActionWithState, TurnsAboutTheCommonCentreAfterItsOwnPlacement)
{
    AnimPathAction twirl = action(AnimPathAction::Twirl, 90);
    twirl.useCommonCenter = 1;
    twirl.commonCenter = Vec3(5, 0, 0);
    TransformValue T = moved(Vec3(10, 0, 0));
    State s;
    AnimActionArgs args = at(0.5, 1.0);
    args.centre = true;
    int32_t mode = -1;
    args.mode = &mode;
    s.into(args);
    // The element's own placement first, then the turn about the centre:
    // its origin goes to (10, 0, 0) and turns about (5, 0, 0) to (5, 5, 0).
    TransformValue r = twirl.evaluate(T, args);
    // (Degrees convert with the engine's inexact constant.)
    expectVec(Vec3(5, 5, 0), r.matrix().transformPoint(Vec3(0, 0, 0)), 1e-6, "turned");
    EXPECT_EQ(1, mode);
    // Measured from the placement, the centre (5, 0, 0) becomes (0, 0, 0).
    TransformValue placement = moved(Vec3(5, 0, 0));
    args.relativeCentre = true;
    args.placement = &placement;
    expectVec(Vec3(0, 10, 0), twirl.evaluate(T, args).matrix().transformPoint(Vec3(0, 0, 0)), 1e-6, "relative");
    // Without the centre flag the element is left as it was.
    args.centre = false;
    expectVec(Vec3(10, 0, 0), twirl.evaluate(T, args).translate(), 0, "no centre");
    // At the end of the travel it lands on the end placement.
    TransformValue E = moved(Vec3(-4, 2, 0));
    E.setOrigin(Vec3(1, 1, 1));
    args.centre = true;
    args.relativeCentre = false;
    args.travel = 1.0;
    args.end = &E;
    TransformValue landed = twirl.evaluate(T, args);
    expectVec(Vec3(-4, 2, 0), landed.translate(), 1e-9, "end translate");
    expectVec(Vec3(1, 1, 1), landed.origin(), 1e-9, "end origin");
    // Only the turning actions combine by product.
    twirl.actionType = AnimPathAction::FreeTumble;
    twirl.evaluate(T, args);
    EXPECT_EQ(0, mode);
}

TEST(PathActionWithState, WhereTheLegacyEvaluatorDiffers)
{
    struct Case {
        const char* what;
        int32_t type;
        double amount1;
        bool commonCentre;
        double t;
        double current, legacy;  // the turn about z each gives
    } cases[] = {
        // Title and wander actions add the interpolated rotation whatever the
        // common-centre choice (here turned about the centre, from 10).
        {"crawl about the centre", AnimPathAction::PoseTitleCrawlRight, 10, true, 0.5, 10, 35},
        // Every action lands, not only those that end on target.
        {"wander landing", AnimPathAction::PoseWander, 0, false, 0.8, 34, 33.6},
        // The landing blend: smooth step against v = 4 (1 - t).
        {"twirl landing", AnimPathAction::Twirl, 20, false, 0.875, 46.875, 44.375},
        // Before the landing quarter both agree.
        {"twirl on the way", AnimPathAction::Twirl, 20, false, 0.5, 35, 35},
    };
    const TransformValue S = rotated(Vec3(0, 0, 10)), E = rotated(Vec3(0, 0, 40));
    for (const Case& c : cases) {
        AnimPathAction a = action(c.type, c.amount1);
        a.useCommonCenter = c.commonCentre;
        for (bool legacy : {false, true}) {
            State s;
            AnimActionArgs args = at(c.t, c.t);
            args.start = &S;
            args.end = &E;
            args.centre = true;
            s.into(args);
            const TransformValue T("trs", "xyz");
            TransformValue r = legacy ? a.evaluateLegacy(T, args) : a.evaluate(T, args);
            // Compared as matrices: a turn about the centre leaves a matrix.
            Matrix4 want = Matrix4::rotationFromEuler(0, 0, legacy ? c.legacy : c.current, "xyz");
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(want.m[i], r.matrix().m[i], 1e-9) << c.what << (legacy ? " legacy " : " ") << i;
        }
    }
}
