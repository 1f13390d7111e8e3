#pragma once
// TriangleRef: the tile renderer's reference to one triangle of an object:
// which fan triangle of which polygon, whether it faces away, and what the
// triangle's material asks the renderer to set up for its samples. The
// renderer keeps further fields of its own alongside.

#include <cstdint>

// Request bits, set by the material (MaterialBase::requirements).
enum TriangleRequest : int32_t {
    kRequestTexture = 1,     // texture coordinates
    kRequestTangents = 2,    // tangent frame
    kRequestReflection = 4,  // reflection set-up
};

struct TriangleRef {
    int32_t polygonIndex = 0;
    int32_t fanIndex = 0;     // k: the polygon's corners 0, k + 1 and k + 2
    uint8_t backFacing = 0;
    int32_t requestBits = 0;  // TriangleRequest bits
};
