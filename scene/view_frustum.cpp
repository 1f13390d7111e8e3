/*
 * Turns four pick rays into eight corners and six outward-facing planes, then tests points, meshes
 * and polygons against the volume they enclose. Every test reads the planes, not the corners, so
 * the planes must be computed again after the corners change. The mesh test settles what it can
 * from per-vertex outcodes and clips only the polygons these leave undecided.
 */
#include "scene/view_frustum.h"

#include "foundation/grow_array.h"
#include "geometry/poly_mesh.h"

#include <utility>

namespace {

// The corners each plane passes through, as (p0, p1, p2): near, far, and the
// sides of rays 0 and 2, 1 and 3, 0 and 1, 2 and 3.
const int kPlaneCorners[6][3] = {{1, 0, 2}, {7, 6, 4}, {6, 2, 0}, {7, 5, 1}, {5, 4, 0}, {7, 3, 2}};

// Negative on the inner side. Callers use only the sign and the ratio of two values of one plane,
// so the plane need not be normalized.
double planeValue(const Plane& plane, const Vec3& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

}  // namespace

ViewFrustum::ViewFrustum()
{
    for (Vec3& c : corners)
        c = Vec3::zero();
}

void ViewFrustum::setFromCornerRays(const PickRay& ray0, const PickRay& ray1, const PickRay& ray2,
                                    const PickRay& ray3)
{
    const PickRay* rays[4] = {&ray0, &ray1, &ray2, &ray3};
    for (int i = 0; i < 4; ++i) {
        corners[i] = rays[i]->nearPoint;
        corners[i + 4] = rays[i]->farPoint;
    }
    computePlanes();
}

void ViewFrustum::computePlanes()
{
    // Collinear corners leave a zero plane, which counts as inside everywhere.
    for (int i = 0; i < 6; ++i)
        planes[i].fromPoints(corners[kPlaneCorners[i][0]], corners[kPlaneCorners[i][1]],
                             corners[kPlaneCorners[i][2]]);
}

int32_t ViewFrustum::outcode(const Vec3& p) const
{
    // A point outside plane 2 alone gets 63 - 4 = 59.
    int32_t code = 0;
    for (int i = 0; i < 6; ++i)
        if (planeValue(planes[i], p) <= 0.0)
            code |= 1 << i;
    return code;
}

bool ViewFrustum::intersectsMesh(const PolyMesh& mesh) const
{
    int32_t vertexCount = mesh.vertexCount();
    GrowArray<int32_t> codes;
    codes.setCount(vertexCount);
    int32_t any = 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        codes[i] = outcode(mesh.vertex(i));
        // One inside vertex settles the answer, so the remaining codes are not needed.
        if (codes[i] == kInsideAll)
            return true;
        any |= codes[i];
    }
    // Some plane has every vertex outside it.
    if (any != kInsideAll)
        return false;
    PolygonRefs refs;
    GrowArray<Vec3> points;
    for (int32_t p = 0; p < mesh.polygonCount(); ++p) {
        mesh.polygonRefs(p, refs);
        int32_t polygonCode = 0;
        for (int32_t k = 0; k < refs.cornerCount; ++k) {
            int32_t v = refs.vertexIndices[k];
            // An index outside the list reads as the origin, as the mesh answers.
            polygonCode |= (v >= 0 && v < vertexCount) ? codes[v] : outcode(mesh.vertex(v));
        }
        // A bit missing from the union means that all corners lie outside that one plane. A full
        // union proves nothing, since different corners may supply the bits, so the polygon is
        // clipped.
        if (polygonCode != kInsideAll)
            continue;
        points.count = 0;
        for (int32_t k = 0; k < refs.cornerCount; ++k)
            points.append(mesh.vertex(refs.vertexIndices[k]));
        if (intersectsPolygon(points.data, points.count))
            return true;
    }
    return false;
}

bool ViewFrustum::intersectsPolygon(const Vec3* points, int32_t count) const
{
    if (count < 3)
        return false;
    GrowArray<Vec3> current, next;
    for (int32_t i = 0; i < count; ++i)
        current.append(points[i]);
    GrowArray<double> side;
    for (int i = 0; i < 6; ++i) {
        side.setCount(current.count);
        for (int32_t j = 0; j < current.count; ++j)
            side[j] = planeValue(planes[i], current[j]);
        next.count = 0;
        // Starting prev at the last point includes the closing edge.
        for (int32_t j = 0, prev = current.count - 1; j < current.count; prev = j++) {
            double sPrev = side[prev], sj = side[j];
            // Strictly opposite signs keep the divisor below from being zero.
            if (sPrev * sj < 0.0) {
                // With sPrev = -1 and sj = 3, t is 0.25: the cut lies a quarter of the way from
                // prev to j.
                double t = sPrev / (sPrev - sj);
                next.append(current[j] * t + current[prev] * (1.0 - t));
            }
            if (sj < 0.0)
                next.append(current[j]);
        }
        if (next.count < 3)
            return false;
        // What this plane left is the input for the next.
        std::swap(current, next);
    }
    return true;
}
