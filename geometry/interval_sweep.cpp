/*
 * Sweeps the intervals by lower end and pairs each with the earlier ones that still reach it.
 * nextOverlap hands out one pair per call; cursor_, read_ and write_ keep the place in between,
 * and reset rewinds them without sorting again.
 */
#include "geometry/interval_sweep.h"

#include <algorithm>

IntervalSweep::IntervalSweep(const GrowArray<Interval>& intervals) : intervals_(intervals)
{
    order_.setCapacity(intervals.count);
    for (int32_t i = 0; i < intervals.count; ++i)
        if (!intervals[i].isEmpty())
            order_.append(i);
    // Ties keep index order, so one input always gives the same pairs.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int32_t a, int32_t b) { return intervals_[a].lo < intervals_[b].lo; });
    reset();
}

void IntervalSweep::reset()
{
    active_.count = 0;
    cursor_ = 0;
    read_ = 0;
    write_ = 0;
}

int IntervalSweep::nextOverlap(int32_t* a, int32_t* b)
{
    while (cursor_ < order_.count) {
        int32_t cur = order_[cursor_];
        double lo = intervals_[cur].lo;
        while (read_ < active_.count) {
            int32_t act = active_[read_++];
            if (intervals_[act].hi < lo)
                continue;  // passed: later intervals start no lower
            // Kept entries are packed to the front as the list is read. The return below leaves
            // this pass half done, and the next call resumes it at read_.
            active_[write_++] = act;
            *a = act;
            *b = cur;
            return 1;
        }
        active_.count = write_;
        active_.append(cur);
        read_ = 0;
        write_ = 0;
        ++cursor_;
    }
    return 0;
}
