#pragma once
// The engine's own object file (type name "QVO", files ".qvo"): the object
// blocks of a scene file with no Version line and no settings. The writer
// takes the chosen 3D objects of the current scene with everything they use
// (image files, image maps, materials, text blocks, object styles and
// profiles, list by list in that order); cameras, lights, groups, tracks and
// the animation settings never go in. Both directions go through a scratch
// scene and the scene merge.

#include <cstdint>

#include "foundation/grow_array.h"

class NamedObject;
class TransformNode;

// Writes the listed objects (the list is the writer's: it is freed here).
// A text character always brings every character of its text block. The
// mesh mode is the export command's and plays no part. 0 when written (an
// empty list leaves an empty file), -1 when the file cannot be written; the
// file is written beside the path and renamed over it, so a failed write
// keeps the old one.
int writeObjectFile(const char* path, GrowArray<NamedObject*> objects, int32_t meshMode);

// Reads the file and merges it into the current scene: a name that clashes
// is renamed (references follow), text characters already there stay. The
// added 3D objects, in the scene's order, go under parent (when given) and
// are appended to objects; those whose preview mesh carries normals keep
// them (hard-shading angle -1), the rest are smoothed at the default angle.
// 0; -1 when the file cannot be opened, there is no current scene, or the
// data end inside a block; else the first failing reader result. A file
// that fails leaves the current scene as it was.
int readObjectFile(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects);
