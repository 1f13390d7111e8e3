/*
 * Tests of swatches and of the bin that lays them out in cells. A stand-alone swatch class with a
 * render counter replaces the real kinds, so placement, naming, thumbnails and keyword lines can
 * be checked without a renderer. A position of -2 asks the bin for an automatic cell, and -1 marks
 * a swatch that has been taken out of its cell but is still listed. In each test the scene is
 * declared before the bins and swatches, so it is destroyed after them; the names of the swatches
 * live in its registry.
 */
#include "document/swatch_item.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"

namespace {

// A swatch that counts its renders and fills its thumbnail with one grey.
class CountingSwatch : public SwatchItem {
public:
    // The name handle comes from the owner's registry, so the owner must outlive the swatch.
    CountingSwatch(SceneX* owner, const char* name) : SwatchItem(owner)
    {
        setName(NameHandle(owner->nameRegistry(), name));
        registerSwatchKeywords();
    }
    Registry* keywordRegistry() override
    {
        // One registry serves all instances of this class, and each constructor registers the
        // keywords in it again.
        static Registry registry(61);
        return &registry;
    }
    const char* className() override { return "CountingSwatch"; }
    qvBitmap* renderThumbnail(int32_t width, int32_t height) override
    {
        ++renders;
        qvBitmap* bitmap = makeThumbnail(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = bitmap->pixelAddress(x, y);
                // The grey rises by one per pixel, from 40 at the corner to 70 at (19, 11) of a 20
                // by 12 picture. So smooth a ramp survives JPEG with little error.
                p[0] = p[1] = p[2] = uint8_t(40 + x + y);
            }
        return bitmap;
    }
    bool hasMissingMedia() override { return false; }
    void collectMissingMedia(GrowArray<ImageFile*>& files) override { files.count = 0; }

    int renders = 0;
};

std::string tempPath()
{
    return testing::TempDir() + "swatch_item_test.txt";
}

std::string writtenKeywords(KeywordObject& object)
{
    const std::string path = tempPath();
    {
        // The scopes fix the order: the stream ends before the file it points to is closed, and
        // the file is closed before its text is read back.
        BinaryFile file(path.c_str());
        EXPECT_EQ(file.openWrite(), 0);
        {
            FileStream stream(&object);
            stream.setOutput(&file);
            EXPECT_EQ(object.writeKeywords(stream), 0);
        }
        file.close();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the text's commands on the object until one fails or the data end;
// the failing result or 0.
int readKeywords(KeywordObject& object, const std::string& text)
{
    // The text goes through a real file because the stream takes its input from a BinaryFile. The
    // object is pushed so that the commands are looked up in its own keywords.
    const std::string path = tempPath();
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    BinaryFile file(path.c_str());
    if (file.openRead() != 0)
        return -9;
    FileStream stream(&object);
    stream.setInput(&file);
    stream.pushObject(&object);
    int result = 0;
    do
        result = stream.processNextCommand();
    while (result == 0);
    // The result -3 means that the data ended, which is the normal way out of the loop. The -9
    // above is the helper's own value for a file that does not open.
    return result == -3 ? 0 : result;
}

struct Cell {
    int c, r;
    bool operator==(const Cell& o) const { return c == o.c && r == o.r; }
};

std::vector<Cell> cells(const SwatchBin& bin)
{
    std::vector<Cell> out;
    for (int32_t i = 0; i < bin.count(); ++i)
        out.push_back({bin[i]->binColumn(), bin[i]->binRow()});
    return out;
}

CountingSwatch* add(SwatchBin& bin, SceneX& scene, const char* name, int c = -2, int r = -2)
{
    // After a successful place the bin keeps the swatch, and the returned pointer is only for
    // looking at it.
    CountingSwatch* s = new CountingSwatch(&scene, name);
    EXPECT_TRUE(bin.place(s, c, r));
    return s;
}

// Automatic cells run down a column first. With five rows the sixth swatch starts column 1 at (1,
// 0); with one row every swatch opens a new column.
TEST(SwatchBin, AutomaticPlacesFollowTheRowsOfTheBin)
{
    SceneX scene;
    SwatchBin materials(SwatchBin::kManyRows);
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* n : names)
        add(materials, scene, n);
    EXPECT_EQ(cells(materials), (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}}));
    EXPECT_EQ(materials.columnCount, 2);

    SwatchBin styles(SwatchBin::kOneRow);
    add(styles, scene, "s1");
    add(styles, scene, "s2");
    EXPECT_EQ(cells(styles), (std::vector<Cell>{{0, 0}, {1, 0}}));
}

// Covers the two collisions: a cell that is already occupied and a name that is already in the
// bin.
TEST(SwatchBin, TakenCellGivesUpItsOccupantAndSameNameIsNotEnteredTwice)
{
    SceneX scene;
    SwatchBin bin(SwatchBin::kManyRows);
    CountingSwatch* first = add(bin, scene, "Gold");
    add(bin, scene, "Chrome");
    // Gold was given (0, 0) automatically. Asking for that cell turns it out to (-1, -1), but it
    // stays in the list, so the count is 3.
    add(bin, scene, "Copper", 0, 0);
    EXPECT_EQ(first->binColumn(), -1);
    EXPECT_EQ(first->binRow(), -1);
    EXPECT_EQ(bin.count(), 3);
    EXPECT_EQ(bin.itemAt(0, 0)->name(), std::string("Copper"));

    // A second swatch of a name in the bin: the old one takes its name
    // handle and stays, the new one is the caller's to dispose of.
    CountingSwatch* again = new CountingSwatch(&scene, "Chrome");
    EXPECT_FALSE(bin.place(again, -2, -2));
    EXPECT_EQ(bin.count(), 3);
    // The addresses are compared, not the letters: both swatches must share one registry entry.
    // The name is read again after the delete to show that the entry lives on through the handle
    // of the remaining swatch.
    EXPECT_EQ(&bin.findByName("Chrome")->nameHandle().entry->name[0], &again->nameHandle().entry->name[0]);
    delete again;
    EXPECT_STREQ(bin.findByName("Chrome")->name(), "Chrome");
}

// Compacting changes cells but not the list order, while sorting changes the list order but not
// the cells.
TEST(SwatchBin, CompactClosesGapsAndSortOrdersByCell)
{
    SceneX scene;
    SwatchBin bin(SwatchBin::kOneRow);
    add(bin, scene, "x", 3, 0);
    add(bin, scene, "y", 0, 0);
    add(bin, scene, "z", 2, 0);
    CountingSwatch* out = add(bin, scene, "out", 5, 0);
    out->setBinPosition(-1, -1);
    bin.recomputeColumns();
    // The highest occupied column is 3, which makes four columns. Column 5 no longer counts
    // because its swatch was taken out just before.
    EXPECT_EQ(bin.columnCount, 4);
    bin.compact();
    // Column 1 is empty, so z moves from 2 to 1 and x from 3 to 2. The cells appear in the order
    // of insertion, which is why x comes first.
    EXPECT_EQ(cells(bin), (std::vector<Cell>{{2, 0}, {0, 0}, {1, 0}, {-1, -1}}));
    EXPECT_EQ(bin.columnCount, 3);
    bin.sortByPosition();
    std::vector<std::string> order;
    for (int32_t i = 0; i < bin.count(); ++i)
        order.push_back(bin[i]->name());
    EXPECT_EQ(order, (std::vector<std::string>{"y", "z", "x", "out"}));
}

// Moving a swatch to the front also enters one that was not in the bin, and then numbers the cells
// afresh in list order.
TEST(SwatchBin, BringToFrontRenumbersPlacedSwatchesAndLeavesTakenOutOnes)
{
    SceneX scene;
    SwatchBin bin(2);
    add(bin, scene, "a");
    CountingSwatch* b = add(bin, scene, "b");
    CountingSwatch* c = add(bin, scene, "c");
    b->setBinPosition(-1, -1);
    CountingSwatch* fresh = new CountingSwatch(&scene, "new");
    bin.bringToFront(fresh);
    bin.bringToFront(c);
    std::vector<std::string> order;
    for (int32_t i = 0; i < bin.count(); ++i)
        order.push_back(bin[i]->name());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "new", "a", "b"}));
    // With two rows, c and new fill column 0 and a starts column 1. The swatch b was taken out, so
    // it gets no cell and uses none up.
    EXPECT_EQ(cells(bin), (std::vector<Cell>{{0, 0}, {0, 1}, {1, 0}, {-1, -1}}));
    EXPECT_EQ(bin.columnCount, 2);
}

TEST(SwatchItem, ThumbnailIsRenderedOnDemandAndAgainForAnotherSize)
{
    SceneX scene;
    CountingSwatch swatch(&scene, "m");
    // A size of -1 asks for the picture as it is and does not render, so a new swatch returns
    // null.
    EXPECT_EQ(swatch.thumbnail(-1, -1), nullptr);
    EXPECT_EQ(swatch.renders, 0);
    qvBitmap* wide = swatch.thumbnail(110, 73);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(swatch.thumbnail(110, 73), wide);
    EXPECT_EQ(swatch.renders, 1);
    // A swatch holds one picture at a time, so another size renders again and wide must not be
    // used after this call.
    qvBitmap* narrow = swatch.thumbnail(64, 73);
    EXPECT_EQ(swatch.renders, 2);
    EXPECT_EQ(narrow->width(), 64);
    EXPECT_EQ(swatch.thumbnail(-1, -1), narrow);
    // The mark forces a render even though the size is unchanged.
    swatch.setThumbnailDirty(true);
    swatch.thumbnail(64, 73);
    EXPECT_EQ(swatch.renders, 3);
}

TEST(SwatchItem, ThumbnailRoundTripsAndBadSizesDropIt)
{
    SceneX scene;
    CountingSwatch source(&scene, "m");
    source.thumbnail(20, 12);
    const std::string text = writtenKeywords(source);
    EXPECT_NE(text.find("ThumbnailSize 20 12"), std::string::npos);
    EXPECT_NE(text.find("JPEGBinaryThumbnail"), std::string::npos);
    // The swatch was never placed in a bin, and no position line is written for it.
    EXPECT_EQ(text.find("BinPosition"), std::string::npos);

    CountingSwatch copy(&scene, "n");
    ASSERT_EQ(readKeywords(copy, text), 0) << sceneMessage();
    qvBitmap* read = copy.thumbnail(-1, -1);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(copy.thumbnailDirty());
    // JPEG loses a little, so samples spread over the picture are compared with a tolerance of 2.
    for (int32_t y = 0; y < 12; y += 5)
        for (int32_t x = 0; x < 20; x += 7)
            EXPECT_NEAR(read->pixelAddress(x, y)[1], source.thumbnail(-1, -1)->pixelAddress(x, y)[1], 2);

    // In turn: a width of zero, a width of 4097, a missing height, and five bytes that are no JPEG
    // picture.
    const char* bad[] = {"ThumbnailSize 0 10\n", "ThumbnailSize 4097 1\n", "ThumbnailSize 10\n",
                         "BinPosition 3 4\nThumbnailSize 2 2\nJPEGBinaryThumbnail\n5\nxxxxx"};
    for (const char* b : bad) {
        CountingSwatch s(&scene, "bad");
        // The swatch gets a picture first, so the null below shows that the bad line dropped it.
        s.thumbnail(4, 4);
        readKeywords(s, b);
        EXPECT_EQ(s.thumbnail(-1, -1), nullptr) << b;
        EXPECT_TRUE(s.thumbnailDirty()) << b;
        // The last text has a BinPosition line, but the column stays at -2: the line is accepted
        // and its cell is not used.
        EXPECT_EQ(s.binColumn(), -2) << b;
    }
}

// A material that no object uses survives a purge as long as a swatch of its name occupies a cell.
TEST(SwatchItem, CellKeepsTheMaterialFromThePurge)
{
    SceneX scene;
    new MaterialX(&scene, "Gold");
    SwatchBin bin(SwatchBin::kManyRows);
    CountingSwatch* swatch = add(bin, scene, "Gold");
    ASSERT_NE(swatch->sceneObject(), nullptr);
    scene.purgeUnused(1);
    EXPECT_NE(scene.findMaterial("Gold"), nullptr);
    // The swatch is still in the bin's list; losing the cell alone is enough to give the material
    // up. The swatch then finds no object under its name.
    swatch->setBinPosition(-1, -1);
    scene.purgeUnused(1);
    EXPECT_EQ(scene.findMaterial("Gold"), nullptr);
    EXPECT_EQ(swatch->sceneObject(), nullptr);
}

}  // namespace
