// ObjectP's data derived from its mesh: local bounds, tangent frames,
// world-space vertices and normals, spherical texture coordinates.

#include "objects/object_p.h"

#include "objects/primitive_mesh.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/material.h"

#include <algorithm>
#include <cmath>

// When a rebuild is due, the builder's result goes straight back and the steps below are skipped.
// Otherwise the mesh is already the right one, and only its bounds and tangents are recomputed.
int ObjectP::updateMesh(int mode)
{
    // The generator refreshes the derived data of the mesh it made.
    if (needsRebuild(mode))
        return buildPrimitiveMesh(this, mode);
    // An empty mesh stores Box3's default extents unchanged. Min and max are tested separately, so
    // a single vertex can set both ends of an axis.
    Box3 box;
    for (const Vec3& v : mesh_.vertices()) {
        if (v.x < box.x.min)
            box.x.min = v.x;
        if (v.x > box.x.max)
            box.x.max = v.x;
        if (v.y < box.y.min)
            box.y.min = v.y;
        if (v.y > box.y.max)
            box.y.max = v.y;
        if (v.z < box.z.min)
            box.z.min = v.z;
        if (v.z > box.z.max)
            box.z.max = v.z;
    }
    localBounds_ = box;
    // Texture coordinates alone are enough to recompute tangents on each call. With none, a
    // pending refresh still runs this, which empties arrays left over from an earlier mesh.
    if ((flags_ & kRefreshDerived) || mesh_.texCoordCount() > 0)
        computeTangents();
    flags_ &= ~kRefreshDerived;
    return 0;
}

// Finds the gradients of texture x and y across one triangle. For points (0,0,0), (2,0,0), (0,2,0)
// with texture x 0, 1, 0: n is (0,0,4), nn is 16, a is (8,0,0), so the tangent is (0.5,0,0), one
// unit of x over two of length. On -1 the outputs are not written.
int computeTriangleTangents(const Vec3 p[3], const Vec3 t[3], Vec3* tangent, Vec3* bitangent)
{
    const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    const Vec3 n = e1.cross(e2);
    const double nn = vec3LengthSquared(n);
    // The root of nn is twice the triangle's area. The negated test also rejects NaN, which would
    // pass a plain nn <= 0 check.
    if (!(nn > 0.0) || std::sqrt(nn) < 0.00001)
        return -1;
    // The solution of g . e1 = d1, g . e2 = d2, g . n = 0 (the rows e1, e2, n
    // inverted): g = (d1 (e2 x n) + d2 (n x e1)) / |n|^2, as det = |n|^2.
    const Vec3 a = e2.cross(n), b = n.cross(e1);
    const double du1 = t[1].x - t[0].x, du2 = t[2].x - t[0].x;
    const double dv1 = t[1].y - t[0].y, dv2 = t[2].y - t[0].y;
    *tangent = (a * du1 + b * du2) * (1.0 / nn);
    *bitangent = (a * dv1 + b * dv2) * (1.0 / nn);
    return 0;
}

// Sums triangle gradients per texture coordinate, not per vertex, so a vertex with two coordinates
// at a seam keeps two separate frames. The output arrays run parallel to the mesh's texture
// coordinates.
void meshTangentFrames(const PolyMesh& mesh, double tolerance, GrowArray<Vec3>& tangents, GrowArray<Vec3>& bitangents,
                       bool reportProgress)
{
    const int32_t c = mesh.texCoordCount();
    tangents.setCount(c);
    bitangents.setCount(c);
    // The loop below adds into these entries, so sums from an earlier run must be cleared first.
    std::fill(tangents.begin(), tangents.end(), Vec3::zero());
    std::fill(bitangents.begin(), bitangents.end(), Vec3::zero());
    if (c == 0)
        return;
    const int32_t total = mesh.polygonCount();
    const GrowArray<Vec3>& vertices = mesh.vertices();
    const GrowArray<Vec3>& texCoords = mesh.texCoords();
    auto vertexAt = [&vertices](int32_t i) { return i >= 0 && i < vertices.count ? vertices[i] : Vec3::zero(); };
    PolygonRefs refs;
    for (int32_t i = 0; i < total; ++i) {
        if (reportProgress && i % 5000 == 0)
            ObjectBase::reportMeshProgress(i, total);
        mesh.polygonRefs(i, refs);
        if (refs.cornerCount < 3 || mesh.isPolygonDegenerate(i, tolerance))
            continue;
        // Splits the polygon into a fan around corner 0: a quad gives corners 0,1,2 and then
        // 0,2,3.
        for (int32_t k = 1; k + 1 < refs.cornerCount; ++k) {
            const int32_t corners[3] = {0, k, k + 1};
            Vec3 p[3], t[3];
            int32_t texIndex[3];
            bool usable = true;
            for (int c3 = 0; c3 < 3; ++c3) {
                p[c3] = vertexAt(refs.vertexIndices[corners[c3]]);
                // A polygon without texture indices uses entry 0 at all three corners. The texture
                // differences are then zero, so it adds nothing to that entry's direction.
                texIndex[c3] = refs.texCoordIndices ? refs.texCoordIndices[corners[c3]] : 0;
                // Once one index is out of range, usable stays false: no further coordinate is
                // read and the whole triangle is dropped.
                usable = usable && texIndex[c3] >= 0 && texIndex[c3] < c;
                if (usable)
                    t[c3] = texCoords[texIndex[c3]];
            }
            Vec3 tangent, bitangent;
            if (!usable || computeTriangleTangents(p, t, &tangent, &bitangent) != 0)
                continue;
            for (int32_t index : texIndex) {
                tangents[index] = tangents[index] + tangent;
                bitangents[index] = bitangents[index] + bitangent;
            }
        }
    }
    // Normalising waits until all sums are complete, so each contribution keeps its own length in
    // the sum. An entry that no triangle used is still zero here.
    for (int32_t i = 0; i < c; ++i) {
        tangents[i] = normalizeVec3(tangents[i]);
        bitangents[i] = normalizeVec3(bitangents[i]);
    }
}

void worldArrays(const PolyMesh& mesh, const Matrix4& w, GrowArray<Vec3>& worldVertices, GrowArray<Vec3>& worldNormals)
{
    // Normals go through the inverse so that they stay perpendicular under uneven scale. With
    // scale (2,1,1), normal (1,1,0) becomes (0.5,1,0), still square to the edge (1,-1,0), which
    // becomes (2,-1,0). Their length is not restored here.
    const Matrix4 v = w.inverse();
    const GrowArray<Vec3>& vertices = mesh.vertices();
    worldVertices.setCount(vertices.count);
    for (int32_t i = 0; i < vertices.count; ++i)
        worldVertices[i] = w.transformPoint(vertices[i]);
    const GrowArray<Vec3>& normals = mesh.normals();
    worldNormals.setCount(normals.count);
    for (int32_t i = 0; i < normals.count; ++i) {
        const Vec3& n = normals[i];
        worldNormals[i] = Vec3(v.m[0] * n.x + v.m[1] * n.y + v.m[2] * n.z, v.m[4] * n.x + v.m[5] * n.y + v.m[6] * n.z,
                               v.m[8] * n.x + v.m[9] * n.y + v.m[10] * n.z);
    }
}

int ObjectP::computeTangents()
{
    meshTangentFrames(mesh_, 0.00001, tangents_, bitangents_, true);
    return 0;
}

// Refreshes vertices and normals together, though only the vertices are returned. The count tests
// notice added or removed entries; a move that keeps the counts is noticed through kWorldStale,
// which meshChanged sets.
const GrowArray<Vec3>& ObjectP::updateWorldArrays()
{
    // Also when the arrays no longer match the mesh (vertices added or moved
    // without a world-matrix change).
    if (!(flags_ & kWorldStale) && worldVertices_.count == mesh_.vertexCount() &&
        worldNormals_.count == mesh_.normalCount())
        return worldVertices_;
    // Reading the world matrix marks the world data stale again: clear after.
    worldArrays(mesh_, worldMatrix(), worldVertices_, worldNormals_);
    flags_ &= ~kWorldStale;
    return worldVertices_;
}

const GrowArray<Vec3>& ObjectP::worldNormals()
{
    updateWorldArrays();
    return worldNormals_;
}

// The entries are computed from the mesh's own vertices, so they are in object space, unlike the
// world vertices and normals.
const GrowArray<Vec3>& ObjectP::tangents()
{
    updateWorldArrays();
    return tangents_;
}

const GrowArray<Vec3>& ObjectP::bitangents()
{
    updateWorldArrays();
    return bitangents_;
}

// Gives a mesh without texture coordinates one spherical coordinate per vertex, from the vertex's
// direction seen from the local origin. Existing coordinates are left alone.
void ObjectP::ensureTextureCoordinates()
{
    if (mesh_.texCoordCount() > 0)
        return;
    const int32_t count = mesh_.vertexCount();
    for (int32_t i = 0; i < count; ++i) {
        const Vec3 p = mesh_.vertex(i);
        const Vec3 d = normalizeVec3(p);
        const Vec3 w = normalizeVec3(Vec3(d.x, 0.0, d.z));
        // The factor is about 1/pi, so a runs from 0 at +z to 1 at -z. The clamp keeps a rounding
        // excess such as 1.0000001 from turning acos into NaN.
        const double a = std::acos(std::max(-1.0, std::min(1.0, w.z))) * 0.31830988148145367;
        // Unfolds the half turn into a full one: +z gives 0.5, +x 0.75 and -x 0.25. The seam is at
        // -z, where u jumps between 0 and 1.
        const double u = d.x > 0.0 ? (a + 1.0) * 0.5 : 0.5 - a * 0.5;
        // Height maps linearly: d.y of 1 gives 1, 0 gives 0.5 and -1 gives 0.
        const double v = 1.0 - (1.0 - d.y) * 0.5;
        mesh_.addTexCoord(Vec3(u, v, 0.0));
    }
    PolygonRefs refs;
    // Coordinate i was made from vertex i, so each polygon's vertex indices serve unchanged as its
    // texture indices.
    for (int32_t i = 0; i < mesh_.polygonCount(); ++i) {
        mesh_.polygonRefs(i, refs);
        mesh_.setPolygonTexCoordIndices(i, refs.cornerCount, refs.vertexIndices);
    }
    flags_ |= kWorldStale;
    computeTangents();
}

namespace {

// An entry of a derived array, or zero for an index outside it.
Vec3 entryOrZero(const GrowArray<Vec3>& list, int32_t i)
{
    return i >= 0 && i < list.count ? list[i] : Vec3::zero();
}

// The value at the third corner and the differences from there to the first two.
void cornerTerms(const Vec3& v0, const Vec3& v1, const Vec3& v2, Vec3& a, Vec3& b, Vec3& c)
{
    // With weights s and t, c + a*s + b*t gives v0 at (1,0), v1 at (0,1) and v2 at (0,0), so a
    // point inside the triangle needs just two weights.
    a = v0 - v2;
    b = v1 - v2;
    c = v2;
}

}  // namespace

// The caller must set record.requestBits beforehand, since they decide which optional terms are
// filled. A fan index outside the polygon returns -1 before the record is touched.
int fillTriangleGeometry(const PolyMesh& mesh, const TriangleRef& triangle, const GrowArray<Vec3>& positions,
                         const GrowArray<Vec3>& normals, const GrowArray<Vec3>& tangents,
                         const GrowArray<Vec3>& bitangents, ShadingRecord& record)
{
    PolygonRefs p;
    mesh.polygonRefs(triangle.polygonIndex, p);
    const int32_t k = triangle.fanIndex;
    if (k < 0 || k + 2 >= p.cornerCount)
        return -1;
    // The fan index counts from 0: in a quad, 0 means corners 0,1,2 and 1 means corners 0,2,3, the
    // same split meshTangentFrames uses.
    const int32_t corner[3] = {0, k + 1, k + 2};

    // Terms the request bits or the mesh do not provide stay zero.
    record.textureA = record.textureB = record.textureC = Vec3::zero();
    record.tangentA = record.tangentB = record.tangentC = Vec3::zero();
    record.bitangentA = record.bitangentB = record.bitangentC = Vec3::zero();
    const Vec3 p0 = entryOrZero(positions, p.vertexIndices[corner[0]]);
    const Vec3 p1 = entryOrZero(positions, p.vertexIndices[corner[1]]);
    const Vec3 p2 = entryOrZero(positions, p.vertexIndices[corner[2]]);
    cornerTerms(p0, p1, p2, record.positionA, record.positionB, record.positionBase);

    if (p.normalIndices) {
        cornerTerms(entryOrZero(normals, p.normalIndices[corner[0]]), entryOrZero(normals, p.normalIndices[corner[1]]),
                    entryOrZero(normals, p.normalIndices[corner[2]]), record.normalA, record.normalB, record.normalC);
    } else {
        const Vec3 n = normalizeVec3((p0 - p2).cross(p1 - p2));
        record.normalA = record.normalB = record.normalC = n;
    }
    // Interpolation is linear in the three terms, so negating them all flips the normal at every
    // point of the triangle.
    if (triangle.backFacing) {
        record.normalA = -record.normalA;
        record.normalB = -record.normalB;
        record.normalC = -record.normalC;
    }

    if (!p.texCoordIndices)
        return 0;
    const int32_t t0 = p.texCoordIndices[corner[0]], t1 = p.texCoordIndices[corner[1]],
                  t2 = p.texCoordIndices[corner[2]];
    if (record.requestBits & kRequestTexture)
        cornerTerms(mesh.texCoord(t0), mesh.texCoord(t1), mesh.texCoord(t2), record.textureA, record.textureB,
                    record.textureC);
    // Tangents are stored per texture coordinate, so they are looked up with t0 to t2 and not with
    // vertex or normal indices.
    if ((record.requestBits & kRequestTangents) && tangents.count > 0) {
        cornerTerms(entryOrZero(tangents, t0), entryOrZero(tangents, t1), entryOrZero(tangents, t2),
                    record.tangentA, record.tangentB, record.tangentC);
        cornerTerms(entryOrZero(bitangents, t0), entryOrZero(bitangents, t1), entryOrZero(bitangents, t2),
                    record.bitangentA, record.bitangentB, record.bitangentC);
    }
    return 0;
}

int ObjectP::buildRenderGeometry(TriangleRef& triangle, ShadingRecord& record)
{
    record.object = this;
    record.backFacing = triangle.backFacing;
    const uint8_t front = useBackMaterials && triangle.backFacing ? 0 : 1;
    MaterialX* material = slotMaterial(triangle.polygonIndex, front);
    if (material)
        material->requirements(triangle);
    // Copied only after the material has seen the triangle, so bits set during requirements reach
    // fillTriangleGeometry through the record.
    record.requestBits = triangle.requestBits;
    record.material = material;
    // This call also refreshes worldNormals_, which the next line passes directly, so it has to
    // come first.
    const GrowArray<Vec3>& positions = updateWorldArrays();
    return fillTriangleGeometry(mesh_, triangle, positions, worldNormals_, tangents_, bitangents_, record);
}
