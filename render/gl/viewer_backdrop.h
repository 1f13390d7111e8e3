#pragma once
// The viewer's backdrop: the document's background image, or an alpha
// checkerboard, on a quad just in front of the far plane of the scene's first
// camera, filling its view. Drawn first, right after the camera matrices.

class SceneX;
struct GLRenderOptions;

// Nothing without the options' decorations bit, or for a view aspect of 0 or
// less (the quad would have no finite height).
void drawGLBackdrop(SceneX* scene, GLRenderOptions& options, float viewAspect);

// The checker texture's size for a viewport and the options' render area.
void checkerTextureSize(const int viewport[4], const GLRenderOptions& options, int* width, int* height);
