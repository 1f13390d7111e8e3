// The silhouette-edge table: facing triangles toggle their edges in, shared
// edges cancel, near-coincident vertices are welded first.

#include "render/records/render_mesh.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "geometry/matrix4.h"
#include "geometry/poly_mesh.h"

namespace {

void addFace(PolyMesh& m, std::initializer_list<int32_t> v)
{
    m.addPolygon(0, 0, int32_t(v.size()), v.begin(), 0, nullptr, 0, nullptr);
}

// Screen points of a simple view: x and y as they are, depth -z.
GrowArray<Vec3> flatScreen(const PolyMesh& m, const Matrix4& view)
{
    GrowArray<Vec3> out;
    for (int32_t i = 0; i < m.vertexCount(); ++i) {
        const Vec3 p = view.transformPoint(m.vertex(i));
        out.append(Vec3(p.x, p.y, -p.z));
    }
    return out;
}

// Every vertex pair for which the table holds an edge.
std::set<std::pair<int32_t, int32_t>> edgesIn(const RenderMesh& r, int32_t vertexCount)
{
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < vertexCount; ++i)
        for (int32_t j = i + 1; j < vertexCount; ++j)
            if (r.containsEdge(i, j))
                out.insert({i, j});
    return out;
}

}  // namespace

TEST(RenderMesh, ClosedCubeKeepsTheOutlineOfItsVisibleFaces)
{
    // Unit cube, faces wound counter-clockwise seen from outside.
    PolyMesh m;
    for (int i = 0; i < 8; ++i)
        m.addVertex(Vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    addFace(m, {0, 2, 3, 1});  // z = 0
    addFace(m, {4, 5, 7, 6});  // z = 1
    addFace(m, {0, 1, 5, 4});  // y = 0
    addFace(m, {2, 6, 7, 3});  // y = 1
    addFace(m, {0, 4, 6, 2});  // x = 0
    addFace(m, {1, 3, 7, 5});  // x = 1
    // Seen from (+x, +y, +z): the faces x = 1, y = 1 and z = 1 face the viewer.
    const Vec3 z = normalizeVec3(Vec3(1, 1, 1)), x = normalizeVec3(Vec3(1, 0, -1));
    const Matrix4 view = Matrix4::fromFrame(Vec3(0, 0, 0), x, z.cross(x), z).inverse();
    RenderMesh r(4096);
    EXPECT_EQ(0, r.buildSilhouetteEdges(m, flatScreen(m, view)));
    const std::set<std::pair<int32_t, int32_t>> hexagon = {{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}};
    EXPECT_EQ(hexagon, edgesIn(r, 8));

    // A rebuild forgets the previous pass.
    const Matrix4 front = Matrix4::identity();
    r.buildSilhouetteEdges(m, flatScreen(m, front));
    const std::set<std::pair<int32_t, int32_t>> square = {{4, 5}, {5, 7}, {6, 7}, {4, 6}};
    EXPECT_EQ(square, edgesIn(r, 8));
}

TEST(RenderMesh, FacingQuadKeepsItsBorderAndCancelsItsDiagonal)
{
    PolyMesh m;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)})
        m.addVertex(p);
    addFace(m, {0, 1, 2, 3});
    addFace(m, {0, 1});  // two corners: nothing
    RenderMesh r(7);
    r.buildSilhouetteEdges(m, flatScreen(m, Matrix4::identity()));
    const std::set<std::pair<int32_t, int32_t>> border = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
    EXPECT_EQ(border, edgesIn(r, 4));
    // Seen from behind nothing faces the viewer.
    r.buildSilhouetteEdges(m, flatScreen(m, Matrix4::rotationY(3.141592653589793)));
    EXPECT_TRUE(edgesIn(r, 4).empty());
}

TEST(RenderMesh, NearCoincidentVerticesAreWelded)
{
    struct Case {
        double gap;
        bool sharedEdgeStays;
    };
    for (const Case& k : {Case{0.00005, false}, Case{0.001, true}}) {
        // Two facets that meet along x = 1 with their own copies of the shared vertices.
        PolyMesh m;
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(1 + k.gap, 0, 0),
                              Vec3(2, 0, 0), Vec3(2, 1, 0), Vec3(1 + k.gap, 1, 0)})
            m.addVertex(p);
        addFace(m, {0, 1, 2, 3});
        addFace(m, {4, 5, 6, 7});
        RenderMesh r(4096);
        r.buildSilhouetteEdges(m, flatScreen(m, Matrix4::identity()));
        EXPECT_EQ(k.sharedEdgeStays, r.containsEdge(1, 2) == 1) << k.gap;
        EXPECT_EQ(k.sharedEdgeStays, r.containsEdge(4, 7) == 1) << k.gap;
        EXPECT_EQ(1, r.containsEdge(0, 1)) << k.gap;
    }
}

TEST(RenderMesh, SameWindingAlongAnEdgeLeavesTwoCopies)
{
    RenderMesh r(16);
    PolyMesh m;
    m.addVertex(Vec3(0, 0, 0));
    m.addVertex(Vec3(1, 0, 0));
    r.buildSilhouetteEdges(m, flatScreen(m, Matrix4::identity()));
    r.toggleEdge(0, 1);
    r.toggleEdge(0, 1);
    EXPECT_EQ(1, r.containsEdge(1, 0));
    r.toggleEdge(1, 0);  // cancels one copy
    EXPECT_EQ(1, r.containsEdge(0, 1));
    r.toggleEdge(1, 0);
    EXPECT_EQ(0, r.containsEdge(0, 1));
}
