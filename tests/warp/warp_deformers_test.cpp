#include "warp/warp_deformers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "tests/warp/warp_grid.h"
#include "warp/warp_unit.h"

namespace {

// A unit of the given size whose first slot holds the warp and the other two nothing.
WarpUnit unitWith(int32_t style, int32_t axis, double amount, double limits, double w = 200, double h = 100)
{
    WarpUnit u;
    u.SizeLeft = u.SizeRight = w / 2;
    u.SizeTop = u.SizeBottom = h / 2;
    u.warps[0].Style = style;
    u.warps[0].Axis = axis;
    u.warps[0].Amount = amount;
    u.warps[0].Limits = limits;
    u.warps[1].Style = u.warps[2].Style = kStyleNone;
    return u;
}

void expectNear(const Vec3& got, const Vec3& want, double tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

std::vector<Vec3> verticesOf(const PolyMesh& mesh)
{
    std::vector<Vec3> v;
    for (int32_t i = 0; i < mesh.vertexCount(); ++i)
        v.push_back(mesh.vertex(i));
    return v;
}

const char* modeName(int32_t mode) { return mode == kGlobal ? "global" : "local"; }

}  // namespace

TEST(WarpBend, FullBendRollsThePlaneIntoACylinder)
{
    for (int32_t mode : {kLocal, kGlobal}) {
        SCOPED_TRACE(modeName(mode));
        WarpUnit u = unitWith(kBendFromCenter, kAxisY, 100, 150);
        u.GlobLoc = mode;
        WarpGrid grid(u, 16, 4);
        grid.warp(u);
        const double r0 = 100, k = 2 * r0 * 0.1591549;  // R0 / pi
        for (int32_t j = 0; j <= 4; ++j) {
            for (int32_t i = 0; i <= 16; ++i) {
                Vec3 p = grid.at(i, j);
                EXPECT_NEAR(std::hypot(p.x, p.z - k), k, 1e-9);
                EXPECT_EQ(p.y, grid.original(i, j).y);
            }
            // The two edges meet: the cylinder is closed.
            expectNear(grid.at(0, j), grid.at(16, j), 1e-4);
            expectNear(grid.at(0, j), Vec3(0, grid.original(0, j).y, 2 * k), 1e-4);
        }
    }
}

TEST(WarpBend, BeyondTheLimitsThePlaneRunsOnAlongTheTangent)
{
    // Bent up to +-50, then straight: the half-bend turns the plane by 90
    // degrees, so both outer parts stand straight up.
    WarpUnit u = unitWith(kBendFromCenter, kAxisY, 100, 50);
    WarpGrid grid(u, 8, 2);
    grid.warp(u);
    const double k = 2 * 100 * 0.1591549;
    for (int32_t i : {0, 1, 7, 8}) {  // x = -100, -75, 75, 100
        double side = i < 4 ? -1.0 : 1.0;
        double excess = std::fabs(grid.original(i, 0).x) - 50;
        expectNear(grid.at(i, 0), Vec3(side * k, -50, k + excess), 1e-4);
    }
    // Within the limits the arc keeps its length (arc to the limit point).
    Vec3 mid = grid.at(4, 1), limit = grid.at(6, 1);
    EXPECT_NEAR(mid.z, 0.0, 1e-12);
    EXPECT_NEAR(std::atan2(limit.x, k - limit.z) * k, 50.0, 1e-4);

    // One side: only x > 0 bends about Y.
    WarpUnit one = unitWith(kBendOneSide, kAxisY, 100, 150);
    WarpGrid g1(one, 16, 2);
    g1.warp(one);
    for (int32_t i = 0; i <= 8; ++i)
        EXPECT_EQ(g1.at(i, 1), g1.original(i, 1));
    EXPECT_GT(g1.at(12, 1).z, 1.0);
}

TEST(WarpBend, EveryAxisKeepsItsVerticesOnCirclesAboutThePivot)
{
    // Axis, the radius direction P and the measured coordinate, per the bend's table.
    struct Case {
        int32_t axis;
        Vec3 pivotDirection;
        double r0;
    };
    const Case cases[] = {{kAxisX, Vec3(0, 0, 1), 50}, {kAxisY, Vec3(0, 0, 1), 100}, {kAxisZ, Vec3(0, 1, 0), 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        WarpUnit u = unitWith(kBendFromCenter, c.axis, 60, 500);
        u.warps[0].Center = Vec3(10, -5, 0);
        WarpGrid grid(u, 10, 10);
        grid.warp(u);
        const double k = 2 * c.r0 / 0.6 * 0.1591549;
        const Vec3 axis = c.axis == kAxisX ? Vec3(1, 0, 0) : (c.axis == kAxisY ? Vec3(0, 1, 0) : Vec3(0, 0, 1));
        const Vec3 pivot = u.warps[0].Center + c.pivotDirection * k;
        for (int32_t n = 0; n < grid.count(); ++n) {
            Vec3 d = grid.reference.vertex(n) - u.warps[0].Center;
            Vec3 off = grid.warped.vertex(n) - pivot;
            off = off - axis * off.dot(axis);
            EXPECT_NEAR(off.length(), std::fabs(d.dot(c.pivotDirection) - k), 1e-9);
            // Along the axis nothing moves.
            EXPECT_NEAR(grid.warped.vertex(n).dot(axis), grid.reference.vertex(n).dot(axis), 1e-9);
        }
    }
}

TEST(WarpFold, BothHalvesTurnUpAndTheFoldLineStays)
{
    // 90 degrees through the engine's degree factor leave a cosine of about 1e-8.
    for (int32_t mode : {kLocal, kGlobal}) {
        SCOPED_TRACE(modeName(mode));
        WarpUnit u = unitWith(kFoldFromCenter, kAxisY, 100, 0);
        u.GlobLoc = mode;
        WarpGrid grid(u, 8, 4);
        grid.warp(u);
        for (int32_t n = 0; n < grid.count(); ++n) {
            Vec3 p = grid.reference.vertex(n);
            expectNear(grid.warped.vertex(n), Vec3(0, p.y, std::fabs(p.x)), 1e-5);
        }
        // A frame turned by 90 degrees about z folds along the horizontal line instead.
        u.warps[0].Rotation = 90;
        grid.warp(u);
        for (int32_t n = 0; n < grid.count(); ++n) {
            Vec3 p = grid.reference.vertex(n);
            expectNear(grid.warped.vertex(n), Vec3(p.x, 0, std::fabs(p.y)), 1e-5);
        }
    }
    WarpUnit one = unitWith(kFoldOneSide, kAxisY, 100, 0);
    WarpGrid grid(one, 8, 4);
    grid.warp(one);
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        expectNear(grid.warped.vertex(n), p.x > 0 ? Vec3(0, p.y, p.x) : p, 1e-5);
    }
}

TEST(WarpTwist, SmoothingZeroTurnsLinearlyUpToTheLimits)
{
    // Twist about Y: 1.8 degrees per unit of height up to the limits, 180 beyond.
    WarpUnit u = unitWith(kTwistFromCenter, kAxisY, 100, 100, 100, 300);
    WarpGrid grid(u, 4, 12);
    grid.warp(u);
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        double angle = std::fabs(p.y) > 100 ? (p.y < 0 ? -180 : 180) : p.y * 1.8;
        expectNear(grid.warped.vertex(n), Matrix4::rotationFromEuler(0, angle, 0, nullptr).transformPoint(p), 1e-9);
    }

    // With smoothing the band around the limits eases from the linear turn
    // into the full one, always between the two.
    u.warps[0].Smoothing = 0.2;
    grid.warp(u);
    int eased = 0;
    for (int32_t j = 0; j <= 12; ++j) {
        Vec3 p = grid.original(4, j), q = grid.at(4, j);
        double angle = std::atan2(-q.z, q.x) * 180 / M_PI;  // turned from +x about +y
        double linear = std::fabs(p.y) > 100 ? 180 : std::fabs(p.y) * 1.8;
        if (std::fabs(std::fabs(angle) - linear) > 1e-4) {
            ++eased;
            EXPECT_GT(std::fabs(p.y), 100 - 5);  // t = hL / a2 * Smoothing = 5 here
            EXPECT_LE(std::fabs(p.y), 100 + 5);
        }
    }
    EXPECT_GT(eased, 0);
}

TEST(WarpTwist, OneSideStartsAtTheLowerLimitForThisRunOnly)
{
    WarpUnit u = unitWith(kTwistOneSide, kAxisY, 100, 100, 100, 300);
    WarpGrid grid(u, 4, 12);
    grid.warp(u);
    EXPECT_EQ(u.warps[0].Center, Vec3(0, 0, 0));
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        double m = p.y + 50;  // measured from the moved centre
        double angle = m <= 0 ? 0 : (m > 100 ? 180 : m * 1.8);
        expectNear(grid.warped.vertex(n), Matrix4::rotationFromEuler(0, angle, 0, nullptr).transformPoint(p), 1e-9);
    }
}

TEST(WarpBulge, HumpAndBulgeStayWithinTheLimits)
{
    struct Case {
        int32_t style, axis;
    };
    for (Case c : {Case{kHump, kAxisZ}, Case{kHump, kAxisX}, Case{kBulge, kAxisZ}, Case{kBulge, kAxisY}}) {
        SCOPED_TRACE(c.style * 10 + c.axis);
        WarpUnit u = unitWith(c.style, c.axis, 40, 60);
        u.warps[0].Smoothing = 0.3;
        WarpGrid grid(u, 20, 10);
        grid.warp(u);
        int moved = 0;
        for (int32_t n = 0; n < grid.count(); ++n) {
            Vec3 p = grid.reference.vertex(n), q = grid.warped.vertex(n);
            double r1 = c.style == kHump ? (c.axis == kAxisZ ? p.length() : (c.axis == kAxisX ? p.y : p.x))
                                          : (c.axis == kAxisY ? p.y : p.z);
            if (std::fabs(r1) >= 60) {
                EXPECT_EQ(q, p);
            } else if (q != p) {
                ++moved;
                EXPECT_LE((q - p).length(), 40 + 1e-9);
            }
        }
        EXPECT_GT(moved, 0);
    }
    // The hump's peak at the centre is the full amount along the axis.
    WarpUnit hump = unitWith(kHump, kAxisZ, 40, 60);
    WarpGrid grid(hump, 20, 10);
    grid.warp(hump);
    expectNear(grid.at(10, 5), Vec3(0, 0, 40), 1e-3);
}

TEST(WarpFlatten, FlattenScalesAcrossAndTaperAlsoInDepth)
{
    // Along Y from -L (scale 1) to +L (scale 1 + Amount%).
    WarpUnit u = unitWith(kFlatten, kAxisY, -50, 50, 200, 100);
    WarpGrid grid(u, 8, 4);
    grid.warp(u);
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        double scale = p.y < -50 ? 1 : (p.y > 50 ? 0.5 : 1 - 0.5 * (p.y + 50) / 100);
        expectNear(grid.warped.vertex(n), Vec3(p.x * scale, p.y, p.z), 1e-9);
    }
    // A missing side extent keeps that side where it is (left of the centre,
    // which the size asymmetry moved).
    u.SizeLeft = 0;
    grid.warp(u);
    EXPECT_EQ(u.warps[0].Center.x, -50.0);
    for (int32_t n = 0; n < grid.count(); ++n)
        if (grid.reference.vertex(n).x < -50) {
            EXPECT_EQ(grid.warped.vertex(n), grid.reference.vertex(n));
        }

    // Taper moves the depth too: a hump first, then a taper of the same slot order.
    WarpUnit t = unitWith(kHump, kAxisZ, 20, 1000, 200, 100);
    t.warps[1].Style = kTaper;
    t.warps[1].Axis = kAxisY;
    t.warps[1].Amount = -100;
    t.warps[1].Limits = 50;
    t.GlobLoc = kGlobal;
    WarpGrid tg(t, 8, 4);
    tg.warp(t);
    for (int32_t i = 0; i <= 8; ++i) {
        Vec3 top = tg.at(i, 4);  // y = 50: scale 0
        EXPECT_NEAR(top.x, 0.0, 1e-9);
        EXPECT_NEAR(top.z, 0.0, 1e-9);
    }
}

TEST(WarpWaves, RippleControlsLimitTheWavesBehindTheFront)
{
    // Along x from the lower limit: front at J = 60, five waves behind it, the
    // last three fading, the nearest 0.2 wave lengths eased in.
    WarpUnit u = unitWith(kLinearWave, kAxisZ, 10, 100, 200, 10);
    u.warps[0].WaveLength = 10;
    u.warps[0].Propagation = 6;
    u.UseRippleControls = 1;
    u.NumWaves = 5;
    u.FadeWaves = 3;
    WarpGrid grid(u, 800, 1);
    grid.warp(u);
    double peak[7] = {0, 0, 0, 0, 0, 0, 0};  // per wave behind the front, 1 the nearest
    for (int32_t i = 0; i <= 800; ++i) {
        Vec3 p = grid.original(i, 0), q = grid.at(i, 0);
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
        double j = p.x + 100;
        if (j >= 60 || j < 10) {
            EXPECT_EQ(q.z, 0.0) << j;
            continue;
        }
        int wave = static_cast<int>((60 - j) / 10) + 1;
        peak[wave] = std::fmax(peak[wave], std::fabs(q.z));
        if (j > 58) {
            EXPECT_LT(std::fabs(q.z), 10 * ((60 - j) / 2) * ((60 - j) / 2) + 1e-9);
        }
    }
    EXPECT_NEAR(peak[1], 10, 0.05);
    EXPECT_NEAR(peak[2], 10, 0.05);
    EXPECT_LT(peak[5], peak[4]);
    EXPECT_LT(peak[4], peak[3]);
    EXPECT_LE(peak[3], 8 + 1e-9);
    EXPECT_GT(peak[5], 0.0);

    // Without ripple controls every wave inside the limits is whole.
    u.UseRippleControls = 0;
    u.warps[0].Limits = 80;
    grid.warp(u);
    for (int32_t i = 0; i <= 800; ++i) {
        Vec3 p = grid.original(i, 0);
        double want = std::fabs(p.x) > 80 ? 0 : -std::sin(6.2831854 * p.x / 10 - 6.2831854 * 6) * 10;
        EXPECT_NEAR(grid.at(i, 0).z, want, 1e-9);
    }
}

TEST(WarpWaves, RadialWaveRingsAroundTheCentre)
{
    WarpUnit u = unitWith(kRadialWave, kAxisZ, 5, 80, 200, 200);
    u.warps[0].WaveLength = 20;
    u.warps[0].Smoothing = 0.25;
    WarpGrid grid(u, 20, 20);
    grid.warp(u);
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        double r = p.length();
        double fade = r > 60 ? std::pow(1 - (r - 60) / 20, 2) : 1;
        double want = r > 80 ? 0 : -std::sin(6.2831854 * r / 20) * 5 * fade;
        expectNear(grid.warped.vertex(n), Vec3(p.x, p.y, want), 1e-9);
    }
}

TEST(WarpStyles, NoAmountOrWaveLengthChangesNothing)
{
    for (int32_t style = kBendFromCenter; style <= kSpherifyCustom; ++style) {
        for (int32_t mode : {kLocal, kGlobal}) {
            for (const char* what : {"Amount", "WaveLength"}) {
                bool wave = style == kLinearWave || style == kRadialWave;
                if (std::string(what) == "WaveLength" && !wave)
                    continue;
                SCOPED_TRACE(std::string(warpStyleName(style)) + " " + modeName(mode) + " " + what);
                WarpUnit u = unitWith(style, kAxisX, std::string(what) == "Amount" ? 0 : 30, 40);
                u.warps[0].WaveLength = std::string(what) == "WaveLength" ? 0 : 25;
                u.warps[0].Smoothing = 0.4;
                u.warps[0].Direction = 30;  // a frame does not move anything by itself
                u.GlobLoc = mode;
                WarpGrid grid(u, 6, 6);
                grid.warp(u);
                EXPECT_EQ(verticesOf(grid.warped), verticesOf(grid.reference));
            }
        }
    }
    // Style 0 leaves the slot out; an unknown style likewise.
    for (int32_t style : {0, 16, -3}) {
        WarpUnit u = unitWith(style, kAxisY, 100, 100);
        WarpGrid grid(u, 4, 4);
        grid.warp(u);
        EXPECT_EQ(verticesOf(grid.warped), verticesOf(grid.reference));
        EXPECT_EQ(u.warps[0].Center, Vec3(0, 0, 0));
    }
}

TEST(WarpStack, LocalWarpsMeasureTheReferenceAndGlobalOnesTheResult)
{
    WarpUnit u = unitWith(kBendFromCenter, kAxisY, 50, 100);
    u.warps[1] = u.warps[0];
    u.warps[1].Axis = kAxisX;
    u.warps[1].Amount = 40;
    WarpUnit first = u, second = u;
    first.warps[1].Style = kStyleNone;
    second.warps[0].Style = kStyleNone;

    // Local: the second bend's matrix, from the reference, goes before the first's.
    WarpGrid a(first, 8, 8), b(second, 8, 8), both(u, 8, 8);
    GrowArray<Matrix4> cacheA, cacheB;
    applyWarpInstance(first, first.warps[0], a.warped, a.reference, cacheA, true);
    applyWarpInstance(second, second.warps[1], b.warped, b.reference, cacheB, true);
    both.warp(u);
    for (int32_t n = 0; n < both.count(); ++n) {
        Matrix4 m = Matrix4::multiply(cacheB[n], cacheA[n]);
        expectNear(both.warped.vertex(n), m.transformPoint(both.reference.vertex(n)), 1e-9);
    }

    // Global: the second bend works on the bent grid, as two runs one after the other.
    u.GlobLoc = first.GlobLoc = second.GlobLoc = kGlobal;
    WarpGrid g(u, 8, 8), step(first, 8, 8);
    g.warp(u);
    step.warp(first);
    WarpGrid again(second, 8, 8);
    for (int32_t n = 0; n < step.count(); ++n)
        again.reference.setVertex(n, step.warped.vertex(n));
    again.warp(second);
    EXPECT_EQ(verticesOf(g.warped), verticesOf(again.warped));
    EXPECT_NE(verticesOf(g.warped), verticesOf(both.warped));
}

TEST(WarpStack, SizeAsymmetryMovesTheCentreInTheRecord)
{
    WarpUnit u = unitWith(kFoldFromCenter, kAxisY, 100, 0);
    u.SizeLeft = 120;
    u.SizeRight = 80;
    u.SizeTop = 30;
    u.SizeBottom = 70;
    WarpGrid grid(u, 10, 10);
    grid.warp(u);
    EXPECT_EQ(u.warps[0].Center, Vec3(20, 20, 0));
    // The plane's vertex above the moved centre stays on the fold line.
    grid.warp(u);  // a second build from the same record shifts once more
    EXPECT_EQ(u.warps[0].Center, Vec3(40, 40, 0));
    for (int32_t n = 0; n < grid.count(); ++n) {
        Vec3 p = grid.reference.vertex(n);
        expectNear(grid.warped.vertex(n), Vec3(40, p.y, std::fabs(p.x - 40)), 1e-5);
    }
    // Empty slots are not shifted.
    EXPECT_EQ(u.warps[1].Center, Vec3(0, 0, 0));
}

TEST(WarpSpherify, AFullSpherifyPutsTheGridOnASphere)
{
    // Radius 2 L about the pivot in front of the centre, in both modes.
    struct Case {
        int32_t axis, mode;
    };
    for (Case c : {Case{kAxisX, kLocal}, Case{kAxisX, kGlobal}, Case{kAxisY, kLocal}, Case{kAxisY, kGlobal},
                   Case{kAxisZ, kGlobal}}) {
        for (int32_t style = kSpherify; style <= kSpherifyCustom; ++style) {
            SCOPED_TRACE(std::string(warpStyleName(style)) + " axis " + std::to_string(c.axis) + " " +
                         modeName(c.mode));
            WarpUnit u = unitWith(style, c.axis, 100, 60, 200, 150);
            u.GlobLoc = c.mode;
            WarpGrid grid(u, 10, 10);
            grid.warp(u);
            for (int32_t n = 0; n < grid.count(); ++n)
                EXPECT_NEAR((grid.warped.vertex(n) - Vec3(0, 0, c.axis == kAxisZ ? 0 : 120)).length(), 120, 1e-4);
        }
    }
}

TEST(WarpSpherify, TheThreeStylesAndTheirReferenceSizes)
{
    // The top middle vertex of a 400 x 300 plane, spherified fully about Y:
    // the first bend takes it to 90 degrees of latitude (45 with the 800 x 600
    // sizes) on the sphere of radius 2 L, the second leaves the middle column.
    struct Case {
        int32_t style;
        double customWidth, customHeight;
        Vec3 top;
    };
    const Case cases[] = {
        {kSpherify, 800, 600, Vec3(0, 200, 200)},
        {kSpherify800x600, 800, 600, Vec3(0, 141.421356, 58.578644)},
        {kSpherifyCustom, 400, 300, Vec3(0, 200, 200)},
        {kSpherifyCustom, 800, 600, Vec3(0, 141.421356, 58.578644)},
    };
    for (const Case& c : cases) {
        for (int32_t mode : {kLocal, kGlobal}) {
            SCOPED_TRACE(std::string(warpStyleName(c.style)) + " " + modeName(mode));
            WarpUnit u = unitWith(c.style, kAxisY, 100, 100, 400, 300);
            u.SpherifyCustomWidth = c.customWidth;
            u.SpherifyCustomHeight = c.customHeight;
            u.GlobLoc = mode;
            WarpGrid grid(u, 8, 6);
            grid.warp(u);
            expectNear(grid.at(4, 6), c.top, 1e-4);
            // Mirror symmetric about both plane axes.
            for (int32_t j = 0; j <= 6; ++j) {
                for (int32_t i = 0; i <= 8; ++i) {
                    Vec3 p = grid.at(i, j), mx = grid.at(8 - i, j), my = grid.at(i, 6 - j);
                    expectNear(mx, Vec3(-p.x, p.y, p.z), 1e-9);
                    expectNear(my, Vec3(p.x, -p.y, p.z), 1e-9);
                }
            }
        }
    }
    // On a plane of 800 x 600 the three styles agree, about every axis.
    for (int32_t axis : {kAxisX, kAxisY, kAxisZ}) {
        SCOPED_TRACE(axis);
        std::vector<Vec3> shapes[3];
        for (int32_t style = kSpherify; style <= kSpherifyCustom; ++style) {
            WarpUnit u = unitWith(style, axis, 70, 90, 800, 600);
            WarpGrid grid(u, 6, 6);
            grid.warp(u);
            shapes[style - kSpherify] = verticesOf(grid.warped);
        }
        EXPECT_EQ(shapes[0], shapes[1]);
        EXPECT_EQ(shapes[0], shapes[2]);
    }
}

TEST(WarpStyles, NoSettingLeadsToANumberThatIsNotFinite)
{
    struct Setting {
        const char* name;
        void (*apply)(WarpUnit&);
    };
    const Setting settings[] = {
        {"Limits 0", [](WarpUnit& u) { u.warps[0].Limits = 0; }},
        {"no width", [](WarpUnit& u) { u.SizeLeft = u.SizeRight = 0; }},
        {"no height", [](WarpUnit& u) { u.SizeTop = u.SizeBottom = 0; }},
        {"custom width 0", [](WarpUnit& u) { u.SpherifyCustomWidth = 0; }},
        {"custom height 0", [](WarpUnit& u) { u.SpherifyCustomHeight = 0; }},
        {"full amount, Limits 0", [](WarpUnit& u) {
             u.warps[0].Amount = -100;
             u.warps[0].Limits = 0;
         }},
    };
    for (int32_t style = kBendFromCenter; style <= kSpherifyCustom; ++style) {
        for (int32_t axis : {kAxisX, kAxisY, kAxisZ}) {
            for (const Setting& s : settings) {
                for (int32_t mode : {kLocal, kGlobal}) {
                    for (double direction : {0.0, 25.0}) {
                        WarpUnit u = unitWith(style, axis, 60, 50);
                        u.warps[0].Smoothing = 0.3;
                        u.warps[0].WaveLength = 30;
                        u.warps[0].Propagation = 2;
                        u.warps[0].Direction = direction;
                        u.UseRippleControls = style == kRadialWave;
                        u.GlobLoc = mode;
                        s.apply(u);
                        WarpGrid grid(u, 6, 6);
                        grid.warp(u);
                        for (int32_t n = 0; n < grid.count(); ++n) {
                            Vec3 p = grid.warped.vertex(n);
                            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                                << warpStyleName(style) << " axis " << axis << " " << s.name << " "
                                << modeName(mode) << " direction " << direction;
                        }
                    }
                }
            }
        }
    }
    // Where the formulas would divide by zero the vertices stay.
    struct Still {
        int32_t style;
        void (*apply)(WarpUnit&);
    };
    const Still still[] = {
        {kTwistFromCenter, [](WarpUnit& u) { u.warps[0].Limits = 0; }},
        {kBulge, [](WarpUnit& u) { u.SizeLeft = u.SizeRight = 0; }},
        {kSpherify, [](WarpUnit& u) {
             u.warps[0].Amount = 100;
             u.warps[0].Limits = 0;
         }},
        {kSpherifyCustom, [](WarpUnit& u) { u.SpherifyCustomWidth = u.SpherifyCustomHeight = 0; }},
        {kBendFromCenter, [](WarpUnit& u) { u.SizeLeft = u.SizeRight = 0; }},
    };
    for (const Still& s : still) {
        SCOPED_TRACE(warpStyleName(s.style));
        WarpUnit u = unitWith(s.style, kAxisY, 60, 50);
        s.apply(u);
        WarpGrid grid(u, 6, 6);
        grid.warp(u);
        EXPECT_EQ(verticesOf(grid.warped), verticesOf(grid.reference));
    }
    // Flatten with Limits 0 leaves the vertices on the centre line.
    WarpUnit f = unitWith(kFlatten, kAxisY, 60, 0);
    WarpGrid grid(f, 6, 6);
    grid.warp(f);
    for (int32_t i = 0; i <= 6; ++i)
        EXPECT_EQ(grid.at(i, 3), grid.original(i, 3));
}

TEST(WarpStyles, GridsThatDoNotMatchAreLeftAlone)
{
    WarpUnit u = unitWith(kBendFromCenter, kAxisY, 100, 100);
    WarpGrid grid(u, 4, 4);
    PolyMesh bare;  // no texture coordinates
    for (int32_t n = 0; n < grid.count(); ++n)
        bare.addVertex(grid.reference.vertex(n));
    GrowArray<Matrix4> cache;
    EXPECT_EQ(applyWarpInstance(u, u.warps[0], bare, grid.reference, cache, false), 0);
    EXPECT_EQ(verticesOf(bare), verticesOf(grid.reference));
    EXPECT_EQ(cache.count, 0);
    // A cache made for another grid is not used.
    cache.setCount(3);
    applyWarpInstance(u, u.warps[0], grid.warped, grid.reference, cache, false);
    EXPECT_EQ(verticesOf(grid.warped), verticesOf(grid.reference));
}

TEST(WarpStyles, GridObjectsLendTheMeshOfTheQuality)
{
    SceneX scene;
    ObjectP* reference = new ObjectP(&scene, "WobbetRef");
    ObjectP* warped = new ObjectP(&scene, "Wobbet");
    for (ObjectP* o : {reference, warped}) {
        o->setPrimitiveType(ObjectP::kPlane);
        o->setPrimVal1(200);
        o->setPrimVal2(100);
        o->setFlatPreview(8);  // 3 divisions a side
        o->setFlatRender(2);   // 9
    }
    WarpUnit u = unitWith(kFoldFromCenter, kAxisY, 100, 0);
    for (bool draft : {true, false}) {
        SCOPED_TRACE(draft ? "draft" : "best");
        GrowArray<Matrix4> cache;
        EXPECT_EQ(applyWarpInstance(u, u.warps[0], warped, reference, draft, cache, true), 0);
        PolyMesh* w = warped->mesh(draft ? 0 : 1);
        PolyMesh* r = reference->mesh(draft ? 0 : 1);
        ASSERT_TRUE(w && r);
        ASSERT_EQ(w->vertexCount(), draft ? 16 : 100);
        for (int32_t n = 0; n < w->vertexCount(); ++n) {
            Vec3 p = r->vertex(n);
            EXPECT_EQ(p.z, 0.0);
            expectNear(w->vertex(n), Vec3(0, p.y, std::fabs(p.x)), 1e-5);
        }
    }
    GrowArray<Matrix4> cache;
    EXPECT_EQ(applyWarpInstance(u, u.warps[0], warped, nullptr, true, cache, true), 0);
}
