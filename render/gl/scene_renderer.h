#pragma once
// The OpenGL scene renderer: one SceneX drawn into the GL context current on
// the calling thread. The frame is cleared, the projection and view of the
// scene's first camera loaded, the backdrop and the ground grid drawn, up to
// eight GL lights set from the scene's lights, every 3D object drawn (opaque,
// or in sorted opaque, translucent and reflection passes), then the light
// gizmos and object axes. What the frame holds is steered by the view's
// GLRenderOptions.
//
// The caller makes the context current, sets the viewport and fills the
// options' viewport size, render-area size and render aspect first.

#include <cstdint>

#include "render/gl/vertex_lighting.h"

class CameraBase;
class LightX;
class SceneX;
struct GLRenderOptions;

// 0 after a drawn frame; -1 when the scene has no camera (nothing is touched,
// not even the clear). depthProbe, when given, receives the depth of pixel
// (0, 0) right after the clear.
int drawSceneGL(SceneX* scene, GLRenderOptions& options, uint32_t* depthProbe);

// Modes 1 and 2 clear to the options' background colour with alpha 0; other
// modes keep the clear colour.
void clearGLFrame(int mode, const GLRenderOptions& options, uint32_t* depthProbe);
// Projection and view of a camera, then the backdrop of its scene.
void setGLProjection(CameraBase* camera, GLRenderOptions& options, float renderAspect, double offsetX,
                     double offsetY, float viewAspect);
// Gives an enabled, non-ambient light the next free GL light (of eight) in a
// lit shading mode.
void setUpGLLight(LightX* light, const GLRenderOptions& options);
void configureGLLight(LightX* light, int32_t index);

// The frame's light bookkeeping: GL lights used so far.
int32_t glLightsUsed();
// The scene lights behind the frame's GL lights and the camera's place.
FrameLightsGL frameLightsGL();
