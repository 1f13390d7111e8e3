#pragma once
// Drawing one 3D object with OpenGL: its interleaved display arrays kept up
// to date, each material turned into GL lighting, colour and texture state by
// its style, the polygons drawn group by group with the object's face
// culling, the additive sphere-mapped reflection pass, outlines and the
// viewer's selection highlight.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/vec.h"
#include "render/gl/vertex_lighting.h"

class MaterialX;
class MeshDisplayArrays;
class ObjectBase;
struct GLRenderOptions;

// Runs for each new material group of a pass; its answer decides whether the
// group's polygons are drawn.
using MaterialSetUp = bool (*)(MaterialX* material, void* context);

// One object. sceneAmbient may be null (no ambient light in the scene);
// eyePoint, when given, orders the polygons far to near at the next rebuild
// of the display arrays, and farToNear draws them in that order (the
// translucent pass) instead of the mesh's; needsReflection receives whether
// a material of the object has a usable reflection map.
void drawObjectGL(ObjectBase* object, GLRenderOptions& options, const ColorRGBA* sceneAmbient,
                  bool transparencyPass, const Vec3* eyePoint, bool reflectionInPass, uint8_t* needsReflection,
                  bool farToNear = false);
// The reflection-only pass of the sorted transparency mode.
void drawObjectReflectionGL(ObjectBase* object, GLRenderOptions& options, const Vec3* eyePoint);

void applyMaterialGL(MaterialX* material, const ColorRGBA* sceneAmbient, const GLRenderOptions& options);
// What applyMaterialGL gives GL's lighting for a lit material.
LitMaterialGL litMaterialGL(MaterialX* material, const ColorRGBA* sceneAmbient, const GLRenderOptions& options);
// True when the material is drawn with its colour map or ramp.
bool bindMaterialTextureGL(MaterialX* material, const GLRenderOptions& options);
// Polygons of one kind (0 polygons, 1 lines, 2 points) group by group, front
// faces with the front materials, back faces with the back materials where
// the object has them; in mesh order, or far to near when asked and the
// arrays have that order.
void drawMeshByMaterialGL(ObjectBase* object, const MeshDisplayArrays& arrays, int32_t kind, MaterialSetUp setUp,
                          void* context, bool farToNear = false);
void drawReflectionPassGL(const MeshDisplayArrays& arrays, ObjectBase* object, const GLRenderOptions& options);
// GL_MODULATE at a scale of 1; otherwise the texture times the fragment's
// colour, the colour part scaled (at most 4).
void setTextureScaleGL(float scale);
// The twelve edges of a box.
void drawBoxEdgesGL(const Box3& bounds);

// Whether any fragment of the object can come out with alpha below 1 in the
// sorted passes: a translucent material colour, a texture with alpha, a
// translucent outline. An object that cannot gives the translucent pass
// nothing to draw.
bool objectMayBeTranslucentGL(ObjectBase* object, const GLRenderOptions& options);
// Whether a material the object's groups can take has a usable reflection
// map in a lit mode: what the translucent pass would have reported for it.
bool objectMayNeedReflectionGL(ObjectBase* object, const GLRenderOptions& options);
