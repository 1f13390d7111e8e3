#pragma once
// Pictures made here to hold frames against (a chart of smooth ramps with a
// one-pixel checker patch, a corner mark and a half-transparent band) and the
// figures a frame is held to: PSNR of straight colour, the shift that fits
// the frame to its input best, where it puts its input's sharp edges, the
// checker's kept contrast.

#include "render_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PixelRect {
    int32_t x0, y0, x1, y1;  // x1, y1 exclusive
    bool contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Where the chart keeps its parts, for a w x h chart.
struct ChartLayout {
    PixelRect checker, band, mark;
    explicit ChartLayout(int32_t w, int32_t h)
        : checker{w / 2 - 16, h / 3 - 16, w / 2 + 16, h / 3 + 16}, band{0, h * 2 / 3, w, h * 2 / 3 + 12},
          mark{6, 6, 6 + 40, 6 + 52}
    {
    }
};

// The mark: an L with a dot above its foot's end, so that any turn or mirror
// shows.
inline bool onMark(const ChartLayout& l, int32_t x, int32_t y)
{
    const int32_t mx = x - l.mark.x0, my = y - l.mark.y0;
    const bool stem = mx >= 0 && mx < 8 && my >= 0 && my < 52;
    const bool foot = mx >= 0 && mx < 40 && my >= 44 && my < 52;
    const bool dot = mx >= 30 && mx < 38 && my >= 30 && my < 38;
    return stem || foot || dot;
}

// Smooth ramps in all three colours, the checker of single pixels, the mark in
// white and a band of alpha 128.
inline HostPicture chartPicture(int32_t w, int32_t h)
{
    HostPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    const ChartLayout l(w, h);
    const double pi = 3.14159265358979323846;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            PF_Pixel px{255, uint8_t(20 + 215 * u), uint8_t(20 + 215 * v),
                        uint8_t(128 + 100 * std::sin(2 * pi * (1.5 * u + v)))};
            if (l.checker.contains(x, y)) {
                const uint8_t c = ((x + y) & 1) ? 220 : 35;
                px = PF_Pixel{255, c, c, c};
            }
            if (onMark(l, x, y))
                px = PF_Pixel{255, 255, 255, 255};
            if (l.band.contains(x, y))
                px.alpha = 128;
            p.pixels[size_t(y) * size_t(w) + size_t(x)] = px;
        }
    return p;
}

// Peak signal to noise of straight red, green and blue where both frames
// cover the pixel, a border left out; in dB.
inline double psnrRgb(const Frame& a, const Frame& b, int32_t border)
{
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = border; y < a.height - border; ++y)
        for (int32_t x = border; x < a.width - border; ++x) {
            const PF_Pixel& p = a.at(x, y);
            const PF_Pixel& q = b.at(x, y);
            if (p.alpha == 0 || q.alpha == 0)
                continue;
            for (int d : {p.red - q.red, p.green - q.green, p.blue - q.blue})
                sum += double(d) * d;
            n += 3;
        }
    if (n == 0)
        return 0.0;
    const double mse = sum / double(n);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

inline double luma(const PF_Pixel& p)
{
    return 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
}

// A frame's luma smoothed by a Gaussian of 1.5 pixels, so that a sharp frame
// and a softer one compare by where their detail lies rather than by how
// sharp it is.
struct SoftLuma {
    int32_t width = 0, height = 0;
    std::vector<double> values;

    explicit SoftLuma(const Frame& f) : width(f.width), height(f.height)
    {
        const int32_t r = 4;
        double kernel[2 * r + 1], total = 0;
        for (int32_t i = -r; i <= r; ++i)
            total += kernel[i + r] = std::exp(-double(i * i) / (2 * 1.5 * 1.5));
        auto clampTo = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
        std::vector<double> across(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                double sum = 0;
                for (int32_t i = -r; i <= r; ++i)
                    sum += kernel[i + r] * luma(f.at(clampTo(x + i, width - 1), y));
                across[size_t(y) * size_t(width) + size_t(x)] = sum / total;
            }
        values.resize(across.size());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                double sum = 0;
                for (int32_t i = -r; i <= r; ++i)
                    sum += kernel[i + r] * across[size_t(clampTo(y + i, height - 1)) * size_t(width) + size_t(x)];
                values[size_t(y) * size_t(width) + size_t(x)] = sum / total;
            }
    }

    double at(int32_t x, int32_t y) const
    {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return values[size_t(y) * size_t(width) + size_t(x)];
    }

    // Bilinear between pixel centres, which lie on integers.
    double at(double x, double y) const
    {
        const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
               fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
    }
};

// The move (dx, dy) of the input that fits the output best: the least mean
// squared difference of smoothed luma between output(x + dx / 2, y + dy / 2)
// and input(x - dx / 2, y - dy / 2) over the fully covered pixels inside the
// border (less a rectangle to skip); searched on a grid within 1.5 pixels,
// then refined. Both frames are taken between their pixels alike: the
// softening of that would otherwise favour a move that brings a sharp input
// nearer a soft output.
struct Shift {
    double dx = 0, dy = 0;
};

inline Shift fitShift(const Frame& out, const Frame& in, int32_t border, const PixelRect& skip = PixelRect{0, 0, 0, 0})
{
    const SoftLuma o(out), i(in);
    auto error = [&](double dx, double dy) {
        double sum = 0;
        int64_t n = 0;
        for (int32_t y = border; y < out.height - border; y += 2)
            for (int32_t x = border; x < out.width - border; x += 2) {
                if (out.at(x, y).alpha != 255 || in.at(x, y).alpha != 255 || skip.contains(x, y))
                    continue;
                const double d = o.at(x + dx / 2, y + dy / 2) - i.at(x - dx / 2, y - dy / 2);
                sum += d * d;
                ++n;
            }
        return n > 0 ? sum / double(n) : 0.0;
    };
    Shift best;
    double least = error(0, 0);
    for (double step : {0.25, 0.05, 0.01}) {
        const Shift centre = best;
        const double reach = step == 0.25 ? 1.5 : step * 5;
        for (double dy = centre.dy - reach; dy <= centre.dy + reach + 1e-9; dy += step)
            for (double dx = centre.dx - reach; dx <= centre.dx + reach + 1e-9; dx += step) {
                const double e = error(dx, dy);
                if (e < least) {
                    least = e;
                    best = Shift{dx, dy};
                }
            }
    }
    return best;
}

// Where the output puts the input's sharp edges within an area: the mean
// distance, along rows (dx) and down columns (dy), from each step of the
// input (two pixels on either side flat, the step over 100 levels of luma)
// to where the output's luma crosses the step's middle level, found between
// the pixel centres next to it. Steps nearer than two pixels to the frame's
// side are left out, and so are those the output covers in part or blurs to
// less than a third of their height.
struct EdgeShift {
    double dx = 0, dy = 0;
    int64_t across = 0, down = 0;  // the steps measured
};

// One step lying between the second and third of four pixels in a line:
// where the output crosses its middle, from that point; false when the
// pixels hold no step to measure.
inline bool stepCrossing(const PF_Pixel* const (&o)[4], const PF_Pixel* const (&i)[4], double* offset)
{
    const double a = luma(*i[1]), b = luma(*i[2]);
    if (std::fabs(b - a) <= 100 || std::fabs(luma(*i[0]) - a) > 1 || std::fabs(luma(*i[3]) - b) > 1)
        return false;
    double v[4];
    for (int k = 0; k < 4; ++k) {
        if (o[k]->alpha != 255)
            return false;
        v[k] = luma(*o[k]);
    }
    if (std::fabs(v[3] - v[0]) < std::fabs(b - a) / 3)
        return false;
    const double middle = (a + b) / 2;
    for (int k = 0; k < 3; ++k)
        if ((v[k] - middle) * (v[k + 1] - middle) <= 0 && v[k] != v[k + 1]) {
            *offset = k - 1.5 + (middle - v[k]) / (v[k + 1] - v[k]);
            return true;
        }
    return false;
}

inline EdgeShift edgeShift(const Frame& out, const Frame& in, const PixelRect& area)
{
    EdgeShift s;
    double offset = 0;
    for (int32_t y = std::max(area.y0, 0); y < std::min(area.y1, in.height); ++y)
        for (int32_t x = std::max(area.x0, 0); x < std::min(area.x1, in.width); ++x) {
            // A step between x - 1 and x, and between y - 1 and y.
            if (x >= 2 && x + 2 <= in.width) {
                const PF_Pixel* o[4] = {&out.at(x - 2, y), &out.at(x - 1, y), &out.at(x, y), &out.at(x + 1, y)};
                const PF_Pixel* i[4] = {&in.at(x - 2, y), &in.at(x - 1, y), &in.at(x, y), &in.at(x + 1, y)};
                if (stepCrossing(o, i, &offset)) {
                    s.dx += offset;
                    ++s.across;
                }
            }
            if (y >= 2 && y + 2 <= in.height) {
                const PF_Pixel* o[4] = {&out.at(x, y - 2), &out.at(x, y - 1), &out.at(x, y), &out.at(x, y + 1)};
                const PF_Pixel* i[4] = {&in.at(x, y - 2), &in.at(x, y - 1), &in.at(x, y), &in.at(x, y + 1)};
                if (stepCrossing(o, i, &offset)) {
                    s.dy += offset;
                    ++s.down;
                }
            }
        }
    if (s.across > 0)
        s.dx /= double(s.across);
    if (s.down > 0)
        s.dy /= double(s.down);
    return s;
}

// How much of the checker's swing the output keeps, in phase: the slope of
// the output's luma against the input's over the patch (less a pixel at its
// edge); 1 is all of it, a negative value an inverted phase.
inline double checkerContrast(const Frame& out, const Frame& in, const PixelRect& patch)
{
    double meanIn = 0, meanOut = 0;
    int64_t n = 0;
    for (int32_t y = patch.y0 + 1; y < patch.y1 - 1; ++y)
        for (int32_t x = patch.x0 + 1; x < patch.x1 - 1; ++x) {
            meanIn += luma(in.at(x, y));
            meanOut += luma(out.at(x, y));
            ++n;
        }
    meanIn /= double(n);
    meanOut /= double(n);
    double cross = 0, square = 0;
    for (int32_t y = patch.y0 + 1; y < patch.y1 - 1; ++y)
        for (int32_t x = patch.x0 + 1; x < patch.x1 - 1; ++x) {
            const double i = luma(in.at(x, y)) - meanIn;
            cross += (luma(out.at(x, y)) - meanOut) * i;
            square += i * i;
        }
    return cross / square;
}

// Frames side by side, left to right (rows below the shorter ones clear).
inline Frame sideBySide(const std::vector<const Frame*>& frames)
{
    Frame f;
    for (const Frame* g : frames) {
        f.width += g->width;
        f.height = std::max(f.height, g->height);
    }
    f.pixels.assign(size_t(f.width) * size_t(f.height), PF_Pixel{0, 0, 0, 0});
    int32_t left = 0;
    for (const Frame* g : frames) {
        for (int32_t y = 0; y < g->height; ++y)
            for (int32_t x = 0; x < g->width; ++x)
                f.pixels[size_t(y) * size_t(f.width) + size_t(left + x)] = g->at(x, y);
        left += g->width;
    }
    return f;
}

// Frames one above the other.
inline Frame stacked(const std::vector<Frame>& frames)
{
    Frame f;
    for (const Frame& g : frames) {
        f.width = std::max(f.width, g.width);
        f.height += g.height;
    }
    f.pixels.assign(size_t(f.width) * size_t(f.height), PF_Pixel{0, 0, 0, 0});
    int32_t top = 0;
    for (const Frame& g : frames) {
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x)
                f.pixels[size_t(top + y) * size_t(f.width) + size_t(x)] = g.at(x, y);
        top += g.height;
    }
    return f;
}
