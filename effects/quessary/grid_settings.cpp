#include "effects/quessary/grid_settings.h"

#include <cmath>
#include <vector>

#include "effects/quessary/grid_param_list.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_checkout.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "effects/torvalen/suite_handler.h"
#include "warp/warp_unit.h"

namespace {

#define FIELD(expr) [](WarpUnit& w) -> auto& { return w.expr; }

SettingField slider(int32_t index, double& (*field)(WarpUnit&), double toSettings = 1.0, double toParams = 1.0)
{
    return SettingField{index, FieldKind::Slider, toSettings, toParams, field, nullptr, nullptr, nullptr};
}

SettingField choice(int32_t index, int32_t& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Choice, 1.0, 1.0, nullptr, field, nullptr, nullptr};
}

SettingField count(int32_t index, double& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Count, 1.0, 1.0, field, nullptr, nullptr, nullptr};
}

SettingField onOff(int32_t index, uint8_t& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Switch, 1.0, 1.0, nullptr, nullptr, field, nullptr};
}

SettingField color(int32_t index, ColorRGBA& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Color, 1.0, 1.0, nullptr, nullptr, nullptr, field};
}

SettingField opacity(int32_t index, ColorRGBA& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Opacity, 0.01, 100.0, nullptr, nullptr, nullptr, field};
}

template <int K>
void addWarpGroup(std::vector<SettingField>& rows)
{
    const int32_t b = gridWarpGroupStart(K + 1);
    rows.push_back(choice(b + kWarpStyle, FIELD(warps[K].Style)));
    rows.push_back(choice(b + kWarpAxis, FIELD(warps[K].Axis)));
    rows.push_back(slider(b + kWarpAmount, FIELD(warps[K].Amount)));
    rows.push_back(slider(b + kWarpLimits, FIELD(warps[K].Limits), 0.5, 2.0));
    rows.push_back(slider(b + kWarpSmoothing, FIELD(warps[K].Smoothing), 0.01, 100.0));
    rows.push_back(slider(b + kWarpWaveLength, FIELD(warps[K].WaveLength)));
    rows.push_back(slider(b + kWarpPropagation, FIELD(warps[K].Propagation), 0.01, 100.0));
    rows.push_back(slider(b + kWarpCenterX, FIELD(warps[K].Center.x)));
    rows.push_back(slider(b + kWarpCenterX + 1, FIELD(warps[K].Center.y)));
    rows.push_back(slider(b + kWarpCenterX + 2, FIELD(warps[K].Center.z)));
    rows.push_back(slider(b + kWarpDirection, FIELD(warps[K].Direction)));
    rows.push_back(slider(b + kWarpRotation, FIELD(warps[K].Rotation)));
}

std::vector<SettingField> gridFields()
{
    std::vector<SettingField> rows = {
        slider(kGridLeftEdge, FIELD(SizeLeft)),
        slider(kGridRightEdge, FIELD(SizeRight)),
        slider(kGridTopEdge, FIELD(SizeTop)),
        slider(kGridBottomEdge, FIELD(SizeBottom)),
        count(kGridDraftDetail, FIELD(DraftGeometryDivisions)),
        count(kGridBestDetail, FIELD(BestGeometryDivisions)),
        slider(kGridXCenter, FIELD(TransCenter.x)),
        slider(kGridXCenter + 1, FIELD(TransCenter.y)),
        slider(kGridXCenter + 2, FIELD(TransCenter.z)),
        slider(kGridXPosition, FIELD(TransPos.x)),
        slider(kGridXPosition + 1, FIELD(TransPos.y)),
        slider(kGridXPosition + 2, FIELD(TransPos.z)),
        slider(kGridXRotation, FIELD(TransRot.x)),
        slider(kGridXRotation + 1, FIELD(TransRot.y)),
        slider(kGridXRotation + 2, FIELD(TransRot.z)),
        slider(kGridXScale, FIELD(TransScale.x), 0.01, 100.0),
        slider(kGridXScale + 1, FIELD(TransScale.y), 0.01, 100.0),
        slider(kGridXScale + 2, FIELD(TransScale.z), 0.01, 100.0),
        choice(kGridLineLayout, FIELD(LineLayout)),
        slider(kGridHLineWidth, FIELD(LineWidth.x)),
        slider(kGridHLineSpacing, FIELD(LineSpacing.x)),
        slider(kGridHLineCenter, FIELD(LineCenter.x)),
        slider(kGridHPhaseShift, FIELD(LinePhaseShift.x)),
        slider(kGridVLineWidth, FIELD(LineWidth.y)),
        slider(kGridVLineSpacing, FIELD(LineSpacing.y)),
        slider(kGridVLineCenter, FIELD(LineCenter.y)),
        slider(kGridVPhaseShift, FIELD(LinePhaseShift.y)),
        slider(kGridLineRotation, FIELD(LineRotation)),
        choice(kGridMaterialStyle, FIELD(RenderingStyle)),
        choice(kGridMaterialShading, FIELD(RenderingShading)),
        choice(kGridLineVisibility, FIELD(LinesVisible)),
        color(kGridHLineColor, FIELD(LineUColor)),
        opacity(kGridHLineOpacity, FIELD(LineUColor)),
        color(kGridVLineColor, FIELD(LineVColor)),
        opacity(kGridVLineOpacity, FIELD(LineVColor)),
        color(kGridFillColor, FIELD(FillColor)),
        opacity(kGridFillOpacity, FIELD(FillColor)),
        slider(kGridReflectivity, FIELD(Reflectivity), 0.01, 100.0),
        slider(kGridHighlightSharpness, FIELD(SpecularSharpness)),
        slider(kGridHighlightBrightness, FIELD(SpecularBrightness), 0.01, 100.0),
    };
    addWarpGroup<0>(rows);
    addWarpGroup<1>(rows);
    addWarpGroup<2>(rows);
    const std::vector<SettingField> cameraAndLights = {
        onOff(kGridUseCompCamera, FIELD(UseCompCamera)),
        onOff(kGridUseCompLights, FIELD(UseCompLights)),
        onOff(kGridShowLights, FIELD(ShowLights)),
        choice(kGridCameraType, FIELD(CameraMode)),
        slider(kGridCameraLens, FIELD(CameraLens)),
        slider(kGridTumbleLeft, FIELD(CameraTumbleLR)),
        slider(kGridTumbleUp, FIELD(CameraTumbleUD)),
        slider(kGridCameraDistance, FIELD(CameraDistance)),
        slider(kGridTargetX, FIELD(CameraTarget.x)),
        slider(kGridTargetX + 1, FIELD(CameraTarget.y)),
        slider(kGridTargetX + 2, FIELD(CameraTarget.z)),
        slider(kGridEyeX, FIELD(CameraEye.x)),
        slider(kGridEyeX + 1, FIELD(CameraEye.y)),
        slider(kGridEyeX + 2, FIELD(CameraEye.z)),
        slider(kGridCameraRoll, FIELD(CameraRoll)),
        color(kGridLight1Color, FIELD(Light1Color)),
        slider(kGridLight1Color + 1, FIELD(Light1Intensity)),
        slider(kGridLight1Color + 2, FIELD(Light1Direction)),
        slider(kGridLight1Color + 3, FIELD(Light1Elevation)),
        color(kGridLight1Color + 4, FIELD(Light2Color)),
        slider(kGridLight1Color + 5, FIELD(Light2Intensity)),
        slider(kGridLight1Color + 6, FIELD(Light2Direction)),
        slider(kGridLight1Color + 7, FIELD(Light2Elevation)),
    };
    rows.insert(rows.end(), cameraAndLights.begin(), cameraAndLights.end());
    return rows;
}

#undef FIELD

// A layer parameter's choice at the time; unchanged when the check-out fails.
PF_Err readLayerChoice(PF_InData* in_data, int32_t index, int32_t time, uint8_t& chosen)
{
    ParamCheckout layer(in_data, index, time);
    if (layer.ok())
        chosen = layer.layerChosen() ? 1 : 0;
    return layer.checkIn();
}

bool colorMoved(const ColorRGBA& a, const ColorRGBA& b)
{
    return std::fabs(a.r - b.r) > 0.001f || std::fabs(a.g - b.g) > 0.001f || std::fabs(a.b - b.b) > 0.001f ||
           std::fabs(a.a - b.a) > 0.001f;
}

}  // namespace

const FrontEndParams& quessaryParams()
{
    static const std::vector<SettingField> fields = gridFields();
    static const FrontEndParams table = {
        {kGridColorMap, kGridBackColorMap, kGridReflectionMap, -1, false},
        kGridTrackLayer,
        -1,
        {
            kGridUseCompCamera,
            kGridCameraGroup,
            kGridCameraEnd,
            kGridUseCompLights,
            kGridLightsGroup,
            kGridLightsEnd,
            kGridCameraType,
            kGridCameraLens,
            kGridTumbleLeft,
            kGridTumbleUp,
            kGridCameraDistance,
            kGridTargetX,
            kGridEyeX,
            kGridCameraRoll,
            kGridLight1Color,
        },
        fields.data(),
        fields.size(),
        kGridCameraLightsEnd,
    };
    return table;
}

void updateGridLineControls(PF_InData* in_data, PF_ParamDef* params[])
{
    const int32_t visibility = params[kGridLineVisibility]->u.popup.value;
    const bool hOn = visibility != 3 && visibility != 4;
    const bool vOn = visibility != 2 && visibility != 4;
    SuiteHandler suites(in_data->pica_basicP);
    auto show = [&](int32_t index, bool on) {
        PF_ParamDef& p = *params[index];
        p.ui_flags = on ? (p.ui_flags & ~PF_PUI_DISABLED) : (p.ui_flags | PF_PUI_DISABLED);
        suites.paramUtils()->PF_UpdateParamUI(in_data->effect_ref, index, &p);
    };
    for (int32_t k = 0; k < 4; ++k) {
        show(kGridHLineWidth + k, hOn);
        show(kGridVLineWidth + k, vOn);
    }
    show(kGridHLineColor, hOn);
    show(kGridHLineOpacity, hOn);
    show(kGridVLineColor, vOn);
    show(kGridVLineOpacity, vOn);
}

const ParamChangeTable& quessaryChanges()
{
    static const int32_t media[] = {kGridColorMap, kGridBackColorMap, kGridReflectionMap};
    static const int32_t textures[] = {
        kGridLeftEdge,      kGridRightEdge,     kGridTopEdge,          kGridBottomEdge,       kGridLineLayout,
        kGridHLineWidth,    kGridHLineSpacing,  kGridHLineCenter,      kGridHPhaseShift,      kGridVLineWidth,
        kGridVLineSpacing,  kGridVLineCenter,   kGridVPhaseShift,      kGridLineRotation,     kGridColorMap,
        kGridBackColorMap,  kGridMaterialStyle, kGridLineVisibility,   kGridHLineColor,       kGridHLineOpacity,
        kGridVLineColor,    kGridVLineOpacity,  kGridFillColor,        kGridFillOpacity};
    static const int32_t geometry[] = {kGridLeftEdge,   kGridRightEdge,   kGridTopEdge,
                                       kGridBottomEdge, kGridDraftDetail, kGridBestDetail};
    static const ParamChangeTable table = {
        &quessaryParams(),
        "Quessary",
        "Quessary Presets",
        kGridPresets,
        {media, sizeof media / sizeof media[0]},
        {textures, sizeof textures / sizeof textures[0]},
        {geometry, sizeof geometry / sizeof geometry[0]},
        {gridWarpGroupStart(1) + kWarpStyle, gridWarpGroupStart(2) + kWarpStyle, gridWarpGroupStart(3) + kWarpStyle},
        kGridCentering,
        kGridXCenter,
        kGridView,
        gridParamsToSettings,
        gridSettingsToParams,
        updateGridLineControls,
        "Quessary Options",
        true,
        true,
    };
    return table;
}

PF_Err gridParamsToSettings(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*, int32_t,
                            int32_t time, WarpUnit& settings, SequenceRecord* live)
{
    const FrontEndParams& table = quessaryParams();
    PF_Err last = PF_Err_NONE;
    updateCompCameraUI(in_data, params, table.cameraLights);
    updateCompLightsUI(in_data, params, table.cameraLights);
    const WarpUnit previous(live->state->warp);

    uint8_t tracked = 0;
    last = readLayerChoice(in_data, kGridTrackLayer, time, tracked);
    readSettingFields(in_data, params, time, settings, table, kGridXCenter, kGridXScale + 2);
    if (aegpPluginId != -1 && tracked)
        trackLayer(in_data, kGridTrackLayer, time, settings, TrackTarget::Object);

    readSettingFields(in_data, params, time, settings, table, kGridLeftEdge, kGridBestDetail);
    readSettingFields(in_data, params, time, settings, table, kGridLineLayout, kGridLineRotation);
    last = readLayerChoice(in_data, kGridColorMap, time, settings.hasColorMap);
    last = readLayerChoice(in_data, kGridBackColorMap, time, settings.hasBackColorMap);
    readSettingFields(in_data, params, time, settings, table, kGridMaterialStyle, kGridFillOpacity);
    last = readLayerChoice(in_data, kGridReflectionMap, time, settings.hasReflectionMap);
    readSettingFields(in_data, params, time, settings, table, kGridReflectivity, kGridHighlightBrightness);
    readSettingFields(in_data, params, time, settings, table, gridWarpGroupStart(1),
                      gridWarpGroupStart(3) + kWarpGroupEnd);
    readSettingFields(in_data, params, time, settings, table, kGridUseCompCamera, kGridLightsEnd);

    setFrameAndMediaTime(in_data, time);
    updateDocumentCameraAndLights(in_data, params, time, settings, table);

    // Rebuild marks against the live record; set here, cleared by the scene build.
    auto moved = [](double a, double b) { return std::fabs(a - b) >= 1e-6; };
    auto movedPair = [&](const Vec2& a, const Vec2& b) { return moved(a.x, b.x) || moved(a.y, b.y); };
    const bool sizes = settings.SizeLeft != previous.SizeLeft || settings.SizeRight != previous.SizeRight ||
                       settings.SizeTop != previous.SizeTop || settings.SizeBottom != previous.SizeBottom;
    if (sizes || settings.LineRotation != previous.LineRotation || settings.LinesVisible != previous.LinesVisible ||
        settings.LineLayout != previous.LineLayout || settings.RenderingStyle != previous.RenderingStyle ||
        movedPair(settings.LineWidth, previous.LineWidth) || movedPair(settings.LineSpacing, previous.LineSpacing) ||
        movedPair(settings.LineCenter, previous.LineCenter) ||
        movedPair(settings.LinePhaseShift, previous.LinePhaseShift) ||
        colorMoved(settings.LineUColor, previous.LineUColor) || colorMoved(settings.LineVColor, previous.LineVColor) ||
        colorMoved(settings.FillColor, previous.FillColor)) {
        settings.rebuildDraftColorTexture = 1;
        settings.rebuildDraftBackTexture = 1;
    }
    if (sizes || settings.DraftGeometryDivisions != previous.DraftGeometryDivisions ||
        settings.BestGeometryDivisions != previous.BestGeometryDivisions)
        settings.rebuildGrids = 1;
    return last;
}

PF_Err gridSettingsToParams(PF_InData*, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                            WarpUnit* settings)
{
    if (!settings)
        return PF_Err_NONE;
    const FrontEndParams& table = quessaryParams();
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    for (int32_t i = 1; i <= table.lastParam; ++i)
        params[i]->change_flags = PF_ChangeFlag_CHANGED_VALUE;
    writeSettingFields(params, *settings, table);
    return PF_Err_NONE;
}
