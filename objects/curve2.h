#pragma once
// Curve2: one segment of a 2D curve - a polyline (Linear), a Bezier curve of
// any degree given by its control points (Bezier), or nothing (Empty). The
// building block of profile and glyph outlines, and on the unit square a
// response curve looked up by x or by y (easing, the warp deformers).
//
// The Bezier evaluation works in one program-wide scratch array, so curves
// are evaluated on one thread at a time.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"

class Curve2 : public KeywordObject {
public:
    enum Type : int16_t { Linear = 0, Bezier = 2, Empty = 4 };
    enum Flags : uint16_t { kAttachedHead = 1, kAttachedTail = 2, kClosed = 4 };

    uint16_t flags = 0;
    int16_t type = Linear;
    GrowArray<Vec2> points{0, 4};
    double length = 0.0;  // arc length, set by computeLength

    Curve2();
    Curve2(const Curve2& other);
    Curve2& operator=(const Curve2& other) { return assign(other); }
    ~Curve2() override = default;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "Curve2"; }

    void addPoint(const Vec2& p) { points.append(p); }
    void setPoint(const Vec2& p, int32_t i) { points[i] = p; }
    // Point i, unchecked.
    Vec2* point(int32_t i) { return &points[i]; }
    int32_t pointCount() const { return points.count; }
    // Frees the point storage; type and flags stay.
    void clearPoints();
    // Type Empty, flags 0, point storage freed.
    void makeEmpty();
    Curve2& assign(const Curve2& other);

    void computeLength();
    // The point at t with the unit left normal there (Linear: t is a fraction
    // of the arc length; Bezier: the curve's own parameter).
    Vec2 evaluate(double t, Vec2* normal = nullptr) const;
    // The point whose x is x (clamped to 0..1), by bisection on the parameter.
    Vec2 pointAtX(double x, Vec2* normal = nullptr) const;
    // The x of the point whose y is y (clamped to 0..1).
    double xAtY(double y) const;

    // Polyline and normals of the segment, appended to the lists: 0, or -1 for
    // an unknown type.
    int flatten(double tolerance, GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const;
    void flattenLinear(GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const;
    void flattenBezier(double tolerance, GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const;

    // Drops points within 0.1 of their neighbours; a segment left with too
    // little becomes Empty. The number of points dropped or emptied.
    void removeNearDuplicatePoints(int32_t* removed);
    // The parameters along an outline of total length `total` of this
    // segment's points, when `before` is the length of the outline before it.
    void appendPointParameters(double before, double total, GrowArray<double>& out) const;
    // 1 when a point of the curve lies within tolerance of *point, which then
    // becomes that point; *runningLength follows the lengths walked. 0 otherwise.
    int findPoint(Vec2* point, double tolerance, double* runningLength) const;

private:
    void registerKeywords();
    // The first and last of the two-point reduction of the Bezier at t.
    Vec2 evaluateBezier(double t, Vec2* normal) const;
    // The last two points of the reduction at t, for curves past the
    // handful of points that reduce on the stack.
    void lastTwoReductions(double t, Vec2& a, Vec2& b) const;
    // One coordinate (0 x, 1 y) of evaluate(t).
    double coordinateAt(double t, int axis) const;
    // The point whose coordinate (0 x, 1 y) is value, by bisection.
    Vec2 lookUp(double value, int axis, Vec2* normal) const;
    template <class Coordinate>
    Vec2 bisect(double value, Coordinate coordinate, Vec2* normal) const;
};
