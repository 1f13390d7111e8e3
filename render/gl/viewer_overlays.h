#pragma once
// Overlays the viewer draws in window pixels over a finished frame: the
// render-area mask (the view outside the rendered frame darkened and the
// frame's edges marked), the video guides and the offline marks.

struct GLRenderOptions;

// Nothing when both render-area sizes are 0.
void drawRenderAreaMaskGL(const GLRenderOptions& options);
// Nothing when no guide flag is set.
void drawViewerGuidesGL(const GLRenderOptions& options);

// Translucent red bars round the viewport, the top one as tall as the banner
// and the banner texture (when one is given) centred in it.
void drawOfflineOverlayGL(unsigned int bannerTexture, int bannerWidth, int bannerHeight);
