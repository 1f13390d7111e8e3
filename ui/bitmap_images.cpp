/*
 * Copies bitmap resources of the module into newly made images with four bytes per pixel. Both
 * overloads of imageFromBitmap load a temporary bitmap through loadBitmap, walk its rows from the
 * top with rowAddress and turn the stored blue, green, red order into the image's order. The
 * bitmap lives only as long as the call, so the returned image holds copies and no pointers into
 * the resource.
 */
#include "ui/bitmap_images.h"

#include "foundation/allocate.h"
#include "render/image/image_buffer.h"
#include "ui/bitmap.h"

namespace {

// A bitmap without a positive width and height counts as not loaded and ends in
// throwBadAllocation, so the callers use the size unchecked.
std::unique_ptr<qvBitmap> loadBitmap(int id)
{
    auto bitmap = std::make_unique<qvBitmap>(id);
    if (bitmap->width() <= 0 || bitmap->height() <= 0)
        throwBadAllocation();
    return bitmap;
}

}  // namespace

std::unique_ptr<ImageBuffer> imageFromBitmap(const BitmapResource& resource)
{
    std::unique_ptr<qvBitmap> bitmap = loadBitmap(resource.id);
    int32_t bits = bitmap->bitCount();
    // The loop below reads at least three colour bytes per pixel, which other depths do not store.
    if (bits != 24 && bits != 32)
        return std::make_unique<ImageBuffer>();
    int32_t w = bitmap->width(), h = bitmap->height();
    auto image = std::make_unique<ImageBuffer>(w, h, RGBA8);
    const int32_t step = bits / 8;
    for (int32_t y = 0; y < h; ++y) {
        // A resource bitmap's pixel address costs several header look-ups: once per row.
        const uint8_t* s = bitmap->rowAddress(y);
        if (!s)
            continue;
        uint8_t* p = image->pixels->address(0, y);
        for (int32_t x = 0; x < w; ++x, s += step, p += 4) {
            p[0] = s[2];
            p[1] = s[1];
            p[2] = s[0];
            // With 24 bits s[3] would already be the next pixel's blue.
            p[3] = bits == 24 ? 255 : s[3];
        }
    }
    return image;
}

std::unique_ptr<ImageBuffer> imageFromBitmap(const BitmapRect& rect)
{
    std::unique_ptr<qvBitmap> bitmap = loadBitmap(rect.id);
    // The default is the full width even when rect.x is not 0: for a bitmap 100 wide and x = 10,
    // the last 10 columns lie beyond it and are skipped.
    int32_t w = rect.width > 0 ? rect.width : bitmap->width();
    int32_t h = rect.height > 0 ? rect.height : bitmap->height();
    auto image = std::make_unique<ImageBuffer>(w, h, rect.argb ? ARGB8 : RGBA8);
    const int32_t bitmapWidth = bitmap->width(), bits = bitmap->bitCount();  // asked once, not per pixel
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bitmap->rowAddress(y + rect.y);
        if (!row)
            continue;
        for (int32_t x = 0; x < w; ++x) {
            // The sum is made in 64 bits so that a large rect.x cannot overflow before the range
            // test.
            int64_t column = int64_t(x) + rect.x;
            if (column < 0 || column >= bitmapWidth)
                continue;
            // Column 5 of a 24-bit row starts at byte 5 * 24 / 8 = 15.
            const uint8_t* s = row + size_t(column) * size_t(bits) / 8;
            uint8_t* p = image->pixels->address(x, y);
            if (rect.argb) {
                p[0] = 255;
                p[1] = s[2];
                p[2] = s[1];
                p[3] = s[0];
            } else {
                p[0] = s[2];
                p[1] = s[1];
                p[2] = s[0];
                p[3] = 255;
            }
        }
    }
    return image;
}
