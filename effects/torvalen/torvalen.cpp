/*
 * Binds the shared command handlers to this plug-in and runs host commands through them. The entry
 * passes the command and the handler table to runEffectCommand. The options, changed-parameter and
 * interface handlers are templates over torvalenChanges, so this plug-in's parameter table is
 * fixed in them at compile time.
 */
#include "effects/torvalen/torvalen.h"

#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/change_handlers.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/render_road.h"
#include "effects/torvalen/sequence_data.h"

namespace {

// A handler's place in the list is its number, so the null entries must stay: without entry 2,
// doParamsSetup would move from 4 to 3.
const EffectFrontEnd kTorvalen = {
    "Torvalen",
    "Torvalen for compositing hosts, v%s",
    "Fatal Torvalen error (%d) occurred during operation.",
    {
        doAbout,                                 // 0 about
        doGlobalSetup,                           // 1 global set-up
        nullptr,                                 // 2
        nullptr,                                 // 3 global set-down: the dispatcher's own
        doParamsSetup,                           // 4 parameter set-up
        doSequenceSetup,                         // 5 sequence set-up
        doSequenceResetup,                       // 6 re-set-up
        doSequenceFlatten,                       // 7 flatten
        nullptr,                                 // 8 sequence set-down: the dispatcher's own
        optionsHandler<torvalenChanges>,         // 9 options
        nullptr,                                 // 10
        doRender,                                // 11 render
        nullptr,                                 // 12
        changedParamHandler<torvalenChanges>,    // 13 changed parameter
        updateParamsUIHandler<torvalenChanges>,  // 14 parameter interface
    },
};

}  // namespace

const EffectFrontEnd& torvalenFrontEnd()
{
    return kTorvalen;
}

// Runs on the constant table; a copy with replaced entries has to be handed to runEffectCommand
// directly.
PF_Err torvalenMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                    PF_LayerDef* output, void* extra)
{
    return runEffectCommand(kTorvalen, cmd, in_data, out_data, params, output, extra);
}
