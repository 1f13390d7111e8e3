/*
 * Drives a tiled pixel store that holds a limited number of tiles in memory and keeps the others
 * in a backing file. The tests read and write pixels to force tiles in and out, then compare the
 * results with the store's tile table, its resident list and the raw bytes of the file. Tiles are
 * numbered row by row, and tile t begins at byte t * tileBytes of the file. Small budgets of one
 * or two tiles make the order of accesses decide which tile leaves, so calls must not be
 * reordered.
 */
#include "render/image/paged_image_store.h"

#include "render_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A store of 4-byte elements over 10 x 10 tiles, 3 across and 2 down.
struct SmallStore : ::testing::Test {
    std::string file = renderTestPath("paged_store.bin");

    // The caller owns the result. The budget counts tiles, so with 1 an access to a second tile
    // pushes the first one out.
    PagedImageStore* make(int32_t budget) { return new PagedImageStore(30, 20, 10, 10, 4, budget, file.c_str()); }

    // Reading also pages the tile in, and several tests discard the value because they want only
    // that effect. The coordinates must lie on the grid, since pixelAddress answers null
    // elsewhere.
    static uint32_t readValue(PagedImageStore& s, int32_t x, int32_t y)
    {
        uint32_t v;
        std::memcpy(&v, s.pixelAddress(x, y), 4);
        return v;
    }

    // Overwrites the first element of tile t in the backing file.
    void patchFile(int32_t t, int32_t tileBytes, uint32_t value)
    {
        // Opened without truncation, so the other tiles' bytes stay as they are.
        int fd = ::open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &value, 4, off_t(t) * tileBytes), 4);
        ::close(fd);
    }

    uint32_t fileValue(int32_t t, int32_t tileBytes)
    {
        std::vector<uint8_t> bytes = readBytes(file);
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + size_t(t) * tileBytes, 4);
        return v;
    }
};

}  // namespace

TEST_F(SmallStore, TileGridAndLocate)
{
    // 120 x 70 pixels do not divide evenly by 50, so the grid rounds up to 3 x 2 and the file
    // holds six full tiles.
    PagedImageStore store(120, 70, 50, 50, 3, 4, file.c_str());
    EXPECT_EQ(store.tilesAcross, 3);
    EXPECT_EQ(store.tilesDown, 2);
    EXPECT_EQ(store.tileBytes, 50 * 50 * 3);
    EXPECT_EQ(readBytes(file).size(), size_t(6 * 50 * 50 * 3));

    int32_t tile, offset;
    // Column 119 / 50 = 2 and row 69 / 50 = 1 give tile 1 * 3 + 2 = 5, with 19 left over on both
    // axes.
    ASSERT_TRUE(store.locate(119, 69, &tile, &offset));
    EXPECT_EQ(tile, 5);
    EXPECT_EQ(offset, (19 * 50 + 19) * 3);
    ASSERT_TRUE(store.locate(51, 2, &tile, &offset));
    EXPECT_EQ(tile, 1);
    EXPECT_EQ(offset, (2 * 50 + 1) * 3);
    EXPECT_FALSE(store.locate(-1, 0, &tile, &offset));
    EXPECT_FALSE(store.locate(150, 0, &tile, &offset));
    EXPECT_FALSE(store.locate(0, 100, &tile, &offset));
    EXPECT_EQ(store.pixelAddress(0, 100), nullptr);
}

TEST_F(SmallStore, UntouchedTilesReadZeroAfterEvictions)
{
    std::unique_ptr<PagedImageStore> s(make(1));
    uint32_t v = 0xA1B2C3D4;
    // These three pixels lie in tiles 0, 1 and 5, so each later store evicts a modified tile.
    s->storePixel(0, 0, &v);
    s->storePixel(15, 0, &v);
    s->storePixel(25, 15, &v);
    // Tile 3 was never written; it must read as zero and not show what an evicted tile left in
    // memory.
    EXPECT_EQ(readValue(*s, 5, 15), 0u);
    EXPECT_EQ(readValue(*s, 0, 0), v);
    EXPECT_EQ(readValue(*s, 15, 0), v);
    EXPECT_EQ(readValue(*s, 25, 15), v);
    EXPECT_EQ(readValue(*s, 26, 15), 0u);
    EXPECT_EQ(s->residentList.count, 1);
}

TEST_F(SmallStore, DirtyTilesAreWrittenBackAndCleanOnesNever)
{
    std::unique_ptr<PagedImageStore> s(make(1));
    int32_t bytes = s->tileBytes;
    uint32_t v = 77;
    s->storePixel(0, 0, &v);  // tile 0 dirty
    readValue(*s, 10, 0);     // tile 1 evicts tile 0
    EXPECT_EQ(fileValue(0, bytes), 77u);

    // Tile 0 comes back clean; a changed file copy shows it is never rewritten.
    EXPECT_EQ(readValue(*s, 0, 0), 77u);
    patchFile(0, bytes, 99);
    // Evicts tile 0 again; a write-back here would replace the 99 with 77.
    readValue(*s, 10, 0);
    EXPECT_EQ(fileValue(0, bytes), 99u);
    EXPECT_EQ(readValue(*s, 0, 0), 99u);
}

TEST_F(SmallStore, LeastRecentlyUsedIsEvictedAndTiesGoToTheLowerSlot)
{
    std::unique_ptr<PagedImageStore> s(make(2));
    readValue(*s, 0, 0);   // tile 0, slot 0
    readValue(*s, 10, 0);  // tile 1, slot 1
    readValue(*s, 0, 0);   // tile 0 used last
    readValue(*s, 20, 0);  // tile 2 replaces tile 1
    EXPECT_NE(s->tiles[0].data, nullptr);
    EXPECT_EQ(s->tiles[1].data, nullptr);
    EXPECT_EQ(s->tiles[1].slot, -1);
    EXPECT_EQ(s->tiles[2].slot, 1);

    // Equal stamps force a tie between slot 0 (tile 0) and slot 1 (tile 2).
    s->tiles[0].useStamp = s->tiles[2].useStamp = 5;
    readValue(*s, 0, 10);  // tile 3
    EXPECT_EQ(s->tiles[0].data, nullptr);
    EXPECT_EQ(s->tiles[3].slot, 0);
    EXPECT_EQ(s->residentList[0], 3);
}

TEST_F(SmallStore, RunsCrossTilesAndMoveExactlyTheRectangle)
{
    std::unique_ptr<PagedImageStore> s(make(2));
    // Both corners are inclusive: columns 5 to 16 and rows 4 to 16 make 12 x 13 elements over four
    // tiles, twice the budget. The extra output element reveals a write past the end.
    std::vector<uint32_t> in(12 * 13), out(12 * 13 + 1, 0xEEEEEEEE);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint32_t(i + 1);
    s->writeRun(5, 4, 16, 16, in.data());
    ASSERT_EQ(s->readRun(5, 4, 16, 16, out.data()), 0);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xEEEEEEEEu);
    EXPECT_EQ(readValue(*s, 16, 16), in.back());
    EXPECT_EQ(readValue(*s, 4, 4), 0u);
    EXPECT_EQ(s->readRun(25, 15, 30, 15, out.data()), -1);  // column 30 is off the grid
}

TEST_F(SmallStore, DestroyingRemovesTheBackingFile)
{
    PagedImageStore* s = make(1);
    EXPECT_TRUE(fileExists(file.c_str()));
    delete s;
    EXPECT_FALSE(fileExists(file.c_str()));
}

TEST_F(SmallStore, UseCounterWrapNeverLosesATile)
{
    std::unique_ptr<PagedImageStore> s(make(1));
    s->useCounter = UINT32_MAX - 1;
    uint32_t v = 1234;
    s->storePixel(0, 0, &v);  // stamped with the counter's last value
    s->storePixel(3, 3, &v);  // the counter wraps on this access
    // A plain increment would leave the stamp at 0 here.
    EXPECT_NE(s->tiles[0].useStamp, 0u);
    readValue(*s, 10, 0);  // evicts tile 0 to the file
    EXPECT_EQ(readValue(*s, 0, 0), v);
    EXPECT_EQ(readValue(*s, 3, 3), v);
}
