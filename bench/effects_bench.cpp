// The effect front end's layer conversion. worldToImage of a 1920 x 1080
// host layer against a memcpy of the same frame in this binary (the ratio
// counter is our time over the copy's; the budget is 4), both rotating through
// eight frames that do not fit in the cache. Then updateLayerMedia with four
// 1920 x 1080 maps (displacement, colour, back face, reflection) through the
// command-line host, in milliseconds per call: the host's check-outs of the
// four layers (it makes each host frame then) are part of the call; plain and
// with black pixels keyed out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/sequence_data.h"
#include "effects/torvalen/torvalen.h"
#include "host/effect_host.h"
#include "render/image/image_buffer.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int kFrames = 8;  // 8 x 8.3 MB: beyond the last-level cache

// Host frames with padded rows: pictures (opaque, fading out toward the
// edges: a quarter of the pixels partly transparent) or noise (every byte
// varied, alpha too: the worst case).
struct FrameRing {
    int32_t rowbytes = kWidth * 4 + 16;
    std::vector<std::vector<uint8_t>> frames;
    explicit FrameRing(bool noise)
    {
        for (int f = 0; f < kFrames; ++f) {
            frames.emplace_back(size_t(rowbytes) * kHeight);
            std::vector<uint8_t>& bytes = frames.back();
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + size_t(f) * 13 + (i >> 12));
            if (noise)
                continue;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    const int32_t edge = std::min(std::min(x, kWidth - 1 - x), std::min(y, kHeight - 1 - y));
                    bytes[size_t(y) * size_t(rowbytes) + size_t(x) * 4] = uint8_t(std::min(255, edge * 2));
                }
        }
    }
    PF_LayerDef layer(int f)
    {
        return PF_LayerDef{reinterpret_cast<PF_Pixel*>(frames[size_t(f)].data()), rowbytes, kWidth, kHeight};
    }
};

FrameRing& ring(bool noise = false)
{
    static FrameRing pictures(false), noisy(true);
    return noise ? noisy : pictures;
}

// Seconds per memcpy of one frame's pixels, rotating through the ring into
// a ring of targets.
double memcpySeconds()
{
    FrameRing& r = ring();
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<std::vector<uint8_t>> targets(kFrames, std::vector<uint8_t>(bytes, 1));
    const int reps = 64;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(targets[size_t(i % kFrames)].data(), r.frames[size_t((i + 3) % kFrames)].data(), bytes);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void frameMemcpy(benchmark::State& state)
{
    FrameRing& r = ring();
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    std::vector<std::vector<uint8_t>> targets(kFrames, std::vector<uint8_t>(bytes, 1));
    int i = 0;
    for (auto _ : state) {
        std::memcpy(targets[size_t(i % kFrames)].data(), r.frames[size_t((i + 3) % kFrames)].data(), bytes);
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

// The new image alone (zeroed memory of the frame's size), part of every conversion.
void newImage(benchmark::State& state)
{
    for (auto _ : state) {
        ImageBuffer image(kWidth, kHeight, 4, 8, "bench");
        benchmark::DoNotOptimize(image.pixels->data);
    }
}

// Arguments: mirrored, noise.
void layerToImage(benchmark::State& state)
{
    FrameRing& r = ring(state.range(1) != 0);
    int i = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_ptr<ImageBuffer> image(worldToImage(r.layer(i % kFrames), "bench", state.range(0) != 0));
        benchmark::DoNotOptimize(image->pixels->data);
        ++i;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / i;
    state.counters["ms_per_frame"] = ours * 1e3;
    state.counters["vs_memcpy"] = ours / memcpySeconds();
}

// ---- the whole conversion through the host ----

EffectFrontEnd& benchTable()
{
    static EffectFrontEnd table = torvalenFrontEnd();
    return table;
}

PF_Err benchMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void* extra)
{
    return runEffectCommand(benchTable(), cmd, in, out, params, output, extra);
}

bool keyed = false;
double convertSeconds = 0;

PF_Err convertMedia(PF_InData* in, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*, SequenceLock& lock, void*)
{
    WarpUnit& warp = lock.state()->warp;
    warp.DisplacementRemovePixels = keyed;
    warp.DisplacementRemoveTolerance = 0.3;
    bool converted = false;
    const LayerMediaParams media = {kParamColorMap, kParamBackColorMap, kParamReflectionMap, kParamDisplacementMap};
    auto t0 = std::chrono::steady_clock::now();
    updateLayerMedia(in, params, false, &converted, lock.record(), media);
    convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return PF_Err_NONE;
}

void updateFourMaps(benchmark::State& state)
{
    benchTable().handlers[PF_Cmd_RENDER] = convertMedia;
    keyed = state.range(0) != 0;
    EffectPlugin plugin(benchMain, kTorvalenProperties, "/plug-ins/Torvalen.so");
    auto comp = std::make_unique<Composition>();
    comp->width = kWidth;
    comp->height = kHeight;
    for (int32_t id = 1; id <= 5; ++id) {
        CompLayer* layer = comp->addLayer(id);
        layer->picture.width = kWidth;
        layer->picture.height = kHeight;
        layer->picture.pixels.resize(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < layer->picture.pixels.size(); ++i)
            layer->picture.pixels[i] = PF_Pixel{uint8_t(200 + i % 56), uint8_t(i * 3 + size_t(id)), uint8_t(i >> 5),
                                                uint8_t(i >> 11)};
    }
    comp->effectLayerId = 1;
    plugin.setComposition(std::move(comp));
    plugin.globalSetup();
    plugin.paramsSetup();
    {
        EffectInstance instance(plugin);
        instance.sequenceSetup();
        const int maps[4] = {kParamDisplacementMap, kParamColorMap, kParamBackColorMap, kParamReflectionMap};
        for (int k = 0; k < 4; ++k) {
            LayerBinding binding;
            binding.compLayer = k + 2;
            instance.bindLayer(maps[k], binding);
        }
        for (auto _ : state) {
            instance.command(PF_Cmd_RENDER);
            state.SetIterationTime(convertSeconds);
        }
        instance.sequenceSetdown();
    }
    plugin.globalSetdown();
}

}  // namespace

BENCHMARK(frameMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(newImage)->Unit(benchmark::kMillisecond);
BENCHMARK(layerToImage)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(updateFourMaps)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
