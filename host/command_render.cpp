// render: the frames of one instance into their PNG files. A movie layer
// shows its frame of the time rendered. One line a frame on standard error,
// and a progress line on a terminal while a frame takes long.

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/host_text.h"
#include "host/image_files.h"
#include "host/output_files.h"

namespace {

double secondsNow()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// "rendering frame 12 (3 of 10): 45%" on standard error, kept on one line,
// from the first report a second after the render began; only on a terminal.
class ProgressLine {
public:
    explicit ProgressLine(int64_t frames) : frames_(frames), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() { finish(); }

    void startFrame(int64_t frame, int64_t count)
    {
        frame_ = frame;
        count_ = count;
        percent_ = -1;
    }
    void report(int32_t done, int32_t total)
    {
        if (!shown_ || total <= 0 || secondsNow() - started_ < 1.0)
            return;
        const int percent = int(int64_t(done) * 100 / total);
        if (percent == percent_)
            return;
        percent_ = percent;
        if (frames_ > 1)
            std::fprintf(stderr, "\rrendering frame %lld (%lld of %lld): %3d%%", static_cast<long long>(frame_),
                         static_cast<long long>(count_), static_cast<long long>(frames_), percent);
        else
            std::fprintf(stderr, "\rrendering: %3d%%", percent);
        std::fflush(stderr);
        written_ = true;
    }
    void finish()
    {
        if (written_)
            std::fputs("\r\033[K", stderr);
        written_ = false;
    }

private:
    int64_t frames_;
    bool shown_;
    double started_ = secondsNow();
    int64_t frame_ = 0, count_ = 0;
    int percent_ = -1;
    bool written_ = false;
};

}  // namespace

std::string frameFileName(const Arguments& args, int64_t frame)
{
    if (!args.frameRange)
        return args.output;
    char number[32];
    std::snprintf(number, sizeof number, "%04d", int(frame));
    std::string name = args.output;
    size_t at = name.find(kFrameNumber);
    while (at != std::string::npos) {
        name.replace(at, std::strlen(kFrameNumber), number);
        at = name.find(kFrameNumber, at + std::strlen(number));
    }
    return name;
}

bool framesShareAFolder(const Arguments& args)
{
    return !args.frameRange || folderOf(args.output).find(kFrameNumber) == std::string::npos;
}

int renderFrames(const Arguments& args, EffectPlugin& plugin, EffectInstance& instance, OutputFiles& outputs)
{
    const Composition& comp = plugin.composition();
    const HostPicture& input = comp.effectLayer()->picture;
    const int32_t n = plugin.options.downsample;
    instance.shutterAngle = args.shutterAngle;
    instance.shutterPhase = args.shutterPhase;
    ProgressLine progress(args.lastFrame - args.firstFrame + 1);
    plugin.options.progressShown = [&progress](int32_t done, int32_t total) { progress.report(done, total); };
    int status = 0;
    for (int64_t frame = args.firstFrame; frame <= args.lastFrame && status == 0; ++frame) {
        progress.startFrame(frame, frame - args.firstFrame + 1);
        instance.currentTime = int32_t(frame * comp.timeStep());
        std::vector<uint8_t> storage, bytes;
        PF_LayerDef output =
            makeOutputFrame(downsampledSide(input.width, n), downsampledSide(input.height, n), storage);
        std::string problem;
        const std::string path = frameFileName(args, frame);
        if (!commandSucceeded(instance.render(&output), PF_Cmd_RENDER)) {
            status = 1;
        } else if (!encodeFramePng(output, &bytes, &problem) ||
                   !outputs.write(path, bytes.data(), bytes.size(), &problem)) {
            status = failed(problem);
        } else {
            progress.finish();
            // The line is the render's report: one that cannot be written
            // (a closed pipe) fails the render, as a frame would.
            if (std::fprintf(stderr, "fxhost: frame %lld (%lld of %lld): %s\n", static_cast<long long>(frame),
                             static_cast<long long>(frame - args.firstFrame + 1),
                             static_cast<long long>(args.lastFrame - args.firstFrame + 1), path.c_str()) < 0)
                status = 1;
        }
    }
    plugin.options.progressShown = nullptr;
    progress.finish();
    return status;
}
