/*
 * Ties Quessary's handlers to the host's commands. The host's call reaches quessaryMain, which
 * hands it with the constant table kQuessary to runEffectCommand, shared with other front ends.
 * Set-up of parameters and rendering are Quessary's own; the options and parameter-change entries
 * are shared templates bound to quessaryChanges.
 */
#include "effects/quessary/quessary.h"

#include "effects/quessary/grid_param_list.h"
#include "effects/quessary/grid_render.h"
#include "effects/quessary/grid_settings.h"
#include "effects/torvalen/change_handlers.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/sequence_data.h"

namespace {

// A handler's place in the list is its command number, so the null entries must stay to keep the
// later ones in position. The templates take quessaryChanges as a function, so its table is built
// when a handler first asks for it.
const EffectFrontEnd kQuessary = {
    "Quessary",
    "Quessary for compositing hosts, v%s",
    "Fatal Quessary error (%d) occurred during operation.",
    {
        doAbout,                                 // 0 about
        doGlobalSetup,                           // 1 global set-up
        nullptr,                                 // 2
        nullptr,                                 // 3 global set-down: the dispatcher's own
        doGridParamsSetup,                       // 4 parameter set-up
        doSequenceSetup,                         // 5 sequence set-up
        doSequenceResetup,                       // 6 re-set-up
        doSequenceFlatten,                       // 7 flatten
        nullptr,                                 // 8 sequence set-down: the dispatcher's own
        optionsHandler<quessaryChanges>,         // 9 options
        nullptr,                                 // 10
        doGridRender,                            // 11 render
        nullptr,                                 // 12
        changedParamHandler<quessaryChanges>,    // 13 changed parameter
        updateParamsUIHandler<quessaryChanges>,  // 14 parameter interface
    },
    true,  // set-down keeps the other instances' maps
};

}  // namespace

const EffectFrontEnd& quessaryFrontEnd()
{
    return kQuessary;
}

PF_Err quessaryMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                    PF_LayerDef* output, void* extra)
{
    // Uses the constant table directly; a copy altered by a test has to be given to
    // runEffectCommand by the test itself.
    return runEffectCommand(kQuessary, cmd, in_data, out_data, params, output, extra);
}
