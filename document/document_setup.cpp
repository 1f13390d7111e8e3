#include "document/document_setup.h"

#include "animation/animation_kinds.h"
#include "document/undo_operations.h"
#include "scene/undo_history.h"

void setUpDocumentLayer()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerAnimationKinds();
    setUndoOperations(documentUndoOperations());
}
