#pragma once
// AnimGroup: ties 3D objects of a track segment to one group node of the
// scene, so that the segment moves the members together by moving the node.
// The node and the members are held by name; making a group makes its node
// when the scene has no group of that name, and the node outlives the group.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"

class NamedObject;
class SceneX;
class TransformNode;
namespace anim {
class HeldNames;
class RemapTable;
}

class AnimGroup : public KeywordObject {
public:
    enum GroupType : int32_t { kSoft = 0, kHard = 1 };

    AnimGroup(SceneX* scene, const char* nodeName, int32_t groupType);
    // Parents the members to the scene root; the node stays in the scene.
    ~AnimGroup() override;
    AnimGroup(const AnimGroup&) = delete;
    // From the engine allocator: running out raises "bad allocation".
    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }
    AnimGroup& operator=(const AnimGroup&) = delete;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimGroup"; }

    // The node the node name is bound to, or null.
    TransformNode* groupNode() const;
    const NameHandle& groupNodeName() const { return node_; }
    // Binds the node name to the object's name, or to "unnamed" for null.
    void setGroupNode(NamedObject* node);

    // True for the first member bound to object (its index through index, -1 when none).
    bool isMember(const NamedObject* object, int32_t* index = nullptr) const;
    // -1 when the object is a member already, else 0.
    int addMember(NamedObject* object);
    // The object of each member in order (null for an unbound member).
    GrowArray<NamedObject*> memberObjects() const;
    const GrowArray<NameHandle>& members() const { return members_; }
    // Every bound member is parented to the scene root.
    void detachMembers();
    // The same node and the same members in any order.
    bool sameMembership(const AnimGroup& other) const;

    // Takes the source's node (in this scene: the same-named entry, or a copy
    // of the node when this scene has none of that name), its members by
    // name and its type; autoGroup stays.
    AnimGroup& assign(const AnimGroup& source);
    // After a scene copy: the node and the members that name old groups'
    // nodes and old objects move to the new ones at the same positions.
    void remap(const GrowArray<NamedObject*>& oldObjects, const GrowArray<NamedObject*>& newObjects,
               const GrowArray<AnimGroup*>& oldGroups, const GrowArray<const char*>& newGroupNodeNames);
    // The same through a table made once for a run of remaps; true when the
    // node was rebound.
    bool remap(const anim::RemapTable& table);

    SceneX* scene() const { return scene_; }
    int32_t groupType = kSoft;
    uint8_t autoGroup = 0;

private:
    void registerKeywords();
    friend int groupNameKeyword(SceneStream& stream, KeywordObject* object);
    friend int groupObjectKeyword(SceneStream& stream, KeywordObject* object);
    friend int groupEndKeyword(SceneStream& stream, KeywordObject* object);

    SceneX* scene_;
    NameHandle node_;
    GrowArray<NameHandle> members_;
    // While a block is read: what its groupObject lines know of the members.
    std::unique_ptr<anim::HeldNames> reading_;
};
