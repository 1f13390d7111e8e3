#pragma once
// ImageBuffer: the engine's image: width, height, a pixel layout code and the
// pixels, held either in one zero-filled block (rows directly after each
// other) or, beyond a caller-given memory limit, in a PagedImageStore of
// 50 x 50 tiles. Row order is the creator's: the file readers put the bottom
// row of the picture in row 0.
//
// Single-pixel accessors clamp the coordinates into the image and return -1
// when they had to, else 0. Readers return 0 or -1 and leave a failed image
// without pixels (layout NoPixels).

#include <cstddef>
#include <cstdint>

#include "foundation/color.h"
#include "platform/host/host_block.h"

class PagedImageStore;
struct BoxBlurWork;

enum PixelLayout : int32_t {
    RGB8 = 0,        // bytes r, g, b
    RGBA8 = 1,       // bytes r, g, b, a
    ARGB8 = 2,       // bytes a, r, g, b
    ARGB16 = 3,      // 16-bit words a, r, g, b
    Quad32 = 4,      // four 32-bit working sums of the box blur
    DepthPair = 5,   // doubles depth, opacity
    ARGBDouble = 6,  // doubles a, r, g, b
    NoPixels = 7,
};

// Bytes per pixel of a layout code, 0 for codes outside 0 ... 6.
int32_t bytesPerPixelOf(int32_t layout);

// The pixels of one image. The caller picks the operations that fit the
// layout (see the comments); each works on the memory form and on the paged form.
class PixelArray {
public:
    // Owns memory: zero-filled through a HostBlock ("bad allocation" when none).
    PixelArray(int32_t width, int32_t height, int32_t layout);
    // Wraps caller memory; neither owned nor copied.
    PixelArray(int32_t width, int32_t height, int32_t layout, void* memory);
    // Paged form over a new store.
    PixelArray(int32_t width, int32_t height, int32_t layout, PagedImageStore* store);
    ~PixelArray();
    PixelArray(const PixelArray&) = delete;
    PixelArray& operator=(const PixelArray&) = delete;

    int32_t width, height;
    uint8_t* data = nullptr;  // memory form; none when paged
    uint8_t ownsData = 0;
    HostBlock hostBlock;
    PagedImageStore* pagedStore = nullptr;
    int32_t layout;
    int32_t bytesPerPixel;

    // RGBA8, ARGB8: the four bytes as they are.
    int storeClamped(int32_t x, int32_t y, const uint8_t* value);
    int fetchClamped(int32_t x, int32_t y, uint8_t* out);
    // RGB8: three bytes.
    int setPixelRGB8(int32_t x, int32_t y, const uint8_t* value);
    int fetchRGB8(int32_t x, int32_t y, uint8_t* out);
    // Quad32, DepthPair: sixteen bytes.
    int setPixel16(int32_t x, int32_t y, const void* value);
    int fetch16(int32_t x, int32_t y, void* out);

    // Pixel as a colour, by layout: RGB8, RGBA8, ARGB8, ARGB16, and Quad32 or
    // DepthPair (the zero colour).
    int getPixelRGB8(int32_t x, int32_t y, ColorRGBA* out);
    int getPixelRGBA8(int32_t x, int32_t y, ColorRGBA* out);
    int getPixelARGB8(int32_t x, int32_t y, ColorRGBA* out);
    int getPixelARGB16(int32_t x, int32_t y, ColorRGBA* out);
    int getPixel16(int32_t x, int32_t y, ColorRGBA* out);

    // Colour into the pixel, by layout RGBA8, ARGB8, ARGB16, Quad32,
    // DepthPair (16 zero bytes for both) and ARGBDouble.
    int setPixelRGBA8(int32_t x, int32_t y, const ColorRGBA& c);
    int setPixelARGB8(int32_t x, int32_t y, const ColorRGBA& c);
    int setPixelARGB16(int32_t x, int32_t y, const ColorRGBA& c);
    int setPixelLayout4(int32_t x, int32_t y, const ColorRGBA& c);
    int setPixelLayout5(int32_t x, int32_t y, const ColorRGBA& c);
    int setPixelARGBDouble(int32_t x, int32_t y, const ColorRGBA& c);

    // Any layout: read (layouts 4 ... 6 read as the zero colour) and write.
    int getColor(int32_t x, int32_t y, ColorRGBA* out);
    int setColor(int32_t x, int32_t y, const ColorRGBA& c);

    // Exactly width pixels of one row; -1 for a row outside the image or a
    // failed paged read.
    int readRow(int32_t row, void* buffer);
    int writeRow(int32_t row, const void* buffer);
    // Swaps rows top to bottom in place (any layout).
    void flipRows();

    // Address of a pixel in the memory form (no clamping).
    uint8_t* address(int32_t x, int32_t y) const
    {
        return data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerPixel);
    }

private:
    int clamp(int32_t* x, int32_t* y) const;
    int readPixel(int32_t x, int32_t y, void* out);
    int writePixel(int32_t x, int32_t y, const void* value);
    template <typename Channel>
    int readColor(int32_t x, int32_t y, ColorRGBA* out, void (ColorRGBA::*convert)(const Channel*));
    template <typename Channel, int N>
    int writeColor(int32_t x, int32_t y, const ColorRGBA& c, void (ColorRGBA::*convert)(Channel*) const);
};

class ImageBuffer {
public:
    // An image without pixels (layout NoPixels).
    ImageBuffer() = default;
    // memoryLimit 0: no limit. Throws "bad allocation" (see allocatePixels).
    ImageBuffer(int32_t width, int32_t height, PixelLayout layout, void* initialMemory = nullptr,
                int64_t memoryLimit = 0);
    // 3 x 8 gives RGB8, 4 x 8 RGBA8, 1 x 32 DepthPair; others throw eBaseError 101.
    ImageBuffer(int32_t width, int32_t height, int32_t channels, int32_t bits, const char* name = nullptr,
                int64_t memoryLimit = 0, bool withValuePlane = false);
    // Loads a file by its extension; a failed load leaves layout NoPixels.
    explicit ImageBuffer(const char* path);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    PixelArray* pixels = nullptr;
    int32_t width = 0, height = 0;
    char path[260] = "";
    int32_t layout = NoPixels;
    char name[260] = "";
    double* valuePlane = nullptr;  // width x height doubles for the render driver

    void releasePixels();
    // Replaces the pixels with a new array. Throws "bad allocation" for a
    // layout outside 0 ... 6, bad sizes, a limit below 1,024,000 bytes that the
    // image does not fit in, or when memory or the backing file cannot be had.
    void allocatePixels(int32_t width, int32_t height, int32_t layout, void* initialMemory = nullptr,
                        int64_t memoryLimit = 0);

    // 0 SGI, 3 TIFF, 4 Targa, 5 JPEG, 7 shadow, 8 other or none.
    static int imageKindForPath(const char* path);

    void premultiplyAlpha();
    // Area-weighted resampling into the target's size and layout; -1 when
    // either image has no pixels.
    int resampleInto(ImageBuffer* target);
    // This premultiplied RGBA8 image over an RGB8 or RGBA8 background of the same size.
    int compositeOver(const ImageBuffer* background);
    int flipVertical();

    // Readers: 0, or -1 with the image left without pixels. Sizes from file
    // headers are checked before anything is allocated; no file may claim
    // more than this many pixels.
    static constexpr int64_t kMaxFilePixels = int64_t(1) << 28;
    int readSGI(const char* path);
    int readTarga(const char* path);
    int readJPEG(const char* path);

    // Blur filters (image_blur.cpp).
    // Three box passes of radius amount x 2/3 on an RGBA8 image; channel flags
    // 1 red, 2 green, 4 blue, 8 alpha. -1 for other layouts.
    int boxBlur(float amount, int channelFlags);
    // One pass of pass radius r, with the working memory boxBlur keeps.
    int boxBlurPass(float radius, int channelFlags, BoxBlurWork& work);
    // Gaussian-like n x n convolution of an RGB8 or RGBA8 image; -1 for other layouts.
    int gaussianBlur(double radius, int64_t memoryLimit);

private:
    // What a reader leaves until it succeeds: no pixels, layout 7, size 0 x 0.
    void clearForLoad();
};
