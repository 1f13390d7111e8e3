/*
 * Checks the colour and angle helpers behind cartoon shading against tables of worked values. The
 * tone function darkens a colour by a factor chosen from its value and saturation, and lightening
 * moves it towards white. The ramp test joins the two: its dark and light entries must equal what
 * those functions return for the same colour. Repeated calls that differ in alpha alone check that
 * remembered results do not leak between inputs.
 */
#include "render/records/shading_color.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A colour of value v and saturation s (red the largest channel).
ColorRGBA withValueAndSaturation(double v, double s)
{
    // Saturation is (max - min) / max, so the smallest channel is v * (1 - s): v 0.6 and s 0.5
    // give 0.3.
    float lo = float(v * (1.0 - s));
    return ColorRGBA(float(v), lo, lo, 1.0f);
}

// One channel is enough because the tone scales red, green and blue alike; red must not be 0.
double toneFactorOf(const ColorRGBA& c) { return cartoonTone(c).r / c.r; }

}  // namespace

TEST(ShadingColor, CartoonToneFactorsByValueAndSaturation)
{
    struct Case {
        ColorRGBA color;
        double factor;
    };
    // Between band edges the factor is interpolated: V 0.375 is halfway from 0.25 to 0.5, and
    // 0.585 is halfway from 0.5 to 0.67. The last row has S = 1 - 0.65625 / 0.875 = 0.25, halfway
    // to the saturation split.
    const Case cases[] = {
        {ColorRGBA(1.0f, 0.0f, 0.0f, 0.4f), 0.75},       // pure red: V 1, S 1
        {ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f), 0.67},       // mid grey
        {ColorRGBA(0.2f, 0.1f, 0.0f, 1.0f), 0.5},        // dark
        {ColorRGBA(0.375f, 0.375f, 0.375f, 1.0f), 0.585},
        {ColorRGBA(0.625f, 0.1f, 0.1f, 1.0f), 0.67},     // saturated, V between 0.5 and 0.75
        {ColorRGBA(0.625f, 0.625f, 0.625f, 1.0f), 0.735},
        {ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 0.85},       // white
        {ColorRGBA(0.875f, 0.875f, 0.65625f, 1.0f), 0.7675},
    };
    for (const Case& c : cases) {
        ColorRGBA t = cartoonTone(c.color);
        EXPECT_NEAR(t.r, c.factor * c.color.r, 1e-6) << c.color.r << " " << c.color.g << " " << c.color.b;
        EXPECT_NEAR(t.g, c.factor * c.color.g, 1e-6);
        EXPECT_NEAR(t.b, c.factor * c.color.b, 1e-6);
        EXPECT_EQ(t.a, c.color.a);
    }
}

TEST(ShadingColor, CartoonToneIsContinuousAcrossItsBands)
{
    // Small enough that the slope inside a band stays far below the 1e-4 tolerance, while a jump
    // between bands would exceed it.
    const double eps = 1e-6;
    for (double s : {0.0, 0.2, 0.5, 0.7, 1.0})
        for (double v : {0.25, 0.5, 0.75})
            EXPECT_NEAR(toneFactorOf(withValueAndSaturation(v - eps, s)),
                        toneFactorOf(withValueAndSaturation(v + eps, s)), 1e-4)
                << "v " << v << " s " << s;
    // Across the saturation split at 0.5 as well.
    for (double v : {0.6, 0.9})
        EXPECT_NEAR(toneFactorOf(withValueAndSaturation(v, 0.5 - eps)),
                    toneFactorOf(withValueAndSaturation(v, 0.5 + eps)), 1e-4);
}

TEST(ShadingColor, CachesAnswerForEveryInput)
{
    // Same colour, another alpha: the cached result must not carry the old alpha.
    EXPECT_EQ(cartoonTone(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)).a, 1.0f);
    EXPECT_EQ(cartoonTone(ColorRGBA(0.5f, 0.5f, 0.5f, 0.25f)).a, 0.25f);

    ColorRGBA c(0.2f, 0.4f, 1.0f, 0.9f);
    // Each channel moves half of its distance to 1, so red becomes 0.2 + 0.8 * 0.5 = 0.6. The last
    // argument replaces the input's alpha of 0.9.
    ColorRGBA light = lightenColor(c, 0.5, 1.0);
    EXPECT_NEAR(light.r, 0.6, 1e-6);
    EXPECT_NEAR(light.g, 0.7, 1e-6);
    EXPECT_NEAR(light.b, 1.0, 1e-6);
    EXPECT_EQ(light.a, 1.0f);
    // The colour and amount repeat and only the alpha differs, so a remembered result must still
    // take the new alpha.
    EXPECT_EQ(lightenColor(c, 0.5, 0.3).a, 0.3f);
    EXPECT_NEAR(lightenColor(c, 0.0, 0.3).r, 0.2, 1e-6);
    EXPECT_NEAR(lightenColor(c, 1.0, 0.3).r, 1.0, 1e-6);
}

TEST(ShadingColor, HsvByTheHexcone)
{
    struct Case {
        ColorRGBA color;
        HsvColor hsv;
    };
    // Hue is a fraction of a full turn. For (1, 0, 0.5) it is (0 - 0.5) / 6 = -1/12, which wraps
    // to 11/12. Greys have no hue and answer 0, and black must not divide by its zero maximum.
    const Case cases[] = {
        {ColorRGBA(1, 0, 0, 1), {0.0, 1.0, 1.0}},
        {ColorRGBA(0, 1, 0, 1), {1.0 / 3.0, 1.0, 1.0}},
        {ColorRGBA(0, 0, 1, 1), {2.0 / 3.0, 1.0, 1.0}},
        {ColorRGBA(1, 0, 1, 1), {5.0 / 6.0, 1.0, 1.0}},
        {ColorRGBA(1, 0, 0.5f, 1), {11.0 / 12.0, 1.0, 1.0}},  // wrapped into [0, 1)
        {ColorRGBA(0.5f, 0.25f, 0, 1), {1.0 / 12.0, 1.0, 0.5}},
        {ColorRGBA(0.8f, 0.4f, 0.4f, 1), {0.0, 0.5, 0.8}},
        {ColorRGBA(0.4f, 0.4f, 0.4f, 1), {0.0, 0.0, 0.4}},
        {ColorRGBA(0, 0, 0, 1), {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        HsvColor got = rgbToHsv(c.color);
        EXPECT_NEAR(got.hue, c.hsv.hue, 1e-6) << c.color.r << " " << c.color.g << " " << c.color.b;
        EXPECT_NEAR(got.saturation, c.hsv.saturation, 1e-6);
        EXPECT_NEAR(got.value, c.hsv.value, 1e-6);
    }
}

TEST(ShadingColor, AnglesRunClockwiseFromPlusY)
{
    struct Case {
        Vec3 v;
        double degrees;
    };
    // Only x and y count, so a vector along z answers 90 just as the zero vector does. Negative
    // angles gain a full turn, -45 becoming 315, and a tiny negative x therefore lands at 360, not
    // 0.
    const Case cases[] = {
        {Vec3(0, 1, 0), 0.0},    {Vec3(1, 0, 0), 90.0},   {Vec3(0, -3, 0), 180.0},
        {Vec3(-2, 0, 0), 270.0}, {Vec3(-1, 1, 0), 315.0}, {Vec3(1, 1, 0), 45.0},
        {Vec3(0, 0, 0), 90.0},   {Vec3(0, 0, 5), 90.0},   {Vec3(-1e-9, 1, 0), 360.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(directionAngleDegrees(c.v), c.degrees, 1e-4) << c.v.x << " " << c.v.y;
    // The angle is that of the second point minus the first, here (0, 4). Coincident points give
    // the zero vector and its 90 degrees.
    EXPECT_NEAR(vectorAngleDegrees(Vec3(5, 5, 0), Vec3(5, 9, 0)), 0.0, 1e-9);
    EXPECT_NEAR(vectorAngleDegrees(Vec3(5, 5, 0), Vec3(4, 5, 0)), 270.0, 1e-4);
    EXPECT_NEAR(vectorAngleDegrees(Vec3(2, 2, 2), Vec3(2, 2, 2)), 90.0, 1e-4);
}

TEST(ShadingColor, CartoonRampBands)
{
    const ColorRGBA color(0.8f, 0.4f, 0.2f, 0.5f);
    const ColorRGBA dark = cartoonTone(color);
    const ColorRGBA light = lightenColor(color, 0.5, 1.0);

    // Five entries at 0, 0.25, 0.5, 0.75 and 1; a sentinel after them stays.
    std::vector<float> out(5 * 3 + 1, -7.0f);
    buildCartoonRamp(color, 5, out.data());
    // Entry i stands at i / (count - 1). Both 0.5 and 0.75 belong to the plain band, so light
    // starts only above 0.75.
    const ColorRGBA* expected[] = {&dark, &dark, &color, &color, &light};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i * 3 + 0], expected[i]->r) << i;
        EXPECT_EQ(out[i * 3 + 1], expected[i]->g) << i;
        EXPECT_EQ(out[i * 3 + 2], expected[i]->b) << i;
    }
    EXPECT_EQ(out[15], -7.0f);

    // Eleven entries: 0 .. 0.4 dark, 0.5 .. 0.7 plain, 0.8 .. 1 light.
    std::vector<float> wide(11 * 3);
    buildCartoonRamp(color, 11, wide.data());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(wide[i * 3], (i <= 4 ? dark : i <= 7 ? color : light).r) << i;

    float one[4] = {-7, -7, -7, -7};
    // A single entry has no spacing, as count - 1 is 0, and takes the plain colour.
    buildCartoonRamp(color, 1, one);
    EXPECT_EQ(one[0], color.r);
    EXPECT_EQ(one[3], -7.0f);
    // A count of 0 is accepted, and the first float still holds the red from the call before.
    buildCartoonRamp(color, 0, one);
    EXPECT_EQ(one[0], color.r);
}
