// The viewer's extras: the backdrop, the gizmos and the overlays.
#include "render/gl/viewer_backdrop.h"
#include "render/gl/viewer_gizmos.h"
#include "render/gl/viewer_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/gl/gl_render_options.h"
#include "render/gl/scene_renderer.h"
#include "scene/image_file.h"
#include "tests/render/gl_fixtures.h"

using namespace gl_fixtures;

namespace {

// The pixel at (x, y) from the top of a current 32-bit offscreen context.
const uint8_t* pixel(const OffscreenGL& gl, int x, int yFromTop)
{
    // Drawing must have finished before the bytes are read straight out of gl.pixels, because GL
    // commands may otherwise still be pending.
    glFinish();
    // Rows are stored from the bottom up: in a context 64 high, yFromTop 4 is stored row 59. Each
    // pixel takes 4 bytes with no padding between rows.
    return static_cast<const uint8_t*>(gl.pixels) + (size_t(gl.height - 1 - yFromTop) * gl.width + x) * 4;
}

// Lines drawn in feedback mode, each with its first vertex's colour.
struct FedLine {
    float x0, y0, z0, x1, y1, z1;
    float r, g, b;
};

// Runs draw in GL's feedback mode, where primitives come back as transformed, clipped vertices in
// a float buffer instead of becoming pixels. The caller needs a current context and must set the
// matrices first, since a line outside the view volume leaves no record.
template <class Draw>
std::vector<FedLine> feedbackLines(Draw draw)
{
    // Room for 65536 floats, or 4369 lines of 15 floats. If the buffer overflows, glRenderMode
    // returns a negative count and the loop below does not run.
    std::vector<GLfloat> buffer(1 << 16);
    // GL refuses a feedback buffer set while feedback mode is already on, so this comes before the
    // switch.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode is what returns the number of floats written.
    GLint n = glRenderMode(GL_RENDER);
    std::vector<FedLine> lines;
    for (GLint i = 0; i < n;) {
        GLfloat token = buffer[size_t(i)];
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            const GLfloat* v = &buffer[size_t(i) + 1];
            // A GL_3D_COLOR vertex is seven floats, x y z r g b a, so the first colour starts at
            // v[3] and the second vertex at v[7].
            lines.push_back({v[0], v[1], v[2], v[7], v[8], v[9], v[3], v[4], v[5]});
            // One token and two vertices of seven floats.
            i += 15;
        } else if (token == GL_POINT_TOKEN) {
            i += 8;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon record is its token, a vertex count and the vertices: a triangle takes 2 +
            // 3 x 7 = 23 floats.
            i += 2 + GLint(buffer[size_t(i) + 1]) * 7;
        } else {
            i += 1;
        }
    }
    return lines;
}

// A world of +-2000 in every direction seen whole.
void wideOrtho()
{
    // In an 8 x 8 context one pixel spans 500 world units. The modelview matrix is left as the
    // current one.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2000, 2000, -2000, 2000, -2000, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Each test gets a fresh fixture object from gtest, so scene and context changes do not carry over
// between tests.
class GlViewerExtras : public ::testing::Test {
protected:
    // A camera, and options that draw the checker backdrop alone over a
    // square viewport of side.
    GLRenderOptions backdropOnly(int side)
    {
        addCamera(fixture.scene())->setAspect(1.0);
        GLRenderOptions options;
        options.context = &fixture.context;
        options.alphaCheckers = 1;
        // Assigned, not or-ed in, so the default display flags are dropped.
        options.displayFlags = GLRenderOptions::kDecorations;
        options.viewportWidth = options.viewportHeight = side;
        return options;
    }

    // Options from backdropOnly point into this view's context, so it must outlive them.
    View fixture;
};

TEST_F(GlViewerExtras, GroundGridLineCounts)
{
    OffscreenGL gl(8, 8);
    wideOrtho();
    GLRenderOptions options;
    // 60 lines on either side of the centre in two directions make 240, and the two centre lines
    // make 242.
    EXPECT_EQ(feedbackLines([&] { drawGroundGridGL(options); }).size(), 4u * 60u + 2u);
    options.gridExtent = 10.0f;
    std::vector<FedLine> centre = feedbackLines([&] { drawGroundGridGL(options); });
    ASSERT_EQ(centre.size(), 2u) << "an extent below the spacing leaves the centre lines";
    EXPECT_FLOAT_EQ(centre[0].r, 0.5f);
    // The extent stays at 10, which still drew two lines, so the flag alone must stop them.
    options.displayFlags &= ~GLRenderOptions::kGroundGrid;
    EXPECT_TRUE(feedbackLines([&] { drawGroundGridGL(options); }).empty());
}

TEST_F(GlViewerExtras, LightGizmosTakeTheLightsColourWithinBounds)
{
    OffscreenGL gl(8, 8);
    GLRenderOptions options;
    options.displayFlags |= GLRenderOptions::kLightGizmos;
    struct Case {
        double intensity;
        float grey;
    } cases[] = {{0.5, 0.5f}, {0.05, 0.1f}, {2.0, 0.95f}};
    for (const Case& c : cases) {
        // A new scene for each case keeps lines[0] the line of this case's light.
        SceneX scene("gizmos");
        LightX* light = addLight(scene, "point", LightX::POINT, Vec3(0, 0, 0));
        light->setIntensity(c.intensity);
        wideOrtho();
        std::vector<FedLine> lines = feedbackLines([&] { drawLightGizmosGL(&scene, options); });
        // Two circles (32 and 16 segments) and 17 rays in each of two planes.
        ASSERT_EQ(lines.size(), 33u + 17u + 17u + 17u) << c.intensity;
        EXPECT_NEAR(lines[0].r, c.grey, 1e-6) << c.intensity;
        EXPECT_NEAR(lines[0].b, c.grey, 1e-6);
        light->setFlags(true, TransformNode::kDisabled);
        EXPECT_TRUE(feedbackLines([&] { drawLightGizmosGL(&scene, options); }).empty());
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    SceneX scene("spot");
    LightX* spot = addLight(scene, "spot", LightX::SPOT, Vec3(0, 0, 0));
    // The outer angle, 30, shapes the rays. A ray of length 100 rises 100 x sin 30 = 50 units,
    // which is 0.1 of a pixel at 500 units a pixel.
    spot->setConeAngles(20.0, 30.0);
    wideOrtho();
    std::vector<FedLine> lines = feedbackLines([&] { drawLightGizmosGL(&scene, options); });
    ASSERT_EQ(lines.size(), 16u + 1u + 9u) << "rays and ticks, the axis, the rim";
    // The first ray ends at 100 x (0, sin 30, -cos 30) in window units of the ortho view.
    EXPECT_NEAR(lines[0].y1 - lines[0].y0, 100.0 * std::sin(30.0 * 3.14159265 / 180.0) * 8 / 4000, 1e-3);
}

TEST_F(GlViewerExtras, ObjectAxesLeaveBlendingTestingLightingAndTexturingOn)
{
    OffscreenGL gl(8, 8);
    GLRenderOptions options;
    options.objectAxes = 1;
    ObjectP* shown = addPlane(fixture.scene(), "shown", 10, 10, 0, nullptr);
    shown->localTransform().setOrigin(Vec3(100, 0, 0));
    // Were it drawn, this plane would bring the count to six.
    addPlane(fixture.scene(), "off", 10, 10, 0, nullptr)->setFlags(true, TransformNode::kDisabled);
    wideOrtho();
    std::vector<FedLine> lines = feedbackLines([&] { drawObjectAxesGL(&fixture.scene(), options); });
    ASSERT_EQ(lines.size(), 3u) << "the disabled object has none";
    EXPECT_EQ(lines[0].r, 1.0f);
    EXPECT_EQ(lines[1].g, 0.75f);
    EXPECT_EQ(lines[2].b, 1.0f);
    // 100 / 2000 is 0.05 in clip space, and (0.05 + 1) x 4 puts the origin at x = 4.2 in the
    // 8-pixel window.
    EXPECT_NEAR(lines[1].x0, (100.0f / 2000.0f + 1.0f) * 4.0f, 1e-3) << "at the origin point";
    // GL itself starts with all five disabled. Code that draws after the axes inherits this state.
    for (GLenum capability : {GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING, GL_TEXTURE_2D, GL_DEPTH_TEST})
        EXPECT_TRUE(glIsEnabled(capability)) << capability;
}

TEST_F(GlViewerExtras, CheckerBackdropColoursAndCache)
{
    GLRenderOptions options = backdropOnly(64);
    OffscreenGL gl(64, 64);
    struct Case {
        ColorRGBA background;
        int light, dark;
    } cases[] = {{ColorRGBA(1, 1, 1, 1), 255, 215}, {ColorRGBA(0.1f, 0.1f, 0.1f, 1), 40, 0}};
    // The size stays the same between the cases and only the background changes, so a colour
    // change alone must rebuild the cached texture.
    for (const Case& c : cases) {
        options.backgroundColor = c.background;
        ASSERT_EQ(drawSceneGL(&fixture.scene(), options, nullptr), 0);
        // Squares of 8 pixels, light where column and row square (GL rows
        // from the bottom) are both even or both odd.
        for (int y : {4, 12, 20})
            for (int x : {4, 12, 20}) {
                // The pixel at (4, 4) is in GL row 59: column square 0 is even and row square 7 is
                // odd, so it is dark.
                int glRow = 63 - y;
                int expected = ((x / 8) % 2) == ((glRow / 8) % 2) ? c.light : c.dark;
                EXPECT_EQ(pixel(gl, x, y)[0], expected) << x << "," << y;
            }
        // The options record the size and colour that the texture was made for.
        EXPECT_EQ(options.checkerWidth, 64);
        EXPECT_EQ(options.checkerColor, c.background);
    }
    GLuint made = options.checkerTexture;
    drawSceneGL(&fixture.scene(), options, nullptr);
    EXPECT_EQ(options.checkerTexture, made) << "kept while nothing changed";
    options.alphaCheckers = 0;
    drawSceneGL(&fixture.scene(), options, nullptr);
    EXPECT_EQ(options.checkerTexture, 0u);
    // The old name must be gone from GL too, not just cleared from the options.
    EXPECT_FALSE(glIsTexture(made));

    // Margins of the render area: pillarbox and letterbox.
    options.renderAreaWidth = options.renderAreaHeight = 300;
    int size[2];
    const int wide[4] = {0, 0, 400, 300}, tall[4] = {0, 0, 300, 400}, same[4] = {0, 0, 300, 300};
    // The 300-wide area sits in a 400-wide view, and the texture is two pixels wider than the area
    // on the axis with margins. With no margins, as in the last case, nothing is added.
    checkerTextureSize(wide, options, &size[0], &size[1]);
    EXPECT_EQ(size[0], 302);
    EXPECT_EQ(size[1], 300);
    checkerTextureSize(tall, options, &size[0], &size[1]);
    EXPECT_EQ(size[0], 300);
    EXPECT_EQ(size[1], 302);
    checkerTextureSize(same, options, &size[0], &size[1]);
    EXPECT_EQ(size[0], 300);
}

TEST_F(GlViewerExtras, NoBackdropForAMissingBackgroundOrAFlatView)
{
    GLRenderOptions options = backdropOnly(16);
    options.backgroundColor = ColorRGBA(0, 0, 0, 1);
    OffscreenGL gl(16, 16);
    ImageMap* background = addImageMap(fixture.scene(), "defaultBGImageMap", "/nowhere/background.tga");
    background->imageFile()->setMissing(1);
    fixture.context.background = background;
    fixture.context.backgroundMedia = true;
    drawSceneGL(&fixture.scene(), options, nullptr);
    EXPECT_EQ(pixel(gl, 4, 4)[0], 0) << "no checkers either";
    // An id of 0 shows that no checker texture was even built.
    EXPECT_EQ(options.checkerTexture, 0u);

    fixture.context.backgroundMedia = false;
    options.viewportWidth = 0;  // a view aspect of 0
    drawSceneGL(&fixture.scene(), options, nullptr);
    EXPECT_EQ(pixel(gl, 4, 4)[0], 0);
    EXPECT_EQ(options.checkerTexture, 0u);
}

TEST_F(GlViewerExtras, RenderAreaMaskAndGuides)
{
    OffscreenGL gl(64, 48);
    // Starting from white lets each expected value be read as a fraction of 255.
    auto clearWhite = [] {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    GLRenderOptions options;
    options.renderAreaWidth = 48;
    options.renderAreaHeight = 48;
    clearWhite();
    drawRenderAreaMaskGL(options);
    // m = 16 - 8 = 8: the frame's edges at x = 6 and x = 55 (a line on a
    // pixel edge fills the pixel to its left), darkened outside.
    EXPECT_EQ(pixel(gl, 5, 24)[0], 0);
    EXPECT_EQ(pixel(gl, 54, 24)[0], 0);
    // 178 is about 0.7 x 255: white darkened by three tenths.
    EXPECT_NEAR(pixel(gl, 2, 24)[0], 178, 1);
    EXPECT_NEAR(pixel(gl, 60, 24)[0], 178, 1);
    EXPECT_EQ(pixel(gl, 30, 24)[0], 255);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the enable bits are restored";
    GLint mode = 0;
    // The matrix mode is not an enable bit, so it needs its own check.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // A render area equal to the viewport: no mask; the guides start at the corner.
    options.renderAreaWidth = 64;
    clearWhite();
    drawRenderAreaMaskGL(options);
    drawViewerGuidesGL(options);
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(pixel(gl, x, 24)[0], 255) << "nothing without a mask or guides, x " << x;
    // One twentieth of the width, 64 / 20 = 3.2, falls in pixel column 3, and the centre cross is
    // at 64 / 2 = 32.
    options.actionSafe = 1;
    drawViewerGuidesGL(options);
    EXPECT_NEAR(pixel(gl, 3, 24)[0], 128, 1) << "the action-safe box 3.2 pixels in";
    EXPECT_NEAR(pixel(gl, 32, 24)[0], 178, 1) << "the centre cross without the twelfths";
}

}  // namespace
