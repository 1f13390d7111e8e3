/*
 * Registers, once per process, the animation kinds, undo operations and text source that lower
 * layers use.
 */
#include "document/document_setup.h"

#include "animation/animation_kinds.h"
#include "document/application.h"
#include "document/undo_operations.h"
#include "scene/undo_history.h"
#include "ui/ui_text_catalogue.h"

void setUpDocumentLayer()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerAnimationKinds();
    setUndoOperations(documentUndoOperations());
    // The application is looked up on each call, so it may appear after this registration.
    setTextCatalogueSource([]() -> const qvTextTable* {
        LumoApplication* app = theApplication();
        return app ? app->textCatalogue : nullptr;
    });
}
