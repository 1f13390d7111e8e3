// The GL view context: its coded settings, offscreen renders and their
// bitmaps and contexts, the window paint, software renders and pixel reads.
#include "render/gl/gl_view_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "document/builtin_library.h"
#include "document/progress.h"
#include "document/render_to_image.h"
#include "foundation/allocate.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/render_settings.h"
#include "tests/render/gl_fixtures.h"
#include "tests/render/tile_fixtures.h"
#include "ui/color.h"
#include "ui/rect.h"
#include "ui/window.h"

using namespace gl_fixtures;

namespace {

class GlViewContext : public ::testing::Test {
protected:
    GLViewContext& view() { return doc.view(); }
    RenderSettings& settings() { return *doc.view().settings; }

    Document doc;
};

TEST_F(GlViewContext, AntiAliasLevelsAndPixelAspectPresetsGoBothWays)
{
    EXPECT_EQ(view().antiAliasLevel(), 6) << "the defaults: grid 3, no filter";
    for (int code = 1; code <= 17; ++code) {
        view().setAntiAliasLevel(code);
        EXPECT_EQ(view().antiAliasLevel(), code);
        EXPECT_EQ(settings().filterParam, 0.0f);
    }
    struct Case {
        int code, grid, filter;
        float radius;
    } cases[] = {{0, 1, 0, 0.0f}, {1, 1, 0, 0.0f}, {2, 2, 0, 0.0f}, {12, 4, 1, 1.0f},
                 {15, 5, 1, 0.6f}, {17, 5, 1, 1.5f}, {18, 1, 0, 0.0f}};
    for (const Case& c : cases) {
        view().setAntiAliasLevel(c.code);
        EXPECT_EQ(settings().antiAliasGrid, c.grid) << c.code;
        EXPECT_EQ(settings().filterKind, c.filter) << c.code;
        EXPECT_EQ(settings().filterWidth, c.radius) << c.code;
    }
    settings().antiAliasGrid = 3;
    settings().filterKind = 1;
    settings().filterWidth = 2.5f;
    EXPECT_EQ(view().antiAliasLevel(), 1);

    const float aspects[] = {1.0f, 0.9f, 1.2f, 1.07f, 1.42f, 1.33f, 1.5f, 2.0f, 0.95f, 1.9f};
    for (int code = 10; code >= 1; --code) {
        view().setPixelAspectPreset(code);
        EXPECT_EQ(settings().pixelAspect, aspects[code - 1]);
        EXPECT_EQ(view().glPixelAspect(), aspects[code - 1]);
        EXPECT_EQ(view().pixelAspectPreset(), code);
    }
    view().setPixelAspectPreset(11);
    EXPECT_EQ(settings().pixelAspect, 1.0f) << "codes outside 1 to 10 change nothing";
    for (float aspect : {1.005f, 0.5f}) {
        settings().pixelAspect = aspect;
        EXPECT_EQ(view().pixelAspectPreset(), 1) << aspect;
    }
}

TEST_F(GlViewContext, SettersReachTheSettingsAndTheOptions)
{
    view().setUseAlphaMask(false);
    EXPECT_EQ(settings().channels, 3);
    view().setViewportSize(720, 486);
    EXPECT_EQ(view().options->viewportWidth, 720.0);
    EXPECT_EQ(view().options->viewportHeight, 486.0);
    view().setShowTextures(true);
    EXPECT_EQ(view().options->textureFlags, 3);
    view().setShowTextures(false);
    EXPECT_EQ(view().options->textureFlags, 0);
    view().setBackgroundColor(qvColor(65535, 0, 32768, 0));  // 16-bit channels
    EXPECT_NEAR(view().options->backgroundColor.r, 1.0f, 1e-5);
    EXPECT_NEAR(view().options->backgroundColor.b, 0.5f, 1e-4);
    EXPECT_EQ(view().options->backgroundColor.a, 1.0f);
    view().setRenderFields(2);
    view().setRender12FieldGrid(1);
    EXPECT_EQ(view().renderFields(), 2);
    EXPECT_EQ(view().render12FieldGrid(), 1);
}

TEST_F(GlViewContext, OffscreenRendersReuseBitmapAndContextAtOneSize)
{
    addCamera(doc.scene());
    view().setRenderSize(32, 24);
    qvBitmap* first = view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    HBITMAP section = first->section;
    HGLRC context = view().offscreenContext;
    view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    EXPECT_EQ(view().effectBitmap->section, section);
    EXPECT_EQ(view().offscreenContext, context);

    qvBitmap* other = view().renderOffscreen(qvRect(0, 0, 40, 30), 32, 0, false, false);
    EXPECT_NE(other->section, section) << "another size makes another bitmap";
    EXPECT_EQ(other->width(), 40);
    EXPECT_EQ(view().offscreenContext, context) << "the context is rebound, not remade";
    EXPECT_EQ(wglGetCurrentContext(), context);

    view().renderOffscreen(qvRect(0, 0, 40, 30), 32, 0, false, true);
    EXPECT_EQ(view().offscreenContext, nullptr) << "released after the render";
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(GlViewContext, WithoutRenderAreaModeTheViewportTakesTheRenderSize)
{
    CameraX* camera = addCamera(doc.scene());
    camera->setAspect(1.25);
    useEffectOptions(view());
    MaterialX* m = addMaterial(doc.scene(), "m", ColorRGBA(1, 1, 1, 1));
    m->style = ABSOLUTE;
    addPlane(doc.scene(), "plane", 200.0, 200.0, 0.0, m);
    view().setRenderSize(40, 30);
    qvBitmap* bitmap = view().renderOffscreen(qvRect(0, 0, 64, 48), 32, 0, false, false);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    EXPECT_EQ(camera->aspect(), 1.25) << "restored after the draw";
    EXPECT_EQ(view().options->renderAspect, 0.0f);
    // The alpha is read back over the whole bitmap: drawn inside the
    // viewport, clear outside it.
    Picture p = pictureOf(*bitmap);
    EXPECT_EQ(p.at(5, 47)[3], 255) << "bottom-left, inside";
    EXPECT_EQ(p.at(50, 47)[3], 0);
    EXPECT_EQ(p.at(5, 5)[3], 0);
}

TEST_F(GlViewContext, TheViewersOffscreenRenderKeepsGlsAlphaAndItsFlags)
{
    addCamera(doc.scene());
    view().setRenderSize(32, 24);
    uint8_t flags = view().options->displayFlags;
    qvBitmap* first = view().renderViewerOffscreen(qvRect(0, 0, 32, 24), 32, 0xffef);
    HGLRC context = view().viewerContext;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(view().renderViewerOffscreen(qvRect(0, 0, 32, 24), 32, 0xffee), first);
    EXPECT_EQ(view().viewerContext, context);
    EXPECT_EQ(view().options->displayFlags, flags) << "the given flags hold for the render only";
    // No alpha read-back: the clear's alpha 0 stays, as GL left it.
    Picture p = pictureOf(*first);
    EXPECT_EQ(p.at(4, 4)[3], 0);
    EXPECT_EQ(p.at(4, 4)[0], 230) << "the viewer's background colour 0.9";
}

TEST_F(GlViewContext, NoDefaultCameraIsAnAllocationFailure)
{
    addCamera(doc.scene())->setName("elsewhere");
    EXPECT_THROW(view().renderOffscreen(qvRect(0, 0, 8, 8), 32, 0, false, false), BadAllocation);
}

TEST_F(GlViewContext, APixelFormatFailureShowsBothTextsAndThrows)
{
    addCamera(doc.scene());
    size_t before = messageBoxRecords().size();
    try {
        view().renderOffscreen(qvRect(0, 0, 8, 8), 24, 0, false, false);
        FAIL() << "a 24-bit bitmap has no offscreen format";
    } catch (const OpenGLSetupError& e) {
        EXPECT_STREQ(e.what(), "OpenGL Error. Unable to proceed.");
    }
    const std::vector<MessageBoxRecord>& shown = messageBoxRecords();
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_EQ(shown[before].text, "GL Setup Failure: ChoosePixelFormat");
    EXPECT_EQ(shown[before + 1].text,
              "There has been a problem with OpenGL. Please update your video card drivers and try again. (2)");
    EXPECT_EQ(shown[before].caption, "Attention !");
    EXPECT_EQ(view().offscreenContext, nullptr);
}

TEST_F(GlViewContext, AWindowPaintDrawsUprightAndTruncatesTheRenderWidth)
{
    addCamera(doc.scene());
    MaterialX* m = addMaterial(doc.scene(), "m", ColorRGBA(0, 0, 1, 1));
    m->style = ABSOLUTE;
    ObjectP* plane = addPlane(doc.scene(), "plane", 200.0, 40.0, 0.0, m);
    plane->localTransform().setTranslate(Vec3(0, -40, 0));  // the lower part of the view
    qvWindow viewer(qvRect(0, 0, 80, 60), nullptr, "viewer", true, true, false, false);
    ASSERT_EQ(viewer.create(), 0u);
    view().setRenderSize(640.7, 480.0);
    view().renderToWindow(&viewer, GLViewContext::kSceneView);

    EXPECT_EQ(settings().width, 640.0);
    EXPECT_EQ(settings().height, 480.0);
    EXPECT_EQ(windowPixel(viewer.handle(), 40, 58), RGB(0, 0, 255)) << "the plane at the window's bottom";
    EXPECT_NE(windowPixel(viewer.handle(), 40, 2), RGB(0, 0, 255));
    EXPECT_EQ(view().options->renderAreaWidth, 80);
    EXPECT_EQ(view().options->renderAreaHeight, 60);

    HGLRC context = view().windowContext;
    view().renderToWindow(&viewer, GLViewContext::kSceneView);
    EXPECT_EQ(view().windowContext, context) << "kept while the root window stays";
    view().releaseWindowContext();
    EXPECT_EQ(view().windowContext, nullptr);
    EXPECT_EQ(view().windowDC, nullptr);
}

// What the settings were while the software renderer ran: a progress hook
// installed before the render sees them at the renderer's reports.
RenderSettings settingsDuringRender;
int reportsDuringRender = 0;

void noteSettings(void* context, int32_t, int32_t)
{
    settingsDuringRender = *static_cast<GLViewContext*>(context)->settings;
    ++reportsDuringRender;
}

TEST_F(GlViewContext, ADraftSoftwareRenderSwapsGridShadowsAndMeshesAndPutsThemBack)
{
    addCamera(doc.scene());
    addPlane(doc.scene(), "plane", 60.0, 45.0, 0.0, addMaterial(doc.scene(), "m", ColorRGBA(1, 0, 0, 1)));
    view().setScene(&doc.scene(), 0);
    view().setRenderSize(8, 6);
    settings().antiAliasGrid = 5;
    settings().flags |= RenderSettings::kRenderShadows;
    settings().meshMode = 1;
    setProgressHook(noteSettings, &view());
    ImageBuffer* image = nullptr;
    tile_fixtures::quietly([&] { image = view().renderSoftware(false, true, false, 1); });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(view().renderedImage, image);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 6);
    ASSERT_GT(reportsDuringRender, 0);
    EXPECT_EQ(settingsDuringRender.antiAliasGrid, 3);
    EXPECT_EQ(settingsDuringRender.flags & RenderSettings::kRenderShadows, 0);
    EXPECT_EQ(settingsDuringRender.meshMode, 0);
    EXPECT_EQ(settingsDuringRender.pixelStorage, 1) << "the extra plane";
    EXPECT_EQ(settings().antiAliasGrid, 5);
    EXPECT_EQ(settings().flags & RenderSettings::kRenderShadows, RenderSettings::kRenderShadows);
    EXPECT_EQ(settings().meshMode, 1);
    EXPECT_EQ(openGLRendering, 0);
    int reports = reportsDuringRender;
    reportProgress(0, 0);
    EXPECT_EQ(reportsDuringRender, reports) << "the render removes the progress hook";

    // Best quality renders with the settings as they are.
    setProgressHook(noteSettings, &view());
    tile_fixtures::quietly([&] { view().renderSoftware(false, false, false, 0); });
    EXPECT_EQ(settingsDuringRender.antiAliasGrid, 5);

    // With progress shown, Esc stops the render through the engine's hook.
    holdKey(VK_ESCAPE, true);
    tile_fixtures::quietly([&] { image = view().renderSoftware(false, false, true, 0); });
    holdKey(VK_ESCAPE, false);
    setAbortState(0, 0);
    EXPECT_EQ(image, nullptr);
}

TEST_F(GlViewContext, PreviewKindsRenderTheirPreviews)
{
    addCamera(doc.scene());
    view().setRenderSize(8, 6);
    // The previews are composited over the built-in backdrops.
    for (int32_t i = 0; i < 3; ++i)
        setPreviewBackdrop(PreviewBackdrop(i), builtInBackdrop(i));
    struct Case {
        int32_t kind;
        int32_t width, height;
    } cases[] = {{GLViewContext::kMaterialSwatch, 50, 50}, {GLViewContext::kLightSwatch, 50, 50},
                 {GLViewContext::kLightDirection, 45, 45}, {GLViewContext::kObjectStyleSwatch, 69, 78},
                 {3, 8, 6}};
    for (const Case& c : cases) {
        view().setScene(&doc.scene(), c.kind);
        EXPECT_EQ(view().renderedImage, nullptr) << "setScene drops the last image";
        ImageBuffer* image = nullptr;
        tile_fixtures::quietly([&] { image = view().renderSoftware(false, false, false, 0); });
        ASSERT_NE(image, nullptr) << c.kind;
        EXPECT_EQ(image->width, c.width) << c.kind;
        EXPECT_EQ(image->height, c.height) << c.kind;
    }
    for (int32_t i = 0; i < 3; ++i)
        setPreviewBackdrop(PreviewBackdrop(i), nullptr);
    view().setScene(nullptr, 0);
    EXPECT_EQ(view().renderSoftware(false, false, false, 0), nullptr) << "no scene, no image";
}

TEST_F(GlViewContext, ReadPixelClampsIntoTheImageButNotPastTheRenderSize)
{
    uint8_t r = 9, g = 9, b = 9, a = 9;
    EXPECT_FALSE(view().readPixel(0, 0, &r, &g, &b, &a));
    EXPECT_EQ(r + g + b + a, 0) << "no image: four zeros";

    view().renderedImage = new ImageBuffer(4, 4, RGBA8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = view().renderedImage->pixels->address(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    view().setRenderSize(4, 4);
    ASSERT_TRUE(view().readPixel(-5, 3, &r, &g, &b, &a));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(a, 255);
    EXPECT_FALSE(view().readPixel(4, 0, &r, &g, &b, &a)) << "x at the render width";
    view().setRenderSize(10, 10);
    ASSERT_TRUE(view().readPixel(8, 9, &r, &g, &b, &a));
    EXPECT_EQ(r, 3) << "clamped into the image";
    EXPECT_EQ(g, 3);
}

}  // namespace
