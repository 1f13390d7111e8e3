#pragma once
// 3DS models: a tree of little-endian chunks holding materials and named
// triangle meshes. read_3ds builds one polygon object per mesh and material
// group; write_3ds writes each object (and each frame of a framed one) as one
// named triangle mesh with its material groups.

#include <cstdint>

#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// 0, or -1 when the file cannot be opened.
int read_3ds(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects, float* creaseAngle);
// 0 when written or when the size warning was shown (nothing written); -1
// when the file cannot be created. The hard-shading angle is not used.
int write_3ds(const char* path, const GrowArray<NamedObject*>& objects, float hardShadingAngle,
              uint8_t bakeTransforms, int meshMode);

// The message shown when an object holds more than the format can.
extern const char* const kThreeDSSizeWarning;
