#pragma once
// HostBlock: memory obtained through the host's memory-handle callbacks and
// held locked while the block lives.
//
// Once a host has handed the engine an in-data record (`currentInData`) the
// block is a host handle. Before that (tests, command-line tools) it comes
// from the heap, so images work without a host. The handle is unlocked and
// disposed of through the callbacks that made it, also when the block dies
// after its command has ended.

#include <cstddef>

struct PF_HandleBlock;

// Large blocks (whole images, summed-area tables) are mapped directly, asked
// for huge pages and populated in one call; mapped memory comes zeroed. None
// when the system refuses.
constexpr size_t kLargeBlockBytes = size_t(4) << 20;
void* mapLargeBlock(size_t size);
void unmapLargeBlock(void* block, size_t size);
// Asks for huge pages under the whole 2 MB pages of a large block that is
// not touched yet (a vector's reserved room), so that filling it faults
// once a huge page instead of once a small one. Smaller blocks are left be.
void adviseHugePages(void* block, size_t size);
// Room for count elements in a large vector, on huge pages when it is made
// anew; what the vector held is dropped when it has too little room.
template <class Vector>
void reserveOnHugePages(Vector& vector, size_t count)
{
    if (vector.capacity() >= count)
        return;
    vector.clear();
    vector.reserve(count);
    adviseHugePages(vector.data(), count * sizeof(*vector.data()));
}

class HostBlock {
public:
    HostBlock() = default;
    ~HostBlock();
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // Releases a previous block and returns size bytes of locked memory, or
    // none when the host (or, without a host, the heap) gives none.
    void* allocate(size_t size);
    // allocate(count * size) filled with zeros; none also when the product overflows.
    void* allocateZeroed(size_t count, size_t size);
    // Frees the heap block, then unlocks and disposes of the host handle.
    void release();
    // Trades blocks with the other one (a table's memory handed on to the
    // next table of the same size).
    void swap(HostBlock& other) noexcept;

    void* memory() const { return heap ? heap : locked; }

    PF_HandleBlock* handle = nullptr;  // the host's memory handle, or none
    void* heap = nullptr;              // the heap block of the fallback, or none

private:
    void* locked = nullptr;  // the locked contents of the handle
    // The callbacks that made the handle, copied: the host's callback record
    // may be gone by the time the block dies.
    void (*unlockHandle)(PF_HandleBlock*) = nullptr;
    void (*disposeHandle)(PF_HandleBlock*) = nullptr;
    size_t mappedBytes = 0;  // heap blocks mapped directly, else 0
};
