#pragma once
// Line drawings the scene renderer adds in world space: the ground grid
// (before the lights and objects), the light gizmos and the object axes
// (after the objects), each when the options ask for it.

class SceneX;
struct GLRenderOptions;

void drawGroundGridGL(const GLRenderOptions& options);
void drawLightGizmosGL(SceneX* scene, const GLRenderOptions& options);
void drawObjectAxesGL(SceneX* scene, const GLRenderOptions& options);
