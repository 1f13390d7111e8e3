#pragma once
// The document's software render of a scene at a size, as a picture with
// rows from the top (none when the render gave nothing); its diagnostics
// are kept off the test's output.

#include <memory>

#include "document/render_to_image.h"
#include "render/gl/render_settings.h"
#include "tests/render/gl_fixtures.h"
#include "tests/render/tile_fixtures.h"

inline gl_fixtures::Picture bestPicture(SceneX& scene, int width, int height)
{
    RenderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.flags = 0;
    std::unique_ptr<ImageBuffer> image;
    tile_fixtures::quietly([&] { image.reset(renderSceneToImage(&scene, &settings, 0, 0)); });
    return image ? gl_fixtures::pictureOf(*image) : gl_fixtures::Picture();
}
