#include "host/host_memory.h"

#include "platform/host/host_block.h"

#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

struct Block {
    unsigned char* bytes;
    PF_HandleSize size;
    int locks;
    bool mapped;  // a large block mapped directly
};

// A handle is a number that is never given out twice, so a disposed handle
// stays refused even after its memory went to a new one.
std::unordered_map<PF_Handle, Block>& liveHandles()
{
    static std::unordered_map<PF_Handle, Block> handles;
    return handles;
}

Block* blockOf(PF_Handle handle)
{
    auto found = liveHandles().find(handle);
    return found == liveHandles().end() ? nullptr : &found->second;
}

// Zeroed, and at least one byte, so that a lock never answers null for a
// live handle. Large blocks (a frame's images and tables) come in huge pages:
// faulting them in a small page at a time cost more than the work on them.
unsigned char* newBytes(PF_HandleSize size, bool* mapped)
{
    *mapped = false;
    if (size >= kLargeBlockBytes)
        if (void* block = mapLargeBlock(size)) {
            *mapped = true;
            return static_cast<unsigned char*>(block);
        }
    return static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
}

void freeBytes(const Block& block)
{
    if (block.mapped)
        unmapLargeBlock(block.bytes, block.size);
    else
        std::free(block.bytes);
}

}  // namespace

PF_Handle hostMemoryNew(PF_HandleSize size)
{
    static uintptr_t next = 0;
    bool mapped;
    unsigned char* bytes = newBytes(size, &mapped);
    if (!bytes)
        return nullptr;
    PF_Handle handle = reinterpret_cast<PF_Handle>(++next << 4);
    liveHandles()[handle] = Block{bytes, size, 0, mapped};
    return handle;
}

void* hostMemoryLock(PF_Handle handle)
{
    Block* block = blockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

void hostMemoryUnlock(PF_Handle handle)
{
    Block* block = blockOf(handle);
    if (block && block->locks > 0)
        --block->locks;
}

void hostMemoryDispose(PF_Handle handle)
{
    Block* block = blockOf(handle);
    if (!block)
        return;
    freeBytes(*block);
    liveHandles().erase(handle);
}

PF_HandleSize hostMemorySize(PF_Handle handle)
{
    Block* block = blockOf(handle);
    return block ? block->size : 0;
}

PF_Err hostMemoryResize(PF_HandleSize newSize, PF_Handle* handle)
{
    Block* h = handle ? blockOf(*handle) : nullptr;
    if (!h || h->locks > 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Always a new block, so that a pointer kept from before the resize is never silently valid.
    bool mapped;
    unsigned char* bytes = newBytes(newSize, &mapped);
    if (!bytes)
        return PF_Err_OUT_OF_MEMORY;
    std::memcpy(bytes, h->bytes, h->size < newSize ? h->size : newSize);
    freeBytes(*h);
    h->bytes = bytes;
    h->size = newSize;
    h->mapped = mapped;
    return PF_Err_NONE;
}

int hostMemoryLockCount(PF_Handle handle)
{
    Block* block = blockOf(handle);
    return block ? block->locks : -1;
}

size_t hostMemoryLiveCount()
{
    return liveHandles().size();
}

std::map<PF_Handle, int> hostMemoryLockCounts()
{
    std::map<PF_Handle, int> counts;
    for (const auto& entry : liveHandles())
        counts[entry.first] = entry.second.locks;
    return counts;
}

void keepHeapOnHugePages(size_t room)
{
    // glibc maps each block above its threshold apart, in small pages, and
    // unmaps it when freed; below the threshold blocks come from the heap,
    // which then keeps what is freed.
    constexpr int kThreshold = 32 << 20;
    constexpr int kTopPad = 128 << 10;  // glibc's own
    if (room < kLargeBlockBytes || room > size_t(INT_MAX) - 2 * kThreshold ||
        ::mallopt(M_MMAP_THRESHOLD, kThreshold) == 0 || ::mallopt(M_TRIM_THRESHOLD, int(room) + 2 * kThreshold) == 0)
        return;
    // The heap grows by the room in one step, through a block just larger
    // than its free top, and takes the block back at once. Only the block's
    // header and the new top's are written before the advice: a 2 MB stretch
    // that holds a small page already is faulted in small pages.
    ::mallopt(M_TOP_PAD, int(room));
    const size_t top = ::mallinfo2().keepcost;
    void* block = std::malloc(top + 64);
    ::mallopt(M_TOP_PAD, kTopPad);
    if (!block)
        return;
    const uintptr_t start = uintptr_t(block), end = uintptr_t(::sbrk(0));
    if (end != uintptr_t(-1) && end > start && end - start <= top + 64 + room + kThreshold)
        adviseHugePages(block, end - start);
    std::free(block);
}
