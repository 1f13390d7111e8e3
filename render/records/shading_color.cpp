/*
 * Derives the tones for cartoon shading, plus HSV values and clockwise angles. buildCartoonRamp
 * combines cartoonTone and lightenColor into bands around the plain colour. Those two each
 * remember their last input and result in static variables, so a repeated colour skips the
 * arithmetic, and calls from several threads would race.
 */
#include "render/records/shading_color.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kNoKey = std::numeric_limits<float>::quiet_NaN();  // never equal: an empty cache

// Factor of cartoonTone for value v and saturation s; continuous in v.
double toneFactor(double v, double s)
{
    if (v <= 0.25)
        return 0.5;
    if (v <= 0.5) {
        // Blends from 0.5 at v 0.25 to 0.67 at v 0.5: v 0.4 gives l 0.6 and a factor of 0.602.
        double l = 1.0 - (0.5 - v) * 4.0;
        return 0.67 * l + 0.5 * (1.0 - l);
    }
    // This equals 2s, used only for s up to 0.5, so a grey has m 0 and takes the higher factors
    // 0.8 and 0.85.
    double m = 1.0 - (0.5 - s) * 2.0;
    if (v <= 0.75) {
        if (s > 0.5)
            return 0.67;
        double l = 1.0 - (0.75 - v) * 4.0;
        return l * (0.67 * m + 0.8 * (1.0 - m)) + 0.67 * (1.0 - l);
    }
    double l = 1.0 - (1.0 - v) * 4.0;
    if (s > 0.5)
        return 0.75 * l + 0.67 * (1.0 - l);
    return (1.0 - l) * (0.67 * m + 0.8 * (1.0 - m)) + l * (0.85 * (1.0 - m) + 0.75 * m);
}

}  // namespace

double min3(double a, double b, double c) { return std::min(a, std::min(b, c)); }

double max3(double a, double b, double c) { return std::max(a, std::max(b, c)); }

ColorRGBA cartoonTone(const ColorRGBA& color)
{
    // Keyed on all four channels: the result carries the input's alpha.
    static ColorRGBA key(kNoKey, kNoKey, kNoKey, kNoKey);
    static ColorRGBA result;
    if (color == key)
        return result;
    double v = max3(color.r, color.g, color.b);
    double lo = min3(color.r, color.g, color.b);
    // Equal channels skip the division, which for black would be 0 / 0.
    double s = v == lo ? 0.0 : (v - lo) / v;
    float f = float(toneFactor(v, s));
    key = color;
    result = ColorRGBA(f * color.r, f * color.g, f * color.b, color.a);
    return result;
}

ColorRGBA lightenColor(const ColorRGBA& color, double amount, double alpha)
{
    // Keyed on every input the result depends on, the alpha included.
    static ColorRGBA keyColor(kNoKey, kNoKey, kNoKey, kNoKey);
    static double keyAmount = std::numeric_limits<double>::quiet_NaN();
    static double keyAlpha = std::numeric_limits<double>::quiet_NaN();
    static ColorRGBA result;
    if (amount == keyAmount && alpha == keyAlpha && color.r == keyColor.r && color.g == keyColor.g &&
        color.b == keyColor.b)
        return result;
    double k = 1.0 - amount;
    keyColor = color;
    keyAmount = amount;
    keyAlpha = alpha;
    result = ColorRGBA(float(1.0 - k * (1.0 - color.r)), float(1.0 - k * (1.0 - color.g)),
                       float(1.0 - k * (1.0 - color.b)), float(alpha));
    return result;
}

HsvColor rgbToHsv(const ColorRGBA& color)
{
    double r = color.r, g = color.g, b = color.b;
    double hi = max3(r, g, b);
    double lo = min3(r, g, b);
    HsvColor hsv{0.0, 0.0, hi};
    double delta = hi - lo;
    if (!(delta > 0.0) || !(hi > 0.0))
        return hsv;
    hsv.saturation = delta / hi;
    double hue;
    if (r == hi)
        hue = (g - b) / delta / 6.0;
    else if (g == hi)
        hue = 1.0 / 3.0 + (b - r) / delta / 6.0;
    else
        hue = 2.0 / 3.0 + (r - g) / delta / 6.0;
    // Red with more blue than green comes out negative: (1, 0, 0.5) gives -0.083, wrapped to
    // 0.917.
    if (hue < 0.0)
        hue += 1.0;
    // Adding 1 to a tiny negative hue can round to exactly 1, which is the same hue as 0.
    if (hue >= 1.0)
        hue -= 1.0;
    hsv.hue = hue;
    return hsv;
}

double vectorAngleDegrees(const Vec3& from, const Vec3& to)
{
    Vec3 v = normalizeVec3(to.subtract(from));
    // Rounding may push a unit vector's y just past 1, where acos returns NaN.
    double y = std::max(-1.0, std::min(1.0, v.y));
    double angle = std::min(180.0, std::acos(y) * 57.2957786667);
    // acos cannot tell left from right: (-1, 0) also yields 90, and its negative x turns that into
    // 270.
    return v.x < 0.0 ? 360.0 - angle : angle;
}

double directionAngleDegrees(const Vec3& v) { return vectorAngleDegrees(Vec3::zero(), v); }

void buildCartoonRamp(const ColorRGBA& color, int count, float* out)
{
    if (count <= 0)
        return;
    ColorRGBA dark = cartoonTone(color);
    ColorRGBA light = lightenColor(color, 0.5, 1.0);
    for (int i = 0; i < count; ++i, out += 3) {
        // A one-entry ramp has no position along the ramp: it is the colour itself.
        double x = count > 1 ? double(i) / double(count - 1) : 0.5;
        // With five entries x is 0, 0.25, 0.5, 0.75 and 1: two dark, two plain and one light,
        // since 0.75 itself is not above the limit.
        const ColorRGBA& c = x <= 0.4 ? dark : x > 0.75 ? light : color;
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}
