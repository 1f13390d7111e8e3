#pragma once
// AnimTrack: a named scene object (kind 11, kept in the scene's track list)
// that holds the animation of a set of scene elements: the names of the
// objects it belongs to and its segments. This is the object as the scene
// creates, lists and destroys it; its segments and full keyword block join
// with the segment classes.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "scene/named_object.h"

class AnimTrack : public NamedObject {
public:
    enum TrackType : int32_t { kObjectTrack = 0, kCameraTrack = 1, kLightTrack = 2 };

    AnimTrack(SceneX* scene, const char* name, int32_t trackType);
    ~AnimTrack() override;

    Registry* keywordRegistry() override;
    const char* className() override { return "AnimTrack"; }
    int32_t kindCode() const override { return kKindAnimTrack; }
    // The associated objects are not marked.
    void markInUse() override { NamedObject::markInUse(); }

    int32_t trackType() const { return trackType_; }
    int32_t vis() const { return vis_; }
    int32_t solo() const { return solo_; }
    int32_t lock() const { return lock_; }
    int32_t associatedObjectCount() const { return associatedObjects_.count; }

private:
    void registerKeywords();

    GrowArray<NameHandle> associatedObjects_;
    int32_t trackType_ = 0;  // 0 object, 1 camera, 2 light
    int32_t vis_ = 0;        // 0 on, 1 off
    int32_t solo_ = 1;       // 0 on, 1 off, 2 ghost
    int32_t lock_ = 1;       // 0 on, 1 off
};
