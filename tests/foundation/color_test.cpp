/*
 * Fixes the exact numbers that colour conversions, blending, vectors and ranges produce. Many
 * checks compare floats for equality on purpose, so a changed factor, or a division in place of a
 * multiplication, fails here even when the result looks the same on screen. Colours are converted
 * in both directions between floats and 8 or 16 bit channels, and the two blending rules are
 * checked at opaque, clear and half-covered fronts.
 */
#include "foundation/color.h"
#include "foundation/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(ColorRGBA, ToRGB8TruncatesAndClamps)
{
    struct Case { float in; int out; };
    // The results fit a scale of 256, cut to a whole number and held to 0..255: 0.999 * 256 =
    // 255.7 gives 255, 0.5 gives 128, 0.0039 * 256 = 0.998 gives 0, and 1.0 gives 256, held to
    // 255. NaN has to come out as 0.
    const Case cases[] = {{1.0f, 255}, {0.999f, 255}, {0.5f, 128}, {-0.2f, 0}, {0.00390625f, 1},
                          {0.0039f, 0}, {2.0f, 255}, {NAN, 0}};
    for (const Case& c : cases) {
        ColorRGBA col(c.in, c.in, c.in, c.in);
        uint8_t rgba[4];
        col.toRGBA8(rgba);
        for (uint8_t v : rgba)
            EXPECT_EQ(v, c.out) << c.in;
    }
    uint16_t w[4];
    // Alpha comes first in the output: 0.25 * 65536 = 16384. Red at 1.0 would be 65536, which does
    // not fit 16 bits, so it is held to 65535.
    ColorRGBA(1.0f, 0.5f, 0.0f, 0.25f).toARGB16(w);
    EXPECT_EQ(w[0], 16384);
    EXPECT_EQ(w[1], 65535);
    EXPECT_EQ(w[2], 32768);
    EXPECT_EQ(w[3], 0);
}

TEST(ColorRGBA, ColorsDifferBeyondATolerance)
{
    const ColorRGBA base(0.5f, 0.25f, 0.75f, 1.0f);
    struct Case {
        const char* what;
        ColorRGBA other;
        bool differ;
    };
    // The tolerance is 0.001 for each channel. NaN makes ordinary comparisons false, so a plain
    // "difference greater than tolerance" would call the last pair equal.
    const Case cases[] = {
        {"the same colour", base, false},
        {"within 0.001 in every channel", ColorRGBA(0.5009f, 0.2491f, 0.7509f, 0.9991f), false},
        {"red beyond", ColorRGBA(0.5011f, 0.25f, 0.75f, 1.0f), true},
        {"green beyond", ColorRGBA(0.5f, 0.2489f, 0.75f, 1.0f), true},
        {"blue beyond", ColorRGBA(0.5f, 0.25f, 0.7511f, 1.0f), true},
        {"alpha beyond", ColorRGBA(0.5f, 0.25f, 0.75f, 0.998f), true},
        {"a NaN channel", ColorRGBA(0.5f, NAN, 0.75f, 1.0f), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorsDiffer(base, c.other), c.differ) << c.what;
        // Swapping the two colours must not change the answer.
        EXPECT_EQ(colorsDiffer(c.other, base), c.differ) << c.what;
    }
}

TEST(ColorRGBA, InputFactorsAreBitExact)
{
    ColorRGBA c;
    const uint8_t full[4] = {255, 255, 255, 255};
    c.setFromRGBA8(full);
    // A full byte ends two float steps above 1, so code that takes converted channels must not
    // assume a maximum of exactly 1.
    EXPECT_EQ(c.r, 1.00000024f);
    EXPECT_NE(c.r, 1.0f);
    const uint16_t words[3] = {65535, 0, 32768};
    // Three words carry no alpha, so alpha is set to 1.
    c.setFromRGB16(words);
    EXPECT_EQ(c.r, 0.99999857f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.a, 1.0f);

    const uint8_t argb[4] = {10, 20, 30, 40};
    c.setFromARGB8(argb);
    EXPECT_EQ(c.a, 10 * 0.00392157f);
    EXPECT_EQ(c.b, 40 * 0.00392157f);
    uint8_t back[4];
    c.toARGB8(back);
    EXPECT_EQ(0, std::memcmp(back, argb, 4));  // every byte survives a round trip
}

TEST(ColorRGBA, Over)
{
    ColorRGBA front(0.2f, 0.3f, 0.4f, 1.0f);
    front.overPremultiplied(ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(front, ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f));
    ColorRGBA clear(0, 0, 0, 0);
    clear.overPremultiplied(ColorRGBA(0.5f, 0.25f, 0.1f, 0.5f));
    EXPECT_EQ(clear, ColorRGBA(0.5f, 0.25f, 0.1f, 0.5f));

    // The front has colour but no alpha, so in straight form its 0.9 must not reach the result.
    ColorRGBA t(0.9f, 0.9f, 0.9f, 0.0f);
    t.overStraight(ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(t, ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
    ColorRGBA half(1.0f, 0.0f, 0.0f, 0.5f);
    half.overStraight(ColorRGBA(0.0f, 0.0f, 1.0f, 0.5f));
    // Alpha is 0.5 + 0.5 * (1 - 0.5) = 0.75. Red is weighted by 0.5 and blue by 0.5 * 0.5 = 0.25,
    // and both are divided by the new alpha to stay straight.
    EXPECT_FLOAT_EQ(half.a, 0.75f);
    EXPECT_FLOAT_EQ(half.r, 0.5f / 0.75f);
    EXPECT_FLOAT_EQ(half.b, 0.25f / 0.75f);
}

TEST(Vec3, Operations)
{
    Vec3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a.cross(b), Vec3(-3, 6, -3));
    EXPECT_EQ(a.dot(b), 32.0);
    EXPECT_EQ(a.lerp(b, 0.5), Vec3(2.5, 3.5, 4.5));
    // Starts at -1 so that the 0 expected below proves the length is stored for a zero vector too.
    double len = -1;
    EXPECT_EQ(normalizeVec3(Vec3::zero(), &len), Vec3::zero());
    EXPECT_EQ(len, 0.0);
    Vec3 n = normalizeVec3(Vec3(0, 3, 4), &len);
    EXPECT_EQ(n.y, 3 * (1.0 / 5.0));  // multiplied by the reciprocal, not divided
    EXPECT_EQ(n.z, 4 * (1.0 / 5.0));
    EXPECT_EQ(len, 5.0);
    EXPECT_EQ(Vec3(1e-200, 0, 0).length(), 0.0);  // squared length underflows
    EXPECT_EQ(vec2Length(Vec2(3, 4)), 5.0);
}

TEST(Vec2, Operations)
{
    Vec2 a(1, 2), b(4, -3);
    EXPECT_EQ(b.subtract(a), Vec2(3, -5));
    EXPECT_EQ(a + b * 2.0, Vec2(9, -4));
    EXPECT_EQ(a.dot(b), -2.0);
    // 1 * -3 - 2 * 4 = -11.
    EXPECT_EQ(a.cross(b), -11.0);  // b turns right from a
    EXPECT_EQ(vec2LengthSquared(Vec2(3, 4)), 25.0);
    EXPECT_EQ(vec2Normalized(Vec2(0, -3)), Vec2(0, -1));
    EXPECT_EQ(vec2Normalized(Vec2(3, 0)).x, 3.0 / 3.0);
    EXPECT_EQ(vec2Normalized(Vec2::zero()), Vec2::zero());
}

TEST(Range, IncludeAndEmpty)
{
    Range r;
    EXPECT_TRUE(r.isEmpty());
    r.include(5);
    EXPECT_EQ(r.min, 5);
    EXPECT_EQ(r.max, 5);
    Range n;
    // NaN gets into min but leaves max at its starting value of -1e20.
    n.include(NAN);
    EXPECT_TRUE(std::isnan(n.min));
    EXPECT_EQ(n.max, -1e20);
    Box3* boxes = Box3::newArray(3);
    EXPECT_TRUE(boxes[2].z.isEmpty());
    delete[] boxes;
}
