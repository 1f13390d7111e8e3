// Polygon objects on the warp engine's road, one thread:
// - planeBuild: a PLANE of n x n quads made for rendering with its bounds,
//   tangents, world arrays and display arrays (n = 100 at flatRender 0.0222,
//   n = 1000 at 0.00202); planeBuildRatio reports the 1000 build against the
//   100 one (the peer) as ratio_1000_to_100.
// - planeFrame: the per-frame work after the deformers moved the vertices:
//   meshChanged, updateMesh (1) and updateWorldArrays, each in ms.
// - renderGeometry: buildRenderGeometry over every triangle of a plane of
//   2,048 and of 2,000,000 triangles (a bump-mapped material: every term is
//   filled), in ns per triangle; renderGeometryRatio reports the large plane
//   against the small one (the peer) as ratio_2M_to_2k.
// - textOutline: buildOutline of one character profile holding a 20-glyph
//   DejaVu text (an em of 100 units) at tolerance 0.5 and 0.05, forced to
//   rebuild each time: the best build's thread CPU time per output point.
// - sequenceSwitch: a LOOP sequence of 30 such profiles advanced one frame
//   and asked for its outline (each switch rebuilds), against buildOutline of
//   one profile forced to rebuild (the peer), as ratio_sequence_to_build
//   (best rounds of thread CPU time).
// - extrudedLine: a 20-character DejaVu line (em 100) of extruded objects
//   with a medium bevel, mode 1, meshing on, best tiles 15: every character
//   rebuilt, the best round in ms.
// - sweepCircle, sweepRatio: the sweep offset of circles of 500 to 4,000
//   points in ns per point, and 4,000 against 500 (the peer) per point.
// - bezierGrowth: one Bezier curve of 400 and of 800 control points
//   flattened at tolerance 0.1. Each of its samples depends on every control
//   point, so twice the points is four times the work; the polyline must be
//   the one the reduction of the control points gives, point for point.
// - textRemovalGrowth: three characters in four of 4,000 and of 16,000 text
//   characters (blocks of eight) leave their blocks together; every block
//   must end as one block does when its characters leave one at a time.
// - textExportGrowth: every object but one character in four of 4,000 and
//   of 16,000 deleted (as an export of the kept ones does); every block must
//   end as one block does.

#include "geometry/mesh_display_arrays.h"
#include "objects/curve2.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/outline_offset.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include "bench/growth.h"
#include "tests/support/glyph_curves.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

double flatFor(int n)
{
    return n >= 1000 ? 0.00202 : 0.0222;
}

ObjectP* makePlane(SceneX& scene, int n)
{
    ObjectP* o = new ObjectP(&scene, "sheet");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal1(1920);
    o->setPrimVal2(1080);
    o->setFlatRender(flatFor(n));
    return o;
}

// The whole build: generate (with smoothing), bounds and tangents, world
// arrays, display arrays.
void buildAll(ObjectP& o)
{
    o.markDirty(ObjectP::kRebuildPrimitive);
    o.updateMesh(1);
    o.updateWorldArrays();
    o.displayCache(nullptr, nullptr)->build(o.storedMesh(), nullptr, nullptr, Matrix4::identity());
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestBuildSeconds(int n, int runs)
{
    SceneX scene;
    ObjectP* o = makePlane(scene, n);
    buildAll(*o);  // blocks had once, as in the steady state
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        buildAll(*o);
        best = std::min(best, seconds(start));
    }
    return best;
}

void planeBuild(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SceneX scene;
    ObjectP* o = makePlane(scene, n);
    buildAll(*o);
    for (auto _ : state) {
        buildAll(*o);
        benchmark::DoNotOptimize(o->storedMesh().vertexCount());
    }
    state.counters["vertices"] = o->storedMesh().vertexCount();
}

void planeBuildRatio(benchmark::State& state)
{
    double small = 0, large = 0;
    for (auto _ : state) {
        small = bestBuildSeconds(100, 20);
        large = bestBuildSeconds(1000, 3);
    }
    state.counters["ms_100"] = small * 1e3;
    state.counters["ms_1000"] = large * 1e3;
    state.counters["ratio_1000_to_100"] = large / small;
}

void planeFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SceneX scene;
    ObjectP* o = makePlane(scene, n);
    buildAll(*o);
    PolyMesh& mesh = o->storedMesh();
    double changed = 0, update = 0, world = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // The deformers' part: every vertex moves a little.
        state.PauseTiming();
        for (int32_t i = 0; i < mesh.vertexCount(); ++i) {
            Vec3 v = mesh.vertex(i);
            mesh.setVertex(i, Vec3(v.x, v.y, 0.001 * ((i + frames) % 7)));
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        o->meshChanged();
        auto t1 = std::chrono::steady_clock::now();
        o->updateMesh(1);
        auto t2 = std::chrono::steady_clock::now();
        o->updateWorldArrays();
        auto t3 = std::chrono::steady_clock::now();
        changed += std::chrono::duration<double>(t1 - t0).count();
        update += std::chrono::duration<double>(t2 - t1).count();
        world += std::chrono::duration<double>(t3 - t2).count();
        ++frames;
    }
    state.counters["meshChanged_ms"] = changed * 1e3 / frames;
    state.counters["updateMesh_ms"] = update * 1e3 / frames;
    state.counters["updateWorldArrays_ms"] = world * 1e3 / frames;
}

// A plane of n x n quads with a bump-mapped front material, ready to render.
ObjectP* renderPlane(SceneX& scene, int n)
{
    auto* m = new MaterialX(&scene, "bumpy");
    m->channelFlags |= kChannelColorMap | kChannelBumpMap;
    ObjectP* o = new ObjectP(&scene, "sheet");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal1(1920);
    o->setPrimVal2(1080);
    o->setFlatRender(n == 1000 ? 0.00202 : 2.0 / (n - 10 + 0.5));
    o->setSlotMaterial(0, "bumpy", 1);
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->mesh(1);
    o->updateWorldArrays();
    return o;
}

// Seconds per triangle of one pass over every triangle.
double passSecondsPerTriangle(ObjectP& o)
{
    const int32_t polygons = o.storedMesh().polygonCount();
    ShadingRecord record;
    TriangleRef ref;
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < polygons; ++i)
        for (int32_t k = 0; k < 2; ++k) {
            ref.polygonIndex = i;
            ref.fanIndex = k;
            ref.backFacing = 0;
            o.buildRenderGeometry(ref, record);
            benchmark::DoNotOptimize(record.positionBase.x);
        }
    return seconds(start) / (2.0 * polygons);
}

void renderGeometry(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    SceneX scene;
    ObjectP* o = renderPlane(scene, n);
    double total = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        total += passSecondsPerTriangle(*o);
        ++passes;
    }
    state.counters["triangles"] = 2.0 * o->storedMesh().polygonCount();
    state.counters["ns_per_triangle"] = total * 1e9 / passes;
}

void renderGeometryRatio(benchmark::State& state)
{
    double small = 1e30, large = 1e30;
    for (auto _ : state) {
        SceneX scene;
        ObjectP* a = renderPlane(scene, 32);
        ObjectP* b = renderPlane(scene, 1000);
        for (int i = 0; i < 200; ++i)
            small = std::min(small, passSecondsPerTriangle(*a));
        for (int i = 0; i < 3; ++i)
            large = std::min(large, passSecondsPerTriangle(*b));
    }
    state.counters["ns_2k"] = small * 1e9;
    state.counters["ns_2M"] = large * 1e9;
    state.counters["ratio_2M_to_2k"] = large / small;
}

}  // namespace

namespace {

// ---- Text outlines ------------------------------------------------------------------

const char kText[] = "QuickBrownFoxJumps@8";  // 20 glyphs

// A character profile holding the glyphs of the whole text, laid out along x.
ProfileT* textProfile(SceneX& scene, const glyphs::GlyphSource& font, const char* name)
{
    auto* profile = new ProfileT(&scene, name, nullptr, 0);
    double x = 0.0;
    for (const char* c = kText; *c; ++c) {
        double advance = 0.0;
        glyphs::appendGlyphCurves(font, static_cast<unsigned char>(*c), 100, Vec2(x, 0), *profile->curveSet(), &advance);
        x += advance;
    }
    return profile;
}

int32_t pointCount(const OutlineMesh2* outline)
{
    return outline ? outline->points.count : 0;
}

// This thread's CPU time in seconds: the machine may be shared.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void textOutline(benchmark::State& state)
{
    const double tolerance = state.range(0) / 100.0;
    glyphs::GlyphSource font;
    SceneX scene;
    ProfileT* profile = textProfile(scene, font, "text");
    const int32_t points = pointCount(profile->buildOutline(tolerance, 30));
    double best = 1e30;
    for (auto _ : state) {
        const double start = threadSeconds();
        profile->bumpChangeCounter();
        benchmark::DoNotOptimize(profile->buildOutline(tolerance, 30));
        best = std::min(best, threadSeconds() - start);
    }
    state.counters["points"] = points;
    state.counters["best_ns_per_point"] = best * 1e9 / points;
}

void sequenceSwitch(benchmark::State& state)
{
    const double tolerance = 0.05;
    glyphs::GlyphSource font;
    SceneX scene;
    ProfileM::setFrameLimit(1 << 20);
    auto* sequence = new ProfileM(&scene, "seq");
    std::vector<ProfileT*> profiles;
    for (int i = 0; i < 30; ++i) {
        std::string name = "text" + std::to_string(i);
        profiles.push_back(textProfile(scene, font, name.c_str()));
        sequence->appendProfileName(name.c_str());
    }
    // Rounds of 30 frames each way, alternating; the best round of each.
    double direct = 1e30, switching = 1e30;
    int32_t frame = 1;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            double start = threadSeconds();
            for (ProfileT* profile : profiles) {
                profile->bumpChangeCounter();
                benchmark::DoNotOptimize(profile->buildOutline(tolerance, 30));
            }
            direct = std::min(direct, (threadSeconds() - start) / 30);
            start = threadSeconds();
            for (int f = 0; f < 30; ++f) {
                ProfileM::setCurrentFrame(frame++);
                benchmark::DoNotOptimize(sequence->buildOutline(tolerance, 30));
            }
            switching = std::min(switching, (threadSeconds() - start) / 30);
        }
    }
    ProfileM::setCurrentFrame(0);
    state.counters["build_us"] = direct * 1e6;
    state.counters["sequence_us"] = switching * 1e6;
    state.counters["ratio_sequence_to_build"] = switching / direct;
}

// A 20-character DejaVu line (em 100), one ObjectX per character with a
// medium bevel (chamfer 10 at both ends), mode 1, meshing on, best tiles 15:
// every character rebuilt (its face changed), the best round's thread CPU
// time for the whole line in ms.
void extrudedLine(benchmark::State& state)
{
    glyphs::GlyphSource font;
    SceneX scene;
    auto* bevel = new ProfileL(&scene, "Bevel, Medium");
    Curve2 c;
    for (const Vec2& p : {Vec2(0, 0), Vec2(10, 10), Vec2(10, 90), Vec2(0, 100)})
        c.addPoint(p);
    c.computeLength();
    CompositeCurve2 outline;
    outline.segments.append(c);
    bevel->curveSet()->outlines.append(outline);
    auto* style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
    style->setPerimProfile("Bevel, Medium");
    style->setHoleProfile("Bevel, Medium");
    std::vector<ObjectX*> objects;
    const char* text = "Extruded lettering 1";
    double x = 0.0;
    for (int i = 0; text[i]; ++i) {
        const std::string name = "c" + std::to_string(i);
        auto* face = new ProfileI(&scene, (name + "_face").c_str());
        double advance = 0.0;
        glyphs::appendGlyphCurves(font, static_cast<unsigned char>(text[i]), 100, Vec2(x, 0), *face->curveSet(),
                                  &advance);
        x += advance;
        auto* o = new ObjectX(&scene, name.c_str());
        o->setFace(face->name());
        o->setStyle("style");
        o->setMeshingOn(true);
        objects.push_back(o);
    }
    ObjectX::setDraftQuality(0);
    const int saved = dup(1);
    freopen("/dev/null", "w", stdout);
    double best = 1e30;
    int32_t polygons = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        polygons = 0;
        for (ObjectX* o : objects) {
            o->setFace(o->faceName().name());
            if (PolyMesh* m = o->mesh(1))
                polygons += m->polygonCount();
        }
        best = std::min(best, threadSeconds() - start);
    }
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    state.counters["polygons"] = polygons;
    state.counters["best_ms"] = best * 1e3;
}

// fanMeshSweep of a circle of n points by 5 (outwards): thread CPU time per
// point in ns; sweepRatio reports 4,000 points against 500 (the peer) as
// ratio_per_point_4000_to_500.
double sweepSeconds(int n, int rounds)
{
    GrowArray<Vec2> circle, out;
    for (int i = 0; i < n; ++i)
        circle.append(Vec2(100.0 * std::cos(2 * M_PI * i / n), 100.0 * std::sin(2 * M_PI * i / n)));
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const double start = threadSeconds();
        fanMeshSweep(circle, 5.0, out);
        benchmark::DoNotOptimize(out.data);
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

void sweepCircle(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double best = 0.0;
    for (auto _ : state)
        best = sweepSeconds(n, 5);
    state.counters["best_ns_per_point"] = best * 1e9 / n;
}

void sweepRatio(benchmark::State& state)
{
    double ratio = 0.0;
    for (auto _ : state)
        ratio = (sweepSeconds(4000, 5) / 4000) / (sweepSeconds(500, 20) / 500);
    state.counters["ratio_per_point_4000_to_500"] = ratio;
}

// A wave of n control points over x from 0 to 1000.
Curve2 waveCurve(int n)
{
    Curve2 c;
    c.type = Curve2::Bezier;
    for (int i = 0; i < n; ++i)
        c.addPoint(Vec2(1000.0 * i / (n - 1), 300.0 * std::sin(i * 0.37) + 40.0 * std::cos(i * 1.9)));
    return c;
}

// The polyline the flattening makes, with every point reduced step by step
// from all control points: the answer the fast evaluation must give.
std::vector<Vec2> reducedPolyline(const Curve2& c, double tolerance)
{
    struct S {
        Vec2 p;
        double t;
    };
    const int n = c.points.count;
    auto at = [&](double t) {
        std::vector<Vec2> q(c.points.begin(), c.points.end());
        for (int m = n; m > 1; --m)
            for (int i = 0; i + 1 < m; ++i)
                q[size_t(i)] = Vec2((1 - t) * q[size_t(i)].x + t * q[size_t(i) + 1].x,
                                    (1 - t) * q[size_t(i)].y + t * q[size_t(i) + 1].y);
        return S{q[0], t};
    };
    auto off = [](const S& a, const S& b, const S& p) {
        const double dx = b.p.x - a.p.x, dy = b.p.y - a.p.y, len2 = dx * dx + dy * dy;
        double nx = 1.0, ny = 0.0;
        if (len2 > 0.00001) {
            const double len = std::sqrt(len2);
            nx = -dy / len;
            ny = dx / len;
        }
        return std::fabs(nx * p.p.x + ny * p.p.y - (nx * a.p.x + ny * a.p.y));
    };
    std::vector<S> s;
    for (int i = 0; i < n; ++i) {
        s.push_back(at(double(i) / (n - 1)));
        const size_t k = s.size();
        if (k >= 3 && off(s[k - 3], s[k - 1], s[k - 2]) < tolerance)
            s.erase(s.end() - 2);
    }
    for (int round = 0; round < 12; ++round) {
        std::vector<bool> marked(s.size(), false);
        bool any = false;
        for (size_t i = 1; i + 1 < s.size(); ++i)
            any |= marked[i] = off(s[i - 1], s[i + 1], s[i]) > tolerance;
        if (!any)
            break;
        std::vector<S> refined{s[0]};
        for (size_t j = 1; j < s.size(); ++j) {
            if (marked[j - 1] || marked[j])
                refined.push_back(at((s[j - 1].t + s[j].t) / 2.0));
            refined.push_back(s[j]);
        }
        s.swap(refined);
    }
    std::vector<Vec2> out;
    for (const S& x : s)
        out.push_back(x.p);
    return out;
}

// Blocks of eight characters, each with its character profile and object.
struct TextLines {
    TextLines(int64_t blockCount)
    {
        new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
        char name[48];
        for (int64_t b = 0; b < blockCount; ++b) {
            std::snprintf(name, sizeof name, "line%lld", static_cast<long long>(b));
            auto* block = new TextBlock(&scene, name);
            for (int32_t i = 0; i < 8; ++i) {
                TextChar* c = block->appendChar();
                c->code = uint16_t('A' + i);
                c->origIndex = i;
                std::snprintf(name, sizeof name, "line%lld_%d", static_cast<long long>(b), i);
                new ProfileT(&scene, name, block, i);
                char objectName[48];
                std::snprintf(objectName, sizeof objectName, "char%lld_%d", static_cast<long long>(b), i);
                auto* o = new ObjectX(&scene, objectName);
                o->setFace(name);
                o->setStyle("style");
                objects.push_back(o);
            }
        }
    }
    // Each object's face index, then each block's original indices.
    std::vector<int32_t> state()
    {
        std::vector<int32_t> out;
        for (ObjectX* o : objects)
            out.push_back(static_cast<ProfileT*>(o->faceProfile())->charIndex());
        for (int32_t k = 0; k < scene.textBlockCount(); ++k) {
            auto* block = static_cast<TextBlock*>(scene.textBlock(k));
            for (int32_t i = 0; i < block->characterCount(); ++i)
                out.push_back(block->character(i)->origIndex);
        }
        return out;
    }

    SceneX scene;
    std::vector<ObjectX*> objects;
};

void textRemovalGrowth(benchmark::State& state)
{
    // One block with its characters taken out one at a time.
    TextLines one(1);
    for (size_t i = 0; i < one.objects.size(); ++i)
        if (i % 4 != 0)
            removeTextCharacter(one.objects[i]);
    const std::vector<int32_t> oneBlock = one.state();
    growth::compareSizes(state, state.range(0), [&](int64_t n) {
        TextLines lines(n / 8);
        GrowArray<NamedObject*> chosen;
        for (size_t i = 0; i < lines.objects.size(); ++i)
            if (i % 4 != 0)
                chosen.append(lines.objects[i]);
        growth::Run run;
        run.seconds = growth::timed([&] { removeTextCharacters(chosen); });
        // Every block as the one block: its faces' indices, then its records.
        const std::vector<int32_t> all = lines.state();
        std::vector<int32_t> expected;
        for (int64_t b = 0; b < n / 8; ++b)
            expected.insert(expected.end(), oneBlock.begin(), oneBlock.begin() + 8);
        for (int64_t b = 0; b < n / 8; ++b)
            expected.insert(expected.end(), oneBlock.begin() + 8, oneBlock.end());
        run.answersMatch = all == expected;
        if (!run.answersMatch)
            run.problem = std::to_string(all.size()) + " indices against " + std::to_string(expected.size());
        return run;
    });
}

void textExportGrowth(benchmark::State& state)
{
    auto keepOf = [](TextLines& lines) {
        GrowArray<NamedObject*> keep;
        for (size_t i = 0; i < lines.objects.size(); i += 4)
            keep.append(lines.objects[i]);
        return keep;
    };
    auto keptState = [](TextLines& lines) {
        std::vector<int32_t> out;
        for (size_t i = 0; i < lines.objects.size(); i += 4)
            out.push_back(static_cast<ProfileT*>(lines.objects[i]->faceProfile())->charIndex());
        for (int32_t k = 0; k < lines.scene.textBlockCount(); ++k) {
            auto* block = static_cast<TextBlock*>(lines.scene.textBlock(k));
            for (int32_t i = 0; i < block->characterCount(); ++i)
                out.push_back(block->character(i)->origIndex);
        }
        return out;
    };
    TextLines one(1);
    deleteObjectsExcept(one.scene, keepOf(one));
    const std::vector<int32_t> oneBlock = keptState(one);
    growth::compareSizes(state, state.range(0), [&](int64_t n) {
        TextLines lines(n / 8);
        const GrowArray<NamedObject*> keep = keepOf(lines);
        growth::Run run;
        run.seconds = growth::timed([&] { deleteObjectsExcept(lines.scene, keep); });
        const std::vector<int32_t> all = keptState(lines);
        std::vector<int32_t> expected;
        for (int64_t b = 0; b < n / 8; ++b)
            expected.insert(expected.end(), oneBlock.begin(), oneBlock.begin() + 2);
        for (int64_t b = 0; b < n / 8; ++b)
            expected.insert(expected.end(), oneBlock.begin() + 2, oneBlock.end());
        run.answersMatch = all == expected && lines.scene.objectCount() == int32_t(n / 4);
        if (!run.answersMatch)
            run.problem = std::to_string(lines.scene.objectCount()) + " objects left";
        return run;
    });
}

void bezierGrowth(benchmark::State& state)
{
    // The 400-point curve is the small size: four times its work is 800 points.
    static std::vector<Vec2> reference[2];
    growth::compareSizes(state, state.range(0), [](int64_t size) {
        const int n = int(size);
        const Curve2 curve = waveCurve(n);
        GrowArray<Vec2> points, normals;
        growth::Run run;
        run.seconds = growth::timed([&] { curve.flattenBezier(0.1, points, normals); });
        std::vector<Vec2>& want = reference[n == 400 ? 0 : 1];
        if (want.empty())
            want = reducedPolyline(curve, 0.1);
        run.answersMatch = size_t(points.count) == want.size();
        for (int32_t i = 0; run.answersMatch && i < points.count; ++i)
            run.answersMatch = std::fabs(points[i].x - want[size_t(i)].x) < 1e-9 &&
                               std::fabs(points[i].y - want[size_t(i)].y) < 1e-9;
        if (!run.answersMatch)
            run.problem = std::to_string(points.count) + " points, " + std::to_string(want.size()) + " wanted";
        return run;
    }, 5, 800);
}

}  // namespace

BENCHMARK(bezierGrowth)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(extrudedLine)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(sweepCircle)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(textRemovalGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(textExportGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sweepRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(textOutline)->Arg(50)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(sequenceSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(renderGeometry)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(renderGeometryRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(planeBuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(planeBuildRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(planeFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
