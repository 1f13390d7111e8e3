// Visibility tiles: which subpixel samples a triangle covers, how fragments
// stack in a subpixel's list, and how a pixel's lists fold into groups.
// Triangles are placed straight in subpixels on the tiles of a renderer
// over an empty scene with a flat camera.

#include "render/software/visibility_tile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tests/render/tile_fixtures.h"

using namespace tile_fixtures;

namespace {

// One rendered tile covering the whole screen, with the given triangles.
class OneTile {
public:
    OneTile(int32_t pixels, int32_t grid, const std::vector<BinnedTriangle>& list, double farClip = 10000.0)
        : scene(pixels, pixels)
    {
        scene.camera->setClip(1.0, farClip);
        quietly([&] { renderer.reset(new TileRenderer(&scene.scene, scene.settings(grid, 1000000), nullptr, false)); });
        tile = renderer->tileAt(0);
        for (const BinnedTriangle& t : list)
            tile->triangles.append(t);
        tile->render();
    }
    TileScene scene;
    std::unique_ptr<TileRenderer> renderer;
    VisibilityTile* tile;
};

// Brute force: the sample centre lies strictly inside the triangle.
bool strictlyInside(const BinnedTriangle& t, double x, double y)
{
    double s = 0.0;
    int negative = 0, positive = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        s = (t.x[j] - t.x[i]) * (y - t.y[i]) - (t.y[j] - t.y[i]) * (x - t.x[i]);
        negative += s < 0;
        positive += s > 0;
    }
    return negative == 3 || positive == 3;
}

int countFragments(const VisibilityTile& tile)
{
    int n = 0;
    for (int32_t r = tile.y0; r <= tile.y1; ++r)
        for (int32_t c = tile.x0; c <= tile.x1; ++c)
            n += int(listIds(tile.cellAt(c, r)).size());
    return n;
}

}  // namespace

TEST(VisibilityTileRaster, RandomTrianglesCoverExactlyTheSampleCentresInside)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(-6.0, 70.0);
    std::vector<BinnedTriangle> list;
    for (int i = 0; i < 40; ++i)
        list.push_back(screenTriangle(Vec3(at(random), at(random), 0), Vec3(at(random), at(random), 0),
                                      Vec3(at(random), at(random), 0), 5.0 + i, 0));
    OneTile one(16, 4, list);  // 64 x 64 subpixels; every fragment transparent, so all stay
    for (int32_t r = 0; r < 64; ++r)
        for (int32_t c = 0; c < 64; ++c) {
            std::vector<int32_t> want;
            for (int i = 0; i < 40; ++i)
                if (strictlyInside(list[size_t(i)], c + 0.5, r + 0.5))
                    want.push_back(i);
            EXPECT_EQ(want, listIds(one.tile->cellAt(c, r))) << "subpixel " << c << ", " << r;
        }
}

TEST(VisibilityTileRaster, SamplesOnSharedEdgesBelongToOneTriangle)
{
    // A fan round the sample centre (8.5, 8.5) whose rim and spokes run
    // through sample centres: every covered sample is covered exactly once.
    const Vec3 centre(8.5, 8.5, 0);
    const Vec3 rim[] = {Vec3(2.5, 2.5, 0), Vec3(8.5, 1.5, 0), Vec3(14.5, 2.5, 0), Vec3(15.5, 8.5, 0),
                        Vec3(14.5, 14.5, 0), Vec3(8.5, 15.5, 0), Vec3(2.5, 14.5, 0), Vec3(1.5, 8.5, 0)};
    std::vector<BinnedTriangle> list;
    for (int i = 0; i < 8; ++i)
        list.push_back(screenTriangle(centre, rim[i], rim[(i + 1) % 8], 5.0, 0));
    OneTile one(6, 3, list);
    int covered = 0;
    for (int32_t r = 0; r < 18; ++r)
        for (int32_t c = 0; c < 18; ++c) {
            const size_t n = listIds(one.tile->cellAt(c, r)).size();
            EXPECT_LE(n, 1u) << "subpixel " << c << ", " << r;
            covered += int(n);
        }
    // The samples strictly inside the octagon plus half its boundary samples.
    EXPECT_GT(covered, 150);
    EXPECT_EQ(covered, countFragments(*one.tile));

    // The centre sample, where all eight meet, and the samples on a spoke.
    EXPECT_EQ(1u, listIds(one.tile->cellAt(8, 8)).size());
    EXPECT_EQ(1u, listIds(one.tile->cellAt(8, 4)).size());
    EXPECT_EQ(1u, listIds(one.tile->cellAt(5, 5)).size());
}

TEST(VisibilityTileRaster, TrianglesEndingShortOfTheFirstSampleCentreMissIt)
{
    struct Case {
        const char* what;
        Vec3 a, b, c;
    };
    const Case cases[] = {
        {"left of column 0's centre", Vec3(-3, 2, 0), Vec3(0.3, 2, 0), Vec3(-3, 9, 0)},
        {"below row 0's centre", Vec3(2, -3, 0), Vec3(9, -3, 0), Vec3(2, 0.3, 0)},
        {"starting exactly on it", Vec3(0.5, 0.5, 0), Vec3(4, 0, 0), Vec3(4, 1, 0)},
    };
    for (const Case& k : cases) {
        OneTile one(4, 2, {screenTriangle(k.a, k.b, k.c, 5.0)});
        EXPECT_TRUE(listIds(one.tile->cellAt(0, 0)).empty()) << k.what;
    }
    // Reaching just past the centre covers it; so does ending exactly on it
    // from the left, as the edge's other side starts after it.
    OneTile past(4, 2, {screenTriangle(Vec3(-3, -3, 0), Vec3(0.6, -3, 0), Vec3(0.6, 0.7, 0), 5.0)});
    EXPECT_EQ(1, countFragments(*past.tile));
    EXPECT_EQ(1u, listIds(past.tile->cellAt(0, 0)).size());
    OneTile ending(4, 2, {screenTriangle(Vec3(-3, 0, 0), Vec3(0.5, 0.5, 0), Vec3(-3, 1, 0), 5.0)});
    EXPECT_EQ(1u, listIds(ending.tile->cellAt(0, 0)).size());
}

TEST(VisibilityTileLists, InsertionKeepsDepthOrderAndTheOcclusionRules)
{
    struct Insert {
        int32_t id;
        double depth;
        uint8_t opaque, faded;
        int32_t object;
    };
    struct Case {
        const char* what;
        std::vector<Insert> inserts;
        std::vector<int32_t> want;
        double farClip = 10000.0;
    };
    const Case cases[] = {
        {"two opaque: the nearer stays", {{0, 5, 1, 0, 0}, {1, 3, 1, 0, 1}}, {1}},
        {"two opaque, nearer first", {{0, 3, 1, 0, 0}, {1, 5, 1, 0, 1}}, {0}},
        {"equal depth: the first stays", {{0, 4, 1, 0, 0}, {1, 4, 1, 0, 1}}, {0}},
        {"transparent in front of opaque", {{0, 5, 1, 0, 0}, {1, 3, 0, 0, 1}}, {1, 0}},
        {"transparent behind an opaque head", {{0, 3, 1, 0, 0}, {1, 5, 0, 0, 1}}, {0}},
        {"transparent ones sorted", {{0, 5, 0, 0, 0}, {1, 3, 0, 0, 1}, {2, 4, 0, 0, 2}}, {1, 2, 0}},
        {"opaque between transparent ones ends the list",
         {{0, 3, 0, 0, 0}, {1, 7, 0, 0, 1}, {2, 5, 1, 0, 2}},
         {0, 2}},
        {"behind an opaque second: dropped", {{0, 3, 0, 0, 0}, {1, 5, 1, 0, 1}, {2, 7, 0, 0, 2}}, {0, 1}},
        {"faded opaque in front of plain opaque", {{0, 5, 1, 0, 0}, {1, 3, 1, 1, 1}}, {1, 0}},
        {"faded object keeps its front-most surface",
         {{0, 5, 1, 0, 0}, {1, 4, 1, 1, 7}, {2, 3, 1, 1, 7}},
         {2, 0}},
        {"a deeper surface of the faded object goes",
         {{0, 9, 1, 0, 0}, {1, 3, 1, 1, 7}, {2, 6, 1, 1, 7}},
         {1, 0}},
        {"outside near and far", {{0, 0.5, 1, 0, 0}, {1, 20000, 1, 0, 1}, {2, 7, 0, 0, 2}}, {2}},
        {"no far clip: no test", {{0, 0.5, 0, 0, 0}, {1, 20000, 0, 0, 1}}, {0, 1}, 0.0},
    };
    for (const Case& k : cases) {
        OneTile one(2, 1, {}, k.farClip);
        VisibilityTile* tile = one.tile;
        for (const Insert& i : k.inserts)
            tile->insertFragment(1, 1, Fragment{i.id, 0.0f, i.depth, i.opaque, i.faded, i.object, nullptr});
        EXPECT_EQ(k.want, listIds(tile->cellAt(1, 1))) << k.what;
    }
}

TEST(VisibilityTileLists, SurfacesAtOneDepthButForRoundingShowTheFirst)
{
    // Two opaque triangles over the whole tile whose depths cross at
    // subpixel column 16, tilted against each other by a relative
    // separation at the tile's sides. Within a float's rounding of the depth
    // they lie at one depth and the first in the list shows everywhere;
    // farther apart, each shows where it is nearer.
    struct Case {
        const char* what;
        bool flat;
        double separation;
        bool tie;
    };
    const Case cases[] = {
        {"orthographic, 1e-8 apart", true, 1e-8, true},
        {"perspective, 1e-8 apart", false, 1e-8, true},
        {"orthographic, 1e-5 apart", true, 1e-5, false},
        {"perspective, 1e-5 apart", false, 1e-5, false},
    };
    const double depth = 100.0;
    for (const Case& k : cases) {
        // The plane's value a x + c at x: the depth, or its reciprocal.
        const double value = k.flat ? depth : 1.0 / depth;
        const double slope = k.separation * value / 16.0;
        std::vector<BinnedTriangle> list;
        for (double sign : {1.0, -1.0}) {
            BinnedTriangle t = screenTriangle(Vec3(-40, -40, 0), Vec3(120, -40, 0), Vec3(-40, 120, 0), 0.0, 1,
                                              int32_t(list.size()));
            t.depthPlane[0] = sign * slope;
            t.depthPlane[2] = value - sign * slope * 16.0;
            list.push_back(t);
        }
        for (bool swapped : {false, true}) {
            std::vector<BinnedTriangle> order = list;
            if (swapped)
                std::swap(order[0], order[1]);
            TileScene scene(16, 16, k.flat);
            scene.camera->setClip(1.0, 10000.0);
            std::unique_ptr<TileRenderer> renderer;
            quietly([&] { renderer.reset(new TileRenderer(&scene.scene, scene.settings(2, 1000000), nullptr, false)); });
            VisibilityTile* tile = renderer->tileAt(0);
            for (const BinnedTriangle& t : order)
                tile->triangles.append(t);
            tile->render();
            int shown[2] = {0, 0};
            for (int32_t r = 0; r < 32; ++r)
                for (int32_t c = 0; c < 32; ++c) {
                    const std::vector<int32_t> ids = listIds(tile->cellAt(c, r));
                    ASSERT_EQ(1u, ids.size()) << k.what;
                    ++shown[ids[0]];
                    if (!k.tie) {
                        // The triangle placed first is nearer left of the crossing.
                        const bool firstNearer = (order[0].depthPlane[0] > 0) == (k.flat == (c < 16));
                        EXPECT_EQ(firstNearer ? 0 : 1, ids[0]) << k.what << ", subpixel " << c << ", " << r;
                    }
                }
            if (k.tie) {
                EXPECT_EQ(32 * 32, shown[0]) << k.what << (swapped ? ", swapped" : "");
            }
        }
    }
}

TEST(VisibilityTileGroups, HalfAndHalfPixelGivesTwoLinkedGroups)
{
    // Grid 2: the left subpixel column of pixel (1, 1) lies in one triangle,
    // the right one in the other; they meet at x = 3.
    OneTile split(4, 2, {screenTriangle(Vec3(3, -40, 0), Vec3(3, 40, 0), Vec3(-40, 0, 0), 5.0),
                         screenTriangle(Vec3(3, -40, 0), Vec3(40, 0, 0), Vec3(3, 40, 0), 5.0)});
    const FragmentGroup* top = split.tile->fragmentsAt(1, 1);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(0, top->id);
    EXPECT_EQ(0.5, top->coverage);
    ASSERT_GE(top->next, 0);
    const FragmentGroup* next = split.tile->group(top->next);
    EXPECT_EQ(1, next->id);
    EXPECT_EQ(0.5, next->coverage);
    EXPECT_EQ(-1, top->behind);
    EXPECT_EQ(-1, next->behind);
    EXPECT_EQ(-1, next->next);
    // A pixel no triangle reaches has no group.
    OneTile corner(4, 2, {screenTriangle(Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 2, 0), 5.0)});
    EXPECT_EQ(nullptr, corner.tile->fragmentsAt(3, 3));
}

TEST(VisibilityTileGroups, WeightsAtTheCentroidAndCornersInterpolateTheCorners)
{
    // Corner 0 at (0, 0), 1 at (12, 0), 2 at (0, 12) subpixels; pixel (1, 1) at grid 3.
    OneTile one(4, 3, {screenTriangle(Vec3(0, 0, 0), Vec3(12, 0, 0), Vec3(0, 12, 0), 5.0)});
    const FragmentGroup* g = one.tile->fragmentsAt(1, 1);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1.0, g->coverage);
    // At (x, y) the weight of corner 1 is x / 12, of corner 2 y / 12.
    EXPECT_NEAR(1.0 - 4.5 / 12 - 4.5 / 12, g->u, 1e-12);
    EXPECT_NEAR(4.5 / 12, g->v, 1e-12);
    const double corners[4][2] = {{3, 3}, {3, 6}, {6, 6}, {6, 3}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(1.0 - (corners[c][0] + corners[c][1]) / 12, g->cornerU[c], 1e-12) << c;
        EXPECT_NEAR(corners[c][0] / 12, g->cornerV[c], 1e-12) << c;
    }
}

TEST(VisibilityTileGroups, TransparentLayersNestBehindAndLongListsAreCutAt257)
{
    OneTile one(1, 1, {});
    for (int i = 0; i < 300; ++i)
        one.tile->insertFragment(0, 0, Fragment{0, 0.0f, 2.0 + i, 0, 0, i, nullptr});
    const FragmentGroup* g = one.tile->fragmentsAt(0, 0);
    int depth = 0;
    for (; g; g = one.tile->group(g->behind))
        ++depth;
    EXPECT_EQ(257, depth);
    EXPECT_EQ(257u, listIds(one.tile->cellAt(0, 0)).size());  // the cut stays
}
