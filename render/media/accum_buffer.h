#pragma once
// Accumulation buffers: average several renders of one frame into one image
// (motion blur). The buffer sums the bytes of a caller's pixel buffer (four
// bytes a pixel, rows a row-bytes distance apart) pass by pass and writes the
// average back into it.
//
// AccumBuffer averages every byte over all passes, for premultiplied pixels
// whose fourth byte is alpha. CoverageAccumBuffer is for host frames whose
// first byte is alpha: it averages alpha over all passes and colour only over
// the passes in which the pixel was covered (alpha not 0), so a moving
// object keeps its colour at its edges while its alpha fades.
//
// Sums and coverage counts are 32-bit, so any pass count the settings can
// ask for stays exact; resolving after no pass writes zeros.

#include <cstdint>

#include "foundation/grow_array.h"

class AccumBuffer {
public:
    // Zeroed sums for width x height pixels; throws "bad allocation".
    AccumBuffer(int32_t width, int32_t rowBytes, int32_t height, uint8_t* pixels);
    virtual ~AccumBuffer();
    AccumBuffer(const AccumBuffer&) = delete;
    AccumBuffer& operator=(const AccumBuffer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The first byte of row y of the pixel buffer.
    virtual uint8_t* row(int32_t y);
    // The pass count becomes 0; the sums (and coverage) stay.
    virtual void resetPasses();
    // Adds the buffer's own pixels: the first pass after a reset overwrites
    // the sums, later passes add to them.
    virtual void addPass();
    // Writes the average into the pixels, rows turned upside down with flip.
    virtual void resolve(bool flip);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t passCount() const { return passCount_; }
    // The four sums of a pixel, in the pixel's byte order.
    const uint32_t* sumsAt(int32_t x, int32_t y) const { return &sums_[(y * width_ + x) * 4]; }

protected:
    // The pixel buffer's row that sums row y is written to.
    uint8_t* destinationRow(int32_t y, bool flip) { return row(flip ? height_ - 1 - y : y); }

    int32_t width_, height_;
    GrowArray<uint32_t> sums_{0, 10};
    uint8_t* pixels_;
    int32_t rowBytes_;
    int32_t passCount_ = 0;
};

class CoverageAccumBuffer : public AccumBuffer {
public:
    CoverageAccumBuffer(int32_t width, int32_t rowBytes, int32_t height, uint8_t* pixels);
    ~CoverageAccumBuffer() override;

    void resetPasses() override;
    void resolve(bool flip) override;
    // Adds a buffer of the same size and row bytes: pixels whose alpha (first
    // byte) is 0 are skipped; the others add their bytes and count a pass.
    virtual void addCoverage(const uint8_t* pixels);

    uint32_t coverageAt(int32_t x, int32_t y) const { return coverage_[y * width_ + x]; }

private:
    GrowArray<uint32_t> coverage_{0, 10};
};
