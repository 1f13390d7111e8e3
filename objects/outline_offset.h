#pragma once
// Outline offsetting for the extrusion: a closed 2D outline moved sideways
// by a distance, one output point per input point, so that the rings of a
// bevel sweep correspond point for point. The offset is mitred; where the
// offset outline folds over itself (near a concave corner, in a notch) the
// points that came closer to the input than the offset allows are pulled
// back to the nearest clear point and merged, and an outline that vanishes
// altogether collapses onto its centroid.
//
// Outlines keep the filled side on the left of travel: a positive offset
// moves away from the filled side (outer outlines grow, holes shrink).

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/line2.h"

// The face rule: a sharp corner turning against the offset, at a doubled
// point, follows the edge of its own side. 0.
int fanMeshFace(const GrowArray<Vec2>& points, double offset, GrowArray<Vec2>& out);
// The sweep rule: any right turn sharper than 30 degrees at a doubled point
// follows its own edge. 0.
int fanMeshSweep(const GrowArray<Vec2>& points, double offset, GrowArray<Vec2>& out);

// The line of the last edge of non-zero length ending at or before point j,
// and of the first one starting at or after it.
Line2 incomingEdgeLine(int32_t j, const GrowArray<Vec2>& points);
Line2 outgoingEdgeLine(int32_t j, const GrowArray<Vec2>& points);
// Whether p lies within distance of the edge points[i] .. points[i + 1]; a
// distance of 0 or less is never near.
bool pointNearEdge(const Vec2& p, const GrowArray<Vec2>& points, double distance, int32_t edge);
