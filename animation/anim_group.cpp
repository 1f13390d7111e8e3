/*
 * Keeps a group as one scene node and a list of members, held as name handles that are resolved
 * whenever the objects are needed. While a block is read, its groupObject lines share the helper
 * in reading_, which knows the members met so far, and the end keyword drops it. addMember, assign
 * and remap drop it as well, because they change the members without telling it.
 */
#include "animation/anim_group.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cstring>
#include <unordered_set>

int groupNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    AnimGroup& g = anim::on<AnimGroup>(object);
    // An unknown name makes a new node only when referenceFlag is set; otherwise the group keeps
    // the node it had.
    if (NamedObject* node = g.scene_->findGroup(name))
        g.setGroupNode(node);
    else if (stream.referenceFlag)
        g.setGroupNode(anim::newGroupNode(g.scene_, name));
    // A new node may take a name the members hold unbound.
    if (g.reading_)
        g.reading_->drop();
    return 0;
}

int groupObjectKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (anim::readWord(stream, name) != 0)
        return -1;
    AnimGroup& g = anim::on<AnimGroup>(object);
    if (!g.reading_)
        g.reading_.reset(new anim::HeldNames(anim::HeldNames::kObjects));
    anim::HeldNames& held = *g.reading_;
    NamedObject* member = g.scene_->findObject(name);
    if (!member && stream.referenceFlag) {
        member = anim::placeholderObject(g.scene_, name);
        held.met(member);
    }
    // As addMember, with the members known from the lines before.
    held.follow(g.members_, g.scene_->nameRegistry());
    // A member listed twice is added once. The helper answers this in place of isMember(), which
    // would walk the whole list for each line read.
    if (member && !held.binds(member)) {
        std::optional<NameHandle> scratch;
        g.members_.append(anim::referenceIn(g.scene_->nameRegistry(), member, scratch));
        // Has to follow the append, as it passes the index of the entry just added.
        held.inserted(g.members_, g.members_.count - 1);
    }
    return 0;
}

int groupEndKeyword(SceneStream& stream, KeywordObject* object)
{
    anim::on<AnimGroup>(object).reading_.reset();
    return endKeywordHandler(stream, object);
}

namespace {

int groupTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (anim::readWord(stream, word) != 0)
        return -1;
    // Only the exact word "hard" gives kHard; any other word, "Hard" included, gives kSoft.
    anim::on<AnimGroup>(object).groupType = std::strcmp(word, "hard") == 0 ? AnimGroup::kHard : AnimGroup::kSoft;
    return 0;
}

int autoGroupKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) != 0)
        return -1;
    // Any nonzero number counts as set, so -3 is stored as 1.
    anim::on<AnimGroup>(object).autoGroup = v != 0 ? 1 : 0;
    return 0;
}

}  // namespace

AnimGroup::AnimGroup(SceneX* scene, const char* nodeName, int32_t type) : scene_(scene)
{
    // Must come before the type is stored, since it resets groupType to kSoft.
    registerKeywords();
    NamedObject* node = scene->findGroup(nodeName);
    if (!node)
        node = anim::newGroupNode(scene, nodeName);
    setGroupNode(node);
    groupType = type;
}

AnimGroup::~AnimGroup()
{
    // Runs while members_ still exists, as fields are destroyed only after this body. The node is
    // not touched.
    detachMembers();
}

Registry* AnimGroup::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimGroup::registerKeywords()
{
    groupType = kSoft;
    autoGroup = 0;
    registerKeyword("groupName", groupNameKeyword);
    registerKeyword("groupType", groupTypeKeyword);
    registerKeyword("autoGroup", autoGroupKeyword);
    registerKeyword("groupObject", groupObjectKeyword);
    registerKeyword("end", groupEndKeyword);
}

TransformNode* AnimGroup::groupNode() const
{
    return asTransformNode(anim::referenced(node_));
}

void AnimGroup::setGroupNode(NamedObject* node)
{
    anim::bindReference(node_, node);
}

bool AnimGroup::isMember(const NamedObject* object, int32_t* index) const
{
    // The test of object keeps a null argument from matching an unbound member, which also
    // resolves to null.
    for (int32_t i = 0; object && i < members_.count; ++i)
        if (anim::referenced(members_[i]) == object) {
            if (index)
                *index = i;
            return true;
        }
    if (index)
        *index = -1;
    return false;
}

int AnimGroup::addMember(NamedObject* object)
{
    // Dropped even when the object is then refused. Null is refused with -1, like an object that
    // is already a member.
    reading_.reset();
    if (!object || isMember(object))
        return -1;
    members_.append(NameHandle(scene_->nameRegistry(), object->name()));
    return 0;
}

GrowArray<NamedObject*> AnimGroup::memberObjects() const
{
    GrowArray<NamedObject*> objects;
    // Nulls are kept so that entry i here belongs to members()[i].
    for (const NameHandle& m : members_)
        objects.append(anim::referenced(m));
    return objects;
}

void AnimGroup::detachMembers()
{
    for (const NameHandle& m : members_)
        anim::parentTo(asTransformNode(anim::referenced(m)), nullptr);
}

bool AnimGroup::sameMembership(const AnimGroup& other) const
{
    // With equal counts it is enough to find each of these members in the other group, provided no
    // member is listed twice; addMember and groupObject keep repeats out.
    if (!anim::sameEntry(node_, other.node_) || members_.count != other.members_.count)
        return false;
    // Pair by pair, two groups of 100 could take up to 10000 comparisons; the set takes 100
    // insertions and at most 100 look-ups.
    if (members_.count > 16) {
        // Many members: the other's entries in a set instead of a walk each.
        std::unordered_set<const RegEntry*> theirs;
        for (const NameHandle& h : other.members_)
            theirs.insert(h.resolve());
        for (const NameHandle& mine : members_)
            if (!theirs.count(mine.resolve()))
                return false;
        return true;
    }
    for (const NameHandle& mine : members_) {
        bool found = false;
        for (const NameHandle& theirs : other.members_)
            if (anim::sameEntry(mine, theirs)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

AnimGroup& AnimGroup::assign(const AnimGroup& source)
{
    if (this == &source)
        return *this;
    reading_.reset();
    const char* nodeName = source.node_.name();
    if (TransformNode* sourceNode = source.groupNode()) {
        if (scene_->nameRegistry().find(nodeName)) {
            // A handle belongs to one scene's registry, so it is shared only within the same
            // scene; across scenes the name is bound again by its text.
            if (source.scene_ == scene_)
                node_.assign(source.node_);
            else
                anim::bindByText(node_, scene_, nodeName);
        } else {
            setGroupNode(anim::newGroupNode(scene_, nodeName, sourceNode));
        }
    } else {
        // The source has no node to copy, so only its name is taken over.
        anim::bindByText(node_, scene_, nodeName);
    }
    // detachMembers() is not called here, so a caller that wants the old members at the scene root
    // has to call it first.
    anim::clearHandles(members_);
    for (const NameHandle& m : source.members_)
        members_.append(NameHandle(scene_->nameRegistry(), m.name()));
    groupType = source.groupType;
    return *this;
}

void AnimGroup::remap(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
                      const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames)
{
    remap(anim::RemapTable(oldObjects, newObjects, oldGroups, newGroupNodeNames));
}

bool AnimGroup::remap(const anim::RemapTable& table)
{
    reading_.reset();
    // Node and members are remapped independently, and a handle the table has no answer for keeps
    // its binding.
    const char* newNode = table.newGroupNodeName(node_);
    if (newNode)
        anim::bindByText(node_, scene_, newNode);
    for (NameHandle& m : members_)
        if (const NamedObject* newObject = table.newObject(m))
            anim::bindToName(m, scene_, newObject);
    // Speaks for the node only: rebinding nothing but members gives false.
    return newNode != nullptr;
}

int AnimGroup::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    bad |= writeQuotedNameLine(stream, "groupName", node_.name());
    bad |= writeFormattedLine(stream, "groupType \"%s\"\n", groupType != kSoft ? "hard" : "soft");
    bad |= writeFormattedLine(stream, "autoGroup %d\n", autoGroup ? 1 : 0);
    // Members are written in list order, the order in which reading appends them.
    for (const NameHandle& m : members_)
        bad |= anim::writeReferenceLine(stream, scene_, "groupObject", m.name(), false);
    return bad ? -1 : 0;
}
