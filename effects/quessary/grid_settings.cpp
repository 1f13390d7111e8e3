/*
 * Moves values between Quessary's parameters and the WarpUnit settings in both directions, and
 * tells the shared front-end code which parameters play which part. gridFields builds rows that
 * pair a parameter index with a settings field; quessaryParams keeps them beside the layer, camera
 * and light indices, and both the reader gridParamsToSettings and the writer gridSettingsToParams
 * work from that table. quessaryChanges adds the lists for changed-parameter handling and pointers
 * to the functions here. Both tables are built on first use and shared from then on.
 */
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
#include "effects/torvalen/setting_rows.h"
#include "warp/warp_unit.h"

namespace {

using namespace setting_rows;

std::vector<SettingField> gridFields()
{
    std::vector<SettingField> rows = {
        slider(kGridLeftEdge, SETTING_FIELD(SizeLeft)),
        slider(kGridRightEdge, SETTING_FIELD(SizeRight)),
        slider(kGridTopEdge, SETTING_FIELD(SizeTop)),
        slider(kGridBottomEdge, SETTING_FIELD(SizeBottom)),
        count(kGridDraftDetail, SETTING_FIELD(DraftGeometryDivisions)),
        count(kGridBestDetail, SETTING_FIELD(BestGeometryDivisions)),
    };
    // addTransform gets just the first index, 13, and has to reach the rest by offset, so
    // position, rotation and scale must stay at 16, 19 and 22. Moving one in the enum stops the
    // build here.
    static_assert(kGridXPosition == kGridXCenter + 3 && kGridXRotation == kGridXCenter + 6 && kGridXScale == kGridXCenter + 9,
                  "transform rows out of step");
    addTransform(rows, kGridXCenter);
    // H controls fill the x members and LineUColor, V controls the y members and LineVColor. A
    // colour and its opacity are two parameters that share one field, so each has its own row on
    // it. The factors 0.01 and 100.0 are reciprocals: 20 becomes 0.2 by the first and 20 again by
    // the second.
    const std::vector<SettingField> surface = {
        choice(kGridLineLayout, SETTING_FIELD(LineLayout)),
        slider(kGridHLineWidth, SETTING_FIELD(LineWidth.x)),
        slider(kGridHLineSpacing, SETTING_FIELD(LineSpacing.x)),
        slider(kGridHLineCenter, SETTING_FIELD(LineCenter.x)),
        slider(kGridHPhaseShift, SETTING_FIELD(LinePhaseShift.x)),
        slider(kGridVLineWidth, SETTING_FIELD(LineWidth.y)),
        slider(kGridVLineSpacing, SETTING_FIELD(LineSpacing.y)),
        slider(kGridVLineCenter, SETTING_FIELD(LineCenter.y)),
        slider(kGridVPhaseShift, SETTING_FIELD(LinePhaseShift.y)),
        slider(kGridLineRotation, SETTING_FIELD(LineRotation)),
        choice(kGridMaterialStyle, SETTING_FIELD(RenderingStyle)),
        choice(kGridMaterialShading, SETTING_FIELD(RenderingShading)),
        choice(kGridLineVisibility, SETTING_FIELD(LinesVisible)),
        color(kGridHLineColor, SETTING_FIELD(LineUColor)),
        opacity(kGridHLineOpacity, SETTING_FIELD(LineUColor)),
        color(kGridVLineColor, SETTING_FIELD(LineVColor)),
        opacity(kGridVLineOpacity, SETTING_FIELD(LineVColor)),
        color(kGridFillColor, SETTING_FIELD(FillColor)),
        opacity(kGridFillOpacity, SETTING_FIELD(FillColor)),
        slider(kGridReflectivity, SETTING_FIELD(Reflectivity), 0.01, 100.0),
        slider(kGridHighlightSharpness, SETTING_FIELD(SpecularSharpness)),
        slider(kGridHighlightBrightness, SETTING_FIELD(SpecularBrightness), 0.01, 100.0),
    };
    rows.insert(rows.end(), surface.begin(), surface.end());
    // The template argument counts warp groups from 0, gridWarpGroupStart from 1; the groups start
    // at 55, 69 and 83.
    addWarpGroup<0>(rows, gridWarpGroupStart(1));
    addWarpGroup<1>(rows, gridWarpGroupStart(2));
    addWarpGroup<2>(rows, gridWarpGroupStart(3));
    // As with the transform, one start index stands for the whole block: from 98, the target must
    // be at 108, the eye at 111, the roll at 114 and the first light's colour at 117.
    static_assert(kGridUseCompLights == kGridUseCompCamera + 1 && kGridShowLights == kGridUseCompCamera + 2 &&
                      kGridCameraType == kGridUseCompCamera + 5 && kGridCameraLens == kGridUseCompCamera + 6 &&
                      kGridTumbleLeft == kGridUseCompCamera + 7 && kGridTumbleUp == kGridUseCompCamera + 8 &&
                      kGridCameraDistance == kGridUseCompCamera + 9 && kGridTargetX == kGridUseCompCamera + 10 &&
                      kGridEyeX == kGridUseCompCamera + 13 && kGridCameraRoll == kGridUseCompCamera + 16 &&
                      kGridLight1Color == kGridUseCompCamera + 19,
                  "camera and light rows out of step");
    addCameraAndLights(rows, kGridUseCompCamera);
    return rows;
}


// A layer parameter's choice at the time; unchanged when the check-out fails.
PF_Err readLayerChoice(PF_InData* in_data, int32_t index, int32_t time, uint8_t& chosen)
{
    ParamCheckout layer(in_data, index, time);
    if (layer.ok())
        chosen = layer.layerChosen() ? 1 : 0;
    // The caller gets the status of the check-in, while chosen keeps its old value if the layer
    // could not be checked out.
    return layer.checkIn();
}

}  // namespace

const FrontEndParams& quessaryParams()
{
    // The table below holds a pointer into this vector, so the vector must be built first, must
    // live as long as the table and must not change afterwards. Being static and const gives both.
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
    // Popup values count from 1: with 2 (H Lines Only) hOn is true and vOn false, with 3 the
    // reverse, and with 4 both are false.
    const bool hOn = visibility != 3 && visibility != 4;
    const bool vOn = visibility != 2 && visibility != 4;
    SuiteHandler suites(in_data->pica_basicP);
    auto show = [&](int32_t index, bool on) {
        PF_ParamDef& p = *params[index];
        // Just the disabled bit changes; the parameter's other interface flags stay as they were.
        p.ui_flags = on ? (p.ui_flags & ~PF_PUI_DISABLED) : (p.ui_flags | PF_PUI_DISABLED);
        suites.paramUtils()->PF_UpdateParamUI(in_data->effect_ref, index, &p);
    };
    // Width, spacing, center and phase shift lie side by side for each axis, so k from 0 to 3
    // reaches indices 28 to 31 and 32 to 35.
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
    // The four edges stand in both this list and the geometry list, since a new sheet size touches
    // the line textures and the grids alike. These lists match the comparisons at the end of
    // gridParamsToSettings, except that the two colour maps are listed here and not compared
    // there; keep the two places in step.
    static const int32_t textures[] = {
        kGridLeftEdge,      kGridRightEdge,     kGridTopEdge,          kGridBottomEdge,       kGridLineLayout,
        kGridHLineWidth,    kGridHLineSpacing,  kGridHLineCenter,      kGridHPhaseShift,      kGridVLineWidth,
        kGridVLineSpacing,  kGridVLineCenter,   kGridVPhaseShift,      kGridLineRotation,     kGridColorMap,
        kGridBackColorMap,  kGridMaterialStyle, kGridLineVisibility,   kGridHLineColor,       kGridHLineOpacity,
        kGridVLineColor,    kGridVLineOpacity,  kGridFillColor,        kGridFillOpacity};
    static const int32_t geometry[] = {kGridLeftEdge,   kGridRightEdge,   kGridTopEdge,
                                       kGridBottomEdge, kGridDraftDetail, kGridBestDetail};
    // Holds pointers to the arrays above, which are static for that reason. The counts come from
    // sizeof, so a new entry in an array needs no other edit here.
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
    // A copy is needed, not a reference: the render passes the live record's own unit as settings,
    // so the reads below would overwrite the old values and the comparisons would find nothing
    // changed.
    const WarpUnit previous(live->state->warp);

    uint8_t tracked = 0;
    last = readLayerChoice(in_data, kGridTrackLayer, time, tracked);
    // Covers indices 13 to 24, center to Z scale. Reading these rows after trackLayer would put
    // the sliders' values over anything the tracking had set in the same fields.
    readSettingFields(in_data, params, time, settings, table, kGridXCenter, kGridXScale + 2);
    if (aegpPluginId != -1 && tracked)
        trackLayer(in_data, kGridTrackLayer, time, settings, TrackTarget::Object);

    readSettingFields(in_data, params, time, settings, table, kGridLeftEdge, kGridBestDetail);
    readSettingFields(in_data, params, time, settings, table, kGridLineLayout, kGridLineRotation);
    // The map layers have no rows in the field table, so each is read by itself and the ranges go
    // around them: 41 to 49 ends just before the Reflection Map at 50. When a check-out fails, the
    // flag in settings keeps its former value.
    last = readLayerChoice(in_data, kGridColorMap, time, settings.hasColorMap);
    last = readLayerChoice(in_data, kGridBackColorMap, time, settings.hasBackColorMap);
    readSettingFields(in_data, params, time, settings, table, kGridMaterialStyle, kGridFillOpacity);
    last = readLayerChoice(in_data, kGridReflectionMap, time, settings.hasReflectionMap);
    readSettingFields(in_data, params, time, settings, table, kGridReflectivity, kGridHighlightBrightness);
    // The three warp groups adjoin each other, so one range from 55 to the end of the third covers
    // them.
    readSettingFields(in_data, params, time, settings, table, gridWarpGroupStart(1),
                      gridWarpGroupStart(3) + kWarpGroupEnd);
    readSettingFields(in_data, params, time, settings, table, kGridUseCompCamera, kGridLightsEnd);

    setFrameAndMediaTime(in_data, time);
    updateDocumentCameraAndLights(in_data, params, time, settings, table);

    // Rebuild marks against the live record; set here, cleared by the scene build.
    auto movedPair = [](const Vec2& a, const Vec2& b) { return settingMoved(a.x, b.x) || settingMoved(a.y, b.y); };
    // The sizes are kept apart because they count for both the textures and the grids.
    const bool sizes = settings.SizeLeft != previous.SizeLeft || settings.SizeRight != previous.SizeRight ||
                       settings.SizeTop != previous.SizeTop || settings.SizeBottom != previous.SizeBottom;
    // A new Fill Color raises the two texture marks, a new Draft Geometric Detail the grid mark,
    // and a Left Edge going from 400 to 410 all three. Nothing here lowers a mark, so one raised
    // by an earlier read stays up until the scene is built.
    if (sizes || settings.LineRotation != previous.LineRotation || settings.LinesVisible != previous.LinesVisible ||
        settings.LineLayout != previous.LineLayout || settings.RenderingStyle != previous.RenderingStyle ||
        movedPair(settings.LineWidth, previous.LineWidth) || movedPair(settings.LineSpacing, previous.LineSpacing) ||
        movedPair(settings.LineCenter, previous.LineCenter) ||
        movedPair(settings.LinePhaseShift, previous.LinePhaseShift) ||
        colorsDiffer(settings.LineUColor, previous.LineUColor) || colorsDiffer(settings.LineVColor, previous.LineVColor) ||
        colorsDiffer(settings.FillColor, previous.FillColor)) {
        settings.rebuildDraftColorTexture = 1;
        settings.rebuildDraftBackTexture = 1;
    }
    if (sizes || settings.DraftGeometryDivisions != previous.DraftGeometryDivisions ||
        settings.BestGeometryDivisions != previous.BestGeometryDivisions)
        settings.rebuildGrids = 1;
    // Each layer read replaces the status before it, so this is the Reflection Map's.
    return last;
}

PF_Err gridSettingsToParams(PF_InData*, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                            WarpUnit* settings)
{
    if (!settings)
        return PF_Err_NONE;
    const FrontEndParams& table = quessaryParams();
    out_data->out_flags |= PF_OutFlag_REFRESH_UI;
    // Starts at 1 to leave out the input layer and runs through index 126. Group markers and
    // layers are marked too, although the field table has no rows for the map layers. The
    // assignment replaces any change flags already set.
    for (int32_t i = 1; i <= table.lastParam; ++i)
        params[i]->change_flags = PF_ChangeFlag_CHANGED_VALUE;
    writeSettingFields(params, *settings, table);
    return PF_Err_NONE;
}
