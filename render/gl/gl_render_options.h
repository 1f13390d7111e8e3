#pragma once
// GLRenderOptions: what the OpenGL renderer draws and how. Every GL view
// context owns one; the view's setters and the effect's render bridge write
// it, the renderer only reads it (apart from the backdrop's checker cache).

#include <cstdint>

#include "foundation/color.h"

class RenderContext;

struct GLRenderOptions {
    // Display flag bits.
    enum : uint8_t {
        kGroundGrid = 0x01,
        kDecorations = 0x02,   // selection highlights and the backdrop
        kRenderAreaMode = 0x04, // the viewer's offscreen render draws the render-area mask
        kLightGizmos = 0x10,
    };
    // Texture flag bits.
    enum : uint8_t {
        kColorMaps = 0x01,
        kReflectionMaps = 0x02,
        kTrilinear = 0x04,
    };

    uint8_t shadingMode = 2;  // 0 unlit outlines, 1 flat lit, 2 smooth lit
    uint8_t textureFlags = 0;
    uint8_t displayFlags = 239;
    ColorRGBA backgroundColor{0.9f, 0.9f, 0.9f, 1.0f};  // cleared with alpha 0
    ColorRGBA objectColor{0.0f, 0.0f, 0.0f, 1.0f};
    ColorRGBA selectedColor{0.0f, 1.0f, 0.0f, 1.0f};
    ColorRGBA firstSelectedColor{1.0f, 0.0f, 0.0f, 1.0f};
    ColorRGBA groupSelectedColor{0.278f, 0.22f, 0.843f, 1.0f};
    float gridHeight = 0.0f;
    float gridExtent = 1200.0f;  // half size
    float gridSpacing = 20.0f;
    // The backdrop's checker texture and what it was made for.
    ColorRGBA checkerColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t checkerWidth = 0;
    int32_t checkerHeight = 0;
    uint32_t checkerTexture = 0;  // of the GL context that made it; 0 none
    uint32_t backgroundTexture = 0;  // a GL texture name the editor may release; 0 none
    uint8_t objectAxes = 0;
    uint8_t alphaCheckers = 0;
    uint8_t actionSafe = 0;
    uint8_t titleSafe = 0;
    uint8_t lowerThird = 0;
    uint8_t upperThird = 0;
    uint8_t twelveFieldGrid = 0;
    uint8_t fourByThreeInside = 0;
    uint8_t showPaths = 0;  // stored for its settings key only
    int32_t pathType = 3;   // stored for its settings key only
    int32_t meshMode = 0;   // asked of every object: 0 preview, 1 render
    float pixelAspect = 1.0f;
    float renderAspect = 0.0f;  // render width / height while a fixed-size offscreen render runs
    int32_t renderAreaWidth = 0;
    int32_t renderAreaHeight = 0;
    double viewportWidth = 300.0;
    double viewportHeight = 200.0;
    double pixelOffsetX = 0.5;  // sub-pixel shift of the projection, in pixels
    double pixelOffsetY = 0.5;
    uint8_t useAlpha = 0;  // colour alpha and transparency into GL alpha; else see-through is stippled
    uint8_t sortedTransparency = 0;
    uint8_t suppressSortedTransparency = 0;
    uint8_t dropTexturesAfterFrame = 1;
    // The document the view draws for (its view context's); not owned. Null
    // answers as no document.
    RenderContext* context = nullptr;

    // Deletes the checker texture when there is one; the owner makes its GL
    // context current first.
    void releaseCheckerTexture();
    // The sorted transparency passes are on.
    bool sortedPasses() const { return useAlpha && sortedTransparency && !suppressSortedTransparency; }
};
