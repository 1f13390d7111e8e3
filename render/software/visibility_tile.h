#pragma once
// VisibilityTile: one rectangle of a TileRenderer's screen. It holds the
// binned triangles that overlap it and, once rendered, one depth-sorted
// fragment list per subpixel. Pixel by pixel, the caller asks for the
// pixel's fragment groups: the subpixel lists folded into a tree of groups,
// each the subpixels whose front fragment comes from one triangle, with its
// coverage and the barycentric weights that shade it.
//
// Rasterising samples subpixel centres. A sample lies in a triangle when its
// row's centre is above the lowest corner and at most at the highest, and
// its column's centre is right of the row's span start and at most at its
// end: a sample on an edge shared by two triangles belongs to exactly one.

#include <cstdint>

#include "foundation/grow_array.h"
#include "render/software/tile_renderer.h"

// One sample of one triangle in one subpixel.
struct Fragment {
    int32_t id;     // triangle index in the tile; -1 line fill without a fill material; -index - 2 with one
    // How far the depth plane's value may be off through rounding. Two
    // fragments whose depths differ by no more than that carried into their
    // depths lie at one depth, and the one inserted first stays in front.
    float rounding;
    double depth;   // along the view axis
    uint8_t opaque;
    uint8_t faded;
    int32_t objectIndex;
    Fragment* next;  // the next fragment behind it
};

// The subpixels of one pixel whose front fragment has one id. Links are
// indices into the tile's group array (-1 for none); a group is valid until
// the next VisibilityTile::fragmentsAt on the same tile.
struct FragmentGroup {
    int32_t id;
    double coverage;  // covered subpixels / g^2
    double u, v;      // weights of the triangle's first and second corner at the centroid
    // At the pixel corners (x, y), (x, y + g), (x + g, y + g), (x + g, y) in
    // subpixels. None of the weights is computed for a negative id.
    double cornerU[4];
    double cornerV[4];
    int32_t next;    // the group of the pixel's other subpixels
    int32_t behind;  // the group of what lies behind this group's front fragments
};

class VisibilityTile {
public:
    static constexpr int32_t kFragmentsPerBlock = 1024;
    static constexpr int32_t kMaxListLength = 257;  // a list is cut after this many when read
    static constexpr int32_t kGroupStep = 6400;

    // The inclusive subpixel rectangle; the pixel rectangle is derived from it.
    VisibilityTile(TileRenderer* renderer, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t grid);
    ~VisibilityTile();
    VisibilityTile(const VisibilityTile&) = delete;
    VisibilityTile& operator=(const VisibilityTile&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    bool hasTriangles() const { return triangles.count > 0; }
    // Builds every fragment list; called once, by TileRenderer::tile.
    void render();
    void rasterizeTriangle(int32_t i);
    // Inserts a copy of the fragment at the absolute subpixel (column, row),
    // which must lie in the tile, by the occlusion rules.
    void insertFragment(int32_t column, int32_t row, const Fragment& fragment);
    // The top group of the pixel (absolute pixel column and row), or null
    // when none of its subpixels holds a fragment.
    const FragmentGroup* fragmentsAt(int32_t pixelColumn, int32_t pixelRow);
    // A group by index; null for -1.
    const FragmentGroup* group(int32_t index) const { return index >= 0 ? &groups_[index] : nullptr; }
    // The list of an absolute subpixel of the tile (nearest first), or null.
    Fragment* cellAt(int32_t column, int32_t row) const;
    int32_t fragmentBlockCount() const { return blocks_.count; }

    // Pixels: first column, last column, first row, last row.
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    // Subpixels, inclusive.
    int32_t x0, x1, y0, y1;
    int32_t grid;
    // In binning order: object by object, polygon by polygon, fan triangle by fan triangle.
    GrowArray<BinnedTriangle> triangles{0, 10};

private:
    Fragment* newFragment()
    {
        if (fragmentsLeft_ == 0)
            takeBlock();
        --fragmentsLeft_;
        return nextFragment_++;
    }
    void takeBlock();
    // The insertion rules on one subpixel's list.
    void insertInto(Fragment*& head, const Fragment& fragment);
    // a lies in front of b by more than the rounding of their depths.
    bool clearlyNearer(const Fragment& a, const Fragment& b) const;
    void sameObjectRule(int32_t objectIndex, Fragment*& head);
    int32_t groupFragments(int32_t originX, int32_t originY, Fragment* const* heads);
    // The group's weights at its centroid (cx, cy) and the pixel's corners.
    void setWeights(FragmentGroup& g, int32_t originX, int32_t originY, double cx, double cy) const;

    GrowArray<Fragment*> blocks_{0, 256};
    Fragment* nextFragment_ = nullptr;
    int32_t fragmentsLeft_ = 0;
    GrowArray<Fragment*> cells_{0, 10};
    GrowArray<FragmentGroup> groups_{0, kGroupStep};
    struct Span {
        double min, max;
    };
    GrowArray<Span> spans_{0, 10};  // by row - y0
    TileRenderer* renderer_;
    bool perspective_;
    double nearClip_, farClip_;
};
