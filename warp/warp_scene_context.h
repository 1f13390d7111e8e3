#pragma once
// WarpSceneContext: what the warp scene builder asks of the document it
// builds in. The document implements it and its callers pass it in; a build
// given none works in the scene it is given and nowhere else.

class SceneX;

class WarpSceneContext {
public:
    // The scene to build in when none is given; none when there is none.
    virtual SceneX* currentScene() = 0;
    // Makes the offscreen GL context current that holds the textures the
    // build bakes and drops; nothing without one.
    virtual void makeOffscreenCurrent() = 0;
    // A new primitive in the scene, as the document's object commands make
    // one, neither placed nor selected.
    virtual void newPrimitive(SceneX& scene) = 0;

protected:
    ~WarpSceneContext() = default;
};
