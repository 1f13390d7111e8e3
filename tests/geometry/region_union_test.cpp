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

// Polygons of 3 to 14 corners scattered over a square of the given side,
// drawn from the engine's seeded generator: its sequence runs into a cycle,
// so later polygons repeat earlier corners, and the set is full of
// coincident points, coincident edges and near contacts.
PolyShape2 repeatedCorners(int32_t seed, int count, double side)
{
    seededRandom(seed);
    PolyShape2 s;
    GrowArray<Vec2> points;
    for (int k = 0; k < count; ++k) {
        const double cx = seededRandom(0) * side, cy = seededRandom(0) * side;
        const int n = 3 + int(seededRandom(0) * 12);
        points.count = 0;
        for (int i = 0; i < n; ++i) {
            const double dx = seededRandom(0) * 60 - 30, dy = seededRandom(0) * 60 - 30;
            points.append(Vec2(cx + dx, cy + dy));
        }
        s.addLoop(points, points);
    }
    return s;
}

uint64_t ringsDigest(const PolyShape2& s)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= static_cast<const unsigned char*>(p)[i];
            h *= 1099511628211ull;
        }
    };
    for (const PrecEntry& e : s.prec)
        add(&e, sizeof e);
    for (const Vec2& v : s.vertices)
        add(&v, sizeof v);
    for (const Vec2& v : s.vertexNormals)
        add(&v, sizeof v);
    return h;
}

// Thin triangles fanning out from one point, their apexes crowding it, and a
// field of separate squares: the apexes keep moving pass after pass, each
// many times in one pass, while almost every other vertex stands still.
PolyShape2 crowdedApexes(int spokes, int squares)
{
    PolyShape2 s;
    GrowArray<Vec2> points;
    for (int k = 0; k < spokes; ++k) {
        const double a = M_PI * k / spokes;
        const Vec2 u(std::cos(a), std::sin(a)), n(-u.y, u.x);
        points.count = 0;
        points.append(Vec2(0, 0));
        points.append(u * 50.0 - n * 0.01);
        points.append(u * 50.0 + n * 0.01);
        s.addLoop(points, points);
    }
    for (int k = 0; k < squares; ++k) {
        const double x = 100.0 + 3.0 * (k % 40), y = 3.0 * (k / 40);
        points.count = 0;
        points.append(Vec2(x, y));
        points.append(Vec2(x + 1, y));
        points.append(Vec2(x + 1, y + 1));
        points.append(Vec2(x, y + 1));
        s.addLoop(points, points);
    }
    return s;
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

// Unions full of coincident points, coincident edges and near contacts, and
// unions whose crowded vertices move many times in one separation pass: the
// rings (every entry, vertex and normal) must be those recorded before the
// separation passes looked up near edges in a grid and the winding sweep
// dealt its events into slots.
TEST(RegionUnion, RingsAsRecorded)
{
    struct Case {
        int32_t seed;  // 0: crowded apexes
        int count, squares;
        double side;
        uint64_t digest;
    };
    const Case cases[] = {
        {97, 200, 0, 400, 0xdf3a993b1b8b5de0ull},   {5, 60, 0, 120, 0x54a898b4f35958a7ull},
        {31, 120, 0, 200, 0xed94f459e8a03b3eull},   {2024, 40, 0, 60, 0xcef8ab6df0afef5aull},
        {7, 300, 0, 900, 0xb90f050bfe07f58aull},    {77, 80, 0, 40, 0x9ab38f400b036de1ull},
        {0, 40, 400, 0, 0xad49487417461c11ull},     {0, 24, 300, 0, 0xfd157d55e6630c97ull},
        {0, 60, 600, 0, 0x3604156122a5de50ull},     {0, 40, 0, 0, 0x4d0bd077aeb651a1ull},
    };
    for (const Case& c : cases) {
        PolyShape2 s = c.seed != 0 ? repeatedCorners(c.seed, c.count, c.side) : crowdedApexes(c.count, c.squares);
        seededRandom(1);
        captured([&] { s.mergeSharedVertices(); });
        EXPECT_EQ(ringsDigest(s), c.digest) << "seed " << c.seed << ", " << c.count << " loops";
    }
}
