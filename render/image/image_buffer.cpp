/*
 * Stores a raster image as one array of fixed-size pixels, held in zeroed memory, in memory the
 * caller lends, or in a tiled store backed by a temporary file, and runs whole-image operations on
 * it. ImageBuffer picks the storage in allocatePixels from a memory limit and owns the resulting
 * PixelArray. PixelArray hides the choice: single pixels go through readPixel and writePixel,
 * which pull coordinates to the nearest edge, and rows go through readRow and writeRow, which
 * refuse a bad row. The layout code fixes the pixel size and which colour conversion applies.
 * Flipping, premultiplying, resampling and compositing build on these calls, so they work with
 * either kind of storage.
 */
#include "render/image/image_buffer.h"

#include "foundation/allocate.h"
#include "foundation/engine_errors.h"
#include "render/image/paged_image_store.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The limit must be at least this large before a paged image is allowed; what exceeds it is
// divided into tiles.
constexpr int64_t kPagedReserve = 1024000;  // bytes of a memory limit held back from the tiles
constexpr int32_t kTileSide = 50;

// Null text becomes an empty string. The destination must have room for 260 bytes, and longer text
// is cut to 259 characters plus the terminator.
void copyPath(char* out, const char* text)
{
    std::snprintf(out, 260, "%s", text ? text : "");
}

// A fresh temporary file name; the file is created empty and the store reopens it.
void makeTemporaryName(char* out, size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        folder = "/tmp";
    std::snprintf(out, size, "%s/lumo-image-XXXXXX", folder);
    // mkstemp replaces the six X characters in place, so out holds the final name afterwards. The
    // descriptor is closed because the caller needs just the name.
    int fd = ::mkstemp(out);
    if (fd < 0)
        throwBadAllocation();
    ::close(fd);
}

}  // namespace

// Gives 0 for a code outside 0 to 6, which allocatePixels uses to reject an unknown layout before
// allocating anything.
int32_t bytesPerPixelOf(int32_t layout)
{
    static const int32_t sizes[] = {3, 4, 4, 8, 16, 16, 32};
    return layout >= 0 && layout <= 6 ? sizes[layout] : 0;
}

// ---- PixelArray ----

PixelArray::PixelArray(int32_t w, int32_t h, int32_t code)
    : width(w), height(h), layout(code), bytesPerPixel(bytesPerPixelOf(code))
{
    data = static_cast<uint8_t*>(hostBlock.allocateZeroed(size_t(w) * size_t(h), size_t(bytesPerPixel)));
    if (!data)
        throwBadAllocation();
    ownsData = 1;
}

// Borrows the caller's memory: the destructor drops the pointer without freeing it, so the block
// must outlive this array and hold width x height x bytesPerPixel bytes.
PixelArray::PixelArray(int32_t w, int32_t h, int32_t code, void* memory)
    : width(w), height(h), data(static_cast<uint8_t*>(memory)), layout(code), bytesPerPixel(bytesPerPixelOf(code))
{
}

// Takes ownership of the store, which the destructor deletes. Here data is not set, so pixel
// access has to test pagedStore before using address().
PixelArray::PixelArray(int32_t w, int32_t h, int32_t code, PagedImageStore* store)
    : width(w), height(h), ownsData(1), pagedStore(store), layout(code), bytesPerPixel(bytesPerPixelOf(code))
{
}

PixelArray::~PixelArray()
{
    data = nullptr;
    delete pagedStore;
    hostBlock.release();
}

// Moves a coordinate outside the image to the nearest edge and returns -1 if either one moved.
// With width 10, x = 12 becomes 9 and x = -3 becomes 0. An empty axis gives 0, which is still not
// a valid index, so callers must test for a zero size themselves.
int PixelArray::clamp(int32_t* x, int32_t* y) const
{
    int result = 0;
    if (*x < 0 || *x >= width) {
        *x = *x < 0 || width == 0 ? 0 : width - 1;
        result = -1;
    }
    if (*y < 0 || *y >= height) {
        *y = *y < 0 || height == 0 ? 0 : height - 1;
        result = -1;
    }
    return result;
}

// Fills out with bytesPerPixel bytes on every path. A return of -1 can still come with a real
// pixel, the edge one, when the coordinates were clamped; an empty image or a tile address that
// comes back null gives zeros.
int PixelArray::readPixel(int32_t x, int32_t y, void* out)
{
    int result = clamp(&x, &y);
    if (width == 0 || height == 0) {
        std::memset(out, 0, size_t(bytesPerPixel));
        return -1;
    }
    if (pagedStore) {
        const uint8_t* p = pagedStore->pixelAddress(x, y);
        if (!p) {
            std::memset(out, 0, size_t(bytesPerPixel));
            return -1;
        }
        std::memcpy(out, p, size_t(bytesPerPixel));
    } else {
        std::memcpy(out, address(x, y), size_t(bytesPerPixel));
    }
    return result;
}

// Coordinates outside the image still write, to the nearest edge pixel, and -1 reports that they
// were moved. Only an empty image is left untouched.
int PixelArray::writePixel(int32_t x, int32_t y, const void* value)
{
    int result = clamp(&x, &y);
    if (width == 0 || height == 0)
        return -1;
    if (pagedStore)
        pagedStore->storePixel(x, y, value);
    else
        std::memcpy(address(x, y), value, size_t(bytesPerPixel));
    return result;
}

// These six share the two generic accessors whatever their names say: the byte count comes from
// the array's own layout, so the caller's buffer must hold bytesPerPixel bytes.
int PixelArray::storeClamped(int32_t x, int32_t y, const uint8_t* value) { return writePixel(x, y, value); }
int PixelArray::fetchClamped(int32_t x, int32_t y, uint8_t* out) { return readPixel(x, y, out); }
int PixelArray::setPixelRGB8(int32_t x, int32_t y, const uint8_t* value) { return writePixel(x, y, value); }
int PixelArray::fetchRGB8(int32_t x, int32_t y, uint8_t* out) { return readPixel(x, y, out); }
int PixelArray::setPixel16(int32_t x, int32_t y, const void* value) { return writePixel(x, y, value); }
int PixelArray::fetch16(int32_t x, int32_t y, void* out) { return readPixel(x, y, out); }

// A pixel of channels of type Channel, read or written through one of the
// colour conversions.
template <typename Channel>
int PixelArray::readColor(int32_t x, int32_t y, ColorRGBA* out, void (ColorRGBA::*convert)(const Channel*))
{
    Channel p[32 / sizeof(Channel)];  // room for the widest layout's pixel, should a caller pick the wrong one
    int result = readPixel(x, y, p);
    (out->*convert)(p);
    return result;
}

// N channels of this type must cover at least bytesPerPixel bytes, since writePixel copies that
// many from p. setColor keeps to this by choosing the conversion from the layout.
template <typename Channel, int N>
int PixelArray::writeColor(int32_t x, int32_t y, const ColorRGBA& c, void (ColorRGBA::*convert)(Channel*) const)
{
    Channel p[N];
    (c.*convert)(p);
    return writePixel(x, y, p);
}

int PixelArray::getPixelRGB8(int32_t x, int32_t y, ColorRGBA* out)
{
    return readColor(x, y, out, &ColorRGBA::setFromRGB8);
}

int PixelArray::getPixelRGBA8(int32_t x, int32_t y, ColorRGBA* out)
{
    return readColor(x, y, out, &ColorRGBA::setFromRGBA8);
}

int PixelArray::getPixelARGB8(int32_t x, int32_t y, ColorRGBA* out)
{
    return readColor(x, y, out, &ColorRGBA::setFromARGB8);
}

int PixelArray::getPixelARGB16(int32_t x, int32_t y, ColorRGBA* out)
{
    return readColor(x, y, out, &ColorRGBA::setFromARGB16);
}

// Reads no pixel: the colour is zero and the result tells only whether the coordinates were
// inside. getColor falls back to it for layouts without a colour reader.
int PixelArray::getPixel16(int32_t x, int32_t y, ColorRGBA* out)
{
    *out = ColorRGBA::zero();
    return clamp(&x, &y);
}

int PixelArray::setPixelRGBA8(int32_t x, int32_t y, const ColorRGBA& c)
{
    // A pixel inside an image in memory takes its bytes in place: a render
    // writes every pixel of its frame this way.
    if (data && !pagedStore && bytesPerPixel == 4 && x >= 0 && y >= 0 && x < width && y < height) {
        c.toRGBA8(address(x, y));
        return 0;
    }
    // Coordinates outside the image and paged storage come this way, where writePixel does the
    // clamping and picks the store.
    return writeColor<uint8_t, 4>(x, y, c, &ColorRGBA::toRGBA8);
}

int PixelArray::setPixelARGB8(int32_t x, int32_t y, const ColorRGBA& c)
{
    return writeColor<uint8_t, 4>(x, y, c, &ColorRGBA::toARGB8);
}

int PixelArray::setPixelARGB16(int32_t x, int32_t y, const ColorRGBA& c)
{
    return writeColor<uint16_t, 4>(x, y, c, &ColorRGBA::toARGB16);
}

// Quad32 and DepthPair hold no colour: both take 16 zero bytes.
int PixelArray::setPixelLayout4(int32_t x, int32_t y, const ColorRGBA&)
{
    const uint8_t zeros[16] = {};
    return writePixel(x, y, zeros);
}

int PixelArray::setPixelLayout5(int32_t x, int32_t y, const ColorRGBA& c) { return setPixelLayout4(x, y, c); }

int PixelArray::setPixelARGBDouble(int32_t x, int32_t y, const ColorRGBA& c)
{
    return writeColor<double, 4>(x, y, c, &ColorRGBA::toARGBDouble);
}

int PixelArray::getColor(int32_t x, int32_t y, ColorRGBA* out)
{
    switch (layout) {
    case RGB8: return getPixelRGB8(x, y, out);
    case RGBA8: return getPixelRGBA8(x, y, out);
    case ARGB8: return getPixelARGB8(x, y, out);
    case ARGB16: return getPixelARGB16(x, y, out);
    default: return getPixel16(x, y, out);
    }
}

int PixelArray::setColor(int32_t x, int32_t y, const ColorRGBA& c)
{
    switch (layout) {
    case RGB8: return writeColor<uint8_t, 3>(x, y, c, &ColorRGBA::toRGB8);
    case RGBA8: return setPixelRGBA8(x, y, c);
    case ARGB8: return setPixelARGB8(x, y, c);
    case ARGB16: return setPixelARGB16(x, y, c);
    case Quad32: return setPixelLayout4(x, y, c);
    case DepthPair: return setPixelLayout5(x, y, c);
    default: return setPixelARGBDouble(x, y, c);
    }
}

// The buffer must hold a full row of width x bytesPerPixel bytes. Unlike pixel access, a row
// outside the image is refused and not clamped.
int PixelArray::readRow(int32_t row, void* buffer)
{
    if (row < 0 || row >= height)
        return -1;
    // The run's end column is inclusive, so an empty row would ask for column -1; it is answered
    // here instead.
    if (pagedStore)
        return width == 0 ? 0 : pagedStore->readRun(0, row, width - 1, row, buffer);
    std::memcpy(buffer, address(0, row), size_t(width) * size_t(bytesPerPixel));
    return 0;
}

int PixelArray::writeRow(int32_t row, const void* buffer)
{
    if (row < 0 || row >= height)
        return -1;
    if (pagedStore) {
        if (width > 0)
            pagedStore->writeRun(0, row, width - 1, row, buffer);
    } else {
        std::memcpy(address(0, row), buffer, size_t(width) * size_t(bytesPerPixel));
    }
    return 0;
}

// Swaps rows from both ends towards the middle through a two-row buffer, so it needs no direct
// address into the pixels. With height 5, rows 0 and 4 then 1 and 3 change places, and row 2
// stays.
void PixelArray::flipRows()
{
    size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    auto* rows = static_cast<uint8_t*>(allocateOrThrow(rowBytes * 2));
    for (int32_t j = 0, i = height - 1; j < i; ++j, --i) {
        readRow(j, rows);
        readRow(i, rows + rowBytes);
        writeRow(j, rows + rowBytes);
        writeRow(i, rows);
    }
    freeBlock(rows);
}

// ---- ImageBuffer ----

ImageBuffer::ImageBuffer(int32_t w, int32_t h, PixelLayout code, void* initialMemory, int64_t memoryLimit)
{
    allocatePixels(w, h, code, initialMemory, memoryLimit);
}

ImageBuffer::ImageBuffer(int32_t w, int32_t h, int32_t channels, int32_t bits, const char* imageName,
                         int64_t memoryLimit, bool withValuePlane)
{
    int32_t code;
    if (channels == 3 && bits == 8)
        code = RGB8;
    else if (channels == 4 && bits == 8)
        code = RGBA8;
    else if (channels == 1 && bits == 32)
        code = DepthPair;
    else
        throw eBaseError(101);
    // Allocation clears name but not path, so path can be set first.
    copyPath(path, imageName);
    allocatePixels(w, h, code, nullptr, memoryLimit);
    if (withValuePlane) {
        size_t cells = size_t(w) * size_t(h);
        // At least one cell is requested because calloc may return null for a zero count. The
        // destructor pairs this with free.
        valuePlane = static_cast<double*>(std::calloc(cells > 0 ? cells : 1, sizeof(double)));
    }
}

ImageBuffer::ImageBuffer(const char* filePath)
{
    copyPath(path, filePath);
    // Kinds without a case here load nothing. The name is copied after the reader has run, since
    // allocatePixels empties it.
    switch (imageKindForPath(filePath)) {
    case 0:
        if (readSGI(filePath) == 0)
            copyPath(name, filePath);
        break;
    case 4:
        readTarga(filePath);
        copyPath(name, filePath);
        break;
    case 5:
        readJPEG(filePath);
        copyPath(name, filePath);
        break;
    default:
        break;
    }
}

ImageBuffer::~ImageBuffer()
{
    releasePixels();
    std::free(valuePlane);
}

void ImageBuffer::releasePixels()
{
    delete pixels;
    pixels = nullptr;
}

void ImageBuffer::clearForLoad()
{
    releasePixels();
    layout = NoPixels;
    width = 0;
    height = 0;
}

void ImageBuffer::allocatePixels(int32_t w, int32_t h, int32_t code, void* initialMemory, int64_t memoryLimit)
{
    int32_t bpp = bytesPerPixelOf(code);
    if (bpp == 0 || w < 0 || h < 0)
        throwBadAllocation();
    int64_t total = int64_t(w) * int64_t(h) * bpp;

    // Build the new array completely before the old one goes.
    PixelArray* fresh;
    // A limit of zero or less means no limit. An image exactly as large as the limit is already
    // paged.
    if (memoryLimit <= 0 || memoryLimit > total) {
        fresh = initialMemory ? new PixelArray(w, h, code, initialMemory) : new PixelArray(w, h, code);
    } else {
        if (memoryLimit < kPagedReserve)
            throwBadAllocation();
        // Number of whole tiles the rest of the limit can hold. With 4-byte pixels a tile takes 50
        // x 50 x 4 = 10000 bytes, so a limit of 2024000 leaves 1000000 bytes, or 100 tiles. A
        // remainder smaller than one tile still gets one.
        int64_t budget = (memoryLimit - kPagedReserve) / (int64_t(kTileSide) * kTileSide * bpp);
        if (budget < 1)
            budget = 1;
        if (budget > INT32_MAX)
            budget = INT32_MAX;
        char fileName[260];
        makeTemporaryName(fileName, sizeof fileName);
        PagedImageStore* store;
        try {
            store = new PagedImageStore(w, h, kTileSide, kTileSide, bpp, int32_t(budget), fileName);
        } catch (...) {
            ::unlink(fileName);
            throw;
        }
        fresh = new PixelArray(w, h, code, store);
    }
    // Nothing above has touched the old pixels, so a throw up to this point leaves the image as it
    // was.
    releasePixels();
    pixels = fresh;
    width = w;
    height = h;
    layout = code;
    name[0] = 0;
}

// Matches the text from the last dot onwards, ignoring case, so "a.b.TGA" gives 4. A path without
// a dot matches nothing and gives 8, as does an empty or null one.
int ImageBuffer::imageKindForPath(const char* filePath)
{
    if (!filePath || !*filePath)
        return 8;
    const char* dot = std::strrchr(filePath, '.');
    const char* ext = dot ? dot : filePath;
    size_t length = std::strlen(ext);
    // Fifteen characters plus the terminator, which the loop below copies too, just fill lower.
    if (length > 15)
        return 8;
    char lower[16];
    for (size_t i = 0; i <= length; ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(ext[i])));
    static const struct {
        const char* ext;
        int kind;
    } kinds[] = {{".rgba", 0}, {".rgb", 0},   {".sgi", 0},  {".tif", 3}, {".tiff", 3},
                 {".tga", 4},  {".targa", 4}, {".jpg", 5},  {".jpeg", 5}, {".shd", 7}};
    for (const auto& k : kinds)
        if (std::strcmp(lower, k.ext) == 0)
            return k.kind;
    return 8;
}

void ImageBuffer::premultiplyAlpha()
{
    if (layout != RGBA8 || !pixels)
        return;
    size_t rowBytes = size_t(width) * 4;
    auto* row = static_cast<uint8_t*>(allocateOrThrow(rowBytes + 1));
    for (int32_t y = 0; y < height; ++y) {
        if (pixels->readRow(y, row) != 0)
            continue;
        // Scales each colour by alpha / 255 and drops the fraction: 200 with alpha 128 becomes
        // 100. Alpha itself stays unchanged. Running this twice would darken the image twice.
        for (uint8_t* p = row; p < row + rowBytes; p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(double(p[3]) * p[c] * 0.00392156862745098);
        pixels->writeRow(y, row);
    }
    freeBlock(row);
}

// Spreads each source pixel over the target cells it covers, weighted by the overlapping area, so
// one pass handles both shrinking and enlarging. The weights reaching a target cell add up to
// about 1, so no division follows.
int ImageBuffer::resampleInto(ImageBuffer* target)
{
    if (!target || !pixels || !target->pixels)
        return -1;
    int32_t tw = target->width, th = target->height;
    size_t cells = size_t(tw) * size_t(th);
    if (cells == 0 || width == 0 || height == 0)
        return 0;
    auto* sums = static_cast<ColorRGBA*>(allocateOrThrow(cells * sizeof(ColorRGBA)));
    std::memset(static_cast<void*>(sums), 0, cells * sizeof(ColorRGBA));

    double sw = width, sh = height;
    for (int32_t y = 0; y < height; ++y) {
        double top = double(y) * th / sh, bottom = double(y + 1) * th / sh;
        int32_t k0 = int32_t(top) > 0 ? int32_t(top) : 0;
        int32_t k1 = int32_t(bottom) < th - 1 ? int32_t(bottom) : th - 1;
        for (int32_t x = 0; x < width; ++x) {
            ColorRGBA c;
            pixels->getColor(x, y, &c);
            // The pixel's span in target columns. Going from 3 columns to 2, pixel 1 spans 0.667
            // to 1.333 and gives a weight of 0.333 to each of columns 0 and 1; pixel 0 gives
            // column 0 the other 0.667.
            double left = double(x) * tw / sw, right = double(x + 1) * tw / sw;
            int32_t l0 = int32_t(left) > 0 ? int32_t(left) : 0;
            // A span that ends exactly on a cell border also includes the next cell, but with
            // weight 0. The cap keeps the last pixel from reaching past the target's edge.
            int32_t l1 = int32_t(right) < tw - 1 ? int32_t(right) : tw - 1;
            for (int32_t k = k0; k <= k1; ++k) {
                double wy = top > k ? 1.0 - (top - k) : 1.0;
                if (bottom < k + 1)
                    wy -= k + 1 - bottom;
                for (int32_t l = l0; l <= l1; ++l) {
                    double wx = left > l ? 1.0 - (left - l) : 1.0;
                    if (right < l + 1)
                        wx -= l + 1 - right;
                    float w = float(wx * wy);
                    ColorRGBA& s = sums[size_t(k) * size_t(tw) + size_t(l)];
                    s.r += w * c.r;
                    s.g += w * c.g;
                    s.b += w * c.b;
                    s.a += w * c.a;
                }
            }
        }
    }
    for (int32_t k = 0; k < th; ++k)
        for (int32_t l = 0; l < tw; ++l)
            target->pixels->setColor(l, k, sums[size_t(k) * size_t(tw) + size_t(l)]);
    freeBlock(sums);
    return 0;
}

// Blends this image over the background in place. The foreground colours are added unscaled, so
// they are expected to be already multiplied by alpha, as premultiplyAlpha does. Mismatched sizes
// or layouts return -1 before any pixel changes.
int ImageBuffer::compositeOver(const ImageBuffer* background)
{
    if (!background || !pixels || !background->pixels || layout != RGBA8 ||
        (background->layout != RGB8 && background->layout != RGBA8) || width != background->width ||
        height != background->height)
        return -1;
    const float kInverse255 = 1.0f / 255.0f;
    const bool backgroundAlpha = background->layout == RGBA8;
    const int underBytes = backgroundAlpha ? 4 : 3;
    size_t rowBytes = size_t(width) * 4;
    // Holds one row of each image; four bytes per pixel is also enough for an RGB8 background. The
    // extra byte keeps the request above zero when the width is 0.
    auto* row = static_cast<uint8_t*>(allocateOrThrow(rowBytes * 2 + 1));
    uint8_t* underRow = row + rowBytes;
    for (int32_t y = 0; y < height; ++y) {
        if (pixels->readRow(y, row) != 0 || background->pixels->readRow(y, underRow) != 0)
            continue;
        const uint8_t* q = underRow;
        for (uint8_t* p = row; p < row + rowBytes; p += 4, q += underBytes) {
            if (p[3] == 255)
                continue;
            if (p[3] == 0) {
                std::memcpy(p, q, size_t(underBytes));  // an RGB8 background leaves alpha 0
                continue;
            }
            float f = 1.0f - p[3] * kInverse255;
            for (int c = 0; c < underBytes; ++c) {
                // With alpha 128, colour 100 over 200 gives 100 + 99 = 199. Colours not multiplied
                // by alpha can pass 255, for example 200 + 99, and are capped so that the byte
                // does not wrap. With an RGBA8 background alpha is blended the same way.
                int v = p[c] + int(f * q[c]);
                p[c] = uint8_t(v > 255 ? 255 : v);
            }
        }
        pixels->writeRow(y, row);
    }
    freeBlock(row);
    return 0;
}

int ImageBuffer::flipVertical()
{
    if (!pixels || layout == NoPixels)
        return -1;
    pixels->flipRows();
    return 0;
}
