#pragma once
// The per-context texture cache. GL texture names belong to the context that
// made them, and several contexts draw at once (viewer windows, the effect's
// offscreen context, previews): for each of up to six contexts a record keeps
// the textures made from image maps (up to 64) and the cartoon ramps, so that
// a map is uploaded once per context and again only when its media change.
// The least recently used record is taken over by a seventh context, the
// least recently used entry makes room for a 65th.
//
// Media are looked up at the current frame number, the time at which the
// renderers sample image maps. Process-wide and unguarded, like the current
// GL context it follows.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"
#include "foundation/path_string.h"
#include "platform/gl/gl_api.h"

class ImageMap;
class RenderContext;
struct GLRenderOptions;

struct GLTextureEntry {
    char keyName[256] = "";  // the image map's name; empty for ramps
    PathString filePath;     // the map's image-file path
    uint32_t useStamp = 0;
    ColorRGBA flatteningColor{0.0f, 0.0f, 0.0f, 0.0f};  // what transparent parts were blended onto
    uint8_t hasAlpha = 0;    // uploaded as RGBA
    double movieTime = -100.0;  // of the frame held; -100 none
    uint8_t isMovie = 0;
    GLuint texture = 0;      // 0 none
};

struct GLContextTextures {
    GrowArray<GLTextureEntry*> entries;
    uint32_t useStamp = 0;
    HGLRC context = nullptr;
};

class GLTextureCache {
public:
    static constexpr int32_t kContextRecords = 6;
    static constexpr int32_t kEntriesPerContext = 64;

    // Deletes the current context's texture of the map and its entry; the
    // map's file medium leaves the media library too.
    static void dropTexture(ImageMap* map);
    static void releaseAllContexts();

    // The records in use, for inspection.
    static int32_t recordCount();
    static GLContextTextures* record(int32_t i);
    // The record of a context, or none.
    static GLContextTextures* recordOf(HGLRC context);
};

// Makes sure the current context has a texture for the map and binds it
// (GL_TEXTURE_2D); with no map, a new cartoon ramp of the colour (GL_TEXTURE_1D).
// colour is the flattening colour of maps; with colourCheck an RGBA texture
// made on another colour (beyond 0.001 in a channel) is made again.
// The context answers the texture filter preference; null is low quality.
void bindImageMapTexture(ImageMap* map, const ColorRGBA& colour, bool colourCheck,
                         RenderContext* context = nullptr);
// With the options' dropTexturesAfterFrame: the current context's ramps and
// host-map ("|ExtMap") textures go.
void dropFrameTextures(const GLRenderOptions& options);
// Deletes the textures of a context's record and the record; for a context
// that is not current the record is only forgotten.
void releaseContextTextures(HGLRC context);
// Forgets a deleted context's record without any GL call: its names died
// with it.
void forgetContextTextures(HGLRC context);

// The GL calls of the cache, shared with the backdrop.
GLuint generateGLTexture();
// Binds texture 0 to GL_TEXTURE_2D first.
void deleteGLTexture(GLuint texture);
// A mipmapped texture of tightly packed bytes at their own size; 0 on success.
int buildGLMipmaps(GLint components, int32_t width, int32_t height, GLenum format, const void* pixels);
// The minification and magnification filters of the bound 2D texture: trilinear
// with trilinear set, else nearest.
void setGLTextureFilters(bool trilinear);
// The document's HighQualityGLTextures preference (off without a context).
bool highQualityGLTextures(RenderContext* context);
