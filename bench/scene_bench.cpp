// Light shading benchmarks: one call of the diffuse term, the specular term
// and the shadow lookup (without a map, and with a map whose written area
// the point lies outside of) for each light type, for a TRANSFORM light under
// the root. The shading asks these per sample and light, so each should stay
// under 100 ns.

#include "render/records/shadow_map.h"
#include "scene/light.h"
#include "scene/scene_x.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kTypeNames[] = {"POINT", "DIRECTIONAL", "SPOT", "AMBIENT"};

// A scene with one light of the type, placed above the origin and turned a
// little, with LINEAR falloff so that the distance is measured.
struct LightScene {
    explicit LightScene(int type)
    {
        light = new LightX(&scene, "Lamp");
        light->setType(type);
        light->setFalloff(LightX::LINEAR);
        light->setDistance(1000.0);
        light->localTransform().setTranslate(Vec3(10.0, 20.0, 300.0));
        light->localTransform().setRotate(Vec3(5.0, -5.0, 0.0));
        setupShadowMap(*light);
    }

    SceneX scene;
    LightX* light;
};

// Sample points spread over a small patch below the light.
Vec3 samplePoint(int64_t i)
{
    return Vec3(double(i % 17) - 8.0, double(i % 13) - 6.0, 0.0);
}

void intensityAt(benchmark::State& state)
{
    LightScene s(int(state.range(0)));
    state.SetLabel(kTypeNames[state.range(0)]);
    const Vec3 up(0.0, 0.0, 1.0);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.light->intensityAt(samplePoint(i++), up));
}

void illuminate(benchmark::State& state)
{
    LightScene s(int(state.range(0)));
    state.SetLabel(kTypeNames[state.range(0)]);
    const Vec3 up(0.0, 0.0, 1.0), eye(0.0, -200.0, 400.0);
    ColorRGBA out;
    int64_t i = 0;
    for (auto _ : state) {
        s.light->illuminate(out, eye, samplePoint(i++), up, 40.0, nullptr);
        benchmark::DoNotOptimize(out);
    }
}

void shadowFactorWithoutMap(benchmark::State& state)
{
    LightScene s(int(state.range(0)));
    state.SetLabel(kTypeNames[state.range(0)]);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.light->shadowFactor(samplePoint(i++)));
}

void shadowFactorOutsideWrittenArea(benchmark::State& state)
{
    LightScene s(int(state.range(0)));
    state.SetLabel(kTypeNames[state.range(0)]);
    int32_t kind = state.range(0) == LightBase::DIRECTIONAL ? ShadowMap::kOrthographic : ShadowMap::kPerspective;
    ShadowMap map(kind, s.light->worldMatrix(), 512, 512, 6);
    map.setExtents(ShadowExtents{-100.0, -100.0, 0.0, 100.0, 100.0, 500.0});
    map.setDepth(2, 2, 1.0, 1.0);  // a written corner far from where the samples land
    s.light->setShadowMap(&map);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.light->shadowFactor(samplePoint(i++)));
    s.light->setShadowMap(nullptr);
}

}  // namespace

BENCHMARK(intensityAt)->DenseRange(0, 3);
BENCHMARK(illuminate)->DenseRange(0, 3);
BENCHMARK(shadowFactorWithoutMap)->DenseRange(0, 3);
BENCHMARK(shadowFactorOutsideWrittenArea)->DenseRange(0, 3);
