#pragma once
// Small grids for the deformer tests and benchmarks: the reference and the
// warped mesh of a plane of the unit's size, centred on the origin in z = 0,
// with nx by ny cells, one texture coordinate per vertex and one quad per cell.

#include <cstdint>

#include "foundation/grow_array.h"
#include "geometry/matrix4.h"
#include "geometry/poly_mesh.h"
#include "warp/warp_deformers.h"
#include "warp/warp_unit.h"

struct WarpGrid {
    PolyMesh reference;
    PolyMesh warped;
    int32_t nx, ny;

    WarpGrid(const WarpUnit& unit, int32_t nx_, int32_t ny_) : nx(nx_), ny(ny_)
    {
        double w = unit.SizeLeft + unit.SizeRight;
        double h = unit.SizeTop + unit.SizeBottom;
        for (int32_t j = 0; j <= ny; ++j) {
            for (int32_t i = 0; i <= nx; ++i) {
                double u = static_cast<double>(i) / nx, v = static_cast<double>(j) / ny;
                Vec3 p(-w / 2 + u * w, -h / 2 + v * h, 0.0);
                reference.addVertex(p);
                warped.addVertex(p);
                warped.addTexCoord(Vec3(u, v, 0.0));
            }
        }
        for (int32_t j = 0; j < ny; ++j) {
            for (int32_t i = 0; i < nx; ++i) {
                int32_t a = j * (nx + 1) + i;
                int32_t corners[4] = {a, a + 1, a + nx + 2, a + nx + 1};
                warped.addPolygon(kMeshPolygon, 0, 4, corners, 4, corners, 0, nullptr, -1);
            }
        }
    }

    // The builder's order: copy the reference vertices, then the three slots
    // over one matrix cache, emptied first.
    void warp(WarpUnit& unit, GrowArray<Matrix4>& cache)
    {
        for (int32_t i = 0; i < reference.vertexCount(); ++i)
            warped.setVertex(i, reference.vertex(i));
        cache.count = 0;
        for (WarpInstance& w : unit.warps)
            applyWarpInstance(unit, w, warped, reference, cache, false);
    }
    void warp(WarpUnit& unit)
    {
        GrowArray<Matrix4> cache;
        warp(unit, cache);
    }

    Vec3 at(int32_t i, int32_t j) const { return warped.vertex(j * (nx + 1) + i); }
    Vec3 original(int32_t i, int32_t j) const { return reference.vertex(j * (nx + 1) + i); }
    int32_t count() const { return reference.vertexCount(); }
};
