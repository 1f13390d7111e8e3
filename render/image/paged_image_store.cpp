/*
 * Pixel requests become tile accesses here: locate turns a coordinate into a tile index and byte
 * offset, and residentTile brings that tile into memory, taking over the buffer of the stalest
 * tile once the budget is used up. Run copies go through forEachTilePiece, which makes the same
 * two calls for each piece of a row. The tile table and residentList refer to each other
 * (tile.slot and residentList[slot]) and have to change together. A stamp of 0 selects zero
 * filling instead of a file read, and the dirty flag decides whether eviction writes the tile out.
 */
#include "render/image/paged_image_store.h"

#include "foundation/allocate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

namespace {

// Moves count bytes at offset with pread or pwrite, resuming short transfers.
template <typename Buffer, typename Transfer>
bool transferFully(int fd, Buffer* buffer, size_t count, off_t offset, Transfer transfer)
{
    // The byte pointer keeps the constness of Buffer, so one loop serves both pread and pwrite.
    auto* p = reinterpret_cast<std::conditional_t<std::is_const_v<Buffer>, const uint8_t, uint8_t>*>(buffer);
    while (count > 0) {
        ssize_t n = transfer(fd, p, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too: at the end of the file pread would return it again
        // and again, and the loop would not finish.
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool readFully(int fd, void* buffer, size_t count, off_t offset)
{
    return transferFully(fd, buffer, count, offset, ::pread);
}

bool writeFully(int fd, const void* buffer, size_t count, off_t offset)
{
    return transferFully(fd, buffer, count, offset, ::pwrite);
}

}  // namespace

uint32_t PagedImageStore::nextStamp()
{
    // Stamp 0 marks a tile that was never resident, so the counter must not
    // hand it out when it wraps. The resident tiles restart level below the
    // new stamps, so that the least recently used order holds again.
    if (++useCounter == 0) {
        for (int32_t s = 0; s < residentList.count; ++s)
            tiles[residentList[s]].useStamp = 1;
        useCounter = 2;
    }
    return useCounter;
}

PagedImageStore::PagedImageStore(int32_t imageWidth, int32_t imageHeight, int32_t tileW, int32_t tileH,
                                 int32_t elemSize, int32_t budget, const char* fileName)
    : tiles(0, 10), residentList(0, 10), tileWidth(tileW), tileHeight(tileH), tilesAcross(0), tilesDown(0),
      elementSize(elemSize), tileBytes(0)
{
    std::snprintf(backingFileName, sizeof backingFileName, "%s", fileName ? fileName : "");
    if (imageWidth < 0 || imageHeight < 0 || tileW <= 0 || tileH <= 0 || elemSize <= 0)
        throwBadAllocation();
    int64_t bytes = int64_t(tileW) * tileH * elemSize;
    // Rounded up so that a partly filled last column still gets a tile: 1000 pixels in tiles of
    // 256 give (1000 + 255) / 256 = 4. A width or height of 0 gives an empty grid.
    int64_t across = (int64_t(imageWidth) + tileW - 1) / tileW;
    int64_t down = (int64_t(imageHeight) + tileH - 1) / tileH;
    if (bytes > INT32_MAX || across * down > INT32_MAX / 2)
        throwBadAllocation();
    tileBytes = int32_t(bytes);
    tilesAcross = int32_t(across);
    tilesDown = int32_t(down);

    int32_t tileCount = tilesAcross * tilesDown;
    tiles.setCount(tileCount);
    for (Tile& t : tiles)
        t = Tile{nullptr, -1, 0, 0};

    // A file of zeros for every tile; ftruncate gives the zeros without writing them.
    backingFile = ::open(backingFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (backingFile < 0 || ::ftruncate(backingFile, off_t(tileCount) * tileBytes) != 0) {
        // The destructor does not run when the constructor throws, so the file has to be closed
        // and unlinked here.
        closeAndRemoveFile();
        throwBadAllocation();
    }
    // At least one slot, because the eviction in residentTile starts from slot 0.
    residentBudget = budget < 1 ? 1 : budget;
    useCounter = 0;
}

PagedImageStore::~PagedImageStore()
{
    // Dirty tiles are dropped unwritten, as the backing file goes away with the store.
    for (Tile& t : tiles)
        if (t.data)
            freeBlock(t.data);
    closeAndRemoveFile();
}

void PagedImageStore::closeAndRemoveFile()
{
    if (backingFile >= 0)
        ::close(backingFile);
    backingFile = -1;
    if (backingFileName[0])
        ::unlink(backingFileName);
}

bool PagedImageStore::locate(int32_t x, int32_t y, int32_t* tileIndex, int32_t* offset) const
{
    // Tested before dividing, since -1 / 256 truncates to 0 and would pass for column 0.
    if (x < 0 || y < 0)
        return false;
    int32_t column = x / tileWidth;
    int32_t row = y / tileHeight;
    // The bound is the tile grid, not the image: a 1000-pixel width in tiles of 256 accepts x up
    // to 1023.
    if (column >= tilesAcross || row >= tilesDown)
        return false;
    *tileIndex = row * tilesAcross + column;
    *offset = ((y % tileHeight) * tileWidth + (x % tileWidth)) * elementSize;
    return true;
}

PagedImageStore::Tile* PagedImageStore::residentTile(int32_t t)
{
    if (t < 0 || t >= tiles.count)
        return nullptr;
    Tile& tile = tiles[t];
    if (tile.data) {
        tile.useStamp = nextStamp();
        return &tile;
    }

    int32_t slot;
    if (residentList.count < residentBudget) {
        // If the append throws, the tile must not keep a buffer that residentList does not know
        // of, so the buffer is freed before the exception goes on.
        try {
            tile.data = static_cast<uint8_t*>(allocateOrThrow(size_t(tileBytes)));
            residentList.append(t);
        } catch (...) {
            if (tile.data)
                freeBlock(tile.data);
            tile.data = nullptr;
            closeAndRemoveFile();
            throw;
        }
        slot = residentList.count - 1;
    } else {
        // A linear search for the smallest stamp; among equal stamps the lowest slot is taken.
        slot = 0;
        for (int32_t s = 1; s < residentList.count; ++s)
            if (tiles[residentList[s]].useStamp < tiles[residentList[slot]].useStamp)
                slot = s;
        int32_t victimIndex = residentList[slot];
        Tile& victim = tiles[victimIndex];
        // The write comes before any table changes, so after a failure the victim is still
        // resident and dirty, and its pixels are not lost.
        if (victim.dirty &&
            !writeFully(backingFile, victim.data, size_t(tileBytes), off_t(victimIndex) * tileBytes))
            return nullptr;
        residentList[slot] = t;
        // The buffer changes hands without a new allocation, so it still holds the victim's pixels
        // until it is filled below.
        tile.data = victim.data;
        victim.data = nullptr;
        victim.slot = -1;
        victim.dirty = 0;  // its stamp stays: it is read back from the file later
    }
    tile.slot = slot;
    tile.dirty = 0;

    if (tile.useStamp == 0) {
        std::memset(tile.data, 0, size_t(tileBytes));
    } else if (!readFully(backingFile, tile.data, size_t(tileBytes), off_t(t) * tileBytes)) {
        // Give the slot up so that the tables stay consistent; the tile stays
        // in the file and a later access tries again.
        freeBlock(tile.data);
        tile.data = nullptr;
        tile.slot = -1;
        // The last entry moves into the freed slot to keep the list dense, and that tile's own
        // slot number has to follow. With the count one lower, the next miss allocates a buffer
        // again.
        int32_t last = residentList.count - 1;
        if (slot != last) {
            residentList[slot] = residentList[last];
            tiles[residentList[slot]].slot = slot;
        }
        residentList.count = last;
        return nullptr;
    }
    tile.useStamp = nextStamp();
    return &tile;
}

uint8_t* PagedImageStore::pixelAddress(int32_t x, int32_t y)
{
    int32_t index, offset;
    if (!locate(x, y, &index, &offset))
        return nullptr;
    // Nothing is marked dirty here, so a change made through the returned pointer would not
    // survive eviction by itself; storePixel and writeRun set the flag.
    Tile* tile = residentTile(index);
    return tile ? tile->data + offset : nullptr;
}

void PagedImageStore::storePixel(int32_t x, int32_t y, const void* value)
{
    int32_t index, offset;
    if (!locate(x, y, &index, &offset))
        return;
    Tile* tile = residentTile(index);
    if (!tile)
        return;
    tile->dirty = 1;
    std::memcpy(tile->data + offset, value, size_t(elementSize));
}

template <typename Visit>
bool PagedImageStore::forEachTilePiece(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit)
{
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1;) {
            // Pieces end at tile borders or at x1: with tiles 256 wide, x from 250 to 600 splits
            // into 6, 256 and 89 pixels.
            int32_t inTile = tileWidth - x % tileWidth;
            int32_t n = x1 - x + 1 < inTile ? x1 - x + 1 : inTile;
            int32_t index, offset;
            Tile* tile = locate(x, y, &index, &offset) ? residentTile(index) : nullptr;
            if (!visit(tile, offset, size_t(n) * size_t(elementSize)))
                return false;
            x += n;
        }
    }
    return true;
}

// Returns 0 when the whole rectangle was copied. On -1 the destination holds the pieces read
// before the failing one.
int PagedImageStore::readRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* destination)
{
    auto* out = static_cast<uint8_t*>(destination);
    bool complete = forEachTilePiece(x0, y0, x1, y1, [&out](Tile* tile, int32_t offset, size_t bytes) {
        if (!tile)
            return false;
        std::memcpy(out, tile->data + offset, bytes);
        out += bytes;
        return true;
    });
    return complete ? 0 : -1;
}

void PagedImageStore::writeRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const void* source)
{
    // A piece whose tile cannot be had is skipped; the rest still lands.
    auto* in = static_cast<const uint8_t*>(source);
    // The source pointer advances for skipped pieces as well, otherwise later pieces would receive
    // the wrong pixels.
    forEachTilePiece(x0, y0, x1, y1, [&in](Tile* tile, int32_t offset, size_t bytes) {
        if (tile) {
            tile->dirty = 1;
            std::memcpy(tile->data + offset, in, bytes);
        }
        in += bytes;
        return true;
    });
}
