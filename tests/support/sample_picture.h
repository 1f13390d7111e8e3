#pragma once
// The recipe of the bundled sample picture samples/torvalen_sample.png:
// 640 x 360, smooth colour over the whole frame, a white arrow pointing up
// and to the right in the upper-left quarter (the mark that shows a turned
// or mirrored frame), and a half-transparent panel at the lower right. Edges
// are anti-aliased over about a pixel. Rows from the top.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sample_picture {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// The panel: alpha 128 inside, its straight colour that of the background.
constexpr double kPanelLeft = 430, kPanelRight = 610, kPanelTop = 210, kPanelBottom = 330;
constexpr uint8_t kPanelAlpha = 128;

// The arrow: a shaft from its tail to the head's base, and the head's tip.
constexpr double kTailX = 90, kTailY = 270, kBaseX = 215, kBaseY = 145, kTipX = 265, kTipY = 95;
constexpr double kShaftRadius = 13, kHeadHalfWidth = 42;

inline double clamp01(double v)
{
    return std::min(1.0, std::max(0.0, v));
}

// Distance from p to the segment a-b.
inline double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Signed distance to the triangle a, b, c (negative inside).
inline double triangleDistance(double px, double py, const double (&x)[3], const double (&y)[3])
{
    double d = 1e30;
    int sides = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        d = std::min(d, segmentDistance(px, py, x[i], y[i], x[j], y[j]));
        const double cross = (x[j] - x[i]) * (py - y[i]) - (y[j] - y[i]) * (px - x[i]);
        sides += cross > 0 ? 1 : -1;
    }
    return (sides == 3 || sides == -3) ? -d : d;
}

// How much of the pixel centred at (px, py) the arrow covers.
inline double arrowCoverage(double px, double py)
{
    const double shaft = segmentDistance(px, py, kTailX, kTailY, kBaseX, kBaseY) - kShaftRadius;
    // The head's base runs across the shaft's direction through the base point.
    const double ux = kTipX - kBaseX, uy = kTipY - kBaseY;
    const double length = std::hypot(ux, uy);
    const double nx = -uy / length * kHeadHalfWidth, ny = ux / length * kHeadHalfWidth;
    const double hx[3] = {kBaseX + nx, kTipX, kBaseX - nx};
    const double hy[3] = {kBaseY + ny, kTipY, kBaseY - ny};
    const double head = triangleDistance(px, py, hx, hy);
    return clamp01(0.5 - std::min(shaft, head));
}

inline double panelCoverage(double px, double py)
{
    const double inside =
        std::min(std::min(px - kPanelLeft, kPanelRight - px), std::min(py - kPanelTop, kPanelBottom - py));
    return clamp01(inside + 0.5);
}

// The picture as straight RGBA bytes, rows from the top.
inline std::vector<uint8_t> rgba()
{
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double u = px / kWidth, v = py / kHeight;
            // Smooth colour: warm to the right, green downward, a soft blue swell.
            double r = 40 + 190 * u;
            double g = 50 + 160 * v;
            double b = 90 + 110 * std::sin(3.14159265358979 * u) * (1 - 0.5 * v);
            const double mark = arrowCoverage(px, py);
            r += (250 - r) * mark;
            g += (246 - g) * mark;
            b += (232 - b) * mark;
            const double alpha = 255 - (255 - kPanelAlpha) * panelCoverage(px, py);
            uint8_t* p = &bytes[(size_t(y) * kWidth + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(r));
            p[1] = uint8_t(std::lround(g));
            p[2] = uint8_t(std::lround(b));
            p[3] = uint8_t(std::lround(alpha));
        }
    return bytes;
}

}  // namespace sample_picture
