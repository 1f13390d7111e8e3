#pragma once
// OutlineMesh2: the 2D counterpart of the polygon mesh. Shared arrays of
// points, normals and texture coordinates, and polygons (closed or open
// outlines) that index them; it holds the built outline of a bevel profile.
// The virtual operations keep the slot order of the polygon mesh.
//
// Polygon kinds: 0 closed outline, 2 open outline, 3 excluded from the
// measuring, nearest-point and span queries. An index in a polygon's lists
// that lies outside the arrays reads as the zero vector in the queries.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"

struct OutlinePolygon {
    double length = 0.0;  // stored by measurePolygonLength
    int32_t kind = 0;
    int32_t group = 0;
    GrowArray<int32_t> pointIndices{0, 4};
    GrowArray<int32_t> texCoordIndices{0, 4};
    GrowArray<int32_t> normalIndices{0, 4};

    void assign(const OutlinePolygon& o) { *this = o; }
};

struct OutlineBounds {
    Range x, y;
};

class OutlineMesh2 {
public:
    OutlineMesh2() = default;
    OutlineMesh2(const OutlineMesh2&) = default;
    OutlineMesh2& operator=(const OutlineMesh2&) = default;
    virtual ~OutlineMesh2() = default;

    virtual int32_t addPoint(const Vec2& p) { return points.append(p); }
    virtual int32_t addNormal(const Vec2& n) { return normals.append(n); }
    virtual int32_t addTexCoord(const Vec2& t) { return texCoords.append(t); }
    // A negative count, or a missing list, counts as empty.
    virtual int32_t addPolygon(int32_t kind, int32_t group, int32_t pointCount, const int32_t* pointIndices,
                               int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                               const int32_t* normalIndices);
    virtual int32_t pointCount() const { return points.count; }
    virtual int32_t texCoordCount() const { return texCoords.count; }
    virtual int32_t normalCount() const { return normals.count; }
    virtual int32_t polygonCount() const { return polygons.count; }
    // Unchecked: callers keep indices below the counts.
    virtual Vec2* point(int32_t i) { return &points[i]; }
    virtual Vec2* texCoord(int32_t i) { return &texCoords[i]; }
    virtual Vec2* normal(int32_t i) { return &normals[i]; }
    // Copies polygon i's lists into the caller's arrays (their counts are the
    // list lengths); an index outside the polygons gives empty lists.
    virtual void polygon(int32_t i, int32_t* kind, int32_t* group, GrowArray<int32_t>& pointIndices,
                         GrowArray<int32_t>& texCoordIndices, GrowArray<int32_t>& normalIndices) const;

    // All counts to 0; the storage and the polygons' lists stay for reuse.
    void clear();
    OutlineBounds polygonBounds(int32_t i) const;
    void measurePolygonLength(int32_t i);
    // The nearest point of the polygon's polyline and the unit normal there.
    int closestPoint(int32_t i, const Vec2& q, Vec2* point, Vec2* normal) const;
    // The arc length to the nearest point over the stored length; 0 for a
    // stored length of 0.
    int closestParameter(int32_t i, const Vec2& q, double* fraction) const;
    // Appends the polyline between the fractions a and b of the stored length.
    // -1, appending nothing, for a bad index, kind 3, a > b or a stored length of 0.
    int extractSpan(int32_t i, double a, double b, GrowArray<Vec2>& out) const;

    GrowArray<Vec2> points{0, 20};
    GrowArray<Vec2> normals{0, 20};
    GrowArray<Vec2> texCoords{0, 20};
    GrowArray<OutlinePolygon> polygons{0, 4};

private:
    // The polygon when its index is valid and its kind takes part in the queries.
    const OutlinePolygon* queried(int32_t i) const;
    Vec2 pointAt(const OutlinePolygon& p, int32_t k) const;
    Vec2 normalAt(const OutlinePolygon& p, int32_t k) const;
    // The winning segment (its first corner) and t on it; -1 for no points.
    int32_t nearestSegment(const OutlinePolygon& p, const Vec2& q, double* t) const;
};

// Nearest point on the segment a to b for q: its parameter t and the distance.
// A segment with squared length below 0.001 counts as its start point.
double segmentDistance(const Vec2& a, const Vec2& b, const Vec2& q, double* t);
