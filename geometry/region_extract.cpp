// Consuming a region: convex pieces of at most n corners, bridging holes into
// their outer loop with diagonals, and the hand-out of whole loops.

#include "geometry/poly_shape2.h"

#include "foundation/diagnostics.h"
#include "geometry/line2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Points closer than this are one point met twice (the ends of a diagonal, or
// the crossings of two cut lines computed from different edges), never a
// vertex to bridge to.
const double kSamePoint = 1e-9;

bool samePoint(const Vec2& a, const Vec2& b) { return vec2LengthSquared(a - b) <= kSamePoint * kSamePoint; }

// The side tests count a point within a relative 1e-12 of a line as on it, so
// that nearly collinear corners read alike whichever line they are measured
// from and never make a sliver turned the wrong way.
const double kCollinear = 1e-12;

// 1 when p lies left of, or on, the line through origin along direction.
bool leftOrOn(const Vec2& origin, const Vec2& direction, const Vec2& p)
{
    const Vec2 d = p - origin;
    const double cross = direction.cross(d);
    return cross >= 0.0 || cross * cross <= kCollinear * kCollinear * vec2LengthSquared(direction) * vec2LengthSquared(d);
}

bool leftOrOn(const Line2& line, const Vec2& p) { return leftOrOn(line.origin, line.direction, p); }

// 1 when E, H and K lie on one line.
bool collinear(const Vec2& e, const Vec2& h, const Vec2& k)
{
    const double cross = (h - k).cross(e - k);
    return cross * cross <= kCollinear * kCollinear * vec2LengthSquared(h - k) * vec2LengthSquared(e - k);
}

// 1 when the direction from corner n towards q lies in the filled wedge of
// the corner reached from `before` and left towards `after` (the wedge left
// of travel, swept counter-clockwise from the outgoing edge to the incoming
// one).
bool cornerOpensTowards(const Vec2& before, const Vec2& n, const Vec2& after, const Vec2& q)
{
    const Vec2 out = after - n, back = before - n, d = q - n;
    if (out.cross(back) >= 0.0)
        return out.cross(d) >= 0.0 && d.cross(back) >= 0.0;
    return out.cross(d) >= 0.0 || d.cross(back) >= 0.0;
}

// 1 when q lies strictly inside the corner at h of the counter-clockwise
// triangle e, h, k (between the rays towards k and towards e), and not on
// either ray.
bool insideCorner(const Vec2& h, const Vec2& k, const Vec2& e, const Vec2& q)
{
    return !leftOrOn(h, q - h, k) && !leftOrOn(h, e - h, q);
}

// The bridge tree's leaves hold at most this many points; a search whose
// box touches grid cells of no more points than kScanPoints scans them.
const int32_t kLeafPoints = 8;
const int32_t kScanPoints = 48;

// Coordinates up to this size keep every product of the bridge search
// finite, so that its best point is one and the same in any order of search.
const double kTameCoordinate = 1e100;

bool tame(const Vec2& p) { return std::fabs(p.x) <= kTameCoordinate && std::fabs(p.y) <= kTameCoordinate; }

// A node is passed over only when its box misses a test by this much more
// than the test's own tolerance and rounding could make up.
const double kBoxMargin = 1e-9;

// The largest cross product direction x (p - origin) over the box: at the
// corner farthest left of the direction.
double maxCrossOver(double x0, double x1, double y0, double y1, const Vec2& origin, const Vec2& direction)
{
    const Vec2 corner(direction.y < 0.0 ? x1 : x0, direction.x > 0.0 ? y1 : y0);
    return direction.cross(corner - origin);
}

// The squared distance from a point to the farthest corner of the box.
double farthestSquared(double x0, double x1, double y0, double y1, const Vec2& p)
{
    const double dx = std::max(std::fabs(x0 - p.x), std::fabs(x1 - p.x));
    const double dy = std::max(std::fabs(y0 - p.y), std::fabs(y1 - p.y));
    return dx * dx + dy * dy;
}

// Every point of the box has a cross product direction x (p - origin) below
// limit, by more than the margin times the direction's length and the
// box's reach from the origin.
bool boxFallsShort(double x0, double x1, double y0, double y1, const Vec2& origin, const Vec2& direction,
                   double limit)
{
    const double gap = limit - maxCrossOver(x0, x1, y0, y1, origin, direction);
    return gap > 0.0 &&
           gap * gap > kBoxMargin * kBoxMargin * vec2LengthSquared(direction) * farthestSquared(x0, x1, y0, y1, origin);
}

// One key for an unordered pair of entries (or vertices).
uint64_t entryPair(int32_t a, int32_t b)
{
    const uint32_t lo = uint32_t(std::min(a, b)), hi = uint32_t(std::max(a, b));
    return uint64_t(hi) << 32 | lo;
}

}  // namespace

int PolyShape2::buildPointGrid()
{
    gridEntries.count = 0;
    GrowArray<Vec2>& points = gridPoints_;
    points.count = 0;
    // Both lists in one block each, sized by a counting pass: grown by
    // appends, a large region would copy them over and over.
    int32_t filed = 0;
    for (int32_t i = 0; i < prec.count; ++i)
        if (prec[i].next >= 0 && isLive(i))
            ++filed;
    if (gridEntries.capacity < filed)
        gridEntries.setCapacity(filed);
    if (points.capacity < filed)
        points.setCapacity(filed);
    for (int32_t i = 0; i < prec.count; ++i)
        if (prec[i].next >= 0 && isLive(i)) {
            gridEntries.append(i);
            points.append(vertexOf(i));
        }
    filedEntries_ = gridEntries.count;
    diagonalRoom_ = kDiagonalRoom;
    // Cells of about two points each, shaped to the region (at least 50 x 50):
    // a long row of letters in a 50 x 50 grid files hundreds of points per
    // cell. The bridge search picks the same vertex whatever the grid.
    Range xr, yr;
    for (int32_t i = 0; i < points.count; ++i) {
        xr.include(points[i].x);
        yr.include(points[i].y);
    }
    int32_t nx = 50, ny = 50;
    const double w = xr.max - xr.min, h = yr.max - yr.min, cells = 0.5 * points.count;
    if (cells > 2500.0 && w > 0.0 && h > 0.0 && std::isfinite(w * h)) {
        const double side = std::sqrt(w * h / cells);
        nx = int32_t(std::min(4096.0, std::max(50.0, w / side)));
        ny = int32_t(std::min(4096.0, std::max(50.0, h / side)));
    }
    copies_.setCount(prec.count);
    skips_.count = 0;  // made as the loop hand-out first needs them
    predecessors_.setCount(prec.count);
    forgetAllTwoCorners();
    for (int32_t i = 0; i < prec.count; ++i) {
        copies_[i] = -1;
        predecessors_[i] = -1;
    }
    // The first live entry leading to each entry, as findPredecessor finds it.
    for (int32_t i = prec.count - 1; i >= 0; --i)
        if (prec[i].vertexID >= 0 && isEntry(prec[i].next))
            predecessors_[prec[i].next] = i;
    bridgeTree_ = BridgeTree::kDue;
    bridgeScanned_ = 0;
    return build(points, nx, ny);
}

bool PolyShape2::useBridgeTree()
{
    if (bridgeTree_ == BridgeTree::kDue) {
        bridgeTree_ = BridgeTree::kNone;
        bridgeNodes_.count = 0;
        bridgePoints_.count = 0;
        for (int32_t pos = 0; pos < gridPoints_.count; ++pos)
            if (!tame(gridPoints_[pos]))
                return false;
        for (int32_t pos = 0; pos < gridPoints_.count && pos < gridEntries.count; ++pos)
            if (liveCopy(gridEntries[pos]) >= 0)
                bridgePoints_.append(BridgePoint{gridPoints_[pos].x, gridPoints_[pos].y, pos});
        bridgeNodes_.setCount(1);
        fillBridgeNode(0, 0, bridgePoints_.count);
        bridgeTree_ = BridgeTree::kBuilt;
    }
    return bridgeTree_ == BridgeTree::kBuilt;
}

void PolyShape2::fillBridgeNode(int32_t index, int32_t begin, int32_t end)
{
    BridgeNode node{1.0, 0.0, 1.0, 0.0, begin, end, end - begin, -1};
    for (int32_t i = begin; i < end; ++i) {
        const BridgePoint& p = bridgePoints_[i];
        if (i == begin || p.x < node.x0)
            node.x0 = p.x;
        if (i == begin || p.x > node.x1)
            node.x1 = p.x;
        if (i == begin || p.y < node.y0)
            node.y0 = p.y;
        if (i == begin || p.y > node.y1)
            node.y1 = p.y;
    }
    if (end - begin > kLeafPoints) {
        // Halves across the longer side of the box.
        const int32_t middle = begin + (end - begin) / 2;
        if (node.x1 - node.x0 >= node.y1 - node.y0)
            std::nth_element(bridgePoints_.data + begin, bridgePoints_.data + middle, bridgePoints_.data + end,
                             [](const BridgePoint& a, const BridgePoint& b) { return a.x < b.x; });
        else
            std::nth_element(bridgePoints_.data + begin, bridgePoints_.data + middle, bridgePoints_.data + end,
                             [](const BridgePoint& a, const BridgePoint& b) { return a.y < b.y; });
        node.child = bridgeNodes_.count;
        bridgeNodes_.setCount(node.child + 2);
        bridgeNodes_[index] = node;
        fillBridgeNode(node.child, begin, middle);
        fillBridgeNode(node.child + 1, middle, end);
        return;
    }
    bridgeNodes_[index] = node;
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
    const int32_t p = predecessorOf(to);
    if (p < 0)
        return;
    const int32_t a = appendEntry(prec[from].vertexID, prec[from].next);
    const int32_t b = appendEntry(prec[to].vertexID, a);
    // The new entry on to's point may be joined from an apex's first corner
    // there, so the apexes reading to are forgotten too.
    changing(from);
    changing(to);
    changing(p);
    prec[from].next = to;
    prec[p].next = b;
    notePredecessor(a, b);
    notePredecessor(b, p);
    notePredecessor(to, from);
    notePredecessor(prec[a].next, a);
    // The copies join the entries that stand on their vertices, so that the
    // bridge search still finds a vertex once its filed entry is used up.
    const int32_t known = copies_.count;
    copies_.setCount(prec.count);
    for (int32_t i = known; i < prec.count; ++i)
        copies_[i] = -1;
    copies_[a] = copies_[from];
    copies_[from] = a;
    copies_[b] = copies_[to];
    copies_[to] = b;
}

// One bridge search: the triangle E, H, K, its box, and the best point so far.
struct PolyShape2::BridgeQuery {
    Vec2 e, h, k, lo, hi;
    bool anyWillDo = false;  // the first point found ends the search
    int32_t candidate = -1;
    int32_t bestPos = 0;
    double best = 0.0;
};

inline void PolyShape2::considerBridgePoint(int32_t pos, const Vec2& p, BridgeQuery& q)
{
    if (p.x < q.lo.x || p.x > q.hi.x || p.y < q.lo.y || p.y > q.hi.y)
        return;  // in a cell the rectangle touches, not in the rectangle
    if (!leftOrOn(q.e, q.h - q.e, p) || !leftOrOn(q.h, q.k - q.h, p) || !leftOrOn(q.k, q.e - q.k, p))
        return;
    if (samePoint(p, q.e) || samePoint(p, q.h) || samePoint(p, q.k))
        return;
    const double d = (q.e - q.k).cross(p - q.k);
    if (q.candidate >= 0 && !(d > q.best || (d == q.best && pos < q.bestPos)))
        return;
    const int32_t entry = liveCopy(gridEntries[pos]);
    if (entry < 0)
        return;
    q.candidate = entry;
    q.best = d;
    q.bestPos = pos;
}

int32_t PolyShape2::searchBridgeNode(int32_t index, BridgeQuery& q)
{
    const BridgeNode node = bridgeNodes_[index];
    if (q.anyWillDo && q.candidate >= 0)
        return 0;
    if (node.live == 0 || node.x1 < q.lo.x || node.x0 > q.hi.x || node.y1 < q.lo.y || node.y0 > q.hi.y)
        return 0;
    // Wholly right of a side of the triangle, by more than the side test's
    // tolerance lets in.
    const Vec2 origins[3] = {q.e, q.h, q.k}, directions[3] = {q.h - q.e, q.k - q.h, q.e - q.k};
    for (int side = 0; side < 3; ++side)
        if (boxFallsShort(node.x0, node.x1, node.y0, node.y1, origins[side], directions[side], 0.0))
            return 0;
    // No point of the box can beat the best found.
    const Vec2 across = q.e - q.k;
    if (q.candidate >= 0 && boxFallsShort(node.x0, node.x1, node.y0, node.y1, q.k, across, q.best))
        return 0;
    int32_t removed = 0;
    if (node.child < 0) {
        for (int32_t i = node.begin; i < node.end; ++i) {
            BridgePoint& p = bridgePoints_[i];
            if (p.pos < 0)
                continue;
            if (liveCopy(gridEntries[p.pos]) < 0) {
                p.pos = -1;
                ++removed;
                continue;
            }
            considerBridgePoint(p.pos, Vec2(p.x, p.y), q);
        }
    } else {
        // The child that may hold points farther across first, so that the
        // best is found early and the rest passed over.
        int32_t first = node.child, second = node.child + 1;
        const BridgeNode& a = bridgeNodes_[first];
        const BridgeNode& b = bridgeNodes_[second];
        if (maxCrossOver(b.x0, b.x1, b.y0, b.y1, q.k, across) > maxCrossOver(a.x0, a.x1, a.y0, a.y1, q.k, across))
            std::swap(first, second);
        removed = searchBridgeNode(first, q);
        removed += searchBridgeNode(second, q);
    }
    bridgeNodes_[index].live -= removed;
    return removed;
}

void PolyShape2::collectBridgeNode(int32_t index, const Vec2& q, const Vec2& lo, const Vec2& hi,
                                   GrowArray<int32_t>& out) const
{
    const BridgeNode& node = bridgeNodes_[index];
    if (node.live == 0 || node.x1 < lo.x || node.x0 > hi.x || node.y1 < lo.y || node.y0 > hi.y)
        return;
    if (node.child >= 0) {
        collectBridgeNode(node.child, q, lo, hi, out);
        collectBridgeNode(node.child + 1, q, lo, hi, out);
        return;
    }
    for (int32_t i = node.begin; i < node.end; ++i) {
        const BridgePoint& p = bridgePoints_[i];
        if (p.pos >= 0 && samePoint(Vec2(p.x, p.y), q))
            out.append(p.pos);
    }
}

void PolyShape2::filedAt(const Vec2& q, const Vec2& lo, const Vec2& hi, GrowArray<int32_t>& out) const
{
    // A box well past the same-point distance, at any size. Points the tree
    // has let go have no live entry, so nothing stands on them.
    out.count = 0;
    const Vec2 margin(1e-8 + 1e-12 * std::fabs(q.x), 1e-8 + 1e-12 * std::fabs(q.y));
    collectBridgeNode(0, q, q - margin, q + margin, out);
    // Of those, the ones a query of the box lo, hi lists, in its order: cell
    // rows, then cells along a row, then as filed.
    int32_t cx0, cx1, cy0, cy1;
    cellSpan(lo.x, hi.x, lo.y, hi.y, &cx0, &cx1, &cy0, &cy1);
    auto cellOfPoint = [this](int32_t pos) {
        const Vec2& p = gridPoints_[pos];
        int32_t x, y, unused;
        cellSpan(p.x, p.x, p.y, p.y, &x, &unused, &y, &unused);
        return std::make_pair(y, x);
    };
    int32_t kept = 0;
    for (int32_t i = 0; i < out.count; ++i) {
        const std::pair<int32_t, int32_t> cell = cellOfPoint(out[i]);
        if (cell.first >= cy0 && cell.first <= cy1 && cell.second >= cx0 && cell.second <= cx1)
            out[kept++] = out[i];
    }
    out.count = kept;
    std::sort(out.begin(), out.end(), [&cellOfPoint](int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> ca = cellOfPoint(a), cb = cellOfPoint(b);
        return ca < cb || (ca == cb && a < b);
    });
}

int32_t PolyShape2::bridgeCandidate(int32_t hEntry, const Vec2& e, const Vec2& k, GrowArray<int32_t>& found,
                                    bool anyWillDo, bool* join, const std::unordered_set<uint64_t>& undoing,
                                    bool* hShared)
{
    const Vec2 h = vertexOf(hEntry);
    *join = false;
    *hShared = false;
    BridgeQuery q;
    q.e = e;
    q.h = h;
    q.k = k;
    q.lo = Vec2(std::min(std::min(e.x, h.x), k.x), std::min(std::min(e.y, h.y), k.y));
    q.hi = Vec2(std::max(std::max(e.x, h.x), k.x), std::max(std::max(e.y, h.y), k.y));
    // A box that spans more than a few filed points is searched through the
    // tree, and only the points on H and on the candidate are listed from
    // the grid; a smaller one lists every point of the cells it touches. The
    // tree is built once such boxes have listed as many points as were
    // filed, so a region that asks for few of them never pays for it.
    const bool tree = bridgeTree_ != BridgeTree::kNone && tame(e) && tame(h) && tame(k) &&
                      (bridgeTree_ == BridgeTree::kBuilt || bridgeScanned_ >= gridPoints_.count) &&
                      countUpTo(q.lo.x, q.hi.x, q.lo.y, q.hi.y, kScanPoints) > kScanPoints && useBridgeTree();
    if (tree) {
        filedAt(h, q.lo, q.hi, found);
    } else {
        query(q.lo.x, q.hi.x, q.lo.y, q.hi.y, found);
        if (found.count > kScanPoints)
            bridgeScanned_ += found.count;
        // Every entry a filed one hands on to (the diagonals' copies) stands
        // on its filed point, so the points are tested before any copy is
        // looked up.
        int32_t kept = 0;
        for (int32_t i = 0; i < found.count; ++i)
            if (found[i] < gridEntries.count && found[i] < gridPoints_.count)
                found[kept++] = found[i];
        found.count = kept;
    }

    // Another loop that passes through H itself and runs into the corner at H
    // (a hole meeting the contour in one point) is joined there: its edges may
    // leave the triangle across the closing side without a corner inside it.
    for (int32_t i = 0; i < found.count; ++i) {
        const int32_t pos = found[i];
        if (!samePoint(gridPoints_[pos], h))
            continue;
        for (int32_t t = gridEntries[pos]; t >= 0; t = liveCopyAfter(t)) {
            if (t == hEntry || !isLive(t) || !samePoint(vertexOf(t), h))
                continue;
            *hShared = true;
            if (undoing.count(entryPair(hEntry, t)))
                continue;
            const int32_t after = liveNext(t), before = predecessorOf(t);
            if ((after >= 0 && insideCorner(h, k, e, vertexOf(after))) ||
                (before >= 0 && insideCorner(h, k, e, vertexOf(before)))) {
                *join = true;
                return t;
            }
        }
    }

    // The vertex inside (or on) the triangle E, H, K nearest to H as seen
    // across the closing side K, E: no edge can pass between it and H, so the
    // diagonal crosses nothing. The one filed first wins a tie. When any will
    // do, the first found is taken as it stands.
    q.anyWillDo = anyWillDo;
    if (tree)
        searchBridgeNode(0, q);
    else
        for (int32_t i = 0; i < found.count && !(anyWillDo && q.candidate >= 0); ++i)
            considerBridgePoint(found[i], gridPoints_[found[i]], q);
    const int32_t candidate = q.candidate;
    if (candidate < 0 || anyWillDo)
        return candidate;

    // Several live entries can stand on that point (loops that touch there,
    // the ends of earlier diagonals): the bridge goes to the one whose corner
    // opens towards H, or the loops would cross.
    const Vec2 n = vertexOf(candidate);
    if (tree)
        filedAt(n, q.lo, q.hi, found);
    int32_t standing = 0;
    for (int32_t i = 0; i < found.count && standing < 2; ++i) {
        const int32_t pos = found[i];
        if (!samePoint(gridPoints_[pos], n))
            continue;
        for (int32_t entry = gridEntries[pos]; entry >= 0; entry = liveCopyAfter(entry))
            if (isLive(entry) && samePoint(vertexOf(entry), n))
                ++standing;
    }
    if (standing < 2)
        return candidate;
    for (int32_t i = 0; i < found.count; ++i) {
        const int32_t pos = found[i];
        if (!samePoint(gridPoints_[pos], n))
            continue;
        for (int32_t entry = gridEntries[pos]; entry >= 0; entry = liveCopyAfter(entry)) {
            if (!isLive(entry) || !samePoint(vertexOf(entry), n))
                continue;
            const int32_t before = predecessorOf(entry), after = liveNext(entry);
            if (before >= 0 && after >= 0 && cornerOpensTowards(vertexOf(before), n, vertexOf(after), h))
                return entry;
        }
    }
    return candidate;
}

int32_t PolyShape2::firstLiveFrom(int32_t start)
{
    // skips_[i] > i says entries i .. skips_[i] - 1 are deleted: extraction
    // only deletes, and diagonals append. Runs found dead are linked past.
    if (start >= 0 && start < skips_.count && skips_[start] == start && isLive(start))
        return start;
    const int32_t known = skips_.count;
    skips_.setCount(prec.count);
    for (int32_t i = known; i < prec.count; ++i)
        skips_[i] = i;
    int32_t i = std::max(start, 0);
    while (i < prec.count) {
        if (skips_[i] > i)
            i = skips_[i];
        else if (!isLive(i))
            ++i;
        else
            break;
    }
    for (int32_t k = std::max(start, 0); k < i;) {
        const int32_t next = skips_[k] > k ? skips_[k] : k + 1;
        skips_[k] = i;
        k = next;
    }
    return i < prec.count ? i : -1;
}

int32_t PolyShape2::predecessorOf(int32_t e)
{
    // The remembered one while it still leads to e, else the scan.
    const int32_t p = e >= 0 && e < predecessors_.count ? predecessors_[e] : -1;
    if (isEntry(p) && prec[p].vertexID >= 0 && prec[p].next == e)
        return p;
    const int32_t found = findPredecessor(e);
    notePredecessor(e, found);
    return found;
}

void PolyShape2::notePredecessor(int32_t e, int32_t p)
{
    if (e < 0 || e >= prec.count)
        return;
    if (predecessors_.count < prec.count) {
        const int32_t known = predecessors_.count;
        predecessors_.setCount(prec.count);
        for (int32_t i = known; i < prec.count; ++i)
            predecessors_[i] = -1;
    }
    predecessors_[e] = p;
}

int32_t PolyShape2::liveCopyAfter(int32_t entry)
{
    if (entry < 0 || entry >= copies_.count)
        return -1;
    // Extraction only deletes: copies found deleted are unlinked for good, so
    // a vertex fanned by many diagonals is not walked through its dead copies
    // again.
    int32_t n = copies_[entry];
    while (n >= 0 && !isLive(n))
        n = n < copies_.count ? copies_[n] : -1;
    copies_[entry] = n;
    return n;
}

int32_t PolyShape2::liveCopy(int32_t entry) { return isLive(entry) ? entry : liveCopyAfter(entry); }

void PolyShape2::trackEntries()
{
    if (openCount_ != twoCorners_.count) {
        // The apexes were forgotten (a new grid, or a compacted region).
        for (GrowArray<uint64_t>& level : openBits_)
            level.count = 0;
        openCount_ = 0;
    }
    if (openCount_ >= prec.count)
        return;
    const int32_t known = twoCorners_.count;
    if (known < prec.count) {
        twoCorners_.setCount(prec.count);
        twoCornerReaders_.setCount(3 * prec.count);
        heldBy_.setCount(prec.count);
        for (int32_t i = known; i < prec.count; ++i) {
            twoCorners_[i] = 0;
            for (int32_t q = 0; q < 3; ++q)
                twoCornerReaders_[3 * i + q] = -1;
            heldBy_[i] = -1;
        }
    }
    int32_t words = twoCorners_.count;
    for (GrowArray<uint64_t>& level : openBits_) {
        words = (words + 63) / 64;
        const int32_t had = level.count;
        level.setCount(words);
        for (int32_t w = had; w < words; ++w)
            level[w] = 0;
    }
    for (int32_t i = openCount_; i < twoCorners_.count; ++i)
        if (twoCorners_[i] != 4)
            openEntry(i);
    openCount_ = twoCorners_.count;
}

void PolyShape2::openEntry(int32_t e)
{
    for (GrowArray<uint64_t>& level : openBits_) {
        uint64_t& word = level[e >> 6];
        const bool had = word != 0;
        word |= uint64_t(1) << (e & 63);
        if (had)
            return;
        e >>= 6;
    }
}

void PolyShape2::closeEntry(int32_t e)
{
    for (GrowArray<uint64_t>& level : openBits_) {
        uint64_t& word = level[e >> 6];
        word &= ~(uint64_t(1) << (e & 63));
        if (word != 0)
            return;
        e >>= 6;
    }
}

int32_t PolyShape2::nextOpenBit(int level, int32_t pos) const
{
    const GrowArray<uint64_t>& bits = openBits_[level];
    int32_t w = pos >> 6;
    if (w >= bits.count)
        return -1;
    const uint64_t rest = bits[w] & (~uint64_t(0) << (pos & 63));
    if (rest != 0)
        return w * 64 + __builtin_ctzll(rest);
    if (level + 1 < 3) {
        w = nextOpenBit(level + 1, w + 1);
        if (w < 0)
            return -1;
    } else {
        do
            ++w;
        while (w < bits.count && bits[w] == 0);
        if (w >= bits.count)
            return -1;
    }
    return w * 64 + __builtin_ctzll(bits[w]);
}

int32_t PolyShape2::firstOpenFrom(int32_t start)
{
    trackEntries();
    for (int32_t i = nextOpenBit(0, std::max(start, 0)); i >= 0 && i < prec.count; i = nextOpenBit(0, i + 1)) {
        if (isLive(i))
            return i;
        closeEntry(i);  // extraction only deletes
    }
    return -1;
}

void PolyShape2::noteTwoCorners(int32_t apex, int32_t reach, int32_t holder)
{
    trackEntries();
    // The entries read after the apex; one beyond the entries (a successor
    // that later appended entries could make real) is not kept.
    int32_t read[3];
    int32_t e = apex;
    for (int32_t q = 0; q < reach - 1; ++q) {
        e = prec[e].next;
        if (e >= prec.count || (e < 0 && q < reach - 2))
            return;
        read[q] = e;
    }
    auto name = [&](int32_t& slot) {
        if (slot >= 0 && slot != apex)
            forgetTwoCorners(slot);  // one reader per place: the older is forgotten
        slot = apex;
    };
    for (int32_t q = 0; q < reach - 1; ++q)
        if (read[q] >= 0)
            name(twoCornerReaders_[3 * read[q] + q]);
    // The holder's list keeps every apex it holds; one noted again at once
    // is not listed twice.
    if (holder >= 0 && (heldBy_[holder] < 0 || heldApexes_[heldBy_[holder]].apex != apex)) {
        int32_t node = freeHeld_;
        if (node >= 0)
            freeHeld_ = heldApexes_[node].next;
        else
            node = heldApexes_.append(HeldApex{apex, -1});
        heldApexes_[node] = HeldApex{apex, heldBy_[holder]};
        heldBy_[holder] = node;
    }
    if (reach == 4)
        closeEntry(apex);
    else
        forgetTwoCorners(apex);
    twoCorners_[apex] = char(reach);
}

void PolyShape2::forgetTwoCorners(int32_t apex)
{
    if (twoCorners_[apex] == 4)
        openEntry(apex);
    twoCorners_[apex] = 0;
}

void PolyShape2::forgetAllTwoCorners()
{
    // trackEntries opens every entry again.
    twoCorners_.count = 0;
    twoCornerReaders_.count = 0;
    heldBy_.count = 0;
    heldApexes_.count = 0;
    freeHeld_ = -1;
}

void PolyShape2::setDiagonalRoom(int32_t entries)
{
    if (entries != diagonalRoom_)
        forgetAllTwoCorners();
    diagonalRoom_ = entries;
}

bool PolyShape2::stillTwoCorners(int32_t apex, int32_t n) const
{
    if (apex >= twoCorners_.count)
        return false;
    // Ended at a third corner: so it ends for any limit; at the limit: only
    // for a limit below three.
    return twoCorners_[apex] == 4 || (twoCorners_[apex] == 3 && n < 3);
}

void PolyShape2::changing(int32_t e)
{
    if (e < 0 || e >= twoCorners_.count)
        return;
    forgetTwoCorners(e);
    while (heldBy_[e] >= 0) {
        const int32_t node = heldBy_[e];
        forgetTwoCorners(heldApexes_[node].apex);
        heldBy_[e] = heldApexes_[node].next;
        heldApexes_[node].next = freeHeld_;
        freeHeld_ = node;
    }
    for (int32_t q = 0; q < 3; ++q) {
        int32_t& slot = twoCornerReaders_[3 * e + q];
        if (slot >= 0)
            forgetTwoCorners(slot);
        slot = -1;
    }
}

// ---- convex pieces ---------------------------------------------------------------

// The working state of one extractPolygon call.
struct PolyShape2::Extraction {
    const int32_t n;             // the corner limit
    const int32_t restartLimit;  // the entry count past which no diagonal is made
    // Joins add no entries; every restart counts against this bound.
    const int32_t restartBound;
    int32_t restarts = 0;
    int32_t apex = -1;
    GrowArray<int32_t> chain;
    GrowArray<Line2> lines;  // the chain's edges so far
    GrowArray<int32_t> found;
    // Two loops that cross at a shared point (slivers a hair wide) each look
    // like the other's way in: joined there, they read as joinable again, and
    // a join can also take back a diagonal just made from that point. Such a
    // swap would undo earlier work of this call and cycle until the bound, so
    // each pair is swapped at most once. Likewise a diagonal to a point a hair
    // off the chain can come back as an out-and-back spike and go: between
    // two vertices one diagonal per call.
    std::unordered_set<uint64_t> undoing, diagonals;

    Extraction(int32_t limit, int32_t entries, int32_t bound)
        : n(limit), restartLimit(entries), restartBound(bound), chain(0, 20), lines(0, 20), found(0, 20)
    {
    }
};

void PolyShape2::cutSpike(int32_t a, int32_t x, int32_t back)
{
    changing(a);
    changing(x);
    changing(back);
    prec[a].next = prec[back].next;
    notePredecessor(prec[a].next, a);
    prec[x].vertexID = -1;
    prec[back].vertexID = -1;
    if (prec[a].next == a || prec[a].next == x || prec[a].next == back)
        prec[a].vertexID = -1;
}

PolyShape2::ChainStep PolyShape2::bridgeStep(Extraction& ex, int32_t hEntry, const Vec2& e, const Vec2& k)
{
    // Without room for a diagonal any vertex in the triangle ends the piece
    // before K: the search stops at the first one instead of seeking the
    // best.
    const bool room = prec.count < ex.restartLimit;
    bool join = false, hShared = false;
    const int32_t candidate = ex.restarts < ex.restartBound
                                  ? bridgeCandidate(hEntry, e, k, ex.found, !room, &join, ex.undoing, &hShared)
                                  : -1;
    // Past the bound a call searches no more, and an apex known to hold a
    // vertex in its first triangle would go on.
    auto restart = [&]() {
        if (++ex.restarts == ex.restartBound)
            forgetAllTwoCorners();
        return ChainStep::kRestart;
    };
    if (join) {
        // Swapping the successors of the two entries on H's point joins their
        // loops there (or splits one loop in two).
        changing(hEntry);
        changing(candidate);
        std::swap(prec[hEntry].next, prec[candidate].next);
        ex.undoing.insert(entryPair(hEntry, candidate));
        notePredecessor(prec[hEntry].next, hEntry);
        notePredecessor(prec[candidate].next, candidate);
        return restart();
    }
    if (candidate < 0)
        return ChainStep::kGoOn;
    // Without room for more diagonals, with no entry leading to the
    // candidate, or with its diagonal made before, the piece ends before K.
    if (!room || predecessorOf(candidate) < 0 ||
        !ex.diagonals.insert(entryPair(prec[hEntry].vertexID, prec[candidate].vertexID)).second) {
        --ex.chain.count;
        // Without room, a first triangle holding a vertex ends the attempt
        // with two corners in every later call too, while its entries and
        // that vertex's entry are unchanged and no other entry on H's point
        // could be joined: the apex is passed over until then.
        if (ex.chain.count == 2 && !room && !hShared)
            noteTwoCorners(ex.apex, 4, candidate);
        return ChainStep::kEnded;
    }
    const int32_t copy = prec.count;
    insertDiagonal(hEntry, candidate);
    // The copy of H's entry now carries H's old successor.
    if (prec.count > copy)
        ex.undoing.insert(entryPair(hEntry, copy));
    return restart();
}

PolyShape2::ChainStep PolyShape2::cornerStep(Extraction& ex, int32_t hEntry, const Vec2& e, const Vec2& h,
                                             const Vec2& k)
{
    GrowArray<int32_t>& chain = ex.chain;
    bool convex = true;
    for (int32_t l = 0; l < ex.lines.count && convex; ++l)
        convex = leftOrOn(ex.lines[l], k);
    if (!convex) {
        if (chain.count == 3)
            noteTwoCorners(ex.apex, 4);
        --chain.count;
        return ChainStep::kEnded;
    }
    if (h != k && chain.count > 2) {
        if (collinear(e, h, k)) {
            if (chain.count == 3)
                noteTwoCorners(ex.apex, 4);
            --chain.count;
            return ChainStep::kEnded;
        }
        return bridgeStep(ex, hEntry, e, k);
    }
    return ChainStep::kGoOn;
}

PolyShape2::ChainStep PolyShape2::walkChain(Extraction& ex)
{
    GrowArray<int32_t>& chain = ex.chain;
    const int32_t apex = ex.apex;
    chain.count = 0;
    ex.lines.count = 0;
    chain.append(apex);
    const Vec2 e = vertexOf(apex);
    int32_t x = prec[apex].next;
    for (;;) {
        if (x == apex || chain.count > prec.count)
            return ChainStep::kEnded;
        if (!isLive(x)) {
            engineDiagnostic("ASSERTION: prec list contains deleted entry.");
            return ChainStep::kFault;
        }
        chain.append(x);
        const Vec2 k = vertexOf(x);
        const int32_t back = liveNext(x);
        if (back >= 0 && back != x && samePoint(vertexOf(back), vertexOf(chain[chain.count - 2]))) {
            // The loop runs out to K and straight back (left where a piece
            // was cut next to a slit): the spike encloses nothing and goes.
            cutSpike(chain[chain.count - 2], x, back);
            return ChainStep::kRestart;
        }
        const int32_t hEntry = chain[chain.count - 2];
        const Vec2 h = vertexOf(hEntry);
        const ChainStep step = cornerStep(ex, hEntry, e, h, k);
        if (step != ChainStep::kGoOn)
            return step;
        const int32_t after = prec[x].next;
        if (after == chain[0] || chain.count >= ex.n) {
            if (chain.count == 2 && after != chain[0])
                noteTwoCorners(apex, 3);
            return ChainStep::kEnded;
        }
        ex.lines.append(Line2::fromPoints(h, k));
        x = after;
    }
}

void PolyShape2::handOutPiece(const GrowArray<int32_t>& chain, GrowArray<int32_t>& out)
{
    out.count = 0;
    for (int32_t i = 0; i < chain.count; ++i)
        out.append(prec[chain[i]].vertexID);
    const int32_t first = chain[0], lastEntry = chain[chain.count - 1];
    for (int32_t i = 0; i < chain.count; ++i)
        changing(chain[i]);
    if (prec[lastEntry].next != first) {
        prec[first].next = lastEntry;
        notePredecessor(lastEntry, first);
        for (int32_t i = 1; i < chain.count - 1; ++i)
            prec[chain[i]].vertexID = -1;
    } else {
        for (int32_t i = 0; i < chain.count; ++i)
            prec[chain[i]].vertexID = -1;
    }
}

int PolyShape2::extractPolygon(GrowArray<int32_t>& out, int32_t n)
{
    Extraction ex(n, filedEntries_ + diagonalRoom_, prec.count + diagonalRoom_);
    int32_t startPos = 0;
    for (;;) {
        // An attempt: the first live entry from the start position is the
        // apex. One that ended with two corners before still does, and those
        // that do for any limit are passed over without a look.
        const int32_t apex = firstOpenFrom(startPos);
        if (apex < 0)
            return 0;
        // A restart looks again from this apex: the entries passed over
        // before it stay passed over in this call, even when the restart's
        // change forgets what one of them gave.
        startPos = apex;
        if (!stillTwoCorners(apex, n)) {
            ex.apex = apex;
            const ChainStep walked = walkChain(ex);
            if (walked == ChainStep::kFault)
                return -1;
            if (walked == ChainStep::kRestart)
                continue;
            const GrowArray<int32_t>& chain = ex.chain;
            if (chain.count != 2) {
                handOutPiece(chain, out);
                return 1;
            }
            // Two corners are no piece; a two-entry loop is used up.
            if (prec[chain[0]].next == chain[1] && prec[chain[1]].next == chain[0]) {
                changing(chain[0]);
                changing(chain[1]);
                prec[chain[0]].vertexID = -1;
                prec[chain[1]].vertexID = -1;
            }
        }
        // An attempt from any start up to this apex meets the same apex and
        // the same two corners: the next one starts beyond it.
        startPos = apex + 1;
        if (startPos >= prec.count)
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
        changing(current);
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
        start = firstLiveFrom(0);
        if (start < 0)
            return 0;
    }
    return extractFromChain(start, out, n);
}

int PolyShape2::extractLoopAt(int32_t start, GrowArray<int32_t>& out, int32_t n)
{
    return extractFromChain(start, out, n);
}
