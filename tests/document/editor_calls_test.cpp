// The document's calls into the set-up editor go through what the editor
// registers: with nothing registered the document shows no editor and goes
// on; with a factory registered it builds the main set-up window once and
// drives the window's controller.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/editor_factory.h"
#include "document/setup_controller_calls.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "ui/rect.h"
#include "ui/window.h"

namespace {

// A set-up controller that records what the document asks of it.
class RecordingController : public SetupControllerCalls {
public:
    void resetTools(SceneX*) override { calls.push_back("resetTools"); }
    void redrawViewer() override { calls.push_back("redrawViewer"); }
    void setTweakMode(bool on) override { record("setTweakMode", on); }
    void setEditMode(int32_t mode, bool) override { record("setEditMode", mode); }
    void setTargetKind(int32_t kind) override { record("setTargetKind", kind); }
    int32_t setDragTool(int32_t tool) override
    {
        record("setDragTool", tool);
        return tool;
    }
    void showTargetKind(bool force) override { record("showTargetKind", force); }
    void updateToolPalette(bool force) override { record("updateToolPalette", force); }
    ViewerToolState toolState() const override { return state; }
    qvRect viewerClientRect() override { return viewer; }
    ProfileEditCalls* profileEditor() override { return nullptr; }

    std::vector<std::string> calls;
    ViewerToolState state;
    qvRect viewer;

private:
    void record(const char* call, int value) { calls.push_back(call + (" " + std::to_string(value))); }
};

class RecordingWindow : public qvWindow, public SetupWindowCalls {
public:
    RecordingWindow() : qvWindow(qvRect(0, 0, 320, 262), nullptr, nullptr, false, false, true, false) {}
    // As the editor's window, which owns its controller, does.
    ~RecordingWindow() override
    {
        if (theApplication() && theApplication()->setupController == &controller)
            theApplication()->setupController = nullptr;
    }
    SetupControllerCalls* windowController() override { return &controller; }
    void refreshViewsMenu() override { ++viewsMenuRefreshes; }
    void setViewEditing(bool on) override { viewEditing = on; }
    void setLightEditing(bool on) override { lightEditing = on; }

    RecordingController controller;
    int viewsMenuRefreshes = 0;
    bool viewEditing = true;
    bool lightEditing = true;
};

class RecordingFactory final : public EditorFactory {
public:
    qvWindow* makeSetupWindow(const qvRect&, qvWindow*, int, const qvColor*) override
    {
        made = new RecordingWindow();
        ++windowsMade;
        return made;
    }
    int32_t runStartupDialog(HWND, const char* productName) override
    {
        dialogs.push_back(productName);
        return answer;
    }

    RecordingWindow* made = nullptr;  // owned by the document
    int windowsMade = 0;
    std::vector<std::string> dialogs;
    int32_t answer = 0;
};

// The program's own registration comes back after each test.
class EditorCalls : public document_fixtures::OpenDocumentTest {
protected:
    void SetUp() override
    {
        OpenDocumentTest::SetUp();
        registered = editorFactory();
    }
    void TearDown() override
    {
        OpenDocumentTest::TearDown();
        setEditorFactory(registered);
    }

    double cameraAspect() { return static_cast<CameraX*>(scene().findCamera("dflt_cam"))->aspect(); }

    EditorFactory* registered = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(EditorCalls, WithoutAnEditorNothingIsShownAndTheDocumentGoesOn)
{
    setEditorFactory(nullptr);
    EXPECT_EQ(document->showMainWindow(nullptr, qvRect(0, 0, 320, 262), 0, nullptr), nullptr);
    EXPECT_EQ(document->mainWindow, nullptr);
    EXPECT_EQ(document->setupController, nullptr);
    EXPECT_EQ(document->runStartupDialog(nullptr), -1);
    EXPECT_EQ(document->run(), -1);

    fitCameraAspects(640, 480);
    EXPECT_DOUBLE_EQ(cameraAspect(), 640.0 / 480.0);
    document->viewerMode = 2;
    document->saveViewState();
    document->restoreViewState();
    EXPECT_EQ(document->viewerMode, 2);
}

TEST_F(EditorCalls, ARegisteredEditorBuildsTheMainWindowOnceAndDrivesItsController)
{
    RecordingFactory factory;
    setEditorFactory(&factory);
    document->compCameraOn = 1;

    qvWindow* shown = document->showMainWindow(nullptr, qvRect(0, 0, 320, 262), 0, nullptr);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown, factory.made);
    RecordingWindow& window = *factory.made;
    EXPECT_EQ(document->mainWindow, shown);
    EXPECT_EQ(document->setupController, &window.controller);
    EXPECT_EQ(window.controller.calls, (Strings{"resetTools", "showTargetKind 0", "updateToolPalette 0"}));
    EXPECT_EQ(window.viewsMenuRefreshes, 1);
    EXPECT_FALSE(window.viewEditing);
    EXPECT_TRUE(window.lightEditing);

    // Shown again: the same window, its controller made current and redrawn.
    window.controller.calls.clear();
    document->setupController = nullptr;
    EXPECT_EQ(document->showMainWindow(nullptr, qvRect(), 0, nullptr), shown);
    EXPECT_EQ(factory.windowsMade, 1);
    EXPECT_EQ(document->setupController, &window.controller);
    EXPECT_EQ(window.controller.calls, (Strings{"resetTools", "showTargetKind 1", "updateToolPalette 1"}));
    EXPECT_EQ(window.viewsMenuRefreshes, 1);

    // The cameras take the aspect of the controller's viewer, and the
    // document keeps the controller's state.
    window.controller.viewer = qvRect(0, 0, 300, 200);
    fitCameraAspects(640, 480);
    EXPECT_DOUBLE_EQ(cameraAspect(), 1.5);
    window.controller.state = ViewerToolState{SetupControllerCalls::kObject, 3, true};
    document->saveViewState();
    EXPECT_EQ(document->viewerMode, SetupControllerCalls::kObject);
    EXPECT_EQ(document->viewerTool, 3);
    EXPECT_EQ(document->axisMode, 1);

    // The start-up dialog is the editor's; the document answers 0 only for
    // a choice that succeeded with a scene current.
    factory.answer = 0;
    EXPECT_EQ(document->runStartupDialog(nullptr), 0);
    factory.answer = -1;
    EXPECT_EQ(document->runStartupDialog(nullptr), -1);
    EXPECT_EQ(factory.dialogs, (Strings{"Torvalen", "Torvalen"}));
}
