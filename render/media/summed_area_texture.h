#pragma once
// SummedAreaTexture: one picture as an integral image, so that the average
// colour of any axis-aligned rectangle costs a few lookups whatever its size.
// Entry (x, y) holds per channel the sum of the pixels over columns 0..x and
// rows 0..y, in wrapping 32-bit arithmetic (exact for boxes of up to
// 16,843,009 pixels). Pixel i spans [i, i + 1); sampling coordinates are
// clamped into the picture.

#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/color.h"
#include "platform/host/host_block.h"

class ImageBuffer;

class SummedAreaTexture {
public:
    // Reads the image file and builds under the path as name.
    SummedAreaTexture(const char* path, bool keepImage, bool premultiply);
    // With keepImage the texture takes ownership of the image.
    SummedAreaTexture(ImageBuffer* image, const char* name, bool keepImage, bool premultiply);
    ~SummedAreaTexture();
    SummedAreaTexture(const SummedAreaTexture&) = delete;
    SummedAreaTexture& operator=(const SummedAreaTexture&) = delete;

    void build(ImageBuffer* image, const char* name, bool keepImage, bool premultiply);
    // As build without keeping the image or premultiplying, but the texture
    // takes the image and builds its sums only when a sample first needs
    // them: a grid of cells a few pixels across is answered from the pixels
    // themselves. An image whose pixels are not in memory as 8-bit RGB or
    // RGBA is summed at once.
    void buildWhenSampled(ImageBuffer* image, const char* name);
    // 0, or -1 when the texture has neither sums nor a kept image.
    int size(int32_t* outWidth, int32_t* outHeight) const;
    // Mean colour over a rectangle in pixel units (x0 <= x1, y0 <= y1): bilinear
    // for small rectangles, box-filtered for large ones. -1 for an empty texture.
    int sampleArea(double x0, double y0, double x1, double y1, ColorRGBA* out);
    // 0 red, 1 green, 2 blue, 3 alpha (luminance without alpha); -1 otherwise.
    int channelValue(const ColorRGBA& color, int channel, float* out) const;
    // Average over inclusive pixel indices into four bytes (the fourth only with alpha).
    void boxAverage(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t* out);
    // Exact box filter of a real rectangle, rounded to bytes.
    void boxFilter(double x0, double y0, double x1, double y1, uint8_t* out);
    // The colour of four bytes as the samples give it (the fourth only with alpha).
    void colorOfBytes(const uint8_t* bytes, ColorRGBA* out) const;

    // Per axis, the spans a real interval cuts at pixel edges with their
    // extents, and the indices of the corner entries on their boundaries.
    struct AxisSpans {
        int count = 0;
        int32_t boundary[4] = {0, 0, 0, 0};
        double extent[3] = {0, 0, 0};
    };
    // The column intervals of a grid of sample rectangles, clamped as
    // sampleArea clamps them, with the spans of those at least a pixel wide:
    // column i spans xs[i] to xs[i + 1] (columns + 1 values). Rows at most
    // rowExtent pixels high (when known) in a texture that holds its image
    // unsummed are answered from the pixels when the columns are narrow too.
    // False for an empty texture.
    struct GridColumns {
        std::vector<double> lo, hi;
        std::vector<AxisSpans> spans;
        std::vector<std::array<int64_t, 4>> offsets;  // of each boundary's entry in a row, -1 for none
        bool fromPixels = false;  // boxes summed from the held image's pixels
    };
    bool prepareGridColumns(const double* xs, int32_t columns, GridColumns* out, double rowExtent = -1.0);
    // One row of the grid, between ya and yb: for each column whose rectangle
    // sampleArea box-filters (at least a pixel on both sides) the four bytes
    // of that filter and boxed 1, the same bytes cell by cell; boxed 0 for
    // the others, whose samples sampleArea still has to give.
    void sampleGridRow(const GridColumns& columns, double ya, double yb, uint8_t* bytes, uint8_t* boxed) const;

    // The entry, or none outside the texture.
    const uint32_t* sumAt(int32_t x, int32_t y);
    void buildSums(ImageBuffer* image);
    // Takes over the other texture's table memory, which leaves it empty:
    // the next build of this texture writes into that memory when it is
    // the right size instead of asking for new.
    void adoptSumsMemory(SummedAreaTexture& other);
    // An image of the texture blended onto the background; the texture keeps it.
    ImageBuffer* toImageOnColor(const ColorRGBA& background, bool forceOpaque);
    // An image of the texture's pixels as they are; the texture keeps it.
    ImageBuffer* toImage();
    void releaseKeptImage();

    int32_t width = 0, height = 0;
    char name[260] = "";
    uint8_t hasAlpha = 0;
    HostBlock sumsBlock;
    size_t sumsBytes = 0;  // the size of sumsBlock's memory
    uint32_t* sums = nullptr;  // width x height entries of 4 (with alpha) or 3 sums
    ImageBuffer* keptImage = nullptr;

private:
    // The image of buildWhenSampled, until the texture is built again.
    ImageBuffer* heldImage = nullptr;
    // The per-channel sum of the held image's pixels over columns x0 + 1
    // to x1 and rows y0 + 1 to y1 (boundaries as the corner entries take
    // them: before the first counts none, beyond the last repeats it).
    void heldBoxSum(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t* out) const;
    // The kept image, made when there is none: blended onto the background
    // when one is given.
    ImageBuffer* keptImageOf(const ColorRGBA* background, bool forceOpaque);
    bool ensureSums();
    int channels() const { return hasAlpha ? 4 : 3; }
    // Box sum over inclusive indices; entries beyond the right or bottom edge
    // repeat the edge, entries before the left or top edge count 0.
    void boxSum(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t* out) const;
    // One pixel's value, as boxAverage over it gives it (sums present).
    void texel(int32_t x, int32_t y, uint8_t* out) const;
    static AxisSpans axisSpans(double lo, double hi);
    // The box filter over the boxes two axes' spans make, rounded to bytes.
    void boxFilterSpans(const AxisSpans& columns, const AxisSpans& rows, double inverseArea, uint8_t* out) const;
    // The box of the given corners summed over the spans and rounded into out.
    void boxFromCorners(const uint32_t* const (&corner)[4][4], const AxisSpans& columns, const AxisSpans& rows,
                        double inverseArea, uint8_t* out) const;
    // The same from each span box's sums, box[column span][row span].
    void boxFromBoxSums(const uint32_t (&box)[3][3][4], const AxisSpans& columns, const AxisSpans& rows,
                        double inverseArea, uint8_t* out) const;
    void roundTotals(const double* total, uint8_t* out) const;
    // The widest and tallest grid cell answered from the held pixels.
    static constexpr double kPixelCellSide = 4.0;
    static double boxInverseArea(double x0, double y0, double x1, double y1)
    {
        return x0 == x1 || y0 == y1 ? 1.0 : 1.0 / ((x1 - x0) * (y1 - y0));
    }
    // The sums of entry (x, y), clamped to the last row and column; none
    // before the first ones.
    const uint32_t* entry(int32_t x, int32_t y) const;
};
