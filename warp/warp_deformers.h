#pragma once
// The warp deformers: bend, fold, twist, bulge and hump, flatten and taper,
// the linear and radial waves, and spherify, applied to the warped grid.
//
// Every deformer derives, per vertex, a transform F from the vertex's offset d
// to the warp's centre (measured in the warp's frame when Direction or
// Rotation turn it). Local mode (GlobLoc Local) measures the reference
// (undeformed) vertex and composes F into the vertex's cached matrix; the
// warped vertex is then the reference vertex times that matrix. Global mode
// measures the warped vertex as the earlier warps left it and moves it.
//
// The grids are the two meshes of one mesh mode: the warped grid's, whose
// vertices are rewritten, and the reference grid's, with as many vertices.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"

class ObjectBase;
class PolyMesh;
class WarpInstance;
class WarpUnit;

double blendLinear(double a, double b, double t);     // t a + (1 - t) b
double blendQuadratic(double a, double b, double t);  // (1 - t^2) a + t^2 b

// Applies one warp slot to the warped grid. The cache holds one matrix per
// vertex and is shared by the slots of one build; an empty cache is filled
// with identities. With copyVertices the reference vertices are first copied
// into the warped grid. The warp's centre is moved by half the size
// asymmetry of the unit, in the record itself. Answers 0.
int applyWarpInstance(const WarpUnit& unit, WarpInstance& warp, PolyMesh& warped, const PolyMesh& reference,
                      GrowArray<Matrix4>& cache, bool copyVertices);
// The same on the meshes of two grid objects: their preview meshes at draft
// quality, their render meshes at best. A grid without a mesh is left alone.
int applyWarpInstance(const WarpUnit& unit, WarpInstance& warp, ObjectBase* warpedGrid, ObjectBase* referenceGrid,
                      bool draft, GrowArray<Matrix4>& cache, bool copyVertices);

// The deformers, for one warp: rot is the warp's frame (none without one) and
// inv its inverse. In local mode an empty cache is sized to the grid and
// written as the deformer goes, with identities where it writes nothing.
void warpBend(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
              GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference,
              const double* amountOverride = nullptr, const double* blend = nullptr, int32_t axisOverride = 0,
              double c30 = 1.0, double c38 = 1.0, double c40 = 1.0, const Vec3* offset = nullptr);
void warpFold(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
              GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpTwist(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
               GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpBulge(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
               GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpFlatten(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                 GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpLinearWave(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                    GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpRadialWave(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                    GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
void warpSpherify(const WarpUnit& unit, const WarpInstance& warp, const Matrix4* rot, const Matrix4& inv,
                  GrowArray<Matrix4>& cache, PolyMesh& warped, const PolyMesh& reference);
