#pragma once
// Torvalen's parameter list: the controls it declares to the host, in a fixed
// order. Each parameter's id equals its index, and the host keeps values in
// its projects under those ids, so the order is part of the effect's outside
// interface.

#include <cstdint>

#include "platform/host/host_api.h"

class SequenceLock;

enum TorvalenParam : int32_t {
    kParamInput = 0,
    kParamPresets = 1,
    kParamShowGuideGrid = 2,
    kParamGridSpacing = 3,
    kParamDraftDetail = 4,
    kParamBestDetail = 5,
    kParamTransformGroup = 6,
    kParamCentering = 7,
    kParamTrackLayer = 8,
    kParamXCenter = 9,  // 9-11 X, Y, Z
    kParamXPosition = 12,  // 12-14
    kParamXRotation = 15,  // 15-17
    kParamXScale = 18,  // 18-20
    kParamTransformEnd = 21,
    kParamColorGroup = 22,
    kParamColorMap = 23,
    kParamBackColorMap = 24,
    kParamMaterialShading = 25,
    kParamReflectionMap = 26,
    kParamReflectivity = 27,
    kParamHighlightSharpness = 28,
    kParamHighlightBrightness = 29,
    kParamColorEnd = 30,
    kParamDisplacementGroup = 31,
    kParamDisplacementMap = 32,
    kParamDisplacementAmount = 33,
    kParamDisplacementOffset = 34,
    kParamDisplacementSmoothness = 35,
    kParamDisplacementChannel = 36,
    kParamBlackTransparent = 37,
    kParamBlackTolerance = 38,
    kParamDisplacementEnd = 39,
    kParamWarpGroup1 = 40,  // warp k starts at 40 + 14 (k - 1); see WarpParam
    kParamCameraLightsGroup = 82,
    kParamUseCompCamera = 83,
    kParamUseCompLights = 84,
    kParamShowLights = 85,
    kParamCameraGroup = 86,
    kParamView = 87,
    kParamCameraType = 88,
    kParamCameraLens = 89,
    kParamTumbleLeft = 90,
    kParamTumbleUp = 91,
    kParamCameraDistance = 92,
    kParamTargetX = 93,  // 93-95
    kParamEyeX = 96,  // 96-98
    kParamCameraRoll = 99,
    kParamCameraEnd = 100,
    kParamLightsGroup = 101,
    kParamLight1Color = 102,  // light n: color, intensity, direction, elevation from 102 + 4 (n - 1)
    kParamLightsEnd = 110,
    kParamShadowCatcher = 111,
    kParamCameraLightsEnd = 112,
    kParamCount = 113,
};

// Offsets within a warp group from its group start.
enum WarpParam : int32_t {
    kWarpStyle = 1,
    kWarpAxis = 2,
    kWarpAmount = 3,
    kWarpLimits = 4,
    kWarpSmoothing = 5,
    kWarpWaveLength = 6,
    kWarpPropagation = 7,
    kWarpCenterX = 8,  // 8-10
    kWarpDirection = 11,
    kWarpRotation = 12,
    kWarpGroupEnd = 13,
    kWarpGroupSize = 14,
};

// The Warp Style entry that resets its group ("--- Reset ---").
constexpr int32_t kResetStyleEntry = 17;

// The first index of warp group k (1, 2 or 3).
constexpr int32_t warpGroupStart(int k)
{
    return kParamWarpGroup1 + kWarpGroupSize * (k - 1);
}

// The fixed head of the preset popup; entry 5 + i is preset i.
constexpr const char* kPresetPopupHead = "Select A Preset|------------------|Save...|-----------------";
constexpr int32_t kFirstPresetEntry = 5;

PF_Err doParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                     SequenceLock& lock, void* extra);

// Copies the names of the camera and light controls and the Camera Type text
// with the host's string copy into the buffers the declarations take them from.
void fillParamNameBuffers();
