/*
 * Maps addresses to integer indexes by open addressing with linear probing in one vector. Adding
 * grows the table before it would pass half full, so a free slot remains and the probe loop ends.
 */
#include "animation/anim_address_index.h"

#include <algorithm>

namespace anim {

size_t AddressIndex::slotOf(const void* key) const
{
    // Fibonacci hashing of the address; the table's size is a power of two.
    const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
    // slots_ must not be empty here: with size 0 the mask would wrap to all ones and the first
    // read would be out of bounds.
    const size_t mask = slots_.size() - 1;
    size_t at = size_t(h >> 32) & mask;
    while (slots_[at].first && slots_[at].first != key)
        at = (at + 1) & mask;
    return at;
}

void AddressIndex::reserve(size_t n)
{
    if (n == 0)
        return;  // a map that stays empty takes no block
    size_t size = 16;
    // For n = 100 the size goes 16, 32, 64, 128 and stops at 256, the first that is not below 200.
    while (size < 2 * n)
        size *= 2;
    if (size > slots_.size())
        resize(size);
}

void AddressIndex::grow()
{
    resize(slots_.empty() ? 16 : slots_.size() * 2);
}

void AddressIndex::resize(size_t size)
{
    // used_ is left alone, since the same keys move over.
    std::vector<std::pair<const void*, int32_t>> old(size, {nullptr, -1});
    old.swap(slots_);
    for (const auto& entry : old)
        if (entry.first)
            slots_[slotOf(entry.first)] = entry;
}

void AddressIndex::add(const void* key, int32_t index)
{
    if (key)
        addOrFind(key, index);
}

int32_t AddressIndex::addOrFind(const void* key, int32_t index)
{
    // The ninth key in 16 slots gives 18 > 16 and grows to 32. This comes before slotOf because
    // resizing would invalidate the slot reference.
    if (2 * (used_ + 1) > slots_.size())
        grow();
    auto& slot = slots_[slotOf(key)];
    if (!slot.first) {
        slot = {key, index};
        ++used_;
    }
    return slot.second;
}

int32_t AddressIndex::find(const void* key) const
{
    if (!key || slots_.empty())
        return -1;
    const auto& slot = slots_[slotOf(key)];
    return slot.first ? slot.second : -1;
}

void AddressIndex::clear()
{
    if (used_ == 0)
        return;
    std::fill(slots_.begin(), slots_.end(), std::pair<const void*, int32_t>(nullptr, -1));
    used_ = 0;
}

}  // namespace anim
