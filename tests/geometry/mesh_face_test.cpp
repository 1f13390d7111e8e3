/*
 * Checks a builder that collects the index lists of one mesh element and appends it to a PolyMesh
 * on request. A single builder serves for several elements: fill the lists, call addToMesh, then
 * call clear or an init form, which puts the group back to -1 before the next filling. The stored
 * elements are then read back from the mesh by index.
 */
#include "geometry/mesh_face.h"

#include "geometry/poly_mesh.h"

#include <gtest/gtest.h>

TEST(MeshFace, BuildsElementsOneAtATime)
{
    PolyMesh mesh;
    MeshFace face(&mesh, kMeshPolygon);
    EXPECT_EQ(face.group(), -1);
    face.setGroup(3);
    for (int32_t i : {4, 5, 6}) {
        face.addVertexIndex(i);
        // The offsets keep the three lists apart: corners 4, 5, 6 get texture indices 0, 1, 2 and
        // normal indices 1, 2, 3, so a swapped list would show.
        face.addTexCoordIndex(i - 4);
        face.addNormalIndex(i - 3);
    }
    EXPECT_EQ(face.addToMesh(), 0);

    // clear() keeps the kind; empty texture and normal lists go in as count 0.
    face.clear();
    EXPECT_EQ(face.group(), -1);
    EXPECT_EQ(face.kind(), kMeshPolygon);
    face.addVertexIndex(1);
    face.addVertexIndex(2);
    face.addVertexIndex(3);
    face.addVertexIndex(4);
    EXPECT_EQ(face.addToMesh(), 1);

    PolygonCopy p;
    mesh.polygon(0, p);
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.group, 3);
    EXPECT_EQ(p.smoothingGroup, -1);
    ASSERT_EQ(p.vertexIndices.count, 3);
    EXPECT_EQ(p.vertexIndices[2], 6);
    ASSERT_EQ(p.texCoordIndices.count, 3);
    EXPECT_EQ(p.texCoordIndices[1], 1);
    ASSERT_EQ(p.normalIndices.count, 3);
    EXPECT_EQ(p.normalIndices[0], 1);

    mesh.polygon(1, p);
    EXPECT_EQ(p.group, -1);
    EXPECT_EQ(p.vertexIndices.count, 4);
    EXPECT_EQ(p.texCoordIndices.count, 0);
    EXPECT_EQ(p.normalIndices.count, 0);

    // The init forms restart the builder with their kind.
    face.setGroup(9);
    face.initLine(&mesh);
    EXPECT_EQ(face.kind(), kMeshLine);
    EXPECT_EQ(face.group(), -1);
    EXPECT_EQ(face.vertexIndices().count, 0);
    face.addVertexIndex(0);
    face.addVertexIndex(1);
    face.addToMesh();
    face.initPoint(&mesh);
    face.addVertexIndex(0);
    face.addToMesh();
    EXPECT_EQ(mesh.polygonRecord(2).kind, kMeshLine);
    EXPECT_EQ(mesh.polygonRecord(3).kind, kMeshPoint);
    // Without a mesh to append to, addToMesh answers -1 instead of an element index.
    face.initPolygon(nullptr);
    EXPECT_EQ(face.addToMesh(), -1);
}
