/*
 * Holds a picture either as a loaded bitmap resource or as a top-down DIB section of 24 or 32
 * bits, and draws it, copies it and stores it as a thumbnail in scene streams. isDib tells which
 * form is current, and the size, row and pixel functions answer for that form. Failure to make a
 * section is thrown as an int, while the stream and JPEG functions return -1. Thumbnails are raw
 * rows or a JPEG, each as hexadecimal text or bytes; the readers fill a bitmap that already has
 * its size and section.
 */
#include "ui/bitmap.h"

#include "foundation/path_string.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "platform/win/dialog_api.h"
#include "platform/win/module_handle.h"
#include "platform/win/win_api.h"
#include "render/image/image_buffer.h"
#include "render/image/jpeg_reader.h"
#include "render/media/media_entry.h"
#include "render/media/summed_area_texture.h"
#include "ui/dc.h"
#include "ui/rect.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

namespace {

void thumbnailError(const char* what, long value)
{
    std::fprintf(stderr, "Thumbnail error: %s (%ld).\n", what, value);
}

bool isBlankByte(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// n digit pairs into n bytes (in place is fine: out never overtakes in).
bool hexToBytes(const char* digits, int32_t n, uint8_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        // A terminator is no digit either, so short text fails here. Bytes decoded before a
        // failure are already written, which destroys the text when decoding in place.
        int hi = hexValue(digits[2 * i]);
        int lo = hexValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

// Largest JPEG a thumbnail of w x h may carry: quality 100 can exceed the raw
// pixels, and a tiny picture still needs its tables.
int64_t jpegBlockSize(int32_t w, int32_t h)
{
    // A picture of 128 x 128 gets 128 * 128 * 6 + 4,096 = 102,400 bytes. The 64-bit product cannot
    // overflow before the callers compare it with kMaxJpegBlock.
    return int64_t(w) * int64_t(h) * 3 * 2 + 4096;
}

// Applied when writing and when reading, so the writer refuses to reserve a block larger than the
// reader would take. It also keeps the capacity within int32_t.
const int64_t kMaxJpegBlock = int64_t(64) << 20;
const int64_t kMaxJpegPixels = int64_t(1) << 26;

}  // namespace

// ---------------------------------------------------------------- construction

qvBitmap::qvBitmap(int id)
{
    // Must come first: loadResource frees what the resource field points to, and the field is not
    // set yet.
    clear();
    loadResource(id, false);
}

qvBitmap::qvBitmap(const char* path, int32_t w, int32_t h)
{
    clear();
    if (path != nullptr)
        loadImageFile(path, w, h);
}

qvBitmap::qvBitmap(const PathString& path, int32_t w, int32_t h)
{
    clear();
    loadImageFile(path.c_str(), w, h);
}

qvBitmap::qvBitmap(int32_t w, int32_t h, int32_t bitsPerPixel)
{
    clear();
    createSection(w, h, bitsPerPixel);
}

// Copies a section's pixels without scaling, cropping to w x h; if either is below 1, both come
// from the source. A source held as a resource is loaded again whole, whatever w and h say. A
// source without pixels leaves this bitmap empty.
qvBitmap::qvBitmap(const qvBitmap& source, int32_t w, int32_t h)
{
    clear();
    int32_t sw = source.width(), sh = source.height();
    bool sourcePixels = source.resource != nullptr || source.bits != nullptr;
    if (sw <= 0 || sh <= 0 || !sourcePixels)
        return;
    if (source.resource != nullptr) {
        // Shared by id: a load of its own, so that neither bitmap frees the other's.
        loadResource(source.resourceId, false);
        return;
    }
    int32_t offset = 0;
    if (w < 1 || h < 1) {
        w = sw;
        h = sh;
    } else if (w < sw) {
        // A narrower copy takes the middle columns: 60 out of 100 start at column 20. Height is
        // not centred; the rows are taken from the top.
        offset = (sw - w) / 2;
    }
    createSection(w, h, source.bitCount());
    const int32_t bytesPerPixel = source.bitCount() / 8;
    const int32_t columns = (sw - offset < w ? sw - offset : w);
    const int32_t rows = sh < h ? sh : h;
    if (offset == 0 && w == sw && rowBytes() == source.rowBytes()) {
        size_t mine = size_t(rowBytes()) * size_t(h);
        size_t theirs = size_t(source.rowBytes()) * size_t(sh);
        std::memcpy(bits, source.bits, mine < theirs ? mine : theirs);
        return;
    }
    // pixelAddress is not const, but the source is only read here.
    qvBitmap& from = const_cast<qvBitmap&>(source);
    for (int32_t i = 0; i < rows; ++i)
        std::memcpy(pixelAddress(0, i), from.pixelAddress(offset, i), size_t(columns) * size_t(bytesPerPixel));
}

qvBitmap::~qvBitmap()
{
    freeResource();
    deleteSection();
}

// Forgets the handles without freeing them, so it suits only a fresh object; on one in use it
// would leak.
void qvBitmap::clear()
{
    resource = nullptr;
    resourceId = 0;
    isDib = false;
    section = nullptr;
    bits = nullptr;
    std::memset(&dibHeader, 0, sizeof dibHeader);
    dibWidth = 0;
    dibHeight = 0;
}

void qvBitmap::freeResource()
{
    if (resource != nullptr)
        FreeResource(resource);
    resource = nullptr;
}

// The last width and height stay behind, so a positive width() does not prove that there are
// pixels. That is why compressJpeg and writeThumbnail also test isDib and bits.
void qvBitmap::deleteSection()
{
    if (section != nullptr)
        DeleteObject(section);
    section = nullptr;
    bits = nullptr;
    isDib = false;
}

// Drops the current section before trying the new one, so after a throw the old pixels are gone.
// Sizes below 1 and depths other than 24 and 32 throw, as do failures of CreateDIBSection.
void qvBitmap::createSection(int32_t w, int32_t h, int32_t bitsPerPixel)
{
    deleteSection();
    std::memset(&dibHeader, 0, sizeof dibHeader);
    dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    dibHeader.biWidth = w;
    // A negative height makes the section top-down: row 0 is at bits, and pixelAddress needs no
    // mirroring.
    dibHeader.biHeight = -h;
    dibHeader.biPlanes = 1;
    dibHeader.biBitCount = WORD(bitsPerPixel);
    dibHeader.biCompression = BI_RGB;
    if (w <= 0 || h <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        throw -1;
    // The true size of the padded rows.
    dibHeader.biSizeImage = DWORD(dibRowBytes(w, bitsPerPixel) * h);
    BITMAPINFO info{};
    info.bmiHeader = dibHeader;
    void* data = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
    if (made == nullptr || data == nullptr)
        throw -1;
    // The fields change only after success, so isDib being true implies that bits is not null.
    section = made;
    bits = static_cast<uint8_t*>(data);
    isDib = true;
    dibWidth = w;
    dibHeight = h;
}

// ---------------------------------------------------------------- resources

void qvBitmap::loadResource(int id, bool convert)
{
    freeResource();
    if (id != 0)
        resourceId = id;
    if (id == 0)
        return;
    HMODULE module = ownModuleHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), RT_BITMAP);
    if (found == nullptr)
        return;
    resource = LoadResource(module, found);
    if (resource == nullptr || !convert)
        return;
    // Everything about the resource is read before the section exists: from
    // then on header() and rowBytes() describe the section.
    const int32_t w = width(), h = height(), bpp = bitCount();
    const uint8_t* from = resourceBits();
    // What remains of the resource after the header and palette; biSizeImage may lower this but
    // never raise it.
    size_t count = from != nullptr ? GlobalSize(resource) - size_t(from - resourceData()) : 0;
    // A core header has no image size: the rows then count.
    const BITMAPINFOHEADER* info = resourceIsCore() ? nullptr : header();
    if (info != nullptr && info->biSizeImage != 0 && info->biSizeImage < count)
        count = info->biSizeImage;
    createSection(w, h, bpp);
    const size_t room = size_t(rowBytes()) * size_t(h);
    // The resource may have bytes after its last row, and the section has no room for them.
    if (count > room)
        count = room;
    if (count > 0)
        std::memcpy(bits, from, count);
    // With the resource gone and isDib set, the size functions and the drawing go by the section
    // alone.
    freeResource();
    resourceId = 0;
}

// Null for a resource shorter than a core header, so code that gets a pointer may read the size
// field that opens both header kinds.
const uint8_t* qvBitmap::resourceData() const
{
    if (resource == nullptr)
        return nullptr;
    const uint8_t* data = static_cast<const uint8_t*>(LockResource(resource));
    if (data == nullptr || GlobalSize(resource) < sizeof(BITMAPCOREHEADER))
        return nullptr;
    return data;
}

// Both header kinds begin with their own size: 12 for the old core header, 40 for
// BITMAPINFOHEADER.
bool qvBitmap::resourceIsCore() const
{
    const uint8_t* data = resourceData();
    return data != nullptr && reinterpret_cast<const BITMAPCOREHEADER*>(data)->bcSize == sizeof(BITMAPCOREHEADER);
}

// A core header is returned under this type too, though its fields lie elsewhere. Test
// resourceIsCore() before reading anything but the size.
const BITMAPINFOHEADER* qvBitmap::header() const
{
    if (isDib)
        return &dibHeader;
    const uint8_t* data = resourceData();
    if (data == nullptr)
        return nullptr;
    if (!resourceIsCore() && GlobalSize(resource) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(data);
}

int32_t qvBitmap::width() const
{
    if (!isDib && resource != nullptr) {
        if (resourceIsCore())
            return reinterpret_cast<const BITMAPCOREHEADER*>(resourceData())->bcWidth;
        const BITMAPINFOHEADER* h = header();
        return h != nullptr ? h->biWidth : 0;
    }
    return dibWidth;
}

int32_t qvBitmap::height() const
{
    if (!isDib && resource != nullptr) {
        if (resourceIsCore())
            return reinterpret_cast<const BITMAPCOREHEADER*>(resourceData())->bcHeight;
        const BITMAPINFOHEADER* h = header();
        if (h == nullptr)
            return 0;
        // The sign only tells the row order, which pixelAddress reads from the header itself.
        return h->biHeight < 0 ? -h->biHeight : h->biHeight;
    }
    return dibHeight;
}

int32_t qvBitmap::bitCount() const
{
    if (!isDib && resourceIsCore())
        return reinterpret_cast<const BITMAPCOREHEADER*>(resourceData())->bcBitCount;
    const BITMAPINFOHEADER* h = header();
    return h != nullptr ? h->biBitCount : 0;
}

int32_t qvBitmap::rowBytes() const
{
    return int32_t(dibRowBytes(width(), bitCount()));
}

// An explicit biClrUsed wins, capped at 256; otherwise the depth decides, so 4 bits mean 16
// colours. At 24 or 32 bits a table exists only if biClrUsed says so, and resourceBits must still
// step over it.
int32_t qvBitmap::paletteColours()
{
    if (resource == nullptr && !isDib)
        return 0;
    int32_t bpp = bitCount();
    if (!(!isDib && resourceIsCore())) {
        const BITMAPINFOHEADER* h = header();
        if (h != nullptr && h->biClrUsed != 0)
            return h->biClrUsed > 256 ? 256 : int32_t(h->biClrUsed);
    }
    switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int32_t qvBitmap::paletteBytes()
{
    // Core palettes have three bytes a colour, the others four: 256 colours take 768 or 1,024
    // bytes.
    return paletteColours() * (!isDib && resourceIsCore() ? 3 : 4);
}

uint8_t* qvBitmap::resourceBits()
{
    const uint8_t* data = resourceData();
    if (data == nullptr)
        return nullptr;
    // For 256 colours the rows start at 40 + 1,024 = 1,064, or at 12 + 768 = 780 after a core
    // header.
    size_t offset = size_t(reinterpret_cast<const BITMAPCOREHEADER*>(data)->bcSize) + size_t(paletteBytes());
    if (offset >= GlobalSize(resource))
        return nullptr;
    return const_cast<uint8_t*>(data + offset);
}

uint8_t* qvBitmap::completeResourceRows()
{
    // The stored rows start after the header and the palette; a resource too
    // short for all of them is not read at all.
    uint8_t* rows = resourceBits();
    if (rows == nullptr || size_t(rows - resourceData()) + size_t(rowBytes()) * size_t(height()) > GlobalSize(resource))
        return nullptr;
    return rows;
}

// Row 0 is the top row for callers whatever the storage. Coordinates outside the picture, or a
// resource too short for its rows, give null.
uint8_t* qvBitmap::pixelAddress(int32_t x, int32_t y)
{
    const int32_t w = width(), h = height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return nullptr;
    uint8_t* base;
    bool topDown;
    if (isDib) {
        base = bits;
        topDown = dibHeader.biHeight < 0;
    } else {
        base = completeResourceRows();
        const BITMAPINFOHEADER* hd = header();
        topDown = !resourceIsCore() && hd != nullptr && hd->biHeight < 0;
    }
    if (base == nullptr)
        return nullptr;
    // In a bottom-up picture of 100 rows, y = 0 is stored row 99.
    int32_t row = topDown ? y : h - 1 - y;
    // Below 8 bits this is the byte that contains the pixel: at 4 bits, x = 5 gives 20 / 8 = byte
    // 2.
    return base + size_t(row) * size_t(rowBytes()) + size_t(x) * size_t(bitCount()) / 8;
}

// Swaps rows from the outside in, through one spare row. With five rows, 0 and 4 then 1 and 3
// change places and row 2 stays. A resource is left as it is.
void qvBitmap::flipVertical()
{
    if (!isDib || bits == nullptr)
        return;
    const int32_t h = height();
    const size_t n = size_t(rowBytes());
    std::unique_ptr<uint8_t[]> temp(new uint8_t[n]);
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* a = bits + size_t(i) * n;
        uint8_t* b = bits + size_t(h - 1 - i) * n;
        std::memcpy(temp.get(), a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, temp.get(), n);
    }
}

// Points outside the picture are ignored, so decoders need no clipping of their own. The fourth
// byte of a 32-bit pixel is not touched.
void qvBitmap::storePixel(int32_t x, int32_t y, uint8_t blue, uint8_t green, uint8_t red)
{
    uint8_t* p = pixelAddress(x, y);
    if (p == nullptr)
        return;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

// ---------------------------------------------------------------- image files

void qvBitmap::loadImageFile(const char* path, int32_t w, int32_t h)
{
    freeResource();
    if (path == nullptr || w < 1 || h < 1)
        return;
    MediaEntry media(path);
    if (media.texture == nullptr)
        return;
    ImageBuffer* picture = media.texture->toImageOnColor(ColorRGBA(0, 0, 0, 1), true);
    if (picture == nullptr)
        return;
    ImageBuffer image(w, h, 3, 8);
    if (picture->resampleInto(&image) != 0)
        return;
    // Flipped here because the loop below copies row y to row y of the section.
    image.flipVertical();
    createSection(w, h, 24);
    // Both are w x h with three bytes per pixel: rows convert red, green, blue
    // into blue, green, red.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* from = image.pixels->address(0, y);
        uint8_t* to = rowAddress(y);
        for (int32_t x = 0; x < w; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
}

// ---------------------------------------------------------------- drawing

void qvBitmap::draw(qvDC& dc, int x, int y)
{
    const int32_t w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    if (isDib) {
        BITMAPINFO info{};
        // Sections have no palette, so the bare header is a complete description.
        info.bmiHeader = dibHeader;
        SetDIBitsToDevice(dc.hdc(), x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits, &info, DIB_RGB_COLORS);
        return;
    }
    const uint8_t* rows = completeResourceRows();
    if (rows == nullptr)
        return;
    // The stored rows fill the DC's client area from source origin (-x, -y):
    // the picture's bottom-left lands at (x, client height - y).
    qvRect area;
    dc.clientRect(&area);
    // A DC without a client area would draw nothing, so the picture's own size is used.
    if (area.width() <= 0 || area.height() <= 0)
        area.set(0, 0, w, h);
    SetDIBitsToDevice(dc.hdc(), area.left(), area.top(), DWORD(area.width()), DWORD(area.height()), -x, -y, 0, UINT(h),
                      rows, reinterpret_cast<const BITMAPINFO*>(resourceData()), DIB_RGB_COLORS);
}

// Copies without scaling: the size comes from source, and only the left and top of destination
// count.
void qvBitmap::drawPart(qvDC& dc, const RECT& source, const RECT& destination)
{
    const int32_t h = height();
    const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
    if (width() <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    if (isDib) {
        BITMAPINFO info{};
        info.bmiHeader = dibHeader;
        SetDIBitsToDevice(dc.hdc(), destination.left, destination.top, DWORD(sw), DWORD(sh), source.left, source.top,
                          0, UINT(h), bits, &info, DIB_RGB_COLORS);
        return;
    }
    const uint8_t* rows = completeResourceRows();
    if (rows == nullptr)
        return;
    // Scan lines of a bottom-up picture count from its bottom row.
    SetDIBitsToDevice(dc.hdc(), destination.left, destination.top, DWORD(sw), DWORD(sh), source.left,
                      h - source.bottom, 0, UINT(h), rows, reinterpret_cast<const BITMAPINFO*>(resourceData()),
                      DIB_RGB_COLORS);
}

// ---------------------------------------------------------------- JPEG

int qvBitmap::compressJpeg(uint8_t* block, int32_t capacity, int32_t* outSize, int quality)
{
    const int32_t w = width(), h = height();
    if (block == nullptr || capacity <= 0 || w <= 0 || h <= 0 || !isDib || bits == nullptr)
        return -1;
    jpeg_compress_struct cinfo;
    JpegErrorRecord error;
    cinfo.err = jpegJumpingErrors(&error);
    int* volatile count = nullptr;
    // libjpeg errors jump back here. longjmp runs no destructors, so keep objects that need one
    // out of this function.
    if (setjmp(error.jump)) {
        // Also where a JPEG larger than the block ends up: nothing is written past it.
        jpeg_destroy_compress(&cinfo);
        return -1;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    count = jpeg_stdio_mem_dest(&cinfo, nullptr, block, size_t(capacity));
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full colour resolution: thumbnails are small and their edges thin, and
    // halved chroma would smear them.
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // Taken from libjpeg's image pool, so the destroy call on either path frees it.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(w) * 3, 1);
    const int32_t step = bitCount() == 32 ? 4 : 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* from = pixelAddress(0, int32_t(cinfo.next_scanline));
        for (int32_t x = 0; x < w; ++x) {
            // Stored as blue, green, red; JCS_RGB wants red first. A fourth byte is stepped over.
            row[0][3 * x] = from[step * x + 2];
            row[0][3 * x + 1] = from[step * x + 1];
            row[0][3 * x + 2] = from[step * x];
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Complete only after jpeg_finish_compress has flushed the last bytes, and taken before the
    // destroy releases what cinfo holds.
    int32_t n = *count;
    jpeg_destroy_compress(&cinfo);
    if (outSize != nullptr)
        *outSize = n;
    return 0;
}

// Decodes into the pixels this bitmap already has. A larger JPEG is cut at the right and bottom,
// and a smaller one leaves the rest unchanged. A failure can come after some rows were stored, so
// -1 does not mean that the picture is untouched.
int qvBitmap::decompressJpeg(const uint8_t* data, int32_t length)
{
    const int32_t w = width(), h = height();
    if (data == nullptr || length <= 0 || w <= 0 || h <= 0)
        return -1;
    jpeg_decompress_struct cinfo;
    JpegErrorRecord error;
    cinfo.err = jpegJumpingErrors(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    limitJpegDecoder(&cinfo);
    jpeg_stdio_mem_src(&cinfo, nullptr, data, size_t(length));
    jpeg_read_header(&cinfo, TRUE);
    // Judged from the header alone, before jpeg_start_decompress allocates for the claimed size.
    // CMYK and YCCK are refused because libjpeg has no conversion from them to RGB.
    const int64_t pixels = int64_t(cinfo.image_width) * int64_t(cinfo.image_height);
    if (pixels > kMaxJpegPixels || !jpegFileCanFill(&cinfo, size_t(length), pixels * 3) ||
        cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int32_t components = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * JDIMENSION(components), 1);
    const int32_t columns = int32_t(cinfo.output_width) < w ? int32_t(cinfo.output_width) : w;
    while (cinfo.output_scanline < cinfo.output_height) {
        int32_t k = int32_t(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        // Rows below the bitmap are read and dropped: jpeg_finish_decompress reports an error when
        // scan lines remain unread.
        if (k >= h || components < 3)
            continue;
        for (int32_t x = 0; x < columns; ++x)
            storePixel(x, k, row[0][components * x + 2], row[0][components * x + 1], row[0][components * x]);
    }
    jpeg_finish_decompress(&cinfo);
    // Data that ran out early decode as grey with a warning: not a whole JPEG.
    bool whole = error.pub.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return whole ? 0 : -1;
}

// ---------------------------------------------------------------- thumbnails

int qvBitmap::writeRawRows(SceneStream* stream, bool asBytes)
{
    const int32_t w = width(), h = height();
    const int32_t step = bitCount() == 32 ? 4 : 3;
    std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(w) * 3]);
    int result = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* from = pixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(&row[size_t(x) * 3], from + size_t(x) * size_t(step), 3);
        if (asBytes) {
            if (stream->writeBytes(row.get(), w * 3) != 0)
                result = -1;
        } else if (stream->writeHex(row.get(), w * 3) != 0 || stream->writeLine() != 0) {
            result = -1;
        }
    }
    return result;
}

// Writes the size, the keyword of the form and then the data. A JPEG too long for one text line
// falls back to raw rows, if those fit the reader.
int qvBitmap::writeThumbnail(SceneStream* stream, bool asBytes, bool jpeg)
{
    const int32_t w = width(), h = height();
    if (stream == nullptr || w == 0 || h == 0 || !isDib || bits == nullptr)
        return -1;
    // A raw row the reader's row buffer cannot take would be lost on reading.
    const bool rawFits = int64_t(w) * (asBytes ? 3 : 6) <= kRowBufferSize;
    std::unique_ptr<uint8_t[]> block;
    int32_t jpegBytes = 0;
    if (jpeg) {
        int64_t capacity = jpegBlockSize(w, h);
        if (capacity > kMaxJpegBlock)
            return -1;
        block.reset(new uint8_t[size_t(capacity)]);
        if (compressJpeg(block.get(), int32_t(capacity), &jpegBytes, kJpegQuality) != 0)
            return -1;
        // The hexadecimal line must fit the stream's line buffer; else the raw text form.
        if (!asBytes && int64_t(jpegBytes) * 2 > SceneStream::kLineBufferSize - 1) {
            if (!rawFits)
                return -1;
            jpeg = false;
        }
    } else if (!rawFits) {
        return -1;
    }

    // The refusals above come before the first write, so they leave the stream as it was. From
    // here on a failure may leave a partial thumbnail behind.
    int result = 0;
    stream->formatLine("ThumbnailSize %d %d\n", w, h);
    result |= stream->writeLine();
    if (jpeg) {
        stream->formatLine(asBytes ? "JPEGBinaryThumbnail" : "JPEGThumbnail\n");
        result |= stream->writeLine();
        // The count is in the units that follow: a JPEG of 500 bytes says 500 as bytes and 1000 as
        // text. readJpegThumbnail halves the latter.
        stream->formatLine("%d", asBytes ? jpegBytes : jpegBytes * 2);
        result |= stream->writeLine();
        if (asBytes) {
            result |= stream->writeBytes(block.get(), jpegBytes);
        } else {
            result |= stream->writeHex(block.get(), jpegBytes);
            result |= stream->writeLine();
        }
    } else {
        stream->formatLine(asBytes ? "BinaryThumbnail" : "Thumbnail\n");
        result |= stream->writeLine();
        result |= writeRawRows(stream, asBytes);
    }
    return result != 0 ? -1 : 0;
}

// The size comes from the bitmap, not from the stream, so it must match the thumbnail. On an error
// the rows read before it stay stored.
int qvBitmap::readRawThumbnail(SceneStream* stream, bool asBytes, bool fourBytes)
{
    const int32_t w = width(), h = height();
    if (stream == nullptr || w == 0 || h == 0)
        return -1;
    if (!isDib || bits == nullptr) {
        thumbnailError("no pixels to read the thumbnail into", 0);
        return -1;
    }
    const int32_t perPixel = (fourBytes ? 4 : 3) * (asBytes ? 1 : 2);
    // A width of 200 makes rows of 600 bytes or 1,200 digits, and with fourBytes 800 or 1,600. The
    // 64-bit product keeps a huge width from wrapping past the test.
    const int64_t rowLength = int64_t(w) * perPixel;
    if (rowLength > kRowBufferSize) {
        thumbnailError("thumbnail width does not fit the row buffer", long(w));
        return -1;
    }
    // Raw bytes use the row buffer; text also needs room to see a token longer than a row.
    std::unique_ptr<uint8_t[]> row(new uint8_t[kRowBufferSize + 2]);
    for (int32_t y = 0; y < h; ++y) {
        if (asBytes) {
            if (stream->readBytes(row.get(), int32_t(rowLength)) != 0) {
                thumbnailError("thumbnail data end early at row", long(y));
                return -1;
            }
        } else {
            char* text = reinterpret_cast<char*>(row.get());
            // The length is checked first, so the decoding gets exactly one row of digits. It
            // writes over the text in the same buffer.
            if (stream->readToken(text, kRowBufferSize + 2) != 0 || int64_t(std::strlen(text)) != rowLength ||
                !hexToBytes(text, int32_t(rowLength / 2), row.get())) {
                thumbnailError("thumbnail row is not the expected hexadecimal digits, row", long(y));
                return -1;
            }
        }
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row.get() + size_t(x) * (fourBytes ? 4 : 3);
            if (fourBytes)
                storePixel(x, y, p[3], p[2], p[1]);  // ignored, red, green, blue
            else
                storePixel(x, y, p[0], p[1], p[2]);
        }
    }
    return 0;
}

// Reads the count, then the data, then decodes. The text form needs its digits in one unbroken
// run, since a blank between them fails in hexToBytes.
int qvBitmap::readJpegThumbnail(SceneStream* stream, bool asBytes)
{
    const int32_t w = width(), h = height();
    if (stream == nullptr || w == 0 || h == 0)
        return -1;
    int32_t n = 0;
    if (stream->readInt(&n) != 0) {
        thumbnailError("missing JPEG thumbnail count", 0);
        return -1;
    }
    const int64_t most = asBytes ? jpegBlockSize(w, h) : int64_t(SceneStream::kLineBufferSize - 1);
    // The count comes from the stream, so it is bounded before it sizes an allocation. The text
    // limit is the one writeThumbnail keeps, and an odd number of digits cannot form bytes.
    if (n <= 0 || n > most || n > kMaxJpegBlock || (!asBytes && n % 2 != 0)) {
        thumbnailError("JPEG thumbnail count does not fit its block", long(n));
        return -1;
    }
    std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(n) + 1]);
    int32_t length = n;
    if (asBytes) {
        if (stream->readBytes(block.get(), n) != 0) {
            thumbnailError("JPEG thumbnail data end early", long(n));
            return -1;
        }
    } else {
        uint8_t c = ' ';
        // Skips the line end and blanks after the count. The byte that stops the loop is already
        // the first digit, so it is kept and only n - 1 more are read.
        do {
            if (stream->readBytes(&c, 1) != 0) {
                thumbnailError("JPEG thumbnail data end early", long(n));
                return -1;
            }
        } while (isBlankByte(c));
        block[0] = c;
        if (n > 1 && stream->readBytes(block.get() + 1, n - 1) != 0) {
            thumbnailError("JPEG thumbnail data end early", long(n));
            return -1;
        }
        length = n / 2;
        if (!hexToBytes(reinterpret_cast<const char*>(block.get()), length, block.get())) {
            thumbnailError("JPEG thumbnail text is not hexadecimal", long(n));
            return -1;
        }
    }
    if (decompressJpeg(block.get(), length) != 0) {
        thumbnailError("JPEG thumbnail does not decode", long(length));
        return -1;
    }
    return 0;
}

// Picks the reader by exact keyword. sceneVersionFlag equal to 1 means four bytes a pixel in the
// raw forms; the JPEG forms do not depend on it. An unknown keyword returns -1 with nothing read
// from the stream.
int readThumbnailForm(qvBitmap* bitmap, SceneStream* stream, const char* keyword)
{
    if (bitmap == nullptr || keyword == nullptr)
        return -1;
    const bool fourBytes = sceneVersionFlag == 1;
    if (std::strcmp(keyword, "Thumbnail") == 0)
        return bitmap->readRawThumbnail(stream, false, fourBytes);
    if (std::strcmp(keyword, "BinaryThumbnail") == 0)
        return bitmap->readRawThumbnail(stream, true, fourBytes);
    if (std::strcmp(keyword, "JPEGThumbnail") == 0)
        return bitmap->readJpegThumbnail(stream, false);
    if (std::strcmp(keyword, "JPEGBinaryThumbnail") == 0)
        return bitmap->readJpegThumbnail(stream, true);
    return -1;
}
