// Transition paths: the handles the bow, centre, overshoot and pinch give,
// the spreads over the elements and the shuffled permutations with their
// seeds, the twist and direction turns, the frame the evaluation gives, the
// block, and the copies in single precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "animation/anim_path.h"
#include "foundation/system_utils.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/animation/anim_fixtures.h"

using anim_fixtures::block;
using anim_fixtures::readBlock;

namespace {

// A path read from its block: the keyword lines, then end.
AnimPath readPath(const std::string& lines)
{
    AnimPath path;
    EXPECT_EQ(0, readBlock(path, "begin AnimPath\n" + lines + "end AnimPath\n")) << lines;
    return path;
}

Vec2 handle(const AnimPath& path, int32_t i)
{
    return path.curve().points[i];
}

GrowArray<int32_t> sorted(const GrowArray<int32_t>& list)
{
    GrowArray<int32_t> copy(list);
    std::sort(copy.begin(), copy.end());
    return copy;
}

}  // namespace

TEST(AnimPath, BowAmountsSetTheHandles)
{
    // The defaults: both handles just off the chord.
    AnimPath plain = readPath("");
    ASSERT_EQ(4, plain.curve().pointCount());
    EXPECT_EQ(Curve2::Bezier, plain.curve().type);
    EXPECT_NEAR(0.2182, handle(plain, 1).x, 5e-5);
    EXPECT_NEAR(0.7818, handle(plain, 2).x, 5e-5);
    // The angle factor is not exactly pi / 180: the heights are a few
    // billionths off the chord.
    EXPECT_NE(0.0, handle(plain, 1).y);
    EXPECT_NEAR(0.0, handle(plain, 1).y, 1e-8);
    EXPECT_EQ(handle(plain, 1).y, handle(plain, 2).y);
    for (float t : {0.1f, 0.5f, 0.9f}) {
        Vec3 p = plain.evaluate(t, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
        EXPECT_NEAR(0.0, p.y, 1e-8);
        EXPECT_NEAR(0.0, p.z, 1e-8);
    }

    struct Case {
        double amount, x1, x2, height;
    };
    // From about 62 up (and below about -30) the handles sit at the ends and
    // the rest goes into height, which the clamp adds whatever its sign.
    const Case cases[] = {
        {100, 0.0, 1.0, 1.718246},
        {50, 0.111430, 0.888570, 0.757877},
        {-20, 0.093602, 0.906398, -0.286969},
        {-100, 0.0, 1.0, 0.281754},
    };
    for (const Case& c : cases) {
        AnimPath path = readPath("bowAmount " + std::to_string(c.amount) + "\n");
        EXPECT_NEAR(c.x1, handle(path, 1).x, 5e-7) << c.amount;
        EXPECT_NEAR(c.x2, handle(path, 2).x, 5e-7) << c.amount;
        EXPECT_NEAR(c.height, handle(path, 1).y, 5e-7) << c.amount;
        EXPECT_NEAR(c.height, handle(path, 2).y, 5e-7) << c.amount;
        EXPECT_EQ(Vec2(0, 0), handle(path, 0));
        EXPECT_EQ(Vec2(1, 0), handle(path, 3));
    }
}

TEST(AnimPath, CentreOvershootAndPinchMoveTheHandles)
{
    AnimPath right = readPath("bowCenter 50\n");
    EXPECT_NEAR(0.6091, handle(right, 1).x, 5e-5);
    EXPECT_EQ(1.0, handle(right, 2).x);  // clamped
    AnimPath left = readPath("bowCenter -100\n");
    EXPECT_EQ(0.0, handle(left, 1).x);
    EXPECT_NEAR(0.0, handle(left, 2).x, 1e-6);

    // The start handle turns about the start, the end handle the other way about the end.
    AnimPath over = readPath("bowAmount 100\nstartOvershoot 90\nendOvershoot 90\n");
    EXPECT_NEAR(-1.718246, handle(over, 1).x, 5e-7);
    EXPECT_NEAR(0.0, handle(over, 1).y, 1e-7);
    EXPECT_NEAR(2.718246, handle(over, 2).x, 5e-7);
    EXPECT_NEAR(0.0, handle(over, 2).y, 1e-7);

    AnimPath pinched = readPath("bowAmount 100\nstartPinch 50\nendPinch 100\n");
    EXPECT_NEAR(0.859123, handle(pinched, 1).y, 5e-7);
    EXPECT_EQ(0.0, handle(pinched, 2).y);
}

TEST(AnimPath, SpreadsOverTheElements)
{
    struct Case {
        int32_t style;
        double values[5];
    };
    const Case cases[] = {
        {kSpreadSame, {0, 0, 0, 0, 0}},          {kSpreadEven, {0, 25, 50, 75, 100}},
        {kSpreadReverse, {100, 75, 50, 25, 0}},  {kSpreadTwoPoint, {0, 100, 0, 100, 0}},
        {kSpreadThreePoint, {0, 50, 100, 0, 50}}, {99, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(c.values[i], spreadByStyle(c.style, i, 5, 0, 100, nullptr)) << c.style << " " << i;
        EXPECT_EQ(0.0, spreadByStyle(c.style, 0, 1, 0, 100, nullptr)) << c.style;
    }
    // The spread reaches the curve: element 4 of 5 of an even spread is bowAmount2.
    AnimPath path = readPath("bowAmount 0\nbowAmount2 100\nbowAmountStyle \"even\"\n");
    path.prepare(4, 5);
    EXPECT_NEAR(1.718246, handle(path, 1).y, 5e-7);
    path.prepare(4, 1);
    EXPECT_NEAR(0.0, handle(path, 1).y, 1e-8);

    // Words and codes: exact words only; a code outside the table writes as "same".
    char word[256];
    spreadStyleName(kSpreadThreePoint, word);
    EXPECT_STREQ("three_point", word);
    spreadStyleName(0, word);
    EXPECT_STREQ("same", word);
    EXPECT_EQ(kSpreadRandom, parseSpreadStyle("random"));
    EXPECT_EQ(kSpreadSame, parseSpreadStyle("Random"));
}

TEST(AnimPath, RandomSpreadsUseEachValueOnceFromTheirSeed)
{
    resetWindowLayer();
    AnimPath path = readPath("bowAmount2 100\nbowAmountStyle \"random\"\nbowAmountStyleSeed 7\n"
                             "bowDirectionStyle \"random\"\nbowDirectionStyleSeed 9\n");
    AnimPath first, second;
    first.copyFrom(path);
    second.copyFrom(path);
    first.prepare(0, 6);
    second.prepare(3, 6);
    const GrowArray<int32_t>& order = first.amountPermutation();
    ASSERT_EQ(6, order.count);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(i, sorted(order)[i]);
        EXPECT_EQ(order[i], second.amountPermutation()[i]);
        EXPECT_EQ(first.directionPermutation()[i], second.directionPermutation()[i]);
        EXPECT_EQ(order[i] * 20.0, spreadByStyle(kSpreadRandom, i, 6, 0, 100, &order));
    }
    EXPECT_EQ(7, first.bowAmountStyleSeed);  // a seed that was chosen stays
    bool shuffled = false;
    for (int32_t i = 0; i < 6; ++i)
        shuffled |= order[i] != i;
    EXPECT_TRUE(shuffled);

    // A copy prepared for more elements rebuilds from the same seed, so no
    // element reads past its permutation; outside it the first bound holds.
    second.prepare(7, 8);
    EXPECT_EQ(8, second.amountPermutation().count);
    EXPECT_EQ(7, second.bowAmountStyleSeed);
    EXPECT_EQ(0.0, spreadByStyle(kSpreadRandom, 6, 6, 0, 100, &order));
    EXPECT_EQ(0.0, spreadByStyle(kSpreadRandom, -1, 6, 0, 100, &order));

    // Seed 0: the first preparation shuffles from 0 and keeps it, the second
    // takes the clock's.
    Sleep(5000);
    AnimPath unseeded = readPath("bowAmountStyle \"random\"\n");
    unseeded.prepare(0, 4);
    EXPECT_EQ(0, unseeded.bowAmountStyleSeed);
    EXPECT_EQ(0, unseeded.bowDirectionStyleSeed);
    unseeded.prepare(0, 4);
    EXPECT_EQ(int32_t(GetTickCount()), unseeded.bowAmountStyleSeed);
    EXPECT_EQ(int32_t(GetTickCount()), unseeded.bowDirectionStyleSeed);
    // A count of -1 forgets the seeds of a path with no permutation yet.
    AnimPath forgetful;
    forgetful.copyFrom(path);
    forgetful.prepare(0, -1);
    EXPECT_EQ(0, forgetful.bowAmountStyleSeed);
    EXPECT_EQ(0, forgetful.bowDirectionStyleSeed);
    EXPECT_EQ(0, forgetful.amountPermutation().count);
}

// Every element of a transition prepares its own copy of the path: a copy
// prepared after another from the same seed and count gets the same shuffle
// and leaves the generator as shuffling does (what draws it next sees).
TEST(AnimPath, RepeatedPreparationsShuffleAndDrawAsTheFirst)
{
    for (int32_t seed : {9, 123456, -40, 2147483647})
        for (int32_t n : {1, 5, 300}) {
            GrowArray<int32_t> expected;
            for (int32_t i = 0; i < n; ++i)
                expected.append(i);
            shuffleFromSeed(expected, seed);
            const double next = seededRandom(0);
            for (int copy = 0; copy < 3; ++copy) {
                AnimPath path;
                path.bowDirectionStyleSeed = seed;
                seededRandom(copy + 1);
                path.prepare(copy, n);
                ASSERT_EQ(n, path.directionPermutation().count);
                for (int32_t i = 0; i < n; ++i)
                    ASSERT_EQ(expected[i], path.directionPermutation()[i]) << seed << " " << n << " " << i;
                EXPECT_EQ(next, seededRandom(0)) << seed << " " << n << " copy " << copy;
            }
        }
}

TEST(AnimPath, TwistAndDirectionTurnAboutTheChord)
{
    const double k = kPathDegreesToRadians;
    AnimPath bow = readPath("bowAmount 100\n");
    const Vec3 flat = bow.evaluate(0.5f, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
    ASSERT_GT(flat.y, 0.5);
    EXPECT_EQ(0.0, flat.z);

    // Twist grows along the way: 45 degrees halfway, y' = y cos + z sin.
    AnimPath twisted = readPath("bowAmount 100\ntwist 90\n");
    Vec3 mid = twisted.evaluate(0.5f, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
    EXPECT_NEAR(flat.x, mid.x, 1e-15);
    EXPECT_NEAR(flat.y * std::cos(45 * k), mid.y, 1e-13);
    EXPECT_NEAR(-flat.y * std::sin(45 * k), mid.z, 1e-13);
    Vec3 end = twisted.evaluate(1.0f, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
    EXPECT_NEAR(1.0, end.x, 1e-15);
    EXPECT_NEAR(0.0, end.y, 1e-15);
    EXPECT_NEAR(0.0, end.z, 1e-15);

    // The direction turns the whole bow; the mirror flag turns it the other way.
    AnimPath aside = readPath("bowAmount 100\nbowDirection 90\n");
    Vec3 out = aside.evaluate(0.5f, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
    Vec3 mirrored = aside.evaluate(0.5f, 0, 0, nullptr, nullptr, false, 1.0, true, 1.0);
    EXPECT_NEAR(-flat.y * std::sin(90 * k), out.z, 1e-13);
    EXPECT_NEAR(flat.y * std::sin(90 * k), mirrored.z, 1e-13);
    EXPECT_NEAR(0.0, out.y, 1e-7);  // cos of 90 degrees through the factor

    // A spread direction: element 2 of 3 between 0 and 180 lies on the far side.
    AnimPath spread = readPath("bowAmount 100\nbowDirection2 180\nbowDirectionStyle \"even\"\n");
    Vec3 far = spread.evaluate(0.5f, 2, 3, nullptr, nullptr, false, 1.0, false, 1.0);
    EXPECT_NEAR(-flat.y, far.y, 1e-9);

    // The point is the plane's point twisted, then turned by the direction.
    Vec3 plane = bow.evaluate(0.3f, 0, 0, nullptr, nullptr, false, 1.0, false, 1.0);
    Vec3 both = spread.evaluate(0.3f, 1, 3, nullptr, nullptr, false, 1.0, false, 1.0);
    AnimPath twistedSpread = readPath("bowAmount 100\ntwist 40\nbowDirection2 180\nbowDirectionStyle \"even\"\n");
    Vec3 composed = twistedSpread.directionVector(0.0, 180.0, 1, 3, AnimPath::twistVector(40.0, 0.3f, plane));
    EXPECT_EQ(composed, twistedSpread.evaluate(0.3f, 1, 3, nullptr, nullptr, false, 1.0, false, 1.0));
    EXPECT_NEAR(plane.y * std::cos(90 * k), both.y, 1e-12);

    // The height scale lifts the bow.
    Vec3 tall = bow.evaluate(0.5f, 0, 0, nullptr, nullptr, false, 1.0, false, 2.0);
    EXPECT_EQ(2.0 * flat.y, tall.y);
}

TEST(AnimPath, TangentAndNormalFollowTheWay)
{
    AnimPath plain = readPath("");
    Vec3 T, N;
    plain.evaluate(0.5f, 0, 0, &T, &N, false, 1.0, false, 1.0);
    EXPECT_NEAR(1.0, T.x, 1e-12);
    EXPECT_NEAR(0.0, T.y, 1e-9);
    EXPECT_NEAR(0.0, N.x, 1e-9);
    EXPECT_NEAR(-1.0, N.y, 1e-12);

    // At the start of a bowed way the tangent climbs towards handle 1.
    AnimPath bow = readPath("bowAmount 50\n");
    bow.evaluate(0.0f, 0, 0, &T, &N, false, 1.0, false, 1.0);
    Vec2 h = handle(bow, 1);
    double len = std::sqrt(h.x * h.x + h.y * h.y);
    EXPECT_NEAR(h.x / len, T.x, 1e-12);
    EXPECT_NEAR(h.y / len, T.y, 1e-12);
    EXPECT_NEAR(T.y, N.x, 1e-15);
    EXPECT_NEAR(-T.x, N.y, 1e-15);

    // The x-scale stretches along the chord and normalises again.
    Vec3 S;
    bow.evaluate(0.0f, 0, 0, &S, nullptr, false, 3.0, false, 1.0);
    EXPECT_NEAR(1.0, S.length(), 1e-12);
    EXPECT_NEAR(T.x * 3.0 / std::hypot(T.x * 3.0, T.y), S.x, 1e-12);

    // Turned with the point, unless the plane's axes are asked for; the
    // mirrored direction turns them the same way as the point.
    AnimPath aside = readPath("bowAmount 50\nbowDirection 90\n");
    Vec3 turned, flat, mirrored;
    aside.evaluate(0.0f, 0, 0, &turned, nullptr, false, 1.0, false, 1.0);
    aside.evaluate(0.0f, 0, 0, &flat, nullptr, true, 1.0, false, 1.0);
    aside.evaluate(0.0f, 0, 0, &mirrored, nullptr, false, 1.0, true, 1.0);
    EXPECT_NEAR(T.y, flat.y, 1e-12);
    EXPECT_NEAR(-T.y, turned.z, 1e-12);
    EXPECT_NEAR(T.y, mirrored.z, 1e-12);

    // An empty curve (never read or prepared) gives zero vectors.
    AnimPath empty;
    Vec3 p = empty.evaluate(0.5f, 0, 0, &T, &N, false, 2.0, false, 1.0);
    EXPECT_EQ(Vec3(0, 0, 0), T);
    EXPECT_EQ(Vec3(0, 0, 0), N);
    EXPECT_EQ(Vec3(0, 0, 0), p);
}

TEST(AnimPath, BlockAndCopies)
{
    const std::string text = "begin AnimPath\n\n"
                             " bowAmount 12.500000\n\n"
                             " bowAmount2 -40.250000\n\n"
                             " bowAmountStyle \"two_point\"\n\n"
                             " bowAmountStyleSeed 17\n\n"
                             " bowCenter -30.000000\n\n"
                             " bowDirection 45.000000\n\n"
                             " bowDirection2 270.000000\n\n"
                             " bowDirectionStyle \"random\"\n\n"
                             " bowDirectionStyleSeed -4\n\n"
                             " startOvershoot 10.000000\n\n"
                             " endOvershoot 20.000000\n\n"
                             " startPinch 30.000000\n\n"
                             " endPinch 40.000000\n\n"
                             " twist 0.100000\n\n"
                             "end AnimPath\n\n";
    AnimPath path;
    ASSERT_EQ(0, readBlock(path, text));
    EXPECT_EQ(text, block(path));
    EXPECT_EQ(0.1, path.twist);

    // The copy holds its real values in single precision, seeds and curve as they were.
    AnimPath copy;
    copy.copyFrom(path);
    EXPECT_EQ(double(0.1f), copy.twist);
    EXPECT_EQ(-40.25, copy.bowAmount2);
    EXPECT_EQ(kSpreadRandom, copy.bowDirectionStyle);
    EXPECT_EQ(-4, copy.bowDirectionStyleSeed);
    EXPECT_EQ(handle(path, 1), handle(copy, 1));
    EXPECT_EQ(0, copy.directionPermutation().count);
    AnimPath assigned(copy);
    EXPECT_EQ(17, assigned.bowAmountStyleSeed);

    // Unknown words read as "same"; a bad end tag fails.
    AnimPath odd;
    ASSERT_EQ(0, readBlock(odd, "begin AnimPath\nbowAmountStyle \"Even\"\nend AnimPath\n"));
    EXPECT_EQ(kSpreadSame, odd.bowAmountStyle);
    odd.bowDirectionStyle = 42;
    EXPECT_NE(std::string::npos, block(odd).find("bowDirectionStyle \"same\""));
    AnimPath bad;
    EXPECT_EQ(-1, readBlock(bad, "begin AnimPath\nend AnimVis\n"));
}
