#include "effects/quessary/grid_render.h"

#include <algorithm>

#include "animation/anim_globals.h"
#include "document/progress.h"
#include "effects/quessary/grid_settings.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/render_road.h"
#include "effects/torvalen/sequence_data.h"
#include "render/gl/gl_view_context.h"
#include "scene/scene_x.h"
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

namespace {

// On any way out but success (a throw included) the maps this render found
// changed stay marked for the next.
class DirtyMapsScope {
public:
    DirtyMapsScope(WarpUnit& warp, bool dirty) : warp_(warp), dirty_(dirty) {}
    ~DirtyMapsScope()
    {
        if (dirty_ && !succeeded)
            warp_.mapsChanged = 1;
    }
    DirtyMapsScope(const DirtyMapsScope&) = delete;
    DirtyMapsScope& operator=(const DirtyMapsScope&) = delete;
    bool succeeded = false;

private:
    WarpUnit& warp_;
    bool dirty_;
};

}  // namespace

PF_Err doGridRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    SequenceLock& lock, void*)
{
    // Nothing to draw into: nothing is drawn.
    if (!output || !output->data || output->width <= 0 || output->height <= 0)
        return PF_Err_NONE;
    HostProgressContext progress{in_data, 0};
    setProgressHook(reportHostProgress, &progress);
    const double angle = in_data->shutter_angle / 65536.0;
    const bool draft = in_data->quality == PF_Quality_LO;
    const bool motionBlur = !draft && angle > 0.0;
    SequenceRecord* record = lock.record();
    WarpUnit& warp = record->state->warp;

    // What this frame's reading marks is acted on by the next render.
    const bool dirty = warp.mapsChanged || warp.lastRenderTime != in_data->current_time;
    warp.mapsChanged = 0;
    DirtyMapsScope keepDirty(warp, dirty);
    documentView()->makeOffscreenCurrent();

    if (motionBlur) {
        int32_t passes = std::min(std::max(warp.NumMotionBlurPasses, 0), kMaxMotionBlurPasses);
        if (SceneX* scene = documentCurrentScene()) {
            if (AnimGlobals* globals = scene->animGlobals()) {
                globals->setMotionBlurPasses(passes);
                passes = globals->motionBlurPasses();
            }
        }
        accumulateMotionBlur(in_data, output, passes, [&](int32_t t) {
            setProgressHook(reportHostProgress, &progress);
            gridParamsToSettings(in_data, out_data, params, output, 1, t, warp, record);
            bool converted = false;
            updateGridLayerMedia(in_data, params, draft, &converted, record);
            if (buildWarpSceneGuarded(warp, draft, record->serial) != 0) {
                commandError = PF_Interrupt_CANCEL;
                return false;
            }
            commandError = renderGridToOutput(in_data, out_data, params, output, record);
            return commandError == PF_Err_NONE;
        });
    } else {
        gridParamsToSettings(in_data, out_data, params, output, 1, in_data->current_time, warp, record);
        if (dirty) {
            bool converted = false;
            updateGridLayerMedia(in_data, params, draft, &converted, record);
            if (draft && converted) {
                warp.rebuildDraftColorTexture = 1;
                warp.rebuildDraftBackTexture = 1;
            }
        }
        if (buildWarpSceneGuarded(warp, draft, record->serial) != 0) {
            commandError = PF_Interrupt_CANCEL;
            return commandError;
        }
        commandError = renderGridToOutput(in_data, out_data, params, output, record);
    }

    clearEngineHooks();
    if (commandError == PF_Err_NONE) {
        warp.lastRenderTime = in_data->current_time;
        keepDirty.succeeded = true;
    }
    out_data->out_flags = PF_OutFlag_REFRESH_UI;
    return commandError;
}
