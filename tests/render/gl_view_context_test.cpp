// The GL view context: its coded settings, offscreen renders and their
// bitmaps and contexts, the window paint, software renders through its
// context and pixel reads.
#include "render/gl/gl_view_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/allocate.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/profile_view_state.h"
#include "render/gl/render_settings.h"
#include "tests/render/gl_fixtures.h"
#include "tests/render/tile_fixtures.h"
#include "ui/color.h"
#include "ui/rect.h"
#include "ui/window.h"

using namespace gl_fixtures;

namespace {

// Each test gets a new View and so starts from the default settings and options. The two helpers
// look the objects up on every call, and settings() expects the view's settings pointer to be set.
class GlViewContext : public ::testing::Test {
protected:
    GLViewContext& view() { return fixture.view(); }
    RenderSettings& settings() { return *fixture.view().settings; }

    View fixture;
};

TEST_F(GlViewContext, AntiAliasLevelsAndPixelAspectPresetsGoBothWays)
{
    EXPECT_EQ(view().antiAliasLevel(), 6) << "the defaults: grid 3, no filter";
    // Every code from 1 to 17 must survive being written and read back, which means that no two of
    // them share the same grid and filter values.
    for (int code = 1; code <= 17; ++code) {
        view().setAntiAliasLevel(code);
        EXPECT_EQ(view().antiAliasLevel(), code);
        EXPECT_EQ(settings().filterParam, 0.0f);
    }
    // Codes outside 1 to 17 are not ignored but set the plain state of code 1. Both 0 and 18 are
    // tried straight after 17, so grid 5 with radius 1.5 must turn into grid 1 without a filter.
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
    // A width of 2.5 belongs to no code, and a combination that matches none reads back as level
    // 1.
    settings().antiAliasGrid = 3;
    settings().filterKind = 1;
    settings().filterWidth = 2.5f;
    EXPECT_EQ(view().antiAliasLevel(), 1);

    // Indexed by code - 1, so code 4 stands for 1.07. Exact comparison works because the setter
    // stores the same float constants.
    const float aspects[] = {1.0f, 0.9f, 1.2f, 1.07f, 1.42f, 1.33f, 1.5f, 2.0f, 0.95f, 1.9f};
    // Counting down ends on code 1, and its aspect of 1.0 is what the check after the loop finds
    // unchanged.
    for (int code = 10; code >= 1; --code) {
        view().setPixelAspectPreset(code);
        EXPECT_EQ(settings().pixelAspect, aspects[code - 1]);
        EXPECT_EQ(view().glPixelAspect(), aspects[code - 1]);
        EXPECT_EQ(view().pixelAspectPreset(), code);
    }
    view().setPixelAspectPreset(11);
    EXPECT_EQ(settings().pixelAspect, 1.0f) << "codes outside 1 to 10 change nothing";
    // Both values read as code 1: 1.005 is only 0.005 from that preset's 1.0, while 0.5 is near no
    // preset and falls back to it.
    for (float aspect : {1.005f, 0.5f}) {
        settings().pixelAspect = aspect;
        EXPECT_EQ(view().pixelAspectPreset(), 1) << aspect;
    }
}

TEST_F(GlViewContext, SettersReachTheSettingsAndTheOptions)
{
    // Without the alpha mask three channels remain.
    view().setUseAlphaMask(false);
    EXPECT_EQ(settings().channels, 3);
    view().setViewportSize(720, 486);
    EXPECT_EQ(view().options->viewportWidth, 720.0);
    EXPECT_EQ(view().options->viewportHeight, 486.0);
    view().setShowTextures(true);
    EXPECT_EQ(view().options->textureFlags, 3);
    view().setShowTextures(false);
    EXPECT_EQ(view().options->textureFlags, 0);
    // Channels are scaled by 65535, so 32768 becomes 0.500008, within the tolerance of 0.5. The
    // alpha passed in is 0, yet the stored one is 1.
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
    addCamera(fixture.scene());
    view().setRenderSize(32, 24);
    qvBitmap* first = view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    // The section and context handles are copied out, because later renders may replace what the
    // view and the returned bitmap hold.
    HBITMAP section = first->section;
    HGLRC context = view().offscreenContext;
    view().renderOffscreen(qvRect(0, 0, 32, 24), 32, 0, false, false);
    EXPECT_EQ(view().effectBitmap->section, section);
    EXPECT_EQ(view().offscreenContext, context);

    qvBitmap* other = view().renderOffscreen(qvRect(0, 0, 40, 30), 32, 0, false, false);
    EXPECT_NE(other->section, section) << "another size makes another bitmap";
    EXPECT_EQ(other->width(), 40);
    EXPECT_EQ(view().offscreenContext, context) << "the context is rebound, not remade";
    // After a render that keeps its context, that context also stays current, so callers can go on
    // with GL calls directly.
    EXPECT_EQ(wglGetCurrentContext(), context);

    // The last argument asks for the release. The context must also stop being current, or the
    // thread would be left on a deleted one.
    view().renderOffscreen(qvRect(0, 0, 40, 30), 32, 0, false, true);
    EXPECT_EQ(view().offscreenContext, nullptr) << "released after the render";
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(GlViewContext, WithoutRenderAreaModeTheViewportTakesTheRenderSize)
{
    CameraX* camera = addCamera(fixture.scene());
    // Chosen to differ from both 40 / 30 and 64 / 48, which are 1.33, so an aspect left over from
    // the draw would show.
    camera->setAspect(1.25);
    useEffectOptions(view());
    MaterialX* m = addMaterial(fixture.scene(), "m", ColorRGBA(1, 1, 1, 1));
    m->style = ABSOLUTE;
    addPlane(fixture.scene(), "plane", 200.0, 200.0, 0.0, m);
    view().setRenderSize(40, 30);
    // The bitmap is larger than the render size on purpose: the part beyond 40 x 30 shows whether
    // the viewport was held to the render size.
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
    // GL puts the viewport at the lower left, while the picture's rows count from the top. In a
    // bitmap 48 high it covers columns 0 to 39 and rows 18 to 47, so (5, 47) is inside, (50, 47)
    // lies to its right and (5, 5) above it.
    EXPECT_EQ(p.at(5, 47)[3], 255) << "bottom-left, inside";
    EXPECT_EQ(p.at(50, 47)[3], 0);
    EXPECT_EQ(p.at(5, 5)[3], 0);
}

TEST_F(GlViewContext, TheViewersOffscreenRenderKeepsGlsAlphaAndItsFlags)
{
    addCamera(fixture.scene());
    view().setRenderSize(32, 24);
    uint8_t flags = view().options->displayFlags;
    // This render keeps its context in viewerContext, apart from the offscreenContext that
    // renderOffscreen() uses.
    qvBitmap* first = view().renderViewerOffscreen(qvRect(0, 0, 32, 24), 32, 0xffef);
    HGLRC context = view().viewerContext;
    ASSERT_NE(context, nullptr);
    // Other flags at the same size must neither make a new bitmap nor a new context.
    EXPECT_EQ(view().renderViewerOffscreen(qvRect(0, 0, 32, 24), 32, 0xffee), first);
    EXPECT_EQ(view().viewerContext, context);
    EXPECT_EQ(view().options->displayFlags, flags) << "the given flags hold for the render only";
    // No alpha read-back: the clear's alpha 0 stays, as GL left it.
    Picture p = pictureOf(*first);
    EXPECT_EQ(p.at(4, 4)[3], 0);
    // 0.9 * 255 is 229.5, which is stored as 230.
    EXPECT_EQ(p.at(4, 4)[0], 230) << "the viewer's background colour 0.9";
}

TEST_F(GlViewContext, NoDefaultCameraIsAnAllocationFailure)
{
    // The scene still has a camera, but under another name, so the search for the default one
    // comes back empty and the render throws.
    addCamera(fixture.scene())->setName("elsewhere");
    EXPECT_THROW(view().renderOffscreen(qvRect(0, 0, 8, 8), 32, 0, false, false), BadAllocation);
}

TEST_F(GlViewContext, APixelFormatFailureShowsBothTextsAndThrows)
{
    addCamera(fixture.scene());
    // The records pile up over the whole run, so the test counts from here and not from zero.
    size_t before = messageBoxRecords().size();
    try {
        view().renderOffscreen(qvRect(0, 0, 8, 8), 24, 0, false, false);
        FAIL() << "a 24-bit bitmap has no offscreen format";
    } catch (const OpenGLSetupError& e) {
        EXPECT_STREQ(e.what(), "OpenGL Error. Unable to proceed.");
    }
    const std::vector<MessageBoxRecord>& shown = messageBoxRecords();
    // Has to stop the test on a mismatch, because the lines below index both new records. The
    // failing step is named first, then comes the general text.
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_EQ(shown[before].text, "GL Setup Failure: ChoosePixelFormat");
    EXPECT_EQ(shown[before + 1].text,
              "There has been a problem with OpenGL. Please update your video card drivers and try again. (2)");
    EXPECT_EQ(shown[before].caption, "Attention !");
    // A failed setup must leave no half-made context behind, or the next render would try to use
    // it.
    EXPECT_EQ(view().offscreenContext, nullptr);
}

TEST_F(GlViewContext, AWindowPaintDrawsUprightAndTruncatesTheRenderWidth)
{
    addCamera(fixture.scene());
    MaterialX* m = addMaterial(fixture.scene(), "m", ColorRGBA(0, 0, 1, 1));
    m->style = ABSOLUTE;
    ObjectP* plane = addPlane(fixture.scene(), "plane", 200.0, 40.0, 0.0, m);
    plane->localTransform().setTranslate(Vec3(0, -40, 0));  // the lower part of the view
    qvWindow viewer(qvRect(0, 0, 80, 60), nullptr, "viewer", true, true, false, false);
    ASSERT_EQ(viewer.create(), 0u);
    // The fraction tells cutting from rounding: 640.7 has to become 640, where rounding would give
    // 641.
    view().setRenderSize(640.7, 480.0);
    view().renderToWindow(&viewer, GLViewContext::kSceneView);

    EXPECT_EQ(settings().width, 640.0);
    EXPECT_EQ(settings().height, 480.0);
    // Window rows count down from the top, so in a window 60 high row 58 is at the bottom edge and
    // row 2 near the top. A picture drawn upside down would swap the two results.
    EXPECT_EQ(windowPixel(viewer.handle(), 40, 58), RGB(0, 0, 255)) << "the plane at the window's bottom";
    EXPECT_NE(windowPixel(viewer.handle(), 40, 2), RGB(0, 0, 255));
    // The render area follows the window's 80 x 60 and not the render size of 640 x 480.
    EXPECT_EQ(view().options->renderAreaWidth, 80);
    EXPECT_EQ(view().options->renderAreaHeight, 60);

    HGLRC context = view().windowContext;
    view().renderToWindow(&viewer, GLViewContext::kSceneView);
    EXPECT_EQ(view().windowContext, context) << "kept while the root window stays";
    // The view belongs to the fixture and outlives the local window, so its context and device
    // context are given back while the window still exists.
    view().releaseWindowContext();
    EXPECT_EQ(view().windowContext, nullptr);
    EXPECT_EQ(view().windowDC, nullptr);
}

// A profile edit state with no style bound that counts how often the view
// asked for one.
class CountingProfileState final : public ProfileViewState {
public:
    ObjectXStyle* objectStyle() const override
    {
        // Counting happens here because a paint asks for the style once, which makes the count
        // equal to the number of paints that used this state.
        ++asked;
        return nullptr;
    }
    PieceIntervals* pieceIntervals(bool, int32_t) const override { return nullptr; }
    const GrowArray<double>* pointParameters(bool, int32_t) const override { return nullptr; }
    int32_t pickedSide() const override { return kNoSide; }
    int32_t pickedPiece() const override { return -1; }
    int32_t pickedInterval() const override { return -1; }
    int32_t pickedMarker() const override { return kNoMarker; }
    int32_t currentMaterial() const override { return 0; }
    double currentParameter() const override { return -1.0; }
    double boundaryParameter() const override { return -1.0; }
    Vec2 highlightPoint() const override { return Vec2{0.0, 0.0}; }
    Vec2 highlightDirection() const override { return Vec2{0.0, 1.0}; }

    // Mutable because objectStyle() is const and still has to count.
    mutable int asked = 0;
};

TEST_F(GlViewContext, AProfilePaintDrawsTheStateItsContextAnswers)
{
    qvWindow viewer(qvRect(0, 0, 40, 30), nullptr, "profile", true, true, false, false);
    ASSERT_EQ(viewer.create(), 0u);
    CountingProfileState state;
    // The context holds a plain pointer to a local object. Setting it to null further down serves
    // the second case and also keeps the pointer from outliving the state.
    fixture.context.profileState = &state;
    view().renderToWindow(&viewer, GLViewContext::kProfileView);
    EXPECT_EQ(state.asked, 1);
    fixture.context.profileState = nullptr;
    view().renderToWindow(&viewer, GLViewContext::kProfileView);
    EXPECT_EQ(state.asked, 1) << "without a state only the clear is drawn";
    view().releaseWindowContext();
}

// The document's software render sits behind the view's context: a draft
// hands it the draft settings and the view's own come back after, also when
// the render throws; previews go by their kind; without a context nothing renders.
TEST_F(GlViewContext, SoftwareRendersGoThroughTheContextWithTheDraftSettings)
{
    addCamera(fixture.scene());
    view().setScene(&fixture.scene(), 0);
    view().setRenderSize(8, 6);
    // All three values differ from what a draft uses (grid 3, no shadows, mesh mode 0), so both
    // the switch to the draft settings and the return from it can be seen.
    settings().antiAliasGrid = 5;
    settings().flags |= RenderSettings::kRenderShadows;
    settings().meshMode = 1;
    // A copy is needed: the callback is handed the view's own settings object, whose draft values
    // are gone again once renderSoftware() returns.
    RenderSettings seen;
    fixture.context.renderScene = [&](SceneX* drawn, RenderSettings* given) {
        EXPECT_EQ(drawn, &fixture.scene());
        // The draft is written into the view's own settings and not into a separate object, which
        // is why they must be restored afterwards.
        EXPECT_EQ(given, view().settings);
        seen = *given;
        return new ImageBuffer(8, 6, RGBA8);
    };
    auto expectOwnSettings = [&](const char* when) {
        EXPECT_EQ(settings().antiAliasGrid, 5) << when;
        EXPECT_EQ(settings().flags & RenderSettings::kRenderShadows, RenderSettings::kRenderShadows) << when;
        EXPECT_EQ(settings().meshMode, 1) << when;
    };

    // The second argument asks for a draft and the last is passed on as the pixel storage. The
    // image the callback made is returned and also kept as renderedImage.
    ImageBuffer* image = view().renderSoftware(false, true, false, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(view().renderedImage, image);
    EXPECT_EQ(seen.antiAliasGrid, 3);
    EXPECT_EQ(seen.flags & RenderSettings::kRenderShadows, 0);
    EXPECT_EQ(seen.meshMode, 0);
    EXPECT_EQ(seen.pixelStorage, 1) << "the extra plane";
    expectOwnSettings("after a draft");

    view().renderSoftware(false, false, false, 0);
    EXPECT_EQ(seen.antiAliasGrid, 5) << "best quality renders with the settings as they are";

    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit the callback.
    fixture.context.renderScene = [](SceneX*, RenderSettings*) -> ImageBuffer* { throw BadAllocation(); };
    EXPECT_THROW(view().renderSoftware(false, true, false, 0), BadAllocation);
    expectOwnSettings("after a draft that threw");
    // Draft, best quality and the throwing render make three, so a render is counted even if its
    // callback throws.
    EXPECT_EQ(fixture.context.sceneRenders, 3);

    fixture.context.renderPreview = [](int32_t, SceneX*) { return new ImageBuffer(2, 2, RGBA8); };
    for (int32_t kind : {GLViewContext::kMaterialSwatch, GLViewContext::kLightSwatch, GLViewContext::kLightDirection,
                         GLViewContext::kObjectStyleSwatch}) {
        // The kind given with the scene picks the callback: 0 went to renderScene above, and these
        // four go to renderPreview.
        view().setScene(&fixture.scene(), kind);
        EXPECT_NE(view().renderSoftware(false, true, false, 0), nullptr) << kind;
        EXPECT_EQ(fixture.context.previewKind, kind);
    }
    EXPECT_EQ(fixture.context.previewRenders, 4);
    EXPECT_EQ(fixture.context.sceneRenders, 3) << "previews are not scene renders";

    GLViewContext bare;
    bare.setScene(&fixture.scene(), 0);
    EXPECT_EQ(bare.renderSoftware(false, true, false, 0), nullptr) << "no context, no image";
    EXPECT_EQ(bare.settings->antiAliasGrid, RenderSettings().antiAliasGrid);
}

TEST_F(GlViewContext, ReadPixelClampsIntoTheImageButNotPastTheRenderSize)
{
    // Starting at 9 shows that a failed read really writes the zeros and does not leave the
    // outputs as they were. The values are unsigned, so their sum is 0 only if all four are.
    uint8_t r = 9, g = 9, b = 9, a = 9;
    EXPECT_FALSE(view().readPixel(0, 0, &r, &g, &b, &a));
    EXPECT_EQ(r + g + b + a, 0) << "no image: four zeros";

    view().renderedImage = new ImageBuffer(4, 4, RGBA8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each pixel stores its own coordinates in red and green, so a read reveals which
            // pixel it came from.
            uint8_t* p = view().renderedImage->pixels->address(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    view().setRenderSize(4, 4);
    // A negative x is moved to column 0, and the row arrives unflipped: y = 3 reads green 3.
    ASSERT_TRUE(view().readPixel(-5, 3, &r, &g, &b, &a));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(a, 255);
    // The limit is tested on the coordinate as given. Clamping first would turn 4 into 3 and let
    // the read succeed.
    EXPECT_FALSE(view().readPixel(4, 0, &r, &g, &b, &a)) << "x at the render width";
    // Now the render size exceeds the 4 x 4 image. (8, 9) is below 10 on both axes and passes the
    // limit, then is clamped to (3, 3).
    view().setRenderSize(10, 10);
    ASSERT_TRUE(view().readPixel(8, 9, &r, &g, &b, &a));
    EXPECT_EQ(r, 3) << "clamped into the image";
    EXPECT_EQ(g, 3);
}

}  // namespace
