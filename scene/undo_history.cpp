/*
 * Gives each scene a bounded history of undo steps, each made of object copies in a snapshot scene
 * of its own and a list of names. Recording fills the slot at position and then advances it;
 * undoing takes the slot just before position, deletes, re-inserts or merges objects by name, and
 * leaves a redo entry in that slot. Slots 0 to levels - 1 are the history and the slot at levels
 * is a spare. The operations must be set first: without them nothing is recorded or undone.
 */
#include "scene/undo_history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scene/group_marker.h"
#include "scene/named_object.h"
#include "scene/transform_node.h"

namespace {

// The undo copies and merges objects and deletes them through the document's
// own operations, so that a step brings back exactly what the document's
// commands would have made.
UndoOperations* operations = nullptr;

// Markers share the name list with the objects: an object with list markers is followed by its
// group marker and then its index marker, as in "Cube", "__LUMO_GROUP_0", "__LUMO_INDEX_4".
// restoreListPlaces relies on that order.
const char kGroupMarkerPrefix[] = "__LUMO_GROUP_";
const char kIndexMarkerPrefix[] = "__LUMO_INDEX_";

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The name must already be known to start with prefix. A minus sign is read too, so
// "__LUMO_INDEX_-1" gives -1, the value recorded for an object that was not found in the list.
int32_t markerNumber(const char* name, const char* prefix)
{
    return int32_t(std::strtol(name + std::strlen(prefix), nullptr, 10));
}

// Compares the exact class name, so a class that reports any other name is recorded without
// markers and undo does not restore its list place.
bool hasListMarkers(NamedObject* object)
{
    const char* tag = object->className();
    return std::strcmp(tag, "ObjectX") == 0 || std::strcmp(tag, "ObjectP") == 0;
}

// The number of the marker group the object sits in; 0 when its parent is
// no marker group.
int32_t parentGroupIndex(NamedObject* object)
{
    TransformNode* node = asTransformNode(object);
    TransformNode* parent = node ? node->parent() : nullptr;
    return parent && isGroupMarkerName(parent->name()) ? groupMarkerNumber(parent->name()) : 0;
}

// The handle is made in the snapshot's own name registry, so the step must have its snapshot
// before the first name is added.
void appendName(UndoStep& step, const char* name)
{
    step.names.append(NameHandle(step.snapshot->nameRegistry(), name));
}


// Unlike undoHistoryOf, this creates no ring, so clearing or querying a scene without history
// leaves it without one.
SnapshotRing* existingRing(SceneX* scene)
{
    return scene ? static_cast<SnapshotRing*>(scene->undoHistory) : nullptr;
}

}  // namespace

// The names are handles from the snapshot's registry, so they are dropped before the snapshot is
// deleted.
void UndoStep::clear()
{
    names = GrowArray<NameHandle>(0, 10);  // the old names go with the temporary
    delete snapshot;
    snapshot = nullptr;
}

// ---- the ring ------------------------------------------------------------

SnapshotRing::SnapshotRing()
{
    steps.step = 10;
    setLevels(5);
}

SnapshotRing::~SnapshotRing()
{
    steps.deleteAllAndFree();
}

// Overwrites the snapshot pointer without deleting the old one, so callers clear the slot first.
void SnapshotRing::setStep(int32_t index, int32_t action, int32_t listFlag, SceneX* snapshot)
{
    UndoStep* step = steps[index];
    step->action = action;
    step->listFlag = listFlag;
    step->snapshot = snapshot;
}

void SnapshotRing::clearStep(int32_t index)
{
    // The slot at levels is accepted because it is the spare.
    if (index < 0 || index > levels || index >= steps.count)
        return;
    steps[index]->clear();
}

// Redo entries lie directly after the undoable steps: with position 3 and redoCount 2 they are
// slots 3 and 4.
void SnapshotRing::dropRedoSteps()
{
    for (int32_t i = 0; i < redoCount; ++i)
        clearStep(position + i);
    redoCount = 0;
}

// Returns the slot to fill, or -1 when there are no levels. Position is not advanced past the slot
// here; the recorder does that once the step is complete.
int32_t SnapshotRing::newStep()
{
    if (levels <= 0)
        return -1;
    dropRedoSteps();
    if (position < levels)
        return position;
    // When the history is full the oldest step is emptied and its object reused at the end. With 3
    // levels, A B C becomes B C A, and slot 2 is returned.
    clearStep(0);
    UndoStep* oldest = steps[0];
    for (int32_t i = 1; i < levels; ++i)
        steps[i - 1] = steps[i];
    steps[levels - 1] = oldest;
    position = levels - 1;
    return position;
}

void SnapshotRing::clearAll()
{
    for (int32_t i = 0; i < steps.count; ++i)
        clearStep(i);
    redoCount = 0;
    position = 0;
}

// Discards all recorded steps, even when n equals the current number. One step more than n is made
// for the spare, so 5 levels hold 6 steps.
void SnapshotRing::setLevels(int32_t n)
{
    if (levels > 0)
        steps.deleteAllAndFree();
    levels = n;
    if (n > 0) {
        steps.setCapacity(n + 1);
        for (int32_t i = 0; i <= n; ++i)
            steps.append(new UndoStep());
    }
    position = 0;
    redoCount = 0;
}

// Only the pointers change places, so references to the steps themselves stay valid.
void SnapshotRing::swapSteps(int32_t i, int32_t j)
{
    std::swap(steps[i], steps[j]);
}

// ---- recording -----------------------------------------------------------

void setUndoOperations(UndoOperations* undoOperations)
{
    operations = undoOperations;
}

SnapshotRing* undoHistoryOf(SceneX* scene)
{
    if (!scene)
        return nullptr;
    if (!scene->undoHistory)
        scene->undoHistory = new SnapshotRing();
    return static_cast<SnapshotRing*>(scene->undoHistory);
}

void clearUndoHistory(SceneX* scene)
{
    if (SnapshotRing* ring = existingRing(scene))
        ring->clearAll();
}

void setUndoLevels(SceneX* scene, int32_t levels)
{
    if (SnapshotRing* ring = undoHistoryOf(scene))
        ring->setLevels(levels);
}

namespace {

// Each name's index in the scene's 3D-object list (the first of equal names),
// made once for a whole list of objects rather than searched for each one.
std::unordered_map<std::string, int32_t> objectIndexByName(SceneX* scene)
{
    std::unordered_map<std::string, int32_t> indices;
    const GrowArray<NamedObject*>& list = *scene->childList(kKindObject);
    indices.reserve(size_t(list.count));
    for (int32_t i = 0; i < list.count; ++i)
        indices.emplace(list[i]->name(), i);
    return indices;
}

}  // namespace

// Must run while the objects are still in the state and list places that undo is to bring back.
// All objects are taken to belong to the scene of the first, whose list supplies the indices.
void recordUndoStepForList(SnapshotRing* ring, const GrowArray<NamedObject*>& objects, int32_t action,
                           int32_t listFlag, bool open, uint8_t callerFlag)
{
    if (!ring || objects.count == 0 || !operations)
        return;
    SceneX* scene = objects[0]->scene();
    try {
        // A step that is not open goes into the spare slot and leaves position alone, so
        // undoLastStep does not reach it and overwrites it on its next run.
        int32_t index = open ? ring->newStep() : ring->levels;
        if (index < 0 || index >= ring->steps.count)
            return;  // recording is off (and there is no spare step)
        ring->clearStep(index);
        ring->setStep(index, action, listFlag, new SceneX());
        UndoStep& step = *ring->steps[index];
        step.callerFlag = callerFlag;
        std::unordered_map<std::string, int32_t> objectIndices;
        bool indexed = false;
        for (NamedObject* object : objects) {
            operations->copyObjectToScene(step.snapshot, object, callerFlag ? 5 : 3);
            appendName(step, object->name());
            if (hasListMarkers(object)) {
                char marker[64];
                std::snprintf(marker, sizeof marker, "%s%d", kGroupMarkerPrefix, int(parentGroupIndex(object)));
                appendName(step, marker);
                // The index map is built at the first object that needs it, so lists without such
                // objects skip the pass over the scene.
                if (!indexed) {
                    objectIndices = objectIndexByName(scene);
                    indexed = true;
                }
                const char* name = object->name();
                auto found = name ? objectIndices.find(name) : objectIndices.end();
                std::snprintf(marker, sizeof marker, "%s%d", kIndexMarkerPrefix,
                              found == objectIndices.end() ? -1 : int(found->second));
                appendName(step, marker);
            }
        }
        // Advanced last, so a step counts as undoable only when all its objects and names are in.
        if (open)
            ++ring->position;
    } catch (const std::bad_alloc&) {
        // Out of memory: the history goes, the scene stays as it is.
        clearUndoHistory(scene);
    }
}

void recordUndoStep(SnapshotRing* ring, NamedObject* object, int32_t action, int32_t listFlag, bool open,
                    uint8_t callerFlag)
{
    if (!object)
        return;
    GrowArray<NamedObject*> one;
    one.append(object);
    recordUndoStepForList(ring, one, action, listFlag, open, callerFlag);
}

void recordObjectAdded(NamedObject* object)
{
    if (object)
        recordUndoStep(undoHistoryOf(object->scene()), object, kUndoAdded, 0, true, 0);
}

void recordObjectsAdded(const GrowArray<NamedObject*>& objects)
{
    if (objects.count > 0)
        recordUndoStepForList(undoHistoryOf(objects[0]->scene()), objects, kUndoAdded, 1, true, 0);
}

// Call before the deletion: the objects are copied here, and one already out of the list would get
// index -1 and no place on undo.
void recordObjectsDeleted(const GrowArray<NamedObject*>& objects)
{
    if (objects.count > 0)
        recordUndoStepForList(undoHistoryOf(objects[0]->scene()), objects, kUndoDeleted, 1, true, 0);
}

// Call before the change, since undo merges the copy taken here back into the scene.
void recordObjectChange(NamedObject* object, uint8_t callerFlag)
{
    if (object)
        recordUndoStep(undoHistoryOf(object->scene()), object, kUndoChanged, 0, true, callerFlag);
}

void recordObjectsChange(const GrowArray<NamedObject*>& objects, uint8_t callerFlag)
{
    if (objects.count > 0)
        recordUndoStepForList(undoHistoryOf(objects[0]->scene()), objects, kUndoChanged, 1, true, callerFlag);
}

// ---- undo ----------------------------------------------------------------

namespace {

// Puts the re-inserted objects back at their recorded places in the object
// list, lowest place first (in the order recorded among equal places), in
// one pass over the list. A place beyond the list's end (the list has shrunk
// since) puts the object at the end.
void restoreListPlaces(SceneX* scene, const UndoStep& step)
{
    std::vector<std::pair<int32_t, std::string>> places;
    // The window moves by one name, not three, because objects without markers add a single name.
    // A window that starts on a marker fails the prefix tests.
    for (int32_t i = 0; i + 2 < step.names.count; ++i) {
        const char* group = step.names[i + 1].name();
        const char* index = step.names[i + 2].name();
        if (startsWith(group, kGroupMarkerPrefix) && startsWith(index, kIndexMarkerPrefix))
            places.emplace_back(markerNumber(index, kIndexMarkerPrefix), step.names[i].name());
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<NamedObject*, int32_t>> moves;
    for (const auto& place : places)
        if (NamedObject* object = scene->findObject(place.second.c_str()))
            if (place.first >= 0)
                moves.emplace_back(object, place.first);
    scene->placeChildren(kKindObject, moves);
}

// Deletes the step's 3D objects that the scene still holds, in the order
// recorded, in one go.
void deleteAdded(SceneX* scene, const UndoStep& step)
{
    GrowArray<NamedObject*> added;
    // Two recorded names may lead to the same object, which must be handed over for deletion only
    // once.
    std::unordered_set<const NamedObject*> met;
    for (const NameHandle& name : step.names)
        if (NamedObject* object = scene->findObject(name.name()))
            if (met.insert(object).second)
                added.append(object);
    scene->select(nullptr);
    if (added.count > 0)
        operations->deleteObjectsInTurn(scene, added);
    scene->select(nullptr);
}

}  // namespace

// Returns the action undone, or -1 when there is nothing to undo.
int undoLastStep(SceneX* scene)
{
    SnapshotRing* ring = undoHistoryOf(scene);
    if (!ring || ring->position < 1 || ring->levels <= 0 || !operations)
        return -1;

    // The selection is kept as names because undoing can delete or replace the selected objects;
    // names that no longer resolve are skipped at the end.
    std::vector<std::string> selected;
    for (int32_t i = 0; i < scene->selectionCount(); ++i)
        selected.emplace_back(scene->selected(i)->name());

    // The redo entry: the step's action and names. Nothing redoes a step, so
    // it keeps no copies of the objects.
    const int32_t spare = ring->levels;
    UndoStep& step = *ring->steps[ring->position - 1];
    ring->clearStep(spare);
    // Even without object copies the redo entry needs a scene, whose registry holds its names.
    // They cannot stay in the step's own snapshot, which is deleted below.
    ring->setStep(spare, step.action, step.listFlag, new SceneX());
    UndoStep& redo = *ring->steps[spare];
    redo.callerFlag = step.action == kUndoChanged ? step.callerFlag : 0;
    for (const NameHandle& name : step.names)
        appendName(redo, name.name());
    --ring->position;

    const int32_t action = step.action;
    switch (action) {
    case kUndoAdded:
        deleteAdded(scene, step);
        break;
    case kUndoDeleted: {
        scene->select(nullptr);
        GrowArray<NamedObject*> restored;
        // Marker names are looked up too and pass by when the snapshot has nothing under them.
        // List places come last, since they are found through the objects now back in the scene.
        for (const NameHandle& name : step.names)
            if (NamedObject* copy = step.snapshot->findByName(name.name()))
                if (NamedObject* back = operations->copyObjectToScene(scene, copy, 4))
                    restored.append(back);
        operations->restoreTextCharacters(restored);
        restoreListPlaces(scene, step);
        break;
    }
    case kUndoChanged:
        operations->mergeReplacingEveryClash(scene, step.snapshot, step.callerFlag != 0);
        break;
    default:
        break;
    }

    // Cleared only now, since the cases above read the step's names and snapshot. The swap puts
    // the redo entry in the history and makes the emptied step the new spare: with 5 levels and
    // position 3 before the undo, slots 2 and 5 trade places.
    ring->clearStep(ring->position);
    ring->swapSteps(ring->position, spare);
    ++ring->redoCount;

    scene->select(nullptr);
    for (const std::string& name : selected)
        if (NamedObject* object = scene->findByName(name.c_str()))
            scene->addToSelection(object);
    return action;
}

// Either output pointer may be null, and a scene without history reports 0 for both counts.
void undoState(SceneX* scene, int32_t* undoable, int32_t* redoable)
{
    SnapshotRing* ring = existingRing(scene);
    if (undoable)
        *undoable = ring ? ring->position : 0;
    if (redoable)
        *redoable = ring ? ring->redoCount : 0;
}
