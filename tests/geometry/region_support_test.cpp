/*
 * Pins down four geometry helpers on inputs small enough to work out by hand: directed lines, a
 * grid of point buckets, a sweep that hands out overlapping interval pairs one by one, and a
 * sorter that ranks keys and drops repeats. The grid and sorter tests also read public fields
 * directly, which ties them to the internal layout.
 */
#include "geometry/cell_grid2.h"
#include "geometry/interval_sweep.h"
#include "geometry/line2.h"
#include "geometry/unique_sorter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

TEST(Line2, DistanceAndParameters)
{
    Line2 degenerate = Line2::fromPoints(Vec2(2, 3), Vec2(2, 3));
    // Coinciding points give no direction, so the normal falls back to (1, 0): c = -(1*2 + 0*3) =
    // -2, and (5, 9) lies at 5 - 2 = 3.
    EXPECT_EQ(degenerate.normal, Vec2(1, 0));
    EXPECT_EQ(degenerate.c, -2.0);
    EXPECT_EQ(degenerate.signedDistance(Vec2(5, 9)), 3.0);
    EXPECT_EQ(degenerate.parameterOf(Vec2(5, 9)), 0.0);
    // A short edge keeps its own normal: its distances are measured across it.
    Line2 shortEdge = Line2::fromPoints(Vec2(2, 3), Vec2(2.002, 3));
    EXPECT_EQ(shortEdge.normal, Vec2(0, 1));
    EXPECT_NEAR(shortEdge.signedDistance(Vec2(2.001, 3.0005)), 0.0005, 1e-15);

    Line2 l = Line2::fromPoints(Vec2(1, 1), Vec2(3, 1));
    EXPECT_EQ(l.signedDistance(Vec2(0, 4)), 3.0);  // left of travel is positive
    EXPECT_EQ(l.isOnLeft(Vec2(7, 1)), 1);
    EXPECT_EQ(l.isOnLeft(Vec2(7, 0.5)), 0);
    // The point is projected onto the line, so its height drops out: (2 - 1) * 2 / 4 = 0.5.
    EXPECT_EQ(l.parameterOf(Vec2(2, 9)), 0.5);
    EXPECT_EQ(l.pointAt(1.5), Vec2(4, 1));
    EXPECT_EQ(l.lengthSquared(), 4.0);
    Line2 up = l.offsetBy(2);
    EXPECT_EQ(up.origin, Vec2(1, 3));
    EXPECT_EQ(up.signedDistance(Vec2(0, 3)), 0.0);
}

TEST(Line2, Intersections)
{
    struct Case {
        Vec2 a0, a1, b0, b1;
        int hit;
        double t;
    };
    // t runs along the first segment, so a hit at (1, 0) on one of length 2 gives 0.5. In the last
    // row the infinite lines do cross, but b starts at y = 0.5, so its own ends count too.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 1, 0.5},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, 1, 1.0},  // touching ends count
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0},    // parallel
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, 0, 0},   // crossing beyond this segment
        {{0, 0}, {1, 0}, {0.5, 0.5}, {0.5, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        double t = -1;
        Line2 a = Line2::fromPoints(c.a0, c.a1), b = Line2::fromPoints(c.b0, c.b1);
        EXPECT_EQ(a.segmentIntersect(b, &t), c.hit) << c.b0.x;
        if (c.hit) {
            EXPECT_DOUBLE_EQ(t, c.t);
        }
    }
    Vec2 x;
    EXPECT_EQ(Line2::fromPoints(Vec2(0, 0), Vec2(1, 0)).intersectLine(Line2::fromPoints(Vec2(0, 1), Vec2(1, 1)), &x), 0);
    ASSERT_EQ(Line2::fromPoints(Vec2(0, 0), Vec2(1, 1)).intersectLine(Line2::fromPoints(Vec2(0, 2), Vec2(2, 0)), &x), 1);
    EXPECT_DOUBLE_EQ(x.x, 1.0);
    EXPECT_DOUBLE_EQ(x.y, 1.0);
}

TEST(CellGrid2, BuildAndQuery)
{
    CellGrid2 never;
    GrowArray<int32_t> out;
    out.append(7);
    // The 7 put in beforehand shows that an unbuilt grid still empties the output when it returns
    // -1.
    EXPECT_EQ(never.query(0, 1, 0, 1, out), -1);
    EXPECT_EQ(out.count, 0);

    GrowArray<Vec2> same;
    for (int i = 0; i < 3; ++i)
        same.append(Vec2(4, 4));
    CellGrid2 g;
    g.build(same, 50, 50);
    EXPECT_EQ(g.cells[0].count, 3);
    EXPECT_EQ(g.query(-100, 100, -100, 100, out), 0);
    EXPECT_EQ(out.count, 3);

    GrowArray<Vec2> row;
    row.append(Vec2(0, 0));
    row.append(Vec2(1, 0));
    row.append(Vec2(0.5, 0));
    row.append(Vec2(NAN, 0));  // lands somewhere, never converts a NaN
    g.build(row, 50, 0);
    EXPECT_EQ(g.ny, 1);
    EXPECT_EQ(g.cells[49].count, 1);  // x = 1 in the last column
    g.query(0.99, 5, 0, 0, out);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out[0], 1);
    g.query(0.4, 0.6, -1, 1, out);  // whole cells: column 24 holds 0.5
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out[0], 2);

    CellGrid2 copy = g;
    // Rebuilding g must leave the copy answering from the row points, so the two cannot share cell
    // storage.
    g.build(same, 2, 2);
    copy.query(0.99, 5, 0, 0, out);
    EXPECT_EQ(out.count, 1);
}

TEST(IntervalSweep, ReportsEachOverlapOnce)
{
    auto pairs = [](const std::vector<Interval>& list) {
        GrowArray<Interval> a;
        for (const Interval& i : list)
            a.append(i);
        IntervalSweep sweep(a);
        std::vector<std::pair<int, int>> found;
        int32_t x, y;
        while (sweep.nextOverlap(&x, &y))
            found.emplace_back(x, y);
        EXPECT_EQ(sweep.nextOverlap(&x, &y), 0);
        return found;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pairs({{0, 1}, {1, 2}, {3, 4}}), (P{{0, 1}}));
    // The lower start comes first in a pair, hence (1, 0) for [0, 10] and [5, 9]. The default
    // interval and the one with a NaN end, indices 2 and 4, pair with nothing.
    EXPECT_EQ(pairs({{5, 9}, {0, 10}, Interval(), {6, 6}, {NAN, 1}}), (P{{1, 0}, {1, 3}, {0, 3}}));

    // Against all pairs on random intervals.
    std::vector<Interval> list;
    unsigned r = 7;
    for (int i = 0; i < 200; ++i) {
        r = r * 1103515245u + 12345u;
        double lo = (r >> 8) % 1000;
        list.push_back(Interval(lo, lo + (r >> 20) % 40));
    }
    size_t expected = 0;
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            expected += list[i].lo <= list[j].hi && list[j].lo <= list[i].hi;
    P found = pairs(list);
    EXPECT_EQ(found.size(), expected);
    for (auto& p : found)
        EXPECT_LE(list[p.first].lo, list[p.second].lo);
}

TEST(UniqueSorter, DistinctCornerKeys)
{
    CornerKey keys[] = {{1, -1, -1}, {0, 2, 2}, {1, -1, -1}, {0, 2, 1}};
    GrowArray<const SortKey*> list;
    // The loop variable must be a reference: the list keeps addresses, and distinct[0] is compared
    // with &keys[3] below.
    for (const CornerKey& k : keys)
        list.append(&k);
    UniqueSorter sorter(list);
    ASSERT_EQ(sorter.distinct.count, 3);
    EXPECT_EQ(sorter.distinct[0], &keys[3]);
    // map takes an input index to its rank in distinct: {0, 2, 1} is 0, {0, 2, 2} is 1, and both
    // copies of {1, -1, -1} share 2.
    EXPECT_EQ(sorter.map[0], 2);
    EXPECT_EQ(sorter.map[1], 1);
    EXPECT_EQ(sorter.map[2], 2);
    EXPECT_EQ(sorter.map[3], 0);
    EXPECT_EQ(keys[0].compare(keys[1]), 1);
    EXPECT_EQ(keys[0].compare(keys[2]), 0);

    // Braces keep this an object; with parentheses it would parse as a function declaration.
    UniqueSorter empty{GrowArray<const SortKey*>()};
    EXPECT_EQ(empty.distinct.count, 0);
    EXPECT_EQ(empty.map.count, 0);
}
