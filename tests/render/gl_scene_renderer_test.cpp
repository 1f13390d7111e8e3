// The OpenGL draft renderer: scene, objects and materials drawn into offscreen
// frames, compared with golden pictures, and the GL state a frame leaves.
#include "render/gl/scene_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/gl/gl_render_options.h"
#include "render/gl/object_drawing.h"
#include "render/gl/render_settings.h"
#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"
#include "tests/render/gl_fixtures.h"
#include "ui/rect.h"

using namespace gl_fixtures;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

class GlSceneRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaLibrary::clearHostMaps();
        addCamera(fixture.scene());
        useEffectOptions(fixture.view());
        fixture.view().setRenderSize(kW, kH);
    }
    void TearDown() override { MediaLibrary::clearHostMaps(); }

    Picture render()
    {
        qvBitmap* bitmap = fixture.view().renderOffscreen(qvRect(0, 0, kW, kH), 32, fixture.view().options->displayFlags,
                                                      false, false);
        return pictureOf(*bitmap);
    }
    // A lit white material with a host map as colour map.
    MaterialX* texturedMaterial(const char* mapName)
    {
        MaterialX* m = addMaterial(fixture.scene(), "textured", ColorRGBA(1, 1, 1, 1));
        addImageMap(fixture.scene(), "mapOf", mapName);
        m->setColorMap("mapOf");
        m->channelFlags |= kChannelColorMap;
        return m;
    }

    View fixture;
};

bool near(const uint8_t* p, int r, int g, int b, int tolerance = 3)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// A grey 16 x 16 picture with a red marker at its top-left and a green one at
// its bottom-right (row 0 is the bottom).
void markedPicture(int x, int y, uint8_t* p)
{
    bool red = x < 4 && y >= 12;
    bool green = x >= 12 && y < 4;
    p[0] = red ? 255 : green ? 0 : 128;
    p[1] = green ? 255 : red ? 0 : 128;
    p[2] = red || green ? 0 : 128;
    p[3] = 255;
}

TEST_F(GlSceneRenderer, TexturedLitPlaneComesOutUprightWithAlphaFromDepth)
{
    registerHostPicture("|ExtMapMarked", 16, 16, markedPicture);
    addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, texturedMaterial("|ExtMapMarked"));
    addLight(fixture.scene(), "key", LightX::DIRECTIONAL, Vec3(0, 0, 100));
    Picture p = render();

    // Read bottom row first, the marker of the picture's top-left is top-left.
    // The white highlight is added after the texture: green and blue show it
    // on the red marker, red and blue on the green one, alike at the two
    // corners the eye sees at the same angle, and below the 0.2 of the
    // material's strength away from the highlight's centre.
    const uint8_t* topLeft = p.at(kW / 2 - 25, kH / 2 - 17);
    const uint8_t* bottomRight = p.at(kW / 2 + 25, kH / 2 + 17);
    EXPECT_EQ(topLeft[0], 255);
    EXPECT_EQ(bottomRight[1], 255);
    const int shine = topLeft[1];
    EXPECT_GT(shine, 5);
    EXPECT_LT(shine, 51);
    for (int channel : {int(topLeft[2]), int(bottomRight[0]), int(bottomRight[2])})
        EXPECT_NEAR(channel, shine, 2);

    // Alpha is 255 exactly where the plane was drawn, 0 where the depth kept
    // the cleared value.
    EXPECT_EQ(p.at(0, 0)[3], 0);
    EXPECT_EQ(p.at(kW / 2, kH / 2)[3], 255);
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        ASSERT_TRUE(p.rgba[i] == 0 || p.rgba[i] == 255) << "pixel " << i / 4;

    // GL's own read-back gives the bitmap's colours.
    std::vector<uint8_t> gl(size_t(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(std::memcmp(&gl[(size_t(y) * kW + x) * 4], p.at(x, kH - 1 - y), 3), 0) << x << "," << y;
    expectMatchesGolden(p, "gl_textured_plane.png");
}

TEST_F(GlSceneRenderer, TranslucentObjectOverAnOpaqueOneInTheSortedPasses)
{
    // The translucent plane comes first in the list: the passes, not the
    // order, put it over the opaque one.
    MaterialX* glass = addMaterial(fixture.scene(), "glass", ColorRGBA(0.2f, 0.4f, 1.0f, 0.5f));
    glass->style = ABSOLUTE;
    MaterialX* solid = addMaterial(fixture.scene(), "solid", ColorRGBA(1.0f, 0.2f, 0.1f, 1.0f));
    solid->style = ABSOLUTE;
    addPlane(fixture.scene(), "front", 30.0, 24.0, 10.0, glass);
    addPlane(fixture.scene(), "back", 60.0, 45.0, 0.0, solid);
    Picture p = render();

    const uint8_t* over = p.at(kW / 2, kH / 2);
    // Premultiplied glass over red: 0.5 x (0.2, 0.4, 1) + 0.5 x (1, 0.2, 0.1).
    EXPECT_TRUE(near(over, 153, 76, 140, 3)) << int(over[0]) << " " << int(over[1]) << " " << int(over[2]);
    EXPECT_EQ(over[3], 255);
    EXPECT_TRUE(near(p.at(6, kH / 2), 255, 51, 25, 1)) << "the opaque plane alone";
    expectMatchesGolden(p, "gl_translucent_over_opaque.png");
}

TEST_F(GlSceneRenderer, OpaquePolygonsGoInMeshOrderAndTranslucentOnesFarToNear)
{
    // One object. On the left two opaque rectangles in one plane overlap, the
    // first in the mesh red, the second green with its centre farther from the
    // eye: drawn in mesh order the first keeps the overlap, as a best frame
    // shows it. On the right two translucent ones, the nearer first in the
    // mesh: drawn far to near the nearer one lies over the other.
    MaterialX* red = addMaterial(fixture.scene(), "red", ColorRGBA(1, 0, 0, 1));
    MaterialX* green = addMaterial(fixture.scene(), "green", ColorRGBA(0, 1, 0, 1));
    MaterialX* yellow = addMaterial(fixture.scene(), "yellow", ColorRGBA(1, 1, 0, 0.5f));
    MaterialX* blue = addMaterial(fixture.scene(), "blue", ColorRGBA(0, 0, 1, 0.5f));
    auto* object = new ObjectP(&fixture.scene(), "sheet");
    PolyMesh& mesh = object->storedMesh();
    const struct {
        double x0, x1, z;
        MaterialX* material;
    } rectangles[] = {{-16, -4, 0, red}, {-30, -8, 0, green}, {8, 26, 5, yellow}, {14, 30, 0, blue}};
    for (int32_t i = 0; i < 4; ++i) {
        const auto& r = rectangles[i];
        r.material->style = ABSOLUTE;
        const int32_t v[4] = {mesh.addVertex(Vec3(r.x0, -10, r.z)), mesh.addVertex(Vec3(r.x1, -10, r.z)),
                              mesh.addVertex(Vec3(r.x1, 10, r.z)), mesh.addVertex(Vec3(r.x0, 10, r.z))};
        mesh.addPolygon(0, i, 4, v, 0, nullptr, 0, nullptr);
        object->setSlotMaterial(i, r.material->name(), 1);
    }
    object->meshChanged();
    Picture p = render();
    Picture shown = p;  // the translucent pair leaves no depth, so alpha 0: shown opaque
    for (size_t i = 3; i < shown.rgba.size(); i += 4)
        shown.rgba[i] = 255;
    EXPECT_TRUE(writePng(shown, outputPng("gl_polygon_order.png")));

    // Where the opaque ones overlap (x -16 ... -8), and where each is alone.
    const uint8_t* overlap = p.at(kW / 2 - 11, kH / 2);
    EXPECT_TRUE(near(overlap, 255, 0, 0)) << int(overlap[0]) << " " << int(overlap[1]) << " " << int(overlap[2]);
    EXPECT_TRUE(near(p.at(kW / 2 - 19, kH / 2), 0, 255, 0));
    EXPECT_TRUE(near(p.at(kW / 2 - 5, kH / 2), 255, 0, 0));
    // Premultiplied yellow over blue: 0.5 x (1, 1, 0) + 0.5 x 0.5 x (0, 0, 1).
    const uint8_t* over = p.at(kW / 2 + 20, kH / 2);
    EXPECT_TRUE(near(over, 128, 128, 64)) << int(over[0]) << " " << int(over[1]) << " " << int(over[2]);
}

TEST_F(GlSceneRenderer, SpotLightLightsByItsOwnConeAndSetsGlsToo)
{
    MaterialX* white = addMaterial(fixture.scene(), "white", ColorRGBA(1, 1, 1, 1));
    white->channelFlags &= ~kChannelSpecular;
    // Fine enough that colours made at its vertices follow the light.
    addPlane(fixture.scene(), "floor", 40.0, 30.0, 0.0, white)->setFlatPreview(0.02);
    LightX* spot = addLight(fixture.scene(), "spot", LightX::SPOT, Vec3(0, 0, 15));
    spot->setConeAngles(30.0, 40.0);
    Picture p = render();

    // Along the plane's middle row, the light's own diffuse factor at the
    // point seen: full inside the inner cone, a smooth step to nothing at
    // the outer one (where the plane's 40 units fall found from its edges).
    int left = 0, right = kW - 1;
    while (left < kW && p.at(left, kH / 2)[3] == 0)
        ++left;
    while (right >= 0 && p.at(right, kH / 2)[3] == 0)
        --right;
    ASSERT_LT(left, right);
    ASSERT_TRUE(left > 0 && right < kW - 1) << "the plane's edges are in view";
    const double unitsPerPixel = 40.0 / (right - left + 1);
    for (int x = left; x <= right; ++x) {
        const double u = (x + 0.5 - (left + right + 1) / 2.0) * unitsPerPixel;
        const double wanted = 255.0 * spot->intensityAt(Vec3(u, 0, 0), Vec3(0, 0, 1));
        EXPECT_NEAR(p.at(x, kH / 2)[0], wanted, 6) << x;
    }

    // GL's own spot, for what draws by GL's lighting.
    GLfloat cutoff = 0, exponent = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    EXPECT_FLOAT_EQ(cutoff, 41.0f);
    EXPECT_NEAR(exponent, std::log(0.9) / std::log(std::cos(35.0 * 3.14159265358979 / 180.0)), 1e-4);
    EXPECT_NEAR(exponent, 0.528, 0.001);
    EXPECT_GT(p.at(kW / 2, kH / 2)[0], 250) << "lit under the spot";
    EXPECT_LT(p.at(left + 1, kH / 2)[0], 10) << "dark outside the cone";
    expectMatchesGolden(p, "gl_spot_light.png");
}

TEST_F(GlSceneRenderer, FadedObjectsAreStippledWithoutTheSortedPasses)
{
    fixture.view().options->useAlpha = 0;
    MaterialX* white = addMaterial(fixture.scene(), "white", ColorRGBA(1, 1, 1, 1));
    white->style = ABSOLUTE;
    ObjectP* left = addPlane(fixture.scene(), "left", 28.0, 40.0, 0.0, white);
    left->localTransform().setTranslate(Vec3(-15, 0, 0));
    left->opacity = 0.6;
    ObjectP* right = addPlane(fixture.scene(), "right", 28.0, 40.0, 0.0, white);
    right->localTransform().setTranslate(Vec3(15, 0, 0));
    right->opacity = 0.9;
    ObjectP* hidden = addPlane(fixture.scene(), "hidden", 80.0, 60.0, -5.0, white);
    hidden->opacity = 0.0;
    Picture p = render();

    auto drawnIn = [&](int x0, int x1) {
        int drawn = 0;
        for (int y = 16; y < 32; ++y)
            for (int x = x0; x < x1; ++x)
                drawn += p.at(x, y)[0] > 128;
        return drawn;
    };
    // 16 rows of 16 pixels: the quarter pattern and the checkerboard.
    EXPECT_EQ(drawnIn(12, 28), 64);
    EXPECT_EQ(drawnIn(36, 52), 128);
    EXPECT_EQ(p.at(2, 2)[0], 0) << "a fade of 0 draws nothing";
    expectMatchesGolden(p, "gl_fade_stipples.png");
}

TEST_F(GlSceneRenderer, BackMaterialsAndCullFlags)
{
    MaterialX* front = addMaterial(fixture.scene(), "front", ColorRGBA(1, 0, 0, 1));
    MaterialX* back = addMaterial(fixture.scene(), "back", ColorRGBA(0, 1, 0, 1));
    front->style = back->style = ABSOLUTE;
    struct Case {
        const char* name;
        bool turned;  // seen from behind
        uint8_t backMaterials, cullFront, cullBack;
        int r, g;     // colour seen; (0, 0) nothing
    } cases[] = {
        {"backSeen", true, 1, 0, 0, 0, 255},  {"frontSeen", false, 1, 0, 0, 255, 0},
        {"culledBack", true, 0, 0, 1, 0, 0},  {"culledFront", false, 0, 1, 0, 0, 0},
        {"frontOnBack", true, 0, 1, 0, 255, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        ObjectP* plane = addPlane(fixture.scene(), c.name, 10.0, 30.0, 0.0, front);
        plane->setSlotMaterial(0, "back", 0);
        plane->localTransform().setTranslate(Vec3(-26 + 13 * i++, 0, 0));
        plane->localTransform().setRotate(Vec3(0, c.turned ? 180 : 0, 0));
        plane->useBackMaterials = c.backMaterials;
        plane->hideFrontFaces = c.cullFront;
        plane->hideBackFaces = c.cullBack;
    }
    Picture p = render();
    i = 0;
    for (const Case& c : cases) {
        int x = int(std::lround(kW / 2 + (-26 + 13 * i++) * kW / 72.8));
        const uint8_t* at = p.at(x, kH / 2);
        EXPECT_TRUE(near(at, c.r, c.g, 0, 1)) << c.name << ": " << int(at[0]) << " " << int(at[1]);
    }
    expectMatchesGolden(p, "gl_back_materials.png");
}

TEST_F(GlSceneRenderer, UnlitModeDrawsOutlinesAndNoLight)
{
    GLRenderOptions& o = *fixture.view().options;
    o.shadingMode = 0;
    o.objectColor = ColorRGBA(1.0f, 0.8f, 0.0f, 1.0f);
    addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, addMaterial(fixture.scene(), "m", ColorRGBA(0, 0, 1, 1)));
    addLight(fixture.scene(), "key", LightX::POINT, Vec3(0, 0, 100));
    Picture p = render();

    EXPECT_EQ(glLightsUsed(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    int lines = 0, filled = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        lines += p.rgba[i] == 255 && p.rgba[i + 1] == 204;
        filled += p.rgba[i + 2] > 0;
    }
    EXPECT_GT(lines, 200) << "the cell outlines in the object colour";
    EXPECT_EQ(filled, 0) << "no material is applied";
    expectMatchesGolden(p, "gl_outlines.png");
}

TEST_F(GlSceneRenderer, TheFirstEightLightsTakeTheGlLights)
{
    MaterialX* white = addMaterial(fixture.scene(), "white", ColorRGBA(1, 1, 1, 1));
    addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, white);
    LightX* ambient = addLight(fixture.scene(), "ambient", LightX::AMBIENT, Vec3(0, 0, 0));
    ambient->setIntensity(0.5);
    ambient->setColor(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    LightX* off = addLight(fixture.scene(), "off", LightX::POINT, Vec3(0, 0, 50));
    off->setFlags(true, TransformNode::kDisabled);
    for (int i = 0; i < 8; ++i) {
        LightX* l = addLight(fixture.scene(), ("point" + std::to_string(i)).c_str(), LightX::POINT,
                             Vec3(-40 + 10 * i, 10, 60));
        l->setIntensity(0.1);
    }
    Picture eight = render();
    EXPECT_EQ(glLightsUsed(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    GLfloat position[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[3], 1.0f) << "point lights sit at a point";

    LightX* ninth = addLight(fixture.scene(), "ninth", LightX::POINT, Vec3(0, 0, 20));
    ninth->setIntensity(5.0);
    Picture nine = render();
    EXPECT_EQ(nine.rgba, eight.rgba) << "the ninth light has no effect";
}

TEST_F(GlSceneRenderer, NoCameraLeavesTheFrameUntouched)
{
    OffscreenGL gl(8, 8);
    std::memset(gl.pixels, 0x5A, 8 * 8 * 4);
    SceneX empty("empty");
    uint32_t probe = 7;
    EXPECT_EQ(drawSceneGL(&empty, *fixture.view().options, &probe), -1);
    glFinish();
    EXPECT_EQ(probe, 7u);
    const uint8_t* bytes = static_cast<const uint8_t*>(gl.pixels);
    for (int i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(bytes[i], 0x5A);
}

TEST_F(GlSceneRenderer, ImagesBeyondTheLargestTextureDrawUntextured)
{
    GLint largest = 0;
    {
        OffscreenGL gl(4, 4);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    }
    registerHostPicture("|ExtMapWide", largest + 1, 2, [](int, int, uint8_t* p) {
        p[0] = 255;
        p[1] = p[2] = 0;
        p[3] = 255;
    });
    MaterialX* m = texturedMaterial("|ExtMapWide");
    m->style = ABSOLUTE;
    addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, m);
    Picture p = render();
    EXPECT_TRUE(near(p.at(kW / 2, kH / 2), 255, 255, 255, 0)) << "white, not the red texture";
    GLContextTextures* record = GLTextureCache::recordOf(fixture.view().offscreenContext);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->entries.count, 1);
    EXPECT_EQ(record->entries[0]->texture, 0u);
}

TEST_F(GlSceneRenderer, OpaqueObjectsGiveTheTranslucentPassNothing)
{
    // What lets the translucent pass leave out wholly opaque objects: drawn
    // there anyway, they pass no fragment.
    registerHostPicture("|ExtMapOpaque", 16, 16, markedPicture);
    ObjectP* plane = addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, texturedMaterial("|ExtMapOpaque"));
    addLight(fixture.scene(), "key", LightX::POINT, Vec3(10, 20, 80));
    render();
    GLRenderOptions& o = *fixture.view().options;
    EXPECT_FALSE(objectMayBeTranslucentGL(plane, o));
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LESS, 1.0f);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    drawObjectGL(plane, o, nullptr, true, nullptr, false, nullptr);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint passed = 1;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    EXPECT_EQ(passed, 0u);

    MaterialX* glass = addMaterial(fixture.scene(), "glass", ColorRGBA(1, 1, 1, 0.5f));
    plane->setSlotMaterial(0, glass->name(), 1);
    EXPECT_TRUE(objectMayBeTranslucentGL(plane, o));
}

TEST_F(GlSceneRenderer, ReflectionMapsAddTheirSphereMappedColour)
{
    registerHostPicture("|ExtMapSky", 8, 8, [](int, int, uint8_t* p) {
        p[0] = p[1] = 0;
        p[2] = p[3] = 255;
    });
    addImageMap(fixture.scene(), "|ExtMapSky", "|ExtMapSky");
    MaterialX* chrome = addMaterial(fixture.scene(), "chrome", ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    chrome->channelFlags &= ~kChannelSpecular;
    chrome->setReflectionMap("|ExtMapSky");
    chrome->channelFlags |= kChannelReflectionMap;
    chrome->setReflectivity(0.5);
    addPlane(fixture.scene(), "plane", 60.0, 45.0, 0.0, chrome);
    addLight(fixture.scene(), "key", LightX::DIRECTIONAL, Vec3(0, 0, 100));
    for (bool sorted : {true, false}) {
        // The sorted passes add it in their own pass, the plain mode within
        // the object's pass.
        fixture.view().options->sortedTransparency = sorted;
        fixture.view().options->textureFlags = 0;
        Picture plain = render();
        fixture.view().options->textureFlags = GLRenderOptions::kReflectionMaps;
        Picture reflected = render();
        const uint8_t* a = plain.at(kW / 2, kH / 2);
        const uint8_t* b = reflected.at(kW / 2, kH / 2);
        EXPECT_EQ(b[0], a[0]) << sorted;
        EXPECT_NEAR(b[2] - a[2], 128, 2) << "half the blue added, sorted " << sorted;
        EXPECT_EQ(b[3], 255);
    }
}

TEST_F(GlSceneRenderer, ViewerHighlightsOfSelectedObjects)
{
    GLRenderOptions& o = *fixture.view().options;
    o.displayFlags = GLRenderOptions::kDecorations;
    MaterialX* white = addMaterial(fixture.scene(), "white", ColorRGBA(1, 1, 1, 1));
    white->style = ABSOLUTE;
    ObjectP* off = addPlane(fixture.scene(), "off", 24.0, 30.0, 0.0, white);
    off->localTransform().setTranslate(Vec3(-16, 0, 0));
    off->setFlags(true, TransformNode::kDisabled);
    ObjectP* culled = addPlane(fixture.scene(), "culled", 24.0, 30.0, 0.0, white);
    culled->localTransform().setTranslate(Vec3(16, 0, 0));
    culled->hideFrontFaces = culled->hideBackFaces = 1;
    fixture.scene().select(off);
    fixture.scene().addToSelection(culled);
    Picture p = render();

    int red = 0, filled = 0, elsewhere = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* at = p.at(x, y);
            bool isRed = at[0] == 255 && at[1] == 0;
            red += isRed && x < kW / 2;
            elsewhere += (isRed || at[1] == 255) && x >= kW / 2;
            filled += at[0] == 255 && at[1] == 255 && at[2] == 255;
        }
    EXPECT_GT(red, 40) << "the first selected, disabled object shows its box in red";
    EXPECT_EQ(filled, 0) << "and nothing of itself";
    EXPECT_EQ(elsewhere, 0) << "culled both ways: not even a highlight";
}

// Counts the set-up calls of a pass.
bool countingSetUp(MaterialX*, void* context)
{
    ++*static_cast<int*>(context);
    return true;
}

TEST_F(GlSceneRenderer, AGroupThatComesBackRunsItsSetUpAgain)
{
    addMaterial(fixture.scene(), "defaultMtl", ColorRGBA(1, 1, 1, 1));
    auto* object = new ObjectP(&fixture.scene(), "groups");
    PolyMesh& mesh = object->storedMesh();
    for (int32_t group : {0, 0, 1, 0}) {
        int32_t base = mesh.vertexCount();
        mesh.addVertex(Vec3(base, 0, 0));
        mesh.addVertex(Vec3(base + 1, 0, 0));
        mesh.addVertex(Vec3(base, 1, 0));
        const int32_t corners[3] = {base, base + 1, base + 2};
        mesh.addPolygon(0, group, 3, corners, 0, nullptr, 0, nullptr, -1);
    }
    object->meshChanged();
    MeshDisplayArrays arrays;
    ObjectPolygonStyle style(object);
    arrays.build(mesh, &style, nullptr, Matrix4::identity());
    OffscreenGL gl(4, 4);
    int calls = 0;
    glInterleavedArrays(GL_T2F_N3F_V3F, sizeof(DisplayVertex), arrays.vertices.data);
    drawMeshByMaterialGL(object, arrays, 0, countingSetUp, &calls);
    EXPECT_EQ(calls, 3) << "groups 0, 1 and 0 again";
    calls = 0;
    object->useBackMaterials = 1;
    drawMeshByMaterialGL(object, arrays, 0, countingSetUp, &calls);
    EXPECT_EQ(calls, 6) << "both sides";
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace
