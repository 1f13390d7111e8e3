/*
 * Picks a texture for the area behind the scene, binds it and draws one quad sized from camera 0's
 * aperture, lens and far clip. A background image map, when the context has one and uses
 * background media, takes precedence over the checkers; if it cannot be bound, nothing is drawn
 * and the checkers do not step in. The checker texture is kept in GLRenderOptions with the size
 * and colour it was made for, and drawGLBackdrop releases it when the checkers are off. The quad's
 * corners are world coordinates, so the camera matrices must already be loaded.
 */
#include "render/gl/viewer_backdrop.h"

#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/render_context.h"
#include "render/gl/texture_cache.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Binds the checker texture for the current viewport, made again when the
// viewport, the render area or the background colour changed. False when
// the viewport leaves no room for it.
bool bindCheckers(GLRenderOptions& options)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    int width = 0, height = 0;
    checkerTextureSize(vp, options, &width, &height);
    if (width < 1 || height < 1)
        return false;
    const ColorRGBA& bg = options.backgroundColor;
    if (options.checkerTexture != 0 && options.checkerWidth == width && options.checkerHeight == height &&
        !colorsDiffer(options.checkerColor, bg)) {
        glBindTexture(GL_TEXTURE_2D, options.checkerTexture);
        return true;
    }
    options.releaseCheckerTexture();
    options.checkerTexture = generateGLTexture();
    // Clamps before scaling, since converting an out-of-range float to a byte is undefined; 0.5
    // gives 127 and 1.5 gives 255.
    auto byteOf = [](float v) { return uint8_t(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f); };
    uint8_t light[3] = {byteOf(bg.r), byteOf(bg.g), byteOf(bg.b)};
    uint8_t dark[3];
    // A background this dark has little to subtract 40 from, so fixed greys of 40 and 0 keep the
    // squares apart; a mid grey of 0.5 gives 127 and 87 instead.
    if (0.299f * bg.r + 0.587f * bg.g + 0.114f * bg.b < 0.15f) {
        light[0] = light[1] = light[2] = 40;
        dark[0] = dark[1] = dark[2] = 0;
    } else {
        for (int c = 0; c < 3; ++c)
            dark[c] = uint8_t(light[c] > 40 ? light[c] - 40 : 0);
    }
    std::vector<uint8_t> image(size_t(width) * size_t(height) * 3);
    uint8_t* p = image.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3) {
            // Squares are 8 texels wide: texel (8, 0) is dark, (8, 8) is light again.
            const uint8_t* c = ((x / 8) % 2) == ((y / 8) % 2) ? light : dark;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    glBindTexture(GL_TEXTURE_2D, options.checkerTexture);
    buildGLMipmaps(3, width, height, GL_RGB, image.data());
    options.checkerWidth = width;
    options.checkerHeight = height;
    options.checkerColor = bg;
    return true;
}

// Binds the background image's texture; false when its media cannot be had
// or hold no picture.
bool bindBackgroundImage(ImageMap* map, RenderContext* context)
{
    map->premultiply = 1;  // keeps the image's alpha in the texture
    const char* path = map->imageFilePath();
    MediaEntry* media = path && path[0] ? MediaLibrary::findOrLoadMedia(path, map, currentMediaTime, false)
                                        : nullptr;
    int32_t w = 0, h = 0;
    if (!media || !media->texture || media->texture->size(&w, &h) != 0)
        return false;
    bindImageMapTexture(map, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), false, context);
    return true;
}

}  // namespace

// Cuts the viewport down to the render area plus 2 pixels along the side where it is larger: a
// 1000 x 500 viewport at the origin with an 800 x 600 area gives left = right = 99 and a size of
// 802 x 500. If it is larger in both directions, or in neither, the margins stay 0.
void checkerTextureSize(const int viewport[4], const GLRenderOptions& options, int* width, int* height)
{
    int w = viewport[2], h = viewport[3];
    int a = options.renderAreaWidth, b = options.renderAreaHeight;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (w > a && h <= b) {
        left = (w - a) / 2 - 1;
        right = (w - a) - left - 2;
    } else if (h > b && w <= a) {
        top = (h - b) / 2 - 1;
        bottom = (h - b) - top - 2;
    }
    *width = w - viewport[0] - left - right;
    *height = h - viewport[1] - top - bottom;
}

void drawGLBackdrop(SceneX* scene, GLRenderOptions& options, float viewAspect)
{
    if (!(options.displayFlags & GLRenderOptions::kDecorations))
        return;
    RenderContext* context = options.context;
    bool backgroundMedia = context && context->useBackgroundMedia();
    if (!options.alphaCheckers) {
        options.releaseCheckerTexture();
        if (!backgroundMedia)
            return;
    }
    // A view aspect of 0 or less (the profile view's) gives the quad no height.
    if (scene->cameraCount() < 1 || !(viewAspect > 0.0f) || !std::isfinite(viewAspect))
        return;
    auto* camera = static_cast<CameraBase*>(scene->camera(0));
    ImageMap* background = context ? context->backgroundImageMap() : nullptr;
    bool bound;
    if (background && backgroundMedia)
        bound = bindBackgroundImage(background, context);
    else if (options.alphaCheckers)
        bound = bindCheckers(options);
    else
        return;
    if (!bound)
        return;

    // Slightly nearer than the far plane, so that the plane does not clip the quad.
    double z = camera->farClip() * double(0.99f);
    // Half the view's width at distance z by similar triangles: with aperture and lens both 36 and
    // z = 990, w is 495, and an aspect of 2 makes h 247.5.
    double w = camera->aperture() * z * 0.5 / camera->lens();
    double h = w / viewAspect;
    const Matrix4& world = camera->worldMatrix();
    const Vec3 corners[4] = {Vec3(-w, -h, -z), Vec3(w, -h, -z), Vec3(w, h, -z), Vec3(-w, h, -z)};
    const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Lighting is left off on return; white keeps a modulated texture's own colours.
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    setGLTextureFilters((options.textureFlags & GLRenderOptions::kTrilinear) || highQualityGLTextures(context));
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        Vec3 p = world.transformPoint(corners[i]);
        glTexCoord2d(uv[i][0], uv[i][1]);
        glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
