// Image benchmarks: JPEG decoding through the engine's reader against
// libjpeg-turbo's own djpeg on the same file (the ratio is reported as a
// counter), building a 4096 x 4096 summed-area texture, the box and
// Gaussian blurs of a 1920 x 1080 frame beside a memcpy of the same frame
// (the box blur's cost must not grow with the radius), and area samples
// through an image map against the same samples taken from its summed-area
// texture directly (the ratio is a counter); one frame of a 1920 x 1080
// MPEG-4 clip into its summed-area texture against the ffmpeg command
// decoding it (the ratio is a counter), frames read in order, whose cost
// per frame must not grow with their number, and a frame deep in a long MPEG
// program stream against its first frame (the ratio is a counter).

#include "document/application.h"
#include "document/render_to_image.h"
#include "document/scene_manager.h"
#include "document/warp_context.h"
#include "platform/win/win_script.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/texture_cache.h"
#include "render/records/shading_sample.h"
#include "render/records/shadow_map.h"
#include "ui/rect.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "render/image/jpeg_reader.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "render/software/tile_renderer.h"
#include "render/software/visibility_tile.h"
#include "objects/object_p.h"
#include "platform/movie/movie_api.h"
#include "scene/camera.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/support/test_movies.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Smooth gradients with some texture, as a photograph decodes: neither flat
// (too easy) nor noise (too hard).
void fillPicture(uint8_t* p, int width, int height, int channels)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += channels) {
            int ripple = ((x * 7 + y * 3) ^ (x >> 3)) & 31;
            p[0] = uint8_t((x * 255 / width + ripple) & 255);
            p[1] = uint8_t((y * 255 / height + ripple / 2) & 255);
            p[2] = uint8_t(((x + y) * 127 / width) & 255);
            if (channels == 4)
                p[3] = uint8_t(x % 97 == 0 ? 0 : 255);
        }
}

// A file of this process in TMPDIR (else /tmp), its name ending in the tail.
std::string benchFilePath(const std::string& tail)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/render-bench-" + std::to_string(::getpid()) + tail;
}

const std::string& jpegFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = benchFilePath(".jpg");
    const int side = 4096;
    std::vector<uint8_t> pixels(size_t(side) * side * 3);
    fillPicture(pixels.data(), side, side, 3);

    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    JpegErrorRecord error;
    c.err = jpegJumpingErrors(&error);
    if (!file || setjmp(error.jump)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    jpeg_create_compress(&c);
    jpeg_stdio_mem_dest(&c, file, nullptr, 0);
    c.image_width = c.image_height = side;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = pixels.data() + size_t(c.next_scanline) * side * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
    std::atexit([] { std::remove(jpegFile().c_str()); });
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of a command, in seconds; 0 when it fails.
double commandSeconds(const std::string& command, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return 0;
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// The best of a few djpeg runs on the same file, in seconds.
double djpegSeconds(const std::string& path)
{
    return commandSeconds("djpeg -outfile /dev/null '" + path + "'", 5);
}

void BM_JpegDecode4096(benchmark::State& state)
{
    const std::string& path = jpegFile();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ImageBuffer image(path.c_str());
        benchmark::DoNotOptimize(image.pixels);
        best = std::min(best, secondsSince(start));
        if (image.layout != RGB8)
            state.SkipWithError("the engine could not read the file");
    }
    double djpeg = djpegSeconds(path);
    state.counters["engine_ms"] = best * 1000;
    state.counters["djpeg_ms"] = djpeg * 1000;
    state.counters["ratio_to_djpeg"] = djpeg > 0 ? best / djpeg : 0;
}
BENCHMARK(BM_JpegDecode4096)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_SummedAreaBuild4096(benchmark::State& state)
{
    ImageBuffer image(4096, 4096, RGBA8);
    fillPicture(image.pixels->data, 4096, 4096, 4);
    for (auto _ : state) {
        SummedAreaTexture texture(&image, "bench", false, false);
        benchmark::DoNotOptimize(texture.sums);
    }
}
BENCHMARK(BM_SummedAreaBuild4096)->Unit(benchmark::kMillisecond);

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
constexpr size_t kFrameBytes = size_t(kFrameWidth) * kFrameHeight * 4;

// The peer: one copy of a 1920 x 1080 RGBA frame.
void copyFrame(std::vector<uint8_t>& to, const std::vector<uint8_t>& from)
{
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
}

// The best of many frame copies, in seconds, measured where it is compared.
double frameCopySeconds()
{
    std::vector<uint8_t> from(kFrameBytes, 7), to(kFrameBytes, 9);
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        auto start = std::chrono::steady_clock::now();
        copyFrame(to, from);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void BM_FrameCopy1920x1080(benchmark::State& state)
{
    std::vector<uint8_t> from(kFrameBytes, 7), to(kFrameBytes, 9);
    for (auto _ : state)
        copyFrame(to, from);
}
BENCHMARK(BM_FrameCopy1920x1080)->Unit(benchmark::kMillisecond);

// Times of a loaded machine vary: the best run counts, beside the best copy.
void reportAgainstFrameCopy(benchmark::State& state, double best)
{
    double copy = frameCopySeconds();
    state.counters["best_ms"] = best * 1000;
    state.counters["memcpy_ms"] = copy * 1000;
    state.counters["frame_copies"] = copy > 0 ? best / copy : 0;
}

// This thread's and the process's processor time in seconds: what a step
// costs on a shared machine.
double clockSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double threadSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }
double processSeconds() { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Argument: the pass radius (amount x 2/3). Near the frame's width most boxes
// are cut by a side (1000, 2000); the last one's boxes cover the whole frame.
// The goal is at most 80 ms at every radius, in thread processor time
// (cpu_ms) in the steady state; best_ms is the best wall-clock run. The
// first blur at a radius grows the working memory to it: it runs before the
// timed ones and is reported on its own (first_cpu_ms, the radius's first
// blur in the process, after those of the radii before it).
void BM_BoxBlur1920x1080(benchmark::State& state)
{
    ImageBuffer image(kFrameWidth, kFrameHeight, RGBA8);
    fillPicture(image.pixels->data, kFrameWidth, kFrameHeight, 4);
    float amount = float(state.range(0)) * 1.5f;
    static std::map<int64_t, double> firstBlur;
    const double firstStart = threadSeconds();
    image.boxBlur(amount, 15);
    firstBlur.emplace(state.range(0), threadSeconds() - firstStart);
    state.counters["first_cpu_ms"] = firstBlur[state.range(0)] * 1000;
    double best = 1e9, cpu = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        image.boxBlur(amount, 15);
        cpu = std::min(cpu, threadSeconds() - cpuStart);
        best = std::min(best, secondsSince(start));
    }
    reportAgainstFrameCopy(state, best);
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["goal_ms"] = 80;
}
BENCHMARK(BM_BoxBlur1920x1080)
    ->Arg(2)
    ->Arg(3)
    ->Arg(20)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

void BM_GaussianBlur1920x1080(benchmark::State& state)
{
    ImageBuffer image(kFrameWidth, kFrameHeight, RGBA8);
    fillPicture(image.pixels->data, kFrameWidth, kFrameHeight, 4);
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        image.gaussianBlur(1.5, 0);
        best = std::min(best, secondsSince(start));
    }
    reportAgainstFrameCopy(state, best);
}
BENCHMARK(BM_GaussianBlur1920x1080)->Unit(benchmark::kMillisecond);

// litFraction at softness 6 (11 x 11 kernel), at points inside the written
// area (a square occluder with soft edges around it) and outside it.
void BM_ShadowLitFraction(benchmark::State& state)
{
    const bool inside = state.range(0) == 0;
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 512, 512, 6);
    for (int y = 192; y < 320; ++y)
        for (int x = 192; x < 320; ++x)
            map.setDepth(x, y, 1.0, 1.0);
    int grow = map.kernelSide() + 1;
    map.writtenX = Range(map.writtenX.min - grow, map.writtenX.max + grow);
    map.writtenY = Range(map.writtenY.min - grow, map.writtenY.max + grow);
    const int base = inside ? 180 : 0;
    int i = 0;
    for (auto _ : state) {
        int x = base + (i * 7) % 150, y = base + (i * 13) % 150;
        if (!inside)
            y = (i * 13) % 170;
        benchmark::DoNotOptimize(map.litFraction(x, y, 5.0));
        ++i;
    }
}
BENCHMARK(BM_ShadowLitFraction)->ArgName("outside")->Arg(0)->Arg(1);

// ---- Material shading -------------------------------------------------------

// A scene with one material of a style, a 256 x 256 colour map and n point
// lights without shadow maps; 256 samples over a lit hemisphere.
struct ShadingBench {
    SceneX scene;
    MaterialX* material;
    std::vector<ShadingSample> samples;

    ShadingBench(int style, int lights, bool rotated)
    {
        ImageBuffer image(256, 256, RGBA8);
        fillPicture(image.pixels->data, 256, 256, 4);
        MediaLibrary::clearHostMaps();
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, "|BenchMap", false, false), 1);
        (new ImageMap(&scene, "map"))->setImageFile("|BenchMap");
        material = new MaterialX(&scene, "m");
        material->style = style;
        material->setColorMap("map");
        material->channelFlags |= kChannelColorMap;
        MaterialShadingBlock& b = material->shading;
        // GRID_WIREFRAME draws the grid, GRID_HIDDENLINE circles, GRID_SOLID_WITH_LINES triangles.
        int layout = style == GRID_HIDDENLINE ? 1 : style == GRID_SOLID_WITH_LINES ? 3 : 0;
        b.lineLayout = rotated ? 0 : layout;
        b.lineSpacing[0] = 0.1;
        b.lineSpacing[1] = layout == 0 || rotated ? 0.1 : 30.0;
        b.lineFrequency[0] = 1 / b.lineSpacing[0];
        b.lineFrequency[1] = 1 / b.lineSpacing[1];
        b.lineCenter[0] = b.lineCenter[1] = 0.5;
        b.lineRotation = rotated ? 20.0 : 0.0;
        b.mapAspect = b.inverseMapAspect = 1.0;
        b.showULines = b.showVLines = 1;
        material->setLineWidth(0.01);
        material->setLineWidth2(0.01);
        for (int i = 0; i < lights; ++i) {
            auto* light = new LightX(&scene, "light");
            double a = i * 0.785398;
            light->localTransform().setTranslate(Vec3(6 * std::cos(a), 6 * std::sin(a), 8));
            light->setIntensity(1.0 / lights);
        }
        for (int i = 0; i < 256; ++i) {
            ShadingSample s;
            double x = (i % 16) / 16.0 - 0.47, y = (i / 16) / 16.0 - 0.47;
            s.viewPoint = Vec3(0, 0, 10);
            s.normal = normalizeVec3(Vec3(x, y, 1));
            s.position = s.normal;
            s.footprintMin = Vec3(x + 0.5, y + 0.5, 0);
            s.footprintMax = Vec3(x + 0.5 + 1 / 512.0, y + 0.5 + 1 / 512.0, 0);
            s.tangent = Vec3(1, 0, 0);
            s.bitangent = Vec3(0, 1, 0);
            samples.push_back(s);
        }
    }
    ~ShadingBench() { MediaLibrary::clearHostMaps(); }

    // Nanoseconds of this thread's processor time per sample over count samples.
    double time(int count)
    {
        const double start = threadSeconds();
        for (int i = 0; i < count; ++i) {
            ShadingSample s = samples[i & 255];
            ColorRGBA c;
            benchmark::DoNotOptimize(material->shade(c, s, false, false, false));
        }
        return (threadSeconds() - start) * 1e9 / count;
    }
};

// Arguments: the style (10 is the grid turned by 20 degrees, as style 7) and
// the number of lights. Reports ns per sample and the ratio to STANDARD at
// the same light count.
void BM_ShadeSample(benchmark::State& state)
{
    int style = int(state.range(0)), lights = int(state.range(1));
    bool rotated = style == 10;
    ShadingBench bench(rotated ? GRID_WIREFRAME : style, lights, rotated);
    int i = 0;
    for (auto _ : state) {
        ShadingSample s = bench.samples[i++ & 255];
        ColorRGBA c;
        benchmark::DoNotOptimize(bench.material->shade(c, s, false, false, false));
    }
    double own = 1e9, standard = 1e9;
    for (int round = 0; round < 5; ++round) {
        own = std::min(own, bench.time(20000));
        bench.material->style = STANDARD;
        standard = std::min(standard, bench.time(20000));
        bench.material->style = rotated ? GRID_WIREFRAME : style;
    }
    state.counters["ns_per_sample"] = own;
    state.counters["ratio_to_standard"] = own / standard;
    if (style == STANDARD)
        state.counters["goal_ns"] = lights == 1 ? 300 : 1200;
}
BENCHMARK(BM_ShadeSample)
    ->ArgNames({"style", "lights"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 8}});

// ---- Image map samples ------------------------------------------------------

// An uncompressed Targa file of the bench picture, removed at exit.
std::string targaFile(const std::string& leaf, int width, int height)
{
    std::string path = benchFilePath("-" + leaf + ".tga");
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width & 255), uint8_t(width >> 8),
                                  uint8_t(height & 255), uint8_t(height >> 8), 24, 0};
    size_t header = bytes.size();
    bytes.resize(header + size_t(width) * height * 3);
    fillPicture(bytes.data() + header, width, height, 3);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    static std::vector<std::string> made;
    if (made.empty())
        std::atexit([] {
            for (const std::string& p : made)
                std::remove(p.c_str());
        });
    made.push_back(path);
    return path;
}

ImageMap* mapOfFile(SceneX& scene, const std::string& name, const std::string& path)
{
    auto* map = new ImageMap(&scene, name.c_str());
    map->setImageFile(path.c_str());
    return map;
}

// Argument: the footprint's side in texels. The 1920 x 1080 picture is the
// oldest of eleven cached stills, so a lookup that searched the list would
// pass ten others first.
void BM_ImageMapSampleArea(benchmark::State& state)
{
    const int width = 1920, height = 1080, count = 4096;
    const double side = double(state.range(0));
    MediaLibrary::clearFileMedia();
    SceneX scene;
    ImageMap* map = mapOfFile(scene, "frame", targaFile("frame", width, height));
    ColorRGBA c;
    map->sampleArea(0, 0, 1, 1, 0.0, nullptr, &c);
    for (int i = 0; i < 10; ++i) {
        std::string name = "still" + std::to_string(i);
        mapOfFile(scene, name, targaFile(name, 64, 64))->sampleArea(0, 0, 1, 1, 0.0, nullptr, &c);
    }
    SummedAreaTexture* texture = MediaLibrary::fileMedia()[0]->texture;
    if (MediaLibrary::fileMedia().count != 11 || !texture) {
        state.SkipWithError("the stills did not load");
        return;
    }

    // The same rectangles in texture units for the map and in texels for the texture.
    struct Rect {
        double u0, v0, u1, v1, x0, y0, x1, y1;
    };
    std::vector<Rect> rects(count);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (Rect& r : rects) {
        r.x0 = next() * (width - 1 - side);
        r.y0 = next() * (height - 1 - side);
        r.x1 = r.x0 + side;
        r.y1 = r.y0 + side;
        r.u0 = r.x0 / (width - 1);
        r.u1 = r.x1 / (width - 1);
        r.v0 = r.y0 / (height - 1);
        r.v1 = r.y1 / (height - 1);
    }
    // Short batches, each timed on its own and kept at its best, so that a
    // busy machine disturbs the figures less. Each batch runs twice for both,
    // so that both meet the same warm cache.
    const int batch = 256, batches = count / batch;
    std::vector<double> bestMap(size_t(batches), 1e9), bestTexture(size_t(batches), 1e9);
    for (auto _ : state) {
        for (int b = 0; b < batches; ++b) {
            const Rect* first = rects.data() + size_t(b) * batch;
            for (int round = 0; round < 2; ++round) {
                auto start = std::chrono::steady_clock::now();
                for (const Rect* r = first; r < first + batch; ++r) {
                    map->sampleArea(r->u0, r->v0, r->u1, r->v1, 0.0, nullptr, &c);
                    benchmark::DoNotOptimize(c);
                }
                bestMap[size_t(b)] = std::min(bestMap[size_t(b)], secondsSince(start));
                start = std::chrono::steady_clock::now();
                for (const Rect* r = first; r < first + batch; ++r) {
                    texture->sampleArea(r->x0, r->y0, r->x1, r->y1, &c);
                    benchmark::DoNotOptimize(c);
                }
                bestTexture[size_t(b)] = std::min(bestTexture[size_t(b)], secondsSince(start));
            }
        }
    }
    double mapSeconds = 0, textureSeconds = 0;
    for (int b = 0; b < batches; ++b) {
        mapSeconds += bestMap[size_t(b)];
        textureSeconds += bestTexture[size_t(b)];
    }
    state.counters["map_ns"] = mapSeconds * 1e9 / count;
    state.counters["texture_ns"] = textureSeconds * 1e9 / count;
    state.counters["ratio_to_texture"] = mapSeconds / textureSeconds;
    MediaLibrary::clearFileMedia();
}
BENCHMARK(BM_ImageMapSampleArea)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// A 1920 x 1080 MPEG-4 Part 2 clip of 120 textured frames at 30 a second,
// a key frame every 12, made once through libavcodec.
const std::string& clipFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = benchFilePath(".mp4");
    test_movies::MovieRecipe recipe = test_movies::mpeg4Recipe();
    recipe.width = 1920;
    recipe.height = 1080;
    recipe.frames = 120;
    recipe.textured = true;
    if (!test_movies::writeMovie(path, recipe)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::atexit([] { std::remove(clipFile().c_str()); });
    return path;
}

// One frame of the clip into its summed-area texture through the media
// library (open, decode, convert, sum) against the ffmpeg command decoding
// the same frame to raw pixels, as a whole process less the same process's
// start-up (ffmpeg -version).
void BM_MovieFrameIntoTexture1080(benchmark::State& state)
{
    const std::string& path = clipFile();
    if (!startMovieServices()) {
        state.SkipWithError("the movie layer did not start");
        return;
    }
    SceneX scene;
    ImageMap* map = mapOfFile(scene, "clip", path);
    double best = 1e9;
    for (auto _ : state) {
        MediaLibrary::clearFileMedia();
        auto start = std::chrono::steady_clock::now();
        MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, false);
        uint8_t corner[4];
        if (entry && entry->texture)
            entry->texture->boxAverage(0, 0, 0, 0, corner);  // the sums are built on first use
        best = std::min(best, secondsSince(start));
        if (!entry || !entry->movie || !entry->texture || entry->texture->width != 1920) {
            state.SkipWithError("the clip did not open as a movie");
            return;
        }
        benchmark::DoNotOptimize(corner);
    }
    const double decode =
        commandSeconds("ffmpeg -nostdin -v error -i '" + path + "' -frames:v 1 -f rawvideo -y /dev/null", 7);
    const double startUp = commandSeconds("ffmpeg -nostdin -v error -version >/dev/null", 7);
    const double peer = decode - startUp;
    state.counters["engine_ms"] = best * 1000;
    state.counters["ffmpeg_ms"] = peer * 1000;
    state.counters["ffmpeg_startup_ms"] = startUp * 1000;
    state.counters["ratio_to_ffmpeg"] = peer > 0 ? best / peer : 0;
    MediaLibrary::clearFileMedia();
}
BENCHMARK(BM_MovieFrameIntoTexture1080)->Unit(benchmark::kMillisecond)->Iterations(7);

// The first N frames of the clip in order, as a render of N frames asks for
// them; per frame the cost stays the same whatever N (each frame decodes on
// from the one before, none from the start).
void BM_MovieFramesInOrder(benchmark::State& state)
{
    const std::string& path = clipFile();
    if (!startMovieServices()) {
        state.SkipWithError("the movie layer did not start");
        return;
    }
    const int frames = int(state.range(0));
    SceneX scene;
    ImageMap* map = mapOfFile(scene, "clip", path);
    double best = 1e9;
    for (auto _ : state) {
        MediaLibrary::clearFileMedia();
        MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, false);
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < frames; ++k) {
            MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, k / 30.0, false);
            benchmark::DoNotOptimize(entry);
        }
        best = std::min(best, secondsSince(start));
    }
    state.counters["ms_per_frame"] = best * 1000 / frames;
    MediaLibrary::clearFileMedia();
}
BENCHMARK(BM_MovieFramesInOrder)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(3);

// A five-minute MPEG-2 program stream of the ffmpeg command's moving test
// picture, 320 x 180 at 30 frames a second, a key frame every 12, made once.
const std::string& longProgramStreamFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = benchFilePath("-long.mpg");
    const test_movies::ProgramStream stream{"", "-c:v mpeg2video -g 12 -f mpeg", 30, false, 300};
    if (!test_movies::writeProgramStream(path, stream)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::atexit([] { std::remove(longProgramStreamFile().c_str()); });
    return path;
}

// A frame four and a half minutes into the long program stream read fresh
// through the media library (open, seek, decode, convert) against its first
// frame read the same way: a program stream's seek lands on any packet, and
// the deep frame must still cost about a group of pictures more, not the
// clip before it. Counters: both in milliseconds, their ratio, and the
// frames decoded for each.
void BM_MovieFrameDeepInProgramStream(benchmark::State& state)
{
    const std::string& path = longProgramStreamFile();
    if (!startMovieServices()) {
        state.SkipWithError("the movie layer did not start");
        return;
    }
    SceneX scene;
    ImageMap* map = mapOfFile(scene, "clip", path);
    const double deep = 270.0;
    double best[2] = {1e9, 1e9};
    int64_t decoded[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            MediaLibrary::clearFileMedia();
            const int64_t before = movieFramesDecoded();
            auto start = std::chrono::steady_clock::now();
            MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, i == 0 ? 0.0 : deep, false);
            best[i] = std::min(best[i], secondsSince(start));
            decoded[i] = movieFramesDecoded() - before;
            if (!entry || !entry->movie || !entry->texture) {
                state.SkipWithError("the program stream did not open as a movie");
                return;
            }
        }
    }
    state.counters["start_ms"] = best[0] * 1000;
    state.counters["deep_ms"] = best[1] * 1000;
    state.counters["ratio_to_start"] = best[1] / best[0];
    state.counters["start_frames"] = double(decoded[0]);
    state.counters["deep_frames"] = double(decoded[1]);
    MediaLibrary::clearFileMedia();
}
BENCHMARK(BM_MovieFrameDeepInProgramStream)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// ---- Software render ----------------------------------------------------------

// The effect's best-quality frame: a warp plane of n x n cells made by the
// warp scene builder, filling a 1920 x 1080 view, a 1024 x 1024 colour map,
// one directional light, grid 5 with the 1.5 filter (level 17). Arguments: cells,
// frame width (height 9/16 of it), shadows. Counters: the frame's best
// wall-clock seconds, its processor seconds (every thread's) and their share
// of the 1.5 s goal; the stages (set-up, rasterising, resolving and shading,
// filter) in processor seconds; fragments per subpixel and groups per covered
// pixel.
// Fills a scene with the benchmark's frame through the warp scene builder:
// a solid, shaded plane of 960 x 540 with the layer as colour map, bent on
// its y axis, n x n cells (60 is the builder's detail choice 4; other counts
// regenerate both grids at their own step and build again), the camera and
// "Light 1". The draft builds the preview meshes that OpenGL draws; a
// document's scene is built in the document's context.
void buildWarpPlaneScene(SceneX& scene, int cells, bool draft = false, WarpSceneContext* context = nullptr)
{
    const int32_t serial = 1;
    ImageBuffer image(1024, 1024, RGBA8);
    fillPicture(image.pixels->data, 1024, 1024, 4);
    for (int32_t i = 0; i < 1024 * 1024; ++i)
        image.pixels->data[i * 4 + 3] = 255;
    const std::string layer = "|ExtMapWarpMedia" + std::to_string(serial);
    MediaLibrary::removeHostMap(layer.c_str());
    MediaLibrary::registerHostMap(new SummedAreaTexture(&image, layer.c_str(), false, false), 1);

    WarpUnit unit;
    unit.SizeLeft = unit.SizeRight = 480;
    unit.SizeTop = unit.SizeBottom = 270;
    unit.TransScale = Vec3(1, 1, 1);
    unit.BestGeometryDivisions = 4;
    unit.DraftGeometryDivisions = 4;
    unit.RenderingStyle = kRenderSolid;
    unit.RenderingShading = kShadingShaded;
    unit.hasColorMap = 1;
    for (WarpInstance& w : unit.warps)
        w.Style = kStyleNone;
    unit.warps[0].Style = kBendFromCenter;
    unit.warps[0].Axis = kAxisY;
    unit.warps[0].Amount = 60;
    unit.warps[0].Limits = 300;
    buildWarpScene(unit, draft, serial, &scene, context);
    if (cells != 60) {
        for (const char* name : {"WobbetRef", "Wobbet"}) {
            auto* grid = static_cast<ObjectP*>(scene.findObject(name));
            if (draft)
                grid->setFlatPreview(2.0 / (cells - 10));
            else
                grid->setFlatRender(2.0 / (cells - 10));
            grid->markDirty(ObjectP::kRebuildPrimitive);
        }
        buildWarpScene(unit, draft, serial, &scene, context);
    }

    auto* camera = new CameraX(&scene, "dflt_cam");
    camera->setDistance(1400.0);
    camera->setClip(1.0, 100000.0);
    auto* light = new LightX(&scene, "Light 1");
    light->setType(LightBase::DIRECTIONAL);
    light->setShadow(true);
    light->localTransform().setRotate(Vec3(-20, 25, 0));
}

struct WarpPlaneScene {
    SceneX scene;
    explicit WarpPlaneScene(int cells) { buildWarpPlaneScene(scene, cells); }
};

RenderSettings warpFrameSettings(int width, bool shadows)
{
    RenderSettings s;
    s.width = width;
    s.height = width * 9 / 16;
    applyAntiAliasLevel(s, 17);
    s.flags = shadows ? RenderSettings::kRenderShadows : 0;
    return s;
}

// The progress lines of the renderer are not part of the figures.
struct QuietStdout {
    int saved;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void BM_SoftwareRenderFrame(benchmark::State& state)
{
    WarpPlaneScene s(int(state.range(0)));
    RenderSettings settings = warpFrameSettings(int(state.range(1)), state.range(2) != 0);
    double best = 1e9, cpu = 1e9;
    for (auto _ : state) {
        QuietStdout quiet;
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        std::unique_ptr<ImageBuffer> image(renderSceneToImage(&s.scene, &settings, 0, 0));
        cpu = std::min(cpu, processSeconds() - cpuStart);
        best = std::min(best, secondsSince(start));
        benchmark::DoNotOptimize(image.get());
    }
    state.counters["seconds"] = best;
    state.counters["cpu_seconds"] = cpu;
    state.counters["of_1_5s_goal"] = cpu / 1.5;

    // The stages, once each: set-up and rasterising through the tile
    // renderer itself, the filter on a frame of the size; resolving and
    // shading is what remains of the whole.
    QuietStdout quiet;
    const TileSettings tiles = tileSettingsOf(settings);
    double start = processSeconds();
    std::unique_ptr<TileRenderer> renderer(new TileRenderer(&s.scene, tiles, nullptr, false));
    const double setup = processSeconds() - start;
    double raster = 0.0;
    int64_t fragments = 0, groups = 0, coveredPixels = 0;
    for (int32_t t = 0; t < renderer->tileCount(); ++t) {
        start = processSeconds();
        VisibilityTile* tile = renderer->tile(t);
        raster += processSeconds() - start;
        for (int32_t y = tile->y0; y <= tile->y1; ++y)
            for (int32_t x = tile->x0; x <= tile->x1; ++x)
                for (const Fragment* f = tile->cellAt(x, y); f; f = f->next)
                    ++fragments;
        for (int32_t y = tile->firstRow; y <= tile->lastRow; ++y)
            for (int32_t x = tile->firstColumn; x <= tile->lastColumn; ++x) {
                const FragmentGroup* top = tile->fragmentsAt(x, y);
                if (!top)
                    continue;
                ++coveredPixels;
                // Every group of the pixel: the next chain and what lies behind each.
                std::vector<const FragmentGroup*> open{top};
                while (!open.empty()) {
                    const FragmentGroup* g = open.back();
                    open.pop_back();
                    ++groups;
                    if (g->next >= 0)
                        open.push_back(tile->group(g->next));
                    if (g->behind >= 0)
                        open.push_back(tile->group(g->behind));
                }
            }
        renderer->releaseTile(t);
    }
    ImageBuffer frame(int32_t(settings.width), int32_t(settings.height), 4, 8);
    start = processSeconds();
    frame.gaussianBlur(settings.filterWidth, 0);
    const double filter = processSeconds() - start;
    state.counters["setup_s"] = setup;
    state.counters["raster_s"] = raster;
    state.counters["filter_s"] = filter;
    state.counters["resolve_s"] = cpu - setup - raster - filter;
    state.counters["fragments_per_subpixel"] =
        double(fragments) / (double(renderer->widthInSubpixels()) * renderer->heightInSubpixels());
    state.counters["groups_per_pixel"] = coveredPixels ? double(groups) / double(coveredPixels) : 0.0;
}
BENCHMARK(BM_SoftwareRenderFrame)
    ->ArgNames({"cells", "width", "shadows"})
    ->Args({60, 1920, 0})
    ->Args({300, 1920, 0})
    ->Args({60, 960, 0})
    ->Args({60, 1920, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The OpenGL draft of the same frame, as the effect renders it (offscreen
// through the document's view; llvmpipe, whose threads LP_NUM_THREADS sets).
void BM_DraftRenderFrame(benchmark::State& state)
{
    resetWindowLayer();
    EffectApplication document("Torvalen");
    document.initialize(false);
    document.sceneManager->currentScene = new SceneX("scene");
    buildWarpPlaneScene(*document.sceneManager->currentScene, int(state.range(0)), true, &documentWarpContext());
    setTheApplication(&document);
    GLViewContext& view = *document.sceneManager->viewContext;
    const int width = int(state.range(1)), height = width * 9 / 16;
    view.setRenderSize(width, height);
    view.options->backgroundColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    view.options->displayFlags = 0;
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(view.renderOffscreen(qvRect(0, 0, width, height), 32, 0, false, false));
        best = std::min(best, secondsSince(start));
    }
    state.counters["seconds"] = best;
    setTheApplication(nullptr);
    GLTextureCache::releaseAllContexts();
}
BENCHMARK(BM_DraftRenderFrame)
    ->ArgNames({"cells", "width"})
    ->Args({60, 1920})
    ->Args({300, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
