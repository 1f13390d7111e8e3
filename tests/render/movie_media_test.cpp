// Movie media through the movie layer: an entry opens a movie at its middle
// frame, upright, with the codec's alpha; a map's start, hold and loop pick
// the frame through the library at times before, inside and after the
// movie; ".psd" goes through the layer; damaged, truncated and unsupported
// files are still misses that the library keeps; a map that premultiplies
// gets premultiplied frames; a map of a program stream shows the frame the
// ffmpeg command decodes at every time.

#include "render/media/media_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "tests/render/render_test_files.h"
#include "tests/render/test_pictures.h"
#include "tests/support/child_cost.h"
#include "tests/support/test_movies.h"

namespace {

using namespace test_movies;

class MovieMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, startMovieServices());
        clear();
    }
    void TearDown() override { clear(); }
    static void clear()
    {
        MediaLibrary::clearFileMedia();
        MediaLibrary::clearHostMaps();
    }

    static std::string movie(const std::string& leaf, const MovieRecipe& recipe)
    {
        const std::string path = renderTestPath(leaf);
        EXPECT_TRUE(writeMovie(path, recipe));
        return path;
    }
};

// The texel at (x, y) with y counted from the picture's top, as R, G, B, A.
std::vector<uint8_t> texel(SummedAreaTexture& texture, int x, int yFromTop)
{
    uint8_t p[4] = {0, 0, 0, 255};
    const int y = texture.height - 1 - yFromTop;
    texture.boxAverage(x, y, x, y, p);
    if (!texture.hasAlpha)
        p[3] = 255;
    return {p[0], p[1], p[2], p[3]};
}

// The frame whose colour the texel shows, or -1.
int frameShown(SummedAreaTexture& texture, int tolerance)
{
    const std::vector<uint8_t> p = texel(texture, 72, 48);
    for (int k = 0; k < 12; ++k) {
        const Rgba c = frameColour(k);
        if (std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance)
            return k;
    }
    return -1;
}

// A 16 x 8 Photoshop picture of one colour: RGB, 8 bits, raw planes.
void writePsd(const std::string& path, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> bytes = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 16, 0, 8, 0, 3};
    bytes.insert(bytes.end(), 12, 0);  // colour mode data, image resources, layers: empty
    bytes.push_back(0);
    bytes.push_back(0);  // raw
    for (uint8_t v : {r, g, b})
        bytes.insert(bytes.end(), 16 * 8, v);
    writeBytes(path, bytes);
}

}  // namespace

TEST_F(MovieMedia, AnEntryOpensAMovieAtItsMiddleFrame)
{
    const struct {
        const char* leaf;
        MovieRecipe recipe;
        int tolerance;
    } kinds[] = {{"clip.mp4", mpeg4Recipe(), 12}, {"clip.mkv", ffv1AlphaRecipe(), 3}};
    for (const auto& kind : kinds) {
        const std::string path = movie(kind.leaf, kind.recipe);
        MediaEntry entry(path.c_str());
        ASSERT_NE(nullptr, entry.movie) << kind.leaf;
        EXPECT_EQ(96, entry.width);
        EXPECT_EQ(64, entry.height);
        EXPECT_DOUBLE_EQ(0.4, entry.duration);
        EXPECT_TRUE(entry.hasVideoTrack());
        EXPECT_EQ(kind.recipe.alpha ? 1 : 0, entry.hasAlpha) << kind.leaf;
        ASSERT_NE(nullptr, entry.texture);
        EXPECT_STREQ(path.c_str(), entry.texture->name);
        // 0.2 s: frame 6, with its alpha when the codec carries one.
        EXPECT_EQ(6, frameShown(*entry.texture, kind.tolerance)) << kind.leaf;
        EXPECT_EQ(kind.recipe.alpha ? frameColour(6).a : 255, texel(*entry.texture, 72, 48)[3]) << kind.leaf;
        // Upright: the number is drawn in the upper-left corner.
        const std::vector<uint8_t> ink = texel(*entry.texture, 8, 6);
        EXPECT_LT(ink[0] + ink[1] + ink[2], 60) << kind.leaf;
    }
}

TEST_F(MovieMedia, AMapPicksItsFrameByStartHoldAndLoop)
{
    const std::string path = movie("clip.mkv", ffv1AlphaRecipe());
    SceneX scene;
    auto* map = new ImageMap(&scene, "clip");
    map->setImageFile(path.c_str());
    map->startTime = 1.0;
    const double frame = 1.0 / 30.0;
    // Frame -1: no frame, a transparent picture.
    const struct {
        uint8_t holdFirst, holdLast, loop;
        double time;
        int frame;
    } cases[] = {
        {1, 0, 0, 0.5, 0},                            // before the start, held
        {0, 0, 0, 0.5, -1},                           // before the start
        {0, 0, 1, 0.5, -1},                           // a loop starts at the start
        {0, 0, 0, 1.0 + 5 * frame, 5},                // inside
        {0, 0, 0, 1.0 + 11 * frame, 11},
        {0, 0, 0, 1.0 + 11.9 * frame, 11},
        {0, 0, 0, 1.5, -1},                           // after the end
        {0, 1, 0, 1.5, 11},                           // after the end, held
        {0, 0, 1, 1.0 + 0.4 + 5 * frame, 5},          // looped
        {0, 1, 1, 1.0 + 3 * 0.4 + 11 * frame, 11},
        {1, 1, 1, 1.0, 0},
    };
    for (const auto& c : cases) {
        map->holdFirstFrame = c.holdFirst;
        map->holdLastFrame = c.holdLast;
        map->loop = c.loop;
        MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, c.time, false);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, entry->texture) << c.time;
        if (c.frame < 0) {
            EXPECT_EQ(0, texel(*entry->texture, 72, 48)[3]) << c.time;
        } else {
            EXPECT_EQ(c.frame, frameShown(*entry->texture, 3)) << c.time;
            EXPECT_EQ(frameColour(c.frame).a, texel(*entry->texture, 72, 48)[3]) << c.time;
        }
    }
    EXPECT_EQ(1, MediaLibrary::fileMedia().count) << "one entry changes its frame";
}

// A map that premultiplies gets its movie's frames premultiplied, the first
// one loaded and every later one; a map of another name, straight frames.
TEST_F(MovieMedia, FramesFollowTheirMapsPremultiply)
{
    const std::string path = movie("clip.mkv", ffv1AlphaRecipe());
    SceneX scene;
    auto* straight = new ImageMap(&scene, "straight");
    auto* premultiplied = new ImageMap(&scene, "premultiplied");
    for (ImageMap* map : {straight, premultiplied}) {
        map->setImageFile(path.c_str());
        map->holdFirstFrame = map->holdLastFrame = 1;
        map->loop = 0;
    }
    premultiplied->premultiply = 1;
    for (int frame : {5, 9}) {
        const double time = (frame + 0.5) / 30.0;
        MediaEntry* a = MediaLibrary::findOrLoadMedia(path.c_str(), straight, time, false);
        MediaEntry* b = MediaLibrary::findOrLoadMedia(path.c_str(), premultiplied, time, false);
        ASSERT_TRUE(a && b && a != b && a->texture && b->texture);
        const std::vector<uint8_t> colour = texel(*a->texture, 72, 48);
        ASSERT_EQ(frameColour(frame).a, colour[3]) << frame;
        std::vector<uint8_t> expected = colour;
        for (int c = 0; c < 3; ++c)
            expected[c] = uint8_t(double(colour[3]) * colour[c] * 0.00392156862745098);
        EXPECT_EQ(expected, texel(*b->texture, 72, 48)) << frame;
    }
    EXPECT_EQ(2, MediaLibrary::fileMedia().count);
}

TEST_F(MovieMedia, PhotoshopFilesGoThroughTheMovieLayer)
{
    const std::string psd = renderTestPath("flat.PSD");
    writePsd(psd, 30, 140, 220);
    MediaEntry entry(psd.c_str());
    ASSERT_NE(nullptr, entry.movie);
    ASSERT_NE(nullptr, entry.texture);
    EXPECT_EQ(16, entry.width);
    EXPECT_EQ(8, entry.height);
    EXPECT_EQ((std::vector<uint8_t>{30, 140, 220, 255}), texel(*entry.texture, 3, 2));

    // The engine's own stills stay stills.
    const std::string tga = renderTestPath("flat.tga");
    ASSERT_TRUE(writeFlatTarga(tga, 4, 4, {10, 20, 30, 255}));
    MediaEntry still(tga.c_str());
    EXPECT_EQ(nullptr, still.movie);
    EXPECT_EQ(0.0, still.duration);
    ASSERT_NE(nullptr, still.texture);
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 255}), texel(*still.texture, 1, 1));
}

// A 96 x 64 clip whose header claims 8192 x 8192 is an entry of its frames'
// size, and costs what they cost, not a picture of the claim's.
TEST_F(MovieMedia, AHeaderClaimingAnotherSizeCostsOnlyTheFramesDecoded)
{
    const std::string good = movie("clip.avi", mpeg4Recipe());
    std::vector<uint8_t> bytes = readBytes(good);
    // The stream format's 32-bit width and height, little-endian.
    size_t format = 0;
    for (size_t i = 0; i + 4 <= bytes.size() && !format; ++i)
        if (std::memcmp(&bytes[i], "strf", 4) == 0)
            format = i;
    ASSERT_GT(format, 0u);
    for (int b = 0; b < 8; ++b)
        bytes[format + 12 + size_t(b)] = uint8_t(8192 >> (8 * (b % 4)));
    const std::string claiming = renderTestPath("claims8192.avi");
    writeBytes(claiming, bytes);

    const ChildCost cost = runInChild([&] {
        MediaEntry entry(claiming.c_str());
        return entry.movie && entry.width == 96 && entry.height == 64 && entry.texture &&
               frameShown(*entry.texture, 12) == 6;
    });
    EXPECT_TRUE(cost.succeeded);
    EXPECT_LT(cost.peakMegabytes - cost.startMegabytes, 64.0);
}

TEST_F(MovieMedia, DamagedAndUnsupportedFilesAreStillMisses)
{
    const std::string good = movie("clip.mp4", mpeg4Recipe());
    const std::vector<uint8_t> bytes = readBytes(good);
    const std::string truncated = renderTestPath("truncated.mp4");
    writeBytes(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
    const std::string text = renderTestPath("text.mov");
    writeBytes(text, std::vector<uint8_t>(500, 'x'));
    const std::string empty = renderTestPath("empty.mkv");
    writeBytes(empty, {});
    const std::string psd = renderTestPath("broken.psd");
    writeBytes(psd, {'8', 'B', 'P', 'S', 0, 1});

    SceneX scene;
    for (const std::string& path : {truncated, text, empty, psd}) {
        MediaEntry entry(path.c_str());
        EXPECT_EQ(nullptr, entry.movie) << path;
        EXPECT_EQ(0.0, entry.duration) << path;
        ASSERT_NE(nullptr, entry.texture) << path;
        int32_t w = 0, h = 0;
        EXPECT_EQ(-1, entry.texture->size(&w, &h)) << path;

        // The library keeps the miss rather than opening the file again.
        auto* map = new ImageMap(&scene, "miss");
        map->setImageFile(path.c_str());
        MediaEntry* first = MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.1, false);
        EXPECT_EQ(first, MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.2, false)) << path;
        delete map;
    }
}

// Program streams from the ffmpeg command as a map that holds its first and
// last frames: at every frame's time, and after the end, the map's picture
// is the frame ffmpeg decodes at that time (its neighbours differ from it
// by 3 or more on average, the movie layer's conversion by under 1), and
// the entry's length is ffprobe's.
TEST_F(MovieMedia, AMapOfAProgramStreamShowsTheFrameFfmpegDecodes)
{
    const int width = kProgramStreamWidth, height = kProgramStreamHeight;
    for (const ProgramStream& kind : programStreams()) {
        SCOPED_TRACE(kind.leaf);
        const std::string path = renderTestPath(kind.leaf);
        const std::vector<std::vector<uint8_t>> peer = writeAndDecode(path, kind);
        ASSERT_FALSE(peer.empty());
        const int n = kind.frames();
        const double length = lengthByFfprobe(path);
        SceneX scene;
        auto* map = new ImageMap(&scene, "clip");
        map->setImageFile(path.c_str());
        map->holdFirstFrame = map->holdLastFrame = 1;
        map->loop = 0;
        for (int k = 0; k <= n + 1; ++k) {
            const double time = double(k) / kind.framesPerSecond;
            MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, time, false);
            ASSERT_TRUE(entry && entry->texture) << "frame " << k;
            ASSERT_EQ(width, entry->width);
            EXPECT_NEAR(length, entry->duration, 1e-6);
            std::vector<uint8_t> rgb;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::vector<uint8_t> p = texel(*entry->texture, x, y);
                    rgb.insert(rgb.end(), p.begin(), p.begin() + 3);
                }
            EXPECT_LT(meanDifference(rgb, peer[size_t(std::min(k, n - 1))]), 1.0) << "frame " << k;
        }
        clear();
    }
}
