// fxhost's composition files: compositionGrowth reads (and loads the
// pictures of) a composition of 50,000 and of 200,000 layers: cameras,
// lights, small patterns and picture layers that all show one PNG, each with
// a value line, a key pair and an active range after it. Every layer must
// come out with its id, kind and values.
//
// The same draft render with a value on the command line against it without,
// and a usage error over 100,000 frames against one over 10, each as whole
// processes.
//
// Then the whole process of `fxhost render --quality draft` of a 1920 x 1080
// picture, less the process's start-up: best of five runs of each in
// wall-clock seconds (goal 0.35 s), and the processor seconds of the same
// runs (every thread's). Start-up is the whole process of `fxhost info` of
// the same plug-in: loading fxhost and its libraries, loading the plug-in,
// its global and parameter set-up, printing its table and exiting. What is
// left is the render's own: reading the picture, the sequence set-up, the
// layer conversion, bake, OpenGL context, draw and read-back, the PNG
// written and the set-downs. Run it under taskset for one core; on a
// loaded machine read it against a run of the previous build beside it.

#include "host/composition.h"
#include "host/image_files.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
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

// A 1920 x 1080 picture: smooth gradients under a fine pattern, opaque.
std::string picture1080()
{
    const std::string path = scratchFolder() + "/host_bench_1080.png";
    const int32_t w = 1920, h = 1080;
    std::vector<PF_Pixel> pixels(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[size_t(y) * w + size_t(x)] =
                PF_Pixel{255, uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(((x / 24 + y / 24) & 1) * 96 + (x ^ y) % 64)};
    PF_LayerDef frame{pixels.data(), w * 4, w, h};
    std::string problem;
    writeFramePng(path, frame, &problem);
    return path;
}

// The best wall-clock seconds of runs of a command and the processor
// seconds of that run; 0 when it does not exit with the status expected.
struct CommandTimes {
    double wall = 1e9, processor = 0;
};

CommandTimes commandTimes(const std::string& command, int runs, int expected = 0)
{
    CommandTimes best;
    for (int i = 0; i < runs; ++i) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expected)
            return CommandTimes{0, 0};
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::getrusage(RUSAGE_CHILDREN, &after);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        if (wall < best.wall) {
            best.wall = wall;
            best.processor = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                             seconds(before.ru_stime);
        }
    }
    return best;
}

void draftRenderProcess(benchmark::State& state)
{
    const std::string input = picture1080(), output = scratchFolder() + "/host_bench_draft.png";
    const std::string plugin = std::string("'") + TORVALEN_PATH + "'";
    const std::string render = std::string("'") + FXHOST_PATH + "' render " + plugin + " -i '" + input + "' -o '" +
                               output + "' --quality draft 2>/dev/null";
    const std::string startUp = std::string("'") + FXHOST_PATH + "' info " + plugin + " >/dev/null 2>&1";
    CommandTimes whole, start;
    for (auto _ : state) {
        whole = commandTimes(render, 5);
        start = commandTimes(startUp, 5);
        if (whole.wall == 0 || start.wall == 0) {
            state.SkipWithError("fxhost failed");
            return;
        }
        state.SetIterationTime(whole.wall - start.wall);
    }
    state.counters["render_s"] = whole.wall;
    state.counters["start_up_s"] = start.wall;
    state.counters["net_s"] = whole.wall - start.wall;
    state.counters["net_processor_s"] = whole.processor - start.processor;
    state.counters["goal_s"] = 0.35;
    std::remove(output.c_str());
}

// The same draft render with a value given on the command line and
// without: the value is checked in the one process that renders, so the
// ratio of the two (best of five each, taken in turns) stays at 1 (goal at
// most 1.05).
void draftWithValueProcess(benchmark::State& state)
{
    const std::string input = picture1080(), output = scratchFolder() + "/host_bench_value.png";
    const std::string render = std::string("'") + FXHOST_PATH + "' render '" + TORVALEN_PATH + "' -i '" + input +
                               "' -o '" + output + "' --quality draft";
    const std::string quiet = " 2>/dev/null";
    CommandTimes with, without;
    for (auto _ : state) {
        for (int turn = 0; turn < 5; ++turn) {
            const CommandTimes a = commandTimes(render + " --set 'Grid Spacing=50'" + quiet, 1);
            const CommandTimes b = commandTimes(render + quiet, 1);
            if (a.wall == 0 || b.wall == 0) {
                state.SkipWithError("fxhost failed");
                return;
            }
            with = a.wall < with.wall ? a : with;
            without = b.wall < without.wall ? b : without;
        }
        state.SetIterationTime(with.wall);
    }
    state.counters["with_value_s"] = with.wall;
    state.counters["without_s"] = without.wall;
    state.counters["ratio"] = with.wall / without.wall;
    state.counters["processor_ratio"] = with.processor / without.processor;
    state.counters["goal_ratio"] = 1.05;
    std::remove(output.c_str());
}

// A usage error that the output check finds after every frame of a range,
// over 100,000 frames and over 10: the frames' folder is read once instead
// of a look at each frame, so the two take about as long (goal: the
// 100,000 within 0.2 s of the 10, best of five each).
void manyFramesUsageErrorProcess(benchmark::State& state)
{
    const std::string plugin = std::string("'") + TORVALEN_PATH + "'";
    auto refused = [&](int64_t frames) {
        // The project would be written over the plug-in.
        return std::string("'") + FXHOST_PATH + "' render " + plugin + " --size 8x8 --frames 0-" +
               std::to_string(frames - 1) + " -o '" + scratchFolder() + "/host_bench_f%04d.png' --save-project " +
               plugin + " 2>/dev/null";
    };
    CommandTimes many, few;
    for (auto _ : state) {
        many = commandTimes(refused(100000), 5, 2);
        few = commandTimes(refused(10), 5, 2);
        if (many.wall == 0 || few.wall == 0) {
            state.SkipWithError("fxhost did not refuse the command");
            return;
        }
        state.SetIterationTime(many.wall);
    }
    state.counters["frames_100000_s"] = many.wall;
    state.counters["frames_10_s"] = few.wall;
    state.counters["more_s"] = many.wall - few.wall;
    state.counters["goal_more_s"] = 0.2;
}

}  // namespace

BENCHMARK(draftWithValueProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(manyFramesUsageErrorProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(draftRenderProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(compositionGrowth)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
