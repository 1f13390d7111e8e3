// The tool palette's display style, double clicks, re-selection and hint
// line, and the palette-commands strip: its menu, snap button and profile
// tools.

#include "editor/palettes.h"

#include <string>

#include <gtest/gtest.h>

#include "document/object_selection.h"
#include "editor/document_access.h"
#include "editor/editor_main_window.h"
#include "document/swatch_item.h"
#include "scene/material.h"
#include "editor/profile_edit_tool.h"
#include "render/gl/gl_render_options.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/editor/profile_edit_fixture.h"
#include "ui/button.h"
#include "ui/menu_list.h"

namespace {

using editor_fixtures::EditorTest;
using editor_fixtures::runPending;

// A command as a control of the palette sends it.
bool command(qvWindow& palette, int id, LPARAM detail = 0)
{
    qvEvent event(&palette, 0, 0, 0);
    event.sourceId = id;
    event.parameter = detail;
    return palette.onCommand(event);
}

class Palettes : public EditorTest {
protected:
    ToolPalette& tools() { return *controller->toolPalette; }
    PaletteCommandsWindow& commands() { return *controller->profilePalette; }
    SwatchRenderer& prefs() { return *document->preferences; }
    uint8_t shading() { return editorRenderOptions()->shadingMode; }
};

}  // namespace

TEST_F(Palettes, DisplayStyleCyclesShadingAndTheParentsTexturePreferences)
{
    // A palette in a windowed set-up window sets the set-up preference; one in
    // a windowless tree the two preferences of the palettes outside it.
    qvWindow tree(qvRect(0, 0, 320, 40), nullptr, nullptr, true, false, true, false);
    ToolPalette outside(qvRect(0, 0, 320, 40), &tree, controller.get(), true, nullptr);
    struct Case {
        ToolPalette* palette;
        uint8_t SwatchRenderer::*set[2];
        uint8_t SwatchRenderer::*kept[2];
    } cases[] = {
        {&tools(),
         {&SwatchRenderer::showTexturesSetup, &SwatchRenderer::showTexturesSetup},
         {&SwatchRenderer::showTexturesECW, &SwatchRenderer::showTexturesComp}},
        {&outside,
         {&SwatchRenderer::showTexturesECW, &SwatchRenderer::showTexturesComp},
         {&SwatchRenderer::showTexturesSetup, &SwatchRenderer::showTexturesSetup}},
    };
    // state, shading byte, texture preference after each click
    const int steps[3][3] = {{1, 2, 1}, {2, 0, 0}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette == &outside ? "windowless parent" : "windowed parent");
        prefs().showTexturesECW = prefs().showTexturesComp = prefs().showTexturesSetup = 0;
        for (auto kept : c.kept)
            prefs().*kept = 7;
        ASSERT_EQ(c.palette->displayStyle->state(), 0);
        for (const auto& step : steps) {
            EXPECT_FALSE(command(*c.palette, ToolPalette::kDisplayStyle));
            EXPECT_EQ(c.palette->displayStyle->state(), step[0]);
            EXPECT_EQ(shading(), step[1]);
            for (auto set : c.set)
                EXPECT_EQ(prefs().*set, step[2]);
            for (auto kept : c.kept)
                EXPECT_EQ(prefs().*kept, 7);
        }
    }
}

TEST_F(Palettes, DisplayStyleFollowsThePreferenceOfItsPalette)
{
    ToolPalette& palette = tools();
    prefs().showTexturesECW = 0;
    prefs().showTexturesSetup = 1;
    editorRenderOptions()->shadingMode = 0;
    // Without an editor window every palette reads the outside preference.
    palette.selectButtons(-1, -1, false, false);
    EXPECT_EQ(palette.displayStyle->state(), 2);
    editorRenderOptions()->shadingMode = 2;
    palette.reapply();
    EXPECT_EQ(palette.displayStyle->state(), 0);
    prefs().showTexturesECW = 1;
    palette.reapply();
    EXPECT_EQ(palette.displayStyle->state(), 1);

    // The editor window's own palette reads the set-up preference.
    auto* editor = new qvWindow(qvRect(0, 0, 50, 50), nullptr, "Editor", true, false, false, false);
    editor->create();
    document->editorWindow = editor;
    prefs().showTexturesECW = 0;
    palette.selectButtons(-1, -1, false, false);
    EXPECT_EQ(palette.displayStyle->state(), 1);
    prefs().showTexturesSetup = 0;
    palette.selectButtons(-1, -1, false, false);
    EXPECT_EQ(palette.displayStyle->state(), 0);
    // After a command the keyboard focus goes to the editor window.
    command(palette, ToolPalette::kRoll);
    EXPECT_EQ(GetFocus(), editor->handle());
}

TEST_F(Palettes, ModesAndReapply)
{
    ToolPalette& palette = tools();
    // Camera mode without camera tools: all seven disabled.
    palette.setCameraToolsAllowed(false);
    for (int id = ToolPalette::kTumble; id <= ToolPalette::kZoom; ++id)
        EXPECT_TRUE(palette.button(id)->isDisabled()) << id;
    palette.setCameraToolsAllowed(true);

    // The current mode again does nothing unless forced.
    controller->setTargetKind(SetupController::kObject);
    palette.runCommand(ToolPalette::kCameraMode, false, false);
    EXPECT_EQ(controller->targetKind, SetupController::kObject);
    palette.runCommand(ToolPalette::kCameraMode, true, false);
    EXPECT_EQ(controller->targetKind, SetupController::kCamera);

    // Reapply brings back the mode's enabling and the tool.
    command(palette, ToolPalette::kTrack);
    palette.enableTools(false);
    controller->setTargetKind(SetupController::kObject);
    controller->setDragTool(SetupController::kTumble);
    palette.reapply();
    EXPECT_EQ(controller->targetKind, SetupController::kCamera);
    EXPECT_EQ(palette.currentTool, palette.button(ToolPalette::kTrack));
    EXPECT_EQ(tool().mode(), ManipulateTool::kTrack);
    EXPECT_FALSE(palette.button(ToolPalette::kZoom)->isDisabled());
    EXPECT_TRUE(palette.button(ToolPalette::kScale)->isDisabled());
}

TEST_F(Palettes, DoubleClicksOnSelectionAndZoom)
{
    editor_fixtures::addCube(scene(), "a", Vec3(-40, 0, 0));
    editor_fixtures::addCube(scene(), "b", Vec3(40, 0, 0));
    scene().clearSelection();
    ToolPalette& palette = tools();
    palette.runCommand(ToolPalette::kObjectMode, false, false);
    command(palette, ToolPalette::kSelection, 1);
    EXPECT_EQ(scene().selectionCount(), 2);
    EXPECT_EQ(palette.currentTool, palette.button(ToolPalette::kTumble)) << "a double click only selects";

    // A zoom double click frames everything in the camera.
    camera().setTarget(Vec3(5000, 5000, 5000));
    command(palette, ToolPalette::kZoom, 1);
    EXPECT_LT(camera().target().length(), 100.0);
    EXPECT_EQ(palette.currentTool, palette.button(ToolPalette::kTumble));

    // In an embedded palette the double click on selection only selects the tool.
    SetupController embedded(qvRect(0, 0, 300, 200), frame.get(), qvRect(0, 210, 320, 250), frame.get(), true,
                             nullptr);
    embedded.resetTools(&scene());
    scene().clearSelection();
    command(*embedded.toolPalette, ToolPalette::kSelection, 1);
    EXPECT_EQ(scene().selectionCount(), 0);
    EXPECT_EQ(embedded.toolPalette->currentTool, embedded.toolPalette->button(ToolPalette::kSelection));
}

TEST_F(Palettes, HintLineNamesTheHoveredButton)
{
    // The palette in its non-compact form, with room for the hint line.
    ToolPalette palette(qvRect(0, 0, 320, 36), frame.get(), controller.get(), false, nullptr);
    ASSERT_STREQ(palette.button(ToolPalette::kZoom)->hoverText(), "Zoom Tool");
    palette.button(ToolPalette::kDolly)->setHovering(true);
    palette.redraw();
    runPending();
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/editor_tool_hint.png";
    ASSERT_TRUE(snapshotWindowPng(palette.handle(), path.c_str()));
    // Dark text pixels on the top line from x = 122 on, none left of it.
    HDC dc = GetDC(palette.handle());
    auto darkIn = [&](int left, int right) {
        int n = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = left; x < right; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
            }
        return n;
    };
    EXPECT_GT(darkIn(122, 220), 10);
    EXPECT_EQ(darkIn(0, 120), 0);
    ReleaseDC(palette.handle(), dc);
}

TEST_F(Palettes, CommandsMenuItems)
{
    qvMenuList& menu = *commands().menu;
    const std::pair<const char*, int> items[] = {
        {"Clear all Splits", PaletteCommandsWindow::kClearSplits},
        {"Fit All", PaletteCommandsWindow::kFitAll},
        {"Swap Materials", PaletteCommandsWindow::kSwapMaterials},
        {"Delete Selected Materials", PaletteCommandsWindow::kDeleteMaterials},
    };
    for (const auto& [text, key] : items) {
        int index = menu.indexOfKey(key);
        ASSERT_GE(index, 0) << text;
        char name[256] = {};
        menu.itemName(index, name);
        EXPECT_STREQ(name, text);
    }
    EXPECT_EQ(menu.indexOfKey(PaletteCommandsWindow::kSwapMaterials) - menu.indexOfKey(PaletteCommandsWindow::kFitAll),
              2)
        << "a separator between Fit All and Swap Materials";
    // Without an editor window the material commands do nothing.
    command(commands(), PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kSwapMaterials);
    command(commands(), PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kDeleteMaterials);

    // With one they reach its material bin: swap the marked wells, then delete.
    ObjectP* cube = editor_fixtures::addCube(scene(), "Cube", Vec3(0, 0, 0));
    new MaterialX(&scene(), "Gold");
    new MaterialX(&scene(), "Lead");
    cube->setSlotMaterial(1, "Gold", 1);
    cube->setSlotMaterial(3, "Lead", 1);
    scene().select(cube);
    document->selection->currentObject = cube;
    document->selection->currentStyle = nullptr;
    auto* window = new EditorMainWindow(qvRect(0, 0, 400, 300), nullptr);
    document->editorWindow = window;
    window->materialBin->showSelection();
    SwatchItem* gold = window->materialBin->wells[1];
    SwatchItem* lead = window->materialBin->wells[3];
    ASSERT_TRUE(gold && lead);
    gold->markPrimary();
    lead->markSecondary();
    command(commands(), PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kSwapMaterials);
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "Lead");
    EXPECT_STREQ(cube->materialSlot(3, 1)->name(), "Gold");
    command(commands(), PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kDeleteMaterials);
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "defaultMtl");
    EXPECT_STREQ(cube->materialSlot(3, 1)->name(), "defaultMtl");
}

TEST_F(Palettes, CommandsOfTheProfileEditor)
{
    profile_edit_fixture::ProfileStyle made(scene());
    made.paint();
    document->selection->selectionChanged();
    controller->setEditMode(1, false);
    ASSERT_EQ(controller->editMode, 1);
    PaletteCommandsWindow& palette = commands();
    ProfileEditTool& tool = *controller->profileTool;
    const uint32_t both = ProfileEditTool::kSnapToPoints | ProfileEditTool::kShowIntervals;

    // The snap button sets and clears flags 1 and 2 together.
    ASSERT_TRUE(palette.snap->isSelected());
    command(palette, PaletteCommandsWindow::kSnap);
    EXPECT_FALSE(palette.snap->isSelected());
    EXPECT_EQ(tool.flags & both, 0u);
    command(palette, PaletteCommandsWindow::kSnap);
    EXPECT_EQ(tool.flags & both, both);

    // Tools 4, 3, 5 by their buttons; the boundaries tool latches snap again.
    const std::pair<int, int32_t> buttons[] = {{PaletteCommandsWindow::kProfileTrack, 4},
                                               {PaletteCommandsWindow::kProfileDolly, 3},
                                               {PaletteCommandsWindow::kProfileZoom, 5}};
    for (auto [id, code] : buttons) {
        command(palette, id);
        EXPECT_EQ(controller->currentProfileTool, code) << id;
        EXPECT_EQ(palette.currentTool->commandId(), id);
    }
    command(palette, PaletteCommandsWindow::kSnap);
    command(palette, PaletteCommandsWindow::kBoundaries);
    EXPECT_EQ(controller->currentProfileTool, 0);
    EXPECT_TRUE(palette.snap->isSelected());
    EXPECT_EQ(tool.flags & both, both);

    // A double click on the zoom tool and the menu's Fit All both fit the profiles.
    CameraBase& profileCamera = *tool.camera();
    for (std::pair<int, LPARAM> fit : {std::pair<int, LPARAM>{PaletteCommandsWindow::kProfileZoom, 1},
                                       {PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kFitAll}}) {
        const double fitted = [&] {
            profileCamera.setOrthoWidth(5000.0);
            command(palette, fit.first, fit.second);
            return profileCamera.orthoWidth();
        }();
        EXPECT_LT(fitted, 1000.0) << fit.first;
    }

    // Clear all Splits leaves one interval on every piece of the style.
    ASSERT_GT(made.style->perimProperties().pieces[0].intervals.count, 1);
    command(palette, PaletteCommandsWindow::kMenu, PaletteCommandsWindow::kClearSplits);
    for (const PieceIntervals& piece : made.style->perimProperties().pieces)
        EXPECT_EQ(piece.intervals.count, 1);

    command(palette, PaletteCommandsWindow::kProfileDolly);
    palette.redraw();
    runPending();
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/editor_palette_commands.png";
    EXPECT_TRUE(snapshotWindowPng(palette.handle(), path.c_str()));
}
