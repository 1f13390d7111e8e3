#pragma once
// Torvalen's changed-parameter reports sent the way a host sends them, and
// what the command left in the parameters and the instance's settings.

#include <memory>
#include <string>

#include "effects/torvalen/param_changes.h"
#include "torvalen_fixture.h"
#include "warp/warp_unit.h"

class ParamChangesTest : public TorvalenTest {
protected:
    void SetUp() override
    {
        TorvalenTest::SetUp();
        presetSavePending = 0;  // process-wide, like a fresh load of the plug-in
    }

    // The user sets the parameter and the host reports the change.
    CommandOutcome change(EffectInstance& instance, int32_t index, double value)
    {
        instance.setValue(index, ParamValue{{value, 0, 0}});
        PF_UserChangedParamExtra extra{index};
        return instance.command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    }
    // A slider's value or a popup's entry as the command left it.
    static double number(const CommandOutcome& outcome, int32_t i)
    {
        const PF_ParamDef& p = outcome.params[size_t(i)];
        return p.param_type == PF_Param_POPUP ? p.u.popup.value : p.u.float_slider.value;
    }
    static bool changed(const CommandOutcome& outcome, int32_t i)
    {
        return (outcome.params[size_t(i)].change_flags & PF_ChangeFlag_CHANGED_VALUE) != 0;
    }
    static WarpUnit& warpOf(EffectInstance& instance) { return recordOf(instance).state->warp; }
    static void clearMarks(WarpUnit& w)
    {
        w.mapsChanged = w.rebuildDraftColorTexture = w.rebuildDraftBackTexture = w.rebuildGrids = 0;
    }
    void useComposition(const std::string& text)
    {
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        ASSERT_TRUE(comp->read(text, "comp.txt", &error)) << error.text();
        ASSERT_TRUE(comp->loadPictures(&error));
        plugin->setComposition(std::move(comp));
    }
};
