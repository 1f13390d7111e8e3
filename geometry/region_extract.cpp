// Consuming a region: convex pieces of at most n corners, bridging holes into
// their outer loop with diagonals, and the hand-out of whole loops.

#include "geometry/poly_shape2.h"

#include "geometry/line2.h"

#include <algorithm>
#include <cstdio>

namespace {

// Diagonals beyond the filed entries after which holes are no longer bridged.
const int32_t kRestartEntries = 10240;

}  // namespace

int PolyShape2::buildPointGrid()
{
    gridEntries.count = 0;
    GrowArray<Vec2> points(0, 20);
    for (int32_t i = 0; i < prec.count; ++i)
        if (prec[i].next >= 0 && isLive(i)) {
            gridEntries.append(i);
            points.append(vertexOf(i));
        }
    filedEntries_ = gridEntries.count;
    return build(points, 50, 50);
}

int32_t PolyShape2::findPredecessor(int32_t e) const
{
    for (int32_t i = 0; i < prec.count; ++i)
        if (prec[i].vertexID >= 0 && prec[i].next == e)
            return i;
    return -1;
}

void PolyShape2::insertDiagonal(int32_t from, int32_t to)
{
    if (!isLive(from) || !isLive(to))
        return;
    const int32_t p = findPredecessor(to);
    if (p < 0)
        return;
    const int32_t a = appendEntry(prec[from].vertexID, prec[from].next);
    const int32_t b = appendEntry(prec[to].vertexID, a);
    prec[from].next = to;
    prec[p].next = b;
}

int PolyShape2::extractPolygon(GrowArray<int32_t>& out, int32_t n)
{
    GrowArray<int32_t> chain(0, 20);
    GrowArray<Line2> lines(0, 20);
    GrowArray<int32_t> found(0, 20);
    int32_t startPos = 0;
    const int32_t restartLimit = filedEntries_ + kRestartEntries;

    for (;;) {
        // An attempt: the first live entry from the start position is the apex.
        int32_t apex = -1;
        for (int32_t i = startPos; i < prec.count; ++i)
            if (isLive(i)) {
                apex = i;
                break;
            }
        if (apex < 0)
            return 0;
        chain.count = 0;
        lines.count = 0;
        chain.append(apex);
        const Vec2 e = vertexOf(apex);
        int32_t x = prec[apex].next;
        bool restart = false;

        for (;;) {
            if (x == apex || chain.count > prec.count)
                break;
            if (!isLive(x)) {
                std::printf("ASSERTION: prec list contains deleted entry.\n");
                return -1;
            }
            chain.append(x);
            const Vec2 k = vertexOf(x);
            bool convex = true;
            for (int32_t l = 0; l < lines.count && convex; ++l)
                convex = lines[l].isOnLeft(k) == 1;
            if (!convex) {
                --chain.count;
                break;
            }
            const int32_t hEntry = chain[chain.count - 2];
            const Vec2 h = vertexOf(hEntry);
            if (h != k && chain.count > 2) {
                if ((h - k).cross(e - k) == 0.0) {
                    --chain.count;
                    break;
                }
                // The nearest vertex inside the triangle E, H, K, seen from the
                // edge that ends at H, would be cut off: bridge to it instead.
                const Line2 eh = Line2::fromPoints(e, h), hk = Line2::fromPoints(h, k), ke = Line2::fromPoints(k, e);
                const Line2& last = lines[lines.count - 1];
                int32_t candidate = -1;
                double best = 0.0;
                query(std::min(std::min(e.x, h.x), k.x), std::max(std::max(e.x, h.x), k.x),
                      std::min(std::min(e.y, h.y), k.y), std::max(std::max(e.y, h.y), k.y), found);
                for (int32_t q = 0; q < found.count; ++q) {
                    const int32_t pos = found[q];
                    if (pos >= gridEntries.count)
                        continue;
                    const int32_t entry = gridEntries[pos];
                    if (!isLive(entry))
                        continue;
                    const Vec2 p = vertexOf(entry);
                    if (!eh.isOnLeft(p) || !hk.isOnLeft(p) || !ke.isOnLeft(p))
                        continue;
                    if (vec2LengthSquared(p - e) < 0.001 || vec2LengthSquared(p - h) < 0.001 ||
                        vec2LengthSquared(p - k) < 0.001)
                        continue;
                    const double d = last.signedDistance(p);
                    if (candidate < 0 || d < best) {
                        candidate = entry;
                        best = d;
                    }
                }
                if (candidate >= 0) {
                    // Without room for more diagonals, or with no entry leading to
                    // the candidate, the piece ends before K.
                    if (prec.count >= restartLimit || findPredecessor(candidate) < 0) {
                        --chain.count;
                        break;
                    }
                    insertDiagonal(hEntry, candidate);
                    restart = true;
                    break;
                }
            }
            const int32_t after = prec[x].next;
            if (after == chain[0] || chain.count >= n)
                break;
            lines.append(Line2::fromPoints(h, k));
            x = after;
        }
        if (restart)
            continue;

        if (chain.count != 2) {
            out.count = 0;
            for (int32_t i = 0; i < chain.count; ++i)
                out.append(prec[chain[i]].vertexID);
            const int32_t first = chain[0], lastEntry = chain[chain.count - 1];
            if (prec[lastEntry].next != first) {
                prec[first].next = lastEntry;
                for (int32_t i = 1; i < chain.count - 1; ++i)
                    prec[chain[i]].vertexID = -1;
            } else {
                for (int32_t i = 0; i < chain.count; ++i)
                    prec[chain[i]].vertexID = -1;
            }
            return 1;
        }
        // Two corners are no piece; a two-entry loop is used up.
        if (prec[chain[0]].next == chain[1] && prec[chain[1]].next == chain[0]) {
            prec[chain[0]].vertexID = -1;
            prec[chain[1]].vertexID = -1;
        }
        if (++startPos >= prec.count)
            return 0;
    }
}

int PolyShape2::extractFromChain(int32_t current, GrowArray<int32_t>& out, int32_t n)
{
    out.count = 0;
    for (int32_t taken = 0; taken < n; ++taken) {
        if (!isLive(current)) {
            resume_ = false;
            return 1;
        }
        out.append(prec[current].vertexID);
        prec[current].vertexID = -1;
        current = prec[current].next;
    }
    resumeEntry_ = current;
    resume_ = true;
    return 1;
}

int PolyShape2::extractLoop(GrowArray<int32_t>& out, int32_t n)
{
    int32_t start = resumeEntry_;
    if (!resume_) {
        start = -1;
        for (int32_t i = 0; i < prec.count; ++i)
            if (isLive(i)) {
                start = i;
                break;
            }
        if (start < 0)
            return 0;
    }
    return extractFromChain(start, out, n);
}

int PolyShape2::extractLoopAt(int32_t start, GrowArray<int32_t>& out, int32_t n)
{
    return extractFromChain(start, out, n);
}
