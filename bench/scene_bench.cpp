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
//
// Growth of removals, 4,000 and 16,000 objects each, ratio at most 5, with
// the order of what stays checked (the object list, the root's and a
// group's children): deleteSelectionGrowth deletes a selection of three
// objects in four, half of them under the root and half in one group, in
// list order; deleteNestedGroupsGrowth deletes a selected group of groups
// of four; purgeGrowth sweeps the objects whose keep byte is clear (one in
// four kept).
//
// Growth of look-ups by name (indexByNameGrowth): the place of each of
// 4,000 and 16,000 objects and of a quarter as many cameras found by name in
// its list, as a reference line of an animation written by index asks it,
// and each name looked for in the other list too, which lacks it; ratio at
// most 5, with a digest of the places checked against the one recorded while
// they were searched for.

#include "objects/object_p.h"
#include "render/records/shadow_map.h"
#include "scene/camera.h"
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

// Objects o0.. o(n-1), the first half under the root, the second in the group
// "Holder".
std::vector<ObjectP*> makeObjects(SceneX& scene, int64_t n, Group* holder)
{
    std::vector<ObjectP*> objects;
    char name[32];
    for (int64_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "o%lld", static_cast<long long>(i));
        objects.push_back(new ObjectP(&scene, name));
        if (holder && i >= n / 2)
            objects.back()->setParentByName(holder->name());
    }
    return objects;
}

// A node's children from the one at index from on.
std::vector<NamedObject*> childrenOf(TransformNode* node, int32_t from = 0)
{
    std::vector<NamedObject*> children;
    for (int32_t i = from; i < node->childCount(); ++i)
        children.push_back(node->child(i));
    return children;
}

// What stays after every object but each fourth went: the object list, the
// root's children after the holder and the holder's children are the kept
// objects in order.
bool keptInOrder(SceneX& scene, const std::vector<ObjectP*>& objects, Group* holder, std::string& problem)
{
    std::vector<NamedObject*> listed, underRoot, inHolder;
    for (size_t i = 0; i < objects.size(); i += 4) {
        listed.push_back(objects[i]);
        (i >= objects.size() / 2 ? inHolder : underRoot).push_back(objects[i]);
    }
    std::vector<NamedObject*> list;
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        list.push_back(scene.object(i));
    TransformNode* r = scene.rootNode();
    const std::vector<NamedObject*> root = childrenOf(r, 1), held = childrenOf(holder);
    const bool ok = list == listed && root == underRoot && held == inHolder && r->child(0) == holder &&
                    scene.findObject(objects[0]->name()) == objects[0];
    if (!ok)
        problem = std::to_string(list.size()) + " objects, " + std::to_string(root.size()) + " under the root, " +
                  std::to_string(held.size()) + " in the group";
    return ok;
}

// n objects made by makeObjects, each marked by mark(object, kept) with
// every fourth kept; the timed removal must leave the kept ones in order and
// nothing selected.
template <class Mark, class Remove>
growth::Run removeAllButEachFourth(int64_t n, Mark mark, Remove remove)
{
    SceneX scene;
    Group* holder = new Group(&scene, "Holder");
    std::vector<ObjectP*> objects = makeObjects(scene, n, holder);
    for (size_t i = 0; i < objects.size(); ++i)
        mark(objects[i], i % 4 == 0);
    growth::Run run;
    run.seconds = growth::timed([&] { remove(scene); });
    run.answersMatch = scene.selectionCount() == 0 && keptInOrder(scene, objects, holder, run.problem);
    return run;
}

void deleteSelectionGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        return removeAllButEachFourth(
            n,
            [](ObjectP* o, bool kept) {
                if (!kept)
                    o->scene()->addToSelection(o);
            },
            [](SceneX& scene) { scene.deleteSelected(); });
    });
}

// A selected group of groups of four objects each: deleting the selection
// destroys the inner groups from the last to the first, each handing its
// objects, from its last to its first, on to the outer group.
void deleteNestedGroupsGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        Group* outer = new Group(&scene, "Outer");
        std::vector<std::vector<ObjectP*>> inner(size_t(n / 4));
        char groupName[32], name[32];
        for (size_t g = 0; g < inner.size(); ++g) {
            std::snprintf(groupName, sizeof groupName, "g%zu", g);
            (new Group(&scene, groupName))->setParentByName("Outer");
            for (int k = 0; k < 4; ++k) {
                std::snprintf(name, sizeof name, "o%zu.%d", g, k);
                inner[g].push_back(new ObjectP(&scene, name));
                inner[g].back()->setParentByName(groupName);
            }
        }
        scene.select(outer);
        growth::Run run;
        run.seconds = growth::timed([&] { scene.deleteSelected(); });
        std::vector<NamedObject*> expected;
        for (size_t g = inner.size(); g-- > 0;)
            for (size_t k = 4; k-- > 0;)
                expected.push_back(inner[g][k]);
        const std::vector<NamedObject*> held = childrenOf(outer);
        run.answersMatch = held == expected && scene.groupCount() == 1 && scene.objectCount() == int32_t(n);
        if (!run.answersMatch)
            run.problem = std::to_string(held.size()) + " in the outer group, " + std::to_string(scene.groupCount()) +
                          " groups";
        return run;
    });
}

void purgeGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        return removeAllButEachFourth(
            n,
            [](ObjectP* o, bool kept) {
                if (kept)
                    o->keepFlag = 1;
            },
            [](SceneX& scene) { scene.purgeUnused(0); });
    });
}

void indexByNameGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        std::vector<std::string> objects, cameras;
        for (int64_t i = 0; i < n; ++i) {
            objects.push_back("o" + std::to_string(i));
            new ObjectP(&scene, objects.back().c_str());
            if (i % 4 == 0) {
                cameras.push_back("c" + std::to_string(i));
                new CameraX(&scene, cameras.back().c_str());
            }
        }
        growth::Digest digest;
        growth::Run run;
        run.seconds = growth::timed([&] {
            for (const std::string& name : objects) {
                digest.add(scene.objectIndex(name.c_str()));
                digest.add(scene.cameraIndex(name.c_str()));
            }
            for (const std::string& name : cameras) {
                digest.add(scene.cameraIndex(name.c_str()));
                digest.add(scene.objectIndex(name.c_str()));
            }
        });
        growth::checkRecorded(run, n, digest, {{4000, 0x71ef935bee185eb5ull}, {16000, 0x1ecdbad5f5745265ull}});
        return run;
    });
}

}  // namespace

BENCHMARK(indexByNameGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(deleteSelectionGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(deleteNestedGroupsGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(purgeGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(nodesGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(intensityAt)->DenseRange(0, 3);
BENCHMARK(illuminate)->DenseRange(0, 3);
BENCHMARK(shadowFactorWithoutMap)->DenseRange(0, 3);
BENCHMARK(shadowFactorOutsideWrittenArea)->DenseRange(0, 3);
