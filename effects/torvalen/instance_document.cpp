/*
 * Passes an effect instance's requests on to the engine's application object, scenes, media caches
 * and view context. The switches and accessors act on whichever document is current, so a caller
 * with several instances calls makeDocumentCurrent before using them. Creation runs through a
 * replaceable maker function and cleans up after an exception.
 */
#include "effects/torvalen/instance_document.h"

#include "document/application.h"
#include "document/camera_views.h"
#include "document/scene_manager.h"
#include "foundation/allocate.h"
#include "foundation/progress.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/gl/texture_cache.h"
#include "render/media/media_library.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

namespace {

// Null both without a current application and with one of another class; the switches below then
// do nothing and read as off.
EffectApplication* effectDocument()
{
    return dynamic_cast<EffectApplication*>(theApplication());
}

EffectApplication* newEffectDocument(const char* product)
{
    return new EffectApplication(product);
}

InstanceDocumentMaker documentMaker = newEffectDocument;

}  // namespace

void setInstanceDocumentMaker(InstanceDocumentMaker maker)
{
    documentMaker = maker ? maker : newEffectDocument;
}

EffectApplication* createInstanceDocument(const char* product, bool* initialized)
{
    EffectApplication* document = documentMaker(product);  // current from here on
    // Only an exception deletes the document here. When initialize answers false no scene is
    // opened, yet the caller still receives the document and has to destroy it.
    try {
        *initialized = document->initialize(true);
        if (*initialized) {
            document->sceneManager->ensureScenes();
            document->sceneManager->openScene(nullptr, false, false, false);
        }
    } catch (...) {
        delete document;
        throw;
    }
    return document;
}

void makeDocumentCurrent(EffectApplication* document)
{
    setTheApplication(document);
}

void destroyInstanceDocument(EffectApplication* document)
{
    delete document;
}

void releaseSharedMedia()
{
    releaseFileMedia();
    // updateLayerMedia looks for its maps by name before it reuses a conversion, so after this
    // even an unchanged front, back or reflection layer is converted again.
    MediaLibrary::clearHostMaps();
}

void releaseFileMedia()
{
    GLTextureCache::releaseAllContexts();
    MediaLibrary::purge();
}

void clearEngineHooks()
{
    setProgressHook(nullptr, nullptr);
    setAbortState(0, 0);
}

void dropSceneMapTexture(const char* name)
{
    SceneX* scene = documentCurrentScene();
    // The cast relies on findImageMap answering image maps only.
    if (NamedObject* map = scene ? scene->findImageMap(name) : nullptr)
        GLTextureCache::dropTexture(static_cast<ImageMap*>(map));
}

void setCompCameraOn(bool on)
{
    if (EffectApplication* document = effectDocument())
        document->compCameraOn = on ? 1 : 0;
}

bool compCameraOn()
{
    EffectApplication* document = effectDocument();
    return document && document->compCameraOn;
}

void setCompLightsOn(bool on)
{
    if (EffectApplication* document = effectDocument())
        document->compLightsOn = on ? 1 : 0;
}

bool compLightsOn()
{
    EffectApplication* document = effectDocument();
    return document && document->compLightsOn;
}

double framePixelAspect(int32_t width, int32_t height, double a)
{
    return pixelAspectForFrame(width, height, a);
}

CameraBase* documentActiveCamera()
{
    return activeCamera();
}

SceneX* documentCurrentScene()
{
    return currentDocumentScene();
}

CameraViewList* documentCameraViews()
{
    return currentDocumentCameraViews();
}

GLViewContext* documentView()
{
    GLViewContext* view = currentDocumentViewContext();
    if (!view)
        throwBadAllocation();
    return view;
}

void enableDocumentShadows(int32_t shadowMapSize)
{
    // Asked for directly rather than through documentView, so that a missing view leaves the
    // shadows as they were instead of throwing.
    GLViewContext* view = currentDocumentViewContext();
    if (!view)
        return;
    view->renderShadows = 1;
    view->settings->flags |= RenderSettings::kRenderShadows;
    view->settings->shadowMapSize = shadowMapSize;
}
