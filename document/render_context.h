#pragma once
// The document as the OpenGL renderer sees it: every answer reads the current
// document at the time of the call, and the two renders are the document's
// software render.

#include "render/gl/render_context.h"

RenderContext& documentRenderContext();
