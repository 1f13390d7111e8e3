// Geometry command blocks: the exact text written over a mesh, reading it
// back, and the elements a reader refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/poly_mesh.h"
#include "scene/geometry_cmd.h"
#include "tests/scene/scene_fixtures.h"

namespace {

// The block body written over mesh, each line without its indent and the
// empty line that follows it.
std::string body(PolyMesh& mesh)
{
    GeometryCmd block(&mesh);
    // Only writeKeywords runs here, so the result holds the element lines and the "#" count lines
    // but no closing "end GeometryCmd"; read() adds that itself, which lets a body be fed straight
    // back to it.
    return fixtures::plainLines(
        fixtures::writeText(&block, "geometry_out.txt", [&](SceneStream& s) { block.writeKeywords(s); }));
}

// Reads a block body (with its end line appended) into mesh; the last
// command's result.
int read(PolyMesh& mesh, const std::string& text)
{
    GeometryCmd block(&mesh);
    return fixtures::readText(&block, text + "\nend GeometryCmd\n", "geometry_in.txt");
}

// The list lengths become the counts, so a list left out goes in with count 0: a polygon without
// texture or normal indices.
void addPolygon(PolyMesh& m, int32_t kind, int32_t group, std::initializer_list<int32_t> v,
                std::initializer_list<int32_t> t = {}, std::initializer_list<int32_t> n = {})
{
    m.addPolygon(kind, group, static_cast<int32_t>(v.size()), v.begin(), static_cast<int32_t>(t.size()), t.begin(),
                 static_cast<int32_t>(n.size()), n.begin());
}

}  // namespace

TEST(GeometryCmdWrite, TriangleWithAllThreeListsWritesTheExactBlock)
{
    PolyMesh m;
    for (int i = 0; i < 3; ++i) {
        // The minus applies to an int, so i = 0 gives plain zero; a negated floating-point zero
        // could print as "-0.000000" and break the exact comparison.
        m.addVertex(Vec3(i, 0.5 * i, -i));
        m.addTexCoord(Vec3(0.25 * i, 1.0, 0.0));
        m.addNormal(Vec3(0.0, 0.0, 1.0));
    }
    addPolygon(m, kMeshPolygon, 0, {0, 1, 2}, {0, 1, 2}, {0, 1, 2});
    // After the keyword comes the group, then one vertex/texture/normal triple per corner: "f3 0
    // 0/0/0" is group 0 with corner 0/0/0.
    EXPECT_EQ("v 0.000000 0.000000 0.000000\n"
              "v 1.000000 0.500000 -1.000000\n"
              "v 2.000000 1.000000 -2.000000\n"
              "vt 0.000000 1.000000 0.000000\n"
              "vt 0.250000 1.000000 0.000000\n"
              "vt 0.500000 1.000000 0.000000\n"
              "vn 0.000000 0.000000 1.000000\n"
              "vn 0.000000 0.000000 1.000000\n"
              "vn 0.000000 0.000000 1.000000\n"
              "# 3 vertices  3 texture vertices  3 normals\n"
              "f3 0 0/0/0 1/1/1 2/2/2\n"
              "# 1 elements\n",
              body(m));
}

TEST(GeometryCmdWrite, OnlyUsedVerticesAreWrittenNumberedByFirstUse)
{
    PolyMesh m;
    for (int i = 0; i < 8; ++i)
        m.addVertex(Vec3(i, 0, 0));
    // First use numbers mesh vertices 5, 1, 7, 3 as 0, 1, 2, 3, so the line {7, 5} below comes out
    // as "2 0". Vertices 0, 2, 4 and 6 have no user and get no v line.
    addPolygon(m, kMeshPolygon, 2, {5, 1, 7, 3});
    addPolygon(m, kMeshLine, -1, {7, 5});
    EXPECT_EQ("v 5.000000 0.000000 0.000000\n"
              "v 1.000000 0.000000 0.000000\n"
              "v 7.000000 0.000000 0.000000\n"
              "v 3.000000 0.000000 0.000000\n"
              "# 4 vertices  0 texture vertices  0 normals\n"
              "f4 2 0 1 2 3\n"
              "l2 -1 2 0\n"
              "# 2 elements\n",
              body(m));
}

TEST(GeometryCmdWrite, ElementKeywordsFollowKindAndCornerCount)
{
    PolyMesh m;
    for (int i = 0; i < 5; ++i)
        m.addVertex(Vec3(i, i, 0));
    // This polygon uses all five vertices in mesh order, so block numbers equal mesh indices and
    // the later elements can be checked with the numbers they were given.
    addPolygon(m, kMeshPolygon, 0, {0, 1, 2, 3, 4});
    addPolygon(m, kMeshLine, 0, {0, 1, 2});
    addPolygon(m, kMeshLine, 0, {0, 1, 2, 3});
    addPolygon(m, kMeshLine, 0, {0, 1, 2, 3, 4});
    addPolygon(m, kMeshPoint, 1, {4});
    addPolygon(m, kMeshPoint, 1, {0, 2, 4});
    addPolygon(m, kMeshPolygon, 3, {1, 2}, {}, {0, 0});  // normals without texture: "v//n"
    // The two-corner polygon above already names normal 0, so the normal has to exist before the
    // block is written.
    m.addNormal(Vec3(0, 1, 0));
    std::string text = body(m);
    // The "n" keywords put the corner count before the group: 5 corners, group 0, then the
    // corners.
    EXPECT_NE(std::string::npos, text.find("fn 5 0 0 1 2 3 4\n"));
    EXPECT_NE(std::string::npos, text.find("l3 0 0 1 2\n"));
    EXPECT_NE(std::string::npos, text.find("l4 0 0 1 2 3\n"));
    EXPECT_NE(std::string::npos, text.find("ln 5 0 0 1 2 3 4\n"));
    // A single point carries no count: group 1, then vertex 4. Three points need "pn", with count
    // 3 ahead of group 1.
    EXPECT_NE(std::string::npos, text.find("p 1 4\n"));
    EXPECT_NE(std::string::npos, text.find("pn 3 1 0 2 4\n"));
    EXPECT_NE(std::string::npos, text.find("fn 2 3 1//0 2//0\n"));
    EXPECT_NE(std::string::npos, text.find("# 7 elements\n"));
}

TEST(GeometryCmdRead, CornerFormsAndPartialTextureListsAndRoundTrip)
{
    PolyMesh m;
    // Statements are split by white space, not by line, so many v, vt and vn entries can share one
    // line.
    ASSERT_EQ(0, read(m, "v 0 0 0 v 1 0 0 v 1 1 0 v 0 1 0 vt 0 0 0 vt 1 1 0 vn 0 0 1 vn 0 0 -1 vn 1 0 0 vn 0 1 0 "
                         "vn 0 -1 0 vn -1 0 0\n"
                         "f3 4 0//5 1//3 2//1\n"
                         "f4 -1 0/0 1/1 2 3/1\n"
                         "pn 2 7 2/1/0 3/0/4\n"));
    ASSERT_EQ(3, m.polygonCount());
    PolygonCopy p;
    m.polygon(0, p);
    EXPECT_EQ(4, p.group);
    EXPECT_EQ(0, p.texCoordIndices.count);  // "3//5" corners: normals only
    ASSERT_EQ(3, p.normalIndices.count);
    EXPECT_EQ(5, p.normalIndices[0]);
    EXPECT_EQ(1, p.normalIndices[2]);
    // The missing texture index on corner 2 costs the polygon its texture list, not its place: it
    // still counts among the three.
    m.polygon(1, p);
    EXPECT_EQ(-1, p.group);
    EXPECT_EQ(0, p.texCoordIndices.count);  // texture on three corners of four: dropped
    m.polygon(2, p);
    EXPECT_EQ(kMeshPoint, p.kind);
    ASSERT_EQ(2, p.texCoordIndices.count);
    EXPECT_EQ(1, p.texCoordIndices[0]);
    EXPECT_EQ(4, p.normalIndices[1]);

    // A block read back writes the same text again.
    std::string first = body(m);
    // Texts are compared rather than meshes because writing renumbers vertices, so indices in the
    // two meshes need not agree.
    PolyMesh again;
    ASSERT_EQ(0, read(again, first));
    EXPECT_EQ(first, body(again));
}

TEST(GeometryCmdRead, ABlockAppendsToAMeshWithItsOwnNumbering)
{
    PolyMesh m;
    ASSERT_EQ(0, read(m, "v 0 0 0 v 1 0 0 v 0 1 0 f3 0 0 1 2"));
    ASSERT_EQ(0, read(m, "v 5 0 0 v 6 0 0 v 5 1 0 vt 1 1 0 f3 1 2/0 1/0 0/0"));
    PolygonCopy p;
    m.polygon(1, p);
    // The first block left three vertices, so corner 2 of the second becomes 3 + 2 = 5 and corner
    // 0 becomes 3.
    EXPECT_EQ(5, p.vertexIndices[0]);
    EXPECT_EQ(3, p.vertexIndices[2]);
    EXPECT_EQ(0, p.texCoordIndices[0]);
    // The second block's own lines only: vertex 3 of the block does not exist.
    EXPECT_EQ(-1, read(m, "v 9 9 9 f3 0 0 1 3"));
    // Index 3 is valid in the mesh by now, but not in a block with one v line, so the element is
    // refused and the count stays at 2.
    EXPECT_EQ(2, m.polygonCount());
}

TEST(GeometryCmdRead, MalformedElementsAreRefused)
{
    // Besides bad indices and broken corner forms, the list covers counts of zero and groups just
    // outside the accepted range, -2 and 65536.
    const char* const refused[] = {
        "f3 0 0 1 3",        // no fourth v line
        "f3 0 0 1 2/1",      // one vt line only
        "f3 0 0 1 2//1",     // one vn line only
        "f3 0 0 1 a",        "f3 0 0 1 -1",   "f3 0 0 1 2/",     "f3 0 0 1 2//",   "f3 0 0 1 //2",
        "f3 0 0 1 2/0/",     "f3 0 0 1 2/x",  "f3 0 0 1 2/0/0/0", "f3 0 0 1 99999999999",
        "fn 0 0",            "ln -1 0 0",     "pn 0 0",          "f3 -2 0 1 2",    "f3 65536 0 1 2",
        "f3 x 0 1 2",        "fn x 0 0 1 2",
    };
    for (const char* element : refused) {
        PolyMesh m;
        // The prefix supplies three v lines, one vt and one vn, so the highest valid indices are
        // 2, 0 and 0.
        EXPECT_EQ(-1, read(m, std::string("v 0 0 0 v 1 0 0 v 0 1 0 vt 0 0 0 vn 0 0 1\n") + element)) << element;
        EXPECT_EQ(0, m.polygonCount()) << element;
    }
    PolyMesh m;
    // Both ends of the group range, -1 and 65535, are accepted.
    EXPECT_EQ(0, read(m, "v 0 0 0 v 1 0 0 v 0 1 0 f3 65535 0 1 2 f3 -1 0 1 2"));
    EXPECT_EQ(2, m.polygonCount());
}

TEST(GeometryCmdRead, ElementsLongerThanAWriterBufferRoundTrip)
{
    PolyMesh m;
    std::vector<int32_t> corners;
    for (int i = 0; i < 6000; ++i) {
        m.addVertex(Vec3(i, i % 7, 0));
        m.addTexCoord(Vec3(0, 0, 0));
        corners.push_back(i);
    }
    // The same array serves as vertex and texture indices, so each corner is written as a pair and
    // the element grows long enough to be split.
    m.addPolygon(kMeshPolygon, 1, 6000, corners.data(), 6000, corners.data(), 0, nullptr);
    std::string text = body(m);
    // About 60,000 characters of corners: the element goes on in a second line.
    size_t element = text.find("fn 6000");
    ASSERT_NE(std::string::npos, element);
    size_t closing = text.find("# 1 elements");
    // One newline ends the element in any case; a second before the closing count line proves that
    // it was broken across lines.
    EXPECT_GE(std::count(text.begin() + static_cast<long>(element), text.begin() + static_cast<long>(closing), '\n'), 2);
    PolyMesh back;
    ASSERT_EQ(0, read(back, text));
    ASSERT_EQ(1, back.polygonCount());
    PolygonCopy p;
    back.polygon(0, p);
    EXPECT_EQ(6000, p.vertexIndices.count);
    EXPECT_EQ(6000, p.texCoordIndices.count);
    // The vertex is looked up through the polygon's last index, so the check holds whatever number
    // the reader gave it.
    EXPECT_EQ(Vec3(5999, 5999 % 7, 0), back.vertex(p.vertexIndices[5999]));
}
