// Turns bytes into region loops (small integers and near-coincident points)
// and small meshes, and runs every region and mesh operation to the end.

#include "geometry/line2.h"
#include "geometry/mesh_convert.h"
#include "geometry/outline_mesh2.h"
#include "geometry/poly_mesh.h"
#include "geometry/poly_shape2.h"
#include "foundation/system_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Turns fuzz bytes into small 2D and 3D shapes and drives the geometry code with them, checking no
// results itself. One byte reader is consumed in sequence: first loops for the polygon shape, then
// an outline, then a mesh, so each byte's meaning depends on how many were taken before it. Once
// the bytes run out the reader yields 0, so counts fall to their minimum and coordinates to -8.
struct Bytes {
    const uint8_t* p;
    size_t n;
    int next() { return n ? (--n, *p++) : 0; }
    // Mostly small integers; now and then a point a hair off one.
    double coordinate()
    {
        // The low five bits give -8 to 23, bit 5 adds an offset of about a thousandth at most, and
        // both top bits together halve the result: 0xCB is 11 - 8 = 3, then 1.5.
        int b = next();
        double v = (b & 0x1f) - 8;
        if (b & 0x20)
            v += (next() - 128) * 1e-5;
        if ((b & 0xc0) == 0xc0)
            v *= 0.5;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Quiet the kernel's diagnostics.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    Bytes in{data, size};
    // Seeded from the input, from 1 to 256, so the seed does not depend on earlier inputs.
    seededRandom(1 + in.next());

    PolyShape2 shape;
    const int loops = 1 + in.next() % 4;
    // Refilled for each loop; the last loop's points are used again below for the spikes and the
    // outline.
    GrowArray<Vec2> points;
    double spanX = 0.0, spanY = 0.0;
    for (int k = 0; k < loops; ++k) {
        points.count = 0;
        // Zero to eleven points, so empty and degenerate loops are included.
        const int n = in.next() % 12;
        for (int i = 0; i < n; ++i) {
            points.append(Vec2(in.coordinate(), in.coordinate()));
            spanX = std::max(spanX, std::fabs(points[i].x - points[0].x));
            spanY = std::max(spanY, std::fabs(points[i].y - points[0].y));
        }
        shape.addLoop(points, points);
    }
    const int32_t limit = 1 + in.next() % 8;
    // Taken before the shape is changed, so extraction also meets the raw loops.
    PolyShape2 copy = shape;
    GrowArray<int32_t> starts, depths, piece;
    shape.orientLoops(starts, depths);
    shape.mergeSharedVertices();
    shape.removeDuplicateVertices(0.001, 0);
    PolyShape2 clipped = shape;
    clipped.clipByLine(Line2::fromPoints(Vec2(in.coordinate(), in.coordinate()), Vec2(in.coordinate(), in.coordinate())));
    // Every grid cell becomes a piece to extract: a cell is at least a
    // kMaxCells-th of the widest loop (twice its span from the first point),
    // so that one input stays quick; smaller shapes keep the finer cells.
    constexpr double kMaxCells = 12.0;
    // With a spanX of 24 the cell is at least 4, whatever the byte adds to 0.5.
    const double cellX = std::max(0.5 + in.next() % 4, 2.0 * spanX / kMaxCells);
    const double cellY = std::max(0.5 + in.next() % 4, 2.0 * spanY / kMaxCells);
    shape.sliceByGrid(cellX, cellY, in.coordinate(), in.coordinate(), in.next() % 2);
    for (PolyShape2* s : {&shape, &clipped, &copy}) {
        s->buildPointGrid();
        // A loop is tried only when no polygon came out; the guard bounds the passes if neither
        // runs dry.
        for (int guard = 0; guard < 100000; ++guard)
            if (s->extractPolygon(piece, limit) != 1 && s->extractLoop(piece, limit) == 0)
                break;
    }
    PolyShape2 spikes;
    spikes.addLoop(points, points);
    spikes.pullBackSpikes(in.next() % 90, 0.05 * (in.next() % 8));

    OutlineMesh2 outline;
    GrowArray<int32_t> idx;
    for (int32_t i = 0; i < points.count; ++i) {
        outline.addPoint(points[i]);
        outline.addNormal(points[i]);
        // Runs from -1 to points.count, one step outside the valid indices at either end.
        idx.append(in.next() % (points.count + 2) - 1);
    }
    outline.addPolygon(in.next() % 4, 0, idx.count, idx.data, 0, nullptr, idx.count, idx.data);
    outline.measurePolygonLength(0);
    Vec2 p, n;
    double f;
    outline.closestPoint(0, Vec2(in.coordinate(), in.coordinate()), &p, &n);
    outline.closestParameter(0, Vec2(in.coordinate(), in.coordinate()), &f);
    GrowArray<Vec2> span;
    // Dividing by 8 gives roughly -1 to 2.9, so reversed spans occur too.
    outline.extractSpan(0, in.coordinate() / 8, in.coordinate() / 8, span);

    PolyMesh mesh;
    const int vertices = in.next() % 10;
    for (int i = 0; i < vertices; ++i) {
        mesh.addVertex(Vec3(in.coordinate(), in.coordinate(), in.coordinate()));
        mesh.addTexCoord(Vec3(0, 0, 0));
    }
    const int polygons = in.next() % 5;
    for (int k = 0; k < polygons; ++k) {
        GrowArray<int32_t> corners;
        const int c = in.next() % 8;
        for (int i = 0; i < c; ++i)
            corners.append(in.next() % (vertices + 3) - 1);
        // The second use of the corner list is switched by a byte, and corners run from -1 to
        // vertices + 1.
        mesh.addPolygon(in.next() % 3, in.next() % 3, corners.count, corners.data, in.next() % 2 ? corners.count : 0,
                        corners.data, 0, nullptr);
    }
    PolyMesh a, b, c, d, e;
    // Each conversion writes to its own mesh, so none works on another's result.
    quadrangulate(mesh, a, in.next() % 6);
    splitConcavePolygons(mesh, b);
    extractGroupMesh(mesh, c, in.next() % 3);
    unifyCornerIndices(mesh, d);
    weldVertices(mesh, e, (in.next() % 4) * 0.3);
    return 0;
}
