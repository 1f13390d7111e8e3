#pragma once
// DejaVu glyph contours as the outlines of an input profile: closed outlines
// of Linear runs and Bezier segments, their joints attached and lengths
// measured, for the profile tests and benchmarks.

#include "objects/composite_curve2.h"
#include "tests/support/glyph_loops.h"

namespace glyphs {

// The character's contours in units of an em of `size`, moved by offset,
// appended to out; its advance width when asked for.
inline void appendGlyphCurves(const GlyphSource& font, unsigned long character, double size, Vec2 offset,
                              InputProfile2& out, double* advance = nullptr)
{
    for (const GlyphSource::Contour& contour : font.contours(character, size, offset, advance)) {
        CompositeCurve2& outline = out.outlines[out.outlines.append(CompositeCurve2())];
        for (const GlyphSource::Piece& piece : contour) {
            Curve2& segment = outline.segments[outline.segments.append(Curve2())];
            segment.type = piece.bezier ? Curve2::Bezier : Curve2::Linear;
            for (const Vec2& p : piece.points)
                segment.addPoint(p);
        }
        outline.updateAttachments();
        for (Curve2& segment : outline.segments)
            segment.computeLength();
    }
}

}  // namespace glyphs
