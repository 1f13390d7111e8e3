#pragma once
// FACT models: big-endian IFF files of form type "3DFL" whose objects are
// groups ("GRUP") with a header of names, matrices and material attributes,
// then their distinct corners and polygon elements. read_fact makes one
// polygon object per group; write_fact writes every material section as a group.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"

class BinaryFile;
class Matrix4;
class MaterialX;
class NamedObject;
class PolyMesh;
class TransformNode;
class TransformValue;
class ByteSink;

// 0, or -1 when the file cannot be opened.
int read_fact(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects);
// 0, or -1 when the file cannot be created.
int write_fact(const char* path, GrowArray<NamedObject*> objects, int meshMode);

// One "GRUP" form for the polygons of one group of the mesh (-1: the group -1
// polygons of a section that has no slot).
void writeFactSection(ByteSink& file, const PolyMesh& mesh, int32_t group, const char* name, int32_t children,
                      const Matrix4& world, const Matrix4& local, const TransformValue& transform,
                      const ColorRGBA& colour, MaterialX* material);

// The 80-bit extended value in its 12-byte field, and back.
void writeExtended(uint8_t out[12], double value);
double readExtended(const uint8_t in[12]);

// The z mirror between the engine's axes and the file's; its own inverse.
Matrix4 mirrorMatrixZ(const Matrix4& m);
