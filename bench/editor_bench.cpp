// Set-up editor benchmarks: one drag step of the manipulation tool tumbling
// 1,000 selected objects (goal: at most 2 ms a step), and the press that
// takes their start matrices and pivot.

#include "editor/manipulate_tool.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

struct SelectedCubes {
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "dflt_cam");
    ManipulateTool tool{camera, ViewBounds{0, 639, 479, 0}, nullptr, nullptr};

    explicit SelectedCubes(int count)
    {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "cube.%d", i);
            auto* o = new ObjectP(&scene, name);
            o->setPrimitiveType(ObjectP::kCube);
            o->setPrimVal1(10);
            o->localTransform().setTranslate(Vec3(i % 40 * 12.0, i / 40 * 12.0, 0.0));
            scene.addToSelection(o);
        }
        tool.setTargetKind(ManipulateTool::kObject);
        tool.setMode(ManipulateTool::kTumble);
    }
};

void tumbleStep(benchmark::State& state)
{
    SelectedCubes s(int(state.range(0)));
    s.tool.mouseDown(320.0, 240.0, false, false, false);
    // The first step records the undo step; time the steps after it.
    s.tool.drag(330.0, 240.0, false, false, false, false);
    double x = 320.0;
    for (auto _ : state) {
        x = x >= 600.0 ? 320.0 : x + 7.0;
        s.tool.drag(x, 250.0, false, false, false, false);
    }
    s.tool.mouseUp(false, nullptr, false, false, false);
}

void tumblePress(benchmark::State& state)
{
    SelectedCubes s(int(state.range(0)));
    for (auto _ : state) {
        s.tool.mouseDown(320.0, 240.0, false, false, false);
        s.tool.mouseUp(false, nullptr, false, false, false);
    }
}

}  // namespace

BENCHMARK(tumbleStep)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(tumblePress)->Arg(1000)->Unit(benchmark::kMillisecond);
