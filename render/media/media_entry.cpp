#include "render/media/media_entry.h"

#include "render/image/image_buffer.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_map.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

uint8_t movieServicesReady = 0;

namespace {

// Only regular files are read: opening a pipe or a device could block or
// never end.
bool isRegularFile(const char* path)
{
    struct stat info;
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

MediaEntry::MediaEntry(const char* filePath, ImageMap* map, double time, uint8_t premultiply)
{
    reset();
    path.assign(filePath ? filePath : "");
    if (map)
        assignName(map->nameHandle());

    // The movie platform would be asked first; without one every file is a still.
    if (isRegularFile(path.c_str())) {
        texture = new SummedAreaTexture(path.c_str(), false, premultiply != 0);
    } else {
        // A texture without pixels under the path's name, so that the library
        // finds the entry again instead of trying the path on every lookup.
        texture = new SummedAreaTexture(static_cast<ImageBuffer*>(nullptr), nullptr, false, false);
        std::snprintf(texture->name, sizeof texture->name, "%s", path.c_str());
    }
    int32_t w = 0, h = 0;
    if (texture->size(&w, &h) == 0) {
        width = w;
        height = h;
    }
    double t = map ? movieTimeAt(time, map->startTime, map->holdFirstFrame, map->holdLastFrame, map->loop)
                   : duration * 0.5;
    frameAt(t);
}

MediaEntry::MediaEntry(SummedAreaTexture* own, uint8_t owns)
{
    reset();
    texture = own;
    ownsTexture = owns;
}

MediaEntry::~MediaEntry()
{
    releaseMovie();
    deleteTexture();
    name.resolve();  // a renamed map's old name entry is let go of cleanly
}

void MediaEntry::reset()
{
    path.assign("");
    movie = movieController = offscreenSurface = nullptr;
    movieFileRef = resourceId = 0;
    width = height = 0;
    hasAlpha = 0;
    timeScale = 0;
    duration = 0.0;
    ownsTexture = 1;
    texture = nullptr;
    currentTime = -10000.0;
}

void MediaEntry::releaseMovie()
{
    // Nothing is ever opened without a movie platform.
    movie = movieController = offscreenSurface = nullptr;
}

void MediaEntry::deleteTexture()
{
    if (ownsTexture)
        delete texture;
    texture = nullptr;
}

double MediaEntry::movieTimeAt(double sceneTime, double start, uint8_t holdFirst, uint8_t holdLast,
                               uint8_t loop) const
{
    if (sceneTime == -2.0)
        return duration * 0.5;
    double t = sceneTime - start;
    if (std::fabs(t) < 0.001)
        t = 0.0;
    if (duration == 0.0)
        return 0.0;
    if (!std::isfinite(t))
        return -1.0;
    // The remainder directly: subtracting one duration at a time costs time
    // in proportion to the scene time.
    if (loop && t >= duration)
        t = std::fmod(t, duration);
    if (t < 0.0) {
        if (!holdFirst)
            return -1.0;
        t = 0.0;
    }
    if (t >= duration) {
        if (!holdLast)
            return -1.0;
        t = duration;
    }
    return t;
}

SummedAreaTexture* MediaEntry::frameAt(double t)
{
    currentTime = t;
    if (texture && duration <= 0.0)
        return texture;
    if (width <= 0 || height <= 0)
        return nullptr;
    deleteTexture();
    ownsTexture = 1;
    if (t < 0.0) {
        // No frame: a fully transparent picture of the movie's size.
        ImageBuffer clear(width, height, RGBA8);
        texture = new SummedAreaTexture(&clear, path.c_str(), false, false);
        return texture;
    }
    // Drawing a movie frame needs the movie platform.
    return nullptr;
}

bool MediaEntry::hasVideoTrack() const
{
    // Only the movie platform can say; without it no entry is a movie.
    return false;
}

void MediaEntry::assignName(const NameHandle& handle)
{
    name.assign(handle);
}

unsigned char* toLengthPrefixedString(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > 255)
        n = 255;
    auto* out = new unsigned char[n + 1];
    out[0] = static_cast<unsigned char>(n);
    if (n > 0)
        std::memcpy(out + 1, text, n);
    return out;
}
