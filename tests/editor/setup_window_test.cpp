// The main set-up window: its bottom row, the command table of its buttons
// and menus, the locks of view and light editing, the menus switched by the
// palette's mode buttons, and its frame, hosted in a top-level window.

#include "editor/setup_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/object_selection.h"
#include "document/scene_manager.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/rotate_tool.h"
#include "editor/setup_controller.h"
#include "editor/startup_dialog.h"
#include "editor/viewer_window.h"
#include "objects/object_p.h"
#include "platform/win/commdlg_api.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/document/document_fixtures.h"
#include "tests/render/gl_fixtures.h"
#include "tests/ui/toolkit_fixture.h"
#include "ui/button.h"
#include "ui/caption.h"
#include "ui/control.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/tree_host.h"

namespace {

using document_fixtures::OpenDocumentTest;

// Drives a set-up window built without an owner and checks what it changes in the document, the
// controller, the palette and the menus. SetUp ties the window's controller to the document and
// the open scene. The tests then send commands through choose and press, or call the window, its
// palette and its controller directly, and cameraState turns the camera into text so that two
// states can be compared. The document has to outlive the window, so it is opened before the
// window is built and closed after it is gone. The painting test alone adds a host, which gives
// the window a real top-level window.
class SetupWindowTest : public OpenDocumentTest {
protected:
    // The base class opens the document and scene first, since the controller needs both. The
    // controller is then made the document's own before its tools are set on the scene and the
    // palette is brought up to date.
    void SetUp() override
    {
        OpenDocumentTest::SetUp();
        window = std::make_unique<SetupWindow>(qvRect(0, 0, 320, 262), nullptr, 0, nullptr);
        document->setupController = window->controller;
        window->controller->resetTools(&scene());
        window->controller->showTargetKind(true);
        window->controller->updateToolPalette(true);
        window->controller->viewer->drawInWindow = false;
    }
    // The host holds a plain pointer to the window, so it goes first. Destroying the window must
    // clear the document's controller pointer, and that can be checked only while the document is
    // still open, before the base class closes it.
    void TearDown() override
    {
        host.reset();
        window.reset();
        EXPECT_EQ(document->setupController, nullptr);
        OpenDocumentTest::TearDown();
    }

    // A menu choice as the menu reports it: its id and the item's key.
    void choose(int menu, int item) { window->sendCommand(menu, item, kEventOther); }
    // Same path as choose, but for a button the second argument is a notification code and not an
    // item key.
    void press(int button) { window->sendCommand(button, kNotifyClicked, kEventOther); }

    // Looked up by name on each call, so after another scene is opened it gives that scene's
    // camera. The cast is unchecked: a camera of this name has to exist and be a CameraBase.
    CameraBase& camera() { return *static_cast<CameraBase*>(scene().findCamera("dflt_cam")); }
    // Joins six camera values at six decimals. Equal strings mean equal cameras to that precision;
    // a smaller difference does not show.
    std::string cameraState()
    {
        CameraBase& c = camera();
        char text[256];
        std::snprintf(text, sizeof text, "%.6f %.6f %.6f %.6f %.6f %.6f", c.tumbleLeftRight(), c.tumbleUpDown(),
                      c.roll(), c.distance(), c.orthoWidth(), c.lens());
        return text;
    }
    ToolPalette& palette() { return *window->controller->toolPalette; }
    // The last two numbers are width and height, not the right and bottom edges: the viewer's
    // "9,4,300,200" ends at x 309 and y 204.
    static std::string boxOf(qvWindow* w)
    {
        const qvRect& r = w->bounds;
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.width()) + "," +
               std::to_string(r.height());
    }
    static bool shown(qvWindow* w) { return !w->isHidden(); }

    std::unique_ptr<SetupWindow> window;
    std::unique_ptr<qvTreeHost> host;
};

TEST_F(SetupWindowTest, BuildsTheBottomRowWithTheViewsMenuShown)
{
    char name[64];
    window->className(name);
    EXPECT_STREQ(name, "qvWindow");
    EXPECT_TRUE(window->isWindowless());
    EXPECT_EQ(boxOf(window->controller->viewer), "9,4,300,200");
    EXPECT_EQ(boxOf(window->controller->toolPalette), "8,214,303,22");
    EXPECT_TRUE(window->controller->embedded);

    struct Expected {
        qvWindow* control;
        int id;
        const char* box;
    };
    // The three menus have the same box, 90,240,82,17, because they take turns in one place; the
    // shown and hidden checks further down tell which one has it.
    const Expected rows[] = {
        {window->importButton, 12000, "8,240,72,17"},     {window->viewsMenu, 12002, "90,240,82,17"},
        {window->setMenu, 12003, "90,240,82,17"},         {window->lightMenu, 12004, "90,240,82,17"},
        {window->helpButton, 12005, "181,240,18,16"},     {window->restoreCamera, 12006, "245,240,18,16"},
        {window->restoreLights, 12007, "269,240,18,16"},  {window->runButton, 12008, "293,240,18,16"},
    };
    for (const Expected& row : rows) {
        EXPECT_EQ(row.control->commandId(), row.id);
        EXPECT_EQ(boxOf(row.control), row.box) << row.id;
    }
    ASSERT_EQ(window->captions.count, 1);
    EXPECT_STREQ(window->captions[0]->text(), "Update:");
    EXPECT_EQ(boxOf(window->captions[0]), "207,240,36,14");
    EXPECT_FALSE(window->helpButton->isSelected());

    EXPECT_EQ(window->shownMenu, window->viewsMenu);
    EXPECT_TRUE(shown(window->viewsMenu));
    EXPECT_FALSE(shown(window->setMenu));
    EXPECT_FALSE(shown(window->lightMenu));
    // Eight standard views, a separator, Fit All, Fit Selected, Save View...
    EXPECT_EQ(window->viewsMenu->itemCount(), 12);
    // Indexes count the separator too: the eight views take 0 to 7, the separator 8, and the three
    // commands 9 to 11.
    EXPECT_EQ(window->viewsMenu->indexOfKey(10512), 0);
    EXPECT_EQ(window->viewsMenu->indexOfKey(10522), 11);

    char item[qvMenuList::kNameSize];
    std::vector<std::string> setItems;
    for (int i = 0; i < window->setMenu->itemCount(); ++i) {
        window->setMenu->itemName(i, item);
        setItems.push_back(item);
    }
    // Stops the test here if the count is wrong, since the lines below index into the vector.
    ASSERT_EQ(setItems.size(), 3u);
    EXPECT_EQ(setItems[0], "None selected");
    EXPECT_EQ(setItems[2], "Recenter Pivot");
    EXPECT_EQ(window->setMenu->indexOfKey(18), 2);
    // Set numbers start at 1 here: the run button test below gets 1 for group 0 and 3 for group 2.
    EXPECT_EQ(window->currentSet, 1);
    // Light keys start at 1, unlike the menu's indexes, which start at 0.
    for (int key = 1; key <= 3; ++key) {
        ASSERT_TRUE(window->lightMenu->nameOfKey(key, item));
        EXPECT_EQ(std::string(item), "Light " + std::to_string(key));
    }
    EXPECT_EQ(window->lightMenu->currentIndex, 0);

    // The default background is named colour 8.
    const qvColor grey(8);
    EXPECT_EQ(window->background.colorRef(), grey.colorRef());
}

// Items 10512-10519 give views 0, 4, 6, 5, 7, 1, 2, 3; 10524 is the first
// user view; ids that are no item and negative ids do nothing.
TEST_F(SetupWindowTest, TheViewsMenuSelectsViewsByTheTable)
{
    CameraViewList& views = *document->cameraViews;
    const int expected[8] = {0, 4, 6, 5, 7, 1, 2, 3};
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        // View 8 is not among the expected ones, so it serves as a common starting point. A menu
        // choice that did nothing would leave the camera there and not at the view selected
        // directly below.
        views.selectView(8, false);
        choose(SetupWindow::kViewsMenu, 10512 + i);
        const std::string viaMenu = cameraState();
        views.selectView(8, false);
        views.selectView(expected[i], false);
        EXPECT_EQ(viaMenu, cameraState()) << 10512 + i;
        seen.push_back(viaMenu);
    }
    // Compares all 28 pairs of the eight states. If two views looked the same, a table with those
    // two swapped would still pass the loop above.
    for (size_t a = 0; a < seen.size(); ++a)
        for (size_t b = a + 1; b < seen.size(); ++b)
            EXPECT_NE(seen[a], seen[b]) << a << " " << b;

    // A user view: the menu is refilled after each command, so it lists it.
    views.selectView(1, false);
    // An odd distance marks this view, so that its return can be told from the standard views.
    camera().setDistance(123.0);
    views.addView("Mine");
    const double mineTumble = camera().tumbleLeftRight();
    choose(SetupWindow::kViewsMenu, 10522);
    // The first user view comes right after the separator at index 8.
    EXPECT_EQ(window->viewsMenu->indexOfKey(10524), 9);
    views.selectView(3, false);
    // Makes sure the marked distance is gone, so that finding it again below can come only from
    // the menu choice.
    ASSERT_NE(camera().distance(), 123.0);
    choose(SetupWindow::kViewsMenu, 10524);
    EXPECT_EQ(camera().distance(), 123.0);
    EXPECT_EQ(camera().tumbleLeftRight(), mineTumble);

    views.selectView(3, false);
    const std::string top = cameraState();
    // 10523 lies between the last command, 10522, and the first user view, 10524; 10525 is one
    // past that view.
    for (int bogus : {10525, 10523, 5, 0, -1, 12345})
        choose(SetupWindow::kViewsMenu, bogus);
    EXPECT_EQ(cameraState(), top);
}

TEST_F(SetupWindowTest, ADisabledViewsMenuDoesNothingNotEvenARefill)
{
    window->setViewEditing(false);
    // Adding a view behind the menu's back leaves its list out of date, so a refill would show as
    // a larger item count.
    document->cameraViews->addView("Late");
    const std::string before = cameraState();
    const int items = window->viewsMenu->itemCount();
    choose(SetupWindow::kViewsMenu, 10519);
    choose(SetupWindow::kViewsMenu, 10520);
    EXPECT_EQ(cameraState(), before);
    EXPECT_EQ(window->viewsMenu->itemCount(), items);
}

// Switching view or light editing off disables its three controls and puts
// the palette into object mode; on enables them again.
TEST_F(SetupWindowTest, ViewAndLightEditingLockTheirControls)
{
    struct Case {
        bool view;
        int modeButton;
        qvControl* restore;
        qvMenuList* menu;
    };
    // The pointers are read from the live window, so both rows run through the same checks, camera
    // first and lights second.
    const Case cases[] = {
        {true, ToolPalette::kCameraMode, window->restoreCamera, window->viewsMenu},
        {false, ToolPalette::kLightMode, window->restoreLights, window->lightMenu},
    };
    for (const Case& c : cases) {
        // Starts in the mode about to be locked; otherwise the fall back to object mode could not
        // be seen.
        palette().runCommand(c.modeButton, true, false);
        if (c.view)
            window->setViewEditing(false);
        else
            window->setLightEditing(false);
        EXPECT_TRUE(palette().button(c.modeButton)->isDisabled()) << c.view;
        EXPECT_TRUE(c.restore->isDisabled());
        EXPECT_TRUE(c.menu->isDisabled());
        EXPECT_EQ(palette().currentMode, palette().button(ToolPalette::kObjectMode));
        EXPECT_EQ(window->controller->targetKind, SetupController::kObject);
        EXPECT_EQ(window->shownMenu, window->setMenu);
        EXPECT_FALSE(c.view ? palette().cameraToolsAllowed : palette().lightToolsAllowed);
        if (c.view)
            window->setViewEditing(true);
        else
            window->setLightEditing(true);
        EXPECT_FALSE(palette().button(c.modeButton)->isDisabled());
        EXPECT_FALSE(c.restore->isDisabled());
        EXPECT_FALSE(c.menu->isDisabled());
        // Unlocking does not bring the earlier mode back: the palette stays in object mode until a
        // mode is chosen.
        EXPECT_EQ(palette().currentMode, palette().button(ToolPalette::kObjectMode));
    }
}

TEST_F(SetupWindowTest, TheModeButtonsSwitchTheSharedMenuPlace)
{
    struct Case {
        int mode;
        qvMenuList* menu;
    };
    // SetUp leaves the views menu showing, so light comes first to make the first step a real
    // change. Camera comes last, because the refill checks below need the views menu to be the one
    // shown.
    for (const Case& c : {Case{ToolPalette::kLightMode, window->lightMenu}, Case{ToolPalette::kObjectMode, window->setMenu},
                          Case{ToolPalette::kCameraMode, window->viewsMenu}}) {
        palette().runCommand(c.mode, false, false);
        EXPECT_EQ(window->shownMenu, c.menu) << c.mode;
        for (qvMenuList* m : {window->viewsMenu, window->setMenu, window->lightMenu})
            EXPECT_EQ(shown(m), m == c.menu) << c.mode;
    }
    // Shown already: no refill without force; force refills.
    document->cameraViews->addView("Late");
    const int items = window->viewsMenu->itemCount();
    window->showViewsMenu(false);
    EXPECT_EQ(window->viewsMenu->itemCount(), items);
    window->showViewsMenu(true);
    // A first user view adds two entries, not one: the plain menu goes from 12 items to 14.
    EXPECT_EQ(window->viewsMenu->itemCount(), items + 2);
    EXPECT_TRUE(shown(window->viewsMenu));
}

TEST_F(SetupWindowTest, SetAndLightMenus)
{
    auto* a = new ObjectP(&scene(), "A");
    scene().select(a);
    window->selectSet(0);
    choose(SetupWindow::kSetMenu, SetupWindow::kRecenterPivot);
    EXPECT_EQ(window->currentSet, 1);
    EXPECT_EQ(window->setMenu->currentIndex, 0);
    EXPECT_EQ(scene().selectionCount(), 1);
    // Keys that name no item must leave the selection alone, so the count is still 1 before the
    // None item clears it.
    for (int ignored : {-1, 5, 12345})
        choose(SetupWindow::kSetMenu, ignored);
    EXPECT_EQ(scene().selectionCount(), 1);
    choose(SetupWindow::kSetMenu, SetupWindow::kNoneSelected);
    EXPECT_EQ(scene().selectionCount(), 0);

    RotateTool* rotate = window->controller->sceneTool->rotateTool();
    ASSERT_NE(rotate, nullptr);
    ASSERT_GE(scene().lightCount(), 2);
    choose(SetupWindow::kLightMenu, 1);
    EXPECT_EQ(rotate->target(), asTransformNode(scene().light(1)));
    // Keys 0 and 4 lie just outside the menu's 1 to 3, so the rotate tool keeps the light it had.
    choose(SetupWindow::kLightMenu, 0);
    choose(SetupWindow::kLightMenu, 4);
    EXPECT_EQ(rotate->target(), asTransformNode(scene().light(1)));
    window->setLightEditing(false);
    choose(SetupWindow::kLightMenu, 1);
    EXPECT_EQ(rotate->target(), asTransformNode(scene().light(1)));
    window->setLightEditing(true);
    document->setupController = nullptr;
    choose(SetupWindow::kLightMenu, 1);
    EXPECT_EQ(rotate->target(), asTransformNode(scene().light(1)));
    // Put back so that the check in TearDown sees the window clear the pointer, and not the null
    // set above.
    document->setupController = window->controller;
}

TEST_F(SetupWindowTest, RestoreCameraBringsBackTheStashedCamera)
{
    document->cameraViews->selectView(1, false);
    const std::string kept = cameraState();
    document->cameraViews->copyActiveCameraTo(document->setupStash);
    document->cameraViews->selectView(3, false);
    // A hover notice carries the same command id as a click, so the notification code has to keep
    // it from restoring the camera.
    window->sendCommand(SetupWindow::kRestoreCamera, kNotifyHover, kEventOther);
    EXPECT_NE(cameraState(), kept);
    press(SetupWindow::kRestoreCamera);
    EXPECT_EQ(cameraState(), kept);
}

// A cancelled import leaves the set menu; the run button refreshes it from
// the controller's group number (0 when negative).
TEST_F(SetupWindowTest, ACancelledImportLeavesTheSetMenuAndRunRefreshesIt)
{
    // Set before the import so that a refresh would show: the current set would become 3 instead
    // of staying at 1.
    window->controller->groupNumber = 2;
    const size_t before = fileDialogRecords().size();
    press(SetupWindow::kImport);
    EXPECT_EQ(fileDialogRecords().size(), before + 1);
    EXPECT_EQ(window->currentSet, 1);
    press(SetupWindow::kRunOperation);
    // Group 2 selects set 2 + 1 = 3. Below, -1 counts as group 0 and gives 0 + 1 = 1.
    EXPECT_EQ(window->currentSet, 3);
    window->controller->groupNumber = -1;
    press(SetupWindow::kRunOperation);
    EXPECT_EQ(window->currentSet, 1);
}

// Another scene opened while the window is up: the controller's tools are
// rebuilt on its cameras (the old ones went with the old scene), tweaking off.
TEST_F(SetupWindowTest, OpeningAnotherSceneRebuildsTheToolsOnIt)
{
    SetupController& controller = *window->controller;
    // Switched on first, so that the 0 expected after the new scene opens shows a real reset.
    controller.setTweakMode(true);
    document->sceneManager->openScene(nullptr, false, false, false);
    ASSERT_NE(controller.sceneTool, nullptr);
    EXPECT_EQ(controller.sceneTool->scene(), &scene());
    EXPECT_EQ(controller.sceneTool->camera(), &camera());
    EXPECT_EQ(controller.tweakMode, 0);
    const double before = camera().tumbleLeftRight();
    // Drags 40 pixels to the right inside the viewer. The tumble must change on the new scene's
    // camera, which shows that the rebuilt tool works on it and does not just point to it.
    controller.sceneTool->mouseDown(150, 100, false, false, false);
    controller.sceneTool->drag(190, 100, false, false, false, false);
    controller.sceneTool->mouseUp(false, nullptr, false, false, false);
    EXPECT_NE(camera().tumbleLeftRight(), before);
}

TEST_F(SetupWindowTest, TheHelpButtonRunsTheHelpWindow)
{
    // While the help window runs, the script takes its picture and clicks
    // its Close button; the press returns once the window has gone.
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/setup_help_from_button.png";
    // Removes a picture left by an earlier run, which could otherwise be read as if this press had
    // made it.
    std::remove(path.c_str());
    std::vector<UiScriptStep> steps;
    int line = 0;
    std::string problem;
    ASSERT_TRUE(parseUiScript("wait 10\nsnapshot \"" + path + "\"\nclick 595 12\n", &steps, &line, &problem))
        << problem;
    queueUiScript(steps);
    press(SetupWindow::kHelp);
    // With no steps left, the snapshot and the click were both taken up before the press returned.
    EXPECT_FALSE(scriptHasSteps());
    // The topmost window was the help window of its size, title and picture:
    // the same picture as that window made on its own.
    gl_fixtures::Picture shot, expected;
    ASSERT_TRUE(gl_fixtures::readPng(path, &shot));
    {
        LumoHelpDialog help(qvRect(0, 0, 633, 376), "Lumenforge Help", kHelpPictureBitmap);
        // Lets the pending paint messages run, so that the picture is drawn before the snapshot.
        runPending();
        const std::string own = std::string(TEST_OUTPUT_DIR) + "/setup_help_expected.png";
        ASSERT_TRUE(snapshotWindowPng(help.handle(), own.c_str()));
        ASSERT_TRUE(gl_fixtures::readPng(own, &expected));
        EXPECT_EQ(windowPixel(help.handle(), 100, 370), RGB(246, 246, 242));  // the picture, not a blank
    }
    // Sizes are compared before the pixels, so that a wrong size is reported as numbers and not
    // just as a failed comparison.
    EXPECT_EQ(shot.width, expected.width);
    EXPECT_EQ(shot.height, expected.height);
    EXPECT_TRUE(shot.rgba == expected.rgba);
}

// Hosted in a top-level window: the background, the black frame round the
// viewer and its grey right and bottom edges.
TEST_F(SetupWindowTest, PaintsTheFrameWithGreyEdges)
{
    host = std::make_unique<qvTreeHost>(window.get(), "Set-up");
    // UpdateWindow paints at once when part of the window is invalid, so the whole client area is
    // marked first and the snapshot does not depend on a message loop.
    InvalidateRect(host->handle(), nullptr, FALSE);
    UpdateWindow(host->handle());
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/editor_main.png";
    ASSERT_TRUE(snapshotWindowPng(host->handle(), path.c_str()));
    const HWND h = host->handle();
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF grey = qvColor(7).colorRef();
    // The viewer covers x 9 to 308 and y 4 to 203, so its one-pixel frame lies on columns 8 and
    // 309 and rows 3 and 204. The points below sit on that frame, and on its corners to show which
    // colour wins there.
    EXPECT_EQ(windowPixel(h, 8, 3), black);      // top-left corner
    EXPECT_EQ(windowPixel(h, 150, 3), black);    // top edge
    EXPECT_EQ(windowPixel(h, 8, 100), black);    // left edge
    EXPECT_EQ(windowPixel(h, 8, 204), black);    // bottom-left corner stays black
    EXPECT_EQ(windowPixel(h, 309, 3), black);    // top-right corner stays black
    EXPECT_EQ(windowPixel(h, 309, 4), grey);     // right edge from one below the top
    EXPECT_EQ(windowPixel(h, 309, 204), grey);   // bottom-right corner
    EXPECT_EQ(windowPixel(h, 9, 204), grey);     // bottom edge to one right of the left
    // Five pixels left of the frame, where the window's own background shows.
    EXPECT_EQ(windowPixel(h, 3, 3), qvColor(8).colorRef());
}

}  // namespace
