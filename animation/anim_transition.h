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
class AnimGroup;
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

    // Playing: the eased windows of the launched elements, the rebuild from
    // the neighbouring poses (with smoothed motion paths when doAutoSmooth is
    // set) and the placement of every element at a time.
    struct Progress {
        double overall = 0.0;
        double eased = 0.0;
        double action = 0.0;
        double fade = 0.0;
    };
    void buildEaseCurve();
    // With preset, eased is the given eased progress and the other values are
    // those of the moment the element reaches it.
    Progress elementProgress(double t, int32_t i, bool preset = false, double eased = 0.0) const;
    // 0, or -1 without a pose on both sides (the transition stays modified).
    int rebuild(const GrowArray<AnimTrackSegment*>& segments, int32_t index);
    void fitMotionPaths(const GrowArray<AnimTrackSegment*>& segments, int32_t index);
    TransformValue elementTransformAt(double t, AnimElementCache& cache, int32_t i, bool hold, bool fade);
    TransformValue pathPoint(const AnimPath& elementPath, const ElementMotionPath& motionPath, double u, Vec3& tangent,
                             Vec3& normal, bool follow, double followAmountValue, bool animated, int32_t slot,
                             int32_t launched, bool reversed) const;

    Curve2 easeCurve;  // rebuilt from the sequence for every evaluation; never written
    uint8_t doAutoSmooth = 0;
    AnimSmoothingParams smoothing;
    GrowArray<ElementMotionPath> motionPaths{0, 10};
    AnimPath path;
    AnimSequenceParams sequence;
    AnimPathAction action;
    AnimVis visFade;
    GrowArray<int32_t> launchOrder{0, 10};
    // Working arrays of the rebuild, one entry per element cache; never
    // written or copied.
    double followAmount = 1.0;
    int32_t launchedCount = 0;
    GrowArray<AnimPath> elementPaths{0, 10};
    GrowArray<int32_t> launchSequence{0, 10};
    GrowArray<double> elementStart{0, 10};
    GrowArray<double> elementEnd{0, 10};
    GrowArray<TransformValue> startTransforms{0, 10};
    GrowArray<TransformValue> endTransforms{0, 10};
    GrowArray<uint8_t> animatedFlags{0, 10};
    GrowArray<int32_t> launchSlots{0, 10};
    GrowArray<TransformValue> sweepTransforms{0, 10};
    GrowArray<TransformValue> aimTransforms{0, 10};
    GrowArray<Vec3> actionState{0, 10};
    GrowArray<Vec3> startFacing{0, 10};
    GrowArray<Vec3> endFacing{0, 10};
    GrowArray<uint8_t> actionPrimed{0, 10};

private:
    void registerKeywords();
    void computeWindow(int32_t e, int32_t position, int32_t& clumpCountdown, double& clumpLead);
    // Start keys into the caches' start transforms, end keys into
    // endTransforms, with the groups of the pose that left the scene so.
    void gatherKeys(const GrowArray<AnimGroup*>& poseGroups, bool start);
    void computeFacing(int32_t e, const AnimElementCache& cache);
    // elementTransformAt with the elements already under their group nodes.
    TransformValue placeElement(double t, AnimElementCache& cache, int32_t i, bool hold, bool fade);
    // The progress of a pass: the element's own once its action is primed,
    // else that of the priming moment (eased progress 0.75).
    Progress passProgress(double t, int32_t i) const;
    // The action with the element's state, for its progress and path frame.
    TransformValue runAction(const TransformValue& w, int32_t i, const Progress& pr, const Vec3& tangent,
                             const Vec3& normal, bool centre);
    // Parents each cached object to the node of the group the rebuild found
    // for it (group nodes to the root): one look-up per cache.
    void attachAsRebuilt();
    bool heldAsRebuilt(int32_t i) const;
    // Per cache, the index of the first of this transition's groups that
    // holds its object at the last rebuild, or -1.
    GrowArray<int32_t> cacheGroup_{0, 10};
    // Keys of the smoothing, per pose (Q0 to Q3) a row of one per cache.
    GrowArray<TransformValue> smoothKeys_{0, 10};
    GrowArray<CameraSnapshot> cameraKeys_{0, 10};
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
