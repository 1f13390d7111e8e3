/*
 * Compares vectors and 4 by 4 matrices component by component against an absolute tolerance, where
 * 0 demands equal values; a matrix failure names the element's index.
 */
#pragma once
// Element-wise closeness checks shared by the geometry tests.

#include <gtest/gtest.h>

#include "foundation/vec.h"
#include "geometry/matrix4.h"

inline void expectNear(const Vec3& got, const Vec3& want, double tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

inline void expectMatrixNear(const Matrix4& a, const Matrix4& b, double tol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}
