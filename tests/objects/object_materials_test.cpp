// Polygon objects and their materials: the material of a face, transparency,
// copies and assignment between scenes by naming mode, the tile renderer's
// triangle record, and the scene's purge through objects, materials, maps and
// files.

#include <gtest/gtest.h>

#include <string>

#include "geometry/mesh_display_arrays.h"
#include "objects/object_p.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/geometry/expect_near.h"
#include "tests/objects/object_fixtures.h"
#include "tests/scene/image_map_fixtures.h"

using namespace objects_fixtures;

namespace {

MaterialX* material(SceneX& scene, const char* name, double red = 0.5)
{
    auto* m = new MaterialX(&scene, name);
    m->setDiffuse(ColorRGBA{float(red), 0.5f, 0.5f, 1.0f});
    return m;
}

using fixtures::addMap;

const char* slotName(ObjectP& o, int32_t slot, uint8_t front = 1)
{
    return o.materialSlot(slot, front)->name();
}

}  // namespace

TEST(ObjectPMaterials, FaceMaterialsFallBackToTheDefault)
{
    SceneX scene;
    MaterialX* fallback = material(scene, "defaultMtl");
    MaterialX* red = material(scene, "Red");
    ObjectP* o = new ObjectP(&scene, "o");
    addSquare(o->storedMesh(), 0, 2);
    addSquare(o->storedMesh(), 1, 9);
    o->setSlotMaterial(2, "Red", 1);
    o->setSlotMaterial(3, "Nobody", 1);
    EXPECT_EQ(red, o->slotMaterial(0, 1));
    EXPECT_EQ(fallback, o->slotMaterial(1, 1));  // slot 9 is outside the list
    EXPECT_EQ(fallback, o->slotMaterial(0, 0));  // back slot 0: "defaultMtl"
    EXPECT_EQ(red, o->slotMaterialName(2, 1));
    EXPECT_EQ(nullptr, o->slotMaterialName(3, 1));  // bound to nothing
    EXPECT_EQ(nullptr, o->slotMaterialName(6, 1));
    o->storedMesh().polygonRecord(1).group = 3;
    EXPECT_EQ(fallback, o->slotMaterial(1, 1));  // its name is unbound

    // The display arrays ask whether a face's material is a cartoon one.
    red->style = CARTOON;
    ObjectPolygonStyle style(o);
    EXPECT_TRUE(style.cartoonPolygon(0));
    EXPECT_FALSE(style.cartoonPolygon(1));
}

TEST(ObjectPMaterials, TransparencyOfAFrontMaterialAsksForTheTransparentPass)
{
    SceneX scene;
    MaterialX* glass = material(scene, "Glass");
    ObjectP* o = new ObjectP(&scene, "o");
    o->setSlotMaterial(4, "Glass", 1);
    EXPECT_FALSE(o->hasMappedMaterial(1));
    glass->setTransparency(0.01);
    EXPECT_TRUE(o->hasMappedMaterial(1));
    EXPECT_FALSE(o->hasMappedMaterial(0));
    glass->setTransparency(0.0);
    addMap(scene, "alpha", "/a.tga");
    glass->setTransparencyMap("alpha");
    EXPECT_TRUE(o->hasMappedMaterial(1));
    o->setSlotMaterial(4, "Glass", 0);  // the back list does not count
    o->setSlotMaterial(4, "defaultMtl", 1);
    EXPECT_FALSE(o->hasMappedMaterial(1));
}

// A copy into another scene decides slot by slot whether the target's
// material of the same name is named, overwritten or joined by a new copy.
TEST(ObjectPCopy, SlotsFollowTheNamingMode)
{
    struct Case {
        int32_t mode;
        bool sameScene;
        const char* slot0;        // the copy's slot 0 (the source names "Red")
        double targetRed;         // the red of the target's "Red" afterwards
        int32_t targetMaterials;  // materials in the target afterwards
    };
    const Case cases[] = {
        {kNamingKeep, false, "Red", 0.9, 3},              // overwritten
        {kNamingUnique, false, "Red", 0.1, 3},            // named as it is
        {kNamingUniqueReuse, false, "Red", 0.1, 3},
        {kNamingKeepRestore, false, "Red", 0.1, 3},
        {kNamingUniqueNewCopies, false, "Red.1", 0.1, 4},  // a new copy beside it
        {kNamingKeep, true, "Red", 0.9, 2},                // the source's own handle
    };
    for (const Case& c : cases) {
        SceneX source, other;
        SceneX& target = c.sameScene ? source : other;
        material(source, "Red", 0.9);
        material(source, "Blue");
        if (!c.sameScene) {
            material(target, "defaultMtl");
            material(target, "Red", 0.1);
        }
        ObjectP* from = new ObjectP(&source, "from");
        from->setSlotMaterial(0, "Red", 1);
        from->setSlotMaterial(1, "Blue", 0);
        from->setSlotMaterial(2, "Gone", 1);  // bound to nothing
        ObjectP* copy = new ObjectP(&target, *from, c.mode);
        EXPECT_STREQ(c.slot0, slotName(*copy, 0)) << c.mode;
        EXPECT_FLOAT_EQ(c.targetRed, dynamic_cast<MaterialX*>(target.findMaterial("Red"))->diffuse().r) << c.mode;
        EXPECT_STREQ("defaultMtl", slotName(*copy, 2)) << c.mode;
        EXPECT_STREQ("Blue", slotName(*copy, 1, 0)) << c.mode;  // copied over when the target lacks it
        EXPECT_NE(nullptr, copy->slotMaterialName(1, 0)) << c.mode;
        EXPECT_EQ(c.targetMaterials, target.materialCount()) << c.mode;
        EXPECT_EQ(from->dirtyFlags() | ObjectP::kRebuildPrimitive | ObjectP::kRefreshDerived, copy->dirtyFlags());
    }

    // Mode 5 copies the handles themselves.
    SceneX source, target;
    material(source, "Red");
    ObjectP* from = new ObjectP(&source, "from");
    from->setSlotMaterial(0, "Red", 1);
    ObjectP* copy = new ObjectP(&target, *from, kNamingUniqueNamesOnly);
    EXPECT_EQ(from->materialSlot(0, 1)->resolve(), copy->materialSlot(0, 1)->resolve());
    EXPECT_EQ(0, target.materialCount());
}

TEST(ObjectPCopy, AModeZeroCopyNeverTakesAnotherKindForAMaterial)
{
    SceneX source, target;
    material(source, "Red", 0.9);
    material(source, "Green", 0.3);
    addMap(target, "Red", "/r.tga");          // an image map holds the name
    target.nameRegistry().intern("Green");    // only referred to
    ObjectP* from = new ObjectP(&source, "from");
    from->setSlotMaterial(0, "Red", 1);
    from->setSlotMaterial(1, "Green", 1);
    ObjectP* copy = new ObjectP(&target, *from, kNamingKeep);
    ASSERT_NE(nullptr, copy->slotMaterialName(0, 1));
    EXPECT_STREQ("Red.1", slotName(*copy, 0));
    EXPECT_FLOAT_EQ(0.9f, copy->slotMaterialName(0, 1)->diffuse().r);
    EXPECT_NE(nullptr, target.findImageMap("Red"));
    ASSERT_NE(nullptr, copy->slotMaterialName(1, 1));
    EXPECT_STREQ("Green", slotName(*copy, 1));

    // assign likewise.
    ObjectP* assigned = new ObjectP(&target, "assigned");
    assigned->assign(*from);
    EXPECT_NE(nullptr, assigned->slotMaterialName(0, 1));
    EXPECT_EQ(nullptr, dynamic_cast<MaterialX*>(target.findByName("Red")));
}

TEST(ObjectPCopy, AssignOverwritesAndMergeNames)
{
    for (bool overwrite : {true, false}) {
        SceneX source, target;
        material(source, "Red", 0.9);
        material(source, "New", 0.7);
        material(target, "Red", 0.1);
        material(target, "defaultMtl");
        ObjectP* from = new ObjectP(&source, "from");
        from->setPrimitiveType(ObjectP::kTorus);
        from->setPrimVal1(3);
        from->setFlatPreview(4.0);
        from->setFileName("/m/torus.obj");
        from->mapMirrorX = 1;
        from->setSlotMaterial(0, "Red", 1);
        from->setSlotMaterial(1, "New", 1);
        from->mesh(0);
        from->displayCache(nullptr, nullptr)->vertices.setCount(5);
        from->setDisplayCache(12, 0);

        ObjectP* to = new ObjectP(&target, "to");
        int32_t version = to->geometryVersion();
        if (overwrite)
            to->assign(*from);
        else
            to->mergeFrom(*from);
        EXPECT_STREQ("to", to->name());
        EXPECT_EQ(ObjectP::kTorus, to->primitiveType());
        EXPECT_EQ(4.0, to->flatPreview());
        EXPECT_STREQ("/m/torus.obj", to->fileName());
        EXPECT_EQ(1, to->mapMirrorX);
        EXPECT_EQ(from->storedMesh().vertexCount(), to->storedMesh().vertexCount());
        EXPECT_EQ(version + 1, to->geometryVersion());
        EXPECT_FLOAT_EQ(overwrite ? 0.9f : 0.1f, dynamic_cast<MaterialX*>(target.findMaterial("Red"))->diffuse().r);
        EXPECT_STREQ("Red", slotName(*to, 0));
        // A material the target lacks is copied over: under its name by
        // assign, made unique (and free here) by merge.
        ASSERT_NE(nullptr, to->slotMaterialName(1, 1));
        EXPECT_STREQ("New", slotName(*to, 1));
        int32_t stamp = 0, displayVersion = 0;
        int32_t vertices = to->displayCache(&stamp, &displayVersion)->vertices.count;
        EXPECT_EQ(overwrite ? 5 : 0, vertices);
        EXPECT_EQ(overwrite ? 12 : 0, stamp);
        if (overwrite) {
            EXPECT_EQ(to->geometryVersion(), displayVersion);
        }
    }
}

// The triangle record: world positions, normals, texture and tangent terms
// as the material asks, and the back list for back faces when asked for.
TEST(ObjectPRender, TheTriangleRecordFollowsTheMaterialsRequests)
{
    SceneX scene;
    MaterialX* front = material(scene, "Front");
    MaterialX* back = material(scene, "Back");
    material(scene, "defaultMtl");
    ObjectP* o = new ObjectP(&scene, "plane");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal1(4);
    o->setPrimVal2(2);
    o->setFlatRender(10.0);  // one quad: corners (1, 1), (0, 1), (0, 0), (1, 0) of the grid
    o->setSlotMaterial(0, "Front", 1);
    o->setSlotMaterial(0, "Back", 0);
    o->localTransform().setTranslate(Vec3(0, 0, 5));
    o->localTransform().setScale(Vec3(2, 1, 1));
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->mesh(1);

    struct Case {
        int32_t channels;
        uint8_t backFacing, useBack;
        MaterialX* material;
        int32_t bits;
    };
    const Case cases[] = {
        {0, 0, 0, front, 0},
        {kChannelColorMap, 0, 0, front, kRequestTexture},
        {kChannelColorMap | kChannelBumpMap, 0, 0, front, kRequestTexture | kRequestTangents},
        {kChannelReflectionMap, 1, 0, front, kRequestReflection},
        {kChannelBumpMap | kChannelColorMap, 1, 1, back, kRequestTexture | kRequestTangents},
    };
    for (const Case& c : cases) {
        front->channelFlags = back->channelFlags = c.channels;
        o->useBackMaterials = c.useBack;
        TriangleRef ref;
        ref.polygonIndex = 0;
        ref.fanIndex = 1;  // corners 0, 2 and 3
        ref.backFacing = c.backFacing;
        ShadingRecord record;
        ASSERT_EQ(0, o->buildRenderGeometry(ref, record));
        EXPECT_EQ(c.material, record.material);
        EXPECT_EQ(o, record.object);
        EXPECT_EQ(c.bits, record.requestBits);
        EXPECT_EQ(c.bits, ref.requestBits);
        EXPECT_EQ(c.backFacing, record.backFacing);
        // Corners 0, 2, 3 are the grid's (1, 1), (0, 0), (1, 0): world x doubled, z moved by 5.
        expectNear(record.positionBase, Vec3(4, -1, 5), 1e-12);
        expectNear(record.positionA, Vec3(0, 2, 0), 1e-12);
        expectNear(record.positionB, Vec3(-8, 0, 0), 1e-12);
        const double side = c.backFacing ? -1.0 : 1.0;
        expectNear(normalizeVec3(record.normalC), Vec3(0, 0, side), 1e-12);
        expectNear(record.normalA, Vec3(0, 0, 0), 1e-12);  // one smoothed normal for the flat plane
        if (c.bits & kRequestTexture) {
            expectNear(record.textureC, Vec3(1, 0, 0), 1e-12);
            expectNear(record.textureA, Vec3(0, 1, 0), 1e-12);
            expectNear(record.textureB, Vec3(-1, 0, 0), 1e-12);
        } else {
            EXPECT_EQ(Vec3(0, 0, 0), record.textureC);
        }
        if (c.bits & kRequestTangents) {
            expectNear(record.tangentC, Vec3(1, 0, 0), 1e-12);
            expectNear(record.bitangentC, Vec3(0, 1, 0), 1e-12);
        } else {
            EXPECT_EQ(Vec3(0, 0, 0), record.tangentC);
        }
    }

    // A face without normals gets the flat normal of its triangle; a fan
    // index past the corners is refused.
    ObjectP* flat = new ObjectP(&scene, "flat");
    addSquare(flat->storedMesh(), 0, 0);
    TriangleRef ref;
    ShadingRecord record;
    ASSERT_EQ(0, flat->buildRenderGeometry(ref, record));
    EXPECT_EQ(Vec3(0, 0, 1), record.normalA);
    EXPECT_EQ(Vec3(0, 0, 1), record.normalC);
    ref.fanIndex = 2;
    EXPECT_EQ(-1, flat->buildRenderGeometry(ref, record));
}

// Purging the scene goes through the objects' slots to materials, their
// maps and the maps' files.
TEST(SceneObjects, PurgeFollowsObjectsToMaterialsMapsAndFiles)
{
    for (int32_t flags : {0, 1}) {
        SceneX scene;
        material(scene, "defaultMtl");
        addMap(scene, "wood", "/wood.tga");
        addMap(scene, "loose", "/loose.tga");
        MaterialX* used = material(scene, "Used");
        used->setColorMap("wood");
        material(scene, "Unused");
        ObjectP* o = new ObjectP(&scene, "o");
        o->setSlotMaterial(0, "Used", 1);
        scene.purgeUnused(flags);
        EXPECT_EQ(flags ? 1 : 0, scene.objectCount()) << flags;
        EXPECT_EQ(flags != 0, scene.findMaterial("Used") != nullptr) << flags;
        EXPECT_EQ(flags != 0, scene.findImageMap("wood") != nullptr) << flags;
        EXPECT_EQ(flags != 0, scene.findImageFile("wood-file") != nullptr) << flags;
        EXPECT_EQ(nullptr, scene.findMaterial("Unused"));
        EXPECT_EQ(nullptr, scene.findImageMap("loose"));
        EXPECT_EQ(nullptr, scene.findImageFile("loose-file"));
    }
}
