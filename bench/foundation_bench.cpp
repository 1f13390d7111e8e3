// Keyword text through a FileStream: writing and reading a file of about
// 5 MB of nested objects. Figures are bytes per second of keyword text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "host/demo_scene.h"

namespace {

const int kShapes = 23000;  // about 5 MB of text

// The process id in the name keeps two runs at the same time from writing and removing each
// other's file.
std::string benchPath()
{
    return "/tmp/foundation_bench_" + std::to_string(getpid()) + ".txt";
}

// Returns the file's size in bytes, or -1 when it cannot be opened; the size is asked for while
// the file is still open.
int64_t writeScene(DemoScene& scene, const std::string& path)
{
    BinaryFile file(path.c_str());
    if (file.openWrite() != 0)
        return -1;
    FileStream stream(&scene);
    stream.setOutput(&file);
    scene.writeObject(stream);
    int64_t size = file.size();
    file.close();
    return size;
}

void BM_WriteKeywordFile(benchmark::State& state)
{
    DemoScene scene;
    fillDemoScene(scene, kShapes);
    std::string path = benchPath();
    int64_t bytes = 0;
    for (auto _ : state)
        bytes = writeScene(scene, path);
    std::remove(path.c_str());
    // Catches both the -1 of a failed open and a size of 0, which would make the rate meaningless.
    if (bytes <= 0)
        state.SkipWithError("cannot write the file");
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_ReadKeywordFile(benchmark::State& state)
{
    std::string path = benchPath();
    int64_t bytes = 0;
    {
        // This scope destroys the source scene before timing starts, so the loop below has only
        // the file to work from.
        DemoScene scene;
        fillDemoScene(scene, kShapes);
        bytes = writeScene(scene, path);
    }
    for (auto _ : state) {
        // A new scene for each pass keeps the shape count to what one read produced; building and
        // destroying it is part of the measured time.
        DemoScene scene;
        BinaryFile file(path.c_str());
        if (file.openRead() != 0) {
            state.SkipWithError("cannot read the file");
            break;
        }
        FileStream stream(&scene);
        stream.setInput(&file);
        // The count must match too, so a read that returns 0 with shapes missing still fails.
        if (readDemoScene(stream) != 0 || scene.shapes.count != kShapes) {
            state.SkipWithError("the file did not read back");
            break;
        }
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_WriteKeywordFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKeywordFile)->Unit(benchmark::kMillisecond);
