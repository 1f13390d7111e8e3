// The scene's undo history reaches the document only through the operations
// registered with it: without them it keeps no step and undoes nothing; with
// them every copy, merge and deletion goes through them.

#include "scene/undo_history.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/scene/scene_fixtures.h"

namespace {

// Stands in for the operations the undo history calls, and checks what the history asks of them.
// The fake only records: copy modes in call order, the number of merges, and the total of objects
// handed over for deletion. The tests register it, record changes or additions, then read the step
// count or the stored step itself. It lives on the test's stack, so each test unregisters it
// before it goes out of scope.
struct CountingOperations final : UndoOperations {
    NamedObject* copyObjectToScene(SceneX*, NamedObject*, int32_t mode) override
    {
        modes.push_back(mode);
        return nullptr;
    }
    void mergeReplacingEveryClash(SceneX*, SceneX*, bool) override { ++merges; }
    void deleteObjectsInTurn(SceneX*, const GrowArray<NamedObject*>& objects) override { deletions += objects.count; }
    void restoreTextCharacters(const GrowArray<NamedObject*>&) override {}

    std::vector<int32_t> modes;
    int merges = 0;
    int deletions = 0;
};

int32_t undoable(SceneX& scene)
{
    // Starting at -1 keeps an unwritten count distinct from a true zero.
    int32_t steps = -1;
    undoState(&scene, &steps, nullptr);
    return steps;
}

}  // namespace

TEST(UndoHistory, StepsAreKeptAndUndoneOnlyThroughTheRegisteredOperations)
{
    SceneX scene;
    auto* material = new MaterialX(&scene, "M");
    auto* added = new fixtures::FakeNode(&scene, "ObjectP", kKindObject, "Added");
    recordObjectChange(material, 0);
    recordObjectAdded(added);
    // Both records above were dropped for want of operations, so undo has nothing to take and
    // answers -1.
    EXPECT_EQ(0, undoable(scene));
    EXPECT_EQ(-1, undoLastStep(&scene));

    CountingOperations operations;
    setUndoOperations(&operations);
    recordObjectChange(material, 1);
    recordObjectAdded(added);
    // Steps count even though the fake returned null for its copies.
    EXPECT_EQ(2, undoable(scene));
    EXPECT_EQ((std::vector<int32_t>{5, 3}), operations.modes);  // references kept as names for the caller flag
    // Undo runs newest first: the addition is undone by deleting one object, then the change by
    // one merge.
    EXPECT_EQ(kUndoAdded, undoLastStep(&scene));
    EXPECT_EQ(1, operations.deletions);  // the fake deletes nothing
    EXPECT_EQ(kUndoChanged, undoLastStep(&scene));
    EXPECT_EQ(1, operations.merges);

    setUndoOperations(nullptr);
    recordObjectChange(material, 0);
    EXPECT_EQ(0, undoable(scene));
}

TEST(UndoHistory, AListStepMarksEachObjectWithItsPlaceInTheObjectList)
{
    SceneX scene;
    auto* a = new fixtures::FakeNode(&scene, "ObjectP", kKindObject, "A");
    // Puts B at index 2 of the object list, so its marker cannot be mistaken for its place in the
    // list passed in, where it comes first.
    new fixtures::FakeNode(&scene, "ObjectX", kKindObject, "Between");
    auto* b = new fixtures::FakeNode(&scene, "ObjectX", kKindObject, "B");
    auto* material = new MaterialX(&scene, "M");                                    // no markers
    auto* elsewhere = new fixtures::FakeNode(&scene, "ObjectX", kKindCamera, "Cam");  // not in the object list
    CountingOperations operations;
    setUndoOperations(&operations);
    GrowArray<NamedObject*> objects;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (NamedObject* o : {static_cast<NamedObject*>(b), static_cast<NamedObject*>(material),
                           static_cast<NamedObject*>(elsewhere), static_cast<NamedObject*>(a)})
        objects.append(o);
    recordObjectsAdded(objects);
    SnapshotRing* ring = undoHistoryOf(&scene);
    ASSERT_NE(nullptr, ring);
    // Four objects recorded in one call make one step, not four.
    ASSERT_EQ(1, ring->position);
    const UndoStep& step = *ring->steps[0];
    std::vector<std::string> names;
    for (int32_t i = 0; i < step.names.count; ++i)
        names.push_back(step.names[i].name());
    // Names follow the order passed in, each object's markers right after it. A and B get their
    // object list places, 0 and 2; the camera gets -1 because it is not in that list; the material
    // has a name alone.
    EXPECT_EQ((std::vector<std::string>{"B", "__LUMO_GROUP_0", "__LUMO_INDEX_2", "M", "Cam", "__LUMO_GROUP_0",
                                        "__LUMO_INDEX_-1", "A", "__LUMO_GROUP_0", "__LUMO_INDEX_0"}),
              names);
    setUndoOperations(nullptr);
}
