/*
 * Exercises the scene's undo history by recording steps, making the matching edits and comparing
 * what undo leaves behind. Changes and deletions are recorded before the edit, since the step must
 * capture what is about to be lost; additions are recorded once the objects exist. Small helpers
 * reduce a scene to names and a colour value, so results can be compared after the objects are
 * gone. The largest case builds one mixed scene twice and checks undo against deleting by hand;
 * the others cover the level limit, restored places, the kept selection and a history without
 * levels.
 */
#include "scene/undo_history.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/object_selection.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

namespace {

// Keeps list order, so comparing two results checks the objects' places as well as which ones
// exist.
std::vector<std::string> objectNames(SceneX& scene)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        out.push_back(scene.object(i)->name());
    return out;
}

// Keeps selection order. Names stay comparable after a selected object is destroyed, which
// pointers would not.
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

// The scene must already hold a MaterialX named M, because the cast result is used directly.
float red(SceneX& scene)
{
    return dynamic_cast<MaterialX*>(scene.findMaterial("M"))->diffuse().r;
}

void setRed(SceneX& scene, float r)
{
    dynamic_cast<MaterialX*>(scene.findMaterial("M"))->setDiffuse(ColorRGBA(r, 0.0f, 0.0f, 1.0f));
}

// A scene of plain objects, two groups and two text blocks whose characters
// are interleaved in the object list (one face serving two characters). One
// step records as added: objects under the root and in groups, a group, one
// block whole with its characters and some characters of the other, in a
// mixed order.
struct MixedScene {
    // Both instances must come out identical, as the test compares them after different ways of
    // deleting. Parents are set before the step is recorded, and the selection is made last.
    MixedScene()
    {
        new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
        new Group(&scene, "G");
        for (const char* name : {"T", "U"}) {
            auto* block = new TextBlock(&scene, name);
            for (int32_t i = 0; i < 6; ++i) {
                TextChar* c = block->appendChar();
                c->code = uint16_t('A' + i);
                c->origIndex = i;
            }
        }
        // Each round appends k, T, U and p objects, giving k0 T0 U0 p0 k1 and so on, so characters
        // of one block are not neighbours in the list.
        for (int32_t i = 0; i < 6; ++i) {
            object(scene, "k" + std::to_string(i));
            for (const char* block : {"T", "U"}) {
                const std::string face = std::string(block) + "_" + std::to_string(i);
                new ProfileT(&scene, face.c_str(), static_cast<TextBlock*>(scene.findTextBlock(block)), i);
                auto* x = new ObjectX(&scene, (std::string(block) + std::to_string(i)).c_str());
                x->setFace(face.c_str());
                x->setStyle("style");
            }
            object(scene, "p" + std::to_string(i));
        }
        // A kept character on the face of an added one.
        auto* twin = new ObjectX(&scene, "T2twin");
        twin->setFace("T_2");
        twin->setStyle("style");
        new Group(&scene, "H");
        for (const char* name : {"k1", "p1", "p2", "T3"})
            asTransformNode(scene.findObject(name))->setParentByName("G");
        for (const char* name : {"p3", "p4", "U1"})
            asTransformNode(scene.findObject(name))->setParentByName("H");
        GrowArray<NamedObject*> added;
        // U is listed with all six of its characters, but T only with T0, T2, T4 and T5, so T1, T3
        // and the twin must survive with their block.
        for (const char* name : {"p4", "T5", "p0", "H", "T2", "U", "U0", "U1", "U2", "U3", "U4", "U5", "p2", "T4",
                                 "p3", "T0", "p1", "p5"})
            added.append(scene.findByName(name));
        recordObjectsAdded(added);
        // Mixes kept objects (k2, k4) with added ones (T5, p1, H), so undo has to thin out the
        // selection without losing its order.
        for (const char* name : {"k2", "T5", "p1", "H", "k4"})
            scene.addToSelection(scene.findByName(name));
    }

    // Every list's names, each group's children, each block's characters and
    // every character profile's index, and the selection.
    std::string state()
    {
        std::string out;
        for (int32_t kind : {kKindObject, kKindGroup, kKindTextBlock, kKindProfile}) {
            for (int32_t i = 0; i < scene.childCount(kind); ++i) {
                NamedObject* o = scene.child(kind, i);
                out += std::string(o->name()) + " ";
                if (auto* face = dynamic_cast<ProfileT*>(o))
                    out += std::to_string(face->charIndex()) + " ";
                // Code and original index are printed together, the third character as built
                // giving 67:2, so a wrong renumbering after a deletion shows up in the string.
                if (auto* block = dynamic_cast<TextBlock*>(o))
                    for (int32_t c = 0; c < block->characterCount(); ++c)
                        out += std::to_string(block->character(c)->code) + ":" +
                               std::to_string(block->character(c)->origIndex) + " ";
                if (kind == kKindGroup)
                    for (int32_t c = 0; c < asTransformNode(o)->childCount(); ++c)
                        out += std::string("<") + asTransformNode(o)->child(c)->name() + " ";
            }
            out += "\n";
        }
        for (const std::string& name : selectedNames(scene))
            out += name + " ";
        return out;
    }

    std::string written()
    {
        scene.writeAll = 1;
        return fixtures::writeText(&scene, "undo_out.txt", [&](SceneStream& s) { scene.writeObject(s); });
    }

    SceneX scene;
};

}  // namespace

// Undoing an addition leaves the scene as deleting each added object alone,
// in the order recorded, would: lists, groups, text blocks and their
// numbering, character profiles and the selection.
TEST(UndoHistory, UndoingAnAdditionDeletesAsEachObjectInTurn)
{
    // One scene is undone in a single step; the other has the recorded objects deleted one at a
    // time and serves as the reference.
    MixedScene undone, inTurn;
    EXPECT_EQ(undoLastStep(&undone.scene), kUndoAdded);

    SceneX& s = inTurn.scene;
    // Saved first because the loop below replaces the selection for each deletion.
    const std::vector<std::string> selected = selectedNames(s);
    // The constructor recorded a single step, so index 0 is the addition. It holds names, hence
    // the lookup before each deletion.
    const UndoStep& step = *undoHistoryOf(&s)->steps[0];
    for (const NameHandle& name : step.names)
        if (NamedObject* o = s.findObject(name.name())) {
            s.select(o);
            ObjectSelection::deleteSelected(&s, 0);
        }
    s.select(nullptr);
    // Names whose objects were deleted are no longer found and drop out; the rest return in their
    // old order.
    for (const std::string& name : selected)
        if (NamedObject* o = s.findByName(name.c_str()))
            s.addToSelection(o);

    EXPECT_EQ(undone.state(), inTurn.state());
    // EXPECT_TRUE keeps a failure from printing both whole scene texts.
    EXPECT_TRUE(undone.written() == inTurn.written());
    EXPECT_EQ(undone.scene.findTextBlock("U"), nullptr);
    EXPECT_NE(undone.scene.findObject("k1"), nullptr);
}

// Each recording stores the red value before the change: 0.0, 0.1, up to 0.5. The sixth pushes out
// 0.0, leaving five steps with 0.5 as the newest.
TEST(UndoHistory, FiveLevelsKeepTheLastFiveChangesAndRedoCountsDropOnRecording)
{
    SceneX scene;
    new MaterialX(&scene, "M");
    setRed(scene, 0.0f);
    for (int i = 1; i <= 6; ++i) {
        // Must precede setRed, otherwise the step would hold the new colour and undo would restore
        // nothing.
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
    // The step just recorded holds 0.5, the value the undo brought back, so 0.9 replaces the
    // undone 0.6 and the history is full again at five.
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

// The places 4, 1 and 7 are recorded out of order on purpose. Putting o4 back first at index 4 of
// the six survivors would land it after o5, so restoring has to allow for the other missing
// objects.
TEST(UndoHistory, DeletedObjectsReturnToTheirPlaces)
{
    SceneX scene;
    for (int i = 0; i < 9; ++i)
        object(scene, "o" + std::to_string(i));
    const std::vector<std::string> before = objectNames(scene);
    GrowArray<NamedObject*> gone;
    for (const char* name : {"o4", "o1", "o7"})
        gone.append(scene.findObject(name));
    // Has to run while the objects still exist; after the loop below, the pointers in the list
    // must not be used.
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
    // Empties the list completely, so s2, recorded at place 2, can only return at index 0.
    while (small.objectCount() > 0)
        small.destroyChild(small.object(0));
    EXPECT_EQ(undoLastStep(&small), kUndoDeleted);
    EXPECT_EQ(objectNames(small), std::vector<std::string>{"s2"});
}

// The step names a camera and an object. Undo removes just the object, and the selection closes up
// from added, cam, kept to cam, kept.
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

// Asking for the counts or clearing must not create a history on a scene that has none.
TEST(UndoHistory, LevelsZeroRecordsNothingAndStateNeedsNoRing)
{
    SceneX scene;
    // Starting from -1 proves that undoState writes the zeros itself.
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

    // With levels available again the addition can be recorded, so the -1 below comes from
    // clearing and not from the zero limit.
    setUndoLevels(&scene, 2);
    recordObjectAdded(scene.findObject("a"));
    clearUndoHistory(&scene);
    EXPECT_EQ(undoLastStep(&scene), -1);
}
