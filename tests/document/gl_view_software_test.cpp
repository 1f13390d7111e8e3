// The GL view's software renders through the document: draft settings seen
// by the renderer and put back, Esc stopping a render, and the preview kinds.
#include <gtest/gtest.h>

#include "document/builtin_library.h"
#include "document/render_to_image.h"
#include "foundation/progress.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "tests/document/gl_document_fixture.h"
#include "tests/render/tile_fixtures.h"

using namespace gl_fixtures;

namespace {

class GlViewSoftware : public ::testing::Test {
protected:
    GLViewContext& view() { return doc.view(); }
    RenderSettings& settings() { return *doc.view().settings; }

    Document doc;
};

// What the settings were while the software renderer ran: a progress hook
// installed before the render sees them at the renderer's reports.
RenderSettings settingsDuringRender;
int reportsDuringRender = 0;

void noteSettings(void* context, int32_t, int32_t)
{
    settingsDuringRender = *static_cast<GLViewContext*>(context)->settings;
    ++reportsDuringRender;
}

TEST_F(GlViewSoftware, ADraftSoftwareRenderSwapsGridShadowsAndMeshesAndPutsThemBack)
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

TEST_F(GlViewSoftware, PreviewKindsRenderTheirPreviews)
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

}  // namespace
