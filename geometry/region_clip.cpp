// Cutting a region along straight lines: clipping into separate loops,
// splitting edges, slicing along a grid, and pulling back sharp corners.

#include "geometry/poly_shape2.h"

#include "geometry/line2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct CutSite {
    int32_t entry;
    double t;
};

// Where an edge crosses a line: exactly one end strictly on the positive side.
bool crosses(double ds, double de) { return (ds > 0.0) != (de > 0.0); }

}  // namespace

int PolyShape2::clipByLine(const Line2& line)
{
    GrowArray<CutSite> leaving(0, 10), entering(0, 10);
    const int32_t existing = prec.count;

    // Predecessor counts, so that redirecting the entries that lead to a cut
    // vertex needs no scan of the whole list in the usual one-predecessor case.
    GrowArray<int32_t> predCount(existing, 20), predOne(existing, 20);
    predCount.setCount(existing);
    predOne.setCount(existing);
    for (int32_t i = 0; i < existing; ++i) {
        predCount[i] = 0;
        predOne[i] = -1;
    }
    for (int32_t i = 0; i < existing; ++i)
        if (isLive(i) && isEntry(prec[i].next)) {
            ++predCount[prec[i].next];
            predOne[prec[i].next] = i;
        }
    auto added = [&](int32_t e) {
        predCount.setCount(e + 1);
        predOne.setCount(e + 1);
        predCount[e] = 0;
        predOne[e] = -1;
    };
    auto setNext = [&](int32_t e, int32_t n) {
        int32_t old = prec[e].next;
        if (isEntry(old)) {
            --predCount[old];
            if (predOne[old] == e)
                predOne[old] = -1;
        }
        prec[e].next = n;
        if (isEntry(n)) {
            ++predCount[n];
            predOne[n] = e;
        }
    };

    for (int32_t i = 0; i < existing; ++i) {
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
            added(c);
            // Every entry that led to i now leads to the cut site.
            if (predCount[i] == 1 && predOne[i] >= 0 && prec[predOne[i]].next == i) {
                setNext(predOne[i], c);
            } else {
                for (int32_t p = 0; p < prec.count; ++p)
                    if (p != c && prec[p].vertexID >= 0 && prec[p].next == i)
                        setNext(p, c);
            }
            setNext(c, i);
        } else if (u > 0.999) {
            c = appendEntry(ve, -1);
            added(c);
            setNext(c, nx);
            setNext(i, c);
        } else {
            const int32_t v = appendVertexBetween(vs, ve, u);
            c = appendEntry(v, -1);
            added(c);
            const int32_t c1 = appendEntry(v, -1);
            added(c1);
            setNext(c, c1);
            setNext(c1, nx);
            setNext(i, c);
        }
        (ds > de ? leaving : entering).append(CutSite{c, t});
    }

    if (leaving.count == 0 && entering.count == 0)
        return 0;
    if (leaving.count != entering.count) {
        std::printf("exception:  number of cuts sites differs in 2d clip.\n");
        return -1;
    }
    auto byParameter = [](const CutSite& a, const CutSite& b) { return a.t < b.t; };
    std::stable_sort(leaving.begin(), leaving.end(), byParameter);
    std::stable_sort(entering.begin(), entering.end(), byParameter);
    for (int32_t k = 0; k < leaving.count; ++k)
        std::swap(prec[leaving[k].entry].next, prec[entering[k].entry].next);
    return 0;
}

int PolyShape2::splitEdgesByLine(const Line2& line)
{
    const int32_t existing = prec.count;
    for (int32_t i = 0; i < existing; ++i) {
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

    auto apply = [&](const Line2& line) { return mode == 0 ? clipByLine(line) : splitEdgesByLine(line); };
    for (int64_t i = i0; i <= i1; ++i) {
        double x = x0 + dx * static_cast<double>(i);
        if (apply(Line2::fromPoints(Vec2(x, 0.0), Vec2(x, 1.0))) == -1)
            return -1;
    }
    for (int64_t j = j0; j <= j1; ++j) {
        double y = y0 + dy * static_cast<double>(j);
        if (apply(Line2::fromPoints(Vec2(0.0, y), Vec2(1.0, y))) == -1)
            return -1;
    }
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
