#include "scene/grid_lines.h"

#include "geometry/matrix4.h"
#include "render/records/shading_color.h"
#include "scene/material.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSqrt3 = 1.732050807568877;

struct Interval {
    double lo, hi;
};

// The four corners of a footprint, in the order lower-left, upper-right,
// upper-left, lower-right.
struct Corners {
    double x[4], y[4];

    Corners(double x0, double y0, double x1, double y1) : x{x0, x1, x0, x1}, y{y0, y1, y1, y0} {}
};

Interval ordered(double a, double b) { return a <= b ? Interval{a, b} : Interval{b, a}; }

// Smallest and largest of four values; NaN when any of them is NaN.
Interval rangeOf(const double v[4])
{
    Interval r{v[0], v[0]};
    for (int i = 1; i < 4; ++i) {
        r.lo = std::min(r.lo, v[i]);
        r.hi = std::max(r.hi, v[i]);
    }
    if (std::isnan(v[0] + v[1] + v[2] + v[3]))
        r.lo = r.hi = NAN;
    return r;
}

// A counter-clockwise turn by degrees, as the engine's Euler rotation about z.
struct Turn {
    double c, s;
    explicit Turn(double degrees) : c(std::cos(degrees * kDegreesToRadians)), s(std::sin(degrees * kDegreesToRadians)) {}
    double x(double px, double py) const { return px * c - py * s; }
    double y(double px, double py) const { return px * s + py * c; }
};

// A family needs a spacing above 0 (and its reciprocal, where it reads one) to place its lines.
bool usable(double spacing) { return spacing > 0.0 && std::isfinite(spacing); }

bool usable(double spacing, double frequency) { return usable(spacing) && usable(frequency); }

// The ring interval of the radial layouts, in widths, before the frequency and the phase.
Interval ringInterval(int layout, const Corners& p)
{
    double r[4];
    if (layout == 2) {
        // Squares read the lower-left and upper-right corners only.
        return ordered(std::max(std::fabs(p.x[0]), std::fabs(p.y[0])), std::max(std::fabs(p.x[1]), std::fabs(p.y[1])));
    }
    for (int i = 0; i < 4; ++i)
        r[i] = layout == 1 ? std::sqrt(p.x[i] * p.x[i] + p.y[i] * p.y[i])
                           // Half of T is the distance from the centre to the sides of an upright triangle.
                           : 0.5 * max3(kSqrt3 * p.x[i] + p.y[i], p.y[i] - kSqrt3 * p.x[i], -2.0 * p.y[i]);
    return rangeOf(r);
}

}  // namespace

double lineBandCoverage(double lo, double hi, double halfWidth, double fullWidth, bool spokes)
{
    double d0, d1;
    if (spokes) {
        // A spoke is one line, not a repeating family: its offset is taken as it is.
        d0 = lo;
        d1 = hi;
    } else {
        double n0 = std::trunc(lo), n1 = std::trunc(hi);
        d0 = lo - n0;
        d1 = hi - n1;
        if (n0 < n1)
            d1 += 1.0;
        // Move the interval by a period so that the nearest line is tested.
        if (d0 < 0.0 && d1 < 0.0) {
            d0 += 1.0;
            d1 += 1.0;
        }
        if (d0 > 0.5) {
            if (d1 > 0.5) {
                d0 -= 1.0;
                d1 -= 1.0;
            }
            if (d0 > 0.5 && d1 < 0.5)
                d0 -= 1.0;
        }
    }
    double w = halfWidth;
    if (!(d0 < w && d1 > -w))
        return 0.0;
    if (d0 >= -w && d1 <= w)
        return 1.0;
    if (d0 <= -w && d1 >= w)
        return fullWidth / (d1 - d0);
    if (d0 >= -w)
        return (w - d0) / (d1 - d0);
    return (d1 + w) / (d1 - d0);
}

LineCoverage gridLineCoverage(const MaterialX& material, double s0, double t0, double s1, double t1)
{
    const MaterialShadingBlock& m = material.shading;
    // The pattern is placed in units of the plane's width (grid: V lines in s,
    // U lines in t) and each family is scaled by its own frequency afterwards,
    // so that one family's spacing never enters the other's lines.
    LineCoverage cov;
    if (m.lineLayout < 1 || m.lineLayout > 3) {
        bool showV = m.showVLines && usable(m.lineSpacing[0], m.lineFrequency[0]);
        bool showU = m.showULines && usable(m.lineSpacing[1], m.lineFrequency[1]);
        Corners p(s0 - m.lineCenter[1], t0 - m.lineCenter[0], s1 - m.lineCenter[1], t1 - m.lineCenter[0]);
        if (m.lineRotation != 0.0) {
            // Turn in a space where both axes have the same unit.
            Turn turn(m.lineRotation);
            for (int i = 0; i < 4; ++i) {
                double x = p.x[i] * m.mapAspect;
                double y = p.y[i];
                p.x[i] = turn.x(x, y) / m.mapAspect;
                p.y[i] = turn.y(x, y);
            }
        }
        if (showV) {
            double kV = m.lineFrequency[0];
            Interval v = rangeOf(p.x);
            cov.v = lineBandCoverage(v.lo * kV - m.linePhase[0], v.hi * kV - m.linePhase[0], kV * material.halfLineWidth2(),
                                     kV * material.lineWidth2(), false);
        }
        if (showU) {
            double kU = m.mapAspect * m.lineFrequency[1];
            Interval u = rangeOf(p.y);
            cov.u = lineBandCoverage(u.lo * m.lineFrequency[1] - m.linePhase[1], u.hi * m.lineFrequency[1] - m.linePhase[1],
                                     kU * material.halfLineWidth(), kU * material.lineWidth(), false);
        }
        return cov;
    }

    bool showU = m.showULines && usable(m.lineSpacing[0], m.lineFrequency[0]);
    bool spokes = usable(m.lineSpacing[1]);
    bool showV = m.showVLines && spokes;
    Corners p(s0 - m.lineCenter[0], (t0 - m.lineCenter[1]) * m.inverseMapAspect, s1 - m.lineCenter[0],
              (t1 - m.lineCenter[1]) * m.inverseMapAspect);
    double turnBy = m.lineRotation + (spokes && m.linePhase[1] != 0.0 ? m.linePhase[1] * m.lineSpacing[1] : 0.0);
    if (turnBy != 0.0) {
        Turn turn(turnBy);
        Corners q = p;
        for (int i = 0; i < 4; ++i) {
            q.x[i] = turn.x(p.x[i], p.y[i]);
            q.y[i] = turn.y(p.x[i], p.y[i]);
        }
        Interval x = rangeOf(q.x), y = rangeOf(q.y);
        p = Corners(x.lo, y.lo, x.hi, y.hi);
    }
    if (!std::isfinite(p.x[0] + p.x[1] + p.y[0] + p.y[1]))
        return cov;

    if (showU) {
        double f = m.lineFrequency[0];
        Interval ring = ringInterval(m.lineLayout, p);
        cov.u = lineBandCoverage(ring.lo * f - m.linePhase[0], ring.hi * f - m.linePhase[0], f * material.halfLineWidth(),
                                 f * material.lineWidth(), false);
    }
    if (showV) {
        // Turn the nearest spoke onto +y; the turned x is the offset from it.
        double x0 = p.x[0], x1 = p.x[1];
        double cy = (p.y[0] + p.y[1]) * 0.5;
        double steps = directionAngleDegrees(Vec3((x0 + x1) * 0.5, cy, 0.0)) / m.lineSpacing[1];
        double n = std::trunc(steps);
        if (steps - n > 0.5)
            n += 1.0;
        Turn toSpoke(n * m.lineSpacing[1]);
        double x[4];
        for (int i = 0; i < 4; ++i)
            x[i] = toSpoke.x(p.x[i], p.y[i]);
        Interval v = rangeOf(x);
        double w = material.halfLineWidth2();
        cov.v = lineBandCoverage(v.lo, v.hi, w, material.lineWidth2(), true);
        // Just left of +y the spoke at 0 degrees lies on the other side of the seam.
        if (x0 < 0.0 && cy >= 0.0 && x1 >= -w)
            cov.v = std::max(cov.v, lineBandCoverage(x0, x1, w, material.lineWidth2(), true));
    }
    return cov;
}

GridLineShade shadeGridLines(const MaterialX& material, const LineCoverage& coverage, bool solidWithLines,
                             bool litWireframe, bool colorMapOn)
{
    const MaterialShadingBlock& m = material.shading;
    const ColorRGBA& uColor = material.diffuse();
    const ColorRGBA& vColor = material.secondaryColor();
    const ColorRGBA& fill = material.hiddenFillColor();
    const float fa = fill.a;
    const ColorRGBA none = ColorRGBA::zero();
    const ColorRGBA f0 = fa > 0.0f ? fill : none;

    const bool showU = m.showULines != 0, showV = m.showVLines != 0;
    GridLineShade g;
    double k = 1.0;
    double u0;  // the line colour's alpha before the coverage
    ColorRGBA lc;
    if (showU != showV) {
        const ColorRGBA& line = showU ? uColor : vColor;
        double cov = showU ? coverage.u : coverage.v;
        lc = line;
        if (litWireframe && fa > 0.0f)
            lc.overStraight(f0);
        u0 = lc.a;
        lc.a = float(lc.a * cov);
        k = cov;
        if (litWireframe && !(lc.a > 0.0f))
            k = 0.0;
    } else if (showU) {
        ColorRGBA both = uColor;
        both.overStraight(vColor);
        u0 = both.a;
        lc = uColor;
        lc.a = float(lc.a * coverage.u);
        ColorRGBA under = vColor;
        under.a = float(under.a * coverage.v);
        lc.overStraight(under);
        k = coverage.u + coverage.v - coverage.u * coverage.v;
    } else {
        lc = uColor;
        u0 = lc.a;
    }

    g.glassAlpha = m.linesAreGlassy ? 1.0 : lc.a;

    const bool fillShows = fa > 0.0001f || m.fillsAreGlassy;
    if (fillShows && !(solidWithLines && colorMapOn) && k < 1.0) {
        ColorRGBA under = fa < 0.0001f ? none : fill;
        under.a = float((fa < 0.0001f ? 0.0 : double(fa)) * (1.0 - k));
        float before = lc.a;
        lc.overStraight(under);
        lc.a = before + under.a;
    }

    double glassFill = m.fillsAreGlassy ? 1.0 : double(fa);
    g.highlightAlphaFactor = (1.0 - k) * glassFill + g.glassAlpha * k;
    g.mapAlphaFactor = fillShows ? (u0 < 0.0001 ? 1.0 - k : 1.0) : k;
    g.lineColor = lc;
    g.coverage = k;
    g.finished = !solidWithLines && lc.a == 0.0f && g.highlightAlphaFactor == 0.0 && fa == 0.0f;
    return g;
}
