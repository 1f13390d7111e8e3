/*
 * Stores a light's depth image and answers how much light reaches a point. The constructor
 * prepares a normalised blur kernel, setDepth() fills pixels and widens the written area, and
 * litFraction() sums the kernel-weighted occlusion that occlusionAt() finds around a pixel.
 */
#include "render/software/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ShadowMap::ShadowMap(int32_t projectionKind, const Matrix4& viewMatrix, int32_t w, int32_t h, int32_t softness)
    : ImageBuffer(w, h, DepthPair), projectionKind_(projectionKind), lightMatrix_(viewMatrix)
{
    lightMatrix_.invert();
    // Brought into range before anything is allocated: a huge softness would
    // ask for a kernel of billions of weights.
    int32_t s = std::min(std::max(softness, kMinSoftness), kMaxSoftness);
    kernelSide_ = 2 * s - 1;
    int32_t n = kernelSide_;
    int32_t half = n / 2;
    kernel_.setCount(n * n);
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            double u = half > 0 ? double(i) / half - 1.0 : 0.0;
            double v = half > 0 ? double(j) / half - 1.0 : 0.0;
            // The weight halves with each 0.5 of squared distance. Softness 2 gives a side of 3
            // with weights 1, 1/4 at the edges and 1/16 at the corners; they sum to 2.25, so the
            // centre ends as about 0.444.
            double weight = std::pow(2.0, -2.0 * (u * u + v * v));
            kernel_[i * n + j] = float(weight);
            sum += weight;
        }
    }
    for (float& weight : kernel_)
        weight = float(weight / sum);
}

ShadowMap::~ShadowMap() = default;

void ShadowMap::setDepth(int32_t x, int32_t y, double depth, double opacity)
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= height)
        return;
    double value[2] = {depth, opacity};
    pixels->setPixel16(x, y, value);
    if (depth > 0.0) {
        writtenX.include(x);
        writtenY.include(y);
    }
}

// Needs a pixel image and a position inside it, both of which litFraction() checks first. The
// 0.001 margin keeps a surface from shadowing itself through small depth differences.
double ShadowMap::occlusionAt(int32_t x, int32_t y, double depth) const
{
    double pixel[2];
    if (pixels->data) {
        std::memcpy(pixel, pixels->address(x, y), sizeof pixel);
    } else {
        pixels->fetch16(x, y, pixel);
    }
    return (pixel[0] > 0.00001 && pixel[0] + 0.001 < depth) ? pixel[1] : 0.0;
}

double ShadowMap::litFraction(int32_t x, int32_t y, double depth) const
{
    if (x < writtenX.min || x > writtenX.max || y < writtenY.min || y > writtenY.max || !pixels)
        return 1.0;
    int32_t n = kernelSide_;
    int32_t half = n / 2;
    double outside = 1.0 / (double(n) * n);
    double sum = 0.0;
    for (int32_t b = 0; b < n; ++b) {
        int32_t k = y - half + b;
        const float* weights = kernel_.data + b * n;
        for (int32_t a = 0; a < n; ++a) {
            int32_t i = x - half + a;
            // At pixel (0, 0) with side 3, five of the nine samples fall outside and add 5/9.
            if (i < 0 || i >= width || k < 0 || k >= height)
                sum += outside;
            else
                sum += weights[a] * occlusionAt(i, k, depth);
        }
    }
    return 1.0 - sum;
}
