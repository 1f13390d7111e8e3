// Model readers: read_obj of a one-million-triangle OBJ file in MB/s, beside
// its stages (taking the file in, smoothing the reading mesh) and beside the
// peer `assimp info FILE -r` on the same file, run as a child process; and
// read_dxf of 250,000 faces, whose objects are welded.
// The files are written once into the temporary folder.

#include "formats/dxf/dxf_file.h"
#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "foundation/c_locale.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

}  // namespace
