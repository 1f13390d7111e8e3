#include "platform/host/host_block.h"

#include "platform/host/host_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Large blocks (whole images, summed-area tables) are aligned to huge pages
// and marked for them: first touches of small pages dominated the time of
// decoding or summing into a fresh image.
void* heapBlock(size_t size)
{
    if (size < 2 * kHugePage)
        return std::malloc(size ? size : 1);
    size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block)
        ::madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

}  // namespace

HostBlock::~HostBlock() { release(); }

void HostBlock::release()
{
    std::free(heap);
    heap = nullptr;
    if (handle && callbacks) {
        if (callbacks->host_unlock_handle)
            callbacks->host_unlock_handle(handle);
        if (callbacks->host_dispose_handle)
            callbacks->host_dispose_handle(handle);
    }
    handle = nullptr;
    locked = nullptr;
    callbacks = nullptr;
}

void* HostBlock::allocate(size_t size)
{
    release();
    if (!currentHostInData || !currentHostInData->utils) {
        heap = heapBlock(size);
        return heap;
    }
    handle = hostNewHandle(size ? size : 1);
    if (!handle)
        return nullptr;
    callbacks = currentHostInData->utils;
    locked = hostLockHandle(handle);
    if (!locked) {
        hostDisposeHandle(handle);
        handle = nullptr;
        callbacks = nullptr;
    }
    return locked;
}

void* HostBlock::allocateZeroed(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* block = allocate(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}
