// Stand-ins until the tile renderer and the preview scenes exist: every entry
// answers none. They are weak so that a program may bring its own.
#include "document/render_to_image.h"

__attribute__((weak)) ImageBuffer* renderSceneToImage(SceneX*, RenderSettings*, int32_t, int32_t)
{
    return nullptr;
}

__attribute__((weak)) ImageBuffer* renderMaterialSwatchImage(SceneX*)
{
    return nullptr;
}

__attribute__((weak)) ImageBuffer* renderLightSwatchImage(SceneX*)
{
    return nullptr;
}

__attribute__((weak)) ImageBuffer* renderLightDirectionImage(SceneX*)
{
    return nullptr;
}

__attribute__((weak)) ImageBuffer* renderObjectStyleSwatchImage(SceneX*)
{
    return nullptr;
}
