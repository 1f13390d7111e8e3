/*
 * Reads, writes, edits and copies a track, which owns its segments and lists its objects by name.
 * While a block is read, the associatedObject lines share the HeldNames in reading_, and a begin
 * line appends a segment and pushes it on the stream to read its own lines. Edits and copies made
 * by other ways drop reading_ first, since it describes the list as the reading left it. tearDown
 * takes the group nodes out of the scene before it deletes the segments, and both the destructor
 * and assign rely on that order.
 */
#include "animation/anim_track.h"

#include "animation/anim_group.h"
#include "animation/anim_keywords.h"
#include "animation/anim_pose.h"
#include "animation/anim_transition.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cstring>
#include <memory>
#include <unordered_set>

namespace {

// The words of the four settings, indexed by value; a word outside a table
// reads as 0.
const char* const kTypeWords[] = {"object", "camera", "light"};
const char* const kOnOffWords[] = {"on", "off"};
const char* const kSoloWords[] = {"on", "off", "ghost"};

const char kMissingName[] = "Missing Track Name.1";

AnimTrack& track(KeywordObject* object)
{
    return anim::on<AnimTrack>(object);
}

int setting(SceneStream& stream, const char* const* words, int count, int32_t* out)
{
    char word[256];
    // The setting is stored only once a word has been read, so a failed read leaves the old value.
    if (anim::readWord(stream, word) != 0)
        return -1;
    *out = anim::wordIndex(word, words, count, 0);
    return 0;
}

// The line of a setting, none for a value outside its table.
int writeSetting(SceneStream& stream, const char* keyword, int32_t value, const char* const* words, int count)
{
    if (value < 0 || value >= count)
        return 0;
    return writeFormattedLine(stream, "%s \"%s\"\n", keyword, words[value]);
}

int trackNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    AnimTrack& t = track(object);
    if (name[0] == '\0') {
        // makeNameUnique changes the text in place, so it works on the full 256-byte buffer and
        // not on the constant.
        std::strcpy(name, kMissingName);
        t.scene()->makeNameUnique(name);
    }
    t.setName(name);
    return 0;
}

}  // namespace

// Adds the object named on one line to the track's list. A name the scene lacks gets a placeholder
// object if the stream's referenceFlag is set; without the flag the line is passed over and still
// counts as read.
int associatedObjectKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    AnimTrack& t = track(object);
    // Made at the first such line of a block and used again by the following ones, until
    // trackEndKeyword drops it.
    if (!t.reading_)
        t.reading_.reset(new anim::HeldNames(anim::HeldNames::kEntries));
    anim::HeldNames& held = *t.reading_;
    NamedObject* found = t.scene()->findObject(name);
    if (!found && stream.referenceFlag) {
        found = anim::placeholderObject(t.scene(), name);
        held.met(found);
    }
    if (!found)
        return 0;
    // As addAssociatedObjects with one object and no anchor: after the last
    // entry bound to no object, else at the end.
    held.follow(t.associatedObjects_, t.scene()->nameRegistry());
    t.associate(found, held.lastUnbound(), true, held);
    return 0;
}

int trackBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[64];
    if (stream.readToken(tag, sizeof tag) != 0)
        return -1;
    AnimTrack& t = track(object);
    // A segment's block may make objects under names the list holds unbound.
    if (t.reading_)
        t.reading_->drop();
    if (std::strcmp(tag, "AnimPose") == 0)
        t.addPose();
    else if (std::strcmp(tag, "AnimTransition") == 0)
        t.addTransition();
    else
        return -1;
    // A stored segment without a version line is of version 3.
    AnimTrackSegment* segment = t.segments()[t.segments().count - 1];
    segment->setVersion(3, 0);
    // The segment was appended just above and belongs to the track; the stream only gets a pointer
    // to it, so that the block's lines reach the segment's keywords.
    stream.pushObject(segment);
    return 0;
}

int trackEndKeyword(SceneStream& stream, KeywordObject* object)
{
    track(object).reading_.reset();
    return endKeywordHandler(stream, object);
}

AnimTrack::AnimTrack(SceneX* scene, const char* name, int32_t trackType) : NamedObject(scene, kKindAnimTrack, name)
{
    associatedObjects_.step = 10;
    segments_.step = 10;
    registerKeywords();
    // Set after registerKeywords, which puts the four settings back to their defaults and would
    // overwrite the type.
    trackType_ = trackType;
}

AnimTrack::AnimTrack(SceneX* scene, const char* name, const AnimTrack& source) : AnimTrack(scene, name, 0)
{
    // These three are copied here because copyContentsFrom leaves them out: assign shares that
    // method and has to keep the track's own vis, solo and lock.
    vis_ = source.vis_;
    solo_ = source.solo_;
    lock_ = source.lock_;
    copyContentsFrom(source);
}

AnimTrack::AnimTrack(SceneX* scene, const AnimTrack& source, int32_t namingMode)
    : NamedObject(scene, kKindAnimTrack, source, namingMode)
{
    // The set-up of the first constructor is repeated because this one builds its base from source
    // and the naming mode, and a delegating constructor can't initialise a base as well.
    associatedObjects_.step = 10;
    segments_.step = 10;
    registerKeywords();
    vis_ = source.vis_;
    solo_ = source.solo_;
    lock_ = source.lock_;
    copyContentsFrom(source);
}

AnimTrack::~AnimTrack()
{
    tearDown();
}

Registry* AnimTrack::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimTrack::registerKeywords()
{
    // The defaults mean object track, vis on, solo off and lock off, as 1 is the index of "off" in
    // both word tables.
    trackType_ = 0;
    vis_ = 0;
    solo_ = 1;
    lock_ = 1;
    NamedObject::registerKeywords();
    registerKeyword("name", trackNameKeyword);
    // Lambdas inside a member function may reach the private settings, which a free function could
    // do only as a friend.
    registerKeyword("trackType", [](SceneStream& s, KeywordObject* o) {
        return setting(s, kTypeWords, 3, &track(o).trackType_);
    });
    registerKeyword("associatedObject", associatedObjectKeyword);
    registerKeyword("vis", [](SceneStream& s, KeywordObject* o) { return setting(s, kOnOffWords, 2, &track(o).vis_); });
    registerKeyword("solo", [](SceneStream& s, KeywordObject* o) { return setting(s, kSoloWords, 3, &track(o).solo_); });
    registerKeyword("lock", [](SceneStream& s, KeywordObject* o) { return setting(s, kOnOffWords, 2, &track(o).lock_); });
    registerKeyword("begin", trackBeginKeyword);
    registerKeyword("end", trackEndKeyword);
}

int AnimTrack::writeKeywords(SceneStream& stream)
{
    int bad = writeQuotedNameLine(stream, "name", name());
    bad |= writeSetting(stream, "trackType", trackType_, kTypeWords, 3);
    bad |= writeSetting(stream, "vis", vis_, kOnOffWords, 2);
    bad |= writeSetting(stream, "solo", solo_, kSoloWords, 3);
    bad |= writeSetting(stream, "lock", lock_, kOnOffWords, 2);
    // Each entry is written by its text, with no test whether an object is bound to it.
    for (const NameHandle& h : associatedObjects_)
        bad |= writeQuotedNameLine(stream, "associatedObject", h.name());
    for (AnimTrackSegment* segment : segments_)
        bad |= segment->writeObject(stream);
    return bad ? -1 : 0;
}

void AnimTrack::addPose()
{
    // The unique_ptr keeps the pose until the list has taken it, so an exception from append
    // doesn't leak it; release then hands ownership to the track.
    std::unique_ptr<AnimPose> pose(new AnimPose(scene(), this));
    segments_.append(pose.get());
    pose.release();
}

void AnimTrack::addTransition()
{
    std::unique_ptr<AnimTransition> transition(new AnimTransition(scene(), this));
    segments_.append(transition.get());
    transition.release();
}

int32_t AnimTrack::addAssociatedObjects(const GrowArray<NamedObject*>& objects, NamedObject* anchor, bool after)
{
    reading_.reset();
    int32_t at = -1;
    // The loop runs on after a match, so the last matching entry becomes the anchor. A null anchor
    // matches the entries bound to no object.
    for (int32_t k = 0; k < associatedObjects_.count; ++k)
        if (anim::referenced(associatedObjects_[k]) == anchor)
            at = k;
    if (objects.count == 0)
        return at;
    // What the list holds, known once for the whole call.
    anim::HeldNames held(anim::HeldNames::kEntries);
    for (NamedObject* object : objects)
        if (object)
            associate(object, at, after, held);
    // The count is that of the list passed in, including null objects and those the track held
    // already.
    return objects.count;
}

void AnimTrack::associate(NamedObject* object, int32_t at, bool after, anim::HeldNames& names)
{
    GrowArray<NameHandle>& list = associatedObjects_;
    names.follow(list, scene()->nameRegistry());
    if (names.holds(object->nameHandle()))
        return;
    // The handle that entry refers to may be built in scratch, so scratch has to live until the
    // list has taken it.
    std::optional<NameHandle> scratch;
    const NameHandle& entry = anim::referenceIn(scene()->nameRegistry(), object, scratch);
    if (at < 0) {
        list.append(entry);
        names.inserted(list, list.count - 1);
    } else {
        // The new entry lands at before + 1. With at = 0 and after false, before is -1 and the
        // entry becomes the first of the list.
        const int32_t before = after ? at : at - 1;
        list.insertAfter(entry, before);
        names.inserted(list, before + 1);
    }
}

// Appends to both lists without emptying them, so they have to be empty beforehand: in the
// constructors they are, and assign clears them. The names are bound anew by their text because
// source may belong to another scene.
void AnimTrack::copyContentsFrom(const AnimTrack& source)
{
    reading_.reset();
    trackType_ = source.trackType_;
    for (const NameHandle& h : source.associatedObjects_)
        associatedObjects_.append(NameHandle(scene()->nameRegistry(), h.name()));
    for (AnimTrackSegment* segment : source.segments_) {
        if (segment->segmentKind() == AnimTrackSegment::kPose) {
            addPose();
            // The add call has just put the new segment last, and segmentKind has settled the
            // type, which is what makes the static casts valid.
            static_cast<AnimPose*>(segments_[segments_.count - 1])->copyFrom(static_cast<const AnimPose&>(*segment));
        } else {
            addTransition();
            static_cast<AnimTransition*>(segments_[segments_.count - 1])
                ->copyFrom(static_cast<const AnimTransition&>(*segment));
        }
    }
}

void AnimTrack::tearDown()
{
    // One group per node, the first met in segment order; the nodes met are
    // kept in a set, not searched for in the groups kept.
    GrowArray<AnimGroup*> groups;
    // Groups of several segments can share one node. Handling each node once keeps destroyChild
    // from being called again for a node already gone.
    std::unordered_set<const TransformNode*> nodes;
    for (AnimTrackSegment* segment : segments_)
        for (AnimGroup* g : segment->groups())
            if (nodes.insert(g->groupNode()).second)
                groups.append(g);
    for (int32_t i = groups.count - 1; i >= 0; --i) {
        // The members leave first; otherwise they would still hang under the node when it is
        // destroyed.
        groups[i]->detachMembers();
        // Only a group node goes: a name that a damaged file bound to the
        // root or to another kind of object leaves that object alone.
        TransformNode* node = groups[i]->groupNode();
        if (node && node->kindCode() == kKindGroup)
            scene()->destroyChild(node);
    }
    // Only now may the segments go, since the list above points to groups that they own and
    // delete.
    for (int32_t i = segments_.count - 1; i >= 0; --i)
        delete segments_[i];
    segments_.count = 0;
}

AnimTrack& AnimTrack::assign(const AnimTrack& other)
{
    // Without this test tearDown would delete the very segments that are to be copied.
    if (this == &other)
        return *this;
    tearDown();
    anim::clearHandles(associatedObjects_);
    copyContentsFrom(other);
    return *this;
}
