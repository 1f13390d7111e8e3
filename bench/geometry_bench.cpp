// Smoothing a grid of quads and turning it into display arrays: the warp
// engine's per-frame path, timed in its steady state (blocks already had).
// Arguments: quads per side, and the grid's width in units, where 0 means
// pixel-sized quads (one unit each) and 1 a grid one unit wide.
// Counters: quads per second, and the vertex hash's mean entries compared per
// lookup and longest chain. Growth: the smoothing groups and normals of a fan
// of 8,000 and of 32,000 triangles round one vertex.

#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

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

// ---- Smoothing at a fan's tip ----
// n triangles round one tip, in four quarters: the first and third lie flat
// (one normal), the second and fourth are cones of different slopes (a
// normal of their own for each triangle). The smoothing groups at 1 degree
// are therefore known: 0 for the flat quarters, the first triangle of each
// cone quarter for its own. The normals must be those of the walk that
// compares each corner with every later one.

namespace {

void makeFan(PolyMesh& mesh, int n)
{
    mesh.addVertex(Vec3(0, 0, 0));
    const double drop[4] = {0.0, 1.0, 0.0, 2.5};
    for (int q = 0; q < 4; ++q) {
        const int from = q * n / 4, to = (q + 1) * n / 4;
        const int32_t base = mesh.vertexCount();
        for (int k = from; k <= to; ++k) {
            const double a = 2.0 * M_PI * k / n;
            mesh.addVertex(Vec3(std::cos(a), std::sin(a), -drop[q]));
        }
        for (int k = from; k < to; ++k) {
            const int32_t corners[3] = {0, base + (k - from), base + (k - from) + 1};
            mesh.addPolygon(0, 0, 3, corners, 0, nullptr, 0, nullptr);
        }
    }
}

// The normals and normal indices of smoothNormals (creaseAngle) by the plain
// walk: for each unused corner of a vertex, every later unused corner within
// the angle of it joins, summed in order.
bool sameAsWalk(const PolyMesh& smoothed, const PolyMesh& source, double creaseAngle)
{
    const double threshold = std::cos(creaseAngle * 0.01745329278);
    const int32_t polygons = source.polygonCount();
    std::vector<Vec3> unit(static_cast<size_t>(polygons));
    for (int32_t i = 0; i < polygons; ++i)
        unit[size_t(i)] = normalizeVec3(source.polygonNormal(i));
    // Corners by vertex, then position, then polygon.
    std::vector<std::array<int32_t, 3>> corners;
    for (int32_t i = 0; i < polygons; ++i) {
        const MeshPolygon& p = source.polygonRecord(i);
        for (int32_t k = 0; k < p.cornerCount; ++k)
            corners.push_back({p.vertexIndices[k], k, i});
    }
    std::sort(corners.begin(), corners.end());
    std::vector<Vec3> normals;
    std::vector<int32_t> indexOf(corners.size(), -1);
    for (size_t f = 0; f < corners.size(); ++f) {
        if (indexOf[f] >= 0)
            continue;
        const Vec3 start = unit[size_t(corners[f][2])];
        Vec3 sum = start;
        indexOf[f] = int32_t(normals.size());
        for (size_t l = f + 1; l < corners.size() && corners[l][0] == corners[f][0]; ++l)
            if (indexOf[l] < 0 && start.dot(unit[size_t(corners[l][2])]) >= threshold) {
                sum = sum + unit[size_t(corners[l][2])];
                indexOf[l] = int32_t(normals.size());
            }
        normals.push_back(normalizeVec3(sum));
    }
    if (smoothed.normalCount() != int32_t(normals.size()))
        return false;
    for (size_t c = 0; c < corners.size(); ++c) {
        const int32_t got = smoothed.polygonRecord(corners[c][2]).normalIndices[corners[c][1]];
        if (got != indexOf[c] || !(smoothed.normals()[got] == normals[size_t(got)]))
            return false;
    }
    return true;
}

void fanSmoothingGroupsGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t size) {
        const int n = int(size);
        PolyMesh mesh;
        makeFan(mesh, n);
        growth::Run run;
        // Timed in its steady state: the second pass over the mesh, its
        // scratch blocks already had.
        mesh.assignSmoothingGroups(1.0);
        run.seconds = growth::timed([&] { mesh.assignSmoothingGroups(1.0); });
        const int32_t want[4] = {0, n / 4, 0, 3 * n / 4};
        for (int32_t i = 0; i < n && run.answersMatch; ++i)
            if (mesh.polygonRecord(i).smoothingGroup != want[i / (n / 4)]) {
                run.answersMatch = false;
                run.problem = "triangle " + std::to_string(i);
            }
        return run;
    });
}

void fanSmoothNormalsGrowth(benchmark::State& state)
{
    static std::map<int64_t, bool> checked;
    growth::compareSizes(state, state.range(0), [](int64_t size) {
        PolyMesh source, mesh;
        makeFan(source, int(size));
        mesh.assign(source);
        growth::Run run;
        mesh.smoothNormals(1.0, false);
        run.seconds = growth::timed([&] { mesh.smoothNormals(1.0, false); });
        if (!checked.count(size))
            checked[size] = sameAsWalk(mesh, source, 1.0);
        run.answersMatch = checked[size];
        run.problem = "normals differ from the walk's";
        return run;
    });
}

}  // namespace

BENCHMARK(fanSmoothingGroupsGrowth)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(fanSmoothNormalsGrowth)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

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

// ---- 2D regions ----
// The union, slicing and extraction of glyph rows with holes, against
// Clipper's union of the same loops in this binary (the ratio counters are
// our time over the peer's), and the weld of a flat sheet whose x-intervals
// all overlap against the same sheet spread in x. Growth: the union of 200
// and 800 random polygons, and the extraction of a glyph row of 50 and 200
// glyphs sliced into small pieces, each against the answers recorded before.

#include "foundation/system_utils.h"
#include "geometry/mesh_convert.h"
#include "geometry/poly_shape2.h"
#include "tests/geometry/clipper_peer.h"
#include "tests/support/glyph_loops.h"

#include <cstdio>
#include <random>


namespace {

using Loops = std::vector<std::vector<Vec2>>;

Loops glyphRow(int glyphCount)
{
    static glyphs::GlyphSource font;
    std::string text;
    const char* cycle = "B8AeQ@&%g#Robd";
    for (int i = 0; i < glyphCount; ++i)
        text += cycle[i % 14];
    return font.text(text, 100, Vec2(0, 0), 0.3, true, 4);
}

// Polygons of 3 to 14 corners scattered over a 400 x 400 square, most of
// them overlapping and crossing themselves. Drawn from independent values, or
// from the engine's seeded generator, whose sequence runs into a cycle of a
// few hundred values: then later polygons repeat earlier corners, and the set
// is full of coincident points and edges.
Loops randomPolygons(int count, bool engineGenerator)
{
    std::mt19937_64 independent(97);
    seededRandom(97);
    auto draw = [&] { return engineGenerator ? seededRandom(0) : double(independent() >> 11) * 0x1p-53; };
    Loops loops;
    for (int k = 0; k < count; ++k) {
        const double cx = draw() * 400, cy = draw() * 400;
        std::vector<Vec2> l;
        const int n = 3 + int(draw() * 12);
        for (int i = 0; i < n; ++i) {
            const double dx = draw() * 60 - 30, dy = draw() * 60 - 30;
            l.push_back(Vec2(cx + dx, cy + dy));
        }
        loops.push_back(l);
    }
    return loops;
}

PolyShape2 shapeOf(const Loops& loops)
{
    PolyShape2 s;
    GrowArray<Vec2> a;
    for (const auto& l : loops) {
        a.count = 0;
        for (const Vec2& p : l)
            a.append(p);
        s.addLoop(a, a);
    }
    return s;
}

size_t pointCount(const Loops& loops)
{
    size_t n = 0;
    for (const auto& l : loops)
        n += l.size();
    return n;
}

// Seconds of a Clipper union of the loops, measured here: the least thread
// processor time of 20 runs. Ours is timed alike, the least of its runs: fair
// on a busy machine, where wall time counts whatever else ran on the core.
double clipperSeconds(const Loops& loops)
{
    const ClipperLib::Paths paths = clipperpeer::toPaths(loops);
    double best = 1e30;
    for (int i = 0; i < 20; ++i)
        best = std::min(best, growth::timed([&] { benchmark::DoNotOptimize(clipperpeer::unite(paths).size()); }));
    return best;
}

template <class Work>
void timeWithPeer(benchmark::State& state, const Loops& loops, Work work)
{
    // The kernel's diagnostic lines go nowhere while it is timed.
    double ours = 1e30;
    {
        growth::QuietStdout quiet;
        for (auto _ : state)
            ours = std::min(ours, growth::timed(work));
    }
    state.counters["points"] = double(pointCount(loops));
    state.counters["ms_per_run"] = ours * 1e3;
    state.counters["vs_clipper"] = ours / clipperSeconds(loops);
}

void unionGlyphRow(benchmark::State& state)
{
    const Loops loops = glyphRow(200);
    timeWithPeer(state, loops, [&] {
        seededRandom(1);
        PolyShape2 s = shapeOf(loops);
        s.mergeSharedVertices();
        benchmark::DoNotOptimize(s.prec.count);
    });
}

void unionRandomPolygons(benchmark::State& state)
{
    const Loops loops = randomPolygons(int(state.range(0)), state.range(1) != 0);
    timeWithPeer(state, loops, [&] {
        seededRandom(1);
        PolyShape2 s = shapeOf(loops);
        s.mergeSharedVertices();
        benchmark::DoNotOptimize(s.prec.count);
    });
}

// The union of 200 random polygons with repeated corners, and of four such
// sets side by side (their borders overlapping): four times the work, where
// 800 polygons on the one square would stack the generator's repeats four
// deep and cross every edge four times as often (sixteen times the work, for
// Clipper too). The rings (every entry and vertex) must be those recorded
// before the union's steps were made faster.
Loops randomPolygonRow(int count)
{
    const Loops set = randomPolygons(200, true);
    Loops loops;
    for (int k = 0; k < count / 200; ++k)
        for (const auto& l : set) {
            loops.push_back(l);
            for (Vec2& p : loops.back())
                p.x += 400.0 * k;
        }
    return loops;
}

void unionGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        const Loops loops = randomPolygonRow(int(n));
        seededRandom(1);
        PolyShape2 s = shapeOf(loops);
        growth::Run run;
        {
            growth::QuietStdout quiet;
            run.seconds = growth::timed([&] { s.mergeSharedVertices(); });
        }
        growth::Digest digest;
        for (const PrecEntry& e : s.prec) {
            digest.add(e.vertexID);
            digest.add(e.next);
        }
        for (const Vec2& v : s.vertices)
            digest.add(v);
        growth::checkRecorded(run, n, digest, {{200, 0x3f4a89168ac28c31ull}, {800, 0xc9fda2c87d3823edull}});
        return run;
    });
}

// A row of 50 and of 200 glyphs made one face, sliced by a grid of 5 units
// into thousands of pieces, then taken apart piece by piece: the pieces
// must be those recorded before the extraction resumed where it left off
// (at 200 glyphs: recorded once a call no longer undid and remade a join or
// diagonal until its room ran out).
void extractGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        const Loops loops = glyphRow(int(n));
        seededRandom(1);
        PolyShape2 s = shapeOf(loops);
        growth::QuietStdout quiet;
        s.orientAllLoops();
        s.mergeSharedVertices();
        s.sliceByGrid(5, 5, 0, 0, 0);
        growth::Digest digest;
        growth::Run run;
        run.seconds = growth::timed([&] {
            s.buildPointGrid();
            GrowArray<int32_t> piece;
            for (;;) {
                const bool polygon = s.extractPolygon(piece, 256) == 1;
                if (!polygon && s.extractLoop(piece, 256) == 0)
                    break;
                digest.add(int32_t(polygon));
                for (int32_t v : piece)
                    digest.add(v);
            }
        });
        growth::checkRecorded(run, n, digest, {{50, 0x56bc5b7104efdbd7ull}, {200, 0x3e4e801d8ceb9795ull}});
        return run;
    });
}

// Orientation, union, optional slicing at 15 units, extraction to the end.
void faceOfGlyphRow(benchmark::State& state)
{
    const Loops loops = glyphRow(int(state.range(0)));
    const bool slice = state.range(1) != 0;
    timeWithPeer(state, loops, [&] {
        seededRandom(1);
        PolyShape2 s = shapeOf(loops);
        s.orientAllLoops();
        s.mergeSharedVertices();
        if (slice)
            s.sliceByGrid(15, 15, 0, 0, 0);
        s.buildPointGrid();
        GrowArray<int32_t> piece;
        for (;;)
            if (s.extractPolygon(piece, 256) != 1 && s.extractLoop(piece, 256) == 0)
                break;
        benchmark::DoNotOptimize(piece.count);
    });
}

void weldSheet(benchmark::State& state)
{
    const int n = 500;
    const bool yz = state.range(0) != 0;
    PolyMesh sheet;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            sheet.addVertex(yz ? Vec3(0, i, j) : Vec3(i, j, 0));
    for (auto _ : state) {
        PolyMesh target;
        weldVertices(sheet, target, 0.01);
        benchmark::DoNotOptimize(target.vertexCount());
    }
}

}  // namespace

BENCHMARK(unionGlyphRow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(extractGrowth)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(unionGrowth)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(unionRandomPolygons)->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(faceOfGlyphRow)->Args({200, 1})->Args({200, 0})->Args({400, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(weldSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
