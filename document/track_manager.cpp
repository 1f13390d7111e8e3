/*
 * Gives each manager class its own keyword registry, built on first call and shared by all its
 * instances, and answers the track manager's queries for the current frame and the track list.
 */
#include "document/track_manager.h"

#include "document/application.h"
#include "document/scene_manager.h"
#include "foundation/name_registry.h"
#include "scene/anim_globals.h"
#include "scene/scene_x.h"

Registry* LumoTextManager::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

Registry* LumoTrackManager::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int32_t LumoTrackManager::currentFrame() const
{
    SceneX* scene = currentDocumentScene();
    return scene ? scene->animGlobals()->currentFrame() : 0;
}

void LumoTrackManager::trackList(GrowArray<NamedObject*>& list) const
{
    list = GrowArray<NamedObject*>();
}
