#pragma once
// Procedural grid lines of the grid-line material styles: the anti-aliased
// coverage of two families of lines over a sample's texture footprint, and the
// line colour, coverage and opacity factors the shading goes on with.
//
// Families: U lines are lines of constant t in the grid layout and rings
// (circles, squares or upright triangles) about the centre in the radial
// layouts; V lines are lines of constant s in the grid and spokes through the
// centre otherwise. Texture coordinates s and t run 0 .. 1 across the plane's
// width and height; line widths are fractions of the width.

#include "foundation/color.h"

struct GridLineSettings {
    int layout = 0;                     // 1 circles, 2 squares, 3 triangles; any other value the grid
    double spacing[2] = {1.0, 1.0};     // grid: V lines by [0], U lines by [1]; radial: rings by [0], spokes every [1] degrees
    double frequency[2] = {1.0, 1.0};   // the reciprocals of the spacings
    double center[2] = {0.0, 0.0};      // grid: t of a U line by [0], s of a V line by [1]; radial: the centre (s, t)
    double phase[2] = {0.0, 0.0};       // fractions of a spacing; radial: [1] turns the spokes by [1] x spacing[1] degrees
    double rotation = 0.0;              // degrees, counter-clockwise
    double mapAspect = 1.0;             // plane width / height
    double inverseMapAspect = 1.0;
    double lineWidth = 1.0, halfLineWidth = 0.5;    // U lines
    double lineWidth2 = 1.0, halfLineWidth2 = 0.5;  // V lines
    bool showULines = false;
    bool showVLines = false;
    bool linesAreGlassy = false;  // the lines' highlights take full opacity
    bool fillsAreGlassy = false;  // the fill's highlights take full opacity, even without a fill colour
    ColorRGBA uColor{0.0f, 0.0f, 0.0f, 0.0f};  // the material's diffuse colour
    ColorRGBA vColor{0.0f, 0.0f, 0.0f, 0.0f};  // the material's secondary colour
    ColorRGBA fill{0.0f, 0.0f, 0.0f, 0.0f};    // the hidden fill colour, between the lines
};

struct LineCoverage {
    double u = 0.0;
    double v = 0.0;
};

// Coverage of the nearest line of one family over the interval [lo, hi] of
// pattern positions (lines at the whole numbers, or one spoke at 0 in the
// spoke mode, which does not repeat). 0 .. 1 for sensible widths.
double lineBandCoverage(double lo, double hi, double halfWidth, double fullWidth, bool spokes);

// Coverage of the shown families over the footprint (s0, t0)-(s1, t1); a family
// that is not shown, or whose spacing is 0 or below, covers nothing.
LineCoverage gridLineCoverage(const GridLineSettings& settings, double s0, double t0, double s1, double t1);

struct GridLineShade {
    ColorRGBA lineColor;          // straight alpha
    double coverage;              // of the lines together, 0 .. 1
    double glassAlpha;            // the lines' own opacity for highlights
    double mapAlphaFactor;        // start values of the two opacity factors of the shading
    double highlightAlphaFactor;
    bool finished;                // nothing to draw: the shading returns lineColor as it is
};

// The line colour and factors from the coverage. solidWithLines: the material
// draws its surface under the lines; litWireframe: the lighting style is the
// lit grid wireframe; colorMapOn: the colour-map channel is on.
GridLineShade shadeGridLines(const GridLineSettings& settings, const LineCoverage& coverage, bool solidWithLines,
                             bool litWireframe, bool colorMapOn);
