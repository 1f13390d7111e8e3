// Primitive meshes: tessellation counts, the layout of the plane, cube and
// cylinder grids, empty primitives, the pivot, a stopped build, and the
// orientation of every closed primitive by its signed volume.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/allocate.h"
#include "objects/object_p.h"
#include "objects/primitive_mesh.h"
#include "scene/scene_x.h"
#include "tests/geometry/expect_near.h"
#include "tests/objects/object_fixtures.h"

using namespace objects_fixtures;

namespace {

// A primitive of the type and values, made for mode 0 (flatPreview) unless
// said otherwise.
ObjectP* primitive(SceneX& scene, int32_t type, double x, double y, double z, int mode = 0, double flat = 3.0)
{
    ObjectP* o = new ObjectP(&scene, "prim");
    o->setPrimitiveType(type);
    o->setPrimVal1(x);
    o->setPrimVal2(y);
    o->setPrimVal3(z);
    // The helper sets only the value that belongs to the requested mode and then calls mesh() with
    // that same mode, so the flat argument governs the build. The plane test relies on this: mode
    // 1 with 0.1 must give 31 by 31 vertices.
    if (mode == 0)
        o->setFlatPreview(flat);
    else
        o->setFlatRender(flat);
    // The flag is raised after all the values are in place, so the build inside mesh() works from
    // them. Callers then read the result through storedMesh().
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->mesh(mode);
    return o;
}

// The signed volume enclosed by the faces (fan triangles); positive when
// every face turns counter-clockwise seen from outside.
double signedVolume(const PolyMesh& m)
{
    // Each fan triangle (a, b, c) spans a tetrahedron with the origin whose signed volume is a .
    // (b x c) / 6. Over a closed mesh the parts outside the solid cancel, so it does not matter
    // where the origin lies. On an open mesh the sum would depend on the origin and mean nothing.
    double volume = 0.0;
    PolygonRefs p;
    for (int32_t i = 0; i < m.polygonCount(); ++i) {
        m.polygonRefs(i, p);
        Vec3 a = m.vertex(p.vertexIndices[0]);
        // A polygon of n corners gives n - 2 triangles that share corner 0: a quad adds (0, 1, 2)
        // and (0, 2, 3). Corner 0 is read before this loop, so every polygon needs at least one
        // corner.
        for (int32_t k = 1; k + 1 < p.cornerCount; ++k)
            volume += a.dot(m.vertex(p.vertexIndices[k]).cross(m.vertex(p.vertexIndices[k + 1]))) / 6.0;
    }
    return volume;
}

}  // namespace

TEST(PrimitiveMesh, SubdivisionsFromTheTessellationValue)
{
    struct Case {
        double f;
        int32_t n;
    };
    // The rows below 1 fit the whole part of 2 / f plus 10: 0.04 gives 50 + 10 = 60. The rows from
    // 1 up fit 11 - f: 3.0 gives 8. The row expecting 199 pins the truncation, since 2 / f comes
    // out just under 190 there and must not be rounded up.
    const Case cases[] = {{3.0, 8},     {0.5, 14},    {1.0, 10},    {0.1, 30},    {0.04, 60},  {10.0, 1},
                          {0.0105263157894737, 199},  {0.00202, 1000},            {0.0222, 100},
                          // Held within 1 ... 2000.
                          {0.0, 2000},  {0.0001, 2000}, {11.0, 1},  {25.0, 1},    {-0.1, 1},   {-1.0, 8},
                          {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.n, primitiveSubdivisions(c.f)) << c.f;
}

TEST(PrimitiveMesh, PlaneGridLayoutAndTextureDirection)
{
    SceneX scene;
    ObjectP* o = primitive(scene, ObjectP::kPlane, 4, 2, 0);
    const PolyMesh& m = o->storedMesh();
    // The flat value 3.0 gives 8 subdivisions, hence 9 * 9 vertices and 8 * 8 quads.
    ASSERT_EQ(81, m.vertexCount());
    ASSERT_EQ(64, m.polygonCount());
    EXPECT_EQ(Vec3(-2, -1, 0), m.vertex(0));
    EXPECT_EQ(Vec3(-1.5, -1, 0), m.vertex(1));  // along +x first
    EXPECT_EQ(Vec3(2, 1, 0), m.vertex(80));
    PolygonCopy q;
    m.polygon(0, q);
    ASSERT_EQ(4, q.vertexIndices.count);
    // A row holds 9 vertices, so 10 and 9 lie in the second row above 1 and 0. The corners run
    // upper right, upper left, lower left, lower right, which is counter-clockwise seen from +z
    // and agrees with the normal (0, 0, 1) expected below.
    EXPECT_EQ(10, q.vertexIndices[0]);
    EXPECT_EQ(9, q.vertexIndices[1]);
    EXPECT_EQ(0, q.vertexIndices[2]);
    EXPECT_EQ(1, q.vertexIndices[3]);
    EXPECT_EQ(0, q.group);
    EXPECT_EQ(4, q.texCoordIndices.count);
    EXPECT_EQ(4, q.normalIndices.count);
    EXPECT_EQ(Vec3(1, 1, 0), m.texCoord(80));
    EXPECT_EQ(Vec3(0, 0, 1), m.normal(q.normalIndices[0]));

    // The field is assigned directly, so the rebuild has to be requested by hand. Mirroring may
    // change only the texture: the far corner goes from v = 1 to v = 0 while its vertex stays at
    // (2, 1, 0).
    o->mapMirrorY = 1;
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->mesh(0);
    EXPECT_EQ(Vec3(1, 0, 0), o->storedMesh().texCoord(80));
    EXPECT_EQ(Vec3(2, 1, 0), o->storedMesh().vertex(80));

    ObjectP* fine = primitive(scene, ObjectP::kPlane, 4, 2, 0, 1, 0.1);
    EXPECT_EQ(31 * 31, fine->storedMesh().vertexCount());
}

TEST(PrimitiveMesh, CubeFacesThatAreOffAddNothing)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "cube");
    o->setPrimitiveType(ObjectP::kCube);
    o->setPrimVal1(2);
    o->setPrimVal2(4);
    o->setPrimVal3(6);
    // The switches must be set before the mesh is built, so this test cannot use the primitive()
    // helper. Only faces 0 and 5 stay on.
    for (int i = 0; i < 6; ++i)
        o->setFaceOn(i, i == 0 || i == 5);
    o->markDirty(ObjectP::kRebuildPrimitive);
    const PolyMesh& m = *o->mesh(0);
    // No flatness is set here, so n = 8 rests on the object's default for mode 0. One face then
    // has 81 vertices and 64 quads.
    const int32_t n = 8, grid = (n + 1) * (n + 1);
    ASSERT_EQ(2 * grid, m.vertexCount());
    ASSERT_EQ(2 * n * n, m.polygonCount());
    EXPECT_EQ(Vec3(-1, -2, 3), m.vertex(0));
    EXPECT_EQ(Vec3(1, -2, 3), m.vertex(grid));  // the +x face begins
    PolygonCopy q;
    m.polygon(n * n, q);
    // The group is the number of the face's switch, not its place in the mesh: the second face
    // built still reports 5.
    EXPECT_EQ(5, q.group);
    // This is the same corner as index 10 in the plane test, moved by the 81 vertices of the first
    // face: 81 + 8 + 2 = 91. An offset forgotten between faces would show here.
    EXPECT_EQ(grid + n + 2, q.vertexIndices[0]);
    m.polygon(n * n - 1, q);
    EXPECT_EQ(0, q.group);
}

TEST(PrimitiveMesh, CylinderSideClosesOnItsFirstColumn)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "cylinder");
    o->setPrimitiveType(ObjectP::kCylinder);
    o->setPrimVal1(1);
    o->setPrimVal2(2);
    // With switches 1 and 2 off, the counts below are those of the side alone.
    o->setFaceOn(1, 0);
    o->setFaceOn(2, 0);
    o->markDirty(ObjectP::kRebuildPrimitive);
    const PolyMesh& m = *o->mesh(0);  // n = 8: A = 20 around, R = 17 rows
    // A row stores 21 vertices for 20 quads, because the seam column is kept twice so that it can
    // carry two texture coordinates.
    const int32_t A = 20, R = 17, w = A + 1;
    ASSERT_EQ((R + 1) * w, m.vertexCount());
    ASSERT_EQ(R * A, m.polygonCount());
    PolygonCopy q;
    for (int32_t j = 1; j <= R; ++j) {
        m.polygon((j - 1) * A + A - 1, q);  // the quad of column 20
        // Positions close on column 0, so the last quad shares its vertices with the first quad of
        // the row. The texture indices stay on column 20, where u is 1; taking column 0 there as
        // well would squeeze the whole texture backwards into this one quad.
        EXPECT_EQ((j - 1) * w, q.vertexIndices[1]);
        EXPECT_EQ(j * w, q.vertexIndices[2]);
        EXPECT_EQ((j - 1) * w + A, q.texCoordIndices[1]);  // the texture wraps through the duplicate
        EXPECT_EQ(j * w + A, q.texCoordIndices[2]);
    }
    EXPECT_NEAR(0.0, (m.vertex(A) - m.vertex(0)).length(), 1e-6);
    EXPECT_EQ(Vec3(1, 0, 0), m.texCoord(A));
}

TEST(PrimitiveMesh, SphereColumnsPastTheSeamSitOnIt)
{
    SceneX scene;
    // Here 2 / f is 91.5, whose whole part plus 10 gives 101. The half keeps rounding noise away
    // from the truncation step.
    ObjectP* o = primitive(scene, ObjectP::kSphere, 1, 1, 1, 1, 2.0 / 91.5);  // n = 101: A = 204
    const PolyMesh& m = o->storedMesh();
    const int32_t A = 204, R = 2 * (101 / 2) + 2, w = A + 1;
    ASSERT_EQ((R + 1) * w, m.vertexCount());
    // R is 102, so row 51 is halfway between the poles and starts at vertex 51 * 205 = 10455.
    const int32_t equator = (R / 2) * w;
    for (int32_t t : {202, 203, 204}) {
        EXPECT_EQ(m.vertex(equator), m.vertex(equator + t)) << t;
        EXPECT_EQ(1.0, m.texCoord(equator + t).x) << t;
    }
    // Column 201 is the last one before the seam with a position of its own, which shows that the
    // loop above has not merely found a collapsed row.
    EXPECT_NE(m.vertex(equator), m.vertex(equator + 201));
    // Next to a pole both pole corners are the pole's column-0 vertex.
    PolygonCopy q;
    // Polygon 5 lies in the first row but away from column 0, so a builder that used the pole
    // vertex of its own column would give other indices here.
    m.polygon(5, q);
    EXPECT_EQ(0, q.vertexIndices[0]);
    EXPECT_EQ(0, q.vertexIndices[1]);
}

TEST(PrimitiveMesh, DiskAndNullAreEmpty)
{
    SceneX scene;
    for (int32_t type : {ObjectP::kDisk, ObjectP::kNull}) {
        ObjectP* o = primitive(scene, type, 3, 3, 3);
        EXPECT_EQ(0, o->storedMesh().vertexCount());
        EXPECT_EQ(0, o->storedMesh().polygonCount());
        Box3 b = o->localBounds(0);
        // The empty box is inverted, with its minimum above its maximum, so the first point merged
        // into it would set both ends.
        EXPECT_EQ(1e20, b.x.min);
        EXPECT_EQ(-1e20, b.z.max);
        EXPECT_EQ(Vec3(0, 0, 0), o->localTransform().origin());
    }
}

TEST(PrimitiveMesh, ThePivotFollowsTheMeshWithoutMovingTheObject)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "pyramid");
    // Rotation and uneven scale are set on purpose: with a plain translation, a pivot compensated
    // in the wrong space could still pass.
    o->localTransform().setTranslate(Vec3(5, -1, 2));
    o->localTransform().setRotate(Vec3(10, 30, -20));
    o->localTransform().setScale(Vec3(2, 1, 3));
    // The matrix is copied before the build, because building moves the pivot.
    const Matrix4 before = o->worldMatrix();
    o->setPrimitiveType(ObjectP::kPyramid3);  // its base is not centred in z
    o->setPrimVal1(8);
    o->setPrimVal2(4);
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->mesh(0);
    Vec3 pivot = o->localTransform().origin();
    EXPECT_NEAR(0.0, pivot.x, 1e-12);
    EXPECT_NEAR(0.0, pivot.y, 1e-12);
    // The value 8 puts z between -2 and 4, whose middle is 1.
    EXPECT_NEAR(8.0 / 8.0, pivot.z, 1e-12);  // z from -Z/4 to Z/2
    EXPECT_STREQ("trs", o->localTransform().order());
    // A new pivot alone would shift the rotated and scaled object, so the rest of the transform
    // has to absorb it. All 16 elements are compared.
    const Matrix4 after = o->worldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(before.m[i], after.m[i], 1e-9) << i;
}

TEST(PrimitiveMesh, AStopFromTheProgressHookRaisesBadAllocationAndKeepsTheFlags)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "sheet");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal2(100);
    o->markDirty(ObjectP::kRebuildPrimitive);
    const int32_t flags = o->dirtyFlags();
    const int32_t version = o->geometryVersion();
    // The scope lives until the end of the test, so it covers the build and the counter read
    // below. The build must end at the third call of the hook.
    HookCounter::Scope stopping(8, 3);
    try {
        o->mesh(0);
        FAIL() << "the build went on";
    } catch (const BadAllocation& e) {
        EXPECT_STREQ("bad allocation", e.what());
    }
    EXPECT_EQ(3, HookCounter::calls);
    // A stopped build leaves the object marked as needing a rebuild and its version unchanged, so
    // a partial mesh never passes for a finished one.
    EXPECT_EQ(flags, o->dirtyFlags());
    EXPECT_EQ(version, o->geometryVersion());
}

// Every closed primitive encloses a positive volume: its faces turn outward.
TEST(PrimitiveMesh, ClosedPrimitivesHavePositiveSignedVolume)
{
    const double pi = 3.14159265358979;
    const double h3 = std::sqrt(0.75 * 1.5 * 1.5);  // pyramid3 of X = 3
    struct Case {
        int32_t type;
        double x, y, z;
        double volume;     // of the ideal solid
        double tolerance;  // relative: exact for flat solids
    };
    // The values differ within a row to show which of them count: the sphere takes its radius from
    // the first alone, and the torus has ring radius 5 and tube radius 1. Round solids get a
    // tolerance because flat facets only approximate them.
    const Case cases[] = {
        {ObjectP::kCube, 2, 3, 4, 24.0, 1e-12},
        {ObjectP::kPyramid4, 2, 3, 4, 4.0, 1e-12},  // the third value follows the first
        {ObjectP::kPyramid3, 3, 2, 5, 0.25 * h3 * 3 * 2, 1e-12},
        {ObjectP::kSphere, 2, 3, 4, 4.0 / 3.0 * pi * 8, 0.04},
        {ObjectP::kCylinder, 2, 3, 5, pi * 4 * 3, 0.02},
        {ObjectP::kCone, 2, 3, 5, pi * 4 * 3 / 3, 0.02},
        {ObjectP::kTorus, 5, 5, 1, pi * 1 * 2 * pi * 5, 0.02},
    };
    for (const Case& c : cases) {
        SceneX scene;
        ObjectP* o = primitive(scene, c.type, c.x, c.y, c.z, 1, 0.5);
        double v = signedVolume(o->storedMesh());
        EXPECT_GT(v, 0.0) << c.type;
        EXPECT_NEAR(c.volume, v, c.volume * c.tolerance) << c.type;
    }
}
