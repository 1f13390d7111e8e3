#pragma once
// GeometryCmd: a polygon mesh carried inside scene text. The block holds
// vertex ("v"), texture-coordinate ("vt") and normal ("vn") lines, a summary
// comment, one line per element (face, line or point set) that indexes them,
// and a closing comment with the element count:
//
//     v 0.000000 0.000000 0.000000
//     vt 0.000000 0.000000 0.000000
//     # 3 vertices  3 texture vertices  3 normals
//     f3 0 0/0/0 1/1/1 2/2/2
//     # 1 elements
//
// Element lines are "f3 group c c c", "f4", "fn n group c ...", "l2", "l3",
// "l4", "ln n group ...", "p group c" and "pn n group ...". A corner is
// "v", "v/t", "v/t/n" or "v//n", with 0-based indices into the block's own
// lines. A reader appends to a mesh that may already hold data: its indices
// are offset by the mesh's counts when the block began, and a corner that
// names a line the block has not given refuses its element.
//
// The object does not own the mesh; it is not a scene object.

#include <cstddef>
#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/keyword_object.h"

class PolyMesh;

class GeometryCmd : public KeywordObject {
public:
    // The highest group an element may carry: outline lists are made per group.
    static constexpr int32_t kMaxGroup = 65535;

    explicit GeometryCmd(PolyMesh* mesh);
    ~GeometryCmd() override;
    GeometryCmd(const GeometryCmd&) = delete;
    GeometryCmd& operator=(const GeometryCmd&) = delete;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "GeometryCmd"; }

    PolyMesh* mesh() const { return mesh_; }
    // The mesh's counts when the block began; corner indices are added to them.
    int32_t vertexBase() const { return vertexBase_; }
    int32_t texCoordBase() const { return texCoordBase_; }
    int32_t normalBase() const { return normalBase_; }

private:
    PolyMesh* mesh_;
    int32_t vertexBase_;
    int32_t texCoordBase_;
    int32_t normalBase_;
};
