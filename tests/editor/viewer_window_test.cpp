// The viewer window: keys and the space bar's camera tools, locked modes,
// painting in the window and offscreen in a hosted windowless tree, the
// rubber band, the mends (inert tools, a throwing paint, empty scenes), swatch
// drops and a seeded random script in both edit modes.

#include "editor/viewer_window.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/camera_views.h"
#include "document/object_selection.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/swatch_item.h"
#include "editor/manipulate_tool.h"
#include "editor/palettes.h"
#include "editor/setup_controller.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "render/gl/gl_view_context.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/objects/profile_fixtures.h"
#include "ui/button.h"
#include "ui/tree_host.h"

namespace {

using editor_fixtures::EditorTest;
using editor_fixtures::runPending;

std::string outputPath(const char* name)
{
    return std::string(TEST_OUTPUT_DIR) + "/" + name;
}

using editor_fixtures::cube;

// A control that drags a swatch of a kind onto the viewer.
class TestSwatchSource : public qvPictureButton, public SwatchDragSource {
public:
    // carried: the kind whose swatch class it carries (the told kind when -1).
    TestSwatchSource(qvWindow* parent, int id, int32_t kind, int32_t carried = -1)
        : qvPictureButton(qvRect(0, 0, 10, 10), parent, id, true),
          kind_(kind),
          swatch_(newSwatch(carried < 0 ? kind : carried))
    {
    }
    // A fresh swatch of the class the kind names.
    static SwatchItem* newSwatch(int32_t kind)
    {
        SceneX* owner = theApplication()->sceneManager->currentScene;
        if (kind == 3)
            return new LumoObjectStyle(owner);
        if (kind == 4)
            return new LumoLightingStyle(owner, nullptr);
        return new LumoMaterialStyle(owner);
    }
    int32_t swatchKind() override { return kind_; }
    SwatchItem* draggedSwatch() override { return swatch_.get(); }

private:
    int32_t kind_;
    std::unique_ptr<SwatchItem> swatch_;
};

class Viewer : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        camera().setMode(CameraBase::ORBIT);
        camera().setTumbleLeftRight(0.0);
        camera().setTumbleUpDown(0.0);
    }
    bool keyWith(int code, bool shift)
    {
        holdKey(VK_SHIFT, shift);
        bool used = key(code);
        holdKey(VK_SHIFT, false);
        return used;
    }
};

// Every value of a camera is a finite number.
bool finiteCamera(CameraBase& c)
{
    const Matrix4& m = c.worldMatrix();
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    for (double v : {c.eye().x, c.eye().y, c.eye().z, c.target().x, c.target().y, c.target().z, c.distance(),
                     c.orthoWidth(), c.tumbleLeftRight(), c.tumbleUpDown(), c.roll()})
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

TEST_F(Viewer, ShortcutLettersInEitherCase)
{
    struct Case {
        int key;
        int32_t kind, tool;
    } cases[] = {
        {'l', SetupController::kLight, SetupController::kTumble},  {'O', SetupController::kObject, SetupController::kTumble},
        {'s', SetupController::kObject, SetupController::kScale},  {'M', SetupController::kObject, SetupController::kTrack},
        {'d', SetupController::kObject, SetupController::kDolly},  {'R', SetupController::kObject, SetupController::kRoll},
        {'v', SetupController::kObject, SetupController::kPick},   {'Z', SetupController::kObject, SetupController::kZoom},
        {'c', SetupController::kCamera, SetupController::kZoom},   {'T', SetupController::kCamera, SetupController::kTumble},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(key(c.key)) << char(c.key);
        EXPECT_EQ(controller->targetKind, c.kind) << char(c.key);
        EXPECT_EQ(controller->dragTool, c.tool) << char(c.key);
    }
    EXPECT_EQ(tool().targetKind(), ManipulateTool::kCamera);
    // Scale is disabled in camera mode: the letter finds it disabled.
    EXPECT_TRUE(key('s'));
    EXPECT_EQ(controller->dragTool, SetupController::kTumble);
    EXPECT_FALSE(key('q'));
    EXPECT_FALSE(key('1'));
}

TEST_F(Viewer, ArrowsNudgeByTheToolsStep)
{
    // Camera: degrees; the view is stored.
    EXPECT_TRUE(keyWith(1037, false));
    EXPECT_NEAR(camera().tumbleLeftRight(), 5.0, 1e-9);
    EXPECT_NEAR(document->cameraViews->currentView()->tumbleLeftRight, 5.0, 1e-9);
    EXPECT_TRUE(keyWith(1038, true));
    EXPECT_NEAR(camera().tumbleUpDown(), 15.0, 1e-9);
    // TRACK moves the orbit target 1 or 10 units.
    controller->setDragTool(SetupController::kTrack);
    Vec3 start = camera().target();
    EXPECT_TRUE(keyWith(1039, false));
    EXPECT_NEAR((camera().target() - start).length(), 1.0, 1e-9);
    EXPECT_TRUE(keyWith(1039, true));
    EXPECT_NEAR((camera().target() - start).length(), 11.0, 1e-9);
    // ZOOM and PICK take no nudge.
    controller->setDragTool(SetupController::kZoom);
    Vec3 before = camera().target();
    EXPECT_TRUE(keyWith(1040, false));
    EXPECT_EQ(camera().target(), before);
}

TEST_F(Viewer, ObjectsTrackOneViewWidthAndScaleByTheArrowStep)
{
    ObjectP* block = cube(scene(), "block", Vec3(0, 0, 0), 10);
    scene().select(block);
    camera().setProjection(CameraBase::ORTHOGRAPHIC);
    camera().setOrthoWidth(400.0);
    key('o');
    key('m');
    drag(0, 100, 299, 100);
    EXPECT_NEAR(block->worldMatrix().origin().length(), 400.0, 1e-6);
    key('s');
    Vec3 before = block->localTransform().scale();
    EXPECT_TRUE(keyWith(1039, false));
    EXPECT_NEAR(block->localTransform().scale().x, before.x * 1.01, 1e-9);
    EXPECT_TRUE(keyWith(1039, true));
    EXPECT_NEAR(block->localTransform().scale().x, before.x * 1.01 * 1.1, 1e-9);
}

TEST_F(Viewer, OnePressIsOneUndoStep)
{
    int32_t before = 0, redo = 0, after = 0;
    undoState(&scene(), &before, &redo);
    press(10, 100);
    for (int x = 20; x < 200; x += 30)
        moveTo(x, 100);
    release(200, 100);
    undoState(&scene(), &after, &redo);
    EXPECT_EQ(after, before + 1);
    // Steps at the press point still open the press's one step.
    press(50, 50);
    moveTo(50, 50);
    moveTo(50, 50);
    release(50, 50);
    undoState(&scene(), &before, &redo);
    EXPECT_EQ(before, after + 1);
}

TEST_F(Viewer, ALookAtNudgeTurnsTheEyeAboutTheCamerasOwnAxes)
{
    camera().setMode(CameraBase::LOOKAT);
    camera().setTarget(Vec3(0, 0, 0));
    camera().setEye(Vec3(0, 0, 100));
    Vec3 up = normalizeVec3(camera().localTransform().matrix().axis(1));
    EXPECT_TRUE(keyWith(1039, false));
    Vec3 eye = camera().eye();
    EXPECT_NEAR(eye.length(), 100.0, 1e-9);
    EXPECT_NEAR(std::acos(eye.dot(Vec3(0, 0, 100)) / 10000.0) * 180.0 / 3.14159265358979323846, 5.0, 1e-9);
    EXPECT_NEAR(eye.dot(up), 0.0, 1e-9);
    Vec3 across = normalizeVec3(camera().localTransform().matrix().axis(0));
    EXPECT_TRUE(keyWith(1038, true));
    EXPECT_NEAR(std::acos(normalizeVec3(camera().eye()).dot(normalizeVec3(eye))) * 180.0 / 3.14159265358979323846, 15.0,
                1e-9);
    EXPECT_NEAR(camera().eye().dot(across), eye.dot(across), 1e-9);
}

TEST_F(Viewer, TheSpaceBarLendsTheMouseToTheCamera)
{
    struct Case {
        bool control, alt;
        int32_t tool;
    } cases[] = {{false, false, SetupController::kTrack},
                 {true, false, SetupController::kDolly},
                 {false, true, SetupController::kTumble},
                 {true, true, SetupController::kRoll}};
    key('o');
    key('s');
    for (const Case& c : cases) {
        holdKey(VK_SPACE, true);
        holdKey(VK_CONTROL, c.control);
        holdKey(VK_MENU, c.alt);
        press(150, 100);
        EXPECT_EQ(controller->targetKind, SetupController::kCamera);
        EXPECT_EQ(controller->dragTool, c.tool);
        EXPECT_EQ(tool().activeKind(), ManipulateTool::kCamera);
        // Control and alt reach the tool as released: no swap.
        EXPECT_EQ(tool().activeMode(), c.tool);
        release(150, 100);
        holdKey(VK_SPACE, false);
        holdKey(VK_CONTROL, false);
        holdKey(VK_MENU, false);
        EXPECT_EQ(controller->targetKind, SetupController::kObject);
        EXPECT_EQ(controller->dragTool, SetupController::kScale);
    }
}

TEST_F(Viewer, ALockedModeTakesNoPressNorRedraw)
{
    key('l');
    controller->toolPalette->setLightToolsAllowed(false);
    auto* light = asTransformNode(scene().light(1));
    Vec3 before = light->localTransform().rotate();
    controller->viewer->bandDue = false;
    ValidateRect(controller->viewer->handle(), nullptr);
    drag(0, 100, 299, 100);
    EXPECT_FALSE(controller->viewer->pressed);
    EXPECT_EQ(light->localTransform().rotate(), before);
    EXPECT_FALSE(GetUpdateRect(controller->viewer->handle(), nullptr, FALSE));
    // Camera tools locked: all seven tool buttons off.
    key('c');
    controller->toolPalette->setCameraToolsAllowed(false);
    for (int id = ToolPalette::kTumble; id <= ToolPalette::kZoom; ++id)
        EXPECT_TRUE(controller->toolPalette->button(id)->isDisabled()) << id;
    drag(0, 100, 299, 100);
    EXPECT_DOUBLE_EQ(camera().tumbleLeftRight(), 0.0);
}

TEST_F(Viewer, ZoomSendsNoDragSteps)
{
    camera().setProjection(CameraBase::ORTHOGRAPHIC);
    camera().setOrthoWidth(100.0);
    key('z');
    press(150, 100);
    moveTo(200, 150);
    EXPECT_FALSE(tool().moved);
    release(200, 150);
    EXPECT_DOUBLE_EQ(camera().orthoWidth(), 60.0);
}

TEST_F(Viewer, EventsBeforeTheFirstToolResetDoNothing)
{
    SetupController fresh(qvRect(0, 0, 300, 200), frame.get(), qvRect(0, 210, 300, 240), frame.get(), false, nullptr);
    fresh.setTargetKind(SetupController::kLight);
    EXPECT_EQ(fresh.setDragTool(SetupController::kZoom), SetupController::kZoom);
    EXPECT_EQ(fresh.toolDrags, 0);
    qvEvent down(fresh.viewer, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    qvEvent move(fresh.viewer, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    qvEvent up(fresh.viewer, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    fresh.viewer->onMouseDown(down);
    fresh.viewer->onMouseMove(move);
    fresh.viewer->onMouseUp(up);
    EXPECT_FALSE(fresh.viewer->pressed);
    EXPECT_EQ(fresh.activeManipulateTool(), nullptr);
    EXPECT_FALSE(fresh.onKey(down));
}

TEST_F(Viewer, AViewWithoutExtentLeavesTheToolsInert)
{
    controller->viewer->resize(1, 1);
    controller->resetTools(&scene());
    for (int32_t t : {SetupController::kTumble, SetupController::kRoll, SetupController::kTrack,
                      SetupController::kDolly, SetupController::kZoom, SetupController::kPick}) {
        controller->setDragTool(t);
        tool().mouseDown(0, 0, false, false, false);
        tool().drag(5, 7, false, false, false, false);
        tool().mouseUp(false, nullptr, false, false, false);
        EXPECT_TRUE(finiteCamera(camera())) << t;
    }
    EXPECT_DOUBLE_EQ(camera().tumbleLeftRight(), 0.0);
}

TEST_F(Viewer, HandheldAndLookAtMoveNothingInAnEmptyScene)
{
    while (scene().lightCount() > 0)
        delete scene().light(0);
    for (int32_t mode : {CameraBase::HANDHELD, CameraBase::LOOKAT}) {
        camera().setMode(mode);
        camera().setEye(Vec3(0, 0, 100));
        camera().setTarget(Vec3(0, 0, 0));
        for (int32_t t : {SetupController::kTrack, SetupController::kDolly}) {
            controller->setDragTool(t);
            drag(10, 20, 250, 180);
            EXPECT_EQ(camera().eye(), Vec3(0, 0, 100)) << mode << " " << t;
            EXPECT_EQ(camera().target(), Vec3(0, 0, 0)) << mode << " " << t;
        }
    }
}

TEST_F(Viewer, APaintThatThrowsGivesBackTheFlagAndThePreset)
{
    GLViewContext& view = *document->sceneManager->viewContext;
    view.setPixelAspectPreset(3);
    int32_t preset = view.pixelAspectPreset();
    controller->viewer->drawInWindow = false;
    // Without its camera the offscreen render throws.
    delete scene().findCamera("dflt_cam");
    qvEvent paint(controller->viewer, WM_PAINT, 0, 0);
    EXPECT_ANY_THROW(controller->viewer->onPaint(paint));
    EXPECT_FALSE(viewerPainting);
    EXPECT_EQ(view.pixelAspectPreset(), preset);
    // A paint during a paint is ignored.
    viewerPainting = true;
    EXPECT_TRUE(controller->viewer->onPaint(paint));
    viewerPainting = false;
    controller->resetTools(&scene());
}

TEST_F(Viewer, WindowedPaintAndTheRubberBand)
{
    camera().setTarget(Vec3(0, 0, 0));
    camera().setDistance(100.0);
    cube(scene(), "left", Vec3(-30, 10, 0), 20);
    cube(scene(), "right", Vec3(30, -10, 0), 20);
    key('o');
    controller->setDragTool(SetupController::kPick);
    controller->viewer->redraw();
    runPending();
    ASSERT_TRUE(snapshotWindowPng(frame->handle(), outputPath("viewer_window.png").c_str()));
    {
        // The cube seen face on is about as wide as it is high: the camera
        // takes the window's shape.
        HWND h = controller->viewer->handle();
        int left = 1000, right = -1, top = 1000, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 20; x < 150; ++x)
                if (GetRValue(windowPixel(h, x, y)) < 170) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GT(right, left);
        const double ratio = double(right - left + 1) / double(bottom - top + 1);
        EXPECT_GT(ratio, 0.8);
        EXPECT_LT(ratio, 1.25);
    }
    press(40, 30);
    moveTo(260, 170);
    HWND h = controller->viewer->handle();
    auto red = [&](int x, int y) {
        COLORREF c = windowPixel(h, x, y);
        return GetRValue(c) >= 250 && GetGValue(c) == 0 && GetBValue(c) == 0;
    };
    EXPECT_TRUE(red(40, 100));
    EXPECT_TRUE(red(150, 30));
    EXPECT_TRUE(red(259, 100));
    EXPECT_FALSE(red(150, 100));
    ASSERT_TRUE(snapshotWindowPng(frame->handle(), outputPath("viewer_rubber_band.png").c_str()));
    release(260, 170);
    EXPECT_EQ(scene().selectionCount(), 2);
}

TEST_F(Viewer, DropsOfEveryKind)
{
    TestSwatchSource material(frame.get(), 1, 1), well(frame.get(), 10809, 2), style(frame.get(), 3, 3),
        lighting(frame.get(), 4, 4);
    qvEvent at(controller->viewer, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    for (TestSwatchSource* source : {&material, &style, &lighting}) {
        EXPECT_TRUE(controller->viewer->onDragEnter(source, &at));
        bool show = false;
        EXPECT_TRUE(controller->viewer->onDragOver(source, &at, &show));
        EXPECT_TRUE(show);
        controller->viewer->onDrop(source, &at);
        controller->viewer->onDragLeave(source, &at);
        EXPECT_EQ(controller->viewer->dropState, LumoViewerWindow::kNoDrop);
    }
    EXPECT_EQ(style.draggedSwatch()->markState(), 1);
    // A source that tells one kind and carries another is refused.
    TestSwatchSource liar(frame.get(), 5, 3, 1);
    EXPECT_FALSE(controller->viewer->onDragEnter(&liar, &at));
    EXPECT_EQ(controller->viewer->dropState, LumoViewerWindow::kNoDrop);
    // A well needs profile editing.
    EXPECT_FALSE(controller->viewer->onDragEnter(&well, &at));
}

// A material swatch dropped on an object gives it the material where it was
// dropped; dropped beside every object it changes nothing.
TEST_F(Viewer, AMaterialDropPaintsTheObjectUnderThePoint)
{
    struct Source : qvPictureButton, SwatchDragSource {
        Source(qvWindow* parent, SwatchItem* swatch) : qvPictureButton(qvRect(0, 0, 10, 10), parent, 1, true), swatch(swatch) {}
        int32_t swatchKind() override { return 1; }
        SwatchItem* draggedSwatch() override { return swatch; }
        SwatchItem* swatch;
    };
    camera().setTarget(Vec3(0, 0, 0));
    camera().setDistance(100.0);
    cube(scene(), "box", Vec3(0, 0, 0), 40);
    auto* gold = new MaterialX(&scene(), "Gold");
    Source source(frame.get(), document->materialManager->swatchForMaterial(gold));
    for (int x : {5, 150}) {
        qvEvent at(controller->viewer, WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
        ASSERT_TRUE(controller->viewer->onDragEnter(&source, &at));
        EXPECT_TRUE(controller->viewer->onDrop(&source, &at));
        EXPECT_EQ(controller->viewer->dropState, LumoViewerWindow::kNoDrop);
        EXPECT_EQ(scene().isObjectInUse(gold), x == 150) << x;
    }
}

// The embedded controller in a windowless tree hosted by a top-level window:
// the viewer draws offscreen, gets the host's mouse in root coordinates and
// keeps a press that leaves it.
TEST_F(Viewer, AHostedTreeDrawsOffscreenAndRoutesTheMouse)
{
    controller.reset();
    document->setupController = nullptr;
    qvWindow root(qvRect(0, 0, 320, 240), nullptr, nullptr, true, false, true, false);
    root.create();
    qvTreeHost host(&root, "Set-up");
    SetupController embedded(qvRect(9, 4, 309, 204), &root, qvRect(9, 208, 320, 230), &root, true, nullptr);
    document->setupController = &embedded;
    embedded.viewer->drawInWindow = false;
    embedded.resetTools(&scene());
    embedded.showTargetKind(true);
    embedded.updateToolPalette(true);
    EXPECT_TRUE(embedded.viewer->isWindowless());

    // An asymmetric scene: a tall block high on the left, a flat one low on the right.
    CameraBase& cam = camera();
    cam.setMode(CameraBase::ORBIT);
    cam.setTarget(Vec3(0, 0, 0));
    cam.setDistance(100.0);
    cam.setTumbleLeftRight(0.0);
    cam.setTumbleUpDown(0.0);
    cube(scene(), "high-left", Vec3(-30, 15, 0), 16);
    ObjectP* low = cube(scene(), "low-right", Vec3(30, -15, 0), 16);
    low->localTransform().setScale(Vec3(1.6, 0.5, 1.0));
    InvalidateRect(host.handle(), nullptr, FALSE);
    UpdateWindow(host.handle());
    ASSERT_TRUE(snapshotWindowPng(host.handle(), outputPath("viewer_scene.png").c_str()));
    // Upright: the high-left block shows in the upper left, nothing at its mirror below.
    COLORREF background = windowPixel(host.handle(), 9 + 150, 4 + 20);
    EXPECT_NE(windowPixel(host.handle(), 9 + 60, 4 + 50), background);
    EXPECT_EQ(windowPixel(host.handle(), 9 + 60, 4 + 150), background);

    auto inject = [&](int x, int y, int button) {
        POINT p{x, y};
        ClientToScreen(host.handle(), &p);
        injectMouseMove(p.x, p.y);
        if (button >= 0)
            injectMouseButton(0, button == 1, p.x, p.y);
        runPending();
    };
    inject(9, 104, 1);
    EXPECT_TRUE(embedded.viewer->pressed);
    inject(9 + 299, 104, -1);
    EXPECT_NEAR(cam.tumbleLeftRight(), -200.0, 1e-9);
    // Past the viewer's edge the viewer keeps the press.
    inject(318, 104, -1);
    EXPECT_NEAR(cam.tumbleLeftRight(), -309.0 * 200.0 / 299.0, 1e-9);
    inject(318, 104, 0);
    EXPECT_FALSE(embedded.viewer->pressed);
    document->setupController = nullptr;
}

// A seeded random script of clicks, drags, arrows, letters, held keys and
// drops, in scene editing and in profile editing: nothing crashes or hangs and
// every camera and matrix stays finite.
TEST_F(Viewer, ASeededRandomScriptLeavesEverythingFinite)
{
    for (int i = 0; i < 4; ++i)
        cube(scene(), ("c" + std::to_string(i)).c_str(), Vec3(-40.0 + 25 * i, 5.0 * i, 0), 12);
    // A bevelled object and its style, for profile editing.
    auto* perim = new ProfileL(&scene(), "perim");
    perim->curveSet()->outlines.append(profile_fixtures::outlineOf(
        {profile_fixtures::linear({Vec2(0, 0), Vec2(0, 50), Vec2(0, 100)})}));
    auto* style = new ObjectXStyle(&scene(), "style", ObjectXStyle::kAllParts);
    style->setPerimProfile("perim");
    auto* face = new ProfileI(&scene(), "face");
    face->curveSet()->outlines.append(profile_fixtures::square(0.0, 0.0, 100.0));
    auto* object = new ObjectX(&scene(), "object");
    object->setFace("face");
    object->setStyle("style");

    TestSwatchSource sources[4] = {{frame.get(), 1, 1}, {frame.get(), 10809, 2}, {frame.get(), 3, 3},
                                   {frame.get(), 4, 4}};
    // The paints are tested elsewhere: here they are skipped as a paint
    // within a paint is, which keeps the 5,000 steps fast.
    viewerPainting = true;
    std::mt19937 random(36);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const int letters[] = {'c', 'L', 'o', 't', 'R', 'm', 'D', 'v', 'z', 'S', 'g', 'x'};
    const int modifiers[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_SPACE};
    for (int step = 0; step < 5000; ++step) {
        if (step == 2500) {
            for (int vk : modifiers)
                holdKey(vk, false);
            scene().select(object);
            document->selection->selectionChanged();
            document->selection->currentStyle = style;
            controller->setEditMode(1, false);
            ASSERT_EQ(controller->editMode, 1);
        }
        switch (pick(7)) {
        case 0:
            click(pick(300), pick(200));
            break;
        case 1:
            press(pick(300), pick(200));
            for (int m = pick(4); m >= 0; --m)
                moveTo(pick(340) - 20, pick(240) - 20);
            release(pick(300), pick(200));
            break;
        case 2:
            key(1037 + pick(4));
            break;
        case 3:
            key(letters[pick(12)]);
            break;
        case 4:
            holdKey(modifiers[pick(4)], pick(2) == 1);
            break;
        case 5: {
            TestSwatchSource& source = sources[pick(4)];
            qvEvent at(controller->viewer, WM_MOUSEMOVE, 0, MAKELPARAM(pick(300), pick(200)));
            if (controller->viewer->onDragEnter(&source, &at)) {
                bool show = true;
                controller->viewer->onDragOver(&source, &at, &show);
                if (pick(2))
                    controller->viewer->onDrop(&source, &at);
                controller->viewer->onDragLeave(&source, &at);
            }
            break;
        }
        default:
            if (controller->editMode == 1)
                controller->setProfileTool(pick(7) - 1);
            else
                controller->setDragTool(pick(9));
            break;
        }
        ASSERT_TRUE(finiteCamera(camera())) << step;
        if (auto* profileCamera = dynamic_cast<CameraBase*>(scene().findCamera("profile_cam"))) {
            ASSERT_TRUE(finiteCamera(*profileCamera)) << step;
        }
        for (int32_t i = 0; i < scene().objectCount(); ++i)
            for (double v : asTransformNode(scene().object(i))->worldMatrix().m)
                ASSERT_TRUE(std::isfinite(v)) << step;
    }
    viewerPainting = false;
    for (int vk : modifiers)
        holdKey(vk, false);
}
