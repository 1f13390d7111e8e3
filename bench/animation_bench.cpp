// Path actions: one evaluation for one element at one moment, per action,
// without per-element state (as a pose asks) and with it (as a transition
// asks, over the landing quarter too). The counter allocs_per_call counts
// the heap blocks an evaluation takes (it must be 0). The random actions
// are also timed against their peer, the seededRandom calls they make
// (the seeding call and the draws), in this binary: vs_draws is our time
// over the draws' time and should stay at most 1.5.

#include "animation/anim_path_action.h"
#include "foundation/system_utils.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

namespace {
bool gCounting = false;
int64_t gAllocations = -1;  // stays -1 where blocks cannot be counted
}  // namespace

// Every block the process takes while counting is on goes through here
// (not under a sanitizer, which has its own malloc).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_NO_MALLOC_COUNT 1
#endif
#endif
#if !defined(LUMO_NO_MALLOC_COUNT) && !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    if (gCounting)
        ++gAllocations;
    return __libc_malloc(size);
}
#define LUMO_COUNTS_MALLOC 1
#endif

namespace {

const int32_t kActions[] = {
    AnimPathAction::Pitch,          AnimPathAction::FreeTumble,           AnimPathAction::Follow3D,
    AnimPathAction::Follow3DTwirl,  AnimPathAction::FaceCamera,           AnimPathAction::PathWander,
    AnimPathAction::PathFreeWander, AnimPathAction::PathFreeWanderTumble, AnimPathAction::PathFreeWanderTumble2,
    AnimPathAction::PoseTitleRollUp, AnimPathAction::PoseWander,          AnimPathAction::PoseFreeWanderTumble2,
};

// The seededRandom calls an action makes: the seeding call and its draws.
int randomCalls(int32_t type)
{
    switch (type) {
    case AnimPathAction::FreeTumble:
    case AnimPathAction::PathFreeWander:
        return 4;
    case AnimPathAction::PathFreeWanderTumble:
        return 7;
    case AnimPathAction::PathFreeWanderTumble2:
    case AnimPathAction::PoseFreeWanderTumble2:
        return 10;
    default:
        return 0;
    }
}

// Seconds of this thread's CPU time: the ratio stays fair on a busy machine.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Setup {
    SceneX scene;
    AnimPathAction action;
    TransformValue T{"trs", "xyz"}, S{"trs", "xyz"}, E{"trs", "xyz"};
    Vec3 held{0, 0, 0}, follow{0, 0, 0}, landing{0, 0, 0};
    uint8_t landed = 0;

    explicit Setup(int32_t type)
    {
        CameraX* camera = new CameraX(&scene, "cam");
        camera->localTransform().setTranslate(Vec3(0, 50, 300));
        action.actionType = type;
        action.amount1 = 90;
        action.amount2 = 20;
        action.amount3 = 5;
        action.amount4 = 5;
        action.randomSeed = 17;
        T.setTranslate(Vec3(10, 0, 0));
        S.setRotate(Vec3(10, 20, 30));
        E.setRotate(Vec3(350, 0, 40));
    }

    AnimActionArgs args(int64_t i, bool withState)
    {
        AnimActionArgs a;
        a.scene = &scene;
        a.travel = double(i % 100 + 1) / 100.0;
        a.time = a.travel;
        a.element = int32_t(i % 50);
        a.start = &S;
        a.end = &E;
        a.d1 = Vec3(1, 0, 0);
        a.d2 = Vec3(0, 1, 0);
        if (withState) {
            a.held = &held;
            a.follow = &follow;
            a.landing = &landing;
            a.landed = &landed;
        }
        return a;
    }
};

void evaluate(benchmark::State& state)
{
    const int32_t type = kActions[state.range(0)];
    const bool withState = state.range(1) != 0;
    Setup s(type);
    state.SetLabel(std::string(AnimPathAction::actionWord(type)) + (withState ? " with state" : ""));
    int64_t i = 0, calls = 0;
#ifdef LUMO_COUNTS_MALLOC
    gAllocations = 0;
#endif
    gCounting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(i++, withState)));
        ++calls;
    }
    gCounting = false;
    state.counters["allocs_per_call"] = gAllocations < 0 ? -1.0 : double(gAllocations) / double(calls);

    if (int n = randomCalls(type)) {
        const int reps = 200000;
        double t0 = threadSeconds();
        for (int r = 0; r < reps; ++r) {
            benchmark::DoNotOptimize(seededRandom(17 + r % 50));
            for (int k = 1; k < n; ++k)
                benchmark::DoNotOptimize(seededRandom(0));
        }
        double draws = (threadSeconds() - t0) / reps;
        t0 = threadSeconds();
        for (int r = 0; r < reps; ++r)
            benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(r, withState)));
        double ours = (threadSeconds() - t0) / reps;
        state.counters["vs_draws"] = ours / draws;
    }
}

void argumentsOf(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(sizeof kActions / sizeof kActions[0]); ++k)
        for (int withState : {0, 1})
            b->Args({k, withState});
}

}  // namespace

BENCHMARK(evaluate)->Apply(argumentsOf);
