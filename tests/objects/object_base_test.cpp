// The object base: face picking, outline edges, the standing box, world
// boxes, the process-wide defaults and the scene operations over objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "objects/object_base.h"
#include "objects/object_p.h"
#include "render/records/render_mesh.h"
#include "scene/scene_x.h"
#include "tests/geometry/expect_near.h"
#include "tests/objects/object_fixtures.h"

using namespace objects_fixtures;

namespace {

// An object of two stacked squares of side 2: z = 0 (face 0) and z = 1 (face 1).
ObjectP* stacked(SceneX& scene)
{
    ObjectP* o = new ObjectP(&scene, "stack");
    addSquare(o->storedMesh(), 0.0, 0);
    addSquare(o->storedMesh(), 1.0, 0);
    o->markDirty(ObjectP::kRefreshDerived);
    return o;
}

std::vector<std::pair<int32_t, int32_t>> edges(ObjectBase& o, int32_t group)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const EdgePair& e : o.outlineEdges(group))
        out.emplace_back(e.from, e.to);
    return out;
}

}  // namespace

TEST(ObjectBasePick, TheNearestCrossedFaceIsPicked)
{
    SceneX scene;
    ObjectP* o = stacked(scene);
    o->localTransform().setTranslate(Vec3(10, 0, 0));
    struct Case {
        Vec3 s, e;
        int hit;
        int32_t face;
        double t;
    };
    const Case cases[] = {
        {Vec3(10.5, 0.5, -1), Vec3(10.5, 0.5, 0.5), 1, 0, 2.0 / 3.0},  // through the interior of face 0
        {Vec3(10.5, 0.5, 3), Vec3(10.5, 0.5, -1), 1, 1, 0.5},          // both crossed: the nearer
        {Vec3(10.5, 0.5, -1), Vec3(10.5, 0.5, 3), 1, 0, 0.25},         // either side counts
        {Vec3(11.5, 0.5, 3), Vec3(11.5, 0.5, -1), 0, -1, 0.0},         // outside an edge
        {Vec3(9.5, 0.5, 3), Vec3(11.9, 0.5, -1), 1, 1, 0.5},           // slanted, through face 1 only
        {Vec3(10, 0, 2), Vec3(10, 0, 1), 0, -1, 0.0},                  // face 1 exactly at t = 1
        {Vec3(10, 0, 0.5), Vec3(10, 0, 0.7), 0, -1, 0.0},              // between the faces
    };
    for (const Case& c : cases) {
        int32_t face = 99;
        double t = -1.0;
        EXPECT_EQ(c.hit, o->pickFace(c.s, c.e, &face, &t)) << c.s.x << " " << c.s.z;
        EXPECT_EQ(c.face, face);
        if (c.hit) {
            EXPECT_NEAR(c.t, t, 1e-12);
        }
        EXPECT_EQ(c.hit, o->intersectsSegment(c.s, c.e));
    }
}

TEST(ObjectBase, VisibleInAFrustumOfWorldCorners)
{
    // A box-shaped view down -z: x and y from -1 to 1, z from -1 to -100.
    const Vec3 corners[8] = {Vec3(-1, 1, -1),   Vec3(1, 1, -1),   Vec3(-1, -1, -1),   Vec3(1, -1, -1),
                             Vec3(-1, 1, -100), Vec3(1, 1, -100), Vec3(-1, -1, -100), Vec3(1, -1, -100)};
    struct Case {
        double size, flat;  // a plane of this side and preview tessellation
        Vec3 at;
        bool visible;
    };
    const Case cases[] = {
        {4, 3.0, Vec3(0, 0, -50), true},     // vertices inside
        {100, 10.0, Vec3(0, 0, -50), true},  // one quad around the view: found by clipping
        {4, 3.0, Vec3(10, 0, -50), false},   // beside it
        {4, 3.0, Vec3(0, 0, 50), false},     // behind the eye
    };
    for (const Case& c : cases) {
        SceneX scene;
        ObjectP* o = new ObjectP(&scene, "plane");
        o->setPrimitiveType(ObjectP::kPlane);
        o->setPrimVal1(c.size);
        o->setPrimVal2(c.size);
        o->setFlatPreview(c.flat);
        o->markDirty(ObjectP::kRebuildPrimitive);
        o->localTransform().setTranslate(c.at);
        EXPECT_EQ(c.visible, o->isVisibleIn(corners)) << c.size << " " << c.at.x << " " << c.at.z;
    }
}

TEST(ObjectBaseOutline, SharedEdgesCancelPerGroup)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "outline");
    PolyMesh& m = o->storedMesh();
    for (int i = 0; i < 6; ++i)
        m.addVertex(Vec3(i % 3, i / 3, 0));
    // Two quads of group 0 sharing the edge 1-4, one of group 3, one without a group.
    addFace(m, 0, {0, 1, 4, 3});
    addFace(m, 0, {1, 2, 5, 4});
    addFace(m, 3, {0, 1, 2});
    addFace(m, -1, {3, 4, 5});
    collectOutlineEdges(o, m);
    ASSERT_EQ(4, o->outlineGroupCount());
    std::vector<std::pair<int32_t, int32_t>> want = {{3, 0}, {0, 1}, {4, 3}, {1, 2}, {2, 5}, {5, 4}};
    EXPECT_EQ(want, edges(*o, 0));
    EXPECT_TRUE(o->outlineEdges(1).count == 0 && o->outlineEdges(2).count == 0);
    want = {{2, 0}, {0, 1}, {1, 2}};
    EXPECT_EQ(want, edges(*o, 3));

    // A rebuild empties each list it makes again; lists of other groups stay.
    PolyMesh other;
    for (int i = 0; i < 4; ++i)
        other.addVertex(Vec3(i, 0, 0));
    addFace(other, 1, {0, 1, 2, 3});
    collectOutlineEdges(o, other);
    EXPECT_EQ(4, o->outlineGroupCount());
    EXPECT_EQ(4, o->outlineEdges(1).count);
    EXPECT_EQ(6, o->outlineEdges(0).count);
}

TEST(ObjectBaseOutline, TwoFacesOfOneWindingAlongAnEdgeKeepBothCopies)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "twice");
    PolyMesh& m = o->storedMesh();
    for (int i = 0; i < 4; ++i)
        m.addVertex(Vec3(i, i * i, 0));
    addFace(m, 2, {0, 1, 2});
    addFace(m, 2, {0, 1, 3});  // 0-1 again in the same direction
    addFace(m, 2, {1, 0, 3});  // reversed: cancels 0-1 (the first copy), 1-3 and 3-0
    collectOutlineEdges(o, m);
    std::vector<std::pair<int32_t, int32_t>> want = {{2, 0}, {1, 2}, {0, 1}};
    EXPECT_EQ(want, edges(*o, 2));
}

TEST(ObjectBase, StandingBoxAndWorldBoxes)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "box");
    o->storedMesh().addVertex(Vec3(-2, 1, 0));
    o->storedMesh().addVertex(Vec3(4, 3, 10));
    o->markDirty(ObjectP::kRefreshDerived);
    Vec3 centre;
    Box3 b = o->extentAlong(&centre);
    EXPECT_EQ(Range(-3, 3).min, b.x.min);
    EXPECT_EQ(3.0, b.x.max);
    EXPECT_EQ(0.0, b.y.min);
    EXPECT_EQ(2.0, b.y.max);
    EXPECT_EQ(-5.0, b.z.min);
    EXPECT_EQ(5.0, b.z.max);
    EXPECT_EQ(Vec3(0, 1, 0), centre);
    EXPECT_EQ(-2.0, o->boundsOfMode().x.min);

    o->localTransform().setTranslate(Vec3(1, 1, 1));
    o->localTransform().setScale(Vec3(2, 2, 2));
    Box3 w = o->worldBoundsOfMode(1);
    EXPECT_EQ(-3.0, w.x.min);
    EXPECT_EQ(21.0, w.z.max);

    ObjectP* second = new ObjectP(&scene, "second");
    second->storedMesh().addVertex(Vec3(30, -10, 0));
    second->markDirty(ObjectP::kRefreshDerived);
    GrowArray<NamedObject*> list;
    list.append(o);
    list.append(second);
    list.append(fixtures::makeMaterial(&scene, "not an object"));
    Box3 all;
    Vec3 middle = boundsOfObjects(list, &all);
    EXPECT_EQ(-3.0, all.x.min);
    EXPECT_EQ(30.0, all.x.max);
    EXPECT_EQ(-10.0, all.y.min);
    expectNear(middle, Vec3(13.5, -1.5, 10.5), 1e-12);
}

TEST(ObjectBase, DefaultsCopiesAndTheRenderMesh)
{
    SceneX scene;
    ObjectBase::setDefaultHardShadingAngle(25.0);
    ObjectP* o = new ObjectP(&scene, "o");
    EXPECT_EQ(-1.0, o->hardShadingAngle());  // polygon objects start at -1
    o->resetSettings();
    EXPECT_EQ(25.0, o->hardShadingAngle());
    ObjectBase::setDefaultHardShadingAngle(40.0);
    EXPECT_EQ(1.0, ObjectBase::defaultSmoothingGroupAngle());
    EXPECT_EQ(4096, o->renderMesh()->bucketCount());

    o->setAuxValue(7.0);
    o->mapRotation = Vec3(1, 2, 3);
    o->hideBackFaces = 1;
    o->useBackMaterials = 1;
    o->opacity = 0.0;
    o->localTransform().setTranslate(Vec3(9, 9, 9));
    ObjectP* other = new ObjectP(&scene, "other");
    other->copySettings(*o);
    EXPECT_EQ(7.0, other->auxValue());
    EXPECT_EQ(25.0, other->hardShadingAngle());
    EXPECT_EQ(Vec3(1, 2, 3), other->mapRotation);
    EXPECT_EQ(1, other->hideBackFaces);
    EXPECT_EQ(1, other->useBackMaterials);
    EXPECT_EQ(0.0, other->opacity);
    EXPECT_EQ(Vec3(9, 9, 9), other->localTransform().translate());
}

TEST(SceneObjects, DeleteObjectsExceptKeepsTheNamedOnesAndPurges)
{
    SceneX scene;
    ObjectP* keepMe = new ObjectP(&scene, "Keep");
    new ObjectP(&scene, "Drop1");
    ObjectP* drop = new ObjectP(&scene, "Drop2");
    NamedObject* used = fixtures::makeMaterial(&scene, "Used");
    NamedObject* lost = fixtures::makeMaterial(&scene, "Lost");
    keepMe->setSlotMaterial(0, "Used", 1);
    drop->setSlotMaterial(0, "Lost", 1);
    (void)used;
    (void)lost;
    // The keep list is matched by name: another scene's object of that name counts.
    SceneX elsewhere;
    GrowArray<NamedObject*> keep;
    keep.append(new ObjectP(&elsewhere, "Keep"));
    deleteObjectsExcept(scene, keep);
    ASSERT_EQ(1, scene.objectCount());
    EXPECT_EQ(keepMe, scene.object(0));
    EXPECT_NE(nullptr, scene.findMaterial("Used"));
    EXPECT_EQ(nullptr, scene.findMaterial("Lost"));
    EXPECT_EQ(1, keepMe->mark);  // marked for writing
}
