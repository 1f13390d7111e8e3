#pragma once
// The sorts of the 2D kernel. indexSort orders an index array by a comparison
// of the elements the indices name; UniqueSorter reduces a list of keys to its
// distinct keys, in ascending order, with a map from every key to its
// distinct key. CornerKey is the key of one polygon corner.

#include <algorithm>
#include <cstdint>

#include "foundation/grow_array.h"

// Sorts idx[0 .. n-1] ascending by compare(i, j) (negative, 0 or positive).
// Equal elements keep no particular order, but one input always gives one result.
template <class Compare>
void indexSort(int32_t* idx, int32_t n, Compare compare)
{
    std::sort(idx, idx + n, [&](int32_t a, int32_t b) { return compare(a, b) < 0; });
}

// A key that can be ordered: compare gives -1, 0 or 1.
class SortKey {
public:
    virtual ~SortKey() = default;
    virtual int compare(const SortKey& other) const = 0;
};

class CornerKey : public SortKey {
public:
    int32_t vertex = -1;
    int32_t texCoord = -1;  // -1: none
    int32_t normal = -1;    // -1: none

    CornerKey() = default;
    CornerKey(int32_t v, int32_t t, int32_t n) : vertex(v), texCoord(t), normal(n) {}
    // Lexicographic on (vertex, texture coordinate, normal), each ascending.
    // The other key must be a CornerKey too.
    int compare(const SortKey& other) const override;
    void assign(const CornerKey& o)
    {
        vertex = o.vertex;
        texCoord = o.texCoord;
        normal = o.normal;
    }
};

class UniqueSorter {
public:
    GrowArray<const SortKey*> distinct{0, 10};  // ascending; not owned
    GrowArray<int32_t> map{0, 10};              // per input key: index of its distinct key

    explicit UniqueSorter(GrowArray<const SortKey*> keys);
};
