// The document's main set-up window: built once and kept, hosted in the
// window it is given, its controller made the document's and pointed at the
// current scene, and camera or light editing locked while the effect follows
// the host composition.

#include "editor/main_window_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/default_scenes.h"
#include "document/scene_manager.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/ui/toolkit_fixture.h"
#include "ui/button.h"
#include "ui/color.h"
#include "ui/event.h"
#include "ui/menu_list.h"

namespace {

using document_fixtures::OpenDocumentTest;

class ShowMainWindowTest : public OpenDocumentTest {
protected:
    void TearDown() override
    {
        host.reset();
        OpenDocumentTest::TearDown();
    }

    SetupWindow* show(HWND owner, const qvRect& position)
    {
        return dynamic_cast<SetupWindow*>(document->showMainWindow(owner, position, 0, nullptr));
    }

    std::unique_ptr<qvTreeHost> host;
};

// The first call builds the window, later ones take it again: hosted only in
// an owner given, the controller made the document's each time and its scene
// tool rebuilt on the scene current then; the views menu is filled once.
TEST_F(ShowMainWindowTest, BuildsOnceAndHostsAgainInTheOwnerGiven)
{
    SetupWindow* window = show(nullptr, mainWindowBounds());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(document->mainWindow, window);
    EXPECT_EQ(window->windowHandle, nullptr);
    EXPECT_EQ(document->setupController, window->controller);
    ASSERT_NE(window->controller->sceneTool, nullptr);
    EXPECT_EQ(window->controller->sceneTool->scene(), &scene());
    ToolPalette& palette = *window->controller->toolPalette;
    EXPECT_EQ(palette.currentMode, palette.button(ToolPalette::kCameraMode));
    EXPECT_FALSE(palette.button(ToolPalette::kCameraMode)->isDisabled());
    EXPECT_FALSE(window->viewsMenu->isDisabled());
    const int items = window->viewsMenu->itemCount();

    // Another scene, another view stored, another controller current.
    SceneX* first = document->sceneManager->currentScene;
    std::unique_ptr<SceneX> other(createDefaultScene("Other", true));
    document->sceneManager->currentScene = other.get();
    document->cameraViews->addView("Late");
    document->setupController = nullptr;
    auto owner = std::make_unique<qvTreeHost>(mainWindowBounds(), "Owner");
    EXPECT_EQ(show(owner->handle(), qvRect(5, 7, 50, 60)), window);
    EXPECT_EQ(window->windowHandle, owner->handle());
    EXPECT_EQ(window->hostOriginX, 5);
    EXPECT_EQ(window->hostOriginY, 7);
    EXPECT_EQ(document->setupController, window->controller);
    EXPECT_EQ(window->controller->sceneTool->scene(), other.get());
    EXPECT_EQ(window->viewsMenu->itemCount(), items);
    document->sceneManager->currentScene = first;

    // Without an owner it stays where it is.
    EXPECT_EQ(show(nullptr, qvRect()), window);
    EXPECT_EQ(window->windowHandle, owner->handle());
    EXPECT_EQ(window->hostOriginX, 5);
    EXPECT_EQ(window->controller->sceneTool->scene(), first);
    window->attachHandle(nullptr, 0, 0);
}

// The views menu of the document's window follows the view list: a scene
// discarded leaves no entry of a deleted view, and a scene opened lists the
// views its file brings.
TEST_F(ShowMainWindowTest, TheViewsMenuFollowsTheViewsOfTheScene)
{
    SetupWindow* window = show(nullptr, mainWindowBounds());
    ASSERT_NE(window, nullptr);
    const int plain = window->viewsMenu->itemCount();
    CameraViewList& views = *document->cameraViews;
    views.currentView();
    views.addView("Late");
    window->refreshViewsMenu();
    ASSERT_EQ(window->viewsMenu->itemCount(), plain + 2);

    ASSERT_EQ(document->sceneManager->openScene(nullptr, false, false, false), 0);
    EXPECT_EQ(window->viewsMenu->itemCount(), plain);
    EXPECT_EQ(window->viewsMenu->indexOfKey(10524), -1);

    const std::string path = (root / "views.qvp").string();
    document_fixtures::writeFile(path, "Version \"Lumenforge WIN32 Scene Format 4.0\"\nbegin SceneX\n"
                                       "begin CameraX\nname \"dflt_cam\"\nend CameraX\nend SceneX\n"
                                       "begin LumoCameraView\nName \"##LumoCurrentCameraView##\"\nend LumoCameraView\n"
                                       "begin LumoCameraView\nName \"Top shot\"\nend LumoCameraView\n");
    ASSERT_EQ(document->sceneManager->openScene(path.c_str(), false, false, false), 0);
    EXPECT_EQ(window->viewsMenu->itemCount(), plain + 2);
    EXPECT_EQ(window->viewsMenu->indexOfKey(10524), 9);
}

// Built for an owner, the window is hosted at once: it paints into its
// top-level window and takes that window's input: the mode keys (also with
// the pointer over a control), a drag in the viewer that tumbles the camera,
// and clicks after it that reach the controls under them, not the viewer
// (the press the toolkit posts after each release).
TEST_F(ShowMainWindowTest, AWindowBuiltForAnOwnerIsHostedAtOnce)
{
    host = hostMainWindow(*document, "Set-up");
    SetupWindow* window = mainSetupWindow(*document);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host->root, window);
    EXPECT_EQ(window->windowHandle, host->handle());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->background.colorRef(), qvColor(8).colorRef());
    runPending();
    EXPECT_EQ(windowPixel(host->handle(), 8, 3), RGB(0, 0, 0));  // the viewer's frame
    EXPECT_EQ(windowPixel(host->handle(), 3, 3), qvColor(8).colorRef());

    ToolPalette& palette = *window->controller->toolPalette;
    qvRect button;
    palette.button(ToolPalette::kObjectMode)->rectInRoot(&button);
    const std::string objectMode = std::to_string((button.left() + button.right()) / 2) + " " +
                                   std::to_string((button.top() + button.bottom()) / 2);
    auto* camera = static_cast<CameraBase*>(scene().findCamera("dflt_cam"));
    double tumbled[2] = {0, 0};
    auto queue = [](const std::string& text) {
        std::vector<UiScriptStep> steps;
        int line = 0;
        std::string problem;
        ASSERT_TRUE(parseUiScript(text, &steps, &line, &problem)) << problem;
        queueUiScript(steps);
    };
    int32_t kindByKey = -1;
    queue("key L\n");
    scriptCall([&] { kindByKey = window->controller->targetKind; });
    queue("key C\ndrag 150 100 190 120\n");
    scriptCall([&] {
        tumbled[0] = camera->tumbleLeftRight();
        tumbled[1] = camera->tumbleUpDown();
    });
    queue("click 315 230\nclick " + objectMode + "\n");
    int32_t kindByClick = -1;
    qvMenuList* menuByClick = nullptr;
    scriptCall([&] {
        kindByClick = window->controller->targetKind;
        menuByClick = window->shownMenu;
    });
    // The button under the pointer does not take the key: the window does.
    queue("key L\n");
    runModalLoop(host->handle());
    EXPECT_EQ(kindByKey, SetupController::kLight);
    EXPECT_NE(tumbled[0], 0.0);
    EXPECT_NE(tumbled[1], 0.0);
    EXPECT_EQ(camera->tumbleLeftRight(), tumbled[0]);
    EXPECT_EQ(camera->tumbleUpDown(), tumbled[1]);
    EXPECT_EQ(kindByClick, SetupController::kObject);
    EXPECT_EQ(menuByClick, window->setMenu);
    EXPECT_EQ(window->controller->targetKind, SetupController::kLight);
    EXPECT_EQ(palette.currentMode, palette.button(ToolPalette::kLightMode));
}

// Following the host composition's camera or lights locks their controls in
// a new window; a window that exists keeps what it has.
TEST_F(ShowMainWindowTest, ANewWindowLocksWhatTheCompositionGives)
{
    struct Case {
        bool camera, lights;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        document->compCameraOn = c.camera;
        document->compLightsOn = c.lights;
        SetupWindow* window = show(nullptr, mainWindowBounds());
        ToolPalette& palette = *window->controller->toolPalette;
        EXPECT_EQ(palette.button(ToolPalette::kCameraMode)->isDisabled(), c.camera);
        EXPECT_EQ(window->restoreCamera->isDisabled(), c.camera);
        EXPECT_EQ(window->viewsMenu->isDisabled(), c.camera);
        EXPECT_EQ(palette.button(ToolPalette::kLightMode)->isDisabled(), c.lights);
        EXPECT_EQ(window->restoreLights->isDisabled(), c.lights);
        EXPECT_EQ(window->lightMenu->isDisabled(), c.lights);
        const bool locked = c.camera || c.lights;
        EXPECT_EQ(window->controller->targetKind, locked ? SetupController::kObject : SetupController::kCamera);

        // Shown again after the switches changed: nothing is locked or freed.
        document->compCameraOn = !c.camera;
        EXPECT_EQ(show(nullptr, mainWindowBounds()), window);
        EXPECT_EQ(window->viewsMenu->isDisabled(), c.camera);

        delete document->mainWindow;
        document->mainWindow = nullptr;
    }
}

}  // namespace
