#pragma once
// Quessary's parameter list: the controls of the grid sheet, in a fixed
// order. In the line and colour groups a parameter's id differs from its
// index; the host keeps values in its projects under the ids, code addresses
// parameters by index.

#include <cstdint>

#include "platform/host/host_api.h"

class SequenceLock;

enum GridParam : int32_t {
    kGridInput = 0,
    kGridPresets = 1,
    kGridShapeGroup = 2,
    kGridLeftEdge = 3,  // 3-6 left, right, top, bottom
    kGridRightEdge = 4,
    kGridTopEdge = 5,
    kGridBottomEdge = 6,
    kGridDraftDetail = 7,
    kGridBestDetail = 8,
    kGridShapeEnd = 9,
    kGridTransformGroup = 10,
    kGridCentering = 11,
    kGridTrackLayer = 12,
    kGridXCenter = 13,  // 13-15 X, Y, Z
    kGridXPosition = 16,  // 16-18
    kGridXRotation = 19,  // 19-21
    kGridXScale = 22,  // 22-24
    kGridTransformEnd = 25,
    kGridLineGroup = 26,
    kGridLineLayout = 27,
    kGridHLineWidth = 28,  // 28-31 width, spacing, center, phase shift
    kGridHLineSpacing = 29,
    kGridHLineCenter = 30,
    kGridHPhaseShift = 31,
    kGridVLineWidth = 32,  // 32-35 likewise
    kGridVLineSpacing = 33,
    kGridVLineCenter = 34,
    kGridVPhaseShift = 35,
    kGridLineRotation = 36,
    kGridLineEnd = 37,
    kGridColorGroup = 38,
    kGridColorMap = 39,
    kGridBackColorMap = 40,
    kGridMaterialStyle = 41,
    kGridMaterialShading = 42,
    kGridLineVisibility = 43,
    kGridHLineColor = 44,
    kGridHLineOpacity = 45,
    kGridVLineColor = 46,
    kGridVLineOpacity = 47,
    kGridFillColor = 48,
    kGridFillOpacity = 49,
    kGridReflectionMap = 50,
    kGridReflectivity = 51,
    kGridHighlightSharpness = 52,
    kGridHighlightBrightness = 53,
    kGridColorEnd = 54,
    kGridWarpGroup1 = 55,  // warp k starts at 55 + 14 (k - 1)
    kGridCameraLightsGroup = 97,
    kGridUseCompCamera = 98,
    kGridUseCompLights = 99,
    kGridShowLights = 100,
    kGridCameraGroup = 101,
    kGridView = 102,
    kGridCameraType = 103,
    kGridCameraLens = 104,
    kGridTumbleLeft = 105,
    kGridTumbleUp = 106,
    kGridCameraDistance = 107,
    kGridTargetX = 108,  // 108-110
    kGridEyeX = 111,  // 111-113
    kGridCameraRoll = 114,
    kGridCameraEnd = 115,
    kGridLightsGroup = 116,
    kGridLight1Color = 117,  // light n: color, intensity, direction, elevation from 117 + 4 (n - 1)
    kGridLightsEnd = 125,
    kGridCameraLightsEnd = 126,
    kGridParamCount = 127,
};

// The first index of warp group k (1, 2 or 3).
constexpr int32_t gridWarpGroupStart(int k)
{
    return kGridWarpGroup1 + 14 * (k - 1);
}

// The id of the parameter at an index.
int32_t gridParamId(int32_t index);

PF_Err doGridParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                         SequenceLock& lock, void* extra);
