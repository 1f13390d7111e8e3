/*
 * Reads, writes and copies a transition segment, and works out the order in which its cached
 * elements launch. The launch order is a list of indices into the segment's cache list, so the
 * caches must be in place before the order is resized or built. Keyword handlers fill the
 * transition from a stream, and nested blocks go straight into its member records.
 * buildLaunchOrder ties the ordering helpers together: it settles the parenting, then repairs a
 * kept selection order or fills a new one and arranges it by launch type.
 */
#include "animation/anim_transition.h"

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "objects/object_base.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/ui_text_catalogue.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

AnimTransition& transition(KeywordObject* object)
{
    return anim::on<AnimTransition>(object);
}

// The refusal is the catalogue's text 263, or the same words without a catalogue.
int transitionVersionKeyword(SceneStream& stream, KeywordObject* object)
{
    AnimTransition& t = transition(object);
    const char* text = uiText(263);
    // The reader works on local copies, so a refused version leaves the segment's own numbers
    // unchanged.
    int32_t major = t.versionMajor(), minor = t.versionMinor();
    if (anim::readAnimVersion(stream, &major, &minor, text ? text : anim::kIncompatibleVersion) != 0)
        return -1;
    t.setVersion(major, minor);
    return 0;
}

// Each line adds one entry, in stream order. The value is not checked against the cache count
// here; repairKeptOrder drops bad entries, and the other launch types refill the list from
// scratch.
int launchOrderKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t entry = 0;
    if (stream.readInt(&entry) != 0)
        return -1;
    AnimTransition& t = transition(object);
    t.launchOrder.append(entry);
    t.modified = 1;
    return 0;
}

int doAutoSmoothKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    AnimTransition& t = transition(object);
    t.doAutoSmooth = value != 0 ? 1 : 0;
    t.modified = 1;
    return 0;
}

// The transition's own nested records.
KeywordObject* transitionRecord(AnimTrackSegment& segment, const char* tag)
{
    AnimTransition& t = static_cast<AnimTransition&>(segment);
    struct Entry {
        const char* tag;
        KeywordObject* record;
    } const records[] = {
        {"AnimPath", &t.path},     {"AnimSequenceParams", &t.sequence}, {"AnimSmoothingParams", &t.smoothing},
        {"AnimPathAction", &t.action}, {"AnimVis", &t.visFade},
    };
    // The records are addresses of the transition's own members, so a nested block is read in
    // place and nothing is allocated. A tag missing from the table gives null, which beginNested
    // turns into -1.
    for (const Entry& e : records)
        if (std::strcmp(tag, e.tag) == 0)
            return e.record;
    return nullptr;
}

int transitionBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    return transition(object).beginNested(stream, transitionRecord);
}

// Which way j precedes i under a positional launch type, 0.01 apart at least;
// within that the tie rule decides.
bool precedes(int32_t launchType, const Box3& j, const Box3& i)
{
    // Example for TopBottom: tops of 5.00 and 4.50 differ by 0.50, so the higher box goes first.
    // Tops of 5.000 and 4.995 count as level, and the box with the smaller x.min goes first.
    // Closeness does not chain: 0.000, 0.006 and 0.012 are level pair by pair but not end to end,
    // so this is not the strict weak ordering std::sort requires.
    const double kTolerance = 0.01;
    switch (launchType) {
    case AnimSequenceParams::TopBottom: {
        double d = j.y.max - i.y.max;
        return d >= kTolerance || (std::fabs(d) < kTolerance && j.x.min < i.x.min);
    }
    case AnimSequenceParams::BottomTop: {
        double d = j.y.min - i.y.min;
        return d <= -kTolerance || (std::fabs(d) < kTolerance && j.x.max > i.x.max);
    }
    case AnimSequenceParams::LeftRight: {
        double d = j.x.min - i.x.min;
        return d <= -kTolerance || (std::fabs(d) < kTolerance && j.y.max > i.y.max);
    }
    case AnimSequenceParams::RightLeft: {
        double d = j.x.max - i.x.max;
        return d >= kTolerance || (std::fabs(d) < kTolerance && j.y.min < i.y.min);
    }
    default:
        return false;
    }
}

// A null object, or one that is not an ObjectBase, gives a default Box3.
Box3 meshBox(NamedObject* object)
{
    ObjectBase* mesh = dynamic_cast<ObjectBase*>(object);
    return mesh ? mesh->worldBoundsOfMode(1) : Box3();
}

// Which cache indices a launch order holds, so that adding entries asks
// each once instead of walking the order.
class OrderMarks {
public:
    OrderMarks(const GrowArray<int32_t>& order, int32_t caches) : marks_(size_t(caches > 0 ? caches : 0), false)
    {
        for (int32_t v : order)
            if (v >= 0 && v < caches)
                marks_[size_t(v)] = true;
    }
    // True the first time for an index in range.
    bool take(int32_t v)
    {
        // A repeated index is refused as well as one out of range, so callers can append whatever
        // passes without creating duplicates.
        if (v < 0 || size_t(v) >= marks_.size() || marks_[size_t(v)])
            return false;
        marks_[size_t(v)] = true;
        return true;
    }

private:
    std::vector<bool> marks_;
};

}  // namespace

AnimTransition::AnimTransition(SceneX* scene, AnimTrack* track) : AnimTrackSegment(scene, track)
{
    easeCurve.type = Curve2::Bezier;
    registerKeywords();
}

AnimTransition::~AnimTransition() = default;

Registry* AnimTransition::keywordRegistry()
{
    // Function-local static: one registry serves every transition and is created on the first
    // call.
    static Registry registry(4093);
    return &registry;
}

void AnimTransition::registerKeywords()
{
    doAutoSmooth = 0;
    clearLaunchOrder();
    registerBaseKeywords();
    registerKeyword("animVersion", transitionVersionKeyword);
    registerKeyword("launchOrder", launchOrderKeyword);
    registerKeyword("doAutoSmooth", doAutoSmoothKeyword);
    registerKeyword("begin", transitionBeginKeyword);
}

int AnimTransition::writeKeywords(SceneStream& stream)
{
    // The base part goes first, so the caches are written before the launch order that indexes
    // them. Results are gathered with |=, which does not short-circuit: a failed record does not
    // stop the later ones, and any failure makes the result -1.
    int bad = AnimTrackSegment::writeKeywords(stream);
    bad |= path.writeObject(stream);
    for (int32_t entry : launchOrder)
        bad |= writeFormattedLine(stream, "launchOrder %d\n", entry);
    bad |= writeFormattedLine(stream, "doAutoSmooth %d\n", doAutoSmooth ? 1 : 0);
    bad |= smoothing.writeObject(stream);
    bad |= sequence.writeObject(stream);
    bad |= action.writeObject(stream);
    bad |= visFade.writeObject(stream);
    return bad ? -1 : 0;
}

void AnimTransition::clearLaunchOrder()
{
    launchOrder = GrowArray<int32_t>(0, 10);
}

// The old lists are dropped before the source's are read, so passing this transition as its own
// source would lose everything. Callers rule that out first.
void AnimTransition::copyGroupsAndCaches(const AnimTransition& source)
{
    dropGroups();
    for (AnimGroup* g : source.groups())
        addGroup(nullptr)->assign(*g);
    dropCaches();
    for (AnimElementCache* c : source.elementCaches())
        addElementCache()->copyFrom(*c);
}

// Replaces this transition's groups and caches, unlike the base copyFrom, which appends. The
// caches must be copied before copyTransitionData, which sizes the launch order by this
// transition's cache count.
void AnimTransition::copyFrom(const AnimTransition& source)
{
    if (this == &source)
        return;
    copyFrames(source);
    copyGroupsAndCaches(source);
    copyTransitionData(source);
}

void AnimTransition::copyTransitionData(const AnimTransition& source)
{
    if (this == &source)
        return;
    stateBytes[0] = source.stateBytes[0];
    stateBytes[1] = source.stateBytes[1];
    doAutoSmooth = source.doAutoSmooth;
    smoothing.copyFrom(source.smoothing);
    path.copyFrom(source.path);
    sequence.copyFrom(source.sequence);
    action.copyFrom(source.action);
    visFade.assign(source.visFade);
    setDescription(source.description());

    // One entry per cache of this transition.
    const GrowArray<int32_t>& from = source.launchOrder;
    const int32_t n = elementCaches().count;
    launchOrder.setCount(n);
    if (from.count <= n) {
        // With 4 caches, a source order of 1, 0 becomes 1, 0, 2, 3: missing positions take their
        // own index.
        for (int32_t i = 0; i < n; ++i)
            launchOrder[i] = i < from.count ? from[i] : i;
        return;
    }
    // A longer order gives its entries that are cache indices here, in
    // order; positions past them take their own index.
    int32_t k = 0;
    // With 3 caches, a source order of 5, 0, 7, 6 keeps only 0, and the last two positions become
    // 1 and 2.
    for (int32_t i = 0; i < from.count && k < n; ++i)
        if (from[i] >= 0 && from[i] < n)
            launchOrder[k++] = from[i];
    for (; k < n; ++k)
        launchOrder[k] = k;
}

// The mode is ignored. The frame range is taken from the source too, which is the difference from
// copyContents.
int AnimTransition::assign(int32_t, AnimTrackSegment& source)
{
    if (source.segmentKind() != kTransition)
        return -1;
    if (&source == this)
        return 0;
    copyFrom(static_cast<AnimTransition&>(source));
    modified = 1;
    return 0;
}

int AnimTransition::copyContents(AnimTrackSegment& source)
{
    if (source.segmentKind() != kTransition)
        return -1;
    if (&source == this)
        return 0;
    const AnimTransition& from = static_cast<AnimTransition&>(source);
    copyGroupsAndCaches(from);
    copyTransitionData(from);
    // Must follow copyTransitionData, which has just copied the source's state bytes.
    stateBytes[0] = stateBytes[1] = 0;
    modified = 1;
    return 0;
}

// Gives the cache's object only when its parent is the scene root. An object parented to a group
// node gives null, since it launches as part of its group.
TransformNode* AnimTransition::objectAtRoot(const AnimElementCache& cache) const
{
    NamedObject* object = cache.object();
    TransformNode* node = object && object->kindCode() == kKindObject ? asTransformNode(object) : nullptr;
    return node && node->parent() == scene()->rootNode() ? node : nullptr;
}

// The answer depends on current parenting, so attachElementsToGroups has to run before this is
// asked.
bool AnimTransition::isLaunchable(const AnimElementCache& cache) const
{
    NamedObject* node = cache.groupNode();
    return (node && node->kindCode() == kKindGroup) || objectAtRoot(cache);
}

// Adds the launchable caches not yet in the order, keeping the entries already there in front.
// With 4 launchable caches and an order of 2, it appends 0, 1, 3, or 3, 1, 0 when reversed.
void AnimTransition::appendMissingLaunchable(bool reversed)
{
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    OrderMarks listed(launchOrder, caches.count);
    for (int32_t k = 0; k < caches.count; ++k) {
        int32_t i = reversed ? caches.count - 1 - k : k;
        if (isLaunchable(*caches[i]) && listed.take(i))
            launchOrder.append(i);
    }
}

void AnimTransition::repairKeptOrder(bool reversed)
{
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    GrowArray<int32_t> kept(launchOrder);
    launchOrder.count = 0;
    // The marks must be made after the count is reset. Made earlier, they would already hold every
    // kept entry and take would refuse them all. With 4 launchable caches, a kept order of 3, 9,
    // 1, 3 becomes 3, 1, and then 0 and 2 are appended.
    OrderMarks listed(launchOrder, caches.count);
    for (int32_t entry : kept)
        if (entry >= 0 && entry < caches.count && isLaunchable(*caches[entry]) && listed.take(entry))
            launchOrder.append(entry);
    appendMissingLaunchable(reversed);
}

void AnimTransition::orderBySelection(bool reversed)
{
    SceneX* s = scene();
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    const int32_t n = s->selectionCount();
    // One look-up serves the whole loop, which is valid because the loop changes neither the
    // caches nor the group members.
    const Lookup lookup(groups(), &caches);
    OrderMarks listed(launchOrder, caches.count);
    for (int32_t k = 0; k < n; ++k) {
        NamedObject* node = s->selected(reversed ? n - 1 - k : k);
        if (!node)
            continue;
        int32_t index = -1;
        if (node->kindCode() == kKindGroup)
            lookup.cacheByGroupNode(node, &index);
        else
            lookup.cacheByObject(node, &index);
        // A selected object inside a group is skipped here because it is not launchable itself.
        // Its group gets a place when selected, or from appendMissingLaunchable below.
        if (index >= 0 && isLaunchable(*caches[index]) && listed.take(index))
            launchOrder.append(index);
    }
    appendMissingLaunchable(reversed);
}

// Expects launchOrder to hold valid cache indices already, as they are used without a range check.
void AnimTransition::orderByPosition(int32_t launchType)
{
    const GrowArray<AnimElementCache*>& caches = elementCaches();
    GrowArray<Box3> boxes;
    boxes.setCount(launchOrder.count);
    for (int32_t k = 0; k < launchOrder.count; ++k) {
        const AnimElementCache& cache = *caches[launchOrder[k]];
        if (TransformNode* object = objectAtRoot(cache)) {
            boxes[k] = meshBox(object);
            continue;
        }
        // A group's box is the union of its direct children's boxes; deeper descendants are not
        // visited.
        Box3 box;
        if (TransformNode* node = asTransformNode(cache.groupNode()))
            for (int32_t c = 0; c < node->childCount(); ++c)
                if (TransformNode* child = node->child(c))
                    unionBox(box, meshBox(child));
        boxes[k] = box;
    }
    // Exchange sort, with boxes swapped alongside the entries so that boxes[k] still belongs to
    // launchOrder[k]. For TopBottom, tops of 1, 3, 2 become 3, 1, 2 and then 3, 2, 1.
    for (int32_t i = 0; i + 1 < launchOrder.count; ++i)
        for (int32_t j = i + 1; j < launchOrder.count; ++j)
            if (precedes(launchType, boxes[j], boxes[i])) {
                std::swap(launchOrder[i], launchOrder[j]);
                std::swap(boxes[i], boxes[j]);
            }
}

void AnimTransition::buildLaunchOrder()
{
    // Has to come first: isLaunchable looks at parents, and orderByPosition reads a group's box
    // from its child nodes.
    attachElementsToGroups(elementCaches(), groups());
    const int32_t type = sequence.launchType;
    const bool bySelection = type == AnimSequenceParams::Selection || type == AnimSequenceParams::RevSelection;
    // Only a selection order that already has entries is kept, so a later change of selection does
    // not reorder it. The other types are rebuilt on each call.
    if (launchOrder.count > 0 && bySelection) {
        repairKeptOrder(type == AnimSequenceParams::RevSelection);
        return;
    }
    // A seed of 1 or less is replaced and stored in sequence; a larger one is reused, so later
    // rebuilds shuffle from the same seed.
    if (sequence.launchSeed <= 1)
        sequence.launchSeed = anim::tickCountSeed();
    launchOrder.count = 0;
    // Selection types start from an empty list, because orderBySelection must put the selected
    // elements ahead of the rest.
    if (!bySelection)
        for (int32_t i = 0; i < elementCaches().count; ++i)
            if (isLaunchable(*elementCaches()[i]))
                launchOrder.append(i);
    switch (type) {
    case AnimSequenceParams::RevBirth:
        for (int32_t i = 0, j = launchOrder.count - 1; i < j; ++i, --j)
            std::swap(launchOrder[i], launchOrder[j]);
        break;
    case AnimSequenceParams::Random:
        shuffleFromSeed(launchOrder, sequence.launchSeed);
        break;
    case AnimSequenceParams::Selection:
    case AnimSequenceParams::RevSelection:
        orderBySelection(type == AnimSequenceParams::RevSelection);
        break;
    case AnimSequenceParams::TopBottom:
    case AnimSequenceParams::BottomTop:
    case AnimSequenceParams::LeftRight:
    case AnimSequenceParams::RightLeft:
        orderByPosition(type);
        break;
    default:
        break;  // Birth and unknown types keep the cache order
    }
}

int AnimTransition::evaluate(const GrowArray<AnimTrackSegment*>& segments, int32_t index)
{
    return rebuild(segments, index);
}
