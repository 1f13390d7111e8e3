#pragma once
// Images made from the module's bitmap resources, whole or a rectangle of one.
// Row 0 of such an image is the top of the bitmap (the file readers keep the
// bottom row there).

#include <cstdint>
#include <memory>

class ImageBuffer;

// A bitmap resource of the module, whole or a rectangle of it.
struct BitmapResource {
    int id;
};
struct BitmapRect {
    int id;
    bool argb;  // ARGB8 instead of RGBA8
    int32_t x, y;
    int32_t width, height;  // 0 or less: the bitmap's
};

// RGBA8 of the whole bitmap; a 32-bit bitmap gives its fourth byte as alpha.
// A resource that cannot be had throws "bad allocation"; one that is not of
// 24 or 32 bits per pixel gives an image without pixels.
std::unique_ptr<ImageBuffer> imageFromBitmap(const BitmapResource& bitmap);
// A rectangle of the bitmap, alpha 255; pixels beyond the bitmap stay zero.
std::unique_ptr<ImageBuffer> imageFromBitmap(const BitmapRect& bitmap);
