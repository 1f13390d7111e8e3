#pragma once
// ShadowMap: the depth image of one light for one software render. Each pixel
// holds two doubles: the depth at which shadowing begins and the opacity of
// what casts the shadow (0 depth: nothing written there). The renderer fills
// it from a render seen from the light, hands it to the light for the frame,
// and deletes it afterwards; the light only reads it.
//
// The lookup takes integer map pixels and a light-space depth and answers the
// lit fraction of a soft neighbourhood, weighted by a (2s - 1)^2 kernel.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "render/image/image_buffer.h"

// The light view the map covers, in light space.
struct ShadowExtents {
    double xMin = 0.0, yMin = 0.0, zMin = 0.0;
    double xMax = 0.0, yMax = 0.0, zMax = 0.0;
};

class ShadowMap : public ImageBuffer {
public:
    enum : int32_t { kPerspective = 0, kOrthographic = 1 };
    static constexpr int32_t kMinSoftness = 1;
    static constexpr int32_t kMaxSoftness = 16;

    // viewMatrix is the light camera's world matrix; the light matrix is its
    // inverse (a singular matrix stays as it is). Softness is brought into
    // 1 ... 16. Throws "bad allocation" when the image or the kernel cannot
    // be had.
    ShadowMap(int32_t projectionKind, const Matrix4& viewMatrix, int32_t width, int32_t height, int32_t softness);
    ~ShadowMap();

    void setExtents(const ShadowExtents& extents) { extents_ = extents; }
    const ShadowExtents& extents() const { return extents_; }
    // World space to light space; the light looks down its -z axis.
    const Matrix4& lightMatrix() const { return lightMatrix_; }
    // The pixel image's size, -1 for a map without one.
    int32_t mapWidth() const { return pixels ? width : -1; }
    int32_t mapHeight() const { return pixels ? height : -1; }
    int32_t kernelSide() const { return kernelSide_; }
    int32_t projectionKind() const { return projectionKind_; }

    // Writes one pixel; a depth above 0 widens the written area to it.
    void setDepth(int32_t x, int32_t y, double depth, double opacity);
    // 1.0 outside the written area without reading a pixel; otherwise 1 minus
    // the kernel-weighted occlusion of the neighbourhood of (x, y) at depth.
    // Kernel samples beyond the image count as occluded with weight 1/n^2;
    // the fraction is never below 0.
    double litFraction(int32_t x, int32_t y, double depth) const;

    // Set by the creator for a spot light: the focal length of the light
    // camera, with which perspective light-space x and y map to pixels.
    double projectionScale = 1.0;
    // In map pixels; empty until something is written.
    Range writtenX;
    Range writtenY;

private:
    int32_t projectionKind_;
    Matrix4 lightMatrix_;
    ShadowExtents extents_;
    int32_t kernelSide_;
    GrowArray<float> kernel_;  // kernelSide_ x kernelSide_, normalised to sum 1
};
