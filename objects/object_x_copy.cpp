// ObjectX copies: what a copy or an assignment does with the face profile
// and the style the object names.
#include "objects/object_x.h"

#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_t.h"
#include "objects/reference_copy.h"
#include "scene/scene_x.h"

#include <cstdio>
#include <cstring>

namespace {

// Null both for a name without an entry and for an entry whose value is null.
NamedObject* heldIn(SceneX* scene, const char* name)
{
    RegEntry* entry = scene->nameRegistry().find(name);
    return entry ? static_cast<NamedObject*>(entry->value) : nullptr;
}

// Goes by the class name's text, so that copyFace overwrites a profile only from one of its own
// class.
bool sameClassAs(NamedObject* a, NamedObject* b)
{
    return std::strcmp(a->className(), b->className()) == 0;
}

}  // namespace

// The outcome turns on who holds the source profile's name in the target scene: the face shares
// that holder, overwrites it, or names a fresh copy.
void ObjectX::copyFace(const ObjectX& source, int32_t how)
{
    ProfileBase* from = source.faceProfile();
    if (how == kNamingUniqueNamesOnly) {
        face_ = source.face_;
        return;
    }
    if (!from) {
        // Nothing to bring along: the name alone.
        bindName(face_, source.face_.name());
        return;
    }
    SceneX* target = scene();
    const bool sameScene = from->scene() == target;
    NamedObject* held = heldIn(target, from->name());
    // The face is bound to the name the copy came out with, since the mode may have given it
    // another than the source's.
    auto newCopy = [&](int32_t mode) { bindName(face_, copyProfileInto(target, *from, mode)->name()); };
    switch (how) {
    case kNamingUniqueNewCopies:
    case kNamingUniqueReuse:
        newCopy(how);
        return;
    case kNamingUnique:
    case kNamingKeepRestore:
        if (!held) {
            newCopy(how);
        } else if (std::strcmp(from->className(), "ProfileT") != 0) {
            bindName(face_, from->name());
        } else {
            // A character gets a profile of its own: the source's profile
            // takes a name free in both scenes and the copy keeps it.
            char name[256];
            std::snprintf(name, sizeof name, "%s", from->name());
            target->makeNameUnique(name);
            if (from->scene() != target && heldIn(from->scene(), name))
                from->scene()->makeNameUnique(name);
            from->setName(name);
            newCopy(how);
        }
        return;
    case kNamingKeep:
    case kCopyAssign:
        // Within one scene the profile is shared. Across scenes a holder of the same class is
        // overwritten in place, so other objects naming it change too; any other holder is left
        // alone and the source is copied instead.
        if (held && sameScene) {
            face_ = source.face_;
        } else if (held && held->kindCode() == kKindProfile && sameClassAs(held, from)) {
            assignProfile(*static_cast<ProfileBase*>(held), *from);
            bindName(face_, held->name());
        } else {
            newCopy(kNamingKeep);
        }
        return;
    case kCopyAssignKeeping:
        // The holder wins here whatever its kind or contents; only a free name leads to a copy.
        if (held)
            bindName(face_, from->name());
        else
            newCopy(kNamingUnique);
        return;
    default:
        return;
    }
}

void ObjectX::copyStyle(const ObjectX& source, int32_t how)
{
    ObjectXStyle* from = source.extrusionStyle();
    if (how == kNamingUniqueNamesOnly) {
        style_ = source.style_;
        return;
    }
    if (!from) {
        bindName(style_, source.style_.name());
        return;
    }
    SceneX* target = scene();
    NamedObject* held = heldIn(target, from->name());
    auto* heldStyle = held && held->kindCode() == kKindObjectStyle ? dynamic_cast<ObjectXStyle*>(held) : nullptr;
    if (held && how != kNamingUniqueNewCopies) {
        // Past this test only kNamingKeep and kCopyAssign remain; for every other mode that gets
        // here a taken name means sharing its holder.
        if (how == kCopyAssignKeeping || (how != kNamingKeep && how != kCopyAssign)) {
            bindName(style_, from->name());
            return;
        }
        if (from->scene() == target) {
            style_ = source.style_;
            return;
        }
        // A holder that is no style falls through to the copy below, which then gets a name of its
        // own.
        if (heldStyle) {
            heldStyle->assignFrom(*from);
            bindName(style_, heldStyle->name());
            return;
        }
    }
    // A taken name (in this scene too, when copying within it) is never
    // taken over from its holder: the copy gets a free one.
    auto* copy = new ObjectXStyle(target, *from, held || how == kCopyAssignKeeping ? kNamingUnique : kNamingKeep);
    bindName(style_, copy->name());
}

void ObjectX::assignFrom(const ObjectX& source)
{
    takeFrom(source, true);
}

void ObjectX::assignKeepingExisting(const ObjectX& source)
{
    takeFrom(source, false);
}

void ObjectX::takeFrom(const ObjectX& source, bool overwrite)
{
    if (&source == this)
        return;
    copySettings(source);
    // The copied mesh is as current as the source's, so the flags come along with it; the added
    // bit has the bounds measured afresh.
    rebuildFlags_ = source.rebuildFlags_ | kBoundsStale;
    copyFace(source, overwrite ? kCopyAssign : kCopyAssignKeeping);
    copyStyle(source, overwrite ? kCopyAssign : kCopyAssignKeeping);
    copyMeshSettings(source);
    capsMesh_.assign(source.capsMesh_);
    builtMesh_.assign(source.builtMesh_);
    bumpChangeCounter(geometryVersion_);
    // The remembered counters stood for the face, style and bevel profiles bound before; zeroing
    // them keeps an old value from passing for a match with the new ones.
    cachedFaceCounter_ = cachedStyleCounter_ = cachedBevelCounter_ = cachedPerimCounter_ = cachedHoleCounter_ = 0;
}
