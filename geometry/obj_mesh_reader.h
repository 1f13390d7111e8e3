#pragma once
// The plain OBJ reader: appends the vertices, texture coordinates, normals
// and polygons of a Wavefront OBJ file to a given mesh. The bevel-profile
// input reads model outlines through it.
//
// "v", "vt" (u v [w]), "vn", and "f", "l", "p" (kinds 0, 1, 2) are read; every
// other line is ignored. A corner is "v[/[t][/n]]" with the file's 1-based
// numbers, which refer to what this read adds; indices outside the mesh's
// lists are dropped. Polygons are in group -1.

class Matrix4;
class ObjElementState;
class PolyMesh;

// 0, or -1 when the path is not a regular file that can be opened (a FIFO or
// a device is refused without blocking) or a line is longer than
// kMaxTextLine (1 MB; what was read before it stays in the mesh). The file
// is read a line at a time. The transform, when given, is applied to every
// vertex.
int readObjMesh(PolyMesh& target, const char* path, const Matrix4* transform = nullptr);
// The same with attribute tables: "g" (the names of the line), "usemtl" and
// "s" change the attribute state, and every polygon's group is the index of
// the state in force (tables->stateIndex()).
int readObjMesh(PolyMesh& target, ObjElementState* tables, const char* path, const Matrix4* transform);
