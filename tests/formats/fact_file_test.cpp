// FACT: extended values, the cube's distinct corners and elements, index
// widths, element splitting, double coordinates, names and a round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/fact/fact_file.h"
#include "formats/model/model_file.h"
#include "geometry/transform_value.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

// Builds one chunk: the four-letter id, the size of the data as a big-endian 32-bit number, then
// the data. The size leaves out the eight header bytes, so 36 bytes of points make a chunk of 44.
// An odd size gets no padding byte.
std::string chunk(const std::string& id, const std::string& data)
{
    return id + Bytes().u32be(uint32_t(data.size())).s + data;
}

// A FORM is a chunk whose data opens with a type of four letters, so the type counts in the stored
// size: a body of 44 bytes is stored with size 48. Calls nest, which is how groups come to lie
// inside the file's outer FORM.
std::string form(const std::string& type, const std::string& body)
{
    return chunk("FORM", type + body);
}

// Finds the data of the n-th chunk with the id (not inside a FORM header).
std::string chunkData(const std::string& file, const std::string& id, int n = 0)
{
    // The search compares raw bytes and does not step from chunk to chunk, so the id also matches
    // where its letters turn up inside other data. Pick ids that the fixture's names and numbers
    // cannot spell.
    size_t at = 0;
    for (;;) {
        at = file.find(id, at);
        if (at == std::string::npos)
            return "";
        // The count is tested before it is lowered: n = 0 stops at the first match, n = 1 at the
        // second.
        if (n-- == 0)
            break;
        // Moves past the id just found; otherwise find would return the same place again.
        at += 4;
    }
    // The byte becomes unsigned before it is widened. Where char is signed, a byte of 0x80 would
    // otherwise widen to 0xFFFFFF80 and spoil the other parts of the length.
    auto u8 = [&](size_t p) { return uint32_t(uint8_t(file[p])); };
    uint32_t length = (u8(at + 4) << 24) | (u8(at + 5) << 16) | (u8(at + 6) << 8) | u8(at + 7);
    return file.substr(at + 8, length);
}

// A group info chunk with a name and a world matrix (file axes).
std::string groupInfo(const std::string& name, const Matrix4& world, int32_t children = 0)
{
    // The layout adds up to the 858 bytes the cube test expects of the writer: 40 + 32 for the
    // name field + 6 + 4 x 16 x 12 for the matrices + 12. The two child counts therefore start at
    // offset 846.
    Bytes b;
    // The writer puts its vertex and polygon counts at the start of these bytes. They stay zero
    // here, and the reading tests still expect the points that the coordinate chunk holds.
    b.zero(40);
    // A length byte and 31 bytes of text, filled up with zeros. The name may have at most 31
    // characters, because 31 - name.size() is unsigned and would wrap round to a huge count.
    b.u8(uint32_t(name.size())).text(name).zero(31 - name.size());
    b.zero(6);
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 16; ++i) {
            uint8_t e[12];
            // Four matrices follow each other; the first carries the world matrix and the other
            // three are zero.
            writeExtended(e, m == 0 ? world.m[i] : 0.0);
            b.text(std::string(reinterpret_cast<char*>(e), 12));
        }
    b.u32be(uint32_t(children)).u32be(uint32_t(children)).u32be(0);
    return chunk("GINF", b.s);
}

// Runs the reader on bytes in memory by way of a real file, since read_fact takes a path. Each
// Import has a scene of its own, so no name is taken before the reading starts. The pointers in
// objects belong with that scene: keep the Import in scope while using them.
struct Import {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    int result;
    explicit Import(const std::string& bytes, const char* name = "in.fac")
    {
        std::string path = writeFile(name, bytes);
        result = read_fact(path.c_str(), scene.rootNode(), objects);
    }
    // The cast is unchecked, so it relies on the reader having made an ObjectP at this index.
    ObjectP* object(int i) { return static_cast<ObjectP*>(objects[i]); }
};

// A cube with one normal per face: 24 distinct corners.
void addFacetedCube(PolyMesh& m, int32_t group = 0)
{
    // The polygons of addCube have no normals yet, so the mesh is copied, emptied and built again
    // with them. Six faces of four corners, where no position has the same normal twice, give the
    // 24 distinct corners.
    addCube(m, group);
    // Normal f goes to polygon f, so this order has to follow the order in which addCube makes its
    // faces: low z, high z, low y, high y, low x, high x. The cube test compares the two after
    // reading back.
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    PolyMesh copy;
    copy.assign(m);
    m.clear();
    for (int i = 0; i < copy.vertexCount(); ++i)
        m.addVertex(copy.vertex(i));
    for (const Vec3& n : normals)
        m.addNormal(n);
    PolygonCopy p;
    for (int32_t f = 0; f < copy.polygonCount(); ++f) {
        copy.polygon(f, p);
        int32_t n[4] = {f, f, f, f};
        m.addPolygon(0, p.group, 4, p.vertexIndices.data, 0, nullptr, 4, n);
    }
}

}  // namespace

TEST(Fact, ExtendedValuesAreExact)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Compared with EXPECT_EQ and no tolerance, because an extended value has more exponent and
    // mantissa bits than a double. The list covers the ends of the range: 5e-324 is the smallest
    // subnormal double, 2.2250738585072014e-308 the smallest normal one.
    const double values[] = {0.0, 1.0, -2.5, 3.141592653589793, 1e300, -1e-300, 5e-324, 2.2250738585072014e-308,
                             inf, -inf, 123456789.125};
    for (double v : values) {
        uint8_t b[12];
        writeExtended(b, v);
        EXPECT_EQ(readExtended(b), v) << v;
    }
    uint8_t one[12];
    writeExtended(one, 1.0);
    // 1.0 by hand: the exponent 0 plus the bias 16383 gives 0x3FFF, two bytes of padding follow,
    // then the mantissa, whose leading 1 is stored and makes the first byte 0x80.
    const uint8_t expected[12] = {0x3F, 0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(one, expected, 12), 0);
    uint8_t zero[12];
    writeExtended(zero, 0.0);
    EXPECT_EQ(std::memcmp(zero, std::string(12, '\0').data(), 12), 0);
    uint8_t big[12];
    writeExtended(big, -inf);
    // The sign bit and the fifteen exponent bits are all set for minus infinity, which fills the
    // first two bytes.
    EXPECT_EQ(big[0], 0xFF);
    EXPECT_EQ(big[1], 0xFF);
}

TEST(Fact, CubeCornersElementsAndReadBack)
{
    SceneX scene;
    auto* cube = new ObjectP(&scene, "Cube");
    addFacetedCube(cube->storedMesh());
    cube->localTransform().setTranslate(Vec3(1, 2, 3));
    cube->markDirty(0x08);
    std::string path = outputPath("cube.fac");
    ASSERT_EQ(write_fact(path.c_str(), listOf({cube}), 1), 0);
    std::string file = readFile(path);
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(file.substr(8, 4), "3DFL");
    EXPECT_EQ(chunkData(file, "TVER"), Bytes().u32be(0).u8(0xB6).u8(0x63).u8(0xF2).u8(0x2F).s);
    EXPECT_EQ(chunkData(file, "GINF").size(), 858u);
    EXPECT_EQ(chunkData(file, "GLNK").size(), 522u);
    EXPECT_EQ(chunkData(file, "GSTR").size(), 144u);
    EXPECT_EQ(chunkData(file, "GATR").size(), 0u);  // a plain object has no section material
    // 24 corners of three four-byte floats are 288 bytes. The cube has 8 positions, so the size
    // shows that the writer stores distinct corners, not vertices. The texture chunk is as long
    // although the polygons have no texture coordinates.
    EXPECT_EQ(chunkData(file, "CORD").size(), 288u);
    EXPECT_EQ(chunkData(file, "NVRT").size(), 288u);
    EXPECT_EQ(chunkData(file, "TVRT").size(), 288u);
    std::string elements = chunkData(file, "ELEM");
    // Six faces of ten bytes: six bytes of attributes, then four corner numbers of one byte, which
    // is wide enough for 24 corners.
    ASSERT_EQ(elements.size(), 60u);
    EXPECT_EQ(elements.substr(0, 6), Bytes().u8(0).u8(0).u8(0xFF).u8(127).u8(127).u8(127).s);
    std::string info = chunkData(file, "GINF");
    EXPECT_EQ(info.substr(0, 8), Bytes().u32be(24).u32be(6).s);
    // The name field starts at offset 40 with its length: "Cube-Section 1" has 14 characters.
    EXPECT_EQ(info.substr(40, 16), Bytes().u8(14).text("Cube-Section 1").u8(0).s);

    Import back(file);
    ASSERT_EQ(namesOf(back.objects), (std::vector<std::string>{"Cube-Section 1"}));
    PolyMesh& m = *back.object(0)->mesh(1);
    EXPECT_EQ(m.vertexCount(), 24);
    EXPECT_EQ(m.normalCount(), 24);
    EXPECT_EQ(m.polygonCount(), 6);
    const Matrix4& placed = back.object(0)->worldMatrix();
    const Matrix4& original = cube->worldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(placed.m[i], original.m[i]) << i;  // extended values carry doubles exactly
    cube->updateMesh(1);
    // Unlike the matrix, the points pass through four-byte floats, so the bounds are compared with
    // a tolerance.
    Box3 was = cube->worldBoundsOfMode(1), now = back.object(0)->worldBoundsOfMode(1);
    EXPECT_NEAR(now.z.max, was.z.max, 1e-6);
    EXPECT_NEAR(now.x.min, was.x.min, 1e-6);
    // The normals keep their directions (no re-smoothing).
    PolygonCopy p;
    for (int32_t f = 0; f < 6; ++f) {
        m.polygon(f, p);
        ASSERT_EQ(p.normalIndices.count, 4);
        Vec3 n = m.normal(p.normalIndices[0]);
        Vec3 face = m.polygonNormal(f);
        // The product of two unit vectors along the same line is 1 or -1; the absolute value
        // accepts a face that was turned round.
        EXPECT_NEAR(std::fabs(n.x * face.x + n.y * face.y + n.z * face.z), 1.0, 1e-6) << f;
    }
}

TEST(Fact, SectionsWidthsAndElementSplitting)
{
    SceneX scene;
    addMaterial(scene, "Red", 1, 0, 0)->setTransparency(0.5);
    auto* parts = new ExtrudedStandIn(&scene, "Parts");
    addCube(parts->storedMesh(), 0);
    // Five polygons stay in group 0 and one goes to group 2. Group 1 has none and is not written,
    // yet the names keep the group number plus one, hence Section 1 and Section 3.
    parts->storedMesh().polygonRecord(3).group = 2;
    parts->setSlotMaterial(2, "Red", 1);
    std::string path = outputPath("parts.fac");
    ASSERT_EQ(write_fact(path.c_str(), listOf({parts}), 1), 0);
    std::string file = readFile(path);
    std::string first = chunkData(file, "GINF", 0), second = chunkData(file, "GINF", 1);
    EXPECT_EQ(first.substr(41, 15), "Parts-Section 1");
    EXPECT_EQ(second.substr(41, 15), "Parts-Section 3");
    // Offset 846 holds the child counts: the first section has one child, the second none.
    EXPECT_EQ(first.substr(846, 8), Bytes().u32be(1).u32be(1).s);
    EXPECT_EQ(second.substr(846, 8), Bytes().u32be(0).u32be(0).s);
    std::string attributes = chunkData(file, "GATR");
    ASSERT_EQ(attributes.size(), 58u);
    // Slot 0 was given no material, so the first attributes found in the file are those of Section
    // 3, with the red of slot 2.
    EXPECT_EQ(attributes.substr(0, 6), Bytes().u16be(10).u8(255).u8(255).u8(0).u8(0).s);
    // Read back: the material is made from the group's name; its transparency
    // is 0, since colour 4's first byte is alpha.
    Import back(file);
    ASSERT_EQ(back.objects.count, 2);
    auto* red = dynamic_cast<MaterialX*>(back.scene.findMaterial("Parts-Section 3 Material"));
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->diffuse().r, 1.0f);
    EXPECT_DOUBLE_EQ(red->transparency(), 0.0);

    // Index widths by the distinct corner count, and polygons of five and six
    // corners as elements.
    struct Case {
        int32_t corners;
        size_t recordSize;
    } widths[] = {{255, 10}, {256, 14}, {300, 14}};
    // A record is six bytes plus four corner numbers: 6 + 4 x 1 = 10 or 6 + 4 x 2 = 14. The
    // numbers count from 1, so 255 corners still fit one byte and the 256th does not.
    for (const Case& c : widths) {
        auto* fan = new ObjectP(&scene, "Fan");
        PolyMesh& m = fan->storedMesh();
        // At steps of 0.01 the largest angle is 2.99, less than a full turn, so no two points
        // coincide and the distinct corners equal the vertices.
        for (int32_t i = 0; i < c.corners; ++i)
            m.addVertex(Vec3(std::cos(i * 0.01), std::sin(i * 0.01), 0));
        for (int32_t i = 0; i + 2 < c.corners; i += 3)
            addFace(m, 0, {i, i + 1, i + 2});
        // Uses the vertex the loop leaves over. With 256 corners the loop ends at (252, 253, 254),
        // and (0, 254, 255) brings in the last one, so the writer meets 256 corners.
        if (c.corners % 3)
            addFace(m, 0, {0, c.corners - 2, c.corners - 1});
        ASSERT_EQ(write_fact(path.c_str(), listOf({fan}), 1), 0);
        std::string elements = chunkData(readFile(path), "ELEM");
        EXPECT_EQ(elements.size(), size_t(m.polygonCount()) * c.recordSize) << c.corners;
        // m refers to a mesh inside fan, so the delete comes after its last use.
        delete fan;
    }
    auto* shapes = new ObjectP(&scene, "Shapes");
    PolyMesh& m = shapes->storedMesh();
    for (int32_t i = 0; i < 6; ++i)
        m.addVertex(Vec3(std::cos(i), std::sin(i), 0));
    addFace(m, 0, {0, 1, 2, 3, 4});
    addFace(m, 0, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(write_fact(path.c_str(), listOf({shapes}), 1), 0);
    std::string elements = chunkData(readFile(path), "ELEM");
    std::string indices;
    for (size_t r = 0; r + 10 <= elements.size(); r += 10)
        for (size_t k = 6; k < 10; ++k)
            indices += char('0' + elements[r + k]);
    // Corner numbers start at 1 and 0 marks an absent fourth corner. Five corners split into
    // 1-2-3-4 and the triangle 1-4-5, six into 1-2-3-4 and 1-4-5-6, both as a fan from the first
    // corner.
    EXPECT_EQ(indices, "1234" "1450" "1234" "1456");
}

TEST(Fact, ReadingDoublesNamesAndDamagedFiles)
{
    Bytes single, twice;
    const double points[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (auto& p : points) {
        single.f32be(float(p[0])).f32be(float(p[1])).f32be(float(p[2]));
        for (double d : p) {
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            // The high half goes first, which makes the eight bytes big-endian.
            twice.u32be(uint32_t(bits >> 32)).u32be(uint32_t(bits));
        }
    }
    std::string element = chunk("ELEM", Bytes().u8(0).u8(0).u8(255).zero(3).u8(1).u8(2).u8(3).u8(0).s);
    Matrix4 identity = Matrix4::identity();
    // GRUP holds a GHDR with the group's info, then the points, then the element, so the two
    // imports below differ just in how the points are stored.
    auto file = [&](const std::string& coordinates, const std::string& name) {
        return form("3DFL", form("GRUP", form("GHDR", groupInfo(name, identity)) + coordinates + element));
    };
    Import a(file(chunk("CORD", single.s), "Box2"));
    Import b(file(chunk("DCOR", twice.s), "Box2"));
    ASSERT_EQ(a.objects.count, 1);
    ASSERT_EQ(b.objects.count, 1);
    for (int i = 0; i < 3; ++i) {
        Vec3 va = a.object(0)->mesh(1)->vertex(i), vb = b.object(0)->mesh(1)->vertex(i);
        EXPECT_EQ(va.x, vb.x);
        EXPECT_EQ(va.z, vb.z);
        // The stored z is 1: the reader turns its sign.
        EXPECT_EQ(va.z, -1.0);
    }

    // A taken name ending in a digit gets a "."; one ending in a letter does not.
    SceneX scene;
    new ObjectP(&scene, "Box2");
    new ObjectP(&scene, "Lid");
    GrowArray<NamedObject*> objects;
    // Two complete FORMs one after the other, so the reader has to go on after the first one ends.
    std::string path = writeFile("names.fac", file(chunk("CORD", single.s), "Box2") + file(chunk("CORD", single.s), "Lid"));
    ASSERT_EQ(read_fact(path.c_str(), scene.rootNode(), objects), 0);
    // Both names are taken in this scene, and both get ".1".
    EXPECT_EQ(namesOf(objects), (std::vector<std::string>{"Box2.1", "Lid.1"}));

    // Chunks before the first group, an element block whose length points
    // past the chunk, and a file cut inside a FORM header.
    std::string stray = form("3DFL", chunk("CORD", single.s) + chunk("ELEM", Bytes().u8(0).u8(1).u32be(1000).s) +
                                         form("GRUP", chunk("CORD", single.s) +
                                                          chunk("ELEM", Bytes().u8(0).u8(7).u32be(0xFFFFFFF0u).s)));
    // Corners past the group's three vertices are left out, and a polygon
    // left with fewer than three corners is not made: a record of (2, 9, 3)
    // gives nothing, nor does one of (9, 9, 9); (1, 2, 3, 9) gives a triangle.
    std::string past = chunk("ELEM", Bytes().u8(0).u8(0).u8(255).zero(3).u8(2).u8(9).u8(3).u8(0).s +
                                         Bytes().u8(0).u8(0).u8(255).zero(3).u8(9).u8(9).u8(9).u8(0).s +
                                         Bytes().u8(0).u8(0).u8(255).zero(3).u8(1).u8(2).u8(3).u8(9).s);
    Import outside(form("3DFL", form("GRUP", chunk("CORD", single.s) + past)));
    ASSERT_EQ(outside.objects.count, 1);
    PolyMesh* cut = outside.object(0)->mesh(1);
    ASSERT_EQ(cut->polygonCount(), 1);
    PolygonCopy corners;
    cut->polygon(0, corners);
    EXPECT_EQ(corners.vertexIndices.count, 3);
    EXPECT_EQ(importNote(), "");

    // The literal is added as a C string, which ends at its first zero, so four letters are
    // appended. A chunk header takes eight bytes, so the file stops inside it.
    Import damaged(stray + "FORM\0\0");
    // One object: the chunks before the group make none, and the group without an info chunk gets
    // a name from the reader.
    EXPECT_EQ(namesOf(damaged.objects), (std::vector<std::string>{"FACT group1"}));
    EXPECT_EQ(damaged.object(0)->mesh(1)->vertexCount(), 3);
    // The element block claims 0xFFFFFFF0 bytes. Added to an offset in 32 bits, such a length
    // would wrap to a small number and seem to fit.
    EXPECT_EQ(damaged.object(0)->mesh(1)->polygonCount(), 0);
    EXPECT_EQ(importNote(), "The file ends early; 1 objects were read.");
    // An empty file counts as read, with result 0; a path that does not exist gives -1.
    EXPECT_EQ(Import("").result, 0);
    SceneX empty;
    GrowArray<NamedObject*> none;
    EXPECT_EQ(read_fact(outputPath("missing.fac").c_str(), empty.rootNode(), none), -1);
}
