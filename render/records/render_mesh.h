#pragma once
// RenderMesh: the silhouette-edge table of one 3D object, which the software
// tile renderer fills and reads. Every object owns one, made with 4096
// buckets. Nodes come from blocks of 1024 and a free list; the bucket table
// and the weld map (one entry per mesh vertex) are growable arrays.
//
// The table holds the boundary of the region of camera-facing triangles:
// every edge of a facing triangle is toggled in, and an edge entered once in
// each direction cancels out. What remains are the silhouette edges and the
// open borders of the mesh. Vertices that lie within 0.0001 of each other
// are welded first, so facets that do not share vertex indices still cancel.

#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"

class PolyMesh;
struct Vec3;

struct RenderMeshNode {
    int32_t first;   // first vertex index, after welding
    int32_t second;  // second vertex index, after welding
    RenderMeshNode* next;  // in the bucket chain or the free list
};

class RenderMesh {
public:
    static constexpr int32_t kNodesPerBlock = 1024;

    // An empty table of the bucket count: no node blocks yet, and the
    // bucket table itself made when the table is first built or entered.
    explicit RenderMesh(int32_t bucketCount);
    ~RenderMesh();
    RenderMesh(const RenderMesh&) = delete;
    RenderMesh& operator=(const RenderMesh&) = delete;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    int32_t bucketCount() const { return bucketCount_; }

    // Frees every node block and empties every bucket and the free list.
    void clear();
    // Rebuilds the table from the mesh and one screen point per mesh vertex
    // (x and y in subpixels, z the depth); returns 0.
    int buildSilhouetteEdges(const PolyMesh& mesh, const GrowArray<Vec3>& screen);
    // Enters the directed edge between mesh vertices i and j, or cancels the
    // reverse edge when the table holds it.
    void toggleEdge(int32_t i, int32_t j);
    // 1 when the edge between mesh vertices i and j is in the table in either
    // direction, else 0.
    int containsEdge(int32_t i, int32_t j) const;

    // The vertex that stands for vertex i after welding (i itself outside the map).
    int32_t weldedVertex(int32_t i) const { return i >= 0 && i < weldMap_.count ? weldMap_[i] : i; }

private:
    void ensureBuckets();
    RenderMeshNode* takeNode();
    int32_t bucketOf(int32_t a, int32_t b) const;

    GrowArray<RenderMeshNode*> blocks_;
    int32_t nodesPerBlock_ = kNodesPerBlock;
    RenderMeshNode* nextNode_ = nullptr;  // next unused node of the newest block
    int32_t nodesLeft_ = 0;
    RenderMeshNode* freeList_ = nullptr;
    GrowArray<RenderMeshNode*> buckets_;
    int32_t bucketCount_;
    GrowArray<int32_t> weldMap_;
};
