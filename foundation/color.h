#pragma once
// ColorRGBA: four floats 0..1 with conversions to and from 8- and 16-bit pixel
// channels. Conversions in multiply by single-precision factors slightly off
// 1/255 and 1/65535; conversions out scale by 256 (65536), truncate and clamp.

#include <cstdint>

struct PixelRGBA8 {
    uint8_t r, g, b, a;

    PixelRGBA8& assign(const PixelRGBA8& o) { return *this = o; }
};

struct ColorRGBA {
    float r, g, b, a;

    ColorRGBA() = default;
    ColorRGBA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr float kFrom8 = 0.00392157f;
    static constexpr float kFrom16 = 0.000015259f;

    void setFromRGB8(const uint8_t* p);     // r, g, b; a = 1
    void setFromRGBA8(const uint8_t* p);    // r, g, b, a
    void setFromARGB8(const uint8_t* p);    // a, r, g, b
    void setFromRGB16(const uint16_t* p);   // r, g, b; a = 1
    void setFromARGB16(const uint16_t* p);  // a, r, g, b

    void toRGB8(uint8_t* out) const;
    void toRGBA8(uint8_t* out) const;
    void toARGB8(uint8_t* out) const;
    void toRGB16(uint16_t* out) const;
    void toARGB16(uint16_t* out) const;
    void toARGBDouble(double* out) const;

    ColorRGBA add(const ColorRGBA& o) const { return ColorRGBA(r + o.r, g + o.g, b + o.b, a + o.a); }
    ColorRGBA scaledBy(float s) const { return ColorRGBA(r * s, g * s, b * s, a * s); }
    static ColorRGBA zero() { return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f); }

    // This colour in front of other, both premultiplied.
    void overPremultiplied(const ColorRGBA& other);
    // This colour in front of other, both straight; the result is straight.
    void overStraight(const ColorRGBA& other);

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Whether two colours are more than 0.001 apart in a channel. A NaN channel
// differs from everything, so that what was made for a colour is made again.
bool colorsDiffer(const ColorRGBA& a, const ColorRGBA& b);

// One channel out: value * 256 truncated toward zero, clamped to 0..255.
uint8_t channelTo8(float v);
// One channel out: value * 65536 truncated toward zero, clamped to 0..65535.
uint16_t channelTo16(float v);
