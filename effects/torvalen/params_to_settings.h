#pragma once
// The effect's parameters at one time into the instance's settings record,
// and a settings record back into the parameters (a loaded preset). Reading
// also brings the document's scene up to date for the time: its camera and
// lights, the frame that selects animated profiles and the media time.

#include <cstdint>

#include "platform/host/host_api.h"

class WarpUnit;
struct FrontEndParams;
struct SequenceRecord;

// Torvalen. settings: the unit to fill (the live record's own, or a copy for
// a preset); its rebuild marks are raised against live's unit. out_data,
// output and flag take no part. Answers the last layer check-out or check-in
// status; host failures of the layer tracking and the composition camera are
// thrown (see layer_tracking.h).
PF_Err paramsToSettings(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                        int32_t flag, int32_t time, WarpUnit& settings, SequenceRecord* live);
// Torvalen: the unit's values into the parameter array, every parameter
// marked changed and the interface refreshed. Nothing without a unit; 0.
PF_Err settingsToParams(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                        WarpUnit* settings);

// Shared steps of the plug-ins' readers.
// The animated profiles' frame limit and current frame, the current frame
// number and the media time, for a host time.
void setFrameAndMediaTime(PF_InData* in_data, int32_t time);
// The document's camera, clip planes and lights for the time (nothing
// without a document).
void updateDocumentCameraAndLights(PF_InData* in_data, PF_ParamDef* params[], int32_t time, const WarpUnit& settings,
                                   const FrontEndParams& table);
