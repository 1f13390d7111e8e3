#include "geometry/poly_shape2.h"

#include "foundation/system_utils.h"
#include "region_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<Loop> unite(std::vector<Loop> loops, std::string* printed = nullptr)
{
    seededRandom(12345);
    PolyShape2 s = makeShape(loops);
    std::string out = captured([&] { s.mergeSharedVertices(); });
    if (printed)
        *printed = out;
    bool closed = false;
    std::vector<Loop> result = liveLoops(s, &closed);
    EXPECT_TRUE(closed);
    return result;
}

double total(const std::vector<Loop>& loops)
{
    double a = 0;
    for (const Loop& l : loops)
        a += signedArea(l);
    return a;
}

}  // namespace

TEST(RegionUnion, Cases)
{
    Loop cw = rect(0, 0, 2, 2);
    std::reverse(cw.begin(), cw.end());
    Loop hole = rect(1, 1, 2, 2);
    std::reverse(hole.begin(), hole.end());
    Loop reaching = rect(2, 1, 5, 2);  // a hole reaching past its contour
    std::reverse(reaching.begin(), reaching.end());
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        std::vector<size_t> sizes;
        double area;
    };
    const Case cases[] = {
        {"overlapping squares", {rect(0, 0, 2, 2), rect(1, 1, 3, 3)}, {8}, 7},
        {"clockwise square alone", {cw}, {}, 0},
        {"square with hole", {rect(0, 0, 3, 3), hole}, {4, 4}, 8},
        {"hole reaching out", {rect(0, 0, 3, 3), reaching}, {8}, 8},
        {"collinear vertex", {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}, {4}, 4},
        {"disjoint", {rect(0, 0, 1, 1), rect(2, 0, 3, 1)}, {4, 4}, 2},
        {"contained", {rect(0, 0, 3, 3), rect(1, 1, 2, 2)}, {4}, 9},
    };
    for (const Case& c : cases) {
        std::vector<Loop> result = unite(c.loops);
        std::vector<size_t> sizes;
        for (const Loop& l : result)
            sizes.push_back(l.size());
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, c.sizes) << c.name;
        EXPECT_NEAR(total(result), c.area, 1e-9) << c.name;
    }
}

TEST(RegionUnion, OverlapRingHasTheCrossings)
{
    std::vector<Loop> r = unite({rect(0, 0, 2, 2), rect(1, 1, 3, 3)});
    ASSERT_EQ(r.size(), 1u);
    int crossings = 0;
    for (const Vec2& p : r[0])
        crossings += (std::fabs(p.x - 2) < 1e-12 && std::fabs(p.y - 1) < 1e-12) ||
                     (std::fabs(p.x - 1) < 1e-12 && std::fabs(p.y - 2) < 1e-12);
    EXPECT_EQ(crossings, 2);
    EXPECT_GT(signedArea(r[0]), 0.0);
}

TEST(RegionUnion, NearContactsMoveApart)
{
    // (1, 0.0005) lies within 0.001 of the other square's bottom edge.
    seededRandom(99);
    PolyShape2 s = makeShape({rect(0, 0, 2, 2), {{1, -1}, {1.5, 0.0005}, {1.2, -1}}});
    const Vec2 before = s.vertices[5];
    s.separateNearContacts(0.001);
    const Vec2 after = s.vertices[5];
    EXPECT_NE(after, before);
    EXPECT_LT(std::fabs(after.x - before.x), 0.001 * 100);
    EXPECT_GE(std::fabs(after.y), 0.001);  // no longer too close
    EXPECT_EQ(s.vertices[0], Vec2(0, 0));

    // A steep edge a hair beside a vertex shares none of its x-range.
    PolyShape2 steep = makeShape({rect(0, 0, 1, 2), {{1.0004, 1}, {3, 0.5}, {3, 1.5}}});
    steep.separateNearContacts(0.001);
    EXPECT_NE(steep.vertices[4], Vec2(1.0004, 1));
    EXPECT_GE(std::fabs(steep.vertices[4].x - 1), 0.001);
}

TEST(RegionUnion, NeedleThroughASquare)
{
    // The two long sides of the needle run a hair apart: each still counts the
    // other, so both survive outside the square and the rings close.
    std::vector<Loop> r = unite({rect(0, 0, 2, 2), {{-1, 1}, {3, 1.0006}, {-1, 1.0012}}});
    EXPECT_NEAR(total(r), 4.0012, 1e-9);
}

TEST(RegionUnion, Steps)
{
    PolyShape2 tri = makeShape({{{0, 0}, {1, 0}, {2, 0}}});
    tri.removeCollinearVertices(0.001);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tri.prec[i].vertexID, -1);

    PolyShape2 cw = makeShape({{{0, 0}, {0, 1}, {1, 1}, {1, 0}}});
    GrowArray<int32_t> classes;
    cw.classifyEdgesByWinding(classes);
    for (int32_t c : classes)
        EXPECT_EQ(c, -1);
    PolyShape2 doubled = makeShape({rect(0, 0, 4, 4), rect(1, 1, 3, 3)});
    doubled.classifyEdgesByWinding(classes);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(classes[i], 0);
    for (int32_t i = 4; i < 8; ++i)
        EXPECT_EQ(classes[i], 1);  // winding 1 outside the inner square, 2 inside

    PolyShape2 c = makeShape({rect(0, 0, 1, 1), rect(5, 5, 6, 6)});
    c.prec[1].vertexID = -1;
    c.prec[0].next = 2;
    c.prec[7].next = -1;
    c.compact();
    EXPECT_EQ(c.prec.count, 6);
    EXPECT_EQ(c.vertices.count, 6);
    EXPECT_EQ(c.prec[0].next, 1);
    EXPECT_EQ(c.prec[5].next, -1);  // its successor is gone: -1, still there
    EXPECT_EQ(c.vertexNormals.count, 6);
}

TEST(RegionUnion, SharedWithoutMerge)
{
    // Two loops through one vertex number, both keeping their edges.
    PolyShape2 s;
    s.vertices.append(Vec2(0, 0));
    s.vertices.append(Vec2(1, 0));
    s.vertices.append(Vec2(0, 1));
    s.vertices.append(Vec2(-1, 0));
    s.vertices.append(Vec2(0, -1));
    const PrecEntry entries[] = {{0, 1}, {1, 2}, {2, 0}, {0, 4}, {3, 5}, {4, 3}};
    for (const PrecEntry& e : entries)
        s.prec.append(e);
    std::string out = captured([&] { s.mergeSharedVertices(); });
    EXPECT_EQ(out, "vertex 0 shared without merge.\n  prec[0].vertexID = 0, .next = 1\n"
                   "  prec[3].vertexID = 0, .next = 4\n");
}

// A loop with a point at infinity or NaN vanishes; the others stay whole.
TEST(RegionUnion, NonFinitePointsDropTheirLoop)
{
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        std::vector<Loop> result = unite({rect(0, 0, 2, 2), {{5, 5}, {bad, 6}, {5, 7}}, {{8, 5}, {9, bad}, {8, 7}}});
        ASSERT_EQ(result.size(), 1u) << bad;
        EXPECT_EQ(result[0].size(), 4u) << bad;
        EXPECT_DOUBLE_EQ(total(result), 4.0) << bad;
    }
}
