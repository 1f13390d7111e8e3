#include "platform/host/host_block.h"

#include "platform/host/host_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
        heap = std::malloc(size ? size : 1);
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
    if (!currentHostInData || !currentHostInData->utils) {
        release();
        size_t bytes = count * size;
        heap = std::calloc(bytes > 0 ? bytes : 1, 1);  // zero pages come for free
        return heap;
    }
    void* block = allocate(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}
