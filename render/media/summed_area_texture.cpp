#include "render/media/summed_area_texture.h"

#include "foundation/allocate.h"
#include "render/image/image_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A coordinate that is not a number clamps to the low end.
inline double clampReal(double v, double lo, double hi) { return !(v > lo) ? lo : (v > hi ? hi : v); }
inline int32_t clampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One axis of a sample rectangle clamped into the picture (pixel i spans
// [i, i + 1): the picture ends at its side), and an empty interval widened,
// inward at that end. An empty texture has nothing to clamp into.
inline void clampAxis(double& lo, double& hi, int32_t side, bool empty)
{
    if (!empty) {
        lo = clampReal(lo, 0, side);
        hi = clampReal(hi, 0, side);
    }
    if (lo != hi)
        return;
    if (!empty && hi + 0.001 > side)
        lo -= 0.001;
    else
        hi += 0.001;
}

// A side short of a whole pixel by no more than rounding counts as whole: a
// pixel's footprint clamped at the picture's edge comes out a hair under one
// pixel, and taken as less it would pick the bilinear stage, whose truncation
// turns a vanishing weight towards a darker neighbour into a whole level.
constexpr double kWholeSideTolerance = 1e-6;
inline double wholeSide(double side) { return side < 1 && side >= 1 - kWholeSideTolerance ? 1.0 : side; }

// One row of the table: the running sums of the pixel row plus the entries
// of the row above (none for the first row). N is fixed so that the channel
// loop unrolls.
template <int N>
void sumRow(const uint8_t* row, int stride, size_t w, const uint32_t* above, uint32_t* out)
{
    uint32_t running[N] = {};
    for (size_t x = 0; x < w; ++x, row += stride, out += N)
        for (int c = 0; c < N; ++c) {
            running[c] += row[c];
            out[c] = running[c] + (above ? above[x * N + size_t(c)] : 0u);
        }
}

}  // namespace

SummedAreaTexture::SummedAreaTexture(const char* path, bool keepImage, bool premultiply)
{
    auto* image = new ImageBuffer(path);
    try {
        build(image, path, keepImage, premultiply);
    } catch (...) {
        if (keptImage != image)
            delete image;
        throw;
    }
    if (!keepImage)
        delete image;
}

SummedAreaTexture::SummedAreaTexture(ImageBuffer* image, const char* textureName, bool keepImage, bool premultiply)
{
    build(image, textureName, keepImage, premultiply);
}

SummedAreaTexture::~SummedAreaTexture()
{
    delete keptImage;
    delete heldImage;
}

void SummedAreaTexture::build(ImageBuffer* image, const char* textureName, bool keepImage, bool premultiply)
{
    if (image && premultiply)
        image->premultiplyAlpha();
    if (heldImage != image)
        delete heldImage;
    heldImage = nullptr;
    width = height = 0;
    name[0] = 0;
    // The table's memory stays for the sums built below.
    sums = nullptr;
    if (!image || keepImage) {
        sumsBlock.release();
        sumsBytes = 0;
    }
    hasAlpha = 0;
    if (!image)
        return;
    int32_t layout = image->layout;
    // ARGB8 carries alpha as well; its bytes are reordered when summed.
    hasAlpha = layout == RGBA8 || layout == ARGB8 || layout == ARGB16 || layout == Quad32 || layout == ARGBDouble;
    if (image->pixels) {
        width = image->width;
        height = image->height;
    }
    std::snprintf(name, sizeof name, "%s", textureName ? textureName : image->name);
    if (keepImage) {
        if (keptImage != image)
            delete keptImage;
        keptImage = image;
    } else {
        buildSums(image);
    }
}

void SummedAreaTexture::buildWhenSampled(ImageBuffer* image, const char* textureName)
{
    const bool inMemory = image && image->pixels && image->pixels->data &&
                          (image->layout == RGB8 || image->layout == RGBA8) && image->width > 0 && image->height > 0;
    if (!inMemory) {
        build(image, textureName, false, false);
        heldImage = image;  // summed already
        return;
    }
    // build's description of the picture, with the sums left for later; the
    // table memory stays for them.
    HostBlock memory;
    memory.swap(sumsBlock);
    const size_t bytes = sumsBytes;
    build(nullptr, nullptr, false, false);
    sumsBlock.swap(memory);
    sumsBytes = bytes;
    hasAlpha = image->layout == RGBA8;
    width = image->width;
    height = image->height;
    std::snprintf(name, sizeof name, "%s", textureName ? textureName : image->name);
    heldImage = image;
}

int SummedAreaTexture::size(int32_t* outWidth, int32_t* outHeight) const
{
    if (keptImage) {
        *outWidth = keptImage->pixels ? keptImage->width : -1;
        *outHeight = keptImage->pixels ? keptImage->height : -1;
        return 0;
    }
    if (!sums && !heldImage)
        return -1;
    *outWidth = width;
    *outHeight = height;
    return 0;
}

void SummedAreaTexture::buildSums(ImageBuffer* image)
{
    if (!image || !image->pixels || width == 0 || height == 0)
        return;
    int n = channels();
    size_t w = size_t(width);
    // Every entry is written below: the table needs no zeroing first.
    const size_t entries = w * size_t(height), entryBytes = size_t(n) * sizeof(uint32_t);
    if (entries > SIZE_MAX / entryBytes)
        throwBadAllocation();
    const size_t bytes = entries * entryBytes;
    // Memory of the same size from an earlier build is written over.
    auto* table = static_cast<uint32_t*>(sumsBytes == bytes && sumsBlock.memory() ? sumsBlock.memory()
                                                                                   : sumsBlock.allocate(bytes));
    sumsBytes = table ? bytes : 0;
    if (!table)
        throwBadAllocation();
    sums = table;

    PixelArray* px = image->pixels;
    bool direct = px->data && (image->layout == RGB8 || image->layout == RGBA8);
    uint8_t* scratch = nullptr;
    if (!direct)
        scratch = static_cast<uint8_t*>(allocateOrThrow(w * 4 + 4));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row;
        int stride;
        if (direct) {
            row = px->address(0, y);
            stride = px->bytesPerPixel;
        } else if (image->layout == RGB8 || image->layout == RGBA8) {
            px->readRow(y, scratch);  // paged
            row = scratch;
            stride = px->bytesPerPixel;
        } else {
            for (int32_t x = 0; x < width; ++x) {
                ColorRGBA c;
                px->getColor(x, y, &c);
                c.toRGBA8(scratch + size_t(x) * 4);
            }
            row = scratch;
            stride = 4;
        }
        uint32_t* out = table + size_t(y) * w * size_t(n);
        const uint32_t* above = y > 0 ? out - w * size_t(n) : nullptr;
        if (n == 4)
            sumRow<4>(row, stride, w, above, out);
        else
            sumRow<3>(row, stride, w, above, out);
    }
    freeBlock(scratch);
}

void SummedAreaTexture::adoptSumsMemory(SummedAreaTexture& other)
{
    if (&other == this)
        return;
    sumsBlock.swap(other.sumsBlock);
    std::swap(sumsBytes, other.sumsBytes);
    sums = other.sums = nullptr;
    other.sumsBlock.release();
    other.sumsBytes = 0;
}

bool SummedAreaTexture::ensureSums()
{
    if (!sums && (keptImage || heldImage))
        buildSums(keptImage ? keptImage : heldImage);
    return sums != nullptr;
}

const uint32_t* SummedAreaTexture::sumAt(int32_t x, int32_t y)
{
    if (!ensureSums() || x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    return sums + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels());
}

const uint32_t* SummedAreaTexture::entry(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || !sums)
        return nullptr;
    x = x < width ? x : width - 1;
    y = y < height ? y : height - 1;
    return sums + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels());
}

void SummedAreaTexture::boxSum(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* out) const
{
    // Each corner is found once for all its channels; a missing corner counts 0.
    const uint32_t* corners[4] = {entry(x1, y1), entry(x1, y0 - 1), entry(x0 - 1, y1), entry(x0 - 1, y0 - 1)};
    for (int c = 0; c < channels(); ++c) {
        uint32_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = corners[k] ? corners[k][c] : 0;
        out[c] = v[0] - v[1] - v[2] + v[3];
    }
}

namespace {

// The pixel whose entry p is, from the entries before it in its row and column;
// n is the channel count, known here so that the loop unrolls.
template <size_t n>
void entryDifference(const uint32_t* p, size_t stride, uint8_t* out)
{
    for (size_t c = 0; c < n; ++c)
        out[c] = uint8_t(p[c] - p[c - n] - p[c - stride] + p[c - stride - n]);
}

// The four texels of a bilinear lookup, (x0, y0), (x0, y1), (x1, y1) and
// (x1, y0), each the difference of its four corner entries; every texel lies
// inside the texture past its first row and column, so no entry is checked.
template <size_t n>
void texelQuad(const uint32_t* sums, size_t width, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* tl,
               uint8_t* bl, uint8_t* br, uint8_t* tr)
{
    const size_t stride = width * n;
    const uint32_t* top = sums + size_t(y0) * stride;
    const uint32_t* bottom = sums + size_t(y1) * stride;
    const size_t left = size_t(x0) * n, right = size_t(x1) * n;
    entryDifference<n>(top + left, stride, tl);
    entryDifference<n>(bottom + left, stride, bl);
    entryDifference<n>(bottom + right, stride, br);
    entryDifference<n>(top + right, stride, tr);
}

}  // namespace

void SummedAreaTexture::texel(int32_t x, int32_t y, uint8_t* out) const
{
    // A texel inside the texture is the difference of its four corner entries.
    if (x > 0 && y > 0 && x < width && y < height && sums) {
        const size_t n = size_t(channels()), stride = size_t(width) * n;
        const uint32_t* p = sums + (size_t(y) * size_t(width) + size_t(x)) * n;
        if (n == 4)
            entryDifference<4>(p, stride, out);
        else
            entryDifference<3>(p, stride, out);
        return;
    }
    uint32_t box[4] = {0, 0, 0, 0};
    boxSum(x, y, x, y, box);
    for (int c = 0; c < channels(); ++c)
        out[c] = uint8_t(box[c]);
}

void SummedAreaTexture::boxAverage(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t* out)
{
    ensureSums();
    uint32_t box[4] = {0, 0, 0, 0};
    boxSum(x0, y0, x1, y1, box);
    double inverse = 1.0 / (double(int64_t(x1) - x0 + 1) * double(int64_t(y1) - y0 + 1));
    for (int c = 0; c < channels(); ++c)
        out[c] = uint8_t(double(box[c]) * inverse);
}

namespace {

// The weighted sum of the boxes the column and row spans make, in the order
// (columns outer, rows inner) that gives the same doubles every time; N is
// the channel count, fixed so that the channel loops unroll.
template <int N>
void addSpanBoxes(const uint32_t* const (&corner)[4][4], const double* columnExtent, int nc, const double* rowExtent,
                  int nr, double inverseArea, double* total)
{
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nr; ++j) {
            const uint32_t* a = corner[i + 1][j + 1];
            const uint32_t* b = corner[i + 1][j];
            const uint32_t* d = corner[i][j + 1];
            const uint32_t* e = corner[i][j];
            const double weight = columnExtent[i] * rowExtent[j] * inverseArea;
            for (int c = 0; c < N; ++c)
                total[c] += double(a[c] - b[c] - d[c] + e[c]) * weight;
        }
}

}  // namespace

SummedAreaTexture::AxisSpans SummedAreaTexture::axisSpans(double lo, double hi)
{
    // A real interval cut at pixel edges: the partly covered first pixel, the
    // fully covered ones between, the partly covered last one. Only the last
    // span can lack extent (an interval ending on a pixel's edge, or an empty
    // one); it adds exactly nothing and is left out.
    AxisSpans s;
    const int32_t c0 = int32_t(std::floor(lo)), c1 = int32_t(std::floor(hi));
    int32_t last[3];
    auto add = [&](int32_t first, int32_t end, double e) {
        if (s.count == 0)
            s.boundary[0] = first - 1;
        last[s.count] = end;
        s.extent[s.count++] = e;
    };
    if (c0 == c1) {
        add(c0, c0, hi - lo);
    } else {
        add(c0, c0, c0 + 1 - lo);
        if (c1 - c0 >= 2)
            add(c0 + 1, c1 - 1, 1.0);  // fully covered pixels
        add(c1, c1, hi - c1);
    }
    if (s.extent[s.count - 1] == 0.0)
        --s.count;
    // The spans lie side by side, so the boxes share their corner entries,
    // on the boundaries before, between and after them.
    for (int i = 0; i < s.count; ++i)
        s.boundary[i + 1] = last[i];
    return s;
}

void SummedAreaTexture::boxFilterSpans(const AxisSpans& columns, const AxisSpans& rows, double inverseArea,
                                       uint8_t* out) const
{
    // Each corner is looked up once. A corner before the first row or column counts 0.
    static const uint32_t zeros[4] = {0, 0, 0, 0};
    const uint32_t* corner[4][4];
    for (int i = 0; i <= columns.count; ++i)
        for (int j = 0; j <= rows.count; ++j) {
            const uint32_t* e = entry(columns.boundary[i], rows.boundary[j]);
            corner[i][j] = e ? e : zeros;
        }
    boxFromCorners(corner, columns, rows, inverseArea, out);
}

void SummedAreaTexture::boxFromCorners(const uint32_t* const (&corner)[4][4], const AxisSpans& columns,
                                       const AxisSpans& rows, double inverseArea, uint8_t* out) const
{
    double total[4] = {0, 0, 0, 0};
    if (hasAlpha)
        addSpanBoxes<4>(corner, columns.extent, columns.count, rows.extent, rows.count, inverseArea, total);
    else
        addSpanBoxes<3>(corner, columns.extent, columns.count, rows.extent, rows.count, inverseArea, total);
    roundTotals(total, out);
}

void SummedAreaTexture::boxFromBoxSums(const uint32_t (&box)[3][3][4], const AxisSpans& columns,
                                       const AxisSpans& rows, double inverseArea, uint8_t* out) const
{
    // In addSpanBoxes' order, with its weights: the same doubles.
    double total[4] = {0, 0, 0, 0};
    const int n = channels();
    for (int i = 0; i < columns.count; ++i)
        for (int j = 0; j < rows.count; ++j) {
            const double weight = columns.extent[i] * rows.extent[j] * inverseArea;
            for (int c = 0; c < n; ++c)
                total[c] += double(box[i][j][c]) * weight;
        }
    roundTotals(total, out);
}

void SummedAreaTexture::roundTotals(const double* total, uint8_t* out) const
{
    for (int c = 0; c < channels(); ++c) {
        double v = total[c] + 0.5;
        out[c] = v < 0 ? 0 : (v > 255 ? 255 : uint8_t(std::floor(v)));
    }
}

void SummedAreaTexture::boxFilter(double x0, double y0, double x1, double y1, uint8_t* out)
{
    ensureSums();
    boxFilterSpans(axisSpans(x0, x1), axisSpans(y0, y1), boxInverseArea(x0, y0, x1, y1), out);
}

int SummedAreaTexture::sampleArea(double x0, double y0, double x1, double y1, ColorRGBA* out)
{
    *out = ColorRGBA::zero();
    ensureSums();
    bool empty = !sums || width == 0 || height == 0;
    auto toColor = [this](const uint8_t* bytes, ColorRGBA* c) { colorOfBytes(bytes, c); };

    // An empty texture has nothing to clamp into: the rectangle's own size
    // decides between black (small) and failure (large).
    // Pixel i spans [i, i + 1): the picture ends at its width, and an empty
    // span at that end widens inward.
    clampAxis(x0, x1, width, empty);
    clampAxis(y0, y1, height, empty);
    double dx = wholeSide(x1 - x0), dy = wholeSide(y1 - y0), area = dx * dy;
    double m = (dx > dy ? dx : dy) - 1;
    bool large = m > 1;
    bool oneSided = (dx >= 1) != (dy >= 1);

    if ((area < 1 && dx < 1 && dy < 1) || (oneSided && !large)) {
        uint8_t result[4] = {0, 0, 0, 0};  // an empty texture answers black
        if (!empty) {
            int32_t ix0 = clampIndex(int32_t(x0 + 0.5), 0, width - 1);
            int32_t iy0 = clampIndex(int32_t(y0 + 0.5), 0, height - 1);
            // Bilinear over the four pixels around the rectangle's centre: the
            // pixel pair on each axis and the weight of the second one.
            auto pick = [](double f, int32_t i, int32_t last, int32_t* first, int32_t* second) {
                if (f < 0.5) {
                    *first = i - 1 > 0 ? i - 1 : 0;
                    *second = i;
                    return clampReal(f + 0.5, 0, 1);
                }
                *first = i;
                *second = i + 1 < last ? i + 1 : last;
                return clampReal(f - 0.5, 0, 1);
            };
            int32_t cx0, cx1, ry0, ry1;
            double wx = pick(x0 - ix0 + (x1 - x0) / 2, ix0, width - 1, &cx0, &cx1);
            double wy = pick(y0 - iy0 + (y1 - y0) / 2, iy0, height - 1, &ry0, &ry1);
            uint8_t tl[4], bl[4], br[4], tr[4];
            if (cx0 > 0 && ry0 > 0 && cx1 < width && ry1 < height && sums) {
                if (hasAlpha)
                    texelQuad<4>(sums, size_t(width), cx0, cx1, ry0, ry1, tl, bl, br, tr);
                else
                    texelQuad<3>(sums, size_t(width), cx0, cx1, ry0, ry1, tl, bl, br, tr);
            } else {
                texel(cx0, ry0, tl);
                texel(cx0, ry1, bl);
                texel(cx1, ry1, br);
                texel(cx1, ry0, tr);
            }
            for (int c = 0; c < channels(); ++c) {
                int left = int(tl[c] + (bl[c] - tl[c]) * wy);
                int right = int(tr[c] + (br[c] - tr[c]) * wy);
                int value = int(left + (right - left) * wx);
                result[c] = uint8_t(clampIndex(value, 0, 255));
            }
        }
        toColor(result, out);
    }

    if ((area >= 1 && dx >= 1 && dy >= 1) || oneSided || large) {
        if (empty)
            return -1;
        uint8_t bytes[4];
        boxFilter(x0, y0, x1, y1, bytes);
        ColorRGBA box;
        toColor(bytes, &box);
        if (oneSided && !large) {
            float k = float(m);
            out->r = (1 - k) * out->r + k * box.r;
            out->g = (1 - k) * out->g + k * box.g;
            out->b = (1 - k) * out->b + k * box.b;
            out->a = (1 - k) * out->a + k * box.a;
        } else {
            *out = box;
        }
    }
    return 0;
}

void SummedAreaTexture::colorOfBytes(const uint8_t* bytes, ColorRGBA* out) const
{
    if (hasAlpha)
        out->setFromRGBA8(bytes);
    else
        out->setFromRGB8(bytes);
}

bool SummedAreaTexture::prepareGridColumns(const double* xs, int32_t columns, GridColumns* out, double rowExtent)
{
    out->lo.clear();
    out->hi.clear();
    out->spans.clear();
    out->fromPixels = false;
    if (width == 0 || height == 0 || columns <= 0)
        return false;
    out->lo.resize(size_t(columns));
    out->hi.resize(size_t(columns));
    out->spans.resize(size_t(columns));
    out->offsets.resize(size_t(columns));
    double widest = 0;
    for (int32_t i = 0; i < columns; ++i) {
        double lo = xs[i], hi = xs[i + 1];
        if (hi < lo)
            std::swap(lo, hi);
        clampAxis(lo, hi, width, false);
        out->lo[size_t(i)] = lo;
        out->hi[size_t(i)] = hi;
        widest = std::max(widest, hi - lo);
        if (hi - lo < 1)
            continue;
        out->spans[size_t(i)] = axisSpans(lo, hi);
    }
    // Cells of a few pixels (a half-size reduction) cost less summed from
    // the pixels than a table over the whole picture.
    out->fromPixels = !sums && heldImage && rowExtent >= 0 && rowExtent <= kPixelCellSide && widest <= kPixelCellSide;
    if (!out->fromPixels && !ensureSums())
        return false;
    for (int32_t i = 0; i < columns; ++i) {
        // Where entry() finds each boundary's column in a row: clamped to
        // the last column, none before the first.
        const AxisSpans& spans = out->spans[size_t(i)];
        for (int k = 0; k <= spans.count && out->hi[size_t(i)] - out->lo[size_t(i)] >= 1; ++k) {
            const int32_t x = spans.boundary[k];
            out->offsets[size_t(i)][k] = x < 0 ? -1 : int64_t(x < width ? x : width - 1) * channels();
        }
    }
    return true;
}

void SummedAreaTexture::heldBoxSum(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t* out) const
{
    const int n = channels();
    for (int c = 0; c < n; ++c)
        out[c] = 0;
    auto last = [](int32_t v, int32_t side) { return v < side ? v : side - 1; };
    x1 = last(x1, width);
    y1 = last(y1, height);
    x0 = x0 < 0 ? -1 : last(x0, width);
    y0 = y0 < 0 ? -1 : last(y0, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const PixelArray& px = *heldImage->pixels;
    for (int32_t y = y0 + 1; y <= y1; ++y) {
        const uint8_t* p = px.address(x0 + 1, y);
        for (int32_t x = x0 + 1; x <= x1; ++x, p += n)
            for (int c = 0; c < n; ++c)
                out[c] += p[c];
    }
}

void SummedAreaTexture::sampleGridRow(const GridColumns& columns, double ya, double yb, uint8_t* bytes,
                                      uint8_t* boxed) const
{
    const size_t n = columns.lo.size();
    double y0 = ya, y1 = yb;
    if (y1 < y0)
        std::swap(y0, y1);
    clampAxis(y0, y1, height, false);
    // A rectangle at least a pixel on both sides is box-filtered, as in sampleArea.
    const bool tallEnough = y1 - y0 >= 1;
    const AxisSpans rows = tallEnough ? axisSpans(y0, y1) : AxisSpans{};
    // The rows of the corner entries, as entry() finds them.
    const uint32_t* rowStart[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int j = 0; tallEnough && !columns.fromPixels && j <= rows.count; ++j) {
        const int32_t y = rows.boundary[j];
        if (y >= 0)
            rowStart[j] = sums + size_t(y < height ? y : height - 1) * size_t(width) * size_t(channels());
    }
    static const uint32_t zeros[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i, bytes += 4) {
        const double x0 = columns.lo[i], x1 = columns.hi[i];
        boxed[i] = tallEnough && x1 - x0 >= 1;
        if (!boxed[i])
            continue;
        // The same corners, boxes and sums as boxFilterSpans.
        const AxisSpans& spans = columns.spans[i];
        const double inverseArea = boxInverseArea(x0, y0, x1, y1);
        if (columns.fromPixels) {
            // Each span box summed from its pixels is exactly the difference
            // of its corner entries.
            uint32_t box[3][3][4];
            for (int k = 0; k < spans.count; ++k)
                for (int j = 0; j < rows.count; ++j)
                    heldBoxSum(spans.boundary[k], spans.boundary[k + 1], rows.boundary[j], rows.boundary[j + 1],
                               box[k][j]);
            boxFromBoxSums(box, spans, rows, inverseArea, bytes);
            continue;
        }
        const int64_t* offsets = columns.offsets[i].data();
        const uint32_t* corner[4][4];
        for (int k = 0; k <= spans.count; ++k)
            for (int j = 0; j <= rows.count; ++j)
                corner[k][j] = offsets[k] < 0 || !rowStart[j] ? zeros : rowStart[j] + offsets[k];
        boxFromCorners(corner, spans, rows, inverseArea, bytes);
    }
}

int SummedAreaTexture::channelValue(const ColorRGBA& color, int channel, float* out) const
{
    switch (channel) {
    case 0: *out = color.r; return 0;
    case 1: *out = color.g; return 0;
    case 2: *out = color.b; return 0;
    case 3:
        *out = hasAlpha ? color.a : 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
        return 0;
    default: return -1;
    }
}

ImageBuffer* SummedAreaTexture::toImageOnColor(const ColorRGBA& background, bool forceOpaque)
{
    return keptImageOf(&background, forceOpaque);
}

ImageBuffer* SummedAreaTexture::toImage()
{
    return keptImageOf(nullptr, false);
}

ImageBuffer* SummedAreaTexture::keptImageOf(const ColorRGBA* background, bool forceOpaque)
{
    if (keptImage)
        return keptImage;
    ensureSums();
    if (!sums || width == 0 || height == 0)
        return nullptr;
    auto* image = new ImageBuffer(width, height, hasAlpha ? RGBA8 : RGB8);
    const float back[3] = {background ? background->r : 0.0f, background ? background->g : 0.0f,
                           background ? background->b : 0.0f};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image->pixels->address(x, y);
            boxAverage(x, y, x, y, p);
            if (hasAlpha && background) {
                if (p[3] < 255) {
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        p[c] = uint8_t((1 - a) * back[c] * 255 + a * p[c]);
                }
                if (forceOpaque)
                    p[3] = 255;
            }
        }
    keptImage = image;
    return image;
}

void SummedAreaTexture::releaseKeptImage()
{
    ensureSums();
    delete keptImage;
    keptImage = nullptr;
}
