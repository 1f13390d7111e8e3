#include "foundation/allocate.h"

#include <cstdlib>

void throwBadAllocation() { throw BadAllocation(); }

void* allocateOrThrow(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throwBadAllocation();
    return block;
}

void freeBlock(void* block) { std::free(block); }
