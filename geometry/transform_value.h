#pragma once
// TransformValue: a node's placement as the user edits it (origin as pivot,
// translate, Euler rotate in degrees, scale), combined by an operation-order
// string (letters T, R, S read from the third to the first) and an axis-order
// string, with the combined matrix cached. It can also hold a bare matrix; the
// four values are then derived from it when one is first read or set.
//
// Reading a value or the matrix may update the cache, so the cache members are
// mutable and the readers const.

#include <cstdint>

#include "foundation/vec.h"
#include "geometry/matrix4.h"

class TransformValue {
public:
    TransformValue() : TransformValue("trs", "xyz") {}
    explicit TransformValue(const char* operationOrder, const char* axisOrder = "xyz");
    TransformValue(const Matrix4& matrix, const Vec3& origin, const char* operationOrder, const char* axisOrder);
    TransformValue(const TransformValue& source) = default;
    TransformValue& operator=(const TransformValue& source) = default;

    TransformValue assign(const TransformValue& source)
    {
        *this = source;
        return *this;
    }
    // Identity values; the order strings stay.
    void reset();
    // Values from a matrix: translate is its translation row minus origin, scale
    // the row lengths (a zero row counts as the unit axis with scale 1), rotate
    // the Euler angles of the normalised rows.
    void fromMatrix(const Matrix4& matrix, const Vec3& origin, const char* operationOrder, const char* axisOrder);

    // At most three letters are kept. A matrix built from the values is
    // rebuilt in the new order; a matrix set from outside is kept.
    void setOrder(const char* operationOrder);
    void setAxisOrder(const char* axisOrder);
    const char* order() const { return operationOrder_; }
    const char* axisOrder() const { return axisOrder_; }

    Vec3 origin() const;
    Vec3 translate() const;
    Vec3 rotate() const;
    Vec3 scale() const;
    void setOrigin(const Vec3& v);
    void setTranslate(const Vec3& v);
    void setRotate(const Vec3& v);
    void setScale(const Vec3& v);

    // Holds m as the whole transform until a value is read or set.
    void setMatrix(const Matrix4& m);
    const Matrix4& matrix() const
    {
        if (dirty_)
            rebuild();
        return matrix_;
    }
    // True when matrix() is the identity bit for bit; remembered until the
    // matrix changes.
    bool isIdentity() const;
    // Derives translate, rotate and scale from the cached matrix (origin stays).
    void decompose() const;

    bool isMatrixOnly() const { return matrixOnly_ != 0; }
    bool isDirty() const { return dirty_ != 0; }

    // Component-wise blend of the four values (angles as plain numbers); the
    // result has the orders "trs" and "xyz".
    TransformValue interpolate(const TransformValue& other, double t) const;
    // The rotation that points +z from this placement at the target's, as a
    // "trs"/"xyz" transform; scaled by the distance when distanceFlag is set.
    TransformValue aimAt(const TransformValue& target, bool originFlag, bool distanceFlag) const;

private:
    void deriveIfMatrixOnly() const;
    void storeValue(Vec3& field, const Vec3& v);
    // The step of an 'r' or 's' letter: the rotation or scaling about pivot.
    Matrix4 pivotStep(char letter, const Vec3& pivot) const;
    void rebuild() const;

    mutable Vec3 origin_;
    mutable Vec3 translate_;
    mutable Vec3 rotate_;
    mutable Vec3 scale_;
    mutable int32_t matrixOnly_ = 0;
    mutable Matrix4 matrix_;
    mutable int32_t dirty_ = 1;
    mutable int32_t identity_ = -1;  // -1 not known yet
    char operationOrder_[4];
    char axisOrder_[4];
};
