#pragma once
// ViewFrustum: the volume between four rays through the corners of a view
// rectangle, for picking objects inside a dragged rectangle and for culling.
// Corners 0-3 are the near points of rays 0-3, corners 4-7 their far points;
// the rays go top-left, top-right, bottom-left, bottom-right as the camera
// sees the view (y up), which makes every plane's normal point outward. A
// point is inside where all six plane functions are <= 0.

#include <cstdint>

#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "scene/camera.h"

class PolyMesh;

class ViewFrustum {
public:
    enum : int32_t { kInsideAll = 63 };

    ViewFrustum();

    void setFromCornerRays(const PickRay& ray0, const PickRay& ray1, const PickRay& ray2, const PickRay& ray3);
    // The planes from the corners; callers that move the corners (into an
    // object's local space) call it again.
    void computePlanes();
    // Bit i set when the point lies on the inner side of plane i (or on it).
    int32_t outcode(const Vec3& p) const;
    // True when a vertex lies inside, or a polygon survives clipping.
    bool intersectsMesh(const PolyMesh& mesh) const;
    // Clips the polygon against the six planes; true when a piece of at least
    // three points is left. A point exactly on a plane is dropped.
    bool intersectsPolygon(const Vec3* points, int32_t count) const;

    Vec3 corners[8];
    Plane planes[6];
};
