#include "effects/torvalen/instance_document.h"

EffectApplication* createInstanceDocument(const char*, bool* initialized)
{
    *initialized = true;
    return nullptr;
}

void makeDocumentCurrent(EffectApplication*) {}

void destroyInstanceDocument(EffectApplication*) {}

void releaseSharedMedia() {}

void clearEngineHooks() {}
