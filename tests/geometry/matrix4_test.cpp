/*
 * Checks Matrix4 and Plane by building known transforms and comparing them with hand-computed
 * values or with a round trip through the opposite operation. Euler angles go in through
 * rotationFromEuler and come back through toEulerAngles or fitEulerAngles; where several angle
 * sets describe one rotation, the rebuilt matrices are compared instead of the angles. Points are
 * row vectors, so the left factor of a product acts first and the translation sits in elements 12
 * to 14. The random generators have fixed seeds, so a failure can be repeated.
 */
#include "geometry/matrix4.h"

#include "tests/geometry/expect_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The orders that toEulerAngles can take apart. The sixth permutation, yzx, builds a rotation but
// decomposes to zeros, as a later test expects.
const char* const kDecomposableOrders[] = {"xyz", "xzy", "yxz", "zxy", "zyx"};

// Which angle each order computes first, i.e. the middle axis of the rotation.
double& middleAngle(Vec3& a, const char* order)
{
    // The result is a reference into a, so the tests can overwrite the middle angle as well as
    // read it.
    char c = order[1];
    return c == 'x' ? a.x : (c == 'y' ? a.y : a.z);
}

// One-letter orders keep these factors independent of how the build combines letters, so they can
// serve as the reference for it.
Matrix4 elementary(char axis, double degrees)
{
    return axis == 'x' ? Matrix4::rotationFromEuler(degrees, 0, 0, "x")
                       : (axis == 'y' ? Matrix4::rotationFromEuler(0, degrees, 0, "y")
                                      : Matrix4::rotationFromEuler(0, 0, degrees, "z"));
}

}  // namespace

TEST(Matrix4, EulerBuildAppliesLettersFromLastToFirst)
{
    // The factor 3.1415927 / 180 makes 90 degrees about 2.3e-8 radians more than a quarter turn,
    // so x comes out near -2.3e-8 instead of 0; the tolerance has to leave room for that.
    Vec3 p = Matrix4::rotationFromEuler(0, 0, 90, "xyz").transformPoint(Vec3(1, 0, 0));
    expectNear(p, Vec3(0, 1, 0), 1e-7);

    Matrix4 rx = elementary('x', 10), ry = elementary('y', 20), rz = elementary('z', 30);
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, "xyz"),
                     Matrix4::multiply(Matrix4::multiply(rz, ry), rx), 1e-15);
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, "zyx"),
                     Matrix4::multiply(Matrix4::multiply(rx, ry), rz), 1e-15);
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, nullptr), Matrix4::rotationFromEuler(10, 20, 30, "xyz"),
                     0);
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, "XyZ"), Matrix4::rotationFromEuler(10, 20, 30, "xyz"),
                     0);
    // Reading stops at the first character that is not an axis letter.
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, "xq"), Matrix4::identity(), 0);
    // Reading starts at the last character: z is applied, the dash stops it, and x is not reached.
    // In the same way "xq" stops at once and leaves the identity.
    expectMatrixNear(Matrix4::rotationFromEuler(10, 20, 30, "x-z"), rz, 0);
    // The degree factor is 3.1415927 / 180, not pi / 180.
    EXPECT_EQ(Matrix4::rotationFromEuler(0, 0, 90, "z").m[0], std::cos(90 * 0.01745329277777778));
}

TEST(Matrix4, EulerDecompositionInvertsTheBuildForEveryOrder)
{
    std::mt19937 rng(7);
    // The middle angle stays within 89 degrees because beyond 90 a second angle set describes the
    // same rotation, and at 90 the outer two merge. The outer angles stay short of 180, where the
    // sign would be ambiguous.
    std::uniform_real_distribution<double> any(-179.0, 179.0), middle(-89.0, 89.0);
    for (const char* order : kDecomposableOrders) {
        for (int trial = 0; trial < 200; ++trial) {
            Vec3 a(any(rng), any(rng), any(rng));
            middleAngle(a, order) = middle(rng);
            Vec3 back = Matrix4::rotationFromEuler(a, order).toEulerAngles(order);
            SCOPED_TRACE(order);
            expectNear(back, a, 1e-5);
        }
    }
}

TEST(Matrix4, EulerDecompositionInGimbalLockRebuildsTheSameRotation)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> any(-170.0, 170.0);
    for (const char* order : kDecomposableOrders) {
        for (double lock : {90.0, -90.0}) {
            for (int trial = 0; trial < 20; ++trial) {
                Vec3 a(any(rng), any(rng), any(rng));
                middleAngle(a, order) = lock;
                Matrix4 m = Matrix4::rotationFromEuler(a, order);
                Vec3 back = m.toEulerAngles(order);
                SCOPED_TRACE(std::string(order) + " at " + std::to_string(lock));
                // Only the middle angle is determined here. The outer two turn about the same
                // line, so any split with the right combined turn is valid, and the matrices are
                // compared instead.
                EXPECT_NEAR(std::fabs(middleAngle(back, order)), 90.0, 1e-4);
                expectMatrixNear(Matrix4::rotationFromEuler(back, order), m, 1e-6);
            }
        }
    }
    // The documented case: x stays 0, y near 90 (inexact factors), z kept.
    Vec3 back = Matrix4::rotationFromEuler(0, 90, 45, "xyz").toEulerAngles("xyz");
    EXPECT_EQ(back.x, 0.0);
    EXPECT_NEAR(back.y, 90.0, 0.00001);
    EXPECT_NEAR(back.z, 45.0, 1e-6);
}

TEST(Matrix4, EulerDecompositionOfUnsupportedOrdersIsZero)
{
    // The build accepts yzx, so m is a real rotation and the zeros below cannot come from
    // decomposing an identity.
    Matrix4 m = Matrix4::rotationFromEuler(10, 20, 30, "yzx");
    for (const char* order : {"yzx", "xy", "abc", ""}) {
        Vec3 a = m.toEulerAngles(order);
        EXPECT_EQ(a.x, 0.0) << order;
        EXPECT_EQ(a.y, 0.0) << order;
        EXPECT_EQ(a.z, 0.0) << order;
    }
    // Only the first three characters count.
    expectNear(m.toEulerAngles("xyzzy"), m.toEulerAngles("xyz"), 0);
}

TEST(Matrix4, FitFindsAnglesForAnyOrderAndStopsOnItsLimits)
{
    for (const char* order : {"xyz", "yzx", "zyx"}) {
        Matrix4 target = Matrix4::rotationFromEuler(25, -40, 70, order);
        // Each start angle is 5 degrees off, close enough that the search should settle on the
        // intended angle set.
        Vec3 angles(20, -35, 65);
        int iterations = target.fitEulerAngles(angles, order, 0.000001);
        SCOPED_TRACE(order);
        EXPECT_LT(Matrix4::rotationDifference(target, Matrix4::rotationFromEuler(angles, order)), 0.000001);
        EXPECT_LE(iterations, 1000);
    }

    Matrix4 target = Matrix4::rotationFromEuler(25, -40, 70, "xyz");
    // Already within the tolerance: no iteration, angles untouched.
    Vec3 start(25, -40, 70);
    Vec3 angles = start;
    EXPECT_EQ(target.fitEulerAngles(angles, nullptr, 1.0), 0);
    EXPECT_EQ(angles, start);

    // A tolerance that can never be met ends on the step limit: 3.1415927
    // halves below 0.00001 after 19 halvings, well before 1,000 iterations.
    angles = Vec3(0, 0, 0);
    // 3.1415927 / 2^18 is about 0.000012, still above the limit, and / 2^19 is about 0.000006,
    // hence 19 halvings.
    int iterations = target.fitEulerAngles(angles, "xyz", 0.0);
    EXPECT_GE(iterations, 19);
    EXPECT_LT(iterations, 1000);
    expectNear(angles, Vec3(25, -40, 70), 1e-3);

    // A matrix of NaNs never improves; the step limit still ends the search.
    Matrix4 bad = Matrix4::zero();
    bad.m[0] = std::nan("");
    angles = Vec3(1, 2, 3);
    // With no trial step accepted, the 19 halvings are the whole count and the angles keep their
    // start values.
    EXPECT_EQ(bad.fitEulerAngles(angles, "xyz", 0.000001), 19);
    EXPECT_EQ(angles, Vec3(1, 2, 3));
}

TEST(Matrix4, InvertUndoesProductsAndRefusesSingularMatrices)
{
    Matrix4 m = Matrix4::multiply(
        Matrix4::multiply(Matrix4::scaling(2, 3, 0.5), Matrix4::rotationFromEuler(10, 20, 30, "zxy")),
        Matrix4::translation(4, -5, 6));
    Matrix4 inv = m;
    ASSERT_EQ(inv.invert(), 0);
    expectMatrixNear(Matrix4::multiply(m, inv), Matrix4::identity(), 1e-12);
    expectMatrixNear(m.inverse(), inv, 0);

    // First column (0, 1, 0, 0): the pivot search must swap rows.
    Matrix4 swapped(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Matrix4 s = swapped;
    ASSERT_EQ(s.invert(), 0);
    expectMatrixNear(Matrix4::multiply(swapped, s), Matrix4::identity(), 0);

    // One matrix of zeros, one with a zero row and column, and one whose second row is twice the
    // first, which shows up only during elimination.
    for (Matrix4 singular : {Matrix4::zero(), Matrix4::scaling(1, 0, 1),
                             Matrix4(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1)}) {
        Matrix4 copy = singular;
        EXPECT_EQ(copy.invert(), -1);
        // A refused matrix must be left as it was, without half-finished elimination in it.
        // inverse() then returns the input unchanged, so only the -1 from invert() reports the
        // failure.
        expectMatrixNear(copy, singular, 0);
        expectMatrixNear(singular.inverse(), singular, 0);
    }
}

TEST(Matrix4, RowVectorConventions)
{
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The point counts as a row with w = 1, so x is the sum of the first column, 1 + 5 + 9 + 13 =
    // 28. The fourth column, which sums to 40, does not divide the result.
    expectNear(m.transformPoint(Vec3(1, 1, 1)), Vec3(1 + 5 + 9 + 13, 2 + 6 + 10 + 14, 3 + 7 + 11 + 15), 0);
    expectNear(m.transformPointTransposed(Vec3(1, 1, 1)), Vec3(1 + 2 + 3 + 4, 5 + 6 + 7 + 8, 9 + 10 + 11 + 12), 0);
    expectMatrixNear(m.transposed().transposed(), m, 0);
    EXPECT_EQ(m.transposed().m[1], 5.0);
    EXPECT_EQ(m.axis(1), Vec3(5, 6, 7));
    EXPECT_EQ(m.axis(3), Vec3(0, 0, 0));
    EXPECT_EQ(m.axis(-1), Vec3(0, 0, 0));
    EXPECT_EQ(m.origin(), Vec3(13, 14, 15));
    expectMatrixNear(Matrix4::scalarMultiply(2, m), Matrix4::multiplyScalar(m, 2), 0);
    EXPECT_EQ(Matrix4::multiplyScalar(m, 2).m[15], 32.0);

    // multiply(a, b) applies a first.
    Matrix4 ab = Matrix4::multiply(Matrix4::translation(1, 0, 0), Matrix4::scaling(2, 2, 2));
    // The origin moves to x = 1 and is then doubled to 2; scaling first would leave it at 1.
    expectNear(ab.transformPoint(Vec3(0, 0, 0)), Vec3(2, 0, 0), 0);

    Matrix4 frame = Matrix4::fromFrame(Vec3(7, 8, 9), Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1));
    EXPECT_EQ(frame.m[3], 0.0);
    EXPECT_EQ(frame.m[15], 1.0);
    expectNear(frame.transformPoint(Vec3(1, 0, 0)), Vec3(7, 9, 9), 0);
}

TEST(Matrix4, RotationFromVectorTurnsCounterClockwiseAboutTheAxis)
{
    const double quarter = 3.14159265358979 / 2;
    expectNear(Matrix4::rotationFromVector(Vec3(0, 0, quarter)).transformPoint(Vec3(1, 0, 0)), Vec3(0, 1, 0), 1e-12);
    expectNear(Matrix4::rotationAboutAxis(Vec3(1, 0, 0), quarter).transformPoint(Vec3(0, 1, 0)), Vec3(0, 0, 1),
               1e-12);
    // It agrees with the Euler build about a single axis.
    expectMatrixNear(Matrix4::rotationAboutAxis(Vec3(0, 1, 0), 0.3),
                     Matrix4::rotationFromEuler(0, 0.3 / 0.01745329277777778, 0, "y"), 1e-12);
    // The vector's length is the angle in radians. One as short as 0.000005 already gives the
    // exact identity, as does the zero vector, which has no direction to turn about.
    expectMatrixNear(Matrix4::rotationFromVector(Vec3(0, 0, 0.000005)), Matrix4::identity(), 0);
    expectMatrixNear(Matrix4::rotationFromVector(Vec3(0, 0, 0)), Matrix4::identity(), 0);
}

TEST(Plane, ThroughThreePointsAndFittedByNewell)
{
    Plane p;
    ASSERT_EQ(p.fromPoints(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2)), 0);
    EXPECT_EQ(p.normal(), Vec3(0, 0, 1));
    // The plane satisfies normal . p + d = 0, so with normal +z at z = 2 the value of d is -2. For
    // the flipped normal at z = 3 below it is +3.
    EXPECT_EQ(p.d, -2.0);
    EXPECT_EQ(p.fromPoints(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)), -1);
    EXPECT_TRUE(p.isZero());

    const Vec3 square[] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)};
    ASSERT_EQ(p.fitPoints(square, 4), 0);
    EXPECT_EQ(p.a, 0.0);
    EXPECT_EQ(p.b, 0.0);
    EXPECT_EQ(p.c, 1.0);
    EXPECT_EQ(p.d, 0.0);

    // Clockwise order flips the normal; an offset plane gets its d.
    const Vec3 clockwise[] = {Vec3(0, 0, 3), Vec3(0, 1, 3), Vec3(1, 1, 3), Vec3(1, 0, 3)};
    ASSERT_EQ(p.fitPoints(clockwise, 4), 0);
    EXPECT_EQ(p.normal(), Vec3(0, 0, -1));
    EXPECT_EQ(p.d, 3.0);

    // Failure also clears the plane, so the values of the last good fit do not survive a call that
    // returned -1.
    EXPECT_EQ(p.fitPoints(square, 2), -1);
    EXPECT_TRUE(p.isZero());
    const Vec3 line[] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)};
    EXPECT_EQ(p.fitPoints(line, 3), -1);
    EXPECT_TRUE(p.isZero());
    EXPECT_EQ(p.fitPoints(nullptr, 5), -1);
}
