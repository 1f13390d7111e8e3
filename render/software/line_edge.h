#pragma once
// Line-style edges: how the tile renderer draws WIREFRAME and HIDDENLINE
// materials. While a tile rasterises a triangle of such a material, every
// sample is tested against the line-edge list: thick screen-space segments
// along the outline of the triangle's polygon (or of its smoothing group).
// Samples on a segment become surface fragments; the others give nothing
// (WIREFRAME) or an opaque fill fragment (HIDDENLINE).

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"

class ObjectBase;
class PolyMesh;
class TileRenderer;
struct BinnedTriangle;

// One thick segment in screen space, subpixel units.
struct LineEdge {
    double ux = 0.0, uy = 0.0;  // unit direction
    double nx = 0.0, ny = 0.0;  // unit normal (-uy, ux)
    double ox = 0.0, oy = 0.0;  // origin: the segment's start
    double length = 0.0;
    double halfWidth = 0.0;

    // From one screen point to another (x and y); a zero length when they
    // coincide, with a zero direction.
    void set(const Vec3& from, const Vec3& to, double halfWidth);
    void assign(const LineEdge& other) { *this = other; }
    // True when every corner lies beyond the same side of the segment's
    // rectangle (widened by the half width); true without corners.
    bool missesPolygon(int32_t cornerCount, const Vec2* corners) const;
    // Whether the point lies on the segment: its rectangle with a half disc
    // of the half width at each end. A segment of zero length covers nothing.
    bool covers(double x, double y) const;
};

// The line-style state and the line-edge list of one polygon at a time.
class LineEdgeList {
public:
    // Reads the line style of the triangle's material and, for a line style,
    // rebuilds the list unless it was built for the same polygon and object.
    void prepare(TileRenderer& renderer, const BinnedTriangle& triangle);
    // Whether a sample centre lies on a segment of the list (first hit decides).
    bool covers(double x, double y) const;

    uint8_t wireframe = 0;
    uint8_t hiddenLine = 0;
    uint8_t fill = 0;  // the HIDDENLINE material has a hidden-fill companion
    double halfWidth = 0.0;
    GrowArray<LineEdge> edges;

private:
    void build(TileRenderer& renderer, const BinnedTriangle& triangle, uint8_t thicken);
    // Appends the segment between two mesh vertices when it has a length.
    void addSegment(int32_t from, int32_t to, uint8_t thicken, int32_t cornerCount, const Vec2* corners);
    Vec3 screenOf(int32_t vertex) const;

    ObjectBase* object_ = nullptr;  // the object and polygon the list was built for
    int32_t polygon_ = -1;
    PolyMesh* mesh_ = nullptr;
    Matrix4 toCamera_ = Matrix4::identity();
    const TileRenderer* renderer_ = nullptr;
    GrowArray<Vec2> corners_;
};
