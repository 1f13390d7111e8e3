#include "render/image/image_blur.h"

#include "platform/win/kept_objects.h"
#include "render/image/image_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

Pixel pixelAt(ImageBuffer& image, int x, int y)
{
    uint8_t p[4];
    image.pixels->fetchClamped(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

void fill(ImageBuffer& image, Pixel v)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t p[4] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
            image.pixels->storeClamped(x, y, p);
        }
}

void fillNoise(ImageBuffer& image, unsigned seed, bool someTransparent)
{
    uint8_t* p = image.pixels->data;
    size_t n = size_t(image.width) * image.height * size_t(image.pixels->bytesPerPixel);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = uint8_t(seed >> 16);
        if (someTransparent && i % 4 == 3 && (seed >> 8) % 3 == 0)
            p[i] = 0;
    }
}

// The averages of a box clamped into the image from its sums: colour over
// the pixels with alpha, alpha over the whole area.
void boxAverages(const double s[4], int count, int area, double out[4])
{
    for (int c = 0; c < 3; ++c)
        out[c] = count ? std::trunc(s[c] * (1.0 / count) + 0.001) : 0;
    out[3] = double(std::trunc(static_cast<long double>(s[3]) * (1.0 / area)));
}

// One box pass over the image; box(x, y, half, out) gives the averages of the
// box of half size half around (x, y) in the pixels before the pass.
template <class Box>
void blendPass(ImageBuffer& image, float r, int channelFlags, Box box)
{
    int w = image.width, h = image.height;
    int R = int(r), a = R / 2, b = a + 1;
    double f = (double(r) - 2 * a) / 2;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double in[4], outer[4];
            box(x, y, a, in);
            box(x, y, b, outer);
            uint8_t* v = &out[(size_t(y) * w + x) * 4];
            if (in[3] == 0) {
                for (int c = 0; c < 3; ++c)
                    v[c] = uint8_t(outer[c]);
                v[3] = uint8_t(std::trunc(outer[3] * f));
            } else if (outer[3] == 0) {
                for (int c = 0; c < 3; ++c)
                    v[c] = uint8_t(in[c]);
                v[3] = uint8_t(std::trunc(in[3] * (1 - f)));
            } else {
                for (int c = 0; c < 4; ++c)
                    v[c] = uint8_t(in[c] * (1 - f) + outer[c] * f);
            }
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.pixels->address(x, y);
            for (int c = 0; c < 4; ++c)
                if (channelFlags & (1 << c))
                    p[c] = out[(size_t(y) * w + x) * 4 + size_t(c)];
        }
}

// One box pass computed straight from the pixels, box by box.
void referencePass(ImageBuffer& image, float r, int channelFlags = 15)
{
    int w = image.width, h = image.height;
    std::vector<uint8_t> src(image.pixels->data, image.pixels->data + size_t(w) * h * 4);
    blendPass(image, r, channelFlags, [&](int x, int y, int half, double out[4]) {
        double s[4] = {0, 0, 0, 0};
        int count = 0, area = 0;
        for (int j = std::max(0, y - half); j <= std::min(h - 1, y + half); ++j)
            for (int i = std::max(0, x - half); i <= std::min(w - 1, x + half); ++i) {
                const uint8_t* p = &src[(size_t(j) * w + i) * 4];
                ++area;
                if (p[3] > 0) {
                    ++count;
                    for (int c = 0; c < 4; ++c)
                        s[c] += p[c];
                }
            }
        boxAverages(s, count, area, out);
    });
}

// The same pass from 64-bit sums over the rectangles above and left of each
// pixel, for images too large to sum box by box.
void referencePassFromSums(ImageBuffer& image, float r)
{
    const int w = image.width, h = image.height;
    // Entry (x, y) of plane c sums the columns before x of the rows before y;
    // plane 4 counts the pixels with alpha.
    std::vector<int64_t> sums(size_t(w + 1) * (h + 1) * 5, 0);
    auto at = [&](int x, int y, int c) -> int64_t& { return sums[(size_t(y) * (w + 1) + x) * 5 + size_t(c)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = image.pixels->address(x, y);
            const int64_t v[5] = {p[3] ? p[0] : 0, p[3] ? p[1] : 0, p[3] ? p[2] : 0, p[3], p[3] ? 1 : 0};
            for (int c = 0; c < 5; ++c)
                at(x + 1, y + 1, c) = v[c] + at(x, y + 1, c) + at(x + 1, y, c) - at(x, y, c);
        }
    blendPass(image, r, 15, [&](int x, int y, int half, double out[4]) {
        const int x0 = std::max(0, x - half), x1 = std::min(w, x + half + 1);
        const int y0 = std::max(0, y - half), y1 = std::min(h, y + half + 1);
        double s[4];
        int64_t box[5];
        for (int c = 0; c < 5; ++c)
            box[c] = at(x1, y1, c) - at(x0, y1, c) - at(x1, y0, c) + at(x0, y0, c);
        for (int c = 0; c < 4; ++c)
            s[c] = double(box[c]);
        boxAverages(s, int(box[4]), (x1 - x0) * (y1 - y0), out);
    });
}

}  // namespace

TEST(BoxBlur, MatchesBoxesSummedDirectly)
{
    struct Case {
        int width, height;
        float amount, passRadius;
        int channelFlags;
        bool opaque = false;  // every alpha 255: every box's alpha quotient is whole
    } cases[] = {
        {23, 17, 3.0f, 3.0f * 0.6666667f, 15},
        {23, 17, 4.5f, 4.5f * 0.6666667f, 15},
        {23, 17, 7.0f, 7.0f * 0.6666667f, 15},
        {23, 17, 1.6f, 1.6f * 0.6666667f, 15},
        // Boxes that reach past both sides of narrow and short images.
        {1, 9, 4.5f, 4.5f * 0.6666667f, 15},
        {9, 1, 7.0f, 7.0f * 0.6666667f, 15},
        {7, 5, 30.0f, 30.0f * 0.6666667f, 15},
        {64, 6, 16.0f, 16.0f * 0.6666667f, 15},
        // Only some channels: the others keep their bytes.
        {37, 11, 4.5f, 4.5f * 0.6666667f, 1 | 8},
        {37, 11, 4.5f, 4.5f * 0.6666667f, 2 | 4},
        // Amounts far beyond the image (a preset may hold any) act as a radius
        // whose boxes cover it all, with the same blend weight.
        {23, 17, 3e12f, 60.0f, 15},
        {23, 17, INFINITY, 60.0f, 15},
        // Opaque images, with boxes cut by the sides along runs of pixels.
        {64, 20, 30.0f, 30.0f * 0.6666667f, 15, true},
        {90, 7, 100.0f, 100.0f * 0.6666667f, 15, true},
    };
    // Each case runs after a larger image: what the blur keeps between calls
    // must not leak from one image into the next. Both builds of the row
    // kernels take every case.
    for (bool processorsOwn : {true, false}) {
        useBoxBlurKernels(processorsOwn);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " amount " << c.amount << " flags "
                                            << c.channelFlags);
            ImageBuffer larger(90, 40, RGBA8);
            fillNoise(larger, 5, true);
            ASSERT_EQ(larger.boxBlur(c.amount, 15), 0);

            ImageBuffer image(c.width, c.height, RGBA8), expected(c.width, c.height, RGBA8);
            fillNoise(image, 11, true);
            if (c.opaque)
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x)
                        image.pixels->address(x, y)[3] = 255;
            size_t bytes = size_t(c.width) * c.height * 4;
            std::memcpy(expected.pixels->data, image.pixels->data, bytes);
            ASSERT_EQ(image.boxBlur(c.amount, c.channelFlags), 0);
            for (int pass = 0; pass < 3; ++pass)
                referencePass(expected, c.passRadius, c.channelFlags);
            EXPECT_EQ(std::memcmp(image.pixels->data, expected.pixels->data, bytes), 0) << processorsOwn;
        }
    }
    useBoxBlurKernels(true);
}

// The working tables reach the largest box that a radius makes in the
// image, and no further: a first blur after the kept working memory was let
// go (as a plug-in's unload does) reads every entry up to there, from boxes
// inside the image and from boxes that both sides of the image cut.
TEST(BoxBlur, AFirstBlurReachesTheLargestBoxOfItsRadius)
{
    struct Case {
        int width, height;
        float amount;
    } cases[] = {{90, 60, 9.0f}, {40, 30, 45.0f}, {30, 40, 46.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " amount " << c.amount);
        releaseKeptObjects();
        ImageBuffer image(c.width, c.height, RGBA8), expected(c.width, c.height, RGBA8);
        fillNoise(image, 7, false);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.pixels->address(x, y)[3] = 255;
        const size_t bytes = size_t(c.width) * c.height * 4;
        std::memcpy(expected.pixels->data, image.pixels->data, bytes);
        ASSERT_EQ(image.boxBlur(c.amount, 15), 0);
        for (int pass = 0; pass < 3; ++pass)
            referencePass(expected, c.amount * 0.6666667f, 15);
        EXPECT_EQ(std::memcmp(image.pixels->data, expected.pixels->data, bytes), 0);
    }
}

// Boxes the size of a large image need reciprocal tables of megabytes, which
// the blur keeps in memory of another kind than small ones; a smaller blur
// before and after must still read tables of the right length. At amount
// 900 some boxes of tens of thousands of pixels hold an alpha sum that is a
// whole multiple of their area, where the extended-precision product rounds
// back up to the quotient although the area's reciprocal is low.
TEST(BoxBlur, BoxesTheSizeOfALargeImage)
{
    const int w = 700, h = 500;
    for (float amount : {3.0f, 1500.0f, 4.5f, 900.0f}) {
        SCOPED_TRACE(testing::Message() << "amount " << amount);
        ImageBuffer image(w, h, RGBA8), expected(w, h, RGBA8);
        fillNoise(image, 13, true);
        std::memcpy(expected.pixels->data, image.pixels->data, size_t(w) * h * 4);
        ASSERT_EQ(image.boxBlur(amount, 15), 0);
        for (int pass = 0; pass < 3; ++pass)
            referencePassFromSums(expected, amount * 0.6666667f);
        EXPECT_EQ(std::memcmp(image.pixels->data, expected.pixels->data, size_t(w) * h * 4), 0);
    }
}

TEST(BoxBlur, PagedImagesBlurAsInMemory)
{
    // Above a memory limit the pixels live in tiles on disk.
    const int w = 700, h = 500;
    ImageBuffer inMemory(w, h, RGBA8);
    fillNoise(inMemory, 21, true);
    ImageBuffer paged(w, h, RGBA8, nullptr, 1400000);
    ASSERT_EQ(paged.pixels->data, nullptr);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y)
        paged.pixels->writeRow(y, inMemory.pixels->address(0, y));
    ASSERT_EQ(inMemory.boxBlur(5.0f, 15), 0);
    ASSERT_EQ(paged.boxBlur(5.0f, 15), 0);
    for (int y = 0; y < h; ++y) {
        paged.pixels->readRow(y, row.data());
        ASSERT_EQ(std::memcmp(row.data(), inMemory.pixels->address(0, y), row.size()), 0) << "row " << y;
    }
}

TEST(BoxBlur, UniformAndTransparentImages)
{
    ImageBuffer image(9, 9, RGBA8);
    fill(image, {90, 160, 30, 255});
    ASSERT_EQ(image.boxBlur(0.0f, 15), 0);
    EXPECT_EQ(pixelAt(image, 4, 4), (Pixel{90, 160, 30, 255}));

    // Three 3 x 3 passes: colours stay, alpha loses a step per pass to truncation.
    ASSERT_EQ(image.boxBlur(3.0f, 15), 0);
    EXPECT_EQ(pixelAt(image, 4, 4), (Pixel{90, 160, 30, 252}));


    // Colour is averaged over the pixels that have alpha only.
    ImageBuffer half(8, 8, RGBA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t p[4] = {200, 100, 50, uint8_t(x < 4 ? 255 : 0)};
            half.pixels->storeClamped(x, y, p);
        }
    half.boxBlur(3.0f, 15);
    Pixel edge = pixelAt(half, 4, 4);
    EXPECT_EQ(edge[0], 200);
    EXPECT_EQ(edge[1], 100);
    EXPECT_GT(edge[3], 0);
    EXPECT_LT(edge[3], 255);

    ImageBuffer clear(6, 6, RGBA8);
    fill(clear, {50, 60, 70, 0});
    clear.boxBlur(3.0f, 15);
    EXPECT_EQ(pixelAt(clear, 3, 3), (Pixel{0, 0, 0, 0}));

    // Unselected channels keep their values.
    ImageBuffer some(5, 5, RGBA8);
    fillNoise(some, 3, false);
    Pixel before = pixelAt(some, 2, 2);
    some.boxBlur(3.0f, 1 | 8);
    Pixel after = pixelAt(some, 2, 2);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);

    ImageBuffer rgb(4, 4, RGB8);
    EXPECT_EQ(rgb.boxBlur(3.0f, 15), -1);
}

TEST(GaussianBlur, KernelShape)
{
    for (double radius : {0.6, 1.0, 1.5, 2.0, 2.5}) {
        int n = gaussianKernelSize(radius);
        EXPECT_EQ(n, radius <= 0.5 ? 1 : radius <= 1.5 ? 3 : 5);
        std::vector<float> k(size_t(n * n));
        buildGaussianKernel(radius, n, k.data());
        double sum = 0;
        for (float w : k)
            sum += w;
        EXPECT_NEAR(sum, 1.0, 1e-5);
        // Centred and symmetric: the middle weighs most.
        int m = n / 2;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                EXPECT_FLOAT_EQ(k[size_t(i * n + j)], k[size_t((n - 1 - i) * n + (n - 1 - j))]);
                EXPECT_FLOAT_EQ(k[size_t(i * n + j)], k[size_t(j * n + i)]);
                EXPECT_LE(k[size_t(i * n + j)], k[size_t(m * n + m)]);
            }
    }
    std::vector<float> k(9);
    buildGaussianKernel(1.0, 3, k.data());
    EXPECT_NEAR(k[0] / k[4], 1.0 / 16, 1e-6);  // corner at distance^2 2: 2^-4
    EXPECT_NEAR(k[1] / k[4], 1.0 / 4, 1e-6);
    std::vector<float> one(1);
    buildGaussianKernel(0.5, 1, one.data());
    EXPECT_EQ(one[0], 1.0f);
}

TEST(GaussianBlur, AveragesColourOverOpaqueNeighbours)
{
    // Left column opaque red, right columns transparent.
    ImageBuffer image(3, 3, RGBA8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t p[4] = {uint8_t(x == 0 ? 200 : 10), 0, 0, uint8_t(x == 0 ? 255 : 0)};
            image.pixels->storeClamped(x, y, p);
        }
    ASSERT_EQ(image.gaussianBlur(1.0, 0), 0);
    Pixel centre = pixelAt(image, 1, 1);
    EXPECT_NEAR(centre[0], 200, 1);  // only red neighbours count for colour
    // Alpha: the left column's share of the kernel, 255 x (1 + 4 + 1) / 25 (weights 1, 4, 16).
    EXPECT_NEAR(centre[3], 255.0 * (1 + 4 + 1) / (4 * 1 + 4 * 4 + 16), 1);

    // n = 1: unchanged, except transparent pixels lose their colour.
    ImageBuffer small(2, 1, RGBA8);
    uint8_t opaque[4] = {1, 2, 3, 4}, clear[4] = {9, 9, 9, 0};
    small.pixels->storeClamped(0, 0, opaque);
    small.pixels->storeClamped(1, 0, clear);
    small.gaussianBlur(0.5, 0);
    EXPECT_EQ(pixelAt(small, 0, 0), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(pixelAt(small, 1, 0), (Pixel{0, 0, 0, 0}));
    // Radius 0 gives n = 1 as well.
    small.pixels->storeClamped(1, 0, clear);
    small.gaussianBlur(0.0, 0);
    EXPECT_EQ(pixelAt(small, 1, 0), (Pixel{0, 0, 0, 0}));

    ImageBuffer argb(2, 2, ARGB8);
    EXPECT_EQ(argb.gaussianBlur(1.0, 0), -1);
}

TEST(GaussianBlur, UniformImagesStayAndPagedCopiesAgree)
{
    ImageBuffer uniform(7, 5, RGB8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            uint8_t p[3] = {100, 150, 200};
            uniform.pixels->setPixelRGB8(x, y, p);
        }
    uniform.gaussianBlur(1.5, 0);
    for (int i = 0; i < 7 * 5 * 3; i += 3) {
        EXPECT_NEAR(uniform.pixels->data[i], 100, 1);
        EXPECT_NEAR(uniform.pixels->data[i + 2], 200, 1);
    }

    // A copy through a memory limit is paged and must give the same result.
    ImageBuffer a(700, 500, RGBA8), b(700, 500, RGBA8);
    fillNoise(a, 21, true);
    std::memcpy(b.pixels->data, a.pixels->data, 700 * 500 * 4);
    a.gaussianBlur(1.0, 0);
    b.gaussianBlur(1.0, 1200000);
    EXPECT_EQ(std::memcmp(a.pixels->data, b.pixels->data, 700 * 500 * 4), 0);
}
