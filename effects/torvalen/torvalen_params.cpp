// Torvalen's table: the parameter indices the shared front-end code reads,
// and the mappings between its parameters and the settings record, in the
// order they are written back.

#include "effects/torvalen/front_end_params.h"

#include <vector>

#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "warp/warp_unit.h"

namespace {

// The field a row reads and writes.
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

template <int K>
void addWarpGroup(std::vector<SettingField>& rows)
{
    const int32_t b = warpGroupStart(K + 1);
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

std::vector<SettingField> torvalenFields()
{
    std::vector<SettingField> rows = {
        count(kParamDraftDetail, FIELD(DraftGeometryDivisions)),
        count(kParamBestDetail, FIELD(BestGeometryDivisions)),
        slider(kParamXCenter, FIELD(TransCenter.x)),
        slider(kParamXCenter + 1, FIELD(TransCenter.y)),
        slider(kParamXCenter + 2, FIELD(TransCenter.z)),
        slider(kParamXPosition, FIELD(TransPos.x)),
        slider(kParamXPosition + 1, FIELD(TransPos.y)),
        slider(kParamXPosition + 2, FIELD(TransPos.z)),
        slider(kParamXRotation, FIELD(TransRot.x)),
        slider(kParamXRotation + 1, FIELD(TransRot.y)),
        slider(kParamXRotation + 2, FIELD(TransRot.z)),
        slider(kParamXScale, FIELD(TransScale.x), 0.01, 100.0),
        slider(kParamXScale + 1, FIELD(TransScale.y), 0.01, 100.0),
        slider(kParamXScale + 2, FIELD(TransScale.z), 0.01, 100.0),
        choice(kParamMaterialShading, FIELD(RenderingShading)),
        slider(kParamReflectivity, FIELD(Reflectivity), 0.01, 100.0),
        slider(kParamHighlightSharpness, FIELD(SpecularSharpness)),
        slider(kParamHighlightBrightness, FIELD(SpecularBrightness), 0.01, 100.0),
        slider(kParamDisplacementAmount, FIELD(Displacement)),
        slider(kParamDisplacementOffset, FIELD(DisplacementOffset)),
        slider(kParamDisplacementSmoothness, FIELD(DisplacementSmoothness)),
        choice(kParamDisplacementChannel, FIELD(DisplacementChannel)),
        onOff(kParamBlackTransparent, FIELD(DisplacementRemovePixels)),
        slider(kParamBlackTolerance, FIELD(DisplacementRemoveTolerance), 0.01, 100.0),
    };
    addWarpGroup<0>(rows);
    addWarpGroup<1>(rows);
    addWarpGroup<2>(rows);
    const std::vector<SettingField> cameraAndLights = {
        onOff(kParamUseCompCamera, FIELD(UseCompCamera)),
        onOff(kParamUseCompLights, FIELD(UseCompLights)),
        onOff(kParamShowLights, FIELD(ShowLights)),
        choice(kParamCameraType, FIELD(CameraMode)),
        slider(kParamCameraLens, FIELD(CameraLens)),
        slider(kParamTumbleLeft, FIELD(CameraTumbleLR)),
        slider(kParamTumbleUp, FIELD(CameraTumbleUD)),
        slider(kParamCameraDistance, FIELD(CameraDistance)),
        slider(kParamTargetX, FIELD(CameraTarget.x)),
        slider(kParamTargetX + 1, FIELD(CameraTarget.y)),
        slider(kParamTargetX + 2, FIELD(CameraTarget.z)),
        slider(kParamEyeX, FIELD(CameraEye.x)),
        slider(kParamEyeX + 1, FIELD(CameraEye.y)),
        slider(kParamEyeX + 2, FIELD(CameraEye.z)),
        slider(kParamCameraRoll, FIELD(CameraRoll)),
        color(kParamLight1Color, FIELD(Light1Color)),
        slider(kParamLight1Color + 1, FIELD(Light1Intensity)),
        slider(kParamLight1Color + 2, FIELD(Light1Direction)),
        slider(kParamLight1Color + 3, FIELD(Light1Elevation)),
        color(kParamLight1Color + 4, FIELD(Light2Color)),
        slider(kParamLight1Color + 5, FIELD(Light2Intensity)),
        slider(kParamLight1Color + 6, FIELD(Light2Direction)),
        slider(kParamLight1Color + 7, FIELD(Light2Elevation)),
    };
    rows.insert(rows.end(), cameraAndLights.begin(), cameraAndLights.end());
    return rows;
}

#undef FIELD

}  // namespace

const FrontEndParams& torvalenParams()
{
    static const std::vector<SettingField> fields = torvalenFields();
    static const FrontEndParams table = {
        {kParamColorMap, kParamBackColorMap, kParamReflectionMap, kParamDisplacementMap},
        kParamTrackLayer,
        kParamShadowCatcher,
        {
            kParamUseCompCamera,
            kParamCameraGroup,
            kParamCameraEnd,
            kParamUseCompLights,
            kParamLightsGroup,
            kParamLightsEnd,
            kParamCameraType,
            kParamCameraLens,
            kParamTumbleLeft,
            kParamTumbleUp,
            kParamCameraDistance,
            kParamTargetX,
            kParamEyeX,
            kParamCameraRoll,
            kParamLight1Color,
        },
        fields.data(),
        fields.size(),
        kParamCameraLightsEnd,
    };
    return table;
}

const ParamChangeTable& torvalenChanges()
{
    static const int32_t media[] = {kParamColorMap,         kParamBackColorMap,       kParamReflectionMap,
                                    kParamDisplacementMap,  kParamDisplacementSmoothness, kParamDisplacementChannel,
                                    kParamBlackTransparent, kParamBlackTolerance};
    static const int32_t textures[] = {kParamShowGuideGrid,   kParamGridSpacing,      kParamColorMap,
                                       kParamBackColorMap,    kParamDisplacementMap,  kParamDisplacementSmoothness,
                                       kParamDisplacementChannel, kParamBlackTransparent, kParamBlackTolerance};
    static const int32_t geometry[] = {kParamDraftDetail,       kParamBestDetail,
                                       kParamColorMap,          kParamDisplacementMap,
                                       kParamDisplacementAmount, kParamDisplacementOffset,
                                       kParamDisplacementSmoothness, kParamDisplacementChannel};
    static const ParamChangeTable table = {
        &torvalenParams(),
        "Torvalen",
        "Torvalen Presets",
        kParamPresets,
        {media, sizeof media / sizeof media[0]},
        {textures, sizeof textures / sizeof textures[0]},
        {geometry, sizeof geometry / sizeof geometry[0]},
        {warpGroupStart(1) + kWarpStyle, warpGroupStart(2) + kWarpStyle, warpGroupStart(3) + kWarpStyle},
        kParamCentering,
        kParamXCenter,
        kParamView,
        paramsToSettings,
        settingsToParams,
        nullptr,
        "Torvalen Options",
        false,
        false,
    };
    return table;
}
