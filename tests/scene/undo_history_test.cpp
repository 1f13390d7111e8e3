// The scene's undo history reaches the document only through the operations
// registered with it: without them it keeps no step and undoes nothing; with
// them every copy, merge and deletion goes through them.

#include "scene/undo_history.h"

#include <vector>

#include <gtest/gtest.h>

#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/scene/scene_fixtures.h"

namespace {

struct CountingOperations final : UndoOperations {
    NamedObject* copyObjectToScene(SceneX*, NamedObject*, int32_t mode) override
    {
        modes.push_back(mode);
        return nullptr;
    }
    void mergeReplacingEveryClash(SceneX*, SceneX*, bool) override { ++merges; }
    void deleteSelectedObjects(SceneX*) override { ++deletions; }
    void restoreTextCharacters(const GrowArray<NamedObject*>&) override {}

    std::vector<int32_t> modes;
    int merges = 0;
    int deletions = 0;
};

int32_t undoable(SceneX& scene)
{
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
    EXPECT_EQ(0, undoable(scene));
    EXPECT_EQ(-1, undoLastStep(&scene));

    CountingOperations operations;
    setUndoOperations(&operations);
    recordObjectChange(material, 1);
    recordObjectAdded(added);
    EXPECT_EQ(2, undoable(scene));
    EXPECT_EQ((std::vector<int32_t>{5, 3}), operations.modes);  // references kept as names for the caller flag
    EXPECT_EQ(kUndoAdded, undoLastStep(&scene));
    EXPECT_EQ(1, operations.deletions);  // the fake deletes nothing
    EXPECT_EQ(kUndoChanged, undoLastStep(&scene));
    EXPECT_EQ(1, operations.merges);

    setUndoOperations(nullptr);
    recordObjectChange(material, 0);
    EXPECT_EQ(0, undoable(scene));
}
