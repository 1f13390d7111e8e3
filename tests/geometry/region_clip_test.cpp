#include "geometry/line2.h"
#include "geometry/poly_shape2.h"

#include "region_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Line2 vertical(double x) { return Line2::fromPoints(Vec2(x, 0), Vec2(x, 1)); }

bool hasPoint(const Loop& l, Vec2 p)
{
    for (const Vec2& q : l)
        if (q == p)
            return true;
    return false;
}

}  // namespace

TEST(RegionClip, SquareCutInTwo)
{
    PolyShape2 s = makeShape({rect(0, 0, 2, 2)});
    ASSERT_EQ(s.clipByLine(vertical(1)), 0);
    bool closed = false;
    std::vector<Loop> loops = liveLoops(s, &closed);
    EXPECT_TRUE(closed);
    ASSERT_EQ(loops.size(), 2u);
    for (const Loop& l : loops) {
        EXPECT_DOUBLE_EQ(signedArea(l), 2.0);
        EXPECT_TRUE(hasPoint(l, Vec2(1, 0)) && hasPoint(l, Vec2(1, 2)));
    }
    EXPECT_EQ(s.vertices.count, 6);  // each cut point made once
    // The left piece lies on the positive side.
    Loop left = hasPoint(loops[0], Vec2(0, 0)) ? loops[0] : loops[1];
    for (const Vec2& p : left)
        EXPECT_LE(p.x, 1.0);
}

TEST(RegionClip, CutsAtVerticesAndMisses)
{
    struct Case {
        std::vector<Loop> loops;
        double x;
        size_t pieces;
        int32_t newVertices;
    };
    const Case cases[] = {
        {{{{0, 0}, {1, -1}, {2, 0}, {1, 1}}}, 1, 2, 0},     // through two vertices: reused
        {{{{0, 0}, {1.0005, -1}, {2, 0}, {1, 1}}}, 1, 2, 0},  // u within 0.001 of an end: vertex taken
        {{rect(0, 0, 2, 2)}, 5, 1, 0},                      // misses
        {{rect(0, 0, 4, 4), rect(1, 1, 3, 3)}, 2, 2, 4},    // square with hole: two U pieces
        {{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 1, 2, 1},  // an edge along the line
    };
    for (const Case& c : cases) {
        PolyShape2 s = makeShape(c.loops);
        s.orientAllLoops();
        const double before = regionArea(s);
        const int32_t vertices = s.vertices.count;
        ASSERT_EQ(s.clipByLine(vertical(c.x)), 0);
        bool closed = false;
        std::vector<Loop> loops = liveLoops(s, &closed);
        EXPECT_TRUE(closed);
        size_t pieces = 0;
        for (const Loop& l : loops)
            pieces += std::fabs(signedArea(l)) > 1e-9;
        EXPECT_EQ(pieces, c.pieces) << c.x;
        EXPECT_EQ(s.vertices.count - vertices, c.newVertices);
        EXPECT_NEAR(regionArea(s), before, 1e-12);
    }
}

TEST(RegionClip, UnequalCutsFail)
{
    PolyShape2 s = makeShape({rect(0, 0, 2, 2)});
    s.prec[2].next = -1;  // an open run crosses the line once
    int got = 0;
    EXPECT_EQ(captured([&] { got = s.clipByLine(vertical(1)); }),
              "exception:  number of cuts sites differs in 2d clip.\n");
    EXPECT_EQ(got, -1);
}

TEST(RegionClip, SplitEdges)
{
    PolyShape2 s = makeShape({rect(0, 0, 2, 2)});
    s.splitEdgesByLine(vertical(1));
    EXPECT_EQ(s.prec.count, 6);
    EXPECT_EQ(liveLoops(s).size(), 1u);
    EXPECT_EQ(s.vertexOf(s.prec[0].next), Vec2(1, 0));
    s.splitEdgesByLine(vertical(1.0005));  // next to a vertex: nothing
    s.splitEdgesByLine(vertical(2));
    EXPECT_EQ(s.prec.count, 6);
}

TEST(RegionClip, SliceByGrid)
{
    struct Case {
        double dx, dy, x0, y0;
        int result;
        int32_t vertices;  // after slicing the region 0.5 .. 2.5 by 0.5 .. 1.5
    };
    const double inf = INFINITY;
    const Case cases[] = {
        {0, 0, 0, 0, 0, 4},
        {1, 0, 0, 0, 0, 8},     // x = 0, 1, 2 applied; 1 and 2 cut
        {0, 1, 0, 0, 0, 6},     // y = 0, 1
        {1, 1, 0, 0, 0, 14},   // y = 1 meets each piece's own edge along a cut
        {-1, 0, 0, 0, 0, 4},
        {NAN, 1, 0, 0, -1, 4},  // bad steps or origins cut nothing
        {inf, 0, 0, 0, -1, 4},
        {1, 1, NAN, 0, -1, 4},
        {1e-300, 0, 0, 0, -1, 4},  // line numbers beyond 32 bits
        {1, 0, -1e300, 0, -1, 4},
    };
    for (const Case& c : cases) {
        PolyShape2 s = makeShape({rect(0.5, 0.5, 2.5, 1.5)});
        EXPECT_EQ(s.sliceByGrid(c.dx, c.dy, c.x0, c.y0, 0), c.result) << c.dx << " " << c.dy;
        EXPECT_EQ(s.vertices.count, c.vertices) << c.dx << " " << c.dy;
        EXPECT_NEAR(regionArea(s), 2.0, 1e-12);
    }
    PolyShape2 split = makeShape({rect(0.5, 0.5, 2.5, 1.5)});
    split.sliceByGrid(1, 0, 0, 0, 1);
    EXPECT_EQ(liveLoops(split).size(), 1u);
    EXPECT_EQ(split.vertices.count, 8);
    PolyShape2 far = makeShape({{{0, 0}, {1, 0}, {INFINITY, 1}}});
    EXPECT_EQ(far.sliceByGrid(1, 1, 0, 0, 0), -1);
}

TEST(RegionClip, SpikePullBack)
{
    // A spike at (0, 0), stored doubled, opening 10 degrees, and a 90 degree corner.
    const double half = 5 * M_PI / 180;
    const Vec2 a(-10 * std::cos(half), 10 * std::sin(half)), b(-10 * std::cos(half), -10 * std::sin(half));
    PolyShape2 s = makeShape({{b, {0, 0}, {0, 0}, a, {-20, 0}}});
    s.pullBackSpikes(30, 0.1);
    std::vector<Loop> loops = liveLoops(s);
    ASSERT_EQ(loops.size(), 1u);
    const Loop& l = loops[0];
    ASSERT_EQ(l.size(), 7u);
    const Vec2 in = vec2Normalized(Vec2(0, 0) - b), out = vec2Normalized(a - Vec2(0, 0));
    const Vec2 o1 = in * -0.1, o2 = out * 0.1;
    EXPECT_NEAR(l[1].x, o1.x, 1e-12);
    EXPECT_NEAR(l[1].y, o1.y, 1e-12);
    EXPECT_EQ(l[1], l[2]);
    EXPECT_NEAR(l[3].x, o2.x, 1e-12);
    EXPECT_EQ(l[3], l[4]);

    PolyShape2 square = makeShape({{{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    square.pullBackSpikes(30, 0.1);
    EXPECT_EQ(liveLoops(square)[0].size(), 5u);
    // A concave spike (a right turn) stays however sharp.
    PolyShape2 notch = makeShape({{{-1, -1}, {1, -1}, {1, 1}, {0.1, 1}, {0, -0.5}, {0, -0.5}, {-0.1, 1}, {-1, 1}}});
    notch.pullBackSpikes(30, 0.1);
    EXPECT_EQ(liveLoops(notch)[0].size(), 8u);
}

TEST(RegionClip, SpikeTestZeroEdges)
{
    GrowArray<char> flags;
    for (int i = 0; i < 5; ++i)
        flags.append(0);
    // The point before the doubled tip sits on it: no direction, no spike.
    GrowArray<Vec2> p = toArray({{0, 0}, {0, 0}, {0, 0}, {-10, 1}, {-10, -1}});
    Vec2 o1, o2;
    EXPECT_EQ(spikeTest(p, flags, 1, std::cos(30 * M_PI / 180), 0.1, &o1, &o2), 0);
    GrowArray<Vec2> q = toArray({{-10, -1}, {0, 0}, {0, 0}, {-10, 1}, {-20, 0}});
    EXPECT_EQ(spikeTest(q, flags, 1, std::cos(30 * M_PI / 180), 0.1, &o1, &o2), 1);
    EXPECT_EQ(spikeTest(q, flags, 6, std::cos(30 * M_PI / 180), 0.1, &o1, &o2), 1);  // taken modulo n
    flags[2] = 1;
    EXPECT_EQ(spikeTest(q, flags, 1, std::cos(30 * M_PI / 180), 0.1, &o1, &o2), 0);
}
