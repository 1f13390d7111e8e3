// Document benchmarks: a document set up as an effect instance sets it up
// (initialise, make sure of the scenes, open without a start-up scene or a
// preferences file; the figure to keep is at most 30 ms), merging a scene
// of 1,000 materials into a scene that holds half of them, the material
// library of 200 swatches with their thumbnails saved and loaded (at most
// 1 ms a swatch each way: the "per_swatch" counter), one thumbnail of each
// swatch kind, and the import of artwork of 2,500 and of 10,000 filled
// shapes of their own colours into the current scene (artworkGrowth: each
// shape one extruded object, named in order, with its own face profile).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/folders.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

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

const int kLibrarySwatches = 200;

// A quiet document in a temporary home whose current scene holds the
// materials "Material 0" ... with a placed swatch each (and its 50 x 50
// thumbnail).
struct MaterialLibrary {
    explicit MaterialLibrary(int swatches) : document("Torvalen")
    {
        document.initialize(false);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        SceneX* scene = document.sceneManager->currentScene;
        for (int i = 0; i < swatches; ++i) {
            auto* m = new MaterialX(scene, ("Material " + std::to_string(i)).c_str());
            m->setDiffuse(ColorRGBA(float(i % 7) / 7.0f, 0.5f, float(i % 3) / 3.0f, 1.0f));
            LumoMaterialStyle* swatch = document.materialManager->swatchForMaterial(m);
            auto* picture = new qvBitmap(50, 50, 24);
            for (int32_t y = 0; y < 50; ++y)
                for (int32_t x = 0; x < 50; ++x) {
                    uint8_t* pixel = picture->pixelAddress(x, y);
                    pixel[0] = uint8_t(x * 5);
                    pixel[1] = uint8_t(y * 5);
                    pixel[2] = uint8_t(i);
                }
            swatch->setThumbnail(picture);
            document.materialManager->bin.place(swatch, -2, -2);
        }
    }

    TemporaryHome home;
    EffectApplication document;
};

void perSwatch(benchmark::State& state)
{
    state.counters["per_swatch"] = benchmark::Counter(double(kLibrarySwatches),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void SaveMaterialLibrary(benchmark::State& state)
{
    MaterialLibrary library(kLibrarySwatches);
    for (auto _ : state)
        if (library.document.sceneManager->saveMaterialSwatches(nullptr, false) != 0)
            state.SkipWithError("the library was not written");
    perSwatch(state);
}
BENCHMARK(SaveMaterialLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadMaterialLibrary(benchmark::State& state)
{
    MaterialLibrary library(kLibrarySwatches);
    LumoSceneManager& manager = *library.document.sceneManager;
    manager.saveMaterialSwatches(nullptr, false);
    for (auto _ : state) {
        state.PauseTiming();
        library.document.materialManager->bin.clear();
        manager.closeScene(true);
        manager.ensureScenes();
        state.ResumeTiming();
        int32_t count = 0;
        manager.loadMaterialSwatches(&count, false, false);
        if (library.document.materialManager->bin.placedCount() != kLibrarySwatches)
            state.SkipWithError("the library was not read whole");
    }
    library.document.materialManager->bin.clear();
    perSwatch(state);
}
BENCHMARK(LoadMaterialLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thumbnail of each kind at its library size. The document scene (which
// object-style pictures of the document and lighting styles show) holds a
// sphere.
void SwatchThumbnail(benchmark::State& state)
{
    MaterialLibrary library(1);
    EffectApplication& document = library.document;
    SceneX* scene = document.sceneManager->currentScene;
    document.selection->newPrimitive(scene, true);
    SwatchItem* swatch = nullptr;
    int32_t width = 50, height = 50;
    switch (state.range(0)) {
    case 0:
        state.SetLabel("material");
        swatch = document.materialManager->bin[0];
        break;
    case 1: {
        // The preview object of style pictures is not part of the swatch
        // renderer yet: the picture of the document scene is timed.
        state.SetLabel("object style (document scene)");
        auto* style = new ObjectXStyle(scene, "Style", ObjectXStyle::kAllParts);
        style->setMaterial(0, "Material 0", true);
        auto* styleSwatch = new LumoObjectStyle(scene);
        styleSwatch->setName(style->nameHandle());
        styleSwatch->useDefaultScene = 0;
        document.objectStyleManager->bin.place(styleSwatch, -2, -2);
        swatch = styleSwatch;
        width = LumoObjectStyle::kThumbnailWidth;
        height = LumoObjectStyle::kThumbnailHeight;
        break;
    }
    case 2: {
        state.SetLabel("light");
        SceneX lights;
        auto* light = new LightX(&lights, "Key");
        light->setType(LightX::DIRECTIONAL);
        auto* lightSwatch = new LumoLightStyle(document.sceneManager->lightBinScene, light, 3);
        document.lightManager->bin.place(lightSwatch, -2, -2);
        swatch = lightSwatch;
        break;
    }
    default: {
        state.SetLabel("lighting style");
        auto* lightingSwatch = new LumoLightingStyle(scene, scene);
        document.lightingStyleManager->bin.place(lightingSwatch, -2, -2);
        swatch = lightingSwatch;
        width = LumoLightingStyle::kThumbnailWidth;
        height = LumoLightingStyle::kThumbnailHeight;
        break;
    }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(swatch->renderThumbnail(width, height));
    document.materialManager->bin.clear();
    document.objectStyleManager->bin.clear();
    document.lightManager->bin.clear();
    document.lightingStyleManager->bin.clear();
}
BENCHMARK(SwatchThumbnail)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// n filled squares in a row of rows, each of its own CMYK colour, as a
// PostScript-based artwork file (45 bytes or so a shape).
std::string artworkFile(const std::filesystem::path& folder, int64_t n)
{
    std::string text = "%!PS-Adobe-3.0\n%%Creator: bench\n%%EndSetup\n";
    char line[160];
    for (int64_t i = 0; i < n; ++i) {
        const int x = int(i % 100) * 12, y = int(i / 100) * 12;
        std::snprintf(line, sizeof line, "%.3f %.3f 0 0 k\n%d %d m\n%d %d l\n%d %d l\n%d %d l\nf\n",
                      double(i % 1000) / 1000.0, double(i / 1000) / 100.0, x, y, x + 10, y, x + 10, y + 10, x, y + 10);
        text += line;
    }
    text += "%%PageTrailer\n";
    const std::string path = (folder / ("art_" + std::to_string(n) + ".ai")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void artworkGrowth(benchmark::State& state)
{
    TemporaryHome home;
    growth::compareSizes(state, state.range(0), [&](int64_t n) {
        const std::string path = artworkFile(home.folder, n);
        EffectApplication document("Torvalen");
        document.initialize(true);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        GrowArray<NamedObject*> objects;
        growth::Run run;
        int result = -1;
        run.seconds = growth::timed([&] {
            result = document.selection->importIllustratorPaths(path.c_str(), false, false, true, false, true, false,
                                                                objects);
        });
        run.answersMatch = result == 0 && objects.count == n;
        char want[64];
        for (int32_t i = 0; run.answersMatch && i < objects.count; ++i) {
            auto* object = dynamic_cast<ObjectX*>(objects[i]);
            std::snprintf(want, sizeof want, "Object %d", i + 1);
            run.answersMatch = object && std::strcmp(object->name(), want) == 0 && object->faceProfile() &&
                               object->mesh(0) && object->mesh(0)->polygonCount() > 0;
            if (!run.answersMatch)
                run.problem = std::string("object ") + want;
        }
        if (result != 0 || objects.count != n)
            run.problem = std::to_string(objects.count) + " objects";
        return run;
    }, 1);
}
BENCHMARK(artworkGrowth)->Arg(2500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
