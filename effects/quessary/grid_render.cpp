/*
 * Renders one Quessary frame by handing the shared frame road three steps: read the settings,
 * update the layer media, draw. doGridRender binds these steps to the live record and its warp
 * unit, and runFrameRoad runs them. The other two functions pass on to shared code with Quessary's
 * own table.
 */
#include "effects/quessary/grid_render.h"

#include "effects/quessary/grid_settings.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/render_road.h"
#include "effects/torvalen/sequence_data.h"
#include "warp/warp_unit.h"

PF_Err updateGridLayerMedia(PF_InData* in_data, PF_ParamDef* params[], bool draft, bool* converted,
                            SequenceRecord* record)
{
    return updateLayerMedia(in_data, params, draft, converted, record, quessaryParams().media);
}

PF_Err renderGridToOutput(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                          SequenceRecord* record)
{
    return renderToOutput(in_data, out_data, params, output, record, -1);
}

PF_Err doGridRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    SequenceLock& lock, void*)
{
    SequenceRecord* record = lock.record();
    WarpUnit& warp = record->state->warp;
    FrameRoadSteps steps;
    // The steps capture by reference, which holds because runFrameRoad is called before this
    // function returns. The time comes from the road as t, and the status of the read is not
    // passed on.
    steps.readSettings = [&](int32_t t) {
        gridParamsToSettings(in_data, out_data, params, output, 1, t, warp, record);
    };
    steps.updateMedia = [&](bool draft, bool* converted) {
        updateGridLayerMedia(in_data, params, draft, converted, record);
    };
    steps.render = [&] { return renderGridToOutput(in_data, out_data, params, output, record); };
    steps.dirtyBeforeSettings = true;
    return runFrameRoad(in_data, out_data, output, record, steps);
}
