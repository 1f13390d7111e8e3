#include "document/bevel_library.h"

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

// The cubic control length of a quarter circle of radius 1.
const double kQuarter = 0.5522847498;

struct Segment {
    bool bezier;
    std::vector<Vec2> points;
};
using Shape = std::vector<Segment>;

// Draws a profile as segments from (0, 0); x across, y from front (0) to back (100).
class Pen {
public:
    Shape shape;
    Vec2 at{0.0, 0.0};

    void line(double x, double y)
    {
        shape.push_back(Segment{false, {at, Vec2(x, y)}});
        at = Vec2(x, y);
    }
    void curve(Vec2 c1, Vec2 c2, Vec2 end)
    {
        shape.push_back(Segment{true, {at, c1, c2, end}});
        at = end;
    }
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
    // Quarter rounds about the corner: out along x then back along y, or back then out.
    void roundOut(double r) { curve(at + Vec2(kQuarter * r, 0), at + Vec2(r, r - kQuarter * r), at + Vec2(r, r)); }
    void roundIn(double r) { curve(at + Vec2(0, kQuarter * r), at + Vec2(-r + kQuarter * r, r), at + Vec2(-r, r)); }
    void coveOut(double r) { curve(at + Vec2(0, kQuarter * r), at + Vec2(r - kQuarter * r, r), at + Vec2(r, r)); }
    void coveIn(double r) { curve(at + Vec2(-kQuarter * r, 0), at + Vec2(-r, r - kQuarter * r), at + Vec2(-r, r)); }
};

enum Family { kFlat, kChamfer, kChamferFront, kRound, kRoundFront, kCove, kCoveFront, kOgee, kBead, kStep,
              kPoint, kGroove, kFins, kWave, kSemicircle, kPipe };

struct Entry {
    Family family;
    double a, b;
    int pieces;
};

// One entry per name, in library order.
const Entry kEntries[kBevelProfileCount] = {
    {kFlat, 0, 0, 1},         {kChamfer, 1, 1, 1},      {kBead, 6, 2, 1},         {kBead, 8, 1, 1},
    {kBead, 4, 1, 1},         {kChamferFront, 5, 5, 1}, {kChamfer, 5, 5, 1},      {kChamferFront, 10, 10, 1},
    {kChamfer, 10, 10, 1},    {kChamferFront, 20, 20, 1}, {kChamfer, 20, 20, 1},  {kChamfer, 30, 30, 1},
    {kGroove, 3, 4, 2},       {kChamfer, 15, 5, 1},     {kChamfer, 20, 3, 1},     {kPoint, -8, 0, 1},
    {kPoint, 10, 0, 1},       {kCove, 10, 0, 1},        {kCove, 25, 0, 1},        {kStep, 1, 15, 1},
    {kStep, 2, 10, 1},        {kBead, 20, 1, 1},        {kBead, 15, 1, 1},        {kChamfer, 8, 20, 1},
    {kChamfer, 12, 25, 1},    {kFins, 2, 8, 1},         {kStep, 1, 4, 1},         {kStep, 1, 8, 1},
    {kStep, 1, 12, 1},        {kRound, 12, 0, 1},       {kStep, 3, 6, 1},         {kBead, 10, 1, 1},
    {kRound, 6, 0, 1},        {kOgee, 6, 0, 1},         {kCove, 6, 0, 1},         {kStep, 2, 8, 1},
    {kStep, 4, 5, 1},         {kWave, 8, 3, 1},         {kGroove, 3, 4, 1},       {kGroove, 5, 3, 1},
    {kFins, 6, 4, 1},         {kStep, 6, 3, 1},         {kFins, 4, 6, 1},         {kStep, 4, 5, 1},
    {kFins, 3, 10, 1},        {kStep, 3, 8, 1},         {kCoveFront, 20, 0, 1},   {kChamferFront, 20, 40, 1},
    {kGroove, 2, 5, 1},       {kGroove, 4, 2, 1},       {kGroove, 2, 8, 1},       {kGroove, 3, 4, 3},
    {kBead, 12, 1, 1},        {kOgee, 15, 0, 1},        {kOgee, 10, 0, 1},        {kChamfer, 4, 2, 1},
    {kStep, 1, 6, 1},         {kStep, 2, 6, 1},         {kRound, 6, 0, 1},        {kPipe, 0, 0, 1},
    {kBead, 4, 1, 1},         {kBead, 10, 1, 1},        {kFins, 2, 6, 1},         {kFins, 3, 6, 1},
    {kFins, 4, 6, 1},         {kFins, 10, 3, 1},        {kPoint, 5, 0, 1},        {kPoint, 12, 0, 1},
    {kPoint, 25, 0, 1},       {kPoint, 50, 0, 1},       {kGroove, 1, 6, 1},       {kRound, 5, 0, 1},
    {kRound, 15, 0, 1},       {kGroove, 3, 3, 4},       {kBead, 8, 2, 1},         {kRound, 25, 0, 1},
    {kOgee, 8, 0, 1},         {kBead, 12, 2, 1},        {kRoundFront, 20, 0, 1},  {kRoundFront, 30, 0, 1},
    {kRoundFront, 10, 0, 1},  {kWave, 2, 6, 1},         {kWave, 3, 6, 1},         {kCove, 25, 0, 1},
    {kCoveFront, 20, 0, 1},   {kSemicircle, 2, 1, 1},   {kSemicircle, 4, 1, 4},   {kSemicircle, 6, 1, 6},
    {kSemicircle, 4, 1, 2},   {kSemicircle, 2, -1, 1},  {kChamfer, 2, 2, 1},      {kPoint, 15, 0, 1},
    {kPoint, 20, 0, 1},       {kPoint, 8, 0, 1},        {kPoint, 30, 0, 1},       {kStep, 5, 4, 1},
    {kWave, 12, 2, 1},        {kFins, 12, 2, 1},        {kStep, 3, 6, 1},         {kWave, 3, 6, 1},
    {kGroove, 1, -8, 1},      {kGroove, 1, -4, 1},      {kGroove, 1, -12, 1},     {kOgee, 12, 0, 1},
    {kOgee, 18, 0, 1},        {kWave, 5, 8, 1},         {kWave, 3, 4, 1},
};

Shape draw(const Entry& e)
{
    Pen p;
    const double a = e.a, b = e.b;
    switch (e.family) {
    case kFlat:
        p.line(0, 100);
        break;
    case kChamfer:
        p.line(a, b);
        p.line(a, 100 - b);
        p.line(0, 100);
        break;
    case kChamferFront:
        p.line(a, b);
        p.line(a, 100);
        p.line(0, 100);
        break;
    case kRound:
        p.roundOut(a);
        p.line(a, 100 - a);
        p.roundIn(a);
        break;
    case kRoundFront:
        p.roundOut(a);
        p.line(a, 100);
        p.line(0, 100);
        break;
    case kCove:
        p.coveOut(a);
        p.line(a, 100 - a);
        p.coveIn(a);
        break;
    case kCoveFront:
        p.coveOut(a);
        p.line(a, 100);
        p.line(0, 100);
        break;
    case kOgee:
        p.coveOut(a);
        p.roundOut(a);
        p.line(2 * a, 100 - 2 * a);
        p.roundIn(a);
        p.coveIn(a);
        break;
    case kBead:
        p.arc(Vec2(0, a), M_PI);
        if (b > 1) {
            p.line(0, 100 - 2 * a);
            p.arc(Vec2(0, 100 - a), M_PI);
        } else {
            p.line(0, 100);
        }
        break;
    case kStep: {
        const int n = static_cast<int>(a);
        double x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            x += b;
            p.line(x, y);
            y += 50.0 / n;
            p.line(x, y);
        }
        p.line(x, 100);
        p.line(0, 100);
        break;
    }
    case kPoint:
        p.line(a, 50);
        p.line(0, 100);
        break;
    case kGroove: {
        const int n = static_cast<int>(a);
        for (int i = 1; i <= n; ++i) {
            const double y = 100.0 * i / (n + 1);
            p.line(0, y - 3);
            p.line(-b, y);
            p.line(0, y + 3);
        }
        p.line(0, 100);
        break;
    }
    case kFins: {
        const int n = static_cast<int>(a);
        for (int i = 0; i < n; ++i) {
            const double y = 100.0 * i / n;
            p.line(b, y + 50.0 / n);
            p.line(0, y + 100.0 / n);
        }
        break;
    }
    case kWave: {
        const int n = static_cast<int>(a);
        for (int i = 0; i < n; ++i) {
            const double y = 100.0 * i / n;
            p.curve(Vec2(b * 1.33, y + 100.0 / (3 * n)), Vec2(b * 1.33, y + 200.0 / (3 * n)), Vec2(0, y + 100.0 / n));
        }
        break;
    }
    case kSemicircle: {
        // Half a circle of radius 50 about (0, 50), out (b 1) or in (b -1),
        // in a pieces.
        const int n = static_cast<int>(a);
        for (int i = 0; i < n; ++i)
            p.arc(Vec2(0, 50), b * M_PI / n);
        break;
    }
    case kPipe:
        p.arc(Vec2(0, 50), M_PI);
        p.arc(Vec2(0, 50), M_PI);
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
void outlineLines(std::vector<std::string>& lines, const Shape& shape, size_t from, size_t to, bool closed)
{
    addLine(lines, "begin CompositeCurve2");
    addLine(lines, "closed %d", closed ? 1 : 0);
    for (size_t i = from; i < to; ++i) {
        const Segment& s = shape[i];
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

void profileLines(std::vector<std::string>& lines, const char* name, const Shape& shape, int pieces, bool closed,
                  const char* filename)
{
    addLine(lines, "begin ProfileI");
    addLine(lines, "name \"%s\"", name);
    addLine(lines, "filename \"%s\"", filename);
    addLine(lines, "layer \"\"");
    addLine(lines, "begin InputProfile2");
    // Several pieces share the segments in runs, each starting where the one
    // before ended.
    const size_t n = shape.size();
    for (int k = 0; k < pieces; ++k)
        outlineLines(lines, shape, n * k / pieces, n * (k + 1) / pieces, closed);
    addLine(lines, "end InputProfile2");
    addLine(lines, "end ProfileI");
}

}  // namespace

void bevelLibraryLines(std::vector<std::string>& lines)
{
    for (int32_t i = 0; i < kBevelProfileCount; ++i) {
        const Entry& e = kEntries[i];
        profileLines(lines, kBevelProfileNames[i], draw(e), e.pieces, e.family == kPipe, ",0,0");
    }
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
    for (Segment& segment : p.shape)
        for (Vec2& point : segment.points)
            point = Vec2(1.028885 + (point.x - 35.0) * scale, 6.9482 + (point.y - 32.0) * scale);
    profileLines(lines, "defaultObjXStyleProfile", p.shape, 1, true, "Object Style Scene layout.ai,-1,364611");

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
