#pragma once
// Colour helpers of the software shading: the darker and lighter tones of
// cartoon shading and the cartoon ramp the OpenGL renderer loads as a
// one-dimensional texture, an HSV conversion, and the clockwise angle of a 2D
// direction that the radial grid lines use.
//
// cartoonTone and lightenColor keep a one-entry cache each (neighbouring
// samples share colours); the caches are process-wide and unguarded, like the
// rest of the shading, which runs on one thread.

#include "foundation/color.h"
#include "foundation/vec.h"

struct HsvColor {
    double hue;         // 0 .. 1, wrapped
    double saturation;  // 0 .. 1
    double value;       // the largest channel
};

double min3(double a, double b, double c);
double max3(double a, double b, double c);

// The darker tone of a colour: red, green and blue scaled by a factor between
// 0.5 and 0.85 chosen by value and saturation; alpha is kept.
ColorRGBA cartoonTone(const ColorRGBA& color);
// Each colour channel x becomes 1 - (1 - amount)(1 - x); alpha becomes alpha.
ColorRGBA lightenColor(const ColorRGBA& color, double amount, double alpha);
// Hue, saturation and value by the hexcone rule; hue and saturation are 0 for a grey.
HsvColor rgbToHsv(const ColorRGBA& color);

// The angle in degrees of to - from seen from above the xy plane: 0 along +y,
// growing clockwise (90 along +x) up to 360. A zero vector gives 90.
double vectorAngleDegrees(const Vec3& from, const Vec3& to);
double directionAngleDegrees(const Vec3& v);

// Fills count RGB float triples (3 x count floats; nothing else is written):
// entry i, at x = i / (count - 1), is the cartoon tone for x <= 0.4, the colour
// lightened by half for x > 0.75 and the colour itself between.
void buildCartoonRamp(const ColorRGBA& color, int count, float* out);
