#include "render/records/shadow_map.h"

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

double ShadowMap::litFraction(int32_t x, int32_t y, double depth) const
{
    if (x < writtenX.min || x > writtenX.max || y < writtenY.min || y > writtenY.max || !pixels)
        return 1.0;
    const int32_t n = kernelSide_;
    const int32_t half = n / 2;
    // The kernel's columns a0 .. a1 - 1 and rows b0 .. b1 - 1 lie on the image;
    // every sample beyond it counts as occluded with the uniform weight.
    const int32_t a0 = std::max(0, half - x), a1 = std::min(n, width + half - x);
    const int32_t b0 = std::max(0, half - y), b1 = std::min(n, height + half - y);
    const int32_t inside = std::max(0, a1 - a0) * std::max(0, b1 - b0);
    double sum = double(n * n - inside) / (double(n) * n);
    // A pixel occludes by its opacity when something lies in front of depth there.
    auto occluded = [depth](const double* pixel) {
        return pixel[0] > 0.00001 && pixel[0] + 0.001 < depth ? pixel[1] : 0.0;
    };
    for (int32_t b = b0; b < b1; ++b) {
        const int32_t k = y - half + b;
        const float* weights = kernel_.data + b * n;
        if (pixels->data) {
            const uint8_t* row = pixels->address(x - half + a0, k);
            for (int32_t a = a0; a < a1; ++a, row += 2 * sizeof(double)) {
                double pixel[2];
                std::memcpy(pixel, row, sizeof pixel);
                sum += weights[a] * occluded(pixel);
            }
        } else {
            for (int32_t a = a0; a < a1; ++a) {
                double pixel[2];
                pixels->fetch16(x - half + a, k, pixel);
                sum += weights[a] * occluded(pixel);
            }
        }
    }
    // The uniform weight of the samples beyond the image can outweigh their
    // kernel weight: a fraction is never below 0.
    return std::max(0.0, 1.0 - sum);
}
