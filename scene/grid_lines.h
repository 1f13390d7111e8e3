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
//
// The lines read the material's shading block (layout, spacings and their
// reciprocals, centre, phases, rotation, aspect, shown families, glass
// flags), its line widths, and three colours: the diffuse colour for the U
// lines, the secondary colour for the V lines and the hidden fill colour
// between them.

#include "foundation/color.h"

class MaterialX;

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
LineCoverage gridLineCoverage(const MaterialX& material, double s0, double t0, double s1, double t1);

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
GridLineShade shadeGridLines(const MaterialX& material, const LineCoverage& coverage, bool solidWithLines,
                             bool litWireframe, bool colorMapOn);
