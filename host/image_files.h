#pragma once
// Pictures from files as host frames: PNG through libpng (any depth and
// colour type, made 8-bit with alpha) and JPEG through the engine's reader.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_api.h"

class HostMovie;

// A whole picture in host order: alpha, red, green, blue; rows top-down and
// packed (width pixels a row). A movie's picture is the frame of the time it
// was last shown at (its first frame when read).
struct HostPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PF_Pixel> pixels;
    std::shared_ptr<HostMovie> movie;  // none for a still
    double shownTime = 0.0;            // seconds
};

// Pictures larger than this are refused before anything is allocated.
constexpr int64_t kMaxPicturePixels = int64_t(1) << 26;

// By the file's first bytes (PNG or JPEG), else a movie through the movie
// layer; false with a reason.
bool readPictureFile(const std::string& path, HostPicture* picture, std::string* problem);
// A movie's picture becomes its frame at the time (in seconds); nothing
// changes for a still. False when the frame cannot be drawn.
bool showPictureAt(HostPicture* picture, double seconds);

// A host frame as the bytes of an 8-bit RGBA PNG (straight alpha, as the
// frame holds it); false for an empty frame or when libpng fails.
bool encodeFramePng(const PF_LayerDef& frame, std::vector<uint8_t>* bytes);
// The same written beside the path and renamed over it; false with a reason.
bool writeFramePng(const std::string& path, const PF_LayerDef& frame, std::string* problem);
