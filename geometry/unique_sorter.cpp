/*
 * Orders corner keys field by field and collapses equal keys by sorting indices, then walking
 * neighbours in sorted order.
 */
#include "geometry/unique_sorter.h"

namespace {

int compareInts(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int CornerKey::compare(const SortKey& other) const
{
    const CornerKey& o = static_cast<const CornerKey&>(other);
    if (int c = compareInts(vertex, o.vertex))
        return c;
    if (int c = compareInts(texCoord, o.texCoord))
        return c;
    return compareInts(normal, o.normal);
}

UniqueSorter::UniqueSorter(GrowArray<const SortKey*> keys)
{
    const int32_t n = keys.count;
    // No keys: distinct and map both stay empty.
    if (n == 0)
        return;
    GrowArray<int32_t> order(n, 10);
    order.setCount(n);
    for (int32_t i = 0; i < n; ++i)
        order[i] = i;
    indexSort(order.data, n, [&](int32_t a, int32_t b) { return keys[a]->compare(*keys[b]); });
    map.setCount(n);
    distinct.append(keys[order[0]]);
    map[order[0]] = 0;
    for (int32_t i = 1; i < n; ++i) {
        // Equal keys are adjacent after the sort, so comparing with the previous one is enough.
        // Input B, A, B gives distinct A, B and map 1, 0, 1.
        if (keys[order[i - 1]]->compare(*keys[order[i]]) != 0)
            distinct.append(keys[order[i]]);
        map[order[i]] = distinct.count - 1;
    }
}
