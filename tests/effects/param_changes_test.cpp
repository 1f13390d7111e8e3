// Writing slider values, the composition camera and lights switches, and
// what the changes of parameters do.

#include "param_changes_fixture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/camera_views.h"
#include "document/warp_context.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "platform/win/ui_script.h"
#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

// Runs the same checks under API 12.11, where the sliders hold floats, and 12.9, where they hold
// 16.16 fixed point. setParamValue is called on the parameter array inside a render, so its return
// value, the change flag and the stored number can be compared right after each call.
TEST_F(TorvalenTest, SetParamValueStoresOnlyRealChanges)
{
    for (PF_SpecVersion api : {PF_SpecVersion{12, 11}, PF_SpecVersion{12, 9}}) {
        reloadPlugin();
        plugin->options.api = api;
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        instance.setValue(kParamCameraLens, ParamValue{{12.5, 0, 0}});
        const bool fixed = api.minor < 10;
        // Reads the slider in whichever form this API version uses. In 16.16 the value 12.5 is
        // stored as 819200, and dividing by 65536 gives 12.5 again.
        auto stored = [&](PF_ParamDef* p) { return fixed ? p->u.slider.value / 65536.0 : p->u.float_slider.value; };
        renderWith(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
            PF_ParamDef* lens = params[kParamCameraLens];
            // 12.500009 differs from 12.5 by about nine float steps, so it is a distinct number.
            // The call must still treat it as the same value: it returns false, leaves the flag at
            // 0 and keeps 12.5 as it was.
            EXPECT_FALSE(setParamValue(params, kParamCameraLens, 12.500009f));
            EXPECT_EQ(lens->change_flags, 0);
            EXPECT_EQ(stored(lens), 12.5);
            EXPECT_TRUE(setParamValue(params, kParamCameraLens, 12.75f));
            EXPECT_EQ(lens->change_flags, PF_ChangeFlag_CHANGED_VALUE);
            EXPECT_EQ(stored(lens), 12.75);
            if (fixed) {
                // trunc(x x 65536), kept within the 16.16 range.
                setParamValue(params, kParamCameraLens, -1.0f / 131072.0f - 1.0f);
                // The value passed is -1.00000763, which times 65536 is -65536.5. Truncating
                // toward zero gives -65536; rounding down would give -65537, so this case tells
                // the two apart.
                EXPECT_EQ(lens->u.slider.value, -65536);
                setParamValue(params, kParamCameraLens, 1e6f);
                // 1e6 x 65536 is about 6.6e10, far beyond 32 bits, so the stored value must stop
                // at the largest int32_t instead of wrapping.
                EXPECT_EQ(lens->u.slider.value, INT32_MAX);
            }
            // Marks a parameter without giving it a new value. The exact comparison below also
            // shows that Camera Roll carried no other change flag.
            markParamChanged(params, kParamCameraRoll);
            EXPECT_EQ(params[kParamCameraRoll]->change_flags, PF_ChangeFlag_CHANGED_VALUE);
        });
        instance.sequenceSetdown();
    }
}

// Calls the two update functions from inside a render and compares three places: what compCameraOn
// and compLightsOn answer, the flags in the render's own parameter array, and the flags the host
// instance holds afterwards. In the FXTC host the switches take effect; in KeyG they stay off even
// when both are set.
TEST_F(TorvalenTest, CompositionSwitchesDisableTheOwnControls)
{
    const CameraLightParams& table = torvalenParams().cameraLights;
    struct Case {
        int32_t host;
        bool useCamera, useLights;
    } cases[] = {
        {fourCharCode("FXTC"), true, false},
        {fourCharCode("FXTC"), false, true},
        {fourCharCode("KeyG"), true, true},
    };
    for (const Case& c : cases) {
        reloadPlugin();
        plugin->options.applId = c.host;
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        instance.setValue(kParamUseCompCamera, ParamValue{{double(c.useCamera), 0, 0}});
        instance.setValue(kParamUseCompLights, ParamValue{{double(c.useLights), 0, 0}});
        const bool fxtc = c.host == fourCharCode("FXTC");
        // Taken before the render so that the difference afterwards counts just the updates sent
        // by the two calls inside it.
        const int updatesBefore = instance.interfaceUpdates;
        CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params,
                                                          SequenceLock&) {
            updateCompCameraUI(in, params, table);
            updateCompLightsUI(in, params, table);
            // A switch counts as on when its parameter is set and the host is FXTC. The KeyG case
            // sets both parameters and must still get false from both functions.
            EXPECT_EQ(compCameraOn(), fxtc && c.useCamera);
            EXPECT_EQ(compLightsOn(), fxtc && c.useLights);
            if (!fxtc) {
                // Only Use Comp Camera is marked, in the array alone.
                EXPECT_TRUE(params[kParamUseCompCamera]->ui_flags & PF_PUI_DISABLED);
                EXPECT_TRUE(params[kParamUseCompCamera]->flags & PF_ParamFlag_COLLAPSE_TWIRLY);
                EXPECT_FALSE(params[kParamUseCompLights]->ui_flags & PF_PUI_DISABLED);
                EXPECT_FALSE(params[kParamCameraLens]->ui_flags & PF_PUI_DISABLED);
            }
        });
        EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
        if (!fxtc) {
            // The KeyG marks went into the render's array without a call to the host, so the
            // counter must not have moved.
            EXPECT_EQ(instance.interfaceUpdates, updatesBefore);
            instance.sequenceSetdown();
            continue;
        }
        // One host update is sent for each index of both ranges, ends included, hence the + 1.
        // Each FXTC case has one switch on and one off, so the range whose switch is off is sent
        // as well.
        EXPECT_EQ(instance.interfaceUpdates - updatesBefore,
                  (table.cameraLast - table.cameraFirst + 1) + (table.lightsLast - table.lightsFirst + 1));
        for (int32_t i = kParamCameraGroup; i <= kParamCameraEnd; ++i) {
            // A control is disabled exactly while the composition's camera replaces it, and the
            // camera range must not react to the lights switch.
            EXPECT_EQ((instance.uiFlags(i) & PF_PUI_DISABLED) != 0, c.useCamera) << i;
            // Off, the Camera group opens; its controls stay collapsed.
            const bool collapsed = c.useCamera || i != kParamCameraGroup;
            EXPECT_EQ((instance.flags(i) & PF_ParamFlag_COLLAPSE_TWIRLY) != 0, collapsed) << i;
        }
        for (int32_t i = kParamLightsGroup; i <= kParamLightsEnd; ++i)
            EXPECT_EQ((instance.uiFlags(i) & PF_PUI_DISABLED) != 0, c.useLights) << i;
        // Like the camera controls, Light 1 Color stays collapsed whether the lights switch is on
        // or off.
        EXPECT_TRUE(instance.flags(kParamLight1Color) & PF_ParamFlag_COLLAPSE_TWIRLY);
        instance.sequenceSetdown();
    }
}

// ---- changed parameters ----


TEST_F(ParamChangesTest, ChangesMarkWhatTheRenderMustRedo)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // Each row names a parameter, the value to set and the marks expected from it: media stands
    // for mapsChanged, textures for both draft textures, which go together, and geometry for
    // rebuildGrids. The last two rows expect no mark at all.
    struct Case {
        int32_t index;
        double value;
        bool media, textures, geometry;
    } cases[] = {
        {kParamDisplacementAmount, 12, false, false, true},
        {kParamShowGuideGrid, 0, false, true, false},
        {kParamGridSpacing, 20, false, true, false},
        {kParamDraftDetail, 3, false, false, true},
        {kParamColorMap, 0, true, true, true},
        {kParamReflectionMap, 0, true, false, false},
        {kParamDisplacementSmoothness, 4, true, true, true},
        {kParamBlackTolerance, 5, true, true, false},
        {kParamMaterialShading, 2, false, false, false},
        {kParamCameraLens, 35, false, false, false},
    };
    for (const Case& c : cases) {
        WarpUnit& w = warpOf(instance);
        // The cases share one instance, so marks left by the previous row must be cleared or they
        // would be read as the result of this one.
        clearMarks(w);
        EXPECT_EQ(change(instance, c.index, c.value).result, PF_Err_NONE);
        EXPECT_EQ(w.mapsChanged != 0, c.media) << c.index;
        EXPECT_EQ(w.rebuildDraftColorTexture != 0, c.textures) << c.index;
        EXPECT_EQ(w.rebuildDraftBackTexture != 0, c.textures) << c.index;
        EXPECT_EQ(w.rebuildGrids != 0, c.geometry) << c.index;
    }
    instance.sequenceSetdown();
}

// Choosing the reset entry is an action, not a style: the command puts the group's style and axis
// back to entry 1 and its ten following controls to their defaults, and leaves the other groups
// alone. Each of the three groups is tried in turn.
TEST_F(ParamChangesTest, ResetEntryOfAWarpStyleResetsItsGroup)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    for (int k = 1; k <= 3; ++k) {
        const int32_t b = warpGroupStart(k);
        instance.setValue(b + kWarpAxis, ParamValue{{3, 0, 0}});
        // Ten consecutive controls starting at kWarpAmount. Every number differs from its
        // counterpart in reset[] below, so each control really has to change and the test can
        // demand a change flag on all ten.
        const double before[] = {45, 300, 70, 55, 12, 1, 2, 3, 30, 60};
        for (int32_t j = 0; j < 10; ++j)
            instance.setValue(b + kWarpAmount + j, ParamValue{{before[j], 0, 0}});
        CommandOutcome outcome = change(instance, b + kWarpStyle, kResetStyleEntry);
        EXPECT_EQ(number(outcome, b + kWarpStyle), 1) << k;
        EXPECT_EQ(number(outcome, b + kWarpAxis), 1) << k;
        const double reset[] = {0, 1000, 20, 100, 0, 0, 0, 0, 0, 0};
        for (int32_t j = 0; j < 10; ++j) {
            EXPECT_EQ(number(outcome, b + kWarpAmount + j), reset[j]) << k << " " << j;
            EXPECT_TRUE(changed(outcome, b + kWarpAmount + j)) << k << " " << j;
        }
        // The other groups are left alone.
        const int32_t other = warpGroupStart(k % 3 + 1);
        // k % 3 + 1 picks the next group and wraps around: 1 gives 2, 2 gives 3 and 3 gives 1.
        EXPECT_FALSE(changed(outcome, other + kWarpAmount));
        // An ordinary style changes nothing else.
        outcome = change(instance, b + kWarpStyle, 12);
        EXPECT_EQ(number(outcome, b + kWarpStyle), 12);
        EXPECT_FALSE(changed(outcome, b + kWarpAmount));
    }
    instance.sequenceSetdown();
}

TEST_F(ParamChangesTest, TheFirstChangeOfANewInstanceFitsTheCamera)
{
    // width x pixel aspect x 900 / 648: where the host's default camera sits.
    struct Case {
        const char* comp;
        // Worked out, 720 x 0.9 x 900 / 648 is 900, 1920 x 900 / 648 is 2666.6667, and 648 x 2 x
        // 900 / 648 is 1800. The height plays no part.
        double distance;
    } cases[] = {
        {"fxhost composition 1\nsize 720 486\npixelAspect 0.9\n", 900},
        {"fxhost composition 1\nsize 1920 1080\n", 2666.6667},
        {"fxhost composition 1\nsize 648 480\npixelAspect 2\n", 1800},
    };
    for (const Case& c : cases) {
        reloadPlugin();
        // The composition is set on the plug-in that was just reloaded, and before the instance is
        // created, because its size has to be known when the first change arrives.
        useComposition(c.comp);
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        const int updates = instance.interfaceUpdates;
        // Any change can trigger the fit; the lens is used here because its own value does not
        // enter the expected distance.
        CommandOutcome first = change(instance, kParamCameraLens, 35);
        EXPECT_NEAR(number(first, kParamCameraDistance), c.distance, 1e-3);
        // The third eye coordinate gets the same number as the distance, so the two controls
        // describe the same camera position.
        EXPECT_NEAR(number(first, kParamEyeX + 2), c.distance, 1e-3);
        // 900 is the default: nothing to mark.
        EXPECT_EQ(changed(first, kParamCameraDistance), c.distance != 900);
        EXPECT_EQ(changed(first, kParamEyeX + 2), c.distance != 900);
        // Two updates are expected for every composition, also for the first one, where the
        // distance is already 900 and neither parameter is marked as changed.
        EXPECT_EQ(instance.interfaceUpdates - updates, 2);
        EXPECT_EQ(recordOf(instance).autoFitCamera, 0);

        // Once only; and never for an instance rebuilt from a project.
        EXPECT_EQ(number(change(instance, kParamCameraLens, 50), kParamCameraDistance), 900);
        std::string flat;
        // The data is flattened after the camera was fitted. An instance rebuilt from it must not
        // fit again at its first change.
        ASSERT_EQ(instance.flattenAndResetup(&flat).result, PF_Err_NONE);
        EffectInstance reopened(*plugin);
        ASSERT_EQ(reopened.resetupFrom(flat).result, PF_Err_NONE);
        EXPECT_EQ(number(change(reopened, kParamCameraLens, 35), kParamCameraDistance), 900);
        reopened.sequenceSetdown();
        instance.sequenceSetdown();
    }
}

TEST_F(ParamChangesTest, CenteringOverTheBuiltPlaneAndTheTrackedLayer)
{
    // Layer 2 is the one tracked later. Its size of 40 x 30 and its anchor of 6, 8, 5 are chosen
    // so that the three offsets differ from one another.
    useComposition("fxhost composition 1\nsize 320 240\nlayer 1 pattern ramp 64 48\neffectLayer 1\n"
                   "layer 2 pattern checker 40 30\nvalue 2 anchor 6 8 5\n");
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // Fills the twelve transform controls with recognisable values: centre 1 to 3, position 4 to
    // 6, rotation 7 to 9 and scale 50. None equals its reset value of 0 or 100, so a control that
    // was skipped shows up.
    auto setTransform = [&] {
        for (int32_t k = 0; k < 9; ++k)
            instance.setValue(kParamXCenter + k, ParamValue{{double(k + 1), 0, 0}});
        for (int32_t k = 9; k < 12; ++k)
            instance.setValue(kParamXCenter + k, ParamValue{{50, 0, 0}});
    };

    // No plane: the centre counts as 0.
    setTransform();
    // Centering is a popup of actions, so after entry 2 has run the popup must go back to entry 1
    // and be marked.
    CommandOutcome outcome = change(instance, kParamCentering, 2);
    EXPECT_EQ(number(outcome, kParamCentering), 1);
    EXPECT_TRUE(changed(outcome, kParamCentering));
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(number(outcome, kParamXCenter + k), 0) << k;
    // Entry 2 moves the pivot alone; the position keeps the 4 it was given.
    EXPECT_EQ(number(outcome, kParamXPosition), 4);

    // A lopsided plane under a bend: the pivot goes to the centre of the
    // box around its placed, bent vertices.
    double c[3];
    // The lock gives access to the instance's own settings, so the plane's sizes and warps can be
    // written directly. The expected centre is then worked out here from the mesh, independently
    // of the command.
    renderWith(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, SequenceLock& lock) {
        WarpUnit& w = lock.state()->warp;
        // The plane is 400 wide and 200 high, but its origin is not in the middle, so a centre
        // taken as the origin would be wrong in x and y.
        w.SizeLeft = 300;
        w.SizeRight = 100;
        w.SizeTop = 150;
        w.SizeBottom = 50;
        w.warps[0].Style = 1;
        w.warps[0].Axis = 1;
        w.warps[0].Amount = 120;
        w.warps[1].Style = w.warps[2].Style = 0;
        // The scene has to be built before the next change, since centering measures the plane
        // found in it. A return of 0 means the build succeeded.
        ASSERT_EQ(buildWarpScene(w, false, lock.record()->serial, nullptr, &documentWarpContext()), 0);
        auto* plane = dynamic_cast<ObjectP*>(documentCurrentScene()->findObject("Wobbet"));
        ASSERT_NE(plane, nullptr);
        const GrowArray<Vec3>& v = plane->mesh(1)->vertices();
        // The box starts from the first vertex rather than from zero, which would wrongly pull the
        // origin into it.
        Vec3 low = v[0], high = v[0];
        for (const Vec3& p : v) {
            low = Vec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        // Placed without rotation or scale, the plane moves by
        // (-dx, -dy) = (-(300 - 200), -(50 - 100)).
        c[0] = (low.x + high.x) / 2 - 100;
        c[1] = (low.y + high.y) / 2 + 50;
        c[2] = (low.z + high.z) / 2;
    });
    // Makes sure the bend really moved the plane's centre in depth. With a flat plane the z check
    // below would pass at 0 without proving anything.
    ASSERT_GT(std::fabs(c[2]), 10);
    setTransform();
    outcome = change(instance, kParamCentering, 2);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(number(outcome, kParamXCenter + k), c[k], 1e-3) << k;
        EXPECT_EQ(number(outcome, kParamXPosition + k), k + 4) << k;
    }

    // Recenter Object also places it by the tracked layer's anchor:
    // t = (40 / 2 - 6, 30 / 2 - 8, -5).
    LayerBinding track;
    track.compLayer = 2;
    instance.bindLayer(kParamTrackLayer, track);
    setTransform();
    outcome = change(instance, kParamCentering, 3);
    const double t[] = {14, 7, -5};
    // In x and z the position is the offset less the centre, but in y both terms are negated: for
    // y it is -c[1] - 7.
    const double position[] = {t[0] - c[0], -c[1] - t[1], t[2] - c[2]};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(number(outcome, kParamXCenter + k), c[k], 1e-3) << k;
        EXPECT_NEAR(number(outcome, kParamXPosition + k), position[k], 1e-3) << k;
    }
    EXPECT_EQ(number(outcome, kParamXRotation), 7);

    // Reset Transform, and choosing a layer to track, reset the transform.
    for (int32_t index : {int32_t(kParamCentering), int32_t(kParamTrackLayer)}) {
        setTransform();
        // change() would first store a plain number in the parameter. Track Layer already has its
        // layer bound above, so the command is sent directly with just the index.
        outcome = index == kParamCentering ? change(instance, index, 4) : [&] {
            PF_UserChangedParamExtra extra{index};
            return instance.command(PF_Cmd_USER_CHANGED_PARAM, &extra);
        }();
        for (int32_t k = 0; k < 12; ++k)
            EXPECT_EQ(number(outcome, kParamXCenter + k), k < 9 ? 0 : 100) << index << " " << k;
    }
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    instance.sequenceSetdown();
}

// Each View entry from 2 to 10 is an action that moves the active camera and copies the result
// into the camera controls. The expected numbers are captured from the document's camera after the
// command, so the test checks that controls and camera agree.
TEST_F(ParamChangesTest, ViewsPlaceTheActiveCamera)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    const CameraLightParams& camera = torvalenParams().cameraLights;
    // The View entries and the standard views they select.
    const int32_t codes[] = {-1, -1, -1, 0, 2, 1, 3, 4, 6, 5, 7};
    // The value v is also the index into codes, whose first three places are fillers. The order is
    // not regular: entry 4 selects view 2 and entry 5 view 1. Entry 2 has no standard view and
    // reports the camera as it stands.
    for (int32_t v = 2; v <= 10; ++v) {
        CommandOutcome outcome = change(instance, kParamView, v);
        EXPECT_EQ(number(outcome, kParamView), 1) << v;
        EXPECT_TRUE(changed(outcome, kParamView)) << v;
        EXPECT_TRUE(changed(outcome, camera.cameraType)) << v;
        renderWith(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            LumoCameraView shown(nullptr, nullptr);
            ASSERT_TRUE(shown.captureCamera());
            EXPECT_NEAR(number(outcome, camera.eyeX), shown.eye.x, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.eyeX + 1), shown.eye.y, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.eyeX + 2), shown.eye.z, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.targetX + 1), shown.target.y, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.distance), shown.distance, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.tumbleLeft), shown.tumbleLeftRight, 1e-3) << v;
            EXPECT_NEAR(number(outcome, camera.tumbleUp), shown.tumbleUpDown, 1e-3) << v;
            const int32_t mode = documentActiveCamera()->mode();
            EXPECT_EQ(number(outcome, camera.cameraType), mode == CameraBase::HANDHELD ? 3
                                                          : mode == CameraBase::LOOKAT ? 2
                                                                                       : 1);
            if (v >= 3) {
                // Selecting the entry's standard view again moves nothing.
                documentCameraViews()->selectView(codes[v], false);
                LumoCameraView again(nullptr, nullptr);
                ASSERT_TRUE(again.captureCamera());
                EXPECT_NEAR(again.tumbleLeftRight, shown.tumbleLeftRight, 1e-9) << v;
                EXPECT_NEAR(again.tumbleUpDown, shown.tumbleUpDown, 1e-9) << v;
            }
        });
    }
    // Camera Type follows the camera's mode.
    renderWith(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, SequenceLock&) {
        documentActiveCamera()->setMode(CameraBase::LOOKAT);
    });
    // Entry 2 does not select a view, so the LOOKAT mode set just before survives and is reported
    // as camera type 2.
    EXPECT_EQ(number(change(instance, kParamView, 2), camera.cameraType), 2);
    instance.sequenceSetdown();
}

TEST_F(ParamChangesTest, ControlsAreEnabledByTheTrackedLayerAndTheWarpStyles)
{
    useComposition("fxhost composition 1\nlayer 2 pattern checker 40 30\n");
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    auto disabled = [&](int32_t i) { return (instance.uiFlags(i) & PF_PUI_DISABLED) != 0; };
    // Binding and unbinding twice shows that the controls are enabled again after tracking ends,
    // and that the result does not depend on the earlier state.
    for (int32_t layer : {2, 0, 2, 0}) {
        LayerBinding binding;
        binding.compLayer = layer;
        instance.bindLayer(kParamTrackLayer, binding);
        ASSERT_EQ(instance.command(PF_Cmd_UPDATE_PARAMS_UI).result, PF_Err_NONE);
        EXPECT_EQ(disabled(kParamCentering), layer != 0);
        for (int32_t i = kParamXCenter; i <= kParamXScale + 2; ++i)
            EXPECT_EQ(disabled(i), layer != 0) << i;
        // Track Layer must stay usable while it disables the others, or the user could not end the
        // tracking.
        EXPECT_FALSE(disabled(kParamTrackLayer));
    }
    struct Case {
        // The styles sit on both sides of each border: smoothing starts between 5 and 6, the wave
        // controls between 11 and 12, and both end between 13 and 14.
        int32_t style;
        bool smoothing, waves;
    } cases[] = {{1, false, false}, {5, false, false}, {6, true, false},  {11, true, false},
                 {12, true, true},  {13, true, true},  {14, false, false}, {17, false, false}};
    for (const Case& c : cases) {
        for (int k = 1; k <= 3; ++k)
            instance.setValue(warpGroupStart(k) + kWarpStyle, ParamValue{{double(c.style), 0, 0}});
        ASSERT_EQ(instance.command(PF_Cmd_UPDATE_PARAMS_UI).result, PF_Err_NONE);
        for (int k = 1; k <= 3; ++k) {
            const int32_t b = warpGroupStart(k);
            EXPECT_EQ(disabled(b + kWarpSmoothing), !c.smoothing) << c.style;
            EXPECT_EQ(disabled(b + kWarpWaveLength), !c.waves) << c.style;
            EXPECT_EQ(disabled(b + kWarpPropagation), !c.waves) << c.style;
            EXPECT_FALSE(disabled(b + kWarpAmount));
        }
    }

    instance.sequenceSetdown();
}

TEST_F(ParamChangesTest, WithoutTheParameterUtilitiesTheUpdateFails)
{
    // The suite has to be missing before start(). Set-up and sequence set-up still succeed without
    // it; the failure appears at the interface update, as an error result and not as a host fault.
    plugin->options.missingSuites.insert(kPFParamUtilsSuite);
    start();
    EffectInstance bare(*plugin);
    ASSERT_EQ(bare.sequenceSetup().result, PF_Err_NONE);
    CommandOutcome outcome = bare.command(PF_Cmd_UPDATE_PARAMS_UI);
    EXPECT_EQ(outcome.result, 516);
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    bare.sequenceSetdown();
}

TEST_F(ParamChangesTest, TheOptionsCommandEditsTheInstancesSettings)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    WarpUnit& w = warpOf(instance);
    clearMarks(w);

    // Z Clip Far typed into its field, then OK.
    std::vector<UiScriptStep> steps;
    int line = 0;
    std::string problem;
    ASSERT_TRUE(parseUiScript("click 460 55\ntype \"500\"\nkey Return\nclick 320 400\n", &steps, &line, &problem));
    // The steps are queued before the command because the dialog runs inside it and there is no
    // chance to send input until it returns.
    queueUiScript(steps);
    ASSERT_EQ(instance.command(PF_Cmd_DO_DIALOG).result, PF_Err_NONE);
    EXPECT_EQ(w.ZClipFar, 500);
    EXPECT_EQ(w.mapsChanged, 1);
    // Changing the clip distance asks for the maps to be redone but must not touch the draft
    // colour texture.
    EXPECT_EQ(w.rebuildDraftColorTexture, 0);

    // Nobody to answer: the dialog cancels and only the mark is set.
    w.mapsChanged = 0;
    // The first dialog used up the queued steps. The mark was cleared above, so the 1 found below
    // comes from this cancelled dialog, while Z Clip Far keeps the 500 from before.
    ASSERT_EQ(instance.command(PF_Cmd_DO_DIALOG).result, PF_Err_NONE);
    EXPECT_EQ(w.ZClipFar, 500);
    EXPECT_EQ(w.mapsChanged, 1);
    instance.sequenceSetdown();
}
