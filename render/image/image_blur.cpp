// Blur filters of ImageBuffer: the box blur over summed-area tables, whose
// cost does not depend on the radius, and the small Gaussian convolution.
#include "render/image/image_blur.h"

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "render/image/image_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Per pass values of one box: colour averages over the pixels with alpha,
// alpha averaged over the whole box.
struct BoxValues {
    int r, g, b;
    int a;
};

// The sum and count rows a box reads: the box's last row and the row just
// before its first (a zero row at the image's top edge).
struct BoxRows {
    const uint32_t* sumsBottom;
    const uint32_t* countsBottom;
    const uint32_t* sumsTop;
    const uint32_t* countsTop;
    int32_t rows;  // bottom - top
};

BoxRows boxRows(const uint32_t* sums, const uint32_t* counts, const uint32_t* zeros, int32_t width,
                int32_t height, int32_t y, int32_t h)
{
    int32_t top = (y - h > 0 ? y - h : 0) - 1;
    int32_t bottom = y + h < height - 1 ? y + h : height - 1;
    size_t w = size_t(width);
    BoxRows r;
    r.sumsBottom = sums + size_t(bottom) * w * 4;
    r.countsBottom = counts + size_t(bottom) * w;
    r.sumsTop = top >= 0 ? sums + size_t(top) * w * 4 : zeros;
    r.countsTop = top >= 0 ? counts + size_t(top) * w : zeros;
    r.rows = bottom - top;
    return r;
}

// Alpha is trunc(sum x table[area]) taken in extended precision: a box of
// opaque pixels whose reciprocal lies just below 1/area (9, 49, ...) loses a
// step. That equals the integer quotient, one less for an exact multiple when
// the area's reciprocal is low; lowReciprocal marks those areas.
inline int alphaAverage(uint32_t sum, int32_t area, const double* reciprocal, const uint8_t* lowReciprocal)
{
    if (area <= 0)
        return 0;
    // The quotient from the reciprocal, off by at most one, then made exact.
    int64_t q = int64_t(double(sum) * reciprocal[area]);
    int64_t r = int64_t(sum) - q * area;
    if (r < 0) {
        --q;
        r += area;
    } else if (r >= area) {
        ++q;
        r -= area;
    }
    if (r == 0 && q > 0 && lowReciprocal[area])
        --q;
    return int(q);
}

inline __attribute__((always_inline)) BoxValues boxValues(const BoxRows& rows, int32_t x, int32_t h, int32_t width,
                                                          const double* reciprocal, const uint8_t* lowReciprocal)
{
    int32_t left = (x - h > 0 ? x - h : 0) - 1;
    int32_t right = x + h < width - 1 ? x + h : width - 1;
    const uint32_t* br = rows.sumsBottom + size_t(right) * 4;
    const uint32_t* tr = rows.sumsTop + size_t(right) * 4;
    uint32_t box[4], count;
    if (left >= 0) {
        const uint32_t* bl = rows.sumsBottom + size_t(left) * 4;
        const uint32_t* tl = rows.sumsTop + size_t(left) * 4;
        for (int c = 0; c < 4; ++c)
            box[c] = br[c] + tl[c] - bl[c] - tr[c];
        count = rows.countsBottom[right] + rows.countsTop[left] - rows.countsBottom[left] - rows.countsTop[right];
    } else {
        for (int c = 0; c < 4; ++c)
            box[c] = br[c] - tr[c];
        count = rows.countsBottom[right] - rows.countsTop[right];
    }
    int32_t area = rows.rows * (right - left);
    double perCount = reciprocal[count];
    BoxValues v;
    // All values are positive, so the conversions truncate.
    v.r = int(box[1] * perCount + 0.001);
    v.g = int(box[2] * perCount + 0.001);
    v.b = int(box[3] * perCount + 0.001);
    v.a = alphaAverage(box[0], area, reciprocal, lowReciprocal);
    return v;
}

}  // namespace

int ImageBuffer::boxBlur(float amount, int channelFlags)
{
    if (layout != RGBA8 || !pixels)
        return -1;
    float r = amount * 0.6666667f;
    if (!(r > 0.0f))
        return 0;
    if (width == 0 || height == 0)
        return 0;
    // Boxes are clamped into the image, so beyond its size a larger radius
    // changes nothing but the blend weight, which follows r modulo 2. Such
    // radii (a preset can hold any amount) are brought down keeping both.
    float covering = 2.0f * (float(width > height ? width : height) + 1.0f);  // inner half size beyond the image
    if (r > covering)
        r = (std::isfinite(r) ? std::fmod(r, 2.0f) : 0.0f) + covering;

    // No count or box area exceeds the image's pixel count.
    int64_t side = int64_t(std::ceil(r)) + 3;
    int64_t entries = std::min(side * side * 3, int64_t(width) * height + 1);
    if (entries > INT32_MAX)
        throwBadAllocation();
    GrowArray<double> reciprocals(0, 10);
    reciprocals.setCapacity(int32_t(entries));
    reciprocals.setCount(int32_t(entries));
    reciprocals[0] = 0.0;
    for (int32_t i = 1; i < reciprocals.count; ++i)
        reciprocals[i] = 1.0 / i;

    ImageBuffer work(width, height, Quad32);
    HostBlock countBlock;
    auto* counts = static_cast<uint32_t*>(countBlock.allocateZeroed(size_t(width) * size_t(height), sizeof(uint32_t)));
    if (!counts)
        throwBadAllocation();
    for (int pass = 0; pass < 3; ++pass)
        boxBlurPass(r, channelFlags, &work, counts, reciprocals.data);
    return 0;
}

int ImageBuffer::buildBoxSums(ImageBuffer* work, uint32_t* counts, int channelFlags)
{
    auto* sums = reinterpret_cast<uint32_t*>(work->pixels->data);
    size_t w = size_t(width);
    uint32_t mask[4] = {(channelFlags & 8) ? ~0u : 0u, (channelFlags & 1) ? ~0u : 0u, (channelFlags & 2) ? ~0u : 0u,
                        (channelFlags & 4) ? ~0u : 0u};
    uint8_t* row = static_cast<uint8_t*>(allocateOrThrow(w * 4));
    for (int32_t y = 0; y < height; ++y) {
        pixels->readRow(y, row);
        uint32_t running[5] = {0, 0, 0, 0, 0};
        uint32_t* out = sums + size_t(y) * w * 4;
        uint32_t* outCount = counts + size_t(y) * w;
        const uint32_t* above = y > 0 ? out - w * 4 : nullptr;
        const uint32_t* aboveCount = y > 0 ? outCount - w : nullptr;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            // The count always follows the pixels with alpha, so colour
            // averages stay right when alpha itself is not blurred.
            if (p[3] > 0) {
                running[0] += p[3] & mask[0];
                running[1] += p[0] & mask[1];
                running[2] += p[1] & mask[2];
                running[3] += p[2] & mask[3];
                running[4] += 1;
            }
            for (int c = 0; c < 4; ++c)
                out[x * 4 + size_t(c)] = running[c] + (above ? above[x * 4 + size_t(c)] : 0);
            outCount[x] = running[4] + (aboveCount ? aboveCount[x] : 0);
        }
    }
    freeBlock(row);
    return 0;
}

int ImageBuffer::boxBlurPass(float radius, int channelFlags, ImageBuffer* work, uint32_t* counts,
                             const double* reciprocals)
{
    int32_t whole = int32_t(radius);
    int32_t a = whole / 2;
    int32_t b = a + 1;
    double f = (double(radius) - 2 * a) / 2;
    double g = 1.0 - f;
    // Alpha averages need the plain alpha sums even when alpha is not selected.
    buildBoxSums(work, counts, channelFlags | 8);

    const auto* sums = reinterpret_cast<const uint32_t*>(work->pixels->data);
    size_t w = size_t(width);
    uint8_t* row = static_cast<uint8_t*>(allocateOrThrow(w * 4));
    auto* zeros = static_cast<uint32_t*>(allocateOrThrow(w * 4 * sizeof(uint32_t)));
    std::memset(zeros, 0, w * 4 * sizeof(uint32_t));
    bool selected[3] = {(channelFlags & 1) != 0, (channelFlags & 2) != 0, (channelFlags & 4) != 0};
    bool alphaSelected = (channelFlags & 8) != 0;
    int64_t largestBox = int64_t(2 * b + 1) * (2 * b + 1);
    int32_t largestArea = int32_t(std::min(largestBox, int64_t(width) * height));
    auto* lowReciprocal = static_cast<uint8_t*>(allocateOrThrow(size_t(largestArea) + 1));
    for (int32_t area = 0; area <= largestArea; ++area)
        lowReciprocal[area] = area > 0 && static_cast<long double>(reciprocals[area]) * area < 1.0L;
    for (int32_t y = 0; y < height; ++y) {
        pixels->readRow(y, row);
        BoxRows innerRows = boxRows(sums, counts, zeros, width, height, y, a);
        BoxRows outerRows = boxRows(sums, counts, zeros, width, height, y, b);
        for (int32_t x = 0; x < width; ++x) {
            BoxValues inner = boxValues(innerRows, x, a, width, reciprocals, lowReciprocal);
            BoxValues outer = boxValues(outerRows, x, b, width, reciprocals, lowReciprocal);
            int in[3] = {inner.r, inner.g, inner.b};
            int out[3] = {outer.r, outer.g, outer.b};
            uint8_t* p = row + size_t(x) * 4;
            int alpha;
            if (inner.a == 0) {
                for (int c = 0; c < 3; ++c)
                    if (selected[c])
                        p[c] = uint8_t(out[c]);
                alpha = int(outer.a * f);
            } else if (outer.a == 0) {
                for (int c = 0; c < 3; ++c)
                    if (selected[c])
                        p[c] = uint8_t(in[c]);
                alpha = int(inner.a * g);
            } else {
                for (int c = 0; c < 3; ++c)
                    if (selected[c])
                        p[c] = uint8_t(in[c] * g + out[c] * f);
                alpha = int(inner.a * g + outer.a * f);
            }
            if (alphaSelected)
                p[3] = uint8_t(alpha);
        }
        pixels->writeRow(y, row);
    }
    freeBlock(zeros);
    freeBlock(lowReciprocal);
    freeBlock(row);
    return 0;
}

int32_t gaussianKernelSize(double radius)
{
    double half = std::ceil(radius - 0.5);
    return half > 0 ? 2 * int32_t(half) + 1 : 1;
}

void buildGaussianKernel(double radius, int32_t n, float* kernel)
{
    float step = float(1.0 / radius);
    // Centred on the middle element for any radius; for whole radii these are
    // the positions -1, ..., 1 in steps of 1/radius.
    float middle = float((n - 1) / 2);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            float u = n == 1 ? 0.0f : (float(i) - middle) * step;
            float v = n == 1 ? 0.0f : (float(j) - middle) * step;
            float weight = float(std::pow(2.0, -2.0 * (double(u) * u + double(v) * v)));
            kernel[i * n + j] = weight;
            sum += weight;
        }
    for (int32_t i = 0; i < n * n; ++i)
        kernel[i] /= sum;
}

namespace {

uint8_t clampToByte(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return uint8_t(v);
}

inline const uint8_t* sourcePixel(ImageBuffer* source, int32_t x, int32_t y, uint8_t* scratch)
{
    x = x < 0 ? 0 : (x >= source->width ? source->width - 1 : x);
    y = y < 0 ? 0 : (y >= source->height ? source->height - 1 : y);
    PixelArray* p = source->pixels;
    if (p->data)
        return p->address(x, y);
    if (p->bytesPerPixel == 4)
        p->fetchClamped(x, y, scratch);
    else
        p->fetchRGB8(x, y, scratch);
    return scratch;
}

}  // namespace

void gaussianSampleRGBA8(const float* kernel, int32_t n, int32_t x, int32_t y, ImageBuffer* source,
                         ImageBuffer* destination)
{
    int32_t d = (n - 1) / 2;
    float r = 0, g = 0, b = 0, a = 0;
    double transparent = 0;
    uint8_t scratch[4];
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < n; ++l) {
            const uint8_t* p = sourcePixel(source, x - d + l, y - d + k, scratch);
            float w = kernel[k * n + l];
            if (p[3] > 0) {
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
            } else {
                transparent += w;
            }
            a += w * p[3];
        }
    if (transparent >= 1.0) {
        r = g = b = 0;
    } else if (transparent > 0) {
        // The colour is the mean of the pixels that have any.
        float scale = float(1.0 / (1.0 - transparent));
        r *= scale;
        g *= scale;
        b *= scale;
    }
    uint8_t out[4] = {clampToByte(r), clampToByte(g), clampToByte(b), clampToByte(a)};
    destination->pixels->storeClamped(x, y, out);
}

void gaussianSampleRGB8(const float* kernel, int32_t n, int32_t x, int32_t y, ImageBuffer* source,
                        ImageBuffer* destination)
{
    int32_t d = (n - 1) / 2;
    float r = 0, g = 0, b = 0;
    uint8_t scratch[4];
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < n; ++l) {
            const uint8_t* p = sourcePixel(source, x - d + l, y - d + k, scratch);
            float w = kernel[k * n + l];
            r += w * p[0];
            g += w * p[1];
            b += w * p[2];
        }
    uint8_t out[3] = {clampToByte(r), clampToByte(g), clampToByte(b)};
    destination->pixels->setPixelRGB8(x, y, out);
}

int ImageBuffer::gaussianBlur(double radius, int64_t memoryLimit)
{
    if ((layout != RGB8 && layout != RGBA8) || !pixels)
        return -1;
    int32_t n = gaussianKernelSize(radius);
    GrowArray<float> kernel(n * n, 10);
    kernel.setCount(n * n);
    buildGaussianKernel(radius, n, kernel.data);

    ImageBuffer copy(width, height, PixelLayout(layout), nullptr, memoryLimit);
    uint8_t* row = static_cast<uint8_t*>(allocateOrThrow(size_t(width) * size_t(pixels->bytesPerPixel) + 1));
    for (int32_t y = 0; y < height; ++y) {
        pixels->readRow(y, row);
        copy.pixels->writeRow(y, row);
    }
    freeBlock(row);
    auto* sample = layout == RGBA8 ? gaussianSampleRGBA8 : gaussianSampleRGB8;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            sample(kernel.data, n, x, y, &copy, this);
    return 0;
}
