#include "document/bevel_library.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "foundation/c_locale.h"
#include "foundation/vec.h"

const char* const kBevelProfileNames[kBevelProfileCount] = {
    "Basic, Flat Sides", "Basic, Highlight Edges", "Bead, Double Edge", "Bead, Medium", "Bead, Small",
    "Bevel, Small Front", "Bevel, Small", "Bevel, Medium Front", "Bevel, Medium", "Bevel, Large Front",
    "Bevel, Large", "Bevel, Power", "Bevel, Power Grooves", "Bevel, Flat", "Bevel, Flatter",
    "Bevel with In-Point", "Bevel with Point", "Bevel with Scoop", "Bowl, Crescent", "Bowl, L", "Bowl, T",
    "Bulb, Holiday", "Bulb, Light", "Chiseled", "Chiseled, Beveled", "Chiseled, Double", "Chiseled, Small Lip",
    "Chiseled, Medium Lip", "Chiseled, Large Lip", "Chiseled, Rounded", "Chiseled, Steps", "Circle, Rim",
    "Circle, Shallow", "Circle, Shallow Flanged", "Circle, Shallow Scooped", "Constructionist 1",
    "Constructionist 2", "Corrugated", "Deco 1", "Deco 2", "Fins, Thin", "Fins, Thin Stepped", "Fins, Medium",
    "Fins, Medium Stepped", "Fins, Large", "Fins, Large Stepped", "Flare, Curved", "Flare, Straight",
    "Grooves, Beveled", "Grooves, Small", "Grooves, Large", "Grooves, 3 Inlaid", "Halo", "Heart",
    "Heart, Clipped", "Outline", "Outline, Box", "Outline, Pressed Box", "Outline, Rounded Box", "Pipe, Full",
    "Piping, Small", "Piping, Large", "Pleats, 2", "Pleats, 3", "Pleats, 4", "Pleats, 10", "Point, Small",
    "Point, Medium", "Point, Wide", "Point, Full", "Round & Grooved", "Round Edges, Small", "Round Edges, Large",
    "Round Edges + 3 Grooves", "Round, Bubble Rims", "Round, Bumper", "Round, Butterfly Rims", "Round, Double",
    "Round, Half", "Round, Mushroom Cap", "Round, Quarter", "Scallops, 2 Point", "Scallops, 3 Point",
    "Scoop, Full", "Scoop, Half", "Semicircle", "Semicircle, 4 Stripe", "Semicircle, 6 Stripe",
    "Semicircle, Grooved", "Semicircle, Scooped", "Shrinkwrap", "Star, Overhang", "Star, Overhanging",
    "Star, Shallow", "Star, Sharp", "Steps", "Thrashed", "Threads", "Tiers, Beveled", "Tiers, Rounded",
    "Tongue, Beveled", "Tongue, Small", "Tongue, Large", "VexCave", "VexCave, Pouting", "Wacko", "Wavey",
};

namespace {

// The one closed profile of the library.
const int32_t kPipeFull = 59;

// The cubic control length of a quarter circle of radius 1.
const double kQuarter = 0.5522847498;

struct Segment {
    bool bezier;
    std::vector<Vec2> points;
};

// A profile's segments and where its pieces after the first begin.
struct Shape {
    std::vector<Segment> segments;
    std::vector<size_t> pieceStarts;
};

// Draws a profile as segments from (0, 0); x across (out from the face
// outline), y from front (0) to back (100).
class Pen {
public:
    Shape shape;
    Vec2 at{0.0, 0.0};

    void line(double x, double y)
    {
        shape.segments.push_back(Segment{false, {at, Vec2(x, y)}});
        at = Vec2(x, y);
    }
    void lines(std::initializer_list<Vec2> points)
    {
        for (const Vec2& q : points)
            line(q.x, q.y);
    }
    void curve(Vec2 c1, Vec2 c2, Vec2 end)
    {
        shape.segments.push_back(Segment{true, {at, c1, c2, end}});
        at = end;
    }
    // The next segments belong to a new piece.
    void newPiece() { shape.pieceStarts.push_back(shape.segments.size()); }
    // A circular arc about centre from the current point by sweep radians
    // (counter-clockwise positive), in cubic pieces of at most 90 degrees.
    void arc(Vec2 centre, double sweep)
    {
        const int pieces = static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2.0) - 1e-9));
        const double step = sweep / pieces, k = 4.0 / 3.0 * std::tan(step / 4.0);
        const double r = vec2Length(at - centre);
        double a = std::atan2(at.y - centre.y, at.x - centre.x);
        for (int i = 0; i < pieces; ++i) {
            const double b = a + step;
            const Vec2 p0 = centre + Vec2(std::cos(a), std::sin(a)) * r;
            const Vec2 p3 = centre + Vec2(std::cos(b), std::sin(b)) * r;
            const Vec2 c1 = p0 + Vec2(-std::sin(a), std::cos(a)) * (k * r);
            const Vec2 c2 = p3 - Vec2(-std::sin(b), std::cos(b)) * (k * r);
            curve(c1, c2, p3);
            a = b;
        }
    }
    // A circular arc to end whose middle stands sag off the chord: to the
    // right of the way (out, for a way towards the back) when positive.
    void bulge(double x, double y, double sag)
    {
        const Vec2 end(x, y), chord = end - at;
        const double c = vec2Length(chord), s = std::fabs(sag);
        const Vec2 right = Vec2(chord.y, -chord.x) * (1.0 / c);
        const double r = (c * c / 4.0 + s * s) / (2.0 * s);
        const double side = sag > 0.0 ? 1.0 : -1.0;
        double angle = 2.0 * std::asin(std::min(1.0, c / (2.0 * r)));
        if (s > c / 2.0)
            angle = 2.0 * M_PI - angle;
        const Vec2 centre = (at + end) * 0.5 - right * (side * (r - s));
        arc(centre, side * angle);
    }
    // A quarter ellipse to end: convex (leaving along x, arriving along y)
    // or concave (leaving along y, arriving along x).
    void quarter(double x, double y, bool convex)
    {
        const Vec2 end(x, y), d = end - at;
        if (convex)
            curve(at + Vec2(kQuarter * d.x, 0), end - Vec2(0, kQuarter * d.y), end);
        else
            curve(at + Vec2(0, kQuarter * d.y), end - Vec2(kQuarter * d.x, 0), end);
    }
    // Quarter rounds about the corner: out along x then back along y, or back then out.
    void roundOut(double r) { quarter(at.x + r, at.y + r, true); }
    void roundIn(double r) { curve(at + Vec2(0, kQuarter * r), at + Vec2(-r + kQuarter * r, r), at + Vec2(-r, r)); }
    void coveOut(double r) { quarter(at.x + r, at.y + r, false); }
    void coveIn(double r) { curve(at + Vec2(-kQuarter * r, 0), at + Vec2(-r, r - kQuarter * r), at + Vec2(-r, r)); }

    // A V notch into the side at height y: depth into x (negative in),
    // half width w.
    void notch(double y, double depth, double w)
    {
        const double x = at.x;
        line(x, y - w);
        line(x + depth, y);
        line(x, y + w);
    }
    // A round groove (half circle of radius r) into the side at height y.
    void groove(double y, double r)
    {
        line(at.x, y - r);
        arc(Vec2(at.x, y), -M_PI);
    }
    // A half-round rib of radius r on the side at height y.
    void rib(double y, double r)
    {
        line(at.x, y - r);
        arc(Vec2(at.x, y), M_PI);
    }
    // Chamfers of width a over height b at the front and, unless frontOnly,
    // at the back.
    void chamfer(double a, double b, bool frontOnly)
    {
        line(a, b);
        if (frontOnly) {
            lines({Vec2(a, 100), Vec2(0, 100)});
        } else {
            lines({Vec2(a, 100 - b), Vec2(0, 100)});
        }
    }
    // n triangular fins of the given heights over the side, each the share
    // width of its slot, flat between.
    void fins(int n, const double* heights, double width)
    {
        const double slot = 100.0 / n;
        for (int i = 0; i < n; ++i) {
            const double y0 = i * slot + slot * (1.0 - width) / 2.0;
            lines({Vec2(0, y0), Vec2(heights[i], y0 + slot * width / 2.0), Vec2(0, y0 + slot * width)});
        }
        line(0, 100);
    }
    // n teeth rising slowly and dropping steeply (folded pleats).
    void pleats(int n, double height)
    {
        const double slot = 100.0 / n;
        for (int i = 0; i < n; ++i)
            lines({Vec2(height, (i + 0.85) * slot), Vec2(0, (i + 1) * slot)});
    }
    // n symmetric points side by side, no flat between.
    void points(int n, double height)
    {
        const double slot = 100.0 / n;
        for (int i = 0; i < n; ++i)
            lines({Vec2(height, (i + 0.5) * slot), Vec2(0, (i + 1) * slot)});
    }
    // Smooth half waves of the given amplitude, alternating out and in.
    void waves(int halfWaves, double amplitude)
    {
        const double h = 100.0 / halfWaves, a = amplitude / 0.75;
        for (int i = 0; i < halfWaves; ++i) {
            const double y = i * h, side = i % 2 == 0 ? a : -a;
            curve(Vec2(side, y + h / 3.0), Vec2(side, y + 2.0 * h / 3.0), Vec2(0, y + h));
        }
    }
    // Concave scallops between n cusps standing out by height.
    void scallops(int n, double height, double sag)
    {
        for (int i = 1; i <= n; ++i)
            bulge(height, 100.0 * i / (n + 1), -sag);
        bulge(0, 100, -sag);
    }
    // Half a circle of radius 50 about (0, 50) in stripes: a shallow notch
    // between them, each stripe a piece of its own.
    void stripedSemicircle(int stripes)
    {
        const Vec2 centre(0, 50);
        const double gap = 0.05;
        for (int k = 0; k < stripes; ++k) {
            const double a0 = -M_PI / 2 + M_PI * k / stripes, a1 = -M_PI / 2 + M_PI * (k + 1) / stripes;
            if (k > 0) {
                newPiece();
                line(centre.x + 50 * std::cos(a0 + gap), centre.y + 50 * std::sin(a0 + gap));
            }
            arc(centre, a1 - a0 - (k > 0 ? gap : 0) - (k + 1 < stripes ? gap : 0));
            if (k + 1 < stripes)
                line(centre.x + 46 * std::cos(a1), centre.y + 46 * std::sin(a1));
        }
    }
    // The right half of a heart lying on its side, its lobes at the front
    // and its point at the back, sampled as lines: in along the front to
    // the cleft, round the lobe and down to the point. Clipped, it stops at
    // height `until` and runs in along it.
    void heart(double until)
    {
        const int n = 48;
        std::vector<Vec2> outline;
        double top = -1e9;
        for (int i = 0; i <= n; ++i) {
            const double t = M_PI * i / n;
            const double x = 16.0 * std::pow(std::sin(t), 3.0);
            const double y = 13.0 * std::cos(t) - 5.0 * std::cos(2 * t) - 2.0 * std::cos(3 * t) - std::cos(4 * t);
            outline.push_back(Vec2(x, y));
            top = std::max(top, y);
        }
        const double bottom = outline.back().y;
        auto place = [&](const Vec2& q) { return Vec2(q.x * 1.6, (top - q.y) / (top - bottom) * 100.0); };
        line(0, place(outline[0]).y);
        for (int i = 1; i <= n; ++i) {
            const Vec2 q = place(outline[size_t(i)]);
            if (q.y > until && q.y > at.y) {
                const double f = (until - at.y) / (q.y - at.y);
                line(at.x + f * (q.x - at.x), until);
                lines({Vec2(0, until), Vec2(0, 100)});
                return;
            }
            line(q.x, q.y);
        }
    }
    // A round bead with a neck, more than half a circle, standing off the
    // side between heights y0 and y0 + 12.
    void bubble(double y0)
    {
        line(3, y0 + 1);
        arc(Vec2(8, y0 + 6), 1.5 * M_PI);
        line(0, y0 + 12);
    }
};

// Each profile's shape, by library index: each drawn for what its name says.
Shape draw(int32_t index)
{
    Pen p;
    switch (index) {
    case 0:  // Basic, Flat Sides
        p.line(0, 100);
        break;
    case 1:  // Basic, Highlight Edges
        p.chamfer(2, 2, false);
        break;
    case 2:  // Bead, Double Edge
        p.arc(Vec2(0, 6), M_PI);
        p.line(0, 88);
        p.arc(Vec2(0, 94), M_PI);
        break;
    case 3:  // Bead, Medium
        p.arc(Vec2(0, 9), M_PI);
        p.line(0, 100);
        break;
    case 4:  // Bead, Small
        p.arc(Vec2(0, 5), M_PI);
        p.line(0, 100);
        break;
    case 5:  // Bevel, Small Front
        p.chamfer(5, 5, true);
        break;
    case 6:  // Bevel, Small
        p.chamfer(5, 5, false);
        break;
    case 7:  // Bevel, Medium Front
        p.chamfer(10, 10, true);
        break;
    case 8:  // Bevel, Medium
        p.chamfer(10, 10, false);
        break;
    case 9:  // Bevel, Large Front
        p.chamfer(20, 20, true);
        break;
    case 10:  // Bevel, Large
        p.chamfer(20, 20, false);
        break;
    case 11:  // Bevel, Power
        p.chamfer(30, 30, false);
        break;
    case 12:  // Bevel, Power Grooves
        p.line(30, 30);
        p.newPiece();
        for (double y : {40.0, 50.0, 60.0})
            p.notch(y, -4, 3);
        p.lines({Vec2(30, 70), Vec2(0, 100)});
        break;
    case 13:  // Bevel, Flat
        p.chamfer(15, 5, false);
        break;
    case 14:  // Bevel, Flatter
        p.chamfer(20, 3, false);
        break;
    case 15:  // Bevel with In-Point
        p.lines({Vec2(10, 10), Vec2(10, 38), Vec2(3, 50), Vec2(10, 62), Vec2(10, 90), Vec2(0, 100)});
        break;
    case 16:  // Bevel with Point
        p.lines({Vec2(10, 10), Vec2(10, 38), Vec2(18, 50), Vec2(10, 62), Vec2(10, 90), Vec2(0, 100)});
        break;
    case 17:  // Bevel with Scoop
        p.coveOut(10);
        p.line(10, 90);
        p.coveIn(10);
        break;
    case 18:  // Bowl, Crescent: a hollow, deepest towards the front
        p.curve(Vec2(-30, 6), Vec2(-22, 74), Vec2(0, 100));
        break;
    case 19:  // Bowl, L: an L-shaped hollow
        p.lines({Vec2(0, 30), Vec2(-20, 30), Vec2(-20, 75), Vec2(-10, 75), Vec2(-10, 50), Vec2(0, 50), Vec2(0, 100)});
        break;
    case 20:  // Bowl, T: a hollow with a narrow mouth and a wide bar
        p.lines({Vec2(0, 40), Vec2(-6, 40), Vec2(-6, 28), Vec2(-18, 28), Vec2(-18, 72), Vec2(-6, 72), Vec2(-6, 60),
                 Vec2(0, 60), Vec2(0, 100)});
        break;
    case 21:  // Bulb, Holiday: a neck and a pointed bulb
        p.lines({Vec2(4, 6), Vec2(4, 22)});
        p.curve(Vec2(24, 34), Vec2(18, 80), Vec2(0, 100));
        break;
    case 22:  // Bulb, Light: a neck and a round bulb
        p.lines({Vec2(6, 4), Vec2(6, 26)});
        p.arc(Vec2(6, 56), M_PI);
        p.line(0, 100);
        break;
    case 23:  // Chiseled
        p.chamfer(8, 24, true);
        break;
    case 24:  // Chiseled, Beveled
        p.lines({Vec2(3, 3), Vec2(11, 24), Vec2(11, 97), Vec2(8, 100), Vec2(0, 100)});
        break;
    case 25:  // Chiseled, Double
        p.chamfer(8, 24, false);
        break;
    case 26:  // Chiseled, Small Lip
    case 27:  // Chiseled, Medium Lip
    case 28: {  // Chiseled, Large Lip
        const double lip = index == 26 ? 2 : index == 27 ? 4 : 7;
        p.lines({Vec2(lip, 0), Vec2(lip, 2 * lip), Vec2(lip + 8, 2 * lip + 16), Vec2(lip + 8, 100), Vec2(0, 100)});
        break;
    }
    case 29:  // Chiseled, Rounded
        p.quarter(9, 24, true);
        p.lines({Vec2(9, 100), Vec2(0, 100)});
        break;
    case 30:  // Chiseled, Steps
        p.lines({Vec2(4, 8), Vec2(4, 16), Vec2(8, 24), Vec2(8, 32), Vec2(12, 40), Vec2(12, 100), Vec2(0, 100)});
        break;
    case 31:  // Circle, Rim: a round between two rims
        p.lines({Vec2(6, 6), Vec2(6, 22)});
        p.arc(Vec2(6, 50), M_PI);
        p.lines({Vec2(6, 94), Vec2(0, 100)});
        break;
    case 32:  // Circle, Shallow
        p.bulge(0, 100, 15);
        break;
    case 33:  // Circle, Shallow Flanged
        p.lines({Vec2(6, 0), Vec2(6, 14)});
        p.bulge(6, 86, 15);
        p.lines({Vec2(6, 100), Vec2(0, 100)});
        break;
    case 34:  // Circle, Shallow Scooped: a shallow round with a scoop in its crown
        p.bulge(10, 30, 6);
        p.bulge(10, 70, -8);
        p.bulge(0, 100, 6);
        break;
    case 35:  // Constructionist 1
        p.lines({Vec2(8, 8), Vec2(8, 30), Vec2(16, 30), Vec2(16, 70), Vec2(8, 70), Vec2(8, 92), Vec2(0, 100)});
        break;
    case 36:  // Constructionist 2
        p.lines({Vec2(0, 20), Vec2(12, 20), Vec2(12, 40), Vec2(6, 40), Vec2(6, 60), Vec2(12, 60), Vec2(12, 80),
                 Vec2(0, 80), Vec2(0, 100)});
        break;
    case 37:  // Corrugated
        p.waves(12, 3);
        break;
    case 38:  // Deco 1: a round between steps
        p.lines({Vec2(4, 4), Vec2(4, 20), Vec2(10, 20), Vec2(10, 30)});
        p.arc(Vec2(10, 50), M_PI);
        p.lines({Vec2(10, 80), Vec2(4, 80), Vec2(4, 96), Vec2(0, 100)});
        break;
    case 39:  // Deco 2: three ribs on a raised band
        p.line(6, 6);
        for (double y : {32.0, 50.0, 68.0})
            p.rib(y, 6);
        p.lines({Vec2(6, 94), Vec2(0, 100)});
        break;
    case 40: {  // Fins, Thin
        const double h[6] = {6, 6, 6, 6, 6, 6};
        p.fins(6, h, 0.35);
        break;
    }
    case 41: {  // Fins, Thin Stepped
        const double h[6] = {2, 4, 6, 8, 10, 12};
        p.fins(6, h, 0.35);
        break;
    }
    case 42: {  // Fins, Medium
        const double h[4] = {10, 10, 10, 10};
        p.fins(4, h, 0.5);
        break;
    }
    case 43: {  // Fins, Medium Stepped
        const double h[4] = {5, 10, 15, 20};
        p.fins(4, h, 0.5);
        break;
    }
    case 44: {  // Fins, Large
        const double h[3] = {18, 18, 18};
        p.fins(3, h, 0.6);
        break;
    }
    case 45: {  // Fins, Large Stepped
        const double h[3] = {8, 16, 24};
        p.fins(3, h, 0.6);
        break;
    }
    case 46:  // Flare, Curved
        p.curve(Vec2(0, 55), Vec2(6, 92), Vec2(26, 100));
        p.line(0, 100);
        break;
    case 47:  // Flare, Straight
        p.lines({Vec2(26, 100), Vec2(0, 100)});
        break;
    case 48:  // Grooves, Beveled
        p.line(8, 8);
        p.notch(38, -5, 4);
        p.notch(62, -5, 4);
        p.lines({Vec2(8, 92), Vec2(0, 100)});
        break;
    case 49:  // Grooves, Small
        for (int i = 1; i <= 5; ++i)
            p.notch(100.0 * i / 6, -2, 2);
        p.line(0, 100);
        break;
    case 50:  // Grooves, Large
        for (double y : {25.0, 50.0, 75.0})
            p.groove(y, 7);
        p.line(0, 100);
        break;
    case 51:  // Grooves, 3 Inlaid: square grooves, the side between them in pieces
        for (double y : {25.0, 50.0, 75.0}) {
            p.lines({Vec2(0, y - 5), Vec2(-4, y - 5), Vec2(-4, y + 5), Vec2(0, y + 5)});
            if (y < 75.0)
                p.newPiece();
        }
        p.line(0, 100);
        break;
    case 52:  // Halo: a ring standing off the side on a thin stem
        p.lines({Vec2(0, 47), Vec2(10, 47)});
        p.arc(Vec2(14, 50), 2.0 * M_PI - 2.0 * std::atan2(3.0, 4.0));
        p.lines({Vec2(0, 53), Vec2(0, 100)});
        break;
    case 53:  // Heart
        p.heart(101);
        break;
    case 54:  // Heart, Clipped
        p.heart(78);
        break;
    case 55:  // Outline: a thin rim round the front
        p.lines({Vec2(6, 0), Vec2(6, 4), Vec2(0, 4), Vec2(0, 100)});
        break;
    case 56:  // Outline, Box
        p.lines({Vec2(10, 0), Vec2(10, 10), Vec2(0, 10), Vec2(0, 100)});
        break;
    case 57:  // Outline, Pressed Box
        p.lines({Vec2(12, 0), Vec2(12, 3), Vec2(7, 5), Vec2(7, 9), Vec2(12, 11), Vec2(12, 14), Vec2(0, 14),
                 Vec2(0, 100)});
        break;
    case 58:  // Outline, Rounded Box
        p.line(8, 0);
        p.roundOut(4);
        p.line(12, 10);
        p.roundIn(4);
        p.lines({Vec2(0, 14), Vec2(0, 100)});
        break;
    case 59:  // Pipe, Full: a whole circle
        p.arc(Vec2(0, 50), M_PI);
        p.arc(Vec2(0, 50), M_PI);
        break;
    case 60:  // Piping, Small
        p.rib(50, 6);
        p.line(0, 100);
        break;
    case 61:  // Piping, Large
        p.rib(50, 14);
        p.line(0, 100);
        break;
    case 62:  // Pleats, 2
        p.pleats(2, 14);
        break;
    case 63:  // Pleats, 3
        p.pleats(3, 11);
        break;
    case 64:  // Pleats, 4
        p.pleats(4, 9);
        break;
    case 65:  // Pleats, 10
        p.pleats(10, 5);
        break;
    case 66:  // Point, Small
        p.lines({Vec2(0, 35), Vec2(6, 50), Vec2(0, 65), Vec2(0, 100)});
        break;
    case 67:  // Point, Medium
        p.lines({Vec2(0, 20), Vec2(14, 50), Vec2(0, 80), Vec2(0, 100)});
        break;
    case 68:  // Point, Wide
        p.lines({Vec2(10, 50), Vec2(0, 100)});
        break;
    case 69:  // Point, Full
        p.lines({Vec2(30, 50), Vec2(0, 100)});
        break;
    case 70:  // Round & Grooved
        p.roundOut(12);
        p.groove(42, 4);
        p.groove(58, 4);
        p.line(12, 88);
        p.roundIn(12);
        break;
    case 71:  // Round Edges, Small
        p.roundOut(5);
        p.line(5, 95);
        p.roundIn(5);
        break;
    case 72:  // Round Edges, Large
        p.roundOut(15);
        p.line(15, 85);
        p.roundIn(15);
        break;
    case 73:  // Round Edges + 3 Grooves
        p.roundOut(8);
        for (double y : {35.0, 50.0, 65.0})
            p.notch(y, -3, 3);
        p.line(8, 92);
        p.roundIn(8);
        break;
    case 74:  // Round, Bubble Rims
        p.bubble(0);
        p.line(0, 88);
        p.bubble(88);
        break;
    case 75:  // Round, Bumper: a rounded band standing out in the middle
        p.lines({Vec2(0, 18), Vec2(6, 18)});
        p.roundOut(10);
        p.line(16, 72);
        p.roundIn(10);
        p.lines({Vec2(0, 82), Vec2(0, 100)});
        break;
    case 76:  // Round, Butterfly Rims: a wing at each rim
        p.curve(Vec2(12, 0), Vec2(18, 6), Vec2(16, 14));
        p.curve(Vec2(10, 18), Vec2(4, 22), Vec2(4, 30));
        p.line(4, 70);
        p.curve(Vec2(4, 78), Vec2(10, 82), Vec2(16, 86));
        p.curve(Vec2(18, 94), Vec2(12, 100), Vec2(0, 100));
        break;
    case 77:  // Round, Double
        p.arc(Vec2(0, 25), M_PI);
        p.arc(Vec2(0, 75), M_PI);
        break;
    case 78:  // Round, Half: half an ellipse over the whole depth
        p.quarter(25, 50, true);
        p.curve(Vec2(25, 50 + 50 * kQuarter), Vec2(25 * kQuarter, 100), Vec2(0, 100));
        break;
    case 79:  // Round, Mushroom Cap: a stem and an overhanging cap
        p.lines({Vec2(6, 6), Vec2(6, 40), Vec2(20, 36)});
        p.curve(Vec2(36, 48), Vec2(22, 100), Vec2(0, 100));
        break;
    case 80:  // Round, Quarter: a quarter ellipse over the whole depth
        p.quarter(30, 100, true);
        p.line(0, 100);
        break;
    case 81:  // Scallops, 2 Point
        p.scallops(2, 12, 5);
        break;
    case 82:  // Scallops, 3 Point
        p.scallops(3, 10, 4);
        break;
    case 83:  // Scoop, Full
        p.bulge(0, 100, -22);
        break;
    case 84:  // Scoop, Half
        p.bulge(0, 50, -14);
        p.line(0, 100);
        break;
    case 85:  // Semicircle
        p.arc(Vec2(0, 50), M_PI);
        break;
    case 86:  // Semicircle, 4 Stripe
        p.stripedSemicircle(4);
        break;
    case 87:  // Semicircle, 6 Stripe
        p.stripedSemicircle(6);
        break;
    case 88:  // Semicircle, Grooved: a groove round its crown
        p.arc(Vec2(0, 50), M_PI / 2 - 0.21);
        p.line(36 * std::cos(-0.21), 50 + 36 * std::sin(-0.21));
        p.arc(Vec2(0, 50), 0.42);
        p.line(50 * std::cos(0.21), 50 + 50 * std::sin(0.21));
        p.arc(Vec2(0, 50), M_PI / 2 - 0.21);
        break;
    case 89:  // Semicircle, Scooped: its crown scooped out
        p.arc(Vec2(0, 50), M_PI / 3);
        p.bulge(50 * std::cos(M_PI / 6), 50 + 50 * std::sin(M_PI / 6), -10);
        p.arc(Vec2(0, 50), M_PI / 3);
        break;
    case 90:  // Shrinkwrap: tight round edges and a slightly full side
        p.roundOut(3);
        p.bulge(3, 97, 4);
        p.roundIn(3);
        break;
    case 91:  // Star, Overhang: one point leaning over the front
        p.lines({Vec2(0, 40), Vec2(22, 18), Vec2(0, 70), Vec2(0, 100)});
        break;
    case 92:  // Star, Overhanging: points leaning back
        p.line(0, 5);
        for (double y : {5.0, 35.0, 65.0})
            p.lines({Vec2(14, y + 28), Vec2(0, y + 30)});
        p.line(0, 100);
        break;
    case 93:  // Star, Shallow
        p.points(5, 5);
        break;
    case 94:  // Star, Sharp
        p.points(4, 20);
        break;
    case 95:  // Steps
        p.lines({Vec2(0, 20), Vec2(6, 20), Vec2(6, 40), Vec2(12, 40), Vec2(12, 60), Vec2(18, 60), Vec2(18, 80),
                 Vec2(24, 80), Vec2(24, 100), Vec2(0, 100)});
        break;
    case 96:  // Thrashed: ragged
        p.lines({Vec2(3, 4), Vec2(1, 9), Vec2(7, 13), Vec2(2, 18), Vec2(9, 24), Vec2(4, 27), Vec2(6, 35), Vec2(0, 41),
                 Vec2(8, 46), Vec2(3, 52), Vec2(11, 57), Vec2(5, 63), Vec2(7, 70), Vec2(1, 75), Vec2(9, 81),
                 Vec2(2, 86), Vec2(6, 92), Vec2(0, 100)});
        break;
    case 97:  // Threads: flat-topped teeth
        for (int i = 0; i < 10; ++i) {
            const double y = 10.0 * i;
            p.lines({Vec2(4, y + 3), Vec2(4, y + 5), Vec2(0, y + 8), Vec2(0, y + 10)});
        }
        break;
    case 98:  // Tiers, Beveled
        p.lines({Vec2(5, 5), Vec2(5, 30), Vec2(10, 35), Vec2(10, 60), Vec2(15, 65), Vec2(15, 100), Vec2(0, 100)});
        break;
    case 99:  // Tiers, Rounded
        p.roundOut(5);
        p.line(5, 30);
        p.roundOut(5);
        p.line(10, 60);
        p.roundOut(5);
        p.lines({Vec2(15, 100), Vec2(0, 100)});
        break;
    case 100:  // Tongue, Beveled
        p.lines({Vec2(0, 35), Vec2(9, 35), Vec2(12, 38), Vec2(12, 62), Vec2(9, 65), Vec2(0, 65), Vec2(0, 100)});
        break;
    case 101:  // Tongue, Small
        p.lines({Vec2(0, 40), Vec2(8, 40), Vec2(8, 60), Vec2(0, 60), Vec2(0, 100)});
        break;
    case 102:  // Tongue, Large
        p.lines({Vec2(0, 25), Vec2(18, 25), Vec2(18, 75), Vec2(0, 75), Vec2(0, 100)});
        break;
    case 103:  // VexCave: convex, then concave, out and back
        p.roundOut(10);
        p.coveOut(10);
        p.line(20, 80);
        p.coveIn(10);
        p.roundIn(10);
        break;
    case 104:  // VexCave, Pouting: a pouting lip after the reverse curve
        p.roundOut(10);
        p.coveOut(14);
        p.bulge(24, 40, 8);
        p.line(24, 80);
        p.coveIn(12);
        p.line(0, 100);
        break;
    case 105:  // Wacko
        p.lines({Vec2(6, 4), Vec2(2, 10)});
        p.bulge(2, 30, 10);
        p.lines({Vec2(14, 34), Vec2(4, 40), Vec2(4, 50)});
        p.bulge(4, 62, -5);
        p.lines({Vec2(16, 70), Vec2(16, 76), Vec2(8, 74), Vec2(10, 86)});
        p.bulge(0, 100, 6);
        break;
    case 106:  // Wavey
        p.waves(6, 6);
        break;
    default:
        p.line(0, 100);
        break;
    }
    return p.shape;
}

void addLine(std::vector<std::string>& lines, const char* format, ...) __attribute__((format(printf, 2, 3)));
void addLine(std::vector<std::string>& lines, const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    vformatInCLocale(line, sizeof line, format, arguments);
    va_end(arguments);
    lines.emplace_back(line);
}

// One outline of segments; closed joins its last segment to the first.
void outlineLines(std::vector<std::string>& lines, const std::vector<Segment>& segments, size_t from, size_t to,
                  bool closed)
{
    addLine(lines, "begin CompositeCurve2");
    addLine(lines, "closed %d", closed ? 1 : 0);
    for (size_t i = from; i < to; ++i) {
        const Segment& s = segments[i];
        addLine(lines, "begin Curve2");
        addLine(lines, "type %s", s.bezier ? "Bezier" : "Linear");
        for (const Vec2& q : s.points)
            addLine(lines, "p %f %f", q.x, q.y);
        addLine(lines, "attachedHead %d", i > from || closed ? 1 : 0);
        addLine(lines, "attachedTail %d", i + 1 < to || closed ? 1 : 0);
        addLine(lines, "closed 0");
        addLine(lines, "end Curve2");
    }
    addLine(lines, "end CompositeCurve2");
}

// Each piece an outline of its own, starting where the one before ended.
void profileLines(std::vector<std::string>& lines, const char* name, const Shape& shape, bool closed,
                  const char* filename)
{
    addLine(lines, "begin ProfileI");
    addLine(lines, "name \"%s\"", name);
    addLine(lines, "filename \"%s\"", filename);
    addLine(lines, "layer \"\"");
    addLine(lines, "begin InputProfile2");
    size_t from = 0;
    for (size_t start : shape.pieceStarts) {
        outlineLines(lines, shape.segments, from, start, closed);
        from = start;
    }
    outlineLines(lines, shape.segments, from, shape.segments.size(), closed);
    addLine(lines, "end InputProfile2");
    addLine(lines, "end ProfileI");
}

}  // namespace

void bevelLibraryLines(std::vector<std::string>& lines)
{
    for (int32_t i = 0; i < kBevelProfileCount; ++i)
        profileLines(lines, kBevelProfileNames[i], draw(i), i == kPipeFull, ",0,0");
}

void defaultStyleLines(std::vector<std::string>& lines)
{
    addLine(lines, "begin ObjectXStyle");
    addLine(lines, "name \"defaultObjXStyle\"");
    for (const char* line : {"trackProfile 1", "trackProperties 1", "trackXScale 1", "perim \"Bevel, Medium\"",
                             "perimXScale 1.000000", "frontFaceOffset 0.000000", "spikeAngle 0.000000",
                             "pullBackDistance 0.100000", "depth 20.000000", "frontPart 1", "backPart 1",
                             "perimPart 1", "holePart 1", "frontMtlidx 0", "backMtlidx 0", "begin perimProperties",
                             "mtlInterval 0 0.000000 1.000000 0", "end perimProperties"})
        addLine(lines, "%s", line);
    for (int slot = 0; slot < 6; ++slot)
        addLine(lines, "material %d \"defaultMtl\"", slot);
    addLine(lines, "mitreMethod fast");
    addLine(lines, "end ObjectXStyle");

    addLine(lines, "begin ProfileL");
    addLine(lines, "name \"Bevel, Medium\"");
    addLine(lines, "libIdx 8");
    addLine(lines, "load");
    addLine(lines, "end ProfileL");

    // The sample face: a rounded tile with a notched top, drawn 70 x 64 and
    // scaled down below. Its straight bottom edge is drawn in 22 pieces, so
    // that the outline has 47 segments.
    Pen p;
    p.at = Vec2(10, 0);
    for (int i = 1; i <= 22; ++i)
        p.line(10 + 50.0 * i / 22, 0);
    p.arc(Vec2(60, 10), M_PI / 2);
    p.line(70, 60);
    for (int i = 0; i < 20; ++i)
        p.line(70 - 3.5 * (i + 1), i % 2 == 0 ? 64 : 60);
    p.arc(Vec2(10, 60), M_PI / 2);
    p.line(0, 10);
    p.arc(Vec2(10, 10), M_PI / 2);
    // Sized for the style preview's fixed camera and centred where the sample
    // object's origin says.
    const double scale = 0.2;
    for (Segment& segment : p.shape.segments)
        for (Vec2& point : segment.points)
            point = Vec2(1.028885 + (point.x - 35.0) * scale, 6.9482 + (point.y - 32.0) * scale);
    profileLines(lines, "defaultObjXStyleProfile", p.shape, true, "Object Style Scene layout.ai,-1,364611");

    addLine(lines, "begin ObjectX");
    addLine(lines, "name \"defaultObjXStyleObject\"");
    addLine(lines, "translate -1.028885 -6.948200 0.000000");
    addLine(lines, "origin 1.028885 6.948200 -9.999510");
    for (const char* line : {"hardShadingAngle 40.000000", "mapType \"MAP_TYPE_UV\"",
                             "face \"defaultObjXStyleProfile\"", "style \"defaultObjXStyle\"",
                             "flatPreview 3.000000", "flatRender 0.500000", "meshingOn 0",
                             "draftTileResolution 25.000000 25.000000", "bestTileResolution 15.000000 15.000000",
                             "draftEdgeMeshing 10.000000", "bestEdgeMeshing 5.000000"})
        addLine(lines, "%s", line);
    addLine(lines, "end ObjectX");
}
