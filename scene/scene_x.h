#pragma once
// SceneX: the scene. It owns every object of one scene in one list per kind,
// the name registry in which their names are interned, the root node, the
// selection, the animation globals and the undo history, and is itself the
// keyword object whose block holds all its children. SceneBase is the
// interface that the objects and the rest of the engine call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"
#include "foundation/vec.h"

class NamedObject;
class TransformNode;
class Root;
class AnimGlobals;
class PathString;
class SceneStream;
class qvBitmap;

// The undo history a scene owns; the snapshot ring derives from it.
class SceneHistory {
public:
    virtual ~SceneHistory() = default;
};

class SceneBase : public KeywordObject {
public:
    ~SceneBase() override = default;

    int writeKeywords(SceneStream& stream) override;
    virtual void clearMarks() {}
    virtual void reserved4() {}
    virtual Registry& nameRegistry() = 0;
    virtual const char* sceneName() const = 0;
    virtual void setSceneName(const char* text) = 0;
    // Makes name (a buffer of at least 256 characters) a name that neither
    // this scene nor other holds or refers to; returns 0.
    virtual int uniqueName(char* name, SceneBase* other);
    virtual void makeNameUnique(char* name);
    virtual TransformNode* rootNode() { return nullptr; }
    virtual NamedObject* firstSelected();
    virtual void select(NamedObject* object) = 0;
    virtual void toggleSelected(NamedObject* object) = 0;
    virtual void addToSelection(NamedObject* object) = 0;
    virtual void makeFirstSelected(NamedObject* object) = 0;
    virtual int32_t selectionCount() const = 0;
    virtual NamedObject* selected(int32_t i) const = 0;
    virtual void deleteSelected() = 0;
    virtual void clearSelection() = 0;
    virtual Box3 sceneBounds() = 0;
    virtual void addChild(NamedObject* object, int32_t kind) = 0;
    // index -1 inserts at the front.
    virtual void insertChildAfter(NamedObject* object, int32_t kind, int32_t index) = 0;
    virtual void removeChild(NamedObject* object, int32_t kind) = 0;
    // The names the document code uses for three of the operations above.
    void toggleSelection(NamedObject* object) { toggleSelected(object); }
    void makePrimary(NamedObject* object) { makeFirstSelected(object); }
    Box3 worldBounds() { return sceneBounds(); }

    virtual void reserved24() {}
    virtual void reserved25() {}

    // The list that holds a kind, or null (the base and the kinds 9, 10, 12
    // and 13 have none). The count, find and get families below all go
    // through it: count = the list's count, get(i) = element i (i below the
    // count), find(name) = the object bound to name when it is of the list's
    // kind, else null.
    virtual GrowArray<NamedObject*>* childList(int32_t kind);

    int32_t childCount(int32_t kind);
    NamedObject* findChild(int32_t kind, const char* name);
    NamedObject* child(int32_t kind, int32_t i);

    int32_t cameraCount() { return childCount(3); }
    NamedObject* findCamera(const char* name) { return findChild(3, name); }
    NamedObject* camera(int32_t i) { return child(3, i); }
    int32_t objectCount() { return childCount(0); }
    NamedObject* findObject(const char* name) { return findChild(0, name); }
    NamedObject* object(int32_t i) { return child(0, i); }
    int32_t lightCount() { return childCount(2); }
    NamedObject* findLight(const char* name) { return findChild(2, name); }
    NamedObject* light(int32_t i) { return child(2, i); }
    int32_t groupCount() { return childCount(4); }
    NamedObject* findGroup(const char* name) { return findChild(4, name); }
    NamedObject* group(int32_t i) { return child(4, i); }
    int32_t profileCount() { return childCount(8); }
    NamedObject* findProfile(const char* name) { return findChild(8, name); }
    NamedObject* profile(int32_t i) { return child(8, i); }
    int32_t materialCount() { return childCount(7); }
    NamedObject* findMaterial(const char* name) { return findChild(7, name); }
    NamedObject* material(int32_t i) { return child(7, i); }
    int32_t imageMapCount() { return childCount(5); }
    NamedObject* findImageMap(const char* name) { return findChild(5, name); }
    NamedObject* imageMap(int32_t i) { return child(5, i); }
    int32_t imageFileCount() { return childCount(6); }
    NamedObject* findImageFile(const char* name) { return findChild(6, name); }
    NamedObject* imageFile(int32_t i) { return child(6, i); }
    int32_t animTrackCount() { return childCount(11); }
    NamedObject* findAnimTrack(const char* name) { return findChild(11, name); }
    NamedObject* animTrack(int32_t i) { return child(11, i); }
    int32_t textBlockCount() { return childCount(14); }
    NamedObject* findTextBlock(const char* name) { return findChild(14, name); }
    NamedObject* textBlock(int32_t i) { return child(14, i); }
    // The twelfth list, which no class uses.
    int32_t extraCount() { return 0; }
    NamedObject* findExtra(const char*) { return nullptr; }
    NamedObject* extra(int32_t) { return nullptr; }
};

class SceneX : public SceneBase {
public:
    SceneX();
    explicit SceneX(const char* name);
    ~SceneX() override;
    SceneX(const SceneX&) = delete;
    SceneX& operator=(const SceneX&) = delete;

    // The scene block writer: name, animation globals when modified, then the
    // marked children (all with the write-all flag) list by list.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "SceneX"; }
    void clearMarks() override;
    Registry& nameRegistry() override { return names_; }
    const char* sceneName() const override { return name_; }
    void setSceneName(const char* text) override;
    TransformNode* rootNode() override;
    void select(NamedObject* object) override;
    void toggleSelected(NamedObject* object) override;
    void addToSelection(NamedObject* object) override;
    void makeFirstSelected(NamedObject* object) override;
    int32_t selectionCount() const override { return selection_.count - selectionGaps_; }
    NamedObject* selected(int32_t i) const override;
    void deleteSelected() override;
    void clearSelection() override;
    Box3 sceneBounds() override;
    void addChild(NamedObject* object, int32_t kind) override;
    void insertChildAfter(NamedObject* object, int32_t kind, int32_t index) override;
    void removeChild(NamedObject* object, int32_t kind) override;
    GrowArray<NamedObject*>* childList(int32_t kind) override;
    // Takes each object out of the kind's list and puts it back at its place
    // (after place - 1; a place past the end puts it last), in the order
    // given, as removeChild and insertChildAfter would; for places that do
    // not decrease, in one pass over the list.
    void placeChildren(int32_t kind, const std::vector<std::pair<NamedObject*, int32_t>>& places);

    int32_t objectStyleCount() { return childCount(1); }
    NamedObject* findObjectStyle(const char* name) { return findChild(1, name); }
    NamedObject* objectStyle(int32_t i) { return child(1, i); }
    // The object bound to name, of any kind, or null.
    NamedObject* findByName(const char* name);

    // The place in its list of the first 3D object or camera of the name, or
    // -1; found through an index of the list's names.
    int32_t objectIndex(const char* name) { return placeByName(0, name); }
    int32_t cameraIndex(const char* name) { return placeByName(3, name); }
    // An object that took another name entry instead of renaming its own: the
    // look-ups by name no longer find it under the old name.
    void nameRebound();
    // Destroys one object by kind and class tag; the selection is not touched
    // (a destroyed object leaves the selection by itself). True when the
    // object was destroyed.
    bool destroyChild(NamedObject* object);
    void bringToFrontOfSelection(NamedObject* object);
    // True when the selection holds object, found without a walk of it.
    bool holdsSelected(const NamedObject* object) const { return selectedTimes_.count(object) > 0; }
    // Takes a destroyed object out of the selection, keeping the order.
    void forgetSelected(NamedObject* object);

    // While one lives, an object taken out of a kind list leaves a gap (a
    // null entry) there instead of moving the rest down; each list's gaps
    // are closed, keeping the order, when it is next asked for or when the
    // last batch ends. Taking many objects out thus stays linear in any
    // order. Batches nest.
    class RemovalBatch {
    public:
        explicit RemovalBatch(SceneX& scene) : scene_(scene) { ++scene_.removalBatches_; }
        ~RemovalBatch() { scene_.endRemovalBatch(); }
        RemovalBatch(const RemovalBatch&) = delete;
        RemovalBatch& operator=(const RemovalBatch&) = delete;

    private:
        SceneX& scene_;
    };

    // Nodes whose children's names are indexed hear of every rename of a
    // name entry of the scene.
    void trackChildIndex(TransformNode* node, bool on);
    void nameRenamed(RegEntry* from, RegEntry* to);

    void markKept();
    void markUsed(bool withContent);
    // Flags: 1 keeps every 3D object, 2 every object style, 4 every material.
    void purgeUnused(int32_t flags);
    bool isInUse(NamedObject* object);
    bool isObjectInUse(NamedObject* object) { return isInUse(object); }
    void setObjectsPersistent(uint8_t value);
    void setTracksPersistent(uint8_t value);
    void setTextBlocksPersistent(uint8_t value);
    // The largest N such that prefix followed by the digits of N is a name
    // of the registry; 0 when none.
    int32_t highestNameNumber(const char* prefix);

    // Merges image files of equal paths into the first of them (their maps
    // follow) and checks that every file still exists, offering a missing
    // one to the loader while allowed. 0, or -1 when the loader was cancelled.
    int mergeDuplicateImageFiles(int (*loader)(const char* fileName, PathString& path, qvBitmap** thumbnail),
                                 uint8_t* changed, bool allow);

    // Object-only writer used to export objects: persistent children (all
    // with the write-all flag) of the object lists, no name, no globals.
    int writeObjects(SceneStream& stream);

    AnimGlobals* animGlobals() const { return animGlobals_; }
    uint8_t settingsOnly = 0;  // set by the document while it writes its preferences
    uint8_t writeAll = 0;      // both writers write every child regardless of its bytes
    SceneHistory* undoHistory = nullptr;  // made on first use, owned

private:
    void construct(const char* name);
    void registerKeywords();
    // Blocks of the listed kinds' children whose byte is set (all with writeAll).
    int writeChildren(SceneStream& stream, const int32_t* kinds, size_t kindCount, uint8_t NamedObject::*byte);
    int writeGroupsParentsFirst(SceneStream& stream, GrowArray<NamedObject*>& groups, uint8_t NamedObject::*byte);
    void sweep(int32_t kind);
    void markList(int32_t kind);
    // Selection entries: appended, taken out (leaving a gap that is closed
    // when the selection is next read by position) and counted per object.
    void appendSelected(NamedObject* object);
    bool takeOutSelected(NamedObject* object);
    void closeSelectionGaps() const;
    void emptySelection();
    // Closes the gaps that removals in a batch left in list i (an index of
    // lists_), keeping the order; only the entries after the first gap move.
    void closeListGaps(int i);
    void endRemovalBatch();
    int32_t placeByName(int32_t kind, const char* name);

    // A list's names, each with the place of its first entry: made on the
    // first look-up, dropped when the list changes or an object takes another
    // entry, made again after a rename in the registry.
    struct NameIndex {
        std::unordered_map<std::string, int32_t> places;
        bool made = false;
        uint64_t renames = 0;
    };

    char name_[256];
    Root* root_ = nullptr;
    // The selected objects in order; a null entry is a gap a removal left.
    mutable GrowArray<NamedObject*> selection_;
    mutable int32_t selectionGaps_ = 0;
    mutable int32_t firstSelectedSlot_ = 0;  // no gap before it
    std::unordered_map<const NamedObject*, int32_t> selectedTimes_;
    // While a sweep runs: the objects of its list not destroyed yet.
    std::unordered_set<const NamedObject*>* sweepWatch_ = nullptr;
    Registry names_;
    GrowArray<NamedObject*> lists_[12];
    int32_t listGaps_[12] = {};
    int32_t firstListGap_[12] = {};  // while a list has gaps: none before this index
    int32_t removalBatches_ = 0;
    NameIndex nameIndices_[12];
    AnimGlobals* animGlobals_ = nullptr;
    // The nodes with an index of their children, each with its place here.
    std::vector<TransformNode*> indexedNodes_;
    std::unordered_map<const TransformNode*, size_t> indexedSlots_;
};
