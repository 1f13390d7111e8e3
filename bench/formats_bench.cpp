// Model readers: read_obj of a one-million-triangle OBJ file in MB/s, beside
// its stages (taking the file in, smoothing the reading mesh) and beside the
// peer `assimp info FILE -r` on the same file, run as a child process; and
// read_dxf of 250,000 faces, whose objects are welded.
// Vector artwork: AIParser over a 10 MB PostScript-based file beside the
// plain pass a reader cannot do without (split lines and words, strtod on
// every number), and over the same content as a Flate PDF beside that read
// plus zlib's inflate of its streams; and a document's set-up (as an effect
// instance sets it up) with 20 custom edge files, beside the same without.
// The files are written once into the temporary folder.

#include "document/application.h"
#include "document/scene_manager.h"
#include "formats/dxf/dxf_file.h"
#include "formats/illustrator/ai_parser.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "foundation/c_locale.h"
#include "foundation/folders.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include "tests/formats/ai_fixtures.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string scratch(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + name;
}

double fileMegabytes(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0.0;
    std::fseek(f, 0, SEEK_END);
    double size = double(std::ftell(f)) / 1e6;
    std::fclose(f);
    return size;
}

// A wavy grid of 708 x 707 quads cut into 1,000,000 or so triangles, with
// texture coordinates and in two groups.
const std::string& objFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = scratch("formats_bench_1m.obj");
    FILE* f = std::fopen(path.c_str(), "wb");
    const int nx = 708, ny = 707;
    char line[128];
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            formatInCLocale(line, sizeof line, "v %f %f %f\nvt %f %f\n", i * 0.1, j * 0.1,
                            0.05 * ((i * 7 + j * 3) % 11), double(i) / nx, double(j) / ny);
            std::fputs(line, f);
        }
    for (int j = 0; j < ny; ++j) {
        if (j == 0 || j == ny / 2)
            std::fputs(j == 0 ? "g lower\n" : "g upper\n", f);
        for (int i = 0; i < nx; ++i) {
            int a = j * (nx + 1) + i + 1, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a, a, c, c, d, d);
        }
    }
    std::fclose(f);
    return path;
}

// 250,000 faces on 50 layers, each face a quad of its own corners.
const std::string& dxfFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = scratch("formats_bench_250k.dxf");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("  0\nSECTION\n  2\nENTITIES\n", f);
    const int n = 500;
    char line[256];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::fprintf(f, "  0\n3DFACE\n  8\nLayer%d\n 62\n%d\n", j / 10, 1 + j % 7);
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (int k = 0; k < 4; ++k) {
                formatInCLocale(line, sizeof line, " 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, corners[k][0] * 0.5, k,
                                corners[k][1] * 0.5, k, 0.01 * ((corners[k][0] + corners[k][1]) % 3));
                std::fputs(line, f);
            }
        }
    std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
    std::fclose(f);
    return path;
}

void setBytesRate(benchmark::State& state, const std::string& path)
{
    state.counters["MB/s"] = benchmark::Counter(fileMegabytes(path), benchmark::Counter::kIsIterationInvariantRate);
}

// The reader's closing line goes to /dev/null while it runs; the
// benchmark's own report still reaches standard output.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

void BM_ReadObj(benchmark::State& state)
{
    const std::string& path = objFile();
    QuietStdout quiet;
    for (auto _ : state) {
        SceneX scene;
        GrowArray<NamedObject*> objects;
        read_obj(path.c_str(), scene.rootNode(), objects);
        benchmark::DoNotOptimize(objects.count);
    }
    setBytesRate(state, path);
}
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Stage: the file taken into memory.
void BM_ReadObjStageFile(benchmark::State& state)
{
    const std::string& path = objFile();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        readWholeFile(path.c_str(), bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    setBytesRate(state, path);
}
BENCHMARK(BM_ReadObjStageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Stage: normals and smoothing groups of a reading mesh of the same size.
void BM_ReadObjStageSmoothing(benchmark::State& state)
{
    const int nx = 708, ny = 707;
    PolyMesh grid;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            grid.addVertex(Vec3(i * 0.1, j * 0.1, 0.05 * ((i * 7 + j * 3) % 11)));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int a = j * (nx + 1) + i;
            const int32_t t1[3] = {a, a + 1, a + nx + 2}, t2[3] = {a, a + nx + 2, a + nx + 1};
            grid.addPolygon(0, 0, 3, t1, 0, nullptr, 0, nullptr);
            grid.addPolygon(0, 0, 3, t2, 0, nullptr, 0, nullptr);
        }
    for (auto _ : state) {
        PolyMesh mesh;
        mesh.assign(grid);
        mesh.smoothNormals(40.0, false);
        mesh.assignSmoothingGroups(1.0);
        benchmark::DoNotOptimize(mesh.normalCount());
    }
}
BENCHMARK(BM_ReadObjStageSmoothing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: `assimp info FILE -r`, a child process, wall time.
void BM_ReadObjPeerAssimp(benchmark::State& state)
{
    const std::string& path = objFile();
    if (::access("/usr/bin/assimp", X_OK) != 0) {
        state.SkipWithError("the assimp command is not installed (assimp-utils)");
        return;
    }
    for (auto _ : state) {
        pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl("/usr/bin/assimp", "assimp", "info", path.c_str(), "-r", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    setBytesRate(state, path);
}
BENCHMARK(BM_ReadObjPeerAssimp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadDxf(benchmark::State& state)
{
    const std::string& path = dxfFile();
    for (auto _ : state) {
        SceneX scene;
        GrowArray<NamedObject*> objects;
        read_dxf(path.c_str(), scene.rootNode(), objects);
        benchmark::DoNotOptimize(objects.count);
    }
    setBytesRate(state, path);
    state.counters["faces/s"] = benchmark::Counter(250000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadDxf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);


// ---- vector artwork ----

// About 10 MB of content: groups of filled and stroked paths with colours,
// lines and curves, numbers with three decimals.
const std::string& artworkContent()
{
    static std::string text;
    if (!text.empty())
        return text;
    text = "%!PS-Adobe-3.0\n%%Creator: bench\n%%EndSetup\n";
    char line[160];
    for (int path = 0; text.size() < 10000000; ++path) {
        if (path % 10 == 0)
            text += path % 20 == 0 ? "u\n" : "U\n";
        formatInCLocale(line, sizeof line, "%.3f %.3f %.3f %.3f k\n", (path % 7) * 0.1, (path % 5) * 0.2, 0.3, 0.0);
        text += line;
        const double x = (path % 97) * 3.0, y = (path % 89) * 2.0;
        formatInCLocale(line, sizeof line, "%.3f %.3f m\n", x, y);
        text += line;
        for (int k = 0; k < 40; ++k) {
            const double a = x + k * 1.25, b = y + (k % 7) * 0.75;
            if (k % 5 == 4)
                formatInCLocale(line, sizeof line, "%.3f %.3f %.3f %.3f %.3f %.3f c\n", a, b + 1.5, a + 0.5, b + 2.0,
                                a + 1.0, b + 0.25);
            else
                formatInCLocale(line, sizeof line, "%.3f %.3f l\n", a, b);
            text += line;
        }
        text += path % 3 == 0 ? "b\n" : "f\n";
    }
    text += "%%PageTrailer\n";
    return text;
}

const std::string& artworkFile(bool pdf)
{
    static std::string paths[2];
    std::string& path = paths[pdf ? 1 : 0];
    if (!path.empty())
        return path;
    path = scratch(pdf ? "formats_bench_art_pdf.ai" : "formats_bench_art_ps.ai");
    ai_fixtures::PdfOptions options;
    options.flate = true;
    options.streams = 10;
    std::string bytes = pdf ? ai_fixtures::pdf(artworkContent(), options) : artworkContent();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The least a line reader does: the file in, lines and words split, every
// number through strtod.
double plainPass(const std::string& path)
{
    std::vector<uint8_t> bytes;
    readWholeFile(path.c_str(), bytes);
    bytes.push_back(0);
    double sum = 0.0;
    char line[260];
    const char* p = reinterpret_cast<const char*>(bytes.data());
    while (*p) {
        size_t n = 0;
        while (*p && *p != '\n' && *p != '\r' && n < sizeof line - 1)
            line[n++] = *p++;
        line[n] = 0;
        while (*p == '\n' || *p == '\r')
            ++p;
        char* w = line;
        while (*w) {
            while (*w == ' ')
                ++w;
            char* end = w;
            while (*end && *end != ' ')
                ++end;
            if ((*w >= '0' && *w <= '9') || *w == '-' || *w == '.')
                sum += parseDouble(w, nullptr);
            w = end;
        }
    }
    return sum;
}

// zlib's inflate of every private stream of the PDF, as the reader would
// find them by their "stream" keywords.
size_t inflateStreams(const std::string& path)
{
    std::vector<uint8_t> bytes;
    readWholeFile(path.c_str(), bytes);
    std::string file(bytes.begin(), bytes.end());
    std::vector<Bytef> out(1 << 20);
    size_t total = 0;
    for (size_t at = file.find("/FlateDecode"); at != std::string::npos; at = file.find("/FlateDecode", at + 1)) {
        size_t data = file.find("stream\n", at) + 7;
        size_t end = file.find("\nendstream", data);
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(&file[data]);
        z.avail_in = uInt(end - data);
        int result = Z_OK;
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            result = inflate(&z, Z_SYNC_FLUSH);
            total += out.size() - z.avail_out;
        }
        inflateEnd(&z);
    }
    return total;
}

size_t readArtwork(const std::string& path)
{
    SceneX scene;
    AIParser parser(&scene);
    parser.setFilePath(path.c_str());
    parser.parseFile(false, nullptr, 0, false);
    return size_t(parser.itemCount());
}

// Each iteration times the reader and its peer once (the reader's time is
// the iteration's); the sums of both, for their ratio.
template <class Reader, class Peer>
std::pair<double, double> timeAgainstPeer(benchmark::State& state, Reader reader, Peer peer)
{
    double mine = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        reader();
        double d = seconds(t);
        mine += d;
        state.SetIterationTime(d);
        t = std::chrono::steady_clock::now();
        peer();
        theirs += seconds(t);
    }
    return {mine, theirs};
}

void BM_ArtworkPostScript(benchmark::State& state)
{
    const std::string& path = artworkFile(false);
    auto [reader, peer] = timeAgainstPeer(
        state, [&] { benchmark::DoNotOptimize(readArtwork(path)); },
        [&] { benchmark::DoNotOptimize(plainPass(path)); });
    setBytesRate(state, path);
    state.counters["plain pass MB/s"] = fileMegabytes(path) * double(state.iterations()) / peer;
    state.counters["ratio (at most 2)"] = reader / peer;
}
BENCHMARK(BM_ArtworkPostScript)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ArtworkFlatePdf(benchmark::State& state)
{
    const std::string& ps = artworkFile(false);
    const std::string& path = artworkFile(true);
    auto [reader, peer] = timeAgainstPeer(
        state, [&] { benchmark::DoNotOptimize(readArtwork(path)); },
        [&] {
            benchmark::DoNotOptimize(readArtwork(ps));
            benchmark::DoNotOptimize(inflateStreams(path));
        });
    state.counters["content MB/s"] = fileMegabytes(ps) * double(state.iterations()) / reader;
    state.counters["ratio (at most 1.2)"] = reader / peer;
}
BENCHMARK(BM_ArtworkFlatePdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A document set up as an effect instance sets it up, with Arg(0) custom
// edge files of three layers each (a bevel-like curve and a step) in the
// documents folder of a temporary HOME.
void BM_SetUpWithCustomEdges(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("formats-bench-" + std::to_string(::getpid()));
    const fs::path edges = home / "Documents" / "Kestrine" / "Torvalen" / "Custom Edges";
    fs::create_directories(edges);
    fs::create_directories(home / "plugin");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    setPluginFolder((home / "plugin").c_str());
    std::string body;
    for (const char* name : {"Round", "Ogee", "Step"})
        body += std::string("%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(") + name +
                ") Ln\n0 0 m\n10 0 l\n30 5 40 20 45 40 c\n45 70 35 90 20 100 c\n0 100 l\nS\nLB\n%AI5_EndLayer--\n";
    const std::string file = ai_fixtures::postScript(body);
    for (int64_t i = 0; i < state.range(0); ++i) {
        FILE* f = std::fopen((edges / ("edge " + std::to_string(i) + ".ai")).c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    int32_t profiles = 0;
    for (auto _ : state) {
        EffectApplication document("Torvalen");
        document.initialize(true);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        profiles = document.preferences->customEdgeScene->profileCount();
    }
    state.counters["profiles"] = profiles;
    setPluginFolder(nullptr);
    fs::remove_all(home);
}
BENCHMARK(BM_SetUpWithCustomEdges)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
