#pragma once
// PagedImageStore: the pixels of one large image in square tiles, at most a
// budget of them in memory and the rest in a temporary backing file.
// Replacement is least-recently-used by use stamps; clean tiles are never
// written back. The store moves fixed-size elements and knows no pixel format.
// Callers pass coordinates already clamped into the image.

#include <cstdint>

#include "foundation/grow_array.h"

class PagedImageStore {
public:
    struct Tile {
        uint8_t* data;      // tile bytes, or none when not resident
        int32_t slot;       // resident slot, -1 when not resident
        int32_t dirty;      // stored into since it became resident
        uint32_t useStamp;  // 0: never resident, all zeros, nothing in the file
    };

    // Creates the backing file (throws "bad allocation" when it cannot be
    // created or sized, or when the tile grid is too large to address).
    PagedImageStore(int32_t imageWidth, int32_t imageHeight, int32_t tileWidth, int32_t tileHeight,
                    int32_t elementSize, int32_t residentBudget, const char* backingFileName);
    ~PagedImageStore();
    PagedImageStore(const PagedImageStore&) = delete;
    PagedImageStore& operator=(const PagedImageStore&) = delete;

    // Tile index and byte offset within the tile; false outside the tile grid.
    bool locate(int32_t x, int32_t y, int32_t* tileIndex, int32_t* offset) const;
    // The tile made resident, or none when the backing file failed.
    Tile* residentTile(int32_t tileIndex);
    // Valid only until the next access to the store.
    uint8_t* pixelAddress(int32_t x, int32_t y);
    void storePixel(int32_t x, int32_t y, const void* value);
    // Rectangle with inclusive bounds, row by row, into a packed buffer.
    int readRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* destination);
    void writeRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const void* source);

    char backingFileName[260];
    int backingFile = -1;  // file descriptor
    uint32_t useCounter = 0;
    GrowArray<Tile> tiles;
    int32_t residentBudget = 0;
    GrowArray<int32_t> residentList;
    int32_t tileWidth, tileHeight;
    int32_t tilesAcross, tilesDown;
    int32_t elementSize;
    int32_t tileBytes;

private:
    // Visits a rectangle row by row in pieces that each lie in one tile:
    // visit(tile or none, byte offset in the tile, bytes of the piece), which
    // answers false to stop the walk. False when a visit stopped it.
    template <typename Visit>
    bool forEachTilePiece(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit);
    uint32_t nextStamp();
    void closeAndRemoveFile();
};
