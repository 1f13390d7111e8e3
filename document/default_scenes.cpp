/*
 * Builds whole scenes in memory from constant tables and library copies, and reads one scene block
 * from a stream. Each scene builder holds the new scene in a unique_ptr while it constructs
 * cameras, lights, materials and objects against it, then releases it to the caller, so an
 * exception on the way deletes the unfinished scene. Materials, profiles and parents are tied to
 * their users by name, which makes the literal names part of the contract. The preview builders
 * try the lights of a source scene first and fall back to built-in lighting when there is no
 * source.
 */
#include "document/default_scenes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "document/builtin_library.h"
#include "document/scene_merge.h"
#include "foundation/binary_file.h"
#include "foundation/c_locale.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "scene/camera.h"
#include "scene/group_marker.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/event.h"

namespace {

// Roll has no field because setStandardCameraView sets it to 0 for each view.
struct StandardView {
    Vec3 eye;
    double distance, tumbleLeftRight, tumbleUpDown;
};

// The row number is the view number that callers pass, so the order must stay; the default scene
// asks for 0 and 8, the artwork import for 4. The distance agrees with the eye: for (300, 500,
// 500) it is the root of 590000, about 768.
const StandardView kStandardViews[9] = {
    {Vec3(0, 0, 500), 500, 0, 0},          // Front
    {Vec3(500, 0, 0), 500, 90, 0},         // Right
    {Vec3(-500, 0, 0), 500, -90, 0},       // Left
    {Vec3(0, 500, 0), 500, 0, -90},        // Top
    {Vec3(300, 500, 500), 768, 30, -20},   // High Right
    {Vec3(300, -500, 500), 768, 30, 20},   // Low Right
    {Vec3(-300, 500, 500), 768, -30, -20}, // High Left
    {Vec3(-300, -500, 500), 768, -30, 20}, // Low Left
    {Vec3(0, 0, 9), 9, 0, 0},              // the lighting camera's
};

// Indexed by preset number. Entry 0 only fills the place of the orthographic preset, which returns
// before the table is read.
const double kFocalLengths[7] = {0, 12, 28, 50, 85, 200, 1000};

struct DefaultLight {
    int32_t type;
    ColorRGBA color;
    double intensity;
    // When false, setUpDefaultLights leaves the light's present rotation alone.
    bool turned;  // the rotation below is set
    Vec3 rotation;
    bool enabled;
};

// Row i describes light i of the scene and must match the name order in createDefaultLights. The
// first three rows also serve as the short set, so the ambient light and the two brightest
// directional ones have to stay in front.
const DefaultLight kDefaultLights[7] = {
    {LightX::AMBIENT, ColorRGBA(0.099992f, 0.099992f, 0.099992f, 1.0f), 1.0, false, Vec3(0, 0, 0), true},
    {LightX::DIRECTIONAL, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 1.0, true, Vec3(-38.1, -42.2, 0), true},
    {LightX::DIRECTIONAL, ColorRGBA(1.0f, 0.87f, 0.698f, 1.0f), 0.8, true, Vec3(48.38, 94.154, 0), true},
    {LightX::DIRECTIONAL, ColorRGBA(1.0f, 0.71f, 0.63f, 1.0f), 0.3, true, Vec3(10.588, -170, 0), true},
    {LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1.0f), 0.8, true, Vec3(0, 180, 0), false},
    {LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1.0f), 0.8, true, Vec3(0, 180, 0), false},
    {LightX::DIRECTIONAL, ColorRGBA(0.39215f, 0.333f, 0.25882f, 1.0f), 0.8, true, Vec3(0, 180, 0), false},
};

// A camera of the preview and default scenes looking at the origin from eye
// (also its node's translation), clipped 0.1 to 10000, 50 degrees wide.
CameraX* addSceneCamera(SceneX* scene, const Vec3& eye, int32_t projection)
{
    auto* camera = new CameraX(scene, "dflt_cam");
    camera->setTarget(Vec3(0.0, 0.0, 0.0));
    camera->setEye(eye);
    camera->localTransform().setTranslate(eye);
    camera->setProjection(projection);
    camera->setFieldOfView(50.0);
    camera->setClip(0.1, 10000.0);
    return camera;
}

// Copies of the source's enabled lights, in its order; false without a source.
bool copyEnabledLights(SceneX* scene, SceneX* source)
{
    if (!source)
        return false;
    for (int32_t i = 0; i < source->lightCount(); ++i) {
        // A null result of the cast, like a disabled light, is passed over.
        auto* light = dynamic_cast<LightX*>(source->light(i));
        if (light && light->isEnabled())
            new LightX(scene, light->name(), *light);
    }
    // True means that there was a source, not that a light was copied: a source whose lights are
    // all disabled gives an unlit scene, without the default lights.
    return true;
}

// A copy of the library's object under a new name, or null without it.
ObjectP* copyLibraryObject(SceneX* scene, const char* libraryName, const char* name)
{
    // The cast turns both a missing entry and an entry of another kind into null.
    auto* source = dynamic_cast<ObjectP*>(findBuiltInObject(libraryName));
    if (!source)
        return nullptr;
    auto* copy = new ObjectP(scene, *source, kNamingUnique);
    copy->setName(name);
    return copy;
}

// "defaultMtl" (a copied object may have brought one), kept.
MaterialX* addKeptMaterial(SceneX* scene, const ColorRGBA* diffuse)
{
    // Searching first avoids a second material of this name; a material found is changed in place.
    auto* material = dynamic_cast<MaterialX*>(scene->findMaterial("defaultMtl"));
    if (!material)
        material = new MaterialX(scene, "defaultMtl");
    material->keepFlag = 1;
    // A null colour leaves the diffuse colour as it is.
    if (diffuse)
        material->setDiffuse(*diffuse);
    return material;
}

}  // namespace

void setStandardCameraView(CameraBase* camera, int32_t view)
{
    if (!camera || view < 0 || view > 8)
        return;
    const StandardView& v = kStandardViews[view];
    camera->setTarget(Vec3(0.0, 0.0, 0.0));
    camera->setEye(v.eye);
    camera->setDistance(v.distance);
    camera->setTumbleLeftRight(v.tumbleLeftRight);
    camera->setTumbleUpDown(v.tumbleUpDown);
    camera->setRoll(0.0);
    // Framing depends on the placement, so it comes last. View 8 keeps its eye at (0, 0, 9) and
    // its distance of 9 whatever the scene holds.
    if (view < 8)
        camera->frameAllObjects(0.1);
}

void setCameraLensPreset(CameraBase* camera, int32_t preset)
{
    if (!camera || preset < 0 || preset > 6)
        return;
    char type[16];
    // The text written here is what setCameraLensFromType reads back: "4" leads to preset 4 again,
    // perspective with focal length 85. It is set before the branch so that preset 0 is recorded
    // too.
    std::snprintf(type, sizeof type, "%d", int(preset));
    camera->setLensType(type);
    if (preset == 0) {
        camera->setProjection(CameraBase::ORTHOGRAPHIC);
        camera->setAperture(200.0);
        return;
    }
    camera->setProjection(CameraBase::PERSPECTIVE);
    camera->setAperture(35.0);
    camera->setLens(kFocalLengths[preset]);
}

void setCameraLensFromType(CameraBase* camera, const char* text)
{
    if (!camera || !text)
        return;
    // Numbers are read whole and clamped, never overflowing.
    if (text[0] == '#') {
        // "#70" gives a perspective lens of 70 and stays whole as the lens type, so passing that
        // text in again gives the same lens.
        camera->setProjection(CameraBase::PERSPECTIVE);
        camera->setAperture(35.0);
        camera->setLens(parseInt32(text + 1, nullptr));
        camera->setLensType(text);
        return;
    }
    // The range check of setCameraLensPreset covers this path: "3" sets focal length 50, while "9"
    // changes nothing.
    setCameraLensPreset(camera, parseInt32(text, nullptr));
}

void createDefaultLights(SceneX* scene, bool threeOnly)
{
    static const char* const kNames[7] = {"Ambient", "Light 1", "Light 2", "Light 3", "Light 4", "Light 5", "Light 6"};
    for (int32_t i = 0; i < (threeOnly ? 3 : 7); ++i)
        new LightX(scene, kNames[i]);
    // The values are given by position in the scene, not through the lights just made, so names
    // and rows agree only if the scene had no lights before.
    setUpDefaultLights(scene, threeOnly);
}

void setUpDefaultLights(SceneX* scene, bool threeOnly)
{
    const int32_t count = threeOnly ? 3 : 7;
    // The shorter of the table and the scene's lights ends the loop: a scene with two lights gets
    // rows 0 and 1. A null scene does nothing.
    for (int32_t i = 0; scene && i < count && i < scene->lightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene->light(i));
        // A skipped entry still uses up its row; the next light takes the row of its own index.
        if (!light)
            continue;
        const DefaultLight& d = kDefaultLights[i];
        light->setType(d.type);
        light->setFalloff(LightX::NONE);
        light->setColor(d.color);
        light->setIntensity(d.intensity);
        if (d.turned)
            light->localTransform().setRotate(d.rotation);
        // The flag has the opposite sense to the table: enabled true clears kDisabled, false sets
        // it.
        light->setFlags(!d.enabled, TransformNode::kDisabled);
    }
}

SceneX* createDefaultScene(const char* name, bool withBevelProfile)
{
    std::unique_ptr<SceneX> scene(new SceneX(name));
    for (int32_t i = 0; i < markerGroupCount; ++i) {
        char marker[64];
        groupMarkerName(i, marker, sizeof marker);
        new Group(scene.get(), marker);
    }
    addSceneCamera(scene.get(), Vec3(300.0, 200.0, 300.0), CameraBase::PERSPECTIVE);
    auto* profile = new CameraX(scene.get(), "profile_cam");
    setStandardCameraView(profile, 0);
    // The preset follows the placement, as it replaces the projection and aperture that
    // setStandardCameraView leaves alone.
    setCameraLensPreset(profile, 0);
    auto* lighting = new CameraX(scene.get(), "lighting_cam");
    setStandardCameraView(lighting, 8);
    setCameraLensPreset(lighting, 4);
    addKeptMaterial(scene.get(), nullptr);
    // importIllustratorPaths finds this style by its name, copies it for each object and throws
    // when it is absent, so the name must not change here alone.
    auto* style = new ObjectXStyle(scene.get(), "defaultObjXStyle", ObjectXStyle::kAllParts);
    style->keepFlag = 1;
    if (withBevelProfile)
        if (ProfileBase* bevel = cloneBuiltInProfile(scene.get(), builtInProfileIndex("Bevel, Medium"))) {
            // The style refers to the profile by the name the clone has in this scene. Without a
            // clone both profile settings stay as constructed.
            style->setPerimProfile(bevel->name());
            style->setHoleProfile(bevel->name());
        }
    createDefaultLights(scene.get(), false);
    return scene.release();
}

SceneX* createMaterialPreviewScene(const char* name, SceneX* lightSource)
{
    std::unique_ptr<SceneX> scene(new SceneX(name));
    CameraX* camera = addSceneCamera(scene.get(), Vec3(0.0, 0.0, 300.0), CameraBase::ORTHOGRAPHIC);
    if (!copyEnabledLights(scene.get(), lightSource))
        createDefaultLights(scene.get(), true);
    ObjectP* ball = copyLibraryObject(scene.get(), "sphere", "ball");
    // Made even when the library has no sphere; the scene is then returned with lights and
    // material but no ball.
    new MaterialX(scene.get(), "ballMtl");
    if (ball)
        ball->setSlotMaterial(0, "ballMtl", 1);
    // The ball must be in the scene by now, or the framing would not take it in.
    camera->frameAllObjects(0.1);
    return scene.release();
}

void createLightPreviewLights(SceneX* scene)
{
    auto* ambient = new LightX(scene, "Ambient");
    ambient->setType(LightX::AMBIENT);
    ambient->setFalloff(LightX::NONE);
    ambient->setColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    ambient->setIntensity(1.0);
    auto* key = new LightX(scene, "Light 1");
    key->setType(LightX::DIRECTIONAL);
    key->setFalloff(LightX::NONE);
    key->setColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    key->setIntensity(1.0);
    key->localTransform().setRotate(Vec3(-90.0, 0.0, 0.0));
}

SceneX* createLightPreviewScene(const char* name, SceneX* lightSource)
{
    std::unique_ptr<SceneX> scene(new SceneX(name));
    CameraX* camera = addSceneCamera(scene.get(), Vec3(0.0, 0.0, 100.0), CameraBase::ORTHOGRAPHIC);
    // Nothing is framed in this scene, so the fixed width alone decides how large the arrow
    // appears.
    camera->setOrthoWidth(125.0);
    if (!copyEnabledLights(scene.get(), lightSource))
        createLightPreviewLights(scene.get());
    new Group(scene.get(), "parent");
    if (ObjectP* arrow = copyLibraryObject(scene.get(), "directionIcon", "arrow")) {
        arrow->setParentByName("parent");
        // Pivot at the box centre, 10 up; turned to point at the viewer.
        const Box3 box = arrow->localBounds(0);
        // A box from 0 to 20 in y gives a pivot at (0 + 20) / 2 + 10 = 20.
        const Vec3 origin((box.x.min + box.x.max) / 2.0, (box.y.min + box.y.max) / 2.0 + 10.0,
                          (box.z.min + box.z.max) / 2.0);
        TransformValue& placement = arrow->localTransform();
        placement.setOrigin(origin);
        // Moving by the negated pivot brings the pivot to the parent's origin, the point the
        // camera looks at.
        placement.setTranslate(origin.negated());
        placement.setRotate(Vec3(-90.0, 0.0, 0.0));
    }
    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    addKeptMaterial(scene.get(), &grey);
    return scene.release();
}

SceneX* createStylePreviewScene(const char* name, SceneX* lightSource)
{
    std::unique_ptr<SceneX> scene(new SceneX(name));
    CameraX* camera = addSceneCamera(scene.get(), Vec3(300.0, 500.0, 500.0), CameraBase::PERSPECTIVE);
    camera->setTarget(Vec3(8.294476, 8.294476, 8.294476));
    // Type "5" agrees with the values set below: preset 5 is also perspective, focal length 200
    // and aperture 35. Change them together.
    camera->setLensType("5");
    camera->setProjection(CameraBase::PERSPECTIVE);
    camera->setAspect(1.919003);
    camera->setLens(200.0);
    camera->setAperture(35.0);
    camera->setDistance(355.455464);
    camera->setTumbleLeftRight(30.0);
    camera->setTumbleUpDown(-20.0);
    camera->setClip(0.1, 10000.0);
    camera->setOrthoWidth(235.580179);
    if (!copyEnabledLights(scene.get(), lightSource))
        createDefaultLights(scene.get(), false);
    new Group(scene.get(), "parent");
    if (auto* sample = dynamic_cast<ObjectX*>(lookUpBuiltInObject("defaultObjXStyleObject"))) {
        // A named copy: face and style resolve through the library's names.
        auto* object = new ObjectX(scene.get(), "oStyleObject", *sample);
        object->setParentByName("parent");
        const Box3 box = object->localBounds(0);
        const Vec3 origin((box.x.min + box.x.max) / 2.0, (box.y.min + box.y.max) / 2.0,
                          (box.z.min + box.z.max) / 2.0);
        object->localTransform().setOrigin(origin);
        // There is no offset here, unlike the arrow, so the centre of the box itself lands on the
        // parent's origin.
        object->localTransform().setTranslate(origin.negated());
    }
    const ColorRGBA light(0.8f, 0.8f, 0.8f, 1.0f);
    addKeptMaterial(scene.get(), &light);
    return scene.release();
}

SceneX* loadSceneData(SceneStream& stream, SceneX* scene)
{
    // Set only when the scene is made here; it decides what a failure deletes, and deleting null
    // for a given scene does nothing.
    SceneX* made = scene ? nullptr : new SceneX();
    SceneX* target = scene ? scene : made;
    // Taken before the push, this is the mark for the end of the block: from depth 2 the push
    // leads to 3, and the loop runs until the depth is 2 again.
    const int32_t depth = stream.depth();
    stream.pushObject(target);
    int result = 0;
    // A stream that closes early also ends the loop, with result 0, and so counts as success.
    while (stream.depth() > depth && stream.isOpen()) {
        result = stream.processNextCommand();
        if (result != 0)
            break;
    }
    // This covers -3 as well, so a message can appear although the scene is then returned.
    if (result != 0 && sceneMessage()[0] != 0)
        showAttention(sceneMessage());
    if (result != 0 && result != -3) {
        // The stack is unwound before the delete, so that it does not hold a scene that is gone.
        while (stream.depth() > depth)
            stream.popObject();
        delete made;
        // Only a FileStream can supply a path; for other streams the message ends with an empty
        // name.
        auto* files = dynamic_cast<FileStream*>(&stream);
        const char* path = files && files->input() ? files->input()->fileName() : nullptr;
        char message[512];
        std::snprintf(message, sizeof message, "Error loading scene data in file:\r  %s", path ? path : "");
        showAttention(message);
        return nullptr;
    }
    // The end of the data inside the block: what was read stands.
    while (stream.depth() > depth)
        stream.popObject();
    // Reached by a block that closed and by data that ended early, but not after a failure.
    markSceneDefaults(target);
    return target;
}
