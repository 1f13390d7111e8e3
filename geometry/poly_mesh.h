#pragma once
// PolyMesh: the engine's 3D polygon mesh. Shared arrays of vertices, normals
// and texture coordinates (u, v, w), and polygon records whose index lists are
// carved from large pooled blocks rather than allocated one by one. Besides
// storage it smooths normals by a crease angle, assigns smoothing groups, tests
// polygons for degeneracy, fits polygon planes and sorts polygons by depth.
//
// Element kinds: 0 polygon, 1 line, 2 point. An index list whose count
// differs from the corner count is not kept: the polygon gets none.
// Out-of-range vertex, normal and texture indices read as the zero vector and
// out-of-range polygon indices as an empty polygon, so bad indices never read
// outside the arrays.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"

enum MeshElementKind : int32_t { kMeshPolygon = 0, kMeshLine = 1, kMeshPoint = 2 };

struct MeshPolygon {
    int32_t kind = 0;
    int32_t group = 0;            // material or element group given by the builder
    int32_t backSlot = 0;         // the face's back material slot
    int32_t smoothingGroup = -1;  // -1 when none
    int32_t cornerCount = 0;
    int32_t* vertexIndices = nullptr;    // into the mesh's pool
    int32_t* texCoordIndices = nullptr;  // null when the polygon has none
    int32_t* normalIndices = nullptr;    // null when the polygon has none
    double depth = -1.0;                 // cached by the depth sort; -1 when not computed

    MeshPolygon() = default;
    MeshPolygon& assign(const MeshPolygon& o) { return *this = o; }
    // Every member but the corner count.
    MeshPolygon& assignWithoutCount(const MeshPolygon& o)
    {
        int32_t keep = cornerCount;
        *this = o;
        cornerCount = keep;
        return *this;
    }
};

// A polygon as handed out by PolyMesh::polygon: its lists copied. A list the
// polygon lacks comes back empty. The arrays keep their blocks between calls.
struct PolygonCopy {
    int32_t kind = 0;
    int32_t group = 0;
    int32_t smoothingGroup = -1;
    GrowArray<int32_t> vertexIndices;
    GrowArray<int32_t> texCoordIndices;
    GrowArray<int32_t> normalIndices;
};

// A polygon as handed out by PolyMesh::polygonRefs: pointers to its own lists,
// valid until the mesh is cleared or destroyed.
struct PolygonRefs {
    int32_t kind = 0;
    int32_t group = 0;
    int32_t smoothingGroup = -1;
    int32_t cornerCount = 0;
    int32_t texCoordCount = 0;
    int32_t normalCount = 0;
    const int32_t* vertexIndices = nullptr;
    const int32_t* texCoordIndices = nullptr;
    const int32_t* normalIndices = nullptr;
};

class PolyMesh {
public:
    PolyMesh();
    PolyMesh(const PolyMesh&) = delete;
    PolyMesh& operator=(const PolyMesh&) = delete;
    virtual ~PolyMesh();

    virtual int32_t addVertex(const Vec3& v);
    virtual int32_t addNormal(const Vec3& n);
    virtual int32_t addTexCoord(const Vec3& uvw);
    // A negative corner count counts as 0. Returns the polygon's index.
    virtual int32_t addPolygon(int32_t kind, int32_t group, int32_t cornerCount, const int32_t* vertexIndices,
                               int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                               const int32_t* normalIndices, int32_t smoothingGroup = -1);
    // Room for that many more of each, taken at once: a mesh whose size is
    // known ahead holds no more than it needs. Changes nothing else.
    void reserve(int32_t vertices, int32_t texCoords, int32_t normals, int32_t polygons, int32_t indices);

    virtual int32_t vertexCount() const;
    virtual int32_t texCoordCount() const;
    virtual int32_t normalCount() const;
    virtual int32_t polygonCount() const;
    virtual Vec3 vertex(int32_t i) const;
    virtual Vec3 texCoord(int32_t i) const;
    virtual Vec3 normal(int32_t i) const;
    virtual void polygon(int32_t i, PolygonCopy& out) const;
    virtual void polygonRefs(int32_t i, PolygonRefs& out) const;

    // The record itself, for callers that set its group or back slot.
    MeshPolygon& polygonRecord(int32_t i) { return polygons_[i]; }
    const MeshPolygon& polygonRecord(int32_t i) const { return polygons_[i]; }
    const GrowArray<Vec3>& vertices() const { return vertices_; }
    const GrowArray<Vec3>& normals() const { return normals_; }
    const GrowArray<Vec3>& texCoords() const { return texCoords_; }
    const GrowArray<MeshPolygon>& polygons() const { return polygons_; }

    // Overwrites vertex i; an index outside the vertices changes nothing.
    void setVertex(int32_t i, const Vec3& v)
    {
        if (i >= 0 && i < vertices_.count)
            vertices_[i] = v;
    }
    // Gives the polygon a new texture-coordinate list when count equals its
    // corner count, otherwise removes its list; an index outside the
    // polygons changes nothing. Returns 0.
    int setPolygonTexCoordIndices(int32_t polygon, int32_t count, const int32_t* indices);

    // Empties the mesh for reuse: array blocks kept, pool blocks freed.
    void clear();
    // A copy of other (depths are not copied).
    void assign(const PolyMesh& other);
    // Gives the vertex, normal, texture-coordinate and polygon arrays blocks
    // of exactly their counts (the grow step follows the new capacity); the
    // index pool is left as it is.
    void trimStorage();

    Plane polygonPlane(int32_t i) const;
    // The plane's normal; zero for a degenerate polygon.
    Vec3 polygonNormal(int32_t i) const;
    // 1 when at every corner |(c - next) x (c - prev)|^2 <= tolerance; 0 for an
    // index outside the polygons.
    int isPolygonDegenerate(int32_t i, double tolerance) const;

    // One normal per group of corners at a vertex whose polygons lie within the
    // crease angle (degrees; negative means 89.9) of the corner that started
    // the group, or all of them with smoothAll; where a group's normals cancel
    // (the surface folds flat onto itself) its corners keep their polygons'
    // own. Returns 0.
    int smoothNormals(double creaseAngle, bool smoothAll);
    // Joins polygons that share a vertex and lie within the crease angle; each
    // polygon's smoothing group becomes the lowest polygon index of its set.
    void assignSmoothingGroups(double creaseAngle);
    // Farthest first, by the distance from eye to each polygon's centroid
    // transformed by m; equal distances keep their order.
    void sortPolygonsByDepth(const Vec3& eye, const Matrix4& m);
    // The same order as polygon indices, leaving the polygons where they are.
    void depthOrder(const Vec3& eye, const Matrix4& m, GrowArray<int32_t>& order) const;

    struct CornersByVertex;  // work array of the smoothing passes

private:
    int32_t* newPoolBlock(int32_t size);
    int32_t* carveIndices(int32_t count);
    // A pool copy of count indices; null for a count of 0 or less.
    int32_t* copyIndices(const int32_t* from, int32_t count);
    // smoothNormals at one vertex of very many corners; false when it
    // leaves them to the plain walk.
    bool smoothManyCorners(int32_t first, int32_t end, const GrowArray<Vec3>& faceNormals, double threshold,
                           const CornersByVertex& corners);
    void freePool();
    // The non-virtual readers behind vertex and polygonRefs, for the mesh's own passes.
    Vec3 vertexOrOrigin(int32_t index) const;
    // From eye to the polygon's centroid transformed by m; 0 without corners.
    double centroidDistance(const MeshPolygon& p, const Vec3& eye, const Matrix4& m) const;
    const MeshPolygon& polygonOrEmpty(int32_t i) const;
    // Every polygon's normal made unit, in the smoothing passes' work array.
    const GrowArray<Vec3>& unitPolygonNormals() const;
    void groupCornersByVertex(CornersByVertex& corners) const;
    // smoothNormals with every corner at a vertex in one group.
    int smoothAllNormals(const GrowArray<Vec3>& faceNormals);

    GrowArray<int32_t*> poolBlocks_;
    int32_t poolBlockSize_;
    int32_t* poolFree_ = nullptr;
    int32_t poolFreeCount_ = 0;
    int32_t poolNextBlock_ = 128;  // the size of the next block, up to the block size
    GrowArray<Vec3> vertices_;
    GrowArray<Vec3> normals_;
    GrowArray<Vec3> texCoords_;
    GrowArray<MeshPolygon> polygons_;
};
