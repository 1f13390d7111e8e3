#include "scene/undo_history.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"

namespace {

std::vector<std::string> objectNames(SceneX& scene)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        out.push_back(scene.object(i)->name());
    return out;
}

std::vector<std::string> selectedNames(SceneX& scene)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < scene.selectionCount(); ++i)
        out.push_back(scene.selected(i)->name());
    return out;
}

ObjectP* object(SceneX& scene, const std::string& name)
{
    return new ObjectP(&scene, name.c_str());
}

float red(SceneX& scene)
{
    return dynamic_cast<MaterialX*>(scene.findMaterial("M"))->diffuse().r;
}

void setRed(SceneX& scene, float r)
{
    dynamic_cast<MaterialX*>(scene.findMaterial("M"))->setDiffuse(ColorRGBA(r, 0.0f, 0.0f, 1.0f));
}

}  // namespace

TEST(UndoHistory, FiveLevelsKeepTheLastFiveChangesAndRedoCountsDropOnRecording)
{
    SceneX scene;
    new MaterialX(&scene, "M");
    setRed(scene, 0.0f);
    for (int i = 1; i <= 6; ++i) {
        recordObjectChange(scene.findMaterial("M"), 0);
        setRed(scene, i / 10.0f);
    }
    int32_t undoable = -1, redoable = -1;
    undoState(&scene, &undoable, &redoable);
    EXPECT_EQ(undoable, 5);
    EXPECT_EQ(redoable, 0);

    EXPECT_EQ(undoLastStep(&scene), kUndoChanged);
    EXPECT_FLOAT_EQ(red(scene), 0.5f);
    undoState(&scene, &undoable, &redoable);
    EXPECT_EQ(undoable, 4);
    EXPECT_EQ(redoable, 1);

    // Recording drops the redo entry.
    recordObjectChange(scene.findMaterial("M"), 0);
    setRed(scene, 0.9f);
    undoState(&scene, &undoable, &redoable);
    EXPECT_EQ(undoable, 5);
    EXPECT_EQ(redoable, 0);

    const float expected[] = {0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
    for (float r : expected) {
        EXPECT_NE(undoLastStep(&scene), -1);
        EXPECT_FLOAT_EQ(red(scene), r);
    }
    EXPECT_EQ(undoLastStep(&scene), -1);  // the oldest change was forgotten
    EXPECT_FLOAT_EQ(red(scene), 0.1f);
}

TEST(UndoHistory, DeletedObjectsReturnToTheirPlaces)
{
    SceneX scene;
    for (int i = 0; i < 9; ++i)
        object(scene, "o" + std::to_string(i));
    const std::vector<std::string> before = objectNames(scene);
    GrowArray<NamedObject*> gone;
    for (const char* name : {"o4", "o1", "o7"})
        gone.append(scene.findObject(name));
    recordObjectsDeleted(gone);
    for (NamedObject* o : gone)
        scene.destroyChild(o);
    ASSERT_EQ(scene.objectCount(), 6);
    EXPECT_EQ(undoLastStep(&scene), kUndoDeleted);
    EXPECT_EQ(objectNames(scene), before);

    // A place beyond the list's end (the list shrank since) puts the object last.
    SceneX small;
    for (int i = 0; i < 3; ++i)
        object(small, "s" + std::to_string(i));
    GrowArray<NamedObject*> last;
    last.append(small.findObject("s2"));
    recordObjectsDeleted(last);
    while (small.objectCount() > 0)
        small.destroyChild(small.object(0));
    EXPECT_EQ(undoLastStep(&small), kUndoDeleted);
    EXPECT_EQ(objectNames(small), std::vector<std::string>{"s2"});
}

TEST(UndoHistory, UndoingAnAdditionDeletesOnlyObjectsAndKeepsTheSelection)
{
    SceneX scene;
    ObjectP* kept = object(scene, "kept");
    CameraX* camera = new CameraX(&scene, "cam");
    ObjectP* added = object(scene, "added");
    GrowArray<NamedObject*> both;
    both.append(camera);
    both.append(added);
    recordObjectsAdded(both);
    scene.select(added);
    scene.addToSelection(camera);
    scene.addToSelection(kept);

    EXPECT_EQ(undoLastStep(&scene), kUndoAdded);
    EXPECT_EQ(scene.findObject("added"), nullptr);
    EXPECT_EQ(scene.findCamera("cam"), camera);
    EXPECT_EQ(selectedNames(scene), (std::vector<std::string>{"cam", "kept"}));
}

TEST(UndoHistory, LevelsZeroRecordsNothingAndStateNeedsNoRing)
{
    SceneX scene;
    int32_t undoable = -1, redoable = -1;
    undoState(&scene, &undoable, &redoable);
    EXPECT_EQ(undoable, 0);
    EXPECT_EQ(redoable, 0);
    EXPECT_EQ(scene.undoHistory, nullptr);
    clearUndoHistory(&scene);
    EXPECT_EQ(scene.undoHistory, nullptr);

    setUndoLevels(&scene, 0);
    recordObjectAdded(object(scene, "a"));
    undoState(&scene, &undoable, &redoable);
    EXPECT_EQ(undoable, 0);
    EXPECT_EQ(undoLastStep(&scene), -1);
    EXPECT_NE(scene.findObject("a"), nullptr);

    setUndoLevels(&scene, 2);
    recordObjectAdded(scene.findObject("a"));
    clearUndoHistory(&scene);
    EXPECT_EQ(undoLastStep(&scene), -1);
}
