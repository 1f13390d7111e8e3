// The tile renderer's set-up: settings it refuses, the tile layout, the
// progress lines, which objects and polygons it gathers, near clipping and
// binning.

#include "render/software/tile_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/engine_errors.h"
#include "tests/render/tile_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace tile_fixtures;

namespace {

// A null camera leaves the renderer to use the scene's own. The constructor prints progress lines,
// so construction runs inside quietly(), and the pointer is declared outside the lambda so that
// the renderer outlives the capture. The renderer refers to s.scene, so the TileScene must stay
// alive while the result is in use.
std::unique_ptr<TileRenderer> makeRenderer(TileScene& s, const TileSettings& settings, bool shadowPass = false,
                                           CameraBase* camera = nullptr)
{
    std::unique_ptr<TileRenderer> r;
    quietly([&] { r.reset(new TileRenderer(&s.scene, settings, camera, shadowPass)); });
    return r;
}

// Every binned triangle of every tile.
std::vector<BinnedTriangle> allBinned(const TileRenderer& r)
{
    // Walks allTileCount(), the whole layout, rather than tileCount(), which counts only the tiles
    // that triangles reach. A triangle lying over several tiles can come back once for each, so
    // tests take the number of triangles from triangleCount() and use this list to look at single
    // entries.
    std::vector<BinnedTriangle> out;
    for (int32_t i = 0; i < r.allTileCount(); ++i)
        for (const BinnedTriangle& t : r.tileAt(i)->triangles)
            out.push_back(t);
    return out;
}

}  // namespace

TEST(TileRendererSetup, TileLayout)
{
    struct Case {
        double width, height;
        int32_t grid, tileArea;
        // side, lastWidth and lastHeight are in subpixels; across and down count tiles.
        int32_t side, across, down, lastWidth, lastHeight;
    };
    // The side is the root of the tile area times the grid. For 640 x 480 at grid 3 and area 10000
    // it is 100 * 3 = 300 subpixels. The picture is 1920 x 1440 subpixels, so 7 columns and 5 rows
    // are needed, and the last tile keeps 1920 - 6 * 300 = 120 by 1440 - 4 * 300 = 240. In the 50
    // x 50 row the side stays 500 although the only tile is cut to 250.
    const Case cases[] = {
        {640, 480, 3, 10000, 300, 7, 5, 120, 240},
        {640, 480, 1, 10000, 100, 7, 5, 40, 80},
        {10, 4, 2, 1, 2, 10, 4, 2, 2},      // tile area 1: one pixel a tile
        {10.5, 4, 2, 1, 2, 11, 4, 1, 2},    // the half pixel makes a tile one subpixel wide
        {50, 50, 5, 10000, 500, 1, 1, 250, 250},
    };
    for (const Case& k : cases) {
        TileScene s(k.width, k.height);
        auto r = makeRenderer(s, s.settings(k.grid, k.tileArea));
        const std::string what = std::to_string(k.width) + " x " + std::to_string(k.height);
        EXPECT_EQ(int32_t(k.grid * k.width), r->widthInSubpixels()) << what;
        EXPECT_EQ(int32_t(k.grid * k.height), r->heightInSubpixels()) << what;
        EXPECT_EQ(k.side, r->tileSide()) << what;
        ASSERT_EQ(k.across * k.down, r->allTileCount()) << what;
        // Column by column: the last tile is the last column's last row.
        const VisibilityTile* first = r->tileAt(0);
        const VisibilityTile* last = r->tileAt(r->allTileCount() - 1);
        EXPECT_EQ(0, first->x0);
        EXPECT_EQ(0, first->y0);
        // x1 and y1 are inclusive, hence the + 1.
        EXPECT_EQ(k.lastWidth, last->x1 - last->x0 + 1) << what;
        EXPECT_EQ(k.lastHeight, last->y1 - last->y0 + 1) << what;
        // Tile 1 lies above tile 0 only when a column has more than one row; the 50 x 50 layout
        // has no tile 1 to ask for.
        if (k.down > 1) {
            EXPECT_EQ(k.side, r->tileAt(1)->y0) << what;
        }
        EXPECT_EQ(0, r->tileCount()) << what;  // an empty scene lists no tile
    }
}

TEST(TileRendererSetup, ProgressLines)
{
    TileScene s(640, 480);
    // At grid 3 the rectangle covers subpixels 30 to 450 across and 30 to 270 up. With a side of
    // 300 that reaches columns 0 and 1 of row 0, which gives the two listed tiles out of 35.
    s.addRectangle("a", 10, 10, 150, 90);
    captureDiagnostics();
    {
        // The inner block destroys the renderer before the captured text is compared, so anything
        // printed on destruction would show up in the comparison as well.
        TileRenderer r(&s.scene, s.settings(3), nullptr, false);
        ASSERT_EQ(2, r.tileCount());
        r.tile(0);
        r.releaseTile(0);
        r.tile(1);
    }
    EXPECT_EQ("creating visibility tiles...\n"
              "Maximum Tile Area set to 10000 subpixels.\n"
              "Screen tiled to 35 sections.\n"
              "Scene contains 2 triangles.\n"
              "setup done...\n"
              "getting tile 0\n"
              "getting tile 1\n",
              capturedDiagnostics());
}

TEST(TileRendererSetup, RefusesSettingsItCannotRender)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double width, height;
        int32_t grid, tileArea;
        int want;
    };
    // Each refused row breaks one limit. 1e9 pixels at grid 3 make 3e9 subpixels, above the 32-bit
    // maximum of 2147483647. 60000 x 60000 one-pixel tiles are 3.6e9 tiles. An area of 2000000000
    // at grid 2 gives a side of about 89442, whose square is about 8e9 subpixels. NaN needs its
    // own row because ordered comparisons with it are false, so a plain "less than one" test would
    // let it through.
    const Case cases[] = {
        {"grid 0", 64, 48, 0, 10000, TileRenderer::kBadGrid},
        {"grid 6", 64, 48, 6, 10000, TileRenderer::kBadGrid},
        {"tile area 0", 64, 48, 3, 0, TileRenderer::kBadTileArea},
        {"negative tile area", 64, 48, 3, -5, TileRenderer::kBadTileArea},
        {"under a pixel wide", 0.5, 48, 3, 10000, TileRenderer::kBadSize},
        {"no height", 64, 0, 3, 10000, TileRenderer::kBadSize},
        {"width not a number", nan, 48, 3, 10000, TileRenderer::kBadSize},
        {"beyond 32-bit subpixels", 1e9, 48, 3, 10000, TileRenderer::kBadSize},
        {"infinite", HUGE_VAL, 48, 3, 10000, TileRenderer::kBadSize},
        {"2^31 tiles", 60000, 60000, 1, 1, TileRenderer::kBadTileArea},
        {"a tile beyond 2^31 subpixels", 60000, 60000, 2, 2000000000, TileRenderer::kBadTileArea},
        {"fine", 64, 48, 5, 1, TileRenderer::kSettingsOk},
    };
    TileScene s(64, 48);
    for (const Case& k : cases) {
        TileSettings settings = s.settings(k.grid, k.tileArea);
        // The size is overwritten here rather than passed to TileScene, so the scene and its
        // camera stay valid and only the settings can cause the refusal.
        settings.width = k.width;
        settings.height = k.height;
        EXPECT_EQ(k.want, TileRenderer::check(&s.scene, settings, nullptr)) << k.what;
        // check() reports the reason as a code, while the constructor must throw for the same
        // settings. The accepted row is only checked, not constructed.
        if (k.want != TileRenderer::kSettingsOk) {
            EXPECT_THROW(TileRenderer(&s.scene, settings, nullptr, false), eBaseError) << k.what;
        }
    }

    // A camera passed explicitly makes up for a scene that has none, even when it belongs to
    // another scene. A null scene is reported as kNoCamera whether or not a camera is given.
    SceneX noCamera;
    EXPECT_EQ(TileRenderer::kNoCamera, TileRenderer::check(&noCamera, s.settings(3), nullptr));
    EXPECT_EQ(TileRenderer::kSettingsOk, TileRenderer::check(&noCamera, s.settings(3), s.camera));
    EXPECT_EQ(TileRenderer::kNoCamera, TileRenderer::check(nullptr, s.settings(3), s.camera));
}

TEST(TileRendererSetup, BinningFindsTheTilesThatAScanOfAllTilesFinds)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> at(-400, 2400);
    // 1920 is not a multiple of 300: the seventh tile holds only 1800 to 1919. A range starting at
    // 1950 must therefore find no tile, although 1950 / 300 is 6.
    const int32_t side = 300, extent = 1920, tiles = 7;
    for (int i = 0; i < 20000; ++i) {
        // The remainder keeps its sign, so end lies between start - 402 and start + 697. Reversed
        // ranges, ranges off either side and ranges over several tiles all occur.
        int32_t start = at(random), end = start + at(random) % 700 - 2;
        if (i % 5 == 0)
            end = start - 1;  // a range that covers no sample
        // tileRange() has to write both values even when it finds nothing: an empty result is
        // first > last, and leaving 0 and 0 would name tile 0.
        int32_t first = 0, last = 0;
        TileRenderer::tileRange(start, end, side, tiles, extent, &first, &last);
        std::vector<int32_t> want, got;
        // The expected list uses a plain overlap test with inclusive ends. A reversed range still
        // names a tile that holds both of its ends: 310 ... 309 gives tile 1, whereas 300 ... 299
        // falls between tiles 0 and 1 and gives none.
        for (int32_t t = 0; t < tiles; ++t) {
            const int32_t t0 = t * side, t1 = std::min(t0 + side - 1, extent - 1);
            if (end >= t0 && start <= t1)
                want.push_back(t);
        }
        for (int32_t t = first; t <= last; ++t)
            got.push_back(t);
        ASSERT_EQ(want, got) << start << " ... " << end;
    }
}

TEST(TileRendererGather, ObjectsThatContribute)
{
    TileScene s(64, 48);
    ObjectP* shown = s.addRectangle("shown", 2, 2, 10, 10);
    ObjectP* faded = s.addRectangle("faded", 12, 2, 20, 10);
    ObjectP* hidden = s.addRectangle("hidden", 22, 2, 30, 10);
    ObjectP* off = s.addRectangle("off", 32, 2, 40, 10);
    faded->opacity = 0.5;
    hidden->opacity = 0.0;
    off->setFlags(true, TransformNode::kDisabled);
    {
        auto r = makeRenderer(s, s.settings(2));
        // Each rectangle is a fan of two triangles, so the two objects that contribute give four.
        EXPECT_EQ(4, r->triangleCount());
        for (const BinnedTriangle& t : allBinned(*r)) {
            EXPECT_TRUE(t.object == shown || t.object == faded);
            // The mask keeps kOpaque, which is 1, and the bit of value 4. Half opacity adds the
            // second bit without clearing the first, hence 5 for faded.
            EXPECT_EQ(t.object == faded ? 5 : 1, t.flags & 5);
            EXPECT_EQ(t.object == shown ? 0 : 1, t.objectIndex);
        }
    }
    // Only the first selected object when asked for the selection.
    TileSettings selectedOnly = s.settings(2);
    selectedOnly.selectedOnly = 1;
    // With nothing selected, asking for the selection gathers nothing instead of falling back to
    // the whole scene.
    EXPECT_EQ(0, makeRenderer(s, selectedOnly)->triangleCount());
    // faded is selected before shown, although shown was added to the scene first. The two
    // triangles must therefore follow the order of selection, not that of the scene.
    s.scene.select(faded);
    s.scene.addToSelection(shown);
    auto r = makeRenderer(s, selectedOnly);
    EXPECT_EQ(2, r->triangleCount());
    for (const BinnedTriangle& t : allBinned(*r))
        EXPECT_EQ(faded, t.object);
}

TEST(TileRendererGather, CullingSkipsAndMaterialsDecideOpacity)
{
    TileScene s(64, 48);
    // Facing the camera, then turned away; the second starts with a repeated vertex.
    ObjectP* o = s.addObject("o", {{Vec3(2, 2, 0), Vec3(10, 2, 0), Vec3(10, 10, 0)},
                                   {Vec3(12, 2, 0), Vec3(12, 2, 0), Vec3(20, 10, 0), Vec3(20, 2, 0)}});
    PolyMesh& m = o->storedMesh();
    // The repeated corner becomes one vertex: the culling plane must skip it.
    m.polygonRecord(1).vertexIndices[1] = 3;
    struct Case {
        uint8_t cullFront, cullBack;
        bool shadowPass;
        int triangles;
    };
    // The first polygon is one triangle and the second adds one more, because the flat half of its
    // fan is dropped. Hiding front or back faces removes one polygon each, and hiding both leaves
    // nothing, in the shadow pass too.
    const Case cases[] = {
        {0, 0, false, 2}, {1, 0, false, 1}, {0, 1, false, 1}, {1, 1, false, 0}, {1, 1, true, 0},
    };
    for (const Case& k : cases) {
        o->hideFrontFaces = k.cullFront;
        o->hideBackFaces = k.cullBack;
        auto r = makeRenderer(s, s.settings(1), k.shadowPass);
        // The repeated corner makes the second polygon's first fan triangle flat.
        EXPECT_EQ(k.triangles, r->triangleCount()) << int(k.cullFront) << int(k.cullBack) << k.shadowPass;
    }
    // Culling is switched off again so that the rows below depend on the material and the pass
    // alone.
    o->hideFrontFaces = o->hideBackFaces = 0;

    // Opaque only for a solid material; none in the shadow pass for MATTE.
    struct Look {
        const char* what;
        int32_t style;
        double transparency;
        int32_t occlusion;
        bool shadowPass;
        int opaque;  // -1: not gathered
    };
    // The opaque flag needs a solid style, zero transparency and occlusion switched on; losing any
    // one clears it, but the triangle is still gathered. MATTE counts as opaque in the normal pass
    // and is left out entirely in the shadow pass.
    const Look looks[] = {
        {"standard", STANDARD, 0.0, 1, false, 1},
        {"no occlusion", STANDARD, 0.0, 0, false, 0},
        {"transparent", STANDARD, 0.25, 1, false, 0},
        {"wireframe", WIREFRAME, 0.0, 1, false, 0},
        {"shadow catcher", SHADOW_CATCHER, 0.0, 1, false, 0},
        {"matte", MATTE, 0.0, 1, false, 1},
        {"matte in the shadow pass", MATTE, 0.0, 1, true, -1},
    };
    for (const Look& k : looks) {
        // The material is shared by all rows, so each row sets both style and transparency and
        // nothing carries over from the row before.
        s.defaultMaterial->style = k.style;
        s.defaultMaterial->setTransparency(k.transparency);
        TileSettings settings = s.settings(1);
        settings.occlusion = k.occlusion;
        auto r = makeRenderer(s, settings, k.shadowPass);
        const auto binned = allBinned(*r);
        if (k.opaque < 0) {
            EXPECT_TRUE(binned.empty()) << k.what;
            continue;
        }
        ASSERT_FALSE(binned.empty()) << k.what;
        EXPECT_EQ(k.opaque, binned[0].flags & BinnedTriangle::kOpaque) << k.what;
        // The object was given no material of its own, so its triangles must carry the scene's
        // default one.
        EXPECT_EQ(s.defaultMaterial, binned[0].material) << k.what;
    }
}

TEST(TileRendererGather, BadVerticesAreSkippedAndFarOnesClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TileScene s(64, 48);
    s.addObject("bad", {{Vec3(nan, 2, 0), Vec3(10, 2, 0), Vec3(10, 10, 0)},
                        {Vec3(HUGE_VAL, 2, 0), Vec3(10, 2, 0), Vec3(10, 10, 0)},
                        {Vec3(1, 1, 0), Vec3(5, 5, 0), Vec3(9, 9, 0)},  // no area
                        {Vec3(-1e15, -1e15, 0), Vec3(1e15, -1e15, 0), Vec3(0, 1e15, 0)},
                        {Vec3(-1e300, -1e300, 0), Vec3(1e300, -1e300, 0), Vec3(0, 1e300, 0)}});
    // Area 100 at grid 2 gives a side of 20 subpixels, so the 128 x 96 picture has 7 x 5 = 35
    // tiles for the far triangle to reach.
    auto r = makeRenderer(s, s.settings(2, 100));
    EXPECT_EQ(1, r->triangleCount());
    EXPECT_EQ(r->allTileCount(), r->tileCount());  // the far one reaches every tile; the farthest has no finite area
    // Nothing is compared here; each tile only has to be built and released without failing on the
    // clamped coordinates.
    quietly([&] {
        for (int32_t i = 0; i < r->tileCount(); ++i) {
            r->tile(i);
            r->releaseTile(i);
        }
    });
}

TEST(TileRendererClip, NearClippingCutsTrianglesAndKeepsTheirPlanes)
{
    // Perspective camera 100 up the z axis, near clip 1: depth 100 - z.
    TileScene s(64, 48, false);
    struct Case {
        const char* what;
        double z0, z1, z2;
        int binned;
    };
    // A corner at z 99.5 has depth 0.5, nearer than the near clip at 1. Cutting off one corner
    // leaves four sides, which become two triangles; cutting off two leaves a single smaller
    // triangle.
    const Case cases[] = {
        {"in front", 0, 0, 0, 1},
        {"all nearer than the near clip", 99.5, 99.6, 99.7, 0},
        {"one corner nearer", 99.5, 0, 0, 2},
        {"two corners nearer", 99.5, 99.5, 0, 1},
        {"behind the camera", 150, 150, 150, 0},
    };
    for (const Case& k : cases) {
        TileScene t(64, 48, false);
        t.addObject("o", {{Vec3(-10, -10, k.z0), Vec3(10, -10, k.z1), Vec3(0, 10, k.z2)}});
        auto r = makeRenderer(t, t.settings(2));
        EXPECT_EQ(k.binned, r->triangleCount()) << k.what;
        const auto binned = allBinned(*r);
        // Pieces of one triangle must share its depth and weight planes exactly, not just closely,
        // so the comparison has no tolerance. Planes worked out anew for each piece could differ
        // in the last digits. When everything is clipped the loop does not run, so binned[0] is
        // not touched.
        for (const BinnedTriangle& b : binned)
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(binned[0].depthPlane[i], b.depthPlane[i]) << k.what;
                EXPECT_EQ(binned[0].bary0[i], b.bary0[i]) << k.what;
                EXPECT_EQ(binned[0].bary1[i], b.bary1[i]) << k.what;
            }
    }
}

TEST(TileRendererClip, WeightsOfAClippedTriangleFindTheSeenPoint)
{
    // A long triangle from behind the camera far into the scene: the clipped
    // piece's groups, weighted by their u and v, must name the surface point
    // that projects onto the group's centroid.
    TileScene s(32, 24, false);
    // The depths are 100 - z, that is -20, 300 and 150. Only p0 is behind the camera, so the clip
    // leaves a four-sided piece and two triangles.
    const Vec3 p0(-30, -20, 120), p1(30, -20, -200), p2(0, 40, -50);
    s.addObject("o", {{p0, p1, p2}});
    auto r = makeRenderer(s, s.settings(2));
    ASSERT_EQ(2, r->triangleCount());
    const Matrix4 toCamera = r->objectToCamera(static_cast<ObjectBase*>(s.scene.object(0)));
    int checked = 0;
    quietly([&] {
        for (int32_t i = 0; i < r->tileCount(); ++i) {
            VisibilityTile* tile = r->tile(i);
            for (int32_t y = tile->firstRow; y <= tile->lastRow; ++y)
                for (int32_t x = tile->firstColumn; x <= tile->lastColumn; ++x) {
                    const FragmentGroup* g = tile->fragmentsAt(x, y);
                    // Only in a fully covered pixel is the group's centroid sure to be the pixel's
                    // centre, which is what the comparison below assumes.
                    if (!g || g->coverage < 1.0)
                        continue;
                    // u weighs p0, v weighs p1 and the remainder weighs p2, all against the
                    // unclipped corners. Weights relative to the clipped piece would give a
                    // different point.
                    const Vec3 world = p0 * g->u + p1 * g->v + p2 * (1.0 - g->u - g->v);
                    const Vec3 screen = r->projectPoint(toCamera.transformPoint(world));
                    // At grid 2 a pixel spans two subpixels, so pixel 5 runs from 10 to 12 and its
                    // centre is 5 * 2 + 1 = 11.
                    EXPECT_NEAR(x * 2 + 1.0, screen.x, 1e-6);
                    EXPECT_NEAR(y * 2 + 1.0, screen.y, 1e-6);
                    ++checked;
                }
        }
    });
    // Without this the test would pass even if no pixel were fully covered; the picture has 32 *
    // 24 = 768 pixels.
    EXPECT_GT(checked, 100);
}
