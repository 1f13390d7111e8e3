#pragma once
// qvBitmap: the toolkit's picture. Either a bitmap resource of the module,
// used in its stored form (header, palette, rows bottom-up), or a 24- or
// 32-bit top-down DIB section made here (pixels blue, green, red, rows padded
// to a multiple of 4 bytes). Also the reader and writer of thumbnails in
// keyword files:
//
//   ThumbnailSize W H          then one of
//   Thumbnail                  H lines of W x 6 lowercase hex digits
//   BinaryThumbnail            H x W x 3 raw bytes right after the line
//   JPEGThumbnail              a line with the digit count, a line of hex
//   JPEGBinaryThumbnail        a line with the byte count, the raw JPEG
//
// Files of the first version carry raw rows of four bytes per pixel
// (ignored, red, green, blue). Pixels are stored and written blue, green, red.
//
// Limits: a raw row must fit 4096 bytes (W x 3 or W x 4 raw bytes, W x 6 or
// W x 8 hex digits); a JPEG text line must fit the stream's line buffer.
// Readers check every size and count from the file against these and the
// bitmap before they touch memory, and answer -1 for anything that does not
// fit or does not decode; writers answer -1 and write nothing for a thumbnail
// that could not be read back.

#include <cstdint>

#include "platform/win/win_types.h"

class PathString;
class SceneStream;
class qvDC;

// For the keyword handlers of classes that keep a thumbnail: after the form's
// keyword (one of the four above) was read, its data into the bitmap that
// was made from "ThumbnailSize"; raw rows have four bytes per pixel while a
// first-version file is read (sceneVersionFlag 1). 0, or -1 for another
// keyword or data that do not read.
class qvBitmap;
int readThumbnailForm(qvBitmap* bitmap, SceneStream* stream, const char* keyword);

class qvBitmap {
public:
    static const int32_t kRowBufferSize = 4096;
    static const int32_t kJpegQuality = 100;

    // Over the bitmap resource of the module with that id.
    explicit qvBitmap(int resourceId);
    // An image file resampled to width x height (24 bits); none for a null path.
    qvBitmap(const char* path, int32_t width, int32_t height);
    qvBitmap(const PathString& path, int32_t width, int32_t height);
    // An empty DIB section; throws the integer -1 when it cannot be made.
    qvBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
    // A copy, centre-cropped in width to the requested size (below 1: the
    // source's size). A resource source is shared by id.
    qvBitmap(const qvBitmap& source, int32_t width, int32_t height);
    // A member copy would free the same section and resource twice.
    qvBitmap(const qvBitmap&) = delete;
    qvBitmap& operator=(const qvBitmap&) = delete;
    virtual ~qvBitmap();

    // DIB: its top-left at (x, y). Resource (information or core header):
    // the DC's client rectangle (the picture's size when that is empty) is
    // filled from the picture with source origin (-x, -y) in bottom-up row
    // order, so its bottom-left lands at (x, client height - y).
    virtual void draw(qvDC& dc, int x, int y);
    // The source rectangle, unscaled, with its top-left at the destination's.
    virtual void drawPart(qvDC& dc, const RECT& source, const RECT& destination);
    // Rows into a bitmap the caller made from "ThumbnailSize"; 0 or -1.
    virtual int readRawThumbnail(SceneStream* stream, bool asBytes, bool fourBytes);
    // A count and the JPEG data, decoded into the bitmap; 0 or -1.
    virtual int readJpegThumbnail(SceneStream* stream, bool asBytes);
    // Callers that pass their four-byte flag along: JPEG data have no such form.
    int readJpegThumbnail(SceneStream* stream, bool asBytes, bool /*fourBytes*/)
    {
        return readJpegThumbnail(stream, asBytes);
    }
    virtual int writeThumbnail(SceneStream* stream, bool asBytes, bool jpeg);
    // Pixel (x, y), y counted from the top row of the stored rows' order
    // (a top-down DIB's row y, a bottom-up resource's row height - 1 - y);
    // null outside the bitmap or without pixels.
    virtual uint8_t* pixelAddress(int32_t x, int32_t y);
    virtual void loadResource(int id, bool convert);
    virtual void loadImageFile(const char* path, int32_t width, int32_t height);
    virtual void clear();
    virtual void freeResource();
    virtual void deleteSection();
    virtual uint8_t* resourceBits();
    virtual int32_t paletteBytes();
    virtual int32_t paletteColours();

    void createSection(int32_t width, int32_t height, int32_t bitsPerPixel);
    int32_t height() const;
    int32_t width() const;
    int32_t bitCount() const;
    // Bytes from one row to the next.
    int32_t rowBytes() const;
    uint8_t* rowAddress(int32_t row) { return pixelAddress(0, row); }
    void flipVertical();
    // Quality JPEG of the bitmap into block (capacity bytes); the size in
    // outSize. 0, or -1 when the JPEG does not fit or cannot be made.
    int compressJpeg(uint8_t* block, int32_t capacity, int32_t* outSize, int quality);
    // Decodes into the bitmap the rows and columns both have; 0, or -1 when
    // the data are not a whole JPEG (the rows decoded so far stay).
    int decompressJpeg(const uint8_t* data, int32_t length);
    // The DIB's header, or the resource's (BITMAPINFOHEADER or
    // BITMAPCOREHEADER by its size field); null without either.
    const BITMAPINFOHEADER* header() const;

    int32_t dibHeight = 0;
    int32_t dibWidth = 0;
    HGLOBAL resource = nullptr;
    int resourceId = 0;
    bool isDib = false;
    HBITMAP section = nullptr;
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER dibHeader{};

private:
    const uint8_t* resourceData() const;
    bool resourceIsCore() const;
    // The stored rows of a resource, or null unless all of them are there.
    uint8_t* completeResourceRows();
    void storePixel(int32_t x, int32_t y, uint8_t blue, uint8_t green, uint8_t red);
    int writeRawRows(SceneStream* stream, bool asBytes);
};
