#pragma once
// MeshDisplayArrays: a PolyMesh as the interleaved arrays OpenGL draws in one
// call. Unique vertices in the T2F_N3F_V3F layout (u, v, normal, position as
// floats, stride 32), corner indices polygon after polygon, and per polygon its
// kind, corner count and group. Identical corners (all eight floats equal) are
// shared through one process-wide vertex hash, so two builds must never run at
// the same time. buildDiced first cuts every polygon along a 3D grid.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"

class PolyMesh;

// Which polygons of a mesh are cartoon-shaded (their material's style), as
// the object that owns the mesh answers it.
class DisplayPolygonStyle {
public:
    virtual bool cartoonPolygon(int32_t polygon) const = 0;

protected:
    ~DisplayPolygonStyle() = default;
};

struct DisplayVertex {
    float u = 0.0f, v = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;

    bool operator==(const DisplayVertex& o) const
    {
        return u == o.u && v == o.v && nx == o.nx && ny == o.ny && nz == o.nz && x == o.x && y == o.y && z == o.z;
    }
};
static_assert(sizeof(DisplayVertex) == 32, "T2F_N3F_V3F is eight packed floats");

struct DisplayPolygon {
    int32_t kind = -1;  // 0 polygon, 1 line, 2 point
    int32_t cornerCount = -1;
    int32_t group = -1;
};

// A display polygon and where its corners start in the corner indices.
struct DisplayPolygonAt {
    int32_t polygon = -1;
    int32_t firstCorner = 0;
};

// How the vertex hash fared since the last build started: lookups, entries
// compared, the longest chain met and the buckets at the end.
struct VertexHashStats {
    int64_t lookups = 0;
    int64_t probes = 0;         // entries compared
    int32_t longestChain = 0;   // the longest bucket chain reached
    int32_t bucketCount = 0;    // buckets at the end
};

class MeshDisplayArrays {
public:
    static constexpr int32_t kHashBuckets = 4093;

    GrowArray<DisplayVertex> vertices;
    GrowArray<int32_t> cornerIndices;
    GrowArray<DisplayPolygon> polygons;
    Box3 bounds;
    // The polygons far to near from an eye point (orderFarToNear), for
    // drawing what blends over what lies behind it; empty until asked.
    GrowArray<DisplayPolygonAt> farToNear;

    MeshDisplayArrays() = default;
    MeshDisplayArrays(const MeshDisplayArrays&) = default;
    MeshDisplayArrays(MeshDisplayArrays&&) = default;
    // Assigning over arrays that the vertex hash is filled for empties it.
    MeshDisplayArrays& operator=(const MeshDisplayArrays& other);
    MeshDisplayArrays& operator=(MeshDisplayArrays&& other);
    ~MeshDisplayArrays();

    void reset();
    // The index of the vertex with these values, appended when new.
    int32_t addVertex(const Vec3& position, const Vec3& normal, const Vec3& texCoord);

    // Returns true when any cartoon texture coordinate was produced. style and
    // viewDirection may be null (no polygon is cartoon-shaded then).
    bool build(const PolyMesh& mesh, const DisplayPolygonStyle* style, const Vec3* viewDirection,
               const Matrix4& inverseWorld);
    // Fills farToNear from the mesh the arrays were built from (build, which
    // keeps one display polygon per mesh polygon), the polygons' centroids
    // transformed by m.
    void orderFarToNear(const PolyMesh& mesh, const Vec3& eye, const Matrix4& m);
    // The same after cutting every polygon (kind 0 only) into the slabs of a
    // grid; a step of 0 leaves that axis uncut.
    bool buildDiced(const PolyMesh& mesh, double stepX, double stepY, double stepZ, double originX, double originY,
                    double originZ, const DisplayPolygonStyle* style, const Vec3* viewDirection,
                    const Matrix4& inverseWorld);

    static void clearVertexHash();
    // The bucket of a vertex in the 4,093-bucket table: weighted, truncated
    // values summed in 64 bits, cut to 32, taken modulo 4,093.
    static int32_t vertexBucket(const DisplayVertex& v);
    static VertexHashStats vertexHashStats();

private:
    struct DiceRecord;
    struct DiceContext;

    // Empties the hash and sizes it for a build of about this many vertices.
    void prepareVertexHash(int64_t expectedVertices);
    int32_t addDisplayVertex(const DisplayVertex& dv);
    void prefetchVertex(const DisplayVertex& dv) const;
    void diceOnAxis(DiceContext& context, DiceRecord& record, int axis);
    void emitDiced(const DiceRecord& record);
};
