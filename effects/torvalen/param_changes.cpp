/*
 * Carries out what follows a user's change of a parameter, working on the host's parameter array
 * and on the settings kept in the sequence record. doUserChangedParam is the hub: it copies the
 * record's settings into w, serves the preset popup, marks what has to be rebuilt, then runs the
 * warp reset, centering, tracking and view commands. Presets are read into and saved from w, and
 * loadPreset copies w back to the record only after the load has succeeded. Sliders are written
 * through setParamValue, which sets the change mark only when it stores, while popups are written
 * directly and marked by hand. doUpdateParamsUI and the two composition switches change only flags
 * on the controls, and pass them to the host through showParam.
 */
#include "effects/torvalen/param_changes.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "animation/anim_keywords.h"
#include "document/camera_views.h"
#include "editor/warp_options_dialog.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_checkout.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/sequence_data.h"
#include "effects/torvalen/suite_handler.h"
#include "geometry/transform_value.h"
#include "objects/object_p.h"
#include "resources/dialog_resources.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "ui/event.h"
#include "ui/message_dialog.h"
#include "warp/warp_presets.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

namespace {

void showParam(SuiteHandler& suites, PF_InData* in_data, PF_ParamDef* params[], int32_t index)
{
    suites.paramUtils()->PF_UpdateParamUI(in_data->effect_ref, index, params[index]);
}

void setBits(int32_t& word, int32_t bits, bool on)
{
    word = on ? (word | bits) : (word & ~bits);
}

}  // namespace

bool setParamValue(PF_ParamDef* params[], int32_t index, float value)
{
    PF_ParamDef& p = *params[index];
    if (floatSliders()) {
        // The test is negated so that a NaN, for which every such comparison is false, counts as
        // unchanged and is not stored.
        if (!(std::fabs(p.u.float_slider.value - double(value)) > 0.00001))
            return false;
        p.u.float_slider.value = value;
    } else {
        // The slider holds its value times 65536, so 1.5 is stored as 98304 and has to be divided
        // back before the comparison.
        if (!(std::fabs(p.u.slider.value / 65536.0 - double(value)) > 0.00001))
            return false;
        p.u.slider.value = anim::truncateToInt32(double(value) * 65536.0);  // kept within 16.16
    }
    markParamChanged(params, index);
    return true;
}

void markParamChanged(PF_ParamDef* params[], int32_t index)
{
    params[index]->change_flags |= PF_ChangeFlag_CHANGED_VALUE;
}

void updateCompCameraUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table)
{
    if (in_data->appl_id != fourCharCode("FXTC")) {
        setCompCameraOn(false);
        setBits(params[table.useCompCamera]->ui_flags, PF_PUI_DISABLED, true);
        setBits(params[table.useCompCamera]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, true);
        return;
    }
    const bool on = params[table.useCompCamera]->u.checkbox.value != 0;
    setCompCameraOn(on);
    SuiteHandler suites(in_data->pica_basicP);
    // Both ends are included; cameraFirst is the start of the group itself, which is why it is
    // treated apart below.
    for (int32_t i = table.cameraFirst; i <= table.cameraLast; ++i) {
        setBits(params[i]->ui_flags, PF_PUI_DISABLED, on);
        // Off: the Camera group opens, its controls stay collapsed.
        setBits(params[i]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, on || i != table.cameraFirst);
        showParam(suites, in_data, params, i);
    }
}

void updateCompLightsUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table)
{
    if (in_data->appl_id != fourCharCode("FXTC")) {
        setCompLightsOn(false);
        return;
    }
    const bool on = params[table.useCompLights]->u.checkbox.value != 0;
    setCompLightsOn(on);
    SuiteHandler suites(in_data->pica_basicP);
    for (int32_t i = table.lightsFirst; i <= table.lightsLast; ++i) {
        setBits(params[i]->ui_flags, PF_PUI_DISABLED, on);
        // Switching off leaves the collapse flag as it stands, where updateCompCameraUI opens its
        // group again.
        if (on)
            setBits(params[i]->flags, PF_ParamFlag_COLLAPSE_TWIRLY, true);
        showParam(suites, in_data, params, i);
    }
}

// ---- changed parameters ----

uint8_t presetSavePending = 0;

namespace {

const char kPeriodMessage[] = "Presets cannot start with a period. Please try again.";
const char kBadCharacterMessage[] =
    "Presets cannot contain the characters | / \\ or control characters. Please try again.";
const char kReplaceMessage[] = "This name is already taken as a preset.\r\rWould you like to replace it?";
const char kNextStartMessage[] = "This preset will be available the next time the application is started.";
const char kSaveFailedMessage[] = "Error while saving preset file.";
const char kLoadFailedMessage[] = "Error while loading preset.";

// A name that the preset popup could not list or that no file can carry.
bool hasRefusedCharacter(const char* name)
{
    // Read as unsigned bytes: where char is signed, bytes from 0x80 up would be negative, pass the
    // test below 0x20 and refuse every name with a non-ASCII character.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        if (*c < 0x20 || *c == 0x7f || *c == '|' || *c == '/' || *c == '\\')
            return true;
    return false;
}

// Asks until a name is taken (true) or the prompt is cancelled (false).
bool choosePresetName(const ParamChangeTable& table, char* name, bool* replacing)
{
    for (;;) {
        // An empty name also comes back as false and so ends the loop like a cancelled prompt.
        if (!askPresetName(name))
            return false;
        if (hasRefusedCharacter(name)) {
            showAttention(kBadCharacterMessage);
            continue;
        }
        // The leading period is refused only for a name not yet taken; an existing preset goes
        // straight to the question about replacing it.
        if (!WarpPresetLibrary::exists(table.presetProduct, table.presetFolder, name)) {
            if (name[0] == '.') {
                showAttention(kPeriodMessage);
                continue;
            }
            *replacing = false;
            return true;
        }
        // Any answer but the first button leads back to the prompt, where another name can be
        // given.
        if (showMessageDialog(nullptr, kReplaceMessage, "Yes", "No", nullptr, 2, "Preset") == 1) {
            *replacing = true;
            return true;
        }
    }
}

void savePreset(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                SequenceRecord* record, WarpUnit& w, const ParamChangeTable& table)
{
    // Set before the prompt opens, so that another report of the save entry in the meantime does
    // not start a second save. It stays set on return, also after a cancel; the next report that
    // reaches the popup code or its else branch clears it.
    presetSavePending = uint8_t(table.presetPopup);
    char name[256];
    bool replacing = false;
    if (!choosePresetName(table, name, &replacing))
        return;
    // w is refreshed from the parameters at the current time only once a name is settled, so a
    // cancelled prompt reads nothing.
    table.readSettings(in_data, out_data, params, output, 1, in_data->current_time, w, record);
    if (WarpPresetLibrary::save(table.presetProduct, table.presetFolder, name, w, true, nullptr) != 0) {
        // Handed to the host as an error to show, so that the host also
        // knows the save failed; the change of the popup itself stands.
        std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", kSaveFailedMessage);
    } else if (!replacing)
        showAttention(kNextStartMessage);
}

void loadPreset(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                SequenceRecord* record, WarpUnit& w, const ParamChangeTable& table, int32_t entry)
{
    const GrowArray<TextString>& names = WarpPresetLibrary::names();
    // Turns the one-based popup entry into an index into the names: kFirstPresetEntry gives 0. The
    // range test covers an entry that the present list does not have.
    const int32_t i = entry - kFirstPresetEntry;
    if (i < 0 || i >= names.count)
        return;
    // Built from the stored length, so that load gets a terminated string of exactly that many
    // bytes.
    const std::string name(names[i].data, size_t(names[i].count));
    // The preset changes what it gives; the rest stays as the parameters
    // have it now (the record's own copy may not have seen them yet). One
    // changed since it was listed is taken only whole and within what the
    // parameters take.
    table.readSettings(in_data, out_data, params, output, 1, in_data->current_time, w, record);
    // The load goes into the caller's working copy. When it fails or a value does not fit, neither
    // the parameters nor the record have been touched by the preset.
    if (WarpPresetLibrary::load(table.presetProduct, table.presetFolder, name.c_str(), w) != 0 ||
        !settingFieldsFit(params, w, *table.params)) {
        showAttention(kLoadFailedMessage);
        return;
    }
    table.writeSettings(in_data, out_data, params, output, &w);
    // The assignment takes the baked textures out of the record's slots.
    WarpUnit& live = record->state->warp;
    live = w;
    // Marked after the assignment, so that the marks hold whatever values w carried.
    live.rebuildGrids = 1;
    live.rebuildDraftColorTexture = 1;
    live.rebuildDraftBackTexture = 1;
}

void resetWarpGroup(PF_ParamDef* params[], int32_t style)
{
    // The kWarp constants give one group's layout; subtracting kWarpStyle makes them offsets from
    // any group's style popup. The groups must therefore keep the same order of parameters.
    const int32_t axis = style + (kWarpAxis - kWarpStyle);
    params[style]->u.popup.value = 1;
    params[axis]->u.popup.value = 1;
    markParamChanged(params, style);
    markParamChanged(params, axis);
    auto at = [style](int32_t offset) { return style + (offset - kWarpStyle); };
    setParamValue(params, at(kWarpAmount), 0.0f);
    setParamValue(params, at(kWarpLimits), 1000.0f);
    setParamValue(params, at(kWarpSmoothing), 20.0f);
    setParamValue(params, at(kWarpWaveLength), 100.0f);
    setParamValue(params, at(kWarpPropagation), 0.0f);
    for (int32_t k = 0; k < 3; ++k)
        setParamValue(params, at(kWarpCenterX) + k, 0.0f);
    setParamValue(params, at(kWarpDirection), 0.0f);
    setParamValue(params, at(kWarpRotation), 0.0f);
}

// Centre, position and rotation 0, scale 100.
void resetTransform(PF_ParamDef* params[], const ParamChangeTable& table)
{
    // Twelve sliders in a row: 0 to 2 centre, 3 to 5 position, 6 to 8 rotation, 9 to 11 scale.
    for (int32_t k = 0; k < 9; ++k)
        setParamValue(params, table.centerX + k, 0.0f);
    for (int32_t k = 9; k < 12; ++k)
        setParamValue(params, table.centerX + k, 100.0f);
}

// The offset of the tracked layer's centre from its anchor point (0 without
// a tracked layer).
Vec3 trackedLayerOffset(PF_InData* in_data, const ParamChangeTable& table)
{
    Vec3 t(0.0, 0.0, 0.0);
    if (aegpPluginId <= 0)
        return t;
    const int32_t index = table.params->trackLayer;
    // Held until the function returns, since the layer's size is read from it; each early return
    // checks it in through the destructor.
    ParamCheckout layer(in_data, index, in_data->current_time);
    if (!layer.ok() || !layer.layerChosen())
        return t;
    const double width = layer.def().u.layer.width, height = layer.def().u.layer.height;
    SuiteHandler suites(in_data->pica_basicP);
    const A_Time compTime = compTimeOf(in_data, suites, in_data->current_time);
    AEGP_LayerH found = findTrackedLayer(in_data, suites, index, compTime);
    if (!found)
        return t;
    // The world matrix is read (and checked) as the tracking reads it; only
    // the anchor point counts here.
    A_Matrix4 world;
    SuiteHandler::check(suites.layer()->AEGP_GetLayerToWorldXform(found, &compTime, &world));
    AEGP_StreamVal anchor{};
    // An anchor that cannot be read counts as 0, 0, 0, and the result is then half the layer's
    // size.
    if (suites.stream()->AEGP_GetLayerStreamValue(found, AEGP_LayerStream_ANCHORPOINT, AEGP_LTimeMode_CompTime,
                                                  &compTime, false, &anchor, nullptr) != PF_Err_NONE)
        anchor.three_d = AEGP_ThreeDVal{0, 0, 0};
    // A 1920 by 1080 layer anchored at 960, 540, 0 gives 0, 0, 0; anchored at 0, 0, 0 it gives
    // 960, 540, 0.
    return Vec3(width * 0.5 - anchor.three_d.x, height * 0.5 - anchor.three_d.y, -anchor.three_d.z);
}

void recenter(PF_InData* in_data, PF_ParamDef* params[], const WarpUnit& w, const ParamChangeTable& table)
{
    const int32_t choice = params[table.centering]->u.popup.value;
    // The centre is measured on a copy with the transform neutral, so that the present position,
    // rotation and scale do not enter into the new pivot.
    WarpUnit w2(w);
    w2.TransCenter = w2.TransPos = w2.TransRot = Vec3(0.0, 0.0, 0.0);
    w2.TransScale = Vec3(1.0, 1.0, 1.0);
    Vec3 c(0.0, 0.0, 0.0);
    SceneX* scene = documentCurrentScene();
    // Without a scene, or without an object of this name and type, c stays 0 and the recenter
    // commands put the pivot at the origin.
    if (auto* plane = scene ? dynamic_cast<ObjectP*>(scene->findObject("Wobbet")) : nullptr) {
        // The distance by which the left and bottom sizes exceed half the plane: a width of 200
        // with SizeLeft 150 gives dx 50. It becomes the origin, and its opposite the translation.
        const double dx = w2.SizeLeft - plane->primVal1() * 0.5;
        const double dy = w2.SizeBottom - plane->primVal2() * 0.5;
        TransformValue placed("trs", "xyz");
        placed.setOrigin(Vec3(dx, dy, 0.0));
        placed.setTranslate(Vec3(-dx, -dy, 0.0));
        placed.setRotate(w2.TransRot);
        placed.setScale(w2.TransScale);
        c = warpObjectCenter(placed, scene);
    }
    const Vec3 t = trackedLayerOffset(in_data, table);
    switch (choice) {
    case 2:  // Recenter Pivot
    case 3:  // Recenter Object
        setParamValue(params, table.centerX, float(c.x));
        setParamValue(params, table.centerX + 1, float(c.y));
        setParamValue(params, table.centerX + 2, float(c.z));
        if (choice == 3) {
            // The position takes back what the new centre adds. With c at 10, 20, 5 and no tracked
            // layer it becomes -10, -20, -5. The layer's offset enters y with the opposite sign to
            // x and z.
            setParamValue(params, table.centerX + 3, float(t.x - c.x));
            setParamValue(params, table.centerX + 4, float(-c.y - t.y));
            setParamValue(params, table.centerX + 5, float(t.z - c.z));
        }
        break;
    case 4:  // Reset Transform
        resetTransform(params, table);
        break;
    default:
        break;
    }
    // Back to entry 1, which doUserChangedParam ignores, so that the popup acts as a menu and the
    // same command can be chosen again.
    params[table.centering]->u.popup.value = 1;
    markParamChanged(params, table.centering);
}

// Sets three sliders; when any of them changed, all three are marked.
void setTriple(PF_ParamDef* params[], int32_t first, const Vec3& v)
{
    bool changed = setParamValue(params, first, float(v.x));
    // The call stands before the || on purpose: the other way round, a change of the first slider
    // would skip storing the rest.
    changed = setParamValue(params, first + 1, float(v.y)) || changed;
    changed = setParamValue(params, first + 2, float(v.z)) || changed;
    if (changed)
        for (int32_t k = 0; k < 3; ++k)
            markParamChanged(params, first + k);
}

void showView(PF_ParamDef* params[], const ParamChangeTable& table)
{
    // The View entries after Fit All: Front, Left, Right, Top, High Right,
    // High Left, Low Right, Low Left, as standard view codes.
    static const int32_t kViewCodes[] = {0, 2, 1, 3, 4, 6, 5, 7};
    // Entry 2 frames everything; entries 3 to 10 index the table from 0, so entry 4, Left, selects
    // code 2.
    const int32_t v = params[table.view]->u.popup.value;
    if (CameraViewList* views = documentCameraViews()) {
        if (v == 2)
            views->frameAll(true);
        else if (v >= 3 && v <= 10)
            views->selectView(kViewCodes[v - 3], true);
    }
    params[table.view]->u.popup.value = 1;
    markParamChanged(params, table.view);

    const CameraLightParams& camera = table.params->cameraLights;
    if (CameraBase* active = documentActiveCamera()) {
        // The popup's order differs from a plain cast of the mode, so each is mapped by hand;
        // another mode leaves the popup's value as it is.
        switch (active->mode()) {
        case CameraBase::ORBIT: params[camera.cameraType]->u.popup.value = 1; break;
        case CameraBase::HANDHELD: params[camera.cameraType]->u.popup.value = 3; break;
        case CameraBase::LOOKAT: params[camera.cameraType]->u.popup.value = 2; break;
        default: break;
        }
    }
    markParamChanged(params, camera.cameraType);

    // The view has already changed in the document; its camera is now copied into the sliders so
    // that they agree with it. If it cannot be captured, the sliders keep their values.
    LumoCameraView view(nullptr, nullptr);
    if (!view.captureCamera())
        return;
    setTriple(params, camera.eyeX, view.eye);
    setTriple(params, camera.targetX, view.target);
    setParamValue(params, camera.distance, float(view.distance));
    setParamValue(params, camera.tumbleLeft, float(view.tumbleLeftRight));
    setParamValue(params, camera.tumbleUp, float(view.tumbleUpDown));
    setParamValue(params, camera.roll, float(view.roll));
}

}  // namespace

PF_Err doUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                          int32_t i, SequenceRecord* record, const ParamChangeTable& table)
{
    // Index 0 is refused as well. The record and its state are needed from here on, so this test
    // must stay ahead of the copy below.
    const bool known = i >= 1 && i < in_data->num_params && record && record->state;
    if (!known) {
        presetSavePending = 0;
        return PF_Err_NONE;
    }
    WarpUnit w(record->state->warp);
    const CameraLightParams& camera = table.params->cameraLights;

    // The first report of a new instance puts its own camera where the
    // host's default camera sits.
    if (record->autoFitCamera) {
        // Cleared first, so that later reports leave the camera where the user puts it.
        record->autoFitCamera = 0;
        // The factor is 1/648: a frame 720 wide with square pixels gives a distance of 1000, one
        // 1920 wide about 2666.67. The distance slider and the eye's Z get the same value.
        const float d =
            float(rationalValue(in_data->pixel_aspect_ratio) * in_data->width * 0.0015432098765432098 * 900.0);
        SuiteHandler suites(in_data->pica_basicP);
        setParamValue(params, camera.distance, d);
        showParam(suites, in_data, params, camera.distance);
        setParamValue(params, camera.eyeX + 2, d);
        showParam(suites, in_data, params, camera.eyeX + 2);
    }

    // Read before the parameter's type is known; it counts only when i is the preset popup.
    // Entries 1 and 2 do nothing there.
    const int32_t choice = params[i]->u.popup.value;
    if (i == table.presetPopup && choice > 2) {
        // A report of entry 3 while a save is pending only clears the mark and resets the popup.
        if (choice == 3 && presetSavePending == 0) {
            savePreset(in_data, out_data, params, output, record, w, table);
        } else {
            presetSavePending = 0;
            if (choice >= kFirstPresetEntry && WarpPresetLibrary::names().count > 0)
                loadPreset(in_data, out_data, params, output, record, w, table, choice);
        }
        params[i]->u.popup.value = 1;
        markParamChanged(params, i);
        out_data->out_flags = PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
        // savePreset leaves its failure text here; without the flag the host would not be told to
        // show it as an error.
        if (out_data->return_msg[0])
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    } else {
        presetSavePending = 0;
    }

    // The marks go to the record's own settings, not to w, which is dropped on return. A parameter
    // may stand in more than one list.
    WarpUnit& live = record->state->warp;
    if (table.mediaMarks.contains(i))
        live.mapsChanged = 1;
    if (table.textureMarks.contains(i))
        live.rebuildDraftColorTexture = live.rebuildDraftBackTexture = 1;
    if (table.geometryMarks.contains(i))
        live.rebuildGrids = 1;

    for (int32_t style : table.warpStyles)
        if (i == style && params[i]->u.popup.value == kResetStyleEntry)
            resetWarpGroup(params, style);
    if (i == table.centering && params[i]->u.popup.value != 1)
        recenter(in_data, params, w, table);
    // A newly chosen or removed layer starts from a neutral transform, so that values set for the
    // earlier placement do not carry over.
    if (i == table.params->trackLayer)
        resetTransform(params, table);
    if (i == table.view && params[i]->u.popup.value != 1)
        showView(params, table);
    return PF_Err_NONE;
}

PF_Err doUpdateParamsUI(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*,
                        const ParamChangeTable& table)
{
    // Runs first, so that where both touch the same control the shared rules below have the last
    // word.
    if (table.updateOwnControls)
        table.updateOwnControls(in_data, params);
    SuiteHandler suites(in_data->pica_basicP);
    {
        // The inner scope checks the layer in before the warp groups are handled. A failed
        // check-out leaves the centering and transform controls as they are.
        ParamCheckout layer(in_data, table.params->trackLayer, 0);
        if (layer.ok()) {
            const bool chosen = layer.layerChosen();
            auto show = [&](int32_t index) {
                setBits(params[index]->ui_flags, PF_PUI_DISABLED, chosen);
                showParam(suites, in_data, params, index);
            };
            show(table.centering);
            for (int32_t k = 0; k < 12; ++k)
                show(table.centerX + k);
        }
    }
    for (int32_t style : table.warpStyles) {
        // Popup entries count from 1, s from 0: smoothing is enabled for entries 6 to 13, wave
        // length and propagation only for entries 12 and 13.
        const int32_t s = params[style]->u.popup.value - 1;
        auto enable = [&](int32_t offset, bool on) {
            const int32_t index = style + (offset - kWarpStyle);
            setBits(params[index]->ui_flags, PF_PUI_DISABLED, !on);
            showParam(suites, in_data, params, index);
        };
        enable(kWarpSmoothing, s >= 5 && s <= 12);
        enable(kWarpWaveLength, s == 11 || s == 12);
        enable(kWarpPropagation, s == 11 || s == 12);
    }
    return PF_Err_NONE;
}

void doOptionsDialog(PF_InData*, WarpUnit& warp, const ParamChangeTable& table)
{
    {
        // The dialog works on the settings through the pointer and is destroyed at the end of this
        // scope, before the marks are set.
        std::unique_ptr<LumoWarpOptionsDialog> dialog(
            new LumoWarpOptionsDialog(qvRect(0, 0, 510, 420), table.optionsTitle, &warp, table.lineOptions));
        runModalLoop(dialog->handle());
    }
    // The loop's outcome is not looked at, so the marks are set however the dialog was closed.
    warp.mapsChanged = 1;
    if (table.optionsRebuildFront)
        warp.rebuildDraftColorTexture = 1;
}

bool askPresetName(char* buffer)
{
    buffer[0] = '\0';
    qvDialogBox prompt(kPromptDialogResource, nullptr, "Set preset name:", 1004, 1003, "", "Preset");
    // Anything but 0 counts as not confirmed.
    if (prompt.runForText(buffer, qvDialogBox::kTextSize) != 0)
        return false;
    return buffer[0] != '\0';
}
