// Toolkit benchmarks: a realtime slider dragged over 200 steps, input to
// picture (the figure to keep is at most 0.5 ms a step), against one repaint
// of a plain window of the slider's size; and the thumbnail of a vector
// artwork file whose block lies at the end of 20 MB (at most 150 ms),
// against reading the whole file.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/binary_file.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "ui/bitmap.h"
#include "ui/dc.h"
#include "ui/event.h"
#include "ui/file_helper.h"
#include "ui/realtime_sliders.h"
#include "ui/slider.h"
#include "ui/window.h"

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of some runs of a step, in seconds.
template <class F>
double bestOf(int runs, F step)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        step();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void dispatchWaiting()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A window that fills itself with one colour: the repaint peer.
class Plain : public qvWindow {
public:
    using qvWindow::qvWindow;
    bool onPaint(qvEvent&) override
    {
        qvPaintDC dc(this);
        qvRect r;
        getClientRect(&r);
        qvBrush brush(qvColor(1));
        dc.fillRect(r, brush);
        return true;
    }
};

void SliderDragStep(benchmark::State& state)
{
    const int kSteps = 200;
    resetWindowLayer();
    realtimeSliders = 1;
    qvWindow top(qvRect(0, 0, 420, 120), nullptr, "Bench", true, true, false, false);
    top.create();
    qvSlider slider("Depth", qvRect(10, 40, 410, 70), &top, 3, 0, 1000, 0, 1, 0, true, false, false, false, 0, false);
    Plain peer(qvRect(10, 80, 410, 110), &top, nullptr, true, false, false, false);
    peer.create();
    dispatchWaiting();
    POINT left{0, 0};
    ClientToScreen(slider.handle(), &left);
    int y = left.y + slider.trackY(), x0 = left.x + slider.trackLeft();
    double total = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        injectMouseButton(0, true, x0, y);
        dispatchWaiting();
        for (int i = 1; i <= kSteps; ++i) {
            injectMouseMove(x0 + i, y);
            dispatchWaiting();
        }
        injectMouseButton(0, false, x0 + kSteps, y);
        dispatchWaiting();
        total += secondsSince(start);
        slider.setValue(0);
    }
    double step = total / double(state.iterations()) / kSteps;
    double repaint = bestOf(50, [&] { peer.redraw(); });
    state.counters["ms_per_step"] = step * 1000.0;
    state.counters["ratio_to_repaint"] = step / repaint;
    resetWindowLayer();
}
BENCHMARK(SliderDragStep)->Unit(benchmark::kMillisecond);

// 20 MB of text lines ending in carriage returns, then a 64 x 64 thumbnail.
std::string makeArtworkFile()
{
    std::string path = (std::filesystem::temp_directory_path() / ("ui-bench-" + std::to_string(::getpid()) + ".ai"))
                           .string();
    std::ofstream out(path, std::ios::binary);
    std::string line(99, 'x');
    line += '\r';
    for (int i = 0; i < 200000; ++i)
        out << line;
    out << "%AI7_Thumbnail: 64 64 8\r%%BeginData: " << (768 + 4096) * 2 << " Hex Bytes\r";
    static const char digits[] = "0123456789ABCDEF";
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 768; ++i)
        bytes.push_back(uint8_t(i));
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(uint8_t(i * 7));
    for (size_t i = 0; i < bytes.size(); i += 32) {
        out << '%';
        for (size_t j = i; j < std::min(bytes.size(), i + 32); ++j)
            out << digits[bytes[j] >> 4] << digits[bytes[j] & 15];
        out << '\r';
    }
    out << "%%EndData\r";
    return path;
}

void ArtworkThumbnailAtTheEndOf20MB(benchmark::State& state)
{
    std::string path = makeArtworkFile();
    for (auto _ : state) {
        qvBitmap* b = readIllustratorThumbnail(path.c_str());
        if (b == nullptr || b->width() != 64)
            state.SkipWithError("no thumbnail");
        delete b;
    }
    double read = bestOf(5, [&] {
        BinaryFile file(path.c_str());
        file.openRead();
        std::vector<char> all(static_cast<size_t>(file.size()));
        file.read(all.data(), all.size());
        benchmark::DoNotOptimize(all.data());
    });
    double thumbnail = bestOf(5, [&] { delete readIllustratorThumbnail(path.c_str()); });
    state.counters["ratio_to_read"] = thumbnail / read;
    std::remove(path.c_str());
}
BENCHMARK(ArtworkThumbnailAtTheEndOf20MB)->Unit(benchmark::kMillisecond);

}  // namespace
