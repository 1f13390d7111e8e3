/*
 * Checks how an image stores, converts and transforms its pixels, whether they sit in memory or in
 * tiles backed by a file. A helper picks the form through the memory limit, so several tests run
 * one body on both. The usual path is to write a pattern pixel by pixel, run a whole-image
 * operation such as a flip, a resample or a composite, and read single pixels back. The other
 * tests cover construction: which layouts, sizes and limits are accepted, what is thrown
 * otherwise, and what an image without pixels answers.
 */
#include "render/image/image_buffer.h"

#include "foundation/allocate.h"
#include "foundation/engine_errors.h"
#include "render/image/paged_image_store.h"
#include "render_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {


// Goes through the engine's own byte-to-float conversion. Arguments outside 0 to 255 would wrap in
// the casts.
ColorRGBA rgba(int r, int g, int b, int a)
{
    uint8_t p[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    ColorRGBA c;
    c.setFromRGBA8(p);
    return c;
}

// Makes an image in the chosen form. To be paged it must be large enough: 640 x 600 in RGB8, the
// narrowest layout, is 1,152,000 bytes, while a small image under such a limit is refused.
std::unique_ptr<ImageBuffer> makeImage(int32_t w, int32_t h, PixelLayout layout, bool paged)
{
    // A limit just below the image's size pages it (the size must pass 1,024,000 bytes).
    int64_t total = int64_t(w) * h * bytesPerPixelOf(layout);
    // A limit of 0 means no limit, which keeps the pixels in memory.
    return std::make_unique<ImageBuffer>(w, h, layout, nullptr, paged ? total - 1 : 0);
}

}  // namespace

TEST(ImageBuffer, EveryLayoutStoresAndReadsColoursInBothForms)
{
    // The two flags say what getColor can give back. Layouts with neither accept a colour but read
    // as zero.
    struct Case {
        PixelLayout layout;
        int32_t bytes;
        bool keepsColour, keepsAlpha;
    } cases[] = {
        {RGB8, 3, true, false},        {RGBA8, 4, true, true},      {ARGB8, 4, true, true},
        {ARGB16, 8, true, true},       {Quad32, 16, false, false},  {DepthPair, 16, false, false},
        {ARGBDouble, 32, false, false},
    };
    ColorRGBA colour = rgba(10, 128, 255, 64);
    for (bool paged : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "layout " << c.layout << (paged ? " paged" : " memory"));
            auto image = makeImage(640, 600, c.layout, paged);
            ASSERT_NE(image->pixels, nullptr);
            EXPECT_EQ(image->pixels->bytesPerPixel, c.bytes);
            EXPECT_EQ(image->pixels->pagedStore != nullptr, paged);
            EXPECT_EQ(image->layout, c.layout);

            // The nines make it show if the read leaves its output untouched.
            ColorRGBA back(9, 9, 9, 9);
            image->pixels->getColor(3, 2, &back);
            // Unwritten pixels read as zero, except that RGB8, which stores no alpha, reports
            // alpha 1.
            EXPECT_EQ(back, ColorRGBA::zero().add(ColorRGBA(0, 0, 0, c.layout == RGB8 ? 1.0f : 0.0f)));

            EXPECT_EQ(image->pixels->setColor(611, 571, colour), 0);
            image->pixels->getColor(0, 0, &back);  // may evict the tile just written
            EXPECT_EQ(image->pixels->getColor(611, 571, &back), 0);
            if (c.keepsColour) {
                // Eight-bit channels can be off by up to one step of 1/255.
                EXPECT_NEAR(back.r, colour.r, 1.0 / 255);
                EXPECT_NEAR(back.g, colour.g, 1.0 / 255);
                EXPECT_NEAR(back.b, colour.b, 1.0 / 255);
                EXPECT_NEAR(back.a, c.keepsAlpha ? colour.a : 1.0f, 1.0 / 255);
            } else {
                // The read still returned 0 above: these layouts report success with a zero
                // colour.
                EXPECT_EQ(back, ColorRGBA::zero());
            }
            // getColor cannot show what this layout stored, so the doubles are read from memory,
            // alpha first and blue last. A paged image has no data pointer, so it is left out.
            if (c.layout == ARGBDouble && !paged) {
                double stored[4];
                std::memcpy(stored, image->pixels->address(611, 571), sizeof stored);
                EXPECT_EQ(stored[0], double(colour.a));
                EXPECT_EQ(stored[3], double(colour.b));
            }
        }
    }
}

TEST(ImageBuffer, StoredBytesFollowTheLayoutTable)
{
    // Halves round up: 0.5 x 255 = 127.5 becomes 128, and 0.5 x 65535 = 32767.5 becomes 32768. A
    // quarter gives 64 and 16384.
    ColorRGBA c(1.0f, 0.5f, 0.0f, 0.25f);
    ImageBuffer rgb(2, 2, RGB8), rgbaImage(2, 2, RGBA8), argb(2, 2, ARGB8), argb16(2, 2, ARGB16);
    rgb.pixels->setColor(1, 1, c);
    rgbaImage.pixels->setPixelRGBA8(1, 1, c);
    argb.pixels->setPixelARGB8(1, 1, c);
    argb16.pixels->setPixelARGB16(1, 1, c);
    // Row 1, column 1 of a two-wide image is pixel 3, at byte 9, as rows have no padding.
    const uint8_t* p = rgb.pixels->data + (1 * 2 + 1) * 3;
    EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{255, 128, 0}));
    p = rgbaImage.pixels->address(1, 1);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 128, 0, 64}));
    p = argb.pixels->address(1, 1);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{64, 255, 128, 0}));
    uint16_t words[4];
    std::memcpy(words, argb16.pixels->address(1, 1), 8);
    EXPECT_EQ(std::vector<int>(words, words + 4), (std::vector<int>{16384, 65535, 32768, 0}));
}

TEST(ImageBuffer, SinglePixelAccessClampsToTheEdge)
{
    ImageBuffer image(10, 10, RGBA8);
    // Column -5 becomes column 0. The -1 reports the clamping, yet the pixel is written, as the
    // next read shows.
    EXPECT_EQ(image.pixels->setPixelRGBA8(-5, 3, rgba(1, 2, 3, 4)), -1);
    uint8_t p[4];
    EXPECT_EQ(image.pixels->fetchClamped(0, 3, p), 0);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(image.pixels->setPixelRGBA8(9, 9, rgba(5, 6, 7, 8)), 0);
    // (40, 12) clamps to (9, 9), whose alpha was just set to 8.
    EXPECT_EQ(image.pixels->fetchClamped(40, 12, p), -1);
    EXPECT_EQ(p[3], 8);

    auto paged = makeImage(640, 600, RGBA8, true);
    uint8_t v[4] = {9, 8, 7, 6};
    // The paged form clamps the same way: (650, -1) lands on (639, 0).
    EXPECT_EQ(paged->pixels->storeClamped(650, -1, v), -1);
    EXPECT_EQ(paged->pixels->fetchClamped(639, 0, p), 0);
    EXPECT_EQ(p[1], 8);
}

TEST(ImageBuffer, ChannelsAndBitsChooseTheLayout)
{
    struct Case {
        int32_t channels, bits, layout, bytes;
    } cases[] = {{3, 8, RGB8, 3}, {4, 8, RGBA8, 4}, {1, 32, DepthPair, 16}};
    for (const Case& c : cases) {
        // The last argument asks for the value plane, which has one entry for each of the 4 x 3
        // pixels, so index 11 is its last.
        ImageBuffer image(4, 3, c.channels, c.bits, "render", 0, true);
        EXPECT_EQ(image.layout, c.layout);
        EXPECT_EQ(image.pixels->bytesPerPixel, c.bytes);
        EXPECT_STREQ(image.path, "render");
        ASSERT_NE(image.valuePlane, nullptr);
        EXPECT_EQ(image.valuePlane[11], 0.0);
    }
    // Each number is accepted in some other pair, but these combinations have no layout.
    for (auto bad : {std::pair<int, int>{3, 16}, {2, 8}, {4, 32}}) {
        try {
            ImageBuffer image(4, 3, bad.first, bad.second);
            ADD_FAILURE() << "no exception";
        } catch (const eBaseError& e) {
            // The exception is caught by hand because its code matters as well as its type.
            EXPECT_EQ(e.code, 101);
        }
    }
}

TEST(ImageBuffer, MemoryLimitChoosesMemoryPagingOrRefusal)
{
    // The image is exactly 40,000 bytes. A size equal to the limit does not fit, and it is too
    // small to page, so it is refused.
    EXPECT_THROW(ImageBuffer(100, 100, RGBA8, nullptr, 40000), BadAllocation);
    ImageBuffer inMemory(100, 100, RGBA8, nullptr, 1100000);
    EXPECT_EQ(inMemory.pixels->pagedStore, nullptr);
    EXPECT_NE(inMemory.pixels->data, nullptr);

    // 4,000,000 bytes pass both the limit and the paging threshold. A budget of 100 tiles, at 50 x
    // 50 pixels of 4 bytes, comes to 1,000,000 bytes, which is the limit less 1,024,000.
    ImageBuffer paged(1000, 1000, RGBA8, nullptr, 2024000);
    ASSERT_NE(paged.pixels->pagedStore, nullptr);
    EXPECT_EQ(paged.pixels->data, nullptr);
    EXPECT_EQ(paged.pixels->pagedStore->residentBudget, 100);
    EXPECT_EQ(paged.pixels->pagedStore->tileWidth, 50);

    // A layout value outside the table and a negative width both end in the same exception as a
    // refused size.
    EXPECT_THROW(ImageBuffer(4, 4, PixelLayout(9)), BadAllocation);
    EXPECT_THROW(ImageBuffer(-4, 4, RGB8), BadAllocation);

    // Caller memory is wrapped, neither copied nor owned.
    uint8_t memory[2 * 2 * 3] = {};
    {
        // The inner scope destroys the image before the last check, so the caller's array must
        // survive it with the written bytes.
        ImageBuffer wrapped(2, 2, RGB8, memory);
        EXPECT_EQ(wrapped.pixels->data, memory);
        EXPECT_EQ(wrapped.pixels->ownsData, 0);
        uint8_t v[3] = {1, 2, 3};
        wrapped.pixels->setPixelRGB8(1, 1, v);
    }
    EXPECT_EQ(memory[9], 1);
}

TEST(ImageBuffer, PagedImageRemovesItsBackingFile)
{
    auto image = makeImage(640, 600, RGBA8, true);
    // The name is copied because releasing the pixels ends the store that holds it.
    std::string file = image->pixels->pagedStore->backingFileName;
    EXPECT_TRUE(fileExists(file.c_str()));
    image->releasePixels();
    EXPECT_FALSE(fileExists(file.c_str()));
}

TEST(ImageBuffer, KindFollowsTheLastExtension)
{
    // Case is ignored and only the last extension counts, so x.tga.sgi is kind 0 and not 4.
    // Unknown, overlong, empty and null paths fall back to 8.
    struct Case {
        const char* path;
        int kind;
    } cases[] = {
        {"photo.JPG", 5},   {"a/b.jpeg", 5},    {"scan.tiff", 3},     {"scan.tif", 3},  {"noextension", 8},
        {"x.tga.sgi", 0},   {"x.rgba", 0},      {"x.RGB", 0},         {"x.targa", 4},   {"x.shd", 7},
        {"x.png", 8},       {"", 8},            {nullptr, 8},         {"x.averyveryverylongext", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageBuffer::imageKindForPath(c.path), c.kind) << (c.path ? c.path : "(none)");
}

TEST(ImageBuffer, UnreadableKindsLoadWithoutPixels)
{
    std::string tif = renderTestPath("picture.tif");
    // Three bytes are shorter than a TIFF header. The constructor must not throw, and it keeps the
    // path even though there are no pixels.
    writeBytes(tif, {1, 2, 3});
    ImageBuffer image(tif.c_str());
    EXPECT_EQ(image.layout, NoPixels);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STREQ(image.name, "");
    EXPECT_STREQ(image.path, tif.c_str());
}

TEST(ImageBuffer, ResamplingKeepsUniformColourAndAveragesAreas)
{
    ColorRGBA c = rgba(200, 100, 50, 255);
    for (PixelLayout layout : {RGB8, RGBA8, ARGB8, ARGB16}) {
        ImageBuffer source(4, 4, layout);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                source.pixels->setColor(x, y, c);
        // From 4 pixels these halve, double, and take 4/3 source pixels for each target pixel.
        for (int size : {2, 8, 3}) {
            ImageBuffer target(size, size, RGBA8);
            ASSERT_EQ(source.resampleInto(&target), 0);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    uint8_t p[4];
                    target.pixels->fetchClamped(x, y, p);
                    // Thirds do not add up exactly, so the 3 x 3 case may lose one step.
                    int slack = size == 3 ? 1 : 0;
                    EXPECT_NEAR(p[0], 200, slack) << layout << " " << size;
                    EXPECT_NEAR(p[1], 100, slack);
                    EXPECT_NEAR(p[2], 50, slack);
                    EXPECT_NEAR(p[3], 255, slack);
                }
        }
    }
    // Shrinking averages: black and white halves into one grey pixel.
    ImageBuffer halves(2, 1, RGB8), one(1, 1, RGB8);
    // The left pixel keeps its initial black, so the average is 127.5, which rounds to 128.
    uint8_t white[3] = {255, 255, 255};
    halves.pixels->setPixelRGB8(1, 0, white);
    ASSERT_EQ(halves.resampleInto(&one), 0);
    EXPECT_EQ(one.pixels->data[0], 128);

    ImageBuffer empty(".nothing");
    EXPECT_EQ(empty.resampleInto(&one), -1);

    // Wide rows: the footprint x x target width passes 2^31.
    ImageBuffer wide(70000, 1, RGB8), narrower(40000, 1, RGB8);
    std::memset(wide.pixels->data, 90, size_t(70000) * 3);
    ASSERT_EQ(wide.resampleInto(&narrower), 0);
    // Target 30000 starts at source 52500, and 52500 x 40000 = 2.1e9 is just below 2^31. Target
    // 39999 starts near source 69998 and goes past it.
    for (int x : {0, 20000, 30000, 39999})
        EXPECT_NEAR(narrower.pixels->data[size_t(x) * 3], 90, 1) << x;
}

TEST(ImageBuffer, CompositeOverBackground)
{
    ImageBuffer front(3, 1, RGBA8), back(3, 1, RGBA8), backRGB(3, 1, RGB8);
    // One pixel each of partial, full and zero alpha.
    const uint8_t pixels[3][4] = {{100, 0, 0, 128}, {1, 2, 3, 255}, {9, 9, 9, 0}};
    for (int x = 0; x < 3; ++x)
        front.pixels->storeClamped(x, 0, pixels[x]);
    uint8_t under[4] = {0, 200, 0, 255};
    for (int x = 0; x < 3; ++x) {
        back.pixels->storeClamped(x, 0, under);
        backRGB.pixels->setPixelRGB8(x, 0, under);
    }
    // compositeOver writes its result into the front image, so the second composite needs its own
    // copy made beforehand.
    ImageBuffer front2(3, 1, RGBA8);
    std::memcpy(front2.pixels->data, front.pixels->data, 12);

    ASSERT_EQ(front.compositeOver(&back), 0);
    // The front counts as premultiplied: its red 100 is kept whole, and the background adds 1 -
    // 128/255 = 0.498 of its 200, cut from 99.6 to 99.
    float f = 1.0f - 128 * (1.0f / 255.0f);
    const uint8_t* p = front.pixels->data;
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], int(f * 200));
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], std::min(255, 128 + int(f * 255)));
    EXPECT_EQ(std::vector<int>(p + 4, p + 8), (std::vector<int>{1, 2, 3, 255}));
    // Where the front's alpha is 0 the background replaces the pixel, so the leftover nines do not
    // add to it.
    EXPECT_EQ(std::vector<int>(p + 8, p + 12), (std::vector<int>{0, 200, 0, 255}));

    ASSERT_EQ(front2.compositeOver(&backRGB), 0);
    p = front2.pixels->data;
    EXPECT_EQ(p[3], 128);  // an RGB background leaves alpha
    EXPECT_EQ(std::vector<int>(p + 8, p + 12), (std::vector<int>{0, 200, 0, 0}));

    ImageBuffer wrongSize(2, 1, RGBA8), wrongLayout(3, 1, ARGB8);
    // Sizes must match, the front must be RGBA8, and an ARGB8 background is refused as well.
    EXPECT_EQ(front.compositeOver(&wrongSize), -1);
    EXPECT_EQ(front.compositeOver(&wrongLayout), -1);
    EXPECT_EQ(wrongLayout.compositeOver(&back), -1);
}

TEST(ImageBuffer, FlipVerticalSwapsRowsInEveryLayoutAndForm)
{
    for (bool paged : {false, true})
        for (int layout = RGB8; layout <= ARGBDouble; ++layout) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << (paged ? " paged" : ""));
            // An odd height: the middle row stays where it is.
            auto image = makeImage(640, 601, PixelLayout(layout), paged);
            int32_t bpp = image->pixels->bytesPerPixel;
            // One whole pixel filled with a single value, so checking its first and last byte
            // catches a pixel moved only in part.
            std::vector<uint8_t> mark(static_cast<size_t>(bpp));
            for (int y = 0; y < 601; ++y) {
                std::fill(mark.begin(), mark.end(), uint8_t(y));
                image->pixels->setPixel16(y, y, mark.data());  // raw bytes of any element size
            }
            ASSERT_EQ(image->flipVertical(), 0);
            for (int y : {0, 1, 300, 599, 600}) {
                std::vector<uint8_t> got(static_cast<size_t>(bpp));
                // Row y now holds the old row 600 - y, whose mark was on the diagonal in column
                // 600 - y. For y = 1 that is column 599, with byte 599 mod 256 = 87.
                image->pixels->fetch16(600 - y, y, got.data());
                EXPECT_EQ(got[0], uint8_t(600 - y));
                EXPECT_EQ(got.back(), uint8_t(600 - y));
            }
        }
    ImageBuffer none("none.xyz");
    EXPECT_EQ(none.flipVertical(), -1);
}

TEST(ImageBuffer, PremultiplyOnlyTouchesRGBA8)
{
    ImageBuffer image(1, 1, RGBA8), other(1, 1, ARGB8);
    // 200 x 128 / 255 = 100.4 is cut to 100, and likewise 100 gives 50 and 50 gives 25.
    uint8_t p[4] = {200, 100, 50, 128};
    image.pixels->storeClamped(0, 0, p);
    other.pixels->storeClamped(0, 0, p);
    image.premultiplyAlpha();
    other.premultiplyAlpha();
    EXPECT_EQ(std::vector<int>(image.pixels->data, image.pixels->data + 4), (std::vector<int>{100, 50, 25, 128}));
    EXPECT_EQ(other.pixels->data[0], 200);
}

TEST(ImageBuffer, PremultiplyAndCompositeWorkOnEveryRowOfBothForms)
{
    // Large enough to page, with a pattern that differs from row to row.
    std::vector<uint8_t> results[2];
    for (bool paged : {false, true}) {
        auto front = makeImage(640, 600, RGBA8, paged);
        auto back = makeImage(640, 600, RGB8, paged);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 640; ++x) {
                // The sums wrap at 256, so alpha varies over its range: at (611, 571) it is 4848
                // mod 256 = 240.
                uint8_t p[4] = {uint8_t(x), uint8_t(y), uint8_t(x + y), uint8_t(x * 7 + y)};
                uint8_t q[3] = {uint8_t(y), uint8_t(x), 7};
                front->pixels->storeClamped(x, y, p);
                back->pixels->setPixelRGB8(x, y, q);
            }
        // This has to come first, because compositeOver adds the front's colour unscaled.
        front->premultiplyAlpha();
        ASSERT_EQ(front->compositeOver(back.get()), 0);
        uint8_t got[4];
        front->pixels->fetchClamped(611, 571, got);
        // (99, 59, 158, 240) premultiplied is (93, 55, 148); over (59, 99, 7) with f = 15/255.
        EXPECT_EQ(std::vector<int>(got, got + 4), (std::vector<int>{96, 60, 148, 240})) << (paged ? "paged" : "memory");
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 640; ++x) {
                front->pixels->fetchClamped(x, y, got);
                // Index 0 collects the in-memory result and index 1 the paged one, 1,536,000 bytes
                // each, in the same row order.
                results[paged].insert(results[paged].end(), got, got + 4);
            }
    }
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(ImageBuffer, NarrowColourReadOfAWidePixelStaysInItsBuffer)
{
    // A 32-byte pixel read through the three-byte accessor: the sanitizer
    // builds see any write past the accessor's own buffer.
    ImageBuffer image(1, 1, ARGBDouble);
    ColorRGBA c(1, 1, 1, 1);
    image.pixels->setPixelARGBDouble(0, 0, c);
    EXPECT_EQ(image.pixels->getPixelRGB8(0, 0, &c), 0);
    EXPECT_EQ(c.a, 1.0f);  // RGB8 reads have alpha 1 whatever the bytes
}

TEST(ImageBuffer, AllocatingAgainReplacesThePixels)
{
    ImageBuffer image(4, 4, RGB8);
    // Size and layout change together, so width, height and bytes per pixel must all follow the
    // new call.
    image.allocatePixels(2, 3, RGBA8);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixels->bytesPerPixel, 4);
    EXPECT_THROW(image.allocatePixels(2, 2, 12), BadAllocation);
    EXPECT_EQ(image.layout, RGBA8);  // a refused layout changes nothing
}
