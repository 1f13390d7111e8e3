#pragma once
// RenderContext: what the OpenGL renderer asks of the document it draws for.
// The document makes its views with one; a view or set of options without one
// answers as with no document at all: no scene or camera, not offline, no
// banner, low-quality texture filters, no background map, no profile state,
// and no software render.

#include <cstdint>

class CameraX;
class ImageBuffer;
class ImageMap;
class ProfileViewState;
class SceneX;
struct RenderSettings;

// The editor window's banner drawn over the offline viewer's frame.
struct OfflineBanner {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class RenderContext {
public:
    // The scene the viewer and the offscreen renders draw.
    virtual SceneX* currentScene() = 0;
    // Its first camera, or null.
    virtual CameraX* activeCamera() = 0;
    virtual bool viewerOffline() = 0;
    // The texture first (made on the first call), then its size; zeros
    // without an editor window.
    virtual OfflineBanner offlineBanner() = 0;
    // Trilinear minification of GL textures.
    virtual bool highQualityTextures() = 0;
    // The document view's background-media switch.
    virtual bool useBackgroundMedia() = 0;
    // The current scene's backdrop map, or null.
    virtual ImageMap* backgroundImageMap() = 0;
    // The profile edit tool's state the profile view draws, or null.
    virtual ProfileViewState* profileViewState() = 0;
    // The best-quality render of a scene: a new image, or null when stopped or refused.
    virtual ImageBuffer* renderSceneImage(SceneX* scene, RenderSettings* settings) = 0;
    // The preview of one of GLViewContext's preview scene kinds.
    virtual ImageBuffer* renderPreviewImage(int32_t sceneKind, SceneX* scene) = 0;

protected:
    ~RenderContext() = default;
};
