// Image maps: the domain, older blocks with their own image line, copies into
// other scenes by naming mode, and area samples through the media library.

#include "scene/image_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win/win_script.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_file.h"
#include "scene/scene_x.h"
#include "tests/render/test_pictures.h"
#include "tests/scene/scene_fixtures.h"
#include "ui/bitmap.h"

namespace {

using fixtures::afterNameLine;
using fixtures::keywordLines;
using fixtures::readKeywordLines;

// Adds the closing line of the scene block, so callers pass only what stands inside it.
int readScene(SceneX& scene, const std::string& text)
{
    return fixtures::readText(&scene, text + "\nend SceneX\n", "scene_in.txt");
}

// A picture with structure on both axes: coloured squares, a gradient and a
// diagonal line, so that a misplaced or flipped sample shows.
Rgba8 testPixel(int x, int y)
{
    // The diagonal is tested first and runs over the squares as a band three pixels wide.
    if (std::abs(x - y) <= 1)
        return {255, 255, 255, 255};
    // Squares are 16 pixels a side. Pixel (20, 3) lies in column 1, row 0, so it is odd and gets
    // 60, 63, 200. Red falls with x in even squares and grows in odd ones. The sums fit a byte for
    // sides up to 196, where 60 + y reaches 255.
    bool odd = ((x / 16) + (y / 16)) % 2 != 0;
    return {uint8_t(odd ? 40 + x : 230 - x), uint8_t(odd ? 60 + y : 20 + y), uint8_t(odd ? 200 : 90), 255};
}

std::string testPicture(const std::string& leaf, int side = 128)
{
    std::string path = fixtures::tempPath(leaf);
    EXPECT_TRUE(writeTargaPicture(path, side, side, 3, testPixel));
    return path;
}

// The media library keeps its entries in static state shared by all tests, so it is emptied on
// both sides of each test. Otherwise the entry counts and the use of entry 0 below would depend on
// what ran before.
class ImageMapSampling : public ::testing::Test {
protected:
    void SetUp() override { MediaLibrary::clearFileMedia(); }
    void TearDown() override { MediaLibrary::clearFileMedia(); }
};

TEST(ImageMap, DomainReadsAndWritesInOrder)
{
    SceneX scene;
    ImageMap map(&scene, "m");
    // The four numbers are u min, v min, u max, v max, not two ranges one after the other.
    ASSERT_EQ(readKeywordLines(map, "domain 0.25 0 0.75 1"), 0);
    EXPECT_EQ(map.uRange.min, 0.25);
    EXPECT_EQ(map.uRange.max, 0.75);
    EXPECT_EQ(map.vRange.min, 0.0);
    EXPECT_EQ(map.vRange.max, 1.0);
    // The scale is 1 over the extent of the range: 1 / (0.75 - 0.25) = 2 for u and 1 / (1 - 0) = 1
    // for v.
    EXPECT_EQ(map.uScale, 2.0);
    EXPECT_EQ(map.vScale, 1.0);
    std::string text = keywordLines(map);
    EXPECT_NE(text.find(" domain 0.250000 0.000000 0.750000 1.000000\n\n"), std::string::npos);
    // An unnamed image file writes no imageFile line.
    EXPECT_EQ(text.find("imageFile"), std::string::npos);
}

TEST(ImageMap, EveryFieldReadsBackEqual)
{
    SceneX scene;
    // No pointer is kept, as the map finds the file by its name. The quotes in that name make the
    // imageFile line need escaping.
    new ImageFile(&scene, "pic \"1\"");
    ImageMap map(&scene, "m");
    map.setImageFileName("pic \"1\"");
    // The values of each group differ from one another, so two swapped numbers would show in the
    // text.
    map.setDomain(0.1, 0.2, 0.9, 0.7);
    map.transform.setTranslate(Vec3(1.5, -2, 3));
    map.transform.setRotate(Vec3(10, 20, 30));
    map.transform.setScale(Vec3(2, 3, 4));
    map.startTime = 2.5;
    map.holdFirstFrame = 0;
    map.holdLastFrame = 1;
    map.loop = 0;
    std::string text = keywordLines(map);
    EXPECT_EQ(text,
              " name \"m\"\n\n imageFile \"pic \\\"1\\\"\"\n\n domain 0.100000 0.200000 0.900000 0.700000\n\n"
              " translate 1.500000 -2.000000 3.000000\n\n rotate 10.000000 20.000000 30.000000\n\n"
              " scale 2.000000 3.000000 4.000000\n\n startTime 2.500000\n\n holdFirstFrame 0\n\n"
              " holdLastFrame 1\n\n loop 0\n\n");
    ImageMap back(&scene, "other");
    ASSERT_EQ(readKeywordLines(back, afterNameLine(text)), 0);
    // Comparing texts is enough here: numbers are written with six decimals and the values set
    // above have at most one, so rounding hides nothing.
    EXPECT_EQ(afterNameLine(keywordLines(back)), afterNameLine(text));
    EXPECT_STREQ(back.imageFile()->name(), "pic \"1\"");
}

TEST(ImageMap, OlderBlocksMakeOrReuseImageFilesByPath)
{
    SceneX scene;
    ASSERT_EQ(readScene(scene,
                        "begin ImageMap name \"a\" image \"/pics/a.tga,3,4\" ThumbnailSize 2 1 Thumbnail "
                        "0102030a0b0c end ImageMap "
                        "begin ImageMap name \"b\" image \"/pics/b.tga\" end ImageMap "
                        "begin ImageMap name \"c\" image \"/pics/a.tga\" end ImageMap "
                        "begin ImageMap name \"d\" imageFile \"gone\" end ImageMap"),
              0);
    auto* a = static_cast<ImageMap*>(scene.findImageMap("a"));
    auto* b = static_cast<ImageMap*>(scene.findImageMap("b"));
    auto* c = static_cast<ImageMap*>(scene.findImageMap("c"));
    auto* d = static_cast<ImageMap*>(scene.findImageMap("d"));
    // An older block carries a path but no file name, so the new image file gets a generated one.
    EXPECT_STREQ(a->imageFile()->name(), "ImageFile.1");
    EXPECT_STREQ(a->imageFilePath(), "/pics/a.tga");
    ASSERT_NE(a->thumbnail(), nullptr);
    // Byte 2 of pixel 1 is the last of the six bytes in the block, so it is right only if the
    // whole row was read.
    EXPECT_EQ(a->thumbnail()->pixelAddress(1, 0)[2], 0x0c);
    EXPECT_STREQ(b->imageFile()->name(), "ImageFile.2");
    // Map a's path lost its ",3,4" before the search, so the plain path of map c matches it and
    // three maps with paths share two files.
    EXPECT_EQ(c->imageFile(), a->imageFile());
    EXPECT_EQ(scene.imageFileCount(), 2);
    // A file that never came is "unnamed" after the block.
    EXPECT_EQ(d->imageFile(), nullptr);
    EXPECT_STREQ(d->imageFileName().name(), "unnamed");
    // The thumbnail read from the older block is not written back by the map.
    EXPECT_EQ(keywordLines(*a).find("Thumbnail"), std::string::npos);
}

// The map "m" in a scene, with its image file "pic" at path.
ImageMap* mapWithFile(SceneX& scene, const char* path, const char* mapName = "m")
{
    auto* file = new ImageFile(&scene, "pic");
    file->setPath(path);
    auto* map = new ImageMap(&scene, mapName);
    map->setImageFileName("pic");
    // Gives scales of 5, since 1 / (0.4 - 0.2) = 5. This domain, the start time 7 and the
    // premultiply flag are what the copy tests look for in their results.
    map->setDomain(0.2, 0.3, 0.4, 0.5);
    map->startTime = 7;
    map->premultiply = 1;
    return map;
}

TEST(ImageMap, CopiesReuseOverwriteOrAddImageFilesByMode)
{
    // Two things decide the outcome: whether the target has a file of that name and path, and the
    // naming mode. A file of another path is never overwritten by a copy; one of the same path is,
    // unless mode 2 asks for new copies.
    struct Case {
        const char* what;
        const char* targetPath;  // of the target's "pic", or null for none
        int32_t mode;
        const char* expectedFile;
        const char* expectedPicPath;  // of the target's "pic" afterwards
    } cases[] = {
        {"no file of that name: a copy", nullptr, kNamingKeep, "pic", "/src.tga"},
        {"same path: overwritten", "/src.tga", kNamingKeep, "pic", "/src.tga"},
        {"same path, mode 1: overwritten", "/src.tga", kNamingUnique, "pic", "/src.tga"},
        {"same path, mode 2: a new file", "/src.tga", kNamingUniqueNewCopies, "ImageFile.1", "/src.tga"},
        {"another path: a new file", "/other.tga", kNamingKeep, "ImageFile.1", "/other.tga"},
    };
    for (const Case& c : cases) {
        SceneX source, target;
        ImageMap* original = mapWithFile(source, "/src.tga");
        // The flag is set in the source only, so finding it on the copy's file shows that an
        // overwritten file takes over more than the path.
        static_cast<ImageFile*>(source.findImageFile("pic"))->setMissing(1);
        if (c.targetPath) {
            auto* existing = new ImageFile(&target, "pic");
            existing->setPath(c.targetPath);
        }
        ImageMap copy(&target, *original, c.mode);
        ASSERT_NE(copy.imageFile(), nullptr) << c.what;
        EXPECT_STREQ(copy.imageFile()->name(), c.expectedFile) << c.what;
        EXPECT_STREQ(copy.imageFilePath(), "/src.tga") << c.what;
        EXPECT_EQ(copy.imageFile()->missing(), 1) << c.what;
        // Checks the file that was there before: in the last case the copy uses ImageFile.1 with
        // "/src.tga" while the target's own "pic" keeps "/other.tga".
        EXPECT_STREQ(static_cast<ImageFile*>(target.findImageFile("pic"))->path(), c.expectedPicPath) << c.what;
        EXPECT_EQ(copy.uScale, 5.0);
        EXPECT_EQ(copy.startTime, 7.0);
        EXPECT_EQ(copy.premultiply, 1);
    }

    // Mode 5 takes the source's reference as it is.
    SceneX source, target;
    ImageMap* original = mapWithFile(source, "/src.tga");
    ImageMap five(&target, *original, kNamingUniqueNamesOnly);
    // The map in `target` now refers to a file that belongs to `source`, and no file is made in
    // `target`.
    EXPECT_EQ(five.imageFile(), original->imageFile());
    EXPECT_EQ(target.imageFileCount(), 0);
}

TEST(ImageMap, ANameHeldByAnotherKindIsNeverTakenForAFile)
{
    SceneX source, target;
    ImageMap* original = mapWithFile(source, "/src.tga");
    new ImageMap(&target, "pic");  // "pic" names a map, not a file
    // The lookup by name finds an object here, but of the wrong kind. Using it as an image file
    // would treat a map's memory as a file, so a new file under a changed name is needed.
    ImageMap copy(&target, *original, kNamingKeep);
    ASSERT_NE(copy.imageFile(), nullptr);
    EXPECT_STREQ(copy.imageFile()->name(), "pic.1");
    EXPECT_STREQ(copy.imageFilePath(), "/src.tga");

    ImageMap assigned(&target, "assigned");
    assigned.assign(*original);
    EXPECT_STREQ(assigned.imageFilePath(), "/src.tga");
    // The name "pic" still belongs to the map, so assign has to avoid it as the copy did.
    EXPECT_STRNE(assigned.imageFile()->name(), "pic");

    // A name bound to nothing takes the copy under the name itself.
    SceneX empty;
    // The handle enters the name in the registry without an object behind it, which must not count
    // as taken: the file becomes "pic" and not "pic.1".
    NameHandle reserved(empty.nameRegistry(), "pic");
    ImageMap third(&empty, *original, kNamingKeep);
    EXPECT_STREQ(third.imageFile()->name(), "pic");
}

TEST(ImageMap, AssignOverwritesAndMergeKeepsTheTargetsFile)
{
    SceneX source, target;
    ImageMap* original = mapWithFile(source, "/src.tga");
    auto* existing = new ImageFile(&target, "pic");
    existing->setPath("/mine.tga");

    ImageMap merged(&target, "merged");
    merged.startTime = 1;
    // Merging takes the domain, but keeps the start time and leaves the target's file of that name
    // as it was, path included.
    merged.mergeFrom(*original);
    EXPECT_EQ(merged.imageFile(), existing);
    EXPECT_STREQ(existing->path(), "/mine.tga");
    EXPECT_EQ(merged.uScale, 5.0);
    EXPECT_EQ(merged.startTime, 1.0);  // not merged

    ImageMap assigned(&target, "assigned");
    // Unlike the copy constructor, assign does not compare paths before it overwrites. The map
    // `merged` refers to the same file, so its picture changes along with this one.
    assigned.assign(*original);
    EXPECT_EQ(assigned.imageFile(), existing);
    EXPECT_STREQ(existing->path(), "/src.tga");  // overwritten whatever its path
    EXPECT_EQ(assigned.startTime, 7.0);
    // The source has 1 here. Copy construction carries the flag over, as the test of the modes
    // shows, but assign leaves it alone.
    EXPECT_EQ(assigned.premultiply, 0);  // not assigned

    // Without a file of that name both make one.
    SceneX third;
    ImageMap fresh(&third, "fresh");
    fresh.mergeFrom(*original);
    ASSERT_NE(fresh.imageFile(), nullptr);
    EXPECT_STREQ(fresh.imageFilePath(), "/src.tga");
}

TEST_F(ImageMapSampling, SamplesAreTheTexturesOwnThroughTheDomain)
{
    SceneX scene;
    std::string path = testPicture("sample.tga");
    ImageMap* map = mapWithFile(scene, path.c_str());
    // The domain covers the middle half of u and all of v, so the two axes have different scales
    // and a mix-up of them would show.
    map->setDomain(0.25, 0.0, 0.75, 1.0);
    int32_t found = 0;
    ColorRGBA c;
    ASSERT_EQ(map->sampleArea(0.3, 0.2, 0.35, 0.3, 0.0, &found, &c), 0);
    EXPECT_EQ(found, 1);
    // Valid only after the sample above, which loaded the picture. The library was emptied before
    // the test, so entry 0 is this file.
    SummedAreaTexture* texture = MediaLibrary::fileMedia()[0]->texture;
    // Besides ordinary rectangles there are the whole domain, one without area, one left of the
    // domain and one with its corners reversed.
    struct Rect {
        double uA, vA, uB, vB;
    } rects[] = {{0.3, 0.2, 0.35, 0.3}, {0.25, 0, 0.75, 1}, {0.5, 0.5, 0.5, 0.5}, {0.6, 0.9, 0.61, 0.91},
                 {0.0, 0.0, 0.1, 0.1}, {0.7, 0.2, 0.4, 0.1}};
    for (const Rect& r : rects) {
        ColorRGBA fromMap, fromTexture;
        ASSERT_EQ(map->sampleArea(r.uA, r.vA, r.uB, r.vB, 0.0, &found, &fromMap), 0);
        // Texture units to pixels: subtract the domain's start, multiply by the scale 2 and by the
        // 128 pixels of the side. For 0.3 to 0.35 this gives 12.8 to 25.6; the rectangle from 0 to
        // 0.1 becomes -64 to -38.4, outside the picture.
        double x0 = (r.uA - 0.25) * 2 * 128, x1 = (r.uB - 0.25) * 2 * 128;
        double y0 = r.vA * 128, y1 = r.vB * 128;
        // The corners are put in order for the texture, because the map accepts them reversed and
        // must give the same colour.
        ASSERT_EQ(texture->sampleArea(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
                                      &fromTexture),
                  0);
        EXPECT_EQ(fromMap, fromTexture) << r.uA << " " << r.vA;
        float channel = -1;
        ASSERT_EQ(map->sampleAreaChannel(r.uA, r.vA, r.uB, r.vB, 3, 0.0, &found, &channel), 0);
        // Channel 3 is no stored channel but the brightness, a weighted sum of red, green and
        // blue.
        EXPECT_FLOAT_EQ(channel, 0.299f * fromMap.r + 0.587f * fromMap.g + 0.114f * fromMap.b);
    }
    // All the samples above shared one loaded picture.
    EXPECT_EQ(MediaLibrary::fileMedia().count, 1);

    // A domain without extent and a map without file sample nothing.
    map->setDomain(0.5, 0.0, 0.5, 1.0);
    // With equal ends there is no scale to divide out, so the call fails and sets found to 0
    // instead of leaving the 1 of the earlier samples.
    EXPECT_EQ(map->sampleArea(0.3, 0.2, 0.35, 0.3, 0.0, &found, &c), -1);
    EXPECT_EQ(found, 0);
    map->setDomain(0, 0, 1, 1);
    // A null name takes the file away from the map.
    map->setImageFileName(nullptr);
    EXPECT_EQ(map->sampleArea(0.3, 0.2, 0.35, 0.3, 0.0, &found, &c), -1);
    EXPECT_EQ(map->sampleAreaChannel(0.3, 0.2, 0.35, 0.3, 0, 0.0, &found, nullptr), -1);
}

// While a footprint grid is set, every cell's rectangle samples as it does
// without one, in the bake's order and out of it; other rectangles too.
// Cells of two pixels, of fractions of pixels, of less than a pixel (left to
// the texture) and one cell for the whole domain, through two domains.
TEST_F(ImageMapSampling, FootprintGridsAnswerEachCellAsItsRectangle)
{
    SceneX scene;
    std::string path = testPicture("grid.tga", 100);
    ImageMap* map = mapWithFile(scene, path.c_str());
    // With v over the whole 100 pixels, 50 rows give cells 2 pixels high and 130 rows give about
    // 0.77. The cells cover u from 0 to 1 but the domain ends at 0.75, so the last columns sample
    // outside it.
    struct Grid {
        int columns, rows;
    } grids[] = {{50, 50}, {37, 23}, {160, 130}, {1, 1}};
    for (double uMin : {0.0, 0.25})
        for (const Grid& g : grids) {
            SCOPED_TRACE(testing::Message() << g.columns << " x " << g.rows << " from " << uMin);
            map->setDomain(uMin, 0.0, 0.75, 1.0);
            const double du = 1.0 / g.columns, dv = 1.0 / g.rows;
            // Both passes take their corners from this one lambda, so they are the same to the
            // last bit and the colours can be compared for equality.
            auto cell = [&](int c, int r, ColorRGBA* out) {
                int32_t found = 0;
                EXPECT_EQ(map->sampleArea(c * du, r * dv, (c + 1) * du, (r + 1) * dv, -2.0, &found, out), 0);
                EXPECT_EQ(found, 1);
            };
            // The expected colours are taken before the grid is set; afterwards they would come
            // from the code under test.
            std::vector<ColorRGBA> want(size_t(g.columns) * size_t(g.rows));
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.columns; ++c)
                    cell(c, r, &want[size_t(r) * size_t(g.columns) + size_t(c)]);
            ColorRGBA other;
            ASSERT_EQ(map->sampleArea(0.3, 0.2, 0.41, 0.33, -2.0, nullptr, &other), 0);

            // The cell size and the -2.0 must be those the lambda uses, or the grid would describe
            // other rectangles than the ones sampled.
            ASSERT_TRUE(map->beginFootprintGrid(g.columns, g.rows, du, dv, -2.0));
            // Mismatches are counted and checked once, since the finest grid has 20800 cells and
            // could report a failure for each.
            int wrong = 0;
            ColorRGBA got;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.columns; ++c) {
                    cell(c, r, &got);
                    wrong += !(got == want[size_t(r) * size_t(g.columns) + size_t(c)]);
                }
            // Jumps about the grid after the pass in order. With 37 x 23 cells the first steps are
            // (0, 0), (7, 11), (14, 22), (21, 10), so an answer that relied on the cell before
            // would be wrong.
            for (int k = 0; k < 40; ++k) {
                const int c = (k * 7) % g.columns, r = (k * 11) % g.rows;
                cell(c, r, &got);
                wrong += !(got == want[size_t(r) * size_t(g.columns) + size_t(c)]);
            }
            EXPECT_EQ(wrong, 0);
            // This rectangle is no cell of the grid, so it must get the same answer as without
            // one.
            ASSERT_EQ(map->sampleArea(0.3, 0.2, 0.41, 0.33, -2.0, nullptr, &got), 0);
            EXPECT_EQ(got, other);
            // The grid has to end before the next round, which changes the domain and takes its
            // expected colours without a grid.
            map->endFootprintGrid();
        }
}

TEST_F(ImageMapSampling, ARememberedLookupNeverOutlivesTheLibrarysChanges)
{
    std::string path = testPicture("lookup.tga", 16);
    ColorRGBA c;
    // Samples the whole domain into the shared c. The found argument may be null.
    auto sampleOnce = [&](ImageMap* map) { return map->sampleArea(0, 0, 1, 1, 0.0, nullptr, &c); };
    SceneX scene;
    ImageMap* map = mapWithFile(scene, path.c_str());
    map->setDomain(0, 0, 1, 1);
    ASSERT_EQ(sampleOnce(map), 0);
    const MediaEntry* first = MediaLibrary::fileMedia()[0];

    // Each change that can remove the entry makes the next sample look again.
    MediaLibrary::purge();
    // The map may still remember the entry it used before the purge; success with one entry in the
    // library shows that it asked the library again.
    ASSERT_EQ(sampleOnce(map), 0);
    ASSERT_EQ(MediaLibrary::fileMedia().count, 1);
    // With true as its last argument this call drops the entry, as the count of 0 shows, behind
    // the back of the map that used it.
    MediaLibrary::findOrLoadMedia(path.c_str(), map, 0.0, true);
    ASSERT_EQ(MediaLibrary::fileMedia().count, 0);
    ASSERT_EQ(sampleOnce(map), 0);
    ASSERT_EQ(MediaLibrary::fileMedia().count, 1);

    // A missing flag or a new path is seen at once.
    map->imageFile()->setMissing(1);
    // The picture is still on disk and was sampled a moment ago, but the file's flag is asked on
    // each sample and wins.
    EXPECT_EQ(sampleOnce(map), -1);
    map->imageFile()->setMissing(0);
    std::string other = fixtures::tempPath("lookup-other.tga");
    ASSERT_TRUE(writeFlatTarga(other, 4, 4, {0, 0, 255, 255}));
    map->imageFile()->setPath(other.c_str());
    ASSERT_EQ(sampleOnce(map), 0);
    // The first picture has blue 90 away from its diagonal, so an average of full blue can only
    // come from the new path.
    EXPECT_FLOAT_EQ(c.b, 255 * ColorRGBA::kFrom8);
    // Changing the path loads a second entry and leaves the one of the old path in the library.
    EXPECT_EQ(MediaLibrary::fileMedia().count, 2);
    (void)first;
}

// The picture: a test picture placed by a map whose domain is the middle half
// of texture space, sampled over the whole of it with footprints of 1 (left)
// and 16 (right) texels a side; outside the domain the edge texels stretch.
TEST_F(ImageMapSampling, WritesThePicture)
{
    SceneX scene;
    const int texels = 128, side = 256;
    std::string path = testPicture("picture.tga", texels);
    ImageMap* map = mapWithFile(scene, path.c_str());
    map->setDomain(0.25, 0.25, 0.75, 0.75);
    // Two squares of 256 pixels side by side, three bytes a pixel, rows following each other
    // without padding.
    std::vector<uint8_t> rgb(size_t(side) * 2 * side * 3);
    const double texel = 0.5 / (texels - 1);  // one texel in texture units
    for (int half = 0; half < 2; ++half) {
        double footprint = (half == 0 ? 1 : 16) * texel;
        for (int row = 0; row < side; ++row)
            for (int x = 0; x < side; ++x) {
                // Samples at pixel centres. v runs against the rows: row 0 has 1 - 0.5 / 256,
                // about 0.998, and the last row about 0.002.
                double u = (x + 0.5) / side, v = 1.0 - (row + 0.5) / side;
                ColorRGBA c;
                ASSERT_EQ(map->sampleArea(u - footprint / 2, v - footprint / 2, u + footprint / 2,
                                          v + footprint / 2, 0.0, nullptr, &c),
                          0);
                // A row is two squares long, and the right half starts one square in: row 1, half
                // 1, x 0 is pixel 512 + 256 = 768, at byte 2304.
                uint8_t* p = &rgb[(size_t(row) * side * 2 + size_t(half * side + x)) * 3];
                c.toRGB8(p);
            }
    }
    std::string out = std::string(TEST_OUTPUT_DIR) + "/image_map_sampling.png";
    // The test fails only when a sample or the writing fails; the colours are compared with
    // nothing and are there to be looked at.
    EXPECT_TRUE(writeRgbPng(side * 2, side, rgb.data(), out.c_str()));
}

}  // namespace
