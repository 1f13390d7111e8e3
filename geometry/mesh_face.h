#pragma once
// MeshFace: builds one element of a mesh at a time. Set the kind and group,
// append the corner indices, and hand the element to the mesh in one call;
// clear() starts the next element with the same kind. The mesh is not owned.

#include <cstdint>

#include "foundation/grow_array.h"

class PolyMesh;

class MeshFace {
public:
    explicit MeshFace(PolyMesh* mesh = nullptr, int32_t kind = 0);

    void initPolygon(PolyMesh* mesh) { init(mesh, 0); }
    void initLine(PolyMesh* mesh) { init(mesh, 1); }
    void initPoint(PolyMesh* mesh) { init(mesh, 2); }

    // Group back to -1 and the lists emptied; the kind stays.
    void clear();
    void setKind(int32_t kind) { kind_ = kind; }
    void setGroup(int32_t group) { group_ = group; }
    void addVertexIndex(int32_t index) { vertexIndices_.append(index); }
    void addTexCoordIndex(int32_t index) { texCoordIndices_.append(index); }
    void addNormalIndex(int32_t index) { normalIndices_.append(index); }
    // The mesh's index of the new polygon; -1 without a mesh.
    int32_t addToMesh();

    PolyMesh* mesh() const { return mesh_; }
    int32_t kind() const { return kind_; }
    int32_t group() const { return group_; }
    const GrowArray<int32_t>& vertexIndices() const { return vertexIndices_; }
    const GrowArray<int32_t>& texCoordIndices() const { return texCoordIndices_; }
    const GrowArray<int32_t>& normalIndices() const { return normalIndices_; }

private:
    void init(PolyMesh* mesh, int32_t kind);

    PolyMesh* mesh_;
    int32_t kind_;
    int32_t group_ = -1;
    GrowArray<int32_t> vertexIndices_{0, 10};
    GrowArray<int32_t> texCoordIndices_{0, 10};
    GrowArray<int32_t> normalIndices_{0, 10};
};
