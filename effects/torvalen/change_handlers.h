// The command handlers every plug-in runs over its own change table: a
// changed parameter, the parameter interface and the options dialog.
#pragma once

#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/sequence_data.h"

// The table function is a template argument, so each plug-in gets a plain function with the common
// handler signature and needs no extra argument to find its table.
template <const ParamChangeTable& (*Table)()>
PF_Err changedParamHandler(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                           SequenceLock& lock, void* extra)
{
    const auto* changed = static_cast<const PF_UserChangedParamExtra*>(extra);
    // Without the host's extra data the index is -1, which is no parameter's index.
    return doUserChangedParam(in_data, out_data, params, output, changed ? changed->param_index : -1, lock.record(),
                              Table());
}

// Leaves the lock alone, so it does not depend on a sequence record.
template <const ParamChangeTable& (*Table)()>
PF_Err updateParamsUIHandler(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                             SequenceLock&, void*)
{
    return doUpdateParamsUI(in_data, out_data, params, output, Table());
}

// Without a record or its state no dialog opens, and the command still reports no error.
template <const ParamChangeTable& (*Table)()>
PF_Err optionsHandler(PF_InData* in_data, PF_OutData*, PF_ParamDef**, PF_LayerDef*, SequenceLock& lock, void*)
{
    SequenceRecord* record = lock.record();
    if (record && record->state)
        doOptionsDialog(in_data, record->state->warp, Table());
    return PF_Err_NONE;
}
