#pragma once
// What the set-up editor's windows reach through the current document: its
// view context, render options and camera views, each null when the
// document or the manager is missing.

#include "document/application.h"
#include "document/camera_views.h"
#include "document/scene_manager.h"
#include "render/gl/gl_view_context.h"

inline GLRenderOptions* editorRenderOptions()
{
    GLViewContext* view = currentDocumentViewContext();
    return view ? view->options : nullptr;
}

// The active camera into the current view of the camera views.
inline void storeCurrentCameraView()
{
    if (CameraViewList* views = currentDocumentCameraViews())
        views->storeCurrentView();
}
