#pragma once
// The about text and the global set-up of the effects.

#include "platform/host/host_api.h"

class SequenceLock;

// The version word and flag words of global set-up; the property record of
// each plug-in file carries the same.
constexpr uint32_t kEffectVersion = 0x00100000;
constexpr int32_t kEffectOutFlags = PF_OutFlag_KEEP_RESOURCE_OPEN | PF_OutFlag_NON_PARAM_VARY |
                                    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING | PF_OutFlag_I_DO_DIALOG |
                                    PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr int32_t kEffectOutFlags2 = PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS | PF_OutFlag2_I_USE_3D_CAMERA |
                                     PF_OutFlag2_I_USE_3D_LIGHTS | PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG;

// The plug-in's file name, as global set-up found it.
extern char pluginFileName[260];

PF_Err doAbout(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
               SequenceLock& lock, void* extra);
PF_Err doGlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                     SequenceLock& lock, void* extra);
