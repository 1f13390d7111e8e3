/*
 * Builds, multiplies, inverts and takes apart 4x4 transforms stored row by row for row vectors:
 * the first three rows hold the axes, the last the translation, and in multiply(a, b) a acts
 * first. Euler angles are in degrees, and the axes of an order string act from its last letter to
 * its first. toEulerAngles reads the angles straight from the elements, while fitEulerAngles
 * searches for them by rebuilding the rotation and comparing. The plane code at the end derives a
 * unit normal and offset from points.
 */
#include "geometry/matrix4.h"

#include <cctype>
#include <cmath>
#include <cstring>

Matrix4 Matrix4::zero()
{
    Matrix4 r;
    for (double& e : r.m)
        e = 0.0;
    return r;
}

Matrix4 Matrix4::identity()
{
    Matrix4 r = zero();
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

Matrix4 Matrix4::scaling(double sx, double sy, double sz)
{
    Matrix4 r = identity();
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

Matrix4 Matrix4::translation(double tx, double ty, double tz)
{
    Matrix4 r = identity();
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = tz;
    return r;
}

Matrix4 Matrix4::fromFrame(const Vec3& origin, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis)
{
    // A row vector (x, y, z, 1) comes out as origin + x * xAxis + y * yAxis + z * zAxis, so this
    // maps frame coordinates to outer ones.
    return Matrix4(xAxis.x, xAxis.y, xAxis.z, 0.0, yAxis.x, yAxis.y, yAxis.z, 0.0, zAxis.x, zAxis.y, zAxis.z, 0.0,
                   origin.x, origin.y, origin.z, 1.0);
}

Vec3 Matrix4::axis(int i) const
{
    if (i < 0 || i > 2)
        return Vec3::zero();
    return Vec3(m[i * 4], m[i * 4 + 1], m[i * 4 + 2]);
}

Matrix4 Matrix4::multiply(const Matrix4& a, const Matrix4& b)
{
    // The product is built apart from both inputs, so r = multiply(r, x) works.
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r.m[row * 4 + col] = a.m[row * 4] * b.m[col] + a.m[row * 4 + 1] * b.m[4 + col] +
                                 a.m[row * 4 + 2] * b.m[8 + col] + a.m[row * 4 + 3] * b.m[12 + col];
        }
    }
    return r;
}

Matrix4 Matrix4::multiplyScalar(const Matrix4& a, double s)
{
    Matrix4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] * s;
    return r;
}

Matrix4 Matrix4::scalarMultiply(double s, const Matrix4& a) { return multiplyScalar(a, s); }

Matrix4 Matrix4::transposed() const
{
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[col * 4 + row] = m[row * 4 + col];
    return r;
}

// Gauss-Jordan elimination: each row step that turns the copy a into the identity is also applied
// to b, which thereby becomes the inverse. The matrix itself is written only at the end, so on -1
// it keeps its old value.
int Matrix4::invert()
{
    double a[16];
    Matrix4 b = identity();
    std::memcpy(a, m, sizeof a);
    for (int k = 0; k < 4; ++k) {
        // Choosing the largest element left in the column gets past a zero on the diagonal and
        // keeps rounding errors small.
        int pivotRow = k;
        double best = std::fabs(a[k * 4 + k]);
        for (int row = k + 1; row < 4; ++row) {
            double v = std::fabs(a[row * 4 + k]);
            if (v > best) {
                best = v;
                pivotRow = row;
            }
        }
        // A NaN pivot is as useless as a zero one.
        if (!(best > 0.0))
            return -1;
        if (pivotRow != k) {
            for (int col = 0; col < 4; ++col) {
                std::swap(a[k * 4 + col], a[pivotRow * 4 + col]);
                std::swap(b.m[k * 4 + col], b.m[pivotRow * 4 + col]);
            }
        }
        double scale = 1.0 / a[k * 4 + k];
        for (int col = 0; col < 4; ++col) {
            a[k * 4 + col] *= scale;
            b.m[k * 4 + col] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == k)
                continue;
            // Read before the loop, because the loop clears this very element.
            double f = -a[row * 4 + k];
            for (int col = 0; col < 4; ++col) {
                a[row * 4 + col] += a[k * 4 + col] * f;
                b.m[row * 4 + col] += b.m[k * 4 + col] * f;
            }
        }
    }
    *this = b;
    return 0;
}

Matrix4 Matrix4::inverse() const
{
    Matrix4 r = *this;
    // The result code is dropped: a matrix that cannot be inverted comes back unchanged.
    r.invert();
    return r;
}

// Treats p as a column, so the translation is taken from m[3], m[7] and m[11]. For a pure rotation
// this applies the inverse turn.
Vec3 Matrix4::transformPointTransposed(const Vec3& p) const
{
    return Vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

Matrix4 Matrix4::rotationFromVector(const Vec3& v)
{
    double len = v.length();
    // So short a vector gives no reliable axis, and a zero one would divide by zero.
    if (len < 0.00001)
        return identity();
    double x = v.x / len, y = v.y / len, z = v.z / len;
    double c = std::cos(len), s = std::sin(len), t = 1.0 - c;
    // A right-handed turn: (0, 0, pi/2) gives c = 0, s = 1, t = 1 and the first row (0, 1, 0), so
    // the x axis goes to y.
    return Matrix4(t * x * x + c, t * x * y + z * s, t * x * z - y * s, 0.0,  //
                   t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0.0,  //
                   t * x * z + y * s, t * y * z - x * s, t * z * z + c, 0.0,  //
                   0.0, 0.0, 0.0, 1.0);
}

Matrix4 Matrix4::rotationAboutAxis(const Vec3& unitAxis, double radians)
{
    // The angle travels as the vector's length, so an axis of length 2 would double the turn.
    return rotationFromVector(unitAxis.scaledBy(radians));
}

namespace {

enum class EulerOrder { XYZ, XZY, YXZ, ZXY, ZYX, Other };

EulerOrder parseOrder(const char* order)
{
    if (!order)
        return EulerOrder::XYZ;
    char k[3];
    for (int i = 0; i < 3; ++i) {
        // Keeps a short string from being read past its end; characters after the third are
        // ignored.
        if (!order[i])
            return EulerOrder::Other;
        k[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(order[i])));
    }
    if (k[0] == 'x' && k[1] == 'y' && k[2] == 'z')
        return EulerOrder::XYZ;
    if (k[0] == 'x' && k[1] == 'z' && k[2] == 'y')
        return EulerOrder::XZY;
    if (k[0] == 'y' && k[1] == 'x' && k[2] == 'z')
        return EulerOrder::YXZ;
    if (k[0] == 'z' && k[1] == 'x' && k[2] == 'y')
        return EulerOrder::ZXY;
    if (k[0] == 'z' && k[1] == 'y' && k[2] == 'x')
        return EulerOrder::ZYX;
    return EulerOrder::Other;
}

// Rounding can push a sine a hair past 1.
double clampedAsin(double v) { return std::asin(v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v)); }

// True within about 0.06 degrees of a quarter turn, where the elements divided by this cosine
// carry no usable angle.
bool isGimbal(double firstAngle) { return std::fabs(std::cos(firstAngle)) < 0.001; }

}  // namespace

Matrix4 Matrix4::rotationFromEuler(double x, double y, double z, const char* order)
{
    if (!order)
        order = "xyz";
    Matrix4 r = identity();
    // Walks the string backwards, so "xyz" gives Z * Y * X and row vectors turn about z first. An
    // unknown letter ends the walk with what is built so far: "x?z" turns about z only.
    for (size_t i = std::strlen(order); i-- > 0;) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(order[i])));
        if (c == 'x')
            r = multiply(r, rotationX(x * kDegreesToRadians));
        else if (c == 'y')
            r = multiply(r, rotationY(y * kDegreesToRadians));
        else if (c == 'z')
            r = multiply(r, rotationZ(z * kDegreesToRadians));
        else
            break;
    }
    return r;
}

// Each case undoes the product rotationFromEuler forms for that order. The middle axis has its
// sine alone in one element; the other two angles come from atan2 of pairs that share its cosine
// as a factor. When that cosine nearly vanishes, the outer axes coincide, so one angle stays 0 and
// the other takes the whole turn.
Vec3 Matrix4::toEulerAngles(const char* order) const
{
    double x = 0.0, y = 0.0, z = 0.0;
    switch (parseOrder(order)) {
    case EulerOrder::XYZ:
        y = clampedAsin(m[8]);
        if (!isGimbal(y)) {
            z = std::atan2(-m[4], m[0]);
            x = std::atan2(-m[9], m[10]);
        } else {
            // At y = 90 degrees m[1] and m[5] are the sine and cosine of x + z, so z takes the
            // sum.
            z = std::atan2(m[1], m[5]);
        }
        break;
    case EulerOrder::XZY:
        z = clampedAsin(-m[4]);
        if (!isGimbal(z)) {
            x = std::atan2(m[6], m[5]);
            y = std::atan2(m[8], m[0]);
        } else {
            // s is close to 1 or -1; dividing by it restores the signs atan2 needs to find the
            // quadrant.
            double s = std::sin(z);
            x = std::atan2(m[2] / s, m[1] / s);
        }
        break;
    case EulerOrder::YXZ:
        x = clampedAsin(-m[9]);
        if (!isGimbal(x)) {
            z = std::atan2(m[1], m[5]);
            y = std::atan2(m[8], m[10]);
        } else {
            y = std::atan2(-m[2], m[0]);
        }
        break;
    case EulerOrder::ZXY:
        x = clampedAsin(m[6]);
        if (!isGimbal(x)) {
            z = std::atan2(-m[4], m[5]);
            y = std::atan2(-m[2], m[10]);
        } else {
            y = std::atan2(m[8], m[0]);
        }
        break;
    case EulerOrder::ZYX:
        y = clampedAsin(-m[2]);
        if (!isGimbal(y)) {
            z = std::atan2(m[1], m[0]);
            x = std::atan2(m[6], m[10]);
        } else {
            double s = std::sin(y);
            x = std::atan2(m[4] / s, m[8] / s);
        }
        break;
    case EulerOrder::Other:
        // An order without a case above, such as yzx, answers three zeros.
        break;
    }
    return Vec3(x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees);
}

// Pattern search from the caller's starting angles: each round tries one step up and down on each
// angle and moves to the best trial, or halves the step if none is better. It can settle in a
// local minimum, so the start matters. The answer is the number of rounds, which does not tell
// whether the tolerance was met.
int Matrix4::fitEulerAngles(Vec3& angles, const char* order, double tolerance) const
{
    if (!order)
        order = "xyz";
    double step = 3.1415927;
    double error = rotationDifference(*this, rotationFromEuler(angles, order));
    int iteration = 0;
    for (; iteration < 1000; ++iteration) {
        // The tolerance is held against a sum of squares, not an angle. Nineteen halvings bring
        // the step below its limit.
        if (error < tolerance || step < 0.00001)
            break;
        const Vec3 trials[6] = {
            Vec3(angles.x + step, angles.y, angles.z), Vec3(angles.x - step, angles.y, angles.z),
            Vec3(angles.x, angles.y + step, angles.z), Vec3(angles.x, angles.y - step, angles.z),
            Vec3(angles.x, angles.y, angles.z + step), Vec3(angles.x, angles.y, angles.z - step),
        };
        int best = -1;
        double bestError = error;
        for (int i = 0; i < 6; ++i) {
            double e = rotationDifference(*this, rotationFromEuler(trials[i], order));
            if (e < bestError) {
                bestError = e;
                best = i;
            }
        }
        if (best < 0) {
            step *= 0.5;
        } else {
            angles = trials[best];
            error = bestError;
        }
    }
    return iteration;
}

double Matrix4::rotationDifference(const Matrix4& a, const Matrix4& b)
{
    // Only the upper 3x3 part counts, so translations are ignored. A half turn about z against the
    // identity gives 4 + 4 = 8.
    static const int kElements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    double sum = 0.0;
    for (int i : kElements) {
        double d = a.m[i] - b.m[i];
        sum += d * d;
    }
    return sum;
}

int Plane::fromPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    // The normal points to the side from which the points run counter-clockwise: (0,0,0), (1,0,0),
    // (0,1,0) give (0, 0, 1). Points on one line have no normal and fail.
    if (setUnitNormal((p1 - p0).cross(p2 - p0)) != 0)
        return -1;
    // Makes a*x + b*y + c*z + d zero at p0.
    d = -(a * p0.x + b * p0.y + c * p0.z);
    return 0;
}

int Plane::fitPoints(const Vec3* points, int32_t count)
{
    if (!points)
        count = 0;
    return fitPointsWith(count, [points](int32_t i) { return points[i]; });
}

// On success d is left alone, so the caller must set it afterwards to match the new normal.
int Plane::setUnitNormal(const Vec3& n)
{
    double len = n.length();
    if (len == 0.0) {
        setZero();
        return -1;
    }
    a = n.x / len;
    b = n.y / len;
    c = n.z / len;
    return 0;
}
