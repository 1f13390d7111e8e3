/*
 * Sets up lines from two points and finds crossings by comparing signed distances. set derives the
 * normal and c that signedDistance uses, so origin and direction must not be changed without it.
 * Both crossing tests measure two points of one line against the other and take the parameter from
 * the ratio of the distances.
 */
#include "geometry/line2.h"

#include <cmath>

Line2 Line2::fromPoints(const Vec2& p0, const Vec2& p1)
{
    Line2 line;
    line.set(p0, p1);
    return line;
}

void Line2::set(const Vec2& p0, const Vec2& p1)
{
    origin = p0;
    direction = p1 - p0;
    // Only a zero direction lacks a normal: a short edge keeps its own, or its
    // side and distance tests would measure along x.
    double len2 = vec2LengthSquared(direction);
    if (!(len2 > 0.0) || !std::isfinite(len2)) {
        normal = Vec2(1.0, 0.0);
    } else {
        double len = std::sqrt(len2);
        // The direction turned a quarter left: (3, 4) gives (-0.8, 0.6).
        normal = Vec2(-direction.y / len, direction.x / len);
    }
    c = -normal.dot(origin);
}

double Line2::parameterOf(const Vec2& p) const
{
    double len2 = lengthSquared();
    if (len2 == 0.0)
        return 0.0;
    return direction.dot(p - origin) / len2;
}

Line2 Line2::offsetBy(double d) const
{
    Line2 moved = *this;
    moved.origin = origin + normal * d;
    // c depends on the origin; the old value would still measure from the unmoved line.
    moved.c = -moved.normal.dot(moved.origin);
    return moved;
}

int Line2::intersectLine(const Line2& other, Vec2* out) const
{
    double a = other.signedDistance(origin);
    double e = other.signedDistance(origin + direction);
    if (std::fabs(a - e) < 0.00001)
        return 0;
    // Distances 2 and -2 give 2 / 4, the point halfway along.
    if (out)
        *out = origin + direction * (a / (a - e));
    return 1;
}

int Line2::segmentIntersect(const Line2& other, double* t) const
{
    double a = signedDistance(other.origin);
    double e = signedDistance(other.origin + other.direction);
    if (e == a)
        return 0;
    double s = a / (a - e);
    // Written as a negated range test so that a NaN counts as no crossing.
    if (!(s >= 0.0 && s <= 1.0))
        return 0;
    double f = other.signedDistance(origin);
    double g = other.signedDistance(origin + direction);
    if (std::fabs(f - g) < 0.00001)
        return 0;
    double u = f / (f - g);
    if (!(u >= 0.0 && u <= 1.0))
        return 0;
    if (t)
        *t = u;
    return 1;
}
