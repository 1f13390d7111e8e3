// Line-style edges: the thick segment's coverage, and WIREFRAME and
// HIDDENLINE materials drawn by the tiles along polygon and smoothing-group
// outlines, with the silhouette thickened inwards.

#include "render/software/line_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/render/tile_fixtures.h"

using namespace tile_fixtures;

namespace {

// Renders the scene's only tile at the grid and answers the id lists.
struct Rendered {
    std::unique_ptr<TileRenderer> renderer;
    VisibilityTile* tile = nullptr;

    Rendered(TileScene& s, int32_t grid)
    {
        quietly([&] {
            renderer.reset(new TileRenderer(&s.scene, s.settings(grid, 1000000), nullptr, false));
            tile = renderer->tile(0);
        });
    }
    std::vector<int32_t> ids(int32_t c, int32_t r) const { return listIds(tile->cellAt(c, r)); }
};

// Distance from a point to the segment a-b.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

}  // namespace

TEST(LineEdge, CoverageOfOneThickSegment)
{
    LineEdge e;
    e.set(Vec3(2, 2, 0), Vec3(12, 2, 0), 1.5);
    EXPECT_EQ(10.0, e.length);
    EXPECT_EQ(1.0, e.ux);
    EXPECT_EQ(1.0, e.ny);
    struct Case {
        double x, y;
        bool covered;
    };
    const Case cases[] = {
        {7, 2, true},       {7, 3.5, true},     {7, 3.6, false},  {7, 0.5, true},  {7, 0.4, false},
        {0.5, 2, true},     {0.4, 2, false},    // the cap at the start is a half disc of radius 1.5
        {1, 3, true},       {0.6, 3, false},    // 1.41 and 1.72 from the start
        {13, 3, true},      {13.2, 3.1, false},  // the end cap
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.covered, e.covers(k.x, k.y)) << k.x << ", " << k.y;

    LineEdge dot;
    dot.set(Vec3(5, 5, 0), Vec3(5, 5, 3), 2.0);
    EXPECT_EQ(0.0, dot.length);
    EXPECT_FALSE(dot.covers(5, 5));

    const Vec2 near[] = {Vec2(3, 3), Vec2(4, 9), Vec2(20, 9)};
    const Vec2 below[] = {Vec2(3, -1), Vec2(9, -3)};
    const Vec2 pastEnd[] = {Vec2(14, 0), Vec2(30, 9)};
    EXPECT_FALSE(e.missesPolygon(3, near));
    EXPECT_TRUE(e.missesPolygon(2, below));
    EXPECT_TRUE(e.missesPolygon(2, pastEnd));
    EXPECT_TRUE(e.missesPolygon(0, nullptr));
}

TEST(LineEdgeDrawing, WireframeQuadDrawsItsBorderAndNotItsDiagonal)
{
    TileScene s(16, 12);
    s.defaultMaterial->style = WIREFRAME;
    s.defaultMaterial->setLineWidth(1.0);
    s.defaultMaterial->setThickenSilhouette(0);
    s.addRectangle("quad", 2, 2, 10, 8);
    Rendered r(s, 3);  // half width 1.5 subpixels; the quad spans 6 ... 30 by 6 ... 24
    const double border[4][4] = {{6, 6, 30, 6}, {30, 6, 30, 24}, {30, 24, 6, 24}, {6, 24, 6, 6}};
    int drawn = 0;
    for (int32_t row = 0; row < 36; ++row)
        for (int32_t col = 0; col < 48; ++col) {
            const double x = col + 0.5, y = row + 0.5;
            bool want = x > 6 && x <= 30 && y > 6 && y <= 24;
            double nearest = 1e9;
            for (const auto& b : border)
                nearest = std::min(nearest, segmentDistance(x, y, b[0], b[1], b[2], b[3]));
            want = want && nearest <= 1.5;
            EXPECT_EQ(want ? 1u : 0u, r.ids(col, row).size()) << col << ", " << row;
            drawn += want;
        }
    EXPECT_GT(drawn, 100);
}

TEST(LineEdgeDrawing, HiddenLineFacesHideWhatLiesBehind)
{
    for (uint8_t companion : {0, 1}) {
        TileScene s(16, 12);
        s.addRectangle("far", 0, 0, 16, 12, -5);
        auto* lines = new MaterialX(&s.scene, "lines");
        lines->style = HIDDENLINE;
        lines->setLineWidth(1.0);
        lines->setUseHiddenFillMaterial(companion);
        ObjectP* near = s.addRectangle("near", 2, 2, 10, 8);
        for (int32_t slot = 0; slot < ObjectP::kSlotCount; ++slot)
            near->setSlotMaterial(slot, "lines", 1);
        Rendered r(s, 1);
        // The far rectangle gives triangles 0 and 1, the near one 2 and 3.
        // On the border: the near line alone, opaque. Inside: the opaque fill
        // alone (sample (5.5, 5.5) lies in the second fan triangle). Outside:
        // the far rectangle.
        const std::vector<int32_t> onBorder = r.ids(2, 4), inside = r.ids(5, 5), outside = r.ids(12, 5);
        ASSERT_EQ(1u, onBorder.size()) << int(companion);
        EXPECT_GE(onBorder[0], 2) << int(companion);
        ASSERT_EQ(1u, inside.size()) << int(companion);
        EXPECT_EQ(companion ? -3 - 2 : -1, inside[0]) << int(companion);
        ASSERT_EQ(1u, outside.size());
        EXPECT_LT(outside[0], 2);
        EXPECT_GE(outside[0], 0);
    }
}

TEST(LineEdgeDrawing, SmoothingGroupsDrawOnlyTheirBorder)
{
    for (int32_t group : {-1, 4}) {
        TileScene s(16, 12);
        s.defaultMaterial->style = WIREFRAME;
        s.defaultMaterial->setLineWidth(1.0);
        s.defaultMaterial->setThickenSilhouette(0);
        auto* o = new ObjectP(&s.scene, "pair");
        PolyMesh& m = o->storedMesh();
        for (const Vec3& p : {Vec3(2, 2, 0), Vec3(6, 2, 0), Vec3(6, 8, 0), Vec3(2, 8, 0), Vec3(10, 2, 0),
                              Vec3(10, 8, 0)}) {
            m.addVertex(p);
        }
        const int32_t left[] = {0, 1, 2, 3}, right[] = {1, 4, 5, 2};
        m.addPolygon(0, 0, 4, left, 0, nullptr, 0, nullptr, group);
        m.addPolygon(0, 0, 4, right, 0, nullptr, 0, nullptr, group);
        Rendered r(s, 1);
        // The shared edge x = 6 runs through the middle of the pair.
        EXPECT_EQ(group < 0 ? 1u : 0u, r.ids(5, 5).size()) << group;
        EXPECT_EQ(group < 0 ? 1u : 0u, r.ids(6, 5).size()) << group;
        EXPECT_EQ(1u, r.ids(2, 5).size()) << group;  // the outer border stays
        EXPECT_EQ(1u, r.ids(9, 5).size()) << group;
        EXPECT_EQ(0u, r.ids(4, 5).size()) << group;
    }
}

TEST(LineEdgeDrawing, ThickenedSilhouetteFallsWhollyOnTheObject)
{
    for (uint8_t thicken : {0, 1}) {
        TileScene s(16, 12);
        s.defaultMaterial->style = WIREFRAME;
        s.defaultMaterial->setLineWidth(2.0);
        s.defaultMaterial->setThickenSilhouette(thicken);
        s.addRectangle("quad", 2, 2, 10, 8);
        Rendered r(s, 2);  // half width 2; the left edge at x = 4 subpixels
        // Row 10: covered columns inside the quad, counting from its left edge.
        int32_t last = -1;
        for (int32_t col = 4; col < 12; ++col)
            if (!r.ids(col, 10).empty())
                last = col;
        // Centred, the line reaches 2 subpixels in; shifted inwards, 4.
        EXPECT_EQ(thicken ? 7 : 5, last) << int(thicken);
    }
}
