#pragma once
// The software render to an image: a scene rendered through its camera
// "dflt_cam" tile by tile into a new ImageBuffer, with shadow maps for the
// lights that cast shadows, progress reports and a stop on request
// (reportProgress), and an optional Gaussian pass at the end. Image row 0 is
// the bottom of the picture. Also the four swatch previews rendered from
// preview scenes.
//
// Nothing outlives a call, even one that throws: the tile renderer, the
// shadow camera "shadowmapLight" and the lights' shadow maps are gone when
// it returns. The result image belongs to the caller.

#include <cstdint>

class ImageBuffer;
class LightX;
class SceneX;
class ShadowMap;
struct RenderSettings;
struct TileSettings;

// A new image of the settings' size, or none when stopped, failed, or the
// settings cannot be rendered (grid outside 1 ... 5, tile area below 1, a
// size under one pixel or beyond 32-bit subpixels, no "dflt_cam"); those are
// refused before anything is allocated. shadingMode goes to the materials as
// their still argument (1 for the material and object-style swatches).
ImageBuffer* renderSceneToImage(SceneX* scene, RenderSettings* settings, int32_t showBusyCursor, int32_t shadingMode);

// The depth map of a DIRECTIONAL or SPOT light; none for other types, a map
// size below 1, a light view with nothing in it or of no width or height,
// and when stopped.
ShadowMap* renderShadowMap(SceneX* scene, LightX* light, const RenderSettings& settings);

// What the tile renderer reads of the render settings.
TileSettings tileSettingsOf(const RenderSettings& settings);

// Previews of the preview scenes: material swatch and light swatch 50 x 50,
// light direction 45 x 45, object style 69 x 78, composited over their
// backdrops (not the object style) and turned top row first. A MATTE or
// SHADOW_CATCHER "ballMtl" answers its swatch bitmap without rendering.
ImageBuffer* renderMaterialSwatchImage(SceneX* scene);
ImageBuffer* renderLightSwatchImage(SceneX* scene);
ImageBuffer* renderLightDirectionImage(SceneX* scene);
ImageBuffer* renderObjectStyleSwatchImage(SceneX* scene);

// The backdrops the previews are composited over (RGB8 or RGBA8 of the
// preview's size, not owned). Until one is given, that preview answers none.
enum class PreviewBackdrop : int32_t { kMaterial = 0, kLight = 1, kRound = 2 };
void setPreviewBackdrop(PreviewBackdrop kind, ImageBuffer* image);
ImageBuffer* previewBackdrop(PreviewBackdrop kind);
