#pragma once
// The undo history of a scene: a ring of a fixed number of steps. Before a
// command adds, deletes or changes scene objects it records a step: the kind
// of change, the names of the objects and, in a private snapshot scene,
// copies of them as they were. Undoing the newest step deletes what was
// added, puts back what was deleted (at its old place in the object list) or
// restores the copies over the changed objects, and keeps a redo entry for
// the undone step until the next step is recorded. Nothing redoes it.
//
// Callers record an addition after the objects exist, a deletion or a change
// before it happens.

#include <cstdint>

#include "foundation/allocate.h"
#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "scene/scene_x.h"

class NamedObject;

enum UndoAction : int32_t {
    kUndoAdded = 0,
    kUndoDeleted = 1,
    kUndoChanged = 3,
};

class UndoStep {
public:
    UndoStep() { names.step = 10; }
    ~UndoStep() { clear(); }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    // Releases the names (they live in the snapshot's registry), then deletes
    // the snapshot; action and flags stay.
    void clear();

    int32_t action = kUndoChanged;
    int32_t listFlag = 0;    // 1 when recorded for a list
    uint8_t callerFlag = 0;  // copies keep their references as names only
    SceneX* snapshot = nullptr;
    // Each recorded object's name; an "ObjectX" or "ObjectP" is followed by
    // "__LUMO_GROUP_<n>" (its marker group) and "__LUMO_INDEX_<i>" (its place
    // in the scene's object list).
    GrowArray<NameHandle> names;
};

// Steps 0 to N - 1 are the history, oldest first; step N is the spare used
// while undoing. position = steps that can be undone (the next recorded step
// goes there); the redo entries follow it.
class SnapshotRing : public SceneHistory {
public:
    SnapshotRing();
    ~SnapshotRing() override;
    SnapshotRing(const SnapshotRing&) = delete;
    SnapshotRing& operator=(const SnapshotRing&) = delete;

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    void setStep(int32_t index, int32_t action, int32_t listFlag, SceneX* snapshot);
    void clearStep(int32_t index);
    void dropRedoSteps();
    // The index the next step is recorded at (the oldest step is forgotten
    // when the history is full), or -1 while recording is off.
    int32_t newStep();
    void clearAll();
    // n steps (n of 0 or less turns recording off); every step is dropped.
    void setLevels(int32_t n);
    void swapSteps(int32_t i, int32_t j);

    GrowArray<UndoStep*> steps;
    int32_t position = 0;
    int32_t redoCount = 0;
    int32_t levels = -1;  // N; -1 until sized
};

// What the undo history asks of the document: objects copied, merged and
// deleted as the document's own commands do them. The document registers
// its operations at start-up; until then nothing is recorded and nothing
// undoes.
class UndoOperations {
public:
    // A copy of object in target by naming mode, as the document copies.
    virtual NamedObject* copyObjectToScene(SceneX* target, NamedObject* object, int32_t mode) = 0;
    // The snapshot's objects merged into target, every clash replaced.
    virtual void mergeReplacingEveryClash(SceneX* target, SceneX* snapshot, bool shareReferences) = 0;
    // Distinct objects of the scene deleted as the document's delete command
    // deletes each of them alone, one after the other.
    virtual void deleteObjectsInTurn(SceneX* scene, const GrowArray<NamedObject*>& objects) = 0;
    // Text characters put back take their places in their blocks again.
    virtual void restoreTextCharacters(const GrowArray<NamedObject*>& restored) = 0;

protected:
    ~UndoOperations() = default;
};

// Sets the operations every scene's history uses (null: none).
void setUndoOperations(UndoOperations* operations);

// The scene's ring, made (with 5 levels) on first use.
SnapshotRing* undoHistoryOf(SceneX* scene);

void clearUndoHistory(SceneX* scene);
void setUndoLevels(SceneX* scene, int32_t levels);
void recordObjectAdded(NamedObject* object);
void recordObjectsAdded(const GrowArray<NamedObject*>& objects);
void recordObjectsDeleted(const GrowArray<NamedObject*>& objects);
void recordObjectChange(NamedObject* object, uint8_t callerFlag);
void recordObjectsChange(const GrowArray<NamedObject*>& objects, uint8_t callerFlag);
void recordUndoStep(SnapshotRing* ring, NamedObject* object, int32_t action, int32_t listFlag, bool open,
                    uint8_t callerFlag);
void recordUndoStepForList(SnapshotRing* ring, const GrowArray<NamedObject*>& objects, int32_t action,
                           int32_t listFlag, bool open, uint8_t callerFlag);
// Undoes the newest step: -1 when there is none, else its action.
int undoLastStep(SceneX* scene);
// Steps that can be undone and redone; both 0 without a scene or a ring.
void undoState(SceneX* scene, int32_t* undoable, int32_t* redoable);
