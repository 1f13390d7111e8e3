#pragma once
// LumoSceneManager: the document's owner of its current scene and of the
// document's view context, through which both renderers are reached.

class GLViewContext;
class ImageMap;
class SceneX;

class LumoSceneManager {
public:
    // Makes the view context with shadows on (its settings' shadow bit and
    // its render-shadows byte).
    LumoSceneManager();
    // Deletes the current scene and the view context.
    virtual ~LumoSceneManager();
    LumoSceneManager(const LumoSceneManager&) = delete;
    LumoSceneManager& operator=(const LumoSceneManager&) = delete;

    // The current scene's image map "defaultBGImageMap", or none.
    ImageMap* backgroundImageMap();

    SceneX* currentScene = nullptr;     // owned
    GLViewContext* viewContext = nullptr; // owned
};
