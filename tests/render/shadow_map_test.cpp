// Shadow maps: construction, the soft kernel, the depth comparison, the
// written-area shortcut and the image border.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win/win_script.h"
#include "render/records/shadow_map.h"

namespace {

// Every pixel of the map at one depth and opacity.
void fill(ShadowMap& map, double depth, double opacity)
{
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            map.setDepth(x, y, depth, opacity);
}

// The unnormalised weight sum of a kernel of softness s along one axis.
double axisSum(int s)
{
    int n = 2 * s - 1, h = n / 2;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double u = h ? double(i) / h - 1.0 : 0.0;
        sum += std::pow(2.0, -2.0 * u * u);
    }
    return sum;
}

}  // namespace

TEST(ShadowMap, StartsEmptyWithTheInverseViewMatrix)
{
    Matrix4 view = Matrix4::multiply(Matrix4::rotationFromEuler(10.0, 20.0, 30.0, "zyx"),
                                     Matrix4::translation(5.0, -6.0, 7.0));
    ShadowMap map(ShadowMap::kOrthographic, view, 16, 8, 6);
    EXPECT_EQ(16, map.mapWidth());
    EXPECT_EQ(8, map.mapHeight());
    EXPECT_EQ(DepthPair, map.layout);
    EXPECT_EQ(ShadowMap::kOrthographic, map.projectionKind());
    EXPECT_EQ(1.0, map.projectionScale);
    EXPECT_EQ(11, map.kernelSide());
    EXPECT_TRUE(map.writtenX.isEmpty());
    EXPECT_TRUE(map.writtenY.isEmpty());
    EXPECT_EQ(0.0, map.extents().xMax);
    Matrix4 product = Matrix4::multiply(view, map.lightMatrix());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Matrix4::identity().m[i], product.m[i], 1e-12);
    // Nothing written yet: every lookup is fully lit.
    EXPECT_EQ(1.0, map.litFraction(3, 3, 100.0));

    // A singular view matrix stays as it is.
    ShadowMap flat(ShadowMap::kPerspective, Matrix4::scaling(1.0, 0.0, 1.0), 2, 2, 1);
    EXPECT_EQ(0.0, flat.lightMatrix().m[5]);
}

TEST(ShadowMap, SoftnessIsBroughtIntoRangeBeforeTheKernelIsMade)
{
    struct Case {
        int32_t softness, side;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {16, 31}, {17, 31}, {2000000000, 31}};
    for (const Case& c : cases) {
        ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 4, 4, c.softness);
        EXPECT_EQ(c.side, map.kernelSide()) << c.softness;
    }
}

TEST(ShadowMap, DepthTestOfTheOneWeightKernel)
{
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 8, 8, 1);
    map.setDepth(2, 2, 4.0, 1.0);
    map.setDepth(3, 2, 0.00001, 1.0);  // too shallow to occlude anything
    map.setDepth(4, 2, 4.0, 0.5);
    map.setDepth(5, 2, 0.0, 1.0);      // written, but does not widen the area
    EXPECT_EQ(2.0, map.writtenX.min);
    EXPECT_EQ(4.0, map.writtenX.max);
    struct Case {
        int32_t x;
        double depth, lit;
    } cases[] = {
        {2, 4.0 + 0.002, 0.0}, {2, 4.0 + 0.001, 1.0}, {2, 3.0, 1.0},
        {3, 100.0, 1.0},       {4, 9.0, 0.5},         {5, 9.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lit, map.litFraction(c.x, 2, c.depth)) << c.x << " " << c.depth;
}

TEST(ShadowMap, KernelWeightsFallOffFromTheCentre)
{
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 41, 41, 6);
    double total = axisSum(6) * axisSum(6);
    double centre = 1.0 / total;

    map.setDepth(20, 20, 1.0, 1.0);
    map.writtenX = Range(15.0, 25.0);  // widened by its filler, as after a render
    map.writtenY = Range(15.0, 25.0);
    EXPECT_NEAR(1.0 - centre, map.litFraction(20, 20, 5.0), 1e-6);
    // The corner of the 11 x 11 kernel weighs 1/16 of its centre.
    EXPECT_NEAR(1.0 - centre / 16.0, map.litFraction(25, 25, 5.0), 1e-6);
    EXPECT_EQ(1.0, map.litFraction(26, 26, 5.0));  // outside the written area

    fill(map, 1.0, 1.0);
    EXPECT_NEAR(0.0, map.litFraction(20, 20, 5.0), 1e-6);
    fill(map, 1.0, 0.5);
    EXPECT_NEAR(0.5, map.litFraction(20, 20, 5.0), 1e-6);
}

TEST(ShadowMap, SamplesBeyondTheImageCountAsOccludedWithTheUniformWeight)
{
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 6, 6, 2);
    fill(map, 10.0, 1.0);  // never occludes a depth of 5
    // A 3 x 3 kernel at a corner has 5 samples beyond the image, on an edge 3.
    EXPECT_NEAR(1.0 - 5.0 / 9.0, map.litFraction(0, 0, 5.0), 1e-12);
    EXPECT_NEAR(1.0 - 3.0 / 9.0, map.litFraction(5, 3, 5.0), 1e-12);
    EXPECT_NEAR(1.0, map.litFraction(2, 3, 5.0), 1e-12);
}

TEST(ShadowMap, OutsideTheWrittenAreaNoPixelIsRead)
{
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 8, 8, 1);
    map.setDepth(6, 6, 1.0, 1.0);
    double occluder[2] = {1.0, 1.0};
    map.pixels->setPixel16(1, 1, occluder);  // written behind the map's back
    EXPECT_EQ(1.0, map.litFraction(1, 1, 5.0));
    EXPECT_EQ(0.0, map.litFraction(6, 6, 5.0));
    // Writes outside the image are dropped.
    map.setDepth(-1, 3, 1.0, 1.0);
    map.setDepth(3, 8, 1.0, 1.0);
    EXPECT_EQ(6.0, map.writtenX.min);
    EXPECT_EQ(6.0, map.writtenY.max);
}

TEST(ShadowMap, SoftKernelAtTheBorderAndUnwrittenDepths)
{
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 20, 20, 6);
    fill(map, 10.0, 1.0);  // behind every lookup: nothing occludes
    // Each of the 11 x 11 samples beyond the image darkens by 1/121.
    struct Case {
        int32_t x, y, beyond;
    } cases[] = {{0, 0, 85}, {2, 7, 33}, {19, 10, 55}, {5, 5, 0}, {14, 19, 55}};
    for (const Case& c : cases)
        EXPECT_NEAR(1.0 - c.beyond / 121.0, map.litFraction(c.x, c.y, 5.0), 1e-12) << c.x << " " << c.y;

    // Occluded everywhere: at a corner the uniform weight of the 85 samples
    // beyond (0.70) and the kernel weight of the 36 inside (over 0.3) add up
    // to more than 1, and the fraction stops at 0.
    fill(map, 1.0, 1.0);
    EXPECT_EQ(0.0, map.litFraction(0, 0, 5.0));
    EXPECT_NEAR(0.0, map.litFraction(10, 10, 5.0), 1e-6);

    // A stored depth of 0 inside the written area never occludes.
    fill(map, 0.0, 1.0);
    map.writtenX = Range(0.0, 19.0);
    map.writtenY = Range(0.0, 19.0);
    EXPECT_NEAR(1.0, map.litFraction(10, 10, 5.0), 1e-12);
}

TEST(ShadowMap, PictureOfASquareAtThreeSoftnesses)
{
    // Three maps, softness 1, 3 and 6, each with a square occluder written as
    // the renderer writes it (the area widened by the kernel side plus 1),
    // looked up at a depth behind it: black under the square, grey edges.
    const int side = 96, scale = 2, gap = 8;
    const int softness[3] = {1, 3, 6};
    const int width = 3 * side * scale + 2 * gap, height = side * scale;
    std::vector<unsigned char> pixels(size_t(width) * height * 3, 128);  // grey between the panels
    double previousPenumbra = -1.0;
    for (int panel = 0; panel < 3; ++panel) {
        ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), side, side, softness[panel]);
        for (int y = 32; y < 64; ++y)
            for (int x = 32; x < 64; ++x)
                map.setDepth(x, y, 1.0, 1.0);
        int grow = map.kernelSide() + 1;
        map.writtenX = Range(map.writtenX.min - grow, map.writtenX.max + grow);
        map.writtenY = Range(map.writtenY.min - grow, map.writtenY.max + grow);
        int penumbra = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                double lit = map.litFraction(x, y, 5.0);
                ASSERT_GE(lit, 0.0);
                ASSERT_LE(lit, 1.0);
                penumbra += lit > 0.001 && lit < 0.999;
                auto v = static_cast<unsigned char>(std::lround(lit * 255.0));
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        int px = panel * (side * scale + gap) + x * scale + dx;
                        int py = (side - 1 - y) * scale + dy;  // row 0 of the map at the bottom
                        unsigned char* out = &pixels[(size_t(py) * width + px) * 3];
                        out[0] = out[1] = out[2] = v;
                    }
            }
        // A hard edge at softness 1; the soft edge widens with the softness.
        if (panel == 0) {
            EXPECT_EQ(0, penumbra);
        }
        EXPECT_GT(penumbra, previousPenumbra);
        previousPenumbra = penumbra;
        EXPECT_NEAR(0.0, map.litFraction(48, 48, 5.0), 1e-6);
        EXPECT_EQ(1.0, map.litFraction(5, 5, 5.0));
    }
    std::string path = std::string(TEST_OUTPUT_DIR) + "/shadow_softness.png";
    ASSERT_TRUE(writeRgbPng(width, height, pixels.data(), path.c_str()));
}
