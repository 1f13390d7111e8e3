// The software render to an image: shading of a pixel's fragment groups,
// shadow maps, stops and failures that leave nothing behind, refused
// settings, the post filter, the swatch previews, and a picture.

#include "document/render_to_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/sample_shading.h"
#include "foundation/progress.h"
#include "platform/win/win_script.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "render/records/shadow_map.h"
#include "resources/dialog_resources.h"
#include "scene/light.h"
#include "tests/render/tile_fixtures.h"
#include "ui/bitmap_images.h"

using namespace tile_fixtures;

namespace {

// The flags start at 0, so a test gets shadows only by setting kRenderShadows itself. The size
// comes from the scene, so the image loops in the tests can use the numbers the scene was built
// with.
RenderSettings settingsFor(const TileScene& s, int grid)
{
    RenderSettings r;
    r.width = s.width;
    r.height = s.height;
    r.antiAliasGrid = uint8_t(grid);
    r.flags = 0;
    return r;
}

// The scene gets the new material as its child and no test deletes it; objects find it by name
// through bindAll. The returned pointer lets a test change the style or the channel flags before
// the render.
MaterialX* flatMaterial(TileScene& s, const char* name, ColorRGBA colour, double transparency = 0.0)
{
    auto* m = new MaterialX(&s.scene, name);
    m->style = ABSOLUTE;
    m->setDiffuse(colour);
    m->setTransparency(transparency);
    return m;
}

// Every slot gets the same material, so a test does not depend on which slot the renderer reads
// for the side that faces the camera.
void bindAll(ObjectP* o, const char* material)
{
    for (int32_t slot = 0; slot < ObjectP::kSlotCount; ++slot)
        o->setSlotMaterial(slot, material, 1);
}

// The settings come by value, so one test can render several times from its own copy, whatever the
// renderer does through the pointer. A null result stands for a refused or stopped render. If the
// render throws, the reset is not reached and the exception passes on to the test.
std::unique_ptr<ImageBuffer> render(TileScene& s, RenderSettings settings, int32_t mode = 0)
{
    std::unique_ptr<ImageBuffer> image;
    quietly([&] { image.reset(renderSceneToImage(&s.scene, &settings, 0, mode)); });
    return image;
}

// All four channels come back as one vector, so that a single EXPECT_EQ compares a whole pixel and
// prints it on failure. Row 0 is the bottom row of the picture.
std::vector<uint8_t> rgba(ImageBuffer& image, int32_t x, int32_t y)
{
    std::vector<uint8_t> out(4);
    image.pixels->fetchClamped(x, y, out.data());
    return out;
}

// A progress hook for one test: a function of (done, total).
struct Hook {
    // The body is static because the hook is a plain function and call() ignores its context
    // argument. Only one Hook may therefore live at a time: a second one would replace the body,
    // and its destructor would unhook the first.
    static std::function<void(int32_t, int32_t)> body;
    static void call(void*, int32_t done, int32_t total) { body(done, total); }
    explicit Hook(std::function<void(int32_t, int32_t)> f)
    {
        // The body is set before the hook is installed; a call in between would otherwise reach an
        // empty std::function, which throws.
        body = std::move(f);
        setProgressHook(&Hook::call, nullptr);
    }
    ~Hook()
    {
        // This also runs when the render throws through the test's block. The bodies capture
        // locals of the test by reference, so the hook must not outlive them, and a stop asked for
        // by one case must not reach the next render.
        setProgressHook(nullptr, nullptr);
        setAbortState(0, 0);
    }
};
std::function<void(int32_t, int32_t)> Hook::body;

// A flat scene with a floor, a card above it and a directional light
// tilted so that the card's shadow falls beside it.
struct ShadowScene : TileScene {
    // Plain pointers for the tests to alter the scene between renders; nothing here deletes them.
    LightX* sun;
    ObjectP* floor;
    ObjectP* card;
    ShadowScene() : TileScene(40, 30)
    {
        floor = addRectangle("floor", 0, 0, 40, 30, 0);
        card = addRectangle("card", 10, 10, 20, 20, 10);
        sun = new LightX(&scene, "sun");
        sun->setType(LightBase::DIRECTIONAL);
        sun->setShadow(true);
        sun->setShadowSoftness(1);
        // At darkness 1.0 a fully shadowed point gets a shadow factor of 0, which lets the map
        // tests compare with exact values.
        sun->setShadowDarkness(1.0);
        // With no tilt the shadow would lie hidden under the card. The card is 10 above the floor,
        // so 30 degrees shift the shadow by 10 * tan 30, about 5.8 units, and a strip of it shows
        // beside the card.
        sun->localTransform().setRotate(Vec3(0, 30, 0));
    }
};

// Looks for both things a shadow pass can leave in the scene: a map still held by a light, and the
// camera it draws from. The cast relies on the scene's lights all being LightX, as they are in
// these tests.
bool anyMapOrShadowCamera(SceneX& scene)
{
    for (int32_t i = 0; i < scene.lightCount(); ++i)
        if (static_cast<LightX*>(scene.light(i))->shadowMap())
            return true;
    return scene.findCamera("shadowmapLight") != nullptr;
}

}  // namespace

TEST(SampleShading, GroupsSumByCoverageAndLookBehindTransparentOnes)
{
    // Grid 2, pixel (1, 1) split down the middle; the left half carries a
    // transparent card in front of an opaque one.
    struct Case {
        const char* what;
        const char* left;       // material of the near card on the left half, or none
        const char* right;      // of the right half, or none
        double leftOpacity;     // the object's visibility
        ColorRGBA want;
        double matte;
    };
    // The wanted colours are premultiplied sums over both halves. Opaque halves: red is 0.5 * 0.5
    // + 0.5 * 1.0 = 0.75. Glass over grey: blue is 0.5 * 1.0 + 0.5 * 0.5 = 0.75 within the half,
    // so 0.375 for the pixel. Half visible: 0.5 coverage times 0.5 opacity gives 0.25 in both red
    // and alpha. The matte half adds neither colour nor alpha and is counted in outcome.matte
    // instead.
    const Case cases[] = {
        {"opaque halves", "grey", "red", 1.0, ColorRGBA(0.75f, 0.25f, 0.25f, 1.0f), 0.0},
        {"empty half", "grey", nullptr, 1.0, ColorRGBA(0.25f, 0.25f, 0.25f, 0.5f), 0.0},
        {"glass over grey", "glass", nullptr, 1.0, ColorRGBA(0.125f, 0.125f, 0.375f, 0.5f), 0.0},
        {"matte cuts its half", "matte", "red", 1.0, ColorRGBA(0.5f, 0.0f, 0.0f, 0.5f), 0.5},
        {"half visible", "red", nullptr, 0.5, ColorRGBA(0.25f, 0.0f, 0.0f, 0.25f), 0.0},
    };
    for (const Case& k : cases) {
        TileScene t(4, 4);
        flatMaterial(t, "grey", ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
        flatMaterial(t, "red", ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
        flatMaterial(t, "glass", ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), 0.5)->channelFlags |= kChannelTransparency;
        flatMaterial(t, "matte", ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f))->style = MATTE;
        // The glass lies in front of a grey card over the whole left half.
        if (std::string(k.left) == "glass")
            bindAll(t.addRectangle("under", 0, 0, 1.5, 4, -1), "grey");
        // Pixel (1, 1) spans x from 1 to 2, so an edge at 1.5 gives each side two of the four
        // subpixels of grid 2.
        ObjectP* left = t.addRectangle("left", 0, 0, 1.5, 4);
        bindAll(left, k.left);
        // This is the object's own visibility, apart from the transparency of its material; the
        // last case shows that it scales colour and alpha alike.
        left->opacity = k.leftOpacity;
        if (k.right)
            bindAll(t.addRectangle("right", 1.5, 0, 4, 4), k.right);
        std::unique_ptr<TileRenderer> r;
        quietly([&] { r.reset(new TileRenderer(&t.scene, t.settings(2), nullptr, false)); });
        VisibilityTile* tile = nullptr;
        quietly([&] { tile = r->tile(0); });
        GrowArray<ShadingRecord> records;
        prepareRenderRecords(*tile, records);
        // There must be one record for each triangle of the tile, and the array is expected to
        // grow in steps of ten.
        EXPECT_EQ(tile->triangles.count, records.count);
        EXPECT_EQ(0, records.capacity % 10);
        SampleOutcome outcome;
        const ColorRGBA c = sampleShading(*tile, tile->fragmentsAt(1, 1), ShadingSample(), records, 0, false, outcome);
        EXPECT_NEAR(k.want.r, c.r, 1e-6) << k.what;
        EXPECT_NEAR(k.want.g, c.g, 1e-6) << k.what;
        EXPECT_NEAR(k.want.b, c.b, 1e-6) << k.what;
        EXPECT_NEAR(k.want.a, c.a, 1e-6) << k.what;
        EXPECT_NEAR(k.matte, outcome.matte, 1e-12) << k.what;
    }
}

TEST(RenderToImage, RefusedSettingsGiveNoImage)
{
    TileScene s(16, 12);
    s.addRectangle("card", 2, 2, 10, 8);
    struct Case {
        const char* what;
        int grid, tileArea;
        double width;
    };
    // Each row spoils one value and keeps the others usable. Grid 5 in the last row is itself
    // allowed: there the width fails, since 1e12 pixels times 5 subpixels is far beyond the 32-bit
    // range.
    const Case cases[] = {
        {"grid 0", 0, 10000, 16}, {"grid 6", 6, 10000, 16}, {"tile area 0", 3, 0, 16},
        {"under a pixel", 3, 10000, 0.25}, {"beyond 32-bit subpixels", 5, 10000, 1e12},
    };
    for (const Case& k : cases) {
        RenderSettings settings = settingsFor(s, k.grid);
        settings.tileArea = k.tileArea;
        settings.width = k.width;
        EXPECT_EQ(nullptr, render(s, settings)) << k.what;
    }
    // A scene without a camera and a null scene have no TileScene to go with them, so these two
    // call the renderer directly instead of through render().
    SceneX noCamera;
    RenderSettings settings = settingsFor(s, 3);
    EXPECT_EQ(nullptr, renderSceneToImage(&noCamera, &settings, 0, 0));
    EXPECT_EQ(nullptr, renderSceneToImage(nullptr, &settings, 0, 0));
}

TEST(RenderToImage, RowZeroIsTheBottomAndStraightColourIsStored)
{
    TileScene s(16, 12);
    // A half-transparent grey card over the lower half: shaded 0.2 premultiplied.
    flatMaterial(s, "glass", ColorRGBA(0.4f, 0.4f, 0.4f, 1.0f), 0.5);
    // The card fills rows 0 to 5, so the sample in row 2 lies on it and the one in row 9 above it.
    // Were the picture stored top row first, the two would change places.
    bindAll(s.addRectangle("card", 0, 0, 16, 6), "glass");
    for (int32_t straight : {1, 0}) {
        RenderSettings settings = settingsFor(s, 3);
        settings.straightAlpha = straight;
        auto image = render(s, settings);
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(RGBA8, image->layout);
        // Transparency 0.5 leaves alpha 0.5, so the premultiplied grey is 0.4 * 0.5 = 0.2, and
        // straight colour divides it back to 0.4. The empty pixel must be all zeros in both modes,
        // although it has no alpha to divide by.
        const uint8_t grey = straight ? channelTo8(0.4f) : channelTo8(0.2f);
        EXPECT_EQ((std::vector<uint8_t>{grey, grey, grey, channelTo8(0.5f)}), rgba(*image, 3, 2)) << straight;
        EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), rgba(*image, 3, 9)) << straight;
    }
}

TEST(RenderToImage, PostFilterRunsTheGaussian)
{
    TileScene s(16, 12);
    s.addRectangle("card", 3, 3, 9, 8);
    RenderSettings settings = settingsFor(s, 2);
    auto plain = render(s, settings);
    ASSERT_NE(nullptr, plain);
    // The unfiltered picture is blurred in place and becomes the reference; 0 is the answer for
    // success.
    ASSERT_EQ(0, plain->gaussianBlur(1.0, 0));
    // Both filter kinds must give the very bytes of that blur at the same width, not merely
    // something close to it.
    for (int32_t kind : {1, 2}) {
        settings.filterKind = kind;
        settings.filterWidth = 1.0f;
        auto filtered = render(s, settings);
        ASSERT_NE(nullptr, filtered);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(rgba(*plain, x, y), rgba(*filtered, x, y)) << kind << ": " << x << ", " << y;
    }
}

TEST(RenderToImage, TheEyeIsTheDrawingCamerasAndTheSameSceneGivesTheSameBytes)
{
    // A lit, shiny card: its highlight depends on the eye point.
    auto build = [](TileScene& s) {
        s.addRectangle("card", 2, 2, 14, 10);
        auto* light = new LightX(&s.scene, "key");
        // A point light near the card makes the highlight move with the eye. If the render took
        // its eye from camera 0, the second scene's bytes would differ.
        light->setType(LightBase::POINT);
        light->localTransform().setTranslate(Vec3(12, 9, 20));
        s.defaultMaterial->specularLevel = 40.0;
        s.defaultMaterial->shininess = 0.5;
    };
    TileScene plain(16, 12);
    build(plain);
    TileScene other(16, 12);
    // Camera 0 of this scene stands elsewhere; "dflt_cam" is the same.
    other.scene.removeChild(other.camera, kKindCamera);
    // The order matters: with the scene's own camera taken out, the new one becomes camera 0, and
    // then the old one goes back in behind it. The assertion below guards this, since otherwise
    // the test would prove nothing.
    auto* first = new CameraX(&other.scene, "elsewhere");
    first->setTarget(Vec3(-300, 50, 0));
    other.scene.insertChildAfter(other.camera, kKindCamera, 0);
    ASSERT_EQ(first, other.scene.camera(0));
    build(other);

    const RenderSettings settings = settingsFor(plain, 3);
    // Rendering one scene twice shows whether a render leaves something behind that changes the
    // next; the third picture tests the choice of camera.
    auto a = render(plain, settings), b = render(plain, settings), c = render(other, settings);
    ASSERT_TRUE(a && b && c);
    const size_t bytes = size_t(16 * 12 * 4);
    EXPECT_EQ(0, std::memcmp(a->pixels->data, b->pixels->data, bytes));
    EXPECT_EQ(0, std::memcmp(a->pixels->data, c->pixels->data, bytes));
}

TEST(RenderToImage, ShadowsDarkenTheFloorAndLeaveNothingBehind)
{
    ShadowScene s;
    RenderSettings settings = settingsFor(s, 2);
    // Rendered with the sun in the scene but the shadow flag off, so the two pictures differ only
    // by the shadows.
    auto unlit = render(s, settings);
    settings.flags = RenderSettings::kRenderShadows;
    // While the tiles are read the light holds its map; afterwards nothing is left.
    bool mapDuringTiles = false;
    std::unique_ptr<ImageBuffer> shadowed;
    {
        // The flag is only ever raised, so a single call that sees the map is enough, however many
        // calls follow. Calls with a total of 0 are left out.
        Hook hook([&](int32_t, int32_t total) { mapDuringTiles = mapDuringTiles || (total > 0 && s.sun->shadowMap()); });
        shadowed = render(s, settings);
    }
    ASSERT_TRUE(unlit && shadowed);
    EXPECT_TRUE(mapDuringTiles);
    EXPECT_FALSE(anyMapOrShadowCamera(s.scene));
    int darker = 0;
    // Counts the pixels whose red falls by more than 20, which keeps rounding out of the count.
    // The strip beside the card is about 5.8 by 10 units, some 58 pixels at one unit to a pixel,
    // well inside the bounds of 40 and 200.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            darker += rgba(*shadowed, x, y)[0] + 20 < rgba(*unlit, x, y)[0];
    EXPECT_GT(darker, 40);
    EXPECT_LT(darker, 200);

    // A POINT light casts no map even with shadows on.
    s.sun->setType(LightBase::POINT);
    // The flag still stands from the shadowed render and must be cleared first.
    mapDuringTiles = false;
    {
        Hook hook([&](int32_t, int32_t total) { mapDuringTiles = mapDuringTiles || (total > 0 && s.sun->shadowMap()); });
        ASSERT_NE(nullptr, render(s, settings));
    }
    EXPECT_FALSE(mapDuringTiles);
}

TEST(RenderToImage, StopsAndFailuresLeaveNoMapAndNoShadowCamera)
{
    struct Case {
        const char* what;
        bool inShadowPass;  // the hook acts during the shadow pass, else in the first tile
        bool throws;        // throws instead of asking to stop
    };
    const Case cases[] = {
        {"stop in the first tile", false, false},
        {"stop in the shadow pass", true, false},
        {"throw in the first tile", false, true},
        {"throw in the shadow pass", true, true},
    };
    for (const Case& k : cases) {
        ShadowScene s;
        // The count also catches a camera left behind under some other name, which the search by
        // name would miss.
        const int32_t cameras = s.scene.cameraCount();
        RenderSettings settings = settingsFor(s, 2);
        settings.flags = RenderSettings::kRenderShadows;
        std::unique_ptr<ImageBuffer> image;
        bool threw = false;
        {
            Hook hook([&](int32_t, int32_t total) {
                // The shadow camera is in the scene only while a map is being drawn, so its
                // presence tells the hook which phase it was called from.
                const bool shadowPass = s.scene.findCamera("shadowmapLight") != nullptr;
                if (total == 0 || shadowPass != k.inShadowPass)
                    return;
                if (k.throws)
                    throw std::runtime_error("host gone");
                // Asks the render to stop and returns as usual; the Hook's destructor takes the
                // request back before the next case.
                setAbortState(1, 7);
            });
            try {
                // The catch lies inside the Hook's scope, so the scene is checked only after the
                // hook is gone. An exception of another type is not caught here and fails the
                // test.
                image = render(s, settings);
            } catch (const std::runtime_error&) {
                threw = true;
            }
        }
        // A stop must show as a null image without an exception, while a throw from the hook must
        // reach the caller. Both have to clean up the scene.
        EXPECT_EQ(k.throws, threw) << k.what;
        EXPECT_EQ(nullptr, image) << k.what;
        EXPECT_FALSE(anyMapOrShadowCamera(s.scene)) << k.what;
        EXPECT_EQ(cameras, s.scene.cameraCount()) << k.what;
    }
}

TEST(ShadowMapPass, DirectionalMapsHoldMidDepthsBetweenTwoSurfaces)
{
    ShadowScene s;
    s.sun->localTransform().setRotate(Vec3(0, 0, 0));  // straight down
    // This has to run after the light's transform is set and before the map is drawn; the edge-on
    // case below calls it again after turning the light.
    setupShadowMap(*s.sun);
    RenderSettings settings;
    settings.shadowMapSize = 64;
    std::unique_ptr<ShadowMap> map;
    quietly([&] { map.reset(renderShadowMap(&s.scene, s.sun, settings)); });
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(nullptr, s.scene.findCamera("shadowmapLight"));
    // The light's view spans the floor (40 x 30) and the depth from the card
    // to the floor; under the card the depth lies halfway between them.
    EXPECT_NEAR(40.0, map->extents().xMax - map->extents().xMin, 1e-9);
    EXPECT_NEAR(30.0, map->extents().yMax - map->extents().yMin, 1e-9);
    // The card lies at height 10, and the expected upper bound is half a unit beyond it.
    EXPECT_NEAR(10.5, map->extents().zMax, 1e-9);
    s.sun->setShadowMap(map.get());
    // With the card at 10 and the floor at 0, the map holds a depth at height 5. The floor lies
    // behind it and is dark; the card lies in front of it and stays lit, so rounding cannot make
    // it shadow itself. The open floor has only one surface, so nothing there blocks the light.
    EXPECT_EQ(0.0, s.sun->shadowFactor(Vec3(15, 15, 0)));  // under the card
    EXPECT_EQ(1.0, s.sun->shadowFactor(Vec3(15, 15, 10)));  // the card itself
    EXPECT_EQ(1.0, s.sun->shadowFactor(Vec3(35, 25, 0)));   // open floor
    // The light only borrows the map, which the unique_ptr owns. It must let go before the map is
    // replaced below.
    s.sun->setShadowMap(nullptr);

    // One surface alone writes depth 0 everywhere: nothing is written.
    s.card->setFlags(true, TransformNode::kDisabled);
    quietly([&] { map.reset(renderShadowMap(&s.scene, s.sun, settings)); });
    ASSERT_NE(nullptr, map);
    // The map exists but nothing was written to it, which differs from the null answers below.
    EXPECT_TRUE(map->writtenX.isEmpty());

    // No map: a size below 1, nothing to light, a flat view, a POINT light.
    settings.shadowMapSize = 0;
    EXPECT_EQ(nullptr, renderShadowMap(&s.scene, s.sun, settings));
    settings.shadowMapSize = 64;
    // The card is still disabled from the step above, so this leaves nothing to draw. The floor
    // comes back afterwards, so that the next null answer is due to the angle alone.
    s.floor->setFlags(true, TransformNode::kDisabled);
    EXPECT_EQ(nullptr, renderShadowMap(&s.scene, s.sun, settings));
    s.floor->setFlags(false, TransformNode::kDisabled);
    // The light now runs parallel to the floor, so its view of the floor has no extent in one
    // direction.
    s.sun->localTransform().setRotate(Vec3(90, 0, 0));  // edge on to the floor
    setupShadowMap(*s.sun);
    EXPECT_EQ(nullptr, renderShadowMap(&s.scene, s.sun, settings));
    s.sun->setType(LightBase::POINT);
    EXPECT_EQ(nullptr, renderShadowMap(&s.scene, s.sun, settings));
}

TEST(ShadowMapPass, SpotLightsLightTheirPlaneAndShadowBehindACard)
{
    ShadowScene s;
    s.sun->setType(LightBase::SPOT);
    s.sun->setConeAngles(30, 40);
    s.sun->localTransform().setRotate(Vec3(0, 0, 0));
    // The light hangs over the centre of the card, 60 above the floor and 50 above the card.
    s.sun->localTransform().setTranslate(Vec3(15, 15, 60));
    setupShadowMap(*s.sun);
    RenderSettings settings;
    settings.shadowMapSize = 128;
    std::unique_ptr<ShadowMap> map;
    quietly([&] { map.reset(renderShadowMap(&s.scene, s.sun, settings)); });
    ASSERT_NE(nullptr, map);
    // The outer angle counts as a half angle: 0.5 / tan 40 is about 0.596.
    EXPECT_NEAR(map->projectionScale, 0.5 / std::tan(40.0 * kDegreesToRadians), 1e-9);
    s.sun->setShadowMap(map.get());
    EXPECT_EQ(0.0, s.sun->shadowFactor(Vec3(15, 15, 0)));
    // The card reaches 5 from the axis at distance 50, so its shadow reaches 6 on the floor at
    // distance 60, from 9 to 21 in x and y. The last two points lie outside that. They also lie
    // inside the inner cone: (30, 25) is 18 from the axis, which is about 17 degrees.
    for (const Vec3& lit : {Vec3(15, 15, 10), Vec3(12, 18, 10), Vec3(30, 25, 0), Vec3(3, 3, 0)})
        EXPECT_EQ(1.0, s.sun->shadowFactor(lit)) << lit.x << ", " << lit.y << ", " << lit.z;
    s.sun->setShadowMap(nullptr);

    // An angle of 0 has a tangent of 0, and the scale above would divide by it, so such a cone
    // must give no map.
    s.sun->setConeAngles(0, 0);
    EXPECT_EQ(nullptr, renderShadowMap(&s.scene, s.sun, settings));
}

TEST(RenderPreviews, MaterialSwatchesAndBackdrops)
{
    TileScene s(50, 50);
    auto* ball = new MaterialX(&s.scene, "ballMtl");
    bindAll(s.addRectangle("ball", 10, 10, 40, 40), "ballMtl");
    // Three lights are made because the checks below look at the one with index 2.
    for (int i = 0; i < 3; ++i)
        new LightX(&s.scene, ("light" + std::to_string(i)).c_str());

    // MATTE and SHADOW_CATCHER answer their bitmaps whatever the scene holds.
    for (int32_t style : {MATTE, SHADOW_CATCHER}) {
        ball->style = style;
        std::unique_ptr<ImageBuffer> swatch(renderMaterialSwatchImage(&s.scene));
        std::unique_ptr<ImageBuffer> bitmap =
            imageFromBitmap(BitmapResource{style == MATTE ? kMatteSwatchBitmap : kShadowCatcherSwatchBitmap});
        ASSERT_NE(nullptr, swatch);
        ASSERT_EQ(50, swatch->width);
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 50; ++x)
                ASSERT_EQ(rgba(*bitmap, x, y), rgba(*swatch, x, y));
    }

    // Without a backdrop the rendered previews answer none.
    ball->style = STANDARD;
    // No backdrop has been set yet at this point, so the answer is null even though the scene
    // could be drawn.
    quietly([&] { EXPECT_EQ(nullptr, renderMaterialSwatchImage(&s.scene)); });
    ImageBuffer backdrop(50, 50, 3, 8);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x)
            backdrop.pixels->setColor(x, y, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    setPreviewBackdrop(PreviewBackdrop::kMaterial, &backdrop);
    struct Case {
        int32_t style;
        bool lightTwoOn;
    };
    // Besides the picture, the preview sets up the scene itself: light 2 stays on for STANDARD and
    // is off after CARTOON.
    for (const Case& k : {Case{STANDARD, true}, Case{CARTOON, false}}) {
        ball->style = k.style;
        std::unique_ptr<ImageBuffer> swatch;
        quietly([&] { swatch.reset(renderMaterialSwatchImage(&s.scene)); });
        ASSERT_NE(nullptr, swatch);
        EXPECT_EQ(k.lightTwoOn, static_cast<LightX*>(s.scene.light(2))->isEnabled());
        EXPECT_EQ(0, ball->thickenSilhouette());
        // The backdrop shows round the ball (an RGB backdrop leaves alpha 0).
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 0}), rgba(*swatch, 2, 2));
    }
    ball->style = WIREFRAME;
    ball->setLineWidth(3.0);
    // The picture itself is dropped at once. What counts is the material afterwards: the preview
    // leaves its line width at 1.0 instead of the 3.0 set above.
    quietly([&] { std::unique_ptr<ImageBuffer>(renderMaterialSwatchImage(&s.scene)); });
    EXPECT_EQ(1.0, ball->lineWidth());
    // The backdrop is a local of this test, so the preview must forget it before it goes out of
    // scope.
    setPreviewBackdrop(PreviewBackdrop::kMaterial, nullptr);
}

TEST(RenderPictures, ShowcaseScene)
{
    // A floor under a sun with shadows, a textured card with an arrow that
    // points up and right, a blue glass card, a wireframe and a hidden-line
    // card, seen from above at a slant.
    TileScene s(320, 240, false);
    s.camera->setTarget(Vec3(0, 0, 0));
    s.camera->setTumbleUpDown(-35.0);
    s.camera->setDistance(230.0);
    s.defaultMaterial->setDiffuse(ColorRGBA(0.85f, 0.82f, 0.75f, 1.0f));
    s.defaultMaterial->channelFlags |= kChannelAmbient;
    s.addRectangle("floor", -60, -45, 60, 45, 0);

    // The shaft is a band along the diagonal and the head a triangle with its tip at (57, 57). For
    // example (57, 40) is off the band but has the sum 97, so it is head, while (40, 40) with the
    // sum 80 is shaft only. A picture flipped in either direction would point to another corner.
    s.pictureMap("arrow", 64, 64, [](int x, int y) {
        const bool shaft = x - y > -6 && x - y < 6 && x > 8 && y > 8 && x < 52;
        const bool head = x >= 38 && y >= 38 && x < 58 && y < 58 && x + y >= 88;
        const bool check = ((x / 8) + (y / 8)) % 2 == 0;
        if (shaft || head)
            return Rgba8{220, 30, 20, 255};
        return check ? Rgba8{250, 240, 200, 255} : Rgba8{60, 120, 200, 255};
    });
    auto* textured = new MaterialX(&s.scene, "textured");
    textured->setColorMap("arrow");
    textured->channelFlags |= kChannelColorMap | kChannelAmbient;
    bindAll(s.addRectangle("arrowCard", -45, -5, -5, 35, 18), "textured");

    auto* glass = new MaterialX(&s.scene, "glass");
    glass->setDiffuse(ColorRGBA(0.2f, 0.4f, 1.0f, 1.0f));
    glass->setTransparency(0.6);
    bindAll(s.addRectangle("glassCard", 5, -35, 35, -5, 25), "glass");

    auto* wire = new MaterialX(&s.scene, "wire");
    wire->style = WIREFRAME;
    wire->setDiffuse(ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
    wire->setLineWidth(1.5);
    bindAll(s.addRectangle("wireCard", 10, 5, 40, 35, 12), "wire");

    auto* sun = new LightX(&s.scene, "sun");
    sun->setType(LightBase::DIRECTIONAL);
    sun->setShadow(true);
    sun->setShadowSoftness(2);
    sun->localTransform().setRotate(Vec3(20, -25, 0));
    auto* fill = new LightX(&s.scene, "fill");
    fill->setType(LightBase::AMBIENT);
    fill->setIntensity(0.5);

    RenderSettings settings = settingsFor(s, 3);
    settings.flags = RenderSettings::kRenderShadows;
    settings.filterKind = 1;
    settings.filterWidth = 1.0f;
    // The test asserts only that a picture is made and written; how it looks is for a person to
    // judge.
    auto image = render(s, settings);
    ASSERT_NE(nullptr, image);

    // Written top row first for the picture file.
    std::vector<uint8_t> rgb;
    // Row 0 is the bottom, so the rows are taken from 239 down.
    for (int32_t y = 239; y >= 0; --y)
        for (int32_t x = 0; x < 320; ++x) {
            const std::vector<uint8_t> p = rgba(*image, x, y);
            const int a = p[3];
            // Over white, so that the empty background shows.
            for (int c = 0; c < 3; ++c)
                rgb.push_back(uint8_t((p[c] * a + 255 * (255 - a)) / 255));
        }
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/software_render.png";
    ASSERT_TRUE(writeRgbPng(320, 240, rgb.data(), path.c_str()));
}

namespace {

// The bytes of the showcase-like scene used by the determinism test: lights,
// shadows, a map, glass and lines, every part of the renderer taking part.
std::vector<uint8_t> deterministicFrame()
{
    // The scene is built anew on each call, so two equal frames do not depend on anything kept in
    // a shared scene.
    TileScene s(64, 48, false);
    s.camera->setTumbleUpDown(-30.0);
    s.addRectangle("floor", -40, -30, 40, 30, 0);
    s.pictureMap("checks", 16, 16, [](int x, int y) {
        return ((x / 4 + y / 4) % 2) ? Rgba8{200, 40, 40, 255} : Rgba8{240, 240, 220, 180};
    });
    auto* checks = new MaterialX(&s.scene, "checked");
    checks->setColorMap("checks");
    checks->channelFlags |= kChannelColorMap;
    checks->setTransparency(0.3);
    bindAll(s.addRectangle("card", -20, -10, 10, 20, 12), "checked");
    auto* wire = new MaterialX(&s.scene, "wire");
    wire->style = HIDDENLINE;
    wire->setUseHiddenFillMaterial(1);
    bindAll(s.addRectangle("lines", 0, -25, 30, 5, 20), "wire");
    auto* sun = new LightX(&s.scene, "sun");
    sun->setType(LightBase::DIRECTIONAL);
    sun->setShadow(true);
    sun->localTransform().setRotate(Vec3(15, -20, 0));
    RenderSettings settings = settingsFor(s, 3);
    settings.flags = RenderSettings::kRenderShadows;
    settings.translucentShadows = 1;
    auto image = render(s, settings);
    // An empty vector stands for a failed render; the caller's check of the size turns it into a
    // test failure.
    if (!image)
        return {};
    return std::vector<uint8_t>(image->pixels->data, image->pixels->data + 64 * 48 * 4);
}

}  // namespace

TEST(RenderToImage, TheSameSceneGivesTheSameBytesInAnotherProcess)
{
    // Run again by the test itself with LUMO_FRAME_DUMP set: write the frame there.
    if (const char* dump = std::getenv("LUMO_FRAME_DUMP")) {
        const std::vector<uint8_t> frame = deterministicFrame();
        FILE* f = std::fopen(dump, "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(frame.data(), 1, frame.size(), f);
        std::fclose(f);
        // The child must stop here. Going on would start another child, which would start another,
        // without end.
        return;
    }
    const std::vector<uint8_t> here = deterministicFrame();
    ASSERT_EQ(size_t(64 * 48 * 4), here.size());
    // First the same process is tried twice; the child process then adds what differs from one run
    // to the next, such as addresses.
    EXPECT_EQ(here, deterministicFrame());

    // The process id in the name keeps test runs that go on at the same time from writing to one
    // file.
    const std::string dump = std::string(TEST_OUTPUT_DIR) + "/frame_dump_" + std::to_string(getpid()) + ".bin";
    // The path goes through this process's own id because /proc/self would mean the shell that
    // runs the command. The filter must match this test's name exactly, or the child would run no
    // test and write no file. A failed assertion in the child shows here as a nonzero exit status.
    const std::string command = "LUMO_FRAME_DUMP='" + dump +
                                "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=RenderToImage.TheSameSceneGivesTheSameBytesInAnotherProcess"
                                " > /dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    FILE* f = std::fopen(dump.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // One byte more than the 12288 of a frame, so that a file that is too long is noticed. The
    // resize to the count actually read does the same for one that is too short.
    std::vector<uint8_t> there(here.size() + 1);
    there.resize(std::fread(there.data(), 1, there.size(), f));
    std::fclose(f);
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::remove(dump.c_str());
    EXPECT_EQ(here, there);
}

TEST(ShadowMapPass, TranslucentShadowsTakeTheOpacityOfTheSurfaceThatStopsTheLight)
{
    ShadowScene s;
    s.sun->localTransform().setRotate(Vec3(0, 0, 0));
    setupShadowMap(*s.sun);
    auto* glass = new MaterialX(&s.scene, "glass");
    glass->setTransparency(0.75);
    bindAll(s.card, "glass");
    RenderSettings settings;
    settings.shadowMapSize = 64;
    struct Case {
        uint8_t translucent;
        double underCard;
    };
    // Without translucent shadows the glass stops all light. With them its opacity is 1 - 0.75 =
    // 0.25, and at darkness 1.0 the floor keeps 1 - 0.25 = 0.75 of the light. The open floor stays
    // at 1.0 either way.
    for (const Case& k : {Case{0, 0.0}, Case{1, 0.75}}) {
        settings.translucentShadows = k.translucent;
        std::unique_ptr<ShadowMap> map;
        quietly([&] { map.reset(renderShadowMap(&s.scene, s.sun, settings)); });
        ASSERT_NE(nullptr, map);
        s.sun->setShadowMap(map.get());
        EXPECT_NEAR(k.underCard, s.sun->shadowFactor(Vec3(15, 15, 0)), 1e-6) << int(k.translucent);
        EXPECT_EQ(1.0, s.sun->shadowFactor(Vec3(35, 25, 0))) << int(k.translucent);
        // The map dies at the end of this pass through the loop, so the light has to let go of it
        // first.
        s.sun->setShadowMap(nullptr);
    }
}
