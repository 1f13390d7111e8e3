/*
 * Finds a mesh's silhouette edges by hashing directed edges and letting opposite ones cancel.
 * buildSilhouetteEdges empties the table, maps nearby vertices to a shared index, then feeds the
 * three edges of each facing triangle through toggleEdge, after which containsEdge answers
 * queries. Nodes live in blocks owned by blocks_; bucket chains and the free list merely link
 * them, so freeing the blocks invalidates both.
 */
#include "render/records/render_mesh.h"

#include "foundation/vec.h"
#include "geometry/interval_sweep.h"
#include "geometry/matrix4.h"
#include "geometry/poly_mesh.h"

namespace {

// Each x interval reaches this far both ways, so vertices up to 0.0002 apart in x become
// candidates; the squared distance, 0.0001 squared, then decides.
constexpr double kWeldReach = 0.0001;
constexpr double kWeldDistanceSquared = 1e-8;
constexpr int32_t kBlockListStep = 256;

}  // namespace

RenderMesh::RenderMesh(int32_t bucketCount)
    : blocks_(0, kBlockListStep), buckets_(0, 10), bucketCount_(bucketCount > 0 ? bucketCount : 1), weldMap_(0, 10)
{
}

void RenderMesh::ensureBuckets()
{
    // Made on first use: most objects are never drawn with thickened
    // silhouettes, and a scene of many objects would hold a table each.
    if (buckets_.count == bucketCount_)
        return;
    buckets_.setCount(bucketCount_);
    for (int32_t i = 0; i < buckets_.count; ++i)
        buckets_[i] = nullptr;
}

RenderMesh::~RenderMesh()
{
    for (int32_t i = 0; i < blocks_.count; ++i)
        freeBlock(blocks_[i]);
}

void RenderMesh::clear()
{
    freeList_ = nullptr;
    for (int32_t i = 0; i < blocks_.count; ++i)
        freeBlock(blocks_[i]);
    blocks_.count = 0;
    blocks_.step = kBlockListStep;
    nextNode_ = nullptr;
    nodesLeft_ = 0;
    for (int32_t i = 0; i < buckets_.count; ++i)
        buckets_[i] = nullptr;
}

// The sum ignores direction, so edges 3 to 8 and 8 to 3 both hash from 11 and one chain walk finds
// either.
int32_t RenderMesh::bucketOf(int32_t a, int32_t b) const
{
    // Welded indices are vertex indices, so the sum never overflows 64 bits.
    int64_t sum = int64_t(a) + int64_t(b);
    int64_t bucket = sum % bucketCount_;
    return int32_t(bucket < 0 ? bucket + bucketCount_ : bucket);
}

RenderMeshNode* RenderMesh::takeNode()
{
    if (freeList_) {
        RenderMeshNode* node = freeList_;
        freeList_ = node->next;
        return node;
    }
    if (nodesLeft_ == 0) {
        auto* block = static_cast<RenderMeshNode*>(allocateOrThrow(sizeof(RenderMeshNode) * size_t(nodesPerBlock_)));
        // Until append succeeds nothing else owns the block, so a throw must free it here.
        try {
            blocks_.append(block);
        } catch (...) {
            freeBlock(block);
            throw;
        }
        nextNode_ = block;
        nodesLeft_ = nodesPerBlock_;
    }
    --nodesLeft_;
    return nextNode_++;
}

// Only the reverse direction cancels; the same edge entered twice in one direction makes two
// nodes. link trails the walk, holding the address of the pointer to node, so unlinking the
// chain's head needs no special case.
void RenderMesh::toggleEdge(int32_t i, int32_t j)
{
    ensureBuckets();
    const int32_t a = weldedVertex(i), b = weldedVertex(j);
    RenderMeshNode** link = &buckets_[bucketOf(a, b)];
    for (RenderMeshNode* node = *link; node; link = &node->next, node = node->next) {
        if (node->first == b && node->second == a) {
            *link = node->next;
            node->next = freeList_;
            freeList_ = node;
            return;
        }
    }
    RenderMeshNode* node = takeNode();
    RenderMeshNode*& head = buckets_[bucketOf(a, b)];
    node->first = a;
    node->second = b;
    node->next = head;
    head = node;
}

int RenderMesh::containsEdge(int32_t i, int32_t j) const
{
    if (buckets_.count == 0)
        return 0;  // never built: no edges
    const int32_t a = weldedVertex(i), b = weldedVertex(j);
    for (const RenderMeshNode* node = buckets_[bucketOf(a, b)]; node; node = node->next)
        if ((node->first == a && node->second == b) || (node->first == b && node->second == a))
            return 1;
    return 0;
}

int RenderMesh::buildSilhouetteEdges(const PolyMesh& mesh, const GrowArray<Vec3>& screen)
{
    clear();
    ensureBuckets();
    const int32_t vertexCount = mesh.vertexCount();
    weldMap_.setCount(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i)
        weldMap_[i] = i;

    {
        GrowArray<Interval> reach(vertexCount, 10);
        for (int32_t i = 0; i < vertexCount; ++i) {
            const double x = mesh.vertex(i).x;
            reach.append(Interval(x - kWeldReach, x + kWeldReach));
        }
        IntervalSweep sweep(reach);
        int32_t p = 0, q = 0;
        while (sweep.nextOverlap(&p, &q)) {
            const Vec3 d = mesh.vertex(p) - mesh.vertex(q);
            if (d.x * d.x + d.y * d.y + d.z * d.z <= kWeldDistanceSquared) {
                // The lower index stands for the pair: if 2 and 7 coincide and 2 still maps to
                // itself, 7 maps to 2.
                const int32_t low = p < q ? p : q, high = p < q ? q : p;
                weldMap_[high] = weldMap_[low];
            }
        }
    }

    PolygonRefs refs;
    const int32_t polygonCount = mesh.polygonCount();
    for (int32_t f = 0; f < polygonCount; ++f) {
        mesh.polygonRefs(f, refs);
        if (refs.cornerCount <= 2)
            continue;
        const int32_t* c = refs.vertexIndices;
        auto at = [&](int32_t v) { return v >= 0 && v < screen.count ? screen[v] : Vec3::zero(); };
        // Each polygon is a fan around its first corner. A quad 0, 1, 2, 3 gives triangles 0 1 2
        // and 0 2 3; when both face the camera, diagonal 2 to 0 cancels against 0 to 2.
        for (int32_t k = 2; k < refs.cornerCount; ++k) {
            Plane plane;
            if (plane.fromPoints(at(c[0]), at(c[k - 1]), at(c[k])) != 0 || !(plane.c > 0.0))
                continue;
            toggleEdge(c[0], c[k - 1]);
            toggleEdge(c[k - 1], c[k]);
            toggleEdge(c[k], c[0]);
        }
    }
    return 0;
}
