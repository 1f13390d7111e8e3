#pragma once
// Quessary's parameters and the grid settings: the table the shared front-end
// code reads (layers, camera, lights, the straight field mappings), the
// reader of every parameter at one time into the instance's settings, and the
// writer of a settings record back into the parameters (a loaded preset).

#include <cstdint>

#include "platform/host/host_api.h"

class WarpUnit;
struct FrontEndParams;
struct ParamChangeTable;
struct SequenceRecord;

const FrontEndParams& quessaryParams();
// Quessary's parameters for the changed-parameter handling (param_changes.h).
const ParamChangeTable& quessaryChanges();

// The parameters at time into settings; its rebuild marks are raised against
// live's unit. Never marks the maps changed. out_data, output and flag take
// no part. Answers the last layer check-out or check-in status; host failures
// of the layer tracking and the composition camera are thrown.
PF_Err gridParamsToSettings(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                            int32_t flag, int32_t time, WarpUnit& settings, SequenceRecord* live);
// The unit's values into the parameter array, every parameter marked changed
// and the interface refreshed. Nothing without a unit; 0.
PF_Err gridSettingsToParams(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                            WarpUnit* settings);

// Line Visibility greys the line controls it hides.
void updateGridLineControls(PF_InData* in_data, PF_ParamDef* params[]);
