// The selection and object commands on a document's current scene:
// primitives, the selection walk, selecting by state, deleting, centring,
// materials and typed transforms, with their undo steps.

#include "document/object_selection.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "geometry/transform_value.h"
#include "objects/composite_curve2.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "objects/profile_property.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "tests/document/document_fixtures.h"

namespace {

using document_fixtures::OpenDocumentTest;

// Fixture for tests that drive the document's ObjectSelection directly. Objects, groups, materials
// and styles are made with plain new on the scene and looked up again through it; the tests don't
// delete them by hand. Since they are made past the selection commands, making them adds no undo
// step, so the step counts in the tests come from the commands alone.
class Selection : public OpenDocumentTest {
protected:
    ObjectSelection& selection() { return *document->selection; }

    // A cube of side 10 at a place.
    ObjectP* cube(const char* name, const Vec3& at)
    {
        auto* o = new ObjectP(&scene(), name);
        o->setPrimitiveType(ObjectP::kCube);
        o->setPrimVal1(10);
        o->setPrimVal2(10);
        o->setPrimVal3(10);
        // The rebuild flag is raised after the three sizes are set and the mesh is updated at
        // once, so tests that read bounds straight afterwards find finished geometry.
        o->markDirty(ObjectP::kRebuildPrimitive);
        o->updateMesh(0);
        o->localTransform().setTranslate(at);
        return o;
    }
    // Returns just the first of the two counts undoState fills in. Most tests compare it before
    // and after a command, so that what matters is the number of steps the command added.
    int32_t undoable()
    {
        int32_t u = 0, r = 0;
        undoState(&scene(), &u, &r);
        return u;
    }
    // Joins the names in selection order with single spaces, so one string comparison checks both
    // membership and order: selecting B and then A gives "B A".
    std::string selected()
    {
        std::string names;
        for (int32_t i = 0; i < scene().selectionCount(); ++i)
            names += std::string(i ? " " : "") + scene().selected(i)->name();
        return names;
    }
};

}  // namespace

TEST_F(Selection, PrimitivesAreNamedInTurnAndTheFirstSetsTheCamera)
{
    ASSERT_EQ(selection().objectCount(), 0);
    CameraX* camera = activeCamera();
    // Lens and eye are moved to values the command would not choose, so the reset of an empty
    // scene's camera can be told from a camera left alone.
    camera->setLens(85);
    camera->setEye(Vec3(1, 2, 3));
    // A null scene stands for the document's current one, as the object turns up in scene() right
    // after. The return value 0 means success, and the flag true asks for the object to be placed:
    // selected, made current and recorded for undo.
    EXPECT_EQ(selection().newPrimitive(nullptr, true), 0);
    ASSERT_EQ(scene().objectCount(), 1);
    auto* first = dynamic_cast<ObjectP*>(scene().object(0));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name(), "Primitive.1");
    EXPECT_EQ(first->primitiveType(), ObjectP::kSphere);
    EXPECT_EQ(first->primVal1(), 50.0);
    EXPECT_STREQ(first->origName(), "");
    EXPECT_GT(first->storedMesh().vertexCount(), 0);
    EXPECT_EQ(selected(), "Primitive.1");
    EXPECT_EQ(selection().currentObject, first);
    EXPECT_EQ(undoable(), 1);
    // The first object of a scene: 50 mm lens, High Right.
    EXPECT_EQ(camera->lens(), 50.0);
    EXPECT_STREQ(camera->lensType(), "3");
    EXPECT_EQ(camera->eye(), Vec3(300, 500, 500));

    // The lens is changed once more because the scene now has an object; the second primitive must
    // leave the 85 alone, where the first one replaced it with 50.
    camera->setLens(85);
    EXPECT_EQ(selection().newPrimitive(nullptr, true), 0);
    EXPECT_STREQ(scene().object(1)->name(), "Primitive.2");
    EXPECT_EQ(camera->lens(), 85.0);
    EXPECT_EQ(selected(), "Primitive.2");
    EXPECT_EQ(undoable(), 2);

    // Unplaced: only made (the warp engine's grids).
    EXPECT_EQ(selection().newPrimitive(&scene(), false), 0);
    EXPECT_STREQ(scene().object(2)->name(), "Primitive.3");
    // Primitive.2 was selected before this call, so a count of zero shows that the unplaced form
    // doesn't select its object and also drops the earlier selection.
    EXPECT_EQ(scene().selectionCount(), 0);
    EXPECT_EQ(undoable(), 2);
}

TEST_F(Selection, AnOfflineViewerKeepsTheCameraOfAnEmptyScene)
{
    // With this flag set the new object is still made, but the camera setup for the first object
    // is skipped, so lens and eye must keep the values given below.
    document->sceneManager->viewerOffline = 1;
    CameraX* camera = activeCamera();
    camera->setLens(85);
    camera->setEye(Vec3(1, 2, 3));
    EXPECT_EQ(selection().newPrimitive(nullptr, true), 0);
    EXPECT_EQ(scene().objectCount(), 1);
    EXPECT_EQ(camera->lens(), 85.0);
    EXPECT_EQ(camera->eye(), Vec3(1, 2, 3));
}

TEST_F(Selection, TheWalkSeesGroupMembersFromASnapshot)
{
    ObjectP* a = cube("A", Vec3(0, 0, 0));
    ObjectP* b = cube("B", Vec3(20, 0, 0));
    ObjectP* c = cube("C", Vec3(40, 0, 0));
    auto* group = new Group(&scene(), "Pair");
    b->setParentByName("Pair");
    c->setParentByName("Pair");
    // The selection holds the group, the camera and A, in that order. The walk replaces the group
    // by its members where it stands, which gives B, C and A.
    scene().select(group);
    scene().addToSelection(activeCamera());  // not a 3D object: skipped
    scene().addToSelection(a);
    // The walk's cursor is passed by reference and must start at zero. The first call comes before
    // the scene's selection is cleared, so C and A can only come from what that call had gathered.
    int32_t it = 0;
    EXPECT_EQ(selection().nextSelected(it), b);
    scene().select(nullptr);  // the walk goes on over its snapshot
    EXPECT_EQ(selection().nextSelected(it), c);
    EXPECT_EQ(selection().nextSelected(it), a);
    EXPECT_EQ(selection().nextSelected(it), nullptr);

    GrowArray<NamedObject*> in, out;
    in.append(group);
    in.append(a);
    // Unlike the walk, this expansion keeps the group itself and puts the members right behind it.
    // Two entries in become four out: the group, B, C and A.
    selection().expandWithGroups(out, in);
    ASSERT_EQ(out.count, 4);
    EXPECT_EQ(out[0], group);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(out[3], a);

    int32_t o = 0;
    // nextObject goes over the scene's objects whatever is selected; nothing is at this point. It
    // returns the first one and leaves the cursor one further on.
    EXPECT_EQ(selection().nextObject(o), a);
    EXPECT_EQ(o, 1);
}

TEST_F(Selection, SelectingByStateTakesAMembersGroupOnce)
{
    cube("A", Vec3(0, 0, 0));
    ObjectP* off = cube("Off", Vec3(0, 0, 0));
    off->setFlags(true, TransformNode::kDisabled);
    new Group(&scene(), "Pair");
    cube("B", Vec3(0, 0, 0))->setParentByName("Pair");
    cube("C", Vec3(0, 0, 0))->setParentByName("Pair");
    // A, B and C are all enabled, but B and C belong to Pair, so the group is selected in their
    // place, and once although two members match.
    selection().selectByEnabled(true);
    EXPECT_EQ(selected(), "A Pair");
    // The new choice replaces the former selection rather than adding to it, otherwise A and Pair
    // would still be listed before Off.
    selection().selectByEnabled(false);
    EXPECT_EQ(selected(), "Off");
}

TEST_F(Selection, StoredSelectionComesBackAndResetForgetsIt)
{
    ObjectP* a = cube("A", Vec3(0, 0, 0));
    ObjectP* b = cube("B", Vec3(0, 0, 0));
    // B is selected before A, against the order in which they were made, so a restore that merely
    // followed the scene's order would be noticed.
    scene().select(b);
    scene().addToSelection(a);
    selection().storeSelection();
    selection().clearCurrent();
    EXPECT_EQ(scene().selectionCount(), 0);
    selection().restoreSelection();
    EXPECT_EQ(selected(), "B A");
    // The current object comes back along with the list; it is the first one selected, not the
    // first one made.
    EXPECT_EQ(selection().currentObject, b);
    selection().reset();
    EXPECT_EQ(selection().storedSelection.count, 0);
    EXPECT_EQ(selection().currentObject, b);  // the selection itself stays
}

TEST_F(Selection, TransformsApplyOnlyTheAxesThatDiffer)
{
    ObjectP* a = cube("A", Vec3(1, 2, 3));
    ObjectP* b = cube("B", Vec3(10, 20, 30));
    scene().select(a);
    scene().addToSelection(b);
    // The selection was changed directly on the scene, so the command object has to be told before
    // its current object can be relied on. applyTransform measures the typed values against that
    // object.
    selection().selectionChanged();
    ASSERT_EQ(selection().currentObject, a);

    // Within 0.001 of the current object: nothing, not even an undo step.
    TransformValue close;
    // Each offset is half the tolerance of 0.001, in position, rotation and scale alike, so no
    // axis counts as changed.
    close.setTranslate(worldPosition(a) + Vec3(0.0005, -0.0005, 0.0005));
    close.setRotate(Vec3(0.0005, 0, 0));
    close.setScale(Vec3(1.0005, 1, 1));
    const int32_t before = undoable();
    selection().applyTransform(close, nullptr);
    EXPECT_EQ(undoable(), before);
    EXPECT_EQ(a->localTransform().scale(), Vec3(1, 1, 1));

    // x of the position and y of the rotation differ: only those move, for
    // every selected object.
    TransformValue moved;
    // y and z are copied from A, so only x differs, 50 against 1. The rotation differs from A's
    // only in y, and the scale not at all.
    moved.setTranslate(Vec3(50, worldPosition(a).y, worldPosition(a).z));
    moved.setRotate(Vec3(0, 45, 0));
    moved.setScale(Vec3(1, 1, 1));
    selection().applyTransform(moved, nullptr);
    // One command is one undo step, however many objects it moves.
    EXPECT_EQ(undoable(), before + 1);
    for (ObjectP* o : {a, b}) {
        EXPECT_NEAR(worldPosition(o).x, 50, 1e-9);
        EXPECT_EQ(o->localTransform().rotate(), Vec3(0, 45, 0));
    }
    // B keeps its own 20 and 30. Had the whole typed position been applied, it would have taken
    // A's 2 and 3.
    EXPECT_NEAR(worldPosition(b).y, 20, 1e-9);
    EXPECT_NEAR(worldPosition(b).z, 30, 1e-9);

    // A given object alone.
    TransformValue scaled;
    // Position and rotation are B's own values, so the y scale is the one thing that changes. A is
    // still selected but must stay as it was, because naming an object overrides the selection.
    scaled.setTranslate(worldPosition(b));
    scaled.setRotate(b->localTransform().rotate());
    scaled.setScale(Vec3(1, 3, 1));
    selection().applyTransform(scaled, b);
    EXPECT_EQ(b->localTransform().scale(), Vec3(1, 3, 1));
    EXPECT_EQ(a->localTransform().scale(), Vec3(1, 1, 1));
}

TEST_F(Selection, MaterialsGoToTheSelectedSlotAskingWhenTheObjectsDiffer)
{
    ObjectP* a = cube("A", Vec3(0, 0, 0));
    ObjectP* b = cube("B", Vec3(0, 0, 0));
    new MaterialX(&scene(), "Gold");
    new MaterialX(&scene(), "Other");
    scene().select(a);
    scene().addToSelection(b);
    // Slot 6 is refused with false, without touching the objects; slots 0, 2 and 5 are accepted in
    // this test.
    EXPECT_FALSE(selection().applyMaterialToSelection(6, "Gold"));
    EXPECT_TRUE(selection().applyMaterialToSelection(2, "Gold"));
    EXPECT_STREQ(a->slotMaterialName(2, 1)->name(), "Gold");
    EXPECT_STREQ(b->slotMaterialName(2, 1)->name(), "Gold");

    // Now their slots differ: a No leaves them, a Yes goes on.
    b->setSlotMaterial(4, "Other", 1);
    // The answer has to be scripted before the call that asks the question. After this one the
    // command returns false and slot 0 of A still has its default material.
    scriptAnswer(IDCANCEL);
    EXPECT_FALSE(selection().applyMaterialToSelection(0, "Other"));
    EXPECT_STREQ(a->materialSlot(0, 1)->name(), "defaultMtl");
    scriptAnswer(IDOK);
    EXPECT_TRUE(selection().applyMaterialToSelection(0, "Other"));
    EXPECT_STREQ(a->materialSlot(0, 1)->name(), "Other");

    // The form for one object has the same limit on the slot: 6 is refused and 5 is taken. The
    // other selected object is not involved.
    EXPECT_FALSE(selection().applyMaterialToObject(a, 6, "Gold"));
    EXPECT_TRUE(selection().applyMaterialToObject(a, 5, "Gold"));
    EXPECT_STREQ(a->materialSlot(5, 1)->name(), "Gold");
    // With an empty selection there is nothing to give the material to, and the command reports
    // that as false.
    scene().select(nullptr);
    EXPECT_FALSE(selection().applyMaterialToSelection(0, "Gold"));
}

TEST_F(Selection, CentringMovesTheJointBoundsToTheOrigin)
{
    ObjectP* a = cube("A", Vec3(100, 50, 7));
    ObjectP* b = cube("B", Vec3(120, 70, 7));
    scene().select(a);
    scene().addToSelection(b);
    selection().selectionChanged();
    // With true the selection is centred in x and y only and keeps its height, here z 7. With
    // false, further down, z is brought to the origin as well.
    selection().centreSelection(true);
    const Box3 box = a->worldBoundsOfMode(0);
    const Box3 other = b->worldBoundsOfMode(0);
    // B lies 20 beyond A in x and y and both cubes are the same size, so the joint bounds run from
    // A's minimum to B's maximum. The middle of that range must be zero; neither cube is centred
    // by itself.
    EXPECT_NEAR((box.x.min + other.x.max) / 2, 0, 1e-9);
    EXPECT_NEAR((box.y.min + other.y.max) / 2, 0, 1e-9);
    EXPECT_NEAR(worldPosition(a).z, 7, 1e-9);
    selection().centreSelection(false);
    EXPECT_NEAR(worldPosition(a).z, 0, 1e-9);
    // Each of the two calls is a step of its own.
    EXPECT_EQ(undoable(), 2);
}

TEST_F(Selection, DeletingWithUndoCanBeTakenBack)
{
    cube("A", Vec3(0, 0, 0));
    ObjectP* b = cube("B", Vec3(0, 0, 0));
    scene().select(b);
    selection().deleteSelectionWithUndo();
    EXPECT_EQ(scene().findObject("B"), nullptr);
    EXPECT_EQ(scene().objectCount(), 1);
    // The return value names the kind of step taken back. B is then looked up by name again
    // instead of through the old pointer, which may not outlive the deletion.
    EXPECT_EQ(undoLastStep(&scene()), kUndoDeleted);
    EXPECT_NE(scene().findObject("B"), nullptr);
    // Nothing selected: nothing to record.
    const int32_t before = undoable();
    selection().deleteSelectionWithUndo();
    EXPECT_EQ(undoable(), before);
}

namespace {

// A square face, a style and an ObjectX using them.
ObjectX* extrudedSquare(SceneX& scene, const char* name, const char* styleName)
{
    // The face is made once per scene and found by name after that, so several objects can share
    // it. The curve and the outline each carry a closed flag, and the length is computed once all
    // four points are in.
    if (!scene.findProfile("square")) {
        auto* face = new ProfileI(&scene, "square");
        CompositeCurve2 outline;
        Curve2 c;
        for (const Vec2& p : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)})
            c.addPoint(p);
        c.flags = Curve2::kClosed;
        c.computeLength();
        outline.segments.append(c);
        outline.flags |= CompositeCurve2::kClosed;
        face->curveSet()->outlines.append(outline);
    }
    // A style is made only if the name is new to the scene. Callers choose with the name whether
    // two objects share a style or have one each.
    if (!scene.findChild(kKindObjectStyle, styleName))
        new ObjectXStyle(&scene, styleName, ObjectXStyle::kAllParts);
    auto* o = new ObjectX(&scene, name);
    o->setFace("square");
    o->setStyle(styleName);
    return o;
}

}  // namespace

TEST_F(Selection, StylesOfTheSelectionAgreeAndAreGivenSharedOrCopied)
{
    ObjectX* a = extrudedSquare(scene(), "A", "s1");
    ObjectX* b = extrudedSquare(scene(), "B", "s2");
    cube("C", Vec3(0, 0, 0));
    scene().select(a);
    scene().addToSelection(b);
    selection().selectionChanged();
    // The first selected object supplies the current style.
    EXPECT_EQ(selection().currentStyle, a->extrusionStyle());
    EXPECT_EQ(selection().currentStyleValue(6), 20.0);
    EXPECT_EQ(selection().currentStyleValue(10), 0.0);
    EXPECT_TRUE(selection().currentStyleHasParts(ObjectXStyle::kHolePart));
    // The two objects have different styles, s1 and s2, yet they agree: the comparison is by
    // content, not by identity. Giving one of them a perimeter profile is enough to end that.
    EXPECT_TRUE(selection().selectedStylesAgree());
    new ProfileL(&scene(), "bevel");
    b->extrusionStyle()->setPerimProfile("bevel");
    EXPECT_FALSE(selection().selectedStylesAgree());

    // The given style belongs to another scene, so it can't be used as it is; the command has to
    // bring a copy into the document's scene.
    SceneX library;
    auto* given = new ObjectXStyle(&library, "given", ObjectXStyle::kAllParts);
    given->setDepth(7.0);
    // With true both objects end up with one and the same style, so a later edit of it would show
    // on both.
    EXPECT_TRUE(selection().applyStyleToSelection(given, true));
    ASSERT_NE(a->extrusionStyle(), nullptr);
    EXPECT_STREQ(a->styleName().name(), "given");
    EXPECT_EQ(a->extrusionStyle(), b->extrusionStyle());
    EXPECT_EQ(a->extrusionStyle()->scene(), &scene());
    EXPECT_EQ(a->extrusionStyle()->depth(), 7.0);
    // With false each object gets a copy of its own. The pointers differ while the contents match,
    // so the styles still agree.
    EXPECT_TRUE(selection().applyStyleToSelection(given, false));
    EXPECT_NE(a->extrusionStyle(), b->extrusionStyle());
    EXPECT_EQ(b->extrusionStyle()->depth(), 7.0);
    EXPECT_TRUE(selection().selectedStylesAgree());
}

TEST_F(Selection, ResettingMaterialIntervalsLeavesOneIntervalPerPiece)
{
    ObjectX* a = extrudedSquare(scene(), "A", "s1");
    ObjectX* b = extrudedSquare(scene(), "B", "s2");
    GrowArray<MtlInterval> split;
    split.append(MtlInterval(0.0, 0.4, 2));
    split.append(MtlInterval(0.4, 1.0, 3));
    for (ObjectX* o : {a, b}) {
        ObjectXStyle* style = o->extrusionStyle();
        // Only B's style follows the profile. That one difference decides below which intervals
        // are reset.
        style->setTrackProfile(o == b);
        style->setTrackProperties(false);
        for (ProfileProperty* p : {&style->perimProperties(), &style->holeProperties()}) {
            // After this call the property has pieces 0 and 1, and both get the split list, so a
            // reset that reached only the first piece would show.
            p->addPiece(1);
            p->findPiece(0)->intervals.assign(split);
            p->findPiece(1)->intervals.assign(split);
        }
    }
    // Without a current style nothing happens.
    selection().resetMaterialIntervals();
    EXPECT_EQ(a->extrusionStyle()->perimProperties().findPiece(0)->intervals.count, 2);

    scene().select(a);
    scene().addToSelection(b);
    selection().selectionChanged();
    const int32_t before = undoable();
    const int32_t counter = a->extrusionStyle()->bevelCounter();
    // The two styles are handled in a single undo step, and the changed bevel counter shows that
    // the style was marked as altered.
    selection().resetMaterialIntervals();
    EXPECT_EQ(undoable(), before + 1);
    EXPECT_NE(a->extrusionStyle()->bevelCounter(), counter);
    for (ObjectX* o : {a, b}) {
        ObjectXStyle* style = o->extrusionStyle();
        for (ProfileProperty* p : {&style->perimProperties(), &style->holeProperties()}) {
            // The hole that follows the perimeter profile keeps its own intervals.
            const bool kept = p == &style->holeProperties() && o == b;
            ASSERT_EQ(p->pieceCount(), 2);
            for (int32_t piece : {0, 1}) {
                const GrowArray<MtlInterval>& intervals = p->findPiece(piece)->intervals;
                ASSERT_EQ(intervals.count, kept ? 2 : 1) << o->name() << " " << piece;
                if (!kept) {
                    EXPECT_EQ(intervals[0].start, 0.0);
                    EXPECT_EQ(intervals[0].end, 1.0);
                    EXPECT_EQ(intervals[0].material, 0);
                }
            }
        }
    }
}

TEST_F(Selection, UndoingDeletedCharactersBringsThemBackInPlace)
{
    // Blocks of five characters "ABCDE", each an extruded object "c0".."c4"
    // over a character profile; the second and fourth (or the second and
    // third) are deleted together and the deletion undone.
    for (const char* gone : {"c1 c3", "c2 c1"}) {
        SCOPED_TRACE(gone);
        auto* block = new TextBlock(&scene(), "line");
        // The style is made only when missing, so the second round works whether or not the purge
        // at the end of the first removed it.
        if (!scene().findChild(kKindObjectStyle, "style"))
            new ObjectXStyle(&scene(), "style", ObjectXStyle::kAllParts);
        for (int32_t i = 0; i < 5; ++i) {
            // Block, profile and object are tied together by index and name: for i = 2 the
            // character is C, its profile "line_2" and its object "c2".
            TextChar* c = block->appendChar();
            c->code = uint16_t('A' + i);
            c->origIndex = i;
            const std::string n = std::to_string(i);
            new ProfileT(&scene(), ("line_" + n).c_str(), block, i);
            auto* o = new ObjectX(&scene(), ("c" + n).c_str());
            o->setFace(("line_" + n).c_str());
            o->setStyle("style");
        }
        // The case string is cut at fixed places, two letters from 0 and two from 3. "c2 c1"
        // selects the later character first, so the undo must also cope with deletions that run
        // against the text order.
        scene().select(scene().findObject(std::string(gone).substr(0, 2).c_str()));
        scene().addToSelection(scene().findObject(std::string(gone).substr(3, 2).c_str()));
        selection().deleteSelectionWithUndo();
        ASSERT_EQ(scene().objectCount(), 3);
        EXPECT_EQ(undoLastStep(&scene()), kUndoDeleted);

        // The block is fetched by name again because deleting and undoing may have replaced it.
        // There must still be exactly one; a second block would mean that the restored characters
        // were not put back into their own line.
        auto* line = dynamic_cast<TextBlock*>(scene().findTextBlock("line"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(scene().textBlockCount(), 1);
        ASSERT_EQ(line->characterCount(), 5);
        for (int32_t i = 0; i < 5; ++i) {
            auto* o = dynamic_cast<ObjectX*>(scene().findObject(("c" + std::to_string(i)).c_str()));
            ASSERT_NE(o, nullptr) << i;
            ASSERT_NE(o->textChar(), nullptr) << i;
            // The code shows whether each object found its own character again: c1 must be on B.
            // Characters put back in the wrong places would shift the letters.
            EXPECT_EQ(o->textChar()->code, 'A' + i) << i;
            EXPECT_EQ(static_cast<ProfileT*>(o->faceProfile())->textBlock(), line) << i;
        }
        // Clear the scene for the next case.
        for (int32_t i = 0; i < 5; ++i)
            scene().addToSelection(scene().findObject(("c" + std::to_string(i)).c_str()));
        // This clears the scene without an undo step. The purge then removes what no object uses
        // any more, since the next round makes a block called "line" again and expects to find
        // just one.
        ObjectSelection::deleteSelected(&scene());
        scene().purgeUnused(0);
    }
}
