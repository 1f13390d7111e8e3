/*
 * Connects the warp builder to the document through one stateless object, made on the first call
 * of documentWarpContext. Each method looks up the scene, view or selection afresh, so nothing has
 * to be registered again when the document changes.
 */
#include "document/warp_context.h"

#include "document/application.h"
#include "document/object_selection.h"
#include "render/gl/gl_view_context.h"

namespace {

class DocumentWarpContext final : public WarpSceneContext {
public:
    SceneX* currentScene() override { return currentDocumentScene(); }

    void makeOffscreenCurrent() override
    {
        // Without a current view this does nothing, and the caller is not told.
        if (GLViewContext* view = currentDocumentViewContext())
            view->makeOffscreenCurrent();
    }

    // Through the document's selection; without one, a selection of its own
    // makes the same.
    void newPrimitive(SceneX& scene) override
    {
        LumoApplication* document = theApplication();
        if (document && document->selection) {
            document->selection->newPrimitive(&scene, false);
            return;
        }
        ObjectSelection own;
        own.newPrimitive(&scene, false);
    }
};

}  // namespace

WarpSceneContext& documentWarpContext()
{
    static DocumentWarpContext context;
    return context;
}
