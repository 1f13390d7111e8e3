/*
 * Gives animation record readers their shared number, word and version parsing, and keeps
 * references to scene objects as handles on registry entries. A reference can name an object that
 * does not exist yet, so the code tells an entry apart from the object bound to it. New
 * placeholders and group nodes pass through one step that finds a free name. HeldNames and
 * RemapTable replace repeated list searches with indexes keyed by entry or object address, made on
 * first use and made again once marked stale.
 */
#include "animation/anim_keywords.h"

#include "animation/anim_group.h"
#include "objects/object_p.h"
#include "platform/win/win_api.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/event.h"

#include <cstdio>
#include <cstring>

namespace anim {

const char* const kIncompatibleVersion =
    "The animation information in this file is incompatible with this version of the software.";

int32_t truncateToInt32(double v)
{
    // NaN is the one value unequal to itself. It and both range ends are settled before the cast,
    // because converting a double that does not fit in the integer is undefined behaviour in C++.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool splitAnimVersion(double v, int32_t* major, int32_t* minor)
{
    int32_t high = truncateToInt32(v);
    // The tenths are cut, not rounded: 4.49 splits into 4 and 4 and passes, while 4.5 gives a
    // minor of 5 and is refused. Both parts are stored even when the answer is false.
    int32_t low = truncateToInt32((v - high) * 10.0);
    if (major)
        *major = high;
    if (minor)
        *minor = low;
    return !(high > 4 || (high == 4 && low > 4));
}

int readAnimVersion(SceneStream& stream, int32_t* major, int32_t* minor, const char* message)
{
    double v = 0.0;
    if (stream.readDouble(&v) != 0 || !(v == v))
        return 0;
    // The split goes into locals first, so a refused version leaves the caller's variables
    // untouched.
    int32_t high = 0, low = 0;
    if (!splitAnimVersion(v, &high, &low)) {
        showAttention(message ? message : kIncompatibleVersion);
        return -1;
    }
    if (major)
        *major = high;
    if (minor)
        *minor = low;
    return 0;
}

bool readFrameNumber(SceneStream& stream, int32_t* out)
{
    double v = 0.0;
    if (stream.readDouble(&v) != 0 || !(v == v))
        return false;
    *out = truncateToInt32(v);
    return true;
}

int32_t tickCountSeed()
{
    int32_t seed = static_cast<int32_t>(GetTickCount() & 0x7fffffffu);
    return seed < 2 ? 2 : seed;
}

int32_t seedPlus(int32_t seed, int64_t offset)
{
    // The sum is made unsigned because signed overflow is undefined. Only the low 32 bits of
    // offset count; seed -1 with offset 1 wraps to 0 and so becomes 1.
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(offset));
    return sum == 0 ? 1 : sum;
}

int readWord(SceneStream& stream, char (&word)[256])
{
    word[0] = '\0';
    return stream.readToken(word, sizeof word) == 0 ? 0 : -1;
}

int wordIndex(const char* word, const char* const* words, int count, int fallback)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0)
            return i;
    return fallback;
}

int ignoredNumberKeyword(SceneStream& stream, KeywordObject*)
{
    double v = 0.0;
    // The number is read only to move the stream past it, and the result of the read does not
    // matter.
    stream.readDouble(&v);
    return 0;
}

void bindReference(NameHandle& h, const NamedObject* object)
{
    if (object)
        h.assign(object->nameHandle());
    else
        h.assign(NameHandle());
}

void bindByText(NameHandle& h, SceneX* scene, const char* name)
{
    h.bind(scene->nameRegistry(), name);
}

void bindToName(NameHandle& h, SceneX* scene, const NamedObject* object)
{
    if (object->nameHandle().registry == &scene->nameRegistry())
        h.assign(object->nameHandle());
    else
        bindByText(h, scene, object->name());
}

NamedObject* referenced(const NameHandle& h)
{
    return static_cast<NamedObject*>(h.value());
}

const NameHandle& referenceIn(Registry& registry, const NamedObject* object, std::optional<NameHandle>& scratch)
{
    if (object->nameHandle().registry == &registry)
        return object->nameHandle();
    // The returned reference points into scratch, so it lasts only until scratch is filled again
    // or destroyed.
    scratch.emplace(registry, object->name());
    return *scratch;
}

bool sameEntry(const NameHandle& a, const NameHandle& b)
{
    // Entries are compared, not objects: two handles on one entry match even while no object holds
    // that name.
    return a.resolve() == b.resolve();
}

void clearHandles(GrowArray<NameHandle>& handles)
{
    // Each handle is released first, since lowering count alone would leave the elements bound to
    // their old entries.
    for (NameHandle& h : handles)
        h.assign(NameHandle());
    handles.count = 0;
}

void parentTo(TransformNode* node, TransformNode* parent)
{
    if (!node)
        return;
    if (!parent)
        parent = node->scene()->rootNode();
    // setParent takes a name handle, not a pointer. If the parent's entry leads to another object,
    // the node would end up under that one, hence the last test.
    if (!parent || parent == node || node->parent() == parent || referenced(parent->nameHandle()) != parent)
        return;
    node->setParent(parent->nameHandle());
}

namespace {

// name, or a unique form of it when another object holds it.
void freeName(SceneX* scene, char (&name)[256])
{
    // An entry without a value is only a name that something refers to, so it is free to take.
    // Otherwise the buffer is rewritten in place.
    RegEntry* entry = scene->nameRegistry().find(name);
    if (entry && entry->value)
        scene->makeNameUnique(name);
}

}  // namespace

NamedObject* placeholderObject(SceneX* scene, const char* name)
{
    char cleaned[256];
    // Cleaning edits the text in place, so it works on a copy, cut to 255 characters. It comes
    // before the search so that the search and the new object use the same spelling.
    std::snprintf(cleaned, sizeof cleaned, "%s", name ? name : "");
    cleanObjectName(cleaned);
    if (NamedObject* existing = scene->findObject(cleaned))
        return existing;
    // A failed findObject does not prove the name free, since the registry entry may still hold an
    // object that the search does not return.
    freeName(scene, cleaned);
    return new ObjectP(scene, cleaned);
}

NamedObject* newGroupNode(SceneX* scene, const char* name, const TransformNode* source)
{
    char free[256];
    std::snprintf(free, sizeof free, "%s", name ? name : "");
    freeName(scene, free);
    return source ? new Group(scene, free, source) : new Group(scene, free);
}

void HeldNames::follow(const GrowArray<NameHandle>& list, const Registry& registry)
{
    // A change that moves neither the length nor the rename count goes unnoticed here, which is
    // why readers must report it through met() or drop().
    if (made_ && count_ == list.count && renames_ == registry.renameCount())
        return;
    entries_.clear();
    unbound_.clear();
    objects_.clear();
    lastUnbound_ = -1;
    for (int32_t i = 0; i < list.count; ++i)
        take(list[i], i);
    made_ = true;
    count_ = list.count;
    renames_ = registry.renameCount();
}

void HeldNames::take(const NameHandle& h, int32_t index)
{
    RegEntry* entry = h.resolve();
    if (asks_ == kEntries)
        entries_.add(entry, index);
    if (NamedObject* object = referenced(h)) {
        if (asks_ == kObjects)
            objects_.add(object, index);
    } else {
        // Unbound entries are kept whichever question the reader asks, because met() and
        // lastUnbound() depend on them. Walking the list upward leaves the highest such index in
        // lastUnbound_.
        unbound_.add(entry, index);
        lastUnbound_ = index;
    }
}

void HeldNames::inserted(const GrowArray<NameHandle>& list, int32_t index)
{
    // With the mark at 3, an insertion at 2 or at 3 pushes that entry to 4; an insertion at 4
    // leaves it alone.
    if (index <= lastUnbound_)
        ++lastUnbound_;
    const int32_t last = lastUnbound_;
    // take() sets the mark to index for any unbound entry. With the mark at 4 and an unbound entry
    // put in at 2, it would drop to 2, so the higher value is restored.
    take(list[index], index);
    // Only an unbound entry after the last one moves the mark.
    if (lastUnbound_ < last)
        lastUnbound_ = last;
    // Keeping the count in step stops the next follow() from reading the whole list again.
    ++count_;
}

void HeldNames::met(const NamedObject* object)
{
    if (!made_ || !object)
        return;
    RegEntry* entry = object->nameHandle().resolve();
    // Once the entry has an object, it no longer belongs among the unbound ones and the last
    // unbound index may be lower.
    if (entry && entry->value && unbound_.contains(entry))
        made_ = false;
}

int writeReferenceLine(SceneStream& stream, SceneX* scene, const char* keyword, const char* name, bool camera)
{
    if (stream.referenceFlag) {
        const int32_t index = camera ? scene->cameraIndex(name) : scene->objectIndex(name);
        // The index is written inside quotes too, so both forms of the line look alike to a
        // reader.
        return writeFormattedLine(stream, "%s \"%d\"\n", keyword, index);
    }
    return writeQuotedNameLine(stream, keyword, name);
}

RemapTable::RemapTable(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
                       const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames)
    : oldObjects_(oldObjects), newObjects_(newObjects), oldGroups_(oldGroups), newGroupNodeNames_(newGroupNodeNames)
{
}

const NamedObject* RemapTable::newObject(const NameHandle& h) const
{
    // Lists of unequal length are matched only as far as the shorter one reaches.
    const int32_t pairs = oldObjects_.count < newObjects_.count ? oldObjects_.count : newObjects_.count;
    if (!objectsMade_) {
        objects_.clear();
        objects_.reserve(size_t(pairs));
        for (int32_t i = 0; i < pairs; ++i)
            if (oldObjects_[i] && newObjects_[i])
                objects_.add(oldObjects_[i]->nameHandle().resolve(), i);
        objectsMade_ = true;
    }
    const int32_t found = objects_.find(h.resolve());
    return found < 0 ? nullptr : newObjects_[found];
}

const char* RemapTable::newGroupNodeName(const NameHandle& h) const
{
    const int32_t pairs = oldGroups_.count < newGroupNodeNames_.count ? oldGroups_.count : newGroupNodeNames_.count;
    if (!nodesMade_) {
        nodes_.clear();
        nodes_.reserve(size_t(pairs));
        for (int32_t i = 0; i < pairs; ++i) {
            // The key is the entry of the group's node, not of the group, so a rebound node makes
            // the map stale until groupNodesMoved() is called.
            TransformNode* oldNode = oldGroups_[i] ? oldGroups_[i]->groupNode() : nullptr;
            if (oldNode && newGroupNodeNames_[i])
                nodes_.add(oldNode->nameHandle().resolve(), i);
        }
        nodesMade_ = true;
    }
    const int32_t found = nodes_.find(h.resolve());
    return found < 0 ? nullptr : newGroupNodeNames_[found];
}

}  // namespace anim
