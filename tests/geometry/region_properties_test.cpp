// Properties of the union, slicing and extraction over seeded random and
// degenerate loops and over glyph outlines, with Clipper's union as the peer.

#include "geometry/line2.h"
#include "geometry/poly_shape2.h"

#include "clipper_peer.h"
#include "foundation/system_utils.h"
#include "region_fixture.h"
#include "tests/support/diagnostics_capture.h"
#include "tests/support/glyph_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs the region kernel on random loops and compares each result with an independent measure:
// Clipper's area, winding numbers beside the edges, sums of piece areas, a direct count of winding
// classes, or the same lines applied one at a time. The generators draw from one shared random
// sequence, so each test seeds it first, and an added or removed draw changes all the input that
// follows. The check functions take a label that names the failing round. Most kernel calls run
// inside captured, which keeps their diagnostics out of the test output.
double rnd() { return seededRandom(0); }
// Gives 0 to n - 1 and needs n of at least 1. The min covers a draw of exactly 1, which would
// otherwise give n.
int rndInt(int n) { return std::min(n - 1, int(rnd() * n)); }

// Rectangles on a small integer grid: shared edges, touching corners, and
// clockwise holes that touch their contour.
std::vector<Loop> gridRectangles()
{
    std::vector<Loop> loops;
    const int count = 2 + rndInt(6);
    for (int k = 0; k < count; ++k) {
        int x0 = rndInt(6), y0 = rndInt(6);
        int w = 1 + rndInt(4), h = 1 + rndInt(4);
        loops.push_back(rect(x0, y0, x0 + w, y0 + h));
        // Both sides must be at least 2, or rndInt(w - 1) and rndInt(h - 1) would be called with
        // 0. The unit hole never reaches the right or top edge: with w = 4, hx is at most x0 + 2
        // and the hole ends at x0 + 3.
        if (w >= 2 && h >= 2 && rnd() < 0.5) {
            // A hole sharing the contour's left or bottom edge, or floating.
            int hx = x0 + rndInt(w - 1), hy = y0 + rndInt(h - 1);
            Loop hole = rect(hx, hy, hx + 1, hy + 1);
            // rect runs counter-clockwise, so reversing it gives the hole an area of -1.
            std::reverse(hole.begin(), hole.end());
            loops.push_back(hole);
        }
    }
    return loops;
}

// Stars around random centres, and now and then a self-intersecting loop.
std::vector<Loop> starsAndKnots()
{
    std::vector<Loop> loops;
    const int count = 1 + rndInt(4);
    for (int k = 0; k < count; ++k) {
        Vec2 c(rnd() * 6, rnd() * 6);
        Loop l;
        if (rnd() < 0.7) {
            int tips = 3 + rndInt(6);
            // r1 can exceed r0: with r0 = 1 and a draw of 0.9 it is 1.1, and the odd points become
            // the tips. The loop stays simple either way, since its angles only increase.
            double r0 = 1 + rnd() * 2, r1 = 0.2 + rnd() * r0;
            for (int i = 0; i < 2 * tips; ++i) {
                double a = M_PI * i / tips, r = i % 2 ? r1 : r0;
                l.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
            }
        } else {
            int n = 4 + rndInt(6);
            for (int i = 0; i < n; ++i)
                l.push_back(c + Vec2(rnd() * 4 - 2, rnd() * 4 - 2));
        }
        loops.push_back(l);
    }
    return loops;
}

std::vector<Loop> glyphRow(const glyphs::GlyphSource& font)
{
    // The argument of rndInt below has to match the number of texts.
    const char* texts[] = {"B8", "Oa@", "&%g", "AeB", "#Q"};
    return font.text(texts[rndInt(5)], 4 + rnd() * 4, Vec2(rnd(), rnd()), 0.2 + rnd() * 0.3, true);
}

// Grid rectangles, stars and knots, and glyphs in turn.
std::vector<Loop> inputOfRound(int round, const glyphs::GlyphSource& font)
{
    return round % 3 == 0 ? gridRectangles() : round % 3 == 1 ? starsAndKnots() : glyphRow(font);
}

// The winding number of the live loops of s around p.
int winding(const std::vector<Loop>& loops, Vec2 p)
{
    // Counts the edges that a ray from p to the right meets: upward ones add 1, downward ones take
    // 1 away. For the centre of rect(0, 0, 1, 1) only the right edge counts, giving 1.
    int w = 0;
    for (const Loop& l : loops)
        for (size_t i = 0; i < l.size(); ++i) {
            const Vec2 a = l[i], b = l[(i + 1) % l.size()];
            double side = (b - a).cross(p - a);
            // One end of the height range is closed and the other open, so a vertex exactly at p's
            // height is not counted twice, and horizontal edges are never counted.
            if (a.y <= p.y && b.y > p.y && side > 0)
                ++w;
            else if (a.y > p.y && b.y <= p.y && side < 0)
                --w;
        }
    return w;
}

// True only when each segment has its ends strictly on opposite sides of the other. Shared end
// points, touching and collinear overlap give a zero cross product and do not count, so
// neighbouring edges of a loop pass.
bool properCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d)
{
    double d1 = (b - a).cross(c - a), d2 = (b - a).cross(d - a);
    double d3 = (d - c).cross(a - c), d4 = (d - c).cross(b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double totalPerimeter(const std::vector<Loop>& loops)
{
    double p = 0;
    for (const Loop& l : loops)
        p += perimeter(l);
    return p;
}

// The union's properties; returns the shape for further steps.
void checkUnion(const std::vector<Loop>& input, PolyShape2& s, const std::string& what)
{
    // The caller's shape is replaced and left in its merged state.
    s = makeShape(input);
    captured([&] { s.mergeSharedVertices(); });
    bool closed = false;
    std::vector<Loop> loops = liveLoops(s, &closed);
    EXPECT_TRUE(closed) << what;
    const double peer = clipperpeer::area(clipperpeer::unite(clipperpeer::toPaths(input)));
    // The tolerance grows with the boundary's length, as the area error does when edges shift
    // slightly: a single unit square, with perimeter 4, may differ by 0.012.
    EXPECT_NEAR(regionArea(s), peer, 0.003 * totalPerimeter(input)) << what;

    std::vector<std::pair<Vec2, Vec2>> edges;
    for (const Loop& l : loops)
        for (size_t i = 0; i < l.size(); ++i)
            edges.emplace_back(l[i], l[(i + 1) % l.size()]);
    int crossings = 0, wrongSide = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j)
            crossings += properCross(edges[i].first, edges[i].second, edges[j].first, edges[j].second);
        const Vec2 d = edges[i].second - edges[i].first;
        const double len = vec2Length(d);
        // Edges this short skip only the side test; the crossing test above has already included
        // them.
        if (len < 0.01)
            continue;
        const Vec2 mid = (edges[i].first + edges[i].second) * 0.5, left(-d.y / len, d.x / len);
        // Just left of an edge the winding must be 1 and just right of it 0. That fixes the
        // direction of contours and holes, and also rules out loops that cover the same area
        // twice.
        wrongSide += winding(loops, mid + left * 1e-6) != 1 || winding(loops, mid - left * 1e-6) != 0;
    }
    EXPECT_EQ(crossings, 0) << what;
    EXPECT_EQ(wrongSide, 0) << what;
}

// Extraction to the end: convex counter-clockwise pieces of at most n corners
// whose areas sum to the region's.
void checkExtraction(PolyShape2 s, int32_t n, const std::string& what)
{
    // s is the function's own copy, so extraction can use it up and the caller can check the same
    // shape again with another n. The area has to be read before the first piece is taken.
    const double area = regionArea(s);
    s.buildPointGrid();
    GrowArray<int32_t> piece;
    double sum = 0;
    int bad = 0, fallbacks = 0;
    // The bound only ends the loop if the shape never runs out of pieces.
    for (int guard = 0; guard < 1000000; ++guard) {
        int r = 0;
        captured([&] { r = s.extractPolygon(piece, n); });
        if (r != 1) {
            // extractLoop is asked once extractPolygon yields nothing, and its 0 ends the run. A
            // clean run therefore counts exactly one fallback, the last; any loop that extractLoop
            // still finds raises the count and fails the test below.
            ++fallbacks;
            if (s.extractLoop(piece, n) == 0)
                break;
        }
        Loop p = piecePoints(s, piece);
        sum += signedArea(p);
        bad += int32_t(p.size()) > n;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
            // A right turn makes the cross product negative. The allowance grows with the squared
            // edge lengths, as rounding in the product does, so nearly straight corners pass.
            bad += (b - a).cross(c - b) < -1e-9 * (1 + vec2LengthSquared(b - a) + vec2LengthSquared(c - b));
        }
    }
    EXPECT_EQ(bad, 0) << what;
    EXPECT_EQ(fallbacks, 1) << what;
    EXPECT_NEAR(sum, area, 1e-6 * (1 + std::fabs(area))) << what;
}

}  // namespace

TEST(RegionProperties, UnionAgainstClipper)
{
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    const std::function<std::vector<Loop>()> sources[] = {gridRectangles, starsAndKnots,
                                                          [&] { return glyphRow(font); }};
    const char* names[] = {"grid rectangles", "stars and knots", "glyphs"};
    // Seeded once for all rounds, so a failing round can only be repeated by running the ones
    // before it.
    seededRandom(20240611);
    for (int round = 0; round < 40; ++round)
        for (int k = 0; k < 3; ++k) {
            std::vector<Loop> input = sources[k]();
            PolyShape2 s;
            checkUnion(input, s, std::string(names[k]) + " round " + std::to_string(round));
        }
}

TEST(RegionProperties, ExtractionAfterUnionAndSlicing)
{
    glyphs::GlyphSource font;
    seededRandom(777);
    for (int round = 0; round < 20; ++round) {
        std::vector<Loop> input = inputOfRound(round, font);
        const std::string what = "round " + std::to_string(round);
        PolyShape2 s = makeShape(input);
        captured([&] { s.mergeSharedVertices(); });
        bool closed = false;
        liveLoops(s, &closed);
        // An open walk would make the areas compared below meaningless, so the test stops here.
        ASSERT_TRUE(closed) << what;
        captured([&] { s.removeDuplicateVertices(0.001, 0); });
        for (int32_t n : {3, 4, 7, 256})
            checkExtraction(s, n, what + " n " + std::to_string(n));
        PolyShape2 sliced = s;
        const double area = regionArea(s);
        // Tiles measure 0.7 to 1.7 on a side with a random origin. Slicing adds cuts but drops
        // nothing, so the area must stay the same.
        ASSERT_EQ(sliced.sliceByGrid(0.7 + rnd(), 0.7 + rnd(), rnd(), rnd(), 0), 0) << what;
        EXPECT_NEAR(regionArea(sliced), area, 1e-9 * (1 + area)) << what;
        checkExtraction(sliced, 4, what + " sliced");
    }
}

// clipByLine cuts the region along the line and keeps both sides, so the total signed area must
// not change and every loop must still close.
TEST(RegionProperties, ClipKeepsTheArea)
{
    seededRandom(31337);
    for (int round = 0; round < 60; ++round) {
        std::vector<Loop> input = round % 2 ? gridRectangles() : starsAndKnots();
        PolyShape2 s = makeShape(input);
        captured([&] { s.mergeSharedVertices(); });
        const double area = regionArea(s);
        // Lines through grid points and random ones.
        Vec2 a(rndInt(8), rndInt(8)), b(rndInt(8), rndInt(8));
        if (round % 3 == 0) {
            a = Vec2(rnd() * 8, rnd() * 8);
            b = Vec2(rnd() * 8, rnd() * 8);
        }
        // Two equal points define no line. The grid points are drawn from only 64 places, so this
        // does happen.
        if (a == b)
            continue;
        ASSERT_EQ(s.clipByLine(Line2::fromPoints(a, b)), 0) << round;
        bool closed = false;
        liveLoops(s, &closed);
        EXPECT_TRUE(closed) << round;
        EXPECT_NEAR(regionArea(s), area, 1e-9 * (1 + area)) << round;
    }
}



namespace {

// The winding classes as the plain sweep gives them: every midpoint measured
// against every edge whose x-range holds it.
GrowArray<int32_t> directClasses(const PolyShape2& s)
{
    // An edge as the line y = slope * x + intercept over minX to maxX. direction is 1 when it runs
    // leftwards and -1 when rightwards, so the top of a counter-clockwise loop has 1 and its
    // bottom -1.
    struct Edge {
        double minX, maxX, slope, intercept;
        int32_t direction, entry;
    };
    GrowArray<int32_t> classes;
    classes.setCount(s.prec.count);
    // Marks an entry as not measured. Entries that are not live keep it to the end, and the test
    // compares those too, so classifyEdgesByWinding has to leave the same value there.
    for (int32_t& c : classes)
        c = -999;
    // The first pass measures edges with a slope of at most 1 either way; the second turns the
    // plane a quarter turn and measures the rest, which are then the flat ones. A turn keeps
    // orientation, so direction means the same in both.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Edge> edges;
        for (int32_t e = 0; e < s.prec.count; ++e) {
            if (!s.isLive(e) || s.liveNext(e) < 0)
                continue;
            Vec2 p = s.vertexOf(e), q = s.vertexOf(s.liveNext(e));
            if (pass == 1) {
                p = Vec2(-p.y, p.x);
                q = Vec2(-q.y, q.x);
            }
            // An edge upright in this pass has no slope. It is measured in the other pass, where
            // it lies flat.
            if (p.x == q.x)
                continue;
            const double slope = (q.y - p.y) / (q.x - p.x);
            edges.push_back({std::min(p.x, q.x), std::max(p.x, q.x), slope, p.y - p.x * slope, p.x > q.x ? 1 : -1, e});
        }
        std::vector<int32_t> measured;
        // Edges not measured in this pass stay in the list, because they still count as lying
        // above or below the others.
        for (size_t r = 0; r < edges.size(); ++r)
            measured.push_back(pass == 0 ? std::fabs(edges[r].slope) <= 1.0 : classes[edges[r].entry] == -999);
        for (size_t r = 0; r < edges.size(); ++r) {
            if (!measured[r])
                continue;
            const Edge& er = edges[r];
            const double m = (er.minX + er.maxX) / 2.0, y0 = er.slope * m + er.intercept;
            int32_t above = 0, below = 0;
            for (size_t k = 0; k < edges.size(); ++k) {
                const Edge& a = edges[k];
                // The range is open at its right end, so where two edges meet end to end at x = m
                // only one of them counts.
                if (k == r || !(a.minX <= m && m < a.maxX))
                    continue;
                const double ya = a.slope * m + a.intercept;
                // Edges lying on the measured one, within these tolerances, count as neither above
                // nor below, whatever their direction.
                if (std::fabs(ya - y0) < 1e-9 * (1.0 + std::fabs(y0)) && std::fabs(a.slope - er.slope) < 0.001 &&
                    std::fabs(a.intercept - er.intercept) < 0.001)
                    continue;
                (ya > y0 ? above : below) += a.direction;
            }
            // The class is the winding on the edge's outer side, and -1 marks an edge that faces
            // the wrong way there. For a counter-clockwise square inside a larger one, the inner
            // top has above = 1 and class 1; the inner bottom has below = -1 and also class 1. The
            // outer square's own edges get 0.
            int32_t cls;
            if (above == 0)
                cls = er.direction < 0 ? -1 : 0;
            else if (below == 0)
                cls = er.direction > 0 ? -1 : 0;
            else
                cls = er.direction < 0 ? -below : above;
            classes[er.entry] = cls;
        }
    }
    return classes;
}

// Compares entries and vertices index by index, including entries that are not live, so two shapes
// with the same outline but another storage order count as different.
bool sameShape(const PolyShape2& a, const PolyShape2& b)
{
    if (a.prec.count != b.prec.count || a.vertices.count != b.vertices.count)
        return false;
    for (int32_t i = 0; i < a.prec.count; ++i)
        if (a.prec[i].vertexID != b.prec[i].vertexID || a.prec[i].next != b.prec[i].next)
            return false;
    for (int32_t i = 0; i < a.vertices.count; ++i)
        if (!(a.vertices[i] == b.vertices[i]))
            return false;
    return true;
}

}  // namespace

// The sweep measures only the edges near a midpoint's height; the classes
// must be those of measuring every edge.
TEST(RegionProperties, WindingClassesAsADirectCount)
{
    glyphs::GlyphSource font;
    seededRandom(4242);
    for (int round = 0; round < 30; ++round) {
        std::vector<Loop> input = inputOfRound(round, font);
        PolyShape2 s = makeShape(input);
        // Odd rounds have their crossings split first; even rounds are classified with edges that
        // may still cross.
        if (round % 2)
            s.splitAtIntersections();  // crossings become shared vertices
        GrowArray<int32_t> classes;
        s.classifyEdgesByWinding(classes);
        const GrowArray<int32_t> direct = directClasses(s);
        ASSERT_EQ(classes.count, direct.count);
        int32_t differ = 0;
        // Mismatches are summed, so a bad round reports one number instead of a failure for each
        // entry.
        for (int32_t i = 0; i < classes.count; ++i)
            differ += classes[i] != direct[i];
        EXPECT_EQ(differ, 0) << "round " << round;
    }
}

// Slicing applies only the lines that reach the region, each to the edges it
// reaches: the result must be that of every line applied to every entry.
TEST(RegionProperties, SliceIsItsLinesInOrder)
{
    glyphs::GlyphSource font;
    seededRandom(99);
    for (int round = 0; round < 24; ++round) {
        std::vector<Loop> input = inputOfRound(round, font);
        PolyShape2 s = makeShape(input);
        captured([&] { s.mergeSharedVertices(); });
        // Integer steps on the rectangles put lines through their vertices.
        const double dx = round % 3 == 0 ? 1 : 0.3 + rnd(), dy = round % 4 == 0 ? 0 : 0.3 + rnd();
        const double x0 = round % 3 == 0 ? 0 : rnd(), y0 = round % 3 == 0 ? 0 : rnd();
        // Rounds 4, 9, 14 and 19 use mode 1, which is compared with splitEdgesByLine; the others
        // use mode 0 and clipByLine.
        const int mode = round % 5 == 4;
        PolyShape2 lineByLine = s;
        Range xr, yr;
        for (int32_t i = 0; i < s.prec.count; ++i)
            if (s.isLive(i)) {
                xr.include(s.vertexOf(i).x);
                yr.include(s.vertexOf(i).y);
            }
        auto apply = [&](const Line2& line) {
            return mode == 0 ? lineByLine.clipByLine(line) : lineByLine.splitEdgesByLine(line);
        };
        // The first non-zero result stops both loops below, and sliceByGrid is expected to return
        // that same value.
        int expected = 0;
        captureDiagnostics();
        // trunc rounds towards zero. With x0 = 0.5, dx = 1 and x from 0.2 to 3, i runs from 0 to 2
        // and the lines lie at 0.5, 1.5 and 2.5. All vertical lines come before the horizontal
        // ones, and this order matters because sameShape compares storage order.
        for (double i = std::trunc((xr.min - x0) / dx); expected == 0 && i <= std::trunc((xr.max - x0) / dx); ++i)
            expected = apply(Line2::fromPoints(Vec2(x0 + dx * i, 0), Vec2(x0 + dx * i, 1)));
        // With dy = 0 the body never runs: a zero step stands for no horizontal lines.
        for (double j = std::trunc((yr.min - y0) / dy); dy > 0 && expected == 0 && j <= std::trunc((yr.max - y0) / dy); ++j)
            expected = apply(Line2::fromPoints(Vec2(0, y0 + dy * j), Vec2(1, y0 + dy * j)));
        // Ends the capture begun before the loops and drops its text, before captured starts
        // another.
        capturedDiagnostics();
        int result = 0;
        captured([&] { result = s.sliceByGrid(dx, dy, x0, y0, mode); });
        EXPECT_EQ(result, expected) << "round " << round;
        EXPECT_TRUE(sameShape(s, lineByLine)) << "round " << round;
    }
}
