// Data derived from an object's mesh: bounds, tangent frames, spherical
// texture coordinates and the world-space arrays.

#include <gtest/gtest.h>

#include <cmath>

#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "tests/geometry/expect_near.h"
#include "tests/objects/object_fixtures.h"

using namespace objects_fixtures;

namespace {

// Checks what an object derives from its mesh: the local box, tangent frames, spherical texture
// coordinates and world copies of vertices and normals. The plane helper returns an object already
// built, while other tests fill storedMesh by hand. markDirty or meshChanged records that
// something is old, and updateMesh brings it up to date. World copies have a stale flag of their
// own, which updateWorldArrays clears and reading the world matrix raises.
ObjectP* plane(SceneX& scene, bool mirror)
{
    ObjectP* o = new ObjectP(&scene, "plane");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal1(6);
    o->setPrimVal2(3);
    o->mapMirrorY = mirror;
    // The mesh is built from the type, sizes and mirror flag, so those come first; updateMesh then
    // does the rebuild this flag asks for.
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->updateMesh(1);
    return o;
}

}  // namespace

TEST(ObjectGeometry, AnEmptyCustomMeshKeepsTheEmptyBox)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "empty");
    o->markDirty(ObjectP::kRefreshDerived);
    EXPECT_EQ(0, o->updateMesh(1));
    Box3 b = o->localBounds(1);
    // The box is inverted, min above max, so growing it by a first point sets both ends: 5 gives 5
    // to 5.
    EXPECT_EQ(1e20, b.x.min);
    EXPECT_EQ(-1e20, b.x.max);
    EXPECT_EQ(1e20, b.y.min);
    EXPECT_EQ(-1e20, b.z.max);
    EXPECT_EQ(0, o->dirtyFlags() & ObjectP::kRefreshDerived);
}

TEST(ObjectGeometry, PlaneTangentFramesFollowTheTextureDirections)
{
    SceneX scene;
    for (bool mirror : {false, true}) {
        ObjectP* o = plane(scene, mirror);
        const GrowArray<Vec3>& t = o->tangents();
        const GrowArray<Vec3>& b = o->bitangents();
        ASSERT_EQ(o->storedMesh().texCoordCount(), t.count);
        ASSERT_EQ(t.count, b.count);
        for (int32_t i = 0; i < t.count; ++i) {
            expectNear(t[i], Vec3(1, 0, 0), 1e-12);
            // Mirroring reverses v alone, so only the bitangent turns round.
            expectNear(b[i], Vec3(0, mirror ? -1 : 1, 0), 1e-12);
        }
        delete o;
    }
}

TEST(ObjectGeometry, TriangleTangents)
{
    const Vec3 p[3] = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 4, 1)};
    // Equal texture coordinates give no direction, yet this is not a failure: the result is 0 with
    // zero vectors.
    const Vec3 same[3] = {Vec3(0.3, 0.3, 0), Vec3(0.3, 0.3, 0), Vec3(0.3, 0.3, 0)};
    Vec3 tangent, bitangent;
    ASSERT_EQ(0, computeTriangleTangents(p, same, &tangent, &bitangent));
    EXPECT_EQ(0.0, tangent.length());
    EXPECT_EQ(0.0, bitangent.length());

    // The gradient of u: g . e1 = du1, g . e2 = du2, g . n = 0.
    const Vec3 uv[3] = {Vec3(0, 0, 0), Vec3(1, 0.5, 0), Vec3(0.25, 1, 0)};
    ASSERT_EQ(0, computeTriangleTangents(p, uv, &tangent, &bitangent));
    // Worked through: e1 is (2, 0, 0), so the tangent's x is 0.5; 4y + z = 0.25 and y = 4z give
    // the rest, (0.5, 1/17, 1/68).
    const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    EXPECT_NEAR(1.0, tangent.dot(e1), 1e-12);
    EXPECT_NEAR(0.25, tangent.dot(e2), 1e-12);
    EXPECT_NEAR(0.0, tangent.dot(e1.cross(e2)), 1e-12);
    EXPECT_NEAR(0.5, bitangent.dot(e1), 1e-12);
    EXPECT_NEAR(1.0, bitangent.dot(e2), 1e-12);

    // Collinear corners span no plane, so the call fails with -1 although uv is usable.
    const Vec3 line[3] = {Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)};
    EXPECT_EQ(-1, computeTriangleTangents(line, uv, &tangent, &bitangent));
}

TEST(ObjectGeometry, SphericalTextureCoordinatesAboutTheLocalOrigin)
{
    struct Case {
        Vec3 p;
        Vec3 uv;
    };
    // Distance from the origin does not matter. v runs from 0 straight down to 1 straight up, and
    // points with x and z both 0, the origin included, take u 0.25.
    const Case cases[] = {{Vec3(1, 0, 0), Vec3(0.75, 0.5, 0)},  {Vec3(-1, 0, 0), Vec3(0.25, 0.5, 0)},
                          {Vec3(0, 0, 0), Vec3(0.25, 0.5, 0)},  {Vec3(0, 1, 0), Vec3(0.25, 1.0, 0)},
                          {Vec3(0, 0, 3), Vec3(0.5, 0.5, 0)},   {Vec3(0, -2, 0), Vec3(0.25, 0.0, 0)}};
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "import");
    PolyMesh& m = o->storedMesh();
    for (const Case& c : cases)
        m.addVertex(c.p);
    addFace(m, 0, {0, 4, 3});
    o->ensureTextureCoordinates();
    ASSERT_EQ(6, m.texCoordCount());
    // Divided by the engine's pi (3.1415927), not the exact one.
    for (int32_t i = 0; i < 6; ++i)
        expectNear(m.texCoord(i), cases[i].uv, 1e-8);
    PolygonCopy q;
    m.polygon(0, q);
    ASSERT_EQ(3, q.texCoordIndices.count);
    EXPECT_EQ(4, q.texCoordIndices[1]);
    EXPECT_EQ(6, o->tangents().count);
    // A mesh with texture coordinates keeps them.
    o->ensureTextureCoordinates();
    EXPECT_EQ(6, m.texCoordCount());
}

TEST(ObjectGeometry, WorldNormalsStayPerpendicularUnderNonUniformScale)
{
    // A quad in the plane x + y = 0, its normal along (1, 1, 0).
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "slanted");
    PolyMesh& m = o->storedMesh();
    for (const Vec3& v : {Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, -1, 1), Vec3(1, -1, 0)})
        m.addVertex(v);
    addFace(m, 0, {0, 1, 2, 3});
    // addFace stores no normals, so they must be made here or there would be none to carry into
    // the world.
    m.smoothNormals(-1, false);
    o->localTransform().setScale(Vec3(2, 1, 1));
    o->localTransform().setRotate(Vec3(0, 0, 30));
    o->localTransform().setTranslate(Vec3(4, 5, 6));
    const GrowArray<Vec3>& wv = o->updateWorldArrays();
    const GrowArray<Vec3>& wn = o->worldNormals();
    ASSERT_EQ(4, wv.count);
    ASSERT_EQ(m.normalCount(), wn.count);
    const Matrix4& w = o->worldMatrix();
    expectNear(wv[2], w.transformPoint(m.vertex(2)), 1e-12);
    Vec3 n = normalizeVec3(wn[0]);
    EXPECT_NEAR(0.0, n.dot(normalizeVec3(wv[1] - wv[0])), 1e-12);
    EXPECT_NEAR(0.0, n.dot(normalizeVec3(wv[3] - wv[0])), 1e-12);
    // Carried like a point direction instead, the normal would lean.
    Vec3 naive = normalizeVec3(w.transformPoint(m.normal(0)) - w.transformPoint(Vec3(0, 0, 0)));
    // Scaling alone takes the edge (1, -1, 0) to (2, -1, 0) and the naive normal to (2, 1, 0);
    // normalised, their dot product is 0.6. The right direction, (1, 2, 0), gives 0.
    EXPECT_GT(std::fabs(naive.dot(normalizeVec3(wv[3] - wv[0]))), 0.1);
}

TEST(ObjectGeometry, TheWorldFlagIsClearedAfterTheWorldMatrixIsRead)
{
    SceneX scene;
    ObjectP* o = plane(scene, false);
    EXPECT_NE(0, o->dirtyFlags() & ObjectP::kWorldStale);
    o->updateWorldArrays();
    EXPECT_EQ(0, o->dirtyFlags() & ObjectP::kWorldStale);
    o->worldMatrix();  // a parented object's world matrix read: its world data is stale
    EXPECT_NE(0, o->dirtyFlags() & ObjectP::kWorldStale);
    o->updateWorldArrays();
    EXPECT_EQ(0, o->dirtyFlags() & ObjectP::kWorldStale);

    // Vertices moved from outside show in the world copies after meshChanged.
    o->storedMesh().setVertex(0, Vec3(-3, -1.5, 7));
    // The vertex was written through the mesh, not the object, so meshChanged has to tell the
    // object that its derived data is old.
    o->meshChanged();
    o->updateMesh(1);
    EXPECT_EQ(7.0, o->updateWorldArrays()[0].z);
    EXPECT_EQ(7.0, o->localBounds(1).z.max);
}
