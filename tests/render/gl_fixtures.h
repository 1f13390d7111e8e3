#pragma once
// Helpers of the OpenGL tests: a view whose context's current scene the
// renderers draw, a camera, planes with materials, offscreen sections with a current
// context, host maps, and pictures read bottom row first and compared with
// golden PNGs under tests/data/gl/ (LUMO_UPDATE_GOLDEN=1 rewrites them).

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "objects/object_p.h"
#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/gl/texture_cache.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/render/fake_render_context.h"
#include "tests/render/render_test_files.h"
#include "tests/support/gl_section.h"
#include "ui/bitmap.h"

namespace gl_fixtures {

// A view as the document's scene manager makes one (shadows on), drawing for
// a fake context whose current scene is an empty scene named "scene".
class View {
public:
    View()
    {
        resetWindowLayer();
        context.scene = &scene_;
        view_.settings->flags |= RenderSettings::kRenderShadows;
        view_.renderShadows = 1;
    }
    ~View() { GLTextureCache::releaseAllContexts(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    SceneX& scene() { return scene_; }
    GLViewContext& view() { return view_; }

    FakeRenderContext context;

private:
    SceneX scene_{"scene"};
    GLViewContext view_{&context};
};

// The default camera at (0, 0, 100) looking down -z, named "dflt_cam".
inline CameraX* addCamera(SceneX& scene, double fieldOfView = 40.0)
{
    auto* camera = new CameraX(&scene, "dflt_cam");
    camera->setFieldOfView(fieldOfView);
    camera->setClip(1.0, 1000.0);
    return camera;
}

inline MaterialX* addMaterial(SceneX& scene, const char* name, const ColorRGBA& diffuse)
{
    auto* material = new MaterialX(&scene, name);
    material->setDiffuse(diffuse);
    material->setAmbient(diffuse);
    return material;
}

// A plane primitive of width x height in the x-y plane at z, facing +z, with
// the material in its first front slot.
inline ObjectP* addPlane(SceneX& scene, const char* name, double width, double height, double z,
                         MaterialX* material)
{
    auto* plane = new ObjectP(&scene, name);
    plane->setPrimitiveType(ObjectP::kPlane);
    plane->setPrimVal1(width);
    plane->setPrimVal2(height);
    plane->markDirty(ObjectP::kRebuildPrimitive);
    plane->localTransform().setTranslate(Vec3(0.0, 0.0, z));
    if (material)
        plane->setSlotMaterial(0, material->name(), 1);
    return plane;
}

inline LightX* addLight(SceneX& scene, const char* name, int32_t type, const Vec3& at)
{
    auto* light = new LightX(&scene, name);
    light->setType(type);
    light->localTransform().setTranslate(at);
    return light;
}

// A host map of an RGBA picture, registered under name; pixel(x, y) with row
// 0 at the bottom.
inline void registerHostPicture(const char* name, int width, int height,
                                const std::function<void(int x, int y, uint8_t* rgba)>& pixel)
{
    ImageBuffer image(width, height, RGBA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, image.pixels->address(x, y));
    auto* texture = new SummedAreaTexture(&image, name, false, false);
    MediaLibrary::registerHostMap(texture, 1);
}

// The options the effect's draft frames render with.
inline void useEffectOptions(GLViewContext& view)
{
    GLRenderOptions& o = *view.options;
    o.backgroundColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    o.useAlpha = 1;
    o.sortedTransparency = 1;
    o.suppressSortedTransparency = 0;
    o.dropTexturesAfterFrame = 0;
    o.displayFlags = 0;
    o.textureFlags = GLRenderOptions::kColorMaps | GLRenderOptions::kReflectionMaps;
}

// An image map of the scene over a host map or file.
inline ImageMap* addImageMap(SceneX& scene, const char* name, const char* path)
{
    auto* map = new ImageMap(&scene, name);
    map->setImageFile(path);
    return map;
}

// A memory context over a 32-bit section with a current GL context.
struct OffscreenGL : GlSection {
    OffscreenGL(int w, int h) : GlSection(w, h), context(newContext()) { makeCurrent(); }
    ~OffscreenGL()
    {
        makeCurrent();
        releaseContextTextures(context);
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    void makeCurrent() { wglMakeCurrent(hdc, context); }

    HGLRC context;
};

// Red, green, blue, alpha rows of a 32-bit offscreen bitmap read bottom row
// first: memory row height - 1 is the picture's top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top

    const uint8_t* at(int x, int yFromTop) const { return &rgba[(size_t(yFromTop) * size_t(width) + size_t(x)) * 4]; }
};

inline Picture pictureOf(const uint8_t* bits, int width, int height, int stride)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &p.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            out[0] = row[x * 4 + 2];
            out[1] = row[x * 4 + 1];
            out[2] = row[x * 4 + 0];
            out[3] = row[x * 4 + 3];
        }
    }
    return p;
}

inline Picture pictureOf(qvBitmap& bitmap)
{
    return pictureOf(bitmap.bits, bitmap.width(), bitmap.height(), bitmap.rowBytes());
}

// A software-rendered image (row 0 at the bottom) as a picture.
inline Picture pictureOf(ImageBuffer& image)
{
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            image.pixels->fetchClamped(x, p.height - 1 - y, &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4]);
    return p;
}

// Pictures of one size side by side, columns to a row, each over the
// backdrop's grey at (x, y) so that what a render left transparent shows.
inline Picture contactSheet(const std::vector<Picture>& panels, int columns,
                            const std::function<int(int x, int y)>& backdrop)
{
    Picture sheet;
    if (panels.empty())
        return sheet;
    const int w = panels[0].width, h = panels[0].height;
    sheet.width = w * columns;
    sheet.height = h * int((panels.size() + size_t(columns) - 1) / size_t(columns));
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
    for (size_t panel = 0; panel < panels.size(); ++panel) {
        const int ox = int(panel % size_t(columns)) * w, oy = int(panel / size_t(columns)) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* q = panels[panel].at(x, y);
                uint8_t* out = &sheet.rgba[(size_t(oy + y) * size_t(sheet.width) + size_t(ox + x)) * 4];
                const int grey = backdrop(x, y);
                for (int k = 0; k < 3; ++k)
                    out[k] = uint8_t((q[k] * q[3] + grey * (255 - q[3])) / 255);
            }
    }
    return sheet;
}

inline std::string outputPng(const std::string& name)
{
    ::mkdir(TEST_OUTPUT_DIR, 0755);
    return std::string(TEST_OUTPUT_DIR) + "/" + name;
}

// Writes the picture as an RGBA PNG.
inline bool writePng(const Picture& p, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr) != 0;
}

inline bool readPng(const std::string& path, Picture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// Writes the picture into build/test-output/ and compares it with the golden
// of the same name in tests/data/gl/, channel by channel within tolerance.
inline void expectMatchesGolden(const Picture& p, const std::string& name, int tolerance = 3)
{
    EXPECT_TRUE(writePng(p, outputPng(name)));
    std::string golden = std::string(TEST_DATA_DIR) + "/gl/" + name;
    if (std::getenv("LUMO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writePng(p, golden));
        return;
    }
    Picture expected;
    ASSERT_TRUE(readPng(golden, &expected)) << golden;
    ASSERT_EQ(expected.width, p.width);
    ASSERT_EQ(expected.height, p.height);
    int worst = 0, worstAt = 0;
    for (size_t i = 0; i < p.rgba.size(); ++i) {
        int d = std::abs(int(p.rgba[i]) - int(expected.rgba[i]));
        if (d > worst) {
            worst = d;
            worstAt = int(i / 4);
        }
    }
    EXPECT_LE(worst, tolerance) << name << ": pixel (" << worstAt % p.width << ", " << worstAt / p.width
                                << ") from the top differs by " << worst;
}

}  // namespace gl_fixtures
