// Torvalen's table: the parameter indices the shared front-end code reads,
// and the mappings between its parameters and the settings record, in the
// order they are written back.

#include "effects/torvalen/front_end_params.h"

#include <vector>

#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "effects/torvalen/setting_rows.h"
#include "warp/warp_unit.h"

namespace {

using namespace setting_rows;

// Appends the rows group by group: detail, transform, surface, warps, then camera and lights. A
// row's place in the list is its place in the write-back, so a new row belongs where its value
// should be written.
std::vector<SettingField> torvalenFields()
{
    std::vector<SettingField> rows = {
        count(kParamDraftDetail, SETTING_FIELD(DraftGeometryDivisions)),
        count(kParamBestDetail, SETTING_FIELD(BestGeometryDivisions)),
    };
    // addTransform counts on from the X centre alone. This stops the build when a parameter put
    // between the groups would shift position, rotation or scale onto the wrong fields; within
    // each group Y and Z are taken to follow X.
    static_assert(kParamXPosition == kParamXCenter + 3 && kParamXRotation == kParamXCenter + 6 && kParamXScale == kParamXCenter + 9,
                  "transform rows out of step");
    addTransform(rows, kParamXCenter);
    const std::vector<SettingField> surface = {
        choice(kParamMaterialShading, SETTING_FIELD(RenderingShading)),
        slider(kParamReflectivity, SETTING_FIELD(Reflectivity), 0.01, 100.0),
        slider(kParamHighlightSharpness, SETTING_FIELD(SpecularSharpness)),
        slider(kParamHighlightBrightness, SETTING_FIELD(SpecularBrightness), 0.01, 100.0),
        slider(kParamDisplacementAmount, SETTING_FIELD(Displacement)),
        slider(kParamDisplacementOffset, SETTING_FIELD(DisplacementOffset)),
        slider(kParamDisplacementSmoothness, SETTING_FIELD(DisplacementSmoothness)),
        choice(kParamDisplacementChannel, SETTING_FIELD(DisplacementChannel)),
        onOff(kParamBlackTransparent, SETTING_FIELD(DisplacementRemovePixels)),
        slider(kParamBlackTolerance, SETTING_FIELD(DisplacementRemoveTolerance), 0.01, 100.0),
    };
    rows.insert(rows.end(), surface.begin(), surface.end());
    // The record counts warp slots from 0 and the parameter list counts groups from 1, so slot K
    // takes group K + 1.
    addWarpGroup<0>(rows, warpGroupStart(1));
    addWarpGroup<1>(rows, warpGroupStart(2));
    addWarpGroup<2>(rows, warpGroupStart(3));
    // The same guard for addCameraAndLights, which is told only the check box. Parameters not
    // named here, such as the second light's from offset 23 on, are counted on from their
    // neighbours.
    static_assert(kParamUseCompLights == kParamUseCompCamera + 1 && kParamShowLights == kParamUseCompCamera + 2 &&
                      kParamCameraType == kParamUseCompCamera + 5 && kParamCameraLens == kParamUseCompCamera + 6 &&
                      kParamTumbleLeft == kParamUseCompCamera + 7 && kParamTumbleUp == kParamUseCompCamera + 8 &&
                      kParamCameraDistance == kParamUseCompCamera + 9 && kParamTargetX == kParamUseCompCamera + 10 &&
                      kParamEyeX == kParamUseCompCamera + 13 && kParamCameraRoll == kParamUseCompCamera + 16 &&
                      kParamLight1Color == kParamUseCompCamera + 19,
                  "camera and light rows out of step");
    addCameraAndLights(rows, kParamUseCompCamera);
    return rows;
}


}  // namespace

const FrontEndParams& torvalenParams()
{
    // The table below keeps a pointer into this vector and its length, so the vector must be built
    // first, live as long as the table and not change afterwards.
    static const std::vector<SettingField> fields = torvalenFields();
    // Filled by position with plain indices, so two swapped entries would still compile; the order
    // has to match FrontEndParams. The inner block repeats camera and light indices that also have
    // rows, along with group indices that have none.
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
    // An index may stand in several lists: the colour map is in all three, black tolerance in
    // media and textures, displacement amount in geometry alone. The arrays are static because the
    // table keeps pointers to them.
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
    // List lengths are worked out from the arrays, so an index can be added without touching a
    // count. The other entries go by position.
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
