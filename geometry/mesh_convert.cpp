#include "geometry/mesh_convert.h"

#include "foundation/diagnostics.h"
#include "foundation/grow_array.h"
#include "geometry/matrix4.h"
#include "geometry/mesh_face.h"
#include "geometry/poly_mesh.h"
#include "geometry/poly_shape2.h"
#include "geometry/unique_sorter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Polygon i of the source with its bad corners dropped. The texture-coordinate
// and normal lists are either one per corner or empty.
void readPolygon(const PolyMesh& source, int32_t i, PolygonCopy& p)
{
    source.polygon(i, p);
    const int32_t nv = source.vertexCount(), nt = source.texCoordCount(), nn = source.normalCount();
    const int32_t n = p.vertexIndices.count;
    const bool hasT = p.texCoordIndices.count == n, hasN = p.normalIndices.count == n;
    if (!hasT)
        p.texCoordIndices.count = 0;
    if (!hasN)
        p.normalIndices.count = 0;
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = p.vertexIndices[k];
        const int32_t t = hasT ? p.texCoordIndices[k] : 0;
        const int32_t m = hasN ? p.normalIndices[k] : 0;
        if (v < 0 || v >= nv || (hasT && (t < 0 || t >= nt)) || (hasN && (m < 0 || m >= nn)))
            continue;
        p.vertexIndices[kept] = v;
        if (hasT)
            p.texCoordIndices[kept] = t;
        if (hasN)
            p.normalIndices[kept] = m;
        ++kept;
    }
    p.vertexIndices.count = kept;
    if (hasT)
        p.texCoordIndices.count = kept;
    if (hasN)
        p.normalIndices.count = kept;
}

void copyAttributes(const PolyMesh& source, PolyMesh& target)
{
    for (int32_t i = 0; i < source.vertexCount(); ++i)
        target.addVertex(source.vertex(i));
    for (int32_t i = 0; i < source.texCoordCount(); ++i)
        target.addTexCoord(source.texCoord(i));
    for (int32_t i = 0; i < source.normalCount(); ++i)
        target.addNormal(source.normal(i));
}

// Adds the corners of p named by positions pos[0 .. count-1].
void addCorners(PolyMesh& target, int32_t kind, const PolygonCopy& p, const int32_t* pos, int32_t count,
                GrowArray<int32_t>& v, GrowArray<int32_t>& t, GrowArray<int32_t>& m)
{
    const bool hasT = p.texCoordIndices.count > 0, hasN = p.normalIndices.count > 0;
    v.count = t.count = m.count = 0;
    for (int32_t k = 0; k < count; ++k) {
        v.append(p.vertexIndices[pos[k]]);
        if (hasT)
            t.append(p.texCoordIndices[pos[k]]);
        if (hasN)
            m.append(p.normalIndices[pos[k]]);
    }
    target.addPolygon(kind, p.group, v.count, v.data, t.count, t.data, m.count, m.data, -1);
}

void addUnchanged(PolyMesh& target, int32_t kind, const PolygonCopy& p)
{
    target.addPolygon(kind, p.group, p.vertexIndices.count, p.vertexIndices.data, p.texCoordIndices.count,
                      p.texCoordIndices.data, p.normalIndices.count, p.normalIndices.data, -1);
}

}  // namespace

int quadrangulate(const PolyMesh& source, PolyMesh& target, int32_t s)
{
    engineDiagnostic("quadrangulating to %d sides.", s);
    copyAttributes(source, target);
    if (s < 2)
        return 0;
    PolygonCopy p;
    GrowArray<int32_t> pos(0, 20), v(0, 20), t(0, 20), m(0, 20);
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        const int32_t n = p.vertexIndices.count;
        if (n <= s) {
            addUnchanged(target, p.kind, p);
            continue;
        }
        // Piece k: c[0], then c[1 + k(s-2)] .. c[1 + (k+1)(s-2)]; neighbours share an edge.
        for (int64_t first = 1; first < n; first += s - 2) {
            const int64_t last = std::min<int64_t>(first + (s - 2), n - 1);
            pos.count = 0;
            pos.append(0);
            for (int64_t c = first; c <= last; ++c)
                pos.append(static_cast<int32_t>(c));
            if (pos.count < 3 || s == 2)
                break;
            addCorners(target, p.kind, p, pos.data, pos.count, v, t, m);
            if (last == n - 1)
                break;
        }
    }
    return 0;
}

int splitConcavePolygons(const PolyMesh& source, PolyMesh& target)
{
    copyAttributes(source, target);
    PolyShape2 shape;
    PolygonCopy p;
    GrowArray<Vec2> flat(0, 20);
    GrowArray<int32_t> piece(0, 20), v(0, 20), t(0, 20), m(0, 20);
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        const int32_t n = p.vertexIndices.count;
        Plane plane;
        plane.fitPointsWith(n, [&](int32_t k) { return source.vertex(p.vertexIndices[k]); });
        Vec3 normal = plane.normal();
        if (normal == Vec3::zero()) {
            addUnchanged(target, 0, p);
            continue;
        }
        normal = normalizeVec3(normal);
        Vec3 u = std::fabs(normal.x) > std::fabs(normal.y) ? Vec3(normal.z, 0.0, -normal.x)
                                                           : Vec3(0.0, -normal.z, normal.y);
        u = normalizeVec3(u);
        const Vec3 w = normalizeVec3(normal.cross(u));
        const Vec3 origin = source.vertex(p.vertexIndices[0]);
        flat.setCount(n);
        for (int32_t k = 0; k < n; ++k) {
            const Vec3 d = source.vertex(p.vertexIndices[k]) - origin;
            flat[k] = Vec2(u.dot(d), w.dot(d));
        }
        bool concave = false;
        for (int32_t k = 0; k < n && !concave; ++k) {
            const Vec2 in = flat[k] - flat[(k - 1 + n) % n];
            const Vec2 out = flat[(k + 1) % n] - flat[k];
            concave = !(in.cross(out) > 0.0);
        }
        if (!concave) {
            addUnchanged(target, 0, p);
            continue;
        }

        shape.clear();
        shape.addLoop(flat, flat);
        shape.buildPointGrid();
        // n - 3 diagonals (two entries each) split any polygon of n corners,
        // and the pieces stop once the entries pass three times n anyway: a
        // polygon the diagonals cannot resolve (a corner far out of scale)
        // does not bridge on up to the general room in one call.
        shape.setDiagonalRoom(2 * n);
        const int64_t limit = 3 * static_cast<int64_t>(shape.prec.count);
        while (shape.prec.count <= limit) {
            if (shape.extractPolygon(piece, 256) != 1) {
                engineDiagnostic("extractPolygon exception, extractLoop called.");
                if (shape.extractLoop(piece, 256) == 0)
                    break;
            }
            // A spike a, b, a folds back onto a; then repeats and the closing
            // repeat go.
            const int32_t count = piece.count;
            for (int32_t k = 1; k <= count; ++k)
                if (piece[k - 1] == piece[(k + 1) % count])
                    piece[k % count] = piece[k - 1];
            int32_t kept = count > 0 ? 1 : 0;
            for (int32_t k = 1; k < count; ++k)
                if (flat[piece[k]] != flat[piece[k - 1]])
                    piece[kept++] = piece[k];
            if (kept > 1 && flat[piece[kept - 1]] == flat[piece[0]])
                --kept;
            if (kept > 2)
                addCorners(target, 0, p, piece.data, kept, v, t, m);
        }
    }
    return 0;
}

int extractGroupMesh(const PolyMesh& source, PolyMesh& target, int32_t group)
{
    GrowArray<int32_t> maps[3];
    const int32_t counts[3] = {source.vertexCount(), source.texCoordCount(), source.normalCount()};
    for (int a = 0; a < 3; ++a) {
        maps[a].setCount(counts[a]);
        for (int32_t k = 0; k < counts[a]; ++k)
            maps[a][k] = -1;
    }
    PolygonCopy p;
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        if (p.group != group)
            continue;
        for (int32_t k = 0; k < p.vertexIndices.count; ++k) {
            int32_t& mv = maps[0][p.vertexIndices[k]];
            if (mv < 0)
                mv = target.addVertex(source.vertex(p.vertexIndices[k]));
            if (p.texCoordIndices.count > 0) {
                int32_t& mt = maps[1][p.texCoordIndices[k]];
                if (mt < 0)
                    mt = target.addTexCoord(source.texCoord(p.texCoordIndices[k]));
            }
            if (p.normalIndices.count > 0) {
                int32_t& mn = maps[2][p.normalIndices[k]];
                if (mn < 0)
                    mn = target.addNormal(source.normal(p.normalIndices[k]));
            }
        }
    }
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        if (p.group != group)
            continue;
        for (int32_t& k : p.vertexIndices)
            k = maps[0][k];
        for (int32_t& k : p.texCoordIndices)
            k = maps[1][k];
        for (int32_t& k : p.normalIndices)
            k = maps[2][k];
        target.addPolygon(p.kind, 0, p.vertexIndices.count, p.vertexIndices.data, p.texCoordIndices.count,
                          p.texCoordIndices.data, p.normalIndices.count, p.normalIndices.data, p.smoothingGroup);
    }
    return 0;
}

int unifyCornerIndices(const PolyMesh& source, PolyMesh& target)
{
    struct Remembered {
        int32_t firstKey, count, group;
    };
    GrowArray<CornerKey> keys(0, 20);
    GrowArray<Remembered> polygons(0, 20);
    PolygonCopy p;
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        const int32_t n = p.vertexIndices.count;
        if (p.kind != 0 || n < 3)
            continue;
        polygons.append(Remembered{keys.count, n, p.group});
        for (int32_t k = 0; k < n; ++k)
            keys.append(CornerKey(p.vertexIndices[k], p.texCoordIndices.count ? p.texCoordIndices[k] : -1,
                                  p.normalIndices.count ? p.normalIndices[k] : -1));
    }
    GrowArray<const SortKey*> pointers(keys.count, 10);
    for (int32_t k = 0; k < keys.count; ++k)
        pointers.append(&keys[k]);
    UniqueSorter sorter(std::move(pointers));
    for (const SortKey* key : sorter.distinct) {
        const CornerKey& c = static_cast<const CornerKey&>(*key);
        target.addVertex(source.vertex(c.vertex));
        target.addTexCoord(c.texCoord >= 0 ? source.texCoord(c.texCoord) : Vec3::zero());
        target.addNormal(c.normal >= 0 ? source.normal(c.normal) : Vec3::zero());
    }
    for (const Remembered& r : polygons) {
        const int32_t* corners = sorter.map.data + r.firstKey;
        target.addPolygon(0, r.group, r.count, corners, r.count, corners, r.count, corners, -1);
    }
    return 0;
}

namespace {

// The vertices already swept, filed by the grid cell of the position they
// currently map to. Cells are hashed, so sparse or flat meshes cost alike.
class WeldCells {
public:
    WeldCells(int32_t vertices, double cellSize) : size_(cellSize)
    {
        int32_t capacity = 16;
        while (capacity < 2 * vertices && capacity < (1 << 28))
            capacity *= 2;
        slots_.setCount(capacity);
        for (Slot& s : slots_)
            s.head = -2;  // never used
        slotOf_.setCount(vertices);
        next_.setCount(vertices);
        prev_.setCount(vertices);
    }

    int64_t cellOf(double c) const
    {
        double f = std::floor(c / size_);
        const double limit = 1099511627776.0;  // 2^40: far cells share the border cell
        if (!(f > -limit))
            f = -limit;
        if (f > limit)
            f = limit;
        return static_cast<int64_t>(f);
    }

    void insert(int32_t v, const Vec3& p)
    {
        int32_t s = find(cellOf(p.x), cellOf(p.y), cellOf(p.z), true);
        slotOf_[v] = s;
        prev_[v] = -1;
        next_[v] = slots_[s].head;
        if (next_[v] >= 0)
            prev_[next_[v]] = v;
        slots_[s].head = v;
    }

    void remove(int32_t v)
    {
        if (prev_[v] >= 0)
            next_[prev_[v]] = next_[v];
        else
            slots_[slotOf_[v]].head = next_[v];
        if (next_[v] >= 0)
            prev_[next_[v]] = prev_[v];
    }

    // Calls visit(v) for every vertex filed in a cell that the box of half
    // width r around p touches.
    template <class Visit>
    void forEachNear(const Vec3& p, double r, Visit visit) const
    {
        const int64_t x0 = cellOf(p.x - r), x1 = cellOf(p.x + r);
        const int64_t y0 = cellOf(p.y - r), y1 = cellOf(p.y + r);
        const int64_t z0 = cellOf(p.z - r), z1 = cellOf(p.z + r);
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t z = z0; z <= z1; ++z) {
                    int32_t s = const_cast<WeldCells*>(this)->find(x, y, z, false);
                    if (s < 0)
                        continue;
                    for (int32_t v = slots_[s].head; v >= 0; v = next_[v])
                        visit(v);
                }
    }

private:
    struct Slot {
        int64_t x, y, z;
        int32_t head;  // first vertex of the cell, -1 when emptied, -2 unused slot
    };

    int32_t find(int64_t x, int64_t y, int64_t z, bool add)
    {
        if (add && 2 * (used_ + 1) > slots_.count)
            rehash();
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                     static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
        const uint64_t mask = static_cast<uint64_t>(slots_.count) - 1;
        for (uint64_t i = (h ^ (h >> 29)) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[static_cast<int32_t>(i)];
            if (s.head == -2) {
                if (!add)
                    return -1;
                s = Slot{x, y, z, -1};
                ++used_;
                return static_cast<int32_t>(i);
            }
            if (s.x == x && s.y == y && s.z == z)
                return static_cast<int32_t>(i);
        }
    }

    // Twice the slots; every filed vertex moves to its cell's new slot.
    void rehash()
    {
        GrowArray<Slot> old = std::move(slots_);
        slots_.setCount(old.count * 2);
        for (Slot& s : slots_)
            s.head = -2;
        used_ = 0;
        for (const Slot& s : old) {
            if (s.head < 0)
                continue;  // emptied cells are dropped
            int32_t t = find(s.x, s.y, s.z, true);
            slots_[t].head = s.head;
            for (int32_t v = s.head; v >= 0; v = next_[v])
                slotOf_[v] = t;
        }
    }

    double size_;
    int32_t used_ = 0;
    GrowArray<Slot> slots_{0, 10};
    GrowArray<int32_t> slotOf_{0, 10}, next_{0, 10}, prev_{0, 10};
};

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The vertex map of the weld. The rule is that of a sweep over the vertices'
// x-intervals [x - d, x + d] in order of their lower ends (ties by index):
// for each overlapping pair (a, b) in the sweep's order, when the vertices
// they currently map to lie within d, the higher of a and b takes the lower
// one's map entry. Only pairs that pass the distance test change anything, so
// the vertices swept so far are kept in cells by the position they map to and
// each vertex meets just its near neighbours, in the sweep's order, however
// many x-intervals overlap.
void weldMap(const GrowArray<Vec3>& v, double d, GrowArray<int32_t>& map)
{
    const int32_t n = v.count;
    map.setCount(n);
    for (int32_t i = 0; i < n; ++i)
        map[i] = i;
    if (!(d >= 0.0) || !std::isfinite(d))
        return;
    GrowArray<int32_t> order(n, 10);
    GrowArray<double> lo(n, 10), hi(n, 10);
    lo.setCount(n);
    hi.setCount(n);
    for (int32_t i = 0; i < n; ++i) {
        lo[i] = v[i].x - d;
        hi[i] = v[i].x + d;
        // A vertex off the finite range is never within d of another.
        if (finite(v[i]))
            order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return lo[a] < lo[b]; });
    GrowArray<int32_t> position(n, 10);
    position.setCount(n);
    for (int32_t k = 0; k < order.count; ++k)
        position[order[k]] = k;

    const double d2 = d * d;
    WeldCells cells(n, d > 0.0 ? 2.0 * d : 1.0);
    for (int32_t k = 0; k < order.count; ++k) {
        const int32_t cur = order[k];
        int32_t after = -1;  // the pairs of cur are met in this order position
        for (;;) {
            const Vec3 target = v[map[cur]];
            int32_t next = -1;
            cells.forEachNear(target, d, [&](int32_t i) {
                const int32_t pos = position[i];
                if (pos <= after || (next >= 0 && pos >= position[next]) || hi[i] < lo[cur])
                    return;
                const Vec3 diff = v[map[i]] - target;
                if (diff.dot(diff) <= d2)
                    next = i;
            });
            if (next < 0)
                break;
            after = position[next];
            if (next > cur) {
                map[next] = map[cur];
                cells.remove(next);
                cells.insert(next, v[map[next]]);
            } else {
                map[cur] = map[next];
            }
        }
        cells.insert(cur, v[map[cur]]);
    }
}

}  // namespace

int weldVertices(const PolyMesh& source, PolyMesh& target, double d, int32_t* leftOut)
{
    if (leftOut)
        *leftOut = 0;
    const int32_t n = source.vertexCount();
    GrowArray<Vec3> positions(n, 10);
    for (int32_t i = 0; i < n; ++i)
        positions.append(source.vertex(i));
    GrowArray<int32_t> map(0, 10), newIndex(n, 10);
    weldMap(positions, d, map);
    newIndex.setCount(n);
    for (int32_t i = 0; i < n; ++i)
        newIndex[i] = map[i] == i ? target.addVertex(positions[i]) : newIndex[map[i]];
    for (int32_t i = 0; i < source.texCoordCount(); ++i)
        target.addTexCoord(source.texCoord(i));
    for (int32_t i = 0; i < source.normalCount(); ++i)
        target.addNormal(source.normal(i));

    MeshFace face(&target, 0);
    PolygonCopy p;
    for (int32_t i = 0; i < source.polygonCount(); ++i) {
        readPolygon(source, i, p);
        face.clear();
        face.setGroup(p.group);
        const int32_t count = p.vertexIndices.count;
        // A corner that falls on the vertex before it (the first: on the last) goes.
        int32_t previous = count > 0 ? newIndex[p.vertexIndices[count - 1]] : -1;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t vertex = newIndex[p.vertexIndices[k]];
            if (vertex == previous)
                continue;
            previous = vertex;
            face.addVertexIndex(vertex);
            if (p.texCoordIndices.count > 0)
                face.addTexCoordIndex(p.texCoordIndices[k]);
            if (p.normalIndices.count > 0)
                face.addNormalIndex(p.normalIndices[k]);
        }
        // Every element comes out a polygon, and fewer than three corners make none.
        if (face.vertexIndices().count < 3) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        face.addToMesh();
    }
    return 0;
}
