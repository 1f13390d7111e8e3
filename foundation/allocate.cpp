#include "foundation/allocate.h"

#include <cstdlib>

#include "platform/host/host_block.h"

void throwBadAllocation() { throw BadAllocation(); }

void* allocateOrThrow(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throwBadAllocation();
    // A large block is mapped apart from the heap, fresh: filled on huge
    // pages it faults once every 2 MB instead of once every 4 KB.
    adviseHugePages(block, size);
    return block;
}

void freeBlock(void* block) { std::free(block); }
