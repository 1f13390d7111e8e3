#pragma once
// TransformNode: a NamedObject with a place in the node tree: a local
// TransformValue relative to its parent, a cached world matrix, the parent's
// name and the names of its children. Root is the one unparented node of a
// scene; Group is a node without content that other nodes are parented to.

#include <cstdint>
#include <memory>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "geometry/transform_value.h"
#include "scene/named_object.h"

class TransformNode : public NamedObject {
public:
    enum : int32_t {
        kDisabled = 1,   // flag bit 0
        kReserved = 2,   // flag bit 1: tested by isActive, set by nothing
    };

    TransformNode(SceneX* scene, int32_t kind, const char* name);
    // A new node under root that takes the source's flags and local transform.
    TransformNode(SceneX* scene, int32_t kind, const char* name, const TransformNode& source);
    TransformNode(SceneX* scene, int32_t kind, const TransformNode& source, int32_t namingMode);
    ~TransformNode() override;

    int writeKeywords(SceneStream& stream) override;
    TransformNode* asNode() override { return this; }

    // Copies the flags word and the local transform.
    virtual void copyTransform(const TransformNode& other);
    virtual TransformValue& localTransform() { return local_; }
    // A copy of the local transform whose matrix is the world matrix.
    virtual TransformValue worldTransform();
    // Recomputed on every call.
    virtual const Matrix4& worldMatrix();
    // The origin of the world matrix, recomputed on every call; under an
    // unmoved parentless node it is read off the local matrix, and the cached
    // world matrix is left as it is.
    Vec3 worldOrigin();
    // 1 when the world segment p0-p1 crosses the local box; touching counts.
    virtual int intersectsSegment(const Vec3& p0, const Vec3& p1);
    // The base has no content: the empty box. meshMode 0 is preview.
    virtual Box3 localBounds(int meshMode);
    virtual Box3 worldBounds();
    virtual void registerKeywords();

    const TransformValue& localTransform() const { return local_; }
    // The node that the parent name is bound to, or null.
    TransformNode* parent() const;
    const NameHandle& parentHandle() const { return parent_; }
    int32_t childCount() const { return children_.count - gaps_; }
    TransformNode* child(int32_t i) const;

    // Moves the node under the node bound to h keeping its world placement
    // (the local transform changes only when it must). Throws BadAllocation
    // when h is bound to no node, as callers expect; returns -1, changing
    // nothing, when the new parent is the node itself or one of its
    // descendants; else 0.
    int setParent(const NameHandle& h);
    int setParentByName(const char* name);
    void addChildName(const NameHandle& h);
    void removeChildName(const NameHandle& h);

    int32_t flags() const { return flags_; }
    void setFlags(bool on, int32_t bits);
    bool isEnabled() const { return (flags_ & kDisabled) == 0; }
    bool isActive() const { return (flags_ & (kDisabled | kReserved)) == 0; }
    bool isRoot() const { return kindCode() == kKindRoot; }
    bool isSelected() const;
    bool isFirstSelected() const;

    void refreshWorldMatrix();
    // Moves the origin to the centre of the children's world box without
    // moving the node (z range 0..0 when flatten); -1 without children.
    int centerOriginOnChildren(bool flatten);
    // The name the document code uses.
    int centreOnChildren(bool zeroZ) { return centerOriginOnChildren(zeroZ); }

    // True when node is this node or lies below it.
    bool isAncestorOf(const TransformNode* node) const;

    // A scene name entry was renamed: an index of the children's names
    // follows it, since every child name it held now reads as the new one.
    void childEntryRenamed(RegEntry* from, RegEntry* to, uint64_t renameCount);

    // The parent keyword: moves the node under the named node keeping its
    // local transform. -1 for a name bound to no node or a cycle.
    int moveUnder(const char* parentName);

protected:
    // Called after each world matrix refresh of a parented node; 3D objects
    // mark their derived data dirty here.
    virtual void worldMatrixRefreshed() {}

private:
    class ChildIndex;

    // Every node but the root starts under the scene's "root".
    void initNode(int32_t kind);
    // The slot of the first child name that is h's entry, or -1.
    int32_t findChildSlot(const NameHandle& h) const;
    void removeChildSlot(int32_t slot);
    // Closes the gaps that removals left, keeping the children's order;
    // only the children after the first gap move.
    void closeGaps() const;
    // The index made again from the children's names as they read now.
    void reindexChildren() const;

    TransformValue local_;
    Matrix4 world_;
    NameHandle parent_;
    // The children's names in the order they joined. A removal from inside
    // the list leaves a gap (a cleared handle) that is closed when children
    // at or after it are next read by position, so that a parent of many
    // children does not move them all for each child that leaves.
    mutable GrowArray<NameHandle> children_;
    mutable int32_t gaps_ = 0;
    mutable int32_t firstGap_ = 0;  // while there are gaps: no gap before this slot
    // Long lists find a child name through an index of entries to slots.
    mutable std::unique_ptr<ChildIndex> index_;
    int32_t flags_ = 0;
};

// A node in a list or selection as a TransformNode, or null for other kinds.
TransformNode* asTransformNode(NamedObject* object);

// Widens box by other, axis by axis: a lower minimum or a higher maximum
// replaces the current one.
void unionBox(Box3& box, const Box3& other);

// The box of the eight corners of box carried through m.
Box3 transformedBox(const Box3& box, const Matrix4& m);

// 1 when the segment p0-p1 crosses the box (slab test on the segment's
// parameter from 0 to 1; touching counts), else 0.
int segmentCrossesBox(const Vec3& p0, const Vec3& p1, const Box3& box);

class Root : public TransformNode {
public:
    explicit Root(SceneX* scene);
    ~Root() override;

    Registry* keywordRegistry() override;
    const char* className() override { return "Root"; }
    int32_t kindCode() const override { return kKindRoot; }
    void markInUse() override { NamedObject::markInUse(); }
};

class Group : public TransformNode {
public:
    Group(SceneX* scene, const char* name);
    // A new group under root with the source's flags and local transform.
    Group(SceneX* scene, const char* name, const TransformNode* source);
    ~Group() override;

    Registry* keywordRegistry() override;
    const char* className() override { return "Group"; }
    int32_t kindCode() const override { return kKindGroup; }
    void markInUse() override { NamedObject::markInUse(); }
};
