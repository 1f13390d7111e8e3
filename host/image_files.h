#pragma once
// Pictures from files as host frames: PNG through libpng (any depth and
// colour type, made 8-bit with alpha) and JPEG through the engine's reader.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_api.h"

// A whole picture in host order: alpha, red, green, blue; rows top-down and
// packed (width pixels a row).
struct HostPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PF_Pixel> pixels;
};

// Pictures larger than this are refused before anything is allocated.
constexpr int64_t kMaxPicturePixels = int64_t(1) << 26;

// By the file's first bytes (PNG or JPEG); false with a reason.
bool readPictureFile(const std::string& path, HostPicture* picture, std::string* problem);

// A host frame as an 8-bit RGBA PNG (straight alpha, as the frame holds it),
// written beside the path and renamed over it; false with a reason.
bool writeFramePng(const std::string& path, const PF_LayerDef& frame, std::string* problem);
