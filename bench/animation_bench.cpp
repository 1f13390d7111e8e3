// Path actions: one evaluation for one element at one moment, per action,
// without per-element state (as a pose asks) and with it (as a transition
// asks, over the landing quarter too). The counter allocs_per_call counts
// the heap blocks an evaluation takes (it must be 0). The random actions
// are also timed against their peer, the seededRandom calls they make
// (the seeding call and the draws), in this binary: vs_draws is our time
// over the draws' time and should stay at most 1.5.

#include "animation/anim_element_cache.h"
#include "animation/anim_path.h"
#include "animation/anim_path_action.h"
#include "animation/anim_smoothing.h"
#include "animation/anim_track.h"
#include "animation/anim_transition.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "objects/object_p.h"
#include "foundation/system_utils.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

// The benchmark's loop over call(i), i counting up from 0, with the heap
// blocks it takes counted into allocs_per_call.
template <class Call>
void countedLoop(benchmark::State& state, Call call)
{
    int64_t i = 0, calls = 0;
#ifdef LUMO_COUNTS_MALLOC
    gAllocations = 0;
#endif
    gCounting = true;
    for (auto _ : state) {
        call(i++);
        ++calls;
    }
    gCounting = false;
    state.counters["allocs_per_call"] = gAllocations < 0 ? -1.0 : double(gAllocations) / double(calls);
}

// Thread CPU seconds per call of call(r), r from 0 to reps - 1.
template <class Call>
double secondsPerCall(int reps, Call call)
{
    const double t0 = threadSeconds();
    for (int r = 0; r < reps; ++r)
        call(r);
    return (threadSeconds() - t0) / reps;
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
    countedLoop(state, [&](int64_t i) { benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(i, withState))); });

    if (int n = randomCalls(type)) {
        const int reps = 200000;
        const double draws = secondsPerCall(reps, [n](int r) {
            benchmark::DoNotOptimize(seededRandom(17 + r % 50));
            for (int k = 1; k < n; ++k)
                benchmark::DoNotOptimize(seededRandom(0));
        });
        const double ours = secondsPerCall(
            reps, [&](int r) { benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(r, withState))); });
        state.counters["vs_draws"] = ours / draws;
    }
}

void argumentsOf(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(sizeof kActions / sizeof kActions[0]); ++k)
        for (int withState : {0, 1})
            b->Args({k, withState});
}

// ---- transition paths and the motion-path sampler ----
//
// path_evaluate: one AnimPath::evaluate with tangent and normal on a bowed,
// twisted path spread over 50 elements; its peer is the curve evaluation
// it starts from (vs_curve). bezier_point: one ElementMotionPath curve
// point with its frame. sample: one table lookup at an even spread of
// fractions on tables of 30 and 3,000 entries (a linear scan), against the
// direct curve point (vs_bezier_point). track_io: a track of 1,000 elements
// (pose, transition, pose) read from and written to a file, in ms.

void pathEvaluate(benchmark::State& state)
{
    AnimPath path;
    path.setValues(60.0f, -40.0f, kSpreadEven, 20.0f, 0.0f, 300.0f, kSpreadEven, 10.0f, 5.0f, 20.0f, 0.0f, 90.0f);
    path.prepare(7, 50);
    Vec3 tangent, normal;
    auto point = [&](int64_t i) {
        const float t = float(i % 101) / 100.0f;
        benchmark::DoNotOptimize(path.evaluate(t, 7, 50, &tangent, &normal, false, 1.0, false, 1.0));
    };
    countedLoop(state, point);
    const double curve = secondsPerCall(200000, [&](int r) {
        Vec2 left;
        benchmark::DoNotOptimize(path.curve().evaluate(float(r % 101) / 100.0f, &left));
    });
    state.counters["vs_curve"] = secondsPerCall(200000, point) / curve;
}

ElementMotionPath benchMotionPath()
{
    ElementMotionPath path;
    path.setControlPoint(0, Vec3(0, 0, 0));
    path.setControlPoint(1, Vec3(40, 120, 10));
    path.setControlPoint(2, Vec3(160, 90, -30));
    path.setControlPoint(3, Vec3(200, 0, 0));
    return path;
}

void bezierPoint(benchmark::State& state)
{
    ElementMotionPath path = benchMotionPath();
    Vec3 tangent, normal;
    path.bezierPoint(0.5, &tangent, &normal);  // the scratch array is made once
    countedLoop(state, [&](int64_t i) {
        benchmark::DoNotOptimize(path.bezierPoint(double(i % 101) / 100.0, &tangent, &normal));
    });
}

void sample(benchmark::State& state)
{
    ElementMotionPath path = benchMotionPath();
    path.buildTable(int32_t(state.range(0)) - 1);
    Vec3 tangent, normal;
    auto lookup = [&](int64_t i) { benchmark::DoNotOptimize(path.sample(double(i % 101) / 100.0, &tangent, &normal)); };
    countedLoop(state, lookup);
    const double direct = secondsPerCall(20000, [&](int r) {
        benchmark::DoNotOptimize(path.bezierPoint(double(r % 101) / 100.0, &tangent, &normal));
    });
    state.counters["vs_bezier_point"] = secondsPerCall(20000, lookup) / direct;
}

// Object i of the 1,000 a track moves.
ObjectP* item(SceneX& scene, int32_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Item%d", i);
    return new ObjectP(&scene, name);
}

// A scene of 1,000 objects and a track that moves them all.
struct BigTrack {
    SceneX scene;
    AnimTrack* track = new AnimTrack(&scene, "Crowd", 0);
    BigTrack()
    {
        track->addPose();
        track->addTransition();
        track->addPose();
        for (int32_t i = 0; i < 1000; ++i) {
            ObjectP* object = item(scene, i);
            for (AnimTrackSegment* segment : track->segments())
                segment->addElementCache()->setObject(object);
            auto* transition = static_cast<AnimTransition*>(track->segments()[1]);
            transition->launchOrder.append(999 - i);
        }
    }
};

const char kTrackFile[] = "/tmp/lumo_track_bench.txt";

void writeTrackFile(AnimTrack& track)
{
    BinaryFile file(kTrackFile);
    file.openWrite();
    FileStream stream(nullptr, false);
    stream.popObject();
    stream.setOutput(&file);
    track.writeObject(stream);
    file.close();
}

void trackWrite(benchmark::State& state)
{
    BigTrack big;
    for (auto _ : state)
        writeTrackFile(*big.track);
}

void trackRead(benchmark::State& state)
{
    BigTrack big;
    writeTrackFile(*big.track);
    SceneX target;  // the same objects, no track
    for (int32_t i = 0; i < 1000; ++i)
        item(target, i);
    for (auto _ : state) {
        BinaryFile file(kTrackFile);
        file.openRead();
        FileStream stream(&target, false);
        stream.setInput(&file);
        stream.pushObject(&target);
        // The scene's begin line makes the track; its end pops it.
        while (stream.processNextCommand() == 0 && stream.depth() > 2) {
        }
        state.PauseTiming();
        if (target.animTrackCount() != 1 || static_cast<AnimTrack*>(target.animTrack(0))->segments().count != 3)
            state.SkipWithError("the track did not read");
        target.destroyChild(target.animTrack(0));
        state.ResumeTiming();
    }
    std::remove(kTrackFile);
}

}  // namespace

BENCHMARK(evaluate)->Apply(argumentsOf);
BENCHMARK(pathEvaluate);
BENCHMARK(bezierPoint);
BENCHMARK(sample)->Arg(30)->Arg(3000);
BENCHMARK(trackWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(trackRead)->Unit(benchmark::kMillisecond);
