// A seeded random script over every window and popup of the set-up editor:
// the main set-up window hosted in a top-level window (viewer, tool palette,
// menus and buttons, the help window behind its button), a windowed
// controller with the palette-commands window (made current in turns, as a
// modal run of the editor swaps the controllers), the start-up dialog, and an
// attached editor main window driven through its operations. Input goes to
// whatever window is topmost, modal ones included; a modal loop that runs dry
// is cancelled by the window layer, so nothing waits for an answer. Nothing
// may crash or hang, and every camera and matrix stays finite.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/swatch_item.h"
#include "editor/editor_main_window.h"
#include "editor/main_window_host.h"
#include "editor/palettes.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "editor/viewer_window.h"
#include "objects/object_p.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/document/document_fixtures.h"
#include "tests/ui/toolkit_fixture.h"
#include "ui/control.h"
#include "ui/event.h"
#include "ui/menu_list.h"
#include "ui/tree_host.h"
#include "ui/window.h"

namespace {

using document_fixtures::OpenDocumentTest;

// The keys that "hold" lines can press, Space included. They are released together wherever a run
// of input ends, so that a held key does not leak into what follows.
constexpr int kModifiers[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_SPACE};

// Fixture that owns both stations, the main set-up window in its host and the windowed controller
// in its frame, plus the editor window. The step methods draw their choices from one seeded
// generator, so a draw added or removed anywhere shifts the later steps. profileStation says which
// station is in use, and it must agree with the last call of makeCurrent, because controlClick
// picks both the controls and the coordinate origin by it.
class EditorRandomScript : public OpenDocumentTest {
protected:
    void SetUp() override
    {
        // The base comes first, since everything below is built on the document it opens.
        OpenDocumentTest::SetUp();
        setScreenSize(1024, 768);
        host = hostMainWindow(*document, "Set-up");
        mainWindow = mainSetupWindow(*document);

        // Made and created before the controller, which takes it as the parent of both its parts.
        frame = std::make_unique<qvWindow>(qvRect(400, 0, 400 + 320, 260), nullptr, "Profile", true, true, false,
                                           false);
        frame->create();
        // The two rectangles share the frame without overlapping: the first ends at y 200 and the
        // second starts at y 210.
        windowed = std::make_unique<SetupController>(qvRect(0, 0, 300, 200), frame.get(), qvRect(0, 210, 320, 250),
                                                     frame.get(), false, nullptr);
        windowed->viewer->drawInWindow = true;

        editor = std::make_unique<EditorMainWindow>(qvRect(0, 300, 400, 600), nullptr);
        // The document gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // clear it before the editor is destroyed.
        document->editorWindow = editor.get();
        // The run starts at the main window, as profileStation starts out false, so the other
        // station begins hidden.
        ShowWindow(frame->handle(), SW_HIDE);
        runPending();
    }
    // Undoes SetUp from the inside out: input state first, then the document's pointers to the
    // fixture's windows, then the windows, and the base's document last.
    void TearDown() override
    {
        for (int vk : kModifiers)
            holdKey(vk, false);
        // A failed assertion leaves the test body early with this flag still set, so it is cleared
        // here as well as at the end of the test.
        viewerPainting = false;
        // Both pointers may refer to objects destroyed just below, so they go first and leave the
        // document nothing dangling to reach during destruction.
        document->editorWindow = nullptr;
        document->setupController = nullptr;
        editor.reset();
        // Before the frame, because the controller was built with the frame as its parent.
        windowed.reset();
        frame.reset();
        host.reset();
        OpenDocumentTest::TearDown();
    }

    // As a run swaps the controllers: the windowed one made current and
    // pointed at the scene, or the main window shown again; its top-level
    // window brought up.
    void makeCurrent(bool windowedStation)
    {
        // The station not in use is hidden, as a run hides the main window.
        ShowWindow(windowedStation ? host->handle() : frame->handle(), SW_HIDE);
        ShowWindow(windowedStation ? frame->handle() : host->handle(), SW_SHOW);
        // Only this branch assigns setupController itself; the other one leaves the switch to
        // showMainWindow.
        if (windowedStation) {
            document->setupController = windowed.get();
            windowed->resetTools(&scene());
            windowed->showTargetKind(true);
            windowed->updateToolPalette(true);
            BringWindowToTop(frame->handle());
        } else {
            document->showMainWindow(nullptr, qvRect(), 0, nullptr);
            BringWindowToTop(host->handle());
        }
    }

    // A number from 0 to n - 1, so pick(8) - 1 runs from -1 to 6 and pick(2) serves as a coin
    // toss. n must be above zero, since the remainder by zero is undefined; callers check for
    // empty collections first.
    int pick(int n) { return int(random() % uint32_t(n)); }

    // Queues script lines and dispatches until the script has run.
    void play(const std::string& text)
    {
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        // A failed ASSERT returns from this helper only, not from the test; the step loop looks at
        // HasFatalFailure to stop there too.
        ASSERT_TRUE(parseUiScript(text, &steps, &line, &problem)) << text << " " << line << ": " << problem;
        queueUiScript(steps);
        drain();
    }
    // Dispatches messages until no script step is left, giving up after 100 rounds so that a step
    // that is never consumed cannot hang the test. Steps still queued then stay for the next
    // drain, and the check at the end of the test catches any that remain.
    static void drain()
    {
        for (int i = 0; i < 100; ++i) {
            runPending();
            if (!scriptHasSteps())
                break;
        }
        // One more round for messages that the last script step left behind.
        runPending();
    }

    // The shown controls under a window, at any depth.
    static void collectControls(qvWindow* window, std::vector<qvWindow*>* out)
    {
        for (int32_t i = 0; i < window->children.count; ++i) {
            qvWindow* child = window->children[i];
            // Skips the whole subtree, so a visible control inside a hidden panel is not offered
            // for a click.
            if (child->isHidden())
                continue;
            // A parent is listed before its children, and containers are click targets too.
            out->push_back(child);
            collectControls(child, out);
        }
    }
    // The centre of a control in the client coordinates of its station's
    // top-level window.
    static std::string centreOf(qvWindow* control, HWND top)
    {
        POINT p;
        // A windowless control has no handle to ask, so its rectangle comes from the root window
        // and needs no conversion. A control with a window reports screen coordinates, which are
        // converted to the client area of the given top-level window. Left 10 and right 30 give x
        // 20.
        if (control->isWindowless()) {
            qvRect r;
            control->rectInRoot(&r);
            p = POINT{(r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2};
        } else {
            RECT r;
            GetWindowRect(control->handle(), &r);
            p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ScreenToClient(top, &p);
        }
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // A click on a shown control of the station in use, then the choice in
    // the popup menu it may open: a views, set, light or palette-commands
    // item, or none.
    std::string controlClick()
    {
        std::vector<qvWindow*> controls;
        collectControls(profileStation ? frame.get() : static_cast<qvWindow*>(mainWindow), &controls);
        // Still a valid script line, so the caller need not treat a station without visible
        // controls as a special case.
        if (controls.empty())
            return "wait 1";
        // Half the clicks go to a menu.
        std::vector<qvWindow*> menus;
        for (qvWindow* control : controls)
            if (dynamic_cast<qvMenuList*>(control))
                menus.push_back(control);
        // With no menus the coin is not tossed and any control may be taken. Otherwise half the
        // draws are limited to menus, and the other half may still hit one by chance.
        const std::vector<qvWindow*>& from = menus.empty() || pick(2) ? controls : menus;
        qvWindow* control = from[size_t(pick(int(from.size())))];
        // A menu's own items, or none.
        static const int items[] = {10512, 10515, 10519, 10520, 10521, 10522, 10524, 1, 18, 2, 3,
                                    10416, 10418, 10419, 10420};
        // The origin must be the top-level window of the station the controls were collected from,
        // or the click would land elsewhere.
        const std::string click = "click " + centreOf(control, profileStation ? frame->handle() : host->handle());
        auto* menu = dynamic_cast<qvMenuList*>(control);
        if (!menu)
            return click;
        // Keeps the listed keys that this menu really has, so a "pick" line names an existing
        // item.
        std::vector<int> keys;
        for (int key : items)
            if (menu->indexOfKey(key) >= 0)
                keys.push_back(key);
        // The second line answers the popup that the click may open. It is "pick none" when no
        // listed key fits, and otherwise one time in four.
        return click + "\n" +
               (keys.empty() || pick(4) == 0 ? "pick none" : "pick " + std::to_string(keys[size_t(pick(int(keys.size())))]));
    }

    // One line of input for the topmost window.
    std::string inputLine()
    {
        static const char* const keys[] = {"Left", "Right", "Up", "Down", "Escape", "Return", "Space", "Tab",
                                           "Delete", "Home", "C", "L", "O", "T", "R", "M", "D", "V", "Z",
                                           "S", "G", "X", "P", "N", "F", "I", "1", "F1"};
        static const char* const holds[] = {"Shift", "Control", "Alt", "Space"};
        // x runs from -10 to 339 and y from -10 to 279, so some points fall just outside the left
        // and top edges.
        const int x = pick(350) - 10, y = pick(290) - 10;
        // Of eight equal draws, two give a single click, one a repeated click, two a drag, one a
        // key, one a modifier change and one a click on a control.
        switch (pick(8)) {
        case 0:
        case 1:
            return "click " + std::to_string(x) + " " + std::to_string(y);
        // The same point twice in a row, so that the pair can count as a double click.
        case 2:
            return "click " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + std::to_string(x) + " " +
                   std::to_string(y);
        case 3:
        case 4:
            return "drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(pick(350) - 10) + " " +
                   std::to_string(pick(290) - 10) + " " + std::to_string(1 + pick(8));
        case 5:
            return std::string("key ") + keys[pick(int(std::size(keys)))];
        // The hold outlasts this line: later steps run with the key down until a matching release
        // or one of the clean-up loops. A release may also come without a hold before it.
        case 6:
            return std::string(pick(2) ? "hold " : "release ") + holds[pick(4)];
        default:
            return controlClick();
        }
    }

    void mainWindowCommand()
    {
        SetupWindow& w = *mainWindow;
        // One time in three an item from -5 to 34, otherwise one from 10512 to 10525, so the views
        // menu gets small and negative numbers as well as its larger ones.
        const int item = pick(3) == 0 ? pick(40) - 5 : 10512 + pick(14);
        switch (pick(9)) {
        case 0:
            w.sendCommand(SetupWindow::kViewsMenu, item, kEventOther);
            break;
        case 1:
            w.sendCommand(SetupWindow::kSetMenu, pick(2) ? SetupWindow::kRecenterPivot : pick(4) - 1, kEventOther);
            break;
        case 2:
            w.sendCommand(SetupWindow::kLightMenu, pick(6) - 1, kEventOther);
            break;
        case 3: {
            const int buttons[] = {SetupWindow::kImport, SetupWindow::kHelp, SetupWindow::kRestoreCamera,
                                   SetupWindow::kRestoreLights, SetupWindow::kRunOperation};
            // kNotifyClicked stands twice to make half the notices clicks; the last entry sends a
            // plain 1 instead of a named notice.
            const LPARAM notices[] = {kNotifyClicked, kNotifyClicked, kNotifyHover, 1};
            w.sendCommand(buttons[pick(5)], notices[pick(4)], kEventOther);
            // The command is sent directly and not through play, so whatever it leaves pending is
            // dispatched here.
            drain();
            break;
        }
        case 4:
            w.setViewEditing(pick(3) != 0);
            break;
        case 5:
            w.setLightEditing(pick(3) != 0);
            break;
        case 6:
            w.showViewsMenu(pick(2));
            break;
        case 7:
            w.selectSet(pick(4) - 1);
            break;
        default:
            w.refreshAfterCommand();
            break;
        }
    }

    void paletteCommand()
    {
        // Asks for the current controller, so the same commands reach whichever station is in use,
        // unlike profileCommand, which works on the windowed one.
        SetupController* controller = currentSetupController();
        ToolPalette& palette = *controller->toolPalette;
        const int ids[] = {ToolPalette::kCameraMode, ToolPalette::kLightMode, ToolPalette::kObjectMode,
                           ToolPalette::kDisplayStyle, ToolPalette::kTumble,   ToolPalette::kRoll,
                           ToolPalette::kTrack,        ToolPalette::kDolly,     ToolPalette::kScale,
                           ToolPalette::kSelection,    ToolPalette::kZoom};
        const int id = ids[pick(int(std::size(ids)))];
        switch (pick(5)) {
        case 0:
            palette.runCommand(id, pick(2), pick(2));
            break;
        case 1:
            palette.sendCommand(id, pick(2), kEventOther);  // a click, or a double click
            break;
        case 2:
            palette.reapply();
            break;
        case 3:
            controller->setDragTool(pick(9));
            break;
        default:
            controller->setTweakMode(pick(2));
            break;
        }
    }

    // The palette-commands window and profile editing of the windowed
    // controller.
    void profileCommand()
    {
        // Reached only while profileStation is set, so the windowed controller is the current one
        // here.
        PaletteCommandsWindow& commands = *windowed->profilePalette;
        const int buttons[] = {PaletteCommandsWindow::kSnap, PaletteCommandsWindow::kProfileZoom,
                               PaletteCommandsWindow::kProfileDolly, PaletteCommandsWindow::kProfileTrack,
                               PaletteCommandsWindow::kBoundaries};
        switch (pick(5)) {
        case 0:
            commands.sendCommand(PaletteCommandsWindow::kMenu, 10414 + pick(8), kEventOther);
            break;
        case 1:
            commands.sendCommand(buttons[pick(5)], pick(2), kEventOther);
            break;
        case 2:
            // From -1 to 5, so a negative tool number is tried too.
            commands.selectTool(pick(7) - 1);
            break;
        case 3:
            windowed->setProfileTool(pick(7) - 1);
            break;
        default:
            windowed->setEditMode(pick(2), pick(2));
            break;
        }
    }

    // Null for an empty bin and otherwise one time in four, so callers also exercise the case of
    // no swatch. The count is tested first, which keeps pick from being called with zero.
    SwatchItem* someSwatch(SwatchBin& bin) { return bin.count() == 0 || pick(4) == 0 ? nullptr : bin[pick(bin.count())]; }

    void editorCommand()
    {
        EditorMainWindow& w = *editor;
        SwatchBin& materials = document->materialManager->bin;
        // The case labels leave out 13, which therefore falls to the default.
        switch (pick(17)) {
        case 14:
            w.materialPalette->showEditorFields();
            // One time in three no row is highlighted, which passes null.
            w.materialPalette->highlightMapRow(pick(3) ? &w.materialPalette->mapRows[pick(MaterialPalette::kMapRowCount)]
                                                       : nullptr);
            break;
        case 15:
            w.sceneLightsPanel->refresh();
            w.sceneLightsPanel->updateLightMarks();
            break;
        case 16:
            // The guard is needed because pick(0) would divide by zero; the rebuild below runs
            // with or without lights.
            if (scene().lightCount() > 0)
                w.sceneLightsPanel->selectLight(pick(scene().lightCount()));
            w.sceneLightsPanel->rebuildDirectionView();
            break;
        case 0:
            w.showPage(pick(9) - 2, pick(2));
            break;
        case 1:
            w.sendCommand(10406, pick(8) - 1, kEventOther);
            break;
        case 2:
            w.refreshMaterialBin();
            break;
        case 3:
            w.materialBin->setWell(pick(8) - 1, someSwatch(materials));
            break;
        case 4:
            w.materialBin->applyWell(pick(8) - 1);
            break;
        case 5:
            if (materials.count() > 0) {
                SwatchItem* s = materials[pick(materials.count())];
                // Each outcome has a chance of one third: the first draw clears in one of three
                // cases, and the coin splits the other two.
                pick(3) == 0 ? s->clearMark() : pick(2) ? s->markPrimary() : s->markSecondary();
            }
            pick(2) ? w.materialBin->swapPrimarySecondary() : w.materialBin->deleteSelectedMaterials();
            break;
        case 6:
            // The scroll position is set directly, from 0 to 5, whatever the number of materials,
            // and the refresh then has to cope with it.
            w.materialPalette->scroll.position = pick(6);
            w.materialPalette->refresh(pick(2), pick(2));
            break;
        case 7:
            pick(3) == 0 ? w.materialPalette->newMaterial() : w.materialPalette->setEditorSwatch(someSwatch(materials));
            break;
        case 8:
            // With lights present, two draws in three edit one of them. The cast yields null for a
            // light that is not a LightX.
            if (scene().lightCount() > 0 && pick(3))
                w.lightPalette->editLight(dynamic_cast<LightX*>(scene().light(pick(scene().lightCount()))));
            else
                w.lightPalette->clearEditedLight();
            break;
        case 9:
            w.lightPalette->scroll.position = pick(4);
            w.lightPalette->refresh(pick(2));
            w.lightingStylePalette->refresh();
            break;
        case 10:
            w.objectStylePalette->setShowNames(pick(2));
            w.objectStylePalette->scroll.position = pick(4);
            w.objectStylePalette->refresh(pick(2));
            break;
        case 11:
            w.objectPanel->refresh();
            w.primitivePanel->refresh();
            break;
        case 12:
            w.perPartBox = pick(2);
            w.materialBin->showSelection();
            break;
        default:
            w.afterViewerEdit();
            break;
        }
    }

    void sceneCommand()
    {
        SceneX& s = scene();
        switch (pick(5)) {
        case 0:
            document->selection->newPrimitive(&s, pick(2));
            break;
        case 1:
            // Either replaces the selection or extends it. The scene is changed directly, so the
            // document's selection is told afterwards, even when there was no object to pick.
            if (s.objectCount() > 0)
                pick(2) ? s.select(s.object(pick(s.objectCount()))) : s.addToSelection(s.object(pick(s.objectCount())));
            document->selection->selectionChanged();
            break;
        case 2:
            s.clearSelection();
            document->selection->clearCurrent();
            break;
        case 3:
            // Sets the current object without selecting it in the scene, so the two may disagree
            // when selectionChanged runs.
            if (s.objectCount() > 0)
                document->selection->currentObject = s.object(pick(s.objectCount()));
            document->selection->selectionChanged();
            break;
        default:
            // The draw may name the station already in use, in which case makeCurrent simply runs
            // again for it.
            profileStation = pick(2);
            makeCurrent(profileStation);
            break;
        }
    }

    void startupDialog()
    {
        static const char* const scripts[] = {"key Escape", "hold Control\nkey P\nrelease Control",
                                              "hold Control\nkey N\nrelease Control",
                                              "hold Control\nkey O\nrelease Control", "click 40 120", "",
                                              "click 250 190"};
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        ASSERT_TRUE(parseUiScript(scripts[pick(int(std::size(scripts)))], &steps, &line, &problem)) << problem;
        // Queued before the dialog opens, because runStartupDialog returns only after its modal
        // loop ends and the input has to be waiting for that loop.
        queueUiScript(steps);
        document->runStartupDialog(pick(2) ? host->handle() : nullptr);
        // The dialog may close before the script reaches its release line, so the keys are let go
        // here, and drain then plays whatever steps are left.
        for (int vk : kModifiers)
            holdKey(vk, false);
        drain();
    }

    // A modal run of the editor window over a few lines of input; the loop
    // ends when they run dry. The main window is current again after it.
    void modalRun()
    {
        std::string lines;
        // From none to three pieces of input, each of which may itself be two script lines. With
        // none, the modal loop starts with nothing to read.
        for (int i = pick(4); i > 0; --i)
            lines += inputLine() + "\n";
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        ASSERT_TRUE(parseUiScript(lines, &steps, &line, &problem)) << problem;
        queueUiScript(steps);
        document->run();
        for (int vk : kModifiers)
            holdKey(vk, false);
        drain();
        // The flag and the controller are reset together; with the flag still set, later clicks
        // would be aimed at the hidden frame.
        profileStation = false;
        makeCurrent(false);
    }

    // Both top-level windows painted for real.
    void paint()
    {
        // The flag must be down here, or the viewers would take this for a paint within a paint
        // and skip it. UpdateWindow paints at once instead of waiting for the message queue, so
        // the work is done before the flag goes up again.
        viewerPainting = false;
        for (HWND h : {host->handle(), frame->handle()}) {
            InvalidateRect(h, nullptr, FALSE);
            UpdateWindow(h);
        }
        viewerPainting = true;
    }

    static bool finiteCamera(CameraBase* camera)
    {
        // A missing camera passes, as does an object that the caller's cast turned into null; only
        // values that exist are judged.
        if (!camera)
            return true;
        for (double v : {camera->tumbleLeftRight(), camera->tumbleUpDown(), camera->roll(), camera->distance(),
                         camera->orthoWidth(), camera->lens()})
            if (!std::isfinite(v))
                return false;
        return true;
    }

    // The fixed seed gives the same sequence of draws in each run, so a failing step number can be
    // reached again.
    std::mt19937 random{37};
    bool profileStation = false;  // the windowed controller is current
    // Not owned here, unlike the pointers below.
    SetupWindow* mainWindow = nullptr;  // the document's
    std::unique_ptr<qvTreeHost> host;
    std::unique_ptr<qvWindow> frame;
    std::unique_ptr<SetupController> windowed;
    std::unique_ptr<EditorMainWindow> editor;
};

// Each step draws a number below 100: 40 in 100 play input, 20 send commands to the station in
// use, 14 go to the tool palette, 16 to the editor and 9 to the scene, and the last one opens the
// start-up dialog or a modal run. A roll of 95, for example, is a scene command. The state is
// checked after each step, so a failure names the step that caused it.
TEST_F(EditorRandomScript, ThreeThousandStepsOnEveryWindowAndPopup)
{
    // Gives the selection, camera and matrix steps objects to work on from the start.
    for (int i = 0; i < 3; ++i)
        document->selection->newPrimitive(&scene(), true);
    // Paints run every 50 steps; in between they are skipped as a paint
    // within a paint is, which keeps the steps fast.
    viewerPainting = true;
    for (int step = 0; step < 3000; ++step) {
        const int roll = pick(100);
        if (roll < 40)
            play(inputLine());
        else if (roll < 60)
            profileStation ? profileCommand() : mainWindowCommand();
        else if (roll < 74)
            paletteCommand();
        else if (roll < 90)
            editorCommand();
        else if (roll < 99)
            sceneCommand();
        else if (pick(2))
            startupDialog();
        else
            modalRun();
        // Assertions in the helpers end only the helper, so the loop has to stop itself.
        if (HasFatalFailure())
            return;
        // True at steps 49, 99 and so on up to 2999, which makes 60 paints.
        if (step % 50 == 49)
            paint();
        // Checked before the scene is used below.
        ASSERT_NE(document->sceneManager->currentScene, nullptr) << step;
        SceneX& s = scene();
        ASSERT_TRUE(finiteCamera(dynamic_cast<CameraBase*>(s.findCamera("dflt_cam")))) << step;
        for (int32_t i = 0; i < s.objectCount(); ++i) {
            // Objects that are not transform nodes give null and are passed over, having no world
            // matrix to check.
            if (TransformNode* node = asTransformNode(s.object(i))) {
                for (double v : node->worldMatrix().m)
                    ASSERT_TRUE(std::isfinite(v)) << step;
            }
        }
    }
    for (int vk : kModifiers)
        holdKey(vk, false);
    viewerPainting = false;
    // A last paint with the viewers drawing, over the state that all the steps left behind.
    paint();
    // Catches script steps that were queued but never consumed, which the bounded loop in drain
    // would otherwise let pass unnoticed.
    EXPECT_FALSE(scriptHasSteps());
}

}  // namespace
