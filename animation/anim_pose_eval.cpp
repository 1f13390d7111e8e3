// The pose at a frame: progress, per-element transforms with the action and
// the tweak, the rebuild of the arrangement, and the frame hook's tweaks.

#include <cmath>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "animation/anim_timing.h"
#include "foundation/system_utils.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace {

bool isTitleAction(int32_t type)
{
    return type >= AnimPathAction::PoseTitleRollUp && type <= AnimPathAction::PoseTitleCrawlLeft;
}

}  // namespace

double AnimPose::progressAt(double time) const
{
    // The divisor is the frame count minus one, so the last frame reaches 1: with 5 frames from
    // frame 10, time 12 gives 2 / 4 = 0.5 and time 14 gives 1.
    int32_t n = frameCount();
    if (n < 1)
        return 0.0;
    // One frame: 0 before it, 1 from it on (and for a time that is no number).
    double t = n == 1 ? (time < frameStart() ? 0.0 : 1.0) : (time - frameStart()) / (n - 1);
    if (!(t < 1.0))
        return 1.0;
    return t < 0.0 ? 0.0 : t;
}

TransformValue AnimPose::centreRotation(const Vec3& centre) const
{
    // Moves centre to the origin, turns, then moves back, so the centre itself stays put.
    Matrix4 m = Matrix4::multiply(Matrix4::translation(-centre.x, -centre.y, -centre.z),
                                  Matrix4::rotationFromEuler(settings.globalCenterRotation, "xyz"));
    TransformValue turn("trs", "xyz");
    turn.setMatrix(Matrix4::multiply(m, Matrix4::translation(centre)));
    return turn;
}

// Tells whether the pose's action applies to this element directly: a group's own cache qualifies,
// an object only while no group of the pose contains it.
bool AnimPose::isFreeElement(const AnimElementCache& cache, const Lookup* lookup) const
{
    if (cache.groupNode())
        return true;
    NamedObject* object = cache.object();
    return object && !(lookup ? lookup->groupContaining(object) : findGroupContaining(groups(), object));
}

TransformValue AnimPose::elementTransform(double time, AnimElementCache& cache, int32_t index, bool useStart,
                                          bool fade, const Lookup* lookup)
{
    const TransformValue* recorded = cache.recorded(0);
    if (!recorded)
        useStart = true;
    // A camera bypasses progress, fade, action and the element tweak. Its cached placement, or the
    // one frameHook saved, is applied to the camera itself, so asking for the transform also moves
    // the camera.
    if (CameraBase* camera = dynamic_cast<CameraBase*>(cache.camera())) {
        CameraSnapshot snapshot;
        snapshot.copyPlacement(cache.tweakCameraCacheUsed ? cache.tweakCameraCache : cache.cameraCache);
        camera->applySnapshot(snapshot, false);
        return camera->localTransform();
    }
    double t = progressAt(time);
    // The fade is set before the start transform is returned, so it takes effect in both cases.
    if (fade)
        anim::setElementFade(cache, vis.fadeFactor(anim::windowProgress(t, vis.startTime, vis.endTime)));
    if (useStart)
        return cache.startTransform;
    TransformValue l = *recorded;
    int32_t mode = 0;
    if (isFreeElement(cache, lookup)) {
        double s = anim::windowProgress(t, action.startTime, action.endTime);
        // Title actions get seconds instead of a 0 to 1 fraction: s of 0.5 in a 60 frame pose at
        // 30 frames per second becomes 1.0.
        if (isTitleAction(action.actionType))
            s = s * frameCount() / anim::framesPerSecond(scene());
        AnimActionArgs args;
        args.scene = scene();
        args.travel = s;
        args.time = s;
        args.element = index;
        args.start = recorded;
        TransformValue m;
        if (versionMajor() <= 3) {
            m = action.evaluateLegacy(l, args);
        } else {
            args.mode = &mode;
            m = action.evaluate(l, args);
        }
        anim::combineAction(l, m, mode);
    }
    // The user's tweak goes on last; frameHook counts on that when it takes it off again.
    cache.applyTweak(l);
    return l;
}

int AnimPose::applyAtTime(double time, bool useStart)
{
    if (isEmpty())
        return 0;
    attachElementsToGroups(elementCaches(), groups());
    std::unique_ptr<Lookup> made;
    const Lookup& lookup = lookupOf(groups(), nullptr, made);
    for (int32_t i = 0; i < elementCaches().count; ++i) {
        AnimElementCache& cache = *elementCaches()[i];
        if (TransformNode* node = cache.element())
            node->localTransform() = elementTransform(time, cache, i, useStart, true, &lookup);
    }
    return 0;
}

// Leaves each chosen cache with one recording, its element's present transform, which
// elementTransform later reads as recorded(0). evaluate calls it separately for objects and group
// nodes because they are in place at different steps.
void AnimPose::recordElements(bool groupCaches)
{
    for (AnimElementCache* cache : elementCaches()) {
        bool take = groupCaches ? cache->groupNode() != nullptr : cache->object() != nullptr;
        if (!take)
            continue;
        cache->clearRecorded();
        cache->appendRecorded(cache->elementTransform());
    }
}

// Shuffles within consecutive blocks by swapping each entry with one at or before it in the same
// block. A block size of 3 splits seven entries into 3, 3 and 1; a size of 1 changes nothing, and
// a negative size never equals c, leaving one block.
void AnimPose::shuffle(GrowArray<int32_t>& order) const
{
    int32_t blockSize = settings.shuffleType;
    if (blockSize == 0)
        return;
    // The added 1 keeps the default seed of 0 apart from the 0 that asks for the next draw below.
    seededRandom(settings.shuffleSeed + 1);
    int32_t c = 0;
    for (int32_t i = 0; i < order.count; ++i) {
        if (blockSize > 0 && c == blockSize) {
            // The entry that reaches the block size starts the next block.
            c = 0;
        } else if (c > 0) {
            // c entries of the block precede this one, so for a draw from 0 up to but not
            // including 1, k lies in 0 to c: c of 2 and a draw of 0.5 give k = 1.
            int32_t k = static_cast<int32_t>(seededRandom(0) * (c + 1));
            if (k != 0) {
                int32_t kept = order[i];
                order[i] = order[i - k];
                order[i - k] = kept;
            }
        }
        ++c;
    }
}

// Works only on a modified pose: puts the elements at their shuffled start places and records
// them, then turns and scales the group nodes and records those.
int AnimPose::evaluate(const GrowArray<AnimTrackSegment*>& segments, int32_t index)
{
    if (!modified || isEmpty())
        return 0;
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    applyAtTime(frameStart(), false);
    if (caches.count > 0 && caches[0]->camera()) {
        for (AnimElementCache* cache : caches) {
            cache->clearRecorded();
            cache->appendRecorded(cache->elementTransform());
        }
        modified = 0;
        return 0;
    }
    GrowArray<uint8_t> active;
    GrowArray<int32_t> order;
    // Each element walks the segments before this one: every segment's
    // caches are looked up through maps made once for the whole pass.
    TrackLookups lookups(segments);
    for (int32_t i = 0; i < caches.count; ++i) {
        active.append(caches[i]->isAnimatedAt(segments, index, &lookups) ? 1 : 0);
        if (active[i] && caches[i]->object())
            order.append(i);
    }
    shuffle(order);
    attachElementsToGroups(caches, anim::noGroups());
    int32_t p = 0;
    for (int32_t d = 0; d < caches.count; ++d) {
        AnimElementCache& cache = *caches[d];
        TransformNode* node = cache.element();
        // p advances once for each active object cache, the same test that filled order, so places
        // and takers pair up. With three such caches and order 2, 0, 1, element 2 takes the place
        // of element 0.
        if (active[d] && cache.object() && p < order.count) {
            AnimElementCache& taker = *caches[order[p++]];
            TransformNode* takerNode = taker.element();
            if (!takerNode)
                continue;
            TransformValue placed = taker.startTransform;
            // The taker keeps its own origin, rotation and scale; only the translation changes. A
            // place at 0 + 10 taken by an element with origin 4 needs a translation of 6.
            if (&taker != &cache)
                placed.setTranslate(cache.startTransform.origin() + cache.startTransform.translate() -
                                    taker.startTransform.origin());
            takerNode->localTransform() = placed;
        } else if (node) {
            node->localTransform() = cache.startTransform;
        }
    }
    for (AnimElementCache* cache : caches)
        if (TransformNode* node = asTransformNode(cache->groupNode()))
            node->localTransform().reset();
    attachElementsToGroups(caches, groups());
    // Recorded before the tweaks go on, because elementTransform adds the tweak to the recording
    // itself and would otherwise count it twice.
    recordElements(false);
    for (AnimElementCache* cache : caches)
        if (TransformNode* node = cache->element())
            cache->applyTweak(node->localTransform());
    const Vec3 scaleFactor = settings.globalScale * 0.01;
    const Lookup lookup(groups());
    for (AnimElementCache* cache : caches) {
        TransformNode* node = asTransformNode(cache->groupNode());
        if (!node || !lookup.groupByNode(node))
            continue;
        TransformValue& local = node->localTransform();
        local.reset();
        Matrix4 turn = centreRotation(rotationCentre).matrix();
        Vec3 origin = local.origin();
        // Translation is kept relative to the origin, so the origin is added for the turn and
        // taken off again. A half turn about z round a centre at 10, 0, 0 takes a node at 0, 0, 0
        // to 20, 0, 0.
        local.setTranslate(turn.transformPoint(origin + local.translate()) - origin);
        local.setRotate(local.rotate() + settings.globalCenterRotation);
        Vec3 s = local.scale();
        local.setScale(Vec3(s.x * scaleFactor.x, s.y * scaleFactor.y, s.z * scaleFactor.z));
    }
    recordElements(true);
    modified = 0;
    return 0;
}

void AnimPose::frameHook(double frame, const GrowArray<NamedObject*>& elements, const TransformValue* transforms)
{
    // With no frames, last falls before the start; the second test then wins and gives the start
    // frame.
    double last = frameStart() + frameCount() - 1.0;
    if (frame > last)
        frame = last;
    if (frame < frameStart())
        frame = frameStart();
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    if (caches.count > 0 && caches[0]->camera()) {
        if (CameraBase* camera = dynamic_cast<CameraBase*>(caches[0]->camera())) {
            CameraSnapshot snapshot;
            camera->takeSnapshot(snapshot, false);
            caches[0]->tweakCameraCache.copyPlacement(snapshot);
            caches[0]->tweakCameraCacheUsed = 1;
        }
        return;
    }
    const Lookup lookup(groups(), &caches);
    for (int32_t i = 0; i < elements.count; ++i) {
        NamedObject* object = elements[i];
        TransformNode* node = asTransformNode(object);
        if (!node)
            continue;
        AnimElementCache* cache = object->kindCode() == kKindObject  ? lookup.cacheByObject(object)
                                  : object->kindCode() == kKindGroup ? lookup.cacheByGroupNode(object)
                                                                     : nullptr;
        if (!cache)
            continue;
        TransformValue s = transforms ? transforms[i] : node->localTransform();
        TransformValue e = elementTransform(frame, *cache, i, false, false, &lookup);
        // Takes off the old tweak so that the new one is the whole distance from the pose, not an
        // addition: with the pose at 10, an old tweak of 2 and the user at 15, e goes from 12 to
        // 10 and the new tweak is 5.
        cache->removeTweak(e);
        Vec3 ss = s.scale(), es = e.scale();
        // A component the pose scales to 0 keeps a tweak scale of 1.
        auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 1.0; };
        TransformValue tweak("trs", "xyz");
        tweak.setOrigin(s.origin());
        tweak.setTranslate(s.translate() - e.translate());
        tweak.setRotate(s.rotate() - e.rotate());
        tweak.setScale(Vec3(ratio(ss.x, es.x), ratio(ss.y, es.y), ratio(ss.z, es.z)));
        cache->tweakTransform = tweak;
    }
}
