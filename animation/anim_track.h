#pragma once
// AnimTrack: a named scene object (kind 11, kept in the scene's track list)
// that holds the animation of a set of scene elements: its segments, poses
// and transitions in time order, which it owns, and the names of the objects
// it belongs to. It is read, written, copied, merged and deleted with its
// scene.
//
// The group nodes that the segments' groups use belong to the track: deleting
// the track or assigning another over it takes them out of the scene (their
// members go to the scene's root first).

#include <cstdint>
#include <memory>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "scene/named_object.h"

class AnimTrackSegment;
namespace anim {
class HeldNames;
}

class AnimTrack : public NamedObject {
public:
    enum TrackType : int32_t { kObjectTrack = 0, kCameraTrack = 1, kLightTrack = 2 };

    AnimTrack(SceneX* scene, const char* name, int32_t trackType);
    // A copy of source under the name, or under source's name by the naming
    // mode: its settings, its object names bound by their text in this
    // scene, and copies of its segments.
    AnimTrack(SceneX* scene, const char* name, const AnimTrack& source);
    AnimTrack(SceneX* scene, const AnimTrack& source, int32_t namingMode);
    ~AnimTrack() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimTrack"; }
    int32_t kindCode() const override { return kKindAnimTrack; }
    // The associated objects are not marked.
    void markInUse() override { NamedObject::markInUse(); }

    // The other track's type, object names and segments replace this one's;
    // vis, solo and lock stay. A track assigned to itself stays as it is.
    AnimTrack& assign(const AnimTrack& other);
    AnimTrack& operator=(const AnimTrack& other) { return assign(other); }

    // A new segment made for the track's scene, appended.
    void addPose();
    void addTransition();
    // Adds each object's name unless the list holds it already: after the
    // anchor's entry (before it when after is false) or, with no anchor
    // entry, at the end. Objects added in one call at one anchor end up in
    // reverse order. The number of objects, or the anchor's index for an
    // empty list (-1 without one).
    int32_t addAssociatedObjects(const GrowArray<NamedObject*>& objects, NamedObject* anchor, bool after);

    int32_t trackType() const { return trackType_; }
    int32_t vis() const { return vis_; }
    int32_t solo() const { return solo_; }
    int32_t lock() const { return lock_; }
    void setVis(int32_t value) { vis_ = value; }
    void setSolo(int32_t value) { solo_ = value; }
    void setLock(int32_t value) { lock_ = value; }
    const GrowArray<NameHandle>& associatedObjects() const { return associatedObjects_; }
    int32_t associatedObjectCount() const { return associatedObjects_.count; }
    const GrowArray<AnimTrackSegment*>& segments() const { return segments_; }

private:
    friend int associatedObjectKeyword(SceneStream& stream, KeywordObject* object);
    friend int trackBeginKeyword(SceneStream& stream, KeywordObject* object);
    friend int trackEndKeyword(SceneStream& stream, KeywordObject* object);
    void registerKeywords();
    // Puts object's name into the list unless an entry holds it: at the end
    // when at is -1, else after (or before) the entry at; names knows the
    // list and is kept up.
    void associate(NamedObject* object, int32_t at, bool after, anim::HeldNames& names);
    void copyContentsFrom(const AnimTrack& source);
    // Takes out the group nodes of the segments' groups, then the segments.
    void tearDown();

    GrowArray<NameHandle> associatedObjects_;
    GrowArray<AnimTrackSegment*> segments_;
    int32_t trackType_ = 0;  // 0 object, 1 camera, 2 light
    int32_t vis_ = 0;        // 0 on, 1 off
    int32_t solo_ = 1;       // 0 on, 1 off, 2 ghost
    int32_t lock_ = 1;       // 0 on, 1 off
    // While a block is read: what its associatedObject lines know of the list.
    std::unique_ptr<anim::HeldNames> reading_;
};
