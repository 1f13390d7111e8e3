// Polygon objects: the block they write and read, the primitive settings,
// when the primitive is regenerated, and the material slots.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects/object_p.h"
#include "scene/scene_x.h"
#include "tests/objects/object_fixtures.h"

using namespace objects_fixtures;

namespace {

// Builds polygon objects in a scene, drives them through setters or keyword text, and compares
// what comes out. The reading and writing tests pass text from writeBlock to readInto on a second
// scene, so a value can only arrive there through the block. The mesh test asks for modes 0
// (preview) and 1 (render) and counts generated rows to tell a rebuild from a reused mesh. The
// rest cover material slots, face switches, copying and normal smoothing, where stale state is
// tracked by the dirty flags kRebuildPrimitive and kRefreshDerived.
const char* const kNewObjectBlock =
    "begin ObjectP\n"
    "name \"object1\"\n"
    "enabled 1\n"
    "translate 0.000000 0.000000 0.000000\n"
    "rotate 0.000000 0.000000 0.000000\n"
    "scale 1.000000 1.000000 1.000000\n"
    "origin 0.000000 0.000000 0.000000\n"
    "parent \"root\"\n"
    "hardShadingAngle -1.000000\n"
    "mapAutoFit 1\n"
    "mapType \"MAP_TYPE_UV\"\n"
    "mapScale 1.000000 1.000000 1.000000\n"
    "mapPosition 0.000000 0.000000 0.000000\n"
    "mapRotation 0.000000 0.000000 0.000000\n"
    "mapRepeatX 0\n"
    "mapRepeatY 0\n"
    "mapMirrorX 0\n"
    "mapMirrorY 0\n"
    "mapProportional 1\n"
    "filename \"\"\n"
    "fileType \"Unknown\"\n"
    "origName \"object1\"\n"
    "selected 0\n"
    "primitiveType CUSTOM\n"
    "primVal1 200.000000\n"
    "primVal2 0.000000\n"
    "primVal3 0.000000\n"
    "faceOn1 1\n"
    "faceOn2 1\n"
    "faceOn3 1\n"
    "faceOn4 1\n"
    "faceOn5 1\n"
    "faceOn6 1\n"
    "flatPreview 3.000000\n"
    "flatRender 0.500000\n"
    "material 0 \"defaultMtl\"\n"
    "material 1 \"defaultMtl\"\n"
    "material 2 \"defaultMtl\"\n"
    "material 3 \"defaultMtl\"\n"
    "material 4 \"defaultMtl\"\n"
    "material 5 \"defaultMtl\"\n"
    "begin GeometryCmd\n"
    "# 0 vertices  0 texture vertices  0 normals\n"
    "# 0 elements\n"
    "end GeometryCmd\n"
    "end ObjectP\n";

// Gives null both when the scene does not hold exactly one object and when that object is of
// another class, so callers must assert the result before using it.
ObjectP* onlyObject(SceneX& scene)
{
    return scene.objectCount() == 1 ? dynamic_cast<ObjectP*>(scene.object(0)) : nullptr;
}

}  // namespace

TEST(ObjectPWrite, ANewObjectWritesItsDefaultsAndAnEmptyMeshAndReadsBack)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "object1");
    std::string text = writeBlock(*o);
    // The expected text has no indentation or empty lines, so it is compared through plainLines;
    // the raw layout gets its own check on the text's first two lines.
    EXPECT_EQ(kNewObjectBlock, plainLines(text));
    // Indented one blank per stack level, each line followed by an empty one.
    EXPECT_EQ(0u, text.find(" begin ObjectP\n\n  name \"object1\"\n\n"));

    SceneX other;
    ASSERT_EQ(0, readInto(other, text));
    ObjectP* back = onlyObject(other);
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("object1", back->name());
    // The word "Unknown" in the block reads as type 0, the same result parseFileType gives for it
    // in the file type test.
    EXPECT_EQ(0, back->fileType());
    EXPECT_EQ(ObjectP::kCustom, back->primitiveType());
    EXPECT_EQ(0, back->storedMesh().polygonCount());
    EXPECT_EQ(-1.0, back->hardShadingAngle());
    // The end line asks for a rebuild and a refresh.
    EXPECT_EQ(ObjectP::kRebuildPrimitive | ObjectP::kRefreshDerived, back->dirtyFlags());
}

TEST(ObjectPWrite, AngleAndMapLines)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "o");
    o->setHardShadingAngle(40.0, 0);
    // No map type name goes with 7, and the writer then drops the whole mapType line instead of
    // writing a placeholder; the lines after it are still written.
    o->mapType = 7;
    o->mapMirrorY = 1;
    std::string text = plainLines(writeBlock(*o));
    EXPECT_NE(std::string::npos, text.find("\nhardShadingAngle 40.000000\n"));
    EXPECT_EQ(std::string::npos, text.find("mapType"));
    EXPECT_NE(std::string::npos, text.find("\nmapScale 1.000000 1.000000 1.000000\nmapPosition"));
    EXPECT_NE(std::string::npos, text.find("\nmapMirrorY 1\nmapProportional 1\n"));
    // A negative angle is written as -1, the value a new object has, so -7.5 itself does not
    // survive a write.
    o->setHardShadingAngle(-7.5, 0);
    EXPECT_NE(std::string::npos, plainLines(writeBlock(*o)).find("\nhardShadingAngle -1.000000\n"));
}

// Every field that the block carries, set away from its default, comes back.
TEST(ObjectPRead, APlaneAndACustomObjectWithEveryFieldSetReadBackEqual)
{
    SceneX scene;
    ObjectP* plane = new ObjectP(&scene, "Sheet");
    plane->setPrimitiveType(ObjectP::kPlane);
    // The numbers set here are exact both in binary and in six decimals (0.125 is written as
    // 0.125000), which is why the values read back can be compared with EXPECT_EQ and no
    // tolerance.
    plane->setPrimVal1(4.5);
    plane->setPrimVal2(2.25);
    plane->setPrimVal3(7.0);
    // Gives 0 1 0 1 0 1. Indices here start at 0 while the block's keywords run from faceOn1 to
    // faceOn6, so a shift by one would swap every switch and show.
    for (int i = 0; i < 6; ++i)
        plane->setFaceOn(i, i % 2);
    plane->setFlatPreview(2.5);
    plane->setFlatRender(0.125);
    plane->setHardShadingAngle(33.5, 0);
    // Backslashes and inner quotes inside a quoted word only come back if writer and reader agree
    // on how to escape them.
    plane->setFileName("C:\\models\\a \"quoted\" file.obj");
    plane->setFileType(ObjectP::kLWO);
    plane->setOrigName("orig \"name\"");
    plane->setSlotMaterial(0, "Brass", 1);
    plane->setSlotMaterial(5, "Glass 2", 1);
    plane->localTransform().setTranslate(Vec3(1, 2, 3));
    plane->localTransform().setRotate(Vec3(10, 20, 30));
    plane->setFlags(true, TransformNode::kDisabled);
    scene.select(plane);

    ObjectP* custom = new ObjectP(&scene, "Imported");
    addSquare(custom->storedMesh(), 0.5, 3);
    custom->storedMesh().addTexCoord(Vec3(0.5, 0.25, 0));
    // All four corners share texture vertex 0, so the polygon has four indices although the mesh
    // has one texture vertex. The temporary list lives until the end of this statement, so the
    // pointer is good for this call only.
    custom->storedMesh().setPolygonTexCoordIndices(0, 4, std::initializer_list<int32_t>{0, 0, 0, 0}.begin());
    custom->setFileType(ObjectP::k3DS);
    custom->setSlotMaterial(3, "Chrome", 1);

    // Two blocks back to back in one text: the reader must go on after the first end line, hence
    // the count of two below.
    std::string text = writeBlock(*plane) + writeBlock(*custom);
    SceneX other;
    ASSERT_EQ(0, readInto(other, text));
    ASSERT_EQ(2, other.objectCount());
    ObjectP* p = dynamic_cast<ObjectP*>(other.findObject("Sheet"));
    ObjectP* c = dynamic_cast<ObjectP*>(other.findObject("Imported"));
    ASSERT_TRUE(p && c);
    EXPECT_EQ(ObjectP::kPlane, p->primitiveType());
    EXPECT_EQ(4.5, p->primVal1());
    EXPECT_EQ(2.25, p->primVal2());
    EXPECT_EQ(7.0, p->primVal3());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i % 2, p->faceOn(i)) << i;
    EXPECT_EQ(2.5, p->flatPreview());
    EXPECT_EQ(0.125, p->flatRender());
    EXPECT_EQ(33.5, p->hardShadingAngle());
    EXPECT_STREQ("C:\\models\\a \"quoted\" file.obj", p->fileName());
    EXPECT_EQ(ObjectP::kLWO, p->fileType());
    EXPECT_STREQ("orig \"name\"", p->origName());
    EXPECT_STREQ("Brass", p->materialSlot(0, 1)->name());
    EXPECT_STREQ("Glass 2", p->materialSlot(5, 1)->name());
    EXPECT_STREQ("defaultMtl", p->materialSlot(1, 1)->name());
    EXPECT_FALSE(p->isEnabled());
    EXPECT_EQ(Vec3(1, 2, 3), p->localTransform().translate());
    EXPECT_TRUE(p->isSelected());
    EXPECT_EQ(ObjectP::k3DS, c->fileType());
    EXPECT_STREQ("Chrome", c->materialSlot(3, 1)->name());
    ASSERT_EQ(1, c->storedMesh().polygonCount());
    PolygonCopy poly;
    c->storedMesh().polygon(0, poly);
    EXPECT_EQ(3, poly.group);
    EXPECT_EQ(4, poly.texCoordIndices.count);
    // Corner 2 of the square is (1, 1) at the height 0.5 that was passed to addSquare.
    EXPECT_EQ(Vec3(1, 1, 0.5), c->storedMesh().vertex(poly.vertexIndices[2]));
    // A primitive's mesh is not written: it is made again after reading.
    EXPECT_EQ(std::string::npos, writeBlock(*plane).find("GeometryCmd"));
    // Writing both sides again also compares lines that have no check of their own above, such as
    // the rotation.
    EXPECT_EQ(writeBlock(*plane), writeBlock(*p));
    EXPECT_EQ(writeBlock(*custom), writeBlock(*c));
}

TEST(ObjectPRead, MapLinesAreDiscardedAndBadWordsChangeNothing)
{
    SceneX scene;
    // The block stands on one line, since words are separated by any blank and not by line ends.
    // The call still returns 0: a word or slot that is not accepted is skipped without failing the
    // block. In the literal, the escape \x01 ends at the n because n is no hex digit; a name
    // starting with a to f would be swallowed into it.
    ASSERT_EQ(0, readInto(scene, "begin ObjectP name \"a\" mapAutoFit 0 mapType \"MAP_TYPE_CUBIC\" mapScale 2 2 2 "
                                 "mapMirrorY 1 primitiveType plane fileType \"QVO\" material 7 \"Gold\" "
                                 "material 2 \"Bad\x01name\" end ObjectP"));
    ObjectP* o = onlyObject(scene);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(1, o->mapAutoFit);
    EXPECT_EQ(MAP_TYPE_UV, o->mapType);
    EXPECT_EQ(Vec3(1, 1, 1), o->mapScale);
    EXPECT_EQ(0, o->mapMirrorY);
    EXPECT_EQ(ObjectP::kCustom, o->primitiveType());  // lower case is no type
    EXPECT_EQ(0, o->fileType());
    // Looks in the registry because a rejected material line must not leave its name behind
    // either.
    EXPECT_FALSE(scene.nameRegistry().contains("Gold"));  // slot 7 is outside the list
    // The control character in the name is replaced by an underscore and the rest is kept.
    EXPECT_STREQ("Bad_name", o->materialSlot(2, 1)->name());

    // A begin for anything but a geometry block, or an end naming another class, fails.
    SceneX bad;
    EXPECT_EQ(-1, readInto(bad, "begin ObjectP begin Mesh"));
    SceneX bad2;
    EXPECT_EQ(-1, readInto(bad2, "begin ObjectP end ObjectX"));
}

TEST(ObjectPSettings, ConsistencyRuleAndFileTypeNames)
{
    struct Case {
        int32_t type;
        double v2, v3;  // after setting primVal1 to 50 over 1, 2, 3
    };
    // For a sphere both other values follow primVal1, for the cylinder, cone and pyramids only the
    // third does, and for the plane, cube and torus neither. So 50 over 2 and 3 gives 50 and 50, 2
    // and 50, or 2 and 3.
    const Case cases[] = {{ObjectP::kSphere, 50, 50},  {ObjectP::kCylinder, 2, 50}, {ObjectP::kCone, 2, 50},
                          {ObjectP::kPyramid3, 2, 50}, {ObjectP::kPyramid4, 2, 50}, {ObjectP::kPlane, 2, 3},
                          {ObjectP::kCube, 2, 3},      {ObjectP::kTorus, 2, 3}};
    SceneX scene;
    for (const Case& c : cases) {
        ObjectP o(&scene, "o");
        // Set while the object is still of the custom type, so that what changes later can only
        // come from setPrimVal1.
        o.setPrimVal2(2);
        o.setPrimVal3(3);
        o.setPrimitiveType(c.type);  // sets no value itself
        EXPECT_EQ(2.0, o.primVal2());
        o.setPrimVal1(50);
        EXPECT_EQ(c.v2, o.primVal2()) << c.type;
        EXPECT_EQ(c.v3, o.primVal3()) << c.type;
    }
    ObjectP o(&scene, "o");
    const char* const names[] = {"QVO", "FACT", "C4D", "OBJ", "DXF", "LWO", "3DS", "Unknown", "Unknown"};
    for (int32_t t = 0; t < 9; ++t) {
        // The ninth pass stands for -1, so a type above the named range (7) and one below it are
        // both tried.
        o.setFileType(t == 8 ? -1 : t);
        // No size is passed to fileTypeName, so the buffer must fit the longest name: "Unknown"
        // takes seven characters and a terminator, exactly eight.
        char name[8];
        o.fileTypeName(name);
        EXPECT_STREQ(names[t], name);
        o.parseFileType(name);
        // Only types 1 to 6 survive the trip through their name; "QVO" and "Unknown" both give 0.
        EXPECT_EQ(t >= 1 && t <= 6 ? t : 0, o.fileType());
    }
}

TEST(ObjectPMesh, ThePrimitiveIsMadeForTheModeAskedLastAndOnlyWhenStale)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "plane");
    o->setPrimitiveType(ObjectP::kPlane);
    o->setPrimVal2(100);
    o->markDirty(ObjectP::kRebuildPrimitive);
    {
        // Eight steps need nine rows of nine points, hence 9 row calls and 81 vertices. Each Scope
        // starts its count afresh: the next one expects 15, not 24.
        HookCounter::Scope counting(8);  // rows of the preview mesh (flatPreview 3)
        int32_t version = 0;
        ASSERT_NE(nullptr, o->mesh(0, &version));
        EXPECT_EQ(9, HookCounter::rowCalls);
        EXPECT_EQ(81, o->storedMesh().vertexCount());
        EXPECT_EQ(o->geometryVersion(), version);
    }
    {
        HookCounter::Scope counting(14);  // rows of the render mesh (flatRender 0.5)
        // Nothing was changed since the preview mesh; asking for the other mode is enough to
        // rebuild. The second request below finds a render mesh and adds no rows.
        ASSERT_NE(nullptr, o->mesh(1));
        EXPECT_EQ(15, HookCounter::rowCalls);
        ASSERT_NE(nullptr, o->mesh(1));
        EXPECT_EQ(15, HookCounter::rowCalls);
        EXPECT_EQ(15 * 15, o->storedMesh().vertexCount());

        // A new render tessellation alone is no reason to rebuild.
        o->setFlatRender(0.1);
        o->mesh(1);
        EXPECT_EQ(15, HookCounter::rowCalls);
    }
    {
        HookCounter::Scope counting(30);
        o->setFlatPreview(2.0);  // a new preview tessellation is
        // Render mode is asked for, and the rebuild now also picks up the flatRender of 0.1 set
        // earlier: 30 steps instead of 14.
        o->mesh(1);
        EXPECT_EQ(31, HookCounter::rowCalls);
        EXPECT_EQ(31 * 31, o->storedMesh().vertexCount());
    }
    // A custom mesh is never generated.
    ObjectP* custom = new ObjectP(&scene, "custom");
    custom->markDirty(ObjectP::kRebuildPrimitive);
    EXPECT_FALSE(custom->needsRebuild(0));
    EXPECT_FALSE(custom->needsRebuild(1));
}

TEST(ObjectPSlots, SlotsFacesAndSameGeometry)
{
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "o");
    EXPECT_EQ(6, o->materialSlotCount(1));
    EXPECT_EQ(6, o->materialSlotCount(0));
    EXPECT_EQ(nullptr, o->materialSlot(6, 1));
    EXPECT_EQ(nullptr, o->materialSlot(-1, 0));
    o->setSlotMaterial(2, "Back", 0);
    // Slot 6 is one past the last; the call is ignored and its name is not registered.
    o->setSlotMaterial(6, "Nowhere", 0);
    EXPECT_STREQ("Back", o->materialSlot(2, 0)->name());
    EXPECT_STREQ("defaultMtl", o->materialSlot(2, 1)->name());
    EXPECT_FALSE(scene.nameRegistry().contains("Nowhere"));

    addSquare(o->storedMesh(), 0, 9);
    o->storedMesh().polygonRecord(0).backSlot = 4;
    // The face's group comes back as it is, 9, though the object has only six slots, so callers
    // must check the range before using it as a slot.
    EXPECT_EQ(9, o->faceMaterialSlot(0, 1));
    EXPECT_EQ(4, o->faceMaterialSlot(0, 0));
    EXPECT_EQ(-1, o->faceMaterialSlot(1, 1));

    ObjectP* same = new ObjectP(&scene, "same");
    same->setSlotMaterial(2, "Back", 0);
    // The result is true although one object holds a square and the other an empty mesh; with 0
    // the same pair differs. Changing the material in slot 2 then turns the answer for 1 to false
    // as well.
    EXPECT_TRUE(o->sameGeometry(1, same));
    EXPECT_FALSE(o->sameGeometry(0, same));
    same->setSlotMaterial(2, "Front", 0);
    EXPECT_FALSE(o->sameGeometry(1, same));
    // No material called "Back" exists in the scene, so resolving puts the default material in
    // that slot.
    o->resolveMaterials();
    EXPECT_STREQ("defaultMtl", o->materialSlot(2, 0)->name());

    // Marking the object marks the materials its slots name.
    NamedObject* mtl = fixtures::makeMaterial(&scene, "Front");
    scene.clearMarks();
    same->markInUse();
    EXPECT_EQ(1, same->mark);
    EXPECT_EQ(1, mtl->mark);
}

TEST(ObjectPSlots, AllFacesOnByType)
{
    struct Case {
        int32_t type;
        int32_t parts;  // switches that count; the one after them does not
    };
    const Case cases[] = {{ObjectP::kCube, 6}, {ObjectP::kCylinder, 3}, {ObjectP::kCone, 2},
                          {ObjectP::kPyramid3, 4}, {ObjectP::kPyramid4, 5}, {ObjectP::kSphere, 0},
                          {ObjectP::kPlane, 0}};
    SceneX scene;
    for (const Case& c : cases) {
        ObjectP o(&scene, "o");
        o.setPrimitiveType(c.type);
        EXPECT_TRUE(o.allFacesOn());
        // The uncounted switch goes off first, while the counted ones are all on. For a cylinder
        // (3) switch 3 off changes nothing, then switch 2 off makes the answer false. A cube has
        // no switch left over to try.
        if (c.parts < 6) {
            o.setFaceOn(c.parts, 0);
            EXPECT_TRUE(o.allFacesOn()) << c.type;
        }
        if (c.parts > 0) {
            o.setFaceOn(c.parts - 1, 0);
            EXPECT_FALSE(o.allFacesOn()) << c.type;
        } else {
            for (int i = 0; i < 6; ++i)
                o.setFaceOn(i, 0);
            EXPECT_TRUE(o.allFacesOn()) << c.type;
        }
    }
}

TEST(ObjectPCopy, ACopyInTheSameSceneTakesMeshSlotsAndDisplayCache)
{
    SceneX scene;
    ObjectP* source = new ObjectP(&scene, "source");
    source->setPrimitiveType(ObjectP::kCube);
    source->setPrimVal1(3);
    source->setSlotMaterial(1, "Red", 1);
    source->opacity = 0.5;
    source->markDirty(ObjectP::kRebuildPrimitive);
    // Builds the cube now, so that the copy has a generated mesh to take over.
    source->mesh(0);
    source->displayCache(nullptr, nullptr)->vertices.setCount(3);
    source->setDisplayCache(77, 0);

    ObjectP* copy = new ObjectP(&scene, "copy", *source);
    EXPECT_STREQ("copy", copy->name());
    EXPECT_EQ(source->storedMesh().vertexCount(), copy->storedMesh().vertexCount());
    EXPECT_EQ(3.0, copy->primVal1());
    EXPECT_STREQ("Red", copy->materialSlot(1, 1)->name());
    EXPECT_EQ(0.5, copy->opacity);
    EXPECT_EQ(1, copy->geometryVersion());
    int32_t stamp = 0, version = 0;
    EXPECT_EQ(3, copy->displayCache(&stamp, &version)->vertices.count);
    EXPECT_EQ(77, stamp);
    // The stamp is the source's, while the version equals the copy's own geometryVersion of 1.
    EXPECT_EQ(1, version);
    EXPECT_EQ(source->dirtyFlags() | ObjectP::kRefreshDerived, copy->dirtyFlags());
    EXPECT_STREQ("trs", copy->localTransform().order());
}

TEST(ObjectPSettings, ResmoothingRecomputesTheNormalsWithTheNewAngle)
{
    // A roof: two quads meeting at a ridge, their normals 60 degrees apart.
    SceneX scene;
    ObjectP* o = new ObjectP(&scene, "roof");
    PolyMesh& m = o->storedMesh();
    // Half the width is 0.866 and the height 0.5, so each side rises by 30 degrees and the two
    // normals lie 60 degrees apart, between the angles 30 and 80 tried below.
    const double c = 0.5, s = 0.8660254037844386;
    for (const Vec3& v : {Vec3(-s, 0, -1), Vec3(0, c, -1), Vec3(0, c, 1), Vec3(-s, 0, 1), Vec3(s, 0, -1), Vec3(s, 0, 1)})
        m.addVertex(v);
    // The quads share vertices 1 and 2 and run along that edge in opposite directions, which keeps
    // both normals pointing up and out.
    addFace(m, 0, {0, 3, 2, 1});
    addFace(m, 0, {1, 2, 5, 4});
    o->setHardShadingAngle(30.0, 1);
    EXPECT_EQ(8, m.normalCount());  // a crease: the ridge has a normal per face
    o->setHardShadingAngle(80.0, 1);
    EXPECT_EQ(6, m.normalCount());  // smooth across the ridge
    EXPECT_EQ(80.0, o->hardShadingAngle());
    // Starts at -1 so that the 0 expected below must have been written by displayCache.
    int32_t stamp = -1;
    o->displayCache(&stamp, nullptr);
    EXPECT_EQ(0, stamp);
    EXPECT_EQ(0, o->dirtyFlags() & ObjectP::kRefreshDerived);
}
