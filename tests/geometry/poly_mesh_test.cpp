/*
 * Covers a polygon mesh with shared vertex, texture and normal arrays: storing, copying and
 * trimming, smoothing normals by crease angle, smoothing groups, degenerate polygons and depth
 * sorting. Polygons refer to the arrays by corner index; smoothNormals fills the normal array and
 * the normal index of each corner, and cornerNormal follows that index back. Small shapes have
 * answers that can be worked out by hand, while large vertex fans are compared with
 * PlainSmoothing, a direct pairwise form of the same rules.
 */
#include "geometry/poly_mesh.h"

#include "tests/geometry/expect_near.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Adds a polygon of kind 0 with neither texture nor normal indices and returns its index. Normal
// indices appear only once smoothNormals has run.
int32_t addFace(PolyMesh& mesh, std::vector<int32_t> corners, int32_t group = 0)
{
    return mesh.addPolygon(0, group, static_cast<int32_t>(corners.size()), corners.data(), 0, nullptr, 0, nullptr);
}

// A unit cube of six outward-facing quads over eight shared vertices.
void makeCube(PolyMesh& mesh)
{
    // The bits of i are the coordinates: vertex 5 is binary 101, so x = 1, y = 0, z = 1. The
    // corner lists below depend on this numbering.
    for (int i = 0; i < 8; ++i)
        mesh.addVertex(Vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    addFace(mesh, {0, 2, 3, 1});  // z = 0
    addFace(mesh, {4, 5, 7, 6});  // z = 1
    addFace(mesh, {0, 1, 5, 4});  // y = 0
    addFace(mesh, {2, 6, 7, 3});  // y = 1
    addFace(mesh, {0, 4, 6, 2});  // x = 0
    addFace(mesh, {1, 3, 7, 5});  // x = 1
}

// The polygon must have normal indices already, either passed to addPolygon or made by
// smoothNormals; neither index is checked here.
Vec3 cornerNormal(const PolyMesh& mesh, int32_t polygon, int32_t corner)
{
    return mesh.normal(mesh.polygonRecord(polygon).normalIndices[corner]);
}

}  // namespace

TEST(PolyMesh, AddPolygonKeepsOnlyListsOfTheCornerCount)
{
    PolyMesh mesh;
    for (int i = 0; i < 3; ++i) {
        mesh.addVertex(Vec3(i, i * i, 0));
        mesh.addTexCoord(Vec3(i, 0, 0));
        mesh.addNormal(Vec3(0, 0, 1));
    }
    const int32_t v[] = {0, 1, 2}, t[] = {2, 1, 0}, n[] = {0, 0, 1};
    EXPECT_EQ(mesh.addPolygon(0, 7, 3, v, 2, t, 3, n, 4), 0);
    // Here it is the normal list that does not fit, three entries for two corners. The smoothing
    // group is left out and must read back as -1.
    EXPECT_EQ(mesh.addPolygon(1, 8, 2, v, 2, t, 3, n), 1);

    PolygonCopy copy;
    mesh.polygon(0, copy);
    EXPECT_EQ(copy.kind, 0);
    EXPECT_EQ(copy.group, 7);
    EXPECT_EQ(copy.smoothingGroup, 4);
    ASSERT_EQ(copy.vertexIndices.count, 3);
    EXPECT_EQ(copy.vertexIndices[2], 2);
    EXPECT_EQ(copy.texCoordIndices.count, 0);  // count 2 for 3 corners: dropped
    ASSERT_EQ(copy.normalIndices.count, 3);
    EXPECT_EQ(copy.normalIndices[2], 1);
    // These are the values of a fresh record; the depth stays at -1 until a depth sort fills it
    // in.
    EXPECT_EQ(mesh.polygonRecord(0).backSlot, 0);
    EXPECT_EQ(mesh.polygonRecord(0).depth, -1.0);

    PolygonRefs refs;
    mesh.polygonRefs(1, refs);
    EXPECT_EQ(refs.kind, 1);
    EXPECT_EQ(refs.cornerCount, 2);
    EXPECT_EQ(refs.texCoordCount, 2);
    EXPECT_EQ(refs.texCoordIndices[0], 2);
    EXPECT_EQ(refs.normalCount, 0);
    // A dropped list shows as a null pointer with count 0 in this form, and as an empty array in
    // the copying form.
    EXPECT_EQ(refs.normalIndices, nullptr);
    EXPECT_EQ(refs.smoothingGroup, -1);

    EXPECT_EQ(mesh.setPolygonTexCoordIndices(0, 3, t), 0);
    mesh.polygon(0, copy);
    ASSERT_EQ(copy.texCoordIndices.count, 3);
    EXPECT_EQ(copy.texCoordIndices[0], 2);
    // A count other than the corner count does not keep the old list: the three indices set just
    // before are gone afterwards.
    mesh.setPolygonTexCoordIndices(0, 1, t);
    mesh.polygon(0, copy);
    EXPECT_EQ(copy.texCoordIndices.count, 0);

    // Bad input: a negative corner count stores an empty polygon, and
    // out-of-range reads give the zero vector.
    EXPECT_EQ(mesh.addPolygon(0, 0, -5, v, 0, nullptr, 0, nullptr), 2);
    EXPECT_EQ(mesh.polygonRecord(2).cornerCount, 0);
    EXPECT_EQ(mesh.vertex(99), Vec3(0, 0, 0));
    EXPECT_EQ(mesh.normal(-1), Vec3(0, 0, 0));
    // The copy still holds polygon 0's three corners, so a count of 0 shows that a bad index
    // empties the output instead of leaving old data in it. The refs below are tested the same
    // way.
    mesh.polygon(-1, copy);
    EXPECT_EQ(copy.vertexIndices.count, 0);
    mesh.polygonRefs(3, refs);
    EXPECT_EQ(refs.cornerCount, 0);
    EXPECT_TRUE(mesh.polygonPlane(3).isZero());
    mesh.setVertex(1, Vec3(7, 8, 9));
    // A write past the end is ignored: the vertex count stays 3 and vertex 1 keeps the value from
    // the line above.
    mesh.setVertex(99, Vec3(7, 8, 9));
    // The return value is 0 for a missing polygon as well, so it does not tell whether anything
    // was stored.
    EXPECT_EQ(mesh.setPolygonTexCoordIndices(1 << 30, 0, nullptr), 0);
    EXPECT_EQ(mesh.setPolygonTexCoordIndices(-1, 3, t), 0);
    EXPECT_EQ(mesh.polygonCount(), 3);
    EXPECT_EQ(mesh.vertex(1), Vec3(7, 8, 9));
    EXPECT_EQ(mesh.vertexCount(), 3);
}

TEST(PolyMesh, PolygonsLargerThanAPoolBlockKeepTheirIndices)
{
    PolyMesh mesh;
    const int32_t big = 5000;  // above the 2,048 of a new mesh
    std::vector<int32_t> corners(big);
    for (int32_t i = 0; i < big; ++i) {
        double a = 2 * 3.14159265358979 * i / big;
        mesh.addVertex(Vec3(std::cos(a), std::sin(a), 0));
        corners[i] = i;
    }
    // The large polygon goes between two small ones, so an index list that ran over its space or
    // was cut short would spoil a neighbour or itself.
    addFace(mesh, {0, 1, 2});
    addFace(mesh, corners);
    addFace(mesh, {3, 4, 5});
    // The same polygons are added again after clear, because the block size differs then and the
    // storage is being used a second time.
    mesh.clear();  // blocks of 1,024 from now on
    EXPECT_EQ(mesh.polygonCount(), 0);
    EXPECT_EQ(mesh.vertexCount(), 0);
    for (int32_t i = 0; i < big; ++i)
        mesh.addVertex(Vec3(std::cos(2 * 3.14159265358979 * i / big), std::sin(2 * 3.14159265358979 * i / big), 0));
    addFace(mesh, {0, 1, 2});
    addFace(mesh, corners);
    addFace(mesh, {3, 4, 5});
    // These faces have indices 3 to 2002 and take up many more blocks. Face 2002 comes from i =
    // 1999, so its last corner is 2001.
    for (int32_t i = 0; i < 2000; ++i)
        addFace(mesh, {i, i + 1, i + 2});

    const MeshPolygon& p = mesh.polygonRecord(1);
    ASSERT_EQ(p.cornerCount, big);
    for (int32_t i = 0; i < big; ++i)
        ASSERT_EQ(p.vertexIndices[i], i);
    EXPECT_EQ(mesh.polygonRecord(2).vertexIndices[0], 3);
    EXPECT_EQ(mesh.polygonRecord(2002).vertexIndices[2], 2001);
    expectNear(mesh.polygonNormal(1), Vec3(0, 0, 1), 1e-12);

    // Smoothing gives the 5000-corner polygon a normal index list just as long, which also exceeds
    // a block; its last entry is checked.
    mesh.smoothNormals(30, false);
    expectNear(cornerNormal(mesh, 1, big - 1), Vec3(0, 0, 1), 1e-12);
}

TEST(PolyMesh, AssignCopiesPolygonsWithTheirListsAndBackSlots)
{
    PolyMesh source;
    makeCube(source);
    source.addTexCoord(Vec3(0.5, 0.5, 0));
    const int32_t t[] = {0, 0, 0};
    const int32_t v[] = {0, 1, 2};
    source.addPolygon(1, 3, 3, v, 3, t, 0, nullptr, 9);
    // A value other than the default 0 is needed to see that assign carries the slot over. The
    // sort that follows may move the record, so the loop below compares index by index.
    source.polygonRecord(2).backSlot = 5;
    source.sortPolygonsByDepth(Vec3(10, 10, 10), Matrix4::identity());

    PolyMesh copy;
    // The target starts with a polygon of its own, which assign must replace rather than add to.
    addFace(copy, {0, 0, 0});
    copy.assign(source);
    ASSERT_EQ(copy.polygonCount(), source.polygonCount());
    EXPECT_EQ(copy.vertexCount(), 8);
    EXPECT_EQ(copy.texCoordCount(), 1);
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        const MeshPolygon& a = source.polygonRecord(i);
        const MeshPolygon& b = copy.polygonRecord(i);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.group, a.group);
        EXPECT_EQ(b.backSlot, a.backSlot);
        EXPECT_EQ(b.smoothingGroup, a.smoothingGroup);
        ASSERT_EQ(b.cornerCount, a.cornerCount);
        // The pointers must differ: each mesh owns its index lists, and a shared list would be
        // left dangling when the source is cleared or destroyed.
        EXPECT_NE(b.vertexIndices, a.vertexIndices);
        for (int32_t k = 0; k < a.cornerCount; ++k)
            EXPECT_EQ(b.vertexIndices[k], a.vertexIndices[k]);
        EXPECT_EQ(b.texCoordIndices != nullptr, a.texCoordIndices != nullptr);
        // The source was sorted and has real depths, but a depth belongs to one view and is not
        // copied.
        EXPECT_EQ(b.depth, -1.0);
    }
    // Assigning a mesh to itself must not empty it before reading from it.
    copy.assign(copy);
    EXPECT_EQ(copy.polygonCount(), source.polygonCount());

    // Copying an empty mesh leaves a mesh that still grows.
    PolyMesh empty;
    // The source has no polygons, so whatever capacity and grow step assign leaves must still let
    // the array grow through 50 additions.
    copy.assign(empty);
    EXPECT_EQ(copy.polygonCount(), 0);
    for (int i = 0; i < 50; ++i)
        addFace(copy, {0, 1, 2});
    EXPECT_EQ(copy.polygonCount(), 50);
}

TEST(PolyMesh, TrimmedArraysHoldExactlyTheirCountsAndStillGrow)
{
    PolyMesh mesh;
    for (int i = 0; i < 45; ++i) {
        mesh.addVertex(Vec3(i, 0, 0));
        mesh.addNormal(Vec3(0, 0, 1));
        mesh.addTexCoord(Vec3(0, i, 0));
    }
    for (int i = 0; i < 7; ++i)
        addFace(mesh, {i, i + 1, i + 2});
    mesh.trimStorage();
    EXPECT_EQ(mesh.vertices().capacity, 45);
    EXPECT_EQ(mesh.normals().capacity, 45);
    EXPECT_EQ(mesh.texCoords().capacity, 45);
    EXPECT_EQ(mesh.polygons().capacity, 7);
    // The grow step follows the new size: a quarter from 40 on, else 10.
    EXPECT_EQ(mesh.vertices().step, 11);
    // In whole numbers 45 / 4 is 11, whereas 7 polygons are below 40 and get the fixed step of 10.
    EXPECT_EQ(mesh.polygons().step, 10);
    EXPECT_EQ(mesh.vertex(44).x, 44.0);
    EXPECT_EQ(mesh.polygonRecord(6).vertexIndices[2], 8);
    // The array is full to its exact capacity now, so this addition has to reallocate and keep the
    // old entries. The new vertex has index 45, which the face below uses.
    mesh.addVertex(Vec3(-1, 0, 0));
    addFace(mesh, {0, 45, 1});
    EXPECT_EQ(mesh.vertex(45).x, -1.0);
    EXPECT_EQ(mesh.polygonRecord(7).vertexIndices[1], 45);

    PolyMesh empty;
    // Trimming an empty mesh brings the capacity down to 0, and the first polygon must still find
    // room.
    empty.trimStorage();
    EXPECT_EQ(empty.vertices().capacity, 0);
    addFace(empty, {0, 1, 2});
    EXPECT_EQ(empty.polygonCount(), 1);
}

TEST(PolyMesh, SmoothNormalsByCreaseAngle)
{
    // Two coplanar triangles over a shared edge: one normal per shared vertex.
    PolyMesh flat;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)})
        flat.addVertex(v);
    addFace(flat, {0, 1, 2});
    addFace(flat, {0, 2, 3});
    // There are six corners but only four vertices; the corners at 0 and 2 agree in direction and
    // share one normal each.
    EXPECT_EQ(flat.smoothNormals(30, false), 0);
    EXPECT_EQ(flat.normalCount(), 4);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(cornerNormal(flat, p, k), Vec3(0, 0, 1));

    // Two triangles folded at 90 degrees over the edge 0-1.
    PolyMesh folded;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
        folded.addVertex(v);
    addFace(folded, {0, 1, 2});  // normal +z
    addFace(folded, {1, 0, 3});  // normal +y
    // Six normals mean that nothing is shared; four mean one for each end of the fold and one for
    // each free corner. The faces are 90 degrees apart, so 89.9 separates them and 91 joins them.
    // A negative crease acts like 89.9, and smoothAll joins them in spite of a crease of 10.
    struct Case {
        double crease;
        bool smoothAll;
        int32_t normals;
    } cases[] = {{89.9, false, 6}, {-1, false, 6}, {91, false, 4}, {10, true, 4}};
    for (const Case& c : cases) {
        // The same mesh is smoothed again for each case, so the count also shows that new normals
        // replace the earlier ones instead of piling up.
        folded.smoothNormals(c.crease, c.smoothAll);
        SCOPED_TRACE(c.crease);
        EXPECT_EQ(folded.normalCount(), c.normals);
        Vec3 shared = cornerNormal(folded, 0, 0);
        if (c.normals == 4)
            expectNear(shared, normalizeVec3(Vec3(0, 1, 1)), 1e-12);
        else
            EXPECT_EQ(shared, Vec3(0, 0, 1));
        // Corner 2 of each triangle is a vertex no other face uses, so it keeps its face normal in
        // every case.
        EXPECT_EQ(cornerNormal(folded, 0, 2), Vec3(0, 0, 1));
        EXPECT_EQ(cornerNormal(folded, 1, 2), Vec3(0, 1, 0));
    }
}

TEST(PolyMesh, ASurfaceFoldedFlatKeepsItsFacesNormalsAtTheFold)
{
    // Two triangles over the edge 0-1, the second folded right back onto the
    // first: smoothed, their normals would cancel to nothing at 0 and 1.
    PolyMesh folded;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 2, 0)})
        folded.addVertex(v);
    addFace(folded, {0, 1, 2});  // normal +z
    addFace(folded, {1, 0, 3});  // normal -z
    for (bool smoothAll : {false, true}) {
        SCOPED_TRACE(smoothAll);
        // A crease of 180 degrees lets even opposite normals join. Their sum (0, 0, 1) + (0, 0,
        // -1) has no direction, so each face must fall back on its own normal.
        folded.smoothNormals(180, smoothAll);
        for (int32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(cornerNormal(folded, 0, k), Vec3(0, 0, 1));
            EXPECT_EQ(cornerNormal(folded, 1, k), Vec3(0, 0, -1));
        }
    }
}

TEST(PolyMesh, SmoothingComparesWithTheCornerThatStartedTheGroup)
{
    // Three faces round one vertex, each 60 degrees from the next: with a
    // 70-degree crease, face 0 takes face 1 but not face 2, although face 2
    // is within 70 degrees of face 1.
    PolyMesh mesh;
    mesh.addVertex(Vec3(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        double a = i * 60 * 3.14159265358979 / 180;
        // A triangle in the plane whose normal is (0, -sin a, cos a).
        Vec3 n(0, -std::sin(a), std::cos(a));
        Vec3 u(1, 0, 0);
        // With w = n x u and u at right angles to n, u x w is n again, so the triangle (0, b, c)
        // faces along n. The scale 1 + i keeps the outer vertices of the faces apart, and only
        // vertex 0 is shared.
        Vec3 w = n.cross(u);
        int32_t b = mesh.addVertex(u.scaledBy(1.0 + i));
        int32_t c = mesh.addVertex(w.scaledBy(1.0 + i));
        addFace(mesh, {0, b, c});
    }
    mesh.smoothNormals(70, false);
    // Face 0 starts the group at vertex 0. Face 1 is 60 degrees from it and joins; face 2 is 120
    // degrees from it and starts a normal of its own.
    int32_t shared0 = mesh.polygonRecord(0).normalIndices[0];
    EXPECT_EQ(mesh.polygonRecord(1).normalIndices[0], shared0);
    EXPECT_NE(mesh.polygonRecord(2).normalIndices[0], shared0);

    // Smoothing groups join transitively instead.
    mesh.assignSmoothingGroups(70);
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(mesh.polygonRecord(p).smoothingGroup, 0);
}

TEST(PolyMesh, SmoothingGroupsOfACube)
{
    PolyMesh cube;
    makeCube(cube);
    cube.assignSmoothingGroups(30);
    std::set<int32_t> groups;
    for (int32_t p = 0; p < 6; ++p) {
        // Neighbouring faces are 90 degrees apart, so at 30 each polygon is alone and its group
        // number is its own index.
        EXPECT_EQ(cube.polygonRecord(p).smoothingGroup, p);
        groups.insert(cube.polygonRecord(p).smoothingGroup);
    }
    EXPECT_EQ(groups.size(), 6u);

    cube.assignSmoothingGroups(100);
    for (int32_t p = 0; p < 6; ++p)
        EXPECT_EQ(cube.polygonRecord(p).smoothingGroup, 0);

    // Two separate cubes in one mesh: two groups, each numbered by its
    // lowest polygon index.
    PolyMesh two;
    makeCube(two);
    for (int i = 0; i < 8; ++i)
        two.addVertex(Vec3(5 + (i & 1), (i >> 1) & 1, (i >> 2) & 1));
    for (int32_t p = 0; p < 6; ++p) {
        // The reference is fetched anew on each pass and read only while the corner list is built,
        // because addFace may move the records when the array grows.
        const MeshPolygon& f = two.polygonRecord(p);
        addFace(two, {f.vertexIndices[0] + 8, f.vertexIndices[1] + 8, f.vertexIndices[2] + 8, f.vertexIndices[3] + 8});
    }
    two.assignSmoothingGroups(100);
    for (int32_t p = 0; p < 12; ++p)
        EXPECT_EQ(two.polygonRecord(p).smoothingGroup, p < 6 ? 0 : 6);
}

TEST(PolyMesh, SmoothingACubeKeepsFaceNormalsAtTheCorners)
{
    PolyMesh cube;
    makeCube(cube);
    cube.smoothNormals(30, false);
    EXPECT_EQ(cube.normalCount(), 24);
    for (int32_t p = 0; p < 6; ++p)
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(cornerNormal(cube, p, k), cube.polygonNormal(p));
    cube.smoothNormals(0, true);
    // With all faces joined, the 24 corners share one normal for each of the eight vertices.
    EXPECT_EQ(cube.normalCount(), 8);
    // Each corner's normal points away from the centre.
    for (int32_t v = 0; v < 8; ++v) {
        // Three faces meet at a corner, and their unit normals add up to (±1, ±1, ±1), the same
        // direction as from the centre to that corner.
        Vec3 away = normalizeVec3(cube.vertex(v) - Vec3(0.5, 0.5, 0.5));
        for (int32_t p = 0; p < 6; ++p)
            for (int32_t k = 0; k < 4; ++k)
                if (cube.polygonRecord(p).vertexIndices[k] == v)
                    expectNear(cornerNormal(cube, p, k), away, 1e-12);
    }
}

namespace {

// The smoothing rules written out plainly: every corner of a vertex against
// every later one (smoothNormals), every pair of polygons at a vertex
// (assignSmoothingGroups).
struct PlainSmoothing {
    // Holds -1 until the corner is given a normal; the value then is an index into normals.
    std::vector<int32_t> normalOf;  // per corner, in polygon order
    std::vector<Vec3> normals;
    // For each polygon, the lowest polygon index in its joined set.
    std::vector<int32_t> groups;

    // Works out normals and groups in one walk over the corners, sorted by vertex. Normals use the
    // angle to the corner that started the group, while groups link any two polygons that pass at
    // a shared vertex, so chains of links count only for groups.
    PlainSmoothing(const PolyMesh& mesh, double crease)
    {
        // Angles are compared through cosines: a dot product at or above the threshold means an
        // angle within the crease. The factor turns degrees into radians, and 180 degrees gives
        // -1, which nearly every pair passes.
        const double threshold = std::cos((crease < 0 ? 89.9 : crease) * 0.01745329278);
        std::vector<Vec3> unit;
        for (int32_t i = 0; i < mesh.polygonCount(); ++i)
            unit.push_back(normalizeVec3(mesh.polygonNormal(i)));
        // The last field numbers the corners across all polygons, so a result can be stored in
        // polygon order even after sorting.
        struct Corner {
            int32_t vertex, position, polygon, flat;
        };
        std::vector<Corner> corners;
        for (int32_t i = 0; i < mesh.polygonCount(); ++i)
            for (int32_t k = 0; k < mesh.polygonRecord(i).cornerCount; ++k)
                corners.push_back({mesh.polygonRecord(i).vertexIndices[k], k, i, int32_t(corners.size())});
        std::vector<Corner> sorted = corners;
        // Corners of one vertex are ordered by their position in the polygon, and the stable sort
        // keeps polygon order among equals. This decides which corner starts a group, how normals
        // are numbered and in what order they are summed.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Corner& a, const Corner& b) {
            return a.vertex != b.vertex ? a.vertex < b.vertex : a.position < b.position;
        });
        normalOf.assign(corners.size(), -1);
        std::vector<int32_t> parent(unit.size());
        for (size_t i = 0; i < parent.size(); ++i)
            parent[i] = int32_t(i);
        // Follows parents up to the polygon that is its own parent. It ends because a parent never
        // has a higher index than its child.
        auto root = [&](int32_t i) {
            while (parent[size_t(i)] != i)
                i = parent[size_t(i)];
            return i;
        };
        for (size_t f = 0; f < sorted.size(); ++f) {
            // Linking runs before the check for an existing normal. If it came after, a corner
            // already taken into a group would skip its later pairs, and transitive links would be
            // lost.
            for (size_t l = f + 1; l < sorted.size() && sorted[l].vertex == sorted[f].vertex; ++l)
                if (unit[size_t(sorted[f].polygon)].dot(unit[size_t(sorted[l].polygon)]) >= threshold) {
                    const int32_t a = root(sorted[f].polygon), b = root(sorted[l].polygon);
                    // The lower root becomes the parent, so the root of a finished set is its
                    // lowest polygon index, which is also the group number expected.
                    parent[size_t(std::max(a, b))] = std::min(a, b);
                }
            if (normalOf[size_t(sorted[f].flat)] >= 0)
                continue;
            // Later corners are compared with this starting normal and not with the growing sum,
            // so a group cannot creep past the crease angle step by step.
            const Vec3 start = unit[size_t(sorted[f].polygon)];
            Vec3 sum = start;
            normalOf[size_t(sorted[f].flat)] = int32_t(normals.size());
            for (size_t l = f + 1; l < sorted.size() && sorted[l].vertex == sorted[f].vertex; ++l)
                if (normalOf[size_t(sorted[l].flat)] < 0 && start.dot(unit[size_t(sorted[l].polygon)]) >= threshold) {
                    sum = sum + unit[size_t(sorted[l].polygon)];
                    normalOf[size_t(sorted[l].flat)] = int32_t(normals.size());
                }
            normals.push_back(normalizeVec3(sum));
        }
        for (size_t i = 0; i < unit.size(); ++i)
            groups.push_back(root(int32_t(i)));
    }
};

}  // namespace

TEST(PolyMesh, SmoothingAtAVertexOfVeryManyPolygonsFollowsThePlainRules)
{
    // Fans of 400 triangles round vertex 0: flat runs (one normal), cones
    // (a normal per triangle), random slopes, repeated triangles and ones
    // without area, at crease angles from 0 to past 90 degrees.
    struct Fan {
        const char* name;
        // Gives how far rim vertex k lies below the centre; the vertex gets the negated value as
        // its z.
        double (*drop)(int k, unsigned seed);
    };
    // In the first fan, k from 0 to 99 and 200 to 299 give 0, which is flat, 100 to 199 give 1 and
    // 300 to 399 give 2, two cones of different slope. The second picks one of seven heights from
    // 0 to 0.12.
    const Fan fans[] = {
        {"flat and cone quarters", [](int k, unsigned) { return (k / 100) % 2 ? 1.0 + (k / 200) : 0.0; }},
        {"random slopes", [](int k, unsigned seed) { return double((k * 2654435761u + seed) % 7) * 0.02; }},
        {"steps of one degree", [](int k, unsigned) { return std::tan((k % 90) * 0.01745329278); }},
    };
    for (const Fan& fan : fans)
        for (double crease : {0.0, 1.0, 1.5, 30.0, -1.0, 100.0, 180.0}) {
            PolyMesh mesh;
            mesh.addVertex(Vec3(0, 0, 0));
            const int n = 400;
            // One rim vertex more than there are triangles: the last lies where the first does but
            // has its own index, so the first and last triangles meet only at vertex 0.
            for (int k = 0; k <= n; ++k) {
                const double a = 6.283185307179586 * k / n;
                mesh.addVertex(Vec3(std::cos(a), std::sin(a), -fan.drop(k, 7u)));
            }
            for (int k = 0; k < n; ++k) {
                // Rim vertex k has index k + 1, after the centre at 0; the last triangle uses 400
                // and 401.
                addFace(mesh, {0, k + 1, k + 2});
                if (k % 37 == 0)
                    addFace(mesh, {0, k + 1, k + 2});  // the same triangle twice
                if (k % 53 == 0)
                    addFace(mesh, {0, k + 1, k + 1});  // no area, no normal
            }
            const PlainSmoothing plain(mesh, crease);
            mesh.smoothNormals(crease, false);
            mesh.assignSmoothingGroups(crease);
            ASSERT_EQ(mesh.normalCount(), int32_t(plain.normals.size())) << fan.name << " at " << crease;
            // Counts corners across polygons in the same order in which PlainSmoothing numbered
            // them.
            int32_t corner = 0;
            for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
                const MeshPolygon& p = mesh.polygonRecord(i);
                ASSERT_EQ(p.smoothingGroup, plain.groups[size_t(i)]) << fan.name << " at " << crease << ", polygon " << i;
                for (int32_t k = 0; k < p.cornerCount; ++k, ++corner) {
                    const int32_t index = p.normalIndices[k];
                    ASSERT_EQ(index, plain.normalOf[size_t(corner)]) << fan.name << " at " << crease;
                    // The comparison is exact, so the mesh has to add up unit normals in the same
                    // order as the plain version; another order could change the last bits.
                    ASSERT_EQ(mesh.normals()[index], plain.normals[size_t(index)]) << fan.name << " at " << crease;
                }
            }
        }
}

TEST(PolyMesh, BadVertexIndicesAreSafe)
{
    PolyMesh mesh;
    makeCube(mesh);
    // One index is past the eight vertices and one is negative; the other corners of both faces
    // are real and shared with the cube.
    addFace(mesh, {0, 1, 99});
    addFace(mesh, {-3, 2, 1});
    mesh.smoothNormals(30, false);
    mesh.assignSmoothingGroups(30);
    for (int32_t p = 0; p < mesh.polygonCount(); ++p)
        for (int32_t k = 0; k < mesh.polygonRecord(p).cornerCount; ++k) {
            // Even corners with a bad vertex index must receive a normal index that lies within
            // the normal array.
            int32_t n = mesh.polygonRecord(p).normalIndices[k];
            EXPECT_GE(n, 0);
            EXPECT_LT(n, mesh.normalCount());
        }
    mesh.sortPolygonsByDepth(Vec3(0, 0, 0), Matrix4::identity());
    EXPECT_EQ(mesh.polygonCount(), 8);
}

TEST(PolyMesh, DegeneratePolygons)
{
    PolyMesh mesh;
    for (Vec3 v : {Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(1, 0, 0), Vec3(0, 1, 0)})
        mesh.addVertex(v);
    addFace(mesh, {0, 1, 2});  // on one line
    addFace(mesh, {0, 3, 4});  // proper
    addFace(mesh, {0, 0, 0});  // one point
    // The answer is 1 for a degenerate polygon. With a limit of 0 a cross product of exactly zero
    // still counts, so the limit is inclusive, as the call with 1.0 also shows.
    EXPECT_EQ(mesh.isPolygonDegenerate(0, 0), 1);
    EXPECT_EQ(mesh.isPolygonDegenerate(1, 0), 0);
    EXPECT_EQ(mesh.isPolygonDegenerate(1, 1.0), 1);  // |cross|^2 is 1 at every corner
    EXPECT_EQ(mesh.isPolygonDegenerate(2, 0), 1);
    EXPECT_EQ(mesh.isPolygonDegenerate(3, 0), 0);  // the polygon count
    // An index outside the mesh answers 0, the same as a proper polygon, so the caller has to
    // check the range itself.
    EXPECT_EQ(mesh.isPolygonDegenerate(-1, 0), 0);

    Plane plane = mesh.polygonPlane(0);
    EXPECT_TRUE(plane.isZero());
    EXPECT_EQ(mesh.polygonNormal(0), Vec3(0, 0, 0));
    EXPECT_EQ(mesh.polygonNormal(1), Vec3(0, 0, 1));

    // The normal alone is the fitted plane's normal bit for bit, on a tilted,
    // non-planar quad too.
    int32_t v = mesh.vertexCount();
    for (Vec3 p : {Vec3(0.3, -1, 0.2), Vec3(2, 0.1, 1.7), Vec3(1.9, 2.2, -0.4), Vec3(-0.2, 1.8, 0.9)})
        mesh.addVertex(p);
    int32_t quad = addFace(mesh, {v, v + 1, v + 2, v + 3});
    EXPECT_EQ(mesh.polygonNormal(quad), mesh.polygonPlane(quad).normal());
}

TEST(PolyMesh, DepthSortPutsTheFarthestFirstFromEitherSide)
{
    PolyMesh mesh;
    // Small squares along x, added out of order.
    const double xs[] = {3, 0, 4, 1, 2};
    for (double x : xs) {
        int32_t a = mesh.addVertex(Vec3(x, 0, 0));
        int32_t b = mesh.addVertex(Vec3(x + 0.5, 0, 0));
        int32_t c = mesh.addVertex(Vec3(x + 0.5, 0.5, 0));
        int32_t d = mesh.addVertex(Vec3(x, 0.5, 0));
        addFace(mesh, {a, b, c, d}, static_cast<int32_t>(x));
    }
    auto groups = [&mesh]() {
        std::vector<int32_t> g;
        for (int32_t p = 0; p < mesh.polygonCount(); ++p)
            g.push_back(mesh.polygonRecord(p).group);
        return g;
    };
    // The order as indices leaves the polygons where they are.
    GrowArray<int32_t> order;
    // Seen from x = -10 the square at x = 4 is farthest. It was added third, so index 2 comes
    // first, followed by the squares at 3, 2, 1 and 0.
    mesh.depthOrder(Vec3(-10, 0, 0), Matrix4::identity(), order);
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), (std::vector<int32_t>{2, 0, 4, 3, 1}));
    EXPECT_EQ(groups(), (std::vector<int32_t>{3, 0, 4, 1, 2}));
    mesh.sortPolygonsByDepth(Vec3(-10, 0, 0), Matrix4::identity());
    EXPECT_EQ(groups(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
    // The depth is the distance from the eye to the centroid: the square at 4 has its centre at
    // (4.25, 0.25), which is 14.25 and 0.25 away along the axes.
    EXPECT_NEAR(mesh.polygonRecord(0).depth, std::hypot(14.25, 0.25), 1e-12);
    // From above the middle square's centre, the two pairs around it are
    // equally far: each pair keeps its mesh order.
    mesh.depthOrder(Vec3(2.25, 0.25, 1), Matrix4::identity(), order);
    // The sort above left the squares in the order 4, 3, 2, 1, 0. Indices 0 and 4 are both two
    // units to the side, 1 and 3 both one unit, and index 2 is right below the eye and so comes
    // last.
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), (std::vector<int32_t>{0, 4, 1, 3, 2}));
    mesh.sortPolygonsByDepth(Vec3(20, 0, 0), Matrix4::identity());
    EXPECT_EQ(groups(), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // The matrix moves the centroids before measuring: mirrored in x, the
    // eye at -10 sees the order it saw from +10.
    mesh.sortPolygonsByDepth(Vec3(-10, 0, 0), Matrix4::scaling(-1, 1, 1));
    EXPECT_EQ(groups(), (std::vector<int32_t>{0, 1, 2, 3, 4}));

    // The index lists travel with their records.
    for (int32_t p = 0; p < mesh.polygonCount(); ++p)
        EXPECT_EQ(mesh.vertex(mesh.polygonRecord(p).vertexIndices[0]).x, mesh.polygonRecord(p).group);
}
