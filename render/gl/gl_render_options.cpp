/*
 * Frees the cached checker texture and zeroes its name, so a repeat does nothing.
 */
#include "render/gl/gl_render_options.h"

#include "render/gl/texture_cache.h"

void GLRenderOptions::releaseCheckerTexture()
{
    if (checkerTexture != 0)
        deleteGLTexture(checkerTexture);
    checkerTexture = 0;
}
