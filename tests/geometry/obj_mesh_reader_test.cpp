// The plain OBJ reader: what it appends to a mesh, the corner fields and
// their numbering, what it drops, and which paths it refuses.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/text_file.h"
#include "geometry/matrix4.h"
#include "geometry/obj_element_state.h"
#include "geometry/obj_mesh_reader.h"
#include "geometry/poly_mesh.h"

namespace {

// The process id in the name keeps test processes that run at the same time from writing over each
// other's files.
std::string tempPath(const std::string& leaf)
{
    return std::string(TEST_OUTPUT_DIR) + "/obj-" + std::to_string(getpid()) + "-" + leaf;
}

// Binary mode writes the bytes as given, so the "\r\n" and tab cases reach the reader unchanged.
// The caller removes the file.
std::string writeFile(const std::string& leaf, const std::string& text)
{
    std::string path = tempPath(leaf);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// A null pointer becomes an empty vector, so a list the mesh does not hold compares equal to {} in
// the expected tables.
std::vector<int32_t> list(const int32_t* indices, int32_t n)
{
    return indices ? std::vector<int32_t>(indices, indices + n) : std::vector<int32_t>();
}

}  // namespace

TEST(ObjMeshReader, AppendsGeometryNumberedFromWhatThisReadAdds)
{
    std::string path = writeFile("mesh.obj",
                                 "# a comment\ng roof\nusemtl red\ns 1\n"
                                 "v 1 2 3\nv 4 5 6\r\nv\t7 8 9\nv 1.5\n"
                                 "vt 0.5 0.25\nvt 1 1 1\nvn 0 0 1\n"
                                 "f 1/1/1 2/2/1 3//1\nfo 1 2 3\nl 1 4\np 4\nf 1 2 9 3 -1 x\n");
    PolyMesh mesh;
    mesh.addVertex(Vec3(-1, -1, -1));  // what was there: the file's numbers start after it
    mesh.addTexCoord(Vec3(9, 9, 9));
    ASSERT_EQ(readObjMesh(mesh, path.c_str()), 0);
    ASSERT_EQ(mesh.vertexCount(), 5);
    // Index 2 is the file's second vertex, whose line ends in "\r\n"; the carriage return must not
    // spoil the last number.
    EXPECT_EQ(mesh.vertex(2).z, 6.0);
    // The line "v 1.5" gives only x; the coordinates that are left out read as 0.
    EXPECT_EQ(mesh.vertex(4).x, 1.5);
    EXPECT_EQ(mesh.vertex(4).y, 0.0);
    ASSERT_EQ(mesh.texCoordCount(), 3);
    EXPECT_EQ(mesh.texCoord(1).z, 0.0);
    EXPECT_EQ(mesh.texCoord(2).z, 1.0);
    ASSERT_EQ(mesh.polygonCount(), 4);  // "fo" is not read

    // The expected numbers are zero-based mesh indices. File vertex 1 becomes index 1 because one
    // vertex was there already, while file normal 1 becomes index 0 because the mesh had no
    // normals.
    struct Expected {
        int32_t kind;
        std::vector<int32_t> vertices, texCoords, normals;
    } expected[] = {
        {0, {1, 2, 3}, {}, {0, 0, 0}},  // two texture numbers for three corners: dropped
        {1, {1, 4}, {}, {}},
        {2, {4}, {}, {}},
        {0, {1, 2, 3}, {}, {}},  // 9, -1 and x are outside the lists
    };
    PolygonRefs p;
    for (int32_t i = 0; i < 4; ++i) {
        mesh.polygonRefs(i, p);
        EXPECT_EQ(p.kind, expected[i].kind) << i;
        EXPECT_EQ(p.group, -1) << i;
        EXPECT_EQ(list(p.vertexIndices, p.cornerCount), expected[i].vertices) << i;
        EXPECT_EQ(list(p.texCoordIndices, p.texCoordCount), expected[i].texCoords) << i;
        EXPECT_EQ(list(p.normalIndices, p.normalCount), expected[i].normals) << i;
    }
    std::remove(path.c_str());
}

TEST(ObjMeshReader, TransformsVerticesAndReadsLongLines)
{
    std::string face = "f";
    std::string vertices;
    for (int i = 1; i <= 3000; ++i) {
        vertices += "v " + std::to_string(i) + " 0 0\n";
        face += " " + std::to_string(i);
    }
    // Guards the premise of the test: 3000 numbers with their blanks make a face line of nearly
    // 14,000 characters.
    ASSERT_GT(face.size(), 10000u);
    std::string path = writeFile("long.obj", vertices + face + "\n");
    PolyMesh mesh;
    Matrix4 shift = Matrix4::identity();
    shift.m[13] = 10.0;  // y + 10
    ASSERT_EQ(readObjMesh(mesh, path.c_str(), &shift), 0);
    ASSERT_EQ(mesh.polygonCount(), 1);
    PolygonRefs p;
    mesh.polygonRefs(0, p);
    EXPECT_EQ(p.cornerCount, 3000);
    // The last vertex was written as "v 3000 0 0", so y = 10 can come only from the matrix.
    EXPECT_EQ(mesh.vertex(2999).y, 10.0);
    std::remove(path.c_str());
}

TEST(ObjMeshReader, ALineLongerThanAMegabyteEndsTheReadWithoutHoldingIt)
{
    // A gigabyte of zeros (a hole, written as nothing) as one line after a
    // face: the read stops at the bound with what came before it.
    std::string path = writeFile("huge.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const off_t hole = off_t(1) << 30;
    ASSERT_EQ(::truncate(path.c_str(), hole), 0);
    FILE* tail = std::fopen(path.c_str(), "ab");
    std::fputs("\nv 5 5 5\n", tail);
    std::fclose(tail);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    PolyMesh mesh;
    // A failed read is not rolled back: the result is -1, yet the three vertices and the face read
    // before the long line stay in the mesh. The vertex after it is not reached.
    EXPECT_EQ(readObjMesh(mesh, path.c_str()), -1);
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(mesh.vertexCount(), 3);
    EXPECT_EQ(mesh.polygonCount(), 1);
    // ru_maxrss is a peak in kilobytes on Linux, hence the factor 1024. The peak may grow by less
    // than an eighth of the hole, 128 MiB, which a reader that held the whole line would exceed.
    EXPECT_LT(int64_t(after.ru_maxrss - before.ru_maxrss) * 1024, int64_t(hole / 8));
    std::remove(path.c_str());

    // A line of exactly the bound is read.
    std::string edge = "v 1 2 3" + std::string(kMaxTextLine - 8, ' ') + "\n";
    // Seven characters of text, kMaxTextLine - 8 blanks and the newline add up to the bound, so
    // the newline counts towards it.
    ASSERT_EQ(edge.size(), kMaxTextLine);
    path = writeFile("edge.obj", edge);
    PolyMesh read;
    EXPECT_EQ(readObjMesh(read, path.c_str()), 0);
    EXPECT_EQ(read.vertexCount(), 1);
    std::remove(path.c_str());
}

TEST(ObjMeshReader, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    PolyMesh mesh;
    EXPECT_EQ(readObjMesh(mesh, "/no/such/file.obj"), -1);
    EXPECT_EQ(readObjMesh(mesh, ""), -1);
    EXPECT_EQ(readObjMesh(mesh, nullptr), -1);
    EXPECT_EQ(readObjMesh(mesh, TEST_OUTPUT_DIR), -1);  // a folder
    std::string fifo = tempPath("pipe.obj");
    // Opening a FIFO for reading normally waits until some process opens it for writing, so a
    // plain open would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readObjMesh(mesh, fifo.c_str()), -1);  // no writer: opening it must not wait
    std::remove(fifo.c_str());
    // None of the refused paths may leave anything behind in the mesh they shared.
    EXPECT_EQ(mesh.vertexCount(), 0);
}

TEST(ObjMeshReader, AttributeTablesGroupThePolygonsByState)
{
    // States are numbered as polygons first use them. The first face has state 0; "a b" with red
    // makes 1, which the line shares; "s 2" makes 2; "s off" leads back to 1; blue makes 3 for the
    // point.
    std::string path = writeFile("states.obj",
                                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng a b\nusemtl red\nf 1 2 3\n"
                                 "g b a a\nl 1 2\ns 2\nf 1 2 3\ns off\nf 3 2 1\nusemtl blue\np 1\n");
    PolyMesh mesh;
    ObjElementState tables;
    ASSERT_EQ(readObjMesh(mesh, &tables, path.c_str(), nullptr), 0);
    ASSERT_EQ(mesh.polygonCount(), 6);
    // The same names in another order or repeated are the same group set.
    const int32_t groups[6] = {0, 1, 1, 2, 1, 3};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.polygonRecord(i).group, groups[i]) << i;
    ASSERT_EQ(tables.stateCount(), 4);
    // The set keeps one spelling, although "b a a" named it again later.
    EXPECT_EQ(tables.groupsOf(1), "a b");
    EXPECT_EQ(tables.materialOf(1), "red");
    EXPECT_EQ(tables.smoothingGroupOf(2), 2);
    EXPECT_EQ(tables.materialOf(3), "blue");
    PolyMesh plain;
    ASSERT_EQ(readObjMesh(plain, path.c_str()), 0);
    EXPECT_EQ(plain.polygonRecord(1).group, -1);  // no tables: group -1
}
