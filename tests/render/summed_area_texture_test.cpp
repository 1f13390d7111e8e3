#include "render/media/summed_area_texture.h"

#include "render/image/image_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// value(x, y, c) of a deterministic pattern.
uint8_t patternValue(int x, int y, int c) { return uint8_t((x * 37 + y * 91 + c * 53 + ((x ^ y) & 7) * 11) & 255); }

std::unique_ptr<ImageBuffer> patternImage(int w, int h, PixelLayout layout)
{
    auto image = std::make_unique<ImageBuffer>(w, h, layout);
    int bpp = image->pixels->bytesPerPixel;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                image->pixels->address(x, y)[c] = patternValue(x, y, c);
    return image;
}

// The exact mean over a real rectangle, each pixel weighted by its overlap.
double exactMean(int channel, double x0, double y0, double x1, double y1)
{
    double total = 0;
    for (int y = int(std::floor(y0)); y <= int(std::floor(y1)); ++y)
        for (int x = int(std::floor(x0)); x <= int(std::floor(x1)); ++x) {
            double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
            double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
            if (wx > 0 && wy > 0)
                total += wx * wy * patternValue(x, y, channel);
        }
    return total / ((x1 - x0) * (y1 - y0));
}

uint8_t byteOf(float channel) { return uint8_t(std::lround(channel * 255.0f)); }

}  // namespace

TEST(SummedAreaTexture, BoxAveragesAndFiltersAreExact)
{
    auto image = patternImage(37, 29, RGBA8);
    SummedAreaTexture texture(image.get(), "pattern", false, false);
    EXPECT_EQ(texture.hasAlpha, 1);
    EXPECT_STREQ(texture.name, "pattern");

    const int boxes[][4] = {{0, 0, 0, 0}, {0, 0, 36, 28}, {5, 7, 5, 20}, {3, 4, 30, 9}, {36, 28, 36, 28}};
    for (const auto& b : boxes) {
        uint8_t got[4];
        texture.boxAverage(b[0], b[1], b[2], b[3], got);
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int y = b[1]; y <= b[3]; ++y)
                for (int x = b[0]; x <= b[2]; ++x)
                    sum += patternValue(x, y, c);
            EXPECT_EQ(got[c], uint8_t(sum / ((b[2] - b[0] + 1) * (b[3] - b[1] + 1)))) << b[0] << "," << b[1];
        }
    }

    const double rects[][4] = {{0.25, 0.5, 3.75, 2.5}, {2, 3, 30, 20}, {10.3, 4.9, 11.2, 22.7},
                               {0.5, 0.5, 1.5, 1.5},   {1.1, 1.2, 1.6, 1.9}, {3.0, 2.0, 36.0, 28.0}};
    for (const auto& r : rects) {
        uint8_t got[4];
        texture.boxFilter(r[0], r[1], r[2], r[3], got);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got[c], int(std::floor(exactMean(c, r[0], r[1], r[2], r[3]) + 0.5)))
                << r[0] << "," << r[1] << "," << r[2] << "," << r[3] << " channel " << c;
    }
    EXPECT_EQ(texture.sumAt(37, 0), nullptr);
    ASSERT_NE(texture.sumAt(36, 28), nullptr);
}

TEST(SummedAreaTexture, SampleAreaPicksBilinearOrBoxByRectangleSize)
{
    auto image = patternImage(12, 10, RGB8);
    SummedAreaTexture texture(image.get(), nullptr, false, false);
    ColorRGBA c;
    auto px = [](int x, int y, int ch) { return int(patternValue(x, y, ch)); };

    // Centred on a pixel centre: that pixel.
    ASSERT_EQ(texture.sampleArea(3.25, 4.25, 3.75, 4.75, &c), 0);
    EXPECT_EQ(byteOf(c.r), px(3, 4, 0));
    EXPECT_EQ(byteOf(c.g), px(3, 4, 1));
    EXPECT_EQ(c.a, 1.0f);

    // Centred on a pixel corner: the four around it, interpolated with truncation.
    ASSERT_EQ(texture.sampleArea(2.75, 2.75, 3.25, 3.25, &c), 0);
    for (int ch = 0; ch < 3; ++ch) {
        int left = int(px(2, 2, ch) + (px(2, 3, ch) - px(2, 2, ch)) * 0.5);
        int right = int(px(3, 2, ch) + (px(3, 3, ch) - px(3, 2, ch)) * 0.5);
        int expected = int(left + (right - left) * 0.5);
        EXPECT_EQ(byteOf(ch == 0 ? c.r : ch == 1 ? c.g : c.b), expected) << ch;
    }

    // A zero-width rectangle is widened and sampled like a thin one.
    ColorRGBA thin;
    ASSERT_EQ(texture.sampleArea(5.5, 2.5, 5.5, 2.5, &c), 0);
    texture.sampleArea(5.5, 2.5, 5.501, 2.501, &thin);
    EXPECT_EQ(c, thin);

    // 1.5 x 0.2 blends bilinear and box half and half; 2.5 x 0.2 is the box alone.
    ColorRGBA bilinearPart, boxPart;
    texture.sampleArea(4.0, 5.0, 5.5, 5.2, &c);
    uint8_t box[4];
    texture.boxFilter(4.0, 5.0, 5.5, 5.2, box);
    boxPart.setFromRGB8(box);
    // The bilinear part on its own: the same centre with a rectangle under one pixel.
    texture.sampleArea(4.5, 5.0, 5.0, 5.2, &bilinearPart);
    EXPECT_NEAR(c.r, 0.5f * bilinearPart.r + 0.5f * boxPart.r, 1e-6);
    texture.sampleArea(4.0, 5.0, 6.5, 5.2, &c);
    texture.boxFilter(4.0, 5.0, 6.5, 5.2, box);
    boxPart.setFromRGB8(box);
    EXPECT_EQ(c, boxPart);

    // Beyond the texture the coordinates clamp to the edge pixels.
    ColorRGBA inside;
    texture.sampleArea(-20, -20, -10, -10, &c);
    texture.sampleArea(0, 0, 0, 0, &inside);
    EXPECT_EQ(c, inside);
    EXPECT_EQ(byteOf(c.r), px(0, 0, 0));
    ASSERT_EQ(texture.sampleArea(NAN, NAN, NAN, NAN, &c), 0);
    EXPECT_EQ(c, inside);

    // The picture ends at its width and height: the last pixel's own square
    // gives it exactly, and so does a point on, or beyond, the far corner.
    const int32_t last[2] = {texture.width - 1, texture.height - 1};
    for (double beyond : {0.0, 5.0}) {
        ASSERT_EQ(texture.sampleArea(last[0] + 1 + beyond, last[1] + 1 + beyond, last[0] + 1 + beyond,
                                     last[1] + 1 + beyond, &c),
                  0);
        EXPECT_EQ(byteOf(c.r), px(last[0], last[1], 0)) << beyond;
    }
    ASSERT_EQ(texture.sampleArea(last[0], last[1], last[0] + 1, last[1] + 1, &c), 0);
    EXPECT_EQ(byteOf(c.r), px(last[0], last[1], 0));
    EXPECT_EQ(byteOf(c.g), px(last[0], last[1], 1));
}

TEST(SummedAreaTexture, APixelsOwnSquareGivesItExactlyUpToTheEdges)
{
    // Footprints of one pixel whose corners rounding moved by a hair, as a
    // plane filling the frame hands them over: clamped at the picture's edge
    // one side comes out just under a pixel while the other is at least one.
    auto image = patternImage(12, 10, RGBA8);
    SummedAreaTexture texture(image.get(), nullptr, false, false);
    const double hairs[][4] = {{-1.15e-10, 1e-10, -1.1e-10, 1e-10},  {-1.15e-10, -1e-10, -1.1e-10, 2e-10},
                               {1e-10, -1.15e-10, 2e-10, -1.1e-10},   {2e-10, 1e-10, 1e-10, 2e-10},
                               {-2e-10, -2e-10, -1e-10, -1e-10},      {0, 0, 0, 0}};
    int64_t wrong = 0;
    for (const auto& h : hairs)
        for (int y = 0; y < texture.height; ++y)
            for (int x = 0; x < texture.width; ++x) {
                ColorRGBA c;
                ASSERT_EQ(texture.sampleArea(x + h[0], y + h[1], x + 1 + h[2], y + 1 + h[3], &c), 0);
                const float got[4] = {c.r, c.g, c.b, c.a};
                for (int ch = 0; ch < 4; ++ch)
                    wrong += byteOf(got[ch]) != patternValue(x, y, ch);
            }
    EXPECT_EQ(wrong, 0);
}

TEST(SummedAreaTexture, ChannelsWithAndWithoutAlpha)
{
    auto rgb = patternImage(4, 4, RGB8);
    SummedAreaTexture opaque(rgb.get(), "rgb", false, false);
    ColorRGBA c(0.2f, 0.4f, 0.6f, 0.9f);
    float v;
    ASSERT_EQ(opaque.channelValue(c, 3, &v), 0);
    EXPECT_FLOAT_EQ(v, 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f);
    EXPECT_EQ(opaque.channelValue(c, 4, &v), -1);
    EXPECT_EQ(opaque.channelValue(c, -1, &v), -1);

    auto rgba = patternImage(4, 4, RGBA8);
    SummedAreaTexture withAlpha(rgba.get(), "rgba", false, false);
    ASSERT_EQ(withAlpha.channelValue(c, 3, &v), 0);
    EXPECT_EQ(v, 0.9f);
    ASSERT_EQ(withAlpha.channelValue(c, 1, &v), 0);
    EXPECT_EQ(v, 0.4f);
}

TEST(SummedAreaTexture, EmptySourcesAndKeptImages)
{
    ImageBuffer none("missing.xyz");
    SummedAreaTexture empty(&none, "none", false, false);
    int32_t w = 7, h = 7;
    EXPECT_EQ(empty.size(&w, &h), -1);
    ColorRGBA c(1, 1, 1, 1);
    // Small rectangles answer black, opaque without alpha, transparent with it.
    EXPECT_EQ(empty.sampleArea(0.1, 0.1, 0.2, 0.2, &c), 0);
    EXPECT_EQ(c, ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(empty.sampleArea(0, 0, 5, 5, &c), -1);
    EXPECT_EQ(empty.sampleArea(1e300, 0, 2e300, 1, &c), -1);
    ImageBuffer noPixels(1, 1, RGBA8);
    noPixels.releasePixels();
    SummedAreaTexture emptyWithAlpha(&noPixels, "none", false, false);
    EXPECT_EQ(emptyWithAlpha.sampleArea(0.1, 0.1, 0.2, 0.2, &c), 0);
    EXPECT_EQ(c, ColorRGBA::zero());
    EXPECT_EQ(empty.toImageOnColor(ColorRGBA(0, 0, 0, 1), true), nullptr);

    // A kept image: sums appear on first use; the size comes from the image.
    auto* image = new ImageBuffer(3, 2, RGBA8);
    const uint8_t pixels[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},
                                  {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}};
    for (int i = 0; i < 6; ++i)
        image->pixels->storeClamped(i % 3, i / 3, pixels[i]);
    SummedAreaTexture kept(image, "kept", true, false);
    EXPECT_EQ(kept.sums, nullptr);
    ASSERT_EQ(kept.size(&w, &h), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(kept.toImageOnColor(ColorRGBA(0, 0, 0, 1), true), image);
    kept.releaseKeptImage();
    EXPECT_EQ(kept.keptImage, nullptr);
    ASSERT_NE(kept.sums, nullptr);
    ASSERT_EQ(kept.size(&w, &h), 0);
    EXPECT_EQ(w, 3);

    // Read back onto a white background, made opaque.
    ImageBuffer* back = kept.toImageOnColor(ColorRGBA(1, 1, 1, 1), true);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->layout, RGBA8);
    const uint8_t* p = back->pixels->address(1, 0);
    double a = 128 / 255.0;
    EXPECT_EQ(p[0], uint8_t((1 - a) * 255));
    EXPECT_EQ(p[1], uint8_t((1 - a) * 255 + a * 255));
    EXPECT_EQ(p[3], 255);
    p = back->pixels->address(2, 0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(kept.keptImage, back);
}

TEST(SummedAreaTexture, PremultipliesWhenAsked)
{
    auto image = std::make_unique<ImageBuffer>(1, 1, RGBA8);
    uint8_t p[4] = {200, 100, 50, 128};
    image->pixels->storeClamped(0, 0, p);
    SummedAreaTexture texture(image.get(), "p", false, true);
    uint8_t out[4];
    texture.boxAverage(0, 0, 0, 0, out);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{100, 50, 25, 128}));
}

TEST(SummedAreaTexture, LargestImageAveragesWithoutOverflow)
{
    // 4096 x 4096 opaque white: the whole-image sums come within one step of 2^32.
    auto* image = new ImageBuffer(4096, 4096, RGBA8);
    std::memset(image->pixels->data, 255, size_t(4096) * 4096 * 4);
    for (int x = 0; x < 4096; ++x)  // one dark column that the averages must see
        image->pixels->address(x, 100)[0] = 0;
    SummedAreaTexture texture(image, "big", true, false);
    uint8_t out[4];
    texture.boxAverage(0, 0, 4095, 4095, out);
    EXPECT_EQ(out[0], uint8_t(255.0 * 4095 / 4096));
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[3], 255);
    ColorRGBA c;
    ASSERT_EQ(texture.sampleArea(0, 0, 4095, 4095, &c), 0);
    EXPECT_EQ(c.g, 255 * ColorRGBA::kFrom8);
    EXPECT_EQ(byteOf(c.r), int(std::floor(255.0 * 4094 / 4095 + 0.5)));
}

TEST(SummedAreaTexture, AdoptedTableMemoryIsWrittenOverWhenTheSizeFits)
{
    struct Case {
        int width, height;
        bool reused;
    } cases[] = {{37, 29, true}, {20, 10, false}, {40, 30, false}};
    for (const Case& k : cases) {
        auto first = patternImage(37, 29, RGBA8);
        SummedAreaTexture old(first.get(), "old", false, false);
        const void* oldMemory = old.sums;

        // A new picture of the same pattern but changed pixels, so that stale
        // entries would show.
        auto image = patternImage(k.width, k.height, RGBA8);
        image->pixels->address(3, 4)[1] ^= 0x5a;
        SummedAreaTexture fresh(image.get(), "fresh", false, false);
        SummedAreaTexture next(nullptr, nullptr, false, false);
        next.adoptSumsMemory(old);
        next.build(image.get(), "next", false, false);

        // Other sizes get memory of their own (the heap may hand back the same address).
        if (k.reused) {
            EXPECT_EQ(next.sums, oldMemory);
        }
        int32_t w = 0, h = 0;
        EXPECT_EQ(old.size(&w, &h), -1) << "the old texture is left empty";
        ASSERT_EQ(next.size(&w, &h), 0);
        EXPECT_EQ(w, k.width);
        EXPECT_EQ(h, k.height);
        EXPECT_EQ(std::memcmp(next.sums, fresh.sums, size_t(k.width) * size_t(k.height) * 4 * sizeof(uint32_t)), 0)
            << k.width;
    }
}

// A grid's rows give each cell the bytes sampleArea's box filter gives its
// rectangle, with and without alpha: cells of two pixels and of fractions,
// edges past the picture and given in reverse; a cell less than a pixel on
// a side is left to sampleArea. A texture holding its picture unsummed
// gives the same bytes, from the pixels for cells of up to four pixels a
// side (a half-size bake) without building its table.
TEST(SummedAreaTexture, GridRowsGiveEachCellItsBoxFilter)
{
    struct Grid {
        int columns, rows;
        double left, right, top, bottom;  // the grid's outer edges in pixels
        bool fromPixels;                  // the held picture answers without a table
    } grids[] = {{18, 14, 0, 37, 0, 29, true},         {7, 5, -3.5, 40.25, 2.75, 31, false},
                 {9, 4, 37, 0, 29, 0, false},          {60, 10, 0, 37, 0, 29, true},
                 {18, 14, 0.5, 36.5, 0.25, 28.25, true}, {10, 8, -1.5, 33.5, 29, 1, true}};
    for (PixelLayout layout : {RGBA8, RGB8}) {
        auto image = patternImage(37, 29, layout);
        SummedAreaTexture texture(image.get(), "grid", false, false);
        for (const Grid& g : grids) {
            SCOPED_TRACE(testing::Message() << g.columns << " x " << g.rows << " layout " << layout);
            // Edges as products of a step, as the bake makes them.
            const double du = 1.0 / g.columns, dv = 1.0 / g.rows;
            std::vector<double> xs(size_t(g.columns) + 1);
            for (int c = 0; c <= g.columns; ++c)
                xs[size_t(c)] = g.left + (c * du) * (g.right - g.left);
            SummedAreaTexture::GridColumns columns, heldColumns;
            ASSERT_TRUE(texture.prepareGridColumns(xs.data(), g.columns, &columns));
            SummedAreaTexture held(nullptr, "grid", false, false);
            held.buildWhenSampled(patternImage(37, 29, layout).release(), "grid");
            ASSERT_TRUE(held.prepareGridColumns(xs.data(), g.columns, &heldColumns, std::fabs(dv * (g.bottom - g.top))));
            EXPECT_EQ(heldColumns.fromPixels, g.fromPixels);
            std::vector<uint8_t> bytes(size_t(g.columns) * 4), boxed(size_t(g.columns));
            std::vector<uint8_t> heldBytes(bytes.size()), heldBoxed(boxed.size());
            int compared = 0;
            for (int r = 0; r < g.rows; ++r) {
                const double ya = g.top + (r * dv) * (g.bottom - g.top), yb = g.top + ((r + 1) * dv) * (g.bottom - g.top);
                texture.sampleGridRow(columns, ya, yb, bytes.data(), boxed.data());
                held.sampleGridRow(heldColumns, ya, yb, heldBytes.data(), heldBoxed.data());
                EXPECT_EQ(heldBoxed, boxed) << r;
                for (int c = 0; c < g.columns; ++c) {
                    const double xa = xs[size_t(c)], xb = xs[size_t(c) + 1];
                    const double x0 = std::clamp(std::min(xa, xb), 0.0, 37.0), x1 = std::clamp(std::max(xa, xb), 0.0, 37.0);
                    const double y0 = std::clamp(std::min(ya, yb), 0.0, 29.0), y1 = std::clamp(std::max(ya, yb), 0.0, 29.0);
                    ASSERT_EQ(boxed[size_t(c)] != 0, x1 - x0 >= 1 && y1 - y0 >= 1) << c << ", " << r;
                    if (!boxed[size_t(c)])
                        continue;
                    ColorRGBA want, got;
                    ASSERT_EQ(texture.sampleArea(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb),
                                                 &want),
                              0);
                    texture.colorOfBytes(&bytes[size_t(c) * 4], &got);
                    EXPECT_EQ(got, want) << c << ", " << r;
                    EXPECT_EQ(std::memcmp(&heldBytes[size_t(c) * 4], &bytes[size_t(c) * 4], 4), 0) << c << ", " << r;
                    ++compared;
                }
            }
            EXPECT_EQ(held.sums == nullptr, g.fromPixels);
            // A sample the grid does not answer builds the table.
            ColorRGBA any;
            ASSERT_EQ(held.sampleArea(3.25, 4.5, 3.5, 4.75, &any), 0);
            EXPECT_NE(held.sums, nullptr);
            EXPECT_EQ(compared > 0, g.columns <= 37) << "only the grid of narrow cells has none";
        }
    }
}
