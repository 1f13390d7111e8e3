/*
 * Reads, writes, copies and queries what a track segment holds for one element: name references to
 * a group node, an object and a camera, the start and tweak transforms, camera placements,
 * recorded transforms and flags. The constructor registers keyword handlers, which get the cache
 * back from the KeywordObject they are given and store what they read into it. writeKeywords emits
 * those same keywords except the closing "end", so both sides have to change together; the
 * recorded transforms are not written. Whether an element is animated is settled by walking back
 * through earlier segments for as long as their caches say they inherit.
 */
#include "animation/anim_element_cache.h"

#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "animation/anim_track_segment.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cstring>
#include <unordered_set>

namespace {

ExtrusionDepthQuery gExtrusionDepthQuery = nullptr;

// The depth of the object's extrusion style, when it is an extruded object
// that has one.
bool extrusionDepth(NamedObject* object, double* depth)
{
    // The tests run in this order so that className() is not called on null and the query sees
    // only objects whose class name is "ObjectX".
    return object && gExtrusionDepthQuery && std::strcmp(object->className(), "ObjectX") == 0 &&
           gExtrusionDepthQuery(object, depth);
}

AnimElementCache& cache(KeywordObject* object)
{
    return anim::on<AnimElementCache>(object);
}

int groupKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    // A name the scene has no group for leaves the reference as it was and still returns 0; -1 is
    // kept for a line whose word could not be read.
    if (NamedObject* node = cache(object).scene()->findGroup(name))
        cache(object).setGroupNode(node);
    return 0;
}

int cameraKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    SceneX* scene = cache(object).scene();
    NamedObject* camera = scene->findCamera(name);
    // With referenceFlag set, an unknown name falls back to the scene's camera 0; without it the
    // cache keeps the camera reference it had.
    if (!camera && stream.referenceFlag)
        camera = scene->camera(0);
    if (camera)
        cache(object).setCamera(camera);
    return 0;
}

// Three numbers into one part of a transform, stored only when all three were read.
template <TransformValue AnimElementCache::*transform, void (TransformValue::*set)(const Vec3&)>
int transformPartKeyword(SceneStream& stream, KeywordObject* object)
{
    // A failed read returns 0 as well, so the part keeps its earlier value and the caller is not
    // told.
    Vec3 v;
    if (stream.readVec3(&v) == 0)
        ((cache(object).*transform).*set)(v);
    return 0;
}

// Eye, target, then distance and the three angles; stored only when all ten were read.
template <CameraSnapshot AnimElementCache::*snapshot>
int placementKeyword(SceneStream& stream, KeywordObject* object)
{
    // All numbers go into locals first, so a line that breaks off after the eighth cannot leave a
    // snapshot half old and half new.
    Vec3 eye, target;
    double rest[4];
    if (stream.readVec3(&eye) != 0 || stream.readVec3(&target) != 0)
        return 0;
    for (double& v : rest)
        if (stream.readDouble(&v) != 0)
            return 0;
    // rest must be unpacked in the order writePlacement prints it: distance, left-right, up-down,
    // roll.
    CameraSnapshot& s = cache(object).*snapshot;
    s.eye = eye;
    s.target = target;
    s.distance = rest[0];
    s.tumbleLeftRight = rest[1];
    s.tumbleUpDown = rest[2];
    s.roll = rest[3];
    return 0;
}

int writePlacement(SceneStream& stream, const char* keyword, const CameraSnapshot& s)
{
    return writeFormattedLine(stream, "%s  %lf %lf %lf  %lf %lf %lf  %f %f %f %f\n", keyword, s.eye.x, s.eye.y, s.eye.z,
                              s.target.x, s.target.y, s.target.z, s.distance, s.tumbleLeftRight, s.tumbleUpDown,
                              s.roll);
}

int writeTransform(SceneStream& stream, const char* prefix, const TransformValue& t)
{
    // The part is joined to the prefix, so "start" and "Translate" become startTranslate. The
    // results must match the names given in registerKeywords, or the written lines would find no
    // handler.
    const struct {
        const char* part;
        Vec3 v;
    } parts[] = {
        {"Translate", t.translate()},
        {"Rotate", t.rotate()},
        {"Scale", t.scale()},
        {"Origin", t.origin()},
    };
    // Results are gathered with OR, so one failed line does not keep the later ones from being
    // tried.
    int bad = 0;
    for (const auto& p : parts)
        bad |= writeFormattedLine(stream, "%s%s %lf %lf %lf\n", prefix, p.part, p.v.x, p.v.y, p.v.z);
    return bad;
}

}  // namespace

// Returning the old query lets a caller put it back afterwards. Passing null is allowed and makes
// extrusionDepth answer false again.
ExtrusionDepthQuery setExtrusionDepthQuery(ExtrusionDepthQuery query)
{
    ExtrusionDepthQuery previous = gExtrusionDepthQuery;
    gExtrusionDepthQuery = query;
    return previous;
}

int cacheObjectKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    AnimElementCache& c = cache(object);
    // The scene's own object wins. Only when there is none and referenceFlag is set is a
    // placeholder asked for, so that the reference has something to bind to.
    NamedObject* found = c.scene_->findObject(name);
    if (!found && stream.referenceFlag)
        found = anim::placeholderObject(c.scene_, name);
    if (found)
        c.setObject(found);
    return 0;
}

// Files before version 4 kept an extruded object's half depth in its own
// placement; it moves into the start transform.
int cacheStartOriginKeyword(SceneStream& stream, KeywordObject* object)
{
    Vec3 origin;
    if (stream.readVec3(&origin) != 0)
        return 0;
    AnimElementCache& c = cache(object);
    // The object line has to come before this one, because the depth is asked of the object
    // already bound. startTranslate has to come before it too: read later, it would overwrite the
    // shift made below. writeKeywords keeps that order.
    NamedObject* element = c.object();
    double depth = 0.0;
    TransformNode* node = asTransformNode(element);
    if (c.versionMajor_ <= 3 && node && extrusionDepth(element, &depth)) {
        // A depth of 5 gives h = 2.5: a start translate z of 4 becomes 1.5 and an origin z of 1
        // becomes 3.5. What one loses the other gains, so their sum stays 5.
        double h = anim::truncateToInt32(depth) * 0.5;
        node->localTransform().setOrigin(Vec3::zero());
        node->localTransform().setTranslate(Vec3::zero());
        Vec3 translate = c.startTransform.translate();
        translate.z -= h;
        c.startTransform.setTranslate(translate);
        origin.z += h;
    }
    c.startTransform.setOrigin(origin);
    return 0;
}

// The version is kept because startOrigin is read differently for major versions up to 3.
AnimElementCache::AnimElementCache(SceneX* scene, int32_t versionMajor, int32_t versionMinor)
    : scene_(scene), versionMajor_(versionMajor), versionMinor_(versionMinor)
{
    registerKeywords();
}

AnimElementCache::~AnimElementCache() = default;

Registry* AnimElementCache::keywordRegistry()
{
    // One registry serves all caches; it is made on the first call.
    static Registry registry(4093);
    return &registry;
}

// Besides registering, this resets the flags and the recorded list. The transforms and the camera
// placements get their defaults from their own initializers.
void AnimElementCache::registerKeywords()
{
    isInherited = 1;
    isAnimated = 1;
    clearRecorded();
    tweakCameraCacheUsed = 0;
    reverseArch = 0;
    using C = AnimElementCache;
    using T = TransformValue;
    registerKeyword("isAnimated", anim::notFalseKeyword<C, &C::isAnimated>);
    registerKeyword("isInherited", anim::notFalseKeyword<C, &C::isInherited>);
    registerKeyword("group", groupKeyword);
    registerKeyword("object", cacheObjectKeyword);
    registerKeyword("camera", cameraKeyword);
    registerKeyword("startTranslate", transformPartKeyword<&C::startTransform, &T::setTranslate>);
    registerKeyword("startRotate", transformPartKeyword<&C::startTransform, &T::setRotate>);
    registerKeyword("startScale", transformPartKeyword<&C::startTransform, &T::setScale>);
    // startOrigin has its own handler for the old extrusion files; tweakOrigin needs no such
    // conversion and uses the plain one.
    registerKeyword("startOrigin", cacheStartOriginKeyword);
    registerKeyword("tweakTranslate", transformPartKeyword<&C::tweakTransform, &T::setTranslate>);
    registerKeyword("tweakRotate", transformPartKeyword<&C::tweakTransform, &T::setRotate>);
    registerKeyword("tweakScale", transformPartKeyword<&C::tweakTransform, &T::setScale>);
    registerKeyword("tweakOrigin", transformPartKeyword<&C::tweakTransform, &T::setOrigin>);
    registerKeyword("cameraCache", placementKeyword<&C::cameraCache>);
    registerKeyword("tweakCameraCacheUsed", anim::flagKeyword<C, &C::tweakCameraCacheUsed>);
    registerKeyword("tweakCameraCache", placementKeyword<&C::tweakCameraCache>);
    registerKeyword("reverseArch", anim::flagKeyword<C, &C::reverseArch>);
    registerKeyword("end", endKeywordHandler);
}

// The three setters do not clear one another, so a cache can hold several references at once. The
// readers then choose: element() takes the object first, then the camera, then the group node,
// while isAnimatedAt() takes the group node first, then the camera, then the object.
void AnimElementCache::setGroupNode(NamedObject* node) { anim::bindReference(group_, node); }
void AnimElementCache::setObject(NamedObject* object) { anim::bindReference(object_, object); }
void AnimElementCache::setCamera(NamedObject* camera) { anim::bindReference(camera_, camera); }
NamedObject* AnimElementCache::groupNode() const { return anim::referenced(group_); }
NamedObject* AnimElementCache::object() const { return anim::referenced(object_); }
NamedObject* AnimElementCache::camera() const { return anim::referenced(camera_); }

TransformNode* AnimElementCache::element() const
{
    // The first bound reference decides. If asTransformNode gives null for it, the next reference
    // is not tried.
    if (NamedObject* o = object())
        return asTransformNode(o);
    if (NamedObject* c = camera())
        return asTransformNode(c);
    return asTransformNode(groupNode());
}

TransformValue AnimElementCache::elementTransform() const
{
    TransformNode* node = element();
    return node ? node->localTransform() : TransformValue("trs", "xyz");
}

void AnimElementCache::appendRecorded(const TransformValue& t)
{
    recorded_.append(t);
}

void AnimElementCache::clearRecorded()
{
    recorded_ = GrowArray<TransformValue>();
}

const TransformValue* AnimElementCache::recorded(int32_t index) const
{
    // With 3 entries, index 2 and index 7 both give entry 2. The pointer leads into recorded_, so
    // it must not be kept across clearRecorded().
    if (index < 0 || recorded_.count == 0)
        return nullptr;
    return &recorded_[index < recorded_.count ? index : recorded_.count - 1];
}

TransformValue& AnimElementCache::applyTweak(TransformValue& t) const
{
    // The tweak's origin takes no part here or in removeTweak, which keeps the two symmetrical.
    // With a scale of 2 and a tweak of 3 this gives 6.
    Vec3 s = t.scale(), k = tweakTransform.scale();
    t.setTranslate(t.translate() + tweakTransform.translate());
    t.setRotate(t.rotate() + tweakTransform.rotate());
    t.setScale(Vec3(s.x * k.x, s.y * k.y, s.z * k.z));
    return t;
}

TransformValue& AnimElementCache::removeTweak(TransformValue& t) const
{
    Vec3 s = t.scale(), k = tweakTransform.scale();
    t.setTranslate(t.translate() - tweakTransform.translate());
    t.setRotate(t.rotate() - tweakTransform.rotate());
    // Dividing undoes applyTweak: 6 with a tweak of 3 gives 2 again. A tweak of 0 cannot be
    // undone, since applying it has already made the component 0; the test only avoids dividing by
    // zero.
    t.setScale(Vec3(k.x != 0.0 ? s.x / k.x : s.x, k.y != 0.0 ? s.y / k.y : s.y, k.z != 0.0 ? s.z / k.z : s.z));
    return t;
}

// Leaves out the references, the recorded transforms, the scene and the version. copyFrom and
// copySharing each treat the first two in their own way, and the last two stay those of this
// cache.
void AnimElementCache::copyValues(const AnimElementCache& source)
{
    isInherited = source.isInherited;
    isAnimated = source.isAnimated;
    cameraCache.copyPlacement(source.cameraCache);
    tweakCameraCache.copyPlacement(source.tweakCameraCache);
    tweakCameraCacheUsed = source.tweakCameraCacheUsed;
    reverseArch = source.reverseArch;
    startTransform = source.startTransform;
    tweakTransform = source.tweakTransform;
}

namespace {

// The source's reference by the text of its name in scene; an unbound
// "unnamed" stays unbound.
void reintern(NameHandle& h, const NameHandle& source, SceneX* scene)
{
    // Looking up the text "unnamed" in the scene could bind to an object that really has that
    // name, so a handle of the default registry is replaced by a fresh one instead.
    if (source.registry == &defaultNameRegistry())
        h.assign(NameHandle());
    else
        anim::bindByText(h, scene, source.name());
}

}  // namespace

void AnimElementCache::copyFrom(const AnimElementCache& source)
{
    // Copying a cache onto itself would append to the very list the loop below is walking.
    if (this == &source)
        return;
    reintern(group_, source.group_, scene_);
    reintern(object_, source.object_, scene_);
    reintern(camera_, source.camera_, scene_);
    copyValues(source);
    // These go behind whatever this cache has recorded already, whereas copySharing starts from an
    // empty list.
    for (const TransformValue& t : source.recorded_)
        recorded_.append(t);
}

void AnimElementCache::copySharing(const AnimElementCache& source)
{
    // Needed because clearRecorded() below would empty the source's list before it was copied.
    if (this == &source)
        return;
    // The handles are taken over without a look-up in scene_, so this suits caches of one scene;
    // across scenes copyFrom finds the names anew.
    group_.assign(source.group_);
    object_.assign(source.object_);
    camera_.assign(source.camera_);
    copyValues(source);
    clearRecorded();
    for (const TransformValue& t : source.recorded_)
        recorded_.append(t);
}

void AnimElementCache::setInheritedRecursive(const AnimTrackSegment& segment, uint8_t flag)
{
    // A cache that names a group and one of its members as well would lead
    // back to itself: each cache is visited once.
    isInherited = flag;
    if (!groupNode())
        return;  // no members to pass it on to
    // One Lookup serves the whole walk, and a work list replaces recursion, so deeply nested
    // groups do not deepen the call stack.
    const AnimTrackSegment::Lookup lookup(segment.groups(), &segment.elementCaches());
    GrowArray<AnimElementCache*> pending;
    std::unordered_set<const AnimElementCache*> seen{this};
    pending.append(this);
    while (pending.count > 0) {
        // Taking the last entry makes the walk depth first. The order does not affect the result,
        // since every cache reached gets the same flag.
        AnimElementCache* c = pending[--pending.count];
        c->isInherited = flag;
        AnimGroup* group = lookup.groupByNode(c->groupNode());
        // A node without a group in this segment has no members to follow, but its cache has its
        // flag by now.
        if (!group)
            continue;
        for (const NameHandle& m : group->members()) {
            AnimElementCache* mc = lookup.cacheByObject(anim::referenced(m));
            // Caches are marked as seen when queued, not when taken out, so one that belongs to
            // two groups is queued once.
            if (mc && seen.insert(mc).second)
                pending.append(mc);
        }
    }
}

void AnimElementCache::prefetchReferences() const
{
    // Relies on the flags being declared right after the three handles. If those fields are moved,
    // these two addresses have to be chosen again.
    __builtin_prefetch(&group_);
    __builtin_prefetch(&isAnimated);
}

bool AnimElementCache::isAnimatedAt(const GrowArray<AnimTrackSegment*>& segments, int32_t index,
                                    AnimTrackSegment::TrackLookups* lookups) const
{
    NamedObject* node = groupNode();
    NamedObject* cam = camera();
    NamedObject* obj = object();
    // Without a segment or an element to ask about, the answer is true, the same as for a missing
    // cache below.
    if (index < 0 || (!node && !cam && !obj))
        return true;
    // An index past the end starts at the last segment: index 5 of 3 segments starts at 2. If the
    // cache there inherits and the one in segment 1 does not, segment 1's isAnimated is the
    // answer. With no segments last is -1 and neither loop runs.
    const int32_t last = index < segments.count ? index : segments.count - 1;
    if (lookups) {
        using Flags = AnimTrackSegment::TrackLookups;
        int32_t flags = -1;
        for (int32_t k = last; k >= 0; --k) {
            flags = lookups->flagsOf(k, node, cam, obj);
            // A negative value is handled as the walk below handles a segment without a cache for
            // the element.
            if (flags < 0)
                return true;
            if (!(flags & Flags::kInherited))
                return (flags & Flags::kAnimated) != 0;
        }
        // flags is still -1 only when there were no segments. Otherwise even segment 0 inherits,
        // and with nothing before it its own animated flag counts.
        return flags < 0 || (flags & Flags::kAnimated) != 0;
    }
    const AnimElementCache* found = nullptr;
    // The same walk without look-ups, searching each segment's caches directly. The two branches
    // have to give the same answer, so a change to one belongs in the other.
    for (int32_t k = last; k >= 0; --k) {
        const GrowArray<AnimElementCache*>& caches = segments[k]->elementCaches();
        found = node  ? AnimTrackSegment::findCacheByGroupNode(caches, node)
                : cam ? AnimTrackSegment::findCacheByCamera(caches, cam)
                      : AnimTrackSegment::findCacheByObject(caches, obj);
        if (!found)
            return true;
        if (!found->isInherited)
            return found->isAnimated != 0;
    }
    return found ? found->isAnimated != 0 : true;
}

void AnimElementCache::remap(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
                             const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames)
{
    remap(anim::RemapTable(oldObjects, newObjects, oldGroups, newGroupNodeNames));
}

void AnimElementCache::remap(const anim::RemapTable& table)
{
    // At most one reference moves. With an object bound the group reference stays as it is, even
    // when the table has no new object for it.
    if (object()) {
        if (const NamedObject* newObject = table.newObject(object_))
            anim::bindToName(object_, scene_, newObject);
    } else if (groupNode()) {
        if (const char* newName = table.newGroupNodeName(group_))
            anim::bindByText(group_, scene_, newName);
    }
}

int AnimElementCache::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    bad |= writeFormattedLine(stream, "isInherited \"%s\"\n", isInherited ? "true" : "false");
    bad |= writeFormattedLine(stream, "isAnimated \"%s\"\n", isAnimated ? "true" : "false");
    // An unbound reference writes no line, so reading the block into a new cache leaves it
    // unbound.
    if (NamedObject* node = groupNode())
        bad |= writeQuotedNameLine(stream, "group", node->name());
    if (NamedObject* o = object())
        bad |= anim::writeReferenceLine(stream, scene_, "object", o->name(), false);
    if (NamedObject* c = camera())
        bad |= anim::writeReferenceLine(stream, scene_, "camera", c->name(), true);
    // startTransform follows the object line because cacheStartOriginKeyword needs the object when
    // it reads startOrigin.
    bad |= writeTransform(stream, "start", startTransform);
    bad |= writeTransform(stream, "tweak", tweakTransform);
    bad |= writePlacement(stream, "cameraCache", cameraCache);
    bad |= writeFormattedLine(stream, "tweakCameraCacheUsed %d\n", tweakCameraCacheUsed ? 1 : 0);
    bad |= writePlacement(stream, "tweakCameraCache", tweakCameraCache);
    bad |= writeFormattedLine(stream, "reverseArch %d\n", reverseArch ? 1 : 0);
    return bad ? -1 : 0;
}
