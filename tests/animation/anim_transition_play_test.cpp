// Transitions played: the ease curve, the launched windows, the rebuild from
// the neighbouring poses, smoothed motion paths and the elements at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "animation/anim_transition.h"
#include "objects/object_p.h"
#include "foundation/system_utils.h"
#include "scene/scene_x.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::expectNear;

namespace {

// Cubes and a track of segments: poses and transitions alternating from a
// pose, each ten frames (transitions thirty); pose k puts cube i at
// (10 i, 20 k, 0) unless a test moves it.
struct Track {
    Track(int32_t cubes, const char* kinds = "PTP")
    {
        for (int32_t i = 0; i < cubes; ++i) {
            std::string name = "Cube" + std::to_string(i);
            elements.append(new ObjectP(&scene, name.c_str()));
        }
        int32_t frame = 0, poseIndex = 0;
        for (const char* k = kinds; *k; ++k) {
            AnimTrackSegment* s;
            if (*k == 'P') {
                AnimPose* pose = new AnimPose(&scene, nullptr);
                pose->setFrameRange(frame, 10);
                pose->buildObjectCaches(elements);
                for (int32_t i = 0; i < cubes; ++i)
                    pose->elementCaches()[i]->startTransform.setTranslate(Vec3(10.0 * i, 20.0 * poseIndex, 0.0));
                ++poseIndex;
                frame += 10;
                s = pose;
            } else {
                AnimTransition* t = new AnimTransition(&scene, nullptr);
                t->setFrameRange(frame, 30);
                t->buildObjectCaches(elements);
                frame += 30;
                s = t;
            }
            owned.emplace_back(s);
            segments.append(s);
        }
    }
    AnimPose& pose(int32_t i) { return *static_cast<AnimPose*>(segments[i]); }
    AnimTransition& transition(int32_t i) { return *static_cast<AnimTransition*>(segments[i]); }
    void evaluatePoses()
    {
        for (int32_t i = 0; i < segments.count; ++i)
            if (segments[i]->segmentKind() == AnimTrackSegment::kPose) {
                segments[i]->modified = 1;
                segments[i]->evaluate(segments, i);
            }
    }
    int rebuild(int32_t i)
    {
        segments[i]->modified = 1;
        return segments[i]->evaluate(segments, i);
    }
    TransformNode* cube(int32_t i) { return asTransformNode(elements[i]); }

    SceneX scene;
    GrowArray<NamedObject*> elements;
    std::vector<std::unique_ptr<AnimTrackSegment>> owned;
    GrowArray<AnimTrackSegment*> segments;
};

}  // namespace

TEST(AnimTransitionTiming, EaseCurvePointsAndShape)
{
    SceneX scene;
    AnimTransition t(&scene, nullptr);
    struct Case {
        double startEase, endEase, amount;
        int32_t points;
    } cases[] = {{0, 0, 50, 0}, {30, 0, 50, 7}, {0, 30, 50, 7}, {30, 30, 50, 10}, {30, 30, 100, 10},
                 // Out of range: held to 0..100 and scaled to a sum of 100.
                 {80, 80, 50, 10}, {-20, 300, 250, 7}};
    for (const Case& c : cases) {
        t.sequence.startEase = c.startEase;
        t.sequence.endEase = c.endEase;
        t.sequence.easeAmount = c.amount;
        t.buildEaseCurve();
        EXPECT_EQ(c.points, t.easeCurve.pointCount()) << c.startEase << "/" << c.endEase;
        EXPECT_EQ(c.startEase, t.sequence.startEase);  // the record keeps what it read
        if (c.points == 0)
            continue;
        double previous = -1.0;
        for (double x = 0.0; x <= 1.0; x += 0.05) {
            Vec2 p = t.easeCurve.pointAtX(x);
            EXPECT_TRUE(std::isfinite(p.y));
            EXPECT_GE(p.y, previous - 1e-9) << x;
            previous = p.y;
        }
        EXPECT_NEAR(0.0, t.easeCurve.pointAtX(0.0).y, 1e-9);
        EXPECT_NEAR(1.0, t.easeCurve.pointAtX(1.0).y, 1e-9);
    }

    // The points themselves. The handle factor is 0.33333 up to an amount
    // of 50 %, 0.25 from 67 % on and falls linearly between; it sets the
    // third point of an ease-in and the second of an ease-out.
    struct Exact {
        double startEase, endEase, amount;
        std::vector<Vec2> points;
    } exact[] = {
        {30, 30, 50, {{0, 0}, {0.147015, 0}, {0.24700549995, 0.141635621839}, {0.297, 0.212452370497},
                      {0.43233333198, 0.404150788249}, {0.56766666802, 0.595849211751}, {0.703, 0.787547629503},
                      {0.75299450005, 0.858364378161}, {0.852985, 1}, {1, 1}}},
        {30, 30, 60, {{0, 0}, {0.176418, 0}, {0.26247375594, 0.132973644918}, {0.297, 0.186323713927},
                      {0.43233333198, 0.395441235885}, {0.56766666802, 0.604558764115}, {0.703, 0.813676286073},
                      {0.73752624406, 0.867026355082}, {0.823582, 1}, {1, 1}}},
        {30, 30, 100, {{0, 0}, {0.29403, 0}, {0.2962575, 0.00540734087488}, {0.297, 0.00720978783318},
                       {0.43233333198, 0.335736592659}, {0.56766666802, 0.664263407341}, {0.703, 0.992790212167},
                       {0.7037425, 0.994592659125}, {0.70597, 1}, {1, 1}}},
        {0, 20, 80, {{0, 0}, {0.26733333066, 0.317052186308}, {0.53466666934, 0.634104382128},
                     {0.802, 0.951156568436}, {0.812296, 0.963367426327}, {0.843184, 1}, {1, 1}}},
    };
    for (const Exact& c : exact) {
        SCOPED_TRACE(testing::Message() << c.startEase << "/" << c.endEase << " amount " << c.amount);
        t.sequence.startEase = c.startEase;
        t.sequence.endEase = c.endEase;
        t.sequence.easeAmount = c.amount;
        t.buildEaseCurve();
        ASSERT_EQ(int32_t(c.points.size()), t.easeCurve.pointCount());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(c.points[i].x, t.easeCurve.points[int32_t(i)].x, 1e-9) << i;
            EXPECT_NEAR(c.points[i].y, t.easeCurve.points[int32_t(i)].y, 1e-9) << i;
        }
    }
}

TEST(AnimTransitionTiming, WindowsOverOverlaps)
{
    struct Case {
        int32_t cubes;
        double overlap;
        std::vector<double> starts, ends;
    } cases[] = {{3, 100, {0, 1 / 3.0, 2 / 3.0}, {1 / 3.0, 2 / 3.0, 1}},
                 {3, 50, {0, 0.25, 0.5}, {0.5, 0.75, 1}},
                 {3, 0, {0, 0, 0}, {1, 1, 1}},
                 {1, 100, {0}, {1}},
                 {2, -100, {0, 0}, {1, 1}},  // held to 0
                 {2, 300, {0, 0.5}, {0.5, 1}}};
    for (const Case& c : cases) {
        Track track(c.cubes);
        track.transition(1).sequence.overlap = c.overlap;
        ASSERT_EQ(0, track.rebuild(1));
        for (int32_t i = 0; i < c.cubes; ++i) {
            EXPECT_NEAR(c.starts[i], track.transition(1).elementStart[i], 1e-12) << c.overlap << " " << i;
            EXPECT_NEAR(c.ends[i], track.transition(1).elementEnd[i], 1e-12) << c.overlap << " " << i;
        }
    }
}

TEST(AnimTransitionTiming, CachesOutsideTheLaunchKeepTheWholeSpan)
{
    Track track(3);
    AnimTransition& t = track.transition(1);
    t.sequence.overlap = 100;
    t.elementCaches()[1]->isAnimated = 0;
    ASSERT_EQ(0, track.rebuild(1));
    EXPECT_EQ(2, t.launchedCount);
    EXPECT_EQ(-1, t.launchSlots[1]);
    EXPECT_EQ(0.0, t.elementStart[1]);
    EXPECT_EQ(1.0, t.elementEnd[1]);
    EXPECT_EQ(0.5, t.elementEnd[0]);
    EXPECT_EQ(0.5, t.elementStart[2]);
}

TEST(AnimTransitionTiming, ProgressValues)
{
    Track track(1);
    AnimTransition& t = track.transition(1);
    t.action.startTime = 30;
    t.action.endTime = 30;
    ASSERT_EQ(0, track.rebuild(1));
    // First and last frames lie strictly inside the span.
    EXPECT_DOUBLE_EQ(1.0 / 31.0, t.elementProgress(10, 0).overall);
    EXPECT_DOUBLE_EQ(30.0 / 31.0, t.elementProgress(39, 0).overall);
    // No ease: eased = linear; an action window of 30-30 jumps at 30 %.
    for (int32_t frame = 10; frame < 40; ++frame) {
        AnimTransition::Progress p = t.elementProgress(frame, 0);
        EXPECT_DOUBLE_EQ(p.overall, p.eased);
        EXPECT_EQ(p.eased <= 0.3 ? 0.0 : 1.0, p.action) << frame;
    }
    EXPECT_EQ(0.0, t.elementProgress(9, 0).eased);
    EXPECT_EQ(1.0, t.elementProgress(100, 0).eased);
    // The preset form gives back the moment of the eased progress.
    t.sequence.startEase = t.sequence.endEase = 30;
    t.buildEaseCurve();
    AnimTransition::Progress p = t.elementProgress(0, 0, true, 0.75);
    EXPECT_NEAR(0.75, t.elementProgress(p.overall * 31.0 + 9.0, 0).eased, 1e-4);
}

TEST(AnimTransitionTiming, GapsAndClumpsStayInRangeAndRepeat)
{
    auto windows = [](double gaps, double clumps) {
        Track track(8);
        AnimTransition& t = track.transition(1);
        t.sequence.overlap = 60;
        t.sequence.startGaps = t.sequence.endGaps = gaps;
        t.sequence.clumps = clumps;
        track.rebuild(1);
        std::vector<double> w;
        for (int32_t i = 0; i < 8; ++i) {
            w.push_back(t.elementStart[i]);
            w.push_back(t.elementEnd[i]);
        }
        return w;
    };
    for (double gaps : {100.0, 1000.0})
        for (double w : windows(gaps, 0)) {
            EXPECT_GE(w, 0.0);
            EXPECT_LE(w, 1.0);
        }
    std::vector<double> clumped = windows(0, 3), plain = windows(0, 0);
    EXPECT_EQ(clumped, windows(0, 3));
    EXPECT_NE(plain, clumped);
    // A clump count far past any int still gives windows.
    for (double w : windows(0, 1e300))
        EXPECT_TRUE(std::isfinite(w));

    // The values drawn: each position in the launch its own numbers, seeded
    // 1000 + p for the start, 2000 + p for the end, 100000 + p for a clump's
    // length; a clump pulls its later starts a quarter of the way from the
    // clump's first start.
    auto drawn = [](int32_t seed) {
        seededRandom(seed);
        return seededRandom(0);
    };
    const double v = 0.4, w = 1.0 / (v + (1.0 - v) * 8);
    auto clamp01 = [](double x) { return std::min(1.0, std::max(0.0, x)); };
    const std::vector<double> gapped = windows(40, 0);
    for (int32_t p = 0; p < 8; ++p) {
        const double start = clamp01(p * (1.0 - v) * w + (0.5 - drawn(1000 + p) * 0.4) * v * w);
        const double end = clamp01((1.0 + p * (1.0 - v)) * w + (0.5 - drawn(2000 + p) * 0.4) * v * w);
        EXPECT_NEAR(start, gapped[size_t(2 * p)], 1e-12) << p;
        EXPECT_NEAR(end, gapped[size_t(2 * p + 1)], 1e-12) << p;
    }
    int32_t countdown = -1;
    double lead = 0.0;
    for (int32_t p = 0; p < 8; ++p) {
        double start = p * (1.0 - v) * w;
        if (countdown > 0) {
            start = lead + (start - lead) * 0.25;
        } else {
            lead = start;
            countdown = static_cast<int32_t>((drawn(100000 + p) * 0.5 + 0.75) * 3);
        }
        --countdown;
        EXPECT_NEAR(start, clumped[size_t(2 * p)], 1e-12) << p;
        EXPECT_NEAR((1.0 + p * (1.0 - v)) * w, clumped[size_t(2 * p + 1)], 1e-12) << p;
    }
}

TEST(AnimTransitionRebuild, NeedsAPoseOnBothSides)
{
    for (const char* kinds : {"TP", "PT", "PTTP"}) {
        Track track(2, kinds);
        for (int32_t i = 0; i < track.segments.count; ++i) {
            if (track.segments[i]->segmentKind() != AnimTrackSegment::kTransition)
                continue;
            const Vec3 before = track.cube(1)->localTransform().translate();
            EXPECT_EQ(-1, track.rebuild(i)) << kinds << " " << i;
            EXPECT_EQ(1, track.segments[i]->modified);
            EXPECT_EQ(0, track.transition(i).launchSequence.count);
            expectNear(before, track.cube(1)->localTransform().translate());
        }
    }
}

TEST(AnimTransitionRebuild, KeysRotationsAndReusedArrays)
{
    Track track(2);
    track.pose(0).elementCaches()[0]->startTransform.setRotate(Vec3(10, 0, 0));
    track.pose(2).elementCaches()[0]->startTransform.setRotate(Vec3(350, 0, 0));
    AnimTransition& t = track.transition(1);
    t.sequence.minimizeRotations = 1;
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    EXPECT_EQ(0, t.modified);
    expectNear(Vec3(10, 0, 0), t.startTransforms[0].rotate());
    expectNear(Vec3(-10, 0, 0), t.endTransforms[0].rotate());
    expectNear(Vec3(10, 0, 0), t.startTransforms[1].translate());
    expectNear(Vec3(10, 20, 0), t.endTransforms[1].translate());
    // The scene shows the next pose at its first frame.
    expectNear(Vec3(10, 20, 0), track.cube(1)->localTransform().translate());
    const void* blocks[] = {t.startTransforms.data, t.endTransforms.data, t.elementPaths.data,
                            t.launchSequence.data,  t.motionPaths.data,   t.sweepTransforms.data};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(0, track.rebuild(1));
    const void* after[] = {t.startTransforms.data, t.endTransforms.data, t.elementPaths.data,
                           t.launchSequence.data,  t.motionPaths.data,   t.sweepTransforms.data};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(blocks[k], after[k]) << k;
}

TEST(AnimTransitionRebuild, SharedHardGroupKeepsItsMembers)
{
    Track track(2);
    Group* crew = new Group(&track.scene, "Crew");
    for (int32_t s = 0; s < 3; ++s) {
        AnimGroup* g = track.segments[s]->addGroup("Crew");
        g->groupType = AnimGroup::kHard;
        g->addMember(track.elements[1]);
        track.segments[s]->addElementCache()->setGroupNode(crew);
    }
    track.pose(2).elementCaches()[2]->tweakTransform.setTranslate(Vec3(0, 0, 7));
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    AnimTransition& t = track.transition(1);
    const Vec3 memberStart = t.startTransforms[1].translate();
    for (double frame : {10.0, 25.0, 39.0}) {
        t.applyAtTime(frame, false);
        expectNear(memberStart, track.cube(1)->localTransform().translate());
        EXPECT_EQ(crew, track.cube(1)->parent());
    }
    // The group node carries it to the next pose.
    t.applyAtTime(45, false);
    expectNear(Vec3(0, 0, 7), crew->localTransform().translate(), 1e-6);
}

TEST(AnimTransitionApply, NothingBeforeARebuildAndExactEnds)
{
    Track track(2);
    AnimTransition& t = track.transition(1);
    track.cube(0)->localTransform().setTranslate(Vec3(3, 3, 3));
    EXPECT_EQ(0, t.applyAtTime(20, false));
    expectNear(Vec3(3, 3, 3), track.cube(0)->localTransform().translate());
    EXPECT_EQ(0.0, t.elementTransformAt(20, *t.elementCaches()[0], 0, false, false).translate().x);

    track.pose(2).elementCaches()[1]->startTransform.setOrigin(Vec3(1, 2, 3));
    track.pose(2).elementCaches()[1]->startTransform.setRotate(Vec3(0, 30, 0));
    t.sequence.overlap = 100;
    t.sequence.startEase = t.sequence.endEase = 30;
    t.path.setValues(50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    // Cube 0 has passed its window halfway through.
    for (double frame : {26.0, 39.0}) {
        t.applyAtTime(frame, false);
        const TransformValue& got = track.cube(0)->localTransform();
        expectNear(Vec3(0, 20, 0), got.translate());
    }
    t.applyAtTime(39, false);
    const TransformValue& last = track.cube(1)->localTransform();
    const TransformValue& want = track.pose(2).elementCaches()[1]->startTransform;
    // At the last frame cube 1 is at 30/31 of the span, inside its window.
    EXPECT_GT((last.translate() - want.translate()).dot(last.translate() - want.translate()), 0.0);
    t.applyAtTime(41, false);
    expectNear(want.translate(), track.cube(1)->localTransform().translate(), 1e-9);
    expectNear(want.origin(), track.cube(1)->localTransform().origin(), 1e-12);
    expectNear(want.rotate(), track.cube(1)->localTransform().rotate(), 1e-9);
    // Between the poses the bow lifts the cube off the straight line.
    t.applyAtTime(17, false);
    const Vec3 mid = track.cube(0)->localTransform().translate();
    EXPECT_GT(std::fabs(mid.x) + std::fabs(mid.z), 0.5);
}

TEST(AnimTransitionApply, SelectedOrEnabledNodesMove)
{
    // Both cubes are disabled; only the selected one moves. With the birth
    // order reversed position 0 writes cube 1 and position 1 cube 0: the
    // skip goes by the node written, not by the cache at the position.
    struct Case {
        int32_t launchType, selected;
    } cases[] = {{AnimSequenceParams::Birth, 0},
                 {AnimSequenceParams::Birth, 1},
                 {AnimSequenceParams::RevBirth, 0},
                 {AnimSequenceParams::RevBirth, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.launchType << " selected " << c.selected);
        Track track(2);
        AnimTransition& t = track.transition(1);
        t.sequence.launchType = c.launchType;
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(1));
        ASSERT_EQ(2, t.launchSequence.count);
        EXPECT_EQ(c.launchType == AnimSequenceParams::RevBirth ? 1 : 0, t.launchSequence[0]);
        for (int32_t i = 0; i < 2; ++i) {
            track.cube(i)->setFlags(true, 1);  // disabled
            track.cube(i)->localTransform().setTranslate(Vec3(-5, -5, -5));
        }
        track.scene.select(track.elements[c.selected]);
        t.applyAtTime(30, false);
        EXPECT_NE(-5.0, track.cube(c.selected)->localTransform().translate().x);
        expectNear(Vec3(-5, -5, -5), track.cube(1 - c.selected)->localTransform().translate());
    }
}

TEST(AnimTransitionApply, MirroredElementsBowToOppositeSides)
{
    // A sideways bow is measured across each element's own way: positive to
    // the right of travel (seen from above), negative to its left. Two
    // elements whose ways are mirrored (swapped, or reflected across a plane
    // between them) bow to opposite sides of their ways, and so keep one
    // side in the world; reverseArch on one of them sends it to the other
    // side of its way. Elements running the same way bow to the same side.
    // An upward bow is not mirrored: up stays up.
    struct Case {
        const char* name;
        Vec3 from[2], to[2];
        float direction;
        bool oppositeSides;  // without reverseArch; reverseArch on cube 1 turns it
    } cases[] = {
        {"swap along x", {{0, 0, 0}, {40, 0, 0}}, {{40, 0, 0}, {0, 0, 0}}, 90, true},
        {"swap along z", {{0, 0, 0}, {0, 0, 40}}, {{0, 0, 40}, {0, 0, 0}}, 90, true},
        {"swap on a diagonal", {{0, 0, 0}, {30, 0, 40}}, {{30, 0, 40}, {0, 0, 0}}, 90, true},
        {"opposite, side by side", {{0, 0, 0}, {40, 0, 10}}, {{40, 0, 0}, {0, 0, 10}}, 90, true},
        {"mirrored about x = 0", {{-10, 0, 0}, {10, 0, 0}}, {{-30, 0, 0}, {30, 0, 0}}, 90, true},
        {"same way, side by side", {{0, 0, 0}, {0, 0, 10}}, {{40, 0, 0}, {40, 0, 10}}, 90, false},
        {"upward bow, swap", {{0, 0, 0}, {40, 0, 0}}, {{40, 0, 0}, {0, 0, 0}}, 0, false},
    };
    const Vec3 up(0, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 firstAt[2];
        for (uint8_t reverse : {0, 1}) {
            Track track(2);
            for (int32_t i = 0; i < 2; ++i) {
                track.pose(0).elementCaches()[i]->startTransform.setTranslate(c.from[i]);
                track.pose(2).elementCaches()[i]->startTransform.setTranslate(c.to[i]);
            }
            AnimTransition& t = track.transition(1);
            t.sequence.overlap = 0;  // both on the way at once
            t.path.setValues(60, 60, 0, 0, c.direction, c.direction, 0, 0, 0, 0, 0, 0);
            t.elementCaches()[1]->reverseArch = reverse;
            track.evaluatePoses();
            ASSERT_EQ(0, track.rebuild(1));
            t.applyAtTime(25, false);
            double side[2];
            for (int32_t i = 0; i < 2; ++i) {
                // The offset from the straight line, across the way.
                const Vec3 way = c.to[i] - c.from[i];
                const Vec3 at = track.cube(i)->localTransform().translate();
                const Vec3 offset = at - (c.from[i] + way * ((at - c.from[i]).dot(way) / way.dot(way)));
                const Vec3 right = normalizeVec3(way.cross(up));
                side[i] = c.direction == 0 ? offset.dot(up) : offset.dot(right);
                EXPECT_GT(std::fabs(side[i]), 1.0) << i;
            }
            const bool opposite = side[0] * side[1] < 0.0;
            EXPECT_EQ(opposite, c.direction == 0 ? false : c.oppositeSides != (reverse != 0)) << int(reverse);
            firstAt[reverse] = track.cube(0)->localTransform().translate();
        }
        // reverseArch turns only its own element.
        expectNear(firstAt[0], firstAt[1], 1e-9);
    }
}

TEST(AnimTransitionApply, FadeOffAcrossTheWindow)
{
    Track track(1);
    AnimTransition& t = track.transition(1);
    t.visFade.visType = AnimVis::kFadeOff;
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    ObjectP* cube = static_cast<ObjectP*>(track.elements[0]);
    struct Case {
        double frame, fade;
    } cases[] = {{5, 1.0}, {10, 30.0 / 31.0}, {24, 1.0 - 15.0 / 31.0}, {39, 1.0 / 31.0}, {60, 0.0}};
    for (const Case& c : cases) {
        t.applyAtTime(c.frame, false);
        EXPECT_NEAR(c.fade, cube->opacity, 1e-12) << c.frame;
    }
}

TEST(AnimTransitionApply, PrimingByVersion)
{
    for (int32_t major : {3, 4}) {
        Track track(1);
        AnimTransition& t = track.transition(1);
        t.setVersion(major, 0);
        t.action.actionType = AnimPathAction::Spin;
        t.action.amount1 = 360;
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(1));
        EXPECT_EQ(0, t.actionPrimed[0]);
        t.applyAtTime(20, false);
        EXPECT_EQ(1, t.actionPrimed[0]) << major;
        const Vec3 first = track.cube(0)->localTransform().rotate();
        t.applyAtTime(20, false);
        expectNear(first, track.cube(0)->localTransform().rotate(), 1e-9);
    }
}

TEST(AnimTransitionSmoothing, HandlesAlongAndAcrossTheChord)
{
    // Two poses: both handles on the chord at 0.3875 of it.
    {
        Track track(1);
        AnimTransition& t = track.transition(1);
        t.doAutoSmooth = 1;
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(1));
        const GrowArray<Vec3>& p = t.motionPaths[0].controlPoints();
        ASSERT_EQ(4, p.count);
        expectNear(Vec3(0, 0, 0), p[0]);
        expectNear(Vec3(0, 0.3875 * 20, 0), p[1]);
        expectNear(Vec3(0, 20 - 0.3875 * 20, 0), p[2]);
        expectNear(Vec3(0, 20, 0), p[3]);
        // startSmooth 0 puts the first handle on the start.
        t.smoothing.startSmooth = 0;
        ASSERT_EQ(0, track.rebuild(1));
        expectNear(t.motionPaths[0].controlPoints()[0], t.motionPaths[0].controlPoints()[1]);
        // The element runs along the smoothed path.
        t.applyAtTime(24, false);
        const Vec3 at = track.cube(0)->localTransform().translate();
        EXPECT_GT(at.y, 0.0);
        EXPECT_LT(at.y, 20.0);
    }
    // Collinear Q0, Q1, Q2 without Q3: the end handle lies on the chord (angle 0).
    {
        Track track(1, "PTPTP");
        AnimTransition& t = track.transition(3);
        t.doAutoSmooth = 1;
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(3));
        const GrowArray<Vec3>& p = t.motionPaths[0].controlPoints();
        expectNear(Vec3(0, 20 + 0.3875 * 20, 0), p[1], 1e-9);
        expectNear(Vec3(0, 40 - 0.3875 * 20, 0), p[2], 1e-9);
    }
    // The last segment, two after the transition, is its Q3.
    {
        Track track(1, "PTPTP");
        track.pose(4).elementCaches()[0]->startTransform.setTranslate(Vec3(30, 40, 0));
        AnimTransition& t = track.transition(1);
        t.doAutoSmooth = 1;
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(1));
        // q1 = (0, 0), q2 = (0, 20), q3 = (30, 40): the end handle points along q1 - q3.
        expectNear(Vec3(0.3875 * 20 * -0.6, 20 - 0.3875 * 20 * 0.8, 0), t.motionPaths[0].controlPoints()[2], 1e-9);
    }
}

TEST(AnimTransitionSmoothing, GroupFollowsItsMembersCentre)
{
    Track track(2);
    for (NamedObject* o : track.elements) {
        static_cast<ObjectP*>(o)->setPrimitiveType(ObjectP::kCube);
        static_cast<ObjectP*>(o)->markDirty(ObjectP::kRebuildPrimitive | ObjectP::kRefreshDerived);
    }
    Group* crew = new Group(&track.scene, "Crew");
    for (int32_t s = 0; s < 3; ++s) {
        AnimGroup* g = track.segments[s]->addGroup("Crew");
        g->addMember(track.elements[0]);
        g->addMember(track.elements[1]);
        track.segments[s]->addElementCache()->setGroupNode(crew);
    }
    // At the next pose only cube 1 moves on, to y 40: the box centre rises by 30.
    track.pose(2).elementCaches()[1]->startTransform.setTranslate(Vec3(10, 40, 0));
    AnimTransition& t = track.transition(1);
    t.doAutoSmooth = 1;
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    const GrowArray<Vec3>& g = t.motionPaths[2].controlPoints();
    expectNear(Vec3(0, 0, 0), g[0], 1e-6);
    expectNear(Vec3(0, 30, 0), g[3], 1e-6);
    EXPECT_NEAR(5.0, t.motionPaths[2].startTransform.origin().x, 1e-6);
    // The cubes take no part themselves but launch in their group's slot.
    EXPECT_EQ(0, t.animatedFlags[0]);
    EXPECT_EQ(1, t.animatedFlags[2]);
    ASSERT_GE(t.launchSlots[2], 0);
    EXPECT_EQ(t.launchSlots[2], t.launchSlots[0]);
    EXPECT_EQ(t.launchSlots[2], t.launchSlots[1]);
}

TEST(AnimTransitionSmoothing, OppositeKeysTurnTheHandleHalfATurn)
{
    // No Q0; Q3 straight behind the start: u1 . u2 = -1.
    Track track(1, "PTPTP");
    track.pose(4).elementCaches()[0]->startTransform.setTranslate(Vec3(0, -30, 0));
    AnimTransition& t = track.transition(1);
    t.doAutoSmooth = 1;
    track.evaluatePoses();
    ASSERT_EQ(0, track.rebuild(1));
    const Vec3 handle = t.motionPaths[0].controlPoints()[1];
    EXPECT_TRUE(std::isfinite(handle.x) && std::isfinite(handle.y) && std::isfinite(handle.z));
    expectNear(Vec3(0, -0.3875 * 20, 0), handle, 1e-9);
}

TEST(AnimTransitionApply, StraightWayRunsFromStartToEnd)
{
    for (Vec3 end : {Vec3(20, 0, 0), Vec3(-20, 0, 0), Vec3(0, 20, 0), Vec3(0, 0, -20), Vec3(12, -9, 5)}) {
        Track track(1);
        track.pose(2).elementCaches()[0]->startTransform.setTranslate(end);
        track.evaluatePoses();
        ASSERT_EQ(0, track.rebuild(1));
        track.transition(1).applyAtTime(24, false);  // progress 15/31
        expectNear(end * (15.0 / 31.0), track.cube(0)->localTransform().translate(), 0.2);
    }
}
