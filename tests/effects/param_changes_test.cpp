// Writing slider values, and the composition camera and lights switches.

#include "torvalen_fixture.h"

#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"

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
        auto stored = [&](PF_ParamDef* p) { return fixed ? p->u.slider.value / 65536.0 : p->u.float_slider.value; };
        renderWith(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
            PF_ParamDef* lens = params[kParamCameraLens];
            EXPECT_FALSE(setParamValue(params, kParamCameraLens, 12.500009f));
            EXPECT_EQ(lens->change_flags, 0);
            EXPECT_EQ(stored(lens), 12.5);
            EXPECT_TRUE(setParamValue(params, kParamCameraLens, 12.75f));
            EXPECT_EQ(lens->change_flags, PF_ChangeFlag_CHANGED_VALUE);
            EXPECT_EQ(stored(lens), 12.75);
            if (fixed) {
                // trunc(x x 65536), kept within the 16.16 range.
                setParamValue(params, kParamCameraLens, -1.0f / 131072.0f - 1.0f);
                EXPECT_EQ(lens->u.slider.value, -65536);
                setParamValue(params, kParamCameraLens, 1e6f);
                EXPECT_EQ(lens->u.slider.value, INT32_MAX);
            }
            markParamChanged(params, kParamCameraRoll);
            EXPECT_EQ(params[kParamCameraRoll]->change_flags, PF_ChangeFlag_CHANGED_VALUE);
        });
        instance.sequenceSetdown();
    }
}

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
        const int updatesBefore = instance.interfaceUpdates;
        CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params,
                                                          SequenceLock&) {
            updateCompCameraUI(in, params, table);
            updateCompLightsUI(in, params, table);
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
            EXPECT_EQ(instance.interfaceUpdates, updatesBefore);
            instance.sequenceSetdown();
            continue;
        }
        EXPECT_EQ(instance.interfaceUpdates - updatesBefore,
                  (table.cameraLast - table.cameraFirst + 1) + (table.lightsLast - table.lightsFirst + 1));
        for (int32_t i = kParamCameraGroup; i <= kParamCameraEnd; ++i) {
            EXPECT_EQ((instance.uiFlags(i) & PF_PUI_DISABLED) != 0, c.useCamera) << i;
            // Off, the Camera group opens; its controls stay collapsed.
            const bool collapsed = c.useCamera || i != kParamCameraGroup;
            EXPECT_EQ((instance.flags(i) & PF_ParamFlag_COLLAPSE_TWIRLY) != 0, collapsed) << i;
        }
        for (int32_t i = kParamLightsGroup; i <= kParamLightsEnd; ++i)
            EXPECT_EQ((instance.uiFlags(i) & PF_PUI_DISABLED) != 0, c.useLights) << i;
        EXPECT_TRUE(instance.flags(kParamLight1Color) & PF_ParamFlag_COLLAPSE_TWIRLY);
        instance.sequenceSetdown();
    }
}
