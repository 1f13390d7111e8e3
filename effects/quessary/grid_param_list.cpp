/*
 * Declares Quessary's controls to the host in the order of the GridParam indices and gives each
 * index its id. doGridParamsSetup sets the parameter count, fills the name buffers and hands
 * declareParamList two functions: declareGridList, which makes the calls, and gridParamId, which
 * supplies the ids. The calls carry no index, so a control's index follows from the place of its
 * call; one added, dropped or moved here needs the same change in the enum.
 */
#include "effects/quessary/grid_param_list.h"

#include <string>

#include "effects/quessary/grid_settings.h"
#include "effects/torvalen/param_declarer.h"
#include "effects/torvalen/param_list.h"

namespace {

constexpr int32_t F = kParamFlagF;
constexpr int32_t S = kParamFlagS;
constexpr int32_t T = kParamFlagT;

}  // namespace

// The mapping is one to one: index 27 gives 28, the H indices 28 to 31 give the odd ids 29 to 35,
// the V indices 32 to 35 give the even ids 30 to 36, and 36 to 42 give 37 to 43. A changed result
// would attach values saved in projects to another control.
int32_t gridParamId(int32_t index)
{
    // Line Visibility (index 43) holds id 27; the line controls follow it,
    // horizontal and vertical interleaved by id.
    if (index == kGridLineVisibility)
        return 27;
    if (index == kGridLineLayout)
        return 28;
    if (index >= kGridHLineWidth && index <= kGridHPhaseShift)
        return 29 + 2 * (index - kGridHLineWidth);
    if (index >= kGridVLineWidth && index <= kGridVPhaseShift)
        return 30 + 2 * (index - kGridVLineWidth);
    if (index >= kGridLineRotation && index <= kGridMaterialShading)
        return index + 1;
    // Indices up to 26 and from 44 on are their own ids.
    return index;
}

namespace {

void declareGridList(Declarer& d, PF_InData* in_data)
{
    declarePresetPopup(d, in_data);

    d.groupStart("Shape Controls", 0);
    d.slider("Left Edge", 400, 0, 100000, 0, 1000, 0, S | T);
    d.slider("Right Edge", 400, 0, 100000, 0, 1000, 0, S | T);
    d.slider("Top Edge", 300, 0, 100000, 0, 1000, 0, S | T);
    d.slider("Bottom Edge", 300, 0, 100000, 0, 1000, 0, S | T);
    d.popup("Draft Geometric Detail", 10, 3, kDetailList, F | S);
    d.popup("Best Geometric Detail", 10, 4, kDetailList, F | S);
    d.groupEnd();

    declareTransformGroup(d);

    d.groupStart("Line Controls", T);
    d.popup("Line Layout", 4, 1, "Grid Paper|Radial Circles|Radial Squares|Radial Triangles", F | S);
    // H runs first and takes indices 28 to 31, V takes 32 to 35. Each joined name is a temporary
    // that lives until its call ends.
    for (const char* axis : {"H", "V"}) {
        const std::string a = axis;
        d.slider((a + " Line Width").c_str(), 3, 0, 10000, 1, 100, 1, S | T);
        d.slider((a + " Line Spacing").c_str(), a == "H" ? 40 : 30, 1, 10000, 1, 100, 0, S | T);
        d.slider((a + " Line Center").c_str(), 0, -10000, 10000, -1000, 1000, 0, S | T);
        d.slider((a + " Phase Shift").c_str(), 0, -10000, 10000, -200, 200, 0, S | T);
    }
    d.slider("Line Rotation", 0, -10000, 10000, -360, 360, 1, S | T);
    d.groupEnd();

    d.groupStart("Color Controls", T);
    d.layer("Color Map", F | S);
    d.layer("Backfacing Color Map", F | S);
    d.popup("Material Style", 4, 2,
            "Solid Without Lines|Solid With Lines|Wireframe|Filled Wireframe|Hidden Line|Filled Hidden Line", F | S);
    d.popup("Material Shading", 3, 2, "Absolute|Shaded|Shaded With Highlights", F | S);
    d.popup("Line Visibility", 4, 1, "All Visible|H Lines Only|V Lines Only|All Invisible", F | S);
    d.color("H Line Color", 51, 51, 158, S | T);
    d.slider("H Line Opacity", 100, 0, 100, 0, 100, 1, S | T);
    d.color("V Line Color", 51, 51, 158, S | T);
    d.slider("V Line Opacity", 100, 0, 100, 0, 100, 1, S | T);
    d.color("Fill Color", 128, 128, 255, S | T);
    d.slider("Fill Opacity", 100, 0, 100, 0, 100, 1, S | T);
    d.layer("Reflection Map", F | S);
    d.slider("Reflectivity", 0, 0, 100, 0, 100, 1, S | T);
    d.slider("Highlight Sharpness", 80, 2, 200, 2, 200, 1, S | T);
    d.slider("Highlight Brightness", 20, 0, 100, 0, 100, 1, S | T);
    d.groupEnd();

    for (int k = 1; k <= 3; ++k)
        declareWarpGroup(d, k);

    declareCameraAndLights(d);
    // Closes the camera and lights group at index 126, the last one in the enum.
    d.groupEnd();
}

}  // namespace

PF_Err doGridParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock&,
                         void*)
{
    // The count of 127 includes the input layer at index 0, for which declareGridList makes no
    // call.
    out_data->num_params = kGridParamCount;
    fillParamNameBuffers();
    return declareParamList(in_data, gridParamId, quessaryParams(), declareGridList);
}
