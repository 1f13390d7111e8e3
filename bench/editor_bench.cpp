// Set-up editor benchmarks: one drag step of the manipulation tool tumbling
// 1,000 selected objects (goal: at most 2 ms a step), and the press that
// takes their start matrices and pivot; a 640 x 480 repaint of the viewer
// showing the default scene and a textured plane, in its window and
// offscreen in a hosted tree (goal: at most 25 ms each); a band pick over
// 5,000 objects (goal: at most 20 ms); 200 drag steps in the viewer of the
// hosted main set-up window, each from the input to the window's pixels
// (goal: at most 30 ms a step).

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "editor/main_window_host.h"
#include "editor/manipulate_tool.h"
#include "editor/setup_controller.h"
#include "editor/palettes.h"
#include "editor/setup_window.h"
#include "editor/viewer_window.h"
#include "objects/object_p.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/tree_host.h"

namespace {

struct SelectedCubes {
    SceneX scene;
    CameraX* camera = new CameraX(&scene, "dflt_cam");
    ManipulateTool tool{camera, ViewBounds{0, 639, 479, 0}, nullptr, nullptr};

    explicit SelectedCubes(int count)
    {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "cube.%d", i);
            auto* o = new ObjectP(&scene, name);
            o->setPrimitiveType(ObjectP::kCube);
            o->setPrimVal1(10);
            o->localTransform().setTranslate(Vec3(i % 40 * 12.0, i / 40 * 12.0, 0.0));
            scene.addToSelection(o);
        }
        tool.setTargetKind(ManipulateTool::kObject);
        tool.setMode(ManipulateTool::kTumble);
    }
};

void tumbleStep(benchmark::State& state)
{
    SelectedCubes s(int(state.range(0)));
    s.tool.mouseDown(320.0, 240.0, false, false, false);
    // The first step records the undo step; time the steps after it.
    s.tool.drag(330.0, 240.0, false, false, false, false);
    double x = 320.0;
    for (auto _ : state) {
        x = x >= 600.0 ? 320.0 : x + 7.0;
        s.tool.drag(x, 250.0, false, false, false, false);
    }
    s.tool.mouseUp(false, nullptr, false, false, false);
}

void tumblePress(benchmark::State& state)
{
    SelectedCubes s(int(state.range(0)));
    for (auto _ : state) {
        s.tool.mouseDown(320.0, 240.0, false, false, false);
        s.tool.mouseUp(false, nullptr, false, false, false);
    }
}

}  // namespace

BENCHMARK(tumbleStep)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(tumblePress)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---- the viewer ----

namespace {

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
constexpr int kMapSide = 256;

// The document's default scene with a textured 100 x 100 plane, and a set-up
// controller whose viewer is 640 x 480: a windowed one drawing in its
// window, or an embedded one in a hosted windowless tree drawing offscreen.
struct ViewerScene {
    explicit ViewerScene(bool offscreen)
    {
        resetWindowLayer();
        setScreenSize(1600, 1200);
        document.initialize(false);
        setTheApplication(&document);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        SceneX* scene = document.sceneManager->currentScene;

        ImageBuffer image(kMapSide, kMapSide, RGB8);
        std::vector<uint8_t> row(size_t(kMapSide) * 3);
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                bool check = ((x / 32) + (y / 32)) % 2 == 0;
                row[size_t(x) * 3] = uint8_t(x);
                row[size_t(x) * 3 + 1] = uint8_t(y);
                row[size_t(x) * 3 + 2] = check ? 220 : 40;
            }
            image.pixels->writeRow(y, row.data());
        }
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, "|ExtMapViewer", false, false), 1);
        auto* map = new ImageMap(scene, "|ExtMapViewer");
        map->setImageFile("|ExtMapViewer");
        auto* material = new MaterialX(scene, "planeMaterial");
        material->setDiffuse(ColorRGBA(1, 1, 1, 1));
        material->setColorMap("|ExtMapViewer");
        material->channelFlags |= kChannelColorMap;
        auto* plane = new ObjectP(scene, "plane");
        plane->setPrimitiveType(ObjectP::kPlane);
        plane->setPrimVal1(100.0);
        plane->setPrimVal2(100.0);
        plane->setSlotMaterial(0, "planeMaterial", 1);
        plane->markDirty(ObjectP::kRebuildPrimitive);
        document.preferences->showTexturesECW = 1;

        const qvRect viewer(0, 0, kViewWidth, kViewHeight), palette(0, kViewHeight + 4, kViewWidth, kViewHeight + 30);
        if (offscreen) {
            root.reset(new qvWindow(qvRect(0, 0, kViewWidth, kViewHeight + 30), nullptr, nullptr, true, false, true,
                                    false));
            root->create();
            host.reset(new qvTreeHost(root.get(), "Set-up"));
            controller.reset(new SetupController(viewer, root.get(), palette, root.get(), true, nullptr));
            controller->viewer->drawInWindow = false;
        } else {
            root.reset(new qvWindow(qvRect(0, 0, kViewWidth, kViewHeight + 30), nullptr, "Set-up", true, true, false,
                                    false));
            root->create();
            controller.reset(new SetupController(viewer, root.get(), palette, root.get(), false, nullptr));
        }
        document.setupController = controller.get();
        controller->resetTools(scene);
        repaint();  // uploads the map and builds the display arrays
    }
    ~ViewerScene()
    {
        document.setupController = nullptr;
        controller.reset();
        host.reset();
        root.reset();
        setTheApplication(nullptr);
        MediaLibrary::clearHostMaps();
        resetWindowLayer();
    }

    void repaint()
    {
        if (host) {
            InvalidateRect(host->handle(), nullptr, FALSE);
            UpdateWindow(host->handle());
        } else {
            controller->viewer->redraw();
        }
    }

    EffectApplication document{"Torvalen"};
    std::unique_ptr<qvWindow> root;
    std::unique_ptr<qvTreeHost> host;
    std::unique_ptr<SetupController> controller;
};

// One repaint of the viewer (goal: at most 25 ms), on each path.
void viewerRepaint(benchmark::State& state)
{
    ViewerScene s(state.range(0) == 1);
    for (auto _ : state)
        s.repaint();
    state.SetLabel(state.range(0) == 1 ? "offscreen, hosted tree" : "in the window");
}

// A band pick over n objects: the release of a PICK drag across the view
// (goal: at most 20 ms for 5,000 objects).
void bandPick(benchmark::State& state)
{
    SceneX scene;
    auto* camera = new CameraX(&scene, "dflt_cam");
    camera->setDistance(900.0);
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cube.%d", i);
        auto* o = new ObjectP(&scene, name);
        o->setPrimitiveType(ObjectP::kCube);
        o->setPrimVal1(4.0);
        o->setPrimVal2(4.0);
        o->setPrimVal3(4.0);
        o->localTransform().setTranslate(Vec3(i % 100 * 8.0 - 400.0, i / 100 * 8.0 - 200.0, 0.0));
        o->markDirty(ObjectP::kRebuildPrimitive);
        o->updateMesh(0);
    }
    ManipulateTool tool(camera, ViewBounds{0, kViewWidth - 1, kViewHeight - 1, 0}, nullptr, nullptr);
    tool.setTargetKind(ManipulateTool::kObject);
    tool.setMode(ManipulateTool::kPick);
    int32_t picked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tool.mouseDown(100.0, 80.0, false, false, false);
        tool.drag(500.0, 400.0, false, false, false, false);
        state.ResumeTiming();
        tool.mouseUp(false, nullptr, false, false, false);
        picked = scene.selectionCount();
    }
    state.counters["picked"] = picked;
}

}  // namespace

BENCHMARK(viewerRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(bandPick)->Arg(5000)->Unit(benchmark::kMillisecond);

// ---- the main set-up window ----

namespace {

constexpr int kDragSteps = 200;
constexpr double kDragStepGoal = 0.030;  // seconds

void dispatchWaiting()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The main set-up window hosted in a top-level window, its controller
// current, over the document's default scene with sixteen cubes.
struct HostedSetupWindow {
    HostedSetupWindow()
    {
        resetWindowLayer();
        document.initialize(false);
        setTheApplication(&document);
        document.sceneManager->ensureScenes();
        document.sceneManager->openScene(nullptr, false, false, false);
        SceneX* scene = document.sceneManager->currentScene;
        for (int i = 0; i < 16; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "cube.%d", i);
            auto* o = new ObjectP(scene, name);
            o->setPrimitiveType(ObjectP::kCube);
            o->setPrimVal1(6.0);
            o->setPrimVal2(6.0);
            o->setPrimVal3(6.0);
            o->localTransform().setTranslate(Vec3(i % 4 * 10.0 - 15.0, i / 4 * 10.0 - 15.0, 0.0));
            o->markDirty(ObjectP::kRebuildPrimitive);
            if (i == 5)
                scene->select(o);
        }
        host = hostMainWindow(document, "Set-up");
        window = mainSetupWindow(document);
        blit();  // builds the meshes and the display arrays
    }
    ~HostedSetupWindow()
    {
        host.reset();
        setTheApplication(nullptr);
        resetWindowLayer();
    }

    void blit() { UpdateWindow(host->handle()); }
    // A screen point of the viewer, from its centre.
    POINT viewerPoint(int dx, int dy)
    {
        POINT p{9 + 150 + dx, 4 + 100 + dy};
        ClientToScreen(host->handle(), &p);
        return p;
    }

    EffectApplication document{"Torvalen"};
    SetupWindow* window = nullptr;  // the document's
    std::unique_ptr<qvTreeHost> host;
};

// 200 drag steps in the viewer of the hosted main set-up window, each a
// mouse move dispatched and the window painted: range 0 tumbles the camera,
// range 1 tumbles the selected cube in object mode. ms_per_step against the
// goal of 30 ms (ratio_to_goal at most 1).
void setupWindowDragStep(benchmark::State& state)
{
    HostedSetupWindow s;
    const bool object = state.range(0) == 1;
    if (object)
        s.window->controller->toolPalette->runCommand(ToolPalette::kObjectMode, true, false);
    s.window->controller->toolPalette->runCommand(ToolPalette::kTumble, true, false);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        POINT p = s.viewerPoint(0, 0);
        injectMouseMove(p.x, p.y);
        injectMouseButton(0, true, p.x, p.y);
        dispatchWaiting();
        for (int i = 1; i <= kDragSteps; ++i) {
            // Out and back along a slanted line, 60 pixels each way.
            const int d = i % 120 < 60 ? i % 120 : 120 - i % 120;
            p = s.viewerPoint(d - 30, (d - 30) / 2);
            injectMouseMove(p.x, p.y);
            dispatchWaiting();
            s.blit();
        }
        injectMouseButton(0, false, p.x, p.y);
        dispatchWaiting();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double step = total / double(state.iterations()) / kDragSteps;
    state.counters["ms_per_step"] = step * 1000.0;
    state.counters["ratio_to_goal"] = step / kDragStepGoal;
    state.SetLabel(object ? "object tumble" : "camera tumble");
}

}  // namespace

BENCHMARK(setupWindowDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
