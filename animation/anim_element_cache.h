#pragma once
// AnimElementCache: what a track segment knows about one of its elements (a
// group node, a 3D object or a camera, held by name): its transform at the
// segment's start, the transforms the segment computed for it, a tweak laid
// on top of them, camera placements, and whether the element moves in the
// segment or takes that from the segments before.

#include <cstddef>
#include <cstdint>

#include "animation/anim_track_segment.h"
#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"
#include "geometry/transform_value.h"
#include "scene/camera.h"

class AnimGroup;
class NamedObject;
class SceneX;
class TransformNode;
namespace anim {
class RemapTable;
}

// The depth of an extruded object's style, for converting old files: true
// with the depth when the object has a style. The extruded-object class
// answers it; until it is set no object has a style.
using ExtrusionDepthQuery = bool (*)(NamedObject* object, double* depth);
// Sets the query; returns the one it replaces.
ExtrusionDepthQuery setExtrusionDepthQuery(ExtrusionDepthQuery query);

class AnimElementCache : public KeywordObject {
public:
    AnimElementCache(SceneX* scene, int32_t versionMajor, int32_t versionMinor);
    ~AnimElementCache() override;
    AnimElementCache(const AnimElementCache&) = delete;
    // From the engine allocator: running out raises "bad allocation".
    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }
    AnimElementCache& operator=(const AnimElementCache&) = delete;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimElementCache"; }

    // Bind a reference to the object's name, or to "unnamed" for null.
    void setGroupNode(NamedObject* node);
    void setObject(NamedObject* object);
    void setCamera(NamedObject* camera);
    // The bound objects, or null.
    NamedObject* groupNode() const;
    NamedObject* object() const;
    NamedObject* camera() const;
    const NameHandle& groupName() const { return group_; }
    const NameHandle& objectName() const { return object_; }
    const NameHandle& cameraName() const { return camera_; }

    // The element's node: the object, else the camera, else the group node;
    // null when none is bound (the cache then has no element).
    TransformNode* element() const;
    // A copy of the element's local transform, or the identity without one.
    TransformValue elementTransform() const;

    void appendRecorded(const TransformValue& t);
    void clearRecorded();
    // Null for a negative index or an empty list; the index is held to the
    // last entry.
    const TransformValue* recorded(int32_t index) const;
    int32_t recordedCount() const { return recorded_.count; }

    // translate and rotate gain the tweak's, scale is multiplied by it.
    TransformValue& applyTweak(TransformValue& t) const;
    // The inverse; a scale component whose tweak is 0 stays as it is.
    TransformValue& removeTweak(TransformValue& t) const;

    // The source's references re-interned by name in this scene, its values
    // and copies of its recorded transforms.
    void copyFrom(const AnimElementCache& source);
    // The source's references as they are, its values and recorded transforms.
    void copySharing(const AnimElementCache& source);

    // Sets isInherited here and, for a group cache, on the caches of the
    // group's members that the segment holds.
    void setInheritedRecursive(const AnimTrackSegment& segment, uint8_t flag);
    // Whether the element takes part in the segment at index of the track.
    // lookups, when given, are the look-ups of the same segments' caches.
    bool isAnimatedAt(const GrowArray<AnimTrackSegment*>& segments, int32_t index,
                      AnimTrackSegment::TrackLookups* lookups = nullptr) const;
    // After a scene copy: the object reference (else the group reference)
    // moves from an old object (or old group's node) to the new one at the
    // same position. Cameras are not remapped.
    void remap(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
               const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames);
    // The same through a table made once for a run of remaps.
    void remap(const anim::RemapTable& table);

    // Asks the memory for the flags and the references ahead of a pass that
    // reads them from many caches; changes nothing.
    void prefetchReferences() const;

    SceneX* scene() const { return scene_; }
    int32_t versionMajor() const { return versionMajor_; }
    int32_t versionMinor() const { return versionMinor_; }

private:
    // The references come first, the flags right after them: a pass over
    // every cache of a track reads only these, one or two lines of each.
    NameHandle group_;
    NameHandle object_;
    NameHandle camera_;

public:
    uint8_t isInherited = 1;
    uint8_t isAnimated = 1;
    TransformValue startTransform{"trs", "xyz"};
    CameraSnapshot cameraCache;
    uint8_t tweakCameraCacheUsed = 0;
    CameraSnapshot tweakCameraCache;
    TransformValue tweakTransform{"trs", "xyz"};
    uint8_t reverseArch = 0;  // read by the transition's evaluation

private:
    void registerKeywords();
    void copyValues(const AnimElementCache& source);
    friend int cacheObjectKeyword(SceneStream& stream, KeywordObject* object);
    friend int cacheStartOriginKeyword(SceneStream& stream, KeywordObject* object);

    SceneX* scene_;
    int32_t versionMajor_;
    int32_t versionMinor_;
    GrowArray<TransformValue> recorded_;
};
