#include "host/host_memory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

struct PF_HandleBlock {
    unsigned char* bytes;
    PF_HandleSize size;
    int locks;
};

namespace {

std::unordered_set<PF_Handle>& liveHandles()
{
    static std::unordered_set<PF_Handle> handles;
    return handles;
}

bool isLive(PF_Handle handle)
{
    return handle && liveHandles().count(handle) != 0;
}

// Zeroed, and at least one byte, so that a lock never answers null for a live handle.
unsigned char* newBytes(PF_HandleSize size)
{
    return static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
}

}  // namespace

PF_Handle hostMemoryNew(PF_HandleSize size)
{
    unsigned char* bytes = newBytes(size);
    if (!bytes)
        return nullptr;
    PF_Handle handle = new (std::nothrow) PF_HandleBlock{bytes, size, 0};
    if (!handle) {
        std::free(bytes);
        return nullptr;
    }
    liveHandles().insert(handle);
    return handle;
}

void* hostMemoryLock(PF_Handle handle)
{
    if (!isLive(handle))
        return nullptr;
    ++handle->locks;
    return handle->bytes;
}

void hostMemoryUnlock(PF_Handle handle)
{
    if (isLive(handle) && handle->locks > 0)
        --handle->locks;
}

void hostMemoryDispose(PF_Handle handle)
{
    if (!isLive(handle))
        return;
    liveHandles().erase(handle);
    std::free(handle->bytes);
    delete handle;
}

PF_HandleSize hostMemorySize(PF_Handle handle)
{
    return isLive(handle) ? handle->size : 0;
}

PF_Err hostMemoryResize(PF_HandleSize newSize, PF_Handle* handle)
{
    if (!handle || !isLive(*handle) || (*handle)->locks > 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_Handle h = *handle;
    // Always a new block, so that a pointer kept from before the resize is never silently valid.
    unsigned char* bytes = newBytes(newSize);
    if (!bytes)
        return PF_Err_OUT_OF_MEMORY;
    std::memcpy(bytes, h->bytes, h->size < newSize ? h->size : newSize);
    std::free(h->bytes);
    h->bytes = bytes;
    h->size = newSize;
    return PF_Err_NONE;
}

int hostMemoryLockCount(PF_Handle handle)
{
    return isLive(handle) ? handle->locks : -1;
}

size_t hostMemoryLiveCount()
{
    return liveHandles().size();
}
