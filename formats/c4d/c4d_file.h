#pragma once
// Cinema 4D documents of the "MC50" / "DOK5" kind: big-endian chunks of
// materials and polygon objects with their transforms. read_c4d builds one
// polygon object per object chunk; write_c4d writes every material section as
// an object, the materials of extruded objects, and fixed document settings.

#include <cstdint>

#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// 0; -1 when the file cannot be opened or is not such a document.
int read_c4d(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects);
// 0 when written; -1 when a section walk finds no geometry or the file
// cannot be made (no file is then left behind).
int write_c4d(const char* path, GrowArray<NamedObject*> objects, float hardShadingAngle, int meshMode);

// The number of bytes of the material preview picture.
constexpr uint32_t kC4DPreviewSize = 1458;
