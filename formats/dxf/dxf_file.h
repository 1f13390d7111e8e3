#pragma once
// ASCII DXF models: 3DFACE entities in the ENTITIES section, one layer per
// object and a colour number per face. read_dxf builds one polygon object per
// layer; write_dxf writes every material section as a layer.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// 0; -1 when the file cannot be opened, a face has other than 12 coordinate
// values, or the file ends inside the ENTITIES section (nothing is built).
int read_dxf(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects);
// 0 when written; -1 when a section walk finds no geometry or the file
// cannot be made (no file is then left behind).
int write_dxf(const char* path, GrowArray<NamedObject*> objects, uint8_t bakeTransforms, int meshMode,
              const char* lineEnd);

// The colour of a colour number 1 to 256 with alpha 1: 0; -1 for any other
// number (colour left as it was).
int aciColour(int32_t number, ColorRGBA* colour);
// The colour number (1 to 256) nearest in red, green and blue; the lowest on a tie.
int32_t nearestAci(const ColorRGBA& colour);
