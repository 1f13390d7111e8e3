#pragma once
// Mesh-to-mesh conversions for the model readers and writers. Each reads a
// source mesh through the mesh interface and writes a separate target mesh
// through its add operations; all return 0. A corner whose vertex index, or
// whose texture-coordinate or normal index in a list the polygon has, lies
// outside the source mesh is dropped.

#include <cstdint>

class PolyMesh;

// Fans of at most s corners around each polygon's first corner.
int quadrangulate(const PolyMesh& source, PolyMesh& target, int32_t s);
// Concave polygons cut into convex pieces in their own plane.
int splitConcavePolygons(const PolyMesh& source, PolyMesh& target);
// The polygons of one group, with only the vertices, texture coordinates and
// normals they use, in order of first use; the pieces get group 0.
int extractGroupMesh(const PolyMesh& source, PolyMesh& target, int32_t group);
// One target vertex, texture coordinate and normal per distinct corner.
int unifyCornerIndices(const PolyMesh& source, PolyMesh& target);
// Vertices within distance d joined, in the order of a sweep over x; a
// corner that falls on the one before it goes, and an element left with
// fewer than three corners is left out (counted in *leftOut when given).
int weldVertices(const PolyMesh& source, PolyMesh& target, double d, int32_t* leftOut = nullptr);
