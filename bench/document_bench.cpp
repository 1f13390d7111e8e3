// Document benchmarks: a document set up as an effect instance sets it up
// (initialise, make sure of the scenes, open without a start-up scene or a
// preferences file; the figure to keep is at most 30 ms), and merging a
// scene of 1,000 materials into a scene that holds half of them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/folders.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include <benchmark/benchmark.h>

namespace {

// HOME and the plug-in folder point at an empty temporary folder.
struct TemporaryHome {
    TemporaryHome()
    {
        folder = std::filesystem::temp_directory_path() / ("document-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "plugin");
        ::setenv("HOME", folder.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        setPluginFolder((folder / "plugin").c_str());
    }
    ~TemporaryHome() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

void DocumentSetUp(benchmark::State& state)
{
    TemporaryHome home;
    for (auto _ : state) {
        EffectApplication document("Torvalen");
        document.initialize(true);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        benchmark::DoNotOptimize(document.sceneManager->currentScene);
    }
}
BENCHMARK(DocumentSetUp)->Unit(benchmark::kMillisecond);

int replaceAll(NamedObject*, NamedObject*)
{
    return kClashReplace | kClashForRest;
}

void MergeThousandMaterials(benchmark::State& state)
{
    SceneX source;
    for (int i = 0; i < 1000; ++i) {
        auto* m = new MaterialX(&source, ("Material " + std::to_string(i)).c_str());
        m->setDiffuse(ColorRGBA(float(i % 7) / 7.0f, 0.5f, 0.25f, 1.0f));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto* target = new SceneX();
        for (int i = 0; i < 1000; i += 2)
            new MaterialX(target, ("Material " + std::to_string(i)).c_str());
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergeScene(target, &source, replaceAll, nullptr, false));
        state.PauseTiming();
        delete target;
        state.ResumeTiming();
    }
}
BENCHMARK(MergeThousandMaterials)->Unit(benchmark::kMillisecond);

}  // namespace
