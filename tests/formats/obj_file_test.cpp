// Wavefront OBJ: groups, negative and shifted references, continuation
// lines, the writer's golden text, section names and bases.

#include <gtest/gtest.h>

#include "formats/obj/obj_file.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using namespace model_fixtures;

namespace {

struct ObjImport {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    std::string messages;
    int result = 0;

    explicit ObjImport(const std::string& text, const char* name = "in.obj")
    {
        std::string path = writeFile(name, text);
        captureDiagnostics();
        result = read_obj(path.c_str(), scene.rootNode(), objects);
        std::fflush(stdout);
        messages = capturedDiagnostics();
    }
    PolyMesh& mesh(int i) { return *static_cast<ObjectP*>(objects[i])->mesh(1); }
    // The world positions of polygon p's corners of object i.
    std::vector<Vec3> corners(int i, int p)
    {
        auto* o = static_cast<ObjectP*>(objects[i]);
        PolygonCopy c;
        mesh(i).polygon(p, c);
        std::vector<Vec3> out;
        for (int32_t k = 0; k < c.vertexIndices.count; ++k)
            out.push_back(o->worldMatrix().transformPoint(mesh(i).vertex(c.vertexIndices[k])));
        return out;
    }
};

const char* kTenVertices =
    "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\n"
    "v 5 0 0\nv 6 0 0\nv 7 0 1\nv 8 1 0\nv 9 0 0\n";

}  // namespace

TEST(ObjRead, GroupsReferencesAndContinuations)
{
    {
        ObjImport in(std::string(kTenVertices) + "f 1 2 3\n");
        EXPECT_EQ(in.result, 0);
        EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"OBJ default"}));
        EXPECT_NE(in.messages.find("OBJ import done.\n"), std::string::npos);
    }
    {
        // The face before the first "g" joins the first group named.
        ObjImport in(std::string(kTenVertices) + "f 1 2 3\ng roof\nf 4 5 8\ng wall extra\nf 1 8 9\ng roof\nf 2 3 8\n");
        EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"roof", "wall"}));
        EXPECT_EQ(in.mesh(0).polygonCount(), 3);
        EXPECT_EQ(in.mesh(1).polygonCount(), 1);
    }
    {
        ObjImport in(std::string(kTenVertices) + "f -3 -2 -1\n");
        std::vector<Vec3> c = in.corners(0, 0);
        ASSERT_EQ(c.size(), 3u);
        EXPECT_DOUBLE_EQ(c[0].x, 7.0);  // vertices 8, 9, 10
        EXPECT_DOUBLE_EQ(c[2].x, 9.0);
    }
    {
        // Texture numbers past the texture coordinates but within the normals
        // are taken as normal numbers.
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n";
        for (int i = 0; i < 8; ++i)
            text += "vn 0 0 " + std::to_string(i + 1) + "\n";
        ObjImport in(text + "f 1/5 2/6 3/7\n");
        PolygonCopy p;
        in.mesh(0).polygon(0, p);
        ASSERT_EQ(p.normalIndices.count, 3);
        EXPECT_EQ(p.texCoordIndices.count, 0);
        EXPECT_DOUBLE_EQ(in.mesh(0).normal(p.normalIndices[0]).z, 5.0);
        EXPECT_DOUBLE_EQ(in.mesh(0).normal(p.normalIndices[2]).z, 7.0);
    }
    {
        ObjImport in(std::string(kTenVertices) + "f 1 2 \\\n 3 8\\\n9\nf 1 2 3\n");
        EXPECT_EQ(in.mesh(0).polygonCount(), 2);
        PolygonCopy p;
        in.mesh(0).polygon(0, p);
        EXPECT_EQ(p.vertexIndices.count, 5);
    }
    {
        ObjImport in("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1/9 2/4 3 0 7\n");
        EXPECT_NE(in.messages.find("OBJ Import: normal reference 8 out of range !\n"), std::string::npos);
        EXPECT_NE(in.messages.find("OBJ Import: texture vertex reference 3 out of range !\n"), std::string::npos);
        EXPECT_NE(in.messages.find("OBJ Import: vertex reference 3 out of range !\n"), std::string::npos);
        EXPECT_NE(in.messages.find("OBJ Import: vertex reference 6 out of range !\n"), std::string::npos);
        PolygonCopy p;
        in.mesh(0).polygon(0, p);
        EXPECT_EQ(p.vertexIndices.count, 3);  // the corners in range stay
    }
}

TEST(ObjRead, NothingUsableMissingFilesAndSecondImports)
{
    ObjImport empty("# nothing\nv 0 0 0\ng lonely\n");
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.objects.count, 0);
    EXPECT_EQ(empty.scene.objectCount(), 0);

    SceneX scene;
    GrowArray<NamedObject*> objects;
    EXPECT_EQ(read_obj(outputPath("no-such.obj").c_str(), scene.rootNode(), objects), -1);

    std::string path = writeFile("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Box\nf 1 2 3\n");
    read_obj(path.c_str(), scene.rootNode(), objects);
    read_obj(path.c_str(), scene.rootNode(), objects);
    EXPECT_EQ(namesOf(objects), (std::vector<std::string>{"Box", "Box.1"}));

    // A line far longer than any fixed buffer reads whole.
    std::string longLine = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < 3000; ++i)
        longLine += " 1 2 3";
    ObjImport big(longLine + "\n");
    PolygonCopy p;
    big.mesh(0).polygon(0, p);
    EXPECT_EQ(p.vertexIndices.count, 9000);
}

TEST(ObjWrite, GoldenTextSectionNamesAndBases)
{
    SceneX scene;
    auto* panel = new ExtrudedStandIn(&scene, "Front Panel");
    PolyMesh& m = panel->storedMesh();
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    m.addVertex(Vec3(0, 1.5, 0));
    m.addTexCoord(Vec3(0, 0, 0));
    m.addNormal(Vec3(0, 0, 1));
    int32_t v[3] = {0, 1, 2}, t[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    m.addPolygon(0, 1, 3, v, 3, t, 3, n);
    m.addPolygon(0, 1, 3, v, 0, nullptr, 3, n);
    auto* second = new ObjectP(&scene, "Tri");
    PolyMesh& s = second->storedMesh();
    s.addVertex(Vec3(0, 0, -1));
    s.addVertex(Vec3(1, 0, -1));
    s.addVertex(Vec3(0, 1, -1));
    addFace(s, -1, {2, 1, 0});

    std::string path = outputPath("golden.obj");
    ASSERT_EQ(write_obj(path.c_str(), listOf({panel, second}), 1, 1, "\n"), 0);
    const char* expected =
        "#\n# *** Kestrine Lumenforge generated OBJ file ***\n#\n"
        "# Object 'Front Panel'\n#\n# 3 vertices.\n# 1 texture vertices.\n# 1 normals.\n# 2 polygons.\n#\n"
        "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\nv 0.000000 1.500000 0.000000\n"
        "vt 0.000000 0.000000 0.000000\nvn 0.000000 0.000000 1.000000\n"
        "#\ng Front_Panel-Section_2\n#\nf 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1\n"
        "# Object 'Tri'\n#\n# 3 vertices.\n# 0 texture vertices.\n# 0 normals.\n# 1 polygons.\n#\n"
        "v 0.000000 0.000000 -1.000000\nv 1.000000 0.000000 -1.000000\nv 0.000000 1.000000 -1.000000\n"
        "#\ng Tri\n#\nf 6 5 4\n";
    EXPECT_EQ(readFile(path), expected);

    // A folder that does not exist: no file, -1 and the message.
    captureDiagnostics();
    EXPECT_EQ(write_obj("/nonexistent-folder/x.obj", listOf({panel}), 1, 1, "\n"), -1);
    std::fflush(stdout);
    EXPECT_EQ(capturedDiagnostics(), "Cannot open '/nonexistent-folder/x.obj'.\n");
}

TEST(ObjWrite, BakedTransformsAndReadBack)
{
    SceneX scene;
    auto* box = new ObjectP(&scene, "Box");
    addCube(box->storedMesh(), 0);
    box->localTransform().setTranslate(Vec3(10, 0, 0));
    box->markDirty(0x08);
    std::string path = outputPath("box-baked.obj");
    ASSERT_EQ(write_obj(path.c_str(), listOf({box}), 1, 1, "\r\n"), 0);
    GrowArray<NamedObject*> objects;
    SceneX other;
    captureDiagnostics();
    ASSERT_EQ(read_obj(path.c_str(), other.rootNode(), objects), 0);
    capturedDiagnostics();
    ASSERT_EQ(objects.count, 1);
    auto* back = static_cast<ObjectP*>(objects[0]);
    EXPECT_STREQ(back->name(), "Box-Section_1");
    Box3 bounds = back->worldBoundsOfMode(1);
    EXPECT_NEAR(bounds.x.min, 10.0, 1e-6);
    EXPECT_NEAR(bounds.x.max, 11.0, 1e-6);
    EXPECT_EQ(back->mesh(1)->polygonCount(), 6);
}

TEST(ObjRead, NumbersReadAsTheFullParserReadsThem)
{
    // Plain decimals take a short road; every other form the full parser.
    const char* words[] = {"0.1", "-12.625000", "1234567.123456", "0.000001", "123456789012345", "1234567890123456",
                           "5.0e3", "-0", ".5", "+7.25", "1.2.3", "0x10", "inf", "00012.5000", "9007199254740993"};
    std::string text;
    for (const char* w : words)
        text += std::string("v ") + w + " 0 0\n";
    text += "f";
    for (size_t i = 1; i <= sizeof words / sizeof words[0]; ++i)
        text += " " + std::to_string(i);
    text += "\n";
    ObjImport in(text);
    ASSERT_EQ(in.objects.count, 1);
    auto* o = static_cast<ObjectP*>(in.objects[0]);
    const PolyMesh& m = *o->mesh(1);
    std::vector<double> expected;
    for (const char* w : words)
        expected.push_back(std::strtod(w, nullptr));
    PolygonCopy p;
    m.polygon(0, p);
    ASSERT_EQ(p.vertexIndices.count, int32_t(expected.size()));
    for (int32_t k = 0; k < p.vertexIndices.count; ++k)
        EXPECT_EQ(m.vertex(p.vertexIndices[k]).x, expected[size_t(k)]) << words[k];
}
