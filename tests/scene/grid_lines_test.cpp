#include "scene/grid_lines.h"

#include "scene/material.h"
#include "scene/scene_x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A grid-line material of the scene with both families shown, square texture space.
MaterialX& pattern(SceneX& scene, int layout, double spacing0, double spacing1, double width, double width2)
{
    MaterialX& m = *new MaterialX(&scene, "lines");
    MaterialShadingBlock& b = m.shading;
    b.lineLayout = layout;
    b.lineSpacing[0] = spacing0;
    b.lineSpacing[1] = spacing1;
    b.lineFrequency[0] = 1.0 / spacing0;
    b.lineFrequency[1] = 1.0 / spacing1;
    b.mapAspect = b.inverseMapAspect = 1.0;
    b.showULines = b.showVLines = 1;
    m.setLineWidth(width);
    m.setLineWidth2(width2);
    return m;
}

// Coverage over a footprint of side 2e centred on (s, t).
LineCoverage at(const MaterialX& m, double s, double t, double e = 1e-5)
{
    return gridLineCoverage(m, s - e, t - e, s + e, t + e);
}

void expectColor(const ColorRGBA& got, double r, double g, double b, double a, const char* what)
{
    EXPECT_NEAR(got.r, r, 1e-5) << what;
    EXPECT_NEAR(got.g, g, 1e-5) << what;
    EXPECT_NEAR(got.b, b, 1e-5) << what;
    EXPECT_NEAR(got.a, a, 1e-5) << what;
}

}  // namespace

TEST(GridLines, BandCoverageOfAFootprint)
{
    struct Case {
        double lo, hi, half;
        bool spokes;
        double coverage;
    };
    const Case cases[] = {
        {0.98, 1.02, 0.05, false, 1.0},            // inside the band around 1
        {-0.02, 0.01, 0.05, false, 1.0},           // inside the band around 0
        {-0.15, 0.05, 0.05, false, 0.5},           // a band of 0.1 under a footprint 0.2 wide
        {0.9, 1.1, 0.05, false, 0.5},              // wider than the band: full width / footprint
        {0.95, 1.15, 0.05, false, 0.5},            // fractions cross 0.5: moved by one period
        {-1.1, -0.9, 0.05, false, 0.5},
        {-0.03, -0.01, 0.05, false, 1.0},
        {0.3, 0.4, 0.05, false, 0.0},              // between lines
        {0.7, 0.96, 0.05, false, 0.01 / 0.26},     // only the far end reaches the next line
        {-0.01, 0.01, 0.005, true, 0.5},
        {0.001, 0.003, 0.005, true, 1.0},
        {1.001, 1.003, 0.005, true, 0.0},          // a spoke does not repeat a width away
        {-1.003, -1.001, 0.005, true, 0.0},
        {std::nan(""), 0.5, 0.05, false, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lineBandCoverage(c.lo, c.hi, c.half, 2 * c.half, c.spokes), c.coverage, 1e-9)
            << c.lo << " .. " << c.hi << (c.spokes ? " spoke" : "");
}

TEST(GridLines, GridAndRingsPairTheCentresWithSAndTInOppositeOrders)
{
    SceneX scene;
    MaterialX& grid = pattern(scene, 0, 0.25, 0.25, 0.02, 0.02);
    grid.shading.lineCenter[0] = 0.1;
    grid.shading.lineCenter[1] = 0.3;
    // V lines (constant s) at s = 0.3 + k / 4, U lines (constant t) at t = 0.1 + k / 4.
    EXPECT_EQ(at(grid, 0.55, 0.2).v, 1.0);
    EXPECT_EQ(at(grid, 0.1, 0.2).v, 0.0);
    EXPECT_EQ(at(grid, 0.4, 0.35).u, 1.0);
    EXPECT_EQ(at(grid, 0.4, 0.3).u, 0.0);
    // The first phase moves the V lines by half a spacing.
    grid.shading.linePhase[0] = 0.5;
    EXPECT_EQ(at(grid, 0.55, 0.2).v, 0.0);
    EXPECT_EQ(at(grid, 0.425, 0.2).v, 1.0);

    MaterialX& rings = pattern(scene, 1, 0.25, 45, 0.02, 0.02);
    rings.shading.lineCenter[0] = 0.1;
    rings.shading.lineCenter[1] = 0.3;
    rings.shading.showVLines = 0;
    EXPECT_EQ(at(rings, 0.1, 0.3).u, 1.0);  // the ring of radius 0 at the centre (s, t) = (0.1, 0.3)
    EXPECT_EQ(at(rings, 0.3, 0.1).u, 0.0);
    EXPECT_EQ(at(rings, 0.35, 0.3).u, 1.0);
    // t is measured in widths: on a plane twice as wide as high, the first
    // ring is a quarter of the height above the centre at half the distance.
    rings.shading.inverseMapAspect = 0.5;
    EXPECT_EQ(at(rings, 0.1, 0.55).u, 0.0);
    EXPECT_EQ(at(rings, 0.1, 0.8).u, 1.0);
}

TEST(GridLines, RotatedGridKeepsItsSpacingAcrossTheAspect)
{
    SceneX scene;
    // A plane twice as wide as high, spacings a quarter of each side: turned by
    // 90 degrees the V lines run along s, half the height apart.
    MaterialX& m = pattern(scene, 0, 0.25, 0.25, 0.02, 0.02);
    m.shading.mapAspect = 2.0;
    m.shading.inverseMapAspect = 0.5;
    m.shading.lineRotation = 90.0;
    m.shading.showULines = 0;
    for (double s : {0.13, 0.5, 0.71}) {
        EXPECT_EQ(at(m, s, 0.5).v, 1.0) << s;
        EXPECT_EQ(at(m, s, 0.25).v, 0.0) << s;
        EXPECT_EQ(at(m, s, 0.0).v, 1.0) << s;
    }
}

TEST(GridLines, SpokesJustLeftOfUpTakeTheSpokeAcrossTheSeam)
{
    SceneX scene;
    // Spokes every 50 degrees about the middle: 0, 50, ..., 350.
    MaterialX& m = pattern(scene, 1, 1.0, 50.0, 0.02, 0.02);
    m.shading.lineCenter[0] = m.shading.lineCenter[1] = 0.5;
    m.shading.showULines = 0;
    // Just left of the +y axis the nearest spoke by number is the one at
    // 350 degrees; the spoke at 0 is still taken, as just right of it.
    LineCoverage left = at(m, 0.5 - 0.004, 0.8, 0.001);
    LineCoverage right = at(m, 0.5 + 0.004, 0.8, 0.001);
    EXPECT_GT(left.v, 0.0);
    EXPECT_NEAR(left.v, right.v, 1e-9);
    // On the spoke at 350 degrees.
    double a = 350.0 * 3.14159265358979 / 180.0;
    EXPECT_EQ(at(m, 0.5 + 0.3 * std::sin(a), 0.5 + 0.3 * std::cos(a)).v, 1.0);
    // Half-way between spokes nothing.
    double b = 25.0 * 3.14159265358979 / 180.0;
    EXPECT_EQ(at(m, 0.5 + 0.3 * std::sin(b), 0.5 + 0.3 * std::cos(b)).v, 0.0);
    // The second phase turns the spokes: a quarter spacing moves the spoke at
    // 0 degrees to 12.5 degrees.
    m.shading.linePhase[1] = 0.25;
    double c = 12.5 * 3.14159265358979 / 180.0;
    EXPECT_EQ(at(m, 0.5 + 0.3 * std::sin(c), 0.5 + 0.3 * std::cos(c)).v, 1.0);
    EXPECT_EQ(at(m, 0.5, 0.8).v, 0.0);
}

TEST(GridLines, RingShapesReadTheirCorners)
{
    SceneX scene;
    // Centre at the origin and unit spacing: pattern coordinates equal (s, t).
    // Squares read the lower-left and upper-right corners only: both lie on
    // the square of side 0.95, inside the band round the square of side 1.
    MaterialX& squares = pattern(scene, 2, 1.0, 90.0, 0.2, 0.02);
    squares.shading.showVLines = 0;
    EXPECT_EQ(gridLineCoverage(squares, -0.95, 0.3, 0.3, 0.95).u, 1.0);

    // Circles read all four: the corner (-0.6, 1.0) reaches out to 1.166.
    MaterialX& circles = pattern(scene, 1, 1.0, 90.0, 0.1, 0.02);
    circles.shading.showVLines = 0;
    EXPECT_NEAR(gridLineCoverage(circles, -0.6, 0.8, 0.0, 1.0).u, 0.1 / (std::hypot(0.6, 1.0) - 0.8), 1e-9);

    // Triangles too: the corner (0.1, 0.1) comes within the band round the centre.
    MaterialX& triangles = pattern(scene, 3, 1.0, 90.0, 0.3, 0.02);
    triangles.shading.showVLines = 0;
    double lo = 0.5 * (0.1 * 1.732050807568877 + 0.1), hi = 0.5 * (0.2 + 0.4 * 1.732050807568877);
    EXPECT_NEAR(gridLineCoverage(triangles, -0.4, 0.1, 0.1, 0.2).u, (0.15 - lo) / (hi - lo), 1e-9);
    // An upright triangle: its base one spacing below the centre, its apex two above.
    EXPECT_EQ(at(triangles, 0.0, -1.0).u, 1.0);
    EXPECT_EQ(at(triangles, 0.0, 2.0).u, 1.0);
    EXPECT_EQ(at(triangles, 0.0, 1.0).u, 0.0);
}

TEST(GridLines, SpacingOfZeroOrBelowDrawsNoLineOfThatFamily)
{
    SceneX scene;
    for (double bad : {0.0, -0.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
        MaterialX& grid = pattern(scene, 0, bad, 0.25, 0.02, 0.02);
        grid.shading.lineFrequency[0] = bad == 0.0 ? std::numeric_limits<double>::infinity() : 1.0 / bad;
        LineCoverage c = at(grid, 0.0, 0.0);
        EXPECT_EQ(c.v, 0.0) << bad;
        EXPECT_EQ(c.u, 1.0) << bad;

        MaterialX& spokes = pattern(scene, 1, 0.25, bad, 0.02, 0.02);
        c = at(spokes, 0.0, 0.5);
        EXPECT_EQ(c.v, 0.0) << bad;
        EXPECT_EQ(c.u, 1.0) << bad;

        MaterialX& rings = pattern(scene, 3, bad, 45.0, 0.02, 0.02);
        rings.shading.lineFrequency[0] = grid.shading.lineFrequency[0];
        rings.shading.lineRotation = 45.0;
        c = at(rings, 0.0, 0.5);
        EXPECT_EQ(c.u, 0.0) << bad;
        EXPECT_EQ(c.v, 1.0) << bad;
    }
    // A footprint that is not a number covers nothing.
    MaterialX& grid = pattern(scene, 1, 0.25, 45, 0.02, 0.02);
    LineCoverage c = gridLineCoverage(grid, std::nan(""), 0.0, 0.1, 0.1);
    EXPECT_EQ(c.u, 0.0);
    EXPECT_EQ(c.v, 0.0);
}

TEST(GridLines, LineColourCoverageAndFactors)
{
    const ColorRGBA red(1, 0, 0, 0.5f), blue(0, 0, 1, 0.5f), green(0, 1, 0, 0.5f), clear(0, 1, 0, 0);
    struct Case {
        const char* what;
        bool u, v, litWireframe, solid, colorMap, linesGlassy, fillsGlassy;
        ColorRGBA d, fill;
        double r, g, b, a, k, x, mapFactor, highlightFactor;
        bool finished;
    };
    const Case cases[] = {
        {"U lit-7 with fill", true, false, true, false, false, false, false, red, green,
         0.392157, 0.607843, 0, 0.6, 0.4, 0.3, 1.0, 0.42, false},
        {"U lit-7 without fill", true, false, true, false, false, false, false, red, clear,
         1, 0, 0, 0.2, 0.4, 0.2, 0.4, 0.08, false},
        {"U unlit with fill", true, false, false, false, false, false, false, red, green,
         0.454545, 0.545455, 0, 0.5, 0.4, 0.2, 1.0, 0.38, false},
        {"V lit-7 with fill", false, true, true, false, false, false, false, red, green,
         0, 0.464286, 0.535714, 0.65, 0.6, 0.45, 1.0, 0.47, false},
        {"lit-7 clear line", true, false, true, false, false, false, false, ColorRGBA(1, 0, 0, 0), clear,
         1, 0, 0, 0, 0.0, 0, 0.0, 0.0, true},
        {"unlit clear line", true, false, false, false, false, false, false, ColorRGBA(1, 0, 0, 0), clear,
         1, 0, 0, 0, 0.4, 0, 0.4, 0.0, true},
        {"both", true, true, false, false, false, false, false, red, clear,
         0.454545, 0, 0.545455, 0.44, 0.76, 0.44, 0.76, 0.3344, false},
        {"neither", false, false, false, false, false, false, false, red, green,
         1, 0, 0, 0.5, 1.0, 0.5, 1.0, 0.5, false},
        {"glassy", true, false, false, false, false, true, true, red, clear,
         1, 0, 0, 0.2, 0.4, 1.0, 1.0, 1.0, false},
        {"solid over a colour map", true, false, false, true, true, false, false, red, green,
         1, 0, 0, 0.2, 0.4, 0.2, 1.0, 0.38, false},
    };
    SceneX scene;
    for (const Case& c : cases) {
        MaterialX& m = pattern(scene, 0, 0.25, 0.25, 0.02, 0.02);
        m.shading.showULines = c.u;
        m.shading.showVLines = c.v;
        m.shading.linesAreGlassy = c.linesGlassy;
        m.shading.fillsAreGlassy = c.fillsGlassy;
        m.setDiffuse(c.d);
        m.setSecondaryColor(blue);
        m.setHiddenFillColor(c.fill);
        LineCoverage cov;
        cov.u = 0.4;
        cov.v = 0.6;
        GridLineShade g = shadeGridLines(m, cov, c.solid, c.litWireframe, c.colorMap);
        expectColor(g.lineColor, c.r, c.g, c.b, c.a, c.what);
        EXPECT_NEAR(g.coverage, c.k, 1e-9) << c.what;
        EXPECT_NEAR(g.glassAlpha, c.x, 1e-6) << c.what;
        EXPECT_NEAR(g.mapAlphaFactor, c.mapFactor, 1e-6) << c.what;
        EXPECT_NEAR(g.highlightAlphaFactor, c.highlightFactor, 1e-6) << c.what;
        EXPECT_EQ(g.finished, c.finished) << c.what;
    }
}

TEST(GridLines, WireframeSampleNoLineTouchesEndsUnlit)
{
    SceneX scene;
    MaterialX& m = pattern(scene, 0, 0.25, 0.25, 0.02, 0.02);
    m.setDiffuse(ColorRGBA(1, 1, 1, 1));
    m.setSecondaryColor(ColorRGBA(1, 1, 0, 1));
    m.setHiddenFillColor(ColorRGBA::zero());
    LineCoverage none = at(m, 0.125, 0.125);
    ASSERT_EQ(none.u + none.v, 0.0);
    for (bool lit : {false, true}) {
        GridLineShade g = shadeGridLines(m, none, false, lit, false);
        EXPECT_TRUE(g.finished);
        EXPECT_EQ(g.lineColor.a, 0.0f);
        // Under a line, or with a fill, or drawn over the surface, the shading goes on.
        EXPECT_FALSE(shadeGridLines(m, at(m, 0.25, 0.125), false, lit, false).finished);
        EXPECT_FALSE(shadeGridLines(m, none, true, lit, false).finished);
    }
    m.setHiddenFillColor(ColorRGBA(0, 0, 0, 0.5f));
    EXPECT_FALSE(shadeGridLines(m, none, false, true, false).finished);
}
