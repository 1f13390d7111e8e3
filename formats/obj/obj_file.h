#pragma once
// Wavefront OBJ models: read_obj makes one polygon object per "g" group of a
// file; write_obj writes objects as groups, one per material section.

#include <cstdint>

#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// 0, or -1 when the file cannot be opened.
int read_obj(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects);
// 0, or -1 when the file cannot be created.
int write_obj(const char* path, GrowArray<NamedObject*> objects, int meshMode, uint8_t bakeTransforms,
              const char* lineEnd);
