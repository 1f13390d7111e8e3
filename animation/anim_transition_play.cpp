// A transition played: the rebuild from its neighbouring poses, the smoothed
// motion paths through up to four poses, and the elements placed at a time.

#include <cmath>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "animation/anim_pose.h"
#include "animation/anim_timing.h"
#include "animation/anim_transition.h"
#include "objects/object_base.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace {

// The result is null for an index outside the track, an empty entry or a segment of another kind,
// so callers can probe neighbours such as index - 3 without checking bounds first. The cast below
// relies on kind 0 being a pose.
AnimPose* poseAt(const GrowArray<AnimTrackSegment*>& segments, int32_t index)
{
    if (index < 0 || index >= segments.count || !segments[index] || segments[index]->segmentKind() != 0)
        return nullptr;
    return static_cast<AnimPose*>(segments[index]);
}

// Null counts as not hard, which lets the result of a group look-up be passed straight in.
bool isHard(const AnimGroup* group)
{
    return group && group->groupType == AnimGroup::kHard;
}

// The group of others with the node of group, when it has the same members.
bool sharedWith(const AnimGroup& group, const AnimTrackSegment::Lookup& others)
{
    const AnimGroup* other = others.groupByNode(group.groupNode());
    return other && group.sameMembership(*other);
}

Vec3 unit(const Vec3& v)
{
    return normalizeVec3(v);
}

// -k u2 turned about u2 x u1 by minus the angle between u1 and u2; opposite
// directions turn it half a turn.
Vec3 bentHandle(const Vec3& u1, const Vec3& u2, double k)
{
    // Both directions are expected to be unit vectors, so that the dot product is the cosine of
    // the angle between them.
    double cosine = u1.dot(u2);
    if (cosine >= 1.0)
        return u2 * -k;
    // Rounding can push the dot product just below -1, where acos has no result.
    if (cosine < -1.0)
        cosine = -1.0;
    double length = 0.0;
    Vec3 axis = normalizeVec3(u2.cross(u1), &length);
    // Nearly parallel vectors give a cross product too short to serve as an axis, so the two
    // limits are answered directly: no turn, or a half turn, which flips -k u2 to k u2.
    if (length < 1e-12)
        return cosine < 0.0 ? u2 * k : u2 * -k;
    return Matrix4::rotationAboutAxis(axis, -std::acos(cosine)).transformPoint(u2 * -k);
}

// Eye and target are full points, while the four single numbers travel in x with y and z at zero,
// so one curve fit serves every channel. placeElement reads the channels back in this same order,
// so the two must be changed together.
Vec3 channelValue(const CameraSnapshot& s, int32_t channel)
{
    switch (channel) {
    case 0:
        return s.eye;
    case 1:
        return s.target;
    case 2:
        return Vec3(s.distance, 0.0, 0.0);
    case 3:
        return Vec3(s.tumbleLeftRight, 0.0, 0.0);
    case 4:
        return Vec3(s.tumbleUpDown, 0.0, 0.0);
    default:
        return Vec3(s.roll, 0.0, 0.0);
    }
}

Vec3 wrapAngles(const Vec3& v)
{
    return Vec3(wrapDegrees(v.x), wrapDegrees(v.y), wrapDegrees(v.z));
}

// a moved by a whole turn towards b when they are more than (or, with orEqual,
// exactly) half a turn apart.
double towards(double a, double b, bool orEqual)
{
    // Only one turn is ever added or taken away, so both angles should already be wrapped. For a =
    // 350 and b = 10 the difference is 340, and a becomes -10, which is 20 away from b instead of
    // 340.
    double d = a - b;
    if (d > 180.0 || (orEqual && d == 180.0))
        return a - 360.0;
    if (d < -180.0 || (orEqual && d == -180.0))
        return a + 360.0;
    return a;
}

}  // namespace

bool AnimTransition::heldAsRebuilt(int32_t i) const
{
    // An index beyond the stored table, as before the first rebuild, counts as not held. The group
    // index is also checked against the present list, which may have changed since the table was
    // made.
    const int32_t g = i < cacheGroup_.count ? cacheGroup_[i] : -1;
    return g >= 0 && g < groups().count && isHard(groups()[g]);
}

void AnimTransition::attachAsRebuilt()
{
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    // The table is only usable while it has one entry per cache. When the counts differ, the
    // parents are worked out from the groups themselves.
    if (cacheGroup_.count != caches.count) {
        attachElementsToGroups(caches, groups());
        return;
    }
    for (int32_t i = 0; i < caches.count; ++i) {
        if (TransformNode* object = asTransformNode(caches[i]->object())) {
            const int32_t g = cacheGroup_[i];
            anim::parentTo(object, g >= 0 && g < groups().count ? groups()[g]->groupNode() : nullptr);
        } else if (TransformNode* node = asTransformNode(caches[i]->groupNode())) {
            anim::parentTo(node, nullptr);
        }
    }
}

// The scene must still stand as the pose left it, because keys are read from live nodes. The start
// call has to come before the end call, since the end keys of objects in shared hard groups are
// copied from the start keys, and endTransforms must already have one entry per cache.
void AnimTransition::gatherKeys(const GrowArray<AnimGroup*>& poseGroups, bool start)
{
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    auto key = [&](int32_t i) -> TransformValue& {
        return start ? caches[i]->startTransform : endTransforms[i];
    };
    std::unique_ptr<Lookup> ownMade, poseMade;
    const Lookup& own = lookupOf(groups(), nullptr, ownMade);
    const Lookup& pose = lookupOf(poseGroups, nullptr, poseMade);
    GrowArray<uint8_t> sharedObject;
    for (int32_t i = 0; i < caches.count; ++i) {
        NamedObject* object = caches[i]->object();
        AnimGroup* group = own.groupContaining(object);
        // A hard group that the pose holds with the same members moves as one piece. Its objects
        // are therefore read now, under the parents the pose gave them, before the regrouping
        // below.
        bool shared = isHard(group) && sharedWith(*group, pose);
        if (shared)
            key(i) = caches[i]->elementTransform();
        sharedObject.append(shared ? 1 : 0);
    }
    // The objects leave their groups first, so that the group nodes can be given new transforms
    // without carrying their members along.
    attachElementsToGroups(caches, anim::noGroups());
    for (int32_t i = 0; i < caches.count; ++i) {
        TransformNode* node = asTransformNode(caches[i]->groupNode());
        if (!node)
            continue;
        AnimGroup* group = own.groupByNode(node);
        // A shared hard group already has a meaningful transform from the pose, so it is kept as
        // the key. Other group nodes get a fresh one.
        if (isHard(group) && sharedWith(*group, pose)) {
            key(i) = node->localTransform();
            continue;
        }
        TransformValue fresh("trs", "xyz");
        // A hard group whose node the pose does not know has no orientation to take over, so it
        // borrows rotation and scale from its first member. With no members it keeps the fresh
        // value.
        if (isHard(group) && !pose.groupByNode(node)) {
            GrowArray<NamedObject*> members = group->memberObjects();
            if (TransformNode* first = members.count > 0 ? asTransformNode(members[0]) : nullptr) {
                fresh.setRotate(first->localTransform().rotate());
                fresh.setScale(first->localTransform().scale());
            }
        }
        node->localTransform() = fresh;
        key(i) = fresh;
    }
    // Back under this transition's groups, the remaining objects and cameras are read relative to
    // the node transforms just set, so this must follow the loop above.
    attachElementsToGroups(caches, groups());
    for (int32_t i = 0; i < caches.count; ++i) {
        if (caches[i]->groupNode() || sharedObject[i])
            continue;
        if (caches[i]->object() || caches[i]->camera())
            key(i) = caches[i]->elementTransform();
    }
    // Objects a shared hard group holds have no end key of their own.
    if (!start)
        for (int32_t i = 0; i < caches.count; ++i)
            if (sharedObject[i])
                key(i) = caches[i]->startTransform;
}

// Poses 1 and 2 are the neighbours on either side and are used without a null check, so rebuild
// calls this only after finding both. Poses 0 and 3 lie one step further out and may be missing.
// The scene is left in the last pose applied, which is why rebuild applies its own poses
// afterwards.
void AnimTransition::fitMotionPaths(const GrowArray<AnimTrackSegment*>& segments, int32_t index)
{
    buildEaseCurve();
    motionPaths.setCount(0);
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    AnimPose* poses[4] = {poseAt(segments, index - 2), poseAt(segments, index - 1), poseAt(segments, index + 1),
                          poseAt(segments, index + 2)};
    // Where poses and transitions alternate, the segment two back is a transition and the pose
    // before it is three back. With poses at 0, 2 and 4 and this transition at 3, index 1 fails
    // and index 0 is taken.
    if (!poses[0])
        poses[0] = poseAt(segments, index - 3);
    if (!poses[3])
        poses[3] = poseAt(segments, index + 3);
    // A camera is smoothed as six separate channels and anything else as one, so three objects and
    // one camera make nine entries.
    int32_t entries = 0;
    for (AnimElementCache* cache : caches)
        entries += cache->camera() ? 6 : 1;
    motionPaths.setCount(entries);
    const int32_t n = caches.count;
    // Both tables are laid out by pose, then by cache: the key of pose q for cache i is at q * n +
    // i.
    smoothKeys_.setCount(4 * n);
    cameraKeys_.setCount(4 * n);
    std::unique_ptr<Lookup> made;
    const Lookup& own = lookupOf(groups(), &caches, made);
    for (int32_t q = 0; q < 4; ++q) {
        AnimPose* pose = poses[q];
        if (!pose)
            continue;
        // Poses before the transition are taken at their end and poses after it at their start,
        // the moments nearest to this transition.
        pose->applyAtTime(q < 2 ? pose->frameStart() + pose->frameCount() : pose->frameStart(), false);
        attachElementsToGroups(caches, groups());
        for (int32_t i = 0; i < n; ++i) {
            AnimElementCache& cache = *caches[i];
            TransformValue& key = smoothKeys_[q * n + i];
            if (CameraBase* camera = dynamic_cast<CameraBase*>(cache.camera())) {
                camera->takeSnapshot(cameraKeys_[q * n + i], false);
            } else if (TransformNode* node = asTransformNode(cache.groupNode())) {
                key = node->localTransform();
                // A group's place is described here by its origin, taken from the bounds of its
                // members, with no translation. The movement between poses is turned back into
                // translation below.
                key.setTranslate(Vec3(0.0, 0.0, 0.0));
                if (AnimGroup* group = own.groupByNode(node))
                    key.setOrigin(boundsOfObjects(group->memberObjects()));
            } else {
                key = cache.elementTransform();
            }
        }
    }
    auto keyOf = [&](int32_t q, int32_t i) -> TransformValue& { return smoothKeys_[q * n + i]; };
    auto position = [](const TransformValue& t) { return t.translate() + t.origin(); };
    for (int32_t i = 0; i < n; ++i) {
        AnimElementCache& cache = *caches[i];
        if (cache.camera()) {
            for (int32_t c = 0; c < 6 && i + c < entries; ++c) {
                motionPaths[i + c].startPlacement = cameraKeys_[n + i];
                motionPaths[i + c].endPlacement = cameraKeys_[2 * n + i];
            }
            continue;
        }
        if (cache.groupNode()) {
            // The origin of pose 1 becomes the common one and the difference moves into the
            // translation. An origin of 10 in pose 1 and 14 in pose 2 gives pose 2 a translation
            // of 4 about origin 10.
            Vec3 base = keyOf(1, i).origin();
            for (int32_t q : {0, 2, 3})
                if (poses[q]) {
                    keyOf(q, i).setTranslate(keyOf(q, i).origin() - base);
                    keyOf(q, i).setOrigin(base);
                }
        } else if (NamedObject* object = cache.object()) {
            AnimGroup* group = own.groupContaining(object);
            int32_t g = -1;
            if (group && group->groupType == AnimGroup::kSoft)
                own.cacheByGroupNode(group->groupNode(), &g);
            if (g >= 0) {
                // Takes the soft group's own movement out of a member's key, since the member
                // already rides on the group node. If the object goes from 5 to 9 while the group
                // goes from 10 to 13, the new translation is 9 - 13 + 10 - 5 + 5 = 6, leaving the
                // object's own step of 1. Only translation plus origin of the group is read, a sum
                // the group branch above leaves unchanged, so the order of the caches does not
                // matter here.
                auto rebase = [&](int32_t q) {
                    TransformValue& key = keyOf(q, i);
                    key.setTranslate(position(key) - position(keyOf(q, g)) + position(keyOf(1, g)) -
                                     position(keyOf(1, i)) + keyOf(1, i).translate());
                };
                if (poses[0]) {
                    keyOf(0, i).setOrigin(keyOf(2, i).origin());
                    rebase(0);
                }
                keyOf(1, i).setOrigin(keyOf(2, i).origin());
                rebase(2);
                if (poses[3])
                    rebase(3);
            }
        }
        motionPaths[i].startTransform = keyOf(1, i);
        motionPaths[i].endTransform = keyOf(2, i);
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t channels = caches[i]->camera() ? 6 : 1;
        for (int32_t c = 0; c < channels && i + c < entries; ++c) {
            Vec3 q[4];
            // The outer entries hold nothing meaningful when their pose is missing. The cases
            // below read q[0] and q[3] only after the matching pose has been found.
            for (int32_t k = 0; k < 4; ++k)
                q[k] = channels == 6 ? channelValue(cameraKeys_[k * n + i], c) : keyOf(k, i).translate();
            const double h = std::sqrt((q[1] - q[2]).dot(q[1] - q[2]));
            // The handles grow with the distance between the two poses, so a smoothing of 100 over
            // a distance of 10 gives a handle of 3.875. Poses at the same point give handles of
            // length zero.
            const double ks = smoothing.startSmooth * h * 0.003875, ke = smoothing.endSmooth * h * 0.003875;
            Vec3 p1, p2;
            // With an earlier pose, the handle runs parallel to the line from that pose to the
            // next one, so the path passes through the start instead of turning there. With
            // neither outer pose it points straight at the end, and with only the later pose it is
            // bent away from the straight line using that pose.
            if (poses[0])
                p1 = q[1] + unit(q[2] - q[0]) * ks;
            else if (!poses[3])
                p1 = q[1] + unit(q[2] - q[1]) * ks;
            else
                p1 = q[1] + bentHandle(unit(q[1] - q[3]), unit(q[1] - q[2]), ks);
            // The same three cases from the other side. The handle runs along q[1] - q[3],
            // opposite to the start handle a following smoothed transition builds from the same
            // points, so the direction of travel carries on through the shared pose.
            if (poses[3])
                p2 = q[2] + unit(q[1] - q[3]) * ke;
            else if (!poses[0])
                p2 = q[2] + unit(q[1] - q[2]) * ke;
            else
                p2 = q[2] + bentHandle(unit(q[2] - q[0]), unit(q[2] - q[1]), ke);
            ElementMotionPath& path = motionPaths[i + c];
            path.setControlPoint(0, q[1]);
            path.setControlPoint(1, p1);
            path.setControlPoint(2, p2);
            path.setControlPoint(3, q[2]);
        }
    }
    // The tables are built last because they depend on the control points set above.
    for (ElementMotionPath& path : motionPaths)
        path.buildTable(frameCount());
}

// Works out which way the element faces at a quarter and at three quarters of its action. It needs
// the final start and end transforms, the sweep and aim frames and the prepared path, so rebuild
// calls it last for an element. It also leaves followAmount set for later placement.
void AnimTransition::computeFacing(int32_t e, const AnimElementCache& cache)
{
    const int32_t type = action.actionType;
    for (int pass = 0; pass < 2; ++pass) {
        const double w = pass == 0 ? 0.25 : 0.75;
        // Maps the sample into the action's own part of the way. With start and end times of 20
        // and 80 percent, the samples 0.25 and 0.75 fall at 0.35 and 0.65.
        const double v = action.startTime * 0.01 + (action.endTime * 0.01 - action.startTime * 0.01) * w;
        TransformValue h = startTransforms[e].interpolate(endTransforms[e], v);
        h.setRotate(Vec3(0.0, 0.0, 0.0));
        followAmount = action.amount2 * 0.01;
        Vec3 tangent, normal;
        TransformValue p = pathPoint(elementPaths[e], motionPaths[e], v, tangent, normal,
                                     type == AnimPathAction::Follow2D, followAmount, animatedFlags[e] != 0,
                                     launchSlots[e], launchedCount, cache.reverseArch != 0);
        TransformValue placed = h;
        if (doAutoSmooth)
            placed = motionPaths[e].startTransform.interpolate(motionPaths[e].endTransform, v);
        // A smoothed path already gives positions in the element's own coordinates. The
        // arrangement path gives points in a unit frame, which the sweep transform turns into an
        // offset from the start.
        placed.setTranslate(doAutoSmooth ? p.translate()
                                         : startTransforms[e].translate() +
                                               sweepTransforms[e].matrix().transformPoint(p.translate()));
        Vec3 facing;
        if (type == AnimPathAction::FaceCamera) {
            CameraBase* camera = scene() && scene()->cameraCount() > 0
                                     ? dynamic_cast<CameraBase*>(scene()->camera(0))
                                     : nullptr;
            facing = camera ? camera->localTransform().aimAt(placed, true, true).rotate() : Vec3(0.0, 0.0, 0.0);
        } else {
            facing = action.faceRotation(placed, aimTransforms[e], tangent, normal, w,
                                         type == AnimPathAction::Follow3DTwirl ? action.amount1 : 0.0);
        }
        TransformValue& rotated = pass == 0 ? startTransforms[e] : endTransforms[e];
        // Shifts the facing by a whole turn, if needed, to lie within half a turn of the rotation
        // it will be blended with.
        const Vec3 r = wrapAngles(rotated.rotate()), f = wrapAngles(facing);
        const Vec3 adjusted(towards(f.x, r.x, false), towards(f.y, r.y, false), towards(f.z, r.z, false));
        if (pass == 0) {
            startFacing[e] = adjusted;
        } else {
            // At the end the whole turn goes into the element's rotation, and the facing is stored
            // as it came. For a rotation of 170 and a facing of -170 the adjusted facing is 190,
            // so the rotation becomes 170 - 170 - 190 = -190, only 20 away from the facing.
            rotated.setRotate(r + facing - adjusted);
            endFacing[e] = facing;
        }
    }
}

// Prepares the per-element arrays that placement reads, moving the scene through the neighbouring
// poses to collect the keys. Nothing is done while the transition is unmodified or has no frames.
// The modified mark is cleared only at the very end, so a call that fails for want of a pose is
// tried again.
int AnimTransition::rebuild(const GrowArray<AnimTrackSegment*>& segments, int32_t index)
{
    if (!modified || frameCount() < 1)
        return 0;
    AnimPose* previous = poseAt(segments, index - 1);
    AnimPose* next = poseAt(segments, index + 1);
    if (index <= 0 || index >= segments.count - 1 || !previous || !next)
        return -1;
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    const int32_t n = caches.count;
    // Every step below looks up each element's groups in these lists, which
    // the rebuild does not change: each list's maps are made once.
    LookupScope lookups;
    if (doAutoSmooth)
        fitMotionPaths(segments, index);
    else
        motionPaths.setCount(n);
    elementPaths.setCount(n);
    launchSequence.setCount(0);
    elementStart.setCount(n);
    elementEnd.setCount(n);
    startTransforms.setCount(n);
    endTransforms.setCount(n);
    animatedFlags.setCount(n);
    launchSlots.setCount(n);
    sweepTransforms.setCount(n);
    aimTransforms.setCount(n);
    actionState.setCount(n);
    startFacing.setCount(n);
    endFacing.setCount(n);
    actionPrimed.setCount(n);
    buildEaseCurve();

    // The launch order is built with the scene in the previous pose. Building it reparents the
    // elements, so the pose is applied again before the start keys are read.
    previous->applyAtTime(frameStart(), false);
    buildLaunchOrder();
    previous->applyAtTime(frameStart() + frameCount() - 1.0, false);
    gatherKeys(previous->groups(), true);
    next->applyAtTime(next->frameStart(), false);
    gatherKeys(next->groups(), false);
    attachElementsToGroups(caches, groups());

    // The group look-ups of every element, from the maps the rebuild shares.
    std::unique_ptr<Lookup> made;
    const Lookup& lookup = lookupOf(groups(), &caches, made);
    auto heldByHardGroup = [&](const AnimElementCache& cache) {
        return isHard(lookup.groupContaining(cache.object()));
    };
    for (int32_t i = 0; i < n; ++i) {
        const AnimElementCache& cache = *caches[i];
        const AnimGroup* own = lookup.groupByNode(cache.groupNode());
        const bool inGroup = lookup.groupContaining(cache.object());
        // Only group nodes with members and objects outside any group follow the arranged path and
        // take the action. A member of a soft group gets 0 and goes straight, relative to its
        // group.
        animatedFlags[i] = cache.isAnimated && ((own && own->members().count > 0) || !inGroup) ? 1 : 0;
    }
    int32_t nextEntry = 0;
    for (int32_t p = 0; p < n; ++p) {
        int32_t e = p;
        // Launchable caches draw from the launch order while the others keep their own position.
        // With cache 1 not launchable and the order 2, 0, the sequence becomes 2, 1, 0.
        if (launchOrder.count > 0 && isLaunchable(*caches[p]) && nextEntry < launchOrder.count)
            e = launchOrder[nextEntry++];
        launchSequence.append(e >= 0 && e < n ? e : p);
    }
    launchedCount = 0;
    for (int32_t i = 0; i < n; ++i)
        launchSlots[i] = -1;
    // Slots count only elements that follow the path themselves, in starting order. The rest keep
    // -1 until the next loop.
    for (int32_t e : launchSequence)
        if (caches[e]->isAnimated && animatedFlags[e] && launchSlots[e] < 0)
            launchSlots[e] = launchedCount++;
    for (int32_t e = 0; e < n; ++e) {
        const AnimElementCache& cache = *caches[e];
        if (!cache.isAnimated || launchSlots[e] >= 0 || !cache.object())
            continue;
        // A grouped object takes the slot of its group's own cache, so the slots of the groups
        // must already be given out.
        if (AnimGroup* group = lookup.groupContaining(cache.object())) {
            int32_t g = -1;
            lookup.cacheByGroupNode(group->groupNode(), &g);
            if (g >= 0)
                launchSlots[e] = launchSlots[g];
        }
    }

    int32_t clumpCountdown = -1;
    double clumpLead = 0.0;
    const int32_t type = action.actionType;
    const bool facing = type == AnimPathAction::Follow2D || type == AnimPathAction::Follow3D ||
                        type == AnimPathAction::Follow3DTwirl || type == AnimPathAction::FaceCamera;
    // The walk follows the launch sequence, because the clump values are handed by reference from
    // one computeWindow call to the next.
    for (int32_t p = 0; p < launchSequence.count; ++p) {
        const int32_t e = launchSequence[p];
        AnimElementCache& cache = *caches[e];
        TransformValue& start = startTransforms[e];
        TransformValue& end = endTransforms[e];
        start = cache.startTransform;
        // Restates the end translation about the start's origin, so that both ends can be
        // interpolated. With origins 2 and 5, a translation of 10 becomes 13. placeElement takes
        // the same 3 off again as the pivot moves to the end origin.
        end.setTranslate(end.translate() + end.origin() - start.origin());
        if (doAutoSmooth && e < motionPaths.count) {
            start = motionPaths[e].startTransform;
            end = motionPaths[e].endTransform;
        }
        if (isHard(lookup.groupByNode(cache.groupNode())))
            end.setOrigin(start.origin());
        // Turns take the short way round: from 170 to -170 the end becomes 190, a turn of 20
        // instead of 340.
        if (sequence.minimizeRotations) {
            Vec3 a = wrapAngles(start.rotate()), b = wrapAngles(end.rotate());
            start.setRotate(a);
            end.setRotate(Vec3(towards(b.x, a.x, true), towards(b.y, a.y, true), towards(b.z, a.z, true)));
        }
        // Both frames depend on the final start and end, so they come after the smoothing, origin
        // and rotation steps. The sweep maps path points to offsets, and the aim is what
        // faceRotation receives.
        sweepTransforms[e] = start.aimAt(end, false, true);
        aimTransforms[e] = start.aimAt(end, false, false);
        cache.clearRecorded();
        // Elements that stand still or ride on a hard group's node need no path of their own.
        // Their window is set to the whole span further down.
        if (!cache.isAnimated || heldByHardGroup(cache))
            continue;
        elementPaths[e].copyFrom(path);
        elementPaths[e].prepare(launchSlots[e], launchedCount);
        computeWindow(e, p, clumpCountdown, clumpLead);
        // Clearing the action's state makes the next placement run the priming pass again.
        actionState[e] = startFacing[e] = endFacing[e] = Vec3(0.0, 0.0, 0.0);
        actionPrimed[e] = 0;
        followAmount = 1.0;
        if (facing)
            computeFacing(e, cache);
    }
    // Stored so that playing needs no group search at each frame. It must be filled before the
    // loop below, which asks heldAsRebuilt.
    cacheGroup_.setCount(n);
    for (int32_t i = 0; i < n; ++i) {
        cacheGroup_[i] = -1;
        if (NamedObject* object = caches[i]->object())
            lookup.groupContaining(object, &cacheGroup_[i]);
    }
    // Elements that take no part keep the whole span.
    for (int32_t e = 0; e < n; ++e)
        if (!caches[e]->isAnimated || heldAsRebuilt(e)) {
            elementStart[e] = 0.0;
            elementEnd[e] = 1.0;
            actionPrimed[e] = 0;
        }
    modified = 0;
    return 0;
}

TransformValue AnimTransition::pathPoint(const AnimPath& elementPath, const ElementMotionPath& motionPath, double u,
                                         Vec3& tangent, Vec3& normal, bool follow, double followAmountValue,
                                         bool animated, int32_t slot, int32_t launched, bool reversed) const
{
    Vec3 point;
    if (doAutoSmooth) {
        point = motionPath.sample(u, &tangent, &normal);
    } else {
        if (animated) {
            point = elementPath.evaluate(static_cast<float>(u), slot, launched, &tangent, &normal, follow,
                                         followAmountValue, reversed, 1.0);
        } else {
            // An element without an arranged path goes straight along x by its progress. At u =
            // 0.25 the turn below makes this (0, 0, 0.25).
            point = Vec3(u, 0.0, 0.0);
            tangent = Vec3(0.0, 1.0, 0.0);
            normal = Vec3(0.0, 0.0, 1.0);
        }
        // The way runs along x in the path's frame and along +z in the unit
        // frame, where the sweep's aim points at the end.
        auto turn = [](const Vec3& v) { return Vec3(-v.z, v.y, v.x); };
        point = turn(point);
        tangent = turn(tangent);
        normal = turn(normal);
    }
    TransformValue result("trs", "xyz");
    result.setTranslate(point);
    return result;
}

// An action that is not yet primed is first run at a fixed moment, whatever time was asked for, so
// its stored state does not depend on the frame where playing starts. Up to major version 3 only
// the action value is set and the eased progress stays at 0.
AnimTransition::Progress AnimTransition::passProgress(double t, int32_t i) const
{
    if (actionPrimed[i])
        return elementProgress(t, i);
    Progress pr;
    if (versionMajor() > 3) {
        pr = elementProgress(t, i, true, 0.75);
        pr.eased = 0.75;
    } else {
        pr.action = 0.75;
    }
    return pr;
}

TransformValue AnimTransition::runAction(const TransformValue& w, int32_t i, const Progress& pr, const Vec3& tangent,
                                         const Vec3& normal, bool centre)
{
    // The held, follow, landing and landed arguments point into this transition's arrays, so the
    // action works on the element's lasting state and those arrays must not be resized during the
    // call.
    AnimActionArgs args;
    args.scene = scene();
    args.travel = pr.eased;
    args.time = pr.action;
    args.element = i;
    args.centre = centre;
    args.start = &startTransforms[i];
    args.end = &endTransforms[i];
    args.frame = &sweepTransforms[i];
    args.d1 = tangent;
    args.d2 = normal;
    args.held = &actionState[i];
    args.follow = &startFacing[i];
    args.landing = &endFacing[i];
    args.landed = &actionPrimed[i];
    return versionMajor() > 3 ? action.evaluate(w, args) : action.evaluateLegacy(w, args);
}

// Expects the parents set by attachAsRebuilt and the arrays of a finished rebuild. Besides
// returning the transform, it can change the element's fade, its action state and, on a smoothed
// path, the camera itself.
TransformValue AnimTransition::placeElement(double t, AnimElementCache& cache, int32_t i, bool hold, bool fade)
{
    TransformValue result("trs", "xyz");
    const bool hard = heldAsRebuilt(i);
    const TransformValue& start = startTransforms[i];
    const TransformValue& end = endTransforms[i];
    // An unprimed element gets two passes, one to prime the action and one for the time asked for.
    // The count is fixed beforehand, because the first pass may set the primed mark.
    const int32_t passes = actionPrimed[i] ? 1 : 2;
    for (int32_t pass = 0; pass < passes; ++pass) {
        const Progress pr = passProgress(t, i);
        if (fade)
            anim::setElementFade(cache, visFade.fadeFactor(pr.fade));
        if (hold || !cache.isAnimated || hard) {
            result = start;
            continue;
        }
        const double u = pr.eased;
        TransformValue w;
        // Close to the end the stored end transform is taken as it is, so rounding along the path
        // or in the action cannot leave the element slightly off its pose.
        if (u >= 0.999999) {
            w = end;
        } else {
            w = start.interpolate(end, u);
            const Vec3 a = start.translate(), b = end.translate();
            // The side of the arch follows the direction of travel, judged by z, then x, then y.
            // Going from x = 0 to x = 5 at equal z gives true and the way back gives false. Equal
            // points give false.
            bool reversed = a.z != b.z ? a.z < b.z : a.x != b.x ? a.x < b.x : a.y < b.y;
            if (cache.reverseArch)
                reversed = !reversed;
            Vec3 tangent, normal;
            TransformValue p =
                pathPoint(elementPaths[i], motionPaths[i], u, tangent, normal,
                          action.actionType == AnimPathAction::Follow2D, followAmount, animatedFlags[i] != 0,
                          launchSlots[i], launchedCount, reversed);
            CameraBase* camera = dynamic_cast<CameraBase*>(cache.camera());
            if (!doAutoSmooth) {
                w.setTranslate(a + sweepTransforms[i].matrix().transformPoint(p.translate()));
            } else if (camera) {
                CameraSnapshot placement;
                Vec3 v[6];
                for (int32_t c = 0; c < 6; ++c)
                    v[c] = i + c < motionPaths.count ? motionPaths[i + c].sample(u) : Vec3(0.0, 0.0, 0.0);
                placement.eye = v[0];
                placement.target = v[1];
                placement.distance = v[2].x;
                placement.tumbleLeftRight = v[3].x;
                placement.tumbleUpDown = v[4].x;
                placement.roll = v[5].x;
                // The snapshot is applied to the camera first and the transform read back from it,
                // so the six channels become one transform by the camera's own rules.
                camera->applySnapshot(placement, false);
                w = camera->localTransform();
            } else {
                w = motionPaths[i].startTransform.interpolate(motionPaths[i].endTransform, u);
                w.setTranslate(p.translate());
            }
            if (animatedFlags[i]) {
                w = runAction(w, i, pr, tangent, normal, false);
            } else {
                // No action runs for such an element, so the mark is set here. Otherwise the
                // second pass would repeat the priming moment instead of using the time asked for.
                actionPrimed[i] = 1;
            }
        }
        // The pivot slides from the start origin to the end origin, and the translation gives way
        // by the same amount. With origins 2 and 4 at halfway the pivot is 3, and a translation of
        // 10 becomes 9, so their sum stays 12.
        const double a = pr.action;
        const Vec3 pivot = start.origin() * (1.0 - a) + end.origin() * a;
        w.setTranslate(w.translate() - (pivot - start.origin()));
        w.setOrigin(pivot);
        result = w;
    }
    return result;
}

TransformValue AnimTransition::elementTransformAt(double t, AnimElementCache& cache, int32_t i, bool hold, bool fade)
{
    // Before a rebuild, or for an index outside it, there is nothing to place and a fresh
    // transform is returned.
    if (elementStart.count == 0 || i < 0 || i >= elementStart.count)
        return TransformValue("trs", "xyz");
    attachAsRebuilt();
    return placeElement(t, cache, i, hold, fade);
}

// Places the elements in launch order and then, for some actions, goes over them again about a
// common centre. Without frames or before a rebuild the scene is left alone. Parents are set once
// here, which is why placeElement is called directly instead of elementTransformAt.
int AnimTransition::applyAtTime(double time, bool useStart)
{
    if (frameCount() < 1 || launchSequence.count == 0)
        return 0;
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    attachAsRebuilt();
    // A position is skipped when the node it writes is neither selected nor enabled.
    auto writable = [&](int32_t i, TransformNode*& node) {
        // The caches may have changed in number since the rebuild, so the index is checked against
        // both the caches and the rebuilt arrays.
        if (i < 0 || i >= caches.count || i >= elementStart.count || i >= motionPaths.count)
            return false;
        AnimElementCache& cache = *caches[i];
        node = cache.element();
        if (!node)
            return false;
        if (cache.camera())
            return true;
        return node->isSelected() || node->isEnabled();
    };
    const int32_t n = launchSequence.count < caches.count ? launchSequence.count : caches.count;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t i = launchSequence[p];
        TransformNode* node = nullptr;
        if (!writable(i, node))
            continue;
        node->localTransform() = placeElement(time, *caches[i], i, useStart, true);
    }
    const int32_t type = action.actionType;
    if (!action.useCommonCenter || !(type == AnimPathAction::Pitch || type == AnimPathAction::Spin ||
                                     type == AnimPathAction::Twirl || type == AnimPathAction::FreeTumble))
        return 0;
    GrowArray<NamedObject*> elements;
    for (AnimElementCache* cache : caches)
        if (TransformNode* node = cache->element())
            elements.append(node);
    // The centre is taken from the elements as they now stand, so it can only be worked out after
    // the first loop has placed them.
    action.commonCenter = elementsCentre(elements);
    for (int32_t p = 0; p < n; ++p) {
        const int32_t i = launchSequence[p];
        TransformNode* node = nullptr;
        if (!writable(i, node) || useStart || !caches[i]->isAnimated || heldAsRebuilt(i))
            continue;
        const int32_t passes = actionPrimed[i] ? 1 : 2;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const Progress pr = passProgress(time, i);
            if (!animatedFlags[i])
                continue;
            // The transform is read again in each pass, so a second pass builds on what the first
            // one wrote. No path frame is needed here, and zero vectors are passed for it.
            const TransformValue current = node->localTransform();
            node->localTransform() = runAction(current, i, pr, Vec3(0.0, 0.0, 0.0), Vec3(0.0, 0.0, 0.0), true);
        }
    }
    return 0;
}
