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

// The one size limit of every picture the host reads, makes or renders
// (input pictures, --size, compositions and their layers, output frames):
// refused before anything is allocated.
constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(1) << 26;
// "1 to 16384 pixels a side, at most 67108864 pixels"
extern const char kPictureSizeLimit[];
inline bool pictureSizeAllowed(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// By the file's first bytes (PNG or JPEG), else a movie through the movie
// layer; false with a reason. std::bad_alloc when memory runs out.
bool readPictureFile(const std::string& path, HostPicture* picture, std::string* problem);
// A movie's picture becomes its frame at the time (in seconds); nothing
// changes for a still. False when the frame cannot be drawn.
bool showPictureAt(HostPicture* picture, double seconds);

// A host frame as the bytes of an 8-bit RGBA PNG (straight alpha, as the
// frame holds it); false with a reason.
bool encodeFramePng(const PF_LayerDef& frame, std::vector<uint8_t>* bytes, std::string* problem);
// The same, written beside the path and renamed over it.
bool writeFramePng(const std::string& path, const PF_LayerDef& frame, std::string* problem);
