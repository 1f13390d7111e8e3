#include "effects/torvalen/instance_document.h"

#include "document/application.h"
#include "document/progress.h"
#include "document/scene_manager.h"
#include "render/media/media_library.h"

EffectApplication* createInstanceDocument(const char* product, bool* initialized)
{
    EffectApplication* document = new EffectApplication(product);  // current from here on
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
    // The OpenGL textures of every context join here with the OpenGL layer.
    MediaLibrary::purge();
    MediaLibrary::clearHostMaps();
}

void clearEngineHooks()
{
    setProgressHook(nullptr, nullptr);
    setAbortState(0, 0);
}

void dropSceneMapTexture(const char*) {}
