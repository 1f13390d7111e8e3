// Blur filters of ImageBuffer: the box blur, whose cost does not depend on
// the radius, and the small Gaussian convolution.
//
// The box blur's sums are those of a summed-area table, taken row by row: for
// each output row the columns keep running sums over the rows of the box (a
// row enters, a row leaves), and prefixes over those column sums give any box
// of the row with two lookups. The integers are the table's, so the averages
// are too; the working memory is a few rows, kept from call to call.
//
// Eight pixels go through each step together where the image allows (see
// eightAtATime); the scalar path is the same arithmetic one pixel at a time.
#include "render/image/image_blur.h"

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "platform/host/host_block.h"
#include "platform/win/kept_objects.h"
#include "render/image/image_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define BLUR_INLINE inline __attribute__((always_inline))

namespace {

// A block that only grows and is never cleared: every byte is written before
// it is read. A large one is mapped on huge pages and faulted in at once: the
// first blur at a large radius spent more on small-page faults in its tables
// and rows than on the blur.
class KeptBlock {
public:
    KeptBlock() = default;
    KeptBlock(const KeptBlock&) = delete;
    KeptBlock& operator=(const KeptBlock&) = delete;
    ~KeptBlock() { release(); }

    void* reserve(size_t bytes)
    {
        if (bytes > size) {
            release();
            data = bytes >= kLargeBlockBytes ? mapLargeBlock(bytes) : nullptr;
            mapped = data != nullptr;
            if (!data)
                data = allocateOrThrow(bytes > 0 ? bytes : 1);
            size = bytes;
        }
        return data;
    }

private:
    void release()
    {
        if (mapped)
            unmapLargeBlock(data, size);
        else
            freeBlock(data);
        data = nullptr;
        size = 0;
        mapped = false;
    }

    void* data = nullptr;
    size_t size = 0;
    bool mapped = false;  // from mapLargeBlock, else from the heap
};

// The five sums of a box, by channel: red, green and blue of the pixels with
// alpha above 0, alpha of all pixels, and the count of pixels with alpha.
enum { kRed, kGreen, kBlue, kAlpha, kCount, kSums };

// Per-row arrays, one per sum: the column sums over the inner box's rows,
// and prefixes (entry x is the sum of columns 0 ... x - 1) of the inner and
// of the outer boxes' column sums.
struct RowSums {
    uint32_t* columns[kSums];
    uint32_t* inner[kSums];
    uint32_t* outer[kSums];
};

// Alpha is trunc(sum x table[area]) taken in extended precision: a box of
// opaque pixels whose reciprocal lies just below 1/area (9, 49, ...) loses a
// step. That equals the integer quotient, one less for an exact multiple when
// the area's reciprocal is low. lowReciprocal marks those areas: kLow where
// the product of an exact multiple always lies below its quotient, kNearOne
// where area x reciprocal is so near 1 that rounding the product to extended
// precision can lift it back to the quotient, so the product decides.
enum : uint8_t { kNotLow = 0, kLow = 1, kNearOne = 2 };

BLUR_INLINE int32_t wholeQuotientLowered(uint32_t sum, int32_t quotient, double reciprocal)
{
    return static_cast<long double>(sum) * reciprocal < static_cast<long double>(quotient) ? 1 : 0;
}

BLUR_INLINE int alphaAverage(uint32_t sum, int32_t area, const double* reciprocal, const uint8_t* lowReciprocal)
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
    if (r == 0 && q > 0 && lowReciprocal[area] != kNotLow)
        q -= lowReciprocal[area] == kLow ? 1 : wholeQuotientLowered(sum, int32_t(q), reciprocal[area]);
    return int(q);
}

// The blend weights in units of 2^-23.
constexpr int kWeightBits = 23;

// What one pass needs besides the row sums.
struct PassShape {
    int32_t width;
    int32_t half[2];  // inner and outer half sizes
    int32_t rows[2];  // rows of the inner and outer boxes in this output row
    double f, g;      // the outer and inner weights
    // Where f is a whole number of 2^-23 (always from a pass radius of 2 on,
    // the radius being a float), in x g + out x f is exact in doubles and
    // equals (in x gFixed + out x fFixed) / 2^23, whose numerator is below
    // 2^31, so whole-number lanes truncate alike.
    bool fixedWeights;
    int32_t fFixed, gFixed;
    const double* reciprocals;
    const float* reciprocalsF;  // the same in floats
    const uint8_t* lowReciprocal;
    uint32_t keep;     // the bytes of a pixel that stay: channels not selected
    bool smallCounts;  // every box holds fewer than 1000 pixels
};

// One output pixel: both boxes, then the blend.
BLUR_INLINE void blurPixel(const RowSums& sums, const PassShape& shape, int32_t x, uint8_t* p)
{
    int values[2][4];
    for (int box = 0; box < 2; ++box) {
        const int32_t h = shape.half[box];
        const int32_t left = std::max(0, x - h), right = std::min(shape.width, x + h + 1);
        uint32_t* const* prefix = box == 0 ? sums.inner : sums.outer;
        uint32_t s[kSums];
        for (int c = 0; c < kSums; ++c)
            s[c] = prefix[c][right] - prefix[c][left];
        double perCount = shape.reciprocals[s[kCount]];
        // All values are positive, so the conversions truncate.
        for (int c = 0; c < 3; ++c)
            values[box][c] = int(s[c] * perCount + 0.001);
        values[box][3] =
            alphaAverage(s[kAlpha], shape.rows[box] * (right - left), shape.reciprocals, shape.lowReciprocal);
    }
    const int* in = values[0];
    const int* out = values[1];
    int blended[4];
    for (int c = 0; c < 4; ++c) {
        if (in[3] == 0)
            blended[c] = c < 3 ? out[c] : int(out[3] * shape.f);
        else if (out[3] == 0)
            blended[c] = c < 3 ? in[c] : int(in[3] * shape.g);
        else
            blended[c] = int(in[c] * shape.g + out[c] * shape.f);
    }
    for (int c = 0; c < 4; ++c)
        if (!(shape.keep >> (8 * c) & 0xFF))
            p[c] = uint8_t(blended[c]);
}

// A pixel's share of the five sums.
BLUR_INLINE void contributions(const uint8_t* p, uint32_t out[kSums])
{
    uint32_t m = p[3] > 0 ? ~0u : 0u;
    out[kRed] = p[0] & m;
    out[kGreen] = p[1] & m;
    out[kBlue] = p[2] & m;
    out[kAlpha] = p[3];
    out[kCount] = m & 1;
}

// Column x takes the entering row and loses the leaving one; the outer box
// also holds the leaving row and the row below the inner box. The prefixes
// go on from inner and outer.
BLUR_INLINE void sumColumn(const RowSums& sums, int32_t x, const uint8_t* enters, const uint8_t* leaves,
                           const uint8_t* below, uint32_t* inner, uint32_t* outer)
{
    uint32_t in[kSums], out[kSums], extra[kSums];
    contributions(enters + 4 * x, in);
    contributions(leaves + 4 * x, out);
    contributions(below + 4 * x, extra);
    for (int c = 0; c < kSums; ++c) {
        uint32_t column = sums.columns[c][x] += in[c] - out[c];
        sums.inner[c][x + 1] = inner[c] += column;
        sums.outer[c][x + 1] = outer[c] += column + out[c] + extra[c];
    }
}

// ---- eight pixels at a time

#if defined(__GNUC__) && !defined(__clang__)
// The wide vectors live inside inlined helpers only: no call passes them.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

constexpr int kLanes = 8;
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef double D8 __attribute__((vector_size(64)));
typedef float F8 __attribute__((vector_size(32)));

BLUR_INLINE U8 load8(const void* p)
{
    U8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

BLUR_INLINE void store8(void* p, U8 v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename V, typename T>
BLUR_INLINE V splat(T v)
{
    return V{v, v, v, v, v, v, v, v};
}

BLUR_INLINE D8 toDouble(I8 v)
{
    return __builtin_convertvector(v, D8);
}

// Truncates, as the scalar conversions do.
BLUR_INLINE I8 toInt(D8 v)
{
    return __builtin_convertvector(v, I8);
}

BLUR_INLINE bool anyLane(I8 mask)
{
    I8 t = mask | __builtin_shufflevector(mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
    t |= __builtin_shufflevector(t, t, 2, 3, 0, 1, 6, 7, 4, 5);
    t |= __builtin_shufflevector(t, t, 1, 0, 3, 2, 5, 4, 7, 6);
    return t[0] != 0;
}

BLUR_INLINE F8 toFloat(I8 v)
{
    return __builtin_convertvector(v, F8);
}

BLUR_INLINE I8 toInt(F8 v)
{
    return __builtin_convertvector(v, I8);
}


BLUR_INLINE I8 select(I8 mask, I8 yes, I8 no)
{
    return (mask & yes) | (~mask & no);
}

// Running sums across the lanes, continuing from carry (all lanes alike).
BLUR_INLINE U8 prefix8(U8 v, U8 carry)
{
    const U8 zero = splat<U8>(0u);
    v += __builtin_shufflevector(zero, v, 0, 8, 9, 10, 11, 12, 13, 14);
    v += __builtin_shufflevector(zero, v, 0, 1, 8, 9, 10, 11, 12, 13);
    v += __builtin_shufflevector(zero, v, 0, 1, 2, 3, 8, 9, 10, 11);
    return v + carry;
}

BLUR_INLINE U8 lastLane(U8 v)
{
    return __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
}

// Eight pixels (32-bit words, red in the low byte) as their shares of the sums.
BLUR_INLINE void contributions8(U8 p, U8 out[kSums])
{
    const U8 byte = splat<U8>(0xFFu);
    U8 alpha = p >> 24;
    U8 m = (U8)(alpha != splat<U8>(0u));
    out[kRed] = p & byte & m;
    out[kGreen] = (p >> 8) & byte & m;
    out[kBlue] = (p >> 16) & byte & m;
    out[kAlpha] = alpha;
    out[kCount] = m & splat<U8>(1u);
}

BLUR_INLINE void sumColumns8(const RowSums& sums, int32_t x, const uint8_t* enters, const uint8_t* leaves,
                             const uint8_t* below, U8* inner, U8* outer)
{
    U8 in[kSums], out[kSums], extra[kSums];
    contributions8(load8(enters + 4 * x), in);
    contributions8(load8(leaves + 4 * x), out);
    contributions8(load8(below + 4 * x), extra);
    for (int c = 0; c < kSums; ++c) {
        U8 column = load8(sums.columns[c] + x) + in[c] - out[c];
        store8(sums.columns[c] + x, column);
        U8 i = prefix8(column, inner[c]);
        U8 o = prefix8(column + out[c] + extra[c], outer[c]);
        store8(sums.inner[c] + x + 1, i);
        store8(sums.outer[c] + x + 1, o);
        inner[c] = lastLane(i);
        outer[c] = lastLane(o);
    }
}

// The blend of the inner box's values (in) and the outer's (out), packed
// into pixels: in x g + out x f truncated, or one box's own values where the
// other has alpha 0.
template <bool FixedWeights>
BLUR_INLINE U8 blend8(const PassShape& shape, const I8* in, const I8* out)
{
    const I8 zero = splat<I8>(0);
    const I8 inClear = in[3] == zero, outClear = out[3] == zero;
    U8 pixels = splat<U8>(0u);
    for (int c = 0; c < 4; ++c) {
        I8 inner, outer, both;  // trunc(in x g), trunc(out x f), trunc(in x g + out x f)
        if (FixedWeights) {
            I8 ig = in[c] * splat<I8>(shape.gFixed), of = out[c] * splat<I8>(shape.fFixed);
            inner = ig >> kWeightBits;
            outer = of >> kWeightBits;
            both = (ig + of) >> kWeightBits;
        } else {
            D8 ig = toDouble(in[c]) * splat<D8>(shape.g), of = toDouble(out[c]) * splat<D8>(shape.f);
            inner = toInt(ig);
            outer = toInt(of);
            both = toInt(ig + of);
        }
        I8 blended = c < 3 ? select(inClear, out[c], select(outClear, in[c], both))
                           : select(inClear, outer, select(outClear, inner, both));
        pixels |= (U8)blended << (8 * c);
    }
    return pixels;
}

// What stays the same along a run of pixels for one box: whether its left
// edge sits at the image's left side and its right edge at the right side
// (else they follow x), and what follows from that.
struct RunBox {
    int32_t half;
    uint32_t* const* prefix;
    U8 rowTotal[kSums];  // the prefixes at the row's end
    bool areaFixed;      // the same area for every pixel of the run
    F8 areaReciprocal;
    I8 area;
    I8 lowReciprocal;  // minus the area's lowReciprocal mark
};

// Pixels x ... x + 7 of the row, whose box edges all lie as LeftFixed and
// RightFixed say.
template <bool LeftFixed, bool RightFixed>
BLUR_INLINE void blurPixels8(const PassShape& shape, const RunBox boxes[2], int32_t x, uint8_t* row)
{
    const I8 xs = I8{x, x + 1, x + 2, x + 3, x + 4, x + 5, x + 6, x + 7};
    const I8 zero = splat<I8>(0);
    I8 values[2][4];
    // Both boxes in one stretch of code, so that their long chains overlap.
#pragma GCC unroll 2
    for (int box = 0; box < 2; ++box) {
        const RunBox& b = boxes[box];
        I8 s[kSums];
        for (int c = 0; c < kSums; ++c) {
            U8 right = RightFixed ? b.rowTotal[c] : load8(b.prefix[c] + x + b.half + 1);
            s[c] = (I8)(LeftFixed ? right : right - load8(b.prefix[c] + x - b.half));
        }
        // Colour: trunc(s x (1/n) + 0.001) in doubles. For counts below 1000
        // that is the quotient s / n rounded down (a remainder leaves at
        // least 1/n - 0.001 > 1e-6 below the next whole number), and so is
        // trunc(s x float(1/n) + 1e-4) in floats, which lands 5e-5 ... 1.5e-4
        // above s / n (at most 255).
        if (shape.smallCounts) {
            F8 perCount;
            for (int i = 0; i < kLanes; ++i)
                perCount[i] = shape.reciprocalsF[s[kCount][i]];
            for (int c = 0; c < 3; ++c)
                values[box][c] = toInt(toFloat(s[c]) * perCount + splat<F8>(1e-4f));
        } else {
            D8 perCount;
            for (int i = 0; i < kLanes; ++i)
                perCount[i] = shape.reciprocals[s[kCount][i]];
            for (int c = 0; c < 3; ++c)
                values[box][c] = toInt(toDouble(s[c]) * perCount + 0.001);
        }

        // Alpha as alphaAverage computes it, lane by lane: the quotient
        // rounded down (from an estimate within one of it), and a whole
        // quotient where the area's reciprocal is low as alphaAverage takes it.
        I8 area = b.area, low = b.lowReciprocal;
        F8 reciprocal = b.areaReciprocal;
        if (!b.areaFixed) {
            I8 left = LeftFixed ? zero : xs - splat<I8>(b.half);
            I8 right = RightFixed ? splat<I8>(shape.width) : xs + splat<I8>(b.half + 1);
            area = (right - left) * splat<I8>(shape.rows[box]);
            reciprocal = splat<F8>(1.0f) / toFloat(area);  // an estimate is all it takes
        }
        I8 q, whole;
        if (shape.smallCounts) {
            // As the colours: y lies 5e-5 ... 1.5e-4 above the quotient, and a
            // quotient that is not whole lies at least 1e-3 above its floor.
            F8 y = toFloat(s[kAlpha]) * reciprocal + splat<F8>(1e-4f);
            q = toInt(y);
            whole = (I8)(y - toFloat(q) < splat<F8>(5e-4f));
        } else {
            q = toInt(toFloat(s[kAlpha]) * reciprocal);
            I8 r = s[kAlpha] - q * area;
            I8 under = r < zero;
            q += under;
            r += area & under;
            I8 over = r >= area;
            q -= over;
            r -= area & over;
            whole = r == zero;
        }
        const I8 lowered = whole & (q > zero);
        if (anyLane(lowered)) {
            if (!b.areaFixed)
                for (int i = 0; i < kLanes; ++i)
                    low[i] = -int32_t(shape.lowReciprocal[area[i]]);
            const I8 nearOne = lowered & (low == splat<I8>(-kNearOne));
            if (anyLane(nearOne))
                for (int i = 0; i < kLanes; ++i)
                    if (nearOne[i])
                        low[i] = -wholeQuotientLowered(uint32_t(s[kAlpha][i]), q[i], shape.reciprocals[area[i]]);
        }
        values[box][3] = q + (lowered & low);
    }
    const U8 pixels = shape.fixedWeights ? blend8<true>(shape, values[0], values[1])
                                         : blend8<false>(shape, values[0], values[1]);
    const U8 keep = splat<U8>(shape.keep);
    store8(row + 4 * x, (load8(row + 4 * x) & keep) | (pixels & ~keep));
}

// Eight pixels at a time need 32-bit words with red in the low byte, and sums
// that convert to doubles as signed 32-bit lanes: 255 times the pixel count
// must stay below 2^31.
bool eightAtATime(int32_t width, int32_t height)
{
    const uint32_t one = 1;
    bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
    return littleEndian && int64_t(width) * height * 255 < (int64_t(1) << 31);
}

template <bool LeftFixed, bool RightFixed>
BLUR_INLINE int32_t blurRun8(const PassShape& shape, const RowSums& sums, int32_t from, int32_t to, uint8_t* row)
{
    RunBox boxes[2];
    for (int box = 0; box < 2; ++box) {
        RunBox& b = boxes[box];
        b.half = shape.half[box];
        b.prefix = box == 0 ? sums.inner : sums.outer;
        for (int c = 0; c < kSums; ++c)
            b.rowTotal[c] = splat<U8>(b.prefix[c][shape.width]);
        // Edges that both follow x, or both stay, keep the box's width.
        b.areaFixed = LeftFixed == RightFixed;
        int32_t columns = LeftFixed ? shape.width : 2 * b.half + 1;
        int32_t area = b.areaFixed ? shape.rows[box] * columns : 0;
        b.area = splat<I8>(area);
        b.areaReciprocal = splat<F8>(shape.reciprocalsF[area]);
        b.lowReciprocal = splat<I8>(-int32_t(shape.lowReciprocal[area]));
    }
    int32_t x = from;
    for (; x + kLanes <= to; x += kLanes)
        blurPixels8<LeftFixed, RightFixed>(shape, boxes, x, row);
    return x;
}

// One output row: the row sums, then every pixel; runs of pixels whose box
// edges lie alike go eight at a time.
BLUR_INLINE void blurRowWith(const RowSums& sums, const PassShape& shape, bool wide, const uint8_t* enters,
                             const uint8_t* leaves, const uint8_t* below, uint8_t* row)
{
    const int32_t w = shape.width;
    int32_t x = 0;
    uint32_t inner[kSums] = {0, 0, 0, 0, 0}, outer[kSums] = {0, 0, 0, 0, 0};
    if (wide) {
        U8 innerRun[kSums], outerRun[kSums];
        for (int c = 0; c < kSums; ++c)
            innerRun[c] = outerRun[c] = splat<U8>(0u);
        for (; x + kLanes <= w; x += kLanes)
            sumColumns8(sums, x, enters, leaves, below, innerRun, outerRun);
        for (int c = 0; c < kSums; ++c) {
            inner[c] = innerRun[c][0];
            outer[c] = outerRun[c][0];
        }
    }
    for (; x < w; ++x)
        sumColumn(sums, x, enters, leaves, below, inner, outer);

    // The edges change where a box reaches the image's sides. Between the
    // cuts both boxes' edges lie alike, except in the one-pixel runs between
    // the inner and the outer box's cut.
    const int32_t a = shape.half[0];
    int32_t cuts[6] = {0, w, a + 1, a + 2, w - a - 2, w - a - 1};
    for (int32_t& c : cuts)
        c = std::min(std::max(c, 0), w);
    std::sort(cuts, cuts + 6);
    for (int i = 0; i + 1 < 6; ++i) {
        const int32_t from = cuts[i], to = cuts[i + 1];
        x = from;
        const bool leftFixed = from <= a, rightFixed = from >= w - a - 1;
        const bool alike = leftFixed == (from <= a + 1) && rightFixed == (from >= w - a - 2);
        if (wide && alike) {
            if (leftFixed)
                x = rightFixed ? blurRun8<true, true>(shape, sums, from, to, row)
                               : blurRun8<true, false>(shape, sums, from, to, row);
            else
                x = rightFixed ? blurRun8<false, true>(shape, sums, from, to, row)
                               : blurRun8<false, false>(shape, sums, from, to, row);
        }
        for (; x < to; ++x)
            blurPixel(sums, shape, x, row + 4 * x);
    }
}

// A row that only enters the columns (the inner box's first rows).
BLUR_INLINE void addRowWith(const RowSums& sums, int32_t width, bool wide, const uint8_t* enters)
{
    int32_t x = 0;
    if (wide)
        for (; x + kLanes <= width; x += kLanes) {
            U8 in[kSums];
            contributions8(load8(enters + 4 * x), in);
            for (int c = 0; c < kSums; ++c)
                store8(sums.columns[c] + x, load8(sums.columns[c] + x) + in[c]);
        }
    for (; x < width; ++x) {
        uint32_t in[kSums];
        contributions(enters + 4 * x, in);
        for (int c = 0; c < kSums; ++c)
            sums.columns[c][x] += in[c];
    }
}

// The row kernels, built for processors with AVX2 and for every other. The
// plain build keeps to one pixel at a time: without AVX2 the eight-lane code
// is split into pieces that cost more than the scalar path.
struct RowKernels {
    void (*blurRow)(const RowSums&, const PassShape&, bool, const uint8_t*, const uint8_t*, const uint8_t*,
                    uint8_t*);
    void (*addRow)(const RowSums&, int32_t, bool, const uint8_t*);
};

#define BLUR_KERNELS(suffix, attributes, eightLanes)                                                           \
    attributes void blurRow##suffix(const RowSums& sums, const PassShape& shape, bool wide,                   \
                                    const uint8_t* enters, const uint8_t* leaves, const uint8_t* below,       \
                                    uint8_t* row)                                                             \
    {                                                                                                          \
        blurRowWith(sums, shape, (eightLanes) && wide, enters, leaves, below, row);                           \
    }                                                                                                          \
    attributes void addRow##suffix(const RowSums& sums, int32_t width, bool wide, const uint8_t* enters)       \
    {                                                                                                          \
        addRowWith(sums, width, (eightLanes) && wide, enters);                                                 \
    }

BLUR_KERNELS(Plain, , false)
#if defined(__x86_64__) && defined(__GNUC__)
BLUR_KERNELS(Avx2, __attribute__((target("avx2"))), true)
#endif

RowKernels chooseRowKernels(bool processorsOwn)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (processorsOwn && __builtin_cpu_supports("avx2"))
        return RowKernels{blurRowAvx2, addRowAvx2};
#endif
    (void)processorsOwn;
    return RowKernels{blurRowPlain, addRowPlain};
}

RowKernels& rowKernels()
{
    static RowKernels kernels = chooseRowKernels(true);
    return kernels;
}

}  // namespace

// The box blur's working memory, kept between calls: a fresh mapping costs
// more to fault in and clear than the blur spends on it.
struct BoxBlurWork {
    // The reciprocal tables in one block: entry i of reciprocals is 1/i
    // (entry 0 is 0), reciprocalsF the same in floats, and lowReciprocal
    // marks the areas whose reciprocal lies below 1/i (see alphaAverage).
    KeptBlock tables;
    int32_t tableEntries = 0;
    const double* reciprocals = nullptr;
    const float* reciprocalsF = nullptr;
    const uint8_t* lowReciprocal = nullptr;
    KeptBlock ring;  // the pass's input rows that the output has overwritten
    KeptBlock sums;  // the row sums' arrays
    KeptBlock rows;  // a zero row, and rows read from a paged image

    // Makes the tables hold entries 0 ... last; a larger table is made whole
    // anew.
    void reserveTables(int32_t last)
    {
        if (last < tableEntries)
            return;
        const size_t n = size_t(last) + 1;
        // Making the block frees the old one: a failure leaves no table.
        tableEntries = 0;
        auto* block = static_cast<uint8_t*>(tables.reserve(n * (sizeof(double) + sizeof(float) + 1)));
        auto* d = reinterpret_cast<double*>(block);
        auto* f = reinterpret_cast<float*>(block + n * sizeof(double));
        uint8_t* low = block + n * (sizeof(double) + sizeof(float));
        for (size_t i = 0; i < n; ++i) {
            d[i] = i == 0 ? 0.0 : 1.0 / double(i);
            f[i] = float(d[i]);
            // The product is within 2^-64 of i x d[i]; where that may lie
            // within 2^-64 of 1, the sum's own product decides.
            const long double product = static_cast<long double>(d[i]) * i;
            low[i] = i == 0                          ? kNotLow
                     : product < 1.0L - 0x1p-62L     ? kLow
                     : product <= 1.0L + 0x1p-62L    ? kNearOne
                                                     : kNotLow;
        }
        reciprocals = d;
        reciprocalsF = f;
        lowReciprocal = low;
        tableEntries = int32_t(n);
    }
};

namespace {

BoxBlurWork& boxBlurWork()
{
    static BoxBlurWork* work = nullptr;
    return keptObject(work);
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

    // No count or box area exceeds the largest box, the outer one of half
    // size a + 1, as the image clamps it: the tables stop there, so that a
    // large radius does not fault in tables it never reads.
    const int64_t outerSide = 2 * int64_t(int32_t(r) / 2) + 3;
    int64_t entries = std::min(outerSide, int64_t(width)) * std::min(outerSide, int64_t(height)) + 1;
    if (entries > INT32_MAX)
        throwBadAllocation();
    BoxBlurWork& work = boxBlurWork();
    work.reserveTables(int32_t(entries) - 1);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurPass(r, channelFlags, work);
    return 0;
}

int ImageBuffer::boxBlurPass(float radius, int channelFlags, BoxBlurWork& work)
{
    const int32_t w = width, h = height;
    const int32_t a = int32_t(radius) / 2;  // the inner half size; the outer is a + 1
    PassShape shape;
    shape.width = w;
    shape.half[0] = a;
    shape.half[1] = a + 1;
    shape.f = (double(radius) - 2 * a) / 2;
    shape.g = 1.0 - shape.f;
    const double fScaled = std::ldexp(shape.f, kWeightBits);
    shape.fixedWeights = fScaled == std::floor(fScaled);
    shape.fFixed = shape.fixedWeights ? int32_t(fScaled) : 0;
    shape.gFixed = (int32_t(1) << kWeightBits) - shape.fFixed;
    shape.smallCounts = int64_t(2 * a + 3) * (2 * a + 3) < 1000;
    shape.reciprocals = work.reciprocals;
    shape.reciprocalsF = work.reciprocalsF;
    shape.lowReciprocal = work.lowReciprocal;
    shape.keep = 0;
    for (int c = 0; c < 4; ++c)
        if (!(channelFlags & (1 << c)))
            shape.keep |= 0xFFu << (8 * c);
    const bool wide = eightAtATime(w, h);
    const RowKernels kernels = rowKernels();

    const size_t rowBytes = size_t(w) * 4;
    // Input rows behind the output (the last a + 2) are kept in a ring: the
    // image holds their output by then. Boxes taller than the image leave no
    // row behind.
    const int32_t ringRows = a + 1 < h ? a + 2 : 1;
    auto* ring = static_cast<uint8_t*>(work.ring.reserve(rowBytes * size_t(ringRows)));
    const size_t stride = size_t(w) + 8;
    auto* arrays = static_cast<uint32_t*>(work.sums.reserve(3 * kSums * stride * sizeof(uint32_t)));
    RowSums sums;
    for (int c = 0; c < kSums; ++c) {
        sums.columns[c] = arrays + size_t(c) * stride;
        sums.inner[c] = arrays + size_t(kSums + c) * stride;
        sums.outer[c] = arrays + size_t(2 * kSums + c) * stride;
        std::memset(sums.columns[c], 0, size_t(w) * sizeof(uint32_t));
        sums.inner[c][0] = sums.outer[c][0] = 0;
    }
    auto* rows = static_cast<uint8_t*>(work.rows.reserve(rowBytes * 4));
    uint8_t* zeros = rows;  // stands for rows outside the image
    uint8_t* ahead[2] = {rows + rowBytes, rows + 2 * rowBytes};
    uint8_t* outRow = rows + 3 * rowBytes;
    std::memset(zeros, 0, rowBytes);

    // A row the output has not reached: the image's own, or read into scratch.
    const bool inMemory = pixels->data != nullptr;
    auto inputAhead = [&](int32_t y, int slot) -> const uint8_t* {
        if (y < 0 || y >= h)
            return zeros;
        if (inMemory)
            return pixels->address(0, y);
        pixels->readRow(y, ahead[slot]);
        return ahead[slot];
    };
    auto inputBehind = [&](int32_t y) -> const uint8_t* {
        return y < 0 ? zeros : ring + size_t(y % ringRows) * rowBytes;
    };
    // The inner box's rows of output row 0, all but its last.
    for (int32_t y = 0; y < a && y < h; ++y)
        kernels.addRow(sums, w, wide, inputAhead(y, 0));

    for (int32_t y = 0; y < h; ++y) {
        // The inner rows move down by one: row y + a enters, row y - a - 1
        // leaves. The outer box has those two rows beyond the inner one.
        const uint8_t* enters = inputAhead(y + a, 0);
        const uint8_t* below = inputAhead(y + a + 1, 1);
        const uint8_t* leaves = inputBehind(y - a - 1);
        // Row y's input goes into the ring before its output replaces it,
        // when a later row's box still leaves it behind.
        uint8_t* row = inMemory ? pixels->address(0, y) : outRow;
        if (!inMemory)
            pixels->readRow(y, row);
        if (y + a + 1 < h)
            std::memcpy(ring + size_t(y % ringRows) * rowBytes, row, rowBytes);
        shape.rows[0] = std::min(h - 1, y + a) - std::max(0, y - a) + 1;
        shape.rows[1] = std::min(h - 1, y + a + 1) - std::max(0, y - a - 1) + 1;
        kernels.blurRow(sums, shape, wide, enters, leaves, below, row);
        if (!inMemory)
            pixels->writeRow(y, row);
    }
    return 0;
}

void useBoxBlurKernels(bool processorsOwn)
{
    rowKernels() = chooseRowKernels(processorsOwn);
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

namespace {

// The weighted sum of the n x n pixels that pixel(column, row) gives for the
// kernel laid over them; transparent pixels give no colour.
template <typename Pixel>
inline void gaussianRGBA8(const float* kernel, int32_t n, Pixel pixel, uint8_t* out)
{
    float r = 0, g = 0, b = 0, a = 0;
    double transparent = 0;
    for (int32_t k = 0; k < n; ++k)
        for (int32_t l = 0; l < n; ++l) {
            const uint8_t* p = pixel(l, k);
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
    out[0] = clampToByte(r);
    out[1] = clampToByte(g);
    out[2] = clampToByte(b);
    out[3] = clampToByte(a);
}

}  // namespace

void gaussianSampleRGBA8(const float* kernel, int32_t n, int32_t x, int32_t y, ImageBuffer* source,
                         ImageBuffer* destination)
{
    const int32_t d = (n - 1) / 2;
    uint8_t scratch[4], out[4];
    gaussianRGBA8(kernel, n, [&](int32_t l, int32_t k) { return sourcePixel(source, x - d + l, y - d + k, scratch); },
                  out);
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

    // An in-memory copy goes into memory kept from call to call (fresh pages
    // cost their clearing); one over the memory limit is paged as always.
    static KeptBlock keptCopy;
    const int64_t bytes = int64_t(width) * height * pixels->bytesPerPixel;
    void* memory = memoryLimit <= 0 || memoryLimit > bytes ? keptCopy.reserve(size_t(bytes)) : nullptr;
    ImageBuffer copy(width, height, PixelLayout(layout), memory, memoryLimit);
    uint8_t* row = static_cast<uint8_t*>(allocateOrThrow(size_t(width) * size_t(pixels->bytesPerPixel) + 1));
    for (int32_t y = 0; y < height; ++y) {
        pixels->readRow(y, row);
        copy.pixels->writeRow(y, row);
    }
    freeBlock(row);
    auto* sample = layout == RGBA8 ? gaussianSampleRGBA8 : gaussianSampleRGB8;
    // In memory, the pixels whose kernel lies inside the image are read and
    // written directly; the others go through the clamped sample.
    const bool direct = layout == RGBA8 && pixels->data && copy.pixels->data;
    const int32_t d = (n - 1) / 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (direct && x >= d && y >= d && x < width - d && y < height - d) {
                const uint8_t* corner = copy.pixels->address(x - d, y - d);
                const size_t stride = size_t(width) * 4;
                gaussianRGBA8(kernel.data, n,
                              [corner, stride](int32_t l, int32_t k) { return corner + size_t(k) * stride + size_t(l) * 4; },
                              pixels->address(x, y));
            } else {
                sample(kernel.data, n, x, y, &copy, this);
            }
        }
    return 0;
}
