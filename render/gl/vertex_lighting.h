#pragma once
// Lit materials in OpenGL by the software renderer's lighting rules. GL's
// own lighting equation has another spot cone, another highlight curve and
// no light above 1 under a texture; so the colour of every vertex is worked
// out here, per vertex as GL lights, with the lights' own diffuse factor and
// highlight (LightBase::intensityAt, LightBase::illuminate), and handed to GL
// as the vertex's primary colour (ambient and diffuse, modulating the
// texture) and secondary colour (the highlight, added after it).

#include <cstdint>
#include <vector>

#include "foundation/vec.h"

class LightX;
class Matrix4;
class MeshDisplayArrays;

// One lit material as GL's lighting would take it: ambient (already times
// the scene's ambient light), diffuse and specular colours, RGBA, and the
// highlight exponent.
struct LitMaterialGL {
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    double exponent = 0.0;
};

// The lights of a frame and the eye they are seen from.
struct FrameLightsGL {
    Vec3 eye;
    const LightX* const* lights = nullptr;
    int32_t count = 0;
};

// Primary colours (four floats a vertex) and secondary colours (three) of
// every vertex of the arrays under the object's world matrix. Each vertex is
// lit by its normal turned toward the eye, as the software renderer lights
// the side of a surface it sees.
void lightVerticesGL(const MeshDisplayArrays& arrays, const Matrix4& world, const LitMaterialGL& material,
                     const FrameLightsGL& frame, std::vector<float>& primary, std::vector<float>& secondary);
