#pragma once
// Overlays the viewer draws in window pixels over a finished frame: the
// render-area mask (the view outside the rendered frame darkened and the
// frame's edges marked) and the video guides.

struct GLRenderOptions;

// Nothing when both render-area sizes are 0.
void drawRenderAreaMaskGL(const GLRenderOptions& options);
// Nothing when no guide flag is set.
void drawViewerGuidesGL(const GLRenderOptions& options);
