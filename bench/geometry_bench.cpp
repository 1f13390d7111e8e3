// Smoothing a grid of quads and turning it into display arrays: the warp
// engine's per-frame path, timed in its steady state (blocks already had).
// Arguments: quads per side, and the grid's width in units, where 0 means
// pixel-sized quads (one unit each) and 1 a grid one unit wide.
// Counters: quads per second, and the vertex hash's mean entries compared per
// lookup and longest chain.

#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"

#include <benchmark/benchmark.h>

namespace {

void makeGrid(PolyMesh& mesh, int n, double size)
{
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = size * i / n, y = size * j / n;
            mesh.addVertex(Vec3(x, y, 0.05 * size * ((i * 7 + j * 3) % 5) / n));
            mesh.addTexCoord(Vec3(double(i) / n, double(j) / n, 0));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int32_t a = j * (n + 1) + i;
            const int32_t corners[4] = {a, a + 1, a + n + 2, a + n + 1};
            mesh.addPolygon(0, 0, 4, corners, 4, corners, 0, nullptr);
        }
}

void reportHash(benchmark::State& state, int n)
{
    VertexHashStats stats = MeshDisplayArrays::vertexHashStats();
    state.counters["quads"] = benchmark::Counter(double(n) * n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["probes_per_lookup"] = stats.lookups ? double(stats.probes) / double(stats.lookups) : 0.0;
    state.counters["longest_chain"] = stats.longestChain;
}

double gridSize(const benchmark::State& state)
{
    return state.range(1) ? double(state.range(1)) : double(state.range(0));
}

// Times one frame's work on a smoothed grid in its steady state, as on every
// frame after the first: one untimed frame first, so blocks are already had.
template <class Frame>
void timeFrames(benchmark::State& state, double size, Frame frame)
{
    const int n = static_cast<int>(state.range(0));
    PolyMesh mesh;
    makeGrid(mesh, n, size);
    mesh.smoothNormals(30, false);
    MeshDisplayArrays arrays;
    frame(mesh, arrays);
    for (auto _ : state) {
        frame(mesh, arrays);
        benchmark::DoNotOptimize(arrays.vertices.data);
    }
    reportHash(state, n);
}

const Matrix4 kIdentity = Matrix4::identity();

void smoothAndBuild(benchmark::State& state)
{
    timeFrames(state, gridSize(state), [](PolyMesh& mesh, MeshDisplayArrays& arrays) {
        mesh.smoothNormals(30, false);
        arrays.build(mesh, nullptr, nullptr, kIdentity);
    });
}

void smoothOnly(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PolyMesh mesh;
    makeGrid(mesh, n, n);
    mesh.smoothNormals(30, false);
    for (auto _ : state) {
        mesh.smoothNormals(30, false);
        benchmark::DoNotOptimize(mesh.normals().data);
    }
    state.counters["quads"] = benchmark::Counter(double(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}

void buildOnly(benchmark::State& state)
{
    timeFrames(state, gridSize(state), [](PolyMesh& mesh, MeshDisplayArrays& arrays) {
        arrays.build(mesh, nullptr, nullptr, kIdentity);
    });
}

void dicedBuild(benchmark::State& state)
{
    timeFrames(state, double(state.range(0)), [](PolyMesh& mesh, MeshDisplayArrays& arrays) {
        arrays.buildDiced(mesh, 4, 4, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
    });
}

}  // namespace

BENCHMARK(smoothAndBuild)
    ->Args({100, 0})
    ->Args({300, 0})
    ->Args({600, 0})
    ->Args({1000, 0})
    ->Args({300, 1})
    ->Args({1000, 1})
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(smoothOnly)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(buildOnly)->Args({300, 0})->Args({1000, 0})->Args({300, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(dicedBuild)->Arg(300)->Unit(benchmark::kMillisecond);
