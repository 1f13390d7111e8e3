// The warp deformers on a grid of 1000 x 1000 vertices, one thread, local and
// global: one warp slot as the scene builder runs it (an empty matrix cache
// whose block is kept, the slot applied), and the builder's three slots
// stacked. The builder's copy of the reference vertices into the warped grid
// comes before the slots and is not timed. Then the scene builder itself: a
// steady frame at grid details 6 and 7, and a first frame with its bake.
// Counters: nanoseconds per vertex, and that time as a fraction of the budget
// of its kind (at most 1 is within it).

#include <benchmark/benchmark.h>

#include "render/media/media_library.h"
#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "tests/warp/warp_grid.h"
#include "warp/warp_scene.h"

namespace {

const int kCells = 999;  // 1000 x 1000 vertices

struct Case {
    int32_t style;
    double smoothing;
    double budget;  // nanoseconds per vertex
};

// Waves 30 ns; bend, fold and twist 60; spherify 120; what reads the response curve 150.
const Case kCases[] = {
    {kLinearWave, 0.2, 30},   {kRadialWave, 0.2, 30}, {kBendFromCenter, 0, 60}, {kFoldFromCenter, 0, 60},
    {kTwistFromCenter, 0, 60}, {kSpherify, 0, 120},    {kBulge, 0.3, 150},      {kHump, 0.3, 150},
    {kFlatten, 0.3, 150},     {kTaper, 0.3, 150},     {kTwistFromCenter, 0.5, 150},
};

WarpUnit benchUnit(int32_t mode)
{
    WarpUnit u;
    u.GlobLoc = mode;
    u.SizeLeft = u.SizeRight = 500;
    u.SizeTop = u.SizeBottom = 500;
    for (WarpInstance& w : u.warps)
        w.Style = kStyleNone;
    return u;
}

void copyReference(WarpGrid& grid)
{
    for (int32_t i = 0; i < grid.count(); ++i)
        grid.warped.setVertex(i, grid.reference.vertices()[i]);
}

void report(benchmark::State& state, double vertices, double budget)
{
    state.counters["ns_per_vertex"] =
        benchmark::Counter(vertices * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["of_budget"] = benchmark::Counter(vertices * 1e-9 * budget,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void oneSlot(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    WarpUnit u = benchUnit(static_cast<int32_t>(state.range(1)));
    WarpInstance& w = u.warps[0];
    w.Style = c.style;
    w.Axis = kAxisY;
    w.Amount = 60;
    w.Limits = 300;
    w.Smoothing = c.smoothing;
    w.WaveLength = 200;
    WarpGrid grid(u, kCells, kCells);
    GrowArray<Matrix4> cache;  // kept between builds, as the builder may keep it
    state.SetLabel(std::string(warpStyleName(c.style)) + (c.smoothing > 0 ? " smoothed" : "") +
                   (state.range(1) == kGlobal ? " global" : " local"));
    for (auto _ : state) {
        state.PauseTiming();
        copyReference(grid);
        cache.count = 0;
        state.ResumeTiming();
        applyWarpInstance(u, w, grid.warped, grid.reference, cache, false);
        benchmark::DoNotOptimize(grid.warped.vertices().data);
    }
    report(state, grid.count(), c.budget);
}

// The builder's three slots: Bend 50 about Y, a linear wave of 30 over 200,
// a twist of 30, each within the limits.
void stackWarps(WarpUnit& u, double limits)
{
    u.warps[0].Style = kBendFromCenter;
    u.warps[0].Axis = kAxisY;
    u.warps[0].Amount = 50;
    u.warps[1].Style = kLinearWave;
    u.warps[1].Amount = 30;
    u.warps[1].WaveLength = 200;
    u.warps[2].Style = kTwistFromCenter;
    u.warps[2].Amount = 30;
    for (WarpInstance& w : u.warps)
        w.Limits = limits;
}

void stackedSlots(benchmark::State& state)
{
    WarpUnit u = benchUnit(static_cast<int32_t>(state.range(0)));
    stackWarps(u, 300);
    WarpGrid grid(u, kCells, kCells);
    state.SetLabel(state.range(0) == kGlobal ? "global" : "local");
    GrowArray<Matrix4> cache;
    for (auto _ : state) {
        state.PauseTiming();
        copyReference(grid);
        cache.count = 0;
        state.ResumeTiming();
        for (WarpInstance& w : u.warps)
            applyWarpInstance(u, w, grid.warped, grid.reference, cache, false);
        benchmark::DoNotOptimize(grid.warped.vertices().data);
    }
    report(state, grid.count(), 150);
}

// A 1920 x 1080 plane at draft quality under Bend 50 about Y, LinearWave 30
// over 200 and Twist 30.
WarpUnit sceneUnit(int32_t detail)
{
    WarpUnit u = benchUnit(kLocal);
    u.SizeLeft = u.SizeRight = 960;
    u.SizeTop = u.SizeBottom = 540;
    u.TransScale = Vec3(1, 1, 1);
    u.DraftGeometryDivisions = detail;
    stackWarps(u, 600);
    return u;
}

// A frame after the first: grids kept, textures baked, the vertices copied,
// warped and smoothed again. Budget 250 ns per plane vertex.
void steadyBuild(benchmark::State& state)
{
    const WarpUnit settings = sceneUnit(static_cast<int32_t>(state.range(0)));
    WarpUnit u(settings);
    SceneX scene;
    buildWarpScene(u, true, 1, &scene);
    const double vertices = scene.findObject("Wobbet") ? static_cast<ObjectP*>(scene.findObject("Wobbet"))->mesh(0)->vertexCount() : 0;
    state.SetLabel(std::to_string(static_cast<int>(vertices)) + " vertices");
    for (auto _ : state) {
        // The front end refills the warps every frame (a build moves their centres).
        for (int i = 0; i < 3; ++i)
            u.warps[i] = settings.warps[i];
        buildWarpScene(u, true, 1, &scene);
    }
    report(state, vertices, 250);
    MediaLibrary::clearHostMaps();
}

// The first frame: the grids made and the 960 x 540 draft texture baked.
void firstBuild(benchmark::State& state)
{
    for (auto _ : state) {
        WarpUnit u = sceneUnit(6);
        SceneX scene;
        buildWarpScene(u, true, 1, &scene);
        MediaLibrary::clearHostMaps();
    }
}

}  // namespace

BENCHMARK(steadyBuild)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(firstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(oneSlot)
    ->ArgsProduct({benchmark::CreateDenseRange(0, sizeof kCases / sizeof kCases[0] - 1, 1), {kLocal, kGlobal}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stackedSlots)->Arg(kLocal)->Arg(kGlobal)->Unit(benchmark::kMillisecond);
