#pragma once
// LightWave objects: big-endian IFF files of form type LWOB (older) or LWO2.
// read_lwo reads both into one polygon object per layer and surface, with a
// material per surface; write_lwo writes LWO2, one layer per material section.

#include <cstdint>

#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// 0, or -1 when the file cannot be opened.
int read_lwo(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects, float* creaseAngle);
// 0, or -1 when the file cannot be created.
int write_lwo(const char* path, GrowArray<NamedObject*> objects, float hardShadingAngle, uint8_t bakeTransforms,
              int meshMode);
