#pragma once
// Helpers of the set-up editor tests: a document with the default scene, a
// top-level window holding a set-up controller (windowed viewer 300 x 200,
// not embedded), and mouse and key input through the window layer.

#include <memory>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "editor/manipulate_tool.h"
#include "editor/setup_controller.h"
#include "editor/viewer_window.h"
#include "objects/object_p.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/ui/toolkit_fixture.h"
#include "ui/event.h"
#include "ui/window.h"

namespace editor_fixtures {

using ::runPending;

// A cube of a side at a place, its mesh built.
inline ObjectP* cube(SceneX& scene, const char* name, const Vec3& at, double side)
{
    auto* o = new ObjectP(&scene, name);
    o->setPrimitiveType(ObjectP::kCube);
    o->setPrimVal1(side);
    o->setPrimVal2(side);
    o->setPrimVal3(side);
    o->markDirty(ObjectP::kRebuildPrimitive);
    o->updateMesh(0);
    o->localTransform().setTranslate(at);
    return o;
}

// A cube of side 20.
inline ObjectP* addCube(SceneX& scene, const char* name, const Vec3& at)
{
    return cube(scene, name, at, 20);
}

class EditorTest : public document_fixtures::OpenDocumentTest {
protected:
    void SetUp() override
    {
        OpenDocumentTest::SetUp();
        frame.reset(new qvWindow(qvRect(10, 10, 10 + 320, 10 + 260), nullptr, "Set-up", true, true, false, false));
        frame->create();
        controller.reset(
            new SetupController(qvRect(0, 0, 300, 200), frame.get(), qvRect(0, 210, 320, 250), frame.get(), false, nullptr));
        document->setupController = controller.get();
        controller->resetTools(&scene());
        controller->showTargetKind(true);
        controller->updateToolPalette(true);
        controller->viewer->drawInWindow = true;
        runPending();
    }
    void TearDown() override
    {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_SPACE})
            holdKey(vk, false);
        viewerPainting = false;
        document->setupController = nullptr;
        controller.reset();
        frame.reset();
        OpenDocumentTest::TearDown();
    }

    CameraBase& camera() { return *static_cast<CameraBase*>(scene().findCamera("dflt_cam")); }
    ManipulateTool& tool() { return *controller->sceneTool; }

    POINT screen(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(controller->viewer->handle(), &p);
        return p;
    }
    // Presses come a second apart: never a double click.
    void press(int x, int y)
    {
        Sleep(1000);
        POINT p = screen(x, y);
        injectMouseMove(p.x, p.y);
        injectMouseButton(0, true, p.x, p.y);
        runPending();
    }
    void moveTo(int x, int y)
    {
        POINT p = screen(x, y);
        injectMouseMove(p.x, p.y);
        runPending();
    }
    void release(int x, int y)
    {
        POINT p = screen(x, y);
        injectMouseButton(0, false, p.x, p.y);
        runPending();
    }
    // Press, one move, release.
    void drag(int x0, int y0, int x1, int y1)
    {
        press(x0, y0);
        moveTo(x1, y1);
        release(x1, y1);
    }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    // A key as the set-up window hands it on: the event of a key-down message.
    bool key(int code)
    {
        qvEvent event(controller->viewer, WM_KEYDOWN, WPARAM(code), 0);
        return controller->onKey(event);
    }

    std::unique_ptr<qvWindow> frame;
    std::unique_ptr<SetupController> controller;
};

}  // namespace editor_fixtures
