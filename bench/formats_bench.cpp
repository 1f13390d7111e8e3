// Model readers: read_obj of a one-million-triangle OBJ file in MB/s, beside
// its stages (taking the file in, smoothing the reading mesh) and beside the
// peer `assimp info FILE -r` on the same file, run as a child process; and
// read_dxf of 250,000 faces, whose objects are welded. One face: read_obj of
// a face of 250,000 and of 1,000,000 corners for the growth (ratio at most
// 5), and of 3,000,000 corners (at most 3 seconds), each held against the
// digest of what the reader made before it read in blocks.
// Vector artwork: AIParser over a 10 MB PostScript-based file beside the
// plain pass a reader cannot do without (split lines and words, strtod on
// every number), and over the same content as a Flate PDF beside that read
// plus zlib's inflate of its streams; and a document's set-up (as an effect
// instance sets it up) with 20 custom edge files, beside the same without.
// One path of 50,000 and of 200,000 points, a ring and a zig-zag, imported
// through the editor's start-up dialog (Ctrl+F) by fxhost as a process of
// its own, for the growth of the whole process (ratio at most 6).
// Many parts: OBJ files of 4,000 and 16,000 cubes (each its own group) and
// DXF files of 2,500 and 10,000 one-face layers read and closed, for the
// growth; and the OBJ import of 16,000 and of 40,000 parts as a process of
// its own (formats_import, built beside this program) beside
// `assimp info FILE -r` (at most 1.5 times its time).
// The files are written once into the temporary folder.

#include "document/application.h"
#include "document/scene_manager.h"
#include "formats/dxf/dxf_file.h"
#include "formats/illustrator/ai_parser.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "foundation/c_locale.h"
#include "foundation/folders.h"
#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include "bench/growth.h"
#include "tests/formats/ai_fixtures.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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
using growth::QuietStdout;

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

// Beside the reader: the file taken into memory in one read, the floor of
// any reader (which reads it in blocks).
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

// ---- one big face ----
// One face of n corners going round a ring of 999 vertices again and again
// (3,000,000 corners make a 12 MB file): what the reader costs in the corners
// of a single face.

std::string objFaceFile(int64_t n)
{
    const std::string path = scratch(("formats_bench_face_" + std::to_string(n) + ".obj").c_str());
    if (::access(path.c_str(), R_OK) == 0)
        return path;
    FILE* f = std::fopen(path.c_str(), "wb");
    const int ring = 999;
    char line[128];
    for (int i = 0; i < ring; ++i) {
        const double a = 6.283185307179586 * i / ring;
        formatInCLocale(line, sizeof line, "v %f %f 0\n", std::cos(a), std::sin(a));
        std::fputs(line, f);
    }
    std::fputs("f", f);
    for (int64_t k = 0; k < n; ++k)
        std::fprintf(f, " %d", int(k % ring) + 1);
    std::fputs("\n", f);
    std::fclose(f);
    return path;
}

// Everything the import made that a user sees: names, places, corners,
// normals, smoothing groups.
growth::Digest importDigest(const GrowArray<NamedObject*>& objects)
{
    growth::Digest digest;
    PolygonRefs p;
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectP*>(named);
        digest.addName(named->name());
        if (!object)
            continue;
        for (double m : object->localTransform().matrix().m)
            digest.add(m);
        const PolyMesh& mesh = *object->mesh(1);
        for (int32_t i = 0; i < mesh.vertexCount(); ++i)
            digest.add(mesh.vertex(i));
        for (int32_t i = 0; i < mesh.texCoordCount(); ++i)
            digest.add(mesh.texCoord(i));
        for (int32_t i = 0; i < mesh.normalCount(); ++i)
            digest.add(mesh.normal(i));
        for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
            mesh.polygonRefs(i, p);
            digest.add(p.kind);
            digest.add(p.group);
            digest.add(p.smoothingGroup);
            for (int32_t k = 0; k < p.cornerCount; ++k) {
                digest.add(p.vertexIndices[k]);
                digest.add(p.texCoordIndices ? p.texCoordIndices[k] : -2);
                digest.add(p.normalIndices ? p.normalIndices[k] : -2);
            }
        }
    }
    return digest;
}

// The read of one face's file into a new scene, timed; its digest held
// against the reader's before the face cost only n log n.
growth::Run readFace(int64_t n)
{
    growth::Run run;
    QuietStdout quiet;
    SceneX scene;
    GrowArray<NamedObject*> objects;
    const std::string path = objFaceFile(n);
    run.seconds = growth::timed([&] { read_obj(path.c_str(), scene.rootNode(), objects); });
    growth::checkRecorded(run, n, importDigest(objects), {{250000, 0x8395826e87228a09ull}, {1000000, 0xd2cb009f252b3f58ull}, {3000000, 0xbe4afb3b8223f1bdull}});
    return run;
}

void objFaceGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), readFace, 1);
}
BENCHMARK(objFaceGrowth)->Arg(250000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A face of 3,000,000 corners: at most 3 seconds.
void objFaceOf3MillionCorners(benchmark::State& state)
{
    double seconds = 1e30;
    for (auto _ : state) {
        growth::Run run = readFace(3000000);
        if (!run.answersMatch) {
            state.SkipWithError(("the face reads otherwise: " + run.problem).c_str());
            return;
        }
        seconds = std::min(seconds, run.seconds);
        state.SetIterationTime(run.seconds);
    }
    state.counters["seconds"] = seconds;
    state.counters["ratio_to_3s (at most 1)"] = seconds / 3.0;
}
BENCHMARK(objFaceOf3MillionCorners)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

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


// ---- many objects ----
// Files of many small parts, read into a scene that is then closed: the
// per-part costs (a name, an object, its place among the root's children)
// must not grow with the number of parts already there.

// n cubes, each its own "g partK" group.
std::string objPartsFile(int64_t n)
{
    const std::string path = scratch(("formats_bench_parts_" + std::to_string(n) + ".obj").c_str());
    if (::access(path.c_str(), R_OK) == 0)
        return path;
    FILE* f = std::fopen(path.c_str(), "wb");
    char line[160];
    for (int64_t g = 0; g < n; ++g) {
        const double x = double(g % 100) * 3.0, y = double(g / 100) * 3.0;
        std::fprintf(f, "g part%lld\n", static_cast<long long>(g));
        for (int k = 0; k < 8; ++k) {
            formatInCLocale(line, sizeof line, "v %f %f %f\n", x + (k & 1), y + ((k >> 1) & 1), double(k >> 2));
            std::fputs(line, f);
        }
        const int64_t b = g * 8 + 1;
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : faces)
            std::fprintf(f, "f %lld %lld %lld %lld\n", static_cast<long long>(b + q[0]),
                         static_cast<long long>(b + q[1]), static_cast<long long>(b + q[2]),
                         static_cast<long long>(b + q[3]));
    }
    std::fclose(f);
    return path;
}

// n layers of one triangle each.
std::string dxfLayersFile(int64_t n)
{
    const std::string path = scratch(("formats_bench_layers_" + std::to_string(n) + ".dxf").c_str());
    if (::access(path.c_str(), R_OK) == 0)
        return path;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("  0\nSECTION\n  2\nENTITIES\n", f);
    char line[256];
    for (int64_t j = 0; j < n; ++j) {
        std::fprintf(f, "  0\n3DFACE\n  8\nLayer%lld\n 62\n%d\n", static_cast<long long>(j), 1 + int(j % 7));
        const double x = double(j % 100) * 2.0, y = double(j / 100) * 2.0;
        const double corners[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x, y + 1}};
        for (int k = 0; k < 4; ++k) {
            formatInCLocale(line, sizeof line, " 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, corners[k][0], k, corners[k][1],
                            k, 0.0);
            std::fputs(line, f);
        }
    }
    std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
    std::fclose(f);
    return path;
}

using ModelReader = int (*)(const char*, TransformNode*, GrowArray<NamedObject*>&);

// Reads the file into a new scene and closes it, timed; the objects must
// come out one per part in file order, named and shaped as the file says.
growth::Run readAndClose(ModelReader reader, const std::string& path, int64_t n, const char* prefix,
                         int32_t polygons, int32_t vertices)
{
    growth::Run run;
    QuietStdout quiet;
    auto* scene = new SceneX;
    GrowArray<NamedObject*> objects;
    const double t0 = growth::threadSeconds();
    reader(path.c_str(), scene->rootNode(), objects);
    const double read = growth::threadSeconds() - t0;
    char want[64];
    for (int64_t i = 0; i < n && run.answersMatch; ++i) {
        std::snprintf(want, sizeof want, "%s%lld", prefix, static_cast<long long>(i));
        auto* object = i < objects.count ? dynamic_cast<ObjectP*>(objects[int32_t(i)]) : nullptr;
        PolyMesh* mesh = object ? object->mesh(1) : nullptr;
        if (!mesh || std::strcmp(object->name(), want) != 0 || mesh->polygonCount() != polygons ||
            mesh->vertexCount() != vertices || object->parent() != scene->rootNode()) {
            run.answersMatch = false;
            run.problem = std::string("object ") + want;
        }
    }
    if (objects.count != n)
        run.answersMatch = false;
    run.seconds = read + growth::timed([&] { delete scene; });
    return run;
}

void objPartsGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) { return readAndClose(read_obj, objPartsFile(n), n, "part", 6, 8); }, 1);
}
BENCHMARK(objPartsGrowth)->Arg(4000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// With LUMO_BENCH_IMPORT=FILE in its environment this program does nothing
// but read FILE into a scene and close it: the same import in a process that
// also loads every library of the benchmarks, reported beside the import
// program's for what loading them costs.
const bool gImportOnly = [] {
    const char* path = std::getenv("LUMO_BENCH_IMPORT");
    if (!path)
        return false;
    {
        QuietStdout quiet;
        auto* scene = new SceneX;
        GrowArray<NamedObject*> objects;
        read_obj(path, scene->rootNode(), objects);
        delete scene;
    }
    std::fflush(stdout);
    ::_exit(0);
}();

// The wall and the processor seconds of a child process running argv, with
// extra environment text (or none), HOME set (or left) and its standard
// output into a file (or nowhere); -1 each when it fails.
struct ChildSeconds {
    double wall = -1.0, processor = -1.0;
};
ChildSeconds runChild(const std::vector<std::string>& argv, const char* environment = nullptr,
                      const char* home = nullptr, const char* out = "/dev/null")
{
    const auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen(out, "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        if (environment)
            ::putenv(const_cast<char*>(environment));
        if (home)
            ::setenv("HOME", home, 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildSeconds seconds;
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return seconds;
    auto of = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    seconds.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds.processor = of(usage.ru_utime) + of(usage.ru_stime);
    return seconds;
}

// 16,000 parts read and closed by formats_import as a process of its own,
// against the peer's raw reading of the same file (the least of three runs
// each); and 40,000 parts read and closed. The same import inside this
// program's process, which loads the libraries of every benchmark, is
// reported beside them.
void objPartsAgainstAssimp(benchmark::State& state)
{
    if (::access("/usr/bin/assimp", X_OK) != 0) {
        state.SkipWithError("the assimp command is not installed (assimp-utils)");
        return;
    }
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    self[length] = 0;
    std::string importer(self);
    importer = importer.substr(0, importer.rfind('/') + 1) + "formats_import";
    if (::access(importer.c_str(), X_OK) != 0) {
        state.SkipWithError("formats_import is not built beside this program");
        return;
    }
    const int64_t n = state.range(0);
    const std::string path = objPartsFile(n);
    static std::string environment;
    environment = "LUMO_BENCH_IMPORT=" + path;
    double ours = 1e30, peer = 1e30, inBench = 1e30;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            const double a = runChild({importer, path}).wall;
            const double b = runChild({"/usr/bin/assimp", "info", path, "-r"}).wall;
            const double c = runChild({self}, environment.c_str()).wall;
            if (a < 0 || b < 0 || c < 0) {
                state.SkipWithError("a child process failed");
                return;
            }
            ours = std::min(ours, a);
            peer = std::min(peer, b);
            inBench = std::min(inBench, c);
        }
        state.SetIterationTime(ours);
    }
    state.counters["parts"] = double(n);
    state.counters["ours_s"] = ours;
    state.counters["assimp_s"] = peer;
    state.counters["ratio (at most 1.5)"] = ours / peer;
    state.counters["in_bench_process_s"] = inBench;
}
BENCHMARK(objPartsAgainstAssimp)->Arg(16000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void dxfLayersGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) { return readAndClose(read_dxf, dxfLayersFile(n), n, "Layer", 1, 3); });
}
BENCHMARK(dxfLayersGrowth)->Arg(2500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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

// Growing artwork: one path of more and more points, more and more small
// paths, as many layers of one path (read in layers mode), and one path of
// more and more curves of which every second is a speck its clean-up drops.
// The read alone is timed (closing the scene it filled is the scene's
// work); it must give the items recorded before the reader was made to
// grow no faster than n log n.
struct ArtworkShape {
    const char* name;
    std::string (*body)(int64_t n);
    bool layersMode;
    std::vector<std::pair<int64_t, uint64_t>> recorded;  // digests of the items at each size
};

const ArtworkShape kOnePath{
    "path", ai_fixtures::zigZagPath, false,
    {{12500, 0x4f09a63560801592ull}, {50000, 0xae480fdd3eed6da9ull}, {200000, 0x1eabe1f81b0fba1cull}}};
const ArtworkShape kSmallPaths{
    "paths", ai_fixtures::smallPaths, false, {{12500, 0xeb8f0d1a779cc58dull}, {50000, 0x4ec3d717bfa378faull}}};
const ArtworkShape kLayers{
    "layers", ai_fixtures::smallLayers, true, {{12500, 0x2001d341ba314a4cull}, {50000, 0x4e1f1efa3051eae8ull}}};
const ArtworkShape kSpecks{
    "specks", ai_fixtures::curvesWithSpecks, false, {{12500, 0x3b3a1f2098e32547ull}, {50000, 0xa4aee700c576bbfdull}}};

std::string artworkShapeFile(const ArtworkShape& shape, int64_t n)
{
    const std::string name = "formats_bench_art_" + std::string(shape.name) + "_" + std::to_string(n) + ".ai";
    const std::string path = scratch(name.c_str());
    const std::string bytes = ai_fixtures::postScript(shape.body(n));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

growth::Run readArtworkShape(const ArtworkShape& shape, int64_t n)
{
    static std::map<std::pair<const ArtworkShape*, int64_t>, std::string> files;
    std::string& path = files[{&shape, n}];
    if (path.empty())
        path = artworkShapeFile(shape, n);
    growth::Run run;
    auto* scene = new SceneX;
    auto* parser = new AIParser(scene);
    parser->setFilePath(path.c_str());
    run.seconds = growth::timed([&] { parser->parseFile(shape.layersMode, nullptr, 0, false); });
    run.answersMatch = false;
    const uint64_t digest = ai_fixtures::digest(*parser);
    for (const auto& r : shape.recorded)
        if (r.first == n)
            run.answersMatch = r.second == digest;
    char text[32];
    std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(digest));
    run.problem = text;
    delete parser;
    delete scene;
    return run;
}

// While the growth is timed, memory the reads free stays with the process,
// as in a host that keeps its heap: a page the C library gives back costs a
// fault when the next read takes it again, and on a virtual machine that
// fault can cost more than the read of what fills the page. Afterwards
// glibc's own thresholds (128 KB) hold, fixed.
class HeapKept {
public:
    HeapKept()
    {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
    ~HeapKept()
    {
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
    }
    HeapKept(const HeapKept&) = delete;
    HeapKept& operator=(const HeapKept&) = delete;
};

void artworkGrowth(benchmark::State& state, const ArtworkShape* shape)
{
    HeapKept heap;
    growth::compareSizes(
        state, state.range(0), [shape](int64_t n) { return readArtworkShape(*shape, n); }, 5);
}
BENCHMARK_CAPTURE(artworkGrowth, onePathPoints, &kOnePath)
    ->Arg(12500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(artworkGrowth, smallPaths, &kSmallPaths)
    ->Arg(12500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(artworkGrowth, layers, &kLayers)
    ->Arg(12500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(artworkGrowth, curvesWithSpecks, &kSpecks)
    ->Arg(12500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// One path of 200,000 points read: under 2 seconds.
void BM_ArtworkLongPath(benchmark::State& state)
{
    growth::Run run;
    for (auto _ : state) {
        run = readArtworkShape(kOnePath, 200000);
        if (!run.answersMatch) {
            state.SkipWithError(("the items differ: " + run.problem).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["points"] = 200000;
    state.counters["seconds (under 2)"] = run.seconds;
}
BENCHMARK(BM_ArtworkLongPath)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One path imported as a user imports artwork: `fxhost editor` with its
// start-up dialog, Ctrl+F and the file chosen in the open dialog, a process
// of its own. Its processor seconds (every thread, start-up included), the
// least of three runs, for one path of 50,000 and of 200,000 points, a ring
// round a hole and a zig-zag: the large one may cost at most 6 times the
// small, as a build in n log n does. Each run must end with the imported
// object selected.
struct EditorImport {
    const char* name;
    std::string (*body)(int64_t n);
};
const EditorImport kWavyRingImport{"wavy_ring", ai_fixtures::wavyRingPath};
const EditorImport kRingWithHoleImport{"ring", ai_fixtures::ringPath};
const EditorImport kZigZagImport{"zigzag", ai_fixtures::zigZagPath};

growth::Run importThroughEditor(const EditorImport& shape, int64_t n)
{
    // A home and a project of their own, made once.
    static const std::string home = [] {
        const std::string folder = scratch(("formats_bench_home_" + std::to_string(::getpid())).c_str());
        std::filesystem::create_directories(folder);
        return folder;
    }();
    static const std::string project = [] {
        const std::string path = home + "/editor_project.txt";
        runChild({FXHOST_PATH, "project", TORVALEN_PATH, "-o", path}, nullptr, home.c_str());
        return path;
    }();
    const std::string stem = home + "/" + shape.name + "_" + std::to_string(n);
    const std::string file = stem + ".ai", script = stem + "_script.txt", printed = stem + "_printed.txt";
    if (::access(file.c_str(), R_OK) != 0) {
        const std::string bytes = ai_fixtures::postScript(shape.body(n));
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        f = std::fopen(script.c_str(), "wb");
        std::fprintf(f, "hold Control\nkey F\nrelease Control\nanswer \"%s\"\n", file.c_str());
        std::fclose(f);
    }
    growth::Run run;
    run.seconds = runChild({FXHOST_PATH, "editor", TORVALEN_PATH, "--project", project, "--size", "64x48",
                            "--startup", "--script", script},
                           nullptr, home.c_str(), printed.c_str())
                      .processor;
    std::string text;
    if (FILE* f = std::fopen(printed.c_str(), "rb")) {
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;)
            text.append(block, got);
        std::fclose(f);
    }
    run.answersMatch = run.seconds >= 0.0 && text.find("selected \"Object 1\"\n") != std::string::npos;
    run.problem = run.seconds < 0.0 ? "fxhost failed" : "no imported object selected";
    return run;
}

void artworkImportGrowth(benchmark::State& state, const EditorImport* shape)
{
    const int64_t sizes[2] = {state.range(0), 4 * state.range(0)};
    double best[2] = {1e30, 1e30};
    for (auto _ : state) {
        for (int size = 0; size < 2; ++size)
            for (int r = 0; r < 3; ++r) {
                const growth::Run run = importThroughEditor(*shape, sizes[size]);
                if (!run.answersMatch) {
                    state.SkipWithError(("at " + std::to_string(sizes[size]) + " points: " + run.problem).c_str());
                    return;
                }
                best[size] = std::min(best[size], run.seconds);
            }
        state.SetIterationTime(best[0] + best[1]);
    }
    state.counters["points"] = double(sizes[0]);
    state.counters["large_points"] = double(sizes[1]);
    state.counters["small_s"] = best[0];
    state.counters["large_s"] = best[1];
    state.counters["ratio (at most 6)"] = best[1] / best[0];
}
BENCHMARK_CAPTURE(artworkImportGrowth, wavyRing, &kWavyRingImport)
    ->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(artworkImportGrowth, ringWithHole, &kRingWithHoleImport)
    ->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(artworkImportGrowth, zigZag, &kZigZagImport)
    ->Arg(50000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
