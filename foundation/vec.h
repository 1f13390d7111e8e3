#pragma once
// Plain value types: Vec3, Vec2, Range and Box3. Default construction of the
// vectors leaves the members unset; a Range starts empty (min above max).

#include <cmath>
#include <cstdint>

struct Vec3 {
    double x, y, z;

    Vec3() = default;
    Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    Vec3& set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }
    Vec3& assign(const Vec3& o) { return *this = o; }
    Vec3 add(const Vec3& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
    Vec3 subtract(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    Vec3 negated() const { return Vec3(-x, -y, -z); }
    Vec3 scaledBy(double s) const { return Vec3(x * s, y * s, z * s); }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    // this x other
    Vec3 cross(const Vec3& o) const { return Vec3(y * o.z - o.y * z, z * o.x - o.z * x, x * o.y - y * o.x); }
    // 0 when the squared length is not above 0 (NaN included).
    double length() const
    {
        const double sum = x * x + y * y + z * z;
        return sum > 0.0 ? std::sqrt(sum) : 0.0;
    }
    Vec3 lerp(const Vec3& o, double t) const
    {
        return Vec3(x + (o.x - x) * t, y + (o.y - y) * t, z + (o.z - z) * t);
    }
    static Vec3 zero() { return Vec3(0.0, 0.0, 0.0); }

    Vec3 operator+(const Vec3& o) const { return add(o); }
    Vec3 operator-(const Vec3& o) const { return subtract(o); }
    Vec3 operator-() const { return negated(); }
    Vec3 operator*(double s) const { return scaledBy(s); }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }
};

Vec3 scaleVec3(double s, const Vec3& v);
// v times 1/length; the zero vector comes back unchanged. The length is stored
// through lengthOut in both cases.
inline Vec3 normalizeVec3(const Vec3& v, double* lengthOut = nullptr)
{
    const double len = v.length();
    if (lengthOut)
        *lengthOut = len;
    if (len == 0.0)
        return v;
    return v.scaledBy(1.0 / len);
}

struct Vec2 {
    double x, y;

    Vec2() = default;
    Vec2(double x_, double y_) : x(x_), y(y_) {}

    Vec2& assign(const Vec2& o) { return *this = o; }
    Vec2 add(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 subtract(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 scaledBy(double s) const { return Vec2(x * s, y * s); }
    double dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // z of the 3D cross product: positive when o turns left from this.
    double cross(const Vec2& o) const { return x * o.y - y * o.x; }
    static Vec2 zero() { return Vec2(0.0, 0.0); }

    Vec2 operator+(const Vec2& o) const { return add(o); }
    Vec2 operator-(const Vec2& o) const { return subtract(o); }
    Vec2 operator*(double s) const { return scaledBy(s); }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
};

double vec2Length(const Vec2& v);
inline double vec2LengthSquared(const Vec2& v) { return v.x * v.x + v.y * v.y; }
// v divided by its length; the zero vector comes back unchanged.
Vec2 vec2Normalized(const Vec2& v);

struct Range {
    double min = 1e20;
    double max = -1e20;

    Range() = default;
    Range(double min_, double max_) : min(min_), max(max_) {}

    // A NaN becomes the minimum and never the maximum.
    void include(double v)
    {
        if (!(v >= min))
            min = v;
        if (v > max)
            max = v;
    }
    Range assign(const Range& o)
    {
        *this = o;
        return *this;
    }
    bool isEmpty() const { return min > max; }
};

struct Box3 {
    Range x, y, z;

    Box3& assign(const Box3& o) { return *this = o; }
    // Allocates n boxes, all empty; release with delete[].
    static Box3* newArray(int32_t n);
};
