#pragma once
// Quessary: the handler table of its front end, its entry and its property
// record. The plug-in file exports the entry as `main` and the record
// (quessary_entry.cpp, built into that file alone).

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/global_commands.h"

inline constexpr PF_PluginProperties kQuessaryProperties = {
    "main", "Quessary", "Kestrine", "KS_QS_Devel", kEffectVersion, kEffectOutFlags, kEffectOutFlags2,
};

// The handlers; tests may copy the table and replace entries.
const EffectFrontEnd& quessaryFrontEnd();

PF_Err quessaryMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                    PF_LayerDef* output, void* extra);
