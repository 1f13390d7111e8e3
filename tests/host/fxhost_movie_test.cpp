// Movies through fxhost as a user renders them: program streams from the
// ffmpeg command, against ffmpeg's own decoding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/image_files.h"
#include "tests/host/fxhost_run.h"
#include "tests/support/test_movies.h"

using namespace fxhost_test;

namespace {

// A rendered frame's colour as R, G, B bytes.
std::vector<uint8_t> rgbOf(const HostPicture& picture)
{
    std::vector<uint8_t> rgb;
    for (const PF_Pixel& p : picture.pixels)
        rgb.insert(rgb.end(), {p.red, p.green, p.blue});
    return rgb;
}

}  // namespace

// Torvalen without a warp, shading absolute, under the composition's camera
// shows its layer as it is. A program stream as the effect's input and as a
// composition layer bound to the colour map: every frame, and two after the
// movie's end, is the frame ffmpeg decodes at that time (its neighbours
// differ from it by 3 or more on average, the movie layer's conversion by
// under 1).
TEST(FxhostMovies, ProgramStreamFramesAreTheFramesFfmpegDecodes)
{
    for (const test_movies::ProgramStream& kind : test_movies::programStreams()) {
        SCOPED_TRACE(kind.leaf);
        const std::string clip = kOut + "fxhost_" + kind.leaf;
        const std::vector<std::vector<uint8_t>> peer = test_movies::writeAndDecode(clip, kind);
        ASSERT_FALSE(peer.empty());
        const int n = kind.frames();
        const std::string comp = clip + ".comp.txt";
        writeFile(comp, "fxhost composition 1\nsize 320 180\nrate " + std::to_string(kind.framesPerSecond) +
                            "\nduration 3\nlayer 1 image \"" + clip + "\"\nlayer 2 camera\n");
        const struct {
            const char* way;
            std::string arguments;
        } ways[] = {{"input", "-i '" + clip + "'"}, {"map", "--size 320x180 --layer 23=1"}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            const std::string folder = clip + "." + way.way;
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            std::string errors;
            ASSERT_EQ(run("render " + kPlugin + " " + way.arguments + " --comp '" + comp +
                              "' --set 41=1 --set 25=1 --frames 0-" + std::to_string(n + 1) + " -o '" + folder +
                              "/f%04d.png' >/dev/null",
                          &errors),
                      0)
                << errors;
            for (int k = 0; k <= n + 1; ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "/f%04d.png", k);
                HostPicture picture;
                std::string problem;
                ASSERT_TRUE(readPictureFile(folder + name, &picture, &problem)) << problem;
                EXPECT_LT(test_movies::meanDifference(rgbOf(picture), peer[size_t(std::min(k, n - 1))]), 1.0) << "frame " << k;
            }
        }
    }
}
