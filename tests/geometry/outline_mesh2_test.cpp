/*
 * Exercises a mesh of 2D polylines: storage and bounds, the nearest point and its fraction of the
 * length, and cutting out the span between two fractions. Points and normals are added first and
 * polygons refer to them by index. The length is a separate step: measurePolygonLength stores it
 * in the polygon, and fractions and spans are worked out against that stored value. Queries return
 * 0 or -1 and hand their answers back through output arguments.
 */
#include "geometry/outline_mesh2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One polygon over the given points, with one normal per point when given.
int32_t addPolyline(OutlineMesh2& m, std::vector<Vec2> points, std::vector<Vec2> normals = {}, int32_t kind = 2)
{
    std::vector<int32_t> pi, ni;
    for (const Vec2& p : points)
        pi.push_back(m.addPoint(p));
    for (const Vec2& n : normals)
        ni.push_back(m.addNormal(n));
    // The index lists are passed with their own counts, so a polyline without normals simply
    // passes 0 for that list.
    int32_t i = m.addPolygon(kind, 0, int32_t(pi.size()), pi.data(), 0, nullptr, int32_t(ni.size()), ni.data());
    // addPolygon leaves the length at 0, so it has to be measured before a test asks for fractions
    // or spans.
    m.measurePolygonLength(i);
    return i;
}

}  // namespace

TEST(OutlineMesh2, StorageAndBounds)
{
    OutlineMesh2 m;
    EXPECT_EQ(m.polygons.step, 4);
    const int32_t idx[] = {0, 1};
    int32_t empty = m.addPolygon(0, 3, 0, nullptr, 0, nullptr, 0, nullptr);
    OutlineBounds b = m.polygonBounds(empty);
    // Without points the bounds stay inverted, minimum 1e20 above maximum -1e20, so joining them
    // with a real point would yield just that point.
    EXPECT_EQ(b.x.min, 1e20);
    EXPECT_EQ(b.y.max, -1e20);
    m.addPoint(Vec2(1, 2));
    m.addPoint(Vec2(-3, 5));
    // The counts are uneven on purpose: -4 texture indices store an empty list, while one normal
    // for two points is kept as it is.
    int32_t p = m.addPolygon(2, 7, 2, idx, -4, idx, 1, idx);
    EXPECT_EQ(m.polygons[p].pointIndices.step, 1024);
    EXPECT_EQ(m.polygons[p].texCoordIndices.count, 0);
    b = m.polygonBounds(p);
    EXPECT_EQ(b.x.min, -3);
    EXPECT_EQ(b.y.max, 5);

    int32_t kind = -1, group = -1;
    GrowArray<int32_t> pts, tcs, nms;
    m.polygon(p, &kind, &group, pts, tcs, nms);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(group, 7);
    EXPECT_EQ(pts.count, 2);
    EXPECT_EQ(nms.count, 1);

    // The copy must own its index lists, since the original is cleared next. Clearing drops the
    // polygons but keeps the allocated capacity for reuse.
    OutlineMesh2 copy = m;
    m.clear();
    EXPECT_EQ(m.polygonCount(), 0);
    EXPECT_GT(m.polygons.capacity, 0);
    EXPECT_EQ(copy.polygons[p].pointIndices.count, 2);
}

TEST(OutlineMesh2, NearestPointAndFraction)
{
    OutlineMesh2 m;
    int32_t line = addPolyline(m, {{0, 0}, {2, 0}}, {{0, 1}, {0, 1}});
    struct Case {
        Vec2 q, point, normal;
    };
    // The query is projected onto the segment and held to its ends: x = 1 stays 1, -3 becomes 0
    // and 9 becomes 2.
    const Case cases[] = {
        {{1, 5}, {1, 0}, {0, 1}},
        {{-3, 0}, {0, 0}, {0, 1}},
        {{9, -1}, {2, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        Vec2 p, n;
        ASSERT_EQ(m.closestPoint(line, c.q, &p, &n), 0);
        EXPECT_EQ(p, c.point);
        EXPECT_EQ(n, c.normal);
    }
    // Normals are blended and made unit between corners.
    int32_t bent = addPolyline(m, {{0, 0}, {2, 0}}, {{0, 2}, {2, 0}});
    Vec2 p, n;
    // The query projects to the middle of the segment, where (0, 2) and (2, 0) blend to the
    // direction (1, 1), which has unit components sqrt(0.5).
    m.closestPoint(bent, Vec2(1, 1), &p, &n);
    EXPECT_NEAR(n.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-12);

    int32_t corner = addPolyline(m, {{0, 0}, {1, 0}, {1, 1}});
    double f = -1;
    ASSERT_EQ(m.closestParameter(corner, Vec2(1, 0.5), &f), 0);
    // The polyline is 2 long and the nearest point lies 1 + 0.5 along it, so the fraction is 1.5 /
    // 2.
    EXPECT_DOUBLE_EQ(f, 0.75);

    // A segment shorter than sqrt(0.001) counts as its start point.
    int32_t tiny = addPolyline(m, {{0, 0}, {0.03, 0}});
    m.closestPoint(tiny, Vec2(0.02, 1), &p, &n);
    EXPECT_EQ(p, Vec2(0, 0));
    double t = -1;
    // The distance is measured to the start point, 0.02 away, although the query lies on the
    // segment itself.
    EXPECT_EQ(segmentDistance(Vec2(0, 0), Vec2(0.03, 0), Vec2(0.02, 0), &t), 0.02);
    EXPECT_EQ(t, 0.0);

    int32_t unmeasured = m.addPolygon(2, 0, 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(m.closestParameter(unmeasured, Vec2(0, 0), &f), -1);  // no points
    const int32_t one[] = {0, 1};
    int32_t zeroLength = m.addPolygon(2, 0, 2, one, 0, nullptr, 0, nullptr);
    f = -1;
    EXPECT_EQ(m.closestParameter(zeroLength, Vec2(0, 0), &f), 0);
    EXPECT_EQ(f, 0.0);  // never measured: length 0, fraction 0
}

TEST(OutlineMesh2, Spans)
{
    OutlineMesh2 m;
    int32_t line = addPolyline(m, {{0, 0}, {4, 0}});
    int32_t path = addPolyline(m, {{0, 0}, {1, 0}, {1, 1}, {2, 1}});
    struct Case {
        int32_t poly;
        double a, b;
        int result;
        std::vector<Vec2> points;
    };
    // The path is 3 long, so 0.5 and 0.9 fall at 1.5 and 2.7, giving (1, 0.5) and (1.7, 1) with
    // the corner at length 2 kept between them. Reversed fractions are refused, those outside 0 to
    // 1 are clamped, and polygon 7 does not exist.
    const Case cases[] = {
        {line, 0.25, 0.75, 0, {{1, 0}, {3, 0}}},
        {path, 0, 1, 0, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        {path, 0.5, 0.9, 0, {{1, 0.5}, {1, 1}, {1.7, 1}}},
        {line, 0.75, 0.25, -1, {}},
        {line, -1, 2, 0, {{0, 0}, {4, 0}}},
        {7, 0, 1, -1, {}},
    };
    for (const Case& c : cases) {
        GrowArray<Vec2> out;
        // A point already in the output shows that spans are appended after it and that a refused
        // call leaves the array alone.
        out.append(Vec2(9, 9));
        EXPECT_EQ(m.extractSpan(c.poly, c.a, c.b, out), c.result);
        ASSERT_EQ(out.count, int32_t(c.points.size()) + 1);
        for (size_t k = 0; k < c.points.size(); ++k) {
            EXPECT_NEAR(out[int32_t(k) + 1].x, c.points[k].x, 1e-12);
            EXPECT_NEAR(out[int32_t(k) + 1].y, c.points[k].y, 1e-12);
        }
    }
    const int32_t idx[] = {0, 1};
    int32_t unmeasured = m.addPolygon(2, 0, 2, idx, 0, nullptr, 0, nullptr);
    GrowArray<Vec2> out;
    // With no measured length a span is refused, whereas closestParameter still answers with
    // fraction 0.
    EXPECT_EQ(m.extractSpan(unmeasured, 0, 1, out), -1);
    EXPECT_EQ(out.count, 0);
}

TEST(OutlineMesh2, ExcludedPolygons)
{
    OutlineMesh2 m;
    int32_t p = addPolyline(m, {{0, 0}, {4, 0}}, {}, 3);
    EXPECT_EQ(m.polygons[p].length, 0.0);  // not measured
    // Setting the length by hand makes sure that the refusals below come from kind 3 and not from
    // a length of 0.
    m.polygons[p].length = 4;
    // The sevens are marker values: a refused query must leave its outputs untouched.
    Vec2 a(7, 7), n(7, 7);
    double f = 7;
    GrowArray<Vec2> out;
    EXPECT_EQ(m.closestPoint(p, Vec2(1, 1), &a, &n), -1);
    EXPECT_EQ(m.closestParameter(p, Vec2(1, 1), &f), -1);
    EXPECT_EQ(m.extractSpan(p, 0, 1, out), -1);
    EXPECT_EQ(a, Vec2(7, 7));
    EXPECT_EQ(f, 7);
    EXPECT_EQ(out.count, 0);
    // No such polygon exists; the call has only to return.
    m.measurePolygonLength(99);
}
