/*
 * Averages passes of four-byte pixels in two stages: the add methods sum bytes into sums_, and
 * resolve divides by passCount_ and writes the result to the caller's pixels. Both classes share
 * the sums, the pass count and destinationRow; the coverage variant also counts, per pixel, the
 * passes that touched it. The expected order is resetPasses, one add call per render, then
 * resolve.
 */
#include "render/media/accum_buffer.h"

#include "foundation/allocate.h"

#include <limits>

namespace {

// A count of elements that a GrowArray can hold, or "bad allocation".
int32_t elementCount(int32_t width, int32_t height, int32_t perPixel)
{
    // An empty picture needs no elements, and the row loops then have nothing to visit.
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t n = int64_t(width) * int64_t(height) * perPixel;
    if (n > int64_t(std::numeric_limits<int32_t>::max()))
        throwBadAllocation();
    return int32_t(n);
}

// A quotient stored as a byte; sums kept over a reset can pass 255.
uint8_t byteOf(double value) { return value >= 255.0 ? 255 : uint8_t(value); }

}  // namespace

void* AccumBuffer::operator new(size_t size) { return allocateOrThrow(size); }
void AccumBuffer::operator delete(void* block) { freeBlock(block); }

AccumBuffer::AccumBuffer(int32_t width, int32_t rowBytes, int32_t height, uint8_t* pixels)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), pixels_(pixels), rowBytes_(rowBytes)
{
    sums_.setCount(elementCount(width_, height_, 4));
    for (uint32_t& s : sums_)
        s = 0;
}

AccumBuffer::~AccumBuffer() = default;

// Widened to 64 bits before multiplying, so the byte offset of a late row does not overflow an
// int32_t.
uint8_t* AccumBuffer::row(int32_t y) { return pixels_ + int64_t(y) * rowBytes_; }

void AccumBuffer::resetPasses() { passCount_ = 0; }

void AccumBuffer::addPass()
{
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* p = row(y);
        // Sums are packed at width * 4 per row, while the pixel rows are rowBytes_ apart.
        uint32_t* s = &sums_[y * width_ * 4];
        // Overwriting on the first pass is what lets resetPasses leave the old sums in place.
        if (passCount_ == 0)
            for (int32_t i = 0; i < width_ * 4; ++i)
                s[i] = p[i];
        else
            for (int32_t i = 0; i < width_ * 4; ++i)
                s[i] += p[i];
    }
    ++passCount_;
}

void AccumBuffer::resolve(bool flip)
{
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* p = destinationRow(y, flip);
        uint32_t* s = &sums_[y * width_ * 4];
        for (int32_t x = 0; x < width_; ++x, s += 4, p += 4) {
            if (passCount_ == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            // Summed premultiplied colour becomes summed straight colour.
            if (s[3] > 0) {
                // One opaque pass of colour 100 and one empty pass sum to 100 and 255: f = 2 * 255
                // / 255 = 2, the colour sum becomes 200, and the division gives colour 100 with
                // alpha 127. The scaled sums replace the old ones, so a second resolve would scale
                // them again.
                const float f = float(passCount_ * 255.0) / float(s[3]);
                for (int32_t c = 0; c < 3; ++c)
                    s[c] = uint32_t(double(s[c]) * f);
            }
            for (int32_t c = 0; c < 4; ++c)
                p[c] = byteOf(double(s[c]) / passCount_);
        }
    }
}

CoverageAccumBuffer::CoverageAccumBuffer(int32_t width, int32_t rowBytes, int32_t height, uint8_t* pixels)
    : AccumBuffer(width, rowBytes, height, pixels)
{
    coverage_.setCount(elementCount(width_, height_, 1));
    for (uint32_t& c : coverage_)
        c = 0;
}

CoverageAccumBuffer::~CoverageAccumBuffer() = default;

void CoverageAccumBuffer::resetPasses() { passCount_ = 0; }

void CoverageAccumBuffer::addCoverage(const uint8_t* pixels)
{
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* p = pixels + int64_t(y) * rowBytes_;
        uint32_t* s = &sums_[y * width_ * 4];
        uint32_t* covered = &coverage_[y * width_];
        for (int32_t x = 0; x < width_; ++x, p += 4, s += 4) {
            // Colour under zero alpha must stay out of the sums, and the pixel's coverage must not
            // rise.
            if (p[0] == 0)
                continue;
            covered[x] = passCount_ == 0 ? 1 : covered[x] + 1;
            for (int32_t c = 0; c < 4; ++c)
                s[c] += p[c];
        }
    }
    // Counted once per frame, whether or not a pixel was covered; this is the divisor that fades
    // alpha.
    ++passCount_;
}

void CoverageAccumBuffer::resolve(bool flip)
{
    for (int32_t y = 0; y < height_; ++y) {
        uint8_t* p = destinationRow(y, flip);
        const uint32_t* s = &sums_[y * width_ * 4];
        const uint32_t* covered = &coverage_[y * width_];
        for (int32_t x = 0; x < width_; ++x, s += 4, p += 4) {
            if (passCount_ == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            const uint32_t c = covered[x];
            p[0] = byteOf(double(s[0]) / passCount_);
            // Covered in 2 of 4 passes with alpha 255 and colour 200, a pixel gets alpha 510 / 4 =
            // 127 and colour 400 / 2 = 200. The fallback to passCount_ avoids dividing by zero
            // where nothing was covered.
            for (int32_t k = 1; k < 4; ++k)
                p[k] = byteOf(double(s[k]) / (c > 0 ? c : passCount_));
        }
    }
}
