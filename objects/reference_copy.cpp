/*
 * Finds or makes the counterpart of a profile or material in another scene and binds a name handle
 * to it. The two public reference functions feed one shared template, copyReference, with a way to
 * make a copy and a way to assign over an existing object. The template first consults the stack
 * of copies under way, then looks the source's name up in the target scene, picks an action by
 * mode and binds the handle at the end. That stack is shared by all scenes and is filled by
 * CopyInProgress scopes, which have to nest.
 */
#include "objects/reference_copy.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "objects/profile_t.h"
#include "scene/material.h"
#include "scene/scene_x.h"

namespace {

// Both pointers are borrowed. A pair is meaningful only while the CopyInProgress that appended it
// is alive.
struct CopyPair {
    const NamedObject* source;
    NamedObject* copy;
};

GrowArray<CopyPair>& copiesUnderWay()
{
    static GrowArray<CopyPair> pairs;
    return pairs;
}

// One class: the same class tag, and the same type behind it.
bool sameClass(NamedObject* a, NamedObject* b)
{
    // typeid compares the exact dynamic types, so a derived class does not match its base. The
    // unchecked casts in assignProfile rely on this.
    return std::strcmp(a->className(), b->className()) == 0 && typeid(*a) == typeid(*b);
}

// The shared rule; copy makes a new copy in a mode, assign copies over an
// object of the same class.
template <class T, class Copy, class Assign>
void copyReference(SceneX* scene, T* source, int32_t how, NameHandle& target, Copy copy, Assign assign,
                   bool isDefaultMaterial)
{
    Registry& names = scene->nameRegistry();
    // Tested before the mode is looked at, so even a mode that copies nothing binds the name of
    // the unfinished copy, which may differ from the source's. Without it, a sequence that
    // contains itself would be copied without end.
    if (NamedObject* underWay = CopyInProgress::copyOf(source)) {
        target.bind(names, underWay->name());
        return;
    }
    // Holds at most 255 characters; the lookup and the final binding use the same, possibly cut,
    // name.
    char name[256];
    std::snprintf(name, sizeof name, "%s", source->name());
    RegEntry* entry = names.find(name);
    // An entry that carries no object counts as a free name.
    auto* held = entry ? static_cast<NamedObject*>(entry->value) : nullptr;
    NamedObject* made = nullptr;
    switch (how) {
    case kNamingUniqueNamesOnly:
        break;
    case kNamingKeep:
    case kCopyAssign:
        // Leaving made null binds the source's own name, and keeps an object from being assigned
        // over itself.
        if (source->scene() == scene)
            break;
        if (held && sameClass(held, source)) {
            assign(static_cast<T&>(*held), *source);
            std::snprintf(name, sizeof name, "%s", held->name());
        } else {
            // A name held by an object of another class is not taken from
            // it: the copy gets a unique name of its own.
            made = copy(*source, held ? kNamingUnique : kNamingKeep);
        }
        break;
    case kNamingUnique:
    case kNamingUniqueReuse:
    case kNamingKeepRestore:
        // A held name is enough here: nothing is assigned, so the target's object keeps its
        // contents.
        if (!held)
            made = copy(*source, how);
        break;
    case kNamingUniqueNewCopies:
        // With "defaultMtl" already in the target the handle just names it; if it is absent there,
        // a copy is made as for other materials.
        if (!(isDefaultMaterial && held))
            made = copy(*source, how);
        break;
    case kCopyAssignKeeping:
        // how is -2 here, which is no naming mode, so a real one is passed on.
        if (!held)
            made = copy(*source, kNamingUnique);
        break;
    // An unknown mode leaves the handle as it was.
    default:
        return;
    }
    // A new copy may have been given another name than the source's, so its own name is what gets
    // bound.
    target.bind(names, made ? made->name() : name);
}

}  // namespace

// Only the target's class is tested and the source is cast to match, so the caller must have
// compared the classes first, as copyReference does with sameClass. A target of none of the four
// classes is left unchanged.
void assignProfile(ProfileBase& target, ProfileBase& source)
{
    if (auto* i = dynamic_cast<ProfileI*>(&target))
        i->assign(static_cast<ProfileI&>(source));
    else if (auto* l = dynamic_cast<ProfileL*>(&target))
        l->assign(static_cast<ProfileL&>(source));
    else if (auto* m = dynamic_cast<ProfileM*>(&target))
        m->assign(static_cast<ProfileM&>(source));
    else if (auto* t = dynamic_cast<ProfileT*>(&target))
        t->assign(static_cast<ProfileT&>(source));
}

CopyInProgress::CopyInProgress(const NamedObject* source, NamedObject* copy)
{
    copiesUnderWay().append(CopyPair{source, copy});
}

CopyInProgress::~CopyInProgress()
{
    // Drops the newest pair without looking whose it is, so these objects must end in the reverse
    // order of their creation, as nested local variables do.
    --copiesUnderWay().count;
}

NamedObject* CopyInProgress::copyOf(const NamedObject* source)
{
    const GrowArray<CopyPair>& pairs = copiesUnderWay();
    for (int32_t i = pairs.count - 1; i >= 0; --i)
        if (pairs[i].source == source)
            return pairs[i].copy;
    return nullptr;
}

ProfileBase* boundProfile(const NameHandle& handle)
{
    auto* object = static_cast<NamedObject*>(handle.value());
    // The handle yields an untyped pointer, so the kind code is checked on the NamedObject before
    // the cast down.
    return object && object->kindCode() == kKindProfile ? dynamic_cast<ProfileBase*>(object) : nullptr;
}

MaterialX* boundMaterial(const NameHandle& handle)
{
    auto* object = static_cast<NamedObject*>(handle.value());
    return object && object->kindCode() == kKindMaterial ? dynamic_cast<MaterialX*>(object) : nullptr;
}

// Null for a profile of none of the four classes; copyReference then binds the source's name
// without a copy.
ProfileBase* copyProfileInto(SceneX* scene, ProfileBase& source, int32_t namingMode)
{
    if (auto* i = dynamic_cast<ProfileI*>(&source))
        return new ProfileI(scene, *i, namingMode);
    if (auto* l = dynamic_cast<ProfileL*>(&source))
        return new ProfileL(scene, *l, namingMode);
    if (auto* m = dynamic_cast<ProfileM*>(&source))
        return new ProfileM(scene, *m, namingMode);
    if (auto* t = dynamic_cast<ProfileT*>(&source))
        return new ProfileT(scene, *t, namingMode);
    return nullptr;
}

void copyProfileReference(SceneX* scene, ProfileBase* source, int32_t how, NameHandle& target)
{
    copyReference(
        scene, source, how, target,
        [scene](ProfileBase& s, int32_t mode) -> NamedObject* { return copyProfileInto(scene, s, mode); },
        [](ProfileBase& into, ProfileBase& from) { assignProfile(into, from); }, false);
}

void copyMaterialReference(SceneX* scene, MaterialX* source, int32_t how, NameHandle& target)
{
    bool isDefault = std::strcmp(source->name(), "defaultMtl") == 0;
    copyReference(
        scene, source, how, target,
        [scene](MaterialX& s, int32_t mode) -> NamedObject* { return new MaterialX(scene, s, mode); },
        [](MaterialX& into, MaterialX& from) { into.assign(from); }, isDefault);
}
