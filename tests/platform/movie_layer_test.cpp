// The movie layer over movies made here through libavcodec: MPEG-4 Part 2 in
// MP4 and AVI, FFV1 with alpha in Matroska (whose millisecond clock does not
// divide a 30 fps frame), MPEG-2 in a program stream; and over program
// streams the ffmpeg command makes, against its own decoding. Every frame is
// found exactly, in any order, with key frames near or far, and a far seek
// into a long program or transport stream decodes only frames near the time;
// alpha comes through; damaged, truncated and oversized files fail to open;
// a path is never more than a regular file.

#include "platform/movie/movie_api.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_movies.h"

namespace {

using namespace test_movies;

std::string moviePath(const std::string& leaf)
{
    std::string folder = std::string(TEST_OUTPUT_DIR) + "/movie";
    ::mkdir(TEST_OUTPUT_DIR, 0755);
    ::mkdir(folder.c_str(), 0755);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return folder + "/" + test->test_suite_name() + "." + test->name() + "." + leaf;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

bool readsTga(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    return dot && std::strcmp(dot, ".tga") == 0;
}

void start()
{
    ASSERT_EQ(0, movieInitialize());
    ASSERT_EQ(0, movieEnterServices(readsTga));
}

MovieFileSpec specOf(const std::string& path)
{
    unsigned char text[256];
    text[0] = uint8_t(path.size());
    std::memcpy(text + 1, path.data(), path.size());
    MovieFileSpec spec;
    EXPECT_EQ(0, moviePathToSpec(text, &spec));
    return spec;
}

// A movie opened through the layer's calls in the media library's order,
// released in its order.
struct OpenMovie {
    explicit OpenMovie(const std::string& path)
    {
        MovieFileSpec spec = specOf(path);
        int16_t ref = 0;
        if (movieOpenFile(&spec, 1, &ref) != 0)
            return;
        movie = movieFromFile(ref, 0, 1);
        movieCloseFile(ref);
        if (!movie)
            return;
        movieBox(movie, &box);
        controller = movieNewController(movie, &box, 11);
        movieControllerTimeScale(controller, &scale);
        surface = movieNewSurface(32, &box);
        movieSetSurface(movie, surface);
        track = movieIndexedTrack(movie, 1, kMovieVideoType, 1);
    }
    ~OpenMovie()
    {
        movieDisposeSurface(surface);
        movieReleaseFrames(movie);
        movieDisposeController(controller);
        movieDispose(movie);
    }
    OpenMovie(const OpenMovie&) = delete;
    OpenMovie& operator=(const OpenMovie&) = delete;

    int width() const { return box.right - box.left; }
    int height() const { return box.bottom - box.top; }

    // The A, R, G, B bytes of a pixel (rows from the top) at a time in
    // seconds; all zero when nothing was drawn.
    std::vector<uint8_t> pixelAt(double seconds, int x, int y)
    {
        movieSetTime(movie, int64_t(seconds * scale));
        movieTask(movie, 0);
        MoviePixelMap pixels = movieSurfacePixels(surface);
        if (!pixels || !movieLockPixels(pixels))
            return std::vector<uint8_t>(4, 0);
        const uint8_t* p = moviePixelBase(pixels) + y * moviePixelRowBytes(pixels) + x * 4;
        std::vector<uint8_t> argb(p, p + 4);
        movieUnlockPixels(pixels);
        return argb;
    }

    // The R, G, B bytes of the frame at a time, rows from the top; empty
    // when nothing was drawn.
    std::vector<uint8_t> rgbAt(double seconds)
    {
        movieSetTime(movie, int64_t(seconds * scale));
        movieTask(movie, 0);
        MoviePixelMap pixels = movieSurfacePixels(surface);
        std::vector<uint8_t> rgb;
        if (!pixels || !movieLockPixels(pixels))
            return rgb;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const uint8_t* p = moviePixelBase(pixels) + y * moviePixelRowBytes(pixels) + x * 4;
                rgb.insert(rgb.end(), p + 1, p + 4);
            }
        movieUnlockPixels(pixels);
        return rgb;
    }

    Movie movie = nullptr;
    MovieBox box{};
    MovieController controller = nullptr;
    int32_t scale = 0;
    MovieSurface surface = nullptr;
    MovieTrack track = nullptr;
};

// The frame a pixel shows, by its colour (-1 for none within tolerance).
int frameOfColour(const std::vector<uint8_t>& argb, int tolerance)
{
    for (int k = 0; k < 12; ++k) {
        const Rgba c = frameColour(k);
        if (std::abs(argb[1] - c.r) <= tolerance && std::abs(argb[2] - c.g) <= tolerance &&
            std::abs(argb[3] - c.b) <= tolerance)
            return k;
    }
    return -1;
}


struct Kind {
    const char* leaf;
    MovieRecipe recipe;
    int tolerance;
    bool streamed = false;  // no index: a truncated copy is a shorter movie
};

std::vector<Kind> kinds()
{
    MovieRecipe avi = mpeg4Recipe();
    avi.keyInterval = 4;
    // A program stream lists its streams in no header.
    MovieRecipe mpg = mpeg4Recipe();
    mpg.codec = AV_CODEC_ID_MPEG2VIDEO;
    mpg.keyInterval = 5;
    return {{"clip.mp4", mpeg4Recipe(), 12},
            {"clip.mkv", ffv1AlphaRecipe(), 3},
            {"clip.avi", avi, 12},
            {"clip.mpg", mpg, 12, true}};
}

}  // namespace

TEST(MovieLayer, EveryFrameIsFoundExactlyInAnyOrder)
{
    start();
    for (const Kind& kind : kinds()) {
        const std::string path = moviePath(kind.leaf);
        ASSERT_TRUE(writeMovie(path, kind.recipe)) << kind.leaf;
        OpenMovie m(path);
        ASSERT_NE(nullptr, m.movie) << kind.leaf;
        EXPECT_EQ(96, m.width());
        EXPECT_EQ(64, m.height());
        EXPECT_EQ(kMovieTimeScale, m.scale);
        EXPECT_EQ(400000, movieTrackDuration(m.track)) << kind.leaf;
        MovieSampleDescription d{};
        ASSERT_EQ(0, movieTrackSampleDescription(m.track, &d));
        EXPECT_EQ(kind.recipe.alpha ? 32 : 24, d.depth) << kind.leaf;
        EXPECT_EQ(0, movieNextVideoTime(m.movie, 0));

        // Forward, backward, jumping across key frames, the same frame
        // again, between two frame starts, and after the end.
        const double order[] = {0, 1, 2, 5, 11, 3, 10, 9, 4, 4, 7.5, 0.2, 6, 12, 20, 8};
        for (double frame : order) {
            const int want = frame >= 11 ? 11 : int(frame);
            const std::vector<uint8_t> p = m.pixelAt(frame / 30.0, 72, 48);
            EXPECT_EQ(want, frameOfColour(p, kind.tolerance)) << kind.leaf << " at frame " << frame;
            EXPECT_EQ(kind.recipe.alpha ? frameColour(want).a : 255, p[0]) << kind.leaf << " at frame " << frame;
        }
        // The number sits in the upper-left corner: the top rows come first.
        EXPECT_TRUE(inNumber(0, 8, 6, 96, 64));
        const std::vector<uint8_t> ink = m.pixelAt(0.0, 8, 6);
        EXPECT_LT(ink[1] + ink[2] + ink[3], 60) << kind.leaf;
    }
}

TEST(MovieLayer, AFrameAfterTheReleaseOfItsFramesIsDrawnAgain)
{
    start();
    const std::string path = moviePath("clip.mp4");
    ASSERT_TRUE(writeMovie(path, mpeg4Recipe()));
    OpenMovie m(path);
    ASSERT_NE(nullptr, m.movie);
    EXPECT_EQ(7, frameOfColour(m.pixelAt(7 / 30.0, 72, 48), 12));
    movieReleaseFrames(m.movie);
    EXPECT_EQ(7, frameOfColour(m.pixelAt(7 / 30.0, 72, 48), 12));
    EXPECT_EQ(2, frameOfColour(m.pixelAt(2 / 30.0, 72, 48), 12));
}

TEST(MovieLayer, OnlyMoviesOpenAsMoviesAndStillsAreTheStillTests)
{
    start();
    const std::string movie = moviePath("clip.mp4");
    ASSERT_TRUE(writeMovie(movie, mpeg4Recipe()));
    const std::string text = moviePath("notes.txt");
    writeAll(text, std::vector<uint8_t>(4000, 'a'));
    const std::string tga = moviePath("picture.tga");
    writeAll(tga, std::vector<uint8_t>(100, 0));
    const std::string folder = moviePath("folder");
    ::mkdir(folder.c_str(), 0755);
    const std::string fifo = moviePath("fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    const struct {
        std::string path;
        uint8_t still, movie;
    } cases[] = {{movie, 0, 1}, {text, 0, 0}, {tga, 1, 0}, {folder, 0, 0}, {fifo, 0, 0}, {moviePath("absent"), 0, 0}};
    for (const auto& c : cases) {
        MovieFileSpec spec = specOf(c.path);
        uint8_t still = 9, asMovie = 9;
        ASSERT_EQ(0, movieCanOpen(&spec, &still, &asMovie)) << c.path;
        EXPECT_EQ(c.still, still) << c.path;
        EXPECT_EQ(c.movie, asMovie) << c.path;
        OpenMovie m(c.path);
        EXPECT_EQ(c.movie == 1, m.movie != nullptr) << c.path;
    }
    ::unlink(fifo.c_str());
}

// The sides a header declares: above the limit the movie is refused at
// open; within it they are not believed, and the box is the size of the
// frames decoded (a 96 x 64 clip claiming 8192 x 8192 costs no surface of
// that size).
TEST(MovieLayer, DeclaredSidesAreRefusedAboveTheLimitAndNeverBelieved)
{
    start();
    const std::string path = moviePath("clip.avi");
    ASSERT_TRUE(writeMovie(path, mpeg4Recipe()));
    const std::vector<uint8_t> good = readAll(path);
    // The stream format's 32-bit width and height, little-endian.
    size_t format = 0;
    for (size_t i = 0; i + 4 <= good.size() && !format; ++i)
        if (std::memcmp(&good[i], "strf", 4) == 0)
            format = i;
    ASSERT_GT(format, 0u);
    const struct {
        uint32_t width, height;
        bool opens;
    } cases[] = {{96, 64, true},      {8192, 8192, true},   {16384, 4, true},
                 {40000, 64, false},  {96, 32768, false},  {20000, 20000, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        for (int b = 0; b < 4; ++b) {
            bytes[format + 12 + size_t(b)] = uint8_t(c.width >> (8 * b));
            bytes[format + 16 + size_t(b)] = uint8_t(c.height >> (8 * b));
        }
        const std::string patched = moviePath(std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi");
        writeAll(patched, bytes);
        MovieFileSpec spec = specOf(patched);
        uint8_t still = 0, asMovie = 0;
        movieCanOpen(&spec, &still, &asMovie);
        EXPECT_EQ(c.opens, asMovie == 1) << c.width << " x " << c.height;
        OpenMovie m(patched);
        EXPECT_EQ(c.opens, m.movie != nullptr) << c.width << " x " << c.height;
        if (!m.movie)
            continue;
        EXPECT_EQ(96, m.width()) << c.width << " x " << c.height;
        EXPECT_EQ(64, m.height()) << c.width << " x " << c.height;
        MovieSampleDescription description;
        ASSERT_EQ(0, movieTrackSampleDescription(m.track, &description));
        EXPECT_EQ(96, description.width);
        EXPECT_EQ(64, description.height);
        EXPECT_EQ(5, frameOfColour(m.pixelAt(5.0 / 30, 72, 48), 12)) << c.width << " x " << c.height;
    }
}

// A damaged transport stream whose probe finds a second stream the header
// did not list: the probe's per-stream options are freed for the streams
// they were made for, not for the ones found later.
TEST(MovieLayer, AStreamFoundWhileProbingIsNoFault)
{
    start();
    const std::string path = std::string(TEST_DATA_DIR) + "/movie/stream-found-while-probing.ts";
    for (int round = 0; round < 20; ++round) {
        MovieFileSpec spec = specOf(path);
        uint8_t still = 9, asMovie = 9;
        ASSERT_EQ(0, movieCanOpen(&spec, &still, &asMovie));
        EXPECT_EQ(0, still);
        OpenMovie m(path);
        EXPECT_EQ(asMovie == 1, m.movie != nullptr);
    }
}

// Truncated and byte-flipped copies of each test movie: every one either
// fails to open or opens and draws frames of its box, each quickly.
TEST(MovieLayer, DamagedMoviesFailToOpenOrStillDraw)
{
    start();
    std::mt19937 random(49);
    for (const Kind& kind : kinds()) {
        const std::string path = moviePath(kind.leaf);
        ASSERT_TRUE(writeMovie(path, kind.recipe));
        const std::vector<uint8_t> good = readAll(path);
        const std::string damaged = moviePath(std::string("damaged.") + kind.leaf);
        int failed = 0, opened = 0;
        for (int variant = 0; variant < 300; ++variant) {
            std::vector<uint8_t> bytes = good;
            if (variant % 3 == 0) {
                bytes.resize(size_t(random() % good.size()));
            } else {
                const int flips = 1 + int(random() % 16);
                for (int f = 0; f < flips; ++f)
                    bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
            }
            writeAll(damaged, bytes);
            const auto began = std::chrono::steady_clock::now();
            OpenMovie m(damaged);
            if (!m.movie) {
                ++failed;
            } else {
                ++opened;
                EXPECT_GT(m.width(), 0);
                EXPECT_GT(m.height(), 0);
                for (double frame : {0.0, 11.0, 5.0, 30.0})
                    m.pixelAt(frame / 30.0, m.width() / 2, m.height() / 2);
                EXPECT_NE(nullptr, movieSurfacePixels(m.surface)) << kind.leaf << " variant " << variant;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            EXPECT_LT(seconds, 5.0) << kind.leaf << " variant " << variant;
        }
        // Short truncations at least fail; most flips still play.
        EXPECT_GT(failed, kind.streamed ? 0 : 20) << kind.leaf;
        EXPECT_GT(opened, 20) << kind.leaf;
    }
}

// A program stream whose MPEG-2 sequence headers claim another picture size
// (the 12 bits of the header and the 2 of its extension each side). The
// most a header can claim, 16383 x 16383, makes no frame of that size: the
// movie is refused and the process grows by far less than one such frame.
TEST(MovieLayer, AProgramStreamClaimingAHugePictureIsRefusedCheaply)
{
    start();
    const std::string path = moviePath("clip.mpg");
    MovieRecipe recipe = mpeg4Recipe();
    recipe.codec = AV_CODEC_ID_MPEG2VIDEO;
    ASSERT_TRUE(writeMovie(path, recipe));
    const std::vector<uint8_t> good = readAll(path);
    const struct {
        uint32_t width, height;
        bool opens;
    } cases[] = {{96, 64, true}, {16383, 16383, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        int headers = 0, extensions = 0;
        for (size_t i = 0; i + 7 <= bytes.size(); ++i) {
            if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
                continue;
            uint8_t* p = &bytes[i + 4];
            if (bytes[i + 3] == 0xB3) {
                p[0] = uint8_t(c.width >> 4);
                p[1] = uint8_t((c.width & 0xF) << 4 | (c.height >> 8 & 0xF));
                p[2] = uint8_t(c.height);
                ++headers;
            } else if (bytes[i + 3] == 0xB5 && p[0] >> 4 == 1) {
                p[1] = uint8_t((p[1] & 0xFE) | (c.width >> 13 & 1));
                p[2] = uint8_t((p[2] & 0x1F) | (c.width >> 12 & 1) << 7 | (c.height >> 12 & 3) << 5);
                ++extensions;
            }
        }
        ASSERT_GT(headers, 0);
        ASSERT_EQ(headers, extensions);
        const std::string patched = moviePath(std::to_string(c.width) + "x" + std::to_string(c.height) + ".mpg");
        writeAll(patched, bytes);
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        MovieFileSpec spec = specOf(patched);
        uint8_t still = 0, asMovie = 0;
        movieCanOpen(&spec, &still, &asMovie);
        EXPECT_EQ(c.opens, asMovie == 1) << c.width << " x " << c.height;
        {
            OpenMovie m(patched);
            EXPECT_EQ(c.opens, m.movie != nullptr) << c.width << " x " << c.height;
            if (m.movie) {
                EXPECT_EQ(int(c.width), m.width());
                EXPECT_EQ(int(c.height), m.height());
            }
        }
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << c.width << " x " << c.height;
    }
}

// Program streams from the ffmpeg command (key frames every 6, 12 or 100
// frames, MPEG-1 at 25 fps, H.264 with B-frames, sound first, a DVD file):
// every frame, read in order and then jumping back and forth and between
// frame starts, is the frame ffmpeg decodes at that time (its neighbours
// differ from it by 3 or more on average, the layer's conversion by under
// 1), the last frame holds after the end, and the length is ffprobe's.
TEST(MovieLayer, ProgramStreamsShowTheFrameFfmpegDecodesAtEveryTime)
{
    start();
    for (const ProgramStream& kind : programStreams()) {
        SCOPED_TRACE(kind.leaf);
        const std::string path = moviePath(kind.leaf);
        const std::vector<std::vector<uint8_t>> peer = writeAndDecode(path, kind);
        ASSERT_FALSE(peer.empty());
        const int n = kind.frames();
        OpenMovie m(path);
        ASSERT_NE(nullptr, m.movie);
        EXPECT_EQ(kProgramStreamWidth, m.width());
        EXPECT_EQ(kProgramStreamHeight, m.height());
        EXPECT_EQ(std::llround(lengthByFfprobe(path) * kMovieTimeScale), movieTrackDuration(m.track));

        std::vector<double> order;
        for (int k = 0; k < n; ++k)
            order.push_back(k);
        for (double k : {double(n - 1), 0.0, n / 2.0, 5.0, n - 7.5, 13.0, 12.0, 11.5, 1.0, n + 4.0, 6.0, n - 13.0})
            order.push_back(k);
        for (double k : order) {
            const int want = std::min(int(k), n - 1);
            EXPECT_LT(meanDifference(m.rgbAt(k / kind.framesPerSecond), peer[size_t(want)]), 1.0) << "at frame " << k;
        }
    }
}

// Long program and transport streams (30 s, a key frame every 12 frames,
// MPEG-2 and H.264 with B-frames), whose seeks land on any packet, a key
// frame or not: a seek far from the frame drawn, forward or back, decodes
// from near the time (at most three seconds of frames, where the clip up to
// the time is hundreds), and shows the frame ffmpeg decodes at that time
// (neighbours differ from it by 3 or more on average); the frames after it
// then decode on one by one.
TEST(MovieLayer, AFarSeekIntoALongStreamDecodesOnlyFramesNearTheTime)
{
    start();
    const ProgramStream streams[] = {{"long.mpg", "-c:v mpeg2video -q:v 2 -g 12 -f mpeg", 30, false, 30, 160, 90},
                                     {"long.ts", "-c:v mpeg2video -q:v 2 -g 12 -f mpegts", 30, false, 30, 160, 90},
                                     {"long-h264.ts", "-c:v libx264 -g 12 -bf 3 -f mpegts", 30, false, 30, 160, 90}};
    for (const ProgramStream& kind : streams) {
        SCOPED_TRACE(kind.leaf);
        const std::string path = moviePath(kind.leaf);
        const std::vector<std::vector<uint8_t>> peer = writeAndDecode(path, kind);
        ASSERT_FALSE(peer.empty());
        const int n = kind.frames();
        OpenMovie m(path);
        ASSERT_NE(nullptr, m.movie);
        for (double k : {750.0, 751.0, 300.0, 860.5, 20.0, 500.0, 899.0, 450.0, 910.0, 605.0}) {
            const int want = std::min(int(k), n - 1);
            const int64_t before = movieFramesDecoded();
            const std::vector<uint8_t> frame = m.rgbAt(k / kind.framesPerSecond);
            const int64_t decoded = movieFramesDecoded() - before;
            EXPECT_LT(meanDifference(frame, peer[size_t(want)]), 1.0) << "at frame " << k;
            EXPECT_LE(decoded, 3 * kind.framesPerSecond) << "at frame " << k;
        }
        // After the seek, a second of frames in order decodes each frame once.
        const int64_t before = movieFramesDecoded();
        for (int k = 606; k < 636; ++k) {
            const std::vector<uint8_t> frame = m.rgbAt(double(k) / kind.framesPerSecond);
            EXPECT_LT(meanDifference(frame, peer[size_t(k)]), 1.0) << "at frame " << k;
        }
        EXPECT_LE(movieFramesDecoded() - before, 30);
    }
}

// The colour matrix a program stream's header gives is any number from 0 to
// 255: one outside FFmpeg's list draws as an unspecified one (no colour
// description) does, and one in the list is used (BT.709 draws otherwise).
TEST(MovieLayer, AColourMatrixOutsideTheListDrawsAsUnspecified)
{
    start();
    auto frameWith = [](const std::string& leaf, const std::string& matrix) {
        const std::string path = moviePath(leaf);
        const std::string encoding = "-c:v mpeg2video -q:v 2 " + matrix + " -f mpeg";
        const ProgramStream kind{"", encoding.c_str()};
        EXPECT_TRUE(writeProgramStream(path, kind)) << leaf;
        OpenMovie m(path);
        EXPECT_NE(nullptr, m.movie) << leaf;
        return m.movie ? m.rgbAt(0.5) : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> unspecified = frameWith("unspecified.mpg", "");
    ASSERT_FALSE(unspecified.empty());
    const struct {
        const char* matrix;
        bool asUnspecified;
    } cases[] = {{"65", true}, {"128", true}, {"255", true}, {"bt709", false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> frame = frameWith(std::string("matrix-") + c.matrix + ".mpg",
                                                     std::string("-colorspace ") + c.matrix);
        if (c.asUnspecified)
            EXPECT_EQ(unspecified, frame) << c.matrix;
        else
            EXPECT_GT(meanDifference(unspecified, frame), 1.0) << c.matrix;
    }
}
