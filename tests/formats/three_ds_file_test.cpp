// 3DS: material groups, texture wrapping, unique names, the writer's bytes,
// its name cutting, its size warning and a round trip.

#include <gtest/gtest.h>

#include <cmath>

#include "formats/3ds/three_ds_file.h"
#include "objects/profile_m.h"
#include "formats/model/model_file.h"
#include "platform/win/win_script.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

// A chunk is a 16-bit id, a 32-bit length and the content, low byte first. The length includes the
// 6 header bytes, so "ignored" with its 7 bytes is stored as 13. Nested calls build the inner
// chunks first, which gives every parent the right size.
std::string chunk(uint32_t id, const std::string& content)
{
    return Bytes().u16le(id).u32le(uint32_t(6 + content.size())).text(content).s;
}

// The zero byte has to be part of the string's length. Adding the literal "\0" would append
// nothing, because it is taken as an empty C string.
std::string cstr(const std::string& s)
{
    return s + std::string(1, '\0');
}

// Mixes the two ways of storing a percentage, a float fraction in 0x0031 and a whole number in
// 0x0030, so the reader is tried on both. No chunk for the specular colour is included.
std::string material(const std::string& name, int r, int g, int b)
{
    return chunk(0xAFFF, chunk(0xA000, cstr(name)) +
                             chunk(0xA020, chunk(0x0011, Bytes().u8(r).u8(g).u8(b).s)) +
                             chunk(0xA040, chunk(0x0031, Bytes().f32le(0.25f).s)) +
                             chunk(0xA050, chunk(0x0030, Bytes().u16le(40).s)));
}

// Four points of a square in the file's axes (z up), two faces.
std::string squareMesh(bool texturesFirst, const std::string& faceChildren)
{
    Bytes points;
    points.u16le(4);
    // The fourth point is the only one with a height, so the second face is not flat in the file's
    // z.
    float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 3}};
    for (auto& v : p)
        points.f32le(v[0]).f32le(v[1]).f32le(v[2]);
    Bytes uv;
    // Pairs for points 0 to 3: above and below the 0 to 1 range, on whole numbers, and one far too
    // large to be a real coordinate.
    uv.u16le(4).f32le(1.5f).f32le(-0.25f).f32le(1.0f).f32le(0.0f).f32le(2.0f).f32le(-1.0f).f32le(1e11f).f32le(0.5f);
    Bytes faces;
    // Two faces, (0, 1, 2) and (0, 2, 3), each followed by a flag word, so one face takes 8 bytes.
    // The tests that cut a file short count on that size.
    faces.u16le(2).u16le(0).u16le(1).u16le(2).u16le(0).u16le(0).u16le(2).u16le(3).u16le(0);
    std::string t = chunk(0x4140, uv.s);
    std::string f = chunk(0x4120, faces.s + faceChildren);
    // Order matters to the reader: coordinates that come after the face list are not attached to
    // the faces, and texturesFirst lets a test choose either case.
    return chunk(0x4100, chunk(0x4110, points.s) + (texturesFirst ? t + f : f + t));
}

// Writes the bytes to a file and reads it in the constructor, keeping the scene alive next to the
// objects read into it. The result is stored and not checked here, because some tests feed it
// files that hold no objects.
struct Import {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    int result;
    Import(const std::string& bytes, const char* name = "in.3ds")
    {
        std::string path = writeFile(name, bytes);
        float angle = 40.0f;
        result = read_3ds(path.c_str(), scene.rootNode(), objects, &angle);
    }
    // Unchecked cast: i must be below objects.count, so tests assert the names or the count before
    // they call it.
    ObjectP* object(int i) { return static_cast<ObjectP*>(objects[i]); }
};

}  // namespace

TEST(ThreeDSRead, MaterialGroupsTexturesAndUniqueNames)
{
    // The group claims two faces, 1 and 9, but the mesh has only faces 0 and 1. The bad index must
    // be passed over without failing the read.
    std::string groups = chunk(0x4130, cstr("Blue") + Bytes().u16le(2).u16le(1).u16le(9).s);
    // Face 0 is in no group and is expected to take Red, the first material in the file. The
    // 0xB000 chunk stands beside the model data and must be skipped by its length.
    std::string file = chunk(0x4D4D, chunk(0x3D3D, material("Red", 255, 0, 0) + material("Blue", 0, 0, 255) +
                                                       chunk(0x4000, cstr("Box") + squareMesh(true, groups))) +
                                         chunk(0xB000, "ignored"));
    Import in(file);
    ASSERT_EQ(in.result, 0);
    // One mesh with two materials becomes two objects, and the second gets a number to keep its
    // name unique.
    EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"Box", "Box.1"}));
    EXPECT_STREQ(in.object(0)->materialSlot(0, 1)->name(), "Red");
    EXPECT_STREQ(in.object(1)->materialSlot(0, 1)->name(), "Blue");
    auto* blue = dynamic_cast<MaterialX*>(in.scene.findMaterial("Blue"));
    ASSERT_NE(blue, nullptr);
    EXPECT_FLOAT_EQ(blue->diffuse().b, 1.0f);
    // The whole number 40 is read as a percentage and becomes 0.4, while the shininess below is
    // already a fraction and stays 0.25.
    EXPECT_DOUBLE_EQ(blue->transparency(), 0.4);
    double level, shine;
    blue->specular(&level, &shine);
    EXPECT_DOUBLE_EQ(level, 50.0);
    EXPECT_DOUBLE_EQ(shine, 0.25);

    // The file's (x, y, z) is the engine's (x, z, -y); wrapped coordinates.
    PolyMesh& red = *in.object(0)->mesh(1);
    // Only the three corners of face 0 belong to this object, so the fourth coordinate of the file
    // is not copied into it.
    ASSERT_EQ(red.texCoordCount(), 3);
    Box3 bounds = in.object(0)->worldBoundsOfMode(1);
    // Point 2 is (1, 2, 0) in the file and lands at (1, 0, -2), which gives the lowest z.
    EXPECT_DOUBLE_EQ(bounds.z.min, -2.0);
    // Wrapping keeps the fractional part: 1.5 gives 0.5 and -0.25 gives 0.75. Whole numbers go to
    // one end of the range: 2 becomes 1, so a full tile does not collapse to 0, and -1 becomes 0.
    const double u[3][2] = {{0.5, 0.75}, {1.0, 0.0}, {1.0, 0.0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(red.texCoord(i).x, u[i][0]) << i;
        EXPECT_DOUBLE_EQ(red.texCoord(i).y, u[i][1]) << i;
    }
    PolyMesh& second = *in.object(1)->mesh(1);
    EXPECT_DOUBLE_EQ(second.texCoord(2).x, 0.0);  // 1e11 reads as 0
}

TEST(ThreeDSRead, OtherFilesLateTexturesAndTakenNames)
{
    // An unknown outermost chunk counts as a file with nothing in it: the result is still 0, and
    // the object inside is not looked for.
    Import other(chunk(0x1234, chunk(0x4000, cstr("Box") + squareMesh(true, ""))));
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(other.objects.count, 0);

    // The model chunk is accepted as the outermost one too. The empty object name is replaced by a
    // numbered one, and with the textures placed last the face has no texture indices.
    Import late(chunk(0x3D3D, chunk(0x4000, cstr("") + squareMesh(false, ""))));
    ASSERT_EQ(late.objects.count, 1);
    EXPECT_STREQ(late.objects[0]->name(), "Object 1");
    PolygonCopy p;
    late.object(0)->mesh(1)->polygon(0, p);
    EXPECT_EQ(p.texCoordIndices.count, 0);

    SceneX scene;
    addMaterial(scene, "Brass2", 1, 1, 1);
    // Here the material sits directly in the main chunk. Its name is already taken in the scene,
    // so the imported one gets a suffix and the existing material stays as it was.
    std::string path = writeFile("brass.3ds", chunk(0x4D4D, material("Brass2", 9, 9, 9)));
    GrowArray<NamedObject*> objects;
    float angle = 40.0f;
    EXPECT_EQ(read_3ds(path.c_str(), scene.rootNode(), objects, &angle), 0);
    EXPECT_NE(scene.findMaterial("Brass2.1"), nullptr);
    EXPECT_EQ(read_3ds(outputPath("missing.3ds").c_str(), scene.rootNode(), objects, &angle), -1);

    // A chunk longer than its parent ends the parent; a truncated file reads
    // as far as it goes.
    std::string whole = chunk(0x4D4D, chunk(0x4000, cstr("Cut") + squareMesh(true, "")));
    // Eight bytes are one face, and with the textures first the face list ends the file. All the
    // chunk lengths still state the full size, so the reader has to stop at the real end of the
    // data.
    Import cut(whole.substr(0, whole.size() - 8));  // the second face is cut
    EXPECT_EQ(cut.objects.count, 1);
}

TEST(ThreeDSWrite, GoldenBytesForOneTriangle)
{
    SceneX scene;
    MaterialX* goldMaterial = addMaterial(scene, "Gold", 1.0f, 0.5f, 0.0f);
    // Values chosen to show up as whole percentages in the file: 0.25 is written as 25 and the
    // shine of 0.3 as 30.
    goldMaterial->setTransparency(0.25);
    goldMaterial->setSpecular(50.0, 0.3);
    auto* o = new ObjectP(&scene, "LongObjectName");
    PolyMesh& m = o->storedMesh();
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    m.addVertex(Vec3(0, 2, 3));
    addFace(m, 1, {0, 1, 2});
    o->setSlotMaterial(1, "Gold", 1);
    // Fills the remaining slots with the same material, so the file is expected to contain a
    // single material entry.
    for (int s : {0, 2, 3, 4, 5})
        o->setSlotMaterial(s, "Gold", 1);
    std::string path = outputPath("golden.3ds");
    ASSERT_EQ(write_3ds(path.c_str(), listOf({o}), 40.0f, 1, 1), 0);

    // Colours are cut down to bytes and not rounded: 0.5 times 255 is 127.5 and is stored as 127.
    std::string gold = chunk(0xAFFF, chunk(0xA000, cstr("Gold")) +
                                         chunk(0xA020, chunk(0x0011, Bytes().u8(255).u8(127).u8(0).s)) +
                                         chunk(0xA030, chunk(0x0011, Bytes().u8(255).u8(255).u8(255).s)) +
                                         chunk(0xA040, chunk(0x0030, Bytes().u16le(30).s)) +
                                         chunk(0xA050, chunk(0x0030, Bytes().u16le(25).s)));
    Bytes points;
    // The writer turns (x, y, z) into (x, -z, y), so (0, 2, 3) becomes (0, -3, 2). Negating a z of
    // 0 gives -0.0, whose sign bit is set; the comparison is by bytes, so the expected value needs
    // it too.
    points.u16le(3).f32le(0).f32le(-0.0f).f32le(0).f32le(1).f32le(-0.0f).f32le(0).f32le(0).f32le(-3).f32le(2);
    Bytes faces;
    faces.u16le(1).u16le(0).u16le(1).u16le(2).u16le(0xFFFF);
    // The material group lists face 0, and the smoothing chunk after it holds one 32-bit value per
    // face.
    std::string groups = chunk(0x4130, cstr("Gold") + Bytes().u16le(1).u16le(0).s) + chunk(0x4150, Bytes().u32le(1).s);
    Bytes matrix;
    // Nine values of an identity matrix, then a zero origin: the points are already written as
    // world positions.
    for (float f : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})
        matrix.f32le(f);
    // The object name of 14 characters is cut to its first 8.
    std::string object = chunk(0x4000, cstr("LongObje") + chunk(0x4100, chunk(0x4110, points.s) +
                                                                           chunk(0x4120, faces.s + groups) +
                                                                           chunk(0x4160, matrix.s)));
    // Compares the complete file, so an added chunk, a changed order or a different length
    // anywhere fails the test.
    EXPECT_EQ(readFile(path), chunk(0x4D4D, chunk(0x3D3D, gold + object)));
}

TEST(ThreeDSWrite, FrameNamesSizeWarningAndRoundTrip)
{
    SceneX scene;
    auto* framed = new ObjectP(&scene, "LongObjectName");
    addCube(framed->storedMesh());
    // The hook makes the writer treat every object as animated, which gives one copy per frame up
    // to the limit. It must be cleared again below, or the round trip at the end would be written
    // frame by frame as well.
    setFramedObjectTest([](ObjectBase*) { return true; });
    ProfileM::setFrameLimit(30);
    std::string path = outputPath("frames.3ds");
    ASSERT_EQ(write_3ds(path.c_str(), listOf({framed}), 40.0f, 1, 1), 0);
    setFramedObjectTest(nullptr);
    std::string bytes = readFile(path);
    // The name is cut to 7 characters before the frame number is added. The terminating zero in
    // the search text matters: without it "LongObj.1" would also match "LongObj.10".
    EXPECT_NE(bytes.find(cstr("LongObj.1")), std::string::npos);
    EXPECT_NE(bytes.find(cstr("LongObj.30")), std::string::npos);
    EXPECT_EQ(bytes.find(cstr("LongObj.31")), std::string::npos);

    // Too many vertices, or too many triangles once quads are split: a
    // warning and no file.
    struct Case {
        // The first case passes the vertex limit with a single triangle. The second has few enough
        // vertices, but 40000 quads split in two plus that triangle make 80001 triangles.
        int32_t vertices, quads;
    } cases[] = {{65535, 0}, {40004, 40000}};
    for (const Case& c : cases) {
        auto* big = new ObjectP(&scene, "Big");
        PolyMesh& m = big->storedMesh();
        for (int32_t i = 0; i < c.vertices; ++i)
            m.addVertex(Vec3(i, 0, i % 2));
        addFace(m, 0, {0, 1, 2});
        // The last quad uses vertex 39999 + 3 = 40002, which is why that case needs a little over
        // 40000 vertices.
        for (int32_t i = 0; i < c.quads; ++i)
            addFace(m, 0, {i, i + 1, i + 2, i + 3});
        std::string bigPath = outputPath("big.3ds");
        // Removes the file a previous run may have left, since the check below takes a missing
        // file as proof that nothing was written.
        std::remove(bigPath.c_str());
        // The records add up over the whole process, so the test compares with the count from
        // before the call.
        size_t boxes = messageBoxRecords().size();
        testing::internal::CaptureStderr();
        // The refusal is reported by the message box and not by the return value, which stays 0.
        EXPECT_EQ(write_3ds(bigPath.c_str(), listOf({big}), 40.0f, 1, 1), 0);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(messageBoxRecords().size(), boxes + 1);
        EXPECT_EQ(messageBoxRecords().back().text, kThreeDSSizeWarning);
        EXPECT_FALSE(fileExists(bigPath));
        delete big;
    }

    // Round trip: vertices through the axis swap, UVs in 0 to 1, one object
    // per material group.
    SceneX source;
    addMaterial(source, "Red", 1, 0, 0);
    addMaterial(source, "Blue", 0, 0, 1);
    auto* box = new ObjectP(&source, "Box");
    addCube(box->storedMesh(), 0, Vec3(1, 2, 3));
    // One face gets the second material, leaving five in the first; those five still touch all
    // eight corners, so the bounds checked below are those of the whole cube.
    box->storedMesh().polygonRecord(5).group = 1;
    // Every vertex gets a different u, so a coordinate attached to the wrong corner is noticed.
    // All values lie within 0 to 1 and pass the reader's wrapping unchanged.
    for (int i = 0; i < 8; ++i)
        box->storedMesh().addTexCoord(Vec3(i / 8.0, 1.0 - i / 8.0, 0));
    for (int p = 0; p < 6; ++p)
        box->storedMesh().setPolygonTexCoordIndices(p, 4, box->storedMesh().polygonRecord(p).vertexIndices);
    box->setSlotMaterial(0, "Red", 1);
    box->setSlotMaterial(1, "Blue", 1);
    std::string trip = outputPath("trip.3ds");
    ASSERT_EQ(write_3ds(trip.c_str(), listOf({box}), 40.0f, 1, 1), 0);
    // Saved under another name, so the file the writer made is not overwritten.
    Import back(readFile(trip), "trip-copy.3ds");
    ASSERT_EQ(namesOf(back.objects), (std::vector<std::string>{"Box", "Box.1"}));
    EXPECT_STREQ(back.object(1)->materialSlot(0, 1)->name(), "Blue");
    Box3 b = back.object(0)->worldBoundsOfMode(1);
    EXPECT_FLOAT_EQ(float(b.x.min), 1.0f);
    EXPECT_FLOAT_EQ(float(b.y.max), 3.0f);
    EXPECT_FLOAT_EQ(float(b.z.max), 4.0f);
    EXPECT_EQ(back.object(0)->mesh(1)->polygonCount(), 10);  // five quads as triangles
    // Each corner keeps its vertex's coordinate: vertex i had u = i / 8.
    PolyMesh& red = *back.object(0)->mesh(1);
    EXPECT_EQ(red.texCoordCount(), 8);
    PolygonCopy p;
    for (int32_t f = 0; f < red.polygonCount(); ++f) {
        red.polygon(f, p);
        ASSERT_EQ(p.texCoordIndices.count, 3);
        for (int k = 0; k < 3; ++k) {
            Vec3 v = red.vertex(p.vertexIndices[k]);
            // Recovers the vertex number from the position: the offset from (1, 2, 3) supplies
            // bits 0, 1 and 2. The corner (2, 2, 4) gives 1 + 0 + 4 = 5, so its u must be 0.625.
            // lround absorbs the rounding of single floats.
            int i = int(std::lround(v.x - 1)) + 2 * int(std::lround(v.y - 2)) + 4 * int(std::lround(v.z - 3));
            EXPECT_FLOAT_EQ(float(red.texCoord(p.texCoordIndices[k]).x), i / 8.0f);
        }
    }
}

TEST(ThreeDS, LongMaterialNamesAreCutOnceKeptApartAndFound)
{
    // Two materials of 40 characters whose first 16 are the same, and one of
    // exactly 16: each keeps an entry of its own, and the faces find it.
    const char* kLong[] = {"Brushed aluminium, satin finish, version", "Brushed aluminium, satin finish, variant",
                           "Sixteen chars ok"};
    SceneX scene;
    addMaterial(scene, kLong[0], 1, 0, 0);
    addMaterial(scene, kLong[1], 0, 0, 1);
    addMaterial(scene, kLong[2], 0, 1, 0);
    auto* box = new ObjectP(&scene, "Box");
    addCube(box->storedMesh());
    // Faces 4 and 5 go to slots 1 and 2, which leaves four quads in slot 0; that is where the 8
    // triangles expected further down come from.
    box->storedMesh().polygonRecord(4).group = 1;
    box->storedMesh().polygonRecord(5).group = 2;
    for (int slot = 0; slot < 3; ++slot)
        box->setSlotMaterial(slot, kLong[slot], 1);
    box->updateMesh(1);
    std::string path = outputPath("long-names.3ds");
    ASSERT_EQ(write_3ds(path.c_str(), listOf({box}), 40.0f, 1, 1), 0);
    std::string bytes = readFile(path);
    EXPECT_NE(bytes.find(cstr("Brushed aluminiu")), std::string::npos);
    // The second name would be cut to the same 16 characters, so it gives up two of them for a
    // number and still fits.
    EXPECT_NE(bytes.find(cstr("Brushed alumin.1")), std::string::npos);
    EXPECT_NE(bytes.find(cstr("Sixteen chars ok")), std::string::npos);
    // No uncut name may remain anywhere, in the material entries or in the face groups that refer
    // to them.
    EXPECT_EQ(bytes.find("Brushed aluminium,"), std::string::npos);

    Import back(bytes, "long-names-copy.3ds");
    ASSERT_EQ(back.objects.count, 3);
    const char* names[] = {"Brushed aluminiu", "Brushed alumin.1", "Sixteen chars ok"};
    // The red component tells the first material from the other two, so a face group resolved to
    // the wrong one of the two similar names shows up here.
    const float red[] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        MaterialX* m = back.object(i)->slotMaterialName(0, 1);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_STREQ(m->name(), names[i]);
        EXPECT_FLOAT_EQ(m->diffuse().r, red[i]) << i;
    }
    EXPECT_EQ(back.object(0)->mesh(1)->polygonCount(), 8);

    // Another program's file with a name longer than a table slot used to
    // hold: its faces find their material.
    std::string name40(kLong[1]);
    // The reader does not shorten names. Other comes first in the file, so faces whose material
    // was not found would not end up with the 40-character one by chance.
    Import other(chunk(0x4D4D, chunk(0x3D3D, material("Other", 0, 255, 0) + material(name40, 0, 0, 255) +
                                                 chunk(0x4000, cstr("Sq") + squareMesh(false, chunk(0x4130, cstr(name40) + Bytes().u16le(2).u16le(0).u16le(1).s))))));
    ASSERT_EQ(other.objects.count, 1);
    EXPECT_STREQ(other.object(0)->materialSlot(0, 1)->name(), name40.c_str());
}

TEST(ThreeDSRead, AFileEndingEarlyKeepsWhatItHolds)
{
    std::string file = chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, cstr("A") + squareMesh(true, "")) +
                                                      chunk(0x4000, cstr("B") + squareMesh(true, ""))));
    Import whole(file);
    EXPECT_EQ(namesOf(whole.objects), (std::vector<std::string>{"A", "B"}));
    // The note describes the latest import, so it is checked here before the next one replaces it.
    EXPECT_EQ(importNote(), "");
    // Cut inside B's face list: A whole, B with the one face read whole.
    Import cut(file.substr(0, file.size() - 4));
    // Four bytes are half a face, so B loses its second face but stays in the list.
    EXPECT_EQ(namesOf(cut.objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cut.object(1)->mesh(1)->polygonCount(), 1);
    // The note counts every object that was kept, including the one read only in part.
    EXPECT_EQ(importNote(), "The file ends early; 2 objects were read.");
}
