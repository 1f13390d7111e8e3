/*
 * Keeps four editable values and one combined matrix in step, computing either side from the other
 * only when it is asked for. Setters and order changes set dirty_, and the next matrix() call runs
 * rebuild(); setMatrix() sets matrixOnly_ instead, and the next access to a value runs
 * decompose(). The two flags are never set together, so the matrix or the values can always serve
 * as the source. In the matrix products here the left factor acts first.
 */
#include "geometry/transform_value.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Keeps at most three characters, NUL-padded to four.
void storeOrder(char* out, const char* text, const char* fallback)
{
    // Only a null text takes the fallback. An empty string is stored as it is and leaves an order
    // with no letters.
    if (!text)
        text = fallback;
    std::memset(out, 0, 4);
    for (int i = 0; i < 3 && text[i]; ++i)
        out[i] = text[i];
}

// std::tolower is undefined for negative values, which a plain char may hold, hence the cast
// through unsigned char.
char lowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

TransformValue::TransformValue(const char* operationOrder, const char* axisOrder)
    : origin_(0.0, 0.0, 0.0), translate_(0.0, 0.0, 0.0), rotate_(0.0, 0.0, 0.0), scale_(1.0, 1.0, 1.0),
      matrix_(Matrix4::identity())
{
    storeOrder(operationOrder_, operationOrder, "trs");
    storeOrder(axisOrder_, axisOrder, "xyz");
}

TransformValue::TransformValue(const Matrix4& matrix, const Vec3& origin, const char* operationOrder,
                               const char* axisOrder)
    : TransformValue(operationOrder, axisOrder)
{
    // The delegated constructor has already given every member a value, so fromMatrix() only
    // overwrites them.
    fromMatrix(matrix, origin, operationOrder, axisOrder);
}

void TransformValue::reset()
{
    origin_ = Vec3::zero();
    translate_ = Vec3::zero();
    rotate_ = Vec3::zero();
    scale_ = Vec3(1.0, 1.0, 1.0);
    // identity_ can stay as it is: isIdentity() calls matrix() first, and the rebuild that dirty_
    // forces sets it back to -1.
    dirty_ = 1;
    matrixOnly_ = 0;
}

void TransformValue::fromMatrix(const Matrix4& matrix, const Vec3& origin, const char* operationOrder,
                                const char* axisOrder)
{
    storeOrder(operationOrder_, operationOrder, "trs");
    storeOrder(axisOrder_, axisOrder, "xyz");
    origin_ = origin;
    translate_ = matrix.origin() - origin;
    Vec3 axes[3];
    double lengths[3];
    for (int i = 0; i < 3; ++i) {
        axes[i] = normalizeVec3(matrix.axis(i), &lengths[i]);
        // The unit axis keeps a zero row from reaching fromFrame(). If row 1 is (0, 0, 0), it
        // becomes (0, 1, 0) with scale 1.
        if (lengths[i] == 0.0) {
            axes[i] = Vec3(i == 0, i == 1, i == 2);
            lengths[i] = 1.0;
        }
    }
    scale_ = Vec3(lengths[0], lengths[1], lengths[2]);
    // Uses the stored copy of the axis order, in which a null argument has already become "xyz".
    rotate_ = Matrix4::fromFrame(Vec3::zero(), axes[0], axes[1], axes[2]).toEulerAngles(axisOrder_);
    // The matrix passed in is not kept. The next matrix() call builds one from the values just
    // derived.
    dirty_ = 1;
    matrixOnly_ = 0;
}

// A matrix built from the values is rebuilt in the new order. A matrix set
// from outside stays; its values are then derived in the new order.
void TransformValue::setOrder(const char* operationOrder)
{
    storeOrder(operationOrder_, operationOrder, "trs");
    // Reading any value clears matrixOnly_, so after such a read a matrix set from outside is
    // rebuilt by an order change too.
    if (!matrixOnly_)
        dirty_ = 1;
}

void TransformValue::setAxisOrder(const char* axisOrder)
{
    storeOrder(axisOrder_, axisOrder, "xyz");
    if (!matrixOnly_)
        dirty_ = 1;
}

void TransformValue::deriveIfMatrixOnly() const
{
    if (matrixOnly_)
        decompose();
}

// A matrix set from outside yields its values before one of them changes.
void TransformValue::storeValue(Vec3& field, const Vec3& v)
{
    // Must run before the assignment: decompose() uses the old origin_ as pivot and would
    // overwrite a newly stored translate, rotate or scale.
    deriveIfMatrixOnly();
    field = v;
    dirty_ = 1;
}

Vec3 TransformValue::origin() const
{
    // decompose() leaves origin_ alone, yet this read also ends the matrix-only state.
    deriveIfMatrixOnly();
    return origin_;
}

Vec3 TransformValue::translate() const
{
    deriveIfMatrixOnly();
    return translate_;
}

Vec3 TransformValue::rotate() const
{
    deriveIfMatrixOnly();
    return rotate_;
}

Vec3 TransformValue::scale() const
{
    deriveIfMatrixOnly();
    return scale_;
}

void TransformValue::setOrigin(const Vec3& v) { storeValue(origin_, v); }

void TransformValue::setTranslate(const Vec3& v) { storeValue(translate_, v); }

void TransformValue::setRotate(const Vec3& v) { storeValue(rotate_, v); }

void TransformValue::setScale(const Vec3& v) { storeValue(scale_, v); }

void TransformValue::setMatrix(const Matrix4& m)
{
    matrix_ = m;
    // With dirty_ at 0, matrix() returns m unchanged. The four values are stale from here until
    // decompose() runs, except origin_, which stays in force as the pivot.
    dirty_ = 0;
    identity_ = -1;
    matrixOnly_ = 1;
}

bool TransformValue::isIdentity() const
{
    // Fetch the matrix before testing identity_, because a rebuild resets the remembered answer.
    const Matrix4& m = matrix();
    if (identity_ < 0) {
        static const Matrix4 identity = Matrix4::identity();
        // Compares bytes, so an element of -0.0 counts as different from 0.0.
        identity_ = std::memcmp(m.m, identity.m, sizeof identity.m) == 0;
    }
    return identity_ != 0;
}

// Moves the pivot to zero, applies the core, then moves it back, so the pivot itself stays put.
// Scaling by 2 about x = 3 takes x = 5 to 2, then 4, then 7. Any letter but 'r' means scaling, so
// callers pass only lower-case 'r' or 's'.
Matrix4 TransformValue::pivotStep(char letter, const Vec3& pivot) const
{
    Matrix4 core = letter == 'r' ? Matrix4::rotationFromEuler(rotate_, axisOrder_)
                                 : Matrix4::scaling(scale_.x, scale_.y, scale_.z);
    return Matrix4::multiply(Matrix4::multiply(Matrix4::translation(pivot.negated()), core),
                             Matrix4::translation(pivot));
}

void TransformValue::rebuild() const
{
    Vec3 pivot = origin_;
    Matrix4 m = Matrix4::identity();
    // "trs" therefore scales first, then rotates, then translates. Other characters, including the
    // NUL padding of a short order, add no step.
    for (int i = 2; i >= 0; --i) {
        char letter = lowerChar(operationOrder_[i]);
        if (letter == 'r' || letter == 's')
            m = Matrix4::multiply(m, pivotStep(letter, pivot));
        else if (letter == 't')
            m = Matrix4::multiply(m, Matrix4::translation(translate_));
        else
            continue;
        // The pivot follows the origin through the steps so far. With origin (1, 0, 0), translate
        // (5, 0, 0) and order "rts", the scaling is about x = 1 and the later rotation about x =
        // 6.
        pivot = m.transformPoint(origin_);
    }
    matrix_ = m;
    dirty_ = 0;
    identity_ = -1;
}

// Reads matrix_ directly, not through matrix(), so the cache must be current when this is called.
// deriveIfMatrixOnly() ensures that, since matrixOnly_ implies dirty_ is 0.
void TransformValue::decompose() const
{
    Vec3 axes[3];
    double lengths[3];
    for (int i = 0; i < 3; ++i) {
        axes[i] = normalizeVec3(matrix_.axis(i), &lengths[i]);
    }
    scale_ = Vec3(lengths[0], lengths[1], lengths[2]);

    // Re-orthogonalise, keeping the longest axis: the shortest becomes the
    // cross product of the other two, then the shorter of the remaining two.
    auto replaceByCross = [&axes](int i) {
        axes[i] = normalizeVec3(axes[(i + 1) % 3].cross(axes[(i + 2) % 3]));
    };
    // For lengths (3, 1, 2) axis 1 is replaced first, then axis 2, and axis 0 keeps its direction.
    // A single zero row is the shortest, so it gets its direction from the other two.
    int first = 0;
    for (int i = 1; i < 3; ++i)
        if (lengths[i] < lengths[first])
            first = i;
    replaceByCross(first);
    int a = (first + 1) % 3, b = (first + 2) % 3;
    replaceByCross(lengths[b] < lengths[a] ? b : a);

    Matrix4 rotation = Matrix4::fromFrame(Vec3::zero(), axes[0], axes[1], axes[2]);
    // The previous rotation goes in as the starting value, and the fitted angles come back in the
    // same variable.
    Vec3 angles = rotate_;
    rotation.fitEulerAngles(angles, axisOrder_, 0.000001);
    rotate_ = angles;

    // The translation is what remains once the steps before and after the
    // T letter are taken off the matrix.
    Vec3 pivot = origin_;
    // For "trs", before collects the scaling and rotation, and after ends as the identity. With
    // scale 2, no rotation, origin zero and a matrix translation of (10, 0, 0), removing before
    // leaves a translate of (10, 0, 0).
    Matrix4 before = Matrix4::identity();
    Matrix4 after = Matrix4::identity();
    for (int i = 2; i >= 0; --i) {
        char letter = lowerChar(operationOrder_[i]);
        if (letter == 'r' || letter == 's') {
            after = Matrix4::multiply(after, pivotStep(letter, pivot));
            pivot = after.transformPoint(origin_);
        } else if (letter == 't') {
            before = after;
            after = Matrix4::identity();
        }
    }
    translate_ = Matrix4::multiply(Matrix4::multiply(before.inverse(), matrix_), after.inverse()).origin();
    // matrix_ and dirty_ are untouched, so matrix() still returns the exact matrix that was set
    // until a value or an order changes.
    matrixOnly_ = 0;
}

TransformValue TransformValue::interpolate(const TransformValue& other, double t) const
{
    TransformValue r("trs", "xyz");
    // The accessors make a matrix-only operand derive its values first. r starts dirty, so its
    // fields can be written directly.
    r.origin_ = origin().lerp(other.origin(), t);
    r.scale_ = scale().lerp(other.scale(), t);
    r.translate_ = translate().lerp(other.translate(), t);
    // Angles do not take the shorter way round: halfway between 350 and 10 is 180, not 0.
    r.rotate_ = rotate().lerp(other.rotate(), t);
    return r;
}

TransformValue TransformValue::aimAt(const TransformValue& target, bool originFlag, bool distanceFlag) const
{
    Vec3 start = translate();
    Vec3 end = target.translate();
    // Under "trs" the origin ends up at origin + translate, so the flag aims from pivot to pivot.
    if (originFlag) {
        start = start + origin();
        end = end + target.origin();
    }
    double distance = 0.0;
    Vec3 z = normalizeVec3(end - start, &distance);
    bool vertical = std::fabs(z.x) < 0.0001 && std::fabs(z.z) < 0.0001 && !(std::fabs(z.y) < 0.0001);
    Vec3 up = vertical ? normalizeVec3(Vec3(0.0, -z.y, 0.0)) : Vec3(0.0, 1.0, 0.0);
    Vec3 x = normalizeVec3(z.cross(up));
    Vec3 y = normalizeVec3(z.cross(x));
    Vec3 angles = Matrix4::fromFrame(Vec3::zero(), x, y, z).toEulerAngles("xyz");
    // Aiming straight along +z gives x = (-1, 0, 0) and y = (0, -1, 0), a half turn about z, which
    // the added 180 takes back.
    angles.z += vertical ? 90.0 : 180.0;

    TransformValue r("trs", "xyz");
    r.rotate_ = angles;
    if (distanceFlag)
        r.scale_ = Vec3(distance, distance, distance);
    return r;
}
