// A stand-in for the software renderer's entries until the tile renderer
// exists: each records what it was handed and answers a small image, so the
// view's software render can be checked around it.
#include "tests/render/software_render_stand_in.h"

#include "document/progress.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"

SoftwareRenderCall lastSoftwareRender;

namespace {

ImageBuffer* recordCall(const char* entry, SceneX* scene, RenderSettings* settings)
{
    lastSoftwareRender.entry = entry;
    lastSoftwareRender.scene = scene;
    if (settings)
        lastSoftwareRender.settings = *settings;
    lastSoftwareRender.stopped = reportProgress(0, 0);
    return new ImageBuffer(2, 2, RGBA8);
}

}  // namespace

ImageBuffer* renderSceneToImage(SceneX* scene, RenderSettings* settings, int32_t, int32_t)
{
    return recordCall("scene", scene, settings);
}

ImageBuffer* renderMaterialSwatchImage(SceneX* scene)
{
    return recordCall("material", scene, nullptr);
}

ImageBuffer* renderLightSwatchImage(SceneX* scene)
{
    return recordCall("light", scene, nullptr);
}

ImageBuffer* renderLightDirectionImage(SceneX* scene)
{
    return recordCall("direction", scene, nullptr);
}

ImageBuffer* renderObjectStyleSwatchImage(SceneX* scene)
{
    return recordCall("style", scene, nullptr);
}
