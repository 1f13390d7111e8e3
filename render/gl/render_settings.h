#pragma once
// RenderSettings: how a view renders with the software renderer. Every GL
// view context owns one; the document's settings keys reach it through the
// view's setters (gl_view_context.h), the software render driver, the tile
// renderer and the shadow pass read it.

#include <cstdint>

struct RenderSettings {
    enum : int32_t { kRenderShadows = 1 };  // flags bit 0

    int32_t flags = 2;
    double width = 640.0;   // output size in pixels
    double height = 480.0;
    int32_t resolution = 0;  // stored for its settings key
    double dpi = 72.0;       // stored for its settings key
    uint8_t channels = 4;    // 4 with the alpha mask, else 3
    uint8_t bitsPerChannel = 8;
    uint8_t antiAliasGrid = 3;  // subpixels per pixel side, 1 to 5
    int32_t tileArea = 10000;   // largest tile in subpixels
    int32_t occlusion = 1;      // opaque fragments hide what lies behind them
    uint8_t meshMode = 1;       // 1 render meshes, 0 preview meshes
    int32_t filterKind = 0;     // post filter: 0 none; 2 the blur's second form
    float filterWidth = 2.5f;   // post filter radius in pixels
    float filterParam = 1.0f;   // post filter's second value
    int32_t shadowMapSize = 512;
    float pixelAspect = 1.0f;
    int32_t straightAlpha = 1;  // colour divided by alpha where 0 < alpha < 1
    double aspectOverride = 0.0;  // camera aspect used instead of the camera's own when not 0
    int32_t renderWhat = 1;    // stored for its settings key
    int32_t renderFields = 4;  // stored for its settings key
    uint8_t selectedOnly = 0;  // only the first selected object
    uint8_t pixelStorage = 0;  // the image gets the zeroed extra plane
    uint8_t translucentShadows = 0;
};

// The coded settings of the views.
//
// Pixel-aspect presets 1 to 10 and the single-precision aspect of each.
constexpr int32_t kPixelAspectPresetCount = 10;
float pixelAspectOfPreset(int32_t code);  // 0 outside 1 ... 10
// The first preset within 0.01 of the aspect, else 1.
int32_t pixelAspectPresetOf(float aspect);
// Anti-alias levels 1 to 17: the grid and post filter of a level (every code
// outside 2 ... 17 is level 1), and the level of a grid and filter.
void applyAntiAliasLevel(RenderSettings& settings, int32_t code);
int32_t antiAliasLevelOf(const RenderSettings& settings);
