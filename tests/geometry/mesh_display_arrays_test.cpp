/*
 * Tests how MeshDisplayArrays turns a PolyMesh into float vertices, a flat list of corner indices
 * and one record per display polygon. The records and the index list run in step, so a reader
 * advances through the indices by each record's corner count, as displayedPolygons does. build
 * keeps polygons whole and buildDiced cuts them along axis-aligned grids; both are held against
 * hand-computed values, areas or vertices added one at a time. Polygons named in gCartoonPolygons
 * take their texture coordinates from the view direction. That set is global, so a test that fills
 * it must clear it again.
 */
#include "geometry/mesh_display_arrays.h"

#include "geometry/poly_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

// The test's own answer to the cartoon question: the polygons listed here.
static std::set<int32_t> gCartoonPolygons;

namespace {

// Looks each polygon up in the global set at the time of the call, so a test changes the answer by
// changing the set and keeps using the same style object.
class ListedPolygons final : public DisplayPolygonStyle {
public:
    bool cartoonPolygon(int32_t polygon) const override { return gCartoonPolygons.count(polygon) != 0; }
};

const DisplayPolygonStyle* listedPolygons()
{
    static ListedPolygons style;
    return &style;
}

// Adds a polygon without texture or normal lists, so its corners take the plane normal and the
// texture coordinate (0, 0).
int32_t addFace(PolyMesh& mesh, std::vector<int32_t> corners, int32_t kind = 0, int32_t group = 0)
{
    return mesh.addPolygon(kind, group, static_cast<int32_t>(corners.size()), corners.data(), 0, nullptr, 0,
                           nullptr);
}

// Bits 0, 1 and 2 of a vertex index are its x, y and z, so vertex 5 is (1, 0, 1). Each face is
// wound so that its normal points out of the cube: the first, 0 2 3 1, gives (0, 0, -1).
void makeCube(PolyMesh& mesh)
{
    for (int i = 0; i < 8; ++i)
        mesh.addVertex(Vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    addFace(mesh, {0, 2, 3, 1});
    addFace(mesh, {4, 5, 7, 6});
    addFace(mesh, {0, 1, 5, 4});
    addFace(mesh, {2, 6, 7, 3});
    addFace(mesh, {0, 4, 6, 2});
    addFace(mesh, {1, 3, 7, 5});
}

Vec3 position(const DisplayVertex& v) { return Vec3(v.x, v.y, v.z); }

// Every display polygon's corner positions, in order.
std::vector<std::vector<Vec3>> displayedPolygons(const MeshDisplayArrays& arrays)
{
    std::vector<std::vector<Vec3>> out;
    int32_t next = 0;
    for (const DisplayPolygon& p : arrays.polygons) {
        std::vector<Vec3> corners;
        for (int32_t k = 0; k < p.cornerCount; ++k)
            corners.push_back(position(arrays.vertices[arrays.cornerIndices[next++]]));
        out.push_back(corners);
    }
    // The corner counts must use up the index list exactly; a rest would mean indices that belong
    // to no polygon.
    EXPECT_EQ(next, arrays.cornerIndices.count);
    return out;
}

// Half the length of the summed cross products gives the area of a flat polygon at any tilt and
// any distance from the origin, as the origin's share cancels round the closed loop.
double area(const std::vector<Vec3>& corners)
{
    Vec3 n(0, 0, 0);
    for (size_t i = 0; i < corners.size(); ++i)
        n = n + corners[i].cross(corners[(i + 1) % corners.size()]);
    return n.length() / 2;
}

Range extent(const std::vector<Vec3>& corners, int axis)
{
    Range r;
    for (const Vec3& c : corners)
        r.include(axis == 0 ? c.x : (axis == 1 ? c.y : c.z));
    return r;
}

const Matrix4 kIdentity = Matrix4::identity();

}  // namespace

TEST(MeshDisplayArrays, InterleavedLayoutIsT2fN3fV3f)
{
    // Two texture, three normal and three position floats take 8 + 12 + 12 = 32 bytes. OpenGL
    // reads this interleaved format by fixed offsets, so padding or a moved field would shift the
    // attributes.
    EXPECT_EQ(sizeof(DisplayVertex), 32u);
    EXPECT_EQ(offsetof(DisplayVertex, u), 0u);
    EXPECT_EQ(offsetof(DisplayVertex, nx), 8u);
    EXPECT_EQ(offsetof(DisplayVertex, x), 20u);
    DisplayVertex v;
    EXPECT_EQ(v, DisplayVertex());
    EXPECT_EQ(v.z, 0.0f);
    DisplayPolygon p;
    EXPECT_EQ(p.kind, -1);
    EXPECT_EQ(p.cornerCount, -1);
    EXPECT_EQ(p.group, -1);
}

TEST(MeshDisplayArrays, CubeSharesOnlyIdenticalCorners)
{
    PolyMesh cube;
    makeCube(cube);
    cube.polygonRecord(3).group = 5;
    MeshDisplayArrays arrays;
    EXPECT_FALSE(arrays.build(cube, nullptr, nullptr, kIdentity));
    EXPECT_EQ(arrays.vertices.count, 24);  // face normals differ at every corner
    EXPECT_EQ(arrays.cornerIndices.count, 24);
    ASSERT_EQ(arrays.polygons.count, 6);
    EXPECT_EQ(arrays.polygons[3].group, 5);
    EXPECT_EQ(arrays.polygons[3].cornerCount, 4);
    EXPECT_EQ(arrays.polygons[3].kind, 0);
    EXPECT_EQ(arrays.bounds.x.min, 0.0);
    EXPECT_EQ(arrays.bounds.z.max, 1.0);
    // Each corner carries its polygon's plane normal and (0, 0) texture.
    for (int32_t c = 0; c < 4; ++c) {
        const DisplayVertex& v = arrays.vertices[arrays.cornerIndices[c]];
        EXPECT_EQ(Vec3(v.nx, v.ny, v.nz), Vec3(0, 0, -1));
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(position(v), cube.vertex(cube.polygonRecord(0).vertexIndices[c]));
    }

    // With smoothed normals the three faces meeting at a cube corner agree on its normal, so the
    // 24 corners come down to 8 vertices while the index list keeps its length.
    cube.smoothNormals(0, true);
    arrays.build(cube, nullptr, nullptr, kIdentity);
    EXPECT_EQ(arrays.vertices.count, 8);
    EXPECT_EQ(arrays.cornerIndices.count, 24);

    // Objects keep copies of their arrays.
    MeshDisplayArrays kept(arrays);
    EXPECT_EQ(kept.vertices.count, 8);
    EXPECT_EQ(kept.cornerIndices[23], arrays.cornerIndices[23]);

    // Rebuilding starts from empty lists.
    PolyMesh empty;
    arrays.build(empty, nullptr, nullptr, kIdentity);
    EXPECT_EQ(arrays.vertices.count, 0);
    EXPECT_TRUE(arrays.bounds.x.isEmpty());
}

TEST(MeshDisplayArrays, SharingIsByValueNotByMeshIndex)
{
    PolyMesh mesh;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 0), Vec3(std::nan(""), 0, 0)})
        mesh.addVertex(v);
    mesh.addNormal(Vec3(0, 0, 1));
    mesh.addNormal(Vec3(0, 0, 1));
    const int32_t n0[] = {0, 0, 0}, n1[] = {1, 1, 1};
    const int32_t first[] = {0, 1, 2}, twin[] = {3, 1, 2}, bad[] = {4, 1, 2};
    mesh.addPolygon(0, 0, 3, first, 0, nullptr, 3, n0);
    mesh.addPolygon(0, 0, 3, twin, 0, nullptr, 3, n1);  // equal values under other indices
    mesh.addPolygon(0, 0, 3, bad, 0, nullptr, 3, n0);
    mesh.addPolygon(0, 0, 3, bad, 0, nullptr, 3, n0);
    MeshDisplayArrays arrays;
    arrays.build(mesh, nullptr, nullptr, kIdentity);
    ASSERT_EQ(arrays.cornerIndices.count, 12);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(arrays.cornerIndices[3 + c], arrays.cornerIndices[c]);
    // A NaN corner equals nothing, so each use of it is a vertex of its own.
    EXPECT_NE(arrays.cornerIndices[6], arrays.cornerIndices[9]);
    EXPECT_EQ(arrays.cornerIndices[7], arrays.cornerIndices[1]);
    // The first triangle adds three vertices, its twin none, and the last two triangles one NaN
    // vertex each: 3 + 0 + 2 = 5.
    EXPECT_EQ(arrays.vertices.count, 5);
}

TEST(MeshDisplayArrays, BuildMatchesCornerByCornerAddition)
{
    // Random polygons of 1 to 150 corners over few vertices and normals, so
    // that corners repeat, vertices carry several normals, and polygons
    // straddle every internal batch; some indices are out of range.
    std::mt19937 rng(5);
    PolyMesh mesh;
    for (int i = 0; i < 40; ++i)
        mesh.addVertex(Vec3(rng() % 5, rng() % 5, rng() % 3));
    mesh.addVertex(mesh.vertex(3));  // the same values under another index
    for (int i = 0; i < 4; ++i) {
        mesh.addNormal(normalizeVec3(Vec3(1.0 + rng() % 3, rng() % 3, 1)));
        mesh.addTexCoord(Vec3(0.25 * i, 0.5, 0));
    }
    gCartoonPolygons.clear();
    for (int p = 0; p < 300; ++p) {
        int32_t n = 1 + static_cast<int32_t>(rng() % (p % 10 == 0 ? 150 : 6));
        std::vector<int32_t> v(n), t(n), nn(n);
        for (int32_t k = 0; k < n; ++k) {
            v[k] = static_cast<int32_t>(rng() % 43) - 1;  // -1 and 41 are out of range
            // There are four texture coordinates, so index 4 is out of range too; the normal
            // indices below stay in range.
            t[k] = static_cast<int32_t>(rng() % 5);
            nn[k] = static_cast<int32_t>(rng() % 4);
        }
        bool withNormals = p % 7 != 3, withTex = p % 5 != 1;
        // The group is the polygon's own number, so the check on the last record at the end shows
        // that the records kept their order.
        mesh.addPolygon(0, p, n, v.data(), withTex ? n : 0, t.data(), withNormals ? n : 0, nn.data());
        if (p % 11 == 0)
            gCartoonPolygons.insert(p);
    }
    const Vec3 view = normalizeVec3(Vec3(0.3, 0.2, 1));
    MeshDisplayArrays built;
    bool cartoon = built.build(mesh, listedPolygons(), &view, kIdentity);
    EXPECT_TRUE(cartoon);

    // The reference adds corners one by one through addVertex. Equality is demanded index by
    // index, so build must also create its vertices in order of first use and not only find the
    // same set.
    MeshDisplayArrays expected;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        const MeshPolygon& p = mesh.polygonRecord(i);
        Vec3 face = mesh.polygonNormal(i);
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            Vec3 n = p.normalIndices ? mesh.normal(p.normalIndices[k]) : face;
            Vec3 t(0, 0, 0);
            if (p.texCoordIndices) {
                if (gCartoonPolygons.count(i)) {
                    // A cartoon polygon uses the cosine between view and normal for both u and v,
                    // held within 0.01 to 0.99. This applies only where the polygon has a texture
                    // list; otherwise the coordinate stays (0, 0).
                    double d = std::min(0.99, std::max(0.01, view.dot(normalizeVec3(n))));
                    t = Vec3(d, d, 0);
                } else {
                    t = mesh.texCoord(p.texCoordIndices[k]);
                }
            }
            expected.cornerIndices.append(expected.addVertex(mesh.vertex(p.vertexIndices[k]), n, t));
        }
    }
    // Cleared before the checks, because a failing ASSERT leaves the test at once and the set
    // would stay filled for the tests after it.
    gCartoonPolygons.clear();
    ASSERT_EQ(built.vertices.count, expected.vertices.count);
    for (int32_t i = 0; i < built.vertices.count; ++i)
        ASSERT_EQ(built.vertices[i], expected.vertices[i]) << i;
    ASSERT_EQ(built.cornerIndices.count, expected.cornerIndices.count);
    for (int32_t i = 0; i < built.cornerIndices.count; ++i)
        ASSERT_EQ(built.cornerIndices[i], expected.cornerIndices[i]) << i;
    ASSERT_EQ(built.polygons.count, mesh.polygonCount());
    EXPECT_EQ(built.polygons[299].group, 299);
}

TEST(MeshDisplayArrays, VertexBuckets)
{
    auto bucket = [](float u, float x) {
        DisplayVertex v;
        v.u = u;
        v.x = x;
        return MeshDisplayArrays::vertexBucket(v);
    };
    EXPECT_EQ(bucket(0, 0), 0);
    // The sum of about -1.5 is cut to -1, and a negative remainder is brought back into range by
    // adding the 4,093 buckets: 4092.
    EXPECT_EQ(bucket(-1.5f / 383, 0), 4092);  // weighted sum -1
    EXPECT_EQ(bucket(0, 1), 331);
    EXPECT_EQ(bucket(0, 0.999f), 330);     // truncated toward zero
    // The weight of x is 331, so the sum is 2776629248, which in 32 bits becomes -1518338048. Its
    // remainder by 4093 is -2861, and adding 4093 gives 1232.
    EXPECT_EQ(bucket(0, 8388608.0f), 1232);  // the sum cut to 32 bits goes negative
    EXPECT_EQ(bucket(0, std::nanf("")), 0);
    EXPECT_EQ(bucket(0, 1e30f), 0);  // beyond 64 bits: no undefined conversion
}

TEST(MeshDisplayArrays, AddVertexSharesEqualValuesAcrossTableGrowth)
{
    MeshDisplayArrays arrays;
    const int n = 20000;  // well past the 4,093 buckets
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(arrays.addVertex(Vec3(i * 0.001, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), i);
    // Looks up every seventh point again, from the end. Each must return its first index, so
    // entries made before the table grew have to be found afterwards as well.
    for (int i = n - 1; i >= 0; i -= 7)
        ASSERT_EQ(arrays.addVertex(Vec3(i * 0.001, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), i);
    EXPECT_EQ(arrays.vertices.count, n);
    // -0 and +0 are equal floats, so they are one vertex.
    EXPECT_EQ(arrays.addVertex(Vec3(0, 0, 0), Vec3(-0.0, -0.0, 1), Vec3(-0.0, 0, 0)), 0);
    // A NaN never equals anything, not even itself.
    int32_t a = arrays.addVertex(Vec3(std::nan(""), 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0));
    EXPECT_NE(arrays.addVertex(Vec3(std::nan(""), 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), a);

    // Another set of arrays starts from its own vertices.
    MeshDisplayArrays other;
    // The first arrays already hold this very vertex at index 5000 (5000 * 0.001 = 5). Anything
    // but 0 here would be an index into the wrong object's list.
    EXPECT_EQ(other.addVertex(Vec3(5, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), 0);
    EXPECT_EQ(other.addVertex(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), 1);
    EXPECT_EQ(other.addVertex(Vec3(5, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), 0);
    other.reset();
    // This vertex had index 1 before the reset; getting 0 shows that the lookup forgot the old
    // entries along with the list.
    EXPECT_EQ(other.addVertex(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 0)), 0);
    MeshDisplayArrays::clearVertexHash();
}

TEST(MeshDisplayArrays, HashChainsStayShortOnUnitAndPixelGrids)
{
    for (double size : {1.0, 200.0}) {
        PolyMesh grid;
        const int n = 200;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                grid.addVertex(Vec3(size * i / n, size * j / n, 0));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // A row holds n + 1 vertices, so a + n + 1 is the vertex directly above a.
                int32_t a = j * (n + 1) + i;
                addFace(grid, {a, a + 1, a + n + 2, a + n + 1});
            }
        // No normal lists: every corner takes the face normal and goes
        // through the hash.
        MeshDisplayArrays arrays;
        arrays.build(grid, nullptr, nullptr, kIdentity);
        EXPECT_EQ(arrays.vertices.count, (n + 1) * (n + 1));
        VertexHashStats stats = MeshDisplayArrays::vertexHashStats();
        SCOPED_TRACE(size);
        // One lookup for each of the four corners of the n * n squares, 160,000 in all. Regular
        // grids are a hard case for a hash built on a weighted sum, since evenly spaced
        // coordinates can pile up in few buckets.
        EXPECT_EQ(stats.lookups, 4 * n * n);
        EXPECT_LE(stats.longestChain, 12);
        EXPECT_LT(double(stats.probes) / double(stats.lookups), 3.0);
    }
}

TEST(MeshDisplayArrays, CartoonCoordinatesFollowTheViewAndClamp)
{
    PolyMesh mesh;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
        mesh.addVertex(v);
    mesh.addTexCoord(Vec3(0.25, 0.75, 0));
    const int32_t facing[] = {0, 1, 2};  // normal +z
    const int32_t edgeOn[] = {0, 3, 1};  // normal +y
    const int32_t tex[] = {0, 0, 0};
    mesh.addPolygon(0, 0, 3, facing, 3, tex, 0, nullptr);
    mesh.addPolygon(0, 0, 3, edgeOn, 3, tex, 0, nullptr);
    mesh.addPolygon(0, 0, 3, facing, 0, nullptr, 0, nullptr);  // no texture list
    mesh.addPolygon(0, 0, 3, facing, 3, tex, 0, nullptr);      // not cartoon
    gCartoonPolygons = {0, 1, 2};
    const Vec3 view(0, 0, 1);
    auto texOf = [](const MeshDisplayArrays& a, int32_t polygon) {
        // Works as an offset only because each polygon in this mesh is a triangle that is kept
        // whole.
        const DisplayVertex& v = a.vertices[a.cornerIndices[polygon * 3]];
        return std::make_pair(v.u, v.v);
    };

    MeshDisplayArrays arrays;
    EXPECT_TRUE(arrays.build(mesh, listedPolygons(), &view, kIdentity));
    // The +z normal has cosine 1 with the view and is held at 0.99; the +y normal has cosine 0 and
    // is raised to 0.01. Polygon 2 is listed as well but has no texture list, so it keeps (0, 0).
    EXPECT_EQ(texOf(arrays, 0), std::make_pair(0.99f, 0.99f));
    EXPECT_EQ(texOf(arrays, 1), std::make_pair(0.01f, 0.01f));
    EXPECT_EQ(texOf(arrays, 2), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(texOf(arrays, 3), std::make_pair(0.25f, 0.75f));

    // The inverse world matrix turns the normal as a column vector: a quarter
    // turn about x takes +z to +y, which is edge-on to the view.
    arrays.build(mesh, listedPolygons(), &view, Matrix4::rotationFromEuler(90, 0, 0, "x"));
    EXPECT_EQ(texOf(arrays, 0), std::make_pair(0.01f, 0.01f));
    // The opposite quarter turn takes polygon 1's +y normal to +z, so the polygon that was edge-on
    // now faces the view.
    arrays.build(mesh, listedPolygons(), &view, Matrix4::rotationFromEuler(-90, 0, 0, "x"));
    EXPECT_FLOAT_EQ(texOf(arrays, 1).first, 0.99f);

    // Without an object or a view direction there is no cartoon shading.
    EXPECT_FALSE(arrays.build(mesh, nullptr, &view, kIdentity));
    EXPECT_EQ(texOf(arrays, 0), std::make_pair(0.25f, 0.75f));
    EXPECT_FALSE(arrays.build(mesh, listedPolygons(), nullptr, kIdentity));

    // The diced build computes the same coordinates.
    EXPECT_TRUE(arrays.buildDiced(mesh, 0, 0, 0, 0, 0, 0, listedPolygons(), &view, kIdentity));
    EXPECT_EQ(texOf(arrays, 0), std::make_pair(0.99f, 0.99f));
    EXPECT_EQ(texOf(arrays, 1), std::make_pair(0.01f, 0.01f));
    gCartoonPolygons.clear();
}

TEST(MeshDisplayArrays, DicingWithoutStepsLeavesPolygonsWhole)
{
    PolyMesh cube;
    makeCube(cube);
    addFace(cube, {0, 7}, kMeshLine);
    addFace(cube, {3}, kMeshPoint);
    MeshDisplayArrays arrays;
    // A step of 0 leaves its axis uncut, so this runs the dicing path without a cut: the corners
    // must come out unchanged and in order.
    arrays.buildDiced(cube, 0, 0, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
    EXPECT_EQ(arrays.polygons.count, 6);  // line and point left out
    EXPECT_EQ(arrays.vertices.count, 24);
    auto pieces = displayedPolygons(arrays);
    for (int32_t p = 0; p < 6; ++p)
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(pieces[p][k], cube.vertex(cube.polygonRecord(p).vertexIndices[k]));
}

TEST(MeshDisplayArrays, DicedPiecesFillTheirSlabsAndKeepTheArea)
{
    // A 2 x 1 rectangle cut at x = 1 gives two unit squares.
    PolyMesh rect;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 1, 0), Vec3(0, 1, 0)})
        rect.addVertex(v);
    addFace(rect, {0, 1, 2, 3}, 0, 4);
    MeshDisplayArrays arrays;
    // The three steps come first and then the three grid origins. A step of 1 in x alone puts a
    // single cut through the inside of the rectangle, and the pieces come in rising x.
    arrays.buildDiced(rect, 1, 0, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
    auto pieces = displayedPolygons(arrays);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(extent(pieces[0], 0).min, 0.0);
    EXPECT_EQ(extent(pieces[0], 0).max, 1.0);
    EXPECT_EQ(extent(pieces[1], 0).min, 1.0);
    EXPECT_EQ(extent(pieces[1], 0).max, 2.0);
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece.size(), 4u);
        EXPECT_DOUBLE_EQ(area(piece), 1.0);
    }
    EXPECT_EQ(arrays.polygons[1].group, 4);
    // Four original corners plus the two cut points (1, 0) and (1, 1), which both squares use.
    EXPECT_EQ(arrays.vertices.count, 6);  // the cut corners are shared

    // Triangles tilted through all three axes, diced by a 3D grid with an
    // offset origin: every piece stays inside one cell, areas add up, and the
    // normals of the tilted plane are kept. Pixel-sized, as corners closer
    // than about 0.03 are merged.
    PolyMesh tri;
    tri.addVertex(Vec3(10, 20, 30));
    tri.addVertex(Vec3(370, 90, 140));
    tri.addVertex(Vec3(130, 290, 260));
    tri.addVertex(Vec3(-120, 110, 40));
    addFace(tri, {0, 1, 2});
    addFace(tri, {0, 2, 3});
    double whole = area({tri.vertex(0), tri.vertex(1), tri.vertex(2)}) +
                   area({tri.vertex(0), tri.vertex(2), tri.vertex(3)});
    const double steps[3] = {70, 50, 90}, origins[3] = {5, -30, 20};
    arrays.buildDiced(tri, steps[0], steps[1], steps[2], origins[0], origins[1], origins[2], nullptr, nullptr,
                      kIdentity);
    pieces = displayedPolygons(arrays);
    EXPECT_GT(pieces.size(), 20u);
    double sum = 0;
    for (const auto& piece : pieces) {
        sum += area(piece);
        for (int axis = 0; axis < 3; ++axis) {
            // The piece's lowest coordinate picks the cell, and the highest may not pass that
            // cell's far side. In x, with origin 5 and step 70, a piece starting at 75 is in cell
            // 1 and must end by 5 + 2 * 70 = 145. The 1e-6 moves a corner just below a grid plane
            // into the cell above it.
            Range r = extent(piece, axis);
            // Positions are floats, hence the slack.
            double cell = std::floor((r.min - origins[axis]) / steps[axis] + 1e-6);
            EXPECT_LE(r.max, origins[axis] + (cell + 1) * steps[axis] + 1e-4);
        }
    }
    // Staying inside the cells would not reveal a missing or doubled piece; the sum of the areas
    // does.
    EXPECT_NEAR(sum, whole, whole * 1e-6);  // float positions
    Vec3 n0 = normalizeVec3((tri.vertex(1) - tri.vertex(0)).cross(tri.vertex(2) - tri.vertex(0)));
    const DisplayVertex& v = arrays.vertices[arrays.cornerIndices[0]];
    EXPECT_NEAR(v.nx, n0.x, 1e-6);
    EXPECT_NEAR(v.nz, n0.z, 1e-6);
}

TEST(MeshDisplayArrays, DicingInterpolatesTextureAndNormals)
{
    PolyMesh mesh;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(2, 1, 0), Vec3(0, 1, 0)})
        mesh.addVertex(v);
    mesh.addTexCoord(Vec3(0, 0, 0));
    mesh.addTexCoord(Vec3(1, 0, 0));
    mesh.addNormal(Vec3(-1, 0, 1));
    mesh.addNormal(Vec3(1, 0, 1));
    const int32_t corners[] = {0, 1, 2, 3}, tex[] = {0, 1, 1, 0}, normals[] = {0, 1, 1, 0};
    mesh.addPolygon(0, 0, 4, corners, 4, tex, 4, normals);
    MeshDisplayArrays arrays;
    arrays.buildDiced(mesh, 1, 0, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
    // Without this flag the loop would also pass if the cut at x = 1 had produced no vertices
    // there.
    bool sawMiddle = false;
    for (const DisplayVertex& v : arrays.vertices) {
        EXPECT_FLOAT_EQ(v.u, v.x / 2);
        if (v.x == 1.0f) {
            sawMiddle = true;
            // Halfway between (-1, 0, 1) and (1, 0, 1) the x parts cancel, leaving +z at unit
            // length.
            EXPECT_EQ(Vec3(v.nx, v.ny, v.nz), Vec3(0, 0, 1));  // blended, then normalised
        }
    }
    EXPECT_TRUE(sawMiddle);
}

TEST(MeshDisplayArrays, DicingDropsRepeatedClosingCorners)
{
    PolyMesh mesh;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(0.0001, 0, 0)})
        mesh.addVertex(v);
    addFace(mesh, {0, 1, 2, 3, 0, 4});  // closes on itself twice
    addFace(mesh, {0, 1, 0});           // only two corners after the drop
    MeshDisplayArrays arrays;
    arrays.buildDiced(mesh, 0, 0, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
    // In the first polygon, vertex 4 lies 0.0001 from vertex 0 and is merged with it, and the
    // repeated 0 goes too, leaving four corners. The second is left with two and gives no polygon.
    ASSERT_EQ(arrays.polygons.count, 1);
    EXPECT_EQ(arrays.polygons[0].cornerCount, 4);
}

TEST(MeshDisplayArrays, DicingIsSafeOnBadInput)
{
    MeshDisplayArrays arrays;
    PolyMesh empty;
    arrays.buildDiced(empty, 1, 1, 1, 0, 0, 0, nullptr, nullptr, kIdentity);
    EXPECT_EQ(arrays.polygons.count, 0);
    EXPECT_GT(arrays.vertices.step, 0);
    EXPECT_GT(arrays.polygons.step, 0);

    // A polygon of 2,000 corners dices like any other.
    PolyMesh disc;
    std::vector<int32_t> ring;
    for (int i = 0; i < 2000; ++i) {
        double a = 2 * 3.14159265358979 * i / 2000;
        ring.push_back(disc.addVertex(Vec3(200 * std::cos(a), 200 * std::sin(a), 0)));
    }
    addFace(disc, ring);
    double whole = area([&] {
        std::vector<Vec3> v;
        for (int32_t i : ring)
            v.push_back(disc.vertex(i));
        return v;
    }());
    arrays.buildDiced(disc, 100, 100, 100, 0, 0, 0, nullptr, nullptr, kIdentity);
    // The disc spans -200 to 200, so steps of 100 make a 4 by 4 grid. Its outermost cells are
    // reached too, since their inner corner (100, 100) is only about 141 from the centre. In z the
    // disc is flat and fills one slab.
    EXPECT_EQ(arrays.polygons.count, 16);
    double sum = 0;
    for (const auto& piece : displayedPolygons(arrays))
        sum += area(piece);
    EXPECT_NEAR(sum, whole, whole * 1e-6);  // float positions

    // Steps that are negative, not numbers, or far too small for the polygon
    // leave the axis uncut instead of looping for ever.
    for (double step : {-1.0, std::nan(""), 1e-300, 1e-10}) {
        // At a step of 1e-10, a disc 400 wide would need 4e12 slabs, so the axis is given up as a
        // whole and the polygon stays in one piece.
        arrays.buildDiced(disc, step, 0, 0, 0, 0, 0, nullptr, nullptr, kIdentity);
        EXPECT_EQ(arrays.polygons.count, 1) << step;
    }
    // A far-away origin gives slab numbers beyond exact doubles.
    arrays.buildDiced(disc, 1, 0, 0, 1e300, 0, 0, nullptr, nullptr, kIdentity);
    EXPECT_EQ(arrays.polygons.count, 1);
}
