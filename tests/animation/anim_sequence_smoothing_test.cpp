// The sequence and smoothing records (defaults, words, flags, blocks) and
// the motion-path sampler: the curve with its frame, the table of fractions
// and the lookup at and past its ends.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "animation/anim_sequence_params.h"
#include "animation/anim_smoothing.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::block;
using anim_fixtures::readBlock;

namespace {

void expectNear(const Vec3& want, const Vec3& got, double tolerance = 1e-12)
{
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}

ElementMotionPath pathThrough(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    ElementMotionPath path;
    path.setControlPoint(0, a);
    path.setControlPoint(1, b);
    path.setControlPoint(2, c);
    path.setControlPoint(3, d);
    return path;
}

}  // namespace

TEST(AnimSequenceParams, DefaultsWordsAndBlock)
{
    AnimSequenceParams empty;
    ASSERT_EQ(0, readBlock(empty, "begin AnimSequenceParams\nanimVersion 4.0\nend AnimSequenceParams\n"));
    EXPECT_EQ(AnimSequenceParams::Birth, empty.launchType);
    EXPECT_EQ(0, empty.launchSeed);
    EXPECT_EQ(0, empty.minimizeRotations);
    EXPECT_EQ(0.0, empty.overlap + empty.startGaps + empty.endGaps + empty.clumps + empty.startEase + empty.endEase);
    EXPECT_EQ(50.0, empty.easeAmount);
    EXPECT_EQ("begin AnimSequenceParams\n\n"
              " minimizeRotations 0\n\n"
              " launchType \"Birth\"\n\n"
              " launchSeed 0\n\n"
              " overlap 0.000000\n\n"
              " startGaps 0.000000\n\n"
              " endGaps 0.000000\n\n"
              " clumps 0.000000\n\n"
              " startEase 0.000000\n\n"
              " endEase 0.000000\n\n"
              " easeAmount 50.000000\n\n"
              "end AnimSequenceParams\n\n",
              block(empty));

    // Every field changed reads and writes back; 5 is true and writes as 1.
    AnimSequenceParams full;
    ASSERT_EQ(0, readBlock(full, "begin AnimSequenceParams\nminimizeRotations 5\nlaunchType \"RightLeft\"\n"
                                 "launchSeed -7\noverlap 1.5\nstartGaps 2\nendGaps 3\nclumps 4\nstartEase 5\n"
                                 "endEase 6\neaseAmount 7\nend AnimSequenceParams\n"));
    std::string text = block(full);
    EXPECT_NE(std::string::npos, text.find(" minimizeRotations 1\n"));
    EXPECT_NE(std::string::npos, text.find(" launchType \"RightLeft\"\n"));
    EXPECT_NE(std::string::npos, text.find(" launchSeed -7\n"));
    EXPECT_NE(std::string::npos, text.find(" overlap 1.500000\n"));
    EXPECT_NE(std::string::npos, text.find(" easeAmount 7.000000\n"));
    AnimSequenceParams copy;
    copy.copyFrom(full);
    EXPECT_EQ(text, block(copy));

    // Words are compared exactly; codes outside the table write "Birth".
    struct Case {
        const char* word;
        int32_t code;
    } words[] = {{"Random", AnimSequenceParams::Random}, {"random", AnimSequenceParams::Birth},
                 {"TopBottom", AnimSequenceParams::TopBottom}, {"", AnimSequenceParams::Birth}};
    for (const Case& c : words)
        EXPECT_EQ(c.code, AnimSequenceParams::launchTypeCode(c.word)) << c.word;
    AnimSequenceParams odd;
    ASSERT_EQ(0, readBlock(odd, "begin AnimSequenceParams\nminimizeRotations on\nlaunchType \"random\"\n"
                                "end AnimSequenceParams\n"));
    EXPECT_EQ(AnimSequenceParams::Birth, odd.launchType);
    EXPECT_EQ(1, odd.minimizeRotations);
    odd.launchType = 10105;
    EXPECT_NE(std::string::npos, block(odd).find(" launchType \"Birth\"\n"));
    EXPECT_EQ(-1, readBlock(odd, "begin AnimSequenceParams\nend AnimPath\n"));
}

TEST(AnimSmoothingParams, DefaultsAndBlock)
{
    AnimSmoothingParams empty;
    ASSERT_EQ(0, readBlock(empty, "begin AnimSmoothingParams\nanimVersion 9\nend AnimSmoothingParams\n"));
    EXPECT_EQ(100.0, empty.startSmooth);
    EXPECT_EQ(100.0, empty.endSmooth);
    const std::string text = "begin AnimSmoothingParams\n\n"
                             " startSmooth 25.500000\n\n"
                             " endSmooth -3.000000\n\n"
                             "end AnimSmoothingParams\n\n";
    AnimSmoothingParams read;
    ASSERT_EQ(0, readBlock(read, text));
    EXPECT_EQ(text, block(read));
    AnimSmoothingParams copy;
    EXPECT_EQ(text, block(copy.copyFrom(read)));
    EXPECT_EQ(-1, readBlock(copy, "begin AnimSmoothingParams\nend AnimSequenceParams\n"));
}

TEST(ElementMotionPath, CurvePointTangentAndNormal)
{
    ElementMotionPath straight = pathThrough({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    Vec3 T, N;
    expectNear({1.5, 0, 0}, straight.bezierPoint(0.5, &T, &N));
    expectNear({1, 0, 0}, T);
    expectNear({0, -1, 0}, N);

    // The normal is (up x T) x T, not normalised: its length is the sine
    // between up and the tangent.
    ElementMotionPath rising = pathThrough({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0});
    rising.bezierPoint(0.25, &T, &N);
    const double r = std::sqrt(0.5);
    expectNear({r, r, 0}, T);
    expectNear({0.5, -0.5, 0}, N);  // |N| = sin 45

    // A cubic: the point at 0.25 by the Bernstein weights 27, 27, 9, 1 over 64.
    ElementMotionPath bent = pathThrough({0, 0, 0}, {0, 2, 0}, {1, 2, 1}, {4, 0, 0});
    expectNear({(9.0 + 4.0) / 64.0, 2.0 * 36.0 / 64.0, 9.0 / 64.0}, bent.bezierPoint(0.25));
    // The end tangents point along the first and last legs.
    bent.bezierPoint(0.0, &T);
    expectNear({0, 1, 0}, T);
    bent.bezierPoint(1.0, &T);
    expectNear(normalizeVec3(Vec3(3, -2, -1)), T);

    // All points equal: zero tangent and normal.
    ElementMotionPath still = pathThrough({2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2});
    expectNear({2, 2, 2}, still.bezierPoint(0.3, &T, &N));
    EXPECT_EQ(Vec3(0, 0, 0), T);
    EXPECT_EQ(Vec3(0, 0, 0), N);
}

TEST(ElementMotionPath, TableAndLookup)
{
    ElementMotionPath bent = pathThrough({0, 0, 0}, {0, 2, 0}, {1, 2, 1}, {4, 0, 0});
    Vec3 S = bent.bezierPoint(0.0), E = bent.bezierPoint(1.0);
    Vec3 midTangent, midNormal, endTangent, endNormal;
    Vec3 mid = bent.bezierPoint(0.5, &midTangent, &midNormal);
    bent.bezierPoint(1.0, &endTangent, &endNormal);

    // One sample: the midpoint at its share of the way, then the end at 1.
    bent.buildTable(1);
    ASSERT_EQ(2, bent.tableCount());
    const double first = (mid - S).length() / ((mid - S).length() + (E - mid).length());
    EXPECT_DOUBLE_EQ(first, bent.arcFractions()[0]);
    EXPECT_EQ(1.0, bent.arcFractions()[1]);
    expectNear(mid, bent.tablePoints()[0]);
    expectNear(E, bent.tablePoints()[1]);

    // At 0 the first interior sample, not the start; at 1 the end with its
    // frame; past 1 the end, the outputs left alone.
    Vec3 T, N;
    expectNear(mid, bent.sample(0.0, &T, &N));
    expectNear(midTangent, T);
    expectNear(midNormal, N);
    expectNear(E, bent.sample(1.0, &T, &N));
    expectNear(endTangent, T);
    expectNear(normalizeVec3(endNormal), N);  // interpolated, so normalised
    T = N = Vec3(7, 7, 7);
    expectNear(E, bent.sample(1.5, &T, &N));
    EXPECT_EQ(Vec3(7, 7, 7), T);
    EXPECT_EQ(Vec3(7, 7, 7), N);

    // Between entries the point goes linearly with the fraction: on the
    // evenly spaced straight polygon the fraction is the distance.
    ElementMotionPath straight = pathThrough({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
    straight.buildTable(3);
    ASSERT_EQ(4, straight.tableCount());
    EXPECT_DOUBLE_EQ(0.25, straight.arcFractions()[0]);
    EXPECT_DOUBLE_EQ(0.75, straight.arcFractions()[2]);
    expectNear({1.8, 0, 0}, straight.sample(0.6, &T, &N));
    expectNear({1, 0, 0}, T);
    expectNear({0, -1, 0}, N);

    // Without a table the fraction is the curve's parameter.
    straight.clearTable();
    EXPECT_EQ(0, straight.tableCount());
    expectNear(straight.bezierPoint(0.3), straight.sample(0.3));

    // A zero-length curve: every fraction 0 (bar rounding), the first sample up to 1.
    ElementMotionPath still = pathThrough({1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    still.buildTable(4);
    for (int32_t g = 0; g < 4; ++g)
        EXPECT_NEAR(0.0, still.arcFractions()[g], 1e-14);
    expectNear({1, 2, 3}, still.sample(0.5, &T, &N));
    EXPECT_EQ(Vec3(0, 0, 0), T);

    // Below one sample the table is emptied; a frame count from a file is
    // held to a million samples.
    bent.buildTable(0);
    EXPECT_EQ(0, bent.tableCount());
    bent.buildTable(-5);
    EXPECT_EQ(0, bent.tableCount());
    bent.buildTable(INT_MAX);
    EXPECT_EQ(ElementMotionPath::kMaxSamples + 1, bent.tableCount());
    EXPECT_EQ(1.0, bent.arcFractions()[ElementMotionPath::kMaxSamples]);
}
