/*
 * Moves values between the effect's parameters and a WarpUnit. paramsToSettings fills the unit for
 * one time, checking layers out and in along the way, then updates the frame, media time, camera
 * and lights, and finally compares the result with the live unit's earlier values to mark what
 * must be rebuilt. settingsToParams goes the other way and flags the parameters as changed for the
 * host. Both use the same field table for most values, while each handles the guide grid controls
 * directly.
 */
#include "effects/torvalen/params_to_settings.h"

#include "effects/torvalen/comp_camera.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_checkout.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/sequence_data.h"
#include "objects/profile_m.h"
#include "render/frame_number.h"
#include "render/media/media_library.h"
#include "warp/warp_unit.h"

namespace {

// The draft renderer's media of this instance; when missing, the layer media
// must be converted again.
void markWhenDraftMediaMissing(WarpUnit& settings, const char* word, int32_t serial)
{
    // The name combines the word with the instance's serial, so the lookup is for this instance's
    // own media. The mark is only raised here; runFrameRoad clears it.
    char name[96];
    MediaLibrary::instanceMediaName(name, sizeof name, word, serial);
    if (!MediaLibrary::findHostMap(name))
        settings.mapsChanged = 1;
}

}  // namespace

void setFrameAndMediaTime(PF_InData* in_data, int32_t time)
{
    const double step = in_data->time_step;
    double frame = 0, frameCount = 0, framesPerSecond = 30;
    // A zero step would divide by zero; the starting values then stand, giving frame 0 and media
    // time 0.
    if (step != 0) {
        frame = time / step;
        frameCount = in_data->total_time / step;
        framesPerSecond = in_data->time_scale / step;
    }
    // The profiles get whole frames, cut toward zero, while the frame number and media time keep
    // the fraction. With a step of 100 and a scale of 3000, time 1050 is frame 10.5 at 30 frames
    // per second: the profiles get 10 and the media time is 0.35 seconds.
    ProfileM::setFrameLimit(int32_t(frameCount));
    ProfileM::setCurrentFrame(int32_t(frame));
    setCurrentFrameNumber(frame);
    currentMediaTime = frame / framesPerSecond;
}

void updateDocumentCameraAndLights(PF_InData* in_data, PF_ParamDef* params[], int32_t time, const WarpUnit& settings,
                                   const FrontEndParams& table)
{
    SceneCameraTarget target;
    target.camera = documentActiveCamera();
    target.scene = documentCurrentScene();
    target.compCameraOn = compCameraOn();
    target.compLightsOn = compLightsOn();
    updateCameraAndLights(in_data, params, time, settings, table.cameraLights, target);
    // Read after the update, which is given target. Shadows are only switched on here, never off.
    if (target.renderShadows)
        enableDocumentShadows(target.shadowMapSize);
}

PF_Err paramsToSettings(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*, int32_t, int32_t time,
                        WarpUnit& settings, SequenceRecord* live)
{
    const FrontEndParams& table = torvalenParams();
    PF_Err last = PF_Err_NONE;
    updateCompCameraUI(in_data, params, table.cameraLights);
    updateCompLightsUI(in_data, params, table.cameraLights);
    // Copied before anything is written, because settings may be the live unit itself, as it is in
    // doRender. Taken later, the copy would equal settings and the comparison at the end would
    // find no change.
    const WarpUnit previous(live->state->warp);

    // Fixed line settings and the guide grid.
    settings.LineLayout = kLayoutGrid;
    settings.LineWidth = Vec2(3.0, 3.0);
    settings.LineUColor = ColorRGBA(0.0f, 0.5f, 0.0f, 1.0f);
    settings.LineVColor = ColorRGBA(0.0f, 0.5f, 0.0f, 1.0f);
    const double spacing = readSliderAtTime(in_data, kParamGridSpacing, time);
    settings.LineSpacing = Vec2(spacing, spacing);
    // The checkbox comes from the array the host passed in, whereas the spacing above is read for
    // the given time.
    const bool grid = params[kParamShowGuideGrid]->u.checkbox.value != 0;
    settings.LinesVisible = grid ? kLinesAll : kLinesNone;
    settings.RenderingStyle = grid ? kRenderSolidWithLines : kRenderSolid;
    readSettingFields(in_data, params, time, settings, table, kParamDraftDetail, kParamBestDetail);

    // The choice is remembered so that the layer is checked in again before trackLayer works on
    // the same parameter.
    bool tracked;
    {
        ParamCheckout layer(in_data, kParamTrackLayer, time);
        tracked = layer.ok() && layer.layerChosen();
        last = layer.checkIn();
    }
    // The transform fields, indices 9 to 20, are read before the tracking so that they can't
    // overwrite what it puts into settings.
    readSettingFields(in_data, params, time, settings, table, kParamXCenter, kParamXScale + 2);
    if (aegpPluginId != -1 && tracked)
        trackLayer(in_data, kParamTrackLayer, time, settings, TrackTarget::Object);

    // Sizes at full resolution from the colour map, else from the input.
    // A scale the host leaves empty counts as full size.
    double dx = rationalValue(in_data->downsample_x), dy = rationalValue(in_data->downsample_y);
    // The test also turns a negative scale into 1, so the divisions below have a positive divisor.
    dx = dx > 0.0 ? dx : 1.0;
    dy = dy > 0.0 ? dy : 1.0;
    const double aspect = rationalValue(in_data->pixel_aspect_ratio);
    {
        ParamCheckout layer(in_data, kParamColorMap, time);
        if (layer.ok()) {
            // Without a chosen layer the input serves as the colour map, so hasColorMap is set
            // either way. If the check-out fails, the sizes and the flag keep their earlier
            // values.
            const PF_LayerDef& source = layer.layerChosen() ? layer.def().u.layer : params[kParamInput]->u.layer;
            // Each side is half the full extent. At half resolution a source 960 wide with square
            // pixels gives 960 x 0.5 / 0.5 = 960, half of the full 1920.
            settings.SizeLeft = settings.SizeRight = source.width * aspect * 0.5 / dx;
            settings.SizeTop = settings.SizeBottom = source.height * 0.5 / dy;
            settings.hasColorMap = 1;
        }
        last = layer.checkIn();
    }
    if (settings.hasColorMap)
        markWhenDraftMediaMissing(settings, "DraftWarpMedia", live->serial);
    {
        ParamCheckout layer(in_data, kParamBackColorMap, time);
        if (layer.ok())
            settings.hasBackColorMap = layer.layerChosen();
        last = layer.checkIn();
    }
    if (settings.hasBackColorMap)
        markWhenDraftMediaMissing(settings, "DraftBackWarpMedia", live->serial);

    // Read as a range of one, because the next index is the reflection map, a layer that needs its
    // own check-out.
    readSettingFields(in_data, params, time, settings, table, kParamMaterialShading, kParamMaterialShading);
    {
        ParamCheckout layer(in_data, kParamReflectionMap, time);
        if (layer.ok())
            settings.hasReflectionMap = layer.layerChosen();
        last = layer.checkIn();
    }
    readSettingFields(in_data, params, time, settings, table, kParamReflectivity, kParamHighlightBrightness);
    {
        ParamCheckout layer(in_data, kParamDisplacementMap, time);
        if (layer.ok())
            settings.hasDisplacementMap = layer.layerChosen();
        last = layer.checkIn();
    }
    readSettingFields(in_data, params, time, settings, table, kParamDisplacementAmount, kParamBlackTolerance);
    // Covers all three warp groups in one range, indices 40 to 81.
    readSettingFields(in_data, params, time, settings, table, warpGroupStart(1), warpGroupStart(3) + kWarpGroupEnd);
    readSettingFields(in_data, params, time, settings, table, kParamUseCompCamera, kParamLightsEnd);

    setFrameAndMediaTime(in_data, time);
    // Comes after the field ranges because the camera and light update takes the filled settings
    // as input.
    updateDocumentCameraAndLights(in_data, params, time, settings, table);

    // Cleared first, so a removed layer or a failed check-out turns the catcher off; the map flags
    // above keep their value when a check-out fails.
    settings.shadowCatcherOn = 0;
    {
        ParamCheckout layer(in_data, kParamShadowCatcher, time);
        if (layer.ok() && layer.layerChosen()) {
            // Brought to full resolution: 960 pixels at a scale of 0.5 become 1920. Unlike the
            // sizes above, the width is not multiplied by the pixel aspect.
            settings.shadowCatcherWidth = int32_t(layer.def().u.layer.width * (1.0 / dx));
            settings.shadowCatcherHeight = int32_t(layer.def().u.layer.height * (1.0 / dy));
            settings.shadowCatcherTransform = TransformValue("trs", "xyz");
            settings.shadowCatcherOn = 1;
        }
        last = layer.checkIn();
    }
    // Runs after the catcher's transform has been reset above, so the reset can't undo the
    // tracking.
    if (aegpPluginId != -1 && settings.shadowCatcherOn)
        trackLayer(in_data, kParamShadowCatcher, time, settings, TrackTarget::ShadowCatcher);

    // Rebuild marks against the live record; set here, cleared by the scene build.
    if (settings.LinesVisible != previous.LinesVisible || settings.LineLayout != previous.LineLayout ||
        settings.RenderingStyle != previous.RenderingStyle ||
        settingMoved(settings.LineWidth.x, previous.LineWidth.x) ||
        settingMoved(settings.LineWidth.y, previous.LineWidth.y) ||
        settingMoved(settings.LineSpacing.x, previous.LineSpacing.x) ||
        settingMoved(settings.LineSpacing.y, previous.LineSpacing.y)) {
        settings.rebuildDraftColorTexture = 1;
        settings.rebuildDraftBackTexture = 1;
    }
    // A change of detail marks only the grids; the line settings above mark only the two draft
    // textures.
    if (settings.DraftGeometryDivisions != previous.DraftGeometryDivisions ||
        settings.BestGeometryDivisions != previous.BestGeometryDivisions)
        settings.rebuildGrids = 1;
    // Each check-in replaced the status before it, so this is the one from the Shadow Catcher
    // layer.
    return last;
}

PF_Err settingsToParams(PF_InData*, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, WarpUnit* settings)
{
    if (!settings)
        return PF_Err_NONE;
    const FrontEndParams& table = torvalenParams();
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    // Starts at 1 to leave the input layer alone. The host takes over edited values only from
    // parameters that carry this flag.
    for (int32_t i = 1; i <= table.lastParam; ++i)
        params[i]->change_flags = PF_ChangeFlag_CHANGED_VALUE;
    // Any line setting other than kLinesAll becomes an unticked box.
    params[kParamShowGuideGrid]->u.checkbox.value = settings->LinesVisible == kLinesAll ? 1 : 0;
    // One slider stands for both directions, so only x is written; paramsToSettings sets x and y
    // to the same value.
    setParamValue(params, kParamGridSpacing, float(settings->LineSpacing.x));
    writeSettingFields(params, *settings, table);
    return PF_Err_NONE;
}
