/*
 * Pins down the exact contents of the default scene, the preview scenes and the built-in library,
 * and checks how scene data is read from a stream. The create functions return scenes that the
 * caller owns, hence the unique_ptr around them. The library is loaded once per process and shared
 * by the tests, so each test that needs it calls loadBuiltInLibrary itself and may ignore the -1
 * of a repeated load. Meshes are built on request, with their diagnostics captured. The backdrops
 * and the bevel profiles are also written as PNG files for viewing.
 */
#include "document/default_scenes.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/bevel_library.h"
#include "document/builtin_library.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "render/image/image_buffer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/render/gl_fixtures.h"
#include "tests/support/diagnostics_capture.h"

using document_fixtures::WindowLayerTest;

namespace {

// Gives the loading tests the recorded messages of the window layer, which they need to tell a
// silent load from a reported failure.
class LoadSceneData : public WindowLayerTest {};

}  // namespace

TEST(DefaultScene, HoldsMarkerGroupCamerasKeptMaterialAndSevenLights)
{
    std::unique_ptr<SceneX> scene(createDefaultScene("Untitled", true));
    EXPECT_STREQ(scene->sceneName(), "Untitled");
    EXPECT_NE(scene->findGroup("|LUMO_GROUP0"), nullptr);
    ASSERT_EQ(scene->cameraCount(), 3);
    // The order of the cameras is part of the check: main camera first, then profile, then
    // lighting.
    auto* camera = dynamic_cast<CameraX*>(scene->camera(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->name(), "dflt_cam");
    // Placed, not framed.
    EXPECT_EQ(camera->eye(), Vec3(300.0, 200.0, 300.0));
    EXPECT_EQ(camera->distance(), 100.0);
    EXPECT_EQ(camera->projection(), CameraBase::PERSPECTIVE);
    EXPECT_NEAR(camera->fieldOfView(), 50.0, 1e-9);
    EXPECT_EQ(camera->nearClip(), 0.1);
    EXPECT_EQ(camera->farClip(), 10000.0);

    auto* profile = dynamic_cast<CameraX*>(scene->camera(1));
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->name(), "profile_cam");
    EXPECT_EQ(profile->projection(), CameraBase::ORTHOGRAPHIC);
    EXPECT_STREQ(profile->lensType(), "0");
    EXPECT_EQ(profile->eye(), Vec3(0, 0, 500));
    auto* lighting = dynamic_cast<CameraX*>(scene->camera(2));
    ASSERT_NE(lighting, nullptr);
    EXPECT_STREQ(lighting->name(), "lighting_cam");
    EXPECT_EQ(lighting->eye(), Vec3(0, 0, 9));
    EXPECT_EQ(lighting->lens(), 85.0);
    EXPECT_STREQ(lighting->lensType(), "4");

    NamedObject* material = scene->findMaterial("defaultMtl");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->keepFlag, 1);

    // name, type, colour, intensity, rotation, enabled
    const struct {
        const char* name;
        int32_t type;
        ColorRGBA color;
        double intensity;
        Vec3 rotation;
        // Lights 4 to 6 exist in the scene but are switched off, so code that counts lights sees
        // seven while only four shine.
        bool enabled;
    } lights[7] = {
        {"Ambient", LightX::AMBIENT, ColorRGBA(0.099992f, 0.099992f, 0.099992f, 1), 1.0, Vec3(0, 0, 0), true},
        {"Light 1", LightX::DIRECTIONAL, ColorRGBA(1, 1, 1, 1), 1.0, Vec3(-38.1, -42.2, 0), true},
        {"Light 2", LightX::DIRECTIONAL, ColorRGBA(1, 0.87f, 0.698f, 1), 0.8, Vec3(48.38, 94.154, 0), true},
        {"Light 3", LightX::DIRECTIONAL, ColorRGBA(1, 0.71f, 0.63f, 1), 0.3, Vec3(10.588, -170, 0), true},
        {"Light 4", LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1), 0.8, Vec3(0, 180, 0), false},
        {"Light 5", LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1), 0.8, Vec3(0, 180, 0), false},
        {"Light 6", LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1), 0.8, Vec3(0, 180, 0), false},
    };
    // Asserted, not merely expected, because the loop below dereferences all seven lights.
    ASSERT_EQ(scene->lightCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(lights[i].name);
        auto* light = dynamic_cast<LightX*>(scene->light(i));
        ASSERT_NE(light, nullptr);
        EXPECT_STREQ(light->name(), lights[i].name);
        EXPECT_EQ(light->lightType(), lights[i].type);
        EXPECT_EQ(light->falloff(), LightX::NONE);
        // Compared exactly as floats, so the table has to hold the same float literals as the
        // scene, 0.099992f and not 0.1f.
        EXPECT_EQ(light->color().r, lights[i].color.r);
        EXPECT_EQ(light->color().g, lights[i].color.g);
        EXPECT_EQ(light->color().b, lights[i].color.b);
        EXPECT_EQ(light->color().a, 1.0f);
        EXPECT_EQ(light->intensity(), lights[i].intensity);
        EXPECT_EQ(light->localTransform().rotate(), lights[i].rotation);
        EXPECT_EQ(light->isEnabled(), lights[i].enabled);
    }

    std::unique_ptr<SceneX> three(new SceneX("three"));
    // Called with true on an empty scene, this adds only three lights, against the seven of the
    // default scene.
    createDefaultLights(three.get(), true);
    EXPECT_EQ(three->lightCount(), 3);
}

TEST(CameraPresets, StandardViewsAndLensPresets)
{
    SceneX scene("views");
    auto* camera = new CameraX(&scene, "cam");
    // eye, distance, tumble left-right, tumble up-down
    const struct {
        Vec3 eye;
        // The distance is a rounded figure: for the eye (300, 500, 500) the root of 590000 is
        // about 768.1, and the camera must hold exactly 768.
        double distance, lr, ud;
    } views[9] = {
        {Vec3(0, 0, 500), 500, 0, 0},          {Vec3(500, 0, 0), 500, 90, 0},
        {Vec3(-500, 0, 0), 500, -90, 0},       {Vec3(0, 500, 0), 500, 0, -90},
        {Vec3(300, 500, 500), 768, 30, -20},   {Vec3(300, -500, 500), 768, 30, 20},
        {Vec3(-300, 500, 500), 768, -30, -20}, {Vec3(-300, -500, 500), 768, -30, 20},
        {Vec3(0, 0, 9), 9, 0, 0},
    };
    for (int32_t v = 0; v < 9; ++v) {
        SCOPED_TRACE(v);
        // Target and roll are disturbed before each view, so that their return to zero is the work
        // of the call.
        camera->setTarget(Vec3(1, 2, 3));
        camera->setRoll(15);
        setStandardCameraView(camera, v);
        EXPECT_EQ(camera->target(), Vec3(0, 0, 0));
        EXPECT_EQ(camera->eye(), views[v].eye);
        EXPECT_EQ(camera->distance(), views[v].distance);
        EXPECT_EQ(camera->tumbleLeftRight(), views[v].lr);
        EXPECT_EQ(camera->tumbleUpDown(), views[v].ud);
        EXPECT_EQ(camera->roll(), 0.0);
    }
    // An index outside 0 to 8 changes nothing: the roll of 7 stays, and the eye is still that of
    // view 8, the last one set.
    for (int32_t bad : {9, -1}) {
        camera->setRoll(7);
        setStandardCameraView(camera, bad);
        EXPECT_EQ(camera->roll(), 7.0);
        EXPECT_EQ(camera->eye(), Vec3(0, 0, 9));
    }
    // A null camera is accepted; the check is simply that the call returns.
    setStandardCameraView(nullptr, 0);

    // With an object in the scene views 0 to 7 frame it, view 8 does not.
    auto* box = new ObjectP(&scene, "box");
    box->setPrimitiveType(ObjectP::kCube);
    box->setPrimVal1(40);
    box->markDirty(ObjectP::kRebuildPrimitive);
    // The cube has no current mesh until this rebuild, and without one there would be nothing to
    // frame.
    box->updateMesh(0);
    setStandardCameraView(camera, 0);
    // 500 is the distance for an empty scene; framing the box of size 40 replaces it.
    EXPECT_NE(camera->distance(), 500.0);
    setStandardCameraView(camera, 8);
    EXPECT_EQ(camera->distance(), 9.0);

    // Focal length by preset number. Entry 0 is never compared, because the orthographic preset
    // leaves the lens as it was.
    const double focal[7] = {0, 12, 28, 50, 85, 200, 1000};
    for (int32_t preset = 0; preset <= 6; ++preset) {
        SCOPED_TRACE(preset);
        // 77 belongs to no preset, so a lens left untouched can be told from one that was set.
        camera->setLens(77);
        setCameraLensPreset(camera, preset);
        EXPECT_EQ(camera->lensType(), std::to_string(preset));
        EXPECT_EQ(camera->projection(), preset == 0 ? CameraBase::ORTHOGRAPHIC : CameraBase::PERSPECTIVE);
        EXPECT_EQ(camera->aperture(), preset == 0 ? 200.0 : 35.0);
        EXPECT_EQ(camera->lens(), preset == 0 ? 77.0 : focal[preset]);
    }
    // Past the last preset the call does nothing; type "6" and lens 1000 are left from the end of
    // the loop.
    setCameraLensPreset(camera, 7);
    EXPECT_STREQ(camera->lensType(), "6");
    EXPECT_EQ(camera->lens(), 1000.0);

    // After "#" the text is a focal length in itself, so "#35" gives a lens of 35. Without it the
    // text is a preset number, so "3" gives 50.
    setCameraLensFromType(camera, "#35");
    EXPECT_EQ(camera->projection(), CameraBase::PERSPECTIVE);
    EXPECT_EQ(camera->aperture(), 35.0);
    EXPECT_EQ(camera->lens(), 35.0);
    EXPECT_STREQ(camera->lensType(), "#35");
    setCameraLensFromType(camera, "3");
    EXPECT_EQ(camera->lens(), 50.0);
    EXPECT_STREQ(camera->lensType(), "3");
    setCameraLensFromType(camera, "0");
    EXPECT_EQ(camera->projection(), CameraBase::ORTHOGRAPHIC);
    // A focal length too large for a number is clamped, never overflowing.
    setCameraLensFromType(camera, "#99999999999999999999");
    // The limit is the largest signed 32-bit integer.
    EXPECT_EQ(camera->lens(), 2147483647.0);
}

TEST(BuiltInLibrary, LoadsOnceWithTheSphereAndTheArrows)
{
    // Another test in the same process may have loaded the library already. The expected result is
    // therefore 0 for a first load and -1 for a later one, whatever the order of the tests.
    const bool fresh = findBuiltInObject("sphere") == nullptr;
    EXPECT_EQ(loadBuiltInLibrary(), fresh ? 0 : -1);
    EXPECT_EQ(loadBuiltInLibrary(), -1);

    auto* sphere = dynamic_cast<ObjectP*>(findBuiltInObject("sphere"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(lookUpBuiltInObject("sphere"), sphere);
    EXPECT_STREQ(sphere->fileName(), "sphere.obj");
    PolyMesh* mesh = sphere->mesh(0);
    ASSERT_NE(mesh, nullptr);
    // The counts fit 40 segments around and 19 rings between the poles: 19 x 40 + 2 = 762
    // vertices. Texture coordinates need one more column where the seam closes: 19 x 41 + 2 = 781.
    EXPECT_EQ(mesh->vertexCount(), 762);
    EXPECT_EQ(mesh->texCoordCount(), 781);
    EXPECT_EQ(mesh->normalCount(), 762);
    int32_t quads = 0, triangles = 0;
    for (int32_t i = 0; i < mesh->polygonCount(); ++i) {
        const MeshPolygon& p = mesh->polygonRecord(i);
        (p.cornerCount == 4 ? quads : triangles)++;
        // Every face looks away from the centre.
        Vec3 centre(0, 0, 0);
        // The corners are only summed, not averaged, since the sign of the dot product is all that
        // matters.
        for (int32_t k = 0; k < p.cornerCount; ++k)
            centre = centre + mesh->vertex(p.vertexIndices[k]);
        EXPECT_GT(mesh->polygonNormal(i).dot(centre), 0.0) << i;
    }
    // 18 bands of 40 quads lie between the 19 rings, and each pole is closed by 40 triangles.
    EXPECT_EQ(quads, 720);
    EXPECT_EQ(triangles, 80);
    for (int32_t i = 0; i < mesh->vertexCount(); ++i)
        EXPECT_NEAR(mesh->vertex(i).length(), 1.0, 1e-6);
    EXPECT_STREQ(sphere->materialSlot(5, 1)->name(), "defaultMtl");

    for (const char* name : {"lightIcon", "directionIcon"}) {
        SCOPED_TRACE(name);
        auto* icon = dynamic_cast<ObjectP*>(findBuiltInObject(name));
        ASSERT_NE(icon, nullptr);
        // The limits are bounds, not exact sizes: both icons must fit in the same box, well above
        // the origin in y.
        const Box3 box = icon->localBounds(0);
        EXPECT_GE(box.x.min, -18.78);
        EXPECT_LE(box.x.max, 19.34);
        EXPECT_GE(box.y.min, 126.875 - 1e-9);
        EXPECT_LE(box.y.max, 232.53 + 1e-9);
        EXPECT_GE(box.z.min, -19.20);
        EXPECT_LE(box.z.max, 19.20);
        // One normal per polygon, so the icons are shaded flat, unlike the sphere with its normal
        // for each vertex.
        EXPECT_EQ(icon->mesh(0)->normalCount(), icon->mesh(0)->polygonCount());
    }
    EXPECT_STREQ(static_cast<ObjectP*>(findBuiltInObject("lightIcon"))->fileName(), "cleanIcon.obj");
    EXPECT_STREQ(static_cast<ObjectP*>(findBuiltInObject("directionIcon"))->fileName(), "unknown.obj");
    EXPECT_EQ(findBuiltInObject("teapot"), nullptr);

    // The bevel profiles in library order, then the style table's two.
    ASSERT_EQ(builtInProfileCount(), kBevelProfileCount + 2);
    for (int32_t i = 0; i < kBevelProfileCount; ++i) {
        EXPECT_STREQ(builtInProfileName(i), kBevelProfileNames[i]);
        auto* profile = dynamic_cast<ProfileI*>(builtInProfile(i));
        ASSERT_NE(profile, nullptr) << i;
        // Every profile runs from (0, 0) to (0, 100).
        InputProfile2& curves = *profile->curveSet();
        // Asserted because the first and the last outline are indexed next, which an empty profile
        // could not survive.
        ASSERT_GT(curves.outlineCount(), 0) << i;
        const CompositeCurve2& first = curves.outlines[0];
        const CompositeCurve2& last = curves.outlines[curves.outlineCount() - 1];
        EXPECT_EQ(first.segments[0].points[0], Vec2(0, 0)) << i;
        // The end of the profile is the last point of the last piece, which may belong to another
        // outline than the start.
        const Curve2& end = last.segments[last.segments.count - 1];
        const Vec2 q = end.points[end.points.count - 1];
        EXPECT_NEAR(q.x, first.closed() ? 0.0 : 0.0, 1e-6) << i;
        // A profile whose first outline is closed comes back to its start, so its end is expected
        // at y = 0 instead of 100.
        EXPECT_NEAR(q.y, first.closed() ? 0.0 : 100.0, 1e-6) << i;
    }
    // This name now occurs twice, at index 8 among the library profiles and again just after them.
    EXPECT_STREQ(builtInProfileName(kBevelProfileCount), "Bevel, Medium");
    EXPECT_STREQ(builtInProfileName(kBevelProfileCount + 1), "defaultObjXStyleProfile");
    EXPECT_EQ(builtInProfileName(kBevelProfileCount + 2), nullptr);
    // With two entries of this name the lookup must give the first one, 8.
    EXPECT_EQ(builtInProfileIndex("Bevel, Medium"), 8);
    EXPECT_EQ(builtInProfileIndex("Round, Half"), 78);
    // An unknown name falls back to the medium bevel. The caller gets no sign of failure, since 8
    // is also a valid answer.
    EXPECT_EQ(builtInProfileIndex("Unknown"), 8);

    // A library profile by index: curves of the library, or a failed load.
    SceneX scene;
    auto* copy = new ProfileL(&scene, "copy");
    copy->setLibIdx(8);
    EXPECT_EQ(copy->loadFromLibrary(), 0);
    EXPECT_EQ(copy->curveSet()->outlineCount(),
              static_cast<ProfileBase*>(builtInProfile(8))->curveSet()->outlineCount());
    // The setter takes an index that does not exist; only the load reports it, with -1.
    copy->setLibIdx(500);
    EXPECT_EQ(copy->loadFromLibrary(), -1);
    ProfileBase* clone = cloneBuiltInProfile(&scene, 8);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->className(), "ProfileL");
    // Asking again for the same profile in the same scene gives back the first clone, so callers
    // share it and no duplicate is added.
    EXPECT_EQ(cloneBuiltInProfile(&scene, 8), clone);
    EXPECT_EQ(cloneBuiltInProfile(&scene, 500), nullptr);

    // The sample object of the default style meshes.
    auto* sample = dynamic_cast<ObjectX*>(findBuiltInObject("defaultObjXStyleObject"));
    ASSERT_NE(sample, nullptr);
    // Building the mesh may print diagnostics; they are captured and thrown away to keep the test
    // output readable.
    captureDiagnostics();
    PolyMesh* built = sample->mesh(0);
    capturedDiagnostics();
    ASSERT_NE(built, nullptr);
    // Only a lower bound, enough to show that a real bevelled mesh came out and not an empty one.
    EXPECT_GT(built->polygonCount(), 50);
}

TEST(DefaultScene, KeptStyleBevelledWithTheLibrarysMediumBevel)
{
    // The style takes its bevel from the library, so the library has to be loaded before the scene
    // is made.
    loadBuiltInLibrary();
    for (bool withBevel : {true, false}) {
        std::unique_ptr<SceneX> scene(createDefaultScene("Untitled", withBevel));
        auto* style = dynamic_cast<ObjectXStyle*>(scene->findChild(kKindObjectStyle, "defaultObjXStyle"));
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->keepFlag, 1);
        EXPECT_EQ(style->partBits(), ObjectXStyle::kAllParts);
        ProfileBase* perim = style->perimProfile();
        if (!withBevel) {
            EXPECT_EQ(perim, nullptr);
            // Without a bevel there is no profile to look at, and the checks below would
            // dereference null.
            continue;
        }
        ASSERT_NE(perim, nullptr);
        EXPECT_STREQ(perim->name(), "Bevel, Medium");
        // The link goes to library entry 8, not to the profile of the same name stored after the
        // library.
        EXPECT_EQ(static_cast<ProfileL*>(perim)->libIdx(), 8);
        // The holes get the same bevel as the outer edge.
        EXPECT_STREQ(style->holeName().name(), "Bevel, Medium");
    }
}

TEST(PreviewScenes, StyleSampleMeshesCentred)
{
    loadBuiltInLibrary();
    std::unique_ptr<SceneX> scene(createStylePreviewScene("oStyleScene", nullptr));
    auto* camera = dynamic_cast<CameraX*>(scene->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->target(), Vec3(8.294476, 8.294476, 8.294476));
    EXPECT_EQ(camera->lens(), 200.0);
    EXPECT_EQ(scene->lightCount(), 7);
    auto* object = dynamic_cast<ObjectX*>(scene->findObject("oStyleObject"));
    ASSERT_NE(object, nullptr);
    captureDiagnostics();
    // The mesh is requested first, so that the bounds taken below describe finished geometry.
    PolyMesh* mesh = object->mesh(0);
    capturedDiagnostics();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->polygonCount(), 50);
    // Centred: the world box is about the origin.
    const Box3 world = object->worldBounds();
    // The sum of the two limits is zero when the box is centred: limits of -5 and 5 pass, -5 and 7
    // do not.
    EXPECT_NEAR(world.x.min + world.x.max, 0.0, 1e-6);
    EXPECT_NEAR(world.y.min + world.y.max, 0.0, 1e-6);
    EXPECT_NEAR(world.z.min + world.z.max, 0.0, 1e-6);
    EXPECT_EQ(scene->findMaterial("defaultMtl")->keepFlag, 1);
}

// The three backdrops, grey, of their sizes and value ranges; written to
// build/test-output/ to be looked at.
TEST(BuiltInLibrary, BackdropsAreGreyPicturesOfTheirSizes)
{
    // The backdrops have a creation call of their own and do not depend on loadBuiltInLibrary.
    createBuiltInImages();
    const struct {
        int32_t which, size;
        int low, high;
        const char* file;
    } kinds[3] = {{kMaterialBackdrop, 50, 0, 255, "backdrop_material.png"},
                  {kLightBackdrop, 50, 2, 205, "backdrop_light.png"},
                  {kRoundBackdrop, 45, 0, 255, "backdrop_round.png"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.file);
        ImageBuffer* image = builtInBackdrop(k.which);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->layout, RGB8);
        ASSERT_EQ(image->width, k.size);
        ASSERT_EQ(image->height, k.size);
        // Each starts at the opposite end of the range, so the first pixel sets both.
        int low = 255, high = 0;
        std::vector<uint8_t> rgb;
        for (int32_t y = 0; y < k.size; ++y)
            for (int32_t x = 0; x < k.size; ++x) {
                uint8_t p[3];
                image->pixels->fetchRGB8(x, y, p);
                // Equal channels are what make the picture grey, and let the range be taken from
                // the first channel alone.
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
                low = std::min(low, int(p[0]));
                high = std::max(high, int(p[0]));
                rgb.insert(rgb.end(), p, p + 3);
            }
        EXPECT_EQ(low, k.low);
        EXPECT_EQ(high, k.high);
        EXPECT_TRUE(writeRgbPng(k.size, k.size, rgb.data(), (std::string(TEST_OUTPUT_DIR) + "/" + k.file).c_str()));
    }
    // The round backdrop: white in the middle and in the corners, a dark rim between.
    ImageBuffer* round = builtInBackdrop(kRoundBackdrop);
    uint8_t p[3];
    // The picture is 45 pixels wide, 0 to 44, so 22 is its middle; the rim is probed 20 pixels
    // above that.
    round->pixels->fetchRGB8(22, 22, p);
    EXPECT_EQ(p[0], 255);
    round->pixels->fetchRGB8(0, 0, p);
    EXPECT_EQ(p[0], 255);
    round->pixels->fetchRGB8(22, 2, p);
    EXPECT_LT(p[0], 64);
    ImageBuffer* first = builtInBackdrop(kMaterialBackdrop);
    createBuiltInImages();
    // Creating the images again keeps the existing ones, so pointers handed out earlier stay good.
    EXPECT_EQ(builtInBackdrop(kMaterialBackdrop), first);
    // The kinds end before 3, and an unknown kind gives null.
    EXPECT_EQ(builtInBackdrop(3), nullptr);
}

TEST(PreviewScenes, MaterialBallAndLightArrow)
{
    loadBuiltInLibrary();
    // With no scene to take lights from, the preview gets three of its own.
    std::unique_ptr<SceneX> balls(createMaterialPreviewScene("renderBalls", nullptr));
    auto* camera = dynamic_cast<CameraX*>(balls->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->projection(), CameraBase::ORTHOGRAPHIC);
    EXPECT_EQ(camera->eye(), Vec3(0, 0, 300));
    EXPECT_EQ(balls->lightCount(), 3);
    auto* ball = dynamic_cast<ObjectP*>(balls->findObject("ball"));
    ASSERT_NE(ball, nullptr);
    // The same vertex count as the library's sphere.
    EXPECT_EQ(ball->mesh(0)->vertexCount(), 762);
    MaterialX* ballMtl = ball->slotMaterialName(0, 1);
    ASSERT_NE(ballMtl, nullptr);
    EXPECT_STREQ(ballMtl->name(), "ballMtl");

    // A light source gives copies of its enabled lights, in order.
    SceneX source("lights");
    new LightX(&source, "Key");
    auto* off = new LightX(&source, "Off");
    // A disabled light is left out altogether, not copied in its disabled state.
    off->setFlags(true, TransformNode::kDisabled);
    new LightX(&source, "Rim");
    std::unique_ptr<SceneX> lit(createMaterialPreviewScene("renderBalls", &source));
    // The lights close up: "Rim" was third in the source and is second here.
    ASSERT_EQ(lit->lightCount(), 2);
    EXPECT_STREQ(lit->light(0)->name(), "Key");
    EXPECT_STREQ(lit->light(1)->name(), "Rim");

    std::unique_ptr<SceneX> direction(createLightPreviewScene("direction", nullptr));
    auto* view = dynamic_cast<CameraX*>(direction->findCamera("dflt_cam"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->orthoWidth(), 125.0);
    EXPECT_EQ(view->eye(), Vec3(0, 0, 100));
    ASSERT_EQ(direction->lightCount(), 2);
    auto* ambient = static_cast<LightX*>(direction->light(0));
    EXPECT_STREQ(ambient->name(), "Ambient");
    EXPECT_EQ(ambient->lightType(), LightX::AMBIENT);
    EXPECT_EQ(ambient->color().r, 0.5f);
    auto* key = static_cast<LightX*>(direction->light(1));
    EXPECT_EQ(key->lightType(), LightX::DIRECTIONAL);
    // The light has the same rotation as the arrow below, so the arrow shows the direction of the
    // light.
    EXPECT_EQ(key->localTransform().rotate(), Vec3(-90, 0, 0));
    auto* arrow = dynamic_cast<ObjectP*>(direction->findObject("arrow"));
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(arrow->parent(), nullptr);
    EXPECT_STREQ(arrow->parent()->name(), "parent");
    const Box3 box = arrow->localBounds(0);
    const Vec3 origin = arrow->localTransform().origin();
    // The origin lies 10 units above the middle of the box's height. A box from y = 100 to 200
    // would have it at 160.
    EXPECT_NEAR(origin.y, (box.y.min + box.y.max) / 2 + 10, 1e-9);
    // The translation is the exact opposite of the origin; in that example its y would be -160.
    EXPECT_EQ(arrow->localTransform().translate(), origin.negated());
    EXPECT_EQ(arrow->localTransform().rotate(), Vec3(-90, 0, 0));
    auto* grey = dynamic_cast<MaterialX*>(direction->findMaterial("defaultMtl"));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->keepFlag, 1);
    EXPECT_EQ(grey->diffuse().r, 0.5f);
}

TEST_F(LoadSceneData, ReadsABlockEndOfDataIncluded)
{
    // The reader needs a scene to belong to; the loaded data goes into a scene of its own.
    SceneX root;
    {
        // The text starts inside the scene block, without its "begin" line, because loadSceneData
        // reads from there up to "end SceneX".
        fixtures::TextReader reader(&root, "name \"Shot\"\nbegin MaterialX\nname \"Gold\"\nend MaterialX\n"
                                           "begin MaterialX\nname \"defaultMtl\"\nend MaterialX\nend SceneX\n",
                                    "load_ok.txt");
        // With null as second argument a new scene is made, and the caller owns it.
        std::unique_ptr<SceneX> scene(loadSceneData(reader.stream, nullptr));
        ASSERT_NE(scene, nullptr);
        EXPECT_STREQ(scene->sceneName(), "Shot");
        EXPECT_NE(scene->findMaterial("Gold"), nullptr);
        // The text says nothing about keeping this material; the loader sets the flag itself.
        EXPECT_EQ(scene->findMaterial("defaultMtl")->keepFlag, 1);
        // The same depth is expected after a complete, a cut-off and a failed load, so the caller
        // can go on reading the stream at a known level.
        EXPECT_EQ(reader.stream.depth(), 2);
    }
    {
        // The data ends inside the block.
        fixtures::TextReader reader(&root, "begin MaterialX\nname \"Gold\"\nend MaterialX\n", "load_short.txt");
        std::unique_ptr<SceneX> scene(loadSceneData(reader.stream, nullptr));
        // Missing data at the end counts as the end of the block, so the load succeeds with what
        // was read.
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->findMaterial("Gold"), nullptr);
        EXPECT_EQ(reader.stream.depth(), 2);
    }
    // Neither load showed a message, not even the one whose data ended early.
    EXPECT_TRUE(messages().empty());
}

TEST_F(LoadSceneData, AFailedLoadKeepsAGivenSceneAndReportsThePath)
{
    SceneX root;
    // This scene lives on the stack, so a failed load must not delete it; the test's own
    // destruction of it would then be the second.
    SceneX given("given");
    new MaterialX(&given, "Kept");
    fixtures::TextReader reader(&root, "begin MaterialX\nname \"Gold\"\nend MaterialX\nbegin Nonsense\nend SceneX\n",
                                "load_bad.txt");
    // Null reports the failure only; the given scene still belongs to the caller and is examined
    // below.
    EXPECT_EQ(loadSceneData(reader.stream, &given), nullptr);
    EXPECT_NE(given.findMaterial("Kept"), nullptr);
    EXPECT_NE(given.findMaterial("Gold"), nullptr);  // what was read before stays
    EXPECT_EQ(reader.stream.depth(), 2);
    std::vector<std::string> shown = messages();
    // Two messages in this order: the first about the "begin" that could not be read, the second
    // from the load as a whole, with the file.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("<<begin>>"), std::string::npos);
    // rfind with position 0 tests for a prefix, as it can match only at the very start.
    EXPECT_EQ(shown[1].rfind("Error loading scene data in file:\r  ", 0), 0u);
    EXPECT_NE(shown[1].find("load_bad.txt"), std::string::npos);
}

// The 107 library profiles as a contact sheet, front at the top of each
// cell, the face line (x = 0) in grey, the pieces in alternating colours:
// build/test-output/bevel_profiles.png.
TEST(BuiltInLibrary, BevelProfilesContactSheet)
{
    loadBuiltInLibrary();
    // Rows are rounded up: 107 profiles in 11 columns give 117 / 11 = 10 rows, the last one partly
    // filled.
    const int cell = 90, columns = 11, rows = (kBevelProfileCount + columns - 1) / columns;
    gl_fixtures::Picture sheet;
    sheet.width = cell * columns;
    sheet.height = cell * rows;
    // Filling all four bytes with 255 makes the sheet white and opaque; plot leaves the alpha byte
    // alone.
    sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
    auto plot = [&](int x, int y, const uint8_t colour[3]) {
        // Points off the sheet are dropped, since a write there would go outside the pixel array.
        if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height)
            return;
        uint8_t* p = &sheet.rgba[(size_t(y) * size_t(sheet.width) + size_t(x)) * 4];
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    };
    const uint8_t grey[3] = {200, 200, 200}, frame[3] = {230, 230, 230};
    const uint8_t colours[2][3] = {{20, 40, 160}, {200, 60, 20}};
    for (int32_t i = 0; i < kBevelProfileCount; ++i) {
        // Profile 12, for example, falls in column 1 of row 1, so left and top are both 90.
        const int left = (i % columns) * cell, top = (i / columns) * cell;
        for (int k = 0; k < cell; ++k) {
            // Only the top and left edges are drawn; the neighbouring cells supply the other two.
            plot(left + k, top, frame);
            plot(left, top + k, frame);
        }
        // x from -55 to 75 across the cell, y 0 (front) to 100 down it.
        auto at = [&](const Vec2& q, int* px, int* py) {
            *px = left + 5 + static_cast<int>(std::lround((q.x + 55.0) / 130.0 * (cell - 10)));
            *py = top + 5 + static_cast<int>(std::lround(q.y / 100.0 * (cell - 10)));
        };
        int ax, ay;
        // Gives the column of the face line. For x = 0, 55 / 130 of the 80 usable pixels rounds to
        // 34, so with the margin of 5 the line stands 39 pixels from the left edge.
        at(Vec2(0, 0), &ax, &ay);
        for (int k = 0; k < cell - 10; ++k)
            plot(ax, top + 5 + k, grey);
        InputProfile2& curves = *static_cast<ProfileBase*>(builtInProfile(i))->curveSet();
        for (int32_t o = 0; o < curves.outlineCount(); ++o) {
            const CompositeCurve2& outline = curves.outlines[o];
            // 2001 samples for each outline, both ends included, against a drawing height of 80
            // pixels, so that the plotted points join into a line.
            for (int s = 0; s <= 2000; ++s) {
                int px, py;
                at(outline.evaluate(s / 2000.0), &px, &py);
                plot(px, py, colours[o % 2]);
                // The pixel to the right is set too, which makes steep parts of the curve two
                // pixels wide.
                plot(px + 1, py, colours[o % 2]);
            }
        }
    }
    EXPECT_TRUE(gl_fixtures::writePng(sheet, gl_fixtures::outputPng("bevel_profiles.png")));
}
