// Union of overlapping loops: near contacts are moved apart, crossing edges
// split, every edge classed by the winding numbers on its two sides, and the
// edges that bound the filled region reconnected into clean rings.

#include "geometry/poly_shape2.h"

#include "foundation/diagnostics.h"
#include "foundation/system_utils.h"
#include "geometry/interval_sweep.h"
#include "geometry/line2.h"
#include "geometry/unique_sorter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <queue>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

// Passes of separateNearContacts after which the remaining contacts are left.
const int32_t kMaxSeparationPasses = 100;

// The most records of a run in the winding sweep: enough to spare most of
// the joins and leaves of the sweep, few enough that a run's height band
// stays about as tall as a few of its edges'.
const int32_t kRunLength = 8;

// How near two edges must run at a midpoint to count as one line in the
// winding classification (relative to the height there).
const double kCoincident = 1e-9;

struct CutRecord {
    double t;
    int32_t vertex;
    int32_t next;  // the following record of the same edge; -1 at the end
};

struct EdgeRecord {
    double minX, maxX, slope, intercept;
    int32_t direction;
    int32_t entry;
};

struct WindingEvent {
    double x;
    int32_t record;
    int32_t kind;  // 0 run starts, 1 edge midpoint, 2 run ends, 3 edge takes over its run
};

// An array cut from a WorkingBlock: read and filled as a GrowArray, within
// the room it was cut with.
template <class T>
struct Slice {
    T* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
    void setCount(int32_t n)
    {
        if (n > capacity)
            throw std::length_error("a working array outgrew the room cut for it");
        count = n;
    }
    int32_t append(const T& x)
    {
        setCount(count + 1);
        data[count - 1] = x;
        return count - 1;
    }
};

// The working memory of one call, taken as one block and cut into arrays.
// One large block freed at the end is kept by the allocator for the next
// call; a dozen middle-sized arrays are given back to the system instead,
// and the next call pays a page fault for every page of them anew.
class WorkingBlock {
public:
    explicit WorkingBlock(size_t bytes) : block_(int32_t(bytes / sizeof(double)) + 1, 10) {}

    template <class T>
    Slice<T> take(int32_t n)
    {
        static_assert(alignof(T) <= alignof(double) && std::is_trivially_copyable<T>::value, "plain values only");
        const size_t start = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
        const size_t bytes = sizeof(T) * size_t(n);
        if (n < 0 || start + bytes > size_t(block_.capacity) * sizeof(double))
            throw std::length_error("a working array needs more room than its block has");
        used_ = start + bytes;
        Slice<T> slice;
        slice.data = reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block_.data) + start);
        slice.capacity = n;
        return slice;
    }

private:
    GrowArray<double> block_;
    size_t used_ = 0;
};

}  // namespace

namespace {

// The two edges of a pair of entries, when both have a live successor that
// itself has a successor and the edges share no vertex number.
struct EdgePair {
    int32_t a0, a1, b0, b1;
};

bool edgePair(const PolyShape2& s, int32_t i, int32_t j, EdgePair* out)
{
    const int32_t ni = s.liveNext(i), nj = s.liveNext(j);
    if (!s.isLive(i) || !s.isLive(j) || ni < 0 || nj < 0)
        return false;
    if (s.prec[ni].next < 0 || s.prec[nj].next < 0)
        return false;
    const int32_t a0 = s.prec[i].vertexID, a1 = s.prec[ni].vertexID;
    const int32_t b0 = s.prec[j].vertexID, b1 = s.prec[nj].vertexID;
    if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1)
        return false;
    *out = EdgePair{a0, a1, b0, b1};
    return true;
}

// The vertex numbers at the ends of every entry's edge, as edgePair finds
// them, for a shape whose links do not change while they are read.
class EdgeEnds {
public:
    explicit EdgeEnds(const PolyShape2& s) : ends_(2 * s.prec.count, 20)
    {
        ends_.setCount(2 * s.prec.count);
        for (int32_t e = 0; e < s.prec.count; ++e) {
            const int32_t n = s.liveNext(e);
            const bool edge = s.isLive(e) && n >= 0 && s.prec[n].next >= 0;
            ends_[2 * e] = edge ? s.prec[e].vertexID : -1;
            ends_[2 * e + 1] = edge ? s.prec[n].vertexID : -1;
        }
    }

    // As edgePair.
    bool pair(int32_t i, int32_t j, EdgePair* out) const
    {
        const int32_t a0 = ends_[2 * i], a1 = ends_[2 * i + 1], b0 = ends_[2 * j], b1 = ends_[2 * j + 1];
        if (a0 < 0 || b0 < 0 || a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1)
            return false;
        *out = EdgePair{a0, a1, b0, b1};
        return true;
    }

private:
    GrowArray<int32_t> ends_;
};

// False when the y-ranges of two edges, from the heights of their ends, lie
// more than pad apart (plus a rounding margin): then no point of one comes
// within pad of the other, and they cannot cross. The sweep has already
// matched their x-ranges.
bool yRangesMeet(double a0, double a1, double b0, double b1, double pad)
{
    const double aLo = a0 < a1 ? a0 : a1, aHi = a0 < a1 ? a1 : a0;
    const double bLo = b0 < b1 ? b0 : b1, bHi = b0 < b1 ? b1 : b0;
    const double margin = pad + 1e-9 * (std::fabs(aLo) + std::fabs(aHi) + std::fabs(bLo) + std::fabs(bHi));
    return !(bLo > aHi + margin || aLo > bHi + margin);
}

bool yRangesMeet(const PolyShape2& s, const EdgePair& e, double pad)
{
    return yRangesMeet(s.vertices[e.a0].y, s.vertices[e.a1].y, s.vertices[e.b0].y, s.vertices[e.b1].y, pad);
}

// An edge's ends and the measures of them that the far test below takes,
// kept by the separation and made anew whenever one of its vertices moves.
struct EdgeShape {
    Vec2 a, b;
    double length2 = 0.0, ends = 0.0;
    bool usable = false;

    void set(const Vec2& from, const Vec2& to)
    {
        a = from;
        b = to;
        length2 = vec2LengthSquared(to - from);
        ends = std::fabs(from.x) + std::fabs(from.y) + std::fabs(to.x) + std::fabs(to.y);
        usable = length2 > 1e-200 && std::isfinite(length2);
    }
};

// An edge's line for telling, without the square root and division of a
// Line2, the points surely farther than d from it: no separation step moves
// those off the edge. Beyond d, twice d and a rounding margin are allowed
// for. An edge without a usable direction (too short or too long to square)
// makes a Line2 across x, and tells nothing here.
class FarTest {
public:
    FarTest(const EdgeShape& e, double d)
        : a_(e.a), direction_(e.b - e.a), length2_(e.length2), d_(d), ends_(e.ends), usable_(e.usable)
    {
    }

    bool mayComeNear(const Vec2& p) const
    {
        if (!usable_)
            return true;
        const double cross = direction_.x * (p.y - a_.y) - direction_.y * (p.x - a_.x);
        const double reach = 2.0 * d_ + 1e-9 * (std::fabs(p.x) + std::fabs(p.y) + ends_);
        return !(cross * cross > reach * reach * length2_);
    }

private:
    Vec2 a_, direction_;
    double length2_, d_, ends_;
    bool usable_ = false;
};

// One interval per entry: the x-range of its edge widened by pad on both
// sides; empty without a live successor or with an end that is not finite.
void edgeIntervals(const PolyShape2& s, GrowArray<Interval>& intervals, double pad)
{
    intervals.setCount(s.prec.count);
    for (int32_t i = 0; i < s.prec.count; ++i) {
        intervals[i] = Interval();
        if (!s.isLive(i))
            continue;
        const int32_t n = s.liveNext(i);
        if (n < 0)
            continue;
        const Vec2 a = s.vertexOf(i), b = s.vertexOf(n);
        if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
            continue;  // an edge out to infinity or NaN bounds nothing
        intervals[i] = a.x < b.x ? Interval(a.x - pad, b.x + pad) : Interval(b.x - pad, a.x + pad);
    }
}

// The overlapping pairs of a set of intervals in the order IntervalSweep
// reports them (by the later interval's place in the order of lower ends,
// then by the earlier one's), for single intervals: all the partners of one
// interval, each with the pair's place in that order.
class PairPlaces {
public:
    // The order of an earlier sweep over the same intervals, most of them
    // unmoved, is put right by insertion.
    void build(const GrowArray<Interval>& intervals, const GrowArray<int32_t>& previous)
    {
        intervals_ = &intervals;
        auto before = [&](int32_t a, int32_t b) {
            return intervals[a].lo < intervals[b].lo || (intervals[a].lo == intervals[b].lo && a < b);
        };
        int32_t live = 0;
        for (int32_t i = 0; i < intervals.count; ++i)
            live += !intervals[i].isEmpty();
        bool reuse = previous.count == live;
        for (int32_t k = 0; k < previous.count && reuse; ++k)
            reuse = previous[k] < intervals.count && !intervals[previous[k]].isEmpty();
        if (reuse) {
            order_.assign(previous);
            for (int32_t k = 1; k < order_.count; ++k) {
                const int32_t v = order_[k];
                int32_t m = k;
                for (; m > 0 && before(v, order_[m - 1]); --m)
                    order_[m] = order_[m - 1];
                order_[m] = v;
            }
        } else {
            order_.count = 0;
            for (int32_t i = 0; i < intervals.count; ++i)
                if (!intervals[i].isEmpty())
                    order_.append(i);
            // The sweep's stable order of lower ends.
            std::sort(order_.begin(), order_.end(), before);
        }
        rank_.setCount(intervals.count);
        for (int32_t& r : rank_)
            r = -1;
        for (int32_t k = 0; k < order_.count; ++k)
            rank_[order_[k]] = k;
        // Upper ends' maxima over ranges of places, for the earlier partners.
        size_ = 1;
        while (size_ < order_.count)
            size_ *= 2;
        maxHi_.setCount(2 * size_);
        for (double& m : maxHi_)
            m = -HUGE_VAL;
        for (int32_t k = 0; k < order_.count; ++k)
            maxHi_[size_ + k] = intervals[order_[k]].hi;
        for (int32_t k = size_ - 1; k >= 1; --k)
            maxHi_[k] = std::max(maxHi_[2 * k], maxHi_[2 * k + 1]);
    }

    int32_t rank(int32_t i) const { return i < rank_.count ? rank_[i] : -1; }
    const GrowArray<int32_t>& order() const { return order_; }
    int32_t at(int32_t place) const { return order_[place]; }

    // f(place of the partner) for every interval the sweep pairs with i.
    template <class F>
    void partners(int32_t i, F f) const
    {
        const int32_t r = rank(i);
        if (r < 0)
            return;
        const Interval& in = (*intervals_)[i];
        // Earlier in the order: paired when its upper end reaches i's lower.
        if (r > 0) {
            stack_.count = 0;
            stack_.append(1);
            while (stack_.count > 0) {
                const int32_t node = stack_[--stack_.count];
                if (!(maxHi_[node] >= in.lo))
                    continue;
                // The node's places: [lo, lo + width).
                int32_t width = size_, lo = 0;
                for (int32_t n = node; n > 1; n /= 2)
                    width /= 2;
                lo = (node - size_ / width * 1) * width;
                if (lo >= r)
                    continue;
                if (node >= size_) {
                    f(node - size_);
                    continue;
                }
                stack_.append(2 * node + 1);
                stack_.append(2 * node);
            }
        }
        // Later: paired while their lower ends do not pass i's upper.
        for (int32_t k = r + 1; k < order_.count && (*intervals_)[order_[k]].lo <= in.hi; ++k)
            f(k);
    }

private:
    const GrowArray<Interval>* intervals_ = nullptr;
    GrowArray<int32_t> order_{0, 20}, rank_{0, 20};
    GrowArray<double> maxHi_{0, 20};
    mutable GrowArray<int32_t> stack_{0, 20};
    int32_t size_ = 1;
};

// Horizontal bands of equal height over a span of heights, about as tall as
// the typical one of a set of ranges and at most four per range, for finding
// the ranges near a height.
struct HeightBands {
    double base = 0.0, height = 1.0;
    int32_t count = 1;

    // heights: the ranges' own heights (reordered); n: how many ranges.
    template <class Heights>
    void fit(const Range& span, Heights& heights, int32_t n)
    {
        base = span.min;
        height = 1.0;
        count = 1;
        const double range = span.max - span.min;
        if (heights.count == 0 || !(range > 0.0) || !std::isfinite(range))
            return;  // one band for all
        std::nth_element(heights.begin(), heights.begin() + heights.count / 2, heights.end());
        height = std::max(heights[heights.count / 2], range / (4.0 * n));
        count = int32_t(std::min(range / height, 4.0 * n)) + 1;
    }
    int32_t of(double y) const
    {
        const double b = (y - base) / height;
        if (!(b > 0.0))
            return 0;
        return b < double(count - 1) ? int32_t(b) : count - 1;
    }
};

// The largest |y| of a vertex with an edge (finite ones), plus slack.
double largestY(const PolyShape2& s, double slack)
{
    double m = 0.0;
    for (int32_t e = 0; e < s.prec.count; ++e)
        if (s.isLive(e) && std::isfinite(s.vertexOf(e).y))
            m = std::max(m, std::fabs(s.vertexOf(e).y));
    return m + slack;
}

// Pairs of the later place r with the earlier places after `after` still
// reaching it in x, as a sweep's active list holds them (places index
// `order`, which indexes `x`); r then joins the list.
template <class F>
void visitActivePairs(GrowArray<int32_t>& active, const GrowArray<int32_t>& order, const GrowArray<Interval>& x,
                      int32_t r, int32_t after, F&& f)
{
    const double lo = x[order[r]].lo;
    int32_t keep = 0;
    for (int32_t i = 0; i < active.count; ++i) {
        const int32_t k = active[i];
        if (x[order[k]].hi < lo)
            continue;
        active[keep++] = k;
        if (k > after)
            f(order[k], order[r]);
    }
    active.count = keep;
    active.append(r);
}

// The pairs IntervalSweep reports for the edges' x-intervals, in its order
// (by the later interval's place, then the earlier's), leaving out pairs
// whose y-ranges lie more than a reach apart: those fail the y test of the
// steps below, which would pass them over.
class NearPairs {
public:
    // reach: how far apart two y-ranges may lie and still be visited.
    NearPairs(const PolyShape2& s, const GrowArray<Interval>& x, double reach) : x_(x)
    {
        for (int32_t i = 0; i < x.count; ++i)
            if (!x[i].isEmpty())
                order_.append(i);
        std::stable_sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) { return x[a].lo < x[b].lo; });
        const int32_t n = order_.count;
        lo_.setCount(n);
        hi_.setCount(n);
        Range span;
        GrowArray<double> heights(0, 20);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t e = order_[k];
            const double a = s.vertexOf(e).y, b = s.vertexOf(s.liveNext(e)).y;
            lo_[k] = std::min(a, b) - reach / 2.0;
            hi_[k] = std::max(a, b) + reach / 2.0;
            span.include(lo_[k]);
            span.include(hi_[k]);
            heights.append(hi_[k] - lo_[k]);
        }
        bands_.fit(span, heights, n);
        strips_.resize(size_t(bands_.count));
        stamp_.setCount(n);
        for (int32_t& t : stamp_)
            t = -1;
    }

    // f(earlier entry, later entry) per pair, in the sweep's order.
    template <class F>
    void visit(F f)
    {
        GrowArray<int32_t> near(0, 20);
        for (int32_t r = 0; r < order_.count; ++r) {
            const double lo = x_[order_[r]].lo;
            near.count = 0;
            auto gather = [&](std::vector<int32_t>& list) {
                size_t keep = 0;
                for (size_t i = 0; i < list.size(); ++i) {
                    const int32_t k = list[i];
                    if (x_[order_[k]].hi < lo)
                        continue;  // passed: later intervals start no lower
                    list[keep++] = k;
                    if (stamp_[k] != r && !(lo_[k] > hi_[r] || lo_[r] > hi_[k])) {
                        stamp_[k] = r;
                        near.append(k);
                    }
                }
                list.resize(keep);
            };
            const int32_t s0 = bands_.of(lo_[r]), s1 = bands_.of(hi_[r]);
            for (int32_t b = s0; b <= s1; ++b)
                gather(strips_[size_t(b)]);
            gather(wide_);
            std::sort(near.begin(), near.end());
            for (int32_t q = 0; q < near.count; ++q)
                f(order_[near[q]], order_[r]);
            if (s1 - s0 > 16) {
                wide_.push_back(r);
            } else {
                for (int32_t b = s0; b <= s1; ++b)
                    strips_[size_t(b)].push_back(r);
            }
        }
    }

private:

    const GrowArray<Interval>& x_;
    GrowArray<int32_t> order_{0, 20}, stamp_{0, 20};
    GrowArray<double> lo_{0, 20}, hi_{0, 20};
    HeightBands bands_;
    std::vector<std::vector<int32_t>> strips_;
    std::vector<int32_t> wide_;
};

// The squared distance from p to the segment from a to b (of squared length
// length2, not zero).
double segmentDistance2(const Vec2& p, const Vec2& a, const Vec2& b, double length2)
{
    const double ux = b.x - a.x, uy = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    double t = (px * ux + py * uy) / length2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double dx = px - t * ux, dy = py - t * uy;
    return dx * dx + dy * dy;
}

// False when every end of either edge lies farther than reach from the
// other edge, both edges being longer than shortest: then no end comes within
// the tolerance of the other edge's line inside its span while no vertex
// moves by more than the difference (twice over: an end and the edge it is
// measured against may both move).
bool endsMayReach(const Vec2& a0, const Vec2& a1, const Vec2& b0, const Vec2& b1, double reach, double shortest)
{
    const double la = vec2LengthSquared(a1 - a0), lb = vec2LengthSquared(b1 - b0);
    const double limit = shortest * shortest;
    if (!(la > limit && lb > limit) || !std::isfinite(la) || !std::isfinite(lb))
        return true;  // an edge that may shrink to a point measures differently
    const double r2 = reach * reach;
    return !(segmentDistance2(b0, a0, a1, la) > r2 && segmentDistance2(b1, a0, a1, la) > r2 &&
             segmentDistance2(a0, b0, b1, lb) > r2 && segmentDistance2(a1, b0, b1, lb) > r2);
}

// The pairs of edges that may come near one another over a run of
// separation passes: those whose boxes as they stand at the run's start (the
// x-range as the sweep has it, the y-range widened by the tolerance) meet
// once both are widened by an allowance for drift, and of those only the
// ones where an end of one edge lies within the tolerance and twice the
// drift of the other edge. While no vertex has drifted farther than the
// allowance since, a pair left out is apart in x at every pass's start,
// fails the y test of every visit or moves nothing, so the passes take each
// edge's partners from here instead of finding them anew. Pairs of edges
// that share a vertex are never tested and are left out too.
class CarriedPairs {
public:
    void build(const PolyShape2& s, const EdgeEnds& edges, const GrowArray<Interval>& x, const PairPlaces& places,
               double d, double allowance)
    {
        double largest = 0.0;
        for (int32_t e = 0; e < x.count; ++e)
            if (!x[e].isEmpty())
                largest = std::max({largest, std::fabs(x[e].lo), std::fabs(x[e].hi), std::fabs(s.vertexOf(e).y)});
        // Rounding of the interval ends and of the y test's margin.
        const double slack = 1e-8 * (1.0 + largest + allowance);
        widened_.setCount(x.count);
        for (int32_t e = 0; e < x.count; ++e)
            widened_[e] = x[e].isEmpty() ? Interval()
                                         : Interval(x[e].lo - allowance - slack, x[e].hi + allowance + slack);
        start_.setCount(x.count + 1);
        for (int32_t& c : start_)
            c = 0;
        found_.count = 0;
        NearPairs pairs(s, widened_, 2.0 * (d + allowance + slack));
        // A step moves a vertex by at most the square root of two times its
        // larger coordinate step, which is what the allowance bounds.
        const double drift = 1.5 * allowance;
        pairs.visit(
            [&](int32_t i, int32_t j) {
                EdgePair e;
                if (!edges.pair(i, j, &e))
                    return;
                const Vec2 &a0 = s.vertices[e.a0], &a1 = s.vertices[e.a1];
                const Vec2 &b0 = s.vertices[e.b0], &b1 = s.vertices[e.b1];
                if (!endsMayReach(a0, a1, b0, b1, d + 2.0 * drift + slack, 2.0 * drift + slack))
                    return;
                found_.append(i);
                found_.append(j);
                ++start_[i + 1];
                ++start_[j + 1];
            });
        for (int32_t e = 0; e < x.count; ++e)
            start_[e + 1] += start_[e];
        partners_.setCount(start_[x.count]);
        fill_.assign(start_);
        for (int32_t k = 0; k < found_.count; k += 2) {
            partners_[fill_[found_[k]]++] = found_[k + 1];
            partners_[fill_[found_[k + 1]]++] = found_[k];
        }
        // Each edge's partners in the order of their places now, which the
        // passes after change little.
        for (int32_t e = 0; e < x.count; ++e)
            std::sort(partners_.begin() + start_[e], partners_.begin() + start_[e + 1],
                      [&](int32_t a, int32_t b) { return places.rank(a) < places.rank(b); });
    }

    // f(k) for every edge paired with e.
    template <class F>
    void each(int32_t e, F f) const
    {
        if (e < 0 || e + 1 >= start_.count)
            return;
        for (int32_t i = start_[e]; i < start_[e + 1]; ++i)
            f(partners_[i]);
    }

private:
    GrowArray<Interval> widened_{0, 20};
    GrowArray<int32_t> start_{0, 20}, fill_{0, 20}, partners_{0, 20}, found_{0, 20};
};

}  // namespace

int PolyShape2::separateNearContacts(double d)
{
    GrowArray<Interval> intervals(0, 10);
    // The pass in which each vertex last moved. A pair whose four vertices
    // have all stood still since before the previous pass was tested there at
    // the same positions and moved nothing, so it is passed over.
    GrowArray<int32_t> movedIn(vertices.count, 20);
    movedIn.setCount(vertices.count);
    for (int32_t& m : movedIn)
        m = -2;
    // The edges at each vertex: every live entry with a live successor,
    // under both of its vertices.
    GrowArray<int32_t> touchStart(vertices.count + 1, 20), touching(0, 20);
    touchStart.setCount(vertices.count + 1);
    for (int32_t& t : touchStart)
        t = 0;
    auto eachEdgeVertex = [&](auto f) {
        for (int32_t e = 0; e < prec.count; ++e) {
            const int32_t n = isLive(e) ? liveNext(e) : -1;
            if (n < 0)
                continue;
            f(prec[e].vertexID, e);
            if (prec[n].vertexID != prec[e].vertexID)
                f(prec[n].vertexID, e);
        }
    };
    eachEdgeVertex([&](int32_t v, int32_t) { ++touchStart[v + 1]; });
    for (int32_t v = 0; v < vertices.count; ++v)
        touchStart[v + 1] += touchStart[v];
    touching.setCount(touchStart[vertices.count]);
    {
        GrowArray<int32_t> fill(0, 20);
        fill.assign(touchStart);
        eachEdgeVertex([&](int32_t v, int32_t e) { touching[fill[v]++] = e; });
    }

    GrowArray<int32_t> movedNow(0, 20), movedBefore(0, 20), lastOrder(0, 20), dirtyEdges(0, 20);
    GrowArray<int32_t> active(0, 20), near(0, 20);
    GrowArray<char> dirty(0, 20);
    PairPlaces places;
    // The partners of an edge are taken from the pairs found once for a run
    // of passes, while no vertex has moved farther than
    // the allowance since; then from all the edges its x-range meets.
    CarriedPairs carried;
    bool carrying = false;
    const double allowance = 64.0 * d;
    // How far each vertex has moved since the carried pairs were found (the
    // larger of its steps in x and y, summed), and the most.
    GrowArray<double> wander(vertices.count, 20);
    wander.setCount(vertices.count);
    double mostWander = 0.0;
    // A pair as the later interval's place (high half) and the earlier's.
    using Place = uint64_t;
    auto placeOf = [](int32_t later, int32_t earlier) { return uint64_t(uint32_t(later)) << 32 | uint32_t(earlier); };
    // The pairs of the edges dirty at a pass's start are sorted once; those
    // of edges made dirty during the pass wait in a heap.
    std::vector<Place> startPairs;
    bool starting = false;
    std::priority_queue<Place, std::vector<Place>, std::greater<Place>> pending;
    bool begun = false;  // current holds the pair last visited
    Place current = 0;
    // f(place of k) for every partner k of e whose x-range meets e's this pass.
    auto eachPartner = [&](int32_t e, auto f) {
        if (!carrying) {
            places.partners(e, f);
            return;
        }
        const Interval& in = intervals[e];
        carried.each(e, [&](int32_t k) {
            const int32_t place = places.rank(k);
            if (place >= 0 && in.lo <= intervals[k].hi && intervals[k].lo <= in.hi)
                f(place);
        });
    };
    auto pushPartners = [&](int32_t e) {
        const int32_t r = places.rank(e);
        if (r < 0)
            return;
        eachPartner(e, [&](int32_t k) {
            const Place p = placeOf(std::max(r, k), std::min(r, k));
            if (starting)
                startPairs.push_back(p);
            else if (!begun || p > current)
                pending.push(p);
        });
    };
    // After the first pass only the pairs with an edge at a vertex moved since
    // the pass before can move anything; they are visited in the sweep's order.
    auto markDirty = [&](int32_t v) {
        for (int32_t t = touchStart[v]; t < touchStart[v + 1]; ++t) {
            const int32_t e = touching[t];
            if (dirty[e])
                continue;
            dirty[e] = 1;
            dirtyEdges.append(e);
            pushPartners(e);
        }
    };

    // The separation moves vertices only: every entry's edge stays as it is.
    const EdgeEnds edges(*this);
    // The ends and measures of every edge as they stand.
    GrowArray<EdgeShape> shapes(prec.count, 20);
    shapes.setCount(prec.count);
    auto reshape = [&](int32_t e) {
        const int32_t n = isLive(e) ? liveNext(e) : -1;
        if (n >= 0)
            shapes[e].set(vertexOf(e), vertexOf(n));
    };
    for (int32_t e = 0; e < prec.count; ++e)
        reshape(e);
    // The edges with a vertex moved in this pass or the one before: after the
    // first pass, a pair of two other edges is passed over at once.
    GrowArray<char> fresh(prec.count, 20);
    fresh.setCount(prec.count);
    auto freshen = [&](int32_t v) {
        for (int32_t t = touchStart[v]; t < touchStart[v + 1]; ++t)
            fresh[touching[t]] = 1;
    };

    bool restricted = false;
    bool moved = false;
    int32_t pass = 0;
    auto test = [&](int32_t i, int32_t j) {
        if (pass > 0 && !fresh[i] && !fresh[j])
            return;
        EdgePair e;
        if (!edges.pair(i, j, &e))
            return;
        const int32_t still = pass - 1;
        if (pass > 0 && movedIn[e.a0] < still && movedIn[e.a1] < still && movedIn[e.b0] < still &&
            movedIn[e.b1] < still)
            return;
        const EdgeShape& sa = shapes[i];
        const EdgeShape& sb = shapes[j];
        if (!yRangesMeet(sa.a.y, sa.b.y, sb.a.y, sb.b.y, 2.0 * d))
            return;
        // Each vertex against the other edge's line as it stands now: the
        // moves below change neither.
        const FarTest fa(sa, d), fb(sb, d);
        const bool near[4] = {fa.mayComeNear(sb.a), fa.mayComeNear(sb.b), fb.mayComeNear(sa.a),
                              fb.mayComeNear(sa.b)};
        if (!near[0] && !near[1] && !near[2] && !near[3])
            return;
        const Line2 la = Line2::fromPoints(vertices[e.a0], vertices[e.a1]);
        const Line2 lb = Line2::fromPoints(vertices[e.b0], vertices[e.b1]);
        auto separate = [&](int32_t v, const Line2& l) {
            const double t = l.parameterOf(vertices[v]);
            if (!(std::fabs(l.signedDistance(vertices[v])) < d && t >= 0.0 && t <= 1.0))
                return;
            const double r1 = seededRandom(0);
            const double r2 = seededRandom(0);
            const Vec2 step((r1 - 0.5) * 2.0 * d, (r2 - 0.5) * 2.0 * d);
            vertices[v] = vertices[v] + step;
            for (int32_t t = touchStart[v]; t < touchStart[v + 1]; ++t)
                reshape(touching[t]);
            wander[v] += std::max(std::fabs(step.x), std::fabs(step.y));
            mostWander = std::max(mostWander, wander[v]);
            if (movedIn[v] != pass) {
                movedNow.append(v);
                freshen(v);
            }
            movedIn[v] = pass;
            moved = true;
            if (carrying && mostWander > allowance) {
                // The allowance is spent: every partner of the dirty edges from here on.
                carrying = false;
                if (restricted)
                    for (int32_t e : dirtyEdges)
                        pushPartners(e);
            }
            if (restricted)
                markDirty(v);
        };
        if (near[0])
            separate(e.b0, la);
        if (near[1])
            separate(e.b1, la);
        if (near[2])
            separate(e.a0, lb);
        if (near[3])
            separate(e.a1, lb);
    };

    auto visitActive = [&](int32_t r, int32_t after) {
        visitActivePairs(active, places.order(), intervals, r, after, test);
    };
    // Every pair of the sweep in its order, each edge's partners taken from
    // the carried pairs while they hold; a later edge whose partners are
    // none of them fresh, and which is not fresh itself, is passed over.
    auto sweepCarried = [&]() {
        const GrowArray<int32_t>& order = places.order();
        bool all = false;
        active.count = 0;
        for (int32_t r = 0; r < order.count; ++r) {
            if (all) {
                visitActive(r, -1);
                continue;
            }
            const int32_t e = order[r];
            const double lo = intervals[e].lo;
            near.count = 0;
            bool any = fresh[e] != 0;
            carried.each(e, [&](int32_t k) {
                const int32_t place = places.rank(k);
                if (place >= 0 && place < r && !(intervals[k].hi < lo)) {
                    near.append(place);
                    any = any || fresh[k];
                }
            });
            if (!any)
                continue;
            // Nearly in order already: insertion moves only what is not.
            for (int32_t q = 1; q < near.count; ++q) {
                const int32_t v = near[q];
                int32_t m = q;
                for (; m > 0 && v < near[m - 1]; --m)
                    near[m] = near[m - 1];
                near[m] = v;
            }
            for (int32_t q = 0; q < near.count; ++q) {
                // A pair of two edges that are not fresh moves nothing.
                if (!fresh[e] && !fresh[order[near[q]]])
                    continue;
                test(order[near[q]], e);
                if (!carrying) {
                    // From here on every pair: the rest of r's, then all.
                    all = true;
                    for (int32_t k = 0; k < r; ++k)
                        if (!(intervals[order[k]].hi < lo))
                            active.append(k);
                    visitActive(r, near[q]);
                    break;
                }
            }
        }
    };

    for (pass = 0; pass < kMaxSeparationPasses; ++pass) {
        // Widened by the tolerance: a steep edge comes near another without
        // sharing any of its x-range.
        edgeIntervals(*this, intervals, d);
        moved = false;
        // In the first pass every edge is fresh.
        for (char& f : fresh)
            f = pass == 0;
        for (int32_t v : movedBefore)
            freshen(v);
        places.build(intervals, lastOrder);
        lastOrder.assign(places.order());
        // Few moves: their pairs alone; many: the whole sweep is cheaper.
        restricted = pass > 0 && int64_t(movedBefore.count) * 32 <= prec.count;
        // Finding the pairs anew costs about one sweep: not worth it for a few moves.
        if (!carrying && !restricted) {
            carried.build(*this, edges, intervals, places, d, allowance);
            for (double& w : wander)
                w = 0.0;
            mostWander = 0.0;
            carrying = true;
        }
        if (!restricted) {
            sweepCarried();
        } else {
            dirtyEdges.count = 0;
            dirty.setCount(prec.count);
            for (char& c : dirty)
                c = 0;
            begun = false;
            startPairs.clear();
            starting = true;
            for (int32_t v : movedBefore)
                markDirty(v);
            starting = false;
            std::sort(startPairs.begin(), startPairs.end());
            for (size_t next = 0;;) {
                Place p;
                if (next < startPairs.size() && (pending.empty() || startPairs[next] < pending.top())) {
                    p = startPairs[next++];
                } else if (!pending.empty()) {
                    p = pending.top();
                    pending.pop();
                } else {
                    break;
                }
                if (begun && p == current)
                    continue;
                begun = true;
                current = p;
                test(places.at(int32_t(uint32_t(p))), places.at(int32_t(p >> 32)));
            }
        }
        movedBefore.assign(movedNow);
        movedNow.count = 0;
        if (!moved)
            break;
    }
    return 0;
}

int PolyShape2::splitAtIntersections()
{
    GrowArray<Interval> intervals(0, 10);
    edgeIntervals(*this, intervals, 0.0);
    NearPairs pairs(*this, intervals, 0.002 + 1e-8 * (1.0 + largestY(*this, 0.0)));
    const int32_t entries = prec.count;
    GrowArray<int32_t> head(0, 10);
    GrowArray<CutRecord> pool(0, 1024);
    head.setCount(entries);
    for (int32_t e = 0; e < entries; ++e)
        head[e] = -1;
    pool.count = 0;
    // Each entry's cut records, newest first; put in order once all are made.
    auto insert = [&](int32_t e, double t, int32_t v) { head[e] = pool.append(CutRecord{t, v, head[e]}); };
    // Each edge's line, made once: the crossings only add vertices.
    GrowArray<Line2> lines(entries, 10);
    lines.setCount(entries);
    for (int32_t e = 0; e < entries; ++e) {
        const int32_t n = isLive(e) ? liveNext(e) : -1;
        if (n >= 0)
            lines[e] = Line2::fromPoints(vertexOf(e), vertexOf(n));
    }

    pairs.visit([&](int32_t i, int32_t j) {
        EdgePair e;
        if (!edgePair(*this, i, j, &e) || !yRangesMeet(*this, e, 0.001))
            return;
        const Line2& h = lines[i];
        const Line2& g = lines[j];
        double t;
        if (!h.segmentIntersect(g, &t))
            return;
        const Vec2 p = h.pointAt(t);
        const int32_t k = vertices.append(p);
        if (vertexNormals.count > 0) {
            vertexNormals.setCount(k + 1);
            const Vec2 n0 = e.a0 < k ? vertexNormals[e.a0] : Vec2::zero();
            const Vec2 n1 = e.a1 < k ? vertexNormals[e.a1] : Vec2::zero();
            vertexNormals[k] = n0 * (1.0 - t) + n1 * t;
        }
        insert(i, t, k);
        insert(j, g.parameterOf(p), k);
    });
    // Each list by parameter, an equal parameter after those made before it
    // (a record made earlier has a lower number in the pool).
    struct Cut {
        double t;
        int32_t record;
    };
    GrowArray<Cut> cuts(0, 10);
    for (int32_t e = 0; e < entries; ++e) {
        if (head[e] < 0)
            continue;
        cuts.count = 0;
        bool ordered = true;
        for (int32_t r = head[e]; r >= 0; r = pool[r].next) {
            cuts.append(Cut{pool[r].t, r});
            ordered = ordered && !std::isnan(pool[r].t);
        }
        if (ordered) {
            std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
                return a.t < b.t || (a.t == b.t && a.record < b.record);
            });
        } else {
            // A parameter that is not a number: each record in turn goes
            // before the first of those already placed that does not come
            // at or before it.
            std::reverse(cuts.begin(), cuts.end());
            for (int32_t k = 1; k < cuts.count; ++k) {
                const Cut c = cuts[k];
                int32_t at = 0;
                while (at < k && cuts[at].t <= c.t)
                    ++at;
                for (int32_t m = k; m > at; --m)
                    cuts[m] = cuts[m - 1];
                cuts[at] = c;
            }
        }
        int32_t cur = e;
        for (const Cut& c : cuts) {
            const int32_t added = appendEntry(pool[c.record].vertex, prec[cur].next);
            prec[cur].next = added;
            cur = added;
        }
    }
    return 0;
}

namespace {

// Orders the events by x, and at one x the midpoints after the other events.
// The events are first dealt into slots of equal width in x, as many as
// there are events (one pass to count, one to place), then each slot is
// sorted on its own: for spread-out events nearly linear in their number.
void sortEvents(Slice<WindingEvent>& events, Slice<WindingEvent>& spare, Slice<int32_t>& firsts)
{
    auto before = [](const WindingEvent& a, const WindingEvent& b) {
        if (a.x != b.x)
            return a.x < b.x;
        return (a.kind == 1) < (b.kind == 1);
    };
    const int32_t n = events.count;
    Range span;
    for (const WindingEvent& ev : events)
        span.include(ev.x);
    const double width = (span.max - span.min) / n;
    if (n < 64 || !(width > 0.0) || !std::isfinite(width)) {
        std::sort(events.begin(), events.end(), before);
        return;
    }
    // Monotone in x, so every slot's events precede the next slot's.
    auto slot = [&](double x) {
        const double b = (x - span.min) / width;
        return b < double(n - 1) ? int32_t(b) : n - 1;
    };
    firsts.setCount(n + 1);
    for (int32_t& f : firsts)
        f = 0;
    for (const WindingEvent& ev : events)
        ++firsts[slot(ev.x) + 1];
    for (int32_t k = 0; k < n; ++k)
        firsts[k + 1] += firsts[k];
    spare.setCount(n);
    for (const WindingEvent& ev : events)
        spare[firsts[slot(ev.x)]++] = ev;
    // firsts[k] now ends slot k.
    for (int32_t k = 0, from = 0; k < n; from = firsts[k++])
        if (firsts[k] - from > 1)
            std::sort(spare.begin() + from, spare.begin() + firsts[k], before);
    std::swap(events, spare);
}

// The directions of the active edge records above and below a point of the
// winding sweep. The records come in runs: the edges of a loop that follow
// one another the same way in x, each taking over at the x where the one
// before it ends, so that at most one record of a run is active at any x.
// A run joins the sweep once and leaves it once; in between it hands its
// line on from record to record. Each run gets a height band that holds
// every value slope * m + intercept any of its records can take over its
// x-range, rounding included. A run whose band lies clear of the point's
// height (by more than the tolerance under which two edges count as one
// line) is known to be above or below it without evaluating it: those below
// are summed in a Fenwick tree over the height buckets of the bands' upper
// ends, those above follow from the total. The rest, whose bands hold the
// point, are found through buckets of height and their active records
// evaluated as before, so every count is what a pass over all active records
// gives. The buckets come in levels, each of cells twice as tall as the
// level below; a run is filed at the lowest level where its band meets at
// most two cells, so a tall band is neither copied into many buckets nor met
// by every point of the sweep.
class SideCounter {
public:
    // Room for up to n runs, cut from the block.
    SideCounter(WorkingBlock& block, int32_t n)
        : bandOf_(block.take<Band>(n)), widths_(block.take<double>(n)), tree_(block.take<int32_t>(bucketRoom(n) + 1)),
          levelStart_(block.take<int32_t>(33)), heads_(block.take<int32_t>(2 * bucketRoom(n) + 33)),
          nodes_(block.take<Node>(2 * n))
    {
    }

    // The bytes the counter takes from a block for n runs (alignment included).
    static size_t bytesFor(int32_t n)
    {
        // Six arrays, each aligned to at most 8 bytes.
        return sizeof(Band) * size_t(n) + sizeof(double) * size_t(n) + sizeof(Node) * 2 * size_t(n) +
               sizeof(int32_t) * (3 * size_t(bucketRoom(n)) + 67) + 6 * 8;
    }

    // runOf: the run of each record; runs: how many.
    void reset(const Slice<EdgeRecord>& records, const Slice<int32_t>& runOf, int32_t runs)
    {
        records_ = &records;
        runOf_ = &runOf;
        bandOf_.setCount(runs);
        for (Band& b : bandOf_) {
            b.lo = HUGE_VAL;
            b.hi = -HUGE_VAL;
            b.active = 0;
            b.seen = -1;
            b.record = -1;
        }
        for (int32_t k = 0; k < records.count; ++k) {
            const EdgeRecord& r = records[k];
            Band& b = bandOf_[runOf[k]];
            b.direction = r.direction;
            const double ya = r.slope * r.minX + r.intercept, yb = r.slope * r.maxX + r.intercept;
            const double ax = std::fabs(r.minX) > std::fabs(r.maxX) ? std::fabs(r.minX) : std::fabs(r.maxX);
            const double err = 1e-15 * (std::fabs(r.slope) * ax + std::fabs(r.intercept)) + 1e-300;
            const double lo = (ya < yb ? ya : yb) - err, hi = (ya < yb ? yb : ya) + err;
            if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi)) {
                b.lo = -HUGE_VAL;
                b.hi = HUGE_VAL;
                continue;
            }
            b.lo = lo < b.lo ? lo : b.lo;
            b.hi = hi > b.hi ? hi : b.hi;
        }
        Range span;
        Slice<double>& widths = widths_;
        widths.count = 0;
        for (const Band& b : bandOf_) {
            if (!std::isfinite(b.lo) || !std::isfinite(b.hi))
                continue;
            span.include(b.lo);
            span.include(b.hi);
            widths.append(b.hi - b.lo);
        }

        // Buckets about as tall as a typical band, at most a few per run;
        // the bucket of each band's upper end.
        bands_.fit(span, widths, runs);
        for (Band& b : bandOf_)
            b.hiBucket = bands_.of(b.hi);
        tree_.setCount(bands_.count + 1);
        for (int32_t& t : tree_)
            t = 0;
        total_ = 0;
        levels_ = 1;
        while (((bands_.count - 1) >> (levels_ - 1)) > 0)
            ++levels_;
        levelStart_.setCount(levels_ + 1);
        levelStart_[0] = 0;
        for (int32_t l = 0; l < levels_; ++l)
            levelStart_[l + 1] = levelStart_[l] + ((bands_.count - 1) >> l) + 1;
        // One more list after the levels' cells: runs without a finite band.
        wide_ = levelStart_[levels_];
        heads_.setCount(wide_ + 1);
        for (int32_t& h : heads_)
            h = -1;
        nodes_.setCount(2 * runs);
        nodes_.count = 0;
        queries_ = 0;
    }

    // Record k's run joins the sweep with k's line.
    void add(int32_t k)
    {
        const int32_t run = (*runOf_)[k];
        Band& b = bandOf_[run];
        b.active = 1;
        hand(b, k);
        change(b, b.direction);
        if (!std::isfinite(b.lo) || !std::isfinite(b.hi)) {
            file(wide_, run);
            return;
        }
        const int32_t b0 = bands_.of(b.lo), b1 = b.hiBucket;
        int32_t l = 0;
        while ((b1 >> l) - (b0 >> l) > 1)
            ++l;
        for (int32_t c = b0 >> l; c <= b1 >> l; ++c)
            file(levelStart_[l] + c, run);
    }

    // Record k takes over from the one before it in its run.
    void handOn(int32_t k) { hand(bandOf_[(*runOf_)[k]], k); }

    // Starts fetching what add, handOn, remove or count will read of record
    // k's run: its band data first, and once that is at hand, the bucket
    // list where its band ends.
    void prefetch(int32_t k) const { __builtin_prefetch(&bandOf_[(*runOf_)[k]]); }
    void prefetchList(int32_t k) const { __builtin_prefetch(&heads_[bandOf_[(*runOf_)[k]].hiBucket]); }

    // Record k's run leaves the sweep.
    void remove(int32_t k)
    {
        Band& b = bandOf_[(*runOf_)[k]];
        b.active = 0;
        change(b, -b.direction);
    }

    // The sums of directions of the active records other than r strictly
    // inside their x-range at m, above and below height y0; records on r's
    // own line are left out.
    void count(int32_t r, double m, double y0, double tolerance, int32_t* above, int32_t* below)
    {
        const EdgeRecord& rec = (*records_)[r];
        double top = y0 + tolerance, bottom = y0 - tolerance;
        const bool banded = std::isfinite(top) && std::isfinite(bottom);
        // Below for certain: bands ending in a bucket under the bottom's, and
        // those met in the bottom's bucket that end under the bottom.
        const int32_t under = banded ? bands_.of(bottom) : 0;
        int32_t sureBelow = 0;
        for (int32_t i = under; i > 0; i -= i & -i)
            sureBelow += tree_[i];
        int32_t nearSum = 0, up = 0, down = 0;
        ++queries_;

        auto measure = [&](Band& b) {
            if (b.seen == queries_)
                return;
            b.seen = queries_;
            // Every outcome is worked out and the right ones added, without
            // a branch on heights, whose outcomes follow no pattern.
            const bool low = b.hi < bottom, high = b.lo > top;
            const bool inBand = !low & !high;
            const double ya = b.slope * m + b.intercept;
            const bool sameLine = (std::fabs(ya - y0) < tolerance) & (std::fabs(b.slope - rec.slope) < 0.001) &
                                  (std::fabs(b.intercept - rec.intercept) < 0.001);
            const bool counted = inBand & (b.record != r) & !sameLine;
            const bool higher = ya > y0;
            sureBelow += b.direction * int32_t(low & (b.hiBucket == under));
            nearSum += b.direction * int32_t(inBand);
            up += b.direction * int32_t(counted & higher);
            down += b.direction * int32_t(counted & !higher);
        };
        if (!banded) {
            // No height to compare bands with: every active run is measured.
            top = HUGE_VAL;
            bottom = -HUGE_VAL;
            for (Band& b : bandOf_)
                if (b.active)
                    measure(b);
            *below = down;
            *above = up;
            return;
        }
        auto visit = [&](int32_t list) {
            for (int32_t* link = &heads_[list]; *link >= 0;) {
                Node& node = nodes_[*link];
                Band& b = bandOf_[node.run];
                if (!b.active) {
                    *link = node.next;  // ended: dropped from the list
                    continue;
                }
                measure(b);
                link = &node.next;
            }
        };
        const int32_t b0 = bands_.of(bottom), b1 = bands_.of(top);
        for (int32_t l = 0; l < levels_; ++l)
            for (int32_t c = b0 >> l; c <= b1 >> l; ++c)
                visit(levelStart_[l] + c);
        visit(wide_);
        *below = sureBelow + down;
        *above = total_ - sureBelow - nearSum + up;
    }

private:
    // What the sweep reads of a run, kept together: its height band, the
    // line of its active record, the bucket of the band's upper end, its
    // direction, whether it is active, the last query that measured it and
    // its active record.
    struct Band {
        double lo, hi, slope, intercept;
        int32_t hiBucket, direction, active, seen, record;
    };
    // A filed run in a bucket's list, and the next node of that list.
    struct Node {
        int32_t run, next;
    };

    void hand(Band& b, int32_t k)
    {
        const EdgeRecord& r = (*records_)[k];
        b.slope = r.slope;
        b.intercept = r.intercept;
        b.record = k;
    }

    void file(int32_t list, int32_t run)
    {
        const int32_t node = nodes_.append(Node{run, heads_[list]});
        heads_[list] = node;
    }

    void change(const Band& b, int32_t d)
    {
        total_ += d;
        for (int32_t i = b.hiBucket + 1; i < tree_.count; i += i & -i)
            tree_[i] += d;
    }

    // The most buckets of n runs: at most four bands per run, and one.
    static int32_t bucketRoom(int32_t n) { return 4 * n + 1; }

    const Slice<EdgeRecord>* records_ = nullptr;
    const Slice<int32_t>* runOf_ = nullptr;
    Slice<Band> bandOf_;
    Slice<double> widths_;
    Slice<int32_t> tree_;
    int32_t total_ = 0, queries_ = 0;
    HeightBands bands_;
    // Per level, its first cell in heads_ (at most 32 levels and the end).
    Slice<int32_t> levelStart_;
    int32_t levels_ = 1;
    // The buckets' lists of filed runs, linked through their nodes: each
    // level has at most about half the cells of the one below.
    Slice<int32_t> heads_;
    Slice<Node> nodes_;
    int32_t wide_ = 0;  // the list of runs without a finite band
};

}  // namespace

int PolyShape2::classifyEdgesByWinding(GrowArray<int32_t>& classes)
{
    classes.setCount(prec.count);
    for (int32_t e = 0; e < prec.count; ++e)
        classes[e] = -999;
    // Room for every edge at once, in one block.
    const int32_t entries = prec.count;
    WorkingBlock block(sizeof(EdgeRecord) * size_t(entries) + 2 * sizeof(WindingEvent) * 3 * size_t(entries) +
                       sizeof(int32_t) * (7 * size_t(entries) + 1) + 8 * 8 + SideCounter::bytesFor(entries));
    Slice<EdgeRecord> records = block.take<EdgeRecord>(entries);
    Slice<WindingEvent> events = block.take<WindingEvent>(3 * entries);
    Slice<WindingEvent> spare = block.take<WindingEvent>(3 * entries);
    Slice<int32_t> firsts = block.take<int32_t>(3 * entries + 1);
    // Per entry its record in this pass (-1 for none); per record the next
    // record of its run in loop order (-1 at the run's end), and its run.
    Slice<int32_t> recordOf = block.take<int32_t>(entries);
    Slice<int32_t> runNext = block.take<int32_t>(entries);
    Slice<int32_t> runOf = block.take<int32_t>(entries);
    SideCounter sides(block, entries);
    recordOf.setCount(entries);

    for (int pass = 0; pass < 2; ++pass) {
        auto rotated = [pass](const Vec2& p) { return pass == 0 ? p : Vec2(-p.y, p.x); };
        records.count = 0;
        events.count = 0;
        for (int32_t e = 0; e < prec.count; ++e) {
            recordOf[e] = -1;
            if (!isLive(e))
                continue;
            const int32_t n = liveNext(e);
            if (n < 0)
                continue;
            const Vec2 p = rotated(vertexOf(e)), q = rotated(vertexOf(n));
            // Unclassed, an edge with an end that is not finite is dropped
            // with the rest of its loop, and cannot upset the others' counts.
            if (p.x == q.x || !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y)))
                continue;
            EdgeRecord r;
            r.minX = p.x < q.x ? p.x : q.x;
            r.maxX = p.x < q.x ? q.x : p.x;
            r.direction = p.x > q.x ? 1 : -1;
            r.slope = (q.y - p.y) / (q.x - p.x);
            r.intercept = p.y - p.x * r.slope;
            r.entry = e;
            recordOf[e] = records.append(r);
        }
        // Runs: a record goes on into its successor's when both go the same
        // way in x (the successor starts at the x where it ends). runOf
        // first marks the records that follow another.
        runNext.setCount(records.count);
        runOf.setCount(records.count);
        for (int32_t k = 0; k < records.count; ++k) {
            runNext[k] = -1;
            runOf[k] = -1;
        }
        for (int32_t k = 0; k < records.count; ++k) {
            const int32_t s = recordOf[liveNext(records[k].entry)];
            if (s >= 0 && s != k && runOf[s] < 0 && records[s].direction == records[k].direction) {
                runNext[k] = s;
                runOf[s] = 0;
            }
        }
        int32_t runs = 0;
        for (int32_t k = 0; k < records.count; ++k) {
            if (runOf[k] >= 0)
                continue;  // follows another
            // The chain from its first record in loop order, cut into runs of
            // at most kRunLength records. A run's first record in x is its
            // first in loop order going right (direction -1) and its last
            // going left. Each record takes over at its lower end; the run
            // ends at the upper end of its last record in x.
            const bool rightward = records[k].direction < 0;
            for (int32_t head = k; head >= 0; ++runs) {
                int32_t tail = head, length = 1;
                for (; runNext[tail] >= 0 && length < kRunLength; ++length)
                    tail = runNext[tail];
                const int32_t lowest = rightward ? head : tail, highest = rightward ? tail : head;
                for (int32_t j = head;; j = runNext[j]) {
                    runOf[j] = runs;
                    events.append(WindingEvent{records[j].minX, j, j == lowest ? 0 : 3});
                    if (j == tail)
                        break;
                }
                events.append(WindingEvent{records[highest].maxX, highest, 2});
                head = runNext[tail];
            }
        }
        for (int32_t k = 0; k < records.count; ++k) {
            const EdgeRecord& r = records[k];
            if (pass == 0 ? std::fabs(r.slope) <= 1.0 : classes[r.entry] == -999)
                events.append(WindingEvent{(r.minX + r.maxX) / 2.0, k, 1});
        }
        // At one x, runs start, hand on and end before the midpoints are
        // measured: the active records at a midpoint m are exactly those
        // with min x <= m < max x, whatever the order of the events at one x
        // otherwise (the counts are sums).
        sortEvents(events, spare, firsts);

        sides.reset(records, runOf, runs);
        for (int32_t i = 0; i < events.count; ++i) {
            const WindingEvent& ev = events[i];
            // The events meet the records in no order: what a later event
            // reads is fetched while this one is handled.
            if (i + 24 < events.count)
                __builtin_prefetch(&runOf[events[i + 24].record]);
            if (i + 16 < events.count) {
                sides.prefetch(events[i + 16].record);
                __builtin_prefetch(&records[events[i + 16].record]);
            }
            if (i + 8 < events.count)
                sides.prefetchList(events[i + 8].record);
            if (ev.kind == 0) {
                sides.add(ev.record);
            } else if (ev.kind == 3) {
                sides.handOn(ev.record);
            } else if (ev.kind == 2) {
                sides.remove(ev.record);
            } else {
                const EdgeRecord& r = records[ev.record];
                const double m = ev.x;
                const double y0 = r.slope * m + r.intercept;
                // Only edges on one line ignore each other: two that run a
                // hair apart (the sides of a sharp spike, which no
                // separation moves) bound a sliver between them.
                int32_t above = 0, below = 0;
                sides.count(ev.record, m, y0, kCoincident * (1.0 + std::fabs(y0)), &above, &below);
                int32_t cls;
                if (above == 0)
                    cls = r.direction < 0 ? -1 : 0;
                else if (below == 0)
                    cls = r.direction > 0 ? -1 : 0;
                else
                    cls = r.direction < 0 ? -below : above;
                classes[r.entry] = cls;
            }
        }
    }
    return 0;
}

int PolyShape2::removeCollinearVertices(double d)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < prec.count; ++i) {
            if (!isLive(i))
                continue;
            const int32_t j = liveNext(i);
            const int32_t k = j >= 0 ? liveNext(j) : -1;
            if (k < 0 || k == i || prec[k].next < 0)
                continue;
            const Line2 line = Line2::fromPoints(vertexOf(i), vertexOf(k));
            if (!(std::fabs(line.signedDistance(vertexOf(j))) < d))
                continue;
            const bool triangle = prec[k].next == i;
            prec[i].next = k;
            prec[j] = PrecEntry{-1, -1};
            if (triangle) {
                prec[i] = PrecEntry{-1, -1};
                prec[k] = PrecEntry{-1, -1};
            }
            changed = true;
        }
    }
    return 0;
}

int PolyShape2::compact()
{
    GrowArray<int32_t> entryMap(prec.count, 10), vertexMap(vertices.count, 10);
    entryMap.setCount(prec.count);
    vertexMap.setCount(vertices.count);
    for (int32_t v = 0; v < vertices.count; ++v)
        vertexMap[v] = -1;
    GrowArray<PrecEntry> newPrec(0, prec.step);
    GrowArray<Vec2> newVertices(0, vertices.step), newNormals(0, vertexNormals.step);
    const bool normals = vertexNormals.count == vertices.count && vertices.count > 0;
    for (int32_t i = 0; i < prec.count; ++i) {
        entryMap[i] = -1;
        if (!isLive(i) || prec[i].next < 0)
            continue;
        entryMap[i] = newPrec.append(prec[i]);
        const int32_t v = prec[i].vertexID;
        vertexMap[v] = newVertices.append(vertices[v]);
        if (normals)
            newNormals.append(vertexNormals[v]);
    }
    for (PrecEntry& e : newPrec) {
        e.vertexID = vertexMap[e.vertexID];
        e.next = isEntry(e.next) ? entryMap[e.next] : -1;
    }
    prec = std::move(newPrec);
    copies_.count = 0;
    skips_.count = 0;
    predecessors_.count = 0;
    forgetAllTwoCorners();
    vertices = std::move(newVertices);
    vertexNormals = std::move(newNormals);
    return 0;
}

namespace {

// A loop with a point that is not finite bounds nothing: it goes whole,
// before any step measures with it.
void dropLoopsWithNonFinitePoints(PolyShape2& s)
{
    GrowArray<char> doomed(s.prec.count, 20);
    doomed.setCount(s.prec.count);
    for (char& d : doomed)
        d = 0;
    bool any = false;
    for (int32_t e = 0; e < s.prec.count; ++e) {
        if (!s.isLive(e) || doomed[e])
            continue;
        const Vec2 p = s.vertexOf(e);
        if (std::isfinite(p.x) && std::isfinite(p.y))
            continue;
        any = true;
        for (int32_t cur = e, steps = 0; cur >= 0 && !doomed[cur] && steps < s.prec.count; ++steps) {
            doomed[cur] = 1;
            cur = s.liveNext(cur);
        }
    }
    if (!any)
        return;
    for (int32_t e = 0; e < s.prec.count; ++e)
        if (doomed[e])
            s.prec[e] = PrecEntry{-1, -1};
}

}  // namespace

int PolyShape2::mergeSharedVertices()
{
    dropLoopsWithNonFinitePoints(*this);
    separateNearContacts(0.001);
    splitAtIntersections();
    GrowArray<int32_t> classes(0, 20);
    classifyEdgesByWinding(classes);
    for (int32_t e = 0; e < prec.count; ++e)
        if (classes[e] != 0)
            prec[e].next = -1;

    // Reconnection at shared vertices, entries grouped by vertex number.
    GrowArray<int32_t> start(vertices.count + 1, 10), order(prec.count, 10);
    start.setCount(vertices.count + 1);
    for (int32_t v = 0; v <= vertices.count; ++v)
        start[v] = 0;
    for (int32_t e = 0; e < prec.count; ++e)
        if (isLive(e))
            ++start[prec[e].vertexID + 1];
    for (int32_t v = 0; v < vertices.count; ++v)
        start[v + 1] += start[v];
    order.setCount(start[vertices.count]);
    for (int32_t e = 0; e < prec.count; ++e)
        if (isLive(e))
            order[start[prec[e].vertexID]++] = e;
    for (int32_t k = 1; k < order.count; ++k) {
        PrecEntry& a = prec[order[k - 1]];
        PrecEntry& b = prec[order[k]];
        if (a.vertexID != b.vertexID)
            continue;
        const bool aHas = a.next >= 0, bHas = b.next >= 0;
        if (!aHas && bHas) {
            a.next = b.next;
            b.next = -1;
        } else if (aHas && !bHas) {
            b.next = a.next;
            a.next = -1;
        } else if (aHas && bHas) {
            engineDiagnostic("vertex %d shared without merge.", a.vertexID);
            engineDiagnostic("  prec[%d].vertexID = %d, .next = %d", order[k - 1], a.vertexID, a.next);
            engineDiagnostic("  prec[%d].vertexID = %d, .next = %d", order[k], b.vertexID, b.next);
        }
    }
    for (int32_t e = 0; e < prec.count; ++e)
        if (prec[e].next < 0)
            prec[e].vertexID = -1;
    removeCollinearVertices(0.001);
    compact();
    return 0;
}
