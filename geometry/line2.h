#pragma once
// Line2: an infinite 2D line through an origin along a direction, with its
// unit left normal and offset so that signedDistance is positive on the left
// of the direction. The segment form runs from origin to origin + direction.

#include "foundation/vec.h"

class Line2 {
public:
    Vec2 origin{0.0, 0.0};
    Vec2 direction{0.0, 0.0};  // end point minus origin, not normalised
    Vec2 normal{0.0, 0.0};     // unit left normal; (1, 0) for a zero direction
    double c = 0.0;            // -(normal . origin)

    Line2() = default;
    static Line2 fromPoints(const Vec2& p0, const Vec2& p1);

    void set(const Vec2& p0, const Vec2& p1);
    double signedDistance(const Vec2& p) const { return normal.x * p.x + normal.y * p.y + c; }
    int isOnLeft(const Vec2& p) const { return signedDistance(p) >= 0.0 ? 1 : 0; }
    // Projection parameter of p along the direction; 0 for a zero direction.
    double parameterOf(const Vec2& p) const;
    Vec2 pointAt(double t) const { return origin + direction * t; }
    double lengthSquared() const { return vec2LengthSquared(direction); }
    // The parallel line moved d along the normal.
    Line2 offsetBy(double d) const;
    // 1 and the crossing point, or 0 when the lines are (nearly) parallel.
    int intersectLine(const Line2& other, Vec2* out) const;
    // 1 when the two segments cross (end points included), with the crossing's
    // parameter on this segment when t is given; else 0.
    int segmentIntersect(const Line2& other, double* t = nullptr) const;
};
