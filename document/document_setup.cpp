#include "document/document_setup.h"

#include "animation/animation_kinds.h"

void setUpDocumentLayer()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerAnimationKinds();
}
