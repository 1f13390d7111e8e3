/*
 * Shifts a closed outline sideways by a signed distance and writes one output point for every
 * input point, so callers can pair the two lists by index. Each corner first goes to where its two
 * shifted edge lines meet. Points that end up closer to the original outline than the offset are
 * folded, and runs of them are then drawn together to one clear point found by bisection. A grid
 * over the original edges answers the nearness question for both the flagging and the bisection.
 * The two public entry points share all of this and differ only in which sharp corners are opened
 * up.
 */
#include "objects/outline_offset.h"

#include "foundation/diagnostics.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const double kThirtyDegrees = 0.5235987833333333;
// Sine of -10 degrees, compared with the cross product of two unit directions, which is the sine
// of the turn between them.
const double kSinMinusTen = -0.17364818020610434;

// The % operator keeps the sign of its left operand, so -1 with n = 5 gives -1 and is lifted to 4.
// Takes 64 bits because callers pass indices that run below 0 or past n; n must not be 0.
int32_t wrap(int64_t i, int32_t n)
{
    int64_t r = i % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// The edges of an outline filed by cells of their boxes widened by the
// clearance, so that a point meets only the edges of its own cell. Each
// cell lists its edges in ascending order: the first near one is the
// lowest, as a scan of all edges would find.
class EdgeGrid {
public:
    // Keeps a reference to the points, so they must outlive the grid and stay unchanged. An early
    // return leaves cell_ at 0, which makes firstNear scan all edges instead.
    EdgeGrid(const GrowArray<Vec2>& points, double distance) : points_(points), distance_(distance)
    {
        const int32_t n = points.count;
        if (n < 64 || !(distance > 0.0))
            return;  // few edges, or nothing is ever near: a plain scan
        Range x, y;
        for (int32_t i = 0; i < n; ++i) {
            x.include(points[i].x);
            y.include(points[i].y);
        }
        if (!std::isfinite(x.min) || !std::isfinite(x.max) || !std::isfinite(y.min) || !std::isfinite(y.max))
            return;
        minX_ = x.min - distance;
        minY_ = y.min - distance;
        const double w = x.max - x.min + 2.0 * distance, h = y.max - y.min + 2.0 * distance;
        // About one edge per cell, and no more cells a side than edges (or
        // 512), so at most about 3n cells: a long, low outline (one path of
        // a row of teeth) gets as many columns as it needs, not 512 columns
        // of hundreds of edges each.
        const double side = std::max(std::sqrt(w * h / n), std::max(w, h) / std::max(512.0, double(n)));
        if (!(side > 0.0))
            return;
        cell_ = side;
        cols_ = std::max(1, static_cast<int32_t>(w / side) + 1);
        rows_ = std::max(1, static_cast<int32_t>(h / side) + 1);
        // Cell c owns edges_[starts_[c]] up to but not including edges_[starts_[c + 1]], hence the
        // one extra entry. Counts go in one place higher, so the running sum turns counts 2, 0, 3
        // into starts 0, 2, 2, 5.
        starts_.setCount(cols_ * rows_ + 1);
        std::fill(starts_.begin(), starts_.end(), 0);
        // Two passes: count per cell, then file.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (int32_t c = 1; c <= cols_ * rows_; ++c)
                    starts_[c] += starts_[c - 1];
                edges_.setCount(starts_[cols_ * rows_]);
                fill_.setCount(cols_ * rows_);
                for (int32_t c = 0; c < cols_ * rows_; ++c)
                    fill_[c] = starts_[c];
            }
            for (int32_t i = 0; i < n; ++i) {
                const Vec2& a = points[i];
                const Vec2& b = points[(i + 1) % n];
                // An edge is filed in every cell its widened box touches, which is why a lookup
                // needs no neighbouring cells.
                const int32_t c0 = column(std::min(a.x, b.x) - distance), c1 = column(std::max(a.x, b.x) + distance);
                const int32_t r0 = row(std::min(a.y, b.y) - distance), r1 = row(std::max(a.y, b.y) + distance);
                for (int32_t r = r0; r <= r1; ++r)
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (pass == 0)
                            ++starts_[r * cols_ + c + 1];
                        else
                            edges_[fill_[r * cols_ + c]++] = i;
                    }
            }
        }
    }

    // The lowest edge within the distance of p, or -1.
    int32_t firstNear(const Vec2& p) const
    {
        if (!(distance_ > 0.0))
            return -1;
        if (cell_ == 0.0) {
            for (int32_t i = 0; i < points_.count; ++i)
                if (pointNearEdge(p, points_, distance_, i))
                    return i;
            return -1;
        }
        // Outside the widened box no edge can be within the distance. The negated test also turns
        // away NaN coordinates before they are cast to a cell index.
        if (!(p.x >= minX_ && p.y >= minY_))
            return -1;
        const double cx = (p.x - minX_) / cell_, cy = (p.y - minY_) / cell_;
        if (!(cx < cols_ && cy < rows_))
            return -1;
        const int32_t c = static_cast<int32_t>(cx) * 1 + static_cast<int32_t>(cy) * cols_;
        for (int32_t k = starts_[c]; k < starts_[c + 1]; ++k)
            if (pointNearEdge(p, points_, distance_, edges_[k]))
                return edges_[k];
        return -1;
    }

    bool near(const Vec2& p, int32_t edge) const { return pointNearEdge(p, points_, distance_, edge); }

private:
    int32_t column(double x) const { return clampCell((x - minX_) / cell_, cols_); }
    int32_t row(double y) const { return clampCell((y - minY_) / cell_, rows_); }
    static int32_t clampCell(double v, int32_t count)
    {
        // Clamps before the cast, since converting an out-of-range double to an integer is
        // undefined.
        if (!(v > 0.0))
            return 0;
        return v >= count - 1 ? count - 1 : static_cast<int32_t>(v);
    }

    const GrowArray<Vec2>& points_;
    double distance_;
    double cell_ = 0.0;
    double minX_ = 0.0, minY_ = 0.0;
    int32_t cols_ = 0, rows_ = 0;
    GrowArray<int32_t> starts_{0, 64};
    GrowArray<int32_t> fill_{0, 64};
    GrowArray<int32_t> edges_{0, 64};
};

// The farthest point from s towards e that is still clear; the blocking
// edge's index + 1 goes to edge when one was met.
Vec2 bisectToClearance(const Vec2& s, const Vec2& e, const EdgeGrid& grid, int32_t* edge)
{
    // lo is the clear end and hi the blocked one; neither s nor e is tested here. Ten halvings
    // bring the gap to 1/1024, below 0.001. If every midpoint is blocked the result is s, and if
    // none is, edge keeps its old value.
    double lo = 0.0, hi = 1.0;
    int32_t known = -1;
    while (hi - lo > 0.001) {
        const double m = (lo + hi) / 2.0;
        const Vec2 p = s * (1.0 - m) + e * m;
        // The edge that blocked last time often blocks again, so it is tried before the grid
        // lookup.
        bool collides = known >= 0 && grid.near(p, known);
        if (!collides) {
            const int32_t i = grid.firstNear(p);
            if (i >= 0) {
                known = i;
                *edge = i + 1;
                collides = true;
            }
        }
        (collides ? hi : lo) = m;
    }
    return s * (1.0 - lo) + e * lo;
}

Vec2 unit(const Vec2& v)
{
    return vec2Normalized(v);
}

// O must be a different array from P: neighbours in P are still read while O is being filled, and
// the grid refers to P throughout.
int offsetOutline(const GrowArray<Vec2>& P, double a, GrowArray<Vec2>& O, bool faceRule)
{
    const int32_t n = P.count;
    O.setCount(n);
    if (n == 0)
        return 0;
    const double R = -a;
    for (int32_t j = 0; j < n; ++j) {
        const Line2 lin = incomingEdgeLine(j, P), lout = outgoingEdgeLine(j, P);
        const Vec2 u = unit(lin.direction), w = unit(lout.direction);
        // Signed turn from the incoming to the outgoing direction. With the sweep rule a turn of
        // -90 degrees qualifies and one of -20 does not, whatever the sign of a; the face rule
        // flips the required turn when a is negative.
        const double phi = std::atan2(u.cross(w), u.dot(w));
        const bool rule = faceRule ? (a >= 0.0 && phi < -kThirtyDegrees) || (a < 0.0 && phi > kThirtyDegrees)
                                   : phi < -kThirtyDegrees;
        if (rule) {
            // A sharp corner given as two points within 0.01 opens into a bevel: the second of the
            // pair moves along the outgoing edge's normal, the first along the incoming one's. A
            // corner with no such twin falls through to the mitre below.
            if (vec2Length(P[wrap(j - 1, n)] - P[j]) < 0.01) {
                O[j] = P[j] + lout.normal * R;
                continue;
            }
            if (vec2Length(P[wrap(j + 1, n)] - P[j]) < 0.01) {
                O[j] = P[j] + lin.normal * R;
                continue;
            }
        }
        const Line2 mout = lout.offsetBy(R);
        // Under about 0.8 degrees of turn the lines are almost parallel and their meeting point is
        // unstable, so the shifted outgoing line's origin is used.
        if (u.dot(w) > 0.9999 || lin.offsetBy(R).intersectLine(mout, &O[j]) == 0)
            O[j] = mout.origin;
    }

    // A correctly shifted point lies at a from its own edges; the 0.1% slack keeps rounding from
    // flagging it. For a = 10 the limit is 9.99. With a zero or negative a nothing counts as near,
    // so the corner points stand as computed.
    const double D = 0.999 * a;
    const EdgeGrid grid(P, D);
    GrowArray<char> flag{0, 64};
    flag.setCount(n);
    int32_t e = 0;
    int32_t s = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = grid.firstNear(O[k]);
        flag[k] = i >= 0;
        if (i >= 0)
            e = i;
        else if (s < 0)
            s = k;
    }
    if (s < 0) {
        // Every point folded: a doubled sharp concave corner may still give
        // one clear point for its pair.
        for (int32_t k = 0; k < n; ++k) {
            const Line2 lin = incomingEdgeLine(k, P), lout = outgoingEdgeLine(k, P);
            const Vec2 u = unit(lin.direction), w = unit(lout.direction);
            Vec2 q;
            if (u.cross(w) < kSinMinusTen && vec2Length(P[wrap(k + 1, n)] - P[k]) < 0.01 && u.dot(w) <= 0.9999 &&
                lin.offsetBy(R).intersectLine(lout.offsetBy(R), &q) != 0 && grid.firstNear(q) < 0) {
                O[k] = O[wrap(k + 1, n)] = q;
                flag[k] = flag[wrap(k + 1, n)] = 0;
                s = k;
            }
        }
        // Nothing is clear anywhere, so the whole outline collapses to the average of its points,
        // keeping the point count.
        if (s < 0) {
            Vec2 centre(0.0, 0.0);
            for (int32_t k = 0; k < n; ++k)
                centre = centre + P[k];
            centre = centre * (1.0 / n);
            for (int32_t k = 0; k < n; ++k)
                O[k] = centre;
            return 0;
        }
    }
    GrowArray<char> run{0, 64};
    run.setCount(n);
    for (int32_t l = 0; l < n; ++l) {
        const int32_t m = wrap(l + 1, n);
        // True when the segment from l to l + 1 is folded at both ends and in the middle. A clear
        // middle splits two folded neighbours into separate runs.
        run[l] = flag[l] && flag[m] && grid.firstNear((O[l] + O[m]) * 0.5) >= 0;
    }
    // Starting at a clear point means the walk never begins in the middle of a run. Z may pass n
    // and is wrapped at each use.
    for (int64_t Z = s; Z < int64_t(s) + n;) {
        const int32_t c = wrap(Z, n);
        const int32_t b = wrap(c - 1, n);
        // Skips clear points, and also the remaining points of a run that was refused below.
        if (!flag[c] || (flag[b] && run[b])) {
            ++Z;
            continue;
        }
        // If the previous point is folded too, a clear middle separated the runs, so the search
        // starts halfway; otherwise it starts from the clear point before.
        const Vec2 start = flag[b] ? (O[b] + O[c]) * 0.5 : O[b];
        const Vec2 q = bisectToClearance(start, O[c], grid, &e);
        // end is one past the run. With 4, 5 and 6 folded together and 7 clear, it steps 5, 6, 7
        // and stops.
        int64_t end = Z + 1;
        if (flag[wrap(end, n)])
            for (int64_t l = c; run[wrap(l, n)] && end < Z + n; ++l) {
                ++end;
                if (!flag[wrap(end, n)])
                    break;
            }
        // The run collapses only if the blocking edge's end point lies within five indices of the
        // run's end. With n = 40 and end = 12, e = 11 gives 1 and collapses, while e = 30 gives 18
        // and leaves the points as they are.
        const int64_t diff = std::llabs(end - e) % n;
        if (diff > 5) {
            engineDiagnostic("no fan %d %d (diff %d/%d)", static_cast<int>(wrap(end, n)), static_cast<int>(wrap(e, n)),
                        static_cast<int>(diff), static_cast<int>(n));
            ++Z;
            continue;
        }
        for (int64_t k = Z; k < end; ++k)
            O[wrap(k, n)] = q;
        Z = end;
    }
    return 0;
}

}  // namespace

// Walks backwards past coincident points, so both points of an exactly doubled corner get the same
// real edge. An empty outline, or one whose points all coincide, yields a default line.
Line2 incomingEdgeLine(int32_t j, const GrowArray<Vec2>& points)
{
    const int32_t n = points.count;
    for (int32_t k = 0; k < n; ++k) {
        const Vec2& a = points[wrap(int64_t(j) - k - 1, n)];
        const Vec2& b = points[wrap(int64_t(j) - k, n)];
        if (a != b)
            return Line2::fromPoints(a, b);
    }
    return Line2();
}

Line2 outgoingEdgeLine(int32_t j, const GrowArray<Vec2>& points)
{
    const int32_t n = points.count;
    for (int32_t k = 0; k < n; ++k) {
        const Vec2& a = points[wrap(int64_t(j) + k, n)];
        const Vec2& b = points[wrap(int64_t(j) + k + 1, n)];
        if (a != b)
            return Line2::fromPoints(a, b);
    }
    return Line2();
}

// Strictly nearer than the distance, measured to the segment and not to its endless line. The box
// test is a cheap rejection before any line is built.
bool pointNearEdge(const Vec2& p, const GrowArray<Vec2>& points, double distance, int32_t edge)
{
    const Vec2& A = points[edge];
    const Vec2& B = points[(edge + 1) % points.count];
    if (p.x < std::min(A.x, B.x) - distance || p.x > std::max(A.x, B.x) + distance ||
        p.y < std::min(A.y, B.y) - distance || p.y > std::max(A.y, B.y) + distance)
        return false;
    // Edges shorter than about 0.03 are never near, which avoids deriving a direction from almost
    // coincident points.
    if (vec2LengthSquared(B - A) < 0.001)
        return false;
    const Line2 line = Line2::fromPoints(A, B);
    const double t = line.parameterOf(p);
    if (t >= 0.0 && t <= 1.0)
        return std::fabs(line.signedDistance(p)) < distance;
    if (t < 0.0)
        return vec2Length(p - A) < distance;
    if (t > 1.0)
        return vec2Length(p - B) < distance;
    // Reached only when t is NaN.
    return false;
}

// Opens doubled corners on negative turns for an offset of zero or more, and on positive turns for
// a negative one.
int fanMeshFace(const GrowArray<Vec2>& points, double offset, GrowArray<Vec2>& out)
{
    return offsetOutline(points, offset, out, true);
}

// Opens doubled corners on negative turns only, for either sign of the offset.
int fanMeshSweep(const GrowArray<Vec2>& points, double offset, GrowArray<Vec2>& out)
{
    return offsetOutline(points, offset, out, false);
}
