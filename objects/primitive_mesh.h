#pragma once
// The primitive generators of ObjectP: sphere, plane, cube, cylinder, cone,
// torus, three- and four-sided pyramids (disk and null stay empty).

#include <cstdint>

class ObjectP;

// Divisions per side for a tessellation value f: 11 - f from 1 on, else
// 2 / f + 10, truncated, and held within 1 ... 2000 (a value that is not a
// number gives 1).
int32_t primitiveSubdivisions(double f);

// Regenerates the object's mesh for the mode (0 preview, 1 render) from its
// type, values, face switches and the mode's tessellation; smooths it,
// refreshes the derived data and moves the pivot to the mesh centre without
// moving the object. 0. A stop by the mesh progress hook raises
// "bad allocation" with the flags unchanged.
int buildPrimitiveMesh(ObjectP* object, int mode);
