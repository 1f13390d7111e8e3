#pragma once
// How styles and profile sequences rebuild their references to profiles and
// materials when they are copied into a scene or assigned from an object of
// another scene.
//
// A reference whose source name is bound to an object of the right family
// (a profile, a material) is rebuilt by the naming mode:
//   5        the name, nothing brought along;
//   0, and the overwriting assignment:
//            in the source's own scene the same name; else the target's
//            object of that name receives the source object's contents
//            when its class matches; otherwise a new copy is made and
//            named (mode 0 when the name is free, else mode 1: a name is
//            never taken from an object of another class);
//   1, 3, 4  the target's object of that name, else a new copy in the mode;
//   2        always a new copy in mode 2 (a material "defaultMtl" names the
//            target's own);
//   the merging assignment: the target's object of that name, else a new
//            copy in mode 1.
// A source name bound to nothing (or to another family) is handled by the
// caller. A sequence that names itself, directly or through others, is
// copied once: a reference to an object whose copy is under way names that
// copy.

#include <cstdint>

class MaterialX;
class NameHandle;
class NamedObject;
class ProfileBase;
class SceneX;

enum ReferenceCopyHow : int32_t {
    kCopyAssign = -1,           // the overwriting assignment (mode 0's rules)
    kCopyAssignKeeping = -2,    // the merging assignment
};

// The profile bound to the handle's name, or null (also for an object of
// another family).
ProfileBase* boundProfile(const NameHandle& handle);
MaterialX* boundMaterial(const NameHandle& handle);

// Points target (a handle in scene's registry) at the profile's or
// material's counterpart in scene by how (a naming mode 0..5 or one of the
// two assignments).
void copyProfileReference(SceneX* scene, ProfileBase* source, int32_t how, NameHandle& target);
void copyMaterialReference(SceneX* scene, MaterialX* source, int32_t how, NameHandle& target);

// A new copy of the profile in the scene by its class and the mode.
ProfileBase* copyProfileInto(SceneX* scene, ProfileBase& source, int32_t namingMode);

// Marks an object as being copied into `copy` for the scope's life, so that
// references met meanwhile name the copy instead of copying again.
class CopyInProgress {
public:
    CopyInProgress(const NamedObject* source, NamedObject* copy);
    ~CopyInProgress();
    CopyInProgress(const CopyInProgress&) = delete;
    CopyInProgress& operator=(const CopyInProgress&) = delete;
    // The copy under way of source, or null.
    static NamedObject* copyOf(const NamedObject* source);
};

// Copies source's contents over target by their class (which must match).
void assignProfile(ProfileBase& target, ProfileBase& source);
