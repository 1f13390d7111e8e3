#pragma once
// A render context without a document: it answers a scene of the test and
// that scene's first camera, not offline, low-quality filters, and the
// background switch, map and profile state the test gives (off and none by
// default), as a fresh document does. Its software render is the test's, and it counts the calls.

#include <functional>

#include "render/gl/render_context.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

class FakeRenderContext : public RenderContext {
public:
    SceneX* currentScene() override { return scene; }
    CameraX* activeCamera() override
    {
        return scene && scene->cameraCount() > 0 ? dynamic_cast<CameraX*>(scene->camera(0)) : nullptr;
    }
    bool viewerOffline() override { return false; }
    OfflineBanner offlineBanner() override { return OfflineBanner(); }
    bool highQualityTextures() override { return false; }
    bool useBackgroundMedia() override { return backgroundMedia; }
    ImageMap* backgroundImageMap() override { return background; }
    ProfileViewState* profileViewState() override { return profileState; }
    ImageBuffer* renderSceneImage(SceneX* drawn, RenderSettings* settings) override
    {
        ++sceneRenders;
        return renderScene ? renderScene(drawn, settings) : nullptr;
    }
    ImageBuffer* renderPreviewImage(int32_t kind, SceneX* drawn) override
    {
        ++previewRenders;
        previewKind = kind;
        return renderPreview ? renderPreview(kind, drawn) : nullptr;
    }

    SceneX* scene = nullptr;
    ProfileViewState* profileState = nullptr;
    bool backgroundMedia = false;
    ImageMap* background = nullptr;
    std::function<ImageBuffer*(SceneX*, RenderSettings*)> renderScene;
    std::function<ImageBuffer*(int32_t, SceneX*)> renderPreview;
    int sceneRenders = 0;
    int previewRenders = 0;
    int32_t previewKind = -1;
};
