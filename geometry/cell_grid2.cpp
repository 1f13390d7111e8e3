#include "geometry/cell_grid2.h"

#include <cmath>
#include <utility>

namespace {

// The cell block of the last grid that went away on this thread, kept for
// the next build: a shape made and dropped per object (one per extruded
// face) would otherwise take and fault in a fresh block every time. Blocks
// above kSpareLimit cells are let go as usual.
const int32_t kSpareLimit = 1 << 16;
thread_local GridCell* spareBlock = nullptr;
thread_local int32_t spareCapacity = 0;

// Trades the array's block for the spare one; the count is dropped.
void tradeWithSpare(GrowArray<GridCell>& cells)
{
    cells.count = 0;
    std::swap(cells.data, spareBlock);
    std::swap(cells.capacity, spareCapacity);
}

}  // namespace

CellGrid2::~CellGrid2()
{
    if (cells.capacity > spareCapacity && cells.capacity <= kSpareLimit)
        tradeWithSpare(cells);
}

int32_t CellGrid2::cellOf(double v, double min, double scale, int32_t lo, int32_t n)
{
    double f = (v - min) * scale;
    if (!(f >= lo))  // also a NaN
        return lo;
    if (f >= n - 1)
        return n - 1;
    return static_cast<int32_t>(f);
}

int CellGrid2::build(const GrowArray<Vec2>& points, int32_t nxIn, int32_t nyIn)
{
    return build(points.data, points.count, nxIn, nyIn);
}

int CellGrid2::build(const Vec2* points, int32_t count, int32_t nxIn, int32_t nyIn)
{
    nx = nxIn < 1 ? 1 : nxIn;
    ny = nyIn < 1 ? 1 : nyIn;
    xRange = Range();
    yRange = Range();
    // Points off the finite range are filed at the border, not measured.
    for (int32_t i = 0; i < count; ++i) {
        if (std::isfinite(points[i].x))
            xRange.include(points[i].x);
        if (std::isfinite(points[i].y))
            yRange.include(points[i].y);
    }
    sx = xRange.min < xRange.max ? (nx - 0.001) / (xRange.max - xRange.min) : 0.0;
    sy = yRange.min < yRange.max ? (ny - 0.001) / (yRange.max - yRange.min) : 0.0;

    // Counting pass, then each cell's group laid out in cell order.
    if (cells.capacity < nx * ny && spareCapacity >= nx * ny)
        tradeWithSpare(cells);
    cells.setCount(nx * ny);
    for (int32_t k = 0; k < cells.count; ++k)
        cells[k] = GridCell{0, -1};
    GrowArray<int32_t> cellOfPoint(count, 10);
    cellOfPoint.setCount(count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t cx = cellOf(points[i].x, xRange.min, sx, 0, nx);
        int32_t cy = cellOf(points[i].y, yRange.min, sy, 0, ny);
        cellOfPoint[i] = cx + cy * nx;
        cells[cellOfPoint[i]].count++;
    }
    int32_t start = 0;
    for (int32_t k = 0; k < cells.count; ++k) {
        if (cells[k].count > 0) {
            cells[k].start = start;
            start += cells[k].count;
            cells[k].count = 0;
        }
    }
    entries.setCount(count);
    for (int32_t i = 0; i < count; ++i) {
        GridCell& cell = cells[cellOfPoint[i]];
        entries[cell.start + cell.count++] = i;
    }
    return 0;
}

int CellGrid2::query(double xLo, double xHi, double yLo, double yHi, GrowArray<int32_t>& out) const
{
    out.count = 0;
    if (cells.count == 0)
        return -1;
    int32_t cx0, cx1, cy0, cy1;
    cellSpan(xLo, xHi, yLo, yHi, &cx0, &cx1, &cy0, &cy1);
    for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            const GridCell& cell = cells[cx + cy * nx];
            for (int32_t k = 0; k < cell.count; ++k)
                out.append(entries[cell.start + k]);
        }
    return 0;
}

void CellGrid2::cellSpan(double xLo, double xHi, double yLo, double yHi, int32_t* cx0, int32_t* cx1, int32_t* cy0,
                         int32_t* cy1) const
{
    *cx0 = cellOf(xLo, xRange.min, sx, 0, nx);
    *cx1 = cellOf(xHi, xRange.min, sx, *cx0, nx);
    *cy0 = cellOf(yLo, yRange.min, sy, 0, ny);
    *cy1 = cellOf(yHi, yRange.min, sy, *cy0, ny);
}

int32_t CellGrid2::countUpTo(double xLo, double xHi, double yLo, double yHi, int32_t limit) const
{
    if (cells.count == 0)
        return 0;
    int32_t cx0, cx1, cy0, cy1;
    cellSpan(xLo, xHi, yLo, yHi, &cx0, &cx1, &cy0, &cy1);
    if (int64_t(cx1 - cx0 + 1) * int64_t(cy1 - cy0 + 1) > limit)
        return limit + 1;
    int32_t count = 0;
    for (int32_t cy = cy0; cy <= cy1 && count <= limit; ++cy)
        for (int32_t cx = cx0; cx <= cx1 && count <= limit; ++cx)
            count += cells[cx + cy * nx].count;
    return count;
}
