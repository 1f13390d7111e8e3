#pragma once
// The Gaussian filter's kernel and per-pixel samplers (ImageBuffer::gaussianBlur),
// and the kernel size for a radius.

#include <cstdint>

class ImageBuffer;

// The box blur's row kernels: the build for this processor (AVX2 where it
// has it; the default) or the plain build, which tests pin to check it too.
void useBoxBlurKernels(bool processorsOwn);

// n = 2 x ceil(radius - 0.5) + 1.
int32_t gaussianKernelSize(double radius);
// n x n weights 2^(-2 (u^2 + v^2)), positions 1/radius apart centred on the
// middle element, normalised to sum 1.
void buildGaussianKernel(double radius, int32_t n, float* kernel);
// One filtered pixel from the source copy into the destination.
void gaussianSampleRGBA8(const float* kernel, int32_t n, int32_t x, int32_t y, ImageBuffer* source,
                         ImageBuffer* destination);
void gaussianSampleRGB8(const float* kernel, int32_t n, int32_t x, int32_t y, ImageBuffer* source,
                        ImageBuffer* destination);
