#include "geometry/mesh_display_arrays.h"

#include "geometry/poly_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The vertex hash. Small builds use the 4,093 chained buckets of
// vertexBucket. That sum of truncated, weighted values cannot tell apart
// vertices closer than about 1/300 of a unit and cannot keep chains short past
// a few thousand vertices, so a build whose mesh has more vertices than that,
// or a table whose chains grow long, moves to an open-addressed table keyed by
// the exact float bits, at most half full. Its slots hold a tag of the hash
// beside the vertex index, so a lookup touches one slot line and compares
// vertices only when the tags agree. There, "chain" means the run of slots a
// lookup walks.
//
// Key and value of a chained entry are both the vertex index, so the chain
// link of vertex i is next[i]. Clearing empties the table but keeps its
// blocks, as the same sizes come back on every frame.

// The memo of a build: the display vertex last made for a mesh vertex, and
// the normal and texture indices it came from.
struct CornerMemo {
    int32_t normal;
    int32_t tex;  // -1 none; -2 cartoon-computed
    int32_t index;
};

struct VertexHashTable {
    const MeshDisplayArrays* owner = nullptr;
    bool active = false;
    bool exact = false;
    int32_t entries = 0;
    GrowArray<int32_t> heads{0, 1024};
    GrowArray<int32_t> next{0, 1024};
    GrowArray<uint64_t> slots{0, 1024};  // tag << 32 | (index + 1); 0 is empty
    uint64_t mask = 0;
    int32_t lastWalk = 0;  // entries compared by the latest lookup
    VertexHashStats stats;
    GrowArray<CornerMemo> seen{0, 1024};  // kept with the table between builds
};

constexpr int32_t kLongestPartChain = 8;
constexpr int64_t kSmallestExactTable = 8192;
constexpr int64_t kLargestTable = int64_t(1) << 30;

VertexHashTable& hashTable()
{
    static VertexHashTable table;
    return table;
}

void emptyTable(VertexHashTable& t)
{
    t.owner = nullptr;
    t.active = false;
    t.exact = false;
    t.entries = 0;
    t.heads.count = 0;
    t.next.count = 0;
    t.slots.count = 0;
}

uint32_t floatKey(float f)
{
    if (f == 0.0f)
        f = 0.0f;  // -0 equals +0, so both must hash alike
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint64_t exactHash(const DisplayVertex& v)
{
    // Four independent lanes, then one mix: short dependency chains.
    auto pair = [](float a, float b) { return uint64_t(floatKey(a)) << 32 | floatKey(b); };
    uint64_t h = pair(v.u, v.x) * 0x9E3779B97F4A7C15ULL;
    h ^= pair(v.v, v.y) * 0xC2B2AE3D27D4EB4FULL;
    h ^= pair(v.nx, v.z) * 0x165667B19E3779F9ULL;
    h ^= pair(v.ny, v.nz) * 0xD6E8FEB86659FD93ULL;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return h;
}

// A slot holds the upper half of the vertex's hash (its tag) and the vertex
// index plus one; 0 is empty. The tag also gives the slot where the vertex
// would sit undisturbed, so displacements need no second look at the vertex.
uint64_t slotOf(uint64_t hash, int32_t index) { return (hash & 0xFFFFFFFF00000000ULL) | uint32_t(index + 1); }

uint64_t homeOf(const VertexHashTable& t, uint64_t slotOrHash) { return (slotOrHash >> 32) & t.mask; }

// Robin Hood insertion: an entry farther from its home takes the place of a
// nearer one, which keeps every probe run short.
void enterExact(VertexHashTable& t, uint64_t hash, int32_t index)
{
    uint64_t entry = slotOf(hash, index);
    uint64_t pos = homeOf(t, entry);
    uint64_t distance = 0;
    for (;; pos = (pos + 1) & t.mask, ++distance) {
        uint64_t& slot = t.slots[static_cast<int32_t>(pos)];
        if (slot == 0) {
            slot = entry;
            return;
        }
        uint64_t theirs = (pos - homeOf(t, slot)) & t.mask;
        if (theirs < distance) {
            std::swap(slot, entry);
            distance = theirs;
        }
    }
}

void enterChained(VertexHashTable& t, const DisplayVertex& v, int32_t index)
{
    int32_t b = MeshDisplayArrays::vertexBucket(v);
    t.next[index] = t.heads[b];
    t.heads[b] = index;
}

// Sets the table up for about expected vertices and enters the first
// t.entries vertices of the list.
void setUp(VertexHashTable& t, const GrowArray<DisplayVertex>& vertices, int64_t expected, bool exact)
{
    t.active = true;
    t.exact = exact;
    if (exact) {
        int64_t size = kSmallestExactTable;
        while (size < 2 * expected && size < kLargestTable)
            size *= 2;
        t.slots.setCount(static_cast<int32_t>(size));
        std::fill(t.slots.begin(), t.slots.end(), 0);
        t.mask = static_cast<uint64_t>(size - 1);
        for (int32_t i = 0; i < t.entries; ++i)
            enterExact(t, exactHash(vertices[i]), i);
    } else {
        t.heads.setCount(MeshDisplayArrays::kHashBuckets);
        std::fill(t.heads.begin(), t.heads.end(), -1);
        t.next.setCount(t.entries);
        for (int32_t i = 0; i < t.entries; ++i)
            enterChained(t, vertices[i], i);
    }
    t.stats.bucketCount = exact ? static_cast<int32_t>(t.slots.count) : MeshDisplayArrays::kHashBuckets;
}

// Makes the table this arrays' own, sized for about expected vertices.
// Vertices already in the list (added before a clear) enter it too.
void claimTable(VertexHashTable& t, const MeshDisplayArrays* owner, const GrowArray<DisplayVertex>& vertices,
                int64_t expected)
{
    if (t.owner == owner && t.active && t.entries == vertices.count)
        return;
    emptyTable(t);
    t.owner = owner;
    t.entries = vertices.count;
    expected = std::max<int64_t>(expected, vertices.count);
    setUp(t, vertices, expected, expected > MeshDisplayArrays::kHashBuckets);
}

// The index of a vertex equal to v, or -1.
int32_t findVertex(VertexHashTable& t, const GrowArray<DisplayVertex>& vertices, const DisplayVertex& v,
                   uint64_t* hashOut)
{
    int32_t walked = 0;
    int32_t found = -1;
    ++t.stats.lookups;
    if (t.exact) {
        uint64_t hash = exactHash(v);
        *hashOut = hash;
        uint32_t tag = static_cast<uint32_t>(hash >> 32);
        uint64_t distance = 0;
        for (uint64_t pos = homeOf(t, hash);; pos = (pos + 1) & t.mask, ++distance) {
            uint64_t slot = t.slots[static_cast<int32_t>(pos)];
            // An empty slot, or one nearer its home than we are to ours,
            // ends the run: the vertex would have been placed before it.
            if (slot == 0 || ((pos - homeOf(t, slot)) & t.mask) < distance)
                break;
            ++walked;
            int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slot)) - 1;
            if (static_cast<uint32_t>(slot >> 32) == tag && vertices[index] == v) {
                found = index;
                break;
            }
        }
    } else {
        for (int32_t e = t.heads[MeshDisplayArrays::vertexBucket(v)]; e >= 0; e = t.next[e]) {
            ++walked;
            if (vertices[e] == v) {
                found = e;
                break;
            }
        }
    }
    t.stats.probes += walked;
    t.lastWalk = walked;
    if (found < 0)
        t.stats.longestChain = std::max(t.stats.longestChain, walked + 1);
    return found;
}

DisplayVertex makeDisplayVertex(const Vec3& position, const Vec3& normal, const Vec3& texCoord)
{
    DisplayVertex dv;
    dv.u = static_cast<float>(texCoord.x);
    dv.v = static_cast<float>(texCoord.y);
    dv.nx = static_cast<float>(normal.x);
    dv.ny = static_cast<float>(normal.y);
    dv.nz = static_cast<float>(normal.z);
    dv.x = static_cast<float>(position.x);
    dv.y = static_cast<float>(position.y);
    dv.z = static_cast<float>(position.z);
    return dv;
}

int64_t weighted(float value, float factor)
{
    float p = value * factor;
    if (!(p > -9.2e18f && p < 9.2e18f))
        return 0;  // NaN or beyond 64 bits
    return static_cast<int64_t>(p);
}

// Cartoon shading: the normal brought into object space, against the view.
double cartoonCoordinate(const Vec3& n, const Vec3& view, const Matrix4& inverseWorld)
{
    const double* m = inverseWorld.m;
    Vec3 local(m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
               m[8] * n.x + m[9] * n.y + m[10] * n.z);
    double d = view.dot(normalizeVec3(local));
    if (!(d >= 0.01))
        return 0.01;
    return d > 0.99 ? 0.99 : d;
}

// Whether polygon i takes its texture coordinates from the view.
bool isCartoonPolygon(const DisplayPolygonStyle* style, const Vec3* viewDirection, const PolygonRefs& p, int32_t i)
{
    return style && viewDirection && p.texCoordIndices && style->cartoonPolygon(i);
}

// Corner k's texture coordinate: (0, 0, 0) when the polygon has no list, the
// cartoon value of its normal on a cartoon polygon, else the mesh's own.
Vec3 cornerTexCoord(const PolyMesh& mesh, const PolygonRefs& p, int32_t k, bool cartoon, const Vec3& normal,
                    const Vec3* viewDirection, const Matrix4& inverseWorld)
{
    if (!p.texCoordIndices)
        return Vec3::zero();
    if (!cartoon)
        return mesh.texCoord(p.texCoordIndices[k]);
    double d = cartoonCoordinate(normal, *viewDirection, inverseWorld);
    return Vec3(d, d, 0.0);
}

int32_t growthStep(int64_t wanted)
{
    constexpr int64_t kLargestStep = int64_t(1) << 24;
    return static_cast<int32_t>(std::min(wanted, kLargestStep));
}

}  // namespace

MeshDisplayArrays::~MeshDisplayArrays()
{
    if (hashTable().owner == this)
        clearVertexHash();
}

MeshDisplayArrays& MeshDisplayArrays::operator=(const MeshDisplayArrays& other)
{
    if (this != &other) {
        if (hashTable().owner == this)
            clearVertexHash();
        vertices = other.vertices;
        cornerIndices = other.cornerIndices;
        polygons = other.polygons;
        bounds = other.bounds;
        farToNear = other.farToNear;
    }
    return *this;
}

MeshDisplayArrays& MeshDisplayArrays::operator=(MeshDisplayArrays&& other)
{
    if (this != &other) {
        if (hashTable().owner == this || hashTable().owner == &other)
            clearVertexHash();
        vertices = std::move(other.vertices);
        cornerIndices = std::move(other.cornerIndices);
        polygons = std::move(other.polygons);
        bounds = other.bounds;
        farToNear = std::move(other.farToNear);
    }
    return *this;
}

void MeshDisplayArrays::reset()
{
    vertices.count = 0;
    cornerIndices.count = 0;
    polygons.count = 0;
    bounds = Box3();
    farToNear.count = 0;
    if (hashTable().owner == this)
        clearVertexHash();
}

int32_t MeshDisplayArrays::vertexBucket(const DisplayVertex& v)
{
    uint64_t sum = 0;
    sum += static_cast<uint64_t>(weighted(v.u, 383.0f));
    sum += static_cast<uint64_t>(weighted(v.v, 421.0f));
    sum += static_cast<uint64_t>(weighted(v.nx, 181.0f));
    sum += static_cast<uint64_t>(weighted(v.ny, 211.0f));
    sum += static_cast<uint64_t>(weighted(v.nz, 241.0f));
    sum += static_cast<uint64_t>(weighted(v.x, 331.0f));
    sum += static_cast<uint64_t>(weighted(v.y, 443.0f));
    sum += static_cast<uint64_t>(weighted(v.z, 293.0f));
    int32_t cut = static_cast<int32_t>(static_cast<uint32_t>(sum));
    int32_t bucket = cut % kHashBuckets;
    return bucket < 0 ? bucket + kHashBuckets : bucket;
}

void MeshDisplayArrays::clearVertexHash() { emptyTable(hashTable()); }

VertexHashStats MeshDisplayArrays::vertexHashStats() { return hashTable().stats; }

void MeshDisplayArrays::prepareVertexHash(int64_t expectedVertices)
{
    hashTable().stats = VertexHashStats();
    clearVertexHash();
    claimTable(hashTable(), this, vertices, expectedVertices);
}

int32_t MeshDisplayArrays::addVertex(const Vec3& position, const Vec3& normal, const Vec3& texCoord)
{
    return addDisplayVertex(makeDisplayVertex(position, normal, texCoord));
}

int32_t MeshDisplayArrays::addDisplayVertex(const DisplayVertex& dv)
{
    VertexHashTable& t = hashTable();
    claimTable(t, this, vertices, 0);
    uint64_t hash = 0;
    int32_t found = findVertex(t, vertices, dv, &hash);
    if (found >= 0)
        return found;

    int32_t index = vertices.append(dv);
    bounds.x.include(dv.x);
    bounds.y.include(dv.y);
    bounds.z.include(dv.z);
    t.entries = index + 1;
    if (t.exact) {
        if (2 * int64_t(t.entries) > int64_t(t.slots.count) && t.slots.count < kLargestTable)
            setUp(t, vertices, t.entries, true);
        else
            enterExact(t, hash, index);
    } else {
        t.next.setCount(t.entries);
        enterChained(t, dv, index);
        bool crowded = t.lastWalk >= kLongestPartChain;
        if (crowded || t.entries > kHashBuckets)
            setUp(t, vertices, t.entries, true);
    }
    return index;
}

void MeshDisplayArrays::prefetchVertex(const DisplayVertex& dv) const
{
    const VertexHashTable& t = hashTable();
    if (t.exact && t.owner == this)
        __builtin_prefetch(t.slots.data + homeOf(t, exactHash(dv)));
}

bool MeshDisplayArrays::build(const PolyMesh& mesh, const DisplayPolygonStyle* style, const Vec3* viewDirection,
                              const Matrix4& inverseWorld)
{
    reset();
    prepareVertexHash(mesh.vertexCount());
    // The display vertex last made for each mesh vertex, with the normal and
    // texture indices it came from: corners with the same three indices have
    // the same values, so most corners skip the hash. Only corners whose
    // normal comes from an index list qualify, and never values with a NaN,
    // which equal nothing.
    GrowArray<CornerMemo>& seen = hashTable().seen;
    seen.setCount(mesh.vertexCount());
    for (CornerMemo& key : seen)
        key.index = -1;

    // Corners are taken in batches: their values are worked out and their
    // hash slots fetched first, then they are entered in order.
    struct Pending {
        int32_t polygon;
        int32_t corner;
        int32_t vertex;
        int32_t normal;   // -1 when the polygon has no normal list
        int32_t texKey;   // as CornerMemo::tex
        bool keyed;       // may use and update seen
        bool computed;    // dv holds the corner's values
        DisplayVertex dv;
    };
    constexpr int32_t kBatch = 64;
    Pending batch[kBatch];
    PolygonRefs p;
    bool anyCartoon = false;

    auto cornerValues = [&](const PolygonRefs& refs, bool cartoonTex, const Vec3& faceNormal, int32_t k) {
        Vec3 normal = refs.normalIndices ? mesh.normal(refs.normalIndices[k]) : faceNormal;
        return makeDisplayVertex(mesh.vertex(refs.vertexIndices[k]), normal,
                                 cornerTexCoord(mesh, refs, k, cartoonTex, normal, viewDirection, inverseWorld));
    };
    auto seenMatches = [&seen](const Pending& c) {
        const CornerMemo& key = seen[c.vertex];
        return key.index >= 0 && key.normal == c.normal && key.tex == c.texKey;
    };

    const int32_t polygonTotal = mesh.polygonCount();
    int32_t next = 0;
    int32_t carried = 0;  // corners of a polygon that did not fit the batch
    while (next < polygonTotal) {
        int32_t filled = 0;
        // Stage 1: values and prefetches.
        while (next < polygonTotal && filled < kBatch) {
            mesh.polygonRefs(next, p);
            if (carried == 0)
                polygons.append(DisplayPolygon{p.kind, p.cornerCount, p.group});
            bool cartoonTex = isCartoonPolygon(style, viewDirection, p, next);
            anyCartoon |= cartoonTex && p.cornerCount > 0;
            Vec3 faceNormal(0.0, 0.0, 0.0);
            bool faceNormalDone = p.normalIndices != nullptr;
            int32_t k = carried;
            for (; k < p.cornerCount && filled < kBatch; ++k) {
                Pending& c = batch[filled++];
                c.polygon = next;
                c.corner = k;
                c.vertex = p.vertexIndices[k];
                c.normal = p.normalIndices ? p.normalIndices[k] : -1;
                c.texKey = cartoonTex ? -2 : (p.texCoordIndices ? p.texCoordIndices[k] : -1);
                c.keyed = p.normalIndices && c.vertex >= 0 && c.vertex < seen.count &&
                          (cartoonTex || c.texKey >= -1);
                c.computed = !(c.keyed && seenMatches(c));
                if (c.computed) {
                    if (!faceNormalDone) {
                        faceNormal = mesh.polygonNormal(next);
                        faceNormalDone = true;
                    }
                    c.dv = cornerValues(p, cartoonTex, faceNormal, k);
                    prefetchVertex(c.dv);
                }
            }
            if (k < p.cornerCount) {
                carried = k;
            } else {
                carried = 0;
                ++next;
            }
        }
        // Stage 2: enter the corners in order.
        for (int32_t b = 0; b < filled; ++b) {
            Pending& c = batch[b];
            if (c.keyed && seenMatches(c)) {
                cornerIndices.append(seen[c.vertex].index);
                continue;
            }
            if (!c.computed) {
                // Another corner has taken this vertex's memo since stage 1.
                PolygonRefs refs;
                mesh.polygonRefs(c.polygon, refs);
                Vec3 faceNormal =
                    refs.normalIndices ? Vec3(0.0, 0.0, 0.0) : mesh.polygonNormal(c.polygon);
                c.dv = cornerValues(refs, isCartoonPolygon(style, viewDirection, refs, c.polygon), faceNormal,
                                    c.corner);
            }
            int32_t index = addDisplayVertex(c.dv);
            cornerIndices.append(index);
            if (c.keyed && vertices[index] == vertices[index])
                seen[c.vertex] = CornerMemo{c.normal, c.texKey, index};
        }
    }
    clearVertexHash();
    return anyCartoon;
}

// ---- dicing ----------------------------------------------------------------

// One polygon or piece being cut: positions, and texture coordinates and
// normals when it has them. Sized on demand, so any corner count fits.
struct MeshDisplayArrays::DiceRecord {
    int32_t group = 0;
    bool hasTex = false;
    bool hasNormals = false;
    GrowArray<Vec3> positions;
    GrowArray<Vec3> texCoords;
    GrowArray<Vec3> normals;

    int32_t count() const { return positions.count; }
    // Empty, with the given group and lists.
    void start(int32_t group_, bool hasTex_, bool hasNormals_)
    {
        group = group_;
        hasTex = hasTex_;
        hasNormals = hasNormals_;
        positions.count = texCoords.count = normals.count = 0;
    }
    void dropLast()
    {
        --positions.count;
        if (hasTex)
            --texCoords.count;
        if (hasNormals)
            --normals.count;
    }
};

struct MeshDisplayArrays::DiceContext {
    double steps[3];
    double origins[3];
    DiceRecord levels[4];  // the polygon, then its pieces after x, y and z
};

namespace {

constexpr double kDiceMergeDistance = 0.001;  // squared
// Beyond this many slabs on one axis a polygon is left uncut on that axis
// instead of looping for ever on a step far too small for it.
constexpr double kMostSlabs = 1 << 20;
// Slab numbers stay where a double still counts in ones.
constexpr double kLargestSlab = 4503599627370496.0;

double coordinate(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

double squaredDistance(const Vec3& a, const Vec3& b)
{
    Vec3 d = a - b;
    return d.dot(d);
}

}  // namespace

void MeshDisplayArrays::orderFarToNear(const PolyMesh& mesh, const Vec3& eye, const Matrix4& m)
{
    farToNear.count = 0;
    if (mesh.polygonCount() != polygons.count)
        return;
    std::vector<int32_t> firstCorner(size_t(polygons.count));
    int32_t offset = 0;
    for (int32_t i = 0; i < polygons.count; ++i) {
        firstCorner[size_t(i)] = offset;
        offset += polygons[i].cornerCount;
    }
    GrowArray<int32_t> order;
    mesh.depthOrder(eye, m, order);
    farToNear.setCount(order.count);
    for (int32_t k = 0; k < order.count; ++k)
        farToNear[k] = DisplayPolygonAt{order[k], firstCorner[size_t(order[k])]};
}

bool MeshDisplayArrays::buildDiced(const PolyMesh& mesh, double stepX, double stepY, double stepZ, double originX,
                                   double originY, double originZ, const DisplayPolygonStyle* style,
                                   const Vec3* viewDirection, const Matrix4& inverseWorld)
{
    // Sized from the mesh up front; an empty mesh keeps the arrays' steps.
    int64_t vertexTotal = mesh.vertexCount(), polygonTotal = mesh.polygonCount();
    if (vertexTotal > 0) {
        vertices.step = growthStep(2 * vertexTotal);
        cornerIndices.step = growthStep(4 * vertexTotal);
    }
    if (polygonTotal > 0)
        polygons.step = growthStep(2 * polygonTotal);
    reset();
    prepareVertexHash(vertexTotal);

    DiceContext context;
    context.steps[0] = stepX;
    context.steps[1] = stepY;
    context.steps[2] = stepZ;
    context.origins[0] = originX;
    context.origins[1] = originY;
    context.origins[2] = originZ;

    bool anyCartoon = false;
    PolygonRefs p;
    DiceRecord& record = context.levels[0];
    for (int32_t i = 0, n = mesh.polygonCount(); i < n; ++i) {
        mesh.polygonRefs(i, p);
        if (p.kind != kMeshPolygon)
            continue;
        record.start(p.group, p.texCoordIndices != nullptr, p.normalIndices != nullptr);
        bool cartoon = isCartoonPolygon(style, viewDirection, p, i);
        anyCartoon |= cartoon && p.cornerCount > 0;
        Vec3 faceNormal(0.0, 0.0, 0.0);
        if (cartoon && !record.hasNormals)
            faceNormal = mesh.polygonNormal(i);
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            record.positions.append(mesh.vertex(p.vertexIndices[k]));
            Vec3 normal = record.hasNormals ? mesh.normal(p.normalIndices[k]) : faceNormal;
            if (record.hasNormals)
                record.normals.append(normal);
            if (record.hasTex)
                record.texCoords.append(cornerTexCoord(mesh, p, k, cartoon, normal, viewDirection, inverseWorld));
        }
        diceOnAxis(context, record, 0);
    }
    clearVertexHash();
    return anyCartoon;
}

void MeshDisplayArrays::diceOnAxis(DiceContext& context, DiceRecord& record, int axis)
{
    if (record.count() < 3)
        return;
    while (record.count() > 0 &&
           squaredDistance(record.positions[record.count() - 1], record.positions[0]) <= kDiceMergeDistance)
        record.dropLast();
    if (record.count() < 3)
        return;

    double step = context.steps[axis];
    double origin = context.origins[axis];
    double lo = coordinate(record.positions[0], axis), hi = lo;
    for (const Vec3& v : record.positions) {
        lo = std::min(lo, coordinate(v, axis));
        hi = std::max(hi, coordinate(v, axis));
    }
    double first = std::trunc((lo - origin) / step - 1.0);
    double last = std::trunc((hi - origin) / step);
    bool cut = step > 0.0 && std::isfinite(step) && std::fabs(first) < kLargestSlab &&
               std::fabs(last) < kLargestSlab && last - first < kMostSlabs;
    if (!cut) {
        if (axis == 2)
            emitDiced(record);
        else
            diceOnAxis(context, record, axis + 1);
        return;
    }

    DiceRecord& piece = context.levels[axis + 1];
    int32_t n = record.count();
    for (double k = first; k <= last; k += 1.0) {
        double bottom = origin + k * step;
        double top = origin + (k + 1.0) * step;
        piece.start(record.group, record.hasTex, record.hasNormals);
        auto addCorner = [&piece](const Vec3& pos, const Vec3* tex, const Vec3* normal) {
            if (piece.count() > 0 &&
                squaredDistance(pos, piece.positions[piece.count() - 1]) <= kDiceMergeDistance)
                return;
            piece.positions.append(pos);
            if (piece.hasTex)
                piece.texCoords.append(*tex);
            if (piece.hasNormals)
                piece.normals.append(*normal);
        };
        // Edges from the last corner to the first, then in order.
        for (int32_t e = 0; e < n; ++e) {
            int32_t a = e == 0 ? n - 1 : e - 1;
            int32_t b = e == 0 ? 0 : e;
            const Vec3& pa = record.positions[a];
            const Vec3& pb = record.positions[b];
            double ca = coordinate(pa, axis), cb = coordinate(pb, axis);
            if (ca >= bottom && ca < top)
                addCorner(pa, record.hasTex ? &record.texCoords[a] : nullptr,
                          record.hasNormals ? &record.normals[a] : nullptr);
            double crossings[2];
            int count = 0;
            for (double plane : {bottom, top})
                if ((ca < plane) != (cb < plane))
                    crossings[count++] = (plane - ca) / (cb - ca);
            if (count == 2 && crossings[1] < crossings[0])
                std::swap(crossings[0], crossings[1]);
            for (int c = 0; c < count; ++c) {
                double t = crossings[c];
                Vec3 pos = pa.lerp(pb, t);
                Vec3 tex(0.0, 0.0, 0.0), normal(0.0, 0.0, 0.0);
                if (record.hasTex)
                    tex = record.texCoords[a].lerp(record.texCoords[b], t);
                if (record.hasNormals)
                    normal = normalizeVec3(record.normals[a].lerp(record.normals[b], t));
                addCorner(pos, &tex, &normal);
            }
        }
        if (piece.count() > 2) {
            if (axis == 2)
                emitDiced(piece);
            else
                diceOnAxis(context, piece, axis + 1);
        }
    }
}

void MeshDisplayArrays::emitDiced(const DiceRecord& record)
{
    int32_t n = record.count();
    if (n <= 2)
        return;
    Vec3 planeNormal(0.0, 0.0, 0.0);
    if (!record.hasNormals) {
        Plane plane;
        plane.fromPoints(record.positions[0], record.positions[1], record.positions[2]);
        planeNormal = plane.normal();
    }
    const Vec3 noTex(0.0, 0.0, 0.0);
    for (int32_t k = 0; k < n; ++k) {
        int32_t index = addVertex(record.positions[k], record.hasNormals ? record.normals[k] : planeNormal,
                                  record.hasTex ? record.texCoords[k] : noTex);
        cornerIndices.append(index);
    }
    polygons.append(DisplayPolygon{kMeshPolygon, n, record.group});
}
