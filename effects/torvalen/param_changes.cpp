#include "effects/torvalen/param_changes.h"

#include <cmath>

#include "animation/anim_keywords.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/suite_handler.h"

namespace {

void showParam(SuiteHandler& suites, PF_InData* in_data, PF_ParamDef* params[], int32_t index)
{
    suites.paramUtils()->PF_UpdateParamUI(in_data->effect_ref, index, params[index]);
}

void setBits(int32_t& word, int32_t bits, bool on)
{
    word = on ? (word | bits) : (word & ~bits);
}

}  // namespace

bool setParamValue(PF_ParamDef* params[], int32_t index, float value)
{
    PF_ParamDef& p = *params[index];
    if (floatSliders()) {
        if (!(std::fabs(p.u.float_slider.value - double(value)) > 0.00001))
            return false;
        p.u.float_slider.value = value;
    } else {
        if (!(std::fabs(p.u.slider.value / 65536.0 - double(value)) > 0.00001))
            return false;
        p.u.slider.value = anim::truncateToInt32(double(value) * 65536.0);  // kept within 16.16
    }
    markParamChanged(params, index);
    return true;
}

void markParamChanged(PF_ParamDef* params[], int32_t index)
{
    params[index]->change_flags |= PF_ChangeFlag_CHANGED_VALUE;
}

void updateCompCameraUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table)
{
    if (in_data->appl_id != fourCharCode("FXTC")) {
        setCompCameraOn(false);
        setBits(params[table.useCompCamera]->ui_flags, PF_PUI_DISABLED, true);
        setBits(params[table.useCompCamera]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, true);
        return;
    }
    const bool on = params[table.useCompCamera]->u.checkbox.value != 0;
    setCompCameraOn(on);
    SuiteHandler suites(in_data->pica_basicP);
    for (int32_t i = table.cameraFirst; i <= table.cameraLast; ++i) {
        setBits(params[i]->ui_flags, PF_PUI_DISABLED, on);
        // Off: the Camera group opens, its controls stay collapsed.
        setBits(params[i]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, on || i != table.cameraFirst);
        showParam(suites, in_data, params, i);
    }
}

void updateCompLightsUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table)
{
    if (in_data->appl_id != fourCharCode("FXTC")) {
        setCompLightsOn(false);
        return;
    }
    const bool on = params[table.useCompLights]->u.checkbox.value != 0;
    setCompLightsOn(on);
    SuiteHandler suites(in_data->pica_basicP);
    for (int32_t i = table.lightsFirst; i <= table.lightsLast; ++i) {
        setBits(params[i]->ui_flags, PF_PUI_DISABLED, on);
        if (on)
            setBits(params[i]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, true);
        showParam(suites, in_data, params, i);
    }
}
