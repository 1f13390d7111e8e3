/*
 * Registers the object kinds first, then the creator for AnimTrack blocks; a static flag makes
 * repeated calls return without registering again.
 */
#include "animation/animation_kinds.h"

#include "animation/anim_track.h"
#include "objects/object_kinds.h"
#include "scene/child_factory.h"

namespace {

NamedObject* createAnimTrack(SceneX* scene, const char* name)
{
    return new AnimTrack(scene, name, 0);
}

}  // namespace

void registerAnimationKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerObjectKinds();
    setSceneChildCreator("AnimTrack", createAnimTrack);
}
