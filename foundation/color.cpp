/*
 * Converts colours between floats and 8- or 16-bit channels, compares them with a tolerance and
 * composites one over another. The ARGB writers put alpha first and leave the rest to the RGB
 * ones.
 */
#include "foundation/color.h"

#include <cmath>

bool colorsDiffer(const ColorRGBA& a, const ColorRGBA& b)
{
    // Phrased as a negated "all within" test, because a comparison with NaN is false and so makes
    // the colours differ.
    return !(std::fabs(a.r - b.r) <= 0.001f && std::fabs(a.g - b.g) <= 0.001f && std::fabs(a.b - b.b) <= 0.001f &&
             std::fabs(a.a - b.a) <= 0.001f);
}

uint8_t channelTo8(float v)
{
    // 0.5 gives 128, and 1.0 gives 256, clamped to 255. A byte read in with kFrom8 comes back
    // unchanged: 254 scales to about 254.996 and truncates to 254.
    float scaled = v * 256.0f;
    if (!(scaled > 0.0f))
        return 0;  // negative values and NaN
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

uint16_t channelTo16(float v)
{
    float scaled = v * 65536.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(scaled));
}

void ColorRGBA::setFromRGB8(const uint8_t* p)
{
    r = p[0] * kFrom8;
    g = p[1] * kFrom8;
    b = p[2] * kFrom8;
    a = 1.0f;
}

void ColorRGBA::setFromRGBA8(const uint8_t* p)
{
    r = p[0] * kFrom8;
    g = p[1] * kFrom8;
    b = p[2] * kFrom8;
    a = p[3] * kFrom8;
}

void ColorRGBA::setFromARGB8(const uint8_t* p)
{
    a = p[0] * kFrom8;
    r = p[1] * kFrom8;
    g = p[2] * kFrom8;
    b = p[3] * kFrom8;
}

void ColorRGBA::setFromRGB16(const uint16_t* p)
{
    r = p[0] * kFrom16;
    g = p[1] * kFrom16;
    b = p[2] * kFrom16;
    a = 1.0f;
}

void ColorRGBA::setFromARGB16(const uint16_t* p)
{
    a = p[0] * kFrom16;
    r = p[1] * kFrom16;
    g = p[2] * kFrom16;
    b = p[3] * kFrom16;
}

void ColorRGBA::toRGB8(uint8_t* out) const
{
    out[0] = channelTo8(r);
    out[1] = channelTo8(g);
    out[2] = channelTo8(b);
}

void ColorRGBA::toRGBA8(uint8_t* out) const
{
    toRGB8(out);
    out[3] = channelTo8(a);
}

void ColorRGBA::toARGB8(uint8_t* out) const
{
    out[0] = channelTo8(a);
    toRGB8(out + 1);
}

void ColorRGBA::toRGB16(uint16_t* out) const
{
    out[0] = channelTo16(r);
    out[1] = channelTo16(g);
    out[2] = channelTo16(b);
}

void ColorRGBA::toARGB16(uint16_t* out) const
{
    out[0] = channelTo16(a);
    toRGB16(out + 1);
}

void ColorRGBA::toARGBDouble(double* out) const
{
    out[0] = a;
    out[1] = r;
    out[2] = g;
    out[3] = b;
}

void ColorRGBA::overPremultiplied(const ColorRGBA& other)
{
    // The share of other that shows through; when it is zero, negative or NaN this colour stays as
    // it is.
    float k = 1.0f - a;
    if (!(k > 0.0f))
        return;
    r += k * other.r;
    g += k * other.g;
    b += k * other.b;
    a += k * other.a;
}

void ColorRGBA::overStraight(const ColorRGBA& other)
{
    float k = 1.0f - a;
    if (!(k > 0.0f))
        return;
    float nr = k * (other.r * other.a) + a * r;
    float ng = k * (other.g * other.a) + a * g;
    float nb = k * (other.b * other.a) + a * b;
    float na = a + k * other.a;
    // Divides the alpha back out. Red 1 at alpha 0.5 over red 0 at alpha 0.5 gives nr 0.5 and na
    // 0.75, so red ends near 0.667. A zero alpha is left out to avoid dividing by zero.
    if (na > 0.0f && na < 1.0f) {
        float inv = 1.0f / na;
        nr *= inv;
        ng *= inv;
        nb *= inv;
    }
    r = nr;
    g = ng;
    b = nb;
    a = na;
}
