// What the Torvalen plug-in file exports: its entry, under the C name "main"
// (declared under another name, so that it is not taken for the program's
// main), and its property record. Built into the plug-in file alone.

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/torvalen.h"

#define EXPORTED __attribute__((visibility("default")))

extern "C" EXPORTED PF_Err effectEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                       PF_LayerDef* output, void* extra) __asm__("main");

PF_Err effectEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   void* extra)
{
    return torvalenMain(cmd, in_data, out_data, params, output, extra);
}

extern "C" EXPORTED const PF_PluginProperties pluginProperties = kTorvalenProperties;

// Run as the file is unloaded: what the plug-in made for the process goes with it.
__attribute__((destructor)) static void unloadPlugin()
{
    releasePluginGlobals();
}
