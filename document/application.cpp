#include "document/application.h"

#include "document/scene_manager.h"
#include "document/swatch_renderer.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

namespace {

LumoApplication* currentDocument = nullptr;

}  // namespace

LumoApplication::~LumoApplication()
{
    delete preferences;
    delete sceneManager;
}

bool LumoApplication::initialize(bool)
{
    sceneManager = new LumoSceneManager();
    preferences = new SwatchRenderer();
    return true;
}

LumoApplication* theApplication()
{
    return currentDocument;
}

void setTheApplication(LumoApplication* document)
{
    currentDocument = document;
}

CameraX* activeCamera()
{
    LumoApplication* document = theApplication();
    SceneX* scene = document && document->sceneManager ? document->sceneManager->currentScene : nullptr;
    if (!scene || scene->cameraCount() < 1)
        return nullptr;
    return static_cast<CameraX*>(scene->camera(0));
}
