#pragma once
// ShadingRecord: what the tile renderer keeps of one triangle for shading its
// samples, filled by the triangle's object (ObjectBase::buildRenderGeometry).
// Each interpolated quantity is given as its value at the triangle's third
// corner (term c) and its differences from there to the first and second
// corners (terms a and b): at weights (alpha, beta) it is
// c + alpha * a + beta * b. The renderer keeps further fields of its own.

#include <cstdint>

#include "foundation/vec.h"

class MaterialBase;
class ObjectBase;

struct ShadingRecord {
    Vec3 positionA{0.0, 0.0, 0.0};  // P0 - P2, world space
    Vec3 positionB{0.0, 0.0, 0.0};  // P1 - P2
    Vec3 positionBase{0.0, 0.0, 0.0};  // P2
    Vec3 normalA{0.0, 0.0, 0.0};
    Vec3 normalB{0.0, 0.0, 0.0};
    Vec3 normalC{0.0, 0.0, 0.0};
    uint8_t backFacing = 0;
    Vec3 textureA{0.0, 0.0, 0.0};  // with request bit 1
    Vec3 textureB{0.0, 0.0, 0.0};
    Vec3 textureC{0.0, 0.0, 0.0};
    Vec3 tangentA{0.0, 0.0, 0.0};  // with request bit 2
    Vec3 tangentB{0.0, 0.0, 0.0};
    Vec3 tangentC{0.0, 0.0, 0.0};
    Vec3 bitangentA{0.0, 0.0, 0.0};
    Vec3 bitangentB{0.0, 0.0, 0.0};
    Vec3 bitangentC{0.0, 0.0, 0.0};
    int32_t requestBits = 0;  // TriangleRequest bits, from the material
    MaterialBase* material = nullptr;
    ObjectBase* object = nullptr;
};
