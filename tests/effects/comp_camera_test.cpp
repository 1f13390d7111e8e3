// The scene's camera and lights from the composition or from the effect's
// own controls.

#include "torvalen_fixture.h"

#include <cmath>
#include <string>

#include "document/application.h"
#include "document/scene_manager.h"
#include "effects/torvalen/comp_camera.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"

namespace {

// Controls with a single number read only the first component here; colours use all three, as in
// value(255, 0, 51).
ParamValue value(double v, double g = 0, double b = 0)
{
    return ParamValue{{v, g, b}};
}

// A document scene's camera and lights: "Ambient", "Light 1", "Light 2", ...
struct TestScene {
    SceneX scene;
    CameraX* camera;
    // The order of creation fixes the indices the tests rely on: light 0 takes the ambient sum and
    // lights 1 and up take the others. With lights = 0 the scene holds a camera and no light at
    // all.
    TestScene(int lights = 3)
    {
        camera = new CameraX(&scene, "Camera");
        // The temporary string behind c_str() lives until the whole new expression ends, so the
        // name is valid during the LightX constructor but must not be kept by pointer after it.
        for (int i = 0; i < lights; ++i)
            new LightX(&scene, i == 0 ? "Ambient" : ("Light " + std::to_string(i)).c_str());
    }
    // The cast is unchecked, so i has to name a light that exists; tests that expect new lights
    // check lightCount() first.
    LightX* light(int i) { return static_cast<LightX*>(scene.light(i)); }
};

// Each test calls useComposition() first, which hands a scripted composition to the plug-in and
// sets up an effect instance on it, then calls update() on a TestScene, which runs
// updateCameraAndLights() inside a render command. To change the composition within a test, end
// and reset the instance, call reloadPlugin(), then call useComposition() again.
class CompCameraTest : public TorvalenTest {
protected:
    // A 720 x 486 composition; the effect sits on a 64 x 48 layer.
    void useComposition(const std::string& layers)
    {
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        // The test's own lines go after a fixed header, so layer 1 is always the effect's layer
        // and tests number theirs from 3 up. A failed ASSERT here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(comp->read("fxhost composition 1\nsize 720 486\nrate 25\nlayer 1 pattern ramp 64 48\n"
                               "effectLayer 1\n" + layers,
                               "comp.txt", &error))
            << error.text();
        ASSERT_TRUE(comp->loadPictures(&error));
        // Pictures are loaded before this line because the move leaves comp empty. The composition
        // has to be in place before start() and before the instance is set up.
        plugin->setComposition(std::move(comp));
        start();
        instance = std::make_unique<EffectInstance>(*plugin);
        ASSERT_EQ(instance->sequenceSetup().result, PF_Err_NONE);
    }

    void TearDown() override
    {
        // The instance is null if useComposition() stopped early. Otherwise it is ended and
        // destroyed before the base class tears down the plug-in it refers to.
        if (instance)
            instance->sequenceSetdown();
        instance.reset();
        TorvalenTest::TearDown();
    }

    // One update at time 0 with these switches and clip distances.
    SceneCameraTarget update(TestScene& s, bool compCamera, bool compLights, double zNear = 0, double zFar = 0,
                             CommandOutcome* outcome = nullptr)
    {
        SceneCameraTarget target;
        target.camera = s.camera;
        target.scene = &s.scene;
        target.compCameraOn = compCamera;
        target.compLightsOn = compLights;
        WarpUnit settings;
        settings.ZClipNear = zNear;
        settings.ZClipFar = zFar;
        // The callback fills target by reference while the command runs, so the copy returned
        // below already holds the results.
        CommandOutcome o = renderWith(*instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
            updateCameraAndLights(in, params, 0, settings, torvalenParams().cameraLights, target);
        });
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(o.faults.empty()) << o.faults.front();
        if (outcome)
            *outcome = o;
        return target;
    }

    std::unique_ptr<EffectInstance> instance;
};

// Comes to 1000: the camera stands 1000 units before the composition's plane, and a width of 720
// seen from there spans 2 * atan(360 / 1000), about 39.6 degrees.
const double kZoom = 720 * 50.0 / 36.0;  // the default camera's

}  // namespace

TEST_F(CompCameraTest, TheDefaultCameraSeesTheCompositionWhole)
{
    useComposition("layer 5 camera\n");
    TestScene s;
    SceneCameraTarget target = update(s, true, false);
    EXPECT_TRUE(target.compCameraApplied);
    EXPECT_EQ(s.camera->mode(), CameraBase::TRANSFORM);
    const TransformValue& place = s.camera->localTransform();
    EXPECT_NEAR(place.translate().x, 0, 1e-9);
    EXPECT_NEAR(place.translate().y, 0, 1e-9);
    EXPECT_NEAR(place.translate().z, kZoom, 1e-9);
    // The field of view is the horizontal one: half the width, 360, over the distance.
    EXPECT_NEAR(s.camera->fieldOfView(), 2 * std::atan2(360, kZoom) * 57.2957786667, 1e-6);

    // Rays through the frame's corners meet the composition's plane (z 0) at
    // its corners: (0, 0) top left ... (720, 486) bottom right, y up and
    // centred in the engine.
    s.camera->setAspect(720.0 / 486.0);
    // Each row holds the pick position, from 0 to 1 with y going up, then the expected x and y on
    // the plane. The aspect set above is what makes the vertical extent come out at 243.
    const double corners[4][4] = {{0, 1, -360, 243}, {1, 1, 360, 243}, {0, 0, -360, -243}, {1, 0, 360, -243}};
    for (const auto& c : corners) {
        const PickRay ray = s.camera->pickRayWorld(c[0], c[1]);
        // Solves for the point where z is 0 between the ray's ends: with z 900 at the near end and
        // -100 at the far end, t is 900 / 1000 = 0.9.
        const double t = ray.nearPoint.z / (ray.nearPoint.z - ray.farPoint.z);
        EXPECT_NEAR(ray.nearPoint.x + (ray.farPoint.x - ray.nearPoint.x) * t, c[2], 1e-6);
        EXPECT_NEAR(ray.nearPoint.y + (ray.farPoint.y - ray.nearPoint.y) * t, c[3], 1e-6);
    }
}

TEST_F(CompCameraTest, TheOwnCameraAppliesWithoutAShowingCompositionCamera)
{
    struct Case {
        const char* what;
        const char* layers;
        bool compCamera;
    } cases[] = {
        {"no camera layer", "", true},
        {"the camera switched off", "layer 5 camera\noff 5\n", true},
        {"the camera not yet active", "layer 5 camera\nactive 5 10 20\n", true},
        {"Use Comp Camera off", "layer 5 camera\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (instance)
            instance->sequenceSetdown();
        instance.reset();  // it refers to the plug-in that goes
        reloadPlugin();
        useComposition(c.layers);
        // Camera type 3 is expected to give HANDHELD. The scene's camera starts in ORBIT below, so
        // the mode can only come from the update.
        instance->setValue(kParamCameraType, value(3));
        // The eye's controls follow one another, so one past kParamEyeX is its y.
        instance->setValue(kParamEyeX + 1, value(77));
        instance->setValue(kParamCameraLens, value(28));
        TestScene s;
        s.camera->setMode(CameraBase::ORBIT);
        const Vec3 target = s.camera->target();
        SceneCameraTarget result = update(s, c.compCamera, false);
        EXPECT_FALSE(result.compCameraApplied);
        EXPECT_EQ(s.camera->mode(), CameraBase::HANDHELD);
        EXPECT_EQ(s.camera->eye().y, 77);
        EXPECT_EQ(s.camera->lens(), 28);
        // Only what differs is set.
        EXPECT_EQ(result.ownCameraChanges & kChangedEye, kChangedEye);
        EXPECT_EQ(result.ownCameraChanges & kChangedLens, kChangedLens);
        EXPECT_EQ(s.camera->target().x, target.x);

        // Unchanged controls set nothing but the mode and the clip planes.
        s.camera->setClip(3, 4);
        result = update(s, c.compCamera, false);
        EXPECT_EQ(result.ownCameraChanges, 0u);
        EXPECT_EQ(s.camera->nearClip(), 0.1);
    }
}

TEST_F(CompCameraTest, ClipPlanes)
{
    useComposition("");
    TestScene s;
    struct Case {
        // Near is raised to at least 0.1 (0.05 gives 0.1) and lowered to far when beyond it (800
        // with far 500 gives 500). Without a positive far distance, far becomes 10000 and near
        // 0.1, so the 5 in the last row has no effect.
        double zNear, zFar, nearClip, farClip;
    } cases[] = {{0, 0, 0.1, 10000}, {0.05, 500, 0.1, 500}, {800, 500, 500, 500}, {20, 500, 20, 500}, {5, -1, 0.1, 10000}};
    for (const Case& c : cases) {
        // One scene serves all the rows, so the last row also shows that far returns to 10000
        // after the 500 of the row before.
        update(s, false, false, c.zNear, c.zFar);
        EXPECT_EQ(s.camera->nearClip(), c.nearClip) << c.zNear << " " << c.zFar;
        EXPECT_EQ(s.camera->farClip(), c.farClip) << c.zNear << " " << c.zFar;
    }
}

TEST_F(CompCameraTest, AmbientCompositionLightsAddUpInLightZero)
{
    useComposition("layer 3 light ambient\nvalue 3 color 0.25 0.5 0\n"
                   "layer 4 light ambient\nvalue 4 color 0.5 0 0.125\nvalue 4 intensity 80\n");
    TestScene s(5);
    // Values no sum could give, so leftovers from the old colour would show.
    s.light(0)->setColor(ColorRGBA(9, 9, 9, 9));
    SceneCameraTarget target = update(s, false, true);
    const ColorRGBA c = s.light(0)->color();
    // Channels add up per light: red 0.25 + 0.5, green 0.5 + 0, blue 0 + 0.125, and alpha 1 from
    // each of the two. These fractions are exact in a float, so plain equality works.
    EXPECT_EQ(c.r, 0.75f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.125f);
    EXPECT_EQ(c.a, 2.0f);
    // Intensity is not summed like the colour; it is layer 4's 80 as a fraction of 100.
    EXPECT_DOUBLE_EQ(s.light(0)->intensity(), 0.8);
    EXPECT_TRUE(s.light(0)->isEnabled());
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(s.light(i)->isEnabled()) << i;
        EXPECT_FALSE(s.light(i)->castsShadow()) << i;
    }
    // Set because composition lights were applied, even though no light casts a shadow here.
    EXPECT_TRUE(target.renderShadows);
    EXPECT_EQ(target.shadowMapSize, 96);  // 1.5 x the 64-pixel layer
    EXPECT_EQ(s.scene.lightCount(), 5);
}

TEST_F(CompCameraTest, CompositionLightsTakeTheirStreams)
{
    useComposition("layer 3 light spot\nvalue 3 coneAngle 90\nvalue 3 coneFeather 100\n"
                   "value 3 shadowDiffusion 11\nvalue 3 shadowDarkness 40\nvalue 3 castsShadows 1\n"
                   "value 3 color 1 0.5 0.25\nvalue 3 intensity 150\n"
                   "layer 4 light point\nvalue 4 coneAngle 90\nvalue 4 coneFeather 0\nvalue 4 shadowDiffusion 0\n"
                   "layer 6 light parallel\noff 6\n"
                   "layer 7 light parallel\nvalue 7 position 360 243 -100\nvalue 7 rotation 90 0 0\n");
    TestScene s;
    update(s, false, true);
    // Light 1: the spot. Light 2: the point light. The switched-off light is
    // passed over; the parallel one gets a new light, named from "Light"
    // (unique names take a number).
    LightX* spot = s.light(1);
    EXPECT_EQ(spot->lightType(), LightBase::SPOT);
    double inner, outer;
    spot->coneAngles(&inner, &outer);
    // The 90 degree cone is halved to 45 for the outer angle, and the feather takes its share off
    // the inner one: 100 percent leaves 0, while the point light's 0 percent leaves 45.
    EXPECT_NEAR(inner, 0, 1e-6);  // kept as cosines
    EXPECT_NEAR(outer, 45, 1e-6);
    // Diffusion 11 gives softness 6, and the point light's 0 still gives 1.
    EXPECT_EQ(spot->shadowSoftness(), 6);
    EXPECT_DOUBLE_EQ(spot->shadowDarkness(), 0.4);
    EXPECT_TRUE(spot->castsShadow());
    // Percentages above 100 are kept, not cut to 1.
    EXPECT_DOUBLE_EQ(spot->intensity(), 1.5);
    EXPECT_EQ(spot->color().g, 0.5f);
    EXPECT_EQ(spot->mode(), CameraBase::TRANSFORM);
    EXPECT_TRUE(spot->isEnabled());
    LightX* point = s.light(2);
    EXPECT_EQ(point->lightType(), LightBase::POINT);
    point->coneAngles(&inner, &outer);
    EXPECT_NEAR(inner, 45, 1e-6);
    EXPECT_NEAR(outer, 45, 1e-6);
    EXPECT_EQ(point->shadowSoftness(), 1);
    // The scene began with three lights, two of them free for the composition's; the third one
    // applied needed a fourth light.
    ASSERT_EQ(s.scene.lightCount(), 4);
    LightX* parallel = s.light(3);
    EXPECT_STREQ(parallel->name(), "Light.1");
    EXPECT_EQ(parallel->lightType(), LightBase::DIRECTIONAL);
    EXPECT_TRUE(parallel->isEnabled());
    // Turned 90 degrees about x, it shines up the screen (the host's -y, the
    // engine's +y); a light shines along its own -z.
    const Vec3 beam = parallel->worldMatrix().axis(2);
    EXPECT_NEAR(-beam.y, 1, 1e-9);
    EXPECT_FALSE(s.light(0)->isEnabled());  // no ambient light

    // The next update reuses the lights in the same order.
    update(s, false, true);
    // Still four: light 3 is found by its place, so repeated updates don't pile up new lights.
    EXPECT_EQ(s.scene.lightCount(), 4);
    EXPECT_EQ(s.light(3)->lightType(), LightBase::DIRECTIONAL);
}

TEST_F(CompCameraTest, AFailingShadowReadEndsTheLightsAfterThatLight)
{
    // A fail line names the host call, the error code it returns, the layer and, for streams, the
    // stream.
    useComposition("layer 3 light point\nlayer 4 light spot\nlayer 5 light point\n"
                   "fail AEGP_GetLayerStreamValue 21 4 castsShadows\n"
                   "fail AEGP_GetLayerToWorldXform 22 3\n");
    TestScene s;
    update(s, false, true);
    // Layer 3 fails halfway and is skipped (its light stays off); layer 4 is
    // applied and ends the loop; layer 5 is never reached.
    EXPECT_FALSE(s.light(1)->isEnabled());
    // Layer 4 takes light 2, not light 1: a skipped layer still uses up its place.
    EXPECT_TRUE(s.light(2)->isEnabled());
    EXPECT_EQ(s.light(2)->lightType(), LightBase::SPOT);
    // Layer 5 would have needed light 3 and raised the count to four.
    EXPECT_EQ(s.scene.lightCount(), 3);
}

TEST_F(CompCameraTest, TheOwnLightsWhenNoCompositionLightApplies)
{
    // Three ways to end up without a composition light: none in the composition, a failing layer
    // count, and one that is switched off.
    for (const char* layers : {"", "layer 3 light point\nfail AEGP_GetCompNumLayers 5\n", "layer 3 light spot\noff 3\n"}) {
        SCOPED_TRACE(layers);
        if (instance)
            instance->sequenceSetdown();
        instance.reset();  // it refers to the plug-in that goes
        reloadPlugin();
        useComposition(layers);
        // The light's controls follow its colour: intensity at + 1, then direction and elevation.
        // Colour runs to 255, so 51 becomes 0.2.
        instance->setValue(kParamLight1Color, value(255, 0, 51));
        instance->setValue(kParamLight1Color + 1, value(50));
        instance->setValue(kParamLight1Color + 2, value(30));   // direction
        instance->setValue(kParamLight1Color + 3, value(-20));  // elevation
        TestScene s;
        // The roll about z has no control of its own; the 7 has to survive the update, which sets
        // only x from the elevation and y from the direction.
        s.light(1)->localTransform().setRotate(Vec3(0, 0, 7));
        SceneCameraTarget target = update(s, false, true);
        EXPECT_FALSE(target.renderShadows);
        EXPECT_FALSE(s.light(0)->isEnabled());
        EXPECT_EQ(s.light(0)->color().r, 0.0f);
        LightX* light = s.light(1);
        EXPECT_TRUE(light->isEnabled());
        EXPECT_EQ(light->lightType(), LightBase::DIRECTIONAL);
        EXPECT_EQ(light->color().b, 51 / 255.0f);
        EXPECT_DOUBLE_EQ(light->intensity(), 0.5);
        const Vec3 r = light->localTransform().rotate();
        EXPECT_EQ(r.x, -20);
        EXPECT_EQ(r.y, 30);
        EXPECT_EQ(r.z, 7);
        EXPECT_TRUE(s.light(2)->isEnabled());
    }
}

TEST_F(CompCameraTest, ScenesShortOfLightsOrWithoutACamera)
{
    useComposition("layer 3 light point\nlayer 4 light ambient\n");
    // No lights at all: they are made as they are needed.
    TestScene bare(0);
    update(bare, false, false);
    // The effect's own lights use index 0, kept off, and 1 and 2, so three are made.
    ASSERT_EQ(bare.scene.lightCount(), 3);
    EXPECT_FALSE(bare.light(0)->isEnabled());
    EXPECT_TRUE(bare.light(1)->isEnabled());
    EXPECT_TRUE(bare.light(2)->isEnabled());
    TestScene none(0);
    update(none, false, true);
    // Only as many as needed: the ambient light goes to index 0 even though its layer comes after
    // the point light's, which takes index 1.
    ASSERT_EQ(none.scene.lightCount(), 2);
    EXPECT_TRUE(none.light(0)->isEnabled());  // the ambient one
    EXPECT_EQ(none.light(1)->lightType(), LightBase::POINT);

    // No camera: the camera is left alone, the lights still follow.
    SceneCameraTarget target;
    // The camera member is left unset, which update() can't do, so the command is run directly
    // here.
    target.scene = &bare.scene;
    target.compCameraOn = target.compLightsOn = true;
    WarpUnit settings;
    CommandOutcome outcome = renderWith(*instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
        updateCameraAndLights(in, params, 0, settings, torvalenParams().cameraLights, target);
    });
    EXPECT_EQ(outcome.result, PF_Err_NONE);
    EXPECT_TRUE(target.renderShadows);
}

TEST_F(CompCameraTest, CompositionCameraFailures)
{
    // A failing activity test counts as showing and leaves no error; a failing
    // world matrix is thrown; a failing zoom keeps the field of view.
    useComposition("layer 5 camera\nfail AEGP_IsVideoActive 3\nfail AEGP_GetLayerStreamValue 8 5 zoom\n");
    TestScene s;
    // A mark that differs from the default camera's angle, so a zoom read that went through would
    // show.
    s.camera->setFieldOfView(30);
    // Starts at a value other than PF_Err_NONE, so the check below also proves that the callback
    // ran to its end.
    PF_Err error = -1;
    SceneCameraTarget target;
    target.camera = s.camera;
    target.scene = &s.scene;
    target.compCameraOn = true;
    WarpUnit settings;
    renderWith(*instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
        updateCameraAndLights(in, params, 0, settings, torvalenParams().cameraLights, target);
        error = commandError;
    });
    EXPECT_TRUE(target.compCameraApplied);
    EXPECT_EQ(error, PF_Err_NONE);
    EXPECT_NEAR(s.camera->fieldOfView(), 30, 1e-9);
    // The position comes from the world matrix, so the failing zoom doesn't affect it.
    EXPECT_NEAR(s.camera->localTransform().translate().z, kZoom, 1e-9);

    instance->sequenceSetdown();
    instance.reset();
    reloadPlugin();
    useComposition("layer 5 camera\nfail AEGP_GetLayerToWorldXform 6 5\n");
    // A catch clause matches the thrown type exactly, so this must stay long; an int would pass it
    // by. Catching inside the callback keeps the exception from travelling through renderWith().
    long thrown = 0;
    renderWith(*instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock&) {
        try {
            updateCameraAndLights(in, params, 0, settings, torvalenParams().cameraLights, target);
        } catch (long code) {
            thrown = code;
        }
    });
    EXPECT_EQ(thrown, 6);
}

TEST_F(CompCameraTest, TheReaderDrivesTheInstancesDocument)
{
    // The instance's own document, made current for its commands: its scene's
    // first camera and its lights.
    useComposition("layer 5 camera\nlayer 3 light spot\n");
    // Here the switches are set as controls, so the path from the parameters to the document's
    // flags is tested too.
    instance->setValue(kParamUseCompCamera, value(1));
    instance->setValue(kParamUseCompLights, value(1));
    CameraBase* camera = nullptr;
    LightX* light = nullptr;
    GLViewContext* view = nullptr;
    bool switches = false;
    renderWith(*instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceLock& lock) {
        // The application is current only as the command's document, so everything read from it is
        // fetched inside the callback and checked afterwards.
        EffectApplication* document = dynamic_cast<EffectApplication*>(theApplication());
        ASSERT_NE(document, nullptr);
        view = document->sceneManager->viewContext;
        // Both shadow switches are cleared first, so finding them set later shows that
        // paramsToSettings() did it.
        view->renderShadows = 0;
        view->settings->flags &= ~RenderSettings::kRenderShadows;
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, lock.state()->warp, lock.record());
        switches = document->compCameraOn && document->compLightsOn;
        camera = activeCamera();
        SceneX* scene = document->sceneManager->currentScene;
        ASSERT_GE(scene->lightCount(), 2);
        light = static_cast<LightX*>(scene->light(1));
    });
    EXPECT_TRUE(switches);
    // A failed ASSERT inside the callback leaves only the callback; this check stops the test if
    // the camera was never fetched.
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mode(), CameraBase::TRANSFORM);
    EXPECT_NEAR(camera->localTransform().translate().z, kZoom, 1e-9);
    EXPECT_EQ(light->lightType(), LightBase::SPOT);
    EXPECT_EQ(view->renderShadows, 1);
    EXPECT_EQ(view->settings->flags & RenderSettings::kRenderShadows, RenderSettings::kRenderShadows);
    EXPECT_EQ(view->settings->shadowMapSize, 96);
}
