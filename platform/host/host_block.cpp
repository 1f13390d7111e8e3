/*
 * Gives out blocks from one of three sources: a locked host handle, an anonymous mapping or
 * malloc. allocate drops the block held, then picks the source, and the fields it leaves set tell
 * release how to give the memory back: mappedBytes means munmap, the copied callbacks belong to a
 * handle. The free functions do the mapping and page advice, also for memory held outside a
 * HostBlock.
 */
#include "platform/host/host_block.h"

#include "platform/host/host_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// One fault per small page made decoding or summing into a fresh image
// several times slower.
void* mapLargeBlock(size_t size)
{
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    ::madvise(block, size, MADV_HUGEPAGE);
    ::madvise(block, size, MADV_POPULATE_WRITE);  // a hint: older kernels refuse it
    return block;
}

void adviseHugePages(void* block, size_t size)
{
    if (!block || size < kLargeBlockBytes)
        return;
    // Rounded inward to 2 MB bounds, so memory around the block is not advised: 5 MB at address 3
    // MB gives start 4 MB and end 8 MB.
    const uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t start = (uintptr_t(block) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (uintptr_t(block) + size) & ~(huge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void unmapLargeBlock(void* block, size_t size)
{
    if (block)
        ::munmap(block, size);
}

HostBlock::~HostBlock() { release(); }

void HostBlock::release()
{
    if (mappedBytes)
        unmapLargeBlock(heap, mappedBytes);
    else
        std::free(heap);
    heap = nullptr;
    mappedBytes = 0;
    if (handle) {
        if (unlockHandle)
            unlockHandle(handle);
        if (disposeHandle)
            disposeHandle(handle);
    }
    handle = nullptr;
    locked = nullptr;
    unlockHandle = nullptr;
    disposeHandle = nullptr;
}

void HostBlock::swap(HostBlock& other) noexcept
{
    std::swap(handle, other.handle);
    std::swap(heap, other.heap);
    std::swap(locked, other.locked);
    std::swap(unlockHandle, other.unlockHandle);
    std::swap(disposeHandle, other.disposeHandle);
    std::swap(mappedBytes, other.mappedBytes);
}

void* HostBlock::allocate(size_t size)
{
    release();
    if (!currentInData || !currentInData->utils) {
        // A refused mapping leaves heap null and mappedBytes 0, so the malloc below takes over and
        // release frees it.
        if (size >= kLargeBlockBytes && (heap = mapLargeBlock(size)) != nullptr) {
            mappedBytes = size;
            return heap;
        }
        heap = std::malloc(size ? size : 1);
        return heap;
    }
    handle = hostNewHandle(size ? size : 1);
    if (!handle)
        return nullptr;
    unlockHandle = currentInData->utils->host_unlock_handle;
    disposeHandle = currentInData->utils->host_dispose_handle;
    locked = hostLockHandle(handle);
    // A handle that did not lock is disposed of without an unlock; with the fields cleared, a
    // later release skips it.
    if (!locked) {
        hostDisposeHandle(handle);
        handle = nullptr;
        unlockHandle = disposeHandle = nullptr;
    }
    return locked;
}

void* HostBlock::allocateZeroed(size_t count, size_t size)
{
    // Tested before allocate, so an overflowing product leaves the block already held in place.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* block = allocate(count * size);
    if (block && !mappedBytes)
        std::memset(block, 0, count * size);
    return block;
}
