// The editor viewer's offline state: the command the main window sends on a
// change, the viewer's enabling, the banner texture made once and released,
// and the red bars and banner drawn over the hosted set-up window's viewer.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "editor/editor_main_window.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "editor/viewer_window.h"
#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/support/gl_section.h"
#include "ui/tree_host.h"

namespace {

using document_fixtures::OpenDocumentTest;
using editor_fixtures::EditorTest;

class CommandRecordingWindow : public EditorMainWindow {
public:
    using EditorMainWindow::EditorMainWindow;
    LRESULT sendCommand(WPARAM id, LPARAM value, int eventType) override
    {
        commands.push_back(std::to_string(id) + ":" + std::to_string(value) + ":" + std::to_string(eventType));
        return EditorMainWindow::sendCommand(id, value, eventType);
    }
    std::vector<std::string> commands;
};

class ViewerOfflineTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        window = std::make_unique<CommandRecordingWindow>(qvRect(0, 0, 400, 300), nullptr);
    }
    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }
    uint8_t& offlineByte() { return document->sceneManager->viewerOffline; }
    LumoViewerWindow& viewer() { return *controller->viewer; }

    std::unique_ptr<CommandRecordingWindow> window;
};

TEST_F(ViewerOfflineTest, TheCommandGoesOutOnlyWhenTheStateChangesOrIsForced)
{
    struct Step {
        bool offline, disable, force, quiet;
        const char* sent;  // "" for none
        uint8_t byteAfter;
        bool enabledAfter;
    };
    const Step steps[] = {
        {true, false, false, false, "10306:111:19", 1, true},
        {true, false, false, false, "", 1, true},           // already offline
        {true, false, true, true, "10306:0:19", 1, true},   // forced, quiet
        {false, false, false, true, "10306:0:19", 0, true},
        {false, true, false, false, "", 0, false},          // already online; disabled after
        {true, false, false, true, "10306:0:19", 1, true},  // enabled again first
        {false, true, false, false, "10306:111:19", 0, false},
        {false, false, true, false, "10306:111:19", 0, true},
    };
    int i = 0;
    for (const Step& s : steps) {
        window->commands.clear();
        window->setViewerOffline(s.offline, s.disable, s.force, s.quiet);
        const std::string sent = window->commands.empty() ? "" : window->commands.back();
        EXPECT_EQ(window->commands.size(), sent.empty() ? 0u : 1u) << "step " << i;
        EXPECT_EQ(sent, s.sent) << "step " << i;
        EXPECT_EQ(offlineByte(), s.byteAfter) << "step " << i;
        EXPECT_EQ(viewer().offline, s.offline) << "step " << i;
        EXPECT_EQ(viewer().enabled, s.enabledAfter) << "step " << i;
        EXPECT_EQ(IsWindowEnabled(viewer().handle()) != FALSE, s.enabledAfter) << "step " << i;
        ++i;
    }
}

TEST_F(ViewerOfflineTest, NothingHappensWithoutAViewer)
{
    document->setupController = nullptr;
    window->setViewerOffline(true, false, true, false);
    EXPECT_TRUE(window->commands.empty());
    EXPECT_EQ(offlineByte(), 0);
    EXPECT_FALSE(viewer().offline);
}

TEST_F(ViewerOfflineTest, ADisabledViewerTakesNoPresses)
{
    editor_fixtures::addCube(scene(), "Box", Vec3(0, 0, 0));
    const double before = camera().tumbleLeftRight();
    viewer().setEnabled(false);
    drag(100, 100, 160, 120);
    EXPECT_EQ(camera().tumbleLeftRight(), before);
    viewer().setEnabled(true);
    drag(100, 100, 160, 120);
    EXPECT_NE(camera().tumbleLeftRight(), before);
}

// The viewer painting through its own window's GL context draws the bars
// too; without an attached editor window there is no banner to draw.
TEST_F(ViewerOfflineTest, TheWindowPaintDrawsTheBars)
{
    auto reddish = [](COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; };
    const HWND h = viewer().handle();
    for (uint8_t offline : {1, 0}) {
        offlineByte() = offline;
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
        EXPECT_EQ(reddish(windowPixel(h, 2, 100)), offline != 0);
        EXPECT_EQ(reddish(windowPixel(h, 150, 197)), offline != 0);
        EXPECT_EQ(reddish(windowPixel(h, 150, 2)), offline != 0);
        EXPECT_FALSE(reddish(windowPixel(h, 150, 100)));
    }
}

// The banner in a GL context of its own: made once from bitmap 1198, nearest
// filters, its rows bottom first; released with the view's background texture.
TEST_F(ViewerOfflineTest, TheBannerIsMadeOnceAndReleasedWithTheBackgroundTexture)
{
    GlSection section(8, 8);
    HGLRC context = section.newContext();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(section.hdc, context));

    const uint32_t name = window->bannerTexture();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(window->bannerTexture(), name);
    GLuint next = 0;
    glGenTextures(1, &next);
    EXPECT_EQ(next, name + 1) << "a second call made a second texture";
    EXPECT_EQ(window->bannerWidth(), 128);
    EXPECT_EQ(window->bannerHeight(), 16);

    glBindTexture(GL_TEXTURE_2D, name);
    GLint filters[2] = {0, 0};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
    EXPECT_EQ(filters[0], GL_NEAREST);
    EXPECT_EQ(filters[1], GL_NEAREST);
    std::vector<uint8_t> pixels(128 * 16 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    auto at = [&](int x, int rowFromTop) { return pixels.data() + ((15 - rowFromTop) * 128 + x) * 3; };
    EXPECT_GT(at(3, 8)[0], 120);  // the red card
    EXPECT_LT(at(3, 8)[1], 40);
    int white = 0;
    for (int x = 0; x < 128; ++x)
        white += at(x, 8)[0] == 255 && at(x, 8)[1] == 255 && at(x, 8)[2] == 255;
    EXPECT_GT(white, 20);  // letters and chevrons cross the middle row
    glBindTexture(GL_TEXTURE_2D, 0);

    GLViewContext& view = *document->sceneManager->viewContext;
    view.options->backgroundTexture = next;
    glBindTexture(GL_TEXTURE_2D, next);
    glBindTexture(GL_TEXTURE_2D, 0);
    window->releaseTextures();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(glIsTexture(next));
    EXPECT_EQ(view.options->backgroundTexture, 0u);
    EXPECT_EQ(window->bannerWidth(), 0);
    EXPECT_EQ(window->bannerHeight(), 0);
    EXPECT_NE(window->bannerTexture(), 0u);  // made again after a release

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
}

// The set-up window hosted with a scene, its viewer offline: translucent red
// bars round the view, the banner centred in the top one; back online the
// bars go.
class OfflinePictureTest : public OpenDocumentTest {
protected:
    void SetUp() override
    {
        OpenDocumentTest::SetUp();
        setup = std::make_unique<SetupWindow>(qvRect(0, 0, 320, 262), nullptr, 0, nullptr);
        document->setupController = setup->controller;
        editor = std::make_unique<EditorMainWindow>(qvRect(0, 0, 400, 300), nullptr);
        document->editorWindow = editor.get();
        setup->controller->resetTools(&scene());
        setup->controller->showTargetKind(true);
        setup->controller->updateToolPalette(true);
        setup->controller->viewer->drawInWindow = false;
    }
    void TearDown() override
    {
        host.reset();
        document->editorWindow = nullptr;
        editor.reset();
        setup.reset();
        OpenDocumentTest::TearDown();
    }
    void paint()
    {
        InvalidateRect(host->handle(), nullptr, FALSE);
        UpdateWindow(host->handle());
    }
    static bool reddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; }

    std::unique_ptr<SetupWindow> setup;
    std::unique_ptr<EditorMainWindow> editor;
    std::unique_ptr<qvTreeHost> host;
};

TEST_F(OfflinePictureTest, AnOfflineViewerShowsRedBarsAndTheBanner)
{
    editor_fixtures::cube(scene(), "Box", Vec3(0, 0, 0), 160);
    host = std::make_unique<qvTreeHost>(setup.get(), "Set-up");
    editor->setViewerOffline(true, false, false, true);
    paint();
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/editor_offline_viewer.png";
    ASSERT_TRUE(snapshotWindowPng(host->handle(), path.c_str()));

    // The viewer spans (9, 4) to (309, 204) in the host.
    const HWND h = host->handle();
    for (POINT p : {POINT{11, 100}, POINT{306, 100}, POINT{40, 201}, POINT{40, 8}})
        EXPECT_TRUE(reddish(windowPixel(h, p.x, p.y))) << p.x << "," << p.y;
    EXPECT_FALSE(reddish(windowPixel(h, 159, 120)));
    int white = 0;  // the banner's letters, 128 wide, centred in the top bar
    for (int x = 95; x < 223; ++x)
        white += windowPixel(h, x, 4 + 10) == RGB(255, 255, 255);
    EXPECT_GT(white, 20);

    editor->setViewerOffline(false, false, false, true);
    paint();
    for (POINT p : {POINT{11, 100}, POINT{40, 201}, POINT{40, 8}})
        EXPECT_FALSE(reddish(windowPixel(h, p.x, p.y))) << p.x << "," << p.y;
}

}  // namespace
