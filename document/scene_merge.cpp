/*
 * Copies named objects from one scene to another, merges whole scenes, and answers picks and pivot
 * moves on scene objects. A merge runs from mergeScene, which walks the source in a fixed order,
 * to mergeObject, which settles a name clash, and on to copyObjectToScene, which either assigns
 * over the object already there or has newCopyByMode make a new one. The clash answer travels as
 * the flags value from one object to the next, so an answer meant for the rest holds until the
 * merge ends. A pick turns a pixel into a ray through the camera and keeps the nearest object hit.
 */
#include "document/scene_merge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/application.h"
#include "document/scene_manager.h"
#include "animation/anim_track.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/anim_globals.h"
#include "scene/camera.h"
#include "scene/group_marker.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

// Highest marker index recenterMarkerGroupPivot accepts, itself included: with the starting value
// 1, indices 0 and 1 pass.
int32_t markerGroupCount = 1;

namespace {

bool tagIs(NamedObject* object, const char* tag)
{
    return std::strcmp(object->className(), tag) == 0;
}

bool nameIs(NamedObject* object, const char* name)
{
    return std::strcmp(object->name(), name) == 0;
}

// Objects that every scene keeps one of: never overwritten, never duplicated.
bool alwaysKept(NamedObject* object)
{
    // The profile is matched by class tag, whatever its name, and the two defaults by name,
    // whatever their class. An object of another class that bears a default's name is therefore
    // kept as well.
    return tagIs(object, "ProfileL") || nameIs(object, "defaultMtl") || nameIs(object, "defaultObjXStyle");
}

// Null when the object is of another class, and also for a null object, so the if chains below use
// it as test and conversion in one.
template <class T>
T* as(NamedObject* object)
{
    return dynamic_cast<T*>(object);
}

// A new copy in the target by the class's scene copy constructor with the
// mode, which names it and lists it; null for a class without a copy (groups
// included). The classes are told apart by their C++ type, so an object
// whose tag looks like a class it is not is never cast to it.
NamedObject* newCopyByMode(SceneX* target, NamedObject* source, int mode)
{
    // The first class that matches wins. mergeObject drops the returned pointer, as the target
    // scene lists the copy.
    if (auto* camera = as<CameraX>(source))
        return new CameraX(target, *camera, mode);
    if (auto* light = as<LightX>(source))
        return new LightX(target, *light, mode);
    if (auto* material = as<MaterialX>(source))
        return new MaterialX(target, *material, mode);
    if (auto* map = as<ImageMap>(source))
        return new ImageMap(target, *map, mode);
    if (auto* file = as<ImageFile>(source))
        return new ImageFile(target, *file, mode);
    if (auto* object = as<ObjectP>(source))
        return new ObjectP(target, *object, mode);
    if (auto* extruded = as<ObjectX>(source))
        return new ObjectX(target, *extruded, mode);
    if (auto* track = as<AnimTrack>(source))
        return new AnimTrack(target, *track, mode);
    if (auto* style = as<ObjectXStyle>(source))
        return new ObjectXStyle(target, *style, mode);
    if (auto* profile = as<ProfileI>(source))
        return new ProfileI(target, *profile, mode);
    if (auto* profile = as<ProfileL>(source))
        return new ProfileL(target, *profile, mode);
    if (auto* profile = as<ProfileM>(source))
        return new ProfileM(target, *profile, mode);
    if (auto* profile = as<ProfileT>(source))
        return new ProfileT(target, *profile, mode);
    if (auto* block = as<TextBlock>(source))
        return new TextBlock(target, *block, mode);
    return nullptr;
}

// Copies source over an existing object of the same class: mode 0 in the
// overwriting form, mode 4 in the merging form. False when the two differ in
// class (an assignment across classes would corrupt the object) or the class
// has no assignment here.
bool assignOver(NamedObject* existing, NamedObject* source, int mode)
{
    // The casts of source below are dereferenced without a test; they rest on equal class names
    // meaning equal C++ types. A new class added here needs a tag of its own.
    if (std::strcmp(existing->className(), source->className()) != 0)
        return false;
    if (auto* material = as<MaterialX>(existing)) {
        if (mode == 0)
            material->assign(*as<MaterialX>(source));
        else
            material->mergeFrom(*as<MaterialX>(source));
        return true;
    }
    if (auto* map = as<ImageMap>(existing)) {
        if (mode == 0)
            map->assign(*as<ImageMap>(source));
        else
            map->mergeFrom(*as<ImageMap>(source));
        return true;
    }
    if (auto* object = as<ObjectP>(existing)) {
        if (mode == 0)
            object->assign(*as<ObjectP>(source));
        else
            object->mergeFrom(*as<ObjectP>(source));
        return true;
    }
    if (auto* extruded = as<ObjectX>(existing)) {
        if (mode == 0)
            extruded->assignFrom(*as<ObjectX>(source));
        else
            extruded->assignKeepingExisting(*as<ObjectX>(source));
        return true;
    }
    // The method names fall the other way round for cameras: copyFrom is the overwriting form and
    // assign the merging one, while for materials, maps and meshes assign overwrites.
    if (auto* camera = as<CameraX>(existing)) {
        if (mode == 0)
            camera->copyFrom(*as<CameraX>(source));
        else
            camera->assign(*as<CameraX>(source));
        return true;
    }
    // Lights, image files, animation globals and tracks have a single assignment, so the mode
    // makes no difference to them.
    if (auto* light = as<LightX>(existing)) {
        light->assign(*as<LightX>(source));
        return true;
    }
    if (auto* file = as<ImageFile>(existing)) {
        file->assign(*as<ImageFile>(source));
        return true;
    }
    if (auto* globals = as<AnimGlobals>(existing)) {
        globals->assign(*as<AnimGlobals>(source));
        return true;
    }
    if (auto* track = as<AnimTrack>(existing)) {
        track->assign(*as<AnimTrack>(source));
        return true;
    }
    // Styles and sequences have both forms; the other profiles and text
    // blocks one assignment for both.
    if (auto* style = as<ObjectXStyle>(existing)) {
        if (mode == 0)
            style->assignFrom(*as<ObjectXStyle>(source));
        else
            style->assignKeepingExisting(*as<ObjectXStyle>(source));
        return true;
    }
    if (auto* sequence = as<ProfileM>(existing)) {
        if (mode == 0)
            sequence->assign(*as<ProfileM>(source));
        else
            sequence->assignKeepingExisting(*as<ProfileM>(source));
        return true;
    }
    if (auto* profile = as<ProfileI>(existing)) {
        profile->assign(*as<ProfileI>(source));
        return true;
    }
    if (auto* profile = as<ProfileL>(existing)) {
        profile->assign(*as<ProfileL>(source));
        return true;
    }
    if (auto* profile = as<ProfileT>(existing)) {
        profile->assign(*as<ProfileT>(source));
        return true;
    }
    if (auto* block = as<TextBlock>(existing)) {
        block->assign(*as<TextBlock>(source));
        return true;
    }
    // copyObjectToScene turns this false into a null result and leaves the existing object
    // untouched.
    return false;
}

// The override scene's object of the same name when there is one, else the object.
NamedObject* takeFrom(SceneX* overrideScene, NamedObject* object)
{
    if (overrideScene && object)
        if (NamedObject* other = overrideScene->findByName(object->name()))
            return other;
    return object;
}

// The face profiles of the source's text characters. A character copied
// with its references brings a profile of its own; merged beforehand as
// well, the profile would be copied twice and the source's renamed.
std::vector<NamedObject*> characterFaces(SceneX* source, bool shareReferences)
{
    std::vector<NamedObject*> faces;
    // With shared references the list stays empty, and mergeScene then merges each profile in its
    // own turn.
    if (shareReferences)
        return faces;
    for (int32_t i = 0; i < source->objectCount(); ++i)
        if (isTextObject(source->object(i)))
            if (ProfileBase* face = static_cast<ObjectX*>(source->object(i))->faceProfile())
                faces.push_back(face);
    // Sorted by address because mergeScene looks profiles up with a binary search. A face shared
    // by several characters may stand here more than once, which does not disturb the search.
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The scene's text characters by the name of the block their face belongs
// to, in the order of the object list, gathered once for every incoming
// block: merging a block neither makes nor takes characters, and no two
// incoming blocks share a name.
class CharactersByBlock {
public:
    explicit CharactersByBlock(SceneX* scene) : scene_(scene) {}

    // Deletes the characters of the block of that name, last object first.
    void remove(const char* blockName)
    {
        // The object list is scanned at the first removal, so a merge whose callback keeps the
        // characters of each block never pays for the scan.
        if (!gathered_)
            gather();
        auto found = byBlock_.find(blockName);
        if (found == byBlock_.end())
            return;
        for (auto o = found->second.rbegin(); o != found->second.rend(); ++o)
            scene_->destroyChild(*o);
        // The pointers in this entry are dead now; without the erase a second call for the same
        // name would destroy them again.
        byBlock_.erase(found);
    }

private:
    void gather()
    {
        for (NamedObject* object : *scene_->childList(kKindObject)) {
            if (!isTextObject(object))
                continue;
            // A character without a face, with a face of another profile class, or with a face
            // that belongs to no block is left out, and so is never removed by a merge.
            auto* face = dynamic_cast<ProfileT*>(static_cast<ObjectX*>(object)->faceProfile());
            if (TextBlock* owner = face ? face->textBlock() : nullptr)
                byBlock_[owner->name()].push_back(object);
        }
        gathered_ = true;
    }

    SceneX* scene_;
    bool gathered_ = false;
    std::unordered_map<std::string, std::vector<NamedObject*>> byBlock_;
};

}  // namespace

// ---- copying and merging ---------------------------------------------------

NamedObject* findOrCopyToScene(SceneX* scene, NamedObject* object, const char* name)
{
    if (!scene || !object || !name)
        return nullptr;
    // A name already taken ends the search: its holder is returned whatever its class, and nothing
    // is copied. A caller that needs a certain class must test the result.
    if (scene->nameRegistry().contains(name))
        return scene->findByName(name);
    // A scene has one set of animation globals, so they are overwritten in place and the requested
    // name is not used.
    if (auto* globals = as<AnimGlobals>(object)) {
        scene->animGlobals()->assign(*globals);
        return scene->animGlobals();
    }
    if (auto* camera = as<CameraX>(object))
        return new CameraX(scene, name, *camera);
    if (auto* light = as<LightX>(object))
        return new LightX(scene, name, *light);
    if (auto* material = as<MaterialX>(object))
        return new MaterialX(scene, name, *material);
    if (auto* map = as<ImageMap>(object))
        return new ImageMap(scene, name, *map);
    if (auto* file = as<ImageFile>(object))
        return new ImageFile(scene, name, *file);
    if (auto* mesh = as<ObjectP>(object))
        return new ObjectP(scene, name, *mesh);
    if (auto* extruded = as<ObjectX>(object))
        return new ObjectX(scene, name, *extruded);
    if (auto* track = as<AnimTrack>(object))
        return new AnimTrack(scene, name, *track);
    if (auto* style = as<ObjectXStyle>(object))
        return new ObjectXStyle(scene, name, *style);
    if (auto* profile = as<ProfileI>(object))
        return new ProfileI(scene, name, *profile);
    if (auto* profile = as<ProfileL>(object))
        return new ProfileL(scene, name, *profile);
    if (auto* profile = as<ProfileM>(object))
        return new ProfileM(scene, name, *profile);
    if (auto* profile = as<ProfileT>(object))
        return new ProfileT(scene, name, *profile);
    if (auto* block = as<TextBlock>(object))
        return new TextBlock(scene, name, *block);
    // Groups come back empty, under the root; gradients not at all.
    if (object->className()[0] == 'G' && !tagIs(object, "Gradient"))
        return new Group(scene, name);
    return nullptr;
}

NamedObject* findOrCopyToSceneByOwnName(SceneX* scene, NamedObject* object)
{
    return object ? findOrCopyToScene(scene, object, object->name()) : nullptr;
}

// Gives the object the wanted name when it is free in the scene, otherwise a unique variant of it.
// An object that already has the name, or a numbered form of it, is left alone, so repeated calls
// do not keep raising the number.
void renameObjectInScene(SceneX* scene, NamedObject* object, const char* wanted)
{
    if (!scene || !object || !wanted)
        return;
    NamedObject* holder = scene->findByName(wanted);
    if (!holder) {
        object->setName(wanted);
        return;
    }
    const char* current = object->name();
    if (std::strcmp(current, wanted) == 0)
        return;
    // An object that already is a numbered variant of the wanted name keeps
    // it. The part before the last dot must be the whole wanted name: "Mat.3"
    // stands for "Mat", not for "Matte".
    if (scene->findByName(current) == object) {
        const char* dot = std::strrchr(current, '.');
        // k is the length of the part before the last dot, and 0 without a dot or with a leading
        // one, which rules the shortcut out. For "Mat.3" k is 3: wanted "Mat" has length 3 and
        // matches, wanted "Matte" has length 5 and does not.
        size_t k = dot ? size_t(dot - current) : 0;
        if (k >= 1 && std::strlen(wanted) == k && std::strncmp(current, wanted, k) == 0)
            return;
    }
    // The name is made unique in place in this buffer; a wanted name longer than 255 characters is
    // cut first.
    char unique[256];
    std::snprintf(unique, sizeof unique, "%s", wanted);
    scene->makeNameUnique(unique);
    object->setName(unique);
}

// The mode decides what happens when the name is taken: 1 returns the holder unchanged, 0 and 4
// assign over it, and 2, 3 and 5 make a further copy. With the name free, each of the six makes a
// new copy, animation globals excepted. The result is null for a null argument, a mode outside 0
// to 5, a class without a copy, or a failed assignment.
NamedObject* copyObjectToScene(SceneX* target, NamedObject* object, int mode, const char* newName)
{
    if (!target || !object)
        return nullptr;
    // Protected objects are treated as mode 1 whatever was asked, so an existing default is
    // returned and never overwritten.
    int effective = alwaysKept(object) ? 1 : mode;
    NamedObject* existing = target->findByName(object->name());
    if (effective == 1 && existing) {
        if (newName)
            renameObjectInScene(target, existing, newName);
        return existing;
    }
    if (effective < 0 || effective > 5)
        return nullptr;

    NamedObject* result = nullptr;
    bool keepsName = effective == 0 || effective == 4;
    if (keepsName && existing) {
        // The object may already be the target's own; assigning it to itself is skipped and counts
        // as success.
        if (existing != object && !assignOver(existing, object, effective))
            return nullptr;
        result = existing;
    } else if (auto* globals = as<AnimGlobals>(object)) {
        // Reached when the target has no object of that name, or in a mode that would otherwise
        // add a copy. The globals are never duplicated, so even the copying modes end in an
        // assignment.
        target->animGlobals()->assign(*globals);
        result = target->animGlobals();
        // Modes that do not keep the name return here, before the rename below, so newName has no
        // effect on the globals in those modes.
        if (!keepsName)
            return result;
    } else {
        result = newCopyByMode(target, object, effective);
        if (!result)
            return nullptr;
    }
    if (newName)
        renameObjectInScene(target, result, newName);
    return result;
}

// Brings one object into the target and returns the flags for the next call: the ones passed in, a
// new answer that holds for the rest, or kClashCancel. The callback is asked only when the name is
// taken by an object of the same class and no answer for the rest is in force.
int mergeObject(SceneX* target, SceneX* source, SceneX* overrideScene, ClashCallback callback, NamedObject* object,
                int flags, bool shareReferences)
{
    (void)overrideScene;  // the caller has already taken the override's object
    if (!target || !object)
        return flags;
    // Mode 3 makes a copy that brings its references along, mode 5 one that shares them. Neither
    // assigns over an object of the same name.
    int mode = shareReferences ? 5 : 3;
    // Protected objects are settled without a question and leave the flags as they were.
    if (alwaysKept(object)) {
        copyObjectToScene(target, object, 1);
        return flags;
    }
    NamedObject* existing = target->findByName(object->name());
    if (!existing) {
        copyObjectToScene(target, object, mode);
        return flags;
    }

    // The class test comes first, so even a standing "replace for the rest" cannot assign across
    // classes; such an object is renamed and the standing answer stays in force for the next one.
    int answer;
    if (std::strcmp(existing->className(), object->className()) != 0)
        answer = kClashRename;  // one name cannot hold two classes
    else if (flags & kClashForRest)
        answer = flags;
    else if (callback)
        answer = callback(existing, object);
    else
        answer = kClashRename;

    switch (answer & ~kClashForRest) {
    case kClashReplace:
        // Mode 4 assigns into the existing object instead of exchanging it, so pointers the target
        // holds to it stay valid.
        copyObjectToScene(target, object, 4);
        break;
    case kClashRename: {
        char name[256];
        std::snprintf(name, sizeof name, "%s", object->name());
        // The source is passed along because the incoming object is itself renamed before it is
        // copied, and its new name must be free there too. A merge can thus change names on the
        // incoming side.
        target->uniqueName(name, source);
        // The source's references follow the rename, so what it copies
        // along next names the renamed copy.
        object->setName(name);
        copyObjectToScene(target, object, mode);
        break;
    }
    default:
        break;  // cancel and unknown answers copy nothing
    }
    // An answer with the for-rest bit goes back whole; passed in again as flags, it settles later
    // clashes within one class without the callback.
    if (answer & kClashForRest)
        return answer;
    if (answer == kClashCancel)
        return kClashCancel;
    // A plain replace or rename holds for this object alone, so the next clash is asked about
    // again.
    return flags;
}

// Merges the source into the target: globals, text blocks, the kinds in the order table, then
// animation tracks. A cancel stops at once and returns kClashCancel; what was merged up to then
// stays in the target. Where the override scene has an object of the same name, that one is merged
// instead of the source's.
int mergeScene(SceneX* target, SceneX* source, ClashCallback callback, SceneX* overrideScene, bool shareReferences)
{
    if (!target || !source)
        return 0;
    int flags = 0;
    // Untouched globals are not brought over. The forced answer keeps the callback out, and the
    // result is dropped so that it does not become the standing answer for the objects that
    // follow.
    if (source->animGlobals()->isModified())
        mergeObject(target, source, overrideScene, callback, takeFrom(overrideScene, source->animGlobals()),
                    kClashForRest | kClashReplace, shareReferences);

    // Text blocks: the target's characters of a block give way to the
    // incoming ones unless the callback keeps them. Their gaps in the object
    // list close once, after the last block.
    {
        SceneX::RemovalBatch batch(*target);
        CharactersByBlock characters(target);
        for (int32_t i = 0; i < source->textBlockCount(); ++i) {
            NamedObject* block = takeFrom(overrideScene, source->textBlock(i));
            // The selection is cleared before characters are destroyed, so it cannot go on naming
            // one of them.
            target->select(nullptr);
            // The two nulls mark the question whether to keep the block's characters, so a
            // callback must accept null objects. It is asked for each block, even with an answer
            // for the rest in force; kClashRename keeps the characters and any other answer
            // removes them.
            if (!callback || callback(nullptr, nullptr) != kClashRename)
                characters.remove(block->name());
            flags = mergeObject(target, source, overrideScene, callback, block, flags, shareReferences);
            if (flags == kClashCancel)
                return flags;
        }
    }

    // Holds addresses, not names, so renames made during the merge do not upset the lookup.
    const std::vector<NamedObject*> faces = characterFaces(source, shareReferences);
    // Profiles come before the objects that use them. That is why character faces must be held
    // back: the object pass, which comes last, brings them along with their characters.
    const int32_t order[] = {kKindCamera, kKindLight, kKindImageFile, kKindImageMap,
                             kKindMaterial, kKindProfile, kKindObjectStyle, kKindObject};
    for (int32_t kind : order) {
        for (int32_t i = 0; i < source->childCount(kind); ++i) {
            NamedObject* object = takeFrom(overrideScene, source->child(kind, i));
            if (kind == kKindProfile && std::binary_search(faces.begin(), faces.end(), object))
                continue;
            flags = mergeObject(target, source, overrideScene, callback, object, flags, shareReferences);
            if (flags == kClashCancel)
                return flags;
        }
    }

    // Tracks are replaced as a set, not name by name: if the source has any, the target's own go
    // first. A source without tracks leaves the target's animation alone.
    if (source->animTrackCount() > 0) {
        // Runs from the end and reads the count again on each turn, so the index stays valid even
        // if destroying one track shortens the list by more than one.
        for (int32_t i = target->animTrackCount() - 1; i >= 0; --i)
            if (i < target->animTrackCount())
                target->destroyChild(target->animTrack(i));
        // With an override scene the whole list of tracks is taken from it, not just the ones
        // whose names match.
        SceneX* tracks = overrideScene ? overrideScene : source;
        for (int32_t i = 0; i < tracks->animTrackCount(); ++i) {
            flags = mergeObject(target, source, overrideScene, callback, tracks->animTrack(i), flags, shareReferences);
            if (flags == kClashCancel)
                return flags;
        }
    }
    return flags;
}

// out must hold 256 bytes. A null base counts as an empty name, and without a scene the base comes
// back as it is, cut to 255 characters.
int uniqueNameInScene(SceneX* scene, const char* base, char* out, SceneX* other)
{
    std::snprintf(out, 256, "%s", base ? base : "");
    if (scene)
        scene->uniqueName(out, other);
    return 0;
}

bool nameInScene(SceneX* scene, const char* name, bool ignoreCase)
{
    return scene && name && scene->nameRegistry().contains(name, ignoreCase ? 1 : 0) != 0;
}

// True when the search changed something in the scene. While the scene manager is quiet nothing is
// searched and the answer is false. The callback has the form of locateImageFile.
bool resolveMissingImages(SceneX* scene, int (*callback)(const char*, PathString&, qvBitmap**), PathString*,
                          bool promptAllowed)
{
    LumoApplication* document = theApplication();
    if (!scene || (document && document->sceneManager && document->sceneManager->quiet))
        return false;
    uint8_t changed = 0;
    scene->mergeDuplicateImageFiles(callback, &changed, promptAllowed);
    return changed != 0;
}

// ---- queries -------------------------------------------------------------

bool is3DObject(NamedObject* object)
{
    return object && object->kindCode() == kKindObject;
}

// Compares exact class tags, so "ObjectX" and "ObjectT" pass and no other tag does.
bool isExtrudedObject(NamedObject* object)
{
    return is3DObject(object) && (tagIs(object, "ObjectX") || tagIs(object, "ObjectT"));
}

bool nearestHitObject(SceneX* scene, const PickRay& segment, NamedObject** object, int32_t* part)
{
    NamedObject* kept = nullptr;
    int32_t keptPart = -1;
    // Hits must lie below 1, so one reported at exactly 1 does not count. The comparison is
    // strict, so of equal hits the first in the object list wins: with 0.4, 0.25 and 0.25 the
    // second object is kept.
    double best = 1.0;
    for (int32_t i = 0; scene && i < scene->objectCount(); ++i) {
        auto* candidate = as<ObjectBase>(scene->object(i));
        // Disabled objects are passed over, so a pick reaches what lies behind them.
        if (!candidate || !candidate->isEnabled())
            continue;
        int32_t face = -1;
        double t = 1.0;
        if (candidate->pickFace(segment.nearPoint, segment.farPoint, &face, &t) && t < best) {
            kept = candidate;
            keptPart = face;
            best = t;
        }
    }
    if (object)
        *object = kept;
    if (part)
        *part = keptPart;
    return kept != nullptr;
}

namespace {

// The view position (0 to 1) of pixel i of n; a view of one pixel picks
// through its middle.
double viewFraction(int32_t i, int32_t n)
{
    // The last pixel maps to exactly 1: of 5 pixels, pixel 2 gives 0.5 and pixel 4 gives 1. The
    // test for n keeps a one-pixel view from dividing by zero.
    return n > 1 ? double(i) / double(n - 1) : 0.5;
}

}  // namespace

// Finds the object and face under a pixel of a view. The outputs may be null; they are reset
// first, so they are defined even when there is no camera. The camera's aspect may be changed on
// the way and is put back before the hit test.
bool pickObject(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y, NamedObject** object,
                int32_t* part, bool useRenderAspect)
{
    if (object)
        *object = nullptr;
    if (part)
        *part = -1;
    if (!camera)
        return false;
    double u = viewFraction(x, width);
    double v = viewFraction(y, height);
    RenderSettings defaults;
    GLViewContext* view = currentDocumentViewContext();
    const RenderSettings& settings = view ? *view->settings : defaults;
    const int32_t rw = int32_t(settings.width);
    const int32_t rh = int32_t(settings.height);
    const double remembered = camera->aspect();
    // Render sizes that truncate to zero or less would give no usable ratio; the plain view
    // position is used then.
    if (rw > 0 && rh > 0) {
        double f = settings.pixelAspect;
        if (useRenderAspect) {
            // The camera takes the render ratio and f becomes 1, so the target below is that same
            // ratio and no widening is needed.
            camera->setAspect(double(rw) / double(rh));
            f = 1.0;
        }
        const double target = f * double(rw) / double(rh);
        if (target > 0.0 && camera->aspect() > target) {
            // A camera wider than the render has both positions spread about the middle by the
            // same factor. With a render of 1000 by 500, pixel aspect 1 and camera aspect 3, the
            // target is 2 and h is 1.5: u = 0 becomes -0.25, u = 1 becomes 1.25 and 0.5 stays.
            // Positions outside 0 to 1 are therefore normal here.
            const double h = camera->aspect() / target;
            u = 0.5 - h * (0.5 - u);
            v = 0.5 - h * (0.5 - v);
        }
    }
    PickRay ray = camera->pickRayWorld(u, v);
    // The ray is already computed, so the aspect can go back now; without this each pick could
    // leave the camera altered.
    camera->setAspect(remembered);
    return nearestHitObject(camera->scene(), ray, object, part);
}

NamedObject* pickObjectAt(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y,
                          bool useRenderAspect)
{
    NamedObject* hit = nullptr;
    int32_t part = -1;
    pickObject(camera, width, height, x, y, &hit, &part, useRenderAspect);
    return hit;
}

// Answers the material slot of the face under the pixel, or -1 when nothing is hit. The object
// output is written in both cases, with null for a miss.
int32_t pickMaterialSlot(CameraBase* camera, int32_t width, int32_t height, int32_t x, int32_t y,
                         NamedObject** object)
{
    NamedObject* hit = nullptr;
    int32_t part = -1;
    bool found = pickObject(camera, width, height, x, y, &hit, &part, false);
    if (object)
        *object = hit;
    auto* target = found ? as<ObjectBase>(hit) : nullptr;
    if (!target)
        return -1;
    // The face found is one of the mesh the pick just used.
    return target->faceMaterialSlot(part, 1);
}

// -1 for a null object or one that has no transform node, else the answer of centreOnChildren.
int recenterGroupPivot(SceneX*, NamedObject* group, bool zeroZ)
{
    TransformNode* node = group ? asTransformNode(group) : nullptr;
    return node ? node->centreOnChildren(zeroZ) : -1;
}

int recenterSelectedGroupPivots(SceneX* scene, bool zeroZ)
{
    // The selection is copied before the first pivot moves, so the loop does not depend on the
    // scene's list staying the same.
    std::vector<NamedObject*> selection;
    for (int32_t i = 0; scene && i < scene->selectionCount(); ++i)
        selection.push_back(scene->selected(i));
    // Single results are dropped: an object that cannot be recentred is passed over and the answer
    // is still 0.
    for (NamedObject* object : selection)
        if (object->className()[0] == 'G')
            recenterGroupPivot(scene, object, zeroZ);
    return 0;
}

int recenterMarkerGroupPivot(SceneX* scene, int32_t index, bool zeroZ)
{
    if (!scene || index < 0 || index > markerGroupCount)
        return -1;
    char name[64];
    groupMarkerName(index, name, sizeof name);
    return recenterGroupPivot(scene, scene->findGroup(name), zeroZ);
}

// Flags the two defaults that alwaysKept also knows by name. A scene that lacks one or both is
// accepted.
void markSceneDefaults(SceneX* scene)
{
    if (!scene)
        return;
    if (NamedObject* material = scene->findMaterial("defaultMtl"))
        material->keepFlag = 1;
    if (NamedObject* style = scene->findObjectStyle("defaultObjXStyle"))
        style->keepFlag = 1;
}

// Takes the origin of the local transform as the pivot and carries it through the world matrix. An
// object without a transform node gives (0, 0, 0), which a caller cannot tell from one that really
// stands there.
Vec3 worldPosition(NamedObject* object)
{
    TransformNode* node = object ? asTransformNode(object) : nullptr;
    if (!node)
        return Vec3(0.0, 0.0, 0.0);
    Vec3 pivot = node->localTransform().origin();
    return node->worldMatrix().transformPoint(pivot);
}

int moveObjectTo(NamedObject* object, double x, double y, double z)
{
    TransformNode* node = object ? asTransformNode(object) : nullptr;
    if (!node)
        return 0;
    Vec3 at = worldPosition(object);
    Vec3 t = node->localTransform().translate();
    // The step is the difference between the wanted and the present world position, added to the
    // local translation. With the pivot at x = 2, a translation of 5 and a wanted x of 10, the new
    // translation is 5 + (10 - 2) = 13.
    node->localTransform().setTranslate(Vec3(t.x + (x - at.x), t.y + (y - at.y), t.z + (z - at.z)));
    return 0;
}

// Shifts the objects by one common offset that takes the centre of their joint bounds to the
// origin. The centre is measured once, before anything moves. With keepZ the offset has no z part,
// so heights stay as they are.
int centreObjects(const GrowArray<NamedObject*>& objects, bool keepZ)
{
    Vec3 centre = boundsOfObjects(objects, nullptr);
    if (keepZ)
        centre.z = 0.0;
    const Matrix4 shift = Matrix4::translation(-centre.x, -centre.y, -centre.z);
    for (NamedObject* object : objects) {
        TransformNode* node = object ? asTransformNode(object) : nullptr;
        if (!node)
            continue;
        // The shift stands on the right, so it acts in world space after the object's own
        // transform.
        Matrix4 moved = Matrix4::multiply(node->worldMatrix(), shift);
        TransformNode* parent = node->parent();
        // World is local times parent in this order of factors, so multiplying by the parent's
        // inverse on the right gives the local matrix back. A node without a parent stores the
        // world matrix directly.
        Matrix4 local = parent ? Matrix4::multiply(moved, parent->worldMatrix().inverse()) : moved;
        node->localTransform().setMatrix(local);
    }
    return 0;
}
