// DXF: the colour-number table, the writer's text and layer names, faces and
// layers as read, faces that weld to fewer than three corners or hold numbers
// that are not finite, the reader's failures and a round trip.

#include <gtest/gtest.h>

#include <cmath>

#include "formats/dxf/dxf_file.h"
#include "formats/model/model_file.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"

using namespace model_fixtures;

namespace {

std::string face(const std::string& layer, int colour, double z = 0.0)
{
    std::string s = "  0\n3DFACE\n";
    if (!layer.empty())
        s += "  8\n" + layer + "\n";
    if (colour > 0)
        s += " 62\n" + std::to_string(colour) + "\n";
    const double c[4][3] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {1, 1, z}};
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            s += std::to_string(10 * (a + 1) + k) + "\n" + std::to_string(c[k][a]) + "\n";
    return s;
}

// A face of the given corners, in the file's axes.
std::string faceAt(const std::string& layer, const double (&c)[4][3])
{
    std::string s = "  0\n3DFACE\n  8\n" + layer + "\n 62\n1\n";
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a)
            s += std::to_string(10 * (a + 1) + k) + "\n" + std::to_string(c[k][a]) + "\n";
    return s;
}

std::string entities(const std::string& body)
{
    return "999\ncomment\n  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

struct Import {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    int result;
    explicit Import(const std::string& text, const char* name = "in.dxf")
    {
        std::string path = writeFile(name, text);
        result = read_dxf(path.c_str(), scene.rootNode(), objects);
    }
    ObjectP* object(int i) { return static_cast<ObjectP*>(objects[i]); }
};

}  // namespace

TEST(Dxf, ColourNumbers)
{
    struct Row {
        int32_t number;
        float r, g, b;
    } rows[] = {{1, 1, 0, 0},          {7, 1, 1, 1},         {8, 0, 0, 0},       {9, 0, 0, 1},
                {10, 1, 0, 0},         {11, 1, 0.498f, 0.498f}, {12, 0.651f, 0, 0}, {21, 1, 0.624f, 0.498f},
                {34, 1, 1, 1},         {250, 0.196f, 0.196f, 0.196f}, {251, 0.329f, 0.329f, 0.329f},
                {252, 0.463f, 0.463f, 0.463f}, {253, 0.6f, 0.6f, 0.6f}, {254, 0.733f, 0.733f, 0.733f},
                {255, 0.867f, 0.867f, 0.867f}, {256, 1, 1, 1}};
    for (const Row& row : rows) {
        ColorRGBA c{9, 9, 9, 9};
        ASSERT_EQ(aciColour(row.number, &c), 0);
        EXPECT_FLOAT_EQ(c.r, row.r) << row.number;
        EXPECT_FLOAT_EQ(c.g, row.g) << row.number;
        EXPECT_FLOAT_EQ(c.b, row.b) << row.number;
        EXPECT_FLOAT_EQ(c.a, 1.0f);
    }
    ColorRGBA untouched{9, 9, 9, 9};
    EXPECT_EQ(aciColour(0, &untouched), -1);
    EXPECT_EQ(aciColour(257, &untouched), -1);
    EXPECT_FLOAT_EQ(untouched.r, 9.0f);
    EXPECT_EQ(nearestAci(ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f}), 252);
    EXPECT_EQ(nearestAci(ColorRGBA{1, 0, 0, 1}), 1);  // the lowest of rows 1 and 10
}

TEST(Dxf, WriterTextLayerNamesAndNoGeometry)
{
    SceneX scene;
    addMaterial(scene, "Red", 1, 0, 0);
    auto* part = new ExtrudedStandIn(&scene, "My Part (2)");
    PolyMesh& m = part->storedMesh();
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    m.addVertex(Vec3(0, 2, 3));
    addFace(m, 0, {0, 1, 2});
    part->setSlotMaterial(0, "Red", 1);
    std::string path = outputPath("golden.dxf");
    ASSERT_EQ(write_dxf(path.c_str(), listOf({part}), 1, 1, "\n"), 0);
    const char* expected =
        "999\nCREATED_BY_KESTRINE_3D-LUMENFORGE\n999\nDXF_FILE\n  0\nSECTION\n  2\nENTITIES\n"
        "0\n3DFACE\n  8\nMy_Part__2_-Sec_1\n62\n   1\n"
        "10\n0.000000\n20\n-0.000000\n30\n0.000000\n"
        "11\n1.000000\n21\n-0.000000\n31\n0.000000\n"
        "12\n0.000000\n22\n-3.000000\n32\n2.000000\n"
        "13\n0.000000\n23\n-3.000000\n33\n2.000000\n"
        "0\nENDSEC\n   0\nEOF\n";
    EXPECT_EQ(readFile(path), expected);

    // A plain object takes no material: grey, colour 252, on Lumo_Export.
    auto* plain = new ObjectP(&scene, "Plain");
    addFace(plain->storedMesh(), -1, {0, 1, 2});
    plain->storedMesh().addVertex(Vec3(0, 0, 0));
    plain->storedMesh().addVertex(Vec3(1, 0, 0));
    plain->storedMesh().addVertex(Vec3(1, 1, 0));
    ASSERT_EQ(write_dxf(path.c_str(), listOf({plain}), 1, 1, "\r\n"), 0);
    EXPECT_NE(readFile(path).find("  8\r\nLumo_Export\r\n62\r\n   252\r\n"), std::string::npos);

    // An object with only lines stops the export; the old file stays.
    auto* lines = new ObjectP(&scene, "Lines");
    int32_t v[2] = {0, 1};
    lines->storedMesh().addPolygon(kMeshLine, 0, 2, v, 0, nullptr, 0, nullptr);
    std::string before = readFile(path);
    EXPECT_EQ(write_dxf(path.c_str(), listOf({part, lines}), 1, 1, "\n"), -1);
    EXPECT_EQ(readFile(path), before);
}

TEST(Dxf, ReadingLayersColoursAndFailures)
{
    Import two(entities(face("Top", 1) + face("Bottom", 1, -1.0) + face("Top", 1, 2.0)));
    ASSERT_EQ(two.result, 0);
    EXPECT_EQ(namesOf(two.objects), (std::vector<std::string>{"Top", "Bottom"}));
    EXPECT_STREQ(two.object(0)->materialSlot(0, 1)->name(), "DXF color 1");
    EXPECT_STREQ(two.object(1)->materialSlot(0, 1)->name(), "DXF color 1");
    EXPECT_EQ(two.scene.materialCount(), 1);
    EXPECT_EQ(two.object(0)->mesh(1)->polygonCount(), 2);
    // The file's (x, y, z) is the engine's (x, z, -y); corners 3 and 4 welded.
    EXPECT_EQ(two.object(1)->mesh(1)->vertexCount(), 3);
    Box3 b = two.object(1)->worldBoundsOfMode(1);
    EXPECT_DOUBLE_EQ(b.y.min, -1.0);
    EXPECT_DOUBLE_EQ(b.z.min, -1.0);
    EXPECT_DOUBLE_EQ(b.z.max, 0.0);

    Import unnamed(entities(face("", 3)));
    EXPECT_EQ(unnamed.result, 0);
    EXPECT_EQ(unnamed.objects.count, 0);

    Import shortFace(entities("  0\n3DFACE\n  8\nA\n 10\n1.0\n"));
    EXPECT_EQ(shortFace.result, -1);
    EXPECT_EQ(shortFace.objects.count, 0);

    // A made-unique entry stands for its own colour only.
    SceneX scene;
    addMaterial(scene, "DXF color 1", 0, 0, 0);
    GrowArray<NamedObject*> objects;
    std::string path = writeFile("mixed.dxf", entities(face("A", 1) + face("B", 12) + face("C", 1)));
    ASSERT_EQ(read_dxf(path.c_str(), scene.rootNode(), objects), 0);
    ASSERT_EQ(objects.count, 3);
    EXPECT_STREQ(static_cast<ObjectP*>(objects[0])->materialSlot(0, 1)->name(), "DXF color 1.1");
    EXPECT_STREQ(static_cast<ObjectP*>(objects[1])->materialSlot(0, 1)->name(), "DXF color 12");
    EXPECT_STREQ(static_cast<ObjectP*>(objects[2])->materialSlot(0, 1)->name(), "DXF color 1.1");

    // Lines of any length: a long comment does not split the pairs.
    Import longComment(entities("999\n" + std::string(5000, 'x') + "\n" + face("Long", 2)));
    EXPECT_EQ(namesOf(longComment.objects), (std::vector<std::string>{"Long"}));
}

TEST(Dxf, RoundTrip)
{
    SceneX scene;
    addMaterial(scene, "Blue", 0, 0, 1);
    auto* box = new ExtrudedStandIn(&scene, "Box");
    addCube(box->storedMesh(), 0, Vec3(1, 2, 3));
    box->storedMesh().polygonRecord(0).group = 2;
    box->setSlotMaterial(2, "Blue", 1);
    std::string path = outputPath("trip.dxf");
    ASSERT_EQ(write_dxf(path.c_str(), listOf({box}), 1, 1, "\r\n"), 0);
    Import back(readFile(path));
    ASSERT_EQ(back.result, 0);
    ASSERT_EQ(namesOf(back.objects), (std::vector<std::string>{"Box-Sec_1", "Box-Sec_3"}));
    EXPECT_STREQ(back.object(1)->materialSlot(0, 1)->name(), "DXF color 5");
    EXPECT_STREQ(back.object(0)->materialSlot(0, 1)->name(), "DXF color 252");
    EXPECT_EQ(back.object(0)->mesh(1)->polygonCount(), 5);
    EXPECT_EQ(back.object(0)->mesh(1)->vertexCount(), 8);  // repeats welded
    Box3 b = back.object(0)->worldBoundsOfMode(1);
    EXPECT_NEAR(b.x.min, 1.0, 1e-6);
    EXPECT_NEAR(b.y.max, 3.0, 1e-6);
    EXPECT_NEAR(b.z.max, 4.0, 1e-6);
    Vec3 pivot = back.object(0)->localTransform().origin();
    EXPECT_NEAR(pivot.x, 1.5, 1e-6);
}

namespace {

// A polyface mesh of one triangle, as other programs write their meshes by
// default: a POLYLINE, its VERTEX entities (three points, one face record)
// and SEQEND.
std::string polyface(const std::string& layer)
{
    std::string s = "  0\nPOLYLINE\n  8\n" + layer + "\n 66\n1\n 70\n64\n 71\n3\n 72\n1\n";
    const double points[3][3] = {{0, 0, 5}, {2, 0, 5}, {0, 2, 5}};
    for (const auto& p : points)
        s += "  0\nVERTEX\n  8\n" + layer + "\n 10\n" + std::to_string(p[0]) + "\n 20\n" + std::to_string(p[1]) +
             "\n 30\n" + std::to_string(p[2]) + "\n 70\n192\n";
    s += "  0\nVERTEX\n  8\n" + layer + "\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n 71\n1\n 72\n2\n 73\n3\n";
    return s + "  0\nSEQEND\n";
}

}  // namespace

TEST(Dxf, EntitiesOfOtherKindsArePassedOverWhereverTheyStand)
{
    const std::string line = "  0\nLINE\n  8\nL\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n1.0\n";
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"polyface after the faces", face("A", 1) + face("B", 2) + polyface("P")},
        {"polyface before the faces", polyface("P") + face("A", 1) + face("B", 2)},
        {"a line between the faces", face("A", 1) + line + face("B", 2)},
        {"a line after the faces", face("A", 1) + face("B", 2) + line},
    };
    for (const Case& c : cases) {
        Import in(entities(c.body));
        EXPECT_EQ(in.result, 0) << c.what;
        EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"A", "B"})) << c.what;
        EXPECT_EQ(importNote(), "") << c.what;
        for (int i = 0; i < in.objects.count; ++i)
            EXPECT_EQ(in.object(i)->mesh(1)->polygonCount(), 1) << c.what;
    }

    // Nothing but kinds that are not read: no object, and the note says why.
    Import only(entities(polyface("P")));
    EXPECT_EQ(only.result, 0);
    EXPECT_EQ(only.objects.count, 0);
    EXPECT_EQ(importNote(),
              "The file holds only entity kinds that are not read: POLYLINE, SEQEND, VERTEX. Only 3DFACE entities "
              "are imported.");
}

TEST(Dxf, EveryLayerIsTakenAndAFileEndingEarlyKeepsItsFaces)
{
    std::string body;
    for (int i = 0; i < 10050; ++i)
        body += face("L" + std::to_string(i), 1 + i % 7, double(i));
    Import many(entities(body));
    ASSERT_EQ(many.result, 0);
    ASSERT_EQ(many.objects.count, 10050);
    EXPECT_STREQ(many.object(10049)->name(), "L10049");
    EXPECT_EQ(many.object(10049)->mesh(1)->polygonCount(), 1);
    EXPECT_EQ(importNote(), "");

    // Cut inside the section (after two faces and inside a third): the whole
    // faces come in, and the note says the file ends early.
    std::string cut = "  0\nSECTION\n  2\nENTITIES\n" + face("A", 1) + face("B", 1) + face("C", 1);
    cut.resize(cut.size() - 20);
    Import early(cut);
    EXPECT_EQ(early.result, 0);
    EXPECT_EQ(namesOf(early.objects), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(importNote(), "The file ends early; 2 objects were read.");
}

TEST(Dxf, FacesThatWeldToFewerThanThreeCornersAreLeftOutWithANote)
{
    struct Case {
        const char* what;
        double corners[4][3];
    };
    const Case cases[] = {
        {"two corners within the weld distance", {{0, 0, 0}, {1, 0, 0}, {1.0005, 0, 0}, {1.0005, 0, 0}}},
        {"A, B, B, A", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"all four equal", {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {2, 3, 4}}},
    };
    const double good[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Beside a good face the bad one goes; alone on its layer it leaves no object.
        Import in(entities(faceAt("Mixed", good) + faceAt("Mixed", c.corners) + faceAt("Alone", c.corners)));
        ASSERT_EQ(in.result, 0);
        ASSERT_EQ(namesOf(in.objects), (std::vector<std::string>{"Mixed"}));
        const PolyMesh& mesh = *in.object(0)->mesh(1);
        ASSERT_EQ(mesh.polygonCount(), 1);
        EXPECT_EQ(mesh.polygonRecord(0).cornerCount, 3);  // the good triangle, its repeat welded
        EXPECT_EQ(importNote(), "2 faces whose corners fall on fewer than three distinct points were left out.");
    }
    // The note follows what the file's end has to say.
    std::string cut = "  0\nSECTION\n  2\nENTITIES\n" + faceAt("A", good) + faceAt("A", cases[2].corners);
    Import early(cut);
    EXPECT_EQ(importNote(), "The file ends early; 1 objects were read. "
                            "1 faces whose corners fall on fewer than three distinct points were left out.");
}

TEST(Dxf, FacesWithCoordinatesThatAreNotFiniteAreLeftOutWithANote)
{
    const double good[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
    // Written as other programs write them, and a number too big for a double.
    std::string body = faceAt("Mixed", good);
    for (const char* word : {"nan", "-INF", "1e999"}) {
        std::string bad = faceAt("Mixed", good);
        size_t at = bad.find("\n21\n");
        bad.replace(bad.find('\n', at + 4) - 8, 8, word);  // the second corner's y
        body += bad;
    }
    Import in(entities(body));
    ASSERT_EQ(in.result, 0);
    ASSERT_EQ(namesOf(in.objects), (std::vector<std::string>{"Mixed"}));
    const PolyMesh& mesh = *in.object(0)->mesh(1);
    ASSERT_EQ(mesh.polygonCount(), 1);
    for (int32_t i = 0; i < mesh.vertexCount(); ++i)
        EXPECT_TRUE(std::isfinite(mesh.vertex(i).x) && std::isfinite(mesh.vertex(i).y) &&
                    std::isfinite(mesh.vertex(i).z));
    EXPECT_EQ(importNote(), "3 faces with coordinates that are not finite numbers (nan or inf) were left out.");
}
