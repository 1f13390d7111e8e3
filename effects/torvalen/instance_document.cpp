#include "effects/torvalen/instance_document.h"

#include "render/media/media_library.h"

EffectApplication* createInstanceDocument(const char*, bool* initialized)
{
    *initialized = true;
    return nullptr;
}

void makeDocumentCurrent(EffectApplication*) {}

void destroyInstanceDocument(EffectApplication*) {}

void releaseSharedMedia()
{
    // The OpenGL textures of every context join here with the OpenGL layer.
    MediaLibrary::purge();
    MediaLibrary::clearHostMaps();
}

void clearEngineHooks() {}
