/*
 * Builds an empty edge table of at least one bucket and frees its node blocks on destruction.
 */
#include "render/software/render_mesh.h"

RenderMesh::RenderMesh(int32_t bucketCount)
    : blocks_(0, 256), buckets_(0, 10), bucketCount_(bucketCount > 0 ? bucketCount : 1), weldMap_(0, 10)
{
    buckets_.setCount(bucketCount_);
}

RenderMesh::~RenderMesh()
{
    for (int32_t i = 0; i < blocks_.count; ++i)
        freeBlock(blocks_[i]);
}
