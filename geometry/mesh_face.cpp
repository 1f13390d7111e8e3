/*
 * Collects the corner lists of one element and hands them to the mesh in a single call.
 */
#include "geometry/mesh_face.h"

#include "geometry/poly_mesh.h"

MeshFace::MeshFace(PolyMesh* mesh, int32_t kind) : mesh_(mesh), kind_(kind) {}

void MeshFace::init(PolyMesh* mesh, int32_t kind)
{
    mesh_ = mesh;
    kind_ = kind;
    clear();
}

void MeshFace::clear()
{
    group_ = -1;
    vertexIndices_.count = 0;
    texCoordIndices_.count = 0;
    normalIndices_.count = 0;
}

int32_t MeshFace::addToMesh()
{
    if (!mesh_)
        return -1;
    // The lists stay filled afterwards, so without clear() the next element would start with these
    // corners.
    return mesh_->addPolygon(kind_, group_, vertexIndices_.count, vertexIndices_.data, texCoordIndices_.count,
                             texCoordIndices_.data, normalIndices_.count, normalIndices_.data, -1);
}
