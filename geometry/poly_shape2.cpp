/*
 * Builds a region's loops as successor-linked entries, then measures, flips, nests and tidies
 * them. Entries refer to vertices by index, so merging and deleting edit entries alone and leave
 * unused vertices in their array. Orientation walks out the loops, counts for each the larger ones
 * around it, and reverses those whose direction disagrees with that depth. LoopPointLists copies
 * the loops out as plain points and writes them back through clear and addLoop, which renumbers
 * entries and vertices.
 */
#include "geometry/poly_shape2.h"

#include "foundation/diagnostics.h"
#include "geometry/interval_sweep.h"
#include "geometry/unique_sorter.h"

#include <cstdio>

void PolyShape2::clear()
{
    prec.count = 0;
    vertices.count = 0;
    vertexNormals.count = 0;
    // These lists are indexed by entry or describe filed points, so they would be stale once the
    // entries are gone.
    copies_.count = 0;
    skips_.count = 0;
    predecessors_.count = 0;
    bridgeNodes_.count = 0;
    bridgePoints_.count = 0;
    bridgeTree_ = BridgeTree::kNone;
    resume_ = false;
    resumeEntry_ = -1;
}

int32_t PolyShape2::appendEntry(int32_t vertexID, int32_t next) { return prec.append(PrecEntry{vertexID, next}); }

int32_t PolyShape2::appendVertexBetween(int32_t va, int32_t vb, double u)
{
    // Copies, not references: the append below may move the array's storage.
    const Vec2 a = vertices[va], b = vertices[vb];
    int32_t v = vertices.append(a * (1.0 - u) + b * u);
    if (vertexNormals.count > 0) {
        // The normal list may be shorter than the vertices; a missing normal counts as zero. With
        // u = 0.25 the result is three quarters of va's normal and one quarter of vb's, not
        // rescaled to unit length.
        const Vec2 na = va < vertexNormals.count ? vertexNormals[va] : Vec2::zero();
        const Vec2 nb = vb < vertexNormals.count ? vertexNormals[vb] : Vec2::zero();
        vertexNormals.setCount(v + 1);
        vertexNormals[v] = na * (1.0 - u) + nb * u;
    }
    return v;
}

void PolyShape2::addLoop(const GrowArray<Vec2>& points, const GrowArray<Vec2>& normals)
{
    addLoop(points.data, points.count, normals.data, normals.count);
}

void PolyShape2::addLoop(const Vec2* points, int32_t count, const Vec2* normals, int32_t normalCount)
{
    // Where the loop hand-out would resume is forgotten even when no point is given.
    resume_ = false;
    resumeEntry_ = -1;
    if (count <= 0)
        return;
    const int32_t s = prec.count;
    // Keep the normals parallel to the vertices.
    if (vertexNormals.count != vertices.count)
        vertexNormals.setCount(vertices.count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = vertices.append(points[i]);
        vertexNormals.setCount(v + 1);
        vertexNormals[v] = i < normalCount ? normals[i] : Vec2::zero();
        // Each entry names the one about to be appended, so the last briefly points past the end
        // until the line after the loop closes it. With s = 4 and three points the successors are
        // 5, 6, 7, and then 7 becomes 4. A single point ends up as its own successor.
        appendEntry(v, s + i + 1);
    }
    prec[prec.count - 1].next = s;
}

int PolyShape2::isLoopClockwise(int32_t e) const
{
    if (!isLive(e))
        return 0;
    double sum = 0.0;
    int32_t cur = e;
    for (int32_t steps = 0; steps < prec.count; ++steps) {
        int32_t n = liveNext(cur);
        if (n < 0)
            break;
        const Vec2& a = vertexOf(cur);
        const Vec2& b = vertexOf(n);
        // Sums to minus twice the signed area. The counter-clockwise unit square gives -2, its
        // reverse +2. A loop without area gives 0 and so counts as not clockwise.
        sum += b.x * a.y - a.x * b.y;
        cur = n;
        if (cur == e)
            break;
    }
    return sum > 0.0 ? 1 : 0;
}

// Only successors change: e stays in the loop on the same vertex, so callers can keep using it as
// the loop's handle.
void PolyShape2::reverseLoop(int32_t e)
{
    if (!isLive(e))
        return;
    GrowArray<int32_t> loop(0, 20);
    int32_t cur = e;
    bool closed = false;
    for (int32_t steps = 0; steps < prec.count; ++steps) {
        loop.append(cur);
        int32_t n = liveNext(cur);
        if (n < 0)
            break;
        if (n == e) {
            closed = true;
            break;
        }
        cur = n;
    }
    const int32_t k = loop.count;
    if (closed) {
        // Adding k wraps the first entry round to the last. Entries 2, 3, 4 become 2 to 4, 4 to 3,
        // 3 to 2.
        for (int32_t i = 0; i < k; ++i)
            prec[loop[i]].next = loop[(i - 1 + k) % k];
    } else if (liveNext(loop[k - 1]) < 0) {
        // An open run is reversed as a run: its old start ends without successor.
        for (int32_t i = k - 1; i > 0; --i)
            prec[loop[i]].next = loop[i - 1];
        prec[loop[0]].next = -1;
    }
    // A walk that never came back to e nor ended circles elsewhere: left alone.
}

int PolyShape2::loopContainsPoint(int32_t e, int32_t v) const
{
    if (!isLive(e) || v < 0 || v >= vertices.count)
        return 0;
    const Vec2 p = vertices[v];
    int32_t right = 0, left = 0;
    int32_t cur = e;
    for (int32_t steps = 0; steps < prec.count; ++steps) {
        int32_t n = liveNext(cur);
        if (n < 0)
            break;
        const Vec2& a = vertexOf(cur);
        const Vec2& b = vertexOf(n);
        if (a.y != b.y) {
            const Vec2& lower = a.y < b.y ? a : b;
            const Vec2& upper = a.y < b.y ? b : a;
            // The lower end counts and the upper does not, so a vertex exactly at p's height where
            // the loop passes through is crossed once, not twice. Level edges are left out above,
            // which also keeps the division from being by zero.
            if (lower.y <= p.y && p.y < upper.y) {
                double t = (p.y - a.y) / (b.y - a.y);
                double x = (1.0 - t) * a.x + t * b.x;
                if (x > p.x)
                    ++right;
                else
                    ++left;
            }
        }
        cur = n;
        if (cur == e)
            break;
    }
    // A closed loop crosses a level line an even number of times, so an odd total means the walk
    // broke off, and the answer falls back to outside. For a square from 0 to 2 and the point (1,
    // 1), one crossing lies on each side: the total is even, right is odd, hence inside.
    if ((right + left) % 2 != 0) {
        engineDiagnostic("PolyShape2::loopContainsPoint exception:");
        engineDiagnostic("right_crossings %d left_crossings %d", right, left);
        return 0;
    }
    return (right % 2 == 1) ? 1 : 0;
}

int PolyShape2::orient(GrowArray<int32_t>* starts, GrowArray<int32_t>* depths)
{
    // Loop discovery: each entry joins the loop of the first walk that meets it.
    GrowArray<int32_t> loopOf(prec.count, 10);
    loopOf.setCount(prec.count);
    for (int32_t i = 0; i < prec.count; ++i)
        loopOf[i] = -1;
    GrowArray<int32_t> loopStart(0, 10);
    GrowArray<Range> xr(0, 10), yr(0, 10);
    for (int32_t i = 0; i < prec.count; ++i) {
        if (!isLive(i) || loopOf[i] >= 0)
            continue;
        int32_t k = loopStart.append(i);
        Range bx, by;
        // Stopping at an entry that already has a loop also ends the walk when it returns to its
        // start.
        for (int32_t cur = i; cur >= 0 && loopOf[cur] < 0; cur = liveNext(cur)) {
            loopOf[cur] = k;
            bx.include(vertexOf(cur).x);
            by.include(vertexOf(cur).y);
        }
        xr.append(bx);
        yr.append(by);
    }
    const int32_t loops = loopStart.count;
    if (starts) {
        starts->count = 0;
        for (int32_t k = 0; k < loops; ++k)
            starts->append(loopStart[k]);
    }
    if (depths)
        depths->setCount(loops);

    // A loop's box fits only into one of equal or larger area, so after sorting upward each loop
    // need be tested only against those behind it.
    GrowArray<int32_t> byArea(loops, 10);
    byArea.setCount(loops);
    for (int32_t k = 0; k < loops; ++k)
        byArea[k] = k;
    auto area = [&](int32_t k) { return (yr[k].max - yr[k].min) * (xr[k].max - xr[k].min); };
    indexSort(byArea.data, loops, [&](int32_t a, int32_t b) {
        double da = area(a), db = area(b);
        return da < db ? -1 : (da > db ? 1 : 0);
    });

    for (int32_t i = 0; i < loops; ++i) {
        const int32_t l = byArea[i];
        // One vertex stands for the whole loop, which is enough as long as loops do not cross.
        // Reversing loops along the way does not disturb later tests, since the even-odd count
        // ignores direction.
        const int32_t testVertex = prec[loopStart[l]].vertexID;
        int32_t count = 0;
        for (int32_t j = i + 1; j < loops; ++j) {
            const int32_t m = byArea[j];
            if (xr[m].min <= xr[l].min && xr[l].max <= xr[m].max && yr[m].min <= yr[l].min &&
                yr[l].max <= yr[m].max && loopContainsPoint(loopStart[m], testVertex) == 1)
                ++count;
        }
        // Filed under the loop's discovery number, so depths matches starts and not the area
        // order.
        if (depths)
            (*depths)[l] = count;
        // Depth 0 is an outer contour, 1 a hole, 2 an island within a hole, and so on. A
        // counter-clockwise loop at depth 1 therefore gets reversed.
        const bool odd = count % 2 == 1;
        const bool clockwise = isLoopClockwise(loopStart[l]) == 1;
        if (clockwise != odd)
            reverseLoop(loopStart[l]);
    }
    return 0;
}

int PolyShape2::orientAllLoops() { return orient(nullptr, nullptr); }

int PolyShape2::orientLoops(GrowArray<int32_t>& starts, GrowArray<int32_t>& depths) { return orient(&starts, &depths); }

int PolyShape2::removeDuplicateVertices(double d, double skip)
{
    if (skip > 0.0)
        return 0;
    if (d > 0.0) {
        GrowArray<Interval> intervals(prec.count, 10);
        intervals.setCount(prec.count);
        for (int32_t i = 0; i < prec.count; ++i) {
            // Deleted entries keep a slot so that an interval's index is also its entry's index.
            intervals[i] = Interval();
            if (isLive(i)) {
                double x = vertexOf(i).x;
                intervals[i] = Interval(x - d, x + d);
            }
        }
        IntervalSweep sweep(intervals);
        int32_t a, b;
        while (sweep.nextOverlap(&a, &b)) {
            int32_t va = prec[a].vertexID, vb = prec[b].vertexID;
            // Overlap in x only nominates a pair. With d = 0.1, x values 1.0 and 1.15 overlap but
            // are too far apart to merge.
            if (va == vb || vec2Length(vertices[va] - vertices[vb]) > d)
                continue;
            // The lower vertex index wins and its position stays put. Only this entry is
            // redirected; others on the same vertex are handled through their own pairs.
            if (va > vb)
                prec[a].vertexID = vb;
            else
                prec[b].vertexID = va;
        }
    }
    // A removal can bring equal vertices together behind the entry being examined, so passes
    // repeat until one removes nothing.
    for (;;) {
        int32_t removed = 0;
        for (int32_t j = 0; j < prec.count; ++j) {
            while (prec[j].vertexID >= 0) {
                int32_t n = prec[j].next;
                if (!isEntry(n) || prec[n].vertexID < 0)
                    break;
                if (prec[n].vertexID == prec[j].vertexID) {
                    prec[j].next = prec[n].next;
                    // The loop has shrunk to this one entry, so it goes as well.
                    if (prec[j].next == j)
                        prec[j].vertexID = -1;
                    prec[n].vertexID = -1;
                    ++removed;
                    continue;
                }
                // A spike out to one vertex and straight back (a, b, a), left
                // where the merge closed a notch narrower than the distance,
                // encloses nothing: both of its entries go.
                int32_t m = prec[n].next;
                // m equal to j means a loop of two entries, which is kept.
                if (!isEntry(m) || m == j || prec[m].vertexID != prec[j].vertexID)
                    break;
                // From a, b, a, c this leaves a, c. A loop of just a, b, a leads back to j and is
                // deleted whole.
                prec[j].next = prec[m].next;
                if (prec[j].next == j)
                    prec[j].vertexID = -1;
                prec[n].vertexID = -1;
                prec[m].vertexID = -1;
                removed += 2;
            }
        }
        engineDiagnostic("%d duplicate vertices.", removed);
        if (removed == 0)
            break;
    }
    return 0;
}

LoopPointLists::LoopPointLists(const PolyShape2& shape)
{
    const GrowArray<PrecEntry>& prec = shape.prec;
    GrowArray<char> visited(prec.count, 10);
    visited.setCount(prec.count);
    for (int32_t i = 0; i < prec.count; ++i)
        visited[i] = 0;
    for (int32_t i = 0; i < prec.count; ++i) {
        if (visited[i])
            continue;
        visited[i] = 1;
        if (!shape.isLive(i) || prec[i].next < 0)
            continue;
        GrowArray<Vec2>* list = new GrowArray<Vec2>(0, 20);
        list->append(shape.vertexOf(i));
        // Follows the raw successor rather than liveNext, so that a deleted entry can be told
        // apart from the end of an open run. An open run is collected too, and becomes closed if
        // rebuilt.
        for (int32_t e = prec[i].next; shape.isEntry(e) && !visited[e]; e = prec[e].next) {
            visited[e] = 1;
            if (!shape.isLive(e)) {
                // A loop through a deleted entry: collecting stops here.
                delete list;
                return;
            }
            list->append(shape.vertexOf(e));
        }
        lists.append(list);
    }
}

// The lists are owned here through raw pointers; code that drops one from the array must delete it
// itself.
LoopPointLists::~LoopPointLists() { lists.deleteAllAndFree(); }

int LoopPointLists::rebuildShape(PolyShape2& shape) const
{
    // The lists hold copies of the points, so the shape they were taken from can be cleared and
    // refilled. Entries that shared a vertex get separate ones.
    shape.clear();
    GrowArray<Vec2> normals(0, 20);
    for (int32_t k = 0; k < lists.count; ++k) {
        cornerNormals(*lists[k], normals);
        shape.addLoop(*lists[k], normals);
    }
    return 0;
}

// out must not be the same array as p, since neighbours are still read after earlier results are
// written.
void cornerNormals(const GrowArray<Vec2>& p, GrowArray<Vec2>& out)
{
    const int32_t n = p.count;
    out.setCount(n);
    for (int32_t i = 0; i < n; ++i) {
        Vec2 a = p[i] - p[(i - 1 + n) % n];
        Vec2 b = p[(i + 1) % n] - p[i];
        double la = vec2Length(a), lb = vec2Length(b);
        // An edge this short keeps its tiny length and hardly affects the sum, so at a doubled
        // point the real edge decides the normal.
        if (la > 0.001)
            a = Vec2(a.x / la, a.y / la);
        if (lb > 0.001)
            b = Vec2(b.x / lb, b.y / lb);
        Vec2 s = a + b;
        double ls = vec2Length(s);
        // Edges that cancel exactly, as at a full turn back, leave a zero normal.
        if (ls != 0.0)
            s = Vec2(s.x / ls, s.y / ls);
        out[i] = Vec2(s.y, -s.x);
    }
}
