#pragma once
// Glyph outlines of the DejaVu fonts as closed point loops, for tests and
// benchmarks that need real letter shapes with holes. Curves are flattened
// into a fixed number of steps. Loops come in the font's own order: outer
// contours clockwise and holes counter-clockwise with y up; reversed = true
// turns them into outer counter-clockwise, holes clockwise.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

#include "foundation/vec.h"

namespace glyphs {

using Loop = std::vector<Vec2>;

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphSource {
public:
    explicit GlyphSource(const char* fontFile = kDejaVuSans)
    {
        ok_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, fontFile, 0, &face_) == 0;
    }
    ~GlyphSource()
    {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    bool ok() const { return ok_; }

    // The loops of one character, scaled so that the font's em is `size` units
    // and moved by offset; its advance width in the same units.
    std::vector<Loop> loops(unsigned long character, double size, Vec2 offset, bool reversed, int curveSteps = 6,
                            double* advance = nullptr) const
    {
        std::vector<Loop> out;
        if (!ok_ || FT_Load_Char(face_, character, FT_LOAD_NO_SCALE) != 0)
            return out;
        Walk walk{&out, size / face_->units_per_EM, offset, curveSteps, Vec2(0, 0)};
        FT_Outline_Funcs funcs{};
        funcs.move_to = &Walk::moveTo;
        funcs.line_to = &Walk::lineTo;
        funcs.conic_to = &Walk::conicTo;
        funcs.cubic_to = &Walk::cubicTo;
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &walk);
        for (Loop& l : out) {
            if (l.size() > 1 && l.front() == l.back())
                l.pop_back();
            if (reversed)
                std::vector<Vec2>(l.rbegin(), l.rend()).swap(l);
        }
        if (advance)
            *advance = face_->glyph->advance.x * walk.scale;
        return out;
    }

    // The loops of a text laid out along x, each glyph overlapping the
    // previous one by `overlap` of its advance.
    std::vector<Loop> text(const std::string& s, double size, Vec2 origin, double overlap, bool reversed,
                           int curveSteps = 6) const
    {
        std::vector<Loop> all;
        Vec2 pen = origin;
        for (unsigned char c : s) {
            double advance = 0;
            std::vector<Loop> l = loops(c, size, pen, reversed, curveSteps, &advance);
            all.insert(all.end(), l.begin(), l.end());
            pen.x += advance * (1.0 - overlap);
        }
        return all;
    }

    // One piece of a glyph contour as the font gives it: a straight run of
    // points, or a Bezier curve's control points (three for a quadratic,
    // four for a cubic).
    struct Piece {
        bool bezier;
        std::vector<Vec2> points;
    };
    using Contour = std::vector<Piece>;

    // The contours of one character in the same units as loops(), straight
    // runs joined into one piece each; its advance width when asked for.
    std::vector<Contour> contours(unsigned long character, double size, Vec2 offset, double* advance = nullptr) const
    {
        std::vector<Contour> out;
        if (!ok_ || FT_Load_Char(face_, character, FT_LOAD_NO_SCALE) != 0)
            return out;
        PieceWalk walk{&out, size / face_->units_per_EM, offset, Vec2(0, 0)};
        FT_Outline_Funcs funcs{};
        funcs.move_to = &PieceWalk::moveTo;
        funcs.line_to = &PieceWalk::lineTo;
        funcs.conic_to = &PieceWalk::conicTo;
        funcs.cubic_to = &PieceWalk::cubicTo;
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &walk);
        if (advance)
            *advance = face_->glyph->advance.x * walk.scale;
        return out;
    }

private:
    struct PieceWalk {
        std::vector<Contour>* contours;
        double scale;
        Vec2 offset;
        Vec2 last;

        Vec2 map(const FT_Vector* v) const { return Vec2(offset.x + v->x * scale, offset.y + v->y * scale); }
        static int moveTo(const FT_Vector* to, void* user)
        {
            PieceWalk* w = static_cast<PieceWalk*>(user);
            w->last = w->map(to);
            w->contours->push_back({});
            return 0;
        }
        static int lineTo(const FT_Vector* to, void* user)
        {
            PieceWalk* w = static_cast<PieceWalk*>(user);
            Contour& c = w->contours->back();
            if (c.empty() || c.back().bezier)
                c.push_back({false, {w->last}});
            w->last = w->map(to);
            c.back().points.push_back(w->last);
            return 0;
        }
        static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
        {
            PieceWalk* w = static_cast<PieceWalk*>(user);
            Vec2 end = w->map(to);
            w->contours->back().push_back({true, {w->last, w->map(control), end}});
            w->last = end;
            return 0;
        }
        static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
        {
            PieceWalk* w = static_cast<PieceWalk*>(user);
            Vec2 end = w->map(to);
            w->contours->back().push_back({true, {w->last, w->map(c1), w->map(c2), end}});
            w->last = end;
            return 0;
        }
    };

    struct Walk {
        std::vector<Loop>* loops;
        double scale;
        Vec2 offset;
        int steps;
        Vec2 last;

        Vec2 map(const FT_Vector* v) const { return Vec2(offset.x + v->x * scale, offset.y + v->y * scale); }
        static int moveTo(const FT_Vector* to, void* user)
        {
            Walk* w = static_cast<Walk*>(user);
            w->last = w->map(to);
            w->loops->push_back({w->last});
            return 0;
        }
        static int lineTo(const FT_Vector* to, void* user)
        {
            Walk* w = static_cast<Walk*>(user);
            w->last = w->map(to);
            w->loops->back().push_back(w->last);
            return 0;
        }
        static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
        {
            Walk* w = static_cast<Walk*>(user);
            const Vec2 p0 = w->last, p1 = w->map(control), p2 = w->map(to);
            for (int k = 1; k <= w->steps; ++k) {
                double t = double(k) / w->steps, u = 1 - t;
                w->loops->back().push_back(p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t));
            }
            w->last = p2;
            return 0;
        }
        static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
        {
            Walk* w = static_cast<Walk*>(user);
            const Vec2 p0 = w->last, p1 = w->map(c1), p2 = w->map(c2), p3 = w->map(to);
            for (int k = 1; k <= w->steps; ++k) {
                double t = double(k) / w->steps, u = 1 - t;
                w->loops->back().push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) +
                                           p3 * (t * t * t));
            }
            w->last = p3;
            return 0;
        }
    };

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

}  // namespace glyphs
