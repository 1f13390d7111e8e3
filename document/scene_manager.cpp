#include "document/scene_manager.h"

#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

LumoSceneManager::LumoSceneManager()
{
    viewContext = new GLViewContext();
    viewContext->settings->flags |= RenderSettings::kRenderShadows;
    viewContext->renderShadows = 1;
}

LumoSceneManager::~LumoSceneManager()
{
    delete currentScene;
    delete viewContext;
}

ImageMap* LumoSceneManager::backgroundImageMap()
{
    if (!currentScene)
        return nullptr;
    NamedObject* map = currentScene->findImageMap("defaultBGImageMap");
    return map ? static_cast<ImageMap*>(map) : nullptr;
}
