#include "effects/torvalen/torvalen.h"

#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/render_road.h"
#include "effects/torvalen/sequence_data.h"

namespace {

PF_Err changedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    SequenceLock& lock, void* extra)
{
    const auto* changed = static_cast<const PF_UserChangedParamExtra*>(extra);
    return doUserChangedParam(in_data, out_data, params, output, changed ? changed->param_index : -1, lock.record(),
                              torvalenChanges());
}

PF_Err updateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                      SequenceLock&, void*)
{
    return doUpdateParamsUI(in_data, out_data, params, output, torvalenChanges());
}

PF_Err showOptions(PF_InData* in_data, PF_OutData*, PF_ParamDef**, PF_LayerDef*, SequenceLock& lock, void*)
{
    SequenceRecord* record = lock.record();
    if (record && record->state)
        doOptionsDialog(in_data, record->state->warp, torvalenChanges());
    return PF_Err_NONE;
}

const EffectFrontEnd kTorvalen = {
    "Torvalen",
    "Torvalen for compositing hosts, v%s",
    "Fatal Torvalen error (%d) occurred during operation.",
    {
        doAbout,            // 0 about
        doGlobalSetup,      // 1 global set-up
        nullptr,            // 2
        nullptr,            // 3 global set-down: the dispatcher's own
        doParamsSetup,      // 4 parameter set-up
        doSequenceSetup,    // 5 sequence set-up
        doSequenceResetup,  // 6 re-set-up
        doSequenceFlatten,  // 7 flatten
        nullptr,            // 8 sequence set-down: the dispatcher's own
        showOptions,        // 9 options
        nullptr,            // 10
        doRender,           // 11 render
        nullptr,            // 12
        changedParam,       // 13 changed parameter
        updateParamsUI,     // 14 parameter interface
    },
};

}  // namespace

const EffectFrontEnd& torvalenFrontEnd()
{
    return kTorvalen;
}

PF_Err torvalenMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                    PF_LayerDef* output, void* extra)
{
    return runEffectCommand(kTorvalen, cmd, in_data, out_data, params, output, extra);
}
