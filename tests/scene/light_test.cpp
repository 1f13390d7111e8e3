// Lights: the writer and keywords, copies, the diffuse and specular terms with
// falloff and spot cones, and the shadow lookup through a shadow map. Also
// draws a spot light with a shadow onto a ground plane.

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/keyword_object.h"
#include "platform/win/win_script.h"
#include "render/records/shadow_map.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "tests/geometry/expect_near.h"
#include "tests/scene/scene_fixtures.h"

namespace {

// The text comes back as a string, so a test can compare it, cut it with lightLines or append the
// closing line that a reader needs.
std::string writeKeywords(KeywordObject* object)
{
    return fixtures::writeText(object, "light_out.txt", [&](SceneStream& s) { object->writeKeywords(s); });
}

// The lines after the camera's own.
std::string lightLines(const std::string& text)
{
    // The marker is the last line the camera part writes. If it is absent the whole text is
    // returned, so a failed comparison shows everything; without that test npos + 20 would wrap
    // round to 19 and cut the text at a meaningless place.
    const std::string last = "scale-vertically 0\n\n";
    size_t at = text.find(last);
    return at == std::string::npos ? text : text.substr(at + last.size());
}

// Makes a light in the scene and readies it for shading. setupShadowMap comes last because it
// works out the light's direction from its placement. A test that turns the light afterwards has
// to call it again before asking for shading. No test deletes the light; it is left to the scene.
LightX* lightAt(SceneX& scene, const char* name, int32_t type, const Vec3& position)
{
    LightX* light = new LightX(&scene, name);
    light->setType(type);
    light->localTransform().setTranslate(position);
    setupShadowMap(*light);
    return light;
}

// Compares the four channels one by one, so a failure names the channel. A tolerance of 0.0 asks
// for exact equality.
void expectColorNear(const ColorRGBA& want, const ColorRGBA& got, double tolerance)
{
    EXPECT_NEAR(want.r, got.r, tolerance);
    EXPECT_NEAR(want.g, got.g, tolerance);
    EXPECT_NEAR(want.b, got.b, tolerance);
    EXPECT_NEAR(want.a, got.a, tolerance);
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer, keywords and copies

TEST(LightWriter, NewLightsWriteTheirDefaultLinesByType)
{
    SceneX scene;
    LightX* light = new LightX(&scene, "Lamp");
    std::string text = writeKeywords(light);
    // The camera part writes the orbit distance; the light its own range.
    EXPECT_NE(std::string::npos, text.find(" mode TRANSFORM\n"));
    EXPECT_NE(std::string::npos, text.find(" distance 100.000000\n"));
    const std::string common = " color 1.000000 1.000000 1.000000 1.000000\n\n intensity 1.000000\n\n";
    const std::string shadow = " shadow 0\n\n shadow-softness 6\n\n shadow-darkness 0.800000\n\n"
                               " shadowmap-xres 512\n\n shadowmap-yres 512\n\n";
    // The expected text is everything after the camera's lines, so order and blank lines count
    // too. Only the spot light has an angles line, and ambient light has neither range, falloff
    // nor shadow lines.
    struct Case {
        int32_t type;
        std::string lines;
    } cases[] = {
        {LightBase::POINT, " type POINT\n\n distance 5000.000000\n\n falloff NONE\n\n" + common + shadow},
        {LightBase::DIRECTIONAL, " type DIRECTIONAL\n\n distance 5000.000000\n\n falloff NONE\n\n" + common + shadow},
        {LightBase::SPOT, " type SPOT\n\n distance 5000.000000\n\n angles 15.000000 30.000000\n\n falloff NONE\n\n" +
                              common + shadow},
        {LightBase::AMBIENT, " type AMBIENT\n\n" + common},
    };
    // One light goes through all the types in turn, so the cases also show that changing the type
    // leaves range, colour and shadow settings at their defaults.
    for (const Case& c : cases) {
        light->setType(c.type);
        EXPECT_EQ(c.lines, lightLines(writeKeywords(light)));
    }
}

TEST(LightWriter, EveryTypeReadsBackEqual)
{
    // Counting from POINT to AMBIENT relies on the type values being consecutive; a new type
    // outside that span would not be tested.
    for (int32_t type = LightBase::POINT; type <= LightBase::AMBIENT; ++type) {
        SCOPED_TRACE(type);
        SceneX scene, copyScene;
        LightX* original = new LightX(&scene, "Lamp");
        original->setType(type);
        original->setMode(CameraBase::LOOKAT);
        original->setEye(Vec3(1.0, 50.0, 2.0));
        original->setProjection(CameraBase::ORTHOGRAPHIC);
        original->setLens(85.0);
        original->setColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
        original->setIntensity(2.5);
        LightX* copy = new LightX(&copyScene, "Other");
        // The text of an ambient light carries none of these values. Setting them would leave the
        // copy with its defaults, for instance a map width of 512 against 256, and the comparisons
        // below would fail.
        if (type != LightBase::AMBIENT) {
            original->setFalloff(LightX::LINEAR);
            original->setDistance(750.0);
            original->setShadow(true);
            original->setShadowSoftness(3);
            original->setShadowDarkness(0.5);
            original->setShadowMapWidth(256);
            original->setShadowMapHeight(128);
        }
        if (type == LightBase::SPOT)
            original->setConeAngles(20.0, 45.0);
        // writeKeywords stops after the last keyword, so the line that ends the block is added by
        // hand.
        std::string text = writeKeywords(original) + "end LightX\n";
        // An empty result means that no keyword was refused. The test stops here otherwise, since
        // comparing a half-read copy would only add noise.
        ASSERT_EQ("", fixtures::readTextGoingOn(copy, text, "light_in.txt")) << text;
        if (type == LightBase::AMBIENT) {
            // Only type, colour and intensity are written for ambient light.
            EXPECT_EQ(LightBase::AMBIENT, copy->lightType());
            expectColorNear(original->color(), copy->color(), 0.0);
            EXPECT_DOUBLE_EQ(2.5, copy->intensity());
        }
        // Equal also for ambient light, whose range the camera's distance
        // line overwrote.
        EXPECT_TRUE(lightEquals(*original, *copy));
        // lightEquals leaves out the map resolutions and the placement, so these and the camera
        // values are compared on their own.
        EXPECT_EQ(original->shadowMapWidth(), copy->shadowMapWidth());
        EXPECT_EQ(original->shadowMapHeight(), copy->shadowMapHeight());
        EXPECT_EQ(CameraBase::LOOKAT, copy->mode());
        EXPECT_EQ(CameraBase::ORTHOGRAPHIC, copy->projection());
        EXPECT_EQ(original->eye(), copy->eye());
        EXPECT_DOUBLE_EQ(85.0, copy->lens());
        // Read twice (orbit value, then range), the distance ends as the range;
        // the orbit distance is never restored from text.
        EXPECT_DOUBLE_EQ(100.0, copy->orbitDistance());
        // The tolerance allows for numbers having passed through text, where they are rounded to a
        // fixed number of decimals.
        expectMatrixNear(original->worldMatrix(), copy->worldMatrix(), 1e-5);
    }
}

TEST(LightDefaults, DistanceIsTheRangeUntilCameraDefaultsReachIt)
{
    SceneX scene;
    LightX* light = new LightX(&scene, "Lamp");
    EXPECT_DOUBLE_EQ(5000.0, light->distance());
    EXPECT_DOUBLE_EQ(100.0, light->orbitDistance());
    EXPECT_EQ(CameraBase::TRANSFORM, light->mode());
    EXPECT_STREQ("zyx", light->localTransform().axisOrder());
    EXPECT_EQ(LightBase::POINT, light->lightType());
    EXPECT_FALSE(light->castsShadow());
    EXPECT_EQ(nullptr, light->shadowMap());
    // The camera's defaults set the same distance that the light uses as its range, so 5000 is
    // replaced by 100 and the light now reaches only that far with a falloff that uses the range.
    light->setDefaults();
    EXPECT_DOUBLE_EQ(100.0, light->distance());
    CameraSnapshot snapshot;
    light->takeSnapshot(snapshot, false);
    EXPECT_DOUBLE_EQ(100.0, snapshot.distance);
}

TEST(LightKeywords, ConeAnglesShadowFlagAndBadWords)
{
    SceneX scene;
    LightX* light = new LightX(&scene, "Lamp");
    double inner = 0.0, outer = 0.0;
    // An outer angle below the inner one is raised to it, so 40 20 becomes 40 40. Angles above 90
    // are cut to 90, so 120 130 becomes 90 90. A pair in order and in range is kept.
    struct AnglesCase {
        const char* text;
        double inner, outer;
    } angles[] = {{"angles 40 20\nend LightX\n", 40.0, 40.0},
                  {"angles 120 130\nend LightX\n", 90.0, 90.0},
                  {"angles 10 35\nend LightX\n", 10.0, 35.0}};
    for (const AnglesCase& c : angles) {
        ASSERT_EQ("", fixtures::readTextGoingOn(light, c.text, "light_angles.txt"));
        light->coneAngles(&inner, &outer);
        EXPECT_NEAR(c.inner, inner, 1e-6) << c.text;
        EXPECT_NEAR(c.outer, outer, 1e-6) << c.text;
    }

    // As a number only 1 switches the shadow on here; 2 counts as off. The expected values
    // alternate, starting from a light without shadow, so a line that was read but had no effect
    // would fail its case.
    struct ShadowCase {
        const char* text;
        bool on;
    } shadows[] = {{"shadow 1\nend LightX\n", true},
                   {"shadow 2\nend LightX\n", false},
                   {"shadow on\nend LightX\n", true},
                   {"shadow off\nend LightX\n", false}};
    for (const ShadowCase& c : shadows) {
        ASSERT_EQ("", fixtures::readTextGoingOn(light, c.text, "light_shadow.txt"));
        EXPECT_EQ(c.on, light->castsShadow()) << c.text;
    }

    // Words are matched by case and in full: spot and SQUARE are refused. Reading goes on after
    // each refusal, so the later type and intensity lines still take effect.
    std::string failures = fixtures::readTextGoingOn(
        light, "type spot\nfalloff LINEAR\nfalloff SQUARE\ntype SPOT\nintensity 3\nend LightX\n", "light_bad.txt");
    EXPECT_NE(std::string::npos, failures.find("Error processing scene command <<type>> for class <<LightX>>"));
    EXPECT_NE(std::string::npos, failures.find("Error processing scene command <<falloff>> for class <<LightX>>"));
    // Each failure takes one line, so two line ends mean that the three good keywords raised
    // nothing.
    EXPECT_EQ(2, std::count(failures.begin(), failures.end(), '\n'));
    EXPECT_EQ(LightBase::SPOT, light->lightType());
    // The refused word leaves the earlier LINEAR in place instead of falling back to a default.
    EXPECT_EQ(LightX::LINEAR, light->falloff());
    EXPECT_DOUBLE_EQ(3.0, light->intensity());
}

TEST(LightCopies, CopyLightValuesButNeitherMapNorDirection)
{
    SceneX scene;
    LightX* source = lightAt(scene, "Source", LightBase::SPOT, Vec3(0.0, 0.0, 10.0));
    source->setConeAngles(5.0, 50.0);
    source->setFalloff(LightX::INVERSE_SQUARE);
    source->setShadowMapWidth(64);
    // The map is on the stack and the light gets only its address, so the light must not free it.
    ShadowMap map(ShadowMap::kPerspective, Matrix4::identity(), 4, 4, 1);
    source->setShadowMap(&map);

    LightX* byName = new LightX(&scene, "Copy", *source);
    LightX* byMode = new LightX(&scene, *source, kNamingUnique);
    LightX* assigned = new LightX(&scene, "Assigned");
    assigned->assign(*source);
    // All three ways of copying must agree. The source's direction was set in lightAt, but the
    // copies have not been through setupShadowMap, so theirs is still zero although their matrices
    // match.
    for (LightX* copy : {byName, byMode, assigned}) {
        EXPECT_TRUE(lightEquals(*source, *copy));
        EXPECT_EQ(64, copy->shadowMapWidth());
        EXPECT_EQ(nullptr, copy->shadowMap());
        EXPECT_EQ(Vec3(0.0, 0.0, 0.0), copy->towardLight());
        expectMatrixNear(source->worldMatrix(), copy->worldMatrix(), 1e-12);
    }

    // Within 0.001 counts as equal; placement and resolutions are not compared.
    assigned->setIntensity(source->intensity() + 0.0009);
    assigned->localTransform().setTranslate(Vec3(7.0, 7.0, 7.0));
    assigned->setShadowMapHeight(3);
    EXPECT_TRUE(lightEquals(*source, *assigned));
    assigned->setIntensity(source->intensity() + 0.002);
    EXPECT_FALSE(lightEquals(*source, *assigned));
    // Assigning again takes the intensity back to the source's, which leaves the softness, 5
    // against the default 6, as the only compared difference.
    assigned->assign(*source);
    assigned->setShadowSoftness(5);
    EXPECT_FALSE(lightEquals(*source, *assigned));
}

// ---------------------------------------------------------------------------
// Shading

TEST(LightShading, FalloffScalesTheDiffuseFactor)
{
    SceneX scene;
    LightX* light = lightAt(scene, "Lamp", LightBase::POINT, Vec3(3.0, 4.0, 5.0));
    const Vec3 up(0.0, 0.0, 1.0);
    // The expected value is intensity times falloff. LINEAR gives 1 - r / distance, so 1 - 50 /
    // 100 = 0.5, and stays 0 past the range. INVERSE_SQUARE gives 1 / (r * r) and ignores the
    // range: 3 / 4 = 0.75 at r = 2 with a range of 1. ABRUPT is full up to the range and then 0.
    // NONE never fades, and a negative intensity ends at 0.
    struct Case {
        int32_t falloff;
        double distance, intensity, r, expected;
    } cases[] = {
        {LightX::LINEAR, 100, 1, 50, 0.5},         {LightX::LINEAR, 100, 1, 100, 0.0},
        {LightX::LINEAR, 100, 1, 101, 0.0},        {LightX::INVERSE_SQUARE, 100, 1, 2, 0.25},
        {LightX::INVERSE_SQUARE, 1, 3, 2, 0.75},   {LightX::ABRUPT, 100, 2, 99, 2.0},
        {LightX::ABRUPT, 100, 2, 101, 0.0},        {LightX::NONE, 10, 1.5, 1000, 1.5},
        {LightX::NONE, 10, -1.0, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.falloff << " r " << c.r);
        light->setFalloff(c.falloff);
        light->setDistance(c.distance);
        light->setIntensity(c.intensity);
        // The point lies straight below the light and its normal points up, so the cosine term is
        // 1 and only falloff and intensity are left to measure.
        Vec3 below(3.0, 4.0, 5.0 - c.r);
        EXPECT_NEAR(c.expected, light->intensityAt(below, up), 1e-12);
        // The specular term falls off alike: seen from the light, h is 1.
        ColorRGBA out;
        light->illuminate(out, Vec3(3.0, 4.0, 5.0), below, up, 80.0, nullptr);
        // The wider tolerance is for the float channels. Results such as 2.0 show that the colour
        // is not cut off at 1.
        EXPECT_NEAR(c.expected, out.r, 1e-6);
    }
}

TEST(LightShading, DirectionSpotConeAndFacing)
{
    SceneX scene;
    // TRANSFORM lights look down their -z axis: straight down here.
    LightX* spot = lightAt(scene, "Spot", LightBase::SPOT, Vec3(0.0, 0.0, 10.0));
    spot->setConeAngles(15.0, 30.0);
    // towardLight points from the scene back to the light, against the beam, hence +z for a light
    // that looks down.
    expectNear(spot->towardLight(), Vec3(0.0, 0.0, 1.0), 1e-12);
    const Vec3 up(0.0, 0.0, 1.0), down(0.0, 0.0, -1.0);
    // The cone's edge is blended by cosine, not by angle. Between cos 15 = 0.966 and cos 30 =
    // 0.866 the mean is 0.916, about 23.7 degrees, where the cone term is 0.5. The surface tilt
    // brings in meanCos once more, giving about 0.458.
    double meanCos = (spot->innerCos() + spot->outerCos()) * 0.5;
    double halfway = std::acos(meanCos);
    Vec3 atMean(10.0 * std::tan(halfway), 0.0, 0.0);
    EXPECT_NEAR(1.0, spot->intensityAt(Vec3(0.0, 0.0, 0.0), up), 1e-12);
    EXPECT_NEAR(0.5 * meanCos, spot->intensityAt(atMean, up), 1e-9);
    // 0.55 radians is about 31.5 degrees, just past the outer cone, where the result must be
    // exactly 0.
    EXPECT_EQ(0.0, spot->intensityAt(Vec3(10.0 * std::tan(0.55), 0.0, 0.0), up));  // beyond 30 degrees
    EXPECT_EQ(0.0, spot->intensityAt(Vec3(0.0, 0.0, 0.0), down));

    LightX* sun = lightAt(scene, "Sun", LightBase::DIRECTIONAL, Vec3(0.0, 0.0, 0.0));
    // The turn puts the light's direction 60 degrees from the vertical, so a surface facing up
    // gets cos 60 = 0.5. The direction has to be worked out again after it. The point may lie
    // anywhere, even above the light's own position, as only direction counts for this type.
    sun->localTransform().setRotate(Vec3(-60.0, 0.0, 0.0));
    setupShadowMap(*sun);
    EXPECT_NEAR(0.5, sun->intensityAt(Vec3(500.0, -70.0, 3.0), up), 1e-7);  // the engine's inexact degrees
    EXPECT_EQ(0.0, sun->intensityAt(Vec3(500.0, -70.0, 3.0), down));

    LightX* ambient = lightAt(scene, "Fill", LightBase::AMBIENT, Vec3(0.0, 0.0, 1.0));
    // Starting from ones shows that illuminate overwrites the result with zeros for ambient light
    // and does not just leave it alone.
    ColorRGBA out(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(0.0, ambient->intensityAt(Vec3(0.0, 0.0, 0.0), up));
    ambient->illuminate(out, Vec3(0.0, 0.0, 5.0), Vec3(0.0, 0.0, 0.0), up, 10.0, nullptr);
    expectColorNear(ColorRGBA::zero(), out, 0.0);
}

TEST(LightShading, IlluminateGivesTheRationalHighlight)
{
    SceneX scene;
    // Light and viewer on one line at 0.9 to the normal: h = 0.9.
    const Vec3 point(2.0, 3.0, 0.0), up(0.0, 0.0, 1.0);
    // A unit vector, as 0.19 + 0.81 = 1, whose cosine to the normal is 0.9. Light and viewer both
    // lie along it, so the vector halfway between them is the same one.
    const Vec3 u(std::sqrt(1.0 - 0.81), 0.0, 0.9);
    LightX* light = lightAt(scene, "Lamp", LightBase::POINT, point + u * 10.0);
    light->setColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    ColorRGBA out;
    ColorRGBA returned = light->illuminate(out, point + u * 20.0, point, up, 80.0, nullptr);
    // With the 80 passed in, 80 - 80 * 0.9 + 0.9 = 8.9, so the weight is 0.9 / 8.9, about 0.101.
    // It scales alpha as well as the three colours.
    const float w = float(0.9 / 8.9);
    expectColorNear(ColorRGBA(w, 0.5f * w, 0.25f * w, w), out, 1e-6);
    expectColorNear(out, returned, 0.0);
    // A colour passed in takes the place of the light's own; the two are not multiplied, or green
    // would come out at half the value expected here.
    const ColorRGBA given(0.2f, 0.4f, 0.6f, 0.8f);
    light->illuminate(out, point + u * 20.0, point, up, 80.0, &given);
    expectColorNear(given.scaledBy(w), out, 1e-6);
    // A surface facing away gets zero in all four channels, replacing what the call before left in
    // out.
    light->illuminate(out, point + u * 20.0, point, up.negated(), 80.0, nullptr);
    expectColorNear(ColorRGBA::zero(), out, 0.0);

    // A spot's highlight follows the beam axis: viewed from straight above
    // the point, h is 1 although the light stands off to the side.
    LightX* spot = lightAt(scene, "Spot", LightBase::SPOT, Vec3(1.0, 0.0, 20.0));
    // The point is about 2.9 degrees off the axis, well inside the default inner cone of 15
    // degrees, so the cone does not dim the highlight.
    spot->illuminate(out, Vec3(0.0, 0.0, 50.0), Vec3(0.0, 0.0, 0.0), up, 80.0, nullptr);
    expectColorNear(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), out, 1e-6);
}

// ---------------------------------------------------------------------------
// Shadow lookup

namespace {

// A light-space point (x, y, -depth) of the light in world space.
Vec3 fromLight(LightX& light, double x, double y, double depth)
{
    // The light looks down its own -z axis, so a depth along the beam is a negative z. Going
    // through the world matrix lets the cases be written in light space while the light itself is
    // moved and turned.
    return light.worldMatrix().transformPoint(Vec3(x, y, -depth));
}

}  // namespace

TEST(LightShadow, PerspectivePixelRuleAndDarkness)
{
    SceneX scene;
    LightX* light = lightAt(scene, "Lamp", LightBase::SPOT, Vec3(4.0, -2.0, 30.0));
    light->localTransform().setRotate(Vec3(20.0, -35.0, 10.0));
    EXPECT_EQ(1.0, light->shadowFactor(Vec3(0.0, 0.0, 0.0)));  // no map

    // The map is given the light's matrix as it stands now, so the light must be placed and turned
    // before this line.
    ShadowMap map(ShadowMap::kPerspective, light->worldMatrix(), 9, 9, 1);
    map.projectionScale = 2.0;
    // column = trunc(9 * 2 * x / depth + 5): x / depth in [1/18, 2/18) is column 6.
    map.setDepth(6, 3, 5.0, 1.0);
    // Outside the written area: never read, even where it would occlude.
    double occluder[2] = {5.0, 1.0};
    // Writing straight to the pixels bypasses setDepth, so the map's written area does not grow to
    // take in this pixel.
    map.pixels->setPixel16(2, 2, occluder);
    light->setShadowMap(&map);

    struct Case {
        // The row follows the same rule as the column: -0.08 gives trunc(-1.44 + 5) = 3. Offsets
        // are multiplied by the depth so that the first two cases hit the same pixel, (6, 3), and
        // differ only in lying behind or in front of the stored depth of 5. For the next column,
        // 0.12 gives trunc(2.16 + 5) = 7.
        double x, y, depth, expected;
    } cases[] = {
        {0.08 * 10, -0.08 * 10, 10.0, 0.2},   // behind the occluder: 1 - 0.8
        {0.08 * 3, -0.08 * 3, 3.0, 1.0},      // in front of it
        {0.12 * 10, -0.08 * 10, 10.0, 1.0},   // the next column
        {0.08 * 10, -0.03 * 10, 10.0, 1.0},   // the next row
        {-0.14 * 10, -0.14 * 10, 10.0, 1.0},  // pixel (2, 2), outside the written area
        {-0.4 * 10, 0.0, 10.0, 1.0},          // beyond the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.depth);
        double factor = light->shadowFactor(fromLight(*light, c.x, c.y, c.depth));
        // A lit point must give exactly 1, with no rounding, so that an unshadowed surface keeps
        // its full light.
        if (c.expected == 1.0)
            EXPECT_EQ(1.0, factor);
        else
            EXPECT_NEAR(c.expected, factor, 1e-12);
    }
    light->setShadowDarkness(0.5);
    // The same pixel (6, 3) again. The darkness is applied at lookup, so a change shows without
    // filling the map anew.
    EXPECT_DOUBLE_EQ(0.5, light->shadowFactor(fromLight(*light, 0.8, -0.8, 10.0)));

    // Values that are not numbers, or far out of range, are outside the map.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting such a value to an integer is undefined in C++, so it has to be ruled out before
    // the pixel is worked out.
    EXPECT_EQ(1.0, light->shadowFactor(Vec3(nan, 0.0, 0.0)));
    EXPECT_EQ(1.0, light->shadowFactor(fromLight(*light, 1e300, -1e300, 1e-300)));
}

TEST(LightShadow, DirectionalPixelRuleUsesTheExtents)
{
    SceneX scene;
    LightX* sun = lightAt(scene, "Sun", LightBase::DIRECTIONAL, Vec3(0.0, 0.0, 50.0));
    sun->localTransform().setRotate(Vec3(-30.0, 0.0, 45.0));
    ShadowMap map(ShadowMap::kOrthographic, sun->worldMatrix(), 10, 20, 1);
    // Ten units across ten columns make one unit per column, and forty units over twenty rows make
    // two per row. The unequal steps would expose swapped axes.
    ShadowExtents e;
    e.xMin = -5.0;
    e.xMax = 5.0;
    e.yMin = -20.0;
    e.yMax = 20.0;
    map.setExtents(e);
    // column = trunc(x + 5.5), row = trunc((y + 20) / 2 + 0.5).
    map.setDepth(7, 4, 10.0, 1.0);
    map.setDepth(0, 0, 10.0, 1.0);
    sun->setShadowMap(&map);
    struct Case {
        // For 1.55, -12.9 the column is trunc(7.05) = 7 and the row trunc(4.05) = 4, the stored
        // pixel. 1.45 gives 6.95 and so column 6, 2.55 gives column 8, and -10.9 gives row 5, all
        // without an occluder.
        double x, y, expected;
    } cases[] = {
        {1.55, -12.9, 0.2}, {2.45, -11.05, 0.2}, {1.45, -12.0, 1.0}, {2.55, -12.0, 1.0}, {2.0, -10.9, 1.0},
        {-5.9, -21.9, 0.2},  // (-0.4, -0.45) truncates into pixel (0, 0)
        {-6.6, -20.0, 1.0},  // -1.1: left of the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        // Depth 30 lies behind the stored 10, so a hit gives 1 - 0.8. The offsets are not scaled
        // by depth, as this projection is parallel.
        EXPECT_NEAR(c.expected, sun->shadowFactor(fromLight(*sun, c.x, c.y, 30.0)), 1e-12);
    }
}

// ---------------------------------------------------------------------------
// Picture: a spot light on a ground plane, a square occluder in its map.

TEST(LightPicture, SpotLightWithSquareShadow)
{
    SceneX scene;
    const double height = 40.0, outer = 35.0;
    LightX* spot = lightAt(scene, "Spot", LightBase::SPOT, Vec3(0.0, 0.0, height));
    spot->localTransform().setRotate(Vec3(15.0, 0.0, 0.0));
    setupShadowMap(*spot);
    spot->setConeAngles(20.0, outer);
    spot->setFalloff(LightX::LINEAR);
    spot->setDistance(120.0);
    spot->setShadowDarkness(0.8);

    // The map as the renderer would fill it: a 10 x 10 square 15 units below
    // the light, perpendicular to its axis, with the ground beyond it.
    const int side = 128;
    ShadowMap map(ShadowMap::kPerspective, spot->worldMatrix(), side, side, 6);
    // At depth 1 the outer cone reaches tan 35, about 0.70, from the axis. This scale puts that
    // distance at half the image's width, so the map just spans the cone.
    map.projectionScale = 1.0 / (2.0 * std::tan(outer * M_PI / 180.0));
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // The lookup's pixel rule solved for x / depth at the pixel's middle: column + 0.5 =
            // side * scale * sx + (side + 1) / 2.
            double sx = (column + 0.5 - (side + 1) * 0.5) / (side * map.projectionScale);
            double sy = (row + 0.5 - (side + 1) * 0.5) / (side * map.projectionScale);
            // Multiplying by 15 gives the position at the occluder's depth. The square runs from
            // -3 to 7 in x and from -5 to 5 in y.
            if (std::fabs(sx * 15.0 - 2.0) < 5.0 && std::fabs(sy * 15.0) < 5.0)
                map.setDepth(column, row, 15.0, 1.0);
        }
    }
    // Soft lookups also read neighbouring pixels, but points outside the written area count as lit
    // without any reading. Without the wider area the outer half of the soft edge would be cut
    // off.
    int grow = map.kernelSide() + 1;
    map.writtenX = Range(map.writtenX.min - grow, map.writtenX.max + grow);
    map.writtenY = Range(map.writtenY.min - grow, map.writtenY.max + grow);
    spot->setShadowMap(&map);

    const int size = 256;
    std::vector<unsigned char> pixels(size * size * 3);
    const Vec3 up(0.0, 0.0, 1.0);
    double litPeak = 0.0;
    int fullShadow = 0, penumbra = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Pixel middles cover the ground from -50 to 50 both ways, about 0.39 units apart. y
            // runs downwards from 50, since the first image row is the top.
            Vec3 p((x + 0.5) / size * 100.0 - 50.0, 50.0 - (y + 0.5) / size * 100.0, 0.0);
            double diffuse = spot->intensityAt(p, up);
            double shadow = spot->shadowFactor(p);
            // 1 - 0.8 is the darkest a shadow may get; the small slack is for rounding in the soft
            // lookup.
            ASSERT_GE(shadow, 0.2 - 1e-6);
            ASSERT_LE(shadow, 1.0);
            // Shadow is counted only where the spot's light would arrive, so the ground outside
            // the cone does not add to either count.
            if (diffuse > 0.0 && shadow <= 0.2 + 1e-6)
                ++fullShadow;
            else if (diffuse > 0.0 && shadow < 1.0)
                ++penumbra;
            else if (shadow == 1.0)
                litPeak = std::fmax(litPeak, diffuse);
            // The value is held to 1 so that the rounded channels fit in a byte.
            double v = std::fmin(1.0, diffuse * shadow);
            unsigned char* out = &pixels[(y * size + x) * 3];
            out[0] = static_cast<unsigned char>(std::lround(v * 255.0));
            out[1] = static_cast<unsigned char>(std::lround(v * 235.0));
            out[2] = static_cast<unsigned char>(std::lround(v * 200.0));
        }
    }
    // A lit pool with a square shadow inside it, soft at its edges.
    EXPECT_GT(litPeak, 0.5);
    // The limits are loose on purpose of shape, not exact size: the square's shadow grows by about
    // 41 / 15 on the ground, which is roughly 5000 pixels including its soft edge.
    EXPECT_GT(fullShadow, 2000);
    EXPECT_GT(penumbra, 200);

    std::string path = std::string(TEST_OUTPUT_DIR) + "/spot_light.png";
    ASSERT_TRUE(writeRgbPng(size, size, pixels.data(), path.c_str()));
}
