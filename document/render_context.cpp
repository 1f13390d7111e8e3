/*
 * Connects the OpenGL renderer to the application through one object without fields, handed out by
 * documentRenderContext. Questions go to the application, the editor window, the view context or
 * the set-up controller, and where one of these is absent the answer falls back to false, null or
 * an unfilled banner. The two image methods pass to the software render and hand its result, which
 * may be null, straight back.
 */
#include "document/render_context.h"

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/profile_edit_calls.h"
#include "document/render_to_image.h"
#include "document/scene_manager.h"
#include "document/setup_controller_calls.h"
#include "document/swatch_renderer.h"
#include "render/gl/gl_view_context.h"

namespace {

class DocumentRenderContext final : public RenderContext {
public:
    SceneX* currentScene() override { return currentDocumentScene(); }
    // The leading :: reaches the free function; without it the name would find this method and
    // recurse without end.
    CameraX* activeCamera() override { return ::activeCamera(); }
    bool viewerOffline() override { return currentDocumentViewerOffline(); }

    OfflineBanner offlineBanner() override
    {
        OfflineBanner banner;
        if (EditorWindowCalls* editor = attachedEditorWindow()) {
            banner.texture = editor->bannerTexture();
            banner.width = editor->bannerWidth();
            banner.height = editor->bannerHeight();
        }
        return banner;
    }

    bool highQualityTextures() override
    {
        LumoApplication* document = theApplication();
        return document && document->preferences && document->preferences->highQualityGLTextures;
    }

    bool useBackgroundMedia() override
    {
        GLViewContext* view = currentDocumentViewContext();
        return view && view->useBackgroundMedia;
    }

    ImageMap* backgroundImageMap() override
    {
        LumoApplication* document = theApplication();
        return document && document->sceneManager ? document->sceneManager->backgroundImageMap() : nullptr;
    }

    ProfileViewState* profileViewState() override
    {
        SetupControllerCalls* controller = currentDocumentSetupController();
        return controller ? controller->profileEditor() : nullptr;
    }

    ImageBuffer* renderSceneImage(SceneX* scene, RenderSettings* settings) override
    {
        // The busy cursor is on, and shading mode 0 makes the materials shade without their still
        // argument.
        return renderSceneToImage(scene, settings, 1, 0);
    }

    ImageBuffer* renderPreviewImage(int32_t sceneKind, SceneX* scene) override
    {
        // A kind that matches none of the cases, even an unknown one, is drawn as a light swatch.
        switch (sceneKind) {
        case GLViewContext::kMaterialSwatch: return renderMaterialSwatchImage(scene);
        case GLViewContext::kLightDirection: return renderLightDirectionImage(scene);
        case GLViewContext::kObjectStyleSwatch: return renderObjectStyleSwatchImage(scene);
        default: return renderLightSwatchImage(scene);
        }
    }
};

}  // namespace

RenderContext& documentRenderContext()
{
    // Built on the first call and kept until the program ends, so the reference stays valid when
    // the current document changes.
    static DocumentRenderContext context;
    return context;
}
