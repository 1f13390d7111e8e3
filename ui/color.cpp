/*
 * Keeps a colour in the model it was given in and works out 16-bit red, green and blue from hue,
 * saturation and value only when a channel is read. The setters mark whether the RGB channels are
 * current; red16, green16 and blue16 call computeRGB when they are not, and colorRef goes through
 * those three. The raw accessors skip that step, so between setHSV and the first such read they
 * still give the previous channels.
 */
#include "ui/color.h"

#include <cmath>

namespace {

const uint16_t kNamed[19][3] = {
    {0xE500, 0xE500, 0xE500}, {0xEE00, 0xEE00, 0xEE00}, {0xFFFF, 0xFFFF, 0xFFFF}, {0x8000, 0x8000, 0x8000},
    {0x8000, 0x8000, 0x8000}, {0xA000, 0xA000, 0xA000}, {0x0000, 0x0000, 0x0000}, {0x8000, 0x8000, 0x8000},
    {0xEEEE, 0xEEEE, 0xEEEE}, {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0x8D00, 0x8D00, 0xA900},
    {0xC700, 0xC700, 0xC700}, {0xD600, 0xD600, 0xFE00}, {0xFC00, 0x0000, 0x0000}, {0x0000, 0x0000, 0xFC00},
    {0x0000, 0xFC00, 0x0000}, {0xC2C2, 0xC2C2, 0xC2C2}, {0x6D00, 0x6D00, 0x6D00},
};

uint16_t toChannel(double x)
{
    // Adding a half before floor rounds to the nearest step: 0.5 becomes 32768. The argument must
    // lie in 0 to 1 to fit 16 bits.
    return uint16_t(std::floor(x * 65535.0 + 0.5));
}

}  // namespace

qvColor::qvColor() = default;

qvColor::qvColor(int a, int b, int c, int model)
{
    if (model == 1)
        setHSV(a, b, c);
    else
        setRGB(a, b, c);
}

qvColor::qvColor(int namedIndex)
{
    loadNamed(namedIndex);
}

void qvColor::setNamed(int index)
{
    loadNamed(index);
}

void qvColor::setRGB(int r, int g, int b)
{
    model = 0;
    rgbValid = true;
    hsvGiven = false;
    // The cast keeps the low 16 bits, so 65536 would become 0.
    red = uint16_t(r);
    green = uint16_t(g);
    blue = uint16_t(b);
}

void qvColor::setHSV(int h, int s, int v)
{
    model = 1;
    rgbValid = false;
    hsvGiven = true;
    hue = uint16_t(h);
    saturation = uint16_t(s);
    value = uint16_t(v);
}

void qvColor::loadNamed(int index)
{
    model = 0;
    rgbValid = true;
    if (index < 0 || index > 18)
        return;
    red = kNamed[index][0];
    green = kNamed[index][1];
    blue = kNamed[index][2];
}

void qvColor::assign(const qvColor& other)
{
    // The validity flag travels with the channels, so a copy of an unresolved HSV colour resolves
    // itself later.
    model = other.model;
    rgbValid = other.rgbValid;
    hsvGiven = other.hsvGiven;
    red = other.red;
    green = other.green;
    blue = other.blue;
    hue = other.hue;
    saturation = other.saturation;
    value = other.value;
}

void qvColor::computeRGB() const
{
    double s = saturation / 65535.0, v = value / 65535.0;
    double r, g, b;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        // Six sectors of the hue circle: i picks the sector, f is the position within it. Hue
        // 32768 at full saturation and value gives i = 3 and f = 3/65535, so red 0, green 65532,
        // blue 65535.
        double h6 = hue / 65535.0 * 6.0;
        int i = int(h6);
        double f = h6 - i;
        double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
        switch (i) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    red = toChannel(r);
    green = toChannel(g);
    blue = toChannel(b);
    rgbValid = true;
}

uint16_t qvColor::red16() const
{
    if (!rgbValid)
        computeRGB();
    return red;
}

uint16_t qvColor::green16() const
{
    if (!rgbValid)
        computeRGB();
    return green;
}

uint16_t qvColor::blue16() const
{
    if (!rgbValid)
        computeRGB();
    return blue;
}

COLORREF qvColor::colorRef() const
{
    return RGB(red16() >> 8, green16() >> 8, blue16() >> 8);
}
