/*
 * Carries what poses and transitions share: a frame range, a description, and the groups and
 * element caches a segment owns, with their reading, writing, copying and searching. beginNested
 * makes a group or cache for a nested block and leaves other tags to the caller's ownRecord.
 * Lookup maps nodes to list indexes, LookupScope lets calls on one thread share such maps, and
 * TrackLookups numbers the elements of a whole track to answer for their flags. The maps are
 * filled once from the lists, so the lists have to stay unchanged while a map is in use.
 */
#include "animation/anim_track_segment.h"

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cstring>
#include <memory>
#include <unordered_set>

// trackBeginKeyword has set version 3.0 by now, so this line replaces a default.
int segmentVersionKeyword(SceneStream& stream, KeywordObject* object)
{
    AnimTrackSegment& s = anim::on<AnimTrackSegment>(object);
    return anim::readAnimVersion(stream, &s.versionMajor_, &s.versionMinor_);
}

int segmentFrameStartKeyword(SceneStream& stream, KeywordObject* object)
{
    AnimTrackSegment& s = anim::on<AnimTrackSegment>(object);
    // The result isn't checked: a line without a usable number still counts as read and still
    // marks the segment as modified.
    anim::readFrameNumber(stream, &s.frameStart_);
    s.modified = 1;
    return 0;
}

// The count against the start read so far, in 64 bits, held to 32.
int segmentFrameEndKeyword(SceneStream& stream, KeywordObject* object)
{
    AnimTrackSegment& s = anim::on<AnimTrackSegment>(object);
    int32_t end = 0;
    if (anim::readFrameNumber(stream, &end)) {
        // Both end frames count, so start 10 and end 19 make 10 frames. The frameStart line has to
        // come first, the order that writeKeywords keeps. The widest range, from -2147483648 to
        // 2147483647, makes 4294967296 frames, which only 64 bits can hold before it is cut to
        // 2147483647.
        int64_t count = static_cast<int64_t>(end) - s.frameStart_ + 1;
        s.frameCount_ = count > INT32_MAX ? INT32_MAX : count < INT32_MIN ? INT32_MIN : static_cast<int32_t>(count);
    }
    s.modified = 1;
    return 0;
}

namespace {

int animateTextByKeyword(SceneStream& stream, KeywordObject* object)
{
    // The number is read to get past it and then dropped; writeKeywords has no such line.
    int32_t ignored = 0;
    stream.readInt(&ignored);
    anim::on<AnimTrackSegment>(object).modified = 1;
    return 0;
}

int descriptionKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[256];
    // A failed read gives an empty description and not an error.
    if (stream.readToken(text, sizeof text) != 0)
        text[0] = '\0';
    anim::on<AnimTrackSegment>(object).setDescription(text);
    return 0;
}

// The common walk behind the find functions: the first entry in list order that matches wins, and
// null entries are skipped. A null object finds nothing, although an entry without a node would
// compare equal to it. On a miss, *index becomes -1.
template <class T>
T* findFirst(const GrowArray<T*>& list, int32_t* index, bool (*matches)(const T&, const NamedObject*),
             const NamedObject* object)
{
    for (int32_t i = 0; object && i < list.count; ++i)
        if (list[i] && matches(*list[i], object)) {
            if (index)
                *index = i;
            return list[i];
        }
    if (index)
        *index = -1;
    return nullptr;
}

}  // namespace

AnimTrackSegment::AnimTrackSegment(SceneX* scene, AnimTrack*) : scene_(scene)
{
    description_[0] = '\0';
}

AnimTrackSegment::~AnimTrackSegment()
{
    // Groups and caches belong to the segment, which holds them by plain pointers, so they have to
    // be deleted here.
    dropGroups();
    dropCaches();
}

void AnimTrackSegment::registerBaseKeywords()
{
    registerKeyword("animVersion", segmentVersionKeyword);
    registerKeyword("frameStart", segmentFrameStartKeyword);
    registerKeyword("frameEnd", segmentFrameEndKeyword);
    registerKeyword("animateTextBy", animateTextByKeyword);
    registerKeyword("description", descriptionKeyword);
    registerKeyword("end", endKeywordHandler);
}

void AnimTrackSegment::dropGroups()
{
    for (int32_t i = groups_.count - 1; i >= 0; --i)
        delete groups_[i];
    // The count goes to zero with the deletions, so that no later walk meets a dead pointer.
    groups_.count = 0;
}

void AnimTrackSegment::dropCaches()
{
    for (int32_t i = caches_.count - 1; i >= 0; --i)
        delete caches_[i];
    caches_.count = 0;
}

void AnimTrackSegment::copyFrames(const AnimTrackSegment& source)
{
    modified = source.modified;
    frameStart_ = source.frameStart_;
    frameCount_ = source.frameCount_;
}

void AnimTrackSegment::setDescription(const char* text)
{
    int32_t n = 0;
    // The text is later written between quotes on one line, so characters that could break that
    // line are replaced: control characters and bytes above 0x7E become '_', and a double quote
    // becomes a single one. The work goes byte by byte, so a two-byte UTF-8 letter gives two
    // underscores. A null text leaves the description empty, and a long one is cut to leave room
    // for the closing zero.
    for (; text && text[n] && n < kDescriptionSize - 1; ++n) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        description_[n] = c < 0x20 || c > 0x7E ? '_' : c == '"' ? '\'' : static_cast<char>(c);
    }
    // A closing backslash would escape the quote after it when written.
    if (n > 0 && description_[n - 1] == '\\')
        description_[n - 1] = '_';
    description_[n] = '\0';
}

AnimGroup* AnimTrackSegment::addGroup(const char* name)
{
    // Until append has succeeded the unique_ptr owns the group. The pointer returned is for use
    // only, as the segment deletes the group.
    std::unique_ptr<AnimGroup> group(new AnimGroup(scene_, name ? name : "__grp", AnimGroup::kSoft));
    groups_.append(group.get());
    return group.release();
}

// Starts the block of a nested object. ownRecord is asked for any tag other than the two known
// here and returns null for one it doesn't know, which ends the line with an error. The object
// made is owned by the segment; the stream only reads into it.
int AnimTrackSegment::beginNested(SceneStream& stream,
                                  KeywordObject* (*ownRecord)(AnimTrackSegment& segment, const char* tag))
{
    char tag[64];
    if (stream.readToken(tag, sizeof tag) != 0)
        return -1;
    modified = 1;
    KeywordObject* nested = nullptr;
    if (std::strcmp(tag, "AnimGroup") == 0)
        nested = addGroup(nullptr);
    else if (std::strcmp(tag, "AnimElementCache") == 0)
        nested = addElementCache();
    else
        nested = ownRecord(*this, tag);
    if (!nested)
        return -1;
    stream.pushObject(nested);
    return 0;
}

AnimElementCache* AnimTrackSegment::addElementCache()
{
    // The cache gets the version the segment has at this moment, so while reading, the animVersion
    // line has to come before the first cache block.
    std::unique_ptr<AnimElementCache> cache(new AnimElementCache(scene_, versionMajor_, versionMinor_));
    caches_.append(cache.get());
    return cache.release();
}

// This and the four functions after it walk the list anew at each call, which suits a single
// question; for many questions over the same lists, Lookup answers from maps.
AnimGroup* AnimTrackSegment::findGroupContaining(const GrowArray<AnimGroup*>& groups, const NamedObject* object,
                                                 int32_t* index)
{
    return findFirst<AnimGroup>(
        groups, index, [](const AnimGroup& g, const NamedObject* o) { return g.isMember(o); }, object);
}

AnimGroup* AnimTrackSegment::findGroupByNode(const GrowArray<AnimGroup*>& groups, const NamedObject* node,
                                             int32_t* index)
{
    return findFirst<AnimGroup>(
        groups, index,
        [](const AnimGroup& g, const NamedObject* o) { return static_cast<NamedObject*>(g.groupNode()) == o; }, node);
}

AnimElementCache* AnimTrackSegment::findCacheByGroupNode(const GrowArray<AnimElementCache*>& caches,
                                                         const NamedObject* node, int32_t* index)
{
    return findFirst<AnimElementCache>(
        caches, index, [](const AnimElementCache& c, const NamedObject* o) { return c.groupNode() == o; }, node);
}

AnimElementCache* AnimTrackSegment::findCacheByObject(const GrowArray<AnimElementCache*>& caches,
                                                      const NamedObject* object, int32_t* index)
{
    return findFirst<AnimElementCache>(
        caches, index, [](const AnimElementCache& c, const NamedObject* o) { return c.object() == o; }, object);
}

AnimElementCache* AnimTrackSegment::findCacheByCamera(const GrowArray<AnimElementCache*>& caches,
                                                      const NamedObject* camera, int32_t* index)
{
    return findFirst<AnimElementCache>(
        caches, index, [](const AnimElementCache& c, const NamedObject* o) { return c.camera() == o; }, camera);
}

AnimTrackSegment::Lookup::Lookup(const GrowArray<AnimGroup*>& groups, const GrowArray<AnimElementCache*>* caches)
    : groups_(groups), caches_(caches)
{
    // The members of all groups are counted first, so that their map gets its room in one step.
    size_t members = 0;
    for (const AnimGroup* group : groups)
        members += group ? size_t(group->members().count) : 0;
    nodes_.reserve(size_t(groups.count));
    members_.reserve(members);
    // Most caches are of objects: the group-node and camera maps grow as
    // they take entries, and one that takes none takes no block.
    if (caches)
        cacheObjects_.reserve(size_t(caches->count));
    // The first in list order wins, as the walks over the lists find it.
    for (int32_t g = 0; g < groups.count; ++g) {
        if (!groups[g])
            continue;
        if (const NamedObject* node = groups[g]->groupNode())
            nodes_.add(node, g);
        for (const NameHandle& member : groups[g]->members())
            members_.add(anim::referenced(member), g);
    }
    for (int32_t i = 0; caches && i < caches->count; ++i) {
        const AnimElementCache* cache = (*caches)[i];
        if (!cache)
            continue;
        cacheNodes_.add(cache->groupNode(), i);
        cacheObjects_.add(cache->object(), i);
        cacheCameras_.add(cache->camera(), i);
    }
}

namespace {

template <class T>
T* foundIn(const anim::AddressIndex& map, const GrowArray<T*>& list, const NamedObject* key,
           int32_t* index)
{
    // The map gives back a position, so list has to be the one the map was filled from, in the
    // same order. A negative position means the key is absent, and the list is then not touched.
    const int32_t i = map.find(key);
    if (index)
        *index = i;
    return i < 0 ? nullptr : list[i];
}

}  // namespace

AnimGroup* AnimTrackSegment::Lookup::groupContaining(const NamedObject* object, int32_t* index) const
{
    return foundIn(members_, groups_, object, index);
}

AnimGroup* AnimTrackSegment::Lookup::groupByNode(const NamedObject* node, int32_t* index) const
{
    return foundIn(nodes_, groups_, node, index);
}

AnimElementCache* AnimTrackSegment::Lookup::cacheByGroupNode(const NamedObject* node, int32_t* index) const
{
    // Takes the place of a missing cache list, so that foundIn has something to refer to. Its
    // entries are never asked for: without caches the constructor fills no cache map, and the
    // search finds nothing. The two functions below do the same.
    static const GrowArray<AnimElementCache*> none;
    return foundIn(cacheNodes_, caches_ ? *caches_ : none, node, index);
}

AnimElementCache* AnimTrackSegment::Lookup::cacheByObject(const NamedObject* object, int32_t* index) const
{
    static const GrowArray<AnimElementCache*> none;
    return foundIn(cacheObjects_, caches_ ? *caches_ : none, object, index);
}

AnimElementCache* AnimTrackSegment::Lookup::cacheByCamera(const NamedObject* camera, int32_t* index) const
{
    static const GrowArray<AnimElementCache*> none;
    return foundIn(cacheCameras_, caches_ ? *caches_ : none, camera, index);
}

AnimTrackSegment::TrackLookups::TrackLookups(const GrowArray<AnimTrackSegment*>& segments)
    : segments_(segments), read_(size_t(segments.count), false), flags_(size_t(segments.count))
{
}

AnimTrackSegment::TrackLookups::~TrackLookups() = default;

int32_t AnimTrackSegment::TrackLookups::number(Kind kind, const NamedObject* node)
{
    // A new node is entered under the next free number, so getting numbered_ back means that it
    // was new. With 0 to 2 given, a new node gets 3 and numbered_ becomes 4. The count runs across
    // the kinds, which lets one flags array per segment serve group nodes, cameras and objects
    // without clashes.
    const int32_t given = numbers_[kind].addOrFind(node, numbered_);
    if (given == numbered_)
        ++numbered_;
    return given;
}

void AnimTrackSegment::TrackLookups::read(int32_t index)
{
    const GrowArray<AnimElementCache*>& caches = segments_[index]->elementCaches();
    std::vector<int8_t>& flags = flags_[size_t(index)];
    // While nothing is numbered the map is still empty, so the first segment read sets its size.
    if (numbered_ == 0)
        numbers_[kObject].reserve(size_t(caches.count));
    // Room for a new number per cache: most caches hold one element. A
    // number given later and beyond the room is one this segment lacks.
    flags.assign(size_t(numbered_) + size_t(caches.count), -1);
    // Each element's first cache in list order keeps its flags, as the walks
    // over the list find it.
    const int32_t ahead = 8;  // how far ahead of the cache read its lines are asked for
    for (int32_t i = 0; i < caches.count; ++i) {
        if (i + ahead < caches.count && caches[i + ahead])
            caches[i + ahead]->prefetchReferences();
        const AnimElementCache* cache = caches[i];
        if (!cache)
            continue;
        // Neither flag set gives 0, which is a real answer; -1 is kept for an element that has no
        // cache in this segment.
        const int8_t f = int8_t((cache->isInherited ? kInherited : 0) | (cache->isAnimated ? kAnimated : 0));
        // This order has to agree with the Kind values, since the same index picks the node here
        // and its number map in number().
        const NamedObject* nodes[kKinds] = {cache->groupNode(), cache->camera(), cache->object()};
        for (int kind = 0; kind < kKinds; ++kind) {
            if (!nodes[kind])
                continue;
            const size_t n = size_t(number(Kind(kind), nodes[kind]));
            // One cache can bring up to three new numbers, so n may pass the room set aside.
            // Growing to 2n + 1 entries, 21 for n = 10, leaves space for the numbers that follow,
            // and the added entries start as absent.
            if (n >= flags.size())
                flags.resize(2 * n + 1, -1);
            if (flags[n] < 0)
                flags[n] = f;
        }
    }
    // From now on the stored flags answer for the segment, so later changes to its caches don't
    // show.
    read_[size_t(index)] = true;
}

int32_t AnimTrackSegment::TrackLookups::flagsOf(int32_t index, const NamedObject* groupNode,
                                                const NamedObject* camera, const NamedObject* object)
{
    // Reading comes before the search for the node, because it may be what gives the node its
    // number.
    if (!read_[size_t(index)])
        read(index);
    // One node stands for the element: the group node if there is one, else the camera, else the
    // object.
    const Kind kind = groupNode ? kGroupNode : camera ? kCamera : kObject;
    const NamedObject* node = groupNode ? groupNode : camera ? camera : object;
    // A number, once given, stays; an element not numbered yet may be met
    // in a segment read since.
    if (node != lastNode_ || kind != lastKind_ || lastNumber_ < 0) {
        lastKind_ = kind;
        lastNode_ = node;
        // The last answer is remembered, so asking about one element through many segments
        // searches the map once, as soon as the element has a number.
        lastNumber_ = numbers_[kind].find(node);
    }
    const std::vector<int8_t>& flags = flags_[size_t(index)];
    // A number past the end of the array was given while another segment was read, so this segment
    // has no cache for the element.
    return lastNumber_ < 0 || size_t(lastNumber_) >= flags.size() ? -1 : flags[size_t(lastNumber_)];
}

namespace {

// The innermost live scope of this thread. Being thread_local, it keeps one thread's maps out of
// another's calls.
thread_local AnimTrackSegment::LookupScope* currentLookupScope = nullptr;

}  // namespace

AnimTrackSegment::LookupScope::LookupScope() : outer_(currentLookupScope)
{
    // Scopes form a stack through outer_: an inner one hides the outer until it ends.
    currentLookupScope = this;
}

AnimTrackSegment::LookupScope::~LookupScope()
{
    // Puts back the scope that was current before, so scopes have to end in the reverse order of
    // their making, as local variables do.
    currentLookupScope = outer_;
}

// Gives the maps for these lists, from the current scope if there is one. Without a scope they are
// made into own, so the caller has to keep own alive as long as it uses the reference. Within a
// scope, lists are recognised by address alone, and a list changed meanwhile would still get its
// old maps.
const AnimTrackSegment::Lookup& AnimTrackSegment::lookupOf(const GrowArray<AnimGroup*>& groups,
                                                           const GrowArray<AnimElementCache*>* caches,
                                                           std::unique_ptr<Lookup>& own)
{
    LookupScope* scope = currentLookupScope;
    if (!scope) {
        own = std::make_unique<Lookup>(groups, caches);
        return *own;
    }
    // One made with the caches also answers for the groups alone. Those made
    // stay while the scope lives, since callers hold them.
    for (std::unique_ptr<Lookup>& made : scope->made_)
        if (&made->groups() == &groups && (!caches || made->caches() == caches))
            return *made;
    // The scope stores pointers, so a Lookup stays where it is when made_ grows, and references
    // given out earlier remain good.
    scope->made_.push_back(std::make_unique<Lookup>(groups, caches));
    return *scope->made_.back();
}

// Puts each element's object under the node of the group that contains it, or under no group if
// none does. An element without such an object has its own group node detached. Passing an empty
// group list therefore detaches everything.
void AnimTrackSegment::attachElementsToGroups(const GrowArray<AnimElementCache*>& caches,
                                              const GrowArray<AnimGroup*>& groups)
{
    if (caches.count == 0)
        return;
    std::unique_ptr<Lookup> own;
    const Lookup& lookup = lookupOf(groups, nullptr, own);
    // A rebuild attaches its elements several times: within its scope their
    // nodes are read from the caches' names once.
    auto scopeNodes = [&caches]() -> const LookupScope::ElementNodes* {
        LookupScope* scope = currentLookupScope;
        if (!scope)
            return nullptr;
        // Comparing the sizes as well gives a list that has grown or shrunk a fresh reading.
        for (const auto& made : scope->nodes_)
            if (made->caches == &caches && made->objects.size() == size_t(caches.count))
                return made.get();
        auto made = std::make_unique<LookupScope::ElementNodes>();
        made->caches = &caches;
        made->objects.reserve(size_t(caches.count));
        made->groupNodes.reserve(size_t(caches.count));
        for (AnimElementCache* c : caches) {
            // Both arrays get one entry per cache, null ones included, so index i means the same
            // element here and in caches.
            made->objects.push_back(asTransformNode(c->object()));
            made->groupNodes.push_back(asTransformNode(c->groupNode()));
        }
        scope->nodes_.push_back(std::move(made));
        return scope->nodes_.back().get();
    };
    const LookupScope::ElementNodes* nodes = scopeNodes();
    for (int32_t i = 0; i < caches.count; ++i) {
        const AnimElementCache* c = caches[i];
        if (TransformNode* object = nodes ? nodes->objects[size_t(i)] : asTransformNode(c->object())) {
            AnimGroup* group = lookup.groupContaining(object);
            anim::parentTo(object, group ? group->groupNode() : nullptr);
        } else if (TransformNode* node = nodes ? nodes->groupNodes[size_t(i)] : asTransformNode(c->groupNode())) {
            anim::parentTo(node, nullptr);
        }
    }
}

// The point that stands for the middle of the elements. One element gives its own pivot in any
// version. For several, segments up to version 3 take the mean of the pivots, and later ones the
// centre of the box around the world bounds. With nothing usable the result is the zero point.
Vec3 AnimTrackSegment::elementsCentre(const GrowArray<NamedObject*>& elements) const
{
    const Vec3 zero(0.0, 0.0, 0.0);
    auto pivot = [](TransformNode* node) {
        // The pivot is stored in the node's own space, so it goes through the world matrix before
        // pivots of different nodes can be added.
        return node->worldMatrix().transformPoint(node->localTransform().origin());
    };
    if (elements.count == 1) {
        TransformNode* node = elements[0] && elements[0]->isNodeKind() ? asTransformNode(elements[0]) : nullptr;
        return node ? pivot(node) : zero;
    }
    if (versionMajor_ <= 3) {
        Vec3 sum = zero;
        int32_t n = 0;
        for (NamedObject* e : elements)
            if (TransformNode* node = e && e->isNodeKind() ? asTransformNode(e) : nullptr) {
                sum = sum + pivot(node);
                ++n;
            }
        // Each pivot weighs the same: 0, 1 and 5 along an axis give 2. Elements that aren't nodes
        // are left out of both the sum and n.
        return n > 0 ? sum * (1.0 / n) : zero;
    }
    Box3 box;
    for (NamedObject* e : elements) {
        TransformNode* node = e && e->isNodeKind() ? asTransformNode(e) : nullptr;
        if (!node)
            continue;
        if (e->kindCode() == kKindObject) {
            ObjectBase* object = dynamic_cast<ObjectBase*>(e);
            PolyMesh* mesh = object ? object->mesh(0) : nullptr;
            // An object without vertices has no shape to measure and must not stretch the box.
            if (!mesh || mesh->vertexCount() < 1)
                continue;
        }
        unionBox(box, node->worldBounds());
    }
    // If every element was skipped the box is still empty, and its limits have no middle to take.
    if (box.x.isEmpty() || box.y.isEmpty() || box.z.isEmpty())
        return zero;
    // Only the outer limits count: bounds of 0 to 1 and 4 to 5 give 2.5, however many elements lie
    // between them.
    return Vec3((box.x.min + box.x.max) * 0.5, (box.y.min + box.y.max) * 0.5, (box.z.min + box.z.max) * 0.5);
}

int AnimTrackSegment::buildObjectCaches(const GrowArray<NamedObject*>& elements)
{
    return buildCaches(elements, false);
}

int AnimTrackSegment::buildCameraCaches(const GrowArray<NamedObject*>& elements)
{
    return buildCaches(elements, true);
}

int AnimTrackSegment::buildCaches(const GrowArray<NamedObject*>& elements, bool cameras)
{
    // A new set of elements replaces the old caches, but an empty list leaves them as they are.
    if (elements.count > 0)
        dropCaches();
    for (NamedObject* element : elements) {
        std::unique_ptr<AnimElementCache> cache(new AnimElementCache(scene_, versionMajor_, versionMinor_));
        if (cameras)
            cache->setCamera(element);
        else
            cache->setObject(element);
        // An element that is no transform node keeps the cache's default start transform.
        if (TransformNode* node = asTransformNode(element))
            cache->startTransform = node->localTransform();
        cache->isAnimated = 1;
        cache->setInheritedRecursive(*this, 1);
        caches_.append(cache.get());
        cache.release();
    }
    return 0;
}

void AnimTrackSegment::frameHook(double, const GrowArray<NamedObject*>&, const TransformValue*) {}

void AnimTrackSegment::copyFrom(const AnimTrackSegment& source)
{
    if (this == &source)
        return;
    // Has to come before the copies below, because addGroup and addElementCache build their
    // objects in scene_.
    scene_ = source.scene_;
    copyFrames(source);
    stateBytes[0] = source.stateBytes[0];
    stateBytes[1] = source.stateBytes[1];
    setDescription(source.description_);
    // The copies are appended to whatever the segment holds, so the target should be a fresh one,
    // as in AnimTrack::copyContentsFrom.
    for (AnimGroup* g : source.groups_)
        addGroup(nullptr)->assign(*g);
    for (AnimElementCache* c : source.caches_)
        addElementCache()->copyFrom(*c);
}

void AnimTrackSegment::remapReferences(const AnimTrackSegment& source, const GrowArray<NamedObject*>& oldObjects,
                                       const GrowArray<NamedObject*>& newObjects,
                                       const GrowArray<AnimGroup*>& oldGroups,
                                       const GrowArray<const char*>& newGroupNodeNames)
{
    setDescription(source.description_);
    // The old lists are mapped once for every group and cache, not searched
    // for each reference.
    anim::RemapTable table(oldObjects, newObjects, oldGroups, newGroupNodeNames);
    // Old groups that are this segment's own move their nodes as they are
    // remapped: the references after them are looked up among the moved nodes.
    std::unordered_set<const AnimGroup*> old;
    for (const AnimGroup* g : oldGroups)
        if (g)
            old.insert(g);
    for (AnimGroup* g : groups_)
        if (g->remap(table) && old.count(g))
            table.groupNodesMoved();
    // The caches follow the groups, so their references are looked up once this segment's own
    // group nodes have moved.
    for (AnimElementCache* c : caches_)
        c->remap(table);
}

int AnimTrackSegment::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    // Goes first because reading builds each cache with the version known by then.
    bad |= writeFormattedLine(stream, "animVersion \"%d.%d\"\n", versionMajor_, versionMinor_);
    bad |= writeFormattedLine(stream, "frameStart %f\n", static_cast<double>(frameStart_));
    // The last frame is start + count - 1, so 10 and 10 give 19, and reading turns that back into
    // 10 frames. The sum is made in doubles, since two large 32-bit values could overflow.
    bad |= writeFormattedLine(stream, "frameEnd %f\n",
                              static_cast<double>(frameStart_) + static_cast<double>(frameCount_) - 1.0);
    // The quotes need no escaping here, as setDescription has already replaced what would end them
    // early.
    bad |= writeFormattedLine(stream, "description \"%s\"\n", description_);
    for (AnimGroup* g : groups_)
        bad |= g->writeObject(stream);
    for (AnimElementCache* c : caches_)
        bad |= c->writeObject(stream);
    // A failed line doesn't stop the others; the failure is collected and reported once at the
    // end.
    return bad ? -1 : 0;
}
