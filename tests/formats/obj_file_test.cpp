// Wavefront OBJ: groups, negative and shifted references, continuation
// lines, coordinates that are not finite, files far larger than what they
// build, one face of very many corners, the writer's golden text, section
// names and bases.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "formats/model/model_file.h"
#include "formats/obj/obj_file.h"
#include "scene/transform_node.h"
#include "tests/formats/model_fixtures.h"
#include "tests/support/diagnostics_capture.h"
#include "tests/support/fnv_digest.h"

using namespace model_fixtures;

namespace {

// One import from start to finish: the constructor writes the text to a file, reads it into a
// scene of its own and keeps the objects, the result code and the printed messages for the test to
// check. The list holds bare pointers to objects made under that scene's root, so the tests look
// at them while the struct is alive.
struct ObjImport {
    SceneX scene;
    GrowArray<NamedObject*> objects;
    std::string messages;
    int result = 0;

    // Imports within one test share a file name, since writeFile adds only the test's name to it.
    // That works because the file is read here, before the next import writes over it.
    explicit ObjImport(const std::string& text, const char* name = "in.obj")
    {
        std::string path = writeFile(name, text);
        captureDiagnostics();
        result = read_obj(path.c_str(), scene.rootNode(), objects);
        // Pushes out what stdio still buffers, so that the captured text holds the messages to the
        // last line.
        std::fflush(stdout);
        messages = capturedDiagnostics();
    }
    // Neither the index nor the cast is checked, so a test first makes sure that the object
    // exists.
    PolyMesh& mesh(int i) { return *static_cast<ObjectP*>(objects[i])->mesh(1); }
    // The world positions of polygon p's corners of object i.
    std::vector<Vec3> corners(int i, int p)
    {
        auto* o = static_cast<ObjectP*>(objects[i]);
        PolygonCopy c;
        mesh(i).polygon(p, c);
        std::vector<Vec3> out;
        // Goes through the world matrix, so the result compares with the file's coordinates
        // whatever transform the object was given.
        for (int32_t k = 0; k < c.vertexIndices.count; ++k)
            out.push_back(o->worldMatrix().transformPoint(mesh(i).vertex(c.vertexIndices[k])));
        return out;
    }
};

// Each x is the vertex number less one, so a corner's x tells which vertex a reference reached.
// All but vertices 8 and 9 lie on the x axis, which makes "f 1 2 3" a face without area; the
// reader is expected to keep it.
const char* kTenVertices =
    "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\n"
    "v 5 0 0\nv 6 0 0\nv 7 0 1\nv 8 1 0\nv 9 0 0\n";

}  // namespace

TEST(ObjRead, GroupsReferencesAndContinuations)
{
    {
        // With no "g" line at all the faces go to an object of a fixed name.
        ObjImport in(std::string(kTenVertices) + "f 1 2 3\n");
        EXPECT_EQ(in.result, 0);
        EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"OBJ default"}));
        EXPECT_NE(in.messages.find("OBJ import done.\n"), std::string::npos);
    }
    {
        // The face before the first "g" joins the first group named.
        ObjImport in(std::string(kTenVertices) + "f 1 2 3\ng roof\nf 4 5 8\ng wall extra\nf 1 8 9\ng roof\nf 2 3 8\n");
        // Naming "roof" again returns to the first object, which ends with faces 1 2 3, 4 5 8 and
        // 2 3 8. Only the first word after "g" counts, so "wall extra" becomes "wall".
        EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"roof", "wall"}));
        EXPECT_EQ(in.mesh(0).polygonCount(), 3);
        EXPECT_EQ(in.mesh(1).polygonCount(), 1);
    }
    {
        // Negative numbers count back from the last vertex read: with ten vertices, -3 is vertex
        // 8, whose x is 7.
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
        // Eight normals against four texture coordinates, so 5, 6 and 7 fit only the normals. Each
        // normal's z is its own number, which shows below which one was taken.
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
        // The second backslash follows the 8 directly, with the 9 at the very start of the next
        // line. Five corners (1, 2, 3, 8, 9) prove that the break separates words; joined, they
        // would read as 89.
        ObjImport in(std::string(kTenVertices) + "f 1 2 \\\n 3 8\\\n9\nf 1 2 3\n");
        EXPECT_EQ(in.mesh(0).polygonCount(), 2);
        PolygonCopy p;
        in.mesh(0).polygon(0, p);
        EXPECT_EQ(p.vertexIndices.count, 5);
    }
    {
        // The messages count from zero: normal 9 is reported as 8, texture vertex 4 as 3 and
        // vertex 7 as 6. Vertex 0, which names nothing, is reported as 3, the number of vertices.
        // The file has no normals, so texture number 4 can't be taken as one.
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
    // A vertex and a group name without a face make no object, yet the import counts as a success;
    // only the file that can't be opened, below, gives -1.
    ObjImport empty("# nothing\nv 0 0 0\ng lonely\n");
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.objects.count, 0);
    EXPECT_EQ(empty.scene.objectCount(), 0);

    SceneX scene;
    GrowArray<NamedObject*> objects;
    EXPECT_EQ(read_obj(outputPath("no-such.obj").c_str(), scene.rootNode(), objects), -1);

    std::string path = writeFile("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Box\nf 1 2 3\n");
    read_obj(path.c_str(), scene.rootNode(), objects);
    // The second import adds to the same list without clearing it, and the name already taken in
    // the scene gets a number.
    read_obj(path.c_str(), scene.rootNode(), objects);
    EXPECT_EQ(namesOf(objects), (std::vector<std::string>{"Box", "Box.1"}));

    // A line far longer than any fixed buffer reads whole.
    std::string longLine = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    // 3000 rounds of three references make 9000 corners on one line of about 18,000 characters.
    // Repeated vertices must stay separate corners.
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
    // A single texture coordinate and a single normal serve all the corners, so the two faces
    // differ only in whether they carry texture indices: "1/1/1" against "1//1".
    m.addTexCoord(Vec3(0, 0, 0));
    m.addNormal(Vec3(0, 0, 1));
    int32_t v[3] = {0, 1, 2}, t[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    // Group 1 is written as "Section_2": the name counts sections from one.
    m.addPolygon(0, 1, 3, v, 3, t, 3, n);
    m.addPolygon(0, 1, 3, v, 0, nullptr, 3, n);
    auto* second = new ObjectP(&scene, "Tri");
    PolyMesh& s = second->storedMesh();
    s.addVertex(Vec3(0, 0, -1));
    s.addVertex(Vec3(1, 0, -1));
    s.addVertex(Vec3(0, 1, -1));
    // Group -1 belongs to no section, so the object's name stands alone after "g".
    addFace(s, -1, {2, 1, 0});

    std::string path = outputPath("golden.obj");
    ASSERT_EQ(write_obj(path.c_str(), listOf({panel, second}), 1, 1, "\n"), 0);
    // References run on through the whole file: the second object's corners 2, 1, 0 become 6 5 4,
    // because three vertices come before its own. The space in the name becomes an underscore on
    // the "g" line but stays in the comment.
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
    // The move is held by the transform alone; the stored cube still runs from 0 to 1.
    box->localTransform().setTranslate(Vec3(10, 0, 0));
    box->markDirty(0x08);
    std::string path = outputPath("box-baked.obj");
    // Written with carriage returns, so the import below also shows that the reader copes with
    // such line ends.
    ASSERT_EQ(write_obj(path.c_str(), listOf({box}), 1, 1, "\r\n"), 0);
    GrowArray<NamedObject*> objects;
    SceneX other;
    captureDiagnostics();
    ASSERT_EQ(read_obj(path.c_str(), other.rootNode(), objects), 0);
    capturedDiagnostics();
    ASSERT_EQ(objects.count, 1);
    auto* back = static_cast<ObjectP*>(objects[0]);
    EXPECT_STREQ(back->name(), "Box-Section_1");
    // Bounds of 10 to 11 show that the writer put the translation into the vertices; untransformed
    // ones would come back as 0 to 1.
    Box3 bounds = back->worldBoundsOfMode(1);
    EXPECT_NEAR(bounds.x.min, 10.0, 1e-6);
    EXPECT_NEAR(bounds.x.max, 11.0, 1e-6);
    EXPECT_EQ(back->mesh(1)->polygonCount(), 6);
}

TEST(ObjRead, NumbersReadAsTheFullParserReadsThem)
{
    // Plain decimals take a short road; every other form the full parser.
    const char* words[] = {"0.1", "-12.625000", "1234567.123456", "0.000001", "123456789012345", "1234567890123456",
                           "5.0e3", "-0", ".5", "+7.25", "1.2.3", "0x10", "00012.5000", "9007199254740993"};
    std::string text;
    for (const char* w : words)
        text += std::string("v ") + w + " 0 0\n";
    // One face names all the vertices in order, so corner k leads back to words[k].
    text += "f";
    for (size_t i = 1; i <= sizeof words / sizeof words[0]; ++i)
        text += " " + std::to_string(i);
    text += "\n";
    ObjImport in(text);
    ASSERT_EQ(in.objects.count, 1);
    auto* o = static_cast<ObjectP*>(in.objects[0]);
    const PolyMesh& m = *o->mesh(1);
    std::vector<double> expected;
    // strtod sets the standard, odd forms included: "1.2.3" stops at 1.2, "0x10" is 16, and
    // 9007199254740993, which a double can't hold, rounds to 9007199254740992.
    for (const char* w : words)
        expected.push_back(std::strtod(w, nullptr));
    PolygonCopy p;
    m.polygon(0, p);
    ASSERT_EQ(p.vertexIndices.count, int32_t(expected.size()));
    // Compared exactly, since a short road that is off in the last bit would be a different
    // number.
    for (int32_t k = 0; k < p.vertexIndices.count; ++k)
        EXPECT_EQ(m.vertex(p.vertexIndices[k]).x, expected[size_t(k)]) << words[k];
}

TEST(ObjRead, CoordinatesThatAreNotFiniteAreLeftOutWithANote)
{
    // Vertices 5 to 7, texture coordinate 3 and normal 2 are refused; they
    // keep their numbers, so the references after them still mean what the
    // file says.
    ObjImport in("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                 "v nan 0 0\nv 0 inf 0\nv 0 0 -INF\n"
                 "vt 0 0\nvt 1 0\nvt nan 1\n"
                 "vn 0 0 1\nvn 0 0 inf\n"
                 "g quad\nf 1 2 5 3 4\n"
                 "g tri\nf 1 6 7\n"
                 "g back\nf -7 -6 -5\n"
                 "g textured\nf 1/1 2/2 3/3\n"
                 "g lit\nf 1//1 2//2 3//1\n"
                 "g fine\nf 1/1/1 2/2/1 3/1/1\n");
    EXPECT_EQ(in.result, 0);
    // "tri" is missing because refusing vertices 6 and 7 leaves it one corner. "quad" loses only
    // its refused corner and keeps four.
    EXPECT_EQ(namesOf(in.objects), (std::vector<std::string>{"quad", "back", "textured", "lit", "fine"}));
    // Three vertices, one texture coordinate and one normal make the five.
    EXPECT_EQ(importNote(),
              "5 vertices, texture coordinates or normals of the file are not finite numbers (nan or inf): "
              "they were left out, with the corners that use them.");
    EXPECT_NE(in.messages.find("OBJ Import: vertex reference 4 is not a finite point !\n"), std::string::npos);

    struct Expected {
        const char* name;
        std::vector<double> xs, ys;
        int32_t texCoords, normals;
    };
    // Rows stand in the order of the names checked above, as the loop pairs them with the objects
    // by index. In "back", -7 still means vertex 1, because the refused vertices are counted.
    const Expected table[] = {
        {"quad", {0, 1, 1, 0}, {0, 0, 1, 1}, 0, 0},
        {"back", {0, 1, 1}, {0, 0, 1}, 0, 0},
        {"textured", {0, 1, 1}, {0, 0, 1}, 0, 0},  // one corner's is refused: the list goes
        {"lit", {0, 1, 1}, {0, 0, 1}, 0, 0},
        {"fine", {0, 1, 1}, {0, 0, 1}, 3, 3},
    };
    for (int i = 0; i < in.objects.count; ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        ASSERT_EQ(in.mesh(i).polygonCount(), 1);
        std::vector<Vec3> c = in.corners(i, 0);
        ASSERT_EQ(c.size(), e.xs.size());
        for (size_t k = 0; k < c.size(); ++k) {
            EXPECT_EQ(c[k].x, e.xs[k]);
            EXPECT_EQ(c[k].y, e.ys[k]);
        }
        PolygonCopy p;
        in.mesh(i).polygon(0, p);
        EXPECT_EQ(p.texCoordIndices.count, e.texCoords);
        EXPECT_EQ(p.normalIndices.count, e.normals);
        // Looks at all the stored vertices, not just the corners, so a refused point can't stay
        // behind unused. The sum is finite only if none of the three coordinates is nan or
        // infinite.
        for (int32_t v = 0; v < in.mesh(i).vertexCount(); ++v)
            EXPECT_TRUE(std::isfinite(in.mesh(i).vertex(v).x + in.mesh(i).vertex(v).y + in.mesh(i).vertex(v).z));
    }
    // A file of finite numbers has nothing to say.
    ObjImport plain("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(importNote(), "");
}

namespace {

// The most this process has held, in bytes.
int64_t peakBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes.
    return int64_t(usage.ru_maxrss) * 1024;
}

}  // namespace

TEST(ObjRead, FilesFarLargerThanWhatTheyBuildAndOverlongWords)
{
    // A gigabyte of zeros (a hole, written as nothing) between two faces:
    // one line the reader passes over without holding it.
    const std::string path = writeFile("huge.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const int64_t hole = int64_t(1) << 30;
    // Growing a file with truncate fills the new part with zero bytes. The size is taken by
    // reading the file whole, which is cheap only while it is still small.
    ASSERT_EQ(::truncate(path.c_str(), off_t(readFile(path).size() + hole)), 0);
    // The leading line break ends the line of zeros. Without it "v 0 0 1" would be part of that
    // line, and the second face would lack its vertex 4.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\nv 0 0 1\nf 1 2 4\n";
    // Taken once the file is ready, so that preparing it is not counted against the reader.
    const int64_t before = peakBytes();
    {
        SceneX scene;
        GrowArray<NamedObject*> objects;
        EXPECT_EQ(read_obj(path.c_str(), scene.rootNode(), objects), 0);
        ASSERT_EQ(objects.count, 1);
        EXPECT_EQ(static_cast<ObjectP*>(objects[0])->mesh(1)->polygonCount(), 2);
        EXPECT_EQ(importNote(), "");
    }
    // An eighth of the gigabyte, 128 MiB, leaves room for ordinary use but not for holding the
    // line. The peak doesn't fall again, so freeing the memory afterwards would not hide it.
    EXPECT_LT(peakBytes() - before, hole / 8);
    std::remove(path.c_str());

    // A word the reader must read that runs past its bound refuses the file
    // and says where; a long first word (no keyword) is only passed over.
    const std::string head = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Case {
        std::string text;
        int32_t objects;
        const char* note;
    };
    const Case cases[] = {
        {head + "v 1" + std::string(5000, '0') + " 0 0\n", 0,
         "Line 5 of the file holds a word of more than 4096 characters: the file was not read."},
        {head + "g " + std::string(5000, 'g') + "\n", 0,
         "Line 5 of the file holds a word of more than 4096 characters: the file was not read."},
        {head + "f 1 2 " + std::string(4097, '3') + "\n", 0,
         "Line 5 of the file holds a word of more than 4096 characters: the file was not read."},
        {"#" + std::string(5000, '#') + "\n" + head, 1, ""},
        {head + "f 1 2 " + std::string(4095, '0') + "3\n", 1, ""},  // 4096 characters: within the bound
    };
    for (const Case& c : cases) {
        ObjImport in(c.text);
        // A refused file still returns 0; the empty list and the note are what tell it apart.
        EXPECT_EQ(in.result, 0);
        EXPECT_EQ(in.objects.count, c.objects);
        EXPECT_EQ(importNote(), c.note);
    }
}

namespace {

// FNV-1a over what an import made that a user sees.
class ImportDigest : public FnvDigest {
public:
    // The order of the calls is part of the digest: adding, dropping or moving one changes the
    // value expected in the test below, even if the reader is unchanged.
    void addObjects(const GrowArray<NamedObject*>& objects)
    {
        PolygonRefs p;
        for (NamedObject* named : objects) {
            for (const char* c = named->name(); *c; ++c)
                add(*c);
            auto* object = static_cast<ObjectP*>(named);
            for (double m : object->localTransform().matrix().m)
                add(m);
            const PolyMesh& mesh = *object->mesh(1);
            for (int32_t i = 0; i < mesh.vertexCount(); ++i)
                add(mesh.vertex(i));
            for (int32_t i = 0; i < mesh.texCoordCount(); ++i)
                add(mesh.texCoord(i));
            for (int32_t i = 0; i < mesh.normalCount(); ++i)
                add(mesh.normal(i));
            for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
                mesh.polygonRefs(i, p);
                add(p.kind);
                add(p.smoothingGroup);
                for (int32_t k = 0; k < p.cornerCount; ++k) {
                    add(p.vertexIndices[k]);
                    // A missing list still adds a value for each corner, so having no texture or
                    // normal indices differs from having them.
                    add(p.texCoordIndices ? p.texCoordIndices[k] : -2);
                    add(p.normalIndices ? p.normalIndices[k] : -2);
                }
            }
        }
    }
};

}  // namespace

TEST(ObjRead, OneFaceOfVeryManyCornersReadsAsBefore)
{
    // 200,000 corners round a ring of 999 vertices with texture
    // coordinates, beside a plain quad, continued over a line break halfway;
    // the digest is the reader's before it read in blocks.
    std::string text;
    char line[96];
    // Coordinates go through text with six decimals, so the digest rests on those digits and not
    // on the last bits of cos and sin.
    for (int i = 0; i < 999; ++i) {
        const double a = 6.283185307179586 * i / 999;
        std::snprintf(line, sizeof line, "v %f %f %f\nvt %f 0\n", std::cos(a), std::sin(a), 0.001 * (i % 7),
                      i / 999.0);
        text += line;
    }
    text += "g quad\nf 1 2 3 4\ng ring\nf";
    for (int k = 0; k < 200000; ++k) {
        // Vertices go round in order, corner 1000 being vertex 1 again, while texture numbers step
        // by 7: the second corner is 2/8. The two lists therefore differ, and mixing them up would
        // show.
        std::snprintf(line, sizeof line, " %d/%d", k % 999 + 1, (k * 7) % 999 + 1);
        text += line;
        // The line breaks after corner 100,001, and the rest must join the same face.
        if (k == 100000)
            text += " \\\n";
    }
    text += "\n";
    ObjImport in(text);
    ASSERT_EQ(namesOf(in.objects), (std::vector<std::string>{"quad", "ring"}));
    // The full count shows that neither the line break nor the repeated vertices split or
    // shortened the face.
    EXPECT_EQ(in.mesh(1).polygonRecord(0).cornerCount, 200000);
    ImportDigest digest;
    digest.addObjects(in.objects);
    EXPECT_EQ(digest.value(), 11376673290152565095ull);
}
