// Material shading over small scenes: a material, a few lights and samples
// on the plane z = 0 seen from above, with maps made from pictures held as
// host maps of the media library.

#include "scene/material.h"

#include "platform/win/win_script.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "render/records/shading_color.h"
#include "render/records/shading_sample.h"
#include "render/records/shadow_map.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "tests/render/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const ColorRGBA kWhite(1, 1, 1, 1);

void expectColor(const ColorRGBA& got, const ColorRGBA& want, double tolerance, const std::string& what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

ColorRGBA premultiplied(const ColorRGBA& c) { return ColorRGBA(c.r * c.a, c.g * c.a, c.b * c.a, c.a); }

// A sample at the origin of the plane z = 0, facing +z, seen from (0, 0, 10),
// with a small texture footprint round (0.5, 0.5) and a flat tangent frame.
ShadingSample flatSample()
{
    ShadingSample s;
    s.viewPoint = Vec3(0, 0, 10);
    s.position = Vec3(0, 0, 0);
    s.normal = Vec3(0, 0, 1);
    s.footprintMin = Vec3(0.49, 0.49, 0);
    s.footprintMax = Vec3(0.51, 0.51, 0);
    s.tangent = Vec3(1, 0, 0);
    s.bitangent = Vec3(0, 1, 0);
    const double corner[4][2] = {{-0.01, -0.01}, {0.01, -0.01}, {0.01, 0.01}, {-0.01, 0.01}};
    for (int i = 0; i < 4; ++i) {
        s.cornerPositions[i] = Vec3(corner[i][0], corner[i][1], 0);
        s.cornerNormals[i] = s.normal;
    }
    return s;
}

class Shading : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaLibrary::clearHostMaps();
        MediaLibrary::clearFileMedia();
        currentMediaTime = 0.0;
        material = new MaterialX(&scene, "m");
    }
    void TearDown() override
    {
        MediaLibrary::clearHostMaps();
        MediaLibrary::clearFileMedia();
    }

    // A light of the scene; POINT and AMBIENT by position, the others aimed down -z.
    LightX* light(int32_t type, const Vec3& position, double intensity, const ColorRGBA& color = kWhite)
    {
        auto* l = new LightX(&scene, "light");
        l->setType(type);
        l->setIntensity(intensity);
        l->setColor(color);
        l->localTransform().setTranslate(position);
        setupShadowMap(*l);
        return l;
    }

    // A shadow map that holds an occluder in front of the origin for the
    // point light at (0, 0, 10): its lit fraction there is 0, so the light's
    // shadow factor is 1 - darkness.
    void shadowOver(LightX* l, double darkness)
    {
        maps.push_back(std::make_unique<ShadowMap>(ShadowMap::kPerspective, l->worldMatrix(), 9, 9, 1));
        ShadowMap& map = *maps.back();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                map.setDepth(x, y, 1.0, 1.0);
        l->setShadowMap(&map);
        l->setShadowDarkness(darkness);
    }

    // An image map over a picture registered as a host map.
    ImageMap* picture(const char* name, int width, int height, const std::function<Rgba8(int x, int y)>& pixel)
    {
        ImageBuffer image(width, height, RGBA8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Rgba8 p = pixel(x, y);
                uint8_t* out = image.pixels->address(x, y);
                out[0] = p.r;
                out[1] = p.g;
                out[2] = p.b;
                out[3] = p.a;
            }
        std::string hostName = std::string("|") + name;
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, hostName.c_str(), false, false), 1);
        auto* map = new ImageMap(&scene, name);
        map->setImageFile(hostName.c_str());
        return map;
    }
    ImageMap* flatPicture(const char* name, Rgba8 colour)
    {
        return picture(name, 4, 4, [=](int, int) { return colour; });
    }
    // The map's own mean over the sample's footprint.
    ColorRGBA meanOf(ImageMap* map)
    {
        ColorRGBA c;
        EXPECT_EQ(map->sampleArea(0.49, 0.49, 0.51, 0.51, 0.0, nullptr, &c), 0);
        return c;
    }

    ColorRGBA shade(ShadingSample s = flatSample(), bool premultiplied = false, bool still = false,
                    bool shadowPass = false)
    {
        ColorRGBA result(-1, -1, -1, -1);
        ColorRGBA answer = material->shade(result, s, premultiplied, still, shadowPass);
        EXPECT_EQ(answer, result);
        return result;
    }

    SceneX scene;
    MaterialX* material = nullptr;
    std::vector<std::unique_ptr<ShadowMap>> maps;
};

}  // namespace

TEST_F(Shading, StylesUnderOneLight)
{
    // One point light straight above the sample; its intensity is the diffuse
    // factor there. Shadow darkness below 0 means no shadow map.
    const ColorRGBA colour(0.8f, 0.6f, 0.4f, 1.0f);
    const ColorRGBA tone = cartoonTone(colour);
    const ColorRGBA lighter = lightenColor(colour, 0.5, 1.0);
    struct Case {
        const char* what;
        int32_t style;
        int32_t flags;
        double intensity, darkness;
        bool fromBelow;
        ColorRGBA want;
    };
    const Case cases[] = {
        {"STANDARD", STANDARD, kChannelDiffuse, 0.5, -1, false, ColorRGBA(0.4f, 0.3f, 0.2f, 1)},
        {"STANDARD in shadow", STANDARD, kChannelDiffuse, 1.0, 0.75, false, ColorRGBA(0.2f, 0.15f, 0.1f, 1)},
        {"MATTE ignores shadows", MATTE, kChannelDiffuse, 0.5, 0.75, false, ColorRGBA(0.4f, 0.3f, 0.2f, 1)},
        {"ABSOLUTE", ABSOLUTE, kChannelDiffuse | kChannelTransparency, 0.5, -1, false,
         premultiplied(ColorRGBA(0.8f, 0.6f, 0.4f, 0.75f))},
        // ABSOLUTE drops the ambient, specular and reflection channels.
        {"ABSOLUTE keeps its channels", ABSOLUTE,
         kChannelAmbient | kChannelDiffuse | kChannelSpecular | kChannelTransparency | kChannelReflectionMap, 1.0,
         -1, false, premultiplied(ColorRGBA(0.8f, 0.6f, 0.4f, 0.75f))},
        {"CARTOON 0.3", CARTOON, kChannelDiffuse, 0.3, -1, false, tone},
        {"CARTOON 0.5", CARTOON, kChannelDiffuse, 0.5, -1, false, colour},
        {"CARTOON 0.8", CARTOON, kChannelDiffuse, 0.8, -1, false, lighter},
        {"CARTOON 0.755", CARTOON, kChannelDiffuse, 0.755, -1, false,
         ColorRGBA((colour.r + lighter.r) / 2, (colour.g + lighter.g) / 2, (colour.b + lighter.b) / 2, 1)},
        {"SHADOW_CATCHER lit", SHADOW_CATCHER, kChannelDiffuse, 1.0, -1, false, ColorRGBA(0, 0, 0, 0)},
        {"SHADOW_CATCHER at 0.25", SHADOW_CATCHER, kChannelDiffuse, 1.0, 0.75, false, ColorRGBA(0, 0, 0, 0.75f)},
        {"SHADOW_CATCHER facing away", SHADOW_CATCHER, kChannelDiffuse, 1.0, 0.75, true, ColorRGBA(0, 0, 0, 0)},
        // Darkness 1: the light's factor is 0 and the whole shadow shows.
        {"SHADOW_CATCHER at 0", SHADOW_CATCHER, kChannelDiffuse, 1.0, 1.0, false, ColorRGBA(0, 0, 0, 1)},
        // The catcher drops specular: still black, no highlight.
        {"SHADOW_CATCHER without highlight", SHADOW_CATCHER, kChannelDiffuse | kChannelSpecular, 1.0, 0.75, false,
         ColorRGBA(0, 0, 0, 0.75f)},
        {"WIREFRAME unlit", WIREFRAME, kChannelDiffuse | kChannelSpecular, 0.1, -1, false, colour},
    };
    for (const Case& c : cases) {
        material->style = c.style;
        material->channelFlags = c.flags;
        material->setDiffuse(colour);
        material->setAmbient(ColorRGBA(0.5f, 0.5f, 0.5f, 0.0f));
        material->setTransparency(0.25);
        material->respondToLighting = c.style == WIREFRAME ? 0 : 1;
        LightX* l = light(LightBase::POINT, Vec3(0, 0, 10), c.intensity);
        if (c.darkness >= 0)
            shadowOver(l, c.darkness);
        ShadingSample sample = flatSample();
        if (c.fromBelow)
            sample.viewPoint = Vec3(0, 0, -10);
        expectColor(shade(sample), c.want, 1e-5, c.what);
        delete l;
    }
}

TEST_F(Shading, AmbientLightsAndSpecularHighlights)
{
    material->channelFlags = kChannelAmbient | kChannelDiffuse | kChannelSpecular;
    material->setDiffuse(ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    material->setAmbient(ColorRGBA(0.2f, 0.4f, 0.6f, 0));
    material->setSpecular(80.0, 0.2);
    light(LightBase::AMBIENT, Vec3(0, 0, 0), 0.5);
    LightX* lamp = light(LightBase::POINT, Vec3(3, 0, 4), 1.0);
    ShadingSample s = flatSample();
    double d = lamp->intensityAt(s.position, s.normal);
    ColorRGBA h;
    lamp->illuminate(h, s.viewPoint, s.position, s.normal, 80.0, nullptr);
    h = h.scaledBy(0.2f);
    float lum = 0.37333333f * h.r + 0.32f * h.g + 0.30666667f * h.b;
    ColorRGBA want(float(0.1 + 0.5 * d + h.r), float(0.2 + 0.5 * d + h.g), float(0.3 + 0.5 * d + h.b), 1.0f);
    want = ColorRGBA(std::fmin(want.r, 1.0f), std::fmin(want.g, 1.0f), std::fmin(want.b, 1.0f), 1.0f);
    expectColor(shade(s), want, 1e-5, "ambient, diffuse and highlight");
    EXPECT_GT(lum, 0.0f);

    // A CARTOON highlight lightens the surface colour by its strength.
    material->style = CARTOON;
    material->channelFlags = kChannelDiffuse | kChannelSpecular;
    delete lamp;
    light(LightBase::POINT, Vec3(0, 0, 10), 0.5);
    expectColor(shade(), lightenColor(material->diffuse(), 0.2, 1.0), 1e-6, "cartoon highlight");
}

TEST_F(Shading, BumpTiltsTheNormalDownARamp)
{
    // Height grows with s in one map and with t in the other.
    ImageMap* alongS = picture("rampS", 64, 64, [](int x, int) { return Rgba8{uint8_t(x * 4), 0, 0, uint8_t(x * 4)}; });
    ImageMap* alongT = picture("rampT", 64, 64, [](int, int y) { return Rgba8{0, 0, 0, uint8_t(y * 4)}; });
    material->channelFlags = kChannelDiffuse | kChannelBumpMap;
    material->setBumpAmount(1.0);
    struct Case {
        ImageMap* map;
        int32_t style;
        bool shadowPass;
        int sx, sy;  // expected signs of the tilted normal's x and y
    };
    const Case cases[] = {
        {alongS, STANDARD, false, -1, 0}, {alongT, STANDARD, false, 0, -1},
        {alongS, SHADOW_CATCHER, false, -1, 0},  // the catcher keeps its bump map
        {alongS, ABSOLUTE, false, 0, 0},         // ABSOLUTE does not
        {alongS, STANDARD, true, 0, 0},          // nor does the shadow pass
    };
    for (const Case& c : cases) {
        material->setBumpMap(c.map->name());
        material->channelFlags |= kChannelBumpMap;
        material->style = c.style;
        ShadingSample s = flatSample();
        ColorRGBA result;
        material->shade(result, s, false, false, c.shadowPass);
        std::string what = std::string(c.map->name()) + " style " + std::to_string(c.style);
        EXPECT_NEAR(1.0, s.normal.length(), 1e-12) << what;
        EXPECT_EQ(c.sx, s.normal.x < -1e-3 ? -1 : s.normal.x > 1e-3 ? 1 : 0) << what;
        EXPECT_EQ(c.sy, s.normal.y < -1e-3 ? -1 : s.normal.y > 1e-3 ? 1 : 0) << what;
        // Without a reflection map the corner normals stay.
        EXPECT_EQ(s.cornerNormals[0], Vec3(0, 0, 1)) << what;
    }
    // With a reflection map the corners tilt the same way.
    material->style = STANDARD;
    material->setBumpMap(alongS->name());
    material->setReflectionMap(flatPicture("sky", {0, 0, 0, 255})->name());
    material->channelFlags = kChannelDiffuse | kChannelBumpMap | kChannelReflectionMap;
    ShadingSample s = flatSample();
    ColorRGBA result;
    material->shade(result, s, false, false, false);
    for (const Vec3& n : s.cornerNormals)
        EXPECT_LT(n.x, -1e-3);
}

TEST_F(Shading, ColourMapOverTheDiffuseColour)
{
    // A map of alpha 0.5 over a red diffuse colour; ABSOLUTE shows S itself.
    ImageMap* straight = flatPicture("blue", {0, 0, 255, 128});
    ImageMap* stored = flatPicture("bluePremultiplied", {0, 0, 128, 128});
    material->style = ABSOLUTE;
    material->setDiffuse(ColorRGBA(1, 0, 0, 1));
    const float a = meanOf(straight).a;
    ASSERT_NEAR(a, 0.5, 0.01);
    struct Case {
        const char* what;
        ImageMap* map;
        bool premultiplied;
        ColorRGBA want;
    };
    const Case cases[] = {
        {"straight map over red", straight, false, ColorRGBA(1 - a, 0, a, 1)},
        {"premultiplied map", stored, true, ColorRGBA(0, 0, meanOf(stored).b / a, 1)},
    };
    for (const Case& c : cases) {
        material->setColorMap(c.map->name());
        material->channelFlags = kChannelDiffuse | kChannelColorMap;
        expectColor(shade(flatSample(), c.premultiplied), c.want, 1e-5, c.what);
    }
    // A map that cannot be had is ignored.
    material->setColorMap("nowhere");
    material->channelFlags = kChannelDiffuse | kChannelColorMap;
    expectColor(shade(), ColorRGBA(1, 0, 0, 1), 0, "no map");
}

TEST_F(Shading, WarpOptionBytes)
{
    ImageMap* map = flatPicture("half", {0, 255, 0, 128});
    ImageMap* sky = flatPicture("sky", {100, 150, 200, 255});
    const float a = meanOf(map).a;
    const ColorRGBA refl = meanOf(sky);
    material->setColorMap(map->name());
    material->setDiffuse(ColorRGBA(1, 0, 0, 1));
    material->setTransparency(0.5);

    // Second byte: the colour map's alpha makes the opacity, even with the
    // channel off and in the shadow pass.
    material->channelFlags = kChannelDiffuse | kChannelTransparency;
    expectColor(shade(flatSample(), false, false, true), ColorRGBA(0, 0, 0, 0.5f), 1e-6, "shadow pass");
    material->warpOptions[1] = 1;
    expectColor(shade(flatSample(), false, false, true), ColorRGBA(0, 0, 0, a * 0.5f), 1e-6,
                "shadow pass, map alpha");
    material->warpOptions[1] = 0;

    // Third byte: a highlight added before premultiplying is weighted by the
    // final alpha; after, it is added as it is.
    material->channelFlags = kChannelDiffuse | kChannelSpecular | kChannelTransparency;
    material->setColorMap(nullptr);
    LightX* lamp = light(LightBase::POINT, Vec3(0, 0, 10), 0.5);
    ShadingSample s = flatSample();
    ColorRGBA h;
    lamp->illuminate(h, s.viewPoint, s.position, s.normal, 80.0, nullptr);
    h = h.scaledBy(float(0.2 * 1.0));
    float lum = 0.37333333f * h.r + 0.32f * h.g + 0.30666667f * h.b;
    ColorRGBA q(0.5f, 0, 0, 0.5f);
    ColorRGBA after(q.r * 0.5f + h.r, h.g, h.b, 0.5f + lum);
    expectColor(shade(), after, 1e-5, "highlight after");
    material->warpOptions[2] = 1;
    float alpha = 0.5f + lum;
    ColorRGBA before((q.r + h.r) * alpha, h.g * alpha, h.b * alpha, alpha);
    expectColor(shade(), before, 1e-5, "highlight before");
    material->warpOptions[2] = 0;
    delete lamp;

    // Fourth byte: the reflection is weighted by the map-alpha factor (the
    // colour map's alpha) instead of being added whole.
    material->setColorMap(map->name());
    material->setReflectionMap(sky->name());
    material->setReflectivity(0.5);
    material->channelFlags = kChannelDiffuse | kChannelColorMap | kChannelReflectionMap;
    ColorRGBA base = [&] {
        material->channelFlags &= ~kChannelReflectionMap;
        ColorRGBA c = shade();
        material->channelFlags |= kChannelReflectionMap;
        return c;
    }();
    auto lumOf = [](const ColorRGBA& c) { return 0.37333333f * c.r + 0.32f * c.g + 0.30666667f * c.b; };
    ColorRGBA half = refl.scaledBy(0.5f);
    expectColor(shade(), ColorRGBA(base.r + half.r, base.g + half.g, base.b + half.b, std::fmin(1.0f, base.a + lumOf(half))),
                1e-5, "reflection whole");
    material->warpOptions[3] = 1;
    ColorRGBA weighted = half.scaledBy(a);
    expectColor(shade(), ColorRGBA(base.r + weighted.r, base.g + weighted.g, base.b + weighted.b,
                                   std::fmin(1.0f, base.a + lumOf(weighted))),
                1e-5, "reflection weighted");
}

TEST_F(Shading, ReflectionAcrossTheSeamIsTwoRectangles)
{
    // Seen from below, the mirror directions of the pixel's corners point
    // just either side of u = 0: two thin rectangles, at u 0 .. 0.00016
    // (red) and u 0.99968 .. 1 (blue), twice as wide.
    ImageMap* sky = picture("seam", 101, 11, [](int x, int) {
        return x <= 4 ? Rgba8{255, 0, 0, 255} : x >= 96 ? Rgba8{0, 0, 255, 255} : Rgba8{0, 255, 0, 255};
    });
    material->channelFlags = kChannelReflectionMap;
    material->setReflectionMap(sky->name());
    material->setReflectivity(1.0);
    ShadingSample s = flatSample();
    s.viewPoint = Vec3(0, 0, -10);
    s.normal = Vec3(0, 0, -1);
    const double corner[4][2] = {{-0.01, -0.01}, {0.02, -0.01}, {0.02, 0.01}, {-0.01, 0.01}};
    for (int i = 0; i < 4; ++i) {
        s.cornerPositions[i] = Vec3(corner[i][0], corner[i][1], 0);
        s.cornerNormals[i] = s.normal;
    }
    ColorRGBA c = shade(s);
    EXPECT_NEAR(c.r, 1.0 / 3.0, 0.01);
    EXPECT_NEAR(c.g, 0.0, 0.01);
    EXPECT_NEAR(c.b, 2.0 / 3.0, 0.01);

    // A mirror direction straight up the normal reads the top row, not a NaN.
    s = flatSample();
    s.viewPoint = Vec3(0, 10, 0);
    s.position = Vec3(0, 0, 0);
    s.normal = Vec3(0, 1, 0);
    for (Vec3& n : s.cornerNormals)
        n = s.normal;
    for (Vec3& p : s.cornerPositions)
        p = Vec3(p.x, 0, p.y);
    c = shade(s);
    EXPECT_FALSE(std::isnan(c.r + c.g + c.b + c.a));
}

TEST_F(Shading, StillFramesSampleTheMiddleOfAMovie)
{
    // A movie of 4 s starting at 5 s, its first frame not held: at 1 s
    // there is no frame yet (transparent), the middle of the movie exists but
    // cannot be drawn here (no sample). With the colour-map-alpha option the
    // opacity shows which.
    std::string path = std::string(TEST_OUTPUT_DIR) + "/shading-movie-" + std::to_string(::getpid()) + ".tga";
    ASSERT_TRUE(writeFlatTarga(path, 4, 4, {10, 20, 30, 255}));
    auto* map = new ImageMap(&scene, "movie");
    map->setImageFile(path.c_str());
    map->startTime = 5.0;
    map->holdFirstFrame = 0;
    ColorRGBA first;
    ASSERT_EQ(map->sampleArea(0, 0, 1, 1, 0.0, nullptr, &first), 0);
    ASSERT_EQ(MediaLibrary::fileMedia().count, 1);
    MediaEntry* entry = MediaLibrary::fileMedia()[0];
    entry->duration = 4.0;
    entry->width = entry->height = 4;
    MediaLibrary::invalidateLookups();

    material->setColorMap("movie");
    material->channelFlags = kChannelDiffuse | kChannelColorMap;
    material->warpOptions[1] = 1;
    currentMediaTime = 1.0;
    EXPECT_EQ(shade(flatSample(), false, false).a, 0.0f);
    EXPECT_EQ(shade(flatSample(), false, true).a, 1.0f);
    std::remove(path.c_str());
}

TEST_F(Shading, GridLineStyles)
{
    MaterialShadingBlock& b = material->shading;
    b.lineSpacing[0] = b.lineSpacing[1] = 0.25;
    b.lineFrequency[0] = b.lineFrequency[1] = 4.0;
    b.mapAspect = b.inverseMapAspect = 1.0;
    b.showULines = b.showVLines = 1;
    material->setLineWidth(0.02);
    material->setLineWidth2(0.02);
    material->setDiffuse(ColorRGBA(1, 1, 0, 1));
    material->setSecondaryColor(ColorRGBA(0, 1, 1, 1));
    material->setHiddenFillColor(ColorRGBA(0, 0, 0, 0));
    material->channelFlags = kChannelDiffuse;
    material->respondToLighting = 0;
    light(LightBase::POINT, Vec3(0, 0, 10), 0.5);

    auto sampleAt = [](double s0, double t0, double s1, double t1) {
        ShadingSample s = flatSample();
        s.footprintMin = Vec3(s0, t0, 0);
        s.footprintMax = Vec3(s1, t1, 0);
        return s;
    };
    // Between the lines a wireframe sample ends at once with the line colour
    // of alpha 0, unlit and not premultiplied: U lines alone keep their colour.
    material->style = GRID_WIREFRAME;
    b.showVLines = 0;
    expectColor(shade(sampleAt(0.1, 0.1, 0.11, 0.11)), ColorRGBA(1, 1, 0, 0), 0, "no line");
    b.showVLines = 1;
    // Half over a V line (s = 0.25, width 0.02) and, unlit, its colour at half alpha.
    ColorRGBA half = shade(sampleAt(0.25, 0.1, 0.27, 0.11));
    expectColor(half, ColorRGBA(0, 0.5f, 0.5f, 0.5f), 1e-5, "half a V line");
    // In the shadow pass the lines cast shadows by their coverage.
    expectColor(shade(sampleAt(0.25, 0.1, 0.27, 0.11), false, false, true), ColorRGBA(0, 0, 0, 0.5f), 1e-5,
                "shadow of half a line");
    // Lit, the line takes the light: 0.5 of its colour.
    material->respondToLighting = 1;
    expectColor(shade(sampleAt(0.24, 0.1, 0.26, 0.11)), ColorRGBA(0, 0.5f, 0.5f, 1), 1e-5, "lit line");
    // Solid with lines and no colour map: the lines over the fill colour.
    material->style = GRID_SOLID_WITH_LINES;
    material->respondToLighting = 0;
    material->setHiddenFillColor(ColorRGBA(0.2f, 0.2f, 0.2f, 1));
    expectColor(shade(sampleAt(0.1, 0.1, 0.11, 0.11)), ColorRGBA(0.2f, 0.2f, 0.2f, 1), 1e-5, "fill between lines");
    expectColor(shade(sampleAt(0.24, 0.1, 0.26, 0.11)), ColorRGBA(0, 1, 1, 1), 1e-5, "on a line");
}

TEST_F(Shading, NoChannelEverAboveOne)
{
    // Random materials of every style, with every map, under up to eight
    // random lights, some with shadow maps, at random samples.
    ImageMap* colour = picture("colour", 16, 16, [](int x, int y) {
        return Rgba8{uint8_t(x * 16), uint8_t(y * 16), uint8_t((x + y) * 8), uint8_t(x * y)};
    });
    ImageMap* bright = flatPicture("bright", {255, 255, 255, 255});
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto any = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
    auto anyColour = [&] { return ColorRGBA(float(unit(random)), float(unit(random)), float(unit(random)), float(unit(random))); };
    const char* names[] = {colour->name(), bright->name()};
    for (int round = 0; round < 400; ++round) {
        for (int i = scene.lightCount() - 1; i >= 0; --i)
            delete scene.light(i);
        maps.clear();
        MaterialX& m = *material;
        m.style = round % 10;
        m.channelFlags = int32_t(random()) & 0x4ff;
        m.setDiffuse(anyColour());
        m.setAmbient(anyColour());
        m.setSecondaryColor(anyColour());
        m.setHiddenFillColor(anyColour());
        m.setSpecular(any(1, 100), any(0, 3));
        m.setTransparency(any(0, 1));
        m.setReflectivity(any(0, 2));
        m.setBumpAmount(any(0, 3));
        m.respondToLighting = random() & 1;
        m.lightingOn = (random() % 4) != 0;
        for (uint8_t& o : m.warpOptions)
            o = random() & 1;
        m.setColorMap(names[random() & 1]);
        m.setSpecularMap(names[random() & 1]);
        m.setReflectionMap(names[random() & 1]);
        m.setTransparencyMap(names[random() & 1]);
        m.setBumpMap(names[random() & 1]);
        m.channelFlags = int32_t(random()) & 0x4ff;
        MaterialShadingBlock& b = m.shading;
        b.lineLayout = int32_t(random() % 5);
        for (int k = 0; k < 2; ++k) {
            b.lineSpacing[k] = any(0.02, 0.5) * (k == 1 && b.lineLayout != 0 ? 100 : 1);
            b.lineFrequency[k] = 1 / b.lineSpacing[k];
            b.lineCenter[k] = any(0, 1);
            b.linePhase[k] = any(-1, 1);
        }
        b.lineRotation = any(-180, 180);
        b.mapAspect = any(0.5, 2);
        b.inverseMapAspect = 1 / b.mapAspect;
        b.showULines = random() & 1;
        b.showVLines = random() & 1;
        b.clipLinesWithAlpha = random() & 1;
        b.linesOverlaySurfaces = random() & 1;
        b.linesAreGlassy = random() & 1;
        b.fillsAreGlassy = random() & 1;
        m.setLineWidth(any(0, 0.1));
        m.setLineWidth2(any(0, 0.1));
        int lights = 1 + int(random() % 8);
        for (int i = 0; i < lights; ++i) {
            LightX* l = light(int32_t(random() % 4), Vec3(any(-10, 10), any(-10, 10), any(1, 10)), any(0, 3),
                              anyColour());
            if (random() % 3 == 0)
                shadowOver(l, any(0, 1));
        }
        ShadingSample s = flatSample();
        s.normal = normalizeVec3(Vec3(any(-1, 1), any(-1, 1), any(0.1, 1)));
        s.reversedNormal = random() & 1;
        double s0 = any(0, 1), t0 = any(0, 1);
        s.footprintMin = Vec3(s0, t0, 0);
        s.footprintMax = Vec3(s0 + any(0, 0.1), t0 + any(0, 0.1), 0);
        for (Vec3& n : s.cornerNormals)
            n = normalizeVec3(Vec3(any(-1, 1), any(-1, 1), any(0.1, 1)));
        ColorRGBA c;
        m.shade(c, s, random() & 1, random() & 1, random() % 5 == 0);
        const float channel[4] = {c.r, c.g, c.b, c.a};
        for (float v : channel) {
            ASSERT_FALSE(std::isnan(v)) << "round " << round;
            ASSERT_LE(v, 1.0f) << "round " << round << " style " << m.style;
        }
    }
}

TEST_F(Shading, PictureOfTheStyles)
{
    // Row 1: spheres of the styles 0 to 6 under one light, row 2 under eight;
    // rows 3 to 5: patches of the grid-line styles 7, 8 and 9 in the grid,
    // circle, square and triangle layouts. Over a checkerboard, so that
    // opacity shows; the key light's shadow map darkens the left of each sphere
    // (MATTE ignores shadows, SHADOW_CATCHER shows nothing else).
    const int cell = 96, columns = 7, rows = 5;
    const int width = cell * columns, height = cell * rows;
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    auto put = [&](int x, int y, const ColorRGBA& c) {
        bool dark = ((x / 8) + (y / 8)) % 2 != 0;
        float back = dark ? 0.55f : 0.75f;
        unsigned char* out = &pixels[(size_t(y) * width + x) * 3];
        const float channel[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<unsigned char>(std::lround(std::fmin(1.0f, channel[k] + (1 - c.a) * back) * 255));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(x, y, ColorRGBA(0, 0, 0, 0));

    auto keyLight = [&] {
        LightX* key = light(LightBase::POINT, Vec3(0, 4, 10), 0.9);
        // Something holds the left half of the key light's view.
        maps.push_back(std::make_unique<ShadowMap>(ShadowMap::kPerspective, key->worldMatrix(), 512, 512, 6));
        ShadowMap& map = *maps.back();
        map.projectionScale = 0.25;  // a wide view: the spheres lie well inside the map
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 256; ++x)
                map.setDepth(x, y, 1.0, 1.0);
        int grow = map.kernelSide() + 1;
        map.writtenX = Range(map.writtenX.min - grow, map.writtenX.max + grow);
        map.writtenY = Range(map.writtenY.min - grow, map.writtenY.max + grow);
        key->setShadowMap(&map);
        key->setShadowDarkness(0.8);
    };

    const ColorRGBA colours[7] = {{0.8f, 0.3f, 0.2f, 1}, {0.3f, 0.6f, 0.9f, 1}, {0.9f, 0.7f, 0.2f, 1},
                                  {0.4f, 0.8f, 0.4f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.8f, 0.4f, 0.8f, 1},
                                  {0.5f, 0.5f, 0.9f, 1}};
    for (int row = 0; row < 2; ++row) {
        for (int i = scene.lightCount() - 1; i >= 0; --i)
            delete scene.light(i);
        keyLight();
        if (row == 1) {
            light(LightBase::AMBIENT, Vec3(0, 0, 0), 0.15);
            const ColorRGBA tints[6] = {{1, 0.3f, 0.3f, 1}, {0.3f, 1, 0.3f, 1}, {0.3f, 0.3f, 1, 1},
                                        {1, 1, 0.3f, 1},    {0.3f, 1, 1, 1},    {1, 0.3f, 1, 1}};
            for (int k = 0; k < 6; ++k) {
                double a = k * 1.0471975512;
                light(LightBase::POINT, Vec3(8 * std::cos(a), 8 * std::sin(a), 4), 0.35, tints[k]);
            }
        }
        for (int style = 0; style <= 6; ++style) {
            material->style = style;
            material->channelFlags = kChannelAmbient | kChannelDiffuse | kChannelSpecular;
            material->setDiffuse(colours[style]);
            material->setAmbient(ColorRGBA(0.3f, 0.3f, 0.3f, 0));
            material->setSpecular(40.0, 0.6);
            material->respondToLighting = 1;
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    double x = (px + 0.5) / cell * 2.2 - 1.1, y = 1.1 - (py + 0.5) / cell * 2.2;
                    double rr = x * x + y * y;
                    if (rr >= 1.0)
                        continue;
                    ShadingSample s = flatSample();
                    s.normal = Vec3(x, y, std::sqrt(1 - rr));
                    s.position = s.normal;
                    double u = (x + 1) / 2, v = (y + 1) / 2, d = 1.1 / cell;
                    s.footprintMin = Vec3(u - d, v - d, 0);
                    s.footprintMax = Vec3(u + d, v + d, 0);
                    ColorRGBA c;
                    material->shade(c, s, false, false, false);
                    put(style * cell + px, row * cell + py, c);
                }
        }
    }

    // The grid-line patches under the key light and a soft fill.
    for (int i = scene.lightCount() - 1; i >= 0; --i)
        delete scene.light(i);
    light(LightBase::POINT, Vec3(0, 0, 10), 0.9);
    MaterialShadingBlock& b = material->shading;
    material->setDiffuse(ColorRGBA(1.0f, 0.85f, 0.2f, 1));
    material->setSecondaryColor(ColorRGBA(0.2f, 0.8f, 1.0f, 1));
    material->setLineWidth(0.02);
    material->setLineWidth2(0.015);
    material->channelFlags = kChannelDiffuse;
    material->respondToLighting = 1;
    b.showULines = b.showVLines = 1;
    b.mapAspect = b.inverseMapAspect = 1.0;
    b.lineCenter[0] = b.lineCenter[1] = 0.5;
    for (int style = 7; style <= 9; ++style) {
        material->style = style;
        material->setHiddenFillColor(style == 9 ? ColorRGBA(0.1f, 0.15f, 0.35f, 1) : ColorRGBA(0.1f, 0.15f, 0.35f, 0.4f));
        if (style == 8)
            material->setHiddenFillColor(ColorRGBA(0, 0, 0, 0));
        for (int layout = 0; layout < 4; ++layout) {
            b.lineLayout = layout;
            b.lineSpacing[0] = layout == 0 ? 0.125 : 0.1;
            b.lineSpacing[1] = layout == 0 ? 0.125 : 30.0;
            b.lineFrequency[0] = 1 / b.lineSpacing[0];
            b.lineFrequency[1] = 1 / b.lineSpacing[1];
            b.lineRotation = layout == 0 ? 15.0 : 0.0;
            int x0 = (columns - 4) * cell / 2 + layout * cell;
            int y0 = (2 + style - 7) * cell;
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    double u = double(px) / cell, v = 1.0 - double(py + 1) / cell, d = 1.0 / cell;
                    ShadingSample s = flatSample();
                    s.position = Vec3(u - 0.5, v - 0.5, 0);
                    s.footprintMin = Vec3(u, v, 0);
                    s.footprintMax = Vec3(u + d, v + d, 0);
                    ColorRGBA c;
                    material->shade(c, s, false, false, false);
                    // The early answer between wireframe lines is not premultiplied.
                    if (c.a == 0)
                        c = ColorRGBA(0, 0, 0, 0);
                    put(x0 + px, y0 + py, c);
                }
        }
    }

    std::string path = std::string(TEST_OUTPUT_DIR) + "/shading_styles.png";
    ASSERT_TRUE(writeRgbPng(width, height, pixels.data(), path.c_str()));

    // What the picture must show.
    auto at = [&](int x, int y) { return &pixels[(size_t(y) * width + x) * 3]; };
    auto checker = [](int x, int y) { return ((x / 8) + (y / 8)) % 2 != 0 ? 140 : 191; };
    auto isChecker = [&](int x, int y) {
        const unsigned char* p = at(x, y);
        return p[0] == checker(x, y) && p[1] == checker(x, y) && p[2] == checker(x, y);
    };
    auto brightness = [&](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; };
    // The mean brightness of a sphere's pixels in a third of its cell (0
    // left, 2 right), and the spread of its colours.
    auto third = [&](int row, int style, int part) {
        double sum = 0;
        int n = 0;
        for (int py = 0; py < cell; ++py)
            for (int px = part * cell / 3; px < (part + 1) * cell / 3; ++px) {
                double x = (px + 0.5) / cell * 2.2 - 1.1, y = 1.1 - (py + 0.5) / cell * 2.2;
                if (x * x + y * y < 0.9) {
                    sum += brightness(style * cell + px, row * cell + py);
                    ++n;
                }
            }
        return sum / n;
    };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row == 0 ? "one light" : "eight lights");
        EXPECT_TRUE(isChecker(1, row * cell + 1));  // beside the sphere: nothing
        // Under the key light alone, shadowed on the left: the plain and
        // cartoon styles; MATTE, which ignores shadows, is as bright on both.
        if (row == 0) {
            for (int style : {0, 2})
                EXPECT_LT(third(row, style, 0), 0.8 * third(row, style, 2)) << style;
            EXPECT_NEAR(third(row, 3, 0), third(row, 3, 2), 0.1 * third(row, 3, 2));
        }
        // ABSOLUTE: one colour, whatever the lights.
        int lowest = 765, highest = 0;
        for (int py = 0; py < cell; ++py)
            for (int px = 0; px < cell; ++px) {
                double x = (px + 0.5) / cell * 2.2 - 1.1, y = 1.1 - (py + 0.5) / cell * 2.2;
                if (x * x + y * y < 0.9) {
                    lowest = std::min(lowest, brightness(cell + px, row * cell + py));
                    highest = std::max(highest, brightness(cell + px, row * cell + py));
                }
            }
        EXPECT_LE(highest - lowest, 3);
        // SHADOW_CATCHER: the checkerboard where lit, darker where shadowed.
        for (int py = cell / 4; py < 3 * cell / 4; py += 4) {
            EXPECT_TRUE(isChecker(4 * cell + cell - 20, row * cell + py)) << py;
            const int x = 4 * cell + 20, y = row * cell + py;
            EXPECT_LT(brightness(x, y), 3 * checker(x, y)) << py;
        }
    }
    // More lights, more light.
    EXPECT_GT(third(1, 0, 2), third(0, 0, 2));
    // The grid-line patches: lines in every patch; the hidden-line fill of
    // alpha 0 lets the checkerboard through between the lines, the solid
    // style covers it everywhere.
    for (int style = 7; style <= 9; ++style)
        for (int layout = 0; layout < 4; ++layout) {
            SCOPED_TRACE(testing::Message() << "style " << style << " layout " << layout);
            const int x0 = (columns - 4) * cell / 2 + layout * cell, y0 = (2 + style - 7) * cell;
            int lines = 0, through = 0;
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    const unsigned char* p = at(x0 + px, y0 + py);
                    lines += (p[0] > 150 && p[1] > 120 && p[2] < 110) || (p[2] > 150 && p[0] < 110);
                    through += isChecker(x0 + px, y0 + py);
                }
            EXPECT_GT(lines, cell * cell / 50);
            if (style == 8)
                EXPECT_GT(through, cell * cell / 3);
            else
                EXPECT_EQ(through, 0);
        }
}
