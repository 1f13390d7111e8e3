// Document benchmarks: a document set up as an effect instance sets it up
// (initialise, make sure of the scenes, open without a start-up scene or a
// preferences file; the figure to keep is at most 30 ms), merging a scene
// of 1,000 materials into a scene that holds half of them, the material
// library of 200 swatches with their thumbnails saved and loaded (at most
// 1 ms a swatch each way: the "per_swatch" counter), one thumbnail of each
// swatch kind, and the import of artwork of 2,500 and of 10,000 filled
// shapes of their own colours into the current scene (artworkGrowth: each
// shape one extruded object, named in order, with its own face profile).
//
// Growth of the undo and of a merge, ratio at most 5, with a digest of what
// stays checked against the one recorded before they were made linear:
// - undoAddedGrowth: undoing a step that added 1,000 and 4,000 objects (half
//   of them text characters, four of each block of eight, the other half
//   plain objects every other one in a group) to a scene of as many;
// - undoDeletedGrowth: undoing the deletion of every other object of 4,000
//   and of 16,000, each put back at its place in the object list;
// - mergeTextGrowth: merging 250 and 1,000 text blocks of one character into
//   a scene whose 2,000 and 8,000 characters of those blocks lie spread over
//   its object list, which their old characters leave.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/application.h"
#include "document/document_setup.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/folders.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/object_p.h"
#include "objects/profile.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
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

// A text character "name" on a face of its own at index i of the block.
ObjectX* character(SceneX& scene, TextBlock* block, const std::string& name, int32_t i)
{
    auto* face = new ProfileT(&scene, (name + "_face").c_str(), block, i);
    auto* x = new ObjectX(&scene, name.c_str());
    x->setFace(face->name());
    return x;
}

// The object list's names, then each block's name and records' original
// indices, then each character profile's index.
void digestScene(SceneX& scene, growth::Digest& digest)
{
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        digest.addName(scene.object(i)->name());
    for (int32_t i = 0; i < scene.textBlockCount(); ++i) {
        auto* block = static_cast<TextBlock*>(scene.textBlock(i));
        digest.addName(block->name());
        for (int32_t c = 0; c < block->characterCount(); ++c)
            digest.add(block->character(c)->origIndex);
    }
    for (int32_t i = 0; i < scene.profileCount(); ++i)
        if (auto* face = dynamic_cast<ProfileT*>(scene.profile(i)))
            digest.add(face->charIndex());
}

// Times undoing the scene's last step; the digest takes the action undone,
// then the scene after it.
growth::Run timeUndo(SceneX& scene, growth::Digest& digest)
{
    growth::Run run;
    int action = -1;
    run.seconds = growth::timed([&] { action = undoLastStep(&scene); });
    digest.add(action);
    digestScene(scene, digest);
    return run;
}

void undoAddedGrowth(benchmark::State& state)
{
    setUpDocumentLayer();
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        Group* group = new Group(&scene, "G");
        std::vector<TextBlock*> blocks;
        for (int64_t b = 0; b < n / 8; ++b) {
            blocks.push_back(new TextBlock(&scene, ("T" + std::to_string(b)).c_str()));
            for (int32_t c = 0; c < 8; ++c)
                blocks.back()->appendChar()->origIndex = c;
        }
        for (int64_t i = 0; i < n / 2; ++i)
            new ObjectP(&scene, ("k" + std::to_string(i)).c_str());
        for (TextBlock* block : blocks)
            for (int32_t c = 0; c < 4; ++c)
                character(scene, block, std::string(block->name()) + "." + std::to_string(c), c);
        // Added: each block's last four characters, the last first, between
        // plain objects.
        GrowArray<NamedObject*> added;
        for (int64_t i = 0; i < n / 2; ++i) {
            ObjectP* o = new ObjectP(&scene, ("a" + std::to_string(i)).c_str());
            if (i % 2)
                o->setParentByName(group->name());
            added.append(o);
            if (i % 4 == 0)
                for (int32_t c = 7; c >= 4; --c)
                    added.append(character(scene, blocks[size_t(i / 4)],
                                           std::string(blocks[size_t(i / 4)]->name()) + "." + std::to_string(c), c));
        }
        recordObjectsAdded(added);
        growth::Digest digest;
        growth::Run run = timeUndo(scene, digest);
        for (int32_t i = 0; i < group->childCount(); ++i)
            digest.addName(group->child(i)->name());
        growth::checkRecorded(run, n, digest, {{1000, 0x94642988f72c5d90ull}, {4000, 0x947e73aefedc763dull}});
        return run;
    }, 1);
}
BENCHMARK(undoAddedGrowth)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void undoDeletedGrowth(benchmark::State& state)
{
    setUpDocumentLayer();
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        GrowArray<NamedObject*> deleted;
        for (int64_t i = 0; i < n; ++i) {
            ObjectP* o = new ObjectP(&scene, ("o" + std::to_string(i)).c_str());
            if (i % 2)
                deleted.append(o);
        }
        recordObjectsDeleted(deleted);
        {
            SceneX::RemovalBatch batch(scene);
            for (NamedObject* o : deleted)
                scene.destroyChild(o);
        }
        growth::Digest digest;
        growth::Run run = timeUndo(scene, digest);
        growth::checkRecorded(run, n, digest, {{4000, 0x4b7ea60abbb94a6cull}, {16000, 0xb0734d178ca2a054ull}});
        return run;
    });
}
BENCHMARK(undoDeletedGrowth)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void mergeTextGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX source, target;
        std::vector<TextBlock*> blocks;
        for (int64_t b = 0; b < n / 8; ++b) {
            const std::string name = "T" + std::to_string(b);
            blocks.push_back(new TextBlock(&target, name.c_str()));
            auto* incoming = new TextBlock(&source, name.c_str());
            incoming->appendChar()->origIndex = 0;
            character(source, incoming, name + ".new", 0);
        }
        // Character c of every block, then c + 1 of every block, with a
        // plain object between rounds.
        for (int32_t c = 0; c < 8; ++c) {
            for (TextBlock* block : blocks) {
                block->appendChar()->origIndex = c;
                character(target, block, std::string(block->name()) + "." + std::to_string(c), c);
            }
            new ObjectP(&target, ("p" + std::to_string(c)).c_str());
        }
        growth::Run run;
        run.seconds = growth::timed([&] { mergeScene(&target, &source, nullptr, nullptr, false); });
        growth::Digest digest;
        digestScene(target, digest);
        growth::checkRecorded(run, n, digest, {{2000, 0xe50ad9741688cbbaull}, {8000, 0x657b3c3a9272c459ull}});
        return run;
    });
}
BENCHMARK(mergeTextGrowth)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
