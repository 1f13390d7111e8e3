// Animation blocks from outside, in a scene with polygon objects, a group
// node, a camera and a light. The first byte's low bit is the stream's
// reference flag; its next bit chooses what the bytes after it are:
// - clear: the body of a pose block. The pose is then written back, copied
//   every way into this scene and another, and its groups, caches and
//   action are put to work;
// - set: the body of a scene block (whole tracks and whatever else). The
//   scene is written back, its tracks copied into another scene by name,
//   by naming mode, by merging and by assignment, and every transition
//   builds its launch order and evaluates its path for each element; then
//   every track is played: its segments evaluated and applied at a few frames.

#include <cstddef>
#include <cstdint>

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_pose.h"
#include "animation/anim_track.h"
#include "animation/anim_transition.h"
#include "document/scene_merge.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

// One input's budget: the frames a transition's tables are built for.
constexpr int32_t kMaxFrames = 400;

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

void exerciseTransition(AnimTransition& t)
{
    t.buildLaunchOrder();
    const int32_t n = t.elementCaches().count;
    for (int32_t i = 0; i < (n < 8 ? n : 8); ++i) {
        AnimPath element;
        element.copyFrom(t.path);
        element.prepare(i, n);
        Vec3 tangent, normal;
        for (float s : {0.0f, 0.5f, 1.0f})
            element.evaluate(s, i, n, &tangent, &normal, false, 2.0, i % 2 == 1, 1.0);
    }
    // The sampler over the transition's frames (fewer here than a file may ask).
    ElementMotionPath sampler;
    sampler.setControlPoint(1, Vec3(1, 2, 0));
    sampler.setControlPoint(3, Vec3(4, 0, 1));
    sampler.buildTable(t.frameCount() < kMaxFrames ? t.frameCount() : kMaxFrames);
    Vec3 tangent, normal;
    for (double s : {-1.0, 0.0, 0.3, 1.0, 2.0})
        sampler.sample(s, &tangent, &normal);
}

// Every segment evaluated (poses first, as a player does), then each applied
// at its first, middle and last frame and at a frame outside it. Segments
// longer than kMaxFrames are left out: their motion-path tables grow with
// the frame count, and the arithmetic of a longer one is the same.
void playTrack(AnimTrack& track)
{
    const GrowArray<AnimTrackSegment*>& segments = track.segments();
    for (int32_t kind : {AnimTrackSegment::kPose, AnimTrackSegment::kTransition})
        for (int32_t i = 0; i < segments.count; ++i)
            if (segments[i]->segmentKind() == kind && segments[i]->frameCount() <= kMaxFrames)
                segments[i]->evaluate(segments, i);
    for (AnimTrackSegment* segment : segments) {
        if (segment->frameCount() > kMaxFrames)
            continue;
        const double first = segment->frameStart(), last = first + segment->frameCount() - 1.0;
        for (double frame : {first, (first + last) * 0.5, last, last + 7.0})
            segment->applyAtTime(frame, false);
        segment->applyAtTime(first, true);
    }
}

void exerciseTracks(FuzzScene& here, FuzzScene& there)
{
    here.scene.writeAll = 1;
    fuzz_scene_io::writeScene(here.scene);
    if (NamedObject* ball = here.scene.findObject("Ball"))
        here.scene.addToSelection(ball);
    if (NamedObject* gang = here.scene.findGroup("Gang"))
        here.scene.addToSelection(gang);
    for (int32_t i = 0; i < here.scene.animTrackCount(); ++i) {
        auto* track = static_cast<AnimTrack*>(here.scene.animTrack(i));
        copyObjectToScene(&there.scene, track, 3);
        findOrCopyToScene(&there.scene, track, "Copied track");
        for (AnimTrackSegment* segment : track->segments())
            if (segment->segmentKind() == AnimTrackSegment::kTransition)
                exerciseTransition(*static_cast<AnimTransition*>(segment));
        playTrack(*track);
    }
    if (there.scene.animTrackCount() > 1) {
        auto* first = static_cast<AnimTrack*>(there.scene.animTrack(0));
        first->assign(*static_cast<AnimTrack*>(there.scene.animTrack(1)));
        first->assign(*first);
    }
    there.scene.writeAll = 1;
    fuzz_scene_io::writeScene(there.scene);
    mergeScene(&there.scene, &here.scene, nullptr, nullptr, false);
    fuzz_scene_io::writeScene(there.scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool referenceFlag = (data[0] & 1) != 0;
    FuzzScene here, there;
    if (data[0] & 2) {
        if (fuzz_scene_io::readBlockBody(here.scene, data + 1, size - 1, referenceFlag))
            exerciseTracks(here, there);
        return 0;
    }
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
