#pragma once
// AnimPose: the track segment (kind 0) that holds a track's elements in one
// arrangement over its frame range: per element its cache (start transform,
// computed transform, tweak), its groups, and the pose's own settings, path
// action and visibility fade, which are members written as nested blocks.
//
// evaluate rebuilds the arrangement (shuffled places, group nodes turned and
// scaled about the rotation centre) when the pose was modified; applyAtTime
// puts every element where the pose wants it at a frame; frameHook keeps how
// far the user moved the elements from there as the caches' tweaks.

#include <cstdint>

#include "animation/anim_path_action.h"
#include "animation/anim_pose_settings.h"
#include "animation/anim_track_segment.h"
#include "animation/anim_vis.h"
#include "foundation/vec.h"

class AnimPose : public AnimTrackSegment {
public:
    AnimPose(SceneX* scene, AnimTrack* track);
    ~AnimPose() override;

    // The base lines and blocks, startCenter, startBounds, then the
    // settings, the action and the vis as nested blocks.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimPose"; }
    int32_t segmentKind() const override { return kPose; }
    int evaluate(const GrowArray<AnimTrackSegment*>& segments, int32_t index) override;
    // Mode 1 shares the source's references (copyShared), any other mode
    // re-interns them (copyFrom); then the pose is modified.
    int assign(int32_t mode, AnimTrackSegment& source) override;
    // Everything but this pose's frame range, references shared.
    int copyContents(AnimTrackSegment& source) override;
    int applyAtTime(double time, bool useStart) override;
    // One element's local transform at the time (the start transform when
    // useStart or before the first rebuild); with fade its objects take the
    // vis fade.
    // A pass over many elements gives its look-ups of this pose's groups.
    TransformValue elementTransform(double time, AnimElementCache& cache, int32_t index, bool useStart, bool fade,
                                    const Lookup* lookup = nullptr);
    void frameHook(double frame, const GrowArray<NamedObject*>& elements, const TransformValue* transforms) override;
    // A matrix-only turn by the settings' global centre rotation about centre.
    TransformValue centreRotation(const Vec3& centre) const;
    // 0 at the first frame, 1 from the last frame on.
    double progressAt(double time) const;

    // The segment's copy stays reachable; with a pose as the source the
    // pose's full copy below is the one called.
    using AnimTrackSegment::copyFrom;
    // State bytes, startCenter, startBounds, settings, action, vis, description.
    void copyPoseData(const AnimPose& source);
    // Frames and pose data; groups and caches replaced by copies bound by
    // name in this pose's scene.
    void copyFrom(const AnimPose& source);
    // The same with the groups made as "__grp" before they take the source's
    // node, and the caches sharing the source's references.
    void copyShared(const AnimPose& source);

    Vec3 startCenter{0.0, 0.0, 0.0};
    // Minimum x, maximum x, minimum y, maximum y, minimum z, maximum z.
    double startBounds[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    AnimPoseSettings settings;
    AnimPathAction action;
    AnimVis vis;
    // The point the group nodes turn about by the settings' global centre
    // rotation; no keyword or copy sets it.
    Vec3 rotationCentre{0.0, 0.0, 0.0};

private:
    void registerKeywords();
    // The source's groups, each made under the source node's name (or
    // "__grp") and assigned.
    void copyGroups(const AnimPose& source, bool underSourceName);
    // The source's caches, sharing its references or bound by name here.
    void copyCaches(const AnimPose& source, bool sharing);
    void copyWhole(const AnimPose& source, bool sharing);
    bool isFreeElement(const AnimElementCache& cache, const Lookup* lookup) const;
    void shuffle(GrowArray<int32_t>& order) const;
    void recordElements(bool groupCaches);
};
