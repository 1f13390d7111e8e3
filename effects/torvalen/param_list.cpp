/*
 * Declares the effect's controls to the host in one fixed order, which gives each the index listed
 * in the header's enumeration. doParamsSetup first copies the camera and light names into shared
 * buffers, then has declareParamList run the list function twice. The first run records the
 * parameter shapes; the second declares to the host and uses those shapes and their defaults to
 * judge which presets the popup offers. Both runs must therefore declare the same parameters in
 * the same order.
 */
#include "effects/torvalen/param_list.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/param_declarer.h"
#include "foundation/c_locale.h"
#include "foundation/grow_array.h"
#include "foundation/text_string.h"
#include "warp/warp_presets.h"
#include "warp/warp_unit.h"

namespace {

constexpr int32_t F = kParamFlagF;
constexpr int32_t S = kParamFlagS;
constexpr int32_t T = kParamFlagT;

// Counted from 1, the reset entry is number 17, the value of kResetStyleEntry; an entry added or
// removed before it has to move that constant too.
constexpr const char* kStyleList =
    "None|Bend From Center|Bend One Side|Fold From Center|Fold One Side|Twist From Center|Twist One Side|Bulge|"
    "Hump|Flatten|Taper|Linear Wave|Radial Wave|Spherify|Spherify (800x600)|Spherify (Custom)|--- Reset ---";
constexpr const char* kViewList =
    "Select...|Fit All|Front|Left|Right|Top|High Right|High Left|Low Right|Low Left";
constexpr const char* kUnavailablePresets = "<Unavailable in this host>";

// The texts copied into process-wide buffers before the list is declared;
// the declarations take them from there.
enum NameBuffer {
    // The values index both kNameTexts and nameBuffers, so a name added here needs its text at the
    // same position there.
    kNameView,
    kNameCameraType,
    kNameCameraLens,
    kNameTumbleLeft,
    kNameTumbleUp,
    kNameDistance,
    kNameTargetX,
    kNameTargetY,
    kNameTargetZ,
    kNameEyeX,
    kNameEyeY,
    kNameEyeZ,
    kNameRoll,
    kNameOrthoSize,  // prepared, not declared
    kNameLight1,     // four a light: colour, intensity, direction, elevation
    // Eight past kNameLight1 skips the names of lights 1 and 2: those are 14 to 21, light 3 has 22
    // to 25, and the Camera Type text is 26, the last of 27.
    kNameLight3 = kNameLight1 + 8,  // prepared, not declared
    kNameCameraTypeText = kNameLight3 + 4,
    kNameBufferCount,
};

const char* const kNameTexts[kNameBufferCount] = {
    "View",
    "Camera Type",
    "Camera Lens",
    "(O,H) Camera Tumble Left",
    "(O,H) Camera Tumble Up",
    "(O) Camera Distance",
    "(O,L) Camera Target X",
    "(O,L) Camera Target Y",
    "(O,L) Camera Target Z",
    "(L,H) Camera Eye X",
    "(L,H) Camera Eye Y",
    "(L,H) Camera Eye Z",
    "(O,L,H) Camera Roll",
    "(O,L,H) Camera Ortho Size",
    "Light 1 Color",
    "Light 1 Intensity",
    "Light 1 Direction",
    "Light 1 Elevation",
    "Light 2 Color",
    "Light 2 Intensity",
    "Light 2 Direction",
    "Light 2 Elevation",
    "Light 3 Color",
    "Light 3 Intensity",
    "Light 3 Direction",
    "Light 3 Elevation",
    "Orbit|Look At|Hand Held",
};

// Each text and its closing zero must fit one row, because the copy is given no length.
char nameBuffers[kNameBufferCount][PF_MAX_PARAM_NAME_LEN + 1];

}  // namespace

const char* const kDetailList =
    "0 x 0|10 x 10|30 x 30|60 x 60|100 x 100|200 x 200|400 x 400|600 x 600|800 x 800|1000 x 1000";

void fillParamNameBuffers()
{
    // The copy goes through the global currentInData, not through an argument, so that pointer
    // must be set before the setup command gets here.
    for (int i = 0; i < kNameBufferCount; ++i)
        currentInData->utils->ansi.strcpy(nameBuffers[i], kNameTexts[i]);
}

void declarePresetPopup(Declarer& d, PF_InData* in_data)
{
    // The preset list and popup; the text grows with the list. A name with
    // '|' would split into two entries, so it is left out of both alike.
    if (d.recording()) {
        // The popup still takes its place while recording, so the shapes after it keep their
        // indices. Presets can't be judged in this run because the shapes are not complete yet.
        d.popup("Effect Presets", 1, 1, kPresetPopupHead, F | S);
        return;
    }
    GrowArray<TextString> found;
    const std::string product = activeFrontEnd().product;
    // Each preset is judged over a unit with the list's defaults, by the
    // values it gives.
    WarpUnit start;
    // check will hold the address of start, and the scan gets the address of check. Both are
    // locals, so neither may be used after this function returns.
    WarpPresetLibrary::PresetCheck check;
    if (d.presetShapes && d.presetFields) {
        // Index i of the list is shape i - 1; the input layer is no field.
        std::vector<PF_ParamDef*> params(d.presetShapes->size() + 1, nullptr);
        // Shape 0, the preset popup itself, goes to params[1], which agrees with kParamPresets;
        // params[0] stays null.
        for (size_t i = 0; i < d.presetShapes->size(); ++i)
            params[i + 1] = const_cast<PF_ParamDef*>(&(*d.presetShapes)[i]);
        popupFieldsFromDefaults(params.data(), start, *d.presetFields);
        check.start = &start;
        // The lambda copies the pointers but not the shapes behind them; those belong to
        // declareParamList and outlive this call.
        check.fits = [params, fields = d.presetFields](WarpUnit& unit) {
            return settingFieldsFit(params.data(), unit, *fields);
        };
    }
    // Without recorded shapes fits is empty, and the scan is given no check at all.
    WarpPresetLibrary::scan(product.c_str(), (product + " Presets").c_str(), found, check.fits ? &check : nullptr);
    GrowArray<TextString> listed;
    std::string presetText = kPresetPopupHead;
    // A name goes into listed and into the text together, which keeps entry 5 + i equal to
    // listed[i]. If A, B|C and D are found, A becomes entry 5 and D entry 6.
    for (const TextString& name : found) {
        const std::string text(name.data, size_t(name.count));
        if (text.find('|') != std::string::npos)
            continue;
        listed.append(name);
        presetText += "|" + text;
    }
    // The filtered list is handed over rather than found, so that stored names and popup entries
    // keep the same positions.
    WarpPresetLibrary::setNames(listed);
    // The 4 counts the fixed entries of kPresetPopupHead, separators included; three presets give
    // 7 choices.
    int presetChoices = 4 + listed.count;
    // With no presets, entry 5 is only a filler and has no element of listed behind it.
    if (listed.count == 0) {
        presetText += "|<None>";
        presetChoices = 5;
    }
    int32_t presetUiFlags = 0;
    // In this host the popup shrinks to one disabled entry without a control in the effect window.
    // It is still declared, since leaving it out would shift every later index.
    if (in_data->appl_id == fourCharCode("KeyG")) {
        presetText = kUnavailablePresets;
        presetChoices = 1;
        presetUiFlags = PF_PUI_NO_ECW_UI | PF_PUI_DISABLED;
    }
    d.popup("Effect Presets", presetChoices, 1, presetText.c_str(), F | S, presetUiFlags);
}

// Declares 14 parameters, counting the group's start and end, to match kWarpGroupSize and the
// WarpParam offsets; groups 1, 2 and 3 therefore start at 40, 54 and 68. Group 1 starts on style
// entry 2, a bend, and the others on None.
void declareWarpGroup(Declarer& d, int k)
{
    char title[16];
    formatInCLocale(title, sizeof title, "Warp %d", k);
    d.groupStart(title, k == 1 ? 0 : T);
    d.popup("Warp Style", 15, k == 1 ? 2 : 1, kStyleList, F | S);
    d.popup("Warp Axis", 3, 2, "X Axis|Y Axis|Z Axis", F | S);
    d.slider("Warp Amount", 25, -10000, 10000, -100, 100, 1, S | T);
    d.slider("Warp Limits", 1000, 0, 10000, 0, 500, 0, S | T);
    d.slider("Limit Smoothing", 20, 0, 100, 0, 100, 1, S | T);
    d.slider("Wave Length", 100, 0, 10000, 0, 500, 0, S | T);
    d.slider("Wave Propagation", 0, -10000, 10000, -100, 100, 0, S | T);
    d.slider("X Warp Center", 0, -100000, 100000, -1000, 1000, 0, S | T);
    d.slider("Y Warp Center", 0, -100000, 100000, -1000, 1000, 0, S | T);
    d.slider("Z Warp Center", 0, -100000, 100000, -1000, 1000, 0, S | T);
    d.slider("Warp Direction", 0, -10000, 10000, -360, 360, 0, S | T);
    d.slider("Warp Rotation", 0, -10000, 10000, -360, 360, 0, S | T);
    d.groupEnd();
}

// Takes indices 6 to 21. The twelve sliders must stay in one run, 9 to 20, because
// paramsToSettings reads them as a single range.
void declareTransformGroup(Declarer& d)
{
    d.groupStart("Transform", T);
    d.popup("Centering", 4, 1, "Select...|Recenter Pivot|Recenter Object|Reset Transform", F | S);
    d.layer("Track 3D Layer", S);
    for (const char* name : {"X Center", "Y Center", "Z Center"})
        d.slider(name, 0, -100000, 100000, -1000, 1000, 0, S | T);
    for (const char* name : {"X Position", "Y Position", "Z Position"})
        d.slider(name, 0, -100000, 100000, -2500, 2500, 0, S | T);
    for (const char* name : {"X Rotation", "Y Rotation", "Z Rotation"})
        d.slider(name, 0, -10000, 10000, -360, 360, 0, S | T);
    for (const char* name : {"X Scale", "Y Scale", "Z Scale"})
        d.slider(name, 100, 1, 10000, 1, 1000, 0, S | T);
    d.groupEnd();
}

// Closes the Camera and Lights subgroups but leaves the outer group open, so the caller can add to
// it and must then call groupEnd itself. The names come from nameBuffers, which must be filled
// first.
void declareCameraAndLights(Declarer& d)
{
    d.groupStart("Camera & Lights", T);
    d.checkbox("Use Comp Camera", true, F | S);
    d.checkbox("Use Comp Lights", false, F | S);
    d.checkbox("Show Lights", false, F | S);
    d.groupStart("Camera", 0);
    d.popup(nameBuffers[kNameView], 3, 1, kViewList, F | S);
    d.popup(nameBuffers[kNameCameraType], 3, 1, nameBuffers[kNameCameraTypeText], F | S);
    d.slider(nameBuffers[kNameCameraLens], 50, 0, 500, 0, 200, 2, S | T);
    d.slider(nameBuffers[kNameTumbleLeft], 0, -500000, 500000, -360, 360, 2, S | T);
    d.slider(nameBuffers[kNameTumbleUp], 0, -500000, 500000, -360, 360, 2, S | T);
    d.slider(nameBuffers[kNameDistance], 900, 0, 500000, 0, 3000, 2, S | T);
    // Relies on the three target names being consecutive in NameBuffer.
    for (int i = kNameTargetX; i <= kNameTargetZ; ++i)
        d.slider(nameBuffers[i], 0, -500000, 500000, -3000, 3000, 2, S | T);
    // The eye axes are written out one by one because Z alone starts at 900, the same default as
    // the camera distance.
    d.slider(nameBuffers[kNameEyeX], 0, -500000, 500000, -3000, 3000, 2, S | T);
    d.slider(nameBuffers[kNameEyeY], 0, -500000, 500000, -3000, 3000, 2, S | T);
    d.slider(nameBuffers[kNameEyeZ], 900, -500000, 500000, -3000, 3000, 2, S | T);
    d.slider(nameBuffers[kNameRoll], 0, -500000, 500000, -360, 360, 2, S | T);
    d.groupEnd();

    d.groupStart("Lights", 0);
    const uint8_t lightColors[2][3] = {{255, 255, 255}, {255, 222, 178}};
    // Each row holds intensity, direction and elevation, in the order the sliders below take them.
    const double lightValues[2][3] = {{100, -38, -42}, {80, 94, 48}};
    for (int n = 0; n < 2; ++n) {
        // The first of this light's four names: 14 for light 1 and 18 for light 2.
        const int b = kNameLight1 + 4 * n;
        d.color(nameBuffers[b], lightColors[n][0], lightColors[n][1], lightColors[n][2], S | T);
        d.slider(nameBuffers[b + 1], lightValues[n][0], 0, 300, 0, 200, 2, S | T);
        d.slider(nameBuffers[b + 2], lightValues[n][1], -7200, 7200, -360, 360, 2, S | T);
        d.slider(nameBuffers[b + 3], lightValues[n][2], -7200, 7200, -90, 90, 2, S | T);
    }
    d.groupEnd();
}

PF_Err declareParamList(PF_InData* in_data, int32_t (*idOf)(int32_t index), const FrontEndParams& fields,
                        void (*list)(Declarer& d, PF_InData* in_data))
{
    std::vector<PF_ParamDef> shapes;
    Declarer recorder(&shapes, idOf);
    list(recorder, in_data);
    Declarer d(in_data, idOf);
    // Recording is finished by now, so the vector no longer grows and pointers into it hold
    // throughout the second run.
    d.presetShapes = &shapes;
    d.presetFields = &fields;
    list(d, in_data);
    // Only the status of the run that declared to the host is returned.
    return d.error();
}

namespace {

void declareTorvalenList(Declarer& d, PF_InData* in_data)
{
    declarePresetPopup(d, in_data);
    d.checkbox("Show Guide Grid", false, F | S);
    d.slider("Grid Spacing", 40, 1, 10000, 1, 100, 0, S | T);
    // The defaults are entries 3 and 4 of the shared list: 30 x 30 for draft and 60 x 60 for best.
    d.popup("Draft Geometric Detail", 10, 3, kDetailList, F | S);
    d.popup("Best Geometric Detail", 10, 4, kDetailList, F | S);

    declareTransformGroup(d);

    d.groupStart("Color Controls", T);
    d.layer("Color Map", F | S);
    d.layer("Backfacing Color Map", F | S);
    d.popup("Material Shading", 3, 2, "Absolute|Shaded|Shaded With Highlights", F | S);
    d.layer("Reflection Map", F | S);
    d.slider("Reflectivity", 0, 0, 100, 0, 100, 1, S | T);
    d.slider("Highlight Sharpness", 80, 2, 200, 2, 200, 1, S | T);
    d.slider("Highlight Brightness", 20, 0, 100, 0, 100, 1, S | T);
    d.groupEnd();

    d.groupStart("Displacement Controls", T);
    d.layer("Displacement Map", F | S);
    d.slider("Displacement Amount", 20, -10000, 10000, -250, 250, 1, S | T);
    d.slider("Displacement Offset", 0, -10000, 10000, -500, 500, 1, S | T);
    d.slider("Displacement Smoothness", 0, 0, 1000, 0, 50, 1, S | T);
    d.popup("Displacement Channel", 5, 1, "RGB|R|G|B|A", F | S);
    d.checkbox("Make Black Pixels Transparent", false, F | S);
    d.slider("Black Pixel Tolerance", 10, 0, 100, 0, 100, 1, S | T);
    d.groupEnd();

    // The three groups fill indices 40 to 81, so the camera group that follows starts at 82.
    for (int k = 1; k <= 3; ++k)
        declareWarpGroup(d, k);

    declareCameraAndLights(d);
    // Joins the group that declareCameraAndLights left open; the groupEnd after it closes that
    // group and takes the last index, 112.
    d.layer("Shadow Catcher Plane", S);
    d.groupEnd();
}

}  // namespace

PF_Err doParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock&, void*)
{
    // The count includes the input layer at index 0, so 113 stands for 112 declared parameters.
    out_data->num_params = kParamCount;
    fillParamNameBuffers();
    return declareParamList(in_data, nullptr, torvalenParams(), declareTorvalenList);
}
