#pragma once
// CellGrid2: a uniform grid of nx by ny cells over the bounding box of a point
// list. Each cell lists the indices of the points that fall in it; a query
// returns the points of every cell a rectangle touches (whole cells, so the
// list may hold points outside the rectangle).

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"

struct GridCell {
    int32_t count;
    int32_t start;  // first position in the grid's entries; -1 when the cell is empty
};

class CellGrid2 {
public:
    int32_t nx = 1, ny = 1;
    Range xRange, yRange;
    double sx = 0.0, sy = 0.0;  // cells per unit; 0 when the extent is not positive
    GrowArray<int32_t> entries{0, 10};
    GrowArray<GridCell> cells{0, 10};

    CellGrid2() = default;
    CellGrid2(const CellGrid2&) = default;
    CellGrid2(CellGrid2&&) = default;
    CellGrid2& operator=(const CellGrid2&) = default;
    CellGrid2& operator=(CellGrid2&&) = default;
    // Leaves its cell block to the thread's next build (when small enough).
    ~CellGrid2();

    int build(const GrowArray<Vec2>& points, int32_t nx, int32_t ny);
    int build(const Vec2* points, int32_t count, int32_t nx, int32_t ny);
    // 0, or -1 with an empty list when the grid was never built.
    int query(double xLo, double xHi, double yLo, double yHi, GrowArray<int32_t>& out) const;
    // The columns and rows of the cells a query of the rectangle lists.
    void cellSpan(double xLo, double xHi, double yLo, double yHi, int32_t* cx0, int32_t* cx1, int32_t* cy0,
                  int32_t* cy1) const;
    // How many points the same query would list, counted only to past
    // limit: any answer above limit means more than limit (so do more cells
    // than limit touched).
    int32_t countUpTo(double xLo, double xHi, double yLo, double yHi, int32_t limit) const;

private:
    // The cell column or row of a coordinate: the integer part, clamped to
    // lo .. n - 1 before any conversion, so no value can overflow.
    static int32_t cellOf(double v, double min, double scale, int32_t lo, int32_t n);
};
