// The media library: host names never touch the disk, entries are shared by
// map name across scenes, adopted from deleted maps, dropped on request and
// evicted oldest first when a load fails; movie timing and the transparent
// frame of an entry with a known size.

#include "render/media/media_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/allocate.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "tests/render/render_test_files.h"
#include "tests/render/test_pictures.h"

namespace {

class MediaLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        MediaLibrary::setEntryMaker(nullptr);
        clear();
    }
    static void clear()
    {
        MediaLibrary::clearFileMedia();
        MediaLibrary::clearHostMaps();
    }

    // A picture file of the test's own and a map in the scene pointing at it.
    std::string picture(const std::string& leaf, Rgba8 colour = {200, 100, 50, 255})
    {
        std::string path = renderTestPath(leaf);
        EXPECT_TRUE(writeFlatTarga(path, 4, 4, colour));
        return path;
    }
    static ImageMap* mapOf(SceneX& scene, const char* name, const std::string& path)
    {
        auto* map = new ImageMap(&scene, name);
        map->setImageFile(path.c_str());
        return map;
    }
    static int32_t fileCount() { return MediaLibrary::fileMedia().count; }
};

// A texture without pixels under a name, as the front end registers its maps.
SummedAreaTexture* namedTexture(const char* name)
{
    auto* texture = new SummedAreaTexture(static_cast<ImageBuffer*>(nullptr), nullptr, false, false);
    std::snprintf(texture->name, sizeof texture->name, "%s", name);
    return texture;
}

TEST_F(MediaLibraryTest, HostNamesAreLookedUpAmongHostMapsOnly)
{
    // A file of that very name in the working folder is never read.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string folder = renderTestPath("host-folder");
    ::mkdir(folder.c_str(), 0755);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_TRUE(writeFlatTarga("|ExtMap1", 2, 2, {1, 2, 3, 255}));

    EXPECT_EQ(MediaLibrary::findOrLoadMedia("|ExtMap1", nullptr, 0.0, false), nullptr);
    SceneX scene;
    ImageMap* map = mapOf(scene, "layer", "|ExtMap1");
    ColorRGBA c;
    EXPECT_EQ(map->sampleArea(0, 0, 1, 1, 0.0, nullptr, &c), -1);
    EXPECT_EQ(fileCount(), 0);

    // Registered maps are found by exact name, the first of a name first;
    // removal takes the last of a name.
    SummedAreaTexture* first = namedTexture("|ExtMap1");
    SummedAreaTexture* second = namedTexture("|ExtMap1");
    ASSERT_EQ(MediaLibrary::registerHostMap(first, 1), 0);
    ASSERT_EQ(MediaLibrary::registerHostMap(second, 1), 0);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia("|ExtMap1", map, 3.0, true)->texture, first);
    EXPECT_EQ(MediaLibrary::findHostMap("|ExtMap"), nullptr);
    MediaLibrary::removeHostMap("|ExtMap1");
    ASSERT_EQ(MediaLibrary::hostMaps().count, 1);
    EXPECT_EQ(MediaLibrary::hostMaps()[0]->texture, first);
    EXPECT_EQ(fileCount(), 0);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(MediaLibraryTest, InstanceMediaNamesKeepInstancesApart)
{
    char made[64], again[64], other[64];
    MediaLibrary::instanceMediaName(made, sizeof made, "DraftWarpMedia", 101);
    MediaLibrary::instanceMediaName(again, sizeof again, "DraftWarpMedia", 101);
    MediaLibrary::instanceMediaName(other, sizeof other, "DraftWarpMedia", 102);
    EXPECT_STREQ(made, "|ExtMapDraftWarpMedia101");
    ASSERT_EQ(MediaLibrary::registerHostMap(namedTexture(made), 1), 0);
    EXPECT_NE(MediaLibrary::findHostMap(again), nullptr);
    EXPECT_EQ(MediaLibrary::findHostMap(other), nullptr);

    struct Case {
        const char* name;
        bool instance;
    };
    const Case cases[] = {{made, true}, {"|ExtMap", true}, {"|BenchMap", false}, {"ExtMap1", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(MediaLibrary::isInstanceMediaName(c.name), c.instance) << c.name;
}

TEST_F(MediaLibraryTest, EntriesFollowTheMapName)
{
    std::string path = picture("shared.tga");
    SceneX one, two;
    ImageMap* a = mapOf(one, "wood", path);
    ImageMap* copy = mapOf(two, "wood", path);
    ImageMap* other = mapOf(two, "grain", path);

    MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), a, 0.0, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name.value(), static_cast<NamedObject*>(a));
    // The map of the same name in another scene shares the entry ...
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), copy, 0.0, false), entry);
    // ... a map of another name gets its own.
    MediaEntry* own = MediaLibrary::findOrLoadMedia(path.c_str(), other, 0.0, false);
    EXPECT_NE(own, entry);
    EXPECT_EQ(fileCount(), 2);

    // A still asked for again at any time is the same texture.
    SummedAreaTexture* texture = entry->texture;
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), a, 12.5, false)->texture, texture);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), a, -2.0, false)->texture, texture);

    // Once "wood" is deleted in the first scene, its entry belongs to no map
    // and the next map asking for the path adopts it.
    delete a;
    delete copy;
    ImageMap* next = mapOf(one, "bark", path);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), next, 0.0, false), entry);
    EXPECT_EQ(entry->name.value(), static_cast<NamedObject*>(next));
    EXPECT_EQ(fileCount(), 2);
}

TEST_F(MediaLibraryTest, DropDeletesAFoundEntryAndLoadsAMissingOne)
{
    std::string path = picture("drop.tga");
    MediaEntry* loaded = MediaLibrary::findOrLoadMedia(path.c_str(), nullptr, 0.0, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(fileCount(), 1);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), nullptr, 0.0, true), nullptr);
    EXPECT_EQ(fileCount(), 0);
}

TEST_F(MediaLibraryTest, AMissingFileOfTheMapYieldsNothing)
{
    std::string path = picture("missing.tga");
    SceneX scene;
    ImageMap* map = mapOf(scene, "m", path);
    map->imageFile()->setMissing(1);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, false), nullptr);
    EXPECT_EQ(fileCount(), 0);
    // An unreadable path still gives an entry, with a texture of no pixels.
    MediaEntry* entry = MediaLibrary::findOrLoadMedia(renderTestPath("none.tga").c_str(), nullptr, 0.0, false);
    ASSERT_NE(entry, nullptr);
    int32_t w = 0, h = 0;
    EXPECT_EQ(entry->texture->size(&w, &h), -1);
}

int gFailuresLeft = 0;

MediaEntry* failingMaker(const char* path, const MediaOwner* owner, double time, uint8_t premultiply)
{
    if (gFailuresLeft > 0) {
        --gFailuresLeft;
        throw std::bad_alloc();
    }
    return new MediaEntry(path, owner, time, premultiply);
}

TEST_F(MediaLibraryTest, AFailedLoadEvictsTheOldestAndTriesAgain)
{
    std::string paths[4] = {picture("e0.tga"), picture("e1.tga"), picture("e2.tga"), picture("e3.tga")};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(MediaLibrary::findOrLoadMedia(paths[i].c_str(), nullptr, 0.0, false), nullptr);
    MediaLibrary::setEntryMaker(failingMaker);
    gFailuresLeft = 1;
    MediaEntry* entry = MediaLibrary::findOrLoadMedia(paths[3].c_str(), nullptr, 0.0, false);
    ASSERT_NE(entry, nullptr);
    const GrowArray<MediaEntry*>& files = MediaLibrary::fileMedia();
    ASSERT_EQ(files.count, 3);
    EXPECT_STREQ(files[0]->path.c_str(), paths[1].c_str());
    EXPECT_STREQ(files[2]->path.c_str(), paths[3].c_str());

    // With nothing left to give way the load ends in "bad allocation".
    MediaLibrary::clearFileMedia();
    gFailuresLeft = 1;
    try {
        MediaLibrary::findOrLoadMedia(paths[0].c_str(), nullptr, 0.0, false);
        ADD_FAILURE() << "no exception";
    } catch (const BadAllocation& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

TEST_F(MediaLibraryTest, MovieTimeFollowsStartHoldAndLoop)
{
    MediaEntry entry(static_cast<SummedAreaTexture*>(nullptr), 0);
    entry.duration = 4.0;
    struct Case {
        double scene, start;
        uint8_t holdFirst, holdLast, loop;
        double expected;
    } cases[] = {
        {-2.0, 1.0, 0, 0, 0, 2.0},       // the middle of the movie
        {1.0005, 1.0, 0, 0, 0, 0.0},     // within 0.001 of the start
        {1.0 + 2.5 * 4.0, 1.0, 0, 0, 1, 2.0},
        {1e12 + 1.0, 1.0, 0, 0, 1, std::fmod(1e12, 4.0)},  // a remainder, not a loop of subtractions
        {0.5, 1.0, 1, 0, 1, 0.0},        // before the start, held
        {0.5, 1.0, 0, 0, 1, -1.0},       // before the start, no frame
        {6.0, 1.0, 0, 1, 0, 4.0},        // after the end, held
        {6.0, 1.0, 0, 0, 0, -1.0},
        {3.0, 1.0, 0, 0, 0, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(entry.movieTimeAt(c.scene, c.start, c.holdFirst, c.holdLast, c.loop), c.expected)
            << "scene time " << c.scene;
    entry.duration = 0.0;
    EXPECT_EQ(entry.movieTimeAt(7.0, 1.0, 0, 0, 0), 0.0);
}

TEST_F(MediaLibraryTest, NoFrameIsATransparentPictureOfTheMovieSize)
{
    MediaEntry entry(static_cast<SummedAreaTexture*>(nullptr), 1);
    entry.path.assign("clip.mov");
    // Without a size there is nothing to make.
    entry.duration = 2.0;
    EXPECT_EQ(entry.frameAt(-1.0), nullptr);
    entry.width = 6;
    entry.height = 3;
    SummedAreaTexture* frame = entry.frameAt(-1.0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(entry.currentTime, -1.0);
    int32_t w = 0, h = 0;
    ASSERT_EQ(frame->size(&w, &h), 0);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_STREQ(frame->name, "clip.mov");
    ColorRGBA c;
    ASSERT_EQ(frame->sampleArea(0, 0, 5, 2, &c), 0);
    EXPECT_EQ(c, ColorRGBA::zero());
    EXPECT_FALSE(entry.hasVideoTrack());
}

TEST_F(MediaLibraryTest, ADestroyedSceneLeavesItsEntriesUnnamed)
{
    std::string path = picture("scene.tga");
    MediaEntry* entry = nullptr;
    {
        SceneX scene;
        ImageMap* map = mapOf(scene, "m", path);
        entry = MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, false);
        ASSERT_NE(entry, nullptr);
    }
    EXPECT_EQ(entry->name.registry, &defaultNameRegistry());
    EXPECT_STREQ(entry->name.name(), "unnamed");
    // The entry is adopted by the next map that asks.
    SceneX again;
    ImageMap* map = mapOf(again, "n", path);
    EXPECT_EQ(MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, false), entry);
}

TEST(LengthPrefixedString, HoldsTheLengthFirst)
{
    std::unique_ptr<unsigned char[]> p(toLengthPrefixedString("abc"));
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(std::memcmp(p.get() + 1, "abc", 3), 0);
    std::string longText(300, 'x');
    p.reset(toLengthPrefixedString(longText.c_str()));
    EXPECT_EQ(p[0], 255);
}

}  // namespace
