// Animation blocks from outside: the bytes after the first read as the body
// of a pose block in a scene with polygon objects, a group node, a camera
// and a light (the first byte's low bit is the stream's reference flag).
// The pose is then written back, copied every way into this scene and
// another, and its groups, caches and action are put to work.

#include <cstddef>
#include <cstdint>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

struct FuzzScene {
    SceneX scene;
    FuzzScene()
    {
        new ObjectP(&scene, "Cube");
        new ObjectP(&scene, "Ball");
        new Group(&scene, "Gang");
        new CameraX(&scene, "Eye");
        new LightX(&scene, "Lamp");
    }
};

void exerciseAction(const AnimPathAction& action, SceneX& scene)
{
    TransformValue T("trs", "xyz"), S("trs", "xyz"), E("trs", "xyz");
    S.setRotate(Vec3(10, 350, -20));
    E.setRotate(Vec3(200, 5, 90));
    E.setTranslate(Vec3(3, 4, 5));
    Vec3 held(0, 0, 0), follow(0, 0, 0), landing(0, 0, 0);
    uint8_t landed = 0;
    int32_t mode = 0;
    for (double t : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        AnimActionArgs args;
        args.scene = &scene;
        args.travel = t;
        args.time = t;
        args.element = 3;
        args.centre = true;
        args.start = &S;
        args.end = &E;
        args.d1 = Vec3(0, 0, 1);
        args.d2 = Vec3(0, 1, 0);
        args.mode = &mode;
        action.evaluate(T, args);
        action.evaluateLegacy(T, args);
        args.held = &held;
        args.follow = &follow;
        args.landing = &landing;
        args.landed = &landed;
        action.evaluate(T, args);
        action.evaluateLegacy(T, args);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool referenceFlag = (data[0] & 1) != 0;
    FuzzScene here, there;
    AnimPose pose(&here.scene, nullptr);
    if (!fuzz_scene_io::readBlockBody(pose, data + 1, size - 1, referenceFlag))
        return 0;
    fuzz_scene_io::writeBlock(pose, referenceFlag);

    AnimPose full(&there.scene, nullptr), shared(&there.scene, nullptr), contents(&here.scene, nullptr);
    full.copyFrom(pose);
    shared.assign(1, pose);
    contents.copyContents(pose);
    fuzz_scene_io::writeBlock(full, referenceFlag);
    fuzz_scene_io::writeBlock(contents);

    GrowArray<AnimTrackSegment*> track;
    track.append(&pose);
    track.append(&contents);
    GrowArray<NamedObject*> elements;
    for (AnimElementCache* c : pose.elementCaches()) {
        c->isAnimatedAt(track, 1);
        if (NamedObject* o = c->object())
            elements.append(o);
    }
    pose.elementsCentre(elements);
    pose.attachElementsToGroups(pose.elementCaches(), pose.groups());
    for (AnimGroup* g : pose.groups())
        g->sameMembership(*pose.groups()[0]);
    GrowArray<const char*> newNodes;
    newNodes.append("Gang");
    contents.remapReferences(pose, elements, elements, pose.groups(), newNodes);
    exerciseAction(pose.action, here.scene);
    return 0;
}
