// LightWave: both generations as read, layers and tags, texture maps, the
// writer's bytes, four-byte indices and a round trip.

#include <gtest/gtest.h>

#include "formats/lwo/lwo_file.h"
#include "formats/model/model_file.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

// The size counts the data alone and no padding is added, so callers have to pass an even number
// of bytes to keep the next chunk on an even offset.
std::string chunk(const std::string& id, const std::string& data)
{
    return id + Bytes().u32be(uint32_t(data.size())).s + data;
}

// Ends the text with a zero and pads it to an even length: "Red" takes 4 bytes, while "Gold" takes
// 5 and becomes 6.
std::string s0(const std::string& s)
{
    std::string out = s + std::string(1, '\0');
    if (out.size() % 2)
        out += '\0';
    return out;
}

// The type is part of the stored size, which is thus four more than the body.
std::string form(const std::string& type, const std::string& body)
{
    return chunk("FORM", type + body);
}

// Three points of a triangle, as the file stores them.
std::string points(float z = 0.0f)
{
    // Nine big-endian floats, 36 bytes: (0, 0), (1, 0) and (0, 1) at the given z.
    Bytes b;
    b.f32be(0).f32be(0).f32be(z).f32be(1).f32be(0).f32be(z).f32be(0).f32be(1).f32be(z);
    return chunk("PNTS", b.s);
}

// One polygon that fits points(): a corner count, then corner indices that start at 0, two bytes
// each.
std::string triangle2()
{
    return chunk("POLS", "FACE" + Bytes().u16be(3).u16be(0).u16be(1).u16be(2).s);
}

// Writes the bytes to a file and reads it into a scene of its own. read() can be called again on
// the same Import: the scene stays, and the list collects what both files bring, which lets a test
// take a name between two readings.
struct Import {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    int result = 0;
    explicit Import(const std::string& bytes, const char* name = "in.lwo")
    {
        read(bytes, name);
    }
    void read(const std::string& bytes, const char* name = "in.lwo")
    {
        std::string path = writeFile(name, bytes);
        float angle = 40.0f;
        result = read_lwo(path.c_str(), scene.rootNode(), objects, &angle);
    }
    ObjectP* object(int i) { return static_cast<ObjectP*>(objects[i]); }
};

}  // namespace

TEST(LwoRead, GenerationsLayersTagsAndMaps)
{
    // LWOB: every PNTS starts a record; the surface number picks the tag.
    std::string lwobPolygons = chunk("POLS", Bytes().u16be(3).u16be(0).u16be(1).u16be(2).u16be(1).s);
    std::string surface = chunk("SURF", s0("Red") + "COLR" + Bytes().u16be(4).u8(255).u8(0).u8(0).u8(0).s +
                                            "DIFF" + Bytes().u16be(2).u16be(128).s);
    // The surface chunk comes after both polygon lists, so the polygons name a surface before it
    // is described. The last number of a polygon is 1 and there is one name in SRFS, so these
    // numbers count from 1.
    Import lwob(form("LWOB", chunk("SRFS", s0("Red")) + points() + lwobPolygons + points(5) + lwobPolygons + surface));
    ASSERT_EQ(lwob.result, 0);
    EXPECT_EQ(namesOf(lwob.objects), (std::vector<std::string>{"LWO group", "LWO group.1"}));
    auto* red = dynamic_cast<MaterialX*>(lwob.scene.findMaterial("Red"));
    ASSERT_NE(red, nullptr);
    // The colour's red of 255 gives 1.0, and a DIFF of 128 out of 256 halves it.
    EXPECT_FLOAT_EQ(red->diffuse().r, 0.5f);
    EXPECT_STREQ(lwob.object(1)->materialSlot(0, 1)->name(), "Red");

    // LWO2: a layer whose name is taken gets the "." rule; any tag type sets
    // groups; a texture map before the polygons gives them coordinates, and
    // entries past the vertices are ignored.
    Import lwo2(form("LWO2", chunk("TAGS", s0("A") + s0("B"))));
    // The first reading holds nothing but tags and makes no object. Its scene then gets a Part2,
    // so that the name is taken when the layer of the same name is read.
    new ObjectP(&lwo2.scene, "Part2");
    std::string layer = chunk("LAYR", Bytes().u16be(0).u16be(0).zero(12).s + s0("Part2") + Bytes().u16be(0xFFFF).s);
    // An entry is a vertex index and two floats. Vertex 1 gets (0.5, 0.25); index 400 is past the
    // three points.
    std::string uv = chunk("VMAP", "TXUV" + Bytes().u16be(2).s + s0("uv") +
                                       Bytes().u16be(1).f32be(0.5f).f32be(0.25f).u16be(400).f32be(9).f32be(9).s);
    std::string polygons = chunk("POLS", "FACE" + Bytes().u16be(3).u16be(0).u16be(1).u16be(2).u16be(3).u16be(0).u16be(2).u16be(1).s);
    // Pairs of polygon and tag. Polygon 1 gets tag 1, "B"; there is no polygon 7. Polygon 0 has no
    // pair and falls to tag 0, "A", so this one layer becomes two objects.
    std::string tags = chunk("PTAG", "PART" + Bytes().u16be(1).u16be(1).u16be(7).u16be(0).s);
    lwo2.read(form("LWO2", chunk("TAGS", s0("A") + s0("B")) + layer + points() + uv + polygons + tags), "in2.lwo");
    ASSERT_EQ(namesOf(lwo2.objects), (std::vector<std::string>{"Part2.1", "Part2.2"}));
    EXPECT_STREQ(lwo2.object(0)->materialSlot(0, 1)->name(), "A");
    EXPECT_STREQ(lwo2.object(1)->materialSlot(0, 1)->name(), "B");
    PolyMesh& b = *lwo2.object(1)->mesh(1);
    ASSERT_EQ(b.texCoordCount(), 3);
    // Summing x makes the check independent of the order in which the corners come back.
    double us = 0.0;
    for (int i = 0; i < 3; ++i)
        us += b.texCoord(i).x;
    EXPECT_DOUBLE_EQ(us, 0.5);  // (0, 0), (0.5, 0.25), padding (0, 0)

    // Points before any layer form a group of their own; a file without
    // tags builds nothing.
    Import early(form("LWO2", chunk("TAGS", s0("A")) + points() + triangle2()));
    EXPECT_EQ(namesOf(early.objects), (std::vector<std::string>{"LWO group"}));
    Import untagged(form("LWO2", points() + triangle2()));
    EXPECT_EQ(untagged.objects.count, 0);
    // The same chunks as in the file above, but inside a FORM of another type, build nothing.
    Import other(form("ILBM", chunk("TAGS", s0("A")) + points() + triangle2()));
    EXPECT_EQ(other.objects.count, 0);
}

TEST(LwoWrite, GoldenBytesAndWideIndices)
{
    SceneX scene;
    MaterialX* gold = addMaterial(scene, "Gold", 1.0f, 0.5f, 0.25f);
    gold->setSpecular(40.0, 0.75);
    auto* tri = new ExtrudedStandIn(&scene, "Tri");
    PolyMesh& m = tri->storedMesh();
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    m.addVertex(Vec3(0, 1, 2));
    addFace(m, 0, {0, 1, 2});
    tri->setSlotMaterial(0, "Gold", 1);
    std::string path = outputPath("golden.lwo");
    ASSERT_EQ(write_lwo(path.c_str(), listOf({tri}), 30.0f, 1, 1), 0);

    Bytes layr;
    // The writer turns the sign of z, so a z of 0 is stored as -0.0. It equals 0 as a number but
    // has other bytes, and this test compares bytes.
    layr.u16be(0).u16be(0).f32be(0).f32be(0).f32be(-0.0f).text(s0("Tri-Section 1")).u16be(0xFFFF);
    Bytes pnts;
    pnts.f32be(0).f32be(0).f32be(-0.0f).f32be(1).f32be(0).f32be(-0.0f).f32be(0).f32be(1).f32be(-2);
    Bytes bbox;
    // The bounds are taken from the stored points: z runs from -2 up to -0.0, not from 0 to 2.
    bbox.f32be(0).f32be(0).f32be(-2).f32be(1).f32be(1).f32be(-0.0f);
    // Turning the sign of z mirrors the mesh and would flip its faces; the corners 0, 1, 2 are
    // written as 2, 1, 0.
    std::string pols = "FACE" + Bytes().u16be(3).u16be(2).u16be(1).u16be(0).s;
    std::string ptag = "SURF" + Bytes().u16be(0).u16be(0).s;
    // Each corner gets a coordinate of its own, zero when the mesh has none.
    std::string vmap = "TXUV" + Bytes().u16be(2).s + s0("Tri-Section 1.UVs") +
                       Bytes().u16be(0).zero(8).u16be(1).zero(8).u16be(2).zero(8).s;
    Bytes surf;
    // Inside a surface the parts have sizes of two bytes, while a chunk has four. COLR counts 14:
    // three floats and a closing two-byte number. SMAN counts 4, as it has no such number.
    surf.text(s0("Gold")).u16be(0);
    surf.text("COLR").u16be(14).f32be(1).f32be(0.5f).f32be(0.25f).u16be(0);
    surf.text("DIFF").u16be(6).f32be(1).u16be(0);
    surf.text("TRAN").u16be(6).f32be(0).u16be(0);
    surf.text("REFL").u16be(6).f32be(float(gold->reflectivity())).u16be(0);
    surf.text("SPEC").u16be(6).f32be(0.75f).u16be(0);
    // Worked out in double and narrowed once, because a float rounded another way would differ in
    // its last bit and fail the comparison of bytes.
    surf.text("GLOS").u16be(6).f32be(float(40.0 * 0.005)).u16be(0);
    // The 30 degrees passed to write_lwo, in radians and times four: about 2.094.
    surf.text("SMAN").u16be(4).f32be(float(30.0 * 0.017453292 * 4.0));
    std::string expected = form("LWO2", chunk("TAGS", s0("Gold")) + chunk("LAYR", layr.s) + chunk("PNTS", pnts.s) +
                                            chunk("BBOX", bbox.s) + chunk("POLS", pols) + chunk("PTAG", ptag) +
                                            chunk("VMAP", vmap) + chunk("SURF", surf.s));
    // The whole file is compared, so a change in the order of the chunks fails here as much as a
    // wrong value.
    EXPECT_EQ(readFile(path), expected);

    // 70000 vertices: indices from 65280 on take four bytes.
    auto* big = new ObjectP(&scene, "Big");
    for (int32_t i = 0; i < 70000; ++i)
        big->storedMesh().addVertex(Vec3(i, i % 3, 0));
    // 65280 is a multiple of 3, so the change of width falls between two triangles: (65277, 65278,
    // 65279) is the last with short indices, and (65280, 65281, 65282) the first with long ones.
    for (int32_t i = 0; i + 2 < 70000; i += 3)
        addFace(big->storedMesh(), -1, {i, i + 1, i + 2});
    ASSERT_EQ(write_lwo(path.c_str(), listOf({big}), 30.0f, 1, 1), 0);
    std::string bytes = readFile(path);
    std::string narrow = Bytes().u16be(3).u16be(65279).u16be(65278).u16be(65277).s;
    // 65280 is 0xFF00. A long index has 0xFF as its top byte, which a reader can tell from a short
    // one, since those stop at 0xFEFF. 65282 becomes 0xFF00FF02.
    std::string wide = Bytes().u16be(3).u32be(0xFF00FF02u).u32be(0xFF00FF01u).u32be(0xFF00FF00u).s;
    size_t at = bytes.find(narrow);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + narrow.size(), wide.size()), wide);
}

TEST(LwoWrite, RoundTrip)
{
    SceneX scene;
    MaterialX* blue = addMaterial(scene, "Blue", 0, 0, 1);
    blue->setSpecular(100.0, 0.5);
    auto* box = new ExtrudedStandIn(&scene, "Box");
    addCube(box->storedMesh(), 0, Vec3(1, 2, 3));
    // One polygon goes to group 2, leaving five in group 0; the empty group 1 makes no object.
    // Both used slots have the same material.
    box->storedMesh().polygonRecord(0).group = 2;
    box->setSlotMaterial(0, "Blue", 1);
    box->setSlotMaterial(2, "Blue", 1);
    std::string path = outputPath("trip.lwo");
    ASSERT_EQ(write_lwo(path.c_str(), listOf({box}), 10.0f, 1, 1), 0);
    Import back(readFile(path));
    ASSERT_EQ(namesOf(back.objects), (std::vector<std::string>{"Box-Section 1", "Box-Section 3"}));
    EXPECT_STREQ(back.object(0)->materialSlot(0, 1)->name(), "Blue");
    auto* again = dynamic_cast<MaterialX*>(back.scene.findMaterial("Blue"));
    ASSERT_NE(again, nullptr);
    double level, shine;
    again->specular(&level, &shine);
    // The level does not come back as it was: 100 is read as 2 + 0.99 x 100 = 101.
    EXPECT_NEAR(level, 2.0 + 0.99 * 100.0, 1e-4);
    EXPECT_NEAR(shine, 0.5, 1e-6);
    Box3 b = back.object(0)->worldBoundsOfMode(1);
    // The cube starts at (1, 2, 3) with edge 1. Its largest z is 4 again, so the reader undoes the
    // writer's change of sign.
    EXPECT_FLOAT_EQ(float(b.x.min), 1.0f);
    EXPECT_FLOAT_EQ(float(b.z.max), 4.0f);
    // Corners come back reversed: the face at z = 4 turns the other way.
    PolyMesh& mesh = *back.object(0)->mesh(1);
    EXPECT_EQ(mesh.polygonCount(), 5);
    // Polygon 1 is the face at z = 4. Multiplying by its old normal makes the count below
    // independent of which way it looked: the four sides give 0, and the turned face gives -1.
    double before = box->storedMesh().polygonNormal(1).z;
    int32_t turned = 0;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i)
        if (mesh.polygonNormal(i).z * before < -0.5)
            ++turned;
    EXPECT_EQ(turned, 1);
}

TEST(LwoWrite, EachObjectsOwnMaterialBecomesItsSurface)
{
    // Meshes as a 3DS import leaves them: all polygons in group 0, the
    // object's material in slot 0. A mesh whose polygons carry no group
    // shows the default material, not the first of the file's tags.
    SceneX scene;
    addMaterial(scene, "defaultMtl", 0.8f, 0.8f, 0.8f);
    struct Part {
        const char* object;
        const char* material;
        float r, g, b;
    } parts[] = {{"Box", "Red_3", 1, 0, 0}, {"Cylinder", "Blue_2", 0, 0, 1}, {"Cone", "Green_1", 0, 1, 0}};
    GrowArray<NamedObject*> list;
    for (const Part& p : parts) {
        addMaterial(scene, p.material, p.r, p.g, p.b);
        auto* o = new ObjectP(&scene, p.object);
        // list.count is read before the object is appended, so the cubes stand at x = 0, 3 and 6,
        // clear of each other.
        addCube(o->storedMesh(), 0, Vec3(list.count * 3, 0, 0));
        o->setSlotMaterial(0, p.material, 1);
        o->updateMesh(1);
        list.append(o);
    }
    auto* plain = new ObjectP(&scene, "Plain");
    addCube(plain->storedMesh(), -1, Vec3(10, 0, 0));
    plain->updateMesh(1);
    list.append(plain);

    std::string path = outputPath("own.lwo");
    ASSERT_EQ(write_lwo(path.c_str(), list, 40.0f, 1, 1), 0);
    Import back(readFile(path));
    ASSERT_EQ(back.objects.count, 4);
    // The fourth entry is for Plain, whose polygons are in group -1.
    const char* expected[] = {"Red_3", "Blue_2", "Green_1", "defaultMtl"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(back.object(i)->materialSlot(0, 1)->name(), expected[i]) << i;
        // Gives the material itself, not its name, so the colour can be checked too.
        MaterialX* m = back.object(i)->slotMaterialName(0, 1);
        ASSERT_NE(m, nullptr);
        // parts has three entries, so Plain is left out. Red and blue are enough to tell them
        // apart: (1, 0), (0, 1) and (0, 0).
        if (i < 3) {
            EXPECT_FLOAT_EQ(m->diffuse().r, parts[i].r) << i;
            EXPECT_FLOAT_EQ(m->diffuse().b, parts[i].b) << i;
        }
    }
}

TEST(LwoRead, AFileEndingEarlyKeepsWhatItHolds)
{
    // Two layers of one triangle each; the file stops inside the second
    // layer's polygons.
    std::string layer = chunk("LAYR", Bytes().u16be(0).u16be(0).zero(12).s + s0("A"));
    std::string second = chunk("LAYR", Bytes().u16be(1).u16be(0).zero(12).s + s0("B"));
    std::string tags = chunk("TAGS", s0("Mat"));
    std::string whole = form("LWO2", tags + layer + points() + triangle2() + second + points(1) + triangle2());
    Import all(whole);
    EXPECT_EQ(namesOf(all.objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(importNote(), "");
    // The last chunk has 12 bytes of data and loses 5. What is left is FACE, the corner count and
    // half of the first index, so layer B has points but no polygon and makes no object. Layer A
    // is complete and is kept.
    Import cut(whole.substr(0, whole.size() - 5));
    EXPECT_EQ(namesOf(cut.objects), (std::vector<std::string>{"A"}));
    EXPECT_EQ(importNote(), "The file ends early; 1 objects were read.");
}
