#include "geometry/poly_shape2.h"

#include "region_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(PolyShape2, AddLoopAndOrientation)
{
    PolyShape2 s = makeShape({rect(0, 0, 1, 1)});
    ASSERT_EQ(s.prec.count, 4);
    EXPECT_EQ(s.prec[3].next, 0);
    EXPECT_EQ(s.vertexNormals.count, 4);
    EXPECT_EQ(s.isLoopClockwise(0), 0);
    s.reverseLoop(2);
    EXPECT_EQ(s.isLoopClockwise(0), 1);
    EXPECT_EQ(s.prec[2].next, 1);

    GrowArray<Vec2> none;
    s.addLoop(none, none);
    EXPECT_EQ(s.prec.count, 4);
    // Missing normals read as zero, so the normals stay parallel to the vertices.
    GrowArray<Vec2> pts = toArray({{5, 5}, {6, 5}, {6, 6}});
    s.addLoop(pts, none);
    EXPECT_EQ(s.vertexNormals.count, 7);
    EXPECT_EQ(s.vertexNormals[6], Vec2(0, 0));

    PolyShape2 copy = s;
    copy.reverseLoop(4);
    EXPECT_EQ(s.isLoopClockwise(4), 0);
    EXPECT_EQ(copy.isLoopClockwise(4), 1);
    s.clear();
    EXPECT_EQ(s.prec.count, 0);
    EXPECT_EQ(s.vertices.count, 0);
}

TEST(PolyShape2, NestingDepths)
{
    struct Case {
        std::vector<Loop> loops;
        std::vector<int32_t> depths;
    };
    Loop cw = rect(1, 1, 2, 2);
    std::reverse(cw.begin(), cw.end());
    const Case cases[] = {
        {{rect(0, 0, 4, 4), rect(1, 1, 3, 3)}, {0, 1}},
        {{rect(0, 0, 6, 6), cw, rect(1, 1, 5, 5)}, {0, 2, 1}},  // innermost given clockwise
        {{rect(2, 2, 3, 3), rect(0, 0, 1, 1)}, {0, 0}},
        {{rect(0, 0, 4, 4), rect(1, 1, 2, 2), rect(2.5, 2.5, 3, 3)}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        PolyShape2 s = makeShape(c.loops);
        GrowArray<int32_t> starts, depths;
        EXPECT_EQ(s.orientLoops(starts, depths), 0);
        ASSERT_EQ(depths.count, int32_t(c.depths.size()));
        for (int32_t k = 0; k < depths.count; ++k) {
            EXPECT_EQ(depths[k], c.depths[k]) << k;
            EXPECT_EQ(s.isLoopClockwise(starts[k]), c.depths[k] % 2) << k;
        }
        PolyShape2 t = makeShape(c.loops);
        t.orientAllLoops();
        for (int32_t k = 0; k < starts.count; ++k)
            EXPECT_EQ(t.isLoopClockwise(starts[k]), c.depths[k] % 2);
    }
}

TEST(PolyShape2, OrientationOfOpenRunsAndDeletedEntries)
{
    PolyShape2 s = makeShape({rect(0, 0, 4, 4), rect(1, 1, 3, 3)});
    s.prec[7].next = -1;  // the hole is an open run 4 .. 7
    s.prec[1].vertexID = -1;
    s.prec[0].next = 2;
    GrowArray<int32_t> starts, depths;
    s.orientLoops(starts, depths);
    ASSERT_EQ(starts.count, 2);
    EXPECT_EQ(depths[1], 0);  // an open run, a triangle now: contains nothing
    s.reverseLoop(4);
    EXPECT_EQ(s.prec[4].next, -1);
    EXPECT_EQ(s.prec[7].next, 6);
}

TEST(PolyShape2, ContainmentAtVertexLevel)
{
    struct Case {
        Loop loop;
        Vec2 p;
        int inside;
    };
    const Case cases[] = {
        {{{0, 0}, {4, 2}, {0, 4}}, {1, 2}, 1},              // through (4, 2): one right crossing
        {{{0, 0}, {2, 0}, {4, 2}, {2, 4}, {0, 4}}, {1, 2}, 1},
        {{{0, 0}, {4, 0}, {2, 2}}, {1, 2}, 0},              // peak: no crossing
        {{{0, 4}, {2, 2}, {4, 4}}, {-1, 2}, 0},             // valley: two
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {0, 2}, 1},      // on the edge's x: left crossing
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {4, 2}, 0},
    };
    for (const Case& c : cases) {
        PolyShape2 s = makeShape({c.loop});
        int32_t v = s.vertices.append(c.p);
        EXPECT_EQ(s.loopContainsPoint(0, v), c.inside) << c.p.x << "," << c.p.y;
    }

    // An odd count cannot come from a closed loop: reported, and outside.
    PolyShape2 open = makeShape({rect(0, 0, 4, 4)});
    open.prec[3].next = -1;
    int32_t v = open.vertices.append(Vec2(1, 2));
    int got = -1;
    EXPECT_EQ(captured([&] { got = open.loopContainsPoint(0, v); }),
              "PolyShape2::loopContainsPoint exception:\nright_crossings 1 left_crossings 0\n");
    EXPECT_EQ(got, 0);
}

TEST(PolyShape2, RemoveDuplicateVertices)
{
    PolyShape2 s = makeShape({{{0, 0}, {1, 0}, {1.0005, 0}, {1, 1}}});
    EXPECT_EQ(captured([&] { s.removeDuplicateVertices(0.001, 1); }), "");
    EXPECT_EQ(s.prec[1].next, 2);
    EXPECT_EQ(captured([&] { s.removeDuplicateVertices(0.001, 0); }),
              "1 duplicate vertices.\n0 duplicate vertices.\n");
    EXPECT_EQ(s.prec[2].vertexID, -1);
    EXPECT_EQ(s.prec[1].next, 3);
    EXPECT_EQ(s.vertices.count, 4);  // the vertex array is left alone

    // A notch narrower than the distance closes into a spike out and back,
    // which goes as a whole.
    PolyShape2 notch = makeShape({{{0, 0}, {2, 0}, {2, 2}, {3, 3}, {2.0004, 2.0003}, {0, 2}}});
    EXPECT_EQ(captured([&] { notch.removeDuplicateVertices(0.001, 0); }),
              "2 duplicate vertices.\n0 duplicate vertices.\n");
    EXPECT_EQ(liveLoops(notch), (std::vector<Loop>{rect(0, 0, 2, 2)}));

    PolyShape2 two = makeShape({{{0, 0}, {0, 0}}});
    captured([&] { two.removeDuplicateVertices(0.001, 0); });
    EXPECT_EQ(two.prec[0].vertexID, -1);
    EXPECT_EQ(two.prec[1].vertexID, -1);
}

TEST(LoopPointLists, CollectAndRebuild)
{
    PolyShape2 s = makeShape({rect(0, 0, 2, 2), {{5, 5}, {6, 5}, {6, 6}}});
    s.prec[5].vertexID = -1;  // the triangle loop now meets a deleted entry
    LoopPointLists lists(s);
    ASSERT_EQ(lists.lists.count, 1);
    EXPECT_EQ(lists.lists[0]->count, 4);
    lists.rebuildShape(s);
    EXPECT_EQ(s.prec.count, 4);
    // Corner normals point out of a counter-clockwise loop.
    const double r = 1 / std::sqrt(2.0);
    EXPECT_NEAR(s.vertexNormals[0].x, -r, 1e-12);
    EXPECT_NEAR(s.vertexNormals[0].y, -r, 1e-12);
    EXPECT_NEAR(s.vertexNormals[2].x, r, 1e-12);

    GrowArray<Vec2> pts = toArray({{0, 0}, {0, 0}, {1, 0}}), n;
    cornerNormals(pts, n);
    EXPECT_EQ(n[1], Vec2(0, -1));  // a zero edge stays unscaled and adds nothing
}
