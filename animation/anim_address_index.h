#pragma once
// AddressIndex: each address's first index, in one open-addressed block.
// The look-ups that passes over a track make for every element, and the
// sets the readers keep of a list's entries, take one block per map instead
// of one per entry, and find an address in one probe sequence.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace anim {

class AddressIndex {
public:
    // Room for n keys without growing.
    void reserve(size_t n);
    // Keeps the index an address already has; null is never added.
    void add(const void* key, int32_t index);
    // The index the address has, else index, which it then keeps; the key
    // is not null.
    int32_t addOrFind(const void* key, int32_t index);
    // -1 for an address never added, and for null.
    int32_t find(const void* key) const;
    bool contains(const void* key) const { return find(key) >= 0; }
    // Empty, keeping the block.
    void clear();

private:
    size_t slotOf(const void* key) const;
    void grow();
    void resize(size_t size);
    std::vector<std::pair<const void*, int32_t>> slots_;  // null key: free
    size_t used_ = 0;
};

}  // namespace anim
