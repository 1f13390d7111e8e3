// Bevel-profile editing through a windowed (not embedded) set-up controller:
// entering profile editing binds the edit tool to the current style, presses
// in the viewer edit it, and the edited part reaches every selected style.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "editor/editor_main_window.h"
#include "editor/profile_edit_tool.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "scene/material.h"
#include "scene/undo_history.h"
#include "ui/button.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/editor/profile_edit_fixture.h"
#include "tests/render/gl_fixtures.h"
#include "tests/objects/profile_fixtures.h"

namespace {

using editor_fixtures::EditorTest;
using profile_fixtures::linear;
using profile_fixtures::outlineOf;

class ProfileEditing : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        auto* bevel = new ProfileL(&scene(), "straight");
        bevel->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(0, 50), Vec2(0, 100)})}));
        auto* face = new ProfileI(&scene(), "face");
        face->curveSet()->outlines.append(profile_fixtures::square(0.0, 0.0, 100.0));
        first = new ObjectXStyle(&scene(), "first", ObjectXStyle::kAllParts);
        first->setPerimProfile("straight");
        second = new ObjectXStyle(&scene(), "second", ObjectXStyle::kAllParts);
        second->setPerimProfile("straight");
        for (const char* name : {"a", "b"}) {
            auto* object = new ObjectX(&scene(), name);
            object->setFace("face");
            object->setStyle(name[0] == 'a' ? "first" : "second");
            scene().addToSelection(object);
        }
        document->selection->selectionChanged();
        controller->setEditMode(1, false);
    }
    ProfileEditTool& tool() { return *controller->profileTool; }
    // The viewer pixel of a view position.
    POINT pixelOf(double x, double y)
    {
        CameraBase* camera = tool().camera();
        double left, right, bottom, top;
        camera->orthoExtents(&left, &right, &bottom, &top);
        const double o = camera->orthoWidth();
        return POINT{int(std::lround((x - camera->target().x - left) / o * 299.0)),
                     int(std::lround((top + camera->target().y - y) * 199.0 * camera->aspect() / o))};
    }
    void clickAt(double x, double y)
    {
        POINT p = pixelOf(x, y);
        click(p.x, p.y);
    }

    ObjectXStyle* first = nullptr;
    ObjectXStyle* second = nullptr;
};

// The windowed viewer showing the profile view.
class ProfileViewWindow : public EditorTest {};

}  // namespace

TEST_F(ProfileEditing, PressesEditTheCurrentStyleAndReachEverySelectedStyle)
{
    ASSERT_EQ(1, controller->editMode);
    ASSERT_EQ(first, tool().objectStyle());
    camera();  // the scene camera stays as it was

    // A new boundary, in boundaries mode without snapping, at a third of the piece.
    controller->setProfileTool(0);
    tool().flags &= ~ProfileEditTool::kSnapToPoints;
    clickAt(-33.0, 30.0);
    ASSERT_EQ(2, first->perimProperty(0)->intervals.count);
    const double boundary = first->perimProperty(0)->intervals[0].end;
    EXPECT_NEAR(0.3, boundary, 0.01);
    ASSERT_NE(nullptr, second->perimProperty(0));
    ASSERT_EQ(2, second->perimProperty(0)->intervals.count);
    EXPECT_DOUBLE_EQ(boundary, second->perimProperty(0)->intervals[0].end);

    // The front marker in materials mode: both styles' front faces.
    controller->setProfileTool(1);
    tool().setCurrentMaterial(3);
    const double u = tool().camera()->orthoWidth() / 299.0;
    clickAt(-16.5, -9.5 * u);
    EXPECT_EQ(3, first->frontMaterialIndex());
    EXPECT_EQ(3, second->frontMaterialIndex());
}

TEST_F(ProfileEditing, MaterialsOfExtrudedObjectsGoThroughTheirStyles)
{
    ObjectSelection& selection = *document->selection;
    // Both styles' slot 2 through the edit tool, which keeps its own style.
    ASSERT_TRUE(selection.applyMaterialToSelection(2, "defaultMtl"));
    EXPECT_EQ(first, tool().objectStyle());
    for (ObjectXStyle* style : {first, second})
        EXPECT_STREQ("defaultMtl", style->materialHandle(2, true)->name());

    // One object: an undo step for its style; none for an object without a style.
    auto* bare = new ObjectX(&scene(), "bare");
    EXPECT_FALSE(selection.applyMaterialToObject(bare, 1, "defaultMtl"));
    int32_t before = 0, after = 0, redo = 0;
    undoState(&scene(), &before, &redo);
    EXPECT_TRUE(selection.applyMaterialToObject(scene().findObject("b"), 1, "defaultMtl"));
    undoState(&scene(), &after, &redo);
    EXPECT_EQ(before + 1, after);
    EXPECT_EQ(first, tool().objectStyle());

    // Intervals of a piece need a piece number.
    const int32_t counter = second->bevelCounter();
    selection.copyStyleMaterials(-1, ObjectXStyle::kPerimPart, false);
    EXPECT_EQ(counter, second->bevelCounter());
}

TEST_F(ProfileViewWindow, PressOnAnIntervalMarker)
{
    // The view of a style with two profiles, a closed piece, four materials,
    // fixed and movable boundaries, with a materials press held on the
    // marker of the outside's middle interval.
    profile_edit_fixture::ProfileStyle made(scene());
    made.paint();
    document->selection->selectionChanged();
    controller->setEditMode(1, false);
    ASSERT_EQ(1, controller->editMode);
    controller->setProfileTool(1);
    ProfileEditTool& tool = *controller->profileTool;
    tool.setCurrentMaterial(2);
    CameraBase* camera = tool.camera();
    const double u = camera->orthoWidth() / 299.0;
    double left, right, bottom, top;
    camera->orthoExtents(&left, &right, &bottom, &top);
    const double x = -33.0 - 9.5 * u, y = 40.0;
    press(int(std::lround((x - camera->target().x - left) / camera->orthoWidth() * 299.0)),
          int(std::lround((top + camera->target().y - y) * 199.0 * camera->aspect() / camera->orthoWidth())));
    ASSERT_EQ(ProfileEditTool::kIntervalMarker, tool.pickedMarker());
    ASSERT_EQ(1, tool.pickedInterval());
    controller->viewer->redraw();
    editor_fixtures::runPending();
    const std::string path = gl_fixtures::outputPng("profile_view.png");
    ASSERT_TRUE(snapshotWindowPng(controller->viewer->handle(), path.c_str()));
    gl_fixtures::Picture picture;
    ASSERT_TRUE(gl_fixtures::readPng(path, &picture));
    gl_fixtures::expectMatchesGolden(picture, "profile_view.png");
    release(0, 0);
}

// A material swatch dragged into the profile editor takes a well of the
// attached editor window's material bin: the one showing it, else the first
// empty one, lent for the drag and emptied again when the drag leaves.
TEST_F(ProfileEditing, AMaterialSwatchBorrowsAWellOfTheBinForTheDrag)
{
    auto* window = new EditorMainWindow(qvRect(0, 0, 400, 300), nullptr);
    window->create();
    document->editorWindow = window;  // the document deletes it
    struct Source : qvPictureButton, SwatchDragSource {
        Source(qvWindow* parent, SwatchItem* swatch) : qvPictureButton(qvRect(0, 0, 10, 10), parent, 1, true), swatch(swatch) {}
        int32_t swatchKind() override { return 1; }
        SwatchItem* draggedSwatch() override { return swatch; }
        SwatchItem* swatch;
    };
    LumoMaterialManager& materials = *document->materialManager;
    SwatchItem* gold = materials.swatchForMaterial(new MaterialX(&scene(), "Gold"));
    SwatchItem* steel = materials.swatchForMaterial(new MaterialX(&scene(), "Steel"));
    Source source(frame.get(), gold);
    LumoViewerWindow& viewer = *controller->viewer;
    MaterialBin& bin = *window->materialBin;
    qvEvent at(&viewer, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    controller->setProfileTool(4);

    // Well 0 shows another material: well 1 is lent, and given back.
    bin.wells[0] = steel;
    ASSERT_TRUE(viewer.onDragEnter(&source, &at));
    EXPECT_EQ(viewer.dropState, LumoViewerWindow::kWellDrop);
    EXPECT_EQ(viewer.droppedWell, 1);
    EXPECT_EQ(bin.wells[1], gold);
    EXPECT_EQ(tool().currentMaterial(), 1);
    EXPECT_EQ(controller->currentProfileTool, 1);
    EXPECT_STREQ(first->materialHandle(1, true)->name(), "Gold");
    viewer.onDragLeave(&source, &at);
    EXPECT_EQ(bin.wells[1], nullptr);
    EXPECT_EQ(controller->currentProfileTool, 4);
    EXPECT_EQ(viewer.dropState, LumoViewerWindow::kNoDrop);

    // Dropped: the well keeps the swatch.
    ASSERT_TRUE(viewer.onDragEnter(&source, &at));
    EXPECT_TRUE(viewer.onDrop(&source, &at));
    viewer.onDragLeave(&source, &at);
    EXPECT_EQ(bin.wells[1], gold);
    EXPECT_EQ(controller->currentProfileTool, 4);

    // Shown already: that well, nothing lent, nothing emptied.
    bin.wells[1] = nullptr;
    bin.wells[3] = gold;
    ASSERT_TRUE(viewer.onDragEnter(&source, &at));
    EXPECT_EQ(viewer.droppedWell, 3);
    EXPECT_EQ(bin.wells[1], nullptr);
    viewer.onDragLeave(&source, &at);
    EXPECT_EQ(bin.wells[3], gold);

    // No well for it: refused.
    for (SwatchItem*& well : bin.wells)
        well = steel;
    EXPECT_FALSE(viewer.onDragEnter(&source, &at));
    EXPECT_EQ(viewer.dropState, LumoViewerWindow::kNoDrop);
}
