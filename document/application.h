#pragma once
// The engine document: the one object per effect instance that holds what is
// not part of a scene. Every subsystem reaches the current document through
// theApplication. This is the part the renderers read: the scene manager
// (current scene and view context) and the preferences record.

#include <cstdint>

class CameraX;
class LumoSceneManager;
class SwatchRenderer;

class LumoApplication {
public:
    // Nothing is made until initialize.
    LumoApplication() = default;
    virtual ~LumoApplication();
    LumoApplication(const LumoApplication&) = delete;
    LumoApplication& operator=(const LumoApplication&) = delete;

    // Makes the scene manager, then the preferences record; true. A failed
    // allocation throws "bad allocation" and leaves what was made to the
    // destructor.
    virtual bool initialize(bool showMessages);

    SwatchRenderer* preferences = nullptr;   // owned
    LumoSceneManager* sceneManager = nullptr; // owned
};

// The current document, or none before one is made current.
LumoApplication* theApplication();
void setTheApplication(LumoApplication* document);

// The first camera of the current document's current scene, or none.
CameraX* activeCamera();
