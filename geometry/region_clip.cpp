// Cutting a region along straight lines: clipping into separate loops,
// splitting edges, slicing along a grid, and pulling back sharp corners.

#include "geometry/poly_shape2.h"

#include "foundation/diagnostics.h"
#include "geometry/line2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct CutSite {
    int32_t entry;
    double t;
};

// Where an edge crosses a line: exactly one end strictly on the positive side.
bool crosses(double ds, double de) { return (ds > 0.0) != (de > 0.0); }

}  // namespace

// Predecessor counts, so that redirecting the entries that lead to a cut
// vertex needs no scan of the whole list in the usual one-predecessor case.
struct PolyShape2::ClipLinks {
    GrowArray<int32_t> count{0, 20};
    GrowArray<int32_t> one{0, 20};  // an entry leading here, -1 when unknown

    explicit ClipLinks(const PolyShape2& s)
    {
        count.setCount(s.prec.count);
        one.setCount(s.prec.count);
        for (int32_t i = 0; i < s.prec.count; ++i) {
            count[i] = 0;
            one[i] = -1;
        }
        for (int32_t i = 0; i < s.prec.count; ++i)
            if (s.isLive(i) && s.isEntry(s.prec[i].next)) {
                ++count[s.prec[i].next];
                one[s.prec[i].next] = i;
            }
    }
    void added(int32_t e)
    {
        count.setCount(e + 1);
        one.setCount(e + 1);
        count[e] = 0;
        one[e] = -1;
    }
    void setNext(PolyShape2& s, int32_t e, int32_t n)
    {
        const int32_t old = s.prec[e].next;
        if (s.isEntry(old)) {
            --count[old];
            if (one[old] == e)
                one[old] = -1;
        }
        s.prec[e].next = n;
        if (s.isEntry(n)) {
            ++count[n];
            one[n] = e;
        }
    }
};

int PolyShape2::clipByLine(const Line2& line)
{
    ClipLinks links(*this);
    return clipAlong(line, nullptr, links);
}

int PolyShape2::clipAlong(const Line2& line, const GrowArray<int32_t>* visit, ClipLinks& links)
{
    GrowArray<CutSite> leaving(0, 10), entering(0, 10);
    const int32_t existing = prec.count;
    const int32_t visits = visit ? visit->count : existing;
    for (int32_t k = 0; k < visits; ++k) {
        const int32_t i = visit ? (*visit)[k] : k;
        if (!isLive(i))
            continue;
        const int32_t nx = liveNext(i);
        if (nx < 0)
            continue;
        const int32_t vs = prec[i].vertexID, ve = prec[nx].vertexID;
        const double ds = line.signedDistance(vertices[vs]);
        const double de = line.signedDistance(vertices[ve]);
        if (!crosses(ds, de))
            continue;
        const double u = ds / (ds - de);
        const Vec2 x = vertices[ve] * u + vertices[vs] * (1.0 - u);
        const double t = line.parameterOf(x);
        int32_t c;
        if (u < 0.001) {
            c = appendEntry(vs, -1);
            links.added(c);
            // Every entry that led to i now leads to the cut site.
            const int32_t only = links.one[i];
            if (links.count[i] == 1 && only >= 0 && prec[only].next == i) {
                links.setNext(*this, only, c);
            } else {
                for (int32_t p = 0; p < prec.count; ++p)
                    if (p != c && prec[p].vertexID >= 0 && prec[p].next == i)
                        links.setNext(*this, p, c);
            }
            links.setNext(*this, c, i);
        } else if (u > 0.999) {
            c = appendEntry(ve, -1);
            links.added(c);
            links.setNext(*this, c, nx);
            links.setNext(*this, i, c);
        } else {
            const int32_t v = appendVertexBetween(vs, ve, u);
            c = appendEntry(v, -1);
            links.added(c);
            const int32_t c1 = appendEntry(v, -1);
            links.added(c1);
            links.setNext(*this, c, c1);
            links.setNext(*this, c1, nx);
            links.setNext(*this, i, c);
        }
        (ds > de ? leaving : entering).append(CutSite{c, t});
    }

    if (leaving.count == 0 && entering.count == 0)
        return 0;
    if (leaving.count != entering.count) {
        engineDiagnostic("exception:  number of cuts sites differs in 2d clip.");
        return -1;
    }
    auto byParameter = [](const CutSite& a, const CutSite& b) { return a.t < b.t; };
    std::stable_sort(leaving.begin(), leaving.end(), byParameter);
    std::stable_sort(entering.begin(), entering.end(), byParameter);
    for (int32_t k = 0; k < leaving.count; ++k) {
        const int32_t a = leaving[k].entry, b = entering[k].entry;
        const int32_t na = prec[a].next, nb = prec[b].next;
        links.setNext(*this, a, nb);
        links.setNext(*this, b, na);
    }
    return 0;
}

int PolyShape2::splitEdgesByLine(const Line2& line) { return splitAlong(line, nullptr); }

int PolyShape2::splitAlong(const Line2& line, const GrowArray<int32_t>* visit)
{
    const int32_t existing = prec.count;
    const int32_t visits = visit ? visit->count : existing;
    for (int32_t k = 0; k < visits; ++k) {
        const int32_t i = visit ? (*visit)[k] : k;
        if (!isLive(i))
            continue;
        const int32_t nx = liveNext(i);
        if (nx < 0)
            continue;
        const int32_t vs = prec[i].vertexID, ve = prec[nx].vertexID;
        const double ds = line.signedDistance(vertices[vs]);
        const double de = line.signedDistance(vertices[ve]);
        if (!crosses(ds, de))
            continue;
        const double u = ds / (ds - de);
        if (!(u >= 0.001 && u <= 0.999))
            continue;
        const int32_t v = appendVertexBetween(vs, ve, u);
        prec[i].next = appendEntry(v, nx);
    }
    return 0;
}

namespace {

// The range of grid line numbers trunc((min - origin) / step) .. trunc((max -
// origin) / step), or false when either end is not a finite 32-bit number.
bool lineRange(double min, double max, double origin, double step, int32_t* first, int32_t* last)
{
    double a = std::trunc((min - origin) / step);
    double b = std::trunc((max - origin) / step);
    if (!(a >= -2147483648.0 && a <= 2147483647.0 && b >= -2147483648.0 && b <= 2147483647.0))
        return false;
    *first = static_cast<int32_t>(a);
    *last = static_cast<int32_t>(b);
    return true;
}

// The lines of one direction of a grid, applied in order; each line is given
// only the entries whose edges reach it. A line at x crosses an edge only
// when x lies within the edge's x-range (the sign of x - p.x is exact), so an
// edge is filed under the first line from a given one whose coordinate lies
// in its range, and filed again after each line that visits it.
class GridLines {
public:
    GridLines(int axis, double origin, double step, int64_t last) : axis_(axis), origin_(origin), step_(step), last_(last)
    {
    }

    void file(const PolyShape2& s, int32_t e, int64_t from)
    {
        if (!s.isLive(e))
            return;
        const int32_t n = s.liveNext(e);
        if (n < 0)
            return;
        const double a = axis_ == 0 ? s.vertexOf(e).x : s.vertexOf(e).y;
        const double b = axis_ == 0 ? s.vertexOf(n).x : s.vertexOf(n).y;
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        // The first line from `from` on whose coordinate is not below lo,
        // found from an estimate by the coordinates the lines are cut at.
        const double guess = std::floor((lo - origin_) / step_);
        int64_t line = from;
        if (guess > double(from))
            line = guess < double(last_) ? int64_t(guess) : last_;
        while (line > from && valueAt(line - 1) >= lo)
            --line;
        while (line <= last_ && valueAt(line) < lo)
            ++line;
        if (line > last_ || valueAt(line) > hi)
            return;
        queue_.push_back(Filed{line, e});
        std::push_heap(queue_.begin(), queue_.end());
    }

    // The next line that has entries filed, and those entries ascending;
    // false when no line is left.
    bool next(int64_t* line, GrowArray<int32_t>& entries)
    {
        entries.count = 0;
        if (queue_.empty())
            return false;
        *line = queue_.front().line;
        while (!queue_.empty() && queue_.front().line == *line) {
            entries.append(queue_.front().entry);
            std::pop_heap(queue_.begin(), queue_.end());
            queue_.pop_back();
        }
        std::sort(entries.begin(), entries.end());
        return true;
    }

    double valueAt(int64_t i) const { return origin_ + step_ * static_cast<double>(i); }
    Line2 lineAt(int64_t i) const
    {
        const double v = valueAt(i);
        return axis_ == 0 ? Line2::fromPoints(Vec2(v, 0.0), Vec2(v, 1.0)) : Line2::fromPoints(Vec2(0.0, v), Vec2(1.0, v));
    }

private:
    struct Filed {
        int64_t line;
        int32_t entry;
        // Reversed, so that the standard heap hands out the lowest line first.
        bool operator<(const Filed& o) const { return line > o.line; }
    };
    int axis_;
    double origin_, step_;
    int64_t last_;
    std::vector<Filed> queue_;
};

}  // namespace

int PolyShape2::sliceByGrid(double dx, double dy, double x0, double y0, int mode)
{
    Range xr, yr;
    for (int32_t i = 0; i < prec.count; ++i)
        if (isLive(i)) {
            xr.include(vertexOf(i).x);
            yr.include(vertexOf(i).y);
        }
    if (xr.isEmpty())
        return 0;
    const bool vertical = dx > 0.0, horizontal = dy > 0.0;
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(x0) || !std::isfinite(y0))
        return -1;
    if (!std::isfinite(xr.min) || !std::isfinite(xr.max) || !std::isfinite(yr.min) || !std::isfinite(yr.max))
        return -1;
    int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
    if (vertical && !lineRange(xr.min, xr.max, x0, dx, &i0, &i1))
        return -1;
    if (horizontal && !lineRange(yr.min, yr.max, y0, dy, &j0, &j1))
        return -1;

    // A line that crosses no edge changes nothing, so only the lines that
    // reach some edge are applied, each to the edges it reaches.
    ClipLinks links(*this);
    GrowArray<int32_t> visit(0, 20);
    auto applyLines = [&](int axis, double origin, double step, int64_t first, int64_t last) {
        GridLines lines(axis, origin, step, last);
        for (int32_t e = 0; e < prec.count; ++e)
            lines.file(*this, e, first);
        int64_t i;
        while (lines.next(&i, visit)) {
            const int32_t existing = prec.count;
            const Line2 line = lines.lineAt(i);
            if ((mode == 0 ? clipAlong(line, &visit, links) : splitAlong(line, &visit)) == -1)
                return -1;
            for (int32_t e : visit)
                lines.file(*this, e, i + 1);
            for (int32_t e = existing; e < prec.count; ++e)
                lines.file(*this, e, i + 1);
        }
        return 0;
    };
    if (i0 <= i1 && applyLines(0, x0, dx, i0, i1) == -1)
        return -1;
    if (j0 <= j1 && applyLines(1, y0, dy, j0, j1) == -1)
        return -1;
    return 0;
}

int spikeTest(const GrowArray<Vec2>& p, const GrowArray<char>& flags, int32_t a, double c, double r, Vec2* o1,
              Vec2* o2)
{
    const int32_t n = p.count;
    if (n <= 3)
        return 0;
    a = ((a % n) + n) % n;
    const int32_t b = (a + 1) % n;
    if (flags[a] || flags[b])
        return 0;
    if (vec2Length(p[a] - p[b]) > 0.001)
        return 0;
    int32_t f = (a - 1 + n) % n;
    while (f != b && flags[f])
        f = (f - 1 + n) % n;
    if (f == b)
        return 0;
    int32_t h = (b + 1) % n;
    while (h != a && flags[h])
        h = (h + 1) % n;
    if (h == a)
        return 0;
    if (f == h || f == a || h == b)
        return 0;
    const Vec2 in = p[a] - p[f], out = p[h] - p[b];
    const double lin = vec2Length(in), lout = vec2Length(out);
    if (lin == 0.0 || lout == 0.0)
        return 0;  // a zero-length edge has no direction to measure
    if (in.x * out.y - in.y * out.x < 0.0)
        return 0;
    if (!(c <= -in.dot(out) / (lin * lout)))
        return 0;
    if (o1 && o2) {
        *o1 = p[a] - in * (r / lin);
        *o2 = p[a] + out * (r / lout);
    }
    return 1;
}

int PolyShape2::pullBackSpikes(double angle, double r)
{
    const double c = std::cos(angle * 0.01745329278);
    LoopPointLists loops(*this);
    GrowArray<char> flags(0, 20);
    auto resetFlags = [&](int32_t n) {
        flags.setCount(n);
        for (int32_t i = 0; i < n; ++i)
            flags[i] = 0;
    };

    // Clearing pass: the points crowding a spike's tip go.
    int32_t keptLoops = 0;
    for (int32_t k = 0; k < loops.lists.count; ++k) {
        GrowArray<Vec2>& p = *loops.lists[k];
        const int32_t n = p.count;
        resetFlags(n);
        for (int32_t m = 0; m < n; ++m) {
            if (spikeTest(p, flags, m, c, 0.0, nullptr, nullptr) != 1)
                continue;
            const int32_t partner = (m + 1) % n;
            for (int32_t j = (m - 1 + n) % n; j != partner; j = (j - 1 + n) % n) {
                if (vec2LengthSquared(p[j] - p[m]) > 0.0625)
                    break;
                flags[j] = 1;
            }
            for (int32_t j = (m + 2) % n; j != m; j = (j + 1) % n) {
                if (vec2LengthSquared(p[j] - p[m]) > 0.0625)
                    break;
                flags[j] = 1;
            }
        }
        int32_t kept = 0;
        for (int32_t i = 0; i < n; ++i)
            if (!flags[i])
                p[kept++] = p[i];
        p.count = kept;
        if (kept <= 2) {
            delete loops.lists[k];
            continue;
        }
        loops.lists[keptLoops++] = loops.lists[k];
    }
    loops.lists.count = keptLoops;

    // Chamfer pass: each spike becomes two doubled points r back along its edges.
    GrowArray<Vec2> out(0, 20);
    for (int32_t k = 0; k < loops.lists.count; ++k) {
        GrowArray<Vec2>& p = *loops.lists[k];
        const int32_t n = p.count;
        resetFlags(n);
        out.count = 0;
        const bool wrapSpike = spikeTest(p, flags, n - 1, c, r, nullptr, nullptr) == 1;
        for (int32_t i = 0; i < n; ++i) {
            Vec2 o1, o2;
            if (spikeTest(p, flags, i, c, r, &o1, &o2) == 1) {
                out.append(o1);
                out.append(o1);
                out.append(o2);
                out.append(o2);
                ++i;
            } else if (!(i == 0 && wrapSpike)) {
                out.append(p[i]);
            }
        }
        p.assign(out);
    }
    loops.rebuildShape(*this);
    return 0;
}
