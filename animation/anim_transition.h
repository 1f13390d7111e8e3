#pragma once
// AnimTransition: the track segment (kind 1) that carries a track's elements
// from the arrangement of the pose before it to that of the pose after it,
// over its own frame range. Besides the segment's groups and caches it holds
// the shape of every element's way (path), the order and timing of the
// elements' starts (sequence, launchOrder), the smoothing of their motion
// (doAutoSmooth, smoothing, motionPaths), the procedural motion laid over
// the way (action) and a visibility fade (visFade).
//
// The launch order lists element-cache indices in the order the elements
// start. Only launchable elements take part: group nodes, and 3D objects
// that sit directly under the scene's root (objects inside a group move
// with their group).
//
// Moving the elements at a frame (evaluate, applyAtTime) is not built yet:
// these leave the elements as they are.

#include <cstdint>

#include "animation/anim_path.h"
#include "animation/anim_path_action.h"
#include "animation/anim_sequence_params.h"
#include "animation/anim_smoothing.h"
#include "animation/anim_track_segment.h"
#include "animation/anim_vis.h"
#include "objects/curve2.h"

class AnimElementCache;
class TransformNode;

class AnimTransition : public AnimTrackSegment {
public:
    AnimTransition(SceneX* scene, AnimTrack* track);
    ~AnimTransition() override;

    // The base lines and blocks, the path, the launch order, doAutoSmooth,
    // then the smoothing, sequence, action and fade blocks.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimTransition"; }
    int32_t segmentKind() const override { return kTransition; }
    int evaluate(const GrowArray<AnimTrackSegment*>& segments, int32_t index) override;
    // copyFrom whatever the mode, then the transition is modified; -1 for a pose.
    int assign(int32_t mode, AnimTrackSegment& source) override;
    // Everything but this transition's frame range; the state bytes are
    // cleared and the transition is modified. -1 for a pose.
    int copyContents(AnimTrackSegment& source) override;
    int applyAtTime(double time, bool useStart) override;

    // The segment's copy stays reachable; with a transition as the source
    // the full copy below is the one called.
    using AnimTrackSegment::copyFrom;
    // Modified byte and frames, the groups and caches (bound by name in this
    // transition's scene), then the transition data.
    void copyFrom(const AnimTransition& source);
    // State bytes, doAutoSmooth, smoothing, path, sequence, action, fade,
    // description, and the launch order fitted to this transition's caches.
    void copyTransitionData(const AnimTransition& source);

    // Frees the launch order's storage.
    void clearLaunchOrder();
    // Parents the elements to this transition's groups and lays out the
    // launch order by the sequence's launch type. A kept Selection or
    // RevSelection order is repaired instead of rebuilt.
    void buildLaunchOrder();
    // A group node, or a 3D object whose parent is the scene's root.
    bool isLaunchable(const AnimElementCache& cache) const;

    Curve2 easeCurve;  // rebuilt from the sequence for every evaluation; never written
    uint8_t doAutoSmooth = 0;
    AnimSmoothingParams smoothing;
    GrowArray<ElementMotionPath> motionPaths{0, 10};
    AnimPath path;
    AnimSequenceParams sequence;
    AnimPathAction action;
    AnimVis visFade;
    GrowArray<int32_t> launchOrder{0, 10};

private:
    void registerKeywords();
    // The cache's 3D object when it sits directly under the scene's root.
    TransformNode* objectAtRoot(const AnimElementCache& cache) const;
    void copyGroupsAndCaches(const AnimTransition& source);
    // The kept selection order with entries that are no cache index, not
    // launchable or repeated dropped, and the missing launchable caches
    // appended in cache order (from the last with RevSelection).
    void repairKeptOrder(bool reversed);
    // Appends every launchable cache not yet in the order, walking the
    // caches forwards or from the last.
    void appendMissingLaunchable(bool reversed);
    void orderBySelection(bool reversed);
    void orderByPosition(int32_t launchType);
};
