#pragma once
// Growth benchmarks: the same work at two sizes a factor 4 apart, timed in
// this thread's CPU seconds (fair on a busy machine), with the ratio of the
// two times as a counter. Work that grows with n log n stays under 5; work
// that scans a list per item of it grows with the square, 16.
//
// Each size's run also says whether its per-item answers are the known ones;
// a wrong answer fails the benchmark, so a faster path can never pass by
// computing something else.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>

#include "tests/support/fnv_digest.h"

namespace growth {

inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What one run at a size reports: its timed seconds and whether every
// per-item answer matched.
struct Run {
    double seconds = 0.0;
    bool answersMatch = true;
    std::string problem;  // the first mismatch, for the report
};

// Times run(n) and run(large) (the least of `repeats` runs each) on every
// iteration; counters small_ms, large_ms and the ratio large / small. The
// large size is 4n unless the work grows otherwise with the size (a curve
// whose every sample depends on every control point: twice the points).
template <class RunAt>
void compareSizes(benchmark::State& state, int64_t n, RunAt runAt, int repeats = 3, int64_t largeSize = 0)
{
    const int64_t sizes[2] = {n, largeSize > 0 ? largeSize : 4 * n};
    double small = 0.0, large = 0.0;
    for (auto _ : state) {
        double best[2] = {1e30, 1e30};
        for (int size = 0; size < 2; ++size)
            for (int r = 0; r < repeats; ++r) {
                Run run = runAt(sizes[size]);
                if (!run.answersMatch) {
                    state.SkipWithError(
                        ("per-item answers differ at size " + std::to_string(sizes[size]) + ": " + run.problem)
                            .c_str());
                    return;
                }
                best[size] = std::min(best[size], run.seconds);
            }
        small = best[0];
        large = best[1];
        state.SetIterationTime(small + large);
    }
    state.counters["n"] = double(n);
    state.counters["large_n"] = double(sizes[1]);
    state.counters["small_ms"] = small * 1e3;
    state.counters["large_ms"] = large * 1e3;
    state.counters["ratio_4x (at most 5)"] = small > 0.0 ? large / small : 0.0;
}

using Digest = FnvDigest;

// Sets run's answer from the digest recorded for size n before the change:
// {size, digest} pairs.
inline void checkRecorded(Run& run, int64_t n, const Digest& digest,
                          std::initializer_list<std::pair<int64_t, uint64_t>> recorded)
{
    run.answersMatch = false;
    for (const auto& r : recorded)
        if (r.first == n)
            run.answersMatch = r.second == digest.value();
    run.problem = "digest " + digest.hex();
}

// Standard output goes to /dev/null while one lives: the kernels' and
// readers' diagnostic lines stay out of the benchmark's report.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

// Runs timed(), returning its thread CPU seconds.
template <class Work>
double timed(Work work)
{
    const double t0 = threadSeconds();
    work();
    return threadSeconds() - t0;
}

}  // namespace growth
