#pragma once
// AnimTrackSegment: the base of the two kinds of track segment, poses (kind
// 0) and transitions (kind 1). It holds what both share: the frame range, a
// description, the segment's groups and element caches (one per animated 3D
// object, group node or camera), the animation version it was read with, and
// the operations on them: building and finding caches and groups, parenting
// elements to their group nodes, the centre of a set of elements, rebinding
// references after a scene copy, the base keywords and the base writer.
//
// A segment whose frame count is below 1 is empty: the per-frame operations
// do nothing for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "animation/anim_address_index.h"
#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "geometry/transform_value.h"

class AnimElementCache;
class AnimGroup;
class AnimTrack;
class NamedObject;
class SceneX;
class TransformNode;

class AnimTrackSegment : public KeywordObject {
public:
    enum SegmentKind : int32_t { kPose = 0, kTransition = 1 };
    static constexpr int32_t kDescriptionSize = 256;  // 255 characters and the NUL

    // The track is not kept.
    AnimTrackSegment(SceneX* scene, AnimTrack* track);
    // Deletes the groups (their members go to the scene root), then the caches.
    ~AnimTrackSegment() override;
    AnimTrackSegment(const AnimTrackSegment&) = delete;
    // From the engine allocator: running out raises "bad allocation".
    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }
    AnimTrackSegment& operator=(const AnimTrackSegment&) = delete;

    // animVersion, frameStart, frameEnd, description, then the groups and the
    // caches as nested blocks.
    int writeKeywords(SceneStream& stream) override;
    const char* className() override { return "AnimTrackSegment"; }
    // The scene, modified byte, frames, state bytes and description; then the
    // source's groups and caches appended after this segment's own.
    virtual void copyFrom(const AnimTrackSegment& source);
    // After a scene copy (this segment a copy of source): the description,
    // then every group and cache rebinds from the old objects and group
    // nodes to the new ones at the same positions.
    virtual void remapReferences(const AnimTrackSegment& source, const GrowArray<NamedObject*>& oldObjects,
                                 const GrowArray<NamedObject*>& newObjects, const GrowArray<AnimGroup*>& oldGroups,
                                 const GrowArray<const char*>& newGroupNodeNames);
    virtual int32_t segmentKind() const = 0;
    // One new cache per element (the cache list is replaced when elements
    // are given), bound as an object or a camera.
    virtual int buildObjectCaches(const GrowArray<NamedObject*>& elements);
    virtual int buildCameraCaches(const GrowArray<NamedObject*>& elements);
    // Rebuilds the per-element data when modified.
    virtual int evaluate(const GrowArray<AnimTrackSegment*>& segments, int32_t index) = 0;
    // From a segment of the same kind; -1 for another kind.
    virtual int assign(int32_t mode, AnimTrackSegment& source) = 0;
    // The source's contents with this segment's frame range kept; -1 for another kind.
    virtual int copyContents(AnimTrackSegment& source) = 0;
    virtual void frameHook(double frame, const GrowArray<NamedObject*>& elements, const TransformValue* transforms);
    virtual int applyAtTime(double time, bool useStart) = 0;

    // Printable characters (0x20-0x7E) stay, a double quote becoming an
    // apostrophe; anything else becomes an underscore; at most 255 characters.
    void setDescription(const char* text);
    const char* description() const { return description_; }

    // A new group of that name ("__grp" for null), type 0.
    AnimGroup* addGroup(const char* name);
    AnimElementCache* addElementCache();
    const GrowArray<AnimGroup*>& groups() const { return groups_; }
    const GrowArray<AnimElementCache*>& elementCaches() const { return caches_; }
    // The begin line of a nested block in the segment's block: reads the
    // tag, marks the segment modified and enters a new group or element
    // cache for their tags, else the record ownRecord answers for the tag;
    // -1 when there is none.
    int beginNested(SceneStream& stream, KeywordObject* (*ownRecord)(AnimTrackSegment& segment, const char* tag));

    // The first match in list order, its index through index (-1 when none).
    static AnimGroup* findGroupContaining(const GrowArray<AnimGroup*>& groups, const NamedObject* object,
                                          int32_t* index = nullptr);
    static AnimGroup* findGroupByNode(const GrowArray<AnimGroup*>& groups, const NamedObject* node,
                                      int32_t* index = nullptr);
    static AnimElementCache* findCacheByGroupNode(const GrowArray<AnimElementCache*>& caches,
                                                  const NamedObject* node, int32_t* index = nullptr);
    static AnimElementCache* findCacheByObject(const GrowArray<AnimElementCache*>& caches,
                                               const NamedObject* object, int32_t* index = nullptr);
    static AnimElementCache* findCacheByCamera(const GrowArray<AnimElementCache*>& caches,
                                               const NamedObject* camera, int32_t* index = nullptr);

    // The same first matches, looked up in maps made once from the lists,
    // for passes that ask for every element of a track. The lists and the
    // groups' members must not change while one is used.
    class Lookup {
    public:
        Lookup(const GrowArray<AnimGroup*>& groups, const GrowArray<AnimElementCache*>* caches = nullptr);
        AnimGroup* groupContaining(const NamedObject* object, int32_t* index = nullptr) const;
        AnimGroup* groupByNode(const NamedObject* node, int32_t* index = nullptr) const;
        // These need the caches given at construction.
        AnimElementCache* cacheByGroupNode(const NamedObject* node, int32_t* index = nullptr) const;
        AnimElementCache* cacheByObject(const NamedObject* object, int32_t* index = nullptr) const;
        AnimElementCache* cacheByCamera(const NamedObject* camera, int32_t* index = nullptr) const;
        const GrowArray<AnimGroup*>& groups() const { return groups_; }
        const GrowArray<AnimElementCache*>* caches() const { return caches_; }

    private:
        const GrowArray<AnimGroup*>& groups_;
        const GrowArray<AnimElementCache*>* caches_;
        // Each object's first index: a look-up made for every rebuild
        // allocates once per map, not once per entry.
        anim::AddressIndex members_, nodes_, cacheNodes_, cacheObjects_, cacheCameras_;
    };

    // The flags of the first cache of each element in a track's segments,
    // each segment's read on first use: a pass that asks, for every element
    // of a segment, about the segments before it holds one, and reads the
    // flags without going back to the caches. Each element is numbered once
    // for the whole track, and a segment keeps one byte of flags per number.
    // The segments' cache lists and their flags must not change while it is
    // used.
    class TrackLookups {
    public:
        explicit TrackLookups(const GrowArray<AnimTrackSegment*>& segments);
        ~TrackLookups();
        TrackLookups(const TrackLookups&) = delete;
        TrackLookups& operator=(const TrackLookups&) = delete;

        enum Flags : int32_t { kInherited = 1, kAnimated = 2 };
        // The flags of the first cache of the segment at index (in range)
        // whose group node (else camera, else object) is the one given; -1
        // when the segment has none.
        int32_t flagsOf(int32_t index, const NamedObject* groupNode, const NamedObject* camera,
                        const NamedObject* object);

    private:
        enum Kind { kGroupNode, kCamera, kObject, kKinds };
        void read(int32_t index);
        // The element's number, given one on first sight.
        int32_t number(Kind kind, const NamedObject* node);

        const GrowArray<AnimTrackSegment*>& segments_;
        anim::AddressIndex numbers_[kKinds];
        int32_t numbered_ = 0;
        std::vector<uint8_t> read_;
        // Per segment, by element number: the flags, or -1 for no cache.
        std::vector<std::vector<int8_t>> flags_;
        // The last element asked about, whose number a walk over the
        // segments asks for again.
        Kind lastKind_ = kObject;
        const NamedObject* lastNode_ = nullptr;
        int32_t lastNumber_ = -1;
    };

    // While one lives, the look-ups asked for through lookupOf over the same
    // lists are made once and shared: a transition's rebuild, whose steps
    // each look up every element, holds one. The lists and the groups'
    // members must not change while it lives.
    class LookupScope {
    public:
        LookupScope();
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;

    private:
        friend class AnimTrackSegment;
        // The nodes of a cache list's elements, read once from their names:
        // each cache's object and group node as nodes (null when none).
        struct ElementNodes {
            const GrowArray<AnimElementCache*>* caches;
            std::vector<TransformNode*> objects, groupNodes;
        };
        LookupScope* outer_;
        std::vector<std::unique_ptr<Lookup>> made_;
        std::vector<std::unique_ptr<ElementNodes>> nodes_;
    };
    // The look-up of groups, and of caches when given: the living scope's
    // shared one, else one made into own.
    static const Lookup& lookupOf(const GrowArray<AnimGroup*>& groups, const GrowArray<AnimElementCache*>* caches,
                                  std::unique_ptr<Lookup>& own);

    // Parents every cached object to its first group's node, or to the scene
    // root when it is in none; cached group nodes go to the root. An empty
    // group list therefore puts every cached element at the root.
    void attachElementsToGroups(const GrowArray<AnimElementCache*>& caches, const GrowArray<AnimGroup*>& groups);
    // The pivot point of the elements: one element's world pivot; for
    // several the mean of their pivots (version 3 and older) or the centre of
    // their world boxes, objects without preview vertices left out.
    Vec3 elementsCentre(const GrowArray<NamedObject*>& elements) const;

    SceneX* scene() const { return scene_; }
    int32_t frameStart() const { return frameStart_; }
    int32_t frameCount() const { return frameCount_; }
    void setFrameRange(int32_t start, int32_t count)
    {
        frameStart_ = start;
        frameCount_ = count;
    }
    int32_t versionMajor() const { return versionMajor_; }
    int32_t versionMinor() const { return versionMinor_; }
    void setVersion(int32_t major, int32_t minor)
    {
        versionMajor_ = major;
        versionMinor_ = minor;
    }
    bool isEmpty() const { return frameCount_ < 1; }

    uint8_t modified = 0;
    uint8_t stateBytes[2] = {0, 0};  // cleared and copied, read by nothing

protected:
    // The base keywords, in the derived class's registry.
    void registerBaseKeywords();
    // Deletes every group or cache and empties the list.
    void dropGroups();
    void dropCaches();
    void copyFrames(const AnimTrackSegment& source);

private:
    int buildCaches(const GrowArray<NamedObject*>& elements, bool cameras);
    friend int segmentVersionKeyword(SceneStream& stream, KeywordObject* object);
    friend int segmentFrameStartKeyword(SceneStream& stream, KeywordObject* object);
    friend int segmentFrameEndKeyword(SceneStream& stream, KeywordObject* object);

    SceneX* scene_;
    int32_t frameStart_ = 0;
    int32_t frameCount_ = 0;
    char description_[kDescriptionSize];
    GrowArray<AnimGroup*> groups_;
    GrowArray<AnimElementCache*> caches_;
    int32_t versionMajor_ = 4;
    int32_t versionMinor_ = 0;
};
