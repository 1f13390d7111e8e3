// What the Quessary plug-in file exports: its entry, under the C name "main",
// and its property record. Built into the plug-in file alone.

#include "effects/quessary/quessary.h"
#include "effects/torvalen/front_end.h"

#define EXPORTED __attribute__((visibility("default")))

extern "C" EXPORTED PF_Err effectEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                       PF_LayerDef* output, void* extra) __asm__("main");

PF_Err effectEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   void* extra)
{
    return quessaryMain(cmd, in_data, out_data, params, output, extra);
}

extern "C" EXPORTED const PF_PluginProperties pluginProperties = kQuessaryProperties;

// Run as the file is unloaded: what the plug-in made for the process goes with it.
__attribute__((destructor)) static void unloadPlugin()
{
    releasePluginGlobals();
}
