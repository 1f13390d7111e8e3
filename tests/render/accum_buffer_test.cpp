// Accumulation buffers: averages over passes, with colour averaged over the
// covered passes only, rows flipped on request, and pass counts beyond what
// 16-bit sums could hold.

#include "render/media/accum_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Frame {
    int32_t width, height, rowBytes;
    std::vector<uint8_t> bytes;
    Frame(int32_t w, int32_t h) : width(w), height(h), rowBytes(w * 4 + 8), bytes(size_t(rowBytes * h), 0) {}
    uint8_t* pixel(int32_t x, int32_t y) { return &bytes[size_t(y * rowBytes + x * 4)]; }
    void set(int32_t x, int32_t y, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
    {
        uint8_t* p = pixel(x, y);
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
        p[3] = b3;
    }
    std::vector<uint8_t> at(int32_t x, int32_t y) { return std::vector<uint8_t>(pixel(x, y), pixel(x, y) + 4); }
};

}  // namespace

TEST(CoverageAccumBuffer, ColourOverCoveredPassesAlphaOverAll)
{
    Frame out(3, 2);
    CoverageAccumBuffer accum(3, out.rowBytes, 2, out.pixel(0, 0));
    accum.resetPasses();
    for (int pass = 0; pass < 4; ++pass) {
        Frame in(3, 2);
        if (pass % 2 == 0)
            in.set(0, 0, 255, 200, 100, 50);  // covered in two of the four passes
        in.set(1, 0, 255, 10 * pass, 0, 0);   // covered in all, changing colour
        in.set(2, 1, 0, 90, 90, 90);          // alpha 0: never covered, colour ignored
        accum.addCoverage(in.pixel(0, 0));
    }
    EXPECT_EQ(2u, accum.coverageAt(0, 0));
    accum.resolve(false);
    EXPECT_EQ((std::vector<uint8_t>{127, 200, 100, 50}), out.at(0, 0));
    EXPECT_EQ((std::vector<uint8_t>{255, 15, 0, 0}), out.at(1, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), out.at(2, 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), out.at(0, 1));
}

TEST(CoverageAccumBuffer, FlipNoPassesAndManyPasses)
{
    {
        Frame out(2, 3);
        CoverageAccumBuffer accum(2, out.rowBytes, 3, out.pixel(0, 0));
        Frame in(2, 3);
        in.set(1, 0, 255, 1, 2, 3);
        accum.addCoverage(in.pixel(0, 0));
        accum.resolve(true);  // the first sums row into the last pixel row
        EXPECT_EQ((std::vector<uint8_t>{255, 1, 2, 3}), out.at(1, 2));
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), out.at(1, 0));
    }
    {
        // No pass: zeros, nothing divided by zero.
        Frame out(2, 2);
        out.set(0, 0, 9, 9, 9, 9);
        CoverageAccumBuffer accum(2, out.rowBytes, 2, out.pixel(0, 0));
        accum.resolve(false);
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), out.at(0, 0));
    }
    {
        // 400 passes of full bytes overflow 16-bit sums; the average stays exact.
        Frame out(1, 1);
        CoverageAccumBuffer accum(1, out.rowBytes, 1, out.pixel(0, 0));
        Frame in(1, 1);
        in.set(0, 0, 255, 255, 254, 1);
        for (int pass = 0; pass < 400; ++pass)
            accum.addCoverage(in.pixel(0, 0));
        accum.resolve(false);
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 254, 1}), out.at(0, 0));
    }
}

TEST(CoverageAccumBuffer, ResetKeepsTheSumsAndRestartsCoverage)
{
    Frame out(1, 1);
    CoverageAccumBuffer accum(1, out.rowBytes, 1, out.pixel(0, 0));
    Frame in(1, 1);
    in.set(0, 0, 200, 100, 0, 0);
    accum.addCoverage(in.pixel(0, 0));
    accum.resetPasses();
    accum.addCoverage(in.pixel(0, 0));
    EXPECT_EQ(1u, accum.coverageAt(0, 0));
    EXPECT_EQ(400u, accum.sumsAt(0, 0)[0]);
    accum.resolve(false);
    // Sums of two frames over one pass: capped at full bytes.
    EXPECT_EQ((std::vector<uint8_t>{255, 200, 0, 0}), out.at(0, 0));
}

TEST(AccumBuffer, AveragesPremultipliedPassesAsStraightColour)
{
    Frame frame(2, 1);
    AccumBuffer accum(2, frame.rowBytes, 1, frame.pixel(0, 0));
    // Pixel 0: premultiplied red 128 at alpha 128 (straight 255), then empty.
    // Pixel 1: opaque grey twice.
    frame.set(0, 0, 128, 0, 0, 128);
    frame.set(1, 0, 60, 60, 60, 255);
    accum.addPass();
    frame.set(0, 0, 0, 0, 0, 0);
    accum.addPass();
    EXPECT_EQ(2, accum.passCount());
    accum.resolve(false);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 64}), frame.at(0, 0));
    EXPECT_EQ((std::vector<uint8_t>{60, 60, 60, 255}), frame.at(1, 0));

    // After a reset the first pass overwrites the sums.
    accum.resetPasses();
    frame.set(1, 0, 10, 20, 30, 255);
    accum.addPass();
    EXPECT_EQ(10u, accum.sumsAt(1, 0)[0]);
}
