/*
 * Runs the conversions that read one PolyMesh and fill another: splitting polygons, extracting a
 * group, giving corners a single shared index and welding close vertices. Most tests build a small
 * source with polygonMesh, convert it and read the target back with cornersOf, so the expected
 * lists fix the order of polygons and corners as well as their number. Welding is also compared
 * with a plain reference sweep on random points. Text that a conversion prints is taken through
 * captured().
 */
#include "geometry/mesh_convert.h"

#include "foundation/system_utils.h"
#include "geometry/interval_sweep.h"
#include "geometry/poly_mesh.h"
#include "region_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Corners = std::vector<int32_t>;

// Gives each vertex a texture coordinate at the same index, so one corner list can serve for both.
// Polygons get kind 0, group 5 and smoothing group 3, values the tests look for afterwards. With
// no polygons passed it only fills in the points.
PolyMesh& polygonMesh(PolyMesh& m, const std::vector<Vec3>& vertices, const std::vector<Corners>& polygons,
                      bool texCoords = false)
{
    for (const Vec3& v : vertices) {
        m.addVertex(v);
        m.addTexCoord(Vec3(v.x, v.y, 0));
    }
    for (const Corners& c : polygons)
        m.addPolygon(0, 5, int32_t(c.size()), c.data(), texCoords ? int32_t(c.size()) : 0, c.data(), 0, nullptr, 3);
    return m;
}

std::vector<Corners> cornersOf(const PolyMesh& m)
{
    std::vector<Corners> all;
    PolygonCopy p;
    for (int32_t i = 0; i < m.polygonCount(); ++i) {
        m.polygon(i, p);
        all.emplace_back(p.vertexIndices.begin(), p.vertexIndices.end());
    }
    return all;
}

// Drops z and measures in the x-y plane, so a tilted polygon gives its projected area, with a sign
// that follows the winding.
double flatArea(const PolyMesh& m, int32_t i)
{
    PolygonCopy p;
    m.polygon(i, p);
    Loop l;
    for (int32_t v : p.vertexIndices)
        l.push_back(Vec2(m.vertex(v).x, m.vertex(v).y));
    return signedArea(l);
}

const std::vector<Vec3> kHexagon = {{2, 0, 0}, {4, 1, 0}, {4, 3, 0}, {2, 4, 0}, {0, 3, 0}, {0, 1, 0}};

}  // namespace

TEST(MeshConvert, Quadrangulate)
{
    struct Case {
        int32_t s;
        std::vector<Corners> pieces;
    };
    // Each piece is a fan from corner 0 that starts again at the last corner of the piece before.
    // With 5 sides, corners 0 to 4 go first and 0, 4, 5 remain. Fewer than 3 sides give no
    // polygons, though the vertices are still copied.
    const Case cases[] = {
        {4, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
        {3, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
        {5, {{0, 1, 2, 3, 4}, {0, 4, 5}}},
        {6, {{0, 1, 2, 3, 4, 5}}},
        {2, {}},
        {1, {}},
    };
    for (const Case& c : cases) {
        PolyMesh source, target;
        polygonMesh(source, kHexagon, {{0, 1, 2, 3, 4, 5}}, true);
        EXPECT_EQ(captured([&] { quadrangulate(source, target, c.s); }),
                  "quadrangulating to " + std::to_string(c.s) + " sides.\n");
        EXPECT_EQ(cornersOf(target), c.pieces) << c.s;
        EXPECT_EQ(target.vertexCount(), 6);
        PolygonCopy p;
        for (int32_t i = 0; i < target.polygonCount(); ++i) {
            target.polygon(i, p);
            EXPECT_EQ(p.texCoordIndices.count, p.vertexIndices.count);
            EXPECT_EQ(p.group, 5);
            // The source polygon had smoothing group 3; the pieces do not keep it, while the group
            // 5 is kept.
            EXPECT_EQ(p.smoothingGroup, -1);
        }
    }
    PolyMesh source, target;
    polygonMesh(source, kHexagon, {{0, 1, 2}, {0, 9, 1, 2, 3}});  // corner 9 is outside the mesh
    captured([&] { quadrangulate(source, target, 4); });
    EXPECT_EQ(cornersOf(target), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2, 3}}));
}

TEST(MeshConvert, SplitConcave)
{
    // An L in the plane x + z = 0 (tilted, so its own plane is used), and a convex quad.
    std::vector<Vec3> v;
    const Vec2 l[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    for (const Vec2& p : l)
        v.push_back(Vec3(p.x, p.y, -p.x));
    v.push_back(Vec3(5, 0, 0));
    v.push_back(Vec3(6, 0, 0));
    v.push_back(Vec3(6, 1, 0));
    v.push_back(Vec3(5, 1, 0));
    for (bool reversed : {false, true}) {
        PolyMesh source, target;
        Corners L = {0, 1, 2, 3, 4, 5};
        if (reversed)
            L = {5, 4, 3, 2, 1, 0};
        polygonMesh(source, v, {L, {6, 7, 8, 9}, {0, 1, 2}}, true);
        std::string printed = captured([&] { splitConcavePolygons(source, target); });
        // The line is expected once for the whole mesh of three polygons, in both windings.
        EXPECT_EQ(printed, "extractPolygon exception, extractLoop called.\n");
        std::vector<Corners> pieces = cornersOf(target);
        // Forward: two quadrilaterals; reversed, the apex moves and three pieces come.
        const size_t lPieces = reversed ? 3 : 2;
        ASSERT_EQ(pieces.size(), lPieces + 2);
        if (!reversed) {
            EXPECT_EQ(pieces[0], (Corners{0, 1, 2, 3}));
        }
        double area = 0;
        for (size_t k = 0; k < lPieces; ++k)
            area += std::fabs(flatArea(target, int32_t(k)));
        // In projection the L is 2 by 1 plus 1 by 1, so its pieces must add up to 3. Taking
        // absolute values lets the same check serve the reversed winding.
        EXPECT_DOUBLE_EQ(area, 3.0);
        EXPECT_EQ(pieces[lPieces], (Corners{6, 7, 8, 9}));
        EXPECT_EQ(pieces[lPieces + 1], (Corners{0, 1, 2}));
        PolygonCopy p;
        target.polygon(0, p);
        EXPECT_EQ(p.texCoordIndices.count, p.vertexIndices.count);
        EXPECT_EQ(p.kind, 0);
    }
}

TEST(MeshConvert, ExtractGroup)
{
    PolyMesh source, target, none;
    polygonMesh(source, kHexagon, {});
    // Lists a and b go into group 2 and c into group 1. Their vertices are first used in the order
    // 4, 5, 1, 2, 3, which become 0 to 4, so b = {2, 3, 4} turns into {3, 4, 0}.
    const int32_t a[] = {4, 5, 1}, b[] = {2, 3, 4}, c[] = {0, 1, 2};
    source.addPolygon(1, 2, 3, a, 3, a, 0, nullptr, 7);
    source.addPolygon(0, 1, 3, c, 0, nullptr, 0, nullptr);
    source.addPolygon(0, 2, 3, b, 0, nullptr, 0, nullptr);
    extractGroupMesh(source, target, 2);
    ASSERT_EQ(target.vertexCount(), 5);
    EXPECT_EQ(target.vertex(0), kHexagon[4]);  // in order of first use
    EXPECT_EQ(target.texCoordCount(), 3);
    EXPECT_EQ(cornersOf(target), (std::vector<Corners>{{0, 1, 2}, {3, 4, 0}}));
    PolygonCopy p;
    target.polygon(0, p);
    EXPECT_EQ(p.kind, 1);
    // The extracted polygons are renumbered to group 0, while kind and smoothing group carry over.
    EXPECT_EQ(p.group, 0);
    EXPECT_EQ(p.smoothingGroup, 7);
    extractGroupMesh(source, none, 9);
    EXPECT_EQ(none.vertexCount(), 0);
    EXPECT_EQ(none.polygonCount(), 0);
}

TEST(MeshConvert, UnifyCorners)
{
    for (bool sameNormals : {true, false}) {
        PolyMesh source, target;
        polygonMesh(source, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {});
        source.addNormal(Vec3(0, 0, 1));
        source.addNormal(Vec3(0, 1, 0));
        const int32_t t1[] = {0, 1, 2}, t2[] = {0, 2, 3};
        const int32_t n1[] = {0, 0, 0}, n2[] = {0, 0, 0}, n2b[] = {1, 1, 1};
        source.addPolygon(0, 0, 3, t1, 0, nullptr, 3, n1);
        source.addPolygon(0, 4, 3, t2, 0, nullptr, 3, sameNormals ? n2 : n2b);
        source.addPolygon(1, 0, 2, t1, 0, nullptr, 0, nullptr);  // a line: dropped
        unifyCornerIndices(source, target);
        // A target vertex stands for one combination of source indices. The triangles share
        // corners 0 and 2, so equal normals give 4 combinations; different normals split both
        // shared corners and give 3 + 3 = 6.
        EXPECT_EQ(target.vertexCount(), sameNormals ? 4 : 6);
        EXPECT_EQ(target.polygonCount(), 2);
        EXPECT_EQ(target.texCoord(0), Vec3(0, 0, 0));
        PolygonCopy p;
        target.polygon(1, p);
        EXPECT_EQ(p.group, 4);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(p.normalIndices[k], p.vertexIndices[k]);
            EXPECT_EQ(target.vertex(p.vertexIndices[k]), source.vertex(t2[k]));
        }
    }
}

TEST(MeshConvert, Weld)
{
    struct Case {
        double gap;
        int32_t vertices;
    };
    // The distance is 0.01. A gap of 0.005 joins vertex 4 to 1 and vertex 7 to 2, leaving 8 - 2 =
    // 6; a gap of 0.02 joins nothing.
    for (const Case& c : {Case{0.005, 6}, Case{0.02, 8}}) {
        PolyMesh source, target;
        polygonMesh(source,
                    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1 + c.gap, 0, 0}, {2, 0, 0}, {2, 1, 0},
                     {1, 1 + c.gap, 0}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}}, true);
        weldVertices(source, target, 0.01);
        EXPECT_EQ(target.vertexCount(), c.vertices);
        std::vector<Corners> corners = cornersOf(target);
        ASSERT_EQ(corners.size(), 2u);
        EXPECT_EQ(corners[1].size(), 4u);
        if (c.vertices == 6) {
            EXPECT_EQ(corners[1][0], 1);
            EXPECT_EQ(corners[1][3], 2);
        }
        // Welding merges positions only, so the texture coordinates keep their full count.
        EXPECT_EQ(target.texCoordCount(), 8);
    }
    // Corners that fall together go, the first compared with the last; a
    // polygon left with fewer than three is no polygon and is counted.
    PolyMesh source, target;
    polygonMesh(source, {{0, 0, 0}, {1, 0, 0}, {1, 0.001, 0}, {0, 1, 0}, {0, 0.001, 0}, {1.005, 0, 0}},
                {{0, 1, 2, 3, 4}, {0, 1, 5, 5}, {1, 0, 0, 1}, {2, 2, 2, 2}, {0, 1, 3}});
    int32_t leftOut = -1;
    weldVertices(source, target, 0.01, &leftOut);
    // Vertices 2 and 5 join 1, and 4 joins 0, so the first polygon reads 0, 1, 1, 2, 0 in target
    // indices. Its first corner equals its last and goes, and so does the repeated 1, leaving 1,
    // 2, 0. The next three keep two, two and no corners, which makes the 3 left out.
    EXPECT_EQ(cornersOf(target), (std::vector<Corners>{{1, 2, 0}, {0, 1, 2}}));
    EXPECT_EQ(leftOut, 3);
}

TEST(MeshConvert, WeldFollowsTheSweepOrder)
{
    // The same map as the plain sweep over x-intervals on clustered points,
    // where merges chain and the order of pairs decides the result.
    seededRandom(4242);
    for (int round = 0; round < 20; ++round) {
        const double d = 0.1;
        GrowArray<Vec3> points;
        PolyMesh source, target;
        for (int i = 0; i < 300; ++i) {
            // For draws between 0 and 1, x falls in bands 0.15 wide that start 0.3 apart. The
            // space between bands is wider than d, so merges chain inside a band but do not cross
            // to the next. Odd rounds are flat in z.
            Vec3 p(std::floor(seededRandom(0) * 8) * 0.3 + seededRandom(0) * 0.15, seededRandom(0) * 2.5,
                   round % 2 ? 0.0 : seededRandom(0) * 0.3);
            points.append(p);
            source.addVertex(p);
        }
        GrowArray<Interval> intervals;
        for (const Vec3& p : points)
            intervals.append(Interval(p.x - d, p.x + d));
        std::vector<int32_t> map(points.count);
        for (int32_t i = 0; i < points.count; ++i)
            map[i] = i;
        IntervalSweep sweep(intervals);
        int32_t a, b;
        while (sweep.nextOverlap(&a, &b)) {
            // Each interval reaches d to both sides, so overlapping ones may be up to 2d apart and
            // the true distance must still be tested. It is measured between the points' current
            // representatives, which is why earlier merges affect later ones.
            Vec3 diff = points[map[a]] - points[map[b]];
            if (diff.dot(diff) <= d * d)
                map[std::max(a, b)] = map[std::min(a, b)];
        }
        std::vector<int32_t> first;
        for (int32_t i = 0; i < points.count; ++i)
            if (map[i] == i)
                first.push_back(i);
        Corners all;
        for (int32_t i = 0; i < points.count; ++i)
            all.push_back(i);
        source.addPolygon(2, 0, int32_t(all.size()), all.data(), 0, nullptr, 0, nullptr);
        weldVertices(source, target, d);
        ASSERT_EQ(target.vertexCount(), int32_t(first.size()));
        for (size_t k = 0; k < first.size(); ++k)
            EXPECT_EQ(target.vertex(int32_t(k)), points[first[k]]);
        // Each corner lands on the target vertex of its map entry.
        PolygonCopy p;
        target.polygon(0, p);
        std::vector<int32_t> targetOf(points.count);
        int32_t next = 0;
        // The larger index takes over the smaller one's entry, so map[i] never exceeds i and
        // targetOf[map[i]] is already filled when it is read.
        for (int32_t i = 0; i < points.count; ++i)
            targetOf[i] = map[i] == i ? next++ : targetOf[map[i]];
        // Starting from the last corner's target applies the closing comparison: a first corner
        // equal to the last is skipped, like any other repeat.
        int32_t previous = targetOf[points.count - 1], k = 0;
        for (int32_t i = 0; i < points.count; ++i) {
            if (targetOf[i] == previous)
                continue;
            previous = targetOf[i];
            ASSERT_LT(k, p.vertexIndices.count);
            EXPECT_EQ(p.vertexIndices[k++], targetOf[i]);
        }
        EXPECT_EQ(k, p.vertexIndices.count);
    }
}

TEST(MeshConvert, BadDistancesAndPoints)
{
    PolyMesh source;
    polygonMesh(source, {{0, 0, 0}, {0, 0, 0}, {NAN, 0, 0}, {INFINITY, 0, 0}, {INFINITY, 0, 0}, {1e300, 0, 0}},
                {{0, 1, 2, 3, 4, 5}});
    for (double d : {-1.0, double(NAN), double(INFINITY)}) {
        PolyMesh target;
        weldVertices(source, target, d);
        // A distance that is negative, not a number or infinite turns welding off, even for the
        // two points that coincide.
        EXPECT_EQ(target.vertexCount(), 6);
    }
    PolyMesh target;
    weldVertices(source, target, 0.5);
    // The difference of two equal infinities is NaN, which fails the distance comparison, so those
    // points stay apart, as do the NaN point and 1e300.
    EXPECT_EQ(target.vertexCount(), 5);  // only the two at the origin join
}
