#pragma once
// Interval and IntervalSweep: finds every pair of closed 1D intervals that
// share at least one point, sweeping the intervals in order of their lower
// ends. Each overlapping pair is reported once, the interval earlier in the
// order first; empty intervals (and intervals with a NaN end) take no part.

#include <cstdint>

#include "foundation/grow_array.h"

struct Interval {
    double lo = 1e20;
    double hi = -1e20;

    Interval() = default;
    Interval(double lo_, double hi_) : lo(lo_), hi(hi_) {}
    bool isEmpty() const { return !(lo <= hi); }
};

class IntervalSweep {
public:
    // The list is the caller's and must outlive the sweep.
    explicit IntervalSweep(const GrowArray<Interval>& intervals);

    // 1 with the next overlapping pair (a earlier in the order), 0 when done.
    int nextOverlap(int32_t* a, int32_t* b);
    void reset();

    const GrowArray<int32_t>& order() const { return order_; }

private:
    const GrowArray<Interval>& intervals_;
    GrowArray<int32_t> order_{0, 10};   // interval indices by lower end ascending
    GrowArray<int32_t> active_{0, 10};  // started intervals not yet known to be passed
    int32_t cursor_ = 0;
    // While one interval is swept: active_[0 .. write_) are kept, from read_ on
    // not yet examined; passed intervals between them are dropped.
    int32_t read_ = 0;
    int32_t write_ = 0;
};
