/*
 * Compares the images imageFromBitmap makes with the pixels a qvBitmap of the same resource
 * returns, so both must agree on which row is the top. The first test walks the picture once,
 * checking a whole-picture image and a small rectangle against the same source bytes. The second
 * places a rectangle partly outside the bitmap.
 */
#include "ui/bitmap_images.h"

#include "foundation/allocate.h"
#include "render/image/image_buffer.h"
#include "resources/dialog_resources.h"
#include "ui/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

TEST(BitmapImages, BitmapResourcesKeepTheTopRowFirst)
{
    qvBitmap bitmap(kMissingImageBitmap);
    ASSERT_GT(bitmap.width(), 0);
    std::unique_ptr<ImageBuffer> whole = imageFromBitmap(BitmapResource{kMissingImageBitmap});
    ASSERT_EQ(whole->layout, RGBA8);
    ASSERT_EQ(whole->width, bitmap.width());
    ASSERT_EQ(whole->height, bitmap.height());
    // The flag set to true puts alpha first (ARGB8); false gives RGBA8, as the sized image below
    // shows.
    std::unique_ptr<ImageBuffer> part = imageFromBitmap(BitmapRect{kMissingImageBitmap, true, 3, 2, 10, 5});
    ASSERT_EQ(part->layout, ARGB8);
    ASSERT_EQ(part->width, 10);
    int differentRows = 0;
    for (int y = 0; y < whole->height; ++y)
        for (int x = 0; x < whole->width; ++x) {
            const uint8_t* s = bitmap.pixelAddress(x, y);  // blue, green, red; y from the top
            const uint8_t* p = whole->pixels->address(x, y);
            ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{s[2], s[1], s[0], 255}))
                << x << "," << y;
            // Counted once a row, at column 1: if every row matched row 0 there, this column could
            // not reveal an upside-down image.
            if (x == 1 && std::memcmp(s, bitmap.pixelAddress(1, 0), 3) != 0)
                ++differentRows;
            // The 10 x 5 rectangle at (3, 2) covers columns 3 to 12 and rows 2 to 6, so bitmap
            // pixel (12, 6) is the part's (9, 4).
            if (x >= 3 && x < 13 && y >= 2 && y < 7) {
                const uint8_t* q = part->pixels->address(x - 3, y - 2);
                EXPECT_EQ(std::vector<int>(q, q + 4), (std::vector<int>{255, s[2], s[1], s[0]}));
            }
        }
    EXPECT_GT(differentRows, 0);  // the art is not the same top to bottom
    // The art's second row from the top starts with a blue block, its second
    // row from the bottom is empty inside the border.
    EXPECT_NE(std::memcmp(whole->pixels->address(1, 1), whole->pixels->address(1, whole->height - 2), 4), 0);
    const int32_t lastButOne = whole->height - 2;
    EXPECT_EQ(std::memcmp(whole->pixels->address(1, lastButOne), whole->pixels->address(20, lastButOne), 4), 0);

    // A width of 0 and a height of 0 take the bitmap's own size.
    std::unique_ptr<ImageBuffer> sized = imageFromBitmap(BitmapRect{kMissingImageBitmap, false, 0, 0, 0, 0});
    EXPECT_EQ(sized->width, bitmap.width());
    EXPECT_EQ(sized->layout, RGBA8);
    EXPECT_THROW(imageFromBitmap(BitmapResource{987654}), BadAllocation);
}

TEST(BitmapImages, BitmapRectBeyondTheBitmapLeavesZeros)
{
    qvBitmap bitmap(kMissingImageBitmap);
    const int32_t w = bitmap.width();
    ASSERT_GT(w, 2);
    // Two columns inside the right edge, two beyond it; the first row lies above the bitmap.
    std::unique_ptr<ImageBuffer> part = imageFromBitmap(BitmapRect{kMissingImageBitmap, false, w - 2, -1, 4, 3});
    ASSERT_EQ(part->width, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = part->pixels->address(x, y);
            // Outside the bitmap alpha is 0 too, unlike the 255 of copied pixels.
            std::vector<int> expected{0, 0, 0, 0};
            // With w = 40, part pixel (1, 1) is bitmap pixel (39, 0), while part column 2 would be
            // column 40, just past the edge.
            if (y > 0 && x < 2) {
                const uint8_t* s = bitmap.pixelAddress(w - 2 + x, y - 1);
                expected = {s[2], s[1], s[0], 255};
            }
            EXPECT_EQ(std::vector<int>(p, p + 4), expected) << x << "," << y;
        }
}
