// Cinema 4D documents: the header check, materials, index widths, the
// writer's object chunk and a round trip of placed sections.

#include <gtest/gtest.h>

#include "formats/c4d/c4d_file.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace model_fixtures;

namespace {

std::string header(uint32_t version)
{
    return Bytes().text("MC50").u32be(0).text("DOK5").u32be(version).s;
}

std::string chunk(uint32_t id, const std::string& data)
{
    return Bytes().u32be(id).u32be(uint32_t(data.size())).s + data;
}

std::string end()
{
    return Bytes().u32be(0).u32be(0).s;
}

std::string str(const std::string& s)
{
    return Bytes().u16be(uint32_t(s.size())).s + s;
}

std::string channel(float r, float g, float b, float brightness)
{
    Bytes c;
    c.f32be(r).f32be(g).f32be(b).f32be(brightness).text(str("")).f32be(0).u32be(2).f32be(0.5f).f32be(0.5f).f32be(0.5f);
    for (int i = 0; i < 7; ++i)
        c.u32be(0);
    return c.s;
}

std::string material(const std::string& name)
{
    std::string head = str(name) + std::string(13, '\1') + Bytes().u32be(3).s + "abc";
    return chunk(5703, chunk(5704, head) + chunk(5900, channel(0.25f, 0.5f, 1.0f, 1.0f)) +
                           chunk(5902, channel(0, 0, 0, 0.3f) + Bytes().u8(0).f32be(0).s) +
                           chunk(5908, channel(1, 1, 1, 1) + Bytes().f32be(0.75f).f32be(0.4f).u32be(0).s) + end());
}

struct Import {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    int result;
    explicit Import(const std::string& bytes, const char* name = "in.c4d")
    {
        std::string path = writeFile(name, bytes);
        result = read_c4d(path.c_str(), scene.rootNode(), objects);
    }
    ObjectP* object(int i) { return static_cast<ObjectP*>(objects[i]); }
};

// The ids of the top-level chunks and of the sub-chunks of object chunks.
std::vector<uint32_t> chunkIds(const std::string& file)
{
    std::vector<uint32_t> ids;
    size_t at = 16;
    auto u32 = [&](size_t p) {
        return (uint32_t(uint8_t(file[p])) << 24) | (uint32_t(uint8_t(file[p + 1])) << 16) |
               (uint32_t(uint8_t(file[p + 2])) << 8) | uint8_t(file[p + 3]);
    };
    while (at + 8 <= file.size()) {
        uint32_t id = u32(at), length = u32(at + 4);
        ids.push_back(id);
        if (id == 5020) {
            size_t sub = at + 8;
            while (sub + 8 <= at + 8 + length) {
                ids.push_back(u32(sub));
                sub += 8 + u32(sub + 4);
            }
        }
        at += 8 + length;
    }
    return ids;
}

bool has(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TEST(C4DRead, HeaderMaterialsAndObjects)
{
    EXPECT_EQ(Import(header(4999) + end()).result, -1);
    EXPECT_EQ(Import("MC51" + header(5000).substr(4) + end()).result, -1);
    EXPECT_EQ(Import(header(5000).substr(0, 12)).result, -1);

    Import materials(header(5000) + material("Brass") + material("Brass") + end());
    EXPECT_EQ(materials.result, 0);
    EXPECT_EQ(materials.objects.count, 0);
    auto* brass = dynamic_cast<MaterialX*>(materials.scene.findMaterial("Brass.1"));
    ASSERT_NE(brass, nullptr);
    EXPECT_FLOAT_EQ(brass->diffuse().b, 1.0f);
    EXPECT_FLOAT_EQ(float(brass->transparency()), 0.3f);
    double level, shine;
    brass->specular(&level, &shine);
    EXPECT_NEAR(level, 50.0, 1e-5);
    EXPECT_NEAR(shine, 0.4, 1e-6);

    // An object whose polygon chunk claims more than it holds keeps what is there.
    Bytes head;
    head.u32be(0).u32be(4);
    for (int i = 0; i < 21; ++i)
        head.f32be(i == 3 || i == 7 || i == 11 || i == 17 ? 1.0f : 0.0f);
    head.text(str("Tri"));
    Bytes points;
    points.u32be(3).u32be(0).f32be(0).f32be(0).f32be(0).f32be(1).f32be(0).f32be(0).f32be(0).f32be(1).f32be(-2);
    std::string triangles = chunk(5601, Bytes().u32be(1000000).u32be(0).u16be(0).u16be(1).u16be(2).s);
    std::string link = chunk(5616, std::string(67, '\0') + Bytes().u32be(2).s);
    Import one(header(5190) + material("A") + material("B") +
               chunk(5020, chunk(5021, head.s) + chunk(5600, points.s) + triangles + link + end()) + end());
    ASSERT_EQ(namesOf(one.objects), (std::vector<std::string>{"Tri"}));
    EXPECT_EQ(one.object(0)->mesh(1)->polygonCount(), 1);
    EXPECT_STREQ(one.object(0)->materialSlot(0, 1)->name(), "B");
    Box3 b = one.object(0)->worldBoundsOfMode(1);
    EXPECT_DOUBLE_EQ(b.z.max, 2.0);  // the file's z is negated
}

TEST(C4DWrite, IndexWidthsDefaultMaterialAndObjectChunk)
{
    SceneX scene;
    addMaterial(scene, "defaultMtl", 1, 1, 1);
    struct Case {
        int32_t vertices;
        bool quads;
        uint32_t quadId, triangleId;
    } cases[] = {{65535, true, 5602, 5601}, {70000, true, 5654, 5653}, {300, false, 5602, 5601}};
    for (const Case& c : cases) {
        auto* o = new ExtrudedStandIn(&scene, "Grid");
        PolyMesh& m = o->storedMesh();
        for (int32_t i = 0; i < c.vertices; ++i)
            m.addVertex(Vec3(i % 7, i / 7, i % 3));
        for (int32_t i = 0; i + 3 < c.vertices; i += 4) {
            if (c.quads)
                addFace(m, 0, {i, i + 1, i + 2, i + 3});
            addFace(m, 0, {i, i + 2, i + 3});
        }
        std::string path = outputPath("widths.c4d");
        ASSERT_EQ(write_c4d(path.c_str(), listOf({o}), 40.0f, 1), 0);
        std::vector<uint32_t> ids = chunkIds(readFile(path));
        EXPECT_EQ(has(ids, c.quadId), c.quads) << c.vertices;
        EXPECT_TRUE(has(ids, c.triangleId)) << c.vertices;
        EXPECT_FALSE(has(ids, 5703)) << "defaultMtl is never written";
        delete o;
    }

    // One triangle, byte by byte from its object chunk on.
    auto* tri = new ExtrudedStandIn(&scene, "T");
    PolyMesh& m = tri->storedMesh();
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    m.addVertex(Vec3(0, 1, 2));
    addFace(m, 0, {0, 1, 2});
    tri->localTransform().setTranslate(Vec3(5, 0, 0));
    tri->markDirty(0x08);
    std::string path = outputPath("golden.c4d");
    ASSERT_EQ(write_c4d(path.c_str(), listOf({tri}), 10.0f, 1), 0);
    std::string file = readFile(path);
    Bytes head;
    head.u32be(0).u32be(4);
    for (float f : {5.0f, 0.0f, -0.0f, 1.0f, 0.0f, -0.0f, 0.0f, 1.0f, -0.0f, -0.0f, -0.0f, 1.0f, 0.0f, 0.0f, -0.0f,
                    1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -0.0f})
        head.f32be(f);
    head.text(str("T-Section 1"));
    Bytes tex;
    tex.u32be(3).u32be(0).u16be(0).zero(24);
    Bytes points;
    points.u32be(3).u32be(0).f32be(0).f32be(0).f32be(-0.0f).f32be(1).f32be(0).f32be(-0.0f).f32be(0).f32be(1).f32be(-2);
    Bytes link;
    link.u32be(0).u32be(0).zero(12).f32be(100).f32be(100).f32be(100).zero(12).f32be(0).f32be(0).f32be(1).f32be(1);
    link.u8(1).u8(0).u8(0).u32be(2).u32be(0);
    std::string object =
        chunk(5020, chunk(5100, "") + chunk(5021, head.s) +
                        chunk(5601, Bytes().u32be(1).u32be(0).u16be(0).u16be(1).u16be(2).s) + chunk(5618, tex.s) +
                        chunk(5600, points.s) +
                        chunk(5612, Bytes().u32be(0).u32be(0).f32be(float(10.0 * 0.017453292 * 5.0)).s) +
                        chunk(5616, link.s) + end());
    EXPECT_EQ(file.substr(16, object.size()), object);
    EXPECT_EQ(file.substr(0, 16), Bytes().text("MC50").u32be(uint32_t(object.size() + 319)).text("DOK5").u32be(5190).s);
    EXPECT_EQ(file.size(), 16 + object.size() + 140 + 171 + 8);

    // Lines only: -1 and no file.
    auto* lines = new ObjectP(&scene, "Lines");
    int32_t v[2] = {0, 1};
    lines->storedMesh().addPolygon(kMeshLine, 0, 2, v, 0, nullptr, 0, nullptr);
    std::string none = outputPath("none.c4d");
    std::remove(none.c_str());
    captureDiagnostics();
    EXPECT_EQ(write_c4d(none.c_str(), listOf({lines}), 40.0f, 1), -1);
    std::fflush(stdout);
    EXPECT_NE(capturedDiagnostics().find("write_c4d: no geometry to export!\r\n"), std::string::npos);
    EXPECT_FALSE(fileExists(none));
}

TEST(C4DWrite, RoundTripKeepsTheFirstSectionsPlace)
{
    SceneX scene;
    MaterialX* gold = addMaterial(scene, "Gold", 1.0f, 0.8f, 0.0f);
    gold->setSpecular(60.0, 0.5);
    gold->setTransparency(0.5);
    auto* box = new ExtrudedStandIn(&scene, "Box");
    addCube(box->storedMesh(), 0);
    box->storedMesh().polygonRecord(1).group = 2;
    box->setSlotMaterial(0, "Gold", 1);
    box->localTransform().setTranslate(Vec3(10, 20, 30));
    box->localTransform().setRotate(Vec3(0, 90, 0));
    box->markDirty(0x08);
    std::string path = outputPath("trip.c4d");
    ASSERT_EQ(write_c4d(path.c_str(), listOf({box}), 40.0f, 1), 0);
    Import back(readFile(path));
    ASSERT_EQ(namesOf(back.objects), (std::vector<std::string>{"Box-Section 1", "Box-Section 3"}));
    EXPECT_STREQ(back.object(0)->materialSlot(0, 1)->name(), "Gold");
    auto* again = dynamic_cast<MaterialX*>(back.scene.findMaterial("Gold"));
    ASSERT_NE(again, nullptr);
    double level, shine;
    again->specular(&level, &shine);
    EXPECT_NEAR(level, 60.0, 1e-4);
    EXPECT_DOUBLE_EQ(again->transparency(), 0.0);

    // The first section is where the object was; the second is in the
    // object's own space under the identity.
    box->updateMesh(1);
    Box3 was = box->worldBoundsOfMode(1);
    Box3 now = back.object(0)->worldBoundsOfMode(1);
    EXPECT_NEAR(now.x.min, was.x.min, 1e-5);
    EXPECT_NEAR(now.z.max, was.z.max, 1e-5);
    Box3 second = back.object(1)->worldBoundsOfMode(1);
    EXPECT_NEAR(second.z.min, 1.0, 1e-6);  // the cube's face at z = 1
    EXPECT_NEAR(second.x.max, 1.0, 1e-6);
    PolygonCopy p;
    back.object(0)->mesh(1)->polygon(0, p);
    EXPECT_EQ(p.texCoordIndices.count, 0);  // coordinates came after the polygons
}
