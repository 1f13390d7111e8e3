#pragma once
// ShadingSample: one surface sample as the pixel resolve hands it to a
// material's shade operation, in world space. The resolve fills the fields
// the material's request bits ask for (texture footprint; tangent frame;
// pixel-corner positions and normals); the shade operation replaces the
// normal and the corner normals when it applies a bump map.

#include <cstdint>

#include "foundation/vec.h"
#include "geometry/matrix4.h"

struct ShadingSample {
    int32_t polygonIndex = 0;    // the resolve's own
    int32_t fanIndex = 0;
    int32_t triangleIndex = 0;
    int32_t reversedNormal = 0;  // set when the back of the surface is seen
    int32_t requestBits = 0;     // from the material's requirements
    Vec3 viewPoint{0.0, 0.0, 0.0};
    Matrix4 cameraMatrix = Matrix4::identity();  // the shading does not read it
    int32_t sideCode = 0;        // the resolve's own
    Vec3 position{0.0, 0.0, 0.0};
    Vec3 normal{0.0, 0.0, 1.0};  // unit length
    Vec3 footprintMin{0.0, 0.0, 0.0};  // texture s and t; the third value is not read
    Vec3 footprintMax{0.0, 0.0, 0.0};
    Vec3 tangent{0.0, 0.0, 0.0};   // derivative of the position along s
    Vec3 bitangent{0.0, 0.0, 0.0}; // along t
    Vec3 cornerPositions[4] = {};
    Vec3 cornerNormals[4] = {};
};
