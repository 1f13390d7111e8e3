#pragma once
// The software renderer's entries: a scene rendered to a new image with the
// view's settings, and the four swatch previews. Each answers a new image the
// caller owns, or none when stopped or failed.

#include <cstdint>

class ImageBuffer;
class SceneX;
struct RenderSettings;

ImageBuffer* renderSceneToImage(SceneX* scene, RenderSettings* settings, int32_t showBusyCursor, int32_t shadingMode);
ImageBuffer* renderMaterialSwatchImage(SceneX* scene);
ImageBuffer* renderLightSwatchImage(SceneX* scene);
ImageBuffer* renderLightDirectionImage(SceneX* scene);
ImageBuffer* renderObjectStyleSwatchImage(SceneX* scene);
