#pragma once
// Moving named objects between scenes, and the small scene queries that the
// document, its libraries and the editor share.
//
// Identity between scenes is the object name. A copy is always made of the
// source's own class, chosen by its class tag; a scene's animation globals
// are never duplicated (a copy assigns the target's own). Groups are never
// copied by copyObjectToScene.
//
// Copy modes (the naming modes of the classes' scene copy constructors):
//   0  an object of the name in the target is overwritten (its same-named
//      references too); a new copy keeps the source's name
//   1  an object of the name is kept and answered; "ProfileL" objects and
//      the objects named "defaultMtl" and "defaultObjXStyle" always take it
//   2, 3, 5  a new copy, made unique when the name is taken; 5 keeps the
//      copy's references as names only, 2 always copies what it refers to
//   4  an object of the name takes the source merged over it (same-named
//      references kept, missing ones copied)
// Modes outside 0 to 5 copy nothing.
//
// Clash answers of a ClashCallback(target's object, source's object): 2
// replace, 4 rename, 8 cancel; bit 0x10 makes the answer stand for every
// later clash of the same merge (0x18 skips the rest); anything else skips
// the object. The callback is also asked with (null, null) before each text
// block is merged.

#include <cstddef>
#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"

class CameraBase;
class NamedObject;
class PathString;
class SceneX;
class TransformNode;
class qvBitmap;
struct PickRay;

typedef int (*ClashCallback)(NamedObject* existing, NamedObject* incoming);

enum ClashAnswer : int {
    kClashReplace = 2,
    kClashRename = 4,
    kClashCancel = 8,
    kClashForRest = 0x10,
};

// The highest marker-group number in use (1 at load).
extern int32_t markerGroupCount;

// ---- copying and merging ----

// The scene's object of that name (whatever its class; null when only
// references hold the name), else a copy of object made in the scene under
// the name.
NamedObject* findOrCopyToScene(SceneX* scene, NamedObject* object, const char* name);
NamedObject* findOrCopyToSceneByOwnName(SceneX* scene, NamedObject* object);
// Gives object the wanted name as far as the scene allows: a free name is
// taken; a name held by another object leaves an object that already is a
// numbered variant of it ("Mat.3" for "Mat") as it is, and otherwise gives
// a unique variant.
void renameObjectInScene(SceneX* scene, NamedObject* object, const char* wanted);
// One object into the target by copy mode; with a new name the result goes
// through renameObjectInScene. Null for a group, an unknown class or a mode
// outside 0 to 5.
NamedObject* copyObjectToScene(SceneX* target, NamedObject* object, int mode, const char* newName = nullptr);
// Merges one object of the source scene into the target; answers the merge
// flags to carry on (8 after a cancel).
int mergeObject(SceneX* target, SceneX* source, SceneX* overrideScene, ClashCallback callback, NamedObject* object,
                int flags, bool shareReferences);
// Merges the animation globals, the text blocks, then cameras, lights, image
// files, image maps, materials, profiles, object styles, 3D objects and the
// tracks. An object of the same name in the override scene is merged instead
// of the source's. Answers the last flags, 8 after a cancel.
int mergeScene(SceneX* target, SceneX* source, ClashCallback callback, SceneX* overrideScene, bool shareReferences);
// Copies base into out (256 bytes) and makes it unique in the scene and,
// when given, in other; 0.
int uniqueNameInScene(SceneX* scene, const char* base, char* out, SceneX* other = nullptr);
bool nameInScene(SceneX* scene, const char* name, bool ignoreCase = false);
// Hands the scene's image files whose files are missing to the callback
// through the scene's image-file check (the path buffer is the file's own);
// nothing while the document's scene manager is quiet. True when an image
// file was relinked.
bool resolveMissingImages(SceneX* scene, int (*callback)(const char* fileName, PathString& path, qvBitmap** thumbnail),
                          PathString* buffer, bool promptAllowed);

// ---- queries ----

bool is3DObject(NamedObject* object);
// A 3D object whose class tag is "ObjectX" or "ObjectT".
bool isExtrudedObject(NamedObject* object);
// The nearest enabled 3D object that the world segment crosses (parameter
// below 1; the earlier object wins a tie).
bool nearestHitObject(SceneX* scene, const PickRay& segment, NamedObject** object, int32_t* part);
// Picks through the camera at pixel (x, y) of a view width x height pixels
// (y from the bottom), with the document's render size and pixel aspect;
// with useRenderAspect the camera takes the render's aspect meanwhile. A
// view one pixel wide or high picks through its centre line.
bool pickObject(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y, NamedObject** object,
                int32_t* part, bool useRenderAspect);
NamedObject* pickObjectAt(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y,
                          bool useRenderAspect);
// The material slot of the hit face in the object's render mesh, or -1.
int32_t pickMaterialSlot(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y,
                         NamedObject** object);

// The pivot of every selected group moved to the centre of its members; 0.
int recenterSelectedGroupPivots(SceneX* scene, bool zeroZ);
int recenterMarkerGroupPivot(SceneX* scene, int32_t index, bool zeroZ);
int recenterGroupPivot(SceneX* scene, NamedObject* group, bool zeroZ);
// "defaultMtl" and "defaultObjXStyle" get their keep flag.
void markSceneDefaults(SceneX* scene);
// The object's pivot in world space.
Vec3 worldPosition(NamedObject* object);
// Moves the object so that its pivot lands on the point; 0.
int moveObjectTo(NamedObject* object, double x, double y, double z);
// Moves the objects together so that the centre of their joint bounds lies
// at the origin (with keepZ only in x and y); 0.
int centreObjects(const GrowArray<NamedObject*>& objects, bool keepZ);
