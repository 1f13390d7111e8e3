#include "geometry/mesh_display_arrays.h"

#include "geometry/poly_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Stand-in for programs that link no objects: no polygon is cartoon-shaded.
__attribute__((weak)) bool displayPolygonIsCartoon(ObjectBase*, int32_t) { return false; }

namespace {

// The vertex hash. Small builds use the 4,093 buckets of vertexBucket. That
// sum of truncated, weighted values cannot tell apart vertices closer than
// about 1/300 of a unit and cannot keep chains short past a few thousand
// vertices, so a build whose mesh has more vertices than that, or a table
// whose chains grow long, uses a power-of-two table keyed by the exact float
// bits with at most one vertex per bucket on average.
//
// Key and value of an entry are both the vertex index, so the chain link of
// vertex i is next[i]. Clearing empties the table but keeps its blocks, as the
// same sizes come back on every frame.
struct VertexHashTable {
    const MeshDisplayArrays* owner = nullptr;
    int32_t bucketCount = 0;  // 0: empty, no buckets set up
    int32_t entries = 0;
    GrowArray<int32_t> heads{0, 1024};
    GrowArray<int32_t> next{0, 1024};
    VertexHashStats stats;
};

constexpr int32_t kLongestPartChain = 8;
constexpr int32_t kSmallestExactTable = 8192;
constexpr int32_t kLargestTable = 1 << 30;

VertexHashTable& hashTable()
{
    static VertexHashTable table;
    return table;
}

void emptyTable(VertexHashTable& t)
{
    t.owner = nullptr;
    t.bucketCount = 0;
    t.entries = 0;
    t.heads.count = 0;
    t.next.count = 0;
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

int32_t bucketOf(const VertexHashTable& t, const DisplayVertex& v)
{
    if (t.bucketCount == MeshDisplayArrays::kHashBuckets)
        return MeshDisplayArrays::vertexBucket(v);
    return static_cast<int32_t>(exactHash(v) & static_cast<uint64_t>(t.bucketCount - 1));
}

// The exact table's size for n vertices: a power of two of at least 2n.
int32_t exactTableSize(int64_t n)
{
    int32_t count = kSmallestExactTable;
    while (count < 2 * n && count < kLargestTable)
        count *= 2;
    return count;
}

// Sets up count buckets and enters every vertex already in the table.
void setBuckets(VertexHashTable& t, int32_t count, const GrowArray<DisplayVertex>& vertices)
{
    t.bucketCount = count;
    t.heads.setCount(count);
    std::fill(t.heads.begin(), t.heads.end(), -1);
    for (int32_t i = 0; i < t.entries; ++i) {
        int32_t b = bucketOf(t, vertices[i]);
        t.next[i] = t.heads[b];
        t.heads[b] = i;
    }
}

// Makes the table this arrays' own, sized for about expected vertices.
void claimTable(VertexHashTable& t, const MeshDisplayArrays* owner, const GrowArray<DisplayVertex>& vertices,
                int64_t expected)
{
    if (t.owner == owner && t.bucketCount > 0)
        return;
    emptyTable(t);
    t.owner = owner;
    // Vertices already in the lists (added before a clear) enter the table too.
    t.entries = vertices.count;
    t.next.setCount(vertices.count);
    expected = std::max<int64_t>(expected, vertices.count);
    setBuckets(t, expected > MeshDisplayArrays::kHashBuckets ? exactTableSize(expected)
                                                             : MeshDisplayArrays::kHashBuckets,
               vertices);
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

void MeshDisplayArrays::reset()
{
    vertices.count = 0;
    cornerIndices.count = 0;
    polygons.count = 0;
    bounds = Box3();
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
    DisplayVertex dv;
    dv.u = static_cast<float>(texCoord.x);
    dv.v = static_cast<float>(texCoord.y);
    dv.nx = static_cast<float>(normal.x);
    dv.ny = static_cast<float>(normal.y);
    dv.nz = static_cast<float>(normal.z);
    dv.x = static_cast<float>(position.x);
    dv.y = static_cast<float>(position.y);
    dv.z = static_cast<float>(position.z);

    VertexHashTable& t = hashTable();
    claimTable(t, this, vertices, 0);

    int32_t bucket = bucketOf(t, dv);
    int32_t chain = 0;
    ++t.stats.lookups;
    for (int32_t e = t.heads[bucket]; e >= 0; e = t.next[e]) {
        ++chain;
        if (vertices[e] == dv) {
            t.stats.probes += chain;
            return e;
        }
    }
    t.stats.probes += chain;
    t.stats.longestChain = std::max(t.stats.longestChain, chain + 1);

    int32_t index = vertices.append(dv);
    bounds.x.include(dv.x);
    bounds.y.include(dv.y);
    bounds.z.include(dv.z);
    if (index != t.entries) {
        // Vertices were put into the list by hand; start again from the list.
        emptyTable(t);
        claimTable(t, this, vertices, 0);
    } else {
        t.entries = index + 1;
        t.next.setCount(t.entries);
        t.next[index] = t.heads[bucket];
        t.heads[bucket] = index;
        bool crowded = t.bucketCount == kHashBuckets && chain >= kLongestPartChain;
        if ((crowded || t.entries > t.bucketCount) && t.bucketCount < kLargestTable)
            setBuckets(t, exactTableSize(t.entries), vertices);
    }
    t.stats.bucketCount = t.bucketCount;
    return index;
}

bool MeshDisplayArrays::build(const PolyMesh& mesh, ObjectBase* object, const Vec3* viewDirection,
                              const Matrix4& inverseWorld)
{
    reset();
    prepareVertexHash(mesh.vertexCount());
    // The display vertex last made for each mesh vertex, with the normal and
    // texture indices it came from: corners with the same three indices have
    // the same values, so most corners skip the hash. Only corners whose
    // normal comes from an index list qualify, and never values with a NaN,
    // which equal nothing.
    struct CornerKey {
        int32_t normal;
        int32_t tex;  // -1 none; -2 cartoon-computed
        int32_t index;
    };
    GrowArray<CornerKey> seen;
    seen.setCount(mesh.vertexCount());
    for (CornerKey& key : seen)
        key.index = -1;

    bool anyCartoon = false;
    PolygonRefs p;
    for (int32_t i = 0, n = mesh.polygonCount(); i < n; ++i) {
        mesh.polygonRefs(i, p);
        DisplayPolygon dp;
        dp.kind = p.kind;
        dp.cornerCount = p.cornerCount;
        dp.group = p.group;
        polygons.append(dp);

        bool cartoon = object && displayPolygonIsCartoon(object, i);
        bool cartoonTex = cartoon && viewDirection && p.texCoordIndices;
        Vec3 faceNormal(0.0, 0.0, 0.0);
        if (!p.normalIndices)
            faceNormal = mesh.polygonPlane(i).normal();
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            const int32_t vi = p.vertexIndices[k];
            CornerKey* key = nullptr;
            int32_t texKey = cartoonTex ? -2 : (p.texCoordIndices ? p.texCoordIndices[k] : -1);
            if (p.normalIndices && vi >= 0 && vi < seen.count && (cartoonTex || texKey >= -1)) {
                key = &seen[vi];
                if (key->index >= 0 && key->normal == p.normalIndices[k] && key->tex == texKey) {
                    cornerIndices.append(key->index);
                    anyCartoon |= cartoonTex;
                    continue;
                }
            }
            Vec3 normal = p.normalIndices ? mesh.normal(p.normalIndices[k]) : faceNormal;
            Vec3 tex(0.0, 0.0, 0.0);
            if (p.texCoordIndices) {
                if (cartoonTex) {
                    double d = cartoonCoordinate(normal, *viewDirection, inverseWorld);
                    tex = Vec3(d, d, 0.0);
                    anyCartoon = true;
                } else {
                    tex = mesh.texCoord(p.texCoordIndices[k]);
                }
            }
            int32_t index = addVertex(mesh.vertex(vi), normal, tex);
            cornerIndices.append(index);
            if (key && vertices[index] == vertices[index])
                *key = CornerKey{p.normalIndices[k], texKey, index};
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
    void start(const DiceRecord& from)
    {
        group = from.group;
        hasTex = from.hasTex;
        hasNormals = from.hasNormals;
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

bool MeshDisplayArrays::buildDiced(const PolyMesh& mesh, double stepX, double stepY, double stepZ, double originX,
                                   double originY, double originZ, ObjectBase* object, const Vec3* viewDirection,
                                   const Matrix4& inverseWorld)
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
        record.group = p.group;
        record.hasTex = p.texCoordIndices != nullptr;
        record.hasNormals = p.normalIndices != nullptr;
        record.positions.count = record.texCoords.count = record.normals.count = 0;
        bool cartoon = record.hasTex && viewDirection && object && displayPolygonIsCartoon(object, i);
        Vec3 faceNormal(0.0, 0.0, 0.0);
        if (cartoon && !record.hasNormals)
            faceNormal = mesh.polygonPlane(i).normal();
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            record.positions.append(mesh.vertex(p.vertexIndices[k]));
            Vec3 normal = record.hasNormals ? mesh.normal(p.normalIndices[k]) : faceNormal;
            if (record.hasNormals)
                record.normals.append(normal);
            if (record.hasTex) {
                if (cartoon) {
                    double d = cartoonCoordinate(normal, *viewDirection, inverseWorld);
                    record.texCoords.append(Vec3(d, d, 0.0));
                    anyCartoon = true;
                } else {
                    record.texCoords.append(mesh.texCoord(p.texCoordIndices[k]));
                }
            }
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
        piece.start(record);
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
    DisplayPolygon dp;
    dp.kind = kMeshPolygon;
    dp.cornerCount = n;
    dp.group = record.group;
    polygons.append(dp);
}
