#pragma once
// Torvalen: the handler table of its front end, its entry and its property
// record. The plug-in file exports the entry as `main` and the record as
// PF_PROPERTIES_SYMBOL (torvalen_entry.cpp, built into that file alone).

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/global_commands.h"

inline constexpr PF_PluginProperties kTorvalenProperties = {
    "main", "Torvalen", "Kestrine", "KS_TN_Devel", kEffectVersion, kEffectOutFlags, kEffectOutFlags2,
};

// The handlers; tests may copy the table and replace entries.
const EffectFrontEnd& torvalenFrontEnd();

PF_Err torvalenMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                    PF_LayerDef* output, void* extra);
