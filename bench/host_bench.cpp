// fxhost's composition files: compositionGrowth reads (and loads the
// pictures of) a composition of 50,000 and of 200,000 layers: cameras,
// lights, small patterns and picture layers that all show one PNG, each with
// a value line, a key pair and an active range after it. Every layer must
// come out with its id, kind and values.

#include "host/composition.h"
#include "host/image_files.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string scratchFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp");
}

// A 4 x 4 picture beside the compositions.
std::string tilePicture()
{
    const std::string path = scratchFolder() + "/host_bench_tile.png";
    std::vector<PF_Pixel> pixels(16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PF_Pixel{255, uint8_t(i * 16), uint8_t(255 - i * 16), 64};
    PF_LayerDef frame{pixels.data(), 16, 4, 4};
    std::string problem;
    writeFramePng(path, frame, &problem);
    return path;
}

const char* const kKinds[4] = {"camera", "light spot", "pattern checker 8 8", "image"};

std::string compositionFile(int64_t layers)
{
    const std::string path = scratchFolder() + "/host_bench_" + std::to_string(layers) + ".comp";
    if (::access(path.c_str(), R_OK) == 0)
        return path;
    const std::string picture = tilePicture();
    std::string text = "fxhost composition 1\nsize 64 48\n";
    char line[256];
    for (int64_t id = 1; id <= layers; ++id) {
        const int kind = int(id % 4);
        if (kind == 3)
            std::snprintf(line, sizeof line, "layer %lld image \"%s\"\n", static_cast<long long>(id), picture.c_str());
        else
            std::snprintf(line, sizeof line, "layer %lld %s\n", static_cast<long long>(id), kKinds[kind]);
        text += line;
        std::snprintf(line, sizeof line, "value %lld rotation 0 0 %lld\nkey %lld position 0 1 2 3\nkey %lld position 10 "
                                         "4 5 6\nactive %lld 0 %lld\n",
                      static_cast<long long>(id), static_cast<long long>(id % 360), static_cast<long long>(id),
                      static_cast<long long>(id), static_cast<long long>(id), static_cast<long long>(id % 50 + 1));
        text += line;
    }
    text += "effectLayer 3\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void compositionGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) {
            const std::string path = compositionFile(n);
            Composition comp;
            HostFileError error;
            growth::Run run;
            bool read = false;
            run.seconds = growth::timed([&] { read = openComposition(path, &comp, &error); });
            const AEGP_ObjectType types[4] = {AEGP_ObjectType_CAMERA, AEGP_ObjectType_LIGHT, AEGP_ObjectType_AV,
                                              AEGP_ObjectType_AV};
            run.answersMatch = read && int64_t(comp.layers.size()) == n;
            for (int64_t id = 1; run.answersMatch && id <= n; ++id) {
                const CompLayer* layer = comp.layerById(int32_t(id));
                double rotation[3], position[3];
                if (layer) {
                    layer->streamAt(kStreamRotation, 0, rotation);
                    layer->streamAt(kStreamPosition, 5, position);
                }
                run.answersMatch = layer && layer == comp.layers[size_t(id - 1)].get() &&
                                   layer->type == types[id % 4] && rotation[2] == double(id % 360) &&
                                   position[0] == 2.5 && layer->activeTo == double(id % 50 + 1) &&
                                   layer->picture.width == (id % 4 >= 2 ? (id % 4 == 2 ? 8 : 4) : 0);
                if (!run.answersMatch)
                    run.problem = "layer " + std::to_string(id) + (read ? "" : ": " + error.text());
            }
            return run;
        },
        1);
}

}  // namespace

BENCHMARK(compositionGrowth)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
