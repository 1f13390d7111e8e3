#include "geometry/transform_value.h"

#include "tests/geometry/expect_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

TransformValue makeTransform(const Vec3& origin, const Vec3& translate, const Vec3& rotate, const Vec3& scale,
                             const char* order = "trs", const char* axes = "xyz")
{
    TransformValue t(order, axes);
    t.setOrigin(origin);
    t.setTranslate(translate);
    t.setRotate(rotate);
    t.setScale(scale);
    return t;
}

}  // namespace

TEST(TransformValue, DefaultIsIdentityAndResetKeepsOrders)
{
    TransformValue t;
    EXPECT_STREQ(t.order(), "trs");
    EXPECT_STREQ(t.axisOrder(), "xyz");
    expectMatrixNear(t.matrix(), Matrix4::identity(), 0);
    EXPECT_FALSE(t.isDirty());

    TransformValue u("srt", "zyx");
    u.setTranslate(Vec3(1, 2, 3));
    u.setScale(Vec3(2, 2, 2));
    u.reset();
    EXPECT_STREQ(u.order(), "srt");
    EXPECT_STREQ(u.axisOrder(), "zyx");
    expectMatrixNear(u.matrix(), Matrix4::identity(), 0);

    // Arrays of values start as identities in "trs" and "xyz".
    TransformValue array[2] = {};
    EXPECT_STREQ(array[1].order(), "trs");
    expectMatrixNear(array[1].matrix(), Matrix4::identity(), 0);

    // Orders keep at most three letters.
    TransformValue v("trsx", "xyzw");
    EXPECT_STREQ(v.order(), "trs");
    EXPECT_STREQ(v.axisOrder(), "xyz");
}

TEST(TransformValue, MatrixTurnsAndScalesAboutThePivot)
{
    // The documented pivot example.
    TransformValue t = makeTransform(Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 90), Vec3(1, 1, 1));
    expectNear(t.matrix().transformPoint(Vec3(2, 0, 0)), Vec3(1, 1, 0), 1e-7);

    // "trs": p -> ((p - origin) S R) + origin + translate.
    Vec3 origin(1, 2, 3), translate(5, -6, 7), rotate(10, 20, 30), scale(2, 3, 4);
    TransformValue trs = makeTransform(origin, translate, rotate, scale);
    Matrix4 sr = Matrix4::multiply(Matrix4::scaling(2, 3, 4), Matrix4::rotationFromEuler(rotate, "xyz"));
    Vec3 p(0.5, -1, 2);
    expectNear(trs.matrix().transformPoint(p), sr.transformPoint(p - origin) + origin + translate, 1e-12);

    // Third letter T, first S: translated first, then turned and then scaled
    // about the moved origin.
    TransformValue srt = makeTransform(origin, translate, rotate, scale, "srt");
    Matrix4 rs = Matrix4::multiply(Matrix4::rotationFromEuler(rotate, "xyz"), Matrix4::scaling(2, 3, 4));
    Vec3 moved = origin + translate;
    expectNear(srt.matrix().transformPoint(p), rs.transformPoint(p + translate - moved) + moved, 1e-12);

    // Letters other than R, S and T are skipped, in either case.
    TransformValue skip = makeTransform(origin, translate, rotate, scale, "TqS");
    expectNear(skip.matrix().transformPoint(p),
               Matrix4::scaling(2, 3, 4).transformPoint(p - origin) + origin + translate, 1e-12);
}

TEST(TransformValue, SetMatrixThenReadingValuesDecomposes)
{
    Vec3 translate(5, 6, 7), rotate(10, 20, 30), scale(2, 3, 4);
    Matrix4 built = makeTransform(Vec3(0, 0, 0), translate, rotate, scale).matrix();

    TransformValue t;
    t.setMatrix(built);
    EXPECT_TRUE(t.isMatrixOnly());
    expectNear(t.scale(), scale, 1e-9);
    EXPECT_FALSE(t.isMatrixOnly());
    expectNear(t.translate(), translate, 1e-9);
    EXPECT_LT(Matrix4::rotationDifference(Matrix4::rotationFromEuler(t.rotate(), "xyz"),
                                          Matrix4::rotationFromEuler(rotate, "xyz")),
              0.000001);
    // The stored matrix stays in use until a value is set.
    expectMatrixNear(t.matrix(), built, 0);
    t.setTranslate(Vec3(0, 0, 0));
    EXPECT_NEAR(t.matrix().m[12], 0.0, 1e-12);
    expectNear(t.scale(), scale, 1e-9);
}

TEST(TransformValue, DecomposeRecoversComposedValuesForEveryAxisOrder)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(-60, 60), size(0.5, 3), offset(-10, 10);
    for (const char* axes : {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"}) {
        for (int trial = 0; trial < 10; ++trial) {
            Vec3 origin(offset(rng), offset(rng), offset(rng));
            Vec3 translate(offset(rng), offset(rng), offset(rng));
            Vec3 rotate(angle(rng), angle(rng), angle(rng));
            Vec3 scale(size(rng), size(rng), size(rng));
            Matrix4 built = makeTransform(origin, translate, rotate, scale, "trs", axes).matrix();

            TransformValue t("trs", axes);
            t.setOrigin(origin);
            t.setMatrix(built);
            SCOPED_TRACE(axes);
            expectNear(t.origin(), origin, 0);
            expectNear(t.scale(), scale, 1e-9);
            // The fit stops once the rotation blocks differ by less than 1e-6
            // (squared), which leaves the angles some 0.05 degrees off; the
            // translation carries that error times the pivot's distance.
            EXPECT_LT(Matrix4::rotationDifference(Matrix4::rotationFromEuler(t.rotate(), axes),
                                                  Matrix4::rotationFromEuler(rotate, axes)),
                      0.000001);
            t.setTranslate(t.translate());
            expectMatrixNear(t.matrix(), built, 0.05);
            expectNear(t.rotate(), rotate, 0.1);
            expectNear(t.translate(), translate, 0.05);
        }
    }
}

TEST(TransformValue, DecomposeOfPureTranslationScaleAndRotation)
{
    struct Case {
        const char* name;
        Vec3 translate, rotate, scale;
    } cases[] = {
        {"translated", Vec3(3, -4, 5), Vec3(0, 0, 0), Vec3(1, 1, 1)},
        {"rotated", Vec3(0, 0, 0), Vec3(0, 0, 45), Vec3(1, 1, 1)},
        {"scaled", Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0.5, 2, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformValue t;
        t.setMatrix(makeTransform(Vec3(0, 0, 0), c.translate, c.rotate, c.scale).matrix());
        expectNear(t.translate(), c.translate, 1e-9);
        expectNear(t.rotate(), c.rotate, 0.05);
        EXPECT_LT(Matrix4::rotationDifference(Matrix4::rotationFromEuler(t.rotate(), "xyz"),
                                              Matrix4::rotationFromEuler(c.rotate, "xyz")),
                  0.000001);
        expectNear(t.scale(), c.scale, 1e-12);
    }

    // A mirror comes out as a rotation with positive scales.
    TransformValue mirror;
    mirror.setMatrix(Matrix4::scaling(-1, 1, 1));
    expectNear(mirror.scale(), Vec3(1, 1, 1), 0);

    // A flattened axis is rebuilt from the other two and keeps scale 0.
    TransformValue flat;
    flat.setMatrix(Matrix4::scaling(2, 0, 3));
    expectNear(flat.scale(), Vec3(2, 0, 3), 0);
    expectNear(flat.rotate(), Vec3(0, 0, 0), 1e-9);
}

TEST(TransformValue, FromMatrixUsesTheOriginAndUnitAxesForZeroRows)
{
    Matrix4 m = Matrix4::multiply(
        Matrix4::multiply(Matrix4::scaling(2, 3, 4), Matrix4::rotationFromEuler(10, 20, 30, "zxy")),
        Matrix4::translation(5, 6, 7));
    TransformValue t(m, Vec3(1, 1, 1), "trs", "zxy");
    EXPECT_FALSE(t.isMatrixOnly());
    EXPECT_TRUE(t.isDirty());
    expectNear(t.origin(), Vec3(1, 1, 1), 0);
    expectNear(t.translate(), Vec3(4, 5, 6), 1e-12);
    expectNear(t.scale(), Vec3(2, 3, 4), 1e-12);
    expectNear(t.rotate(), Vec3(10, 20, 30), 1e-5);
    EXPECT_STREQ(t.axisOrder(), "zxy");

    Matrix4 degenerate = Matrix4::scaling(2, 0, 0);
    TransformValue d(degenerate, Vec3(0, 0, 0), "trs", "xyz");
    expectNear(d.scale(), Vec3(2, 1, 1), 0);
    expectNear(d.rotate(), Vec3(0, 0, 0), 0);
}

TEST(TransformValue, CopiesCarryMatrixStateAndOrders)
{
    TransformValue t("rts", "yxz");
    t.setMatrix(Matrix4::translation(1, 2, 3));
    TransformValue copy(t);
    EXPECT_TRUE(copy.isMatrixOnly());
    EXPECT_STREQ(copy.order(), "rts");
    EXPECT_STREQ(copy.axisOrder(), "yxz");
    expectMatrixNear(copy.matrix(), Matrix4::translation(1, 2, 3), 0);
    TransformValue assigned;
    EXPECT_STREQ(assigned.assign(t).axisOrder(), "yxz");
    EXPECT_TRUE(assigned.isMatrixOnly());

}

TEST(TransformValue, NewOrdersRebuildTheMatrixButKeepASetMatrix)
{
    // After the orders change, the matrix is the one a value made with the
    // new orders from the start would have, whether or not the matrix was
    // read before: a kept matrix would give two values with the same
    // numbers and orders two different matrices.
    const Vec3 origin(0, 1, 0), translate(1, 0, 0), rotate(30, 40, 0), scale(2, 1, 1);
    TransformValue u = makeTransform(origin, translate, rotate, scale);
    u.matrix();
    u.setAxisOrder("yxz");
    expectMatrixNear(u.matrix(), makeTransform(origin, translate, rotate, scale, "trs", "yxz").matrix(), 0);
    u.setOrder("rst");
    expectMatrixNear(u.matrix(), makeTransform(origin, translate, rotate, scale, "rst", "yxz").matrix(), 0);

    // A matrix set from outside stays in force, and its angles are derived
    // in the order set after it.
    Matrix4 m = Matrix4::rotationFromEuler(10, 20, 30, "yxz");
    TransformValue v;
    v.setMatrix(m);
    v.setAxisOrder("yxz");
    v.setOrder("srt");
    expectMatrixNear(v.matrix(), m, 0);
    expectNear(v.rotate(), Vec3(10, 20, 30), 0.1);
    expectMatrixNear(v.matrix(), m, 0);
}

TEST(TransformValue, InterpolateBlendsNumbersAndResetsOrders)
{
    TransformValue a = makeTransform(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 350), Vec3(1, 1, 1), "srt", "zyx");
    TransformValue b = makeTransform(Vec3(2, 0, 0), Vec3(10, 0, 0), Vec3(0, 0, 10), Vec3(3, 3, 3));
    TransformValue mid = a.interpolate(b, 0.5);
    expectNear(mid.rotate(), Vec3(0, 0, 180), 0);
    expectNear(mid.translate(), Vec3(5, 0, 0), 0);
    expectNear(mid.origin(), Vec3(1, 0, 0), 0);
    expectNear(mid.scale(), Vec3(2, 2, 2), 0);
    EXPECT_STREQ(mid.order(), "trs");
    EXPECT_STREQ(mid.axisOrder(), "xyz");
    EXPECT_TRUE(mid.isDirty());

    // A matrix-only end is decomposed first.
    TransformValue m;
    m.setMatrix(Matrix4::translation(4, 0, 0));
    expectNear(TransformValue().interpolate(m, 0.25).translate(), Vec3(1, 0, 0), 1e-12);
}

TEST(TransformValue, AimAtPointsZAtTheTarget)
{
    auto at = [](const Vec3& p) {
        TransformValue t;
        t.setTranslate(p);
        return t;
    };
    TransformValue aim = at(Vec3(0, 0, 0)).aimAt(at(Vec3(0, 0, 5)), false, true);
    expectNear(aim.scale(), Vec3(5, 5, 5), 0);
    expectNear(aim.translate(), Vec3(0, 0, 0), 0);
    EXPECT_STREQ(aim.order(), "trs");
    // Straight ahead along +z needs no rotation at all.
    expectMatrixNear(Matrix4::rotationFromEuler(aim.rotate(), "xyz"), Matrix4::identity(), 1e-7);

    // In every direction the rotation takes +z onto the direction, and +y
    // stays on the upper side.
    const Vec3 targets[] = {Vec3(3, 1, -2), Vec3(-1, -4, 0.5), Vec3(0, 2, -7), Vec3(5, 0, 0)};
    for (const Vec3& target : targets) {
        Vec3 from(1, 1, 1);
        TransformValue a = at(from).aimAt(at(target), false, false);
        expectNear(a.scale(), Vec3(1, 1, 1), 0);
        Matrix4 r = Matrix4::rotationFromEuler(a.rotate(), "xyz");
        expectNear(r.transformPoint(Vec3(0, 0, 1)), normalizeVec3(target - from), 1e-6);
        EXPECT_GE(r.transformPoint(Vec3(0, 1, 0)).y, 0.0);
    }

    // The origin flag adds both origins.
    TransformValue from = at(Vec3(0, 0, 0));
    TransformValue to = at(Vec3(0, 0, 1));
    to.setOrigin(Vec3(0, 0, 2));
    expectNear(from.aimAt(to, true, true).scale(), Vec3(3, 3, 3), 0);
    expectNear(from.aimAt(to, false, true).scale(), Vec3(1, 1, 1), 0);
}

TEST(TransformValue, AimAtStraightUpOrDownGivesFixedAngles)
{
    TransformValue origin;
    TransformValue above, below;
    above.setTranslate(Vec3(0, 4, 0));
    below.setTranslate(Vec3(0, -4, 0));

    // Vertical: the up vector lies on the direction, the x and y rows of the
    // frame collapse to (signed) zeros, and the z angle gains 90 degrees
    // instead of 180. The roll that results is fixed.
    const double ninety = 1.5707963267948966 * 57.29577866666166;
    Vec3 up = origin.aimAt(above, false, false).rotate();
    EXPECT_EQ(up.x, -ninety);
    EXPECT_EQ(up.y, 0.0);
    EXPECT_EQ(up.z, 90.0);
    Vec3 down = origin.aimAt(below, false, false).rotate();
    EXPECT_EQ(down.x, ninety);
    EXPECT_EQ(down.y, 0.0);
    EXPECT_EQ(down.z, 3.141592653589793 * 57.29577866666166 + 90.0);  // atan2(+0, -0) is pi

    expectNear(Matrix4::rotationFromEuler(up, "xyz").transformPoint(Vec3(0, 0, 1)), Vec3(0, 1, 0), 1e-7);
    expectNear(Matrix4::rotationFromEuler(down, "xyz").transformPoint(Vec3(0, 0, 1)), Vec3(0, -1, 0), 1e-7);

    // Aiming at itself gives no NaN.
    Vec3 self = origin.aimAt(origin, true, true).rotate();
    EXPECT_FALSE(std::isnan(self.x) || std::isnan(self.y) || std::isnan(self.z));
    expectNear(origin.aimAt(origin, true, true).scale(), Vec3(0, 0, 0), 0);
}
