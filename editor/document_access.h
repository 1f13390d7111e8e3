#pragma once
// What the set-up editor's windows reach through the current document: its
// view context, render options and camera views, each null when the
// document or the manager is missing.

#include "document/application.h"
#include "document/camera_views.h"
#include "document/scene_manager.h"
#include "render/gl/gl_view_context.h"

inline GLViewContext* editorViewContext()
{
    LumoApplication* document = theApplication();
    return document && document->sceneManager ? document->sceneManager->viewContext : nullptr;
}

inline GLRenderOptions* editorRenderOptions()
{
    GLViewContext* view = editorViewContext();
    return view ? view->options : nullptr;
}

// The active camera into the current view of the camera views.
inline void storeCurrentCameraView()
{
    LumoApplication* document = theApplication();
    if (document && document->cameraViews)
        document->cameraViews->storeCurrentView();
}
