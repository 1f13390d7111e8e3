// The effect front end's layer conversion. worldToImage of a 1920 x 1080
// host layer against a memcpy of the same frame in this binary (the ratio
// counter is our time over the copy's; the budget is 4), both rotating through
// eight frames that do not fit in the cache. Then updateLayerMedia with four
// 1920 x 1080 maps (displacement, colour, back face, reflection) through the
// command-line host, in milliseconds per call: the host's check-outs of the
// four layers (it makes each host frame then) are part of the call; plain and
// with black pixels keyed out.
//
// Then the render command in steady state, timed inside the effect in
// processor time, against the engine's own part of it in the same instance:
// a 1920 x 1080 draft frame of a 100 x 100 plane against the GL frame alone
// (the scene build without a bake, renderOffscreen and glReadPixels), with
// the same layer as the last frame (goal 1.3) and with a new layer every
// frame, converted and baked (goal 2); a 1920 x 1080 best frame of a 60 x 60 plane against the build and
// renderSoftware (budget 1.2); 8 motion-blur passes at 960 x 540 against one
// best frame whose time moves, so that it converts its media as every pass
// does (budget 8.5).
//
// Then the encoding of a rendered 1920 x 1080 frame as a PNG, in thread
// processor time (goal 25 ms).
//
// Then Quessary's render command on a 1920 x 1080 sheet in a 1920 x 1080
// frame, timed the same way: a steady draft frame at 100 x 100 against the
// engine's part of it (no rebuild marks: the road converts and bakes nothing
// at an unchanged frame; budget 1.2, and no slower than Torvalen's draft
// frame above); a draft frame whose time moves with a keyed H Phase Shift
// against the build with its bake and the draw (budget 1.2); a best frame at
// 60 x 60 against the build and renderSoftware (budget 1.2, and at most twice
// Torvalen's best frame above).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/warp_context.h"
#include "effects/quessary/grid_param_list.h"
#include "effects/quessary/grid_render.h"
#include "effects/quessary/quessary.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/render_road.h"
#include "effects/torvalen/sequence_data.h"
#include "effects/torvalen/torvalen.h"
#include "host/effect_host.h"
#include "host/image_files.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "ui/rect.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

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

// One command table per plug-in, kept so a benchmark can swap its render
// handler, and the entry point the host calls through it.
template <const EffectFrontEnd& (*MakeTable)()>
EffectFrontEnd& frontEnd()
{
    static EffectFrontEnd table = MakeTable();
    return table;
}

template <const EffectFrontEnd& (*MakeTable)()>
PF_Err effectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void* extra)
{
    return runEffectCommand(frontEnd<MakeTable>(), cmd, in, out, params, output, extra);
}

EffectFrontEnd& benchTable() { return frontEnd<torvalenFrontEnd>(); }
const auto benchMain = effectMain<torvalenFrontEnd>;

bool keyed = false;
double convertSeconds = 0;

PF_Err convertMedia(PF_InData* in, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*, SequenceLock& lock, void*)
{
    WarpUnit& warp = lock.state()->warp;
    warp.DisplacementRemovePixels = keyed;
    warp.DisplacementRemoveTolerance = 0.3;
    bool converted = false;
    const LayerMediaParams media = {kParamColorMap, kParamBackColorMap, kParamReflectionMap, kParamDisplacementMap};
    lock.state()->mediaConverted = false;  // the same layers: converted again all the same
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

// ---- the output frame as a PNG ----

// A rendered frame: the sample picture scaled up bilinearly onto the middle
// of a transparent 1920 x 1080 frame.
PF_LayerDef renderedFrame(std::vector<uint8_t>& storage, benchmark::State& state)
{
    HostPicture sample;
    std::string problem;
    if (!readPictureFile(std::string(SAMPLES_DIR) + "/torvalen_sample.png", &sample, &problem)) {
        state.SkipWithError(problem.c_str());
        return PF_LayerDef{};
    }
    PF_LayerDef frame = makeOutputFrame(kWidth, kHeight, storage);
    const int32_t sw = sample.width, sh = sample.height, border = 120;
    for (int32_t y = border; y < kHeight - border; ++y)
        for (int32_t x = 2 * border; x < kWidth - 2 * border; ++x) {
            const double u = std::max(0.0, (x - 2 * border + 0.5) * sw / (kWidth - 4 * border) - 0.5);
            const double v = std::max(0.0, (y - border + 0.5) * sh / (kHeight - 2 * border) - 0.5);
            const int32_t x0 = int32_t(u), y0 = int32_t(v), x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
            const double fx = u - x0, fy = v - y0;
            auto at = [&](int32_t px, int32_t py) { return &sample.pixels[size_t(py) * size_t(sw) + size_t(px)].alpha; };
            auto* out = reinterpret_cast<uint8_t*>(frame.data) + size_t(y) * size_t(frame.rowbytes) + size_t(x) * 4;
            for (int c = 0; c < 4; ++c) {
                const double top = at(x0, y0)[c] * (1 - fx) + at(x1, y0)[c] * fx;
                const double bottom = at(x0, y1)[c] * (1 - fx) + at(x1, y1)[c] * fx;
                out[c] = uint8_t(top * (1 - fy) + bottom * fy);
            }
        }
    return frame;
}

// Goal: 25 ms a frame.
void encodePng(benchmark::State& state)
{
    std::vector<uint8_t> storage, bytes;
    std::string problem;
    const PF_LayerDef frame = renderedFrame(storage, state);
    if (!frame.data)
        return;
    double seconds = 0;
    for (auto _ : state) {
        timespec t0, t1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        benchmark::DoNotOptimize(encodeFramePng(frame, &bytes, &problem));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        const double s = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["thread_cpu_ms"] = seconds / double(state.iterations()) * 1e3;
    state.counters["goal_ms"] = 25;
    state.counters["png_bytes"] = double(bytes.size());
}

// ---- the render command against the engine's part of it ----

// The process's processor time (every thread's, llvmpipe's too): the cores
// are shared, and this is what a frame costs whatever else runs.
double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class RenderPart { Road, Engine };
RenderPart renderPart = RenderPart::Road;
int32_t blurPasses = 0;
double partSeconds = 0;

// The engine's part of a frame in the state the road left the view in: the
// scene build, then the OpenGL draw and read-back or the software render.
void enginePart(PF_InData* in, PF_ParamDef* params[], SequenceLock& lock, bool bake = true)
{
    WarpUnit& warp = lock.state()->warp;
    const bool draft = in->quality == PF_Quality_LO;
    GLViewContext& view = *documentView();
    view.makeOffscreenCurrent();
    const int32_t w = params[kParamInput]->u.layer.width, h = params[kParamInput]->u.layer.height;
    const double aspectOverride = view.settings->aspectOverride;
    view.settings->aspectOverride = 1000.0;
    static std::vector<uint8_t> pixels;
    pixels.resize(size_t(w) * size_t(h) * 4);
    // With bake the draft textures are made again, as after a new layer.
    if (draft && bake)
        warp.rebuildDraftColorTexture = warp.rebuildDraftBackTexture = 1;
    const double t0 = cpuSeconds();
    buildWarpScene(warp, draft, lock.record()->serial, nullptr, &documentWarpContext());
    if (draft) {
        view.renderOffscreen(qvRect(0, 0, w, h), 32, view.options->displayFlags, false, false);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        benchmark::DoNotOptimize(view.renderSoftware(false, false, false, 0));
    }
    partSeconds = cpuSeconds() - t0;
    view.settings->aspectOverride = aspectOverride;
    view.releaseRenderedImage();
}

PF_Err timedRender(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, SequenceLock& lock,
                   void* extra)
{
    if (renderPart == RenderPart::Engine) {
        enginePart(in, params, lock, in->quality != PF_Quality_LO);
        return PF_Err_NONE;
    }
    lock.state()->warp.NumMotionBlurPasses = blurPasses;
    const double t0 = cpuSeconds();
    const PF_Err err = doRender(in, out, params, output, lock, extra);
    partSeconds = cpuSeconds() - t0;
    return err;
}

// Gives the plug-in a composition of a w x h ramp layer under the effect and
// a camera layer, sets the quality and runs global and parameter set-up;
// false (the benchmark skipped) when the composition cannot be read.
bool setUpRampComposition(EffectPlugin& plugin, int32_t w, int32_t h, int32_t quality, benchmark::State& state)
{
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    auto comp = std::make_unique<Composition>();
    HostFileError error;
    if (!comp->read("fxhost composition 1\nsize " + size + "\nlayer 1 pattern ramp " + size +
                        "\nlayer 2 camera\neffectLayer 1\n",
                    "/bench/comp.txt", &error) ||
        !comp->loadPictures(&error)) {
        state.SkipWithError(error.text().c_str());
        return false;
    }
    plugin.setComposition(std::move(comp));
    plugin.options.quality = quality;
    plugin.globalSetup();
    plugin.paramsSetup();
    return true;
}

// Arguments: quality, width, height, detail choice, motion-blur passes (0:
// none; the peer is then the engine's part, else one frame at a new time),
// a new layer every frame (its time moves and a pixel changes, as in a
// video). The draft frame's peer is the GL frame alone: the build without a
// bake, renderOffscreen and the read-back.
void renderFrame(benchmark::State& state)
{
    const int32_t quality = int32_t(state.range(0)), w = int32_t(state.range(1)), h = int32_t(state.range(2));
    const int32_t detail = int32_t(state.range(3));
    blurPasses = int32_t(state.range(4));
    const bool newLayers = state.range(5) != 0;
    benchTable().handlers[PF_Cmd_RENDER] = timedRender;
    EffectPlugin plugin(benchMain, kTorvalenProperties, "/plug-ins/Torvalen.so");
    if (!setUpRampComposition(plugin, w, h, quality, state))
        return;
    std::vector<uint8_t> storage;
    PF_LayerDef output = makeOutputFrame(w, h, storage);
    double road = 0, peer = 0;
    int64_t frames = 0;
    {
        EffectInstance instance(plugin);
        instance.sequenceSetup();
        instance.setValue(quality == PF_Quality_LO ? kParamDraftDetail : kParamBestDetail, ParamValue{{double(detail), 0, 0}});
        instance.setValue(warpGroupStart(1) + kWarpStyle, ParamValue{{2, 0, 0}});  // Bend From Center
        instance.setValue(warpGroupStart(1) + kWarpAmount, ParamValue{{25, 0, 0}});
        renderPart = RenderPart::Road;
        instance.render(&output);  // the grids and the media
        CompLayer* layer = plugin.composition().layerById(1);
        for (auto _ : state) {
            renderPart = RenderPart::Road;
            instance.shutterAngle = blurPasses > 0 ? 65536 : 0;
            if (newLayers) {
                instance.currentTime += 100;
                layer->picture.pixels[size_t(frames) % layer->picture.pixels.size()].red ^= 0x55;
            }
            instance.render(&output);
            const double ours = partSeconds;
            if (blurPasses > 0) {
                instance.shutterAngle = 0;
                instance.currentTime += 100;
            } else {
                renderPart = RenderPart::Engine;
            }
            instance.render(&output);
            road += ours;
            peer += partSeconds;
            ++frames;
            state.SetIterationTime(ours);
        }
        instance.sequenceSetdown();
    }
    plugin.globalSetdown();
    benchTable().handlers[PF_Cmd_RENDER] = doRender;
    state.counters["ours_ms"] = road / double(frames) * 1e3;
    state.counters[blurPasses > 0 ? "one_frame_ms" : "engine_ms"] = peer / double(frames) * 1e3;
    state.counters[blurPasses > 0 ? "vs_one_frame" : "vs_engine"] = road / peer;
    if (quality == PF_Quality_LO)
        state.counters["goal"] = newLayers ? 2.0 : 1.3;
}

// ---- Quessary's render command ----

EffectFrontEnd& sheetTable() { return frontEnd<quessaryFrontEnd>(); }
const auto sheetMain = effectMain<quessaryFrontEnd>;

bool sheetBakes = false;

PF_Err timedSheet(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, SequenceLock& lock,
                  void* extra)
{
    if (renderPart == RenderPart::Engine) {
        enginePart(in, params, lock, sheetBakes);
        return PF_Err_NONE;
    }
    const double t0 = cpuSeconds();
    const PF_Err err = doGridRender(in, out, params, output, lock, extra);
    partSeconds = cpuSeconds() - t0;
    return err;
}

// Arguments: quality, detail choice, H Phase Shift keyed (the time moves a
// frame at every render).
void renderSheet(benchmark::State& state)
{
    const int32_t quality = int32_t(state.range(0)), detail = int32_t(state.range(1));
    sheetBakes = state.range(2) != 0;
    sheetTable().handlers[PF_Cmd_RENDER] = timedSheet;
    EffectPlugin plugin(sheetMain, kQuessaryProperties, "/plug-ins/Quessary.so");
    if (!setUpRampComposition(plugin, 1920, 1080, quality, state))
        return;
    std::vector<uint8_t> storage;
    PF_LayerDef output = makeOutputFrame(kWidth, kHeight, storage);
    double road = 0, peer = 0;
    int64_t frames = 0;
    {
        EffectInstance instance(plugin);
        instance.sequenceSetup();
        auto set = [&](int32_t index, double v) { instance.setValue(index, ParamValue{{v, 0, 0}}); };
        set(kGridLeftEdge, 960);
        set(kGridRightEdge, 960);
        set(kGridTopEdge, 540);
        set(kGridBottomEdge, 540);
        set(quality == PF_Quality_LO ? kGridDraftDetail : kGridBestDetail, detail);
        if (sheetBakes) {
            instance.setKey(kGridHPhaseShift, 0, ParamValue{{0, 0, 0}});
            instance.setKey(kGridHPhaseShift, 1000, ParamValue{{100, 0, 0}});
        }
        renderPart = RenderPart::Road;
        instance.render(&output);  // the grids and the baked textures
        for (auto _ : state) {
            renderPart = RenderPart::Road;
            if (sheetBakes)
                instance.currentTime += 100;
            instance.render(&output);
            const double ours = partSeconds;
            renderPart = RenderPart::Engine;
            instance.render(&output);
            road += ours;
            peer += partSeconds;
            ++frames;
            state.SetIterationTime(ours);
        }
        instance.sequenceSetdown();
    }
    plugin.globalSetdown();
    state.counters["ours_ms"] = road / double(frames) * 1e3;
    state.counters["engine_ms"] = peer / double(frames) * 1e3;
    state.counters["vs_engine"] = road / peer;
}

}  // namespace

BENCHMARK(frameMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(newImage)->Unit(benchmark::kMillisecond);
BENCHMARK(layerToImage)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(encodePng)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(updateFourMaps)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Draft 1920 x 1080 at 100 x 100 (detail choice 5), the same layer and a new
// one every frame; best 1920 x 1080 at 60 x 60 (choice 4); 8 motion-blur
// passes at 960 x 540.
BENCHMARK(renderFrame)
    ->Args({PF_Quality_LO, 1920, 1080, 5, 0, 0})
    ->Args({PF_Quality_LO, 1920, 1080, 5, 0, 1})
    ->Args({PF_Quality_HI, 1920, 1080, 4, 0, 0})
    ->Args({PF_Quality_HI, 960, 540, 4, 8, 0})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
// Quessary: steady draft at 100 x 100, draft with a keyed H Phase Shift, best
// at 60 x 60; all 1920 x 1080.
BENCHMARK(renderSheet)
    ->Args({PF_Quality_LO, 5, 0})
    ->Args({PF_Quality_LO, 5, 1})
    ->Args({PF_Quality_HI, 4, 0})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
