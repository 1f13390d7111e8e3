// Light shading benchmarks: one call of the diffuse term, the specular term
// and the shadow lookup (without a map, and with a map whose written area
// the point lies outside of) for each light type, for a TRANSFORM light under
// the root. The shading asks these per sample and light, so each should stay
// under 100 ns.
//
// Growth (nodesGrowth): a scene of 4,000 and of 16,000 nodes, all selected,
// each asked whether it is selected (as a save or a draw asks every
// object), then each moved by name under a group and back to the root:
// ratio at most 5, with the answers and the children's order checked.

#include "render/records/shadow_map.h"
#include "scene/light.h"
#include "scene/scene_x.h"

#include "scene/transform_node.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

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

void nodesGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        Group* holder = new Group(&scene, "Holder");
        std::vector<Group*> nodes;
        char name[32];
        for (int64_t i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "Node%lld", static_cast<long long>(i));
            nodes.push_back(new Group(&scene, name));
            scene.addToSelection(nodes.back());
        }
        int64_t selected = 0;
        growth::Run run;
        run.seconds = growth::timed([&] {
            for (Group* node : nodes)
                selected += node->isSelected() ? 1 : 0;
            for (Group* node : nodes)
                node->setParentByName("Holder");
            for (Group* node : nodes)
                node->setParentByName("root");
        });
        // Every node selected; the holder empty again; the root's children
        // the holder, then the nodes in the order they came back.
        TransformNode* root = scene.rootNode();
        run.answersMatch = selected == n && holder->childCount() == 0 && root->childCount() == n + 1 &&
                           root->child(0) == holder;
        for (int64_t i = 0; run.answersMatch && i < n; ++i)
            run.answersMatch = root->child(int32_t(i + 1)) == nodes[size_t(i)];
        if (!run.answersMatch)
            run.problem = std::to_string(selected) + " selected, " + std::to_string(root->childCount()) +
                          " under the root";
        return run;
    });
}

}  // namespace

BENCHMARK(nodesGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(intensityAt)->DenseRange(0, 3);
BENCHMARK(illuminate)->DenseRange(0, 3);
BENCHMARK(shadowFactorWithoutMap)->DenseRange(0, 3);
BENCHMARK(shadowFactorOutsideWrittenArea)->DenseRange(0, 3);
