#pragma once
// qvColor: the toolkit's UI colour, 16 bits a channel, given either as red,
// green and blue or as hue, saturation and value. An HSV colour gets its red,
// green and blue on the first channel read; HSV is never computed from RGB.

#include <cstdint>

#include "platform/win/win_types.h"

class qvColor {
public:
    // Default: black, given as RGB.
    qvColor();
    // model 0: a, b, c are red, green, blue; model 1: hue, saturation, value.
    qvColor(int a, int b, int c, int model);
    // A named colour (0-18).
    explicit qvColor(int namedIndex);
    virtual ~qvColor() = default;

    virtual void setNamed(int index);
    virtual void setRGB(int red, int green, int blue);
    virtual void setHSV(int hue, int saturation, int value);
    // Model RGB, valid; then the named colour's channels (indexes outside
    // 0-18 keep the channels).
    virtual void loadNamed(int index);

    void assign(const qvColor& other);

    uint16_t red16() const;
    uint16_t green16() const;
    uint16_t blue16() const;
    uint16_t rawRed() const { return red; }
    uint16_t rawGreen() const { return green; }
    uint16_t rawBlue() const { return blue; }
    // The Win32 colour: the high byte of each channel.
    COLORREF colorRef() const;

    int model = 0;
    mutable bool rgbValid = true;
    bool hsvGiven = false;
    mutable uint16_t red = 0;
    mutable uint16_t green = 0;
    mutable uint16_t blue = 0;
    uint16_t hue = 0;
    uint16_t saturation = 0;
    uint16_t value = 0;

private:
    void computeRGB() const;
};
