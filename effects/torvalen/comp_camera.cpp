/*
 * Sets the scene's camera and lights for a frame, either from the host composition or from the
 * effect's own parameters. updateCameraAndLights decides for the camera and the lights separately:
 * the composition is tried where the target asks for it and the host offers it, and ownCamera or
 * ownLights steps in when that yields nothing. The camera goes first because the plane size found
 * with it also places the lights. Scene light 0 gathers the ambient lights, and the others count
 * from 1.
 */
#include "effects/torvalen/comp_camera.h"

#include <algorithm>
#include <cmath>

#include "document/camera_views.h"
#include "document/scene_merge.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/suite_handler.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "warp/warp_unit.h"

namespace {

constexpr int32_t kDisabled = 1;  // the node flag that switches a light off

// The zero colour matters as well as the flag: applyCompLight adds ambient colours to what light 0
// already holds, so the sum has to start from nothing.
void switchOff(LightX* light)
{
    light->setColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    light->setFlags(true, kDisabled);
}

// Scene light i; lights are made (black and off, as the loop leaves every
// other light) until the scene has one of that index.
LightX* sceneLight(SceneX* scene, int32_t i)
{
    // The loop ends because a new LightX enters the scene it is given and raises lightCount. With
    // one light present and i = 2, two are made.
    while (scene->lightCount() <= i) {
        char name[256];
        uniqueNameInScene(scene, "Light", name);
        switchOff(new LightX(scene, name));
    }
    return static_cast<LightX*>(scene->light(i));
}

void switchOffAll(SceneX* scene)
{
    for (int32_t i = 0; i < scene->lightCount(); ++i)
        switchOff(static_cast<LightX*>(scene->light(i)));
}

// A layer stream at the composition time; the host's status.
PF_Err readStream(SuiteHandler& suites, AEGP_LayerH layer, AEGP_LayerStream which, const A_Time& time,
                  AEGP_StreamVal* value)
{
    *value = AEGP_StreamVal{};
    // The status is returned unchecked so that callers can choose: intensity and colour go through
    // check, while cone and shadow values may be missing.
    return suites.stream()->AEGP_GetLayerStreamValue(layer, which, AEGP_LTimeMode_CompTime, &time, false, value,
                                                     nullptr);
}

// Whether a layer shows at the time; a failing test counts as showing and
// leaves no error behind.
bool layerActive(SuiteHandler& suites, AEGP_LayerH layer, const A_Time& time)
{
    // The host's answer goes to a separate variable and is taken over only after a good status, so
    // a failed call cannot turn the layer off.
    bool active = true;
    try {
        bool answer = true;
        if (SuiteHandler::check(suites.layer()->AEGP_IsVideoActive(layer, AEGP_LTimeMode_CompTime, &time, &answer),
                                false) == PF_Err_NONE)
            active = answer;
    } catch (...) {
    }
    if (commandError != PF_Err_NONE)
        commandError = PF_Err_NONE;
    return active;
}

void ownCamera(PF_InData* in_data, PF_ParamDef* params[], int32_t time, const CameraLightParams& t,
               SceneCameraTarget& target)
{
    CameraBase& camera = *target.camera;
    // The camera as it was on entry; only what differs from it is set.
    LumoCameraView view(nullptr, nullptr);
    // Taken before the mode and the setters below, so each slider is compared with the camera as
    // it came in, even if an earlier setter shifts other values.
    view.copyCamera(camera);
    // The type comes from the parameter array, unlike the sliders, which are read at the given
    // time. Any value outside 1 to 3 keeps the present mode.
    switch (params[t.cameraType]->u.popup.value) {
    case 1:
        camera.setMode(CameraBase::ORBIT);
        break;
    case 2:
        camera.setMode(CameraBase::LOOKAT);
        break;
    case 3:
        camera.setMode(CameraBase::HANDHELD);
        break;
    default:
        break;
    }
    auto read = [&](int32_t index) { return readSliderAtTime(in_data, index, time); };
    auto readVec = [&](int32_t index) { return Vec3(read(index), read(index + 1), read(index + 2)); };
    auto differs = [](const Vec3& a, const Vec3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
    // Each setter only for a value that differs from the captured one.
    auto change = [&](bool differs, uint32_t bit, auto set) {
        // If just the lens slider differs, setLens alone is called and kChangedLens joins the
        // bits. Bits are added to ownCameraChanges and not cleared here.
        if (differs) {
            set();
            target.ownCameraChanges |= bit;
        }
    };
    const Vec3 eye = readVec(t.eyeX);
    change(differs(eye, view.eye), kChangedEye, [&] { camera.setEye(eye); });
    const Vec3 aim = readVec(t.targetX);
    change(differs(aim, view.target), kChangedTarget, [&] { camera.setTarget(aim); });
    const double distance = read(t.distance);
    change(distance != view.distance, kChangedDistance, [&] { camera.setDistance(distance); });
    const double tumbleLeft = read(t.tumbleLeft);
    change(tumbleLeft != view.tumbleLeftRight, kChangedTumbleLeftRight,
           [&] { camera.setTumbleLeftRight(tumbleLeft); });
    const double tumbleUp = read(t.tumbleUp);
    change(tumbleUp != view.tumbleUpDown, kChangedTumbleUpDown, [&] { camera.setTumbleUpDown(tumbleUp); });
    const double roll = read(t.roll);
    change(roll != view.roll, kChangedRoll, [&] { camera.setRoll(roll); });
    const double lens = read(t.cameraLens);
    change(lens != view.lens, kChangedLens, [&] { camera.setLens(lens); });
}

// One light layer of the composition onto the next scene light (ambient
// ones onto light 0). False when the layer is no light or does not show.
bool applyCompLight(PF_InData* in_data, SuiteHandler& suites, AEGP_LayerH layer, const A_Time& time, int32_t planeW,
                    int32_t planeH, SceneX* scene, int32_t& next, PF_Err& status)
{
    AEGP_ObjectType type = AEGP_ObjectType_AV;
    SuiteHandler::check(suites.layer()->AEGP_GetLayerObjectType(layer, &type));
    // Tested before a scene light is taken, so other layers and hidden lights use up no index.
    if (type != AEGP_ObjectType_LIGHT || !layerActive(suites, layer, time))
        return false;
    AEGP_LightType kind = AEGP_LightType_POINT;
    SuiteHandler::check(suites.light()->AEGP_GetLightType(layer, &kind));
    const bool ambient = kind == AEGP_LightType_AMBIENT;
    // Layers of the kinds point, ambient, spot go to scene lights 1, 0 and 2, and next ends at 3.
    LightX* light = ambient ? sceneLight(scene, 0) : sceneLight(scene, next);
    if (!ambient)
        ++next;
    switch (kind) {
    case AEGP_LightType_PARALLEL:
        light->setType(LightBase::DIRECTIONAL);
        break;
    case AEGP_LightType_SPOT:
        light->setType(LightBase::SPOT);
        break;
    case AEGP_LightType_POINT:
        light->setType(LightBase::POINT);
        break;
    case AEGP_LightType_AMBIENT:
        break;
    default:
        // A light has already been taken for this unknown kind, but it stays black and off, since
        // the disabled flag is cleared only at the end.
        return false;
    }

    A_Matrix4 world;
    SuiteHandler::check(suites.layer()->AEGP_GetLayerToWorldXform(layer, &time, &world));
    compCameraToEngine(light, planeW, planeH, world, hostPixelAspect(in_data, planeW, planeH));

    AEGP_StreamVal value;
    SuiteHandler::check(readStream(suites, layer, AEGP_LayerStream_INTENSITY, time, &value));
    // The host gives a percentage: 75 becomes 0.75.
    light->setIntensity(value.one_d * 0.01);
    SuiteHandler::check(readStream(suites, layer, AEGP_LayerStream_COLOR, time, &value));
    const ColorRGBA c(float(value.color.red), float(value.color.green), float(value.color.blue),
                      float(value.color.alpha));
    if (ambient) {
        // Several ambient layers share light 0, so their colours add up: reds of 0.2 and 0.3 leave
        // 0.5.
        const ColorRGBA& was = light->color();
        light->setColor(ColorRGBA(was.r + c.r, was.g + c.g, was.b + c.b, was.a + c.a));
    } else {
        light->setColor(c);
    }

    double cone = 0, feather = 0;
    if (readStream(suites, layer, AEGP_LayerStream_CONE_ANGLE, time, &value) == PF_Err_NONE)
        cone = value.one_d;
    if (readStream(suites, layer, AEGP_LayerStream_CONE_FEATHER, time, &value) == PF_Err_NONE)
        feather = value.one_d;
    // The engine takes an inner and an outer half-angle. A cone of 90 with a feather of 50 gives
    // 90 * 0.5 * 0.5 = 22.5 inside and 45 outside. Failed reads count as 0, and with both at 0 the
    // light keeps its angles.
    if (cone != 0 || feather != 0)
        light->setConeAngles(cone * (1.0 - feather * 0.01) * 0.5, cone * 0.5);

    status = readStream(suites, layer, AEGP_LayerStream_SHADOW_DARKNESS, time, &value);
    if (status == PF_Err_NONE)
        light->setShadowDarkness(value.one_d * 0.01);
    status = readStream(suites, layer, AEGP_LayerStream_SHADOW_DIFFUSION, time, &value);
    // Halved, raised by 1 and cut to a whole number: a diffusion of 0 gives 1, 5 gives 3 and 10
    // gives 6.
    if (status == PF_Err_NONE)
        light->setShadowSoftness(int32_t(value.one_d * 0.5 + 1.0));
    // This last read decides the status the caller sees, and a failure ends its walk over the
    // layers after this light.
    status = readStream(suites, layer, AEGP_LayerStream_CASTS_SHADOWS, time, &value);
    if (status == PF_Err_NONE)
        light->setShadow(value.one_d != 0);
    // Switched on last, so a light whose reading throws midway is not turned on by that layer.
    light->setFlags(false, kDisabled);
    return true;
}

void ownLights(PF_InData* in_data, int32_t time, const CameraLightParams& t, SceneX* scene)
{
    // Clears what an earlier frame left, including composition lights; light 0 then stays off, as
    // the loop uses 1 and 2.
    switchOffAll(scene);
    for (int32_t n = 1; n <= 2; ++n) {
        // Four parameters per light: colour at b, then intensity, direction and elevation. In
        // Quessary b is 117 and then 121.
        const int32_t b = t.light1Color + 4 * (n - 1);
        LightX* light = sceneLight(scene, n);
        light->setFlags(false, kDisabled);
        light->setType(LightBase::DIRECTIONAL);
        light->setColor(readColorAtTime(in_data, b, time));
        light->setIntensity(readSliderAtTime(in_data, b + 1, time) * 0.01);
        TransformValue& place = light->localTransform();
        // Elevation turns about x and direction about y, hence b + 3 before b + 2; the z rotation
        // is kept.
        place.setRotate(Vec3(readSliderAtTime(in_data, b + 3, time), readSliderAtTime(in_data, b + 2, time),
                             place.rotate().z));
    }
}

}  // namespace

void updateCameraAndLights(PF_InData* in_data, PF_ParamDef* params[], int32_t time, const WarpUnit& settings,
                           const CameraLightParams& table, SceneCameraTarget& target)
{
    SuiteHandler suites(in_data->pica_basicP);
    // The plane is the layer's size unless the effect camera reports its own.
    int32_t planeW = in_data->width, planeH = in_data->height;
    PF_Err status = PF_Err_NONE;
    const bool composition = aegpPluginId > 0 && hostAtLeast12_10;
    A_Time compTime{time, in_data->time_scale};

    bool useOwnCamera = true;
    if (composition) {
        A_Time converted = compTime;
        status = suites.pfInterface()->AEGP_ConvertEffectToCompTime(in_data->effect_ref, time, in_data->time_scale,
                                                                    &converted);
        if (status == PF_Err_NONE)
            compTime = converted;
        if (target.compCameraOn && target.camera) {
            AEGP_LayerH cameraLayer = nullptr;
            status = suites.pfInterface()->AEGP_GetEffectCamera(in_data->effect_ref, &compTime, &cameraLayer);
            // No camera layer is not an error; the effect's own camera is used then, as it is for
            // a camera that does not show.
            if (status == PF_Err_NONE && cameraLayer) {
                A_Matrix4 unused;
                double distance = 0;
                int16_t w = 0, h = 0;
                // Called for the plane size alone; the placement comes from the layer's world
                // transform below.
                if (suites.pfInterface()->AEGP_GetEffectCameraMatrix(in_data->effect_ref, &compTime, &unused,
                                                                     &distance, &w, &h) == PF_Err_NONE) {
                    planeW = w;
                    planeH = h;
                }
                if (layerActive(suites, cameraLayer, compTime)) {
                    A_Matrix4 world;
                    SuiteHandler::check(suites.layer()->AEGP_GetLayerToWorldXform(cameraLayer, &compTime, &world));
                    const double a = hostPixelAspect(in_data, planeW, planeH);
                    AEGP_StreamVal zoom;
                    status = readStream(suites, cameraLayer, AEGP_LayerStream_ZOOM, compTime, &zoom);
                    // Half the plane's width against the zoom gives half the angle, and the
                    // constant turns radians into degrees. A width of 1920, a pixel aspect of 1
                    // and a zoom of 960 give 2 * 45 = 90 degrees.
                    if (status == PF_Err_NONE)
                        target.camera->setFieldOfView(2.0 * std::atan2(planeW * a * 0.5, zoom.one_d) *
                                                      57.2957786667);
                    compCameraToEngine(target.camera, planeW, planeH, world, a);
                    // Raised here and not lowered in this function, so a caller that reuses a
                    // target has to reset it.
                    target.compCameraApplied = true;
                    useOwnCamera = false;
                }
            }
        }
    }
    if (target.camera) {
        if (useOwnCamera)
            ownCamera(in_data, params, time, table, target);
        // The near plane is held between 0.1 and the far one: near 500 with far 200 becomes 200,
        // and near 0 becomes 0.1. A far plane of 0 or less selects the fixed range.
        const double farClip = settings.ZClipFar;
        if (farClip > 0)
            target.camera->setClip(std::max(0.1, std::min(settings.ZClipNear, farClip)), farClip);
        else
            target.camera->setClip(0.1, 10000.0);
    }
    if (!target.scene)
        return;

    bool applied = false;
    int32_t next = 1;
    if (composition && target.compLightsOn) {
        try {
            // Must come before the walk, so that the ambient sum starts at zero and lights no
            // layer claims stay dark.
            switchOffAll(target.scene);
            AEGP_LayerH effectLayer = nullptr;
            SuiteHandler::check(suites.pfInterface()->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer));
            AEGP_CompH comp = nullptr;
            SuiteHandler::check(suites.layer()->AEGP_GetLayerParentComp(effectLayer, &comp));
            int32_t count = 0;
            SuiteHandler::check(suites.layer()->AEGP_GetCompNumLayers(comp, &count));
            // status still holds the last result of the time conversion or camera part; if that
            // was a failure, no layer is visited and the effect's own lights are used. The inner
            // try passes over a single layer that throws, while the outer one gives up on the
            // composition.
            for (int32_t i = 0; i < count && status == PF_Err_NONE; ++i) {
                try {
                    AEGP_LayerH layer = nullptr;
                    SuiteHandler::check(suites.layer()->AEGP_GetCompLayerByIndex(comp, i, &layer));
                    if (applyCompLight(in_data, suites, layer, compTime, planeW, planeH, target.scene, next, status))
                        applied = true;
                } catch (...) {
                }
            }
        } catch (...) {
        }
    }
    if (applied) {
        target.renderShadows = true;
        // One and a half times the layer's width, not the camera plane's: 1920 gives 2880.
        target.shadowMapSize = int32_t(in_data->width * 1.5);
        // Lights past the last one taken may still cast shadows from an earlier frame; switchOff
        // does not touch that setting, so it is cleared here.
        for (int32_t i = next; i < target.scene->lightCount(); ++i) {
            LightX* light = static_cast<LightX*>(target.scene->light(i));
            light->setFlags(true, kDisabled);
            light->setShadow(false);
        }
    } else {
        // Also reached when the composition was asked for but no light layer shows.
        ownLights(in_data, time, table, target.scene);
    }
}
