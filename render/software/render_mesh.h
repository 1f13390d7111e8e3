#pragma once
// RenderMesh: the silhouette-edge table of one 3D object, which the software
// tile renderer fills and reads. Every object owns one, made with 4096
// buckets. Nodes come from blocks of 1024 and a free list; the bucket table
// and the weld map (one entry per mesh vertex) are growable arrays.

#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"

struct RenderMeshNode {
    int32_t first;   // first vertex index, after welding
    int32_t second;  // second vertex index, after welding
    RenderMeshNode* next;  // in the bucket chain or the free list
};

class RenderMesh {
public:
    static constexpr int32_t kNodesPerBlock = 1024;

    // An empty table: no node blocks yet; the bucket table grown to the
    // bucket count (its entries are set by the build before any use).
    explicit RenderMesh(int32_t bucketCount);
    ~RenderMesh();
    RenderMesh(const RenderMesh&) = delete;
    RenderMesh& operator=(const RenderMesh&) = delete;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    int32_t bucketCount() const { return bucketCount_; }

private:
    GrowArray<RenderMeshNode*> blocks_;
    int32_t nodesPerBlock_ = kNodesPerBlock;
    RenderMeshNode* nextNode_ = nullptr;  // next unused node of the newest block
    int32_t nodesLeft_ = 0;
    RenderMeshNode* freeList_ = nullptr;
    GrowArray<RenderMeshNode*> buckets_;
    int32_t bucketCount_;
    GrowArray<int32_t> weldMap_;
};
