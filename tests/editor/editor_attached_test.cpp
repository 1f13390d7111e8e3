// An editor main window attached to the document: the modal set-up with its
// camera and light exchange, the viewer state kept between set-ups, and the
// calls the scene manager, the libraries, the selection and the viewer make on
// the window.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/camera_views.h"
#include "document/editor_window_calls.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document/swatch_renderer.h"
#include "editor/editor_main_window.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "editor/viewer_window.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "ui/button.h"
#include "tests/document/document_fixtures.h"
#include "tests/editor/editor_fixtures.h"

namespace {

using document_fixtures::OpenDocumentTest;

// A window that only notes what is called on it.
class RecordingEditor : public qvWindow, public EditorWindowCalls {
public:
    // Created with no parent and an empty title. The tests never call create() on it, so what they
    // check is the list of noted calls and not anything drawn.
    RecordingEditor() : qvWindow(qvRect(0, 0, 100, 100), nullptr, "", false, false, false, false) {}

    void refreshMaterialBin() override { note("materialBin"); }
    void afterViewerEdit() override { note("afterViewerEdit"); }
    // The library mask is noted in decimal: 1 is materials, 2 object styles, 4 lights, 8 lighting
    // styles, so a refresh of the four together reads "palettes 15". A call without redraw gets
    // the suffix " quiet" and so does not match an expected "palettes 1".
    void refreshPalettes(int32_t which, bool redraw) override
    {
        note("palettes " + std::to_string(which) + (redraw ? "" : " quiet"));
    }
    void refreshObjectPanel() override { note("objectPanel"); }
    void redrawBins(int32_t which) override { note("redrawBins " + std::to_string(which)); }
    // The swatch's name goes into the note so that a test can tell which cell was updated, not
    // just that one was.
    void updateObjectStyleCell(SwatchItem* swatch) override { note(std::string("styleCell ") + swatch->name()); }
    void refreshSceneLights() override { note("sceneLights"); }
    void sceneClosing() override { note("sceneClosing"); }
    void applyPaletteScrolls(const PaletteScrolls&) override { note("scrolls"); }
    PaletteScrolls paletteScrolls() const override { return PaletteScrolls(); }
    // The recorder keeps no swatch or scene pointers, so there is nothing to drop here. These
    // calls and the plain queries leave no note, which keeps the list to refreshes and edits.
    void forgetSwatch(SwatchItem*) override {}
    void forgetScene(SceneX*) override {}
    uint32_t bannerTexture() override { return 0; }
    int32_t bannerWidth() override { return 0; }
    int32_t bannerHeight() override { return 0; }
    // Together with the null editorSwatch() below, this answers that no material is on show, so
    // the recorder gives a caller no reason to spare a swatch.
    bool showsMaterial(MaterialX*) override { return false; }
    SwatchItem* editorSwatch() override { return nullptr; }
    void editSwatch(SwatchItem*) override { note("editSwatch"); }
    SetupController* controller() override { return nullptr; }
    void refreshViewsMenu() override { note("viewsMenu"); }
    bool keepSetup() override { return false; }
    int32_t page() override { return 0; }
    void showPage(int32_t, bool) override { note("showPage"); }

    void note(const std::string& call) { calls.push_back(call); }
    // Whether every expected call came, in this order (others may come between).
    bool sawInOrder(const std::vector<std::string>& expected) const
    {
        auto at = calls.begin();
        for (const std::string& e : expected) {
            at = std::find(at, calls.end(), e);
            // The search runs from just after the last match, so a call that came too early counts
            // as missing: the calls "materialBin; objectPanel" do not satisfy {"objectPanel",
            // "materialBin"}.
            if (at == calls.end())
                return false;
            // Stepping past the match makes a repeated expectation need a call of its own.
            // {"objectPanel", "objectPanel", "materialBin"} fails when objectPanel was noted once.
            ++at;
        }
        return true;
    }
    // Joins the calls into one line for failure messages, so that a failed order check shows what
    // came instead.
    std::string seen() const
    {
        std::string all;
        for (const std::string& c : calls)
            all += c + "; ";
        return all;
    }

    // Calls in order of arrival. Tests clear the list before each action, so that calls made while
    // setting up cannot satisfy an expectation.
    std::vector<std::string> calls;
};

// Fixture that opens a document and puts either a real window or a recorder into
// document->editorWindow. The real one serves tests of state and exchange, the recorder those that
// check which refreshes are sent and in what order.
class AttachedEditor : public OpenDocumentTest {
protected:
    // A real editor window, top-level, owned by the document from now on.
    EditorMainWindow& attachWindow(bool withController)
    {
        // qvRect takes left, top, right and bottom, so the sums give a width of 420 and a height
        // of 310. The modal run test expects the place back as 20, 30, 420, 310.
        auto* window = new EditorMainWindow(qvRect(20, 30, 20 + 420, 30 + 310), nullptr);
        window->create();
        // Tests that read window.editorController must ask for it. Those about palettes, bins and
        // window bounds do without.
        if (withController)
            window->editorController.reset(new SetupController(qvRect(0, 0, 300, 200), window,
                                                               qvRect(0, 210, 320, 250), window, false, nullptr));
        // A raw pointer is handed over here. A test that sets editorWindow to null for a while has
        // to put the window back, or the document no longer has it to own.
        document->editorWindow = window;
        return *window;
    }
    // Handed to the document in the same way as the real window; the reference is good for as long
    // as the document keeps the recorder.
    RecordingEditor& attachRecorder()
    {
        auto* recorder = new RecordingEditor();
        document->editorWindow = recorder;
        return *recorder;
    }
    CameraX& camera() { return *activeCamera(); }
    // Neither the index nor the type is checked, so callers must name a light the scene has; the
    // tests use 0 and 1 of the default scene.
    LightX& light(int32_t i) { return *static_cast<LightX*>(scene().light(i)); }
    // The camera and first light of a stash, or null.
    static CameraX* stashedCamera(SceneX* stash) { return dynamic_cast<CameraX*>(stash->findCamera("dflt_cam")); }
    static LightX* stashedLight(SceneX* stash)
    {
        // The count is tested before light 0 is asked for, so an empty stash gives null and the
        // caller can compare against that.
        return stash->lightCount() > 0 ? static_cast<LightX*>(stash->light(0)) : nullptr;
    }
};

TEST_F(AttachedEditor, RunNeedsAnEditorWindow)
{
    // No window has been attached at this point. run() has to give up with -1 before it moves a
    // camera or light, which the two empty counts below confirm.
    EXPECT_EQ(document->run(), -1);
    EXPECT_EQ(document->effectStash->cameraCount(), 0) << "nothing was moved aside";
    EXPECT_EQ(document->effectStash->lightCount(), 0);
}

// The effect's camera and lights (lens 35, intensity 0.3) wait in effectStash
// while the set-up uses those of the last one (lens 85, intensity 0.9); the
// set-up changes them to lens 120 and intensity 0.6. Following the host
// composition keeps the effect's own out of the exchange.
TEST_F(AttachedEditor, RunExchangesCameraAndLightsThroughTheStashes)
{
    struct Case {
        bool compCamera, compLights, keep;
    };
    // The two composition switches are tried in their four combinations. keep is on in the two
    // mixed cases and off in the others, so both outcomes for setupStash are seen.
    for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "comp camera " << c.compCamera << ", comp lights " << c.compLights
                                        << ", keep " << c.keep);
        // The old document is destroyed before the next is opened. Assigning directly would build
        // the new one while the old one was still alive.
        document.reset();
        document = openDocument();
        EditorMainWindow& window = attachWindow(true);
        document->compCameraOn = c.compCamera;
        document->compLightsOn = c.compLights;
        // ORBIT matters here: a set-up camera in TRANSFORM mode is put back to its defaults when
        // the run starts, and the lens of 85 would be lost.
        camera().setMode(CameraBase::ORBIT);
        camera().setLens(85);
        light(0).setIntensity(0.9);
        // The order makes the two sets of values. Lens 85 and intensity 0.9 go into setupStash
        // first, and then the scene's own camera and light are changed to 35 and 0.3 to stand for
        // the effect's.
        document->cameraViews->copyActiveCameraTo(document->setupStash);
        document->lightManager->stashLights(document->setupStash);
        camera().setLens(35);
        light(0).setIntensity(0.3);

        double lensInside = 0, intensityInside = 0;
        SetupControllerCalls* controllerInside = nullptr;
        // Scripted before run(), which does not return until the modal loop ends. The lambda runs
        // inside that loop, notes what the set-up was given, makes its edits and then ends the
        // loop; without endModalLoop() the test would hang.
        scriptCall([&] {
            lensInside = camera().lens();
            intensityInside = light(0).intensity();
            controllerInside = document->setupController;
            camera().setLens(120);
            light(0).setIntensity(0.6);
            // Decides whether the edits reach setupStash: with keep the stash ends at lens 120 and
            // intensity 0.6, without it at the old 85 and 0.9.
            window.keepSetupFlag = c.keep;
            endModalLoop();
        });
        document->run();

        EXPECT_DOUBLE_EQ(lensInside, 85) << "the set-up starts from the last set-up's camera";
        EXPECT_DOUBLE_EQ(intensityInside, 0.9);
        EXPECT_EQ(controllerInside, window.editorController.get());
        ASSERT_NE(document->mainWindow, nullptr) << "the main set-up window is shown after";
        // The editor's controller was current inside the loop; afterwards the document must point
        // at the one of the main set-up window.
        EXPECT_EQ(document->setupController, mainSetupWindow(*document)->controller);
        // With the composition camera on, the scene's camera was not put aside, so the edited 120
        // stays. With it off, the 35 comes back from effectStash. The lights follow the same rule
        // with 0.6 and 0.3.
        EXPECT_DOUBLE_EQ(camera().lens(), c.compCamera ? 120 : 35);
        EXPECT_DOUBLE_EQ(light(0).intensity(), c.compLights ? 0.6 : 0.3);
        // The stash still holds its camera after giving the values back, so its presence tells
        // whether the exchange took place at all.
        EXPECT_EQ(stashedCamera(document->effectStash) != nullptr, !c.compCamera);
        EXPECT_EQ(stashedLight(document->effectStash) != nullptr, !c.compLights);
        EXPECT_DOUBLE_EQ(stashedCamera(document->setupStash)->lens(), c.keep ? 120 : 85);
        EXPECT_DOUBLE_EQ(stashedLight(document->setupStash)->intensity(), c.keep ? 0.6 : 0.9);
        EXPECT_FALSE(IsWindowVisible(window.handle()));
        EXPECT_GE(window.viewsMenuRefreshes, 1);
        // The remembered place is left, top, width and height, not right and bottom: 20, 30, 420,
        // 310 for the bounds given in attachWindow().
        const int32_t* rect = document->sceneManager->optionsWindowRect();
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{20, 30, 420, 310}));
    }
}

// A set-up camera in TRANSFORM mode starts from its defaults, framing all.
TEST_F(AttachedEditor, RunResetsACameraInTransformMode)
{
    attachWindow(false);
    // The cube sits far from the origin, so framing it should give a placement other than the bare
    // defaults, and a reset that skipped the framing would show.
    editor_fixtures::addCube(scene(), "Cube", Vec3(500, 0, 0));
    camera().setMode(CameraBase::TRANSFORM);
    camera().setLens(85);
    // Following the composition leaves the scene's own camera in use, so the one the set-up resets
    // is the one put into TRANSFORM mode here.
    document->compCameraOn = 1;
    double lensInside = 0;
    Matrix4 placedInside, expected;
    scriptCall([&] {
        lensInside = camera().lens();
        placedInside = camera().worldMatrix();
        // The expected placement is worked out on a second camera inside the loop, while scene and
        // viewer are in the state the set-up sees. Defaults come first, then the real camera's
        // aspect, and framing last because it builds on both.
        auto* probe = new CameraX(&scene(), "probe");
        probe->setDefaults();
        probe->setAspect(camera().aspect());
        probe->frameAllObjects(0.1);
        expected = probe->worldMatrix();
        endModalLoop();
    });
    document->run();
    // 50 is the default lens; the 85 set above must not survive.
    EXPECT_DOUBLE_EQ(lensInside, 50);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(placedInside.m[k], expected.m[k], 1e-9) << k;
}

TEST_F(AttachedEditor, TheViewStateGoesBackToTheControllerAndTheWindow)
{
    EditorMainWindow& window = attachWindow(true);
    SetupController& controller = *window.editorController;
    controller.resetTools(nullptr);
    // The view state is saved from and restored to the document's current controller, so the
    // window's controller has to be made current first.
    document->setupController = &controller;
    auto* gold = new MaterialX(&scene(), "Gold");
    SwatchItem* goldSwatch = document->materialManager->swatchForMaterial(gold);

    // Without the window only the controller's state is kept.
    document->editorWindow = nullptr;
    controller.setTargetKind(SetupController::kObject);
    controller.setDragTool(SetupController::kDolly);
    controller.setTweakMode(true);
    document->saveViewState();
    EXPECT_EQ(document->viewerMode, SetupController::kObject);
    EXPECT_EQ(document->viewerTool, SetupController::kDolly);
    EXPECT_EQ(document->axisMode, 1);
    EXPECT_EQ(document->editorPage, 2);
    EXPECT_EQ(document->hasRememberedMaterial, 0);
    // Moved off the saved dolly tool, so that a restore would be noticed: if it worked without the
    // window, the tool would be kDolly again.
    controller.setDragTool(SetupController::kTumble);
    document->restoreViewState();
    EXPECT_EQ(controller.dragTool, SetupController::kTumble) << "nothing comes back without the window";
    // Put back for the cases below, which need both the page and the material editor, and so that
    // the document owns the window again.
    document->editorWindow = &window;

    struct Case {
        int32_t kind;
        bool swatchKept;  // the material's swatch is still in the library
        int32_t pageAfter;
    };
    // Both cases save page 4 and then turn to page 1 before restoring. The object kind brings 4
    // back, while the light kind leaves 1 showing.
    for (Case c : {Case{SetupController::kObject, true, 4}, Case{SetupController::kLight, false, 1}}) {
        SCOPED_TRACE(c.kind);
        controller.setTargetKind(c.kind);
        controller.setDragTool(SetupController::kDolly);
        controller.setTweakMode(true);
        window.showPage(4, false);
        window.materialPalette->setEditorSwatch(goldSwatch);
        // Cleared first, so that the 1 checked below can come only from saveViewState().
        gold->mark = 0;
        document->saveViewState();
        EXPECT_EQ(document->editorPage, 4);
        EXPECT_STREQ(document->rememberedMaterial, "Gold");
        EXPECT_EQ(document->hasRememberedMaterial, 1);
        EXPECT_EQ(gold->mark, 1) << "spared by the purge";

        // Kind, tool, tweak mode, page and edited material are all moved away from the saved
        // values; otherwise a restore that did nothing could pass.
        controller.setTargetKind(SetupController::kCamera);
        controller.setDragTool(SetupController::kTumble);
        controller.setTweakMode(false);
        window.showPage(1, false);
        window.materialPalette->newMaterial();
        if (!c.swatchKept) {
            // The window lets go of its swatches before the bin is cleared, so that neither
            // palette nor editor is left pointing into the emptied library. The restore must then
            // find the material by name and get a swatch for it.
            window.sceneClosing();
            document->materialManager->bin.clear();
        }
        document->restoreViewState();
        EXPECT_EQ(controller.targetKind, c.kind);
        EXPECT_EQ(controller.dragTool, SetupController::kDolly);
        EXPECT_EQ(controller.tweakMode, 1);
        EXPECT_EQ(window.pageIndex, c.pageAfter) << "the light kind keeps the page shown";
        SwatchItem* edited = window.materialPalette->editorSwatch;
        ASSERT_NE(edited, nullptr);
        EXPECT_STREQ(edited->name(), "Gold");
        // The old pointer is compared only when the library was left alone; after the clearing it
        // no longer stands for a library swatch.
        if (c.swatchKept) {
            EXPECT_EQ(edited, goldSwatch) << "the library's swatch, not a new one";
        }
        EXPECT_EQ(document->materialManager->swatchOfMaterial(gold), edited);
        // Keeps the pointer current for a further round, since the restore may have put a
        // different swatch into the editor.
        goldSwatch = edited;
    }

    // A remembered material the scene no longer has leaves the editor alone.
    window.materialPalette->newMaterial();
    SwatchItem* fresh = window.materialPalette->editorSwatch;
    // Overwrites just the name, so the restore looks for a material that the scene lacks and must
    // keep the fresh swatch in the editor.
    std::snprintf(document->rememberedMaterial, sizeof document->rememberedMaterial, "Gone");
    document->restoreViewState();
    EXPECT_EQ(window.materialPalette->editorSwatch, fresh);
}

// The viewer of the attached window's own controller, while that controller
// is the document's, shows textures by the set-up preference; every other
// time by the preference of the views outside the editor.
TEST_F(AttachedEditor, TheEditorsViewerFollowsTheSetupTexturePreference)
{
    EditorMainWindow& window = attachWindow(true);
    SetupController& editor = *window.editorController;
    SwatchRenderer& prefs = *document->preferences;
    GLRenderOptions& options = *document->sceneManager->viewContext->options;
    struct Case {
        bool editorsController;
        uint8_t setup, outside;
        // The two preferences are opposite in each row, so the result tells which was read. Row
        // one, with set-up 1 and outside 0, shows textures because the editor's controller is
        // current; row three has the same preferences but no current controller and shows none.
        bool shown;
    } cases[] = {{true, 1, 0, true}, {true, 0, 1, false}, {false, 1, 0, false}, {false, 0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editorsController << " " << int(c.setup) << int(c.outside));
        document->setupController = c.editorsController ? &editor : nullptr;
        prefs.showTexturesSetup = c.setup;
        prefs.showTexturesECW = c.outside;
        // The paint event is handed straight to the viewer, so the flags are set by the time the
        // call returns, with no message loop to run.
        qvEvent paint(editor.viewer, WM_PAINT, 0, 0);
        editor.viewer->onPaint(paint);
        // Both low bits have to be set to count as shown; a value with just one of them counts as
        // off.
        EXPECT_EQ((options.textureFlags & 3) == 3, c.shown);
    }
    document->setupController = nullptr;
}

// What the document, the scene manager, the libraries and the selection call
// on an attached window.
TEST_F(AttachedEditor, TheDocumentRefreshesTheAttachedWindow)
{
    RecordingEditor& recorder = attachRecorder();
    auto* lead = new MaterialX(&scene(), "Lead");
    auto* styleSwatch = new LumoObjectStyle(&scene());
    document->objectStyleManager->bin.place(styleSwatch, 0, 0);
    // Copied into a string of its own, so that the later cases do not depend on the swatch's
    // storage after the removal case has run.
    const std::string styleName = styleSwatch->name();
    auto* lighting = new LumoLightingStyle(&scene(), &scene());
    document->lightingStyleManager->bin.place(lighting, 0, 0);
    const std::string palettes = "palettes ";
    struct Case {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> expected;
    };
    // The cases share one document and run in this order, each starting from what the one before
    // left: "open" follows "close", for instance. The lambdas capture by reference, so the locals
    // above must outlive the loop.
    const std::vector<Case> cases = {
        {"selection", [&] { document->selection->selectionChanged(); }, {"objectPanel", "materialBin"}},
        {"selection reset", [&] { document->selection->reset(); }, {"objectPanel", "objectPanel", "materialBin"}},
        {"material drop", [&] { document->materialManager->refreshBin(); }, {"materialBin"}},
        {"material removal",
         [&] {
             // The swatch is made inside the action, so the removal has a material swatch to work
             // on whatever earlier cases did.
             document->materialManager->swatchForMaterial(lead);
             document->materialManager->removeSwatches(false, false);
         },
         {"palettes 1", "materialBin"}},
        {"style removal", [&] { document->objectStyleManager->removeSwatches(true, false); }, {"palettes 2"}},
        {"light removal", [&] { document->lightManager->removeSwatches(false, false); }, {"palettes 4"}},
        {"style mark", [&] { document->objectStyleManager->markForUpdate(styleName.c_str()); },
         {"styleCell " + styleName}},
        {"lighting style", [&] { document->lightingStyleManager->applyToScene(lighting, &scene()); }, {"sceneLights"}},
        {"library loads", [&] { document->sceneManager->loadSwatchLibraries(false); },
         {"palettes 2", "palettes 1", "palettes 4", "palettes 8"}},
        {"close", [&] { document->sceneManager->closeScene(false); }, {"sceneClosing", "palettes 15"}},
        {"open", [&] { document->sceneManager->openScene(nullptr, true, false, false); },
         {"objectPanel", "materialBin", "palettes 15", "sceneLights"}},
        {"open with libraries", [&] { document->sceneManager->openScene(nullptr, false, true, true); },
         {"scrolls", "palettes 2", "palettes 1", "palettes 4", "palettes 8", "scrolls"}},
    };
    for (const Case& c : cases) {
        // Drops what the set-up and the previous case noted, so a match can come only from this
        // action.
        recorder.calls.clear();
        c.action();
        EXPECT_TRUE(recorder.sawInOrder(c.expected)) << c.what << ": " << recorder.seen();
    }

    // Opened without the palette flag, only the close refreshes the palettes.
    recorder.calls.clear();
    // An exact count is needed here, as sawInOrder() would accept extra calls. The one "palettes
    // 15" belongs to closing the scene that was open; a second would mean the opening refreshed
    // them too.
    document->sceneManager->openScene(nullptr, false, false, false);
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "palettes 15"), 1) << recorder.seen();
}

// A closing scene takes the swatches it names along: the window lets go of
// them first, and its palettes show the emptied libraries.
TEST_F(AttachedEditor, ClosingASceneEmptiesTheWindow)
{
    EditorMainWindow& window = attachWindow(false);
    auto* gold = new MaterialX(&scene(), "Gold");
    SwatchItem* goldSwatch = document->materialManager->swatchForMaterial(gold);
    document->materialManager->bin.place(goldSwatch, 0, 0);
    // Placing a swatch in the library does not by itself prove that the palette shows it. The
    // refresh fills the cells, and the check after it makes sure there is something to be emptied.
    window.refreshPalettes(EditorWindowCalls::kAllPalettes, false);
    ASSERT_EQ(window.materialPalette->cell(0, 0), goldSwatch);
    // Three separate holders of a swatch are filled: the material editor, the light editor and a
    // well of the material bin. A closing scene must clear each of them, since a pointer left
    // behind would outlive its swatch.
    window.materialPalette->setEditorSwatch(goldSwatch);
    window.lightPalette->editLight(&light(1));
    window.materialBin->wells[2] = goldSwatch;

    document->sceneManager->closeScene(true);
    EXPECT_EQ(window.lightPalette->editedSwatch, nullptr);
    EXPECT_EQ(window.materialPalette->editorSwatch, nullptr);
    EXPECT_EQ(window.materialBin->wells[2], nullptr);
    EXPECT_EQ(window.materialPalette->cell(0, 0), nullptr);

    // A new material needs a scene to go into, so one is opened first. The name ending in .1 shows
    // that the window works normally again after being emptied.
    document->sceneManager->openScene(nullptr, true, false, false);
    window.materialPalette->newMaterial();
    EXPECT_STREQ(window.materialPalette->editorSwatch->name(), "New Material.1");
}

// With the window, a removed swatch that no well and not the material editor
// shows leaves the bin; the others stay, out of the library.
TEST_F(AttachedEditor, RemovingMaterialSwatchesSparesWhatTheWindowShows)
{
    EditorMainWindow& window = attachWindow(false);
    ObjectP* cube = editor_fixtures::addCube(scene(), "Cube", Vec3(0, 0, 0));
    SwatchItem* swatches[3] = {};
    const char* names[3] = {"Gold", "Lead", "Tin"};
    for (int32_t i = 0; i < 3; ++i) {
        // Each material gets its own column, so Gold, Lead and Tin lie at 0, 1 and 2 of the first
        // row before the removal.
        swatches[i] = document->materialManager->swatchForMaterial(new MaterialX(&scene(), names[i]));
        document->materialManager->bin.place(swatches[i], i, 0);
    }
    // Slot 1 of the selected cube brings Gold into well 1 of the material bin, and Tin goes into
    // the editor below. Lead is then the one swatch that the window does not show.
    cube->setSlotMaterial(1, "Gold", 1);
    scene().select(cube);
    document->selection->selectionChanged();
    ASSERT_EQ(window.materialBin->wells[1], swatches[0]);
    window.materialPalette->setEditorSwatch(swatches[2]);

    document->materialManager->removeSwatches(false, false);
    SwatchBin& bin = document->materialManager->bin;
    EXPECT_EQ(bin.findByName("Gold"), swatches[0]) << "shown in a well";
    EXPECT_EQ(bin.findByName("Tin"), swatches[2]) << "in the material editor";
    // Looked up by name, because the old pointer to Lead's swatch must not be followed once the
    // swatch has left the bin.
    EXPECT_EQ(bin.findByName("Lead"), nullptr);
    // The spared swatches can still be found in the bin but have lost their place in the grid,
    // which is why the palette cell is empty.
    for (SwatchItem* kept : {swatches[0], swatches[2]})
        EXPECT_EQ(kept->binColumn(), SwatchItem::kTakenOut);
    EXPECT_EQ(window.materialPalette->cell(0, 0), nullptr) << "the palette shows the emptied library";
}

// Opening a scene offers once to bring an attached window that sits off the
// screen back: Continue leaves it, Reset moves it to (10, 10) at 960 x 607,
// Stop Asking turns the offer off.
TEST_F(AttachedEditor, AWindowOffTheScreenIsOfferedBack)
{
    EditorMainWindow& window = attachWindow(false);
    LumoSceneManager& scenes = *document->sceneManager;
    for (int answer : {1, 2, 3}) {
        SCOPED_TRACE(answer);
        // The window's bounds and the scene manager's remembered rectangle are both moved off the
        // screen and agree: 5000 to 5300 is a width of 300, 5000 to 5200 a height of 200.
        window.setBounds(qvRect(5000, 5000, 5300, 5200));
        scenes.setOptionsWindowRect(5000, 5000, 300, 200);
        // Clears the mark that the last round's opening left, since with it set no offer is made.
        scenes.offscreenChecked = 0;
        document->preferences->alertUsersOfOffscreenWindows = 1;
        // The answer is scripted before the opening because the message comes up inside
        // openScene(). Answers 1 and 2 are passed as they are; the third button has its own
        // constant.
        scriptAnswer(answer == 3 ? kMessageThirdButton : answer);
        scenes.openScene(nullptr, false, false, false);
        qvRect bounds;
        window.getBounds(&bounds);
        EXPECT_EQ(bounds.left(), answer == 2 ? 10 : 5000);
        EXPECT_EQ(bounds.width(), answer == 2 ? 960 : 300);
        EXPECT_EQ(bounds.height(), answer == 2 ? 607 : 200);
        EXPECT_EQ(document->preferences->alertUsersOfOffscreenWindows, answer == 3 ? 0 : 1);
        EXPECT_EQ(scenes.windowsReset, 0);
        EXPECT_EQ(scenes.offscreenChecked, 1);
    }
    // The hint follows Stop Asking, which is the last answer in the loop, so it is the latest
    // message.
    EXPECT_EQ(messages().back(),
              "You can always reset the windows by holding down the Control key while a project is loading.");

    // Checked once per opening through the dialog: no second offer.
    window.setBounds(qvRect(5000, 5000, 5300, 5200));
    // The window is off the screen and the preference is on again, so offscreenChecked, still 1
    // from the last round, is what holds the offer back. No answer is scripted, and the window
    // must stay at 5000.
    document->preferences->alertUsersOfOffscreenWindows = 1;
    scenes.openScene(nullptr, false, false, false);
    qvRect bounds;
    window.getBounds(&bounds);
    EXPECT_EQ(bounds.left(), 5000);
}

// A scene file carries the viewer's kind, tool and tweak mode and the window's
// place for an attached editor, and gives them back; without one the viewer
// keys are read and change nothing.
TEST_F(AttachedEditor, SceneFilesCarryTheViewerStateOfAnAttachedEditor)
{
    EditorMainWindow& window = attachWindow(true);
    SetupController& controller = *window.editorController;
    controller.resetTools(nullptr);
    document->setupController = &controller;
    controller.setTargetKind(SetupController::kLight);
    controller.setDragTool(SetupController::kDolly);
    controller.setTweakMode(true);
    window.setBounds(qvRect(40, 50, 40 + 500, 50 + 320));
    window.show();
    const std::string path = (root / "viewer.qvp").string();
    ASSERT_EQ(document->sceneManager->writeSceneFile(path.c_str()), 0);
    const std::string text = document_fixtures::readFile(path);
    // The closing newline in each pattern makes the whole value match, so a size of 500 3200 would
    // not pass for 500 320.
    for (const char* line : {"ViewerMode \"LIGHT\"\n", "ViewerTool \"DOLLY\"\n", "ObjectAxisMode \"1\"\n",
                             "OptionsWindowPos 40 50\n", "OptionsWindowSize 500 320\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Controller and window are moved away from what was written, so the values checked after
    // opening must have come from the file.
    controller.setTargetKind(SetupController::kCamera);
    controller.setDragTool(SetupController::kTumble);
    controller.setTweakMode(false);
    window.setBounds(qvRect(0, 0, 100, 100));
    ASSERT_EQ(document->sceneManager->openScene(path.c_str(), false, false, false), 0);
    EXPECT_EQ(controller.targetKind, SetupController::kLight);
    EXPECT_EQ(controller.tweakMode, 0) << "every opening ends with tweak mode off";
    qvRect bounds;
    window.getBounds(&bounds);
    EXPECT_EQ((std::vector<int>{bounds.left(), bounds.top(), bounds.width(), bounds.height()}),
              (std::vector<int>{40, 50, 500, 320}));

    // A mode the table does not have fails the read while a window is attached.
    std::string bad = text;
    // Changed in a copy of the text written above, so the mode name is the one difference between
    // the file that opens and the one that fails.
    bad.replace(bad.find("LIGHT"), 5, "SIDEWAYS");
    document_fixtures::writeFile(path, bad);
    EXPECT_EQ(document->sceneManager->openScene(path.c_str(), false, false, false), -1);
    // The same bad file now opens with 0: without a window the viewer keys are read but not
    // applied, so the kind set on the next line stays.
    document->editorWindow = nullptr;
    controller.setTargetKind(SetupController::kObject);
    EXPECT_EQ(document->sceneManager->openScene(path.c_str(), false, false, false), 0);
    EXPECT_EQ(controller.targetKind, SetupController::kObject);
    document->editorWindow = &window;
}

// The viewer reaches an attached window after a drop and after its scene tool
// lets go.
class AttachedViewer : public editor_fixtures::EditorTest {};

TEST_F(AttachedViewer, DropsAndEditsReachTheWindow)
{
    // The viewer used here belongs to the fixture's own controller, not to the recorder. Its calls
    // must therefore reach the window through the document.
    auto* recorder = new RecordingEditor();
    document->editorWindow = recorder;
    // The camera looks at the origin from a distance of 100, and the box of side 40 is centred
    // there. The point (150, 100), the middle of the 300 x 200 viewer, therefore lies on the box.
    ObjectP* box = editor_fixtures::cube(scene(), "box", Vec3(0, 0, 0), 40);
    camera().setMode(CameraBase::ORBIT);
    camera().setTarget(Vec3(0, 0, 0));
    camera().setDistance(100.0);
    scene().select(box);

    // A drag source has to be a window and also answer for its swatch, so this stands in for a
    // palette cell with a chosen kind. The kinds used are 1, 3 and 4, while the bins they redraw
    // have the masks 1, 2 and 8.
    struct Source : qvPictureButton, SwatchDragSource {
        Source(qvWindow* parent, int32_t kind, SwatchItem* swatch)
            : qvPictureButton(qvRect(0, 0, 10, 10), parent, 1, true), kind(kind), swatch(swatch)
        {
        }
        int32_t swatchKind() override { return kind; }
        SwatchItem* draggedSwatch() override { return swatch; }
        int32_t kind;
        SwatchItem* swatch;
    };
    Source source(frame.get(), 1, document->materialManager->swatchForMaterial(new MaterialX(&scene(), "Gold")));
    qvEvent at(controller->viewer, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    // Enter comes before drop, as in a real drag, and both get the same event, so the drop lands
    // where the drag came in.
    ASSERT_TRUE(controller->viewer->onDragEnter(&source, &at));
    ASSERT_TRUE(controller->viewer->onDrop(&source, &at));
    EXPECT_TRUE(recorder->sawInOrder({"materialBin", "redrawBins 1"})) << recorder->seen();

    // A style given to the selection refreshes the material bin; each drop
    // redraws its own bin.
    std::unique_ptr<SwatchItem> style(new LumoObjectStyle(&scene()));
    // Both styles belong to the test and lie in no library bin. They are declared before the
    // sources that point at them, and so are destroyed after them.
    std::unique_ptr<SwatchItem> lighting(new LumoLightingStyle(&scene(), nullptr));
    Source styleSource(frame.get(), 3, style.get()), lightingSource(frame.get(), 4, lighting.get());
    for (Source* s : {&styleSource, &lightingSource}) {
        recorder->calls.clear();
        ASSERT_TRUE(controller->viewer->onDragEnter(s, &at));
        controller->viewer->onDrop(s, &at);
        // Ends the drag on the viewer, so the next source does not start with one still under way.
        controller->viewer->onDragLeave(s, &at);
        if (s == &styleSource)
            EXPECT_TRUE(recorder->sawInOrder({"redrawBins 2"})) << recorder->seen();
        else
            EXPECT_TRUE(recorder->sawInOrder({"redrawBins 8"})) << recorder->seen();
    }

    recorder->calls.clear();
    // A press and release without a move is enough for the scene tool to let go. The window hears
    // of the edit first, then of the refreshed object panel and material bin.
    click(150, 100);
    EXPECT_TRUE(recorder->sawInOrder({"afterViewerEdit", "objectPanel", "materialBin"})) << recorder->seen();
}

// Two effect instances' documents, each with an editor window whose viewer
// drew through its own window context: either document is deleted while the
// other is current, leaves the other's context alone, and the other still
// draws and is deleted in turn.
TEST_F(AttachedEditor, EitherOfTwoDocumentsIsDeletedWhileTheOtherIsCurrent)
{
    // attachWindow() works on the fixture's document, so the new one is put there first and then
    // moved out. That leaves the fixture empty and ready for the second document.
    auto openWithWindow = [&] {
        document = openDocument();
        attachWindow(true);
        return std::move(document);
    };
    auto windowContext = [](EffectApplication& of) { return of.sceneManager->viewContext->windowContext; };
    // Makes the document current before drawing and then reports whether its view context has a
    // window context. The reference cast throws if the attached window is not a real editor
    // window.
    auto drawViewer = [&](EffectApplication& of) {
        setTheApplication(&of);
        dynamic_cast<EditorMainWindow&>(*of.editorWindow).controller()->viewer->redraw();
        return windowContext(of) != nullptr;
    };
    for (bool olderFirst : {true, false}) {
        SCOPED_TRACE(olderFirst ? "older deleted first" : "newer deleted first");
        document.reset();
        std::unique_ptr<EffectApplication> older = openWithWindow();
        std::unique_ptr<EffectApplication> newer = openWithWindow();
        ASSERT_TRUE(drawViewer(*older));
        ASSERT_TRUE(drawViewer(*newer));
        // References to the two owners, so that the resets below destroy the documents themselves
        // in either order.
        std::unique_ptr<EffectApplication>& goes = olderFirst ? older : newer;
        std::unique_ptr<EffectApplication>& stays = olderFirst ? newer : older;
        const HGLRC kept = windowContext(*stays);
        // Drawing left the newer document current. The one that stays is made current explicitly,
        // so the other is deleted while not current in both rounds.
        setTheApplication(stays.get());
        goes.reset();
        EXPECT_EQ(theApplication(), stays.get());
        // The handle must be the very one noted before the deletion. Drawing once more then shows
        // that the context still works and was not merely left in the field.
        EXPECT_EQ(windowContext(*stays), kept);
        EXPECT_TRUE(drawViewer(*stays));
        stays.reset();
        // Deleting the document that is current clears the application pointer, whereas deleting
        // the other one above had to leave it alone.
        EXPECT_EQ(theApplication(), nullptr);
    }
}

}  // namespace
