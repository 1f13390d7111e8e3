#pragma once
// Matrix4: 4x4 doubles, row-major, applied to row vectors (p' = p x M) with the
// translation in the fourth row. multiply(a, b) applies a first, then b.
// Plane: a unit normal (a, b, c) and offset d; all zeros marks a failed build.
//
// Euler angles are degrees, converted with the engine's own inexact factors
// kDegreesToRadians and kRadiansToDegrees (not exact inverses of each other).

#include <cmath>
#include <cstdint>

#include "foundation/vec.h"

constexpr double kDegreesToRadians = 0.01745329277777778;
constexpr double kRadiansToDegrees = 57.29577866666166;

class Matrix4 {
public:
    double m[16];

    Matrix4() = default;  // elements unset
    Matrix4(double m0, double m1, double m2, double m3, double m4, double m5, double m6, double m7, double m8,
            double m9, double m10, double m11, double m12, double m13, double m14, double m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    Matrix4 assign(const Matrix4& other)
    {
        *this = other;
        return *this;
    }

    static Matrix4 zero();
    static Matrix4 identity();
    static Matrix4 scaling(double sx, double sy, double sz);
    static Matrix4 translation(double tx, double ty, double tz);
    static Matrix4 translation(const Vec3& t) { return translation(t.x, t.y, t.z); }
    // Rows 0..2 are the axes, row 3 the origin; the fourth column stays (0, 0, 0, 1).
    static Matrix4 fromFrame(const Vec3& origin, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis);

    // Row i for i = 0, 1, 2; the zero vector for any other i.
    Vec3 axis(int i) const;
    Vec3 origin() const { return Vec3(m[12], m[13], m[14]); }

    static Matrix4 multiply(const Matrix4& a, const Matrix4& b);
    static Matrix4 multiplyScalar(const Matrix4& a, double s);
    static Matrix4 scalarMultiply(double s, const Matrix4& a);
    Matrix4 transposed() const;

    // Gauss-Jordan with partial pivoting. 0 on success; -1 for a singular
    // matrix, which is then left unchanged.
    int invert();
    // An inverted copy; a singular matrix comes back unchanged.
    Matrix4 inverse() const;

    Vec3 transformPoint(const Vec3& p) const
    {
        return Vec3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    }
    Vec3 transformPointTransposed(const Vec3& p) const;

    // Rotations about one axis by an angle in radians; a point turned about z
    // moves (x, y) to (x cos - y sin, x sin + y cos). Sine and cosine come
    // from one sincos call, which gives the values of sin and cos.
    static Matrix4 rotationX(double radians)
    {
        double s, c;
        ::sincos(radians, &s, &c);
        return Matrix4(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    }
    static Matrix4 rotationY(double radians)
    {
        double s, c;
        ::sincos(radians, &s, &c);
        return Matrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    }
    static Matrix4 rotationZ(double radians)
    {
        double s, c;
        ::sincos(radians, &s, &c);
        return Matrix4(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    // Rotation about v's direction by |v| radians; the identity for |v| < 0.00001.
    static Matrix4 rotationFromVector(const Vec3& v);
    static Matrix4 rotationAboutAxis(const Vec3& unitAxis, double radians);
    // The letters of order are applied from the last to the first; null means "xyz".
    static Matrix4 rotationFromEuler(double x, double y, double z, const char* order);
    static Matrix4 rotationFromEuler(const Vec3& angles, const char* order)
    {
        return rotationFromEuler(angles.x, angles.y, angles.z, order);
    }

    // Angles (x, y, z) in degrees of the rotation part for the orders "xyz",
    // "xzy", "yxz", "zxy" and "zyx"; zero angles for any other order.
    Vec3 toEulerAngles(const char* order) const;
    // Pattern search from the given angles towards this matrix's rotation.
    // Returns the number of iterations run.
    int fitEulerAngles(Vec3& angles, const char* order, double tolerance) const;

    // Sum of squared differences of the upper-left 3x3 blocks.
    static double rotationDifference(const Matrix4& a, const Matrix4& b);
};

struct Plane {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;

    Vec3 normal() const { return Vec3(a, b, c); }
    bool isZero() const { return a == 0.0 && b == 0.0 && c == 0.0 && d == 0.0; }
    void setZero() { a = b = c = d = 0.0; }

    // Through three points, normal along (p1 - p0) x (p2 - p0). 0, or -1 and
    // the zero plane for collinear or coincident points.
    int fromPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2);
    // Newell's method over a closed point list; the normal follows the
    // right-hand rule of the order. 0, or -1 and the zero plane.
    int fitPoints(const Vec3* points, int32_t count);
    // The same over count points given by pointAt(i).
    template <class PointAt>
    int fitPointsWith(int32_t count, PointAt pointAt);
    // Only the unit normal of that fit, for callers that need no offset; d is 0.
    template <class PointAt>
    int fitNormalWith(int32_t count, PointAt pointAt);

private:
    // (a, b, c) = n / |n|, or the zero plane and -1 for a zero n.
    int setUnitNormal(const Vec3& n);
};

template <class PointAt>
int Plane::fitNormalWith(int32_t count, PointAt pointAt)
{
    if (count < 3) {
        setZero();
        return -1;
    }
    Vec3 n(0.0, 0.0, 0.0);
    Vec3 prev = pointAt(count - 1);
    for (int32_t i = 0; i < count; ++i) {
        Vec3 cur = pointAt(i);
        n.x += (prev.y - cur.y) * (prev.z + cur.z);
        n.y += (prev.z - cur.z) * (prev.x + cur.x);
        n.z += (prev.x - cur.x) * (prev.y + cur.y);
        prev = cur;
    }
    d = 0.0;
    return setUnitNormal(n);
}

template <class PointAt>
int Plane::fitPointsWith(int32_t count, PointAt pointAt)
{
    if (fitNormalWith(count, pointAt) != 0)
        return -1;
    double offsets = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        Vec3 p = pointAt(i);
        offsets += a * p.x + b * p.y + c * p.z;
    }
    d = -(offsets / count);
    return 0;
}
