/*
 * Gives a media path a texture for a requested time. The constructor tries the path as a movie
 * once startMovieServices has succeeded, and otherwise loads a still or a placeholder without
 * pixels. movieTimeAt maps scene time to movie time, with -1.0 for no frame, and frameAt turns
 * that into a texture: stills return the one they have, while a movie draws into its offscreen
 * surface and the pixels are copied into a new image. The name handle leads back to the owner,
 * whose premultiply setting is asked for at each copied frame.
 */
#include "render/media/media_entry.h"

#include "foundation/allocate.h"
#include "platform/movie/movie_api.h"
#include "render/image/image_buffer.h"
#include "render/media/media_owner.h"
#include "render/media/summed_area_texture.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

uint8_t movieServicesReady = 0;

static_assert(kMovieMaxPixels == ImageBuffer::kMaxFilePixels, "movies and image files share the size limit");

namespace {

// What the engine's own image readers take.
bool readsAsStill(const char* path)
{
    switch (ImageBuffer::imageKindForPath(path)) {
    case 0:
    case 4:
    case 5:
        return true;
    default:
        return false;
    }
}

bool endsInPsd(const char* path)
{
    // The test n > 4 wants at least one character before the extension. The casts matter because
    // tolower is undefined for negative char values.
    const size_t n = std::strlen(path);
    return n > 4 && path[n - 4] == '.' && std::tolower(static_cast<unsigned char>(path[n - 3])) == 'p' &&
           std::tolower(static_cast<unsigned char>(path[n - 2])) == 's' &&
           std::tolower(static_cast<unsigned char>(path[n - 1])) == 'd';
}

// Movie time units for seconds, truncated (the layer takes a time one unit
// short of a frame's start as that frame's).
int64_t timeValue(int32_t timeScale, double seconds)
{
    // At 600 units a second, 0.0416 s is 24.96 units and becomes 24. Values too large for int64_t,
    // and NaN, fail the comparison below and take the fixed large time, as converting them would
    // be undefined.
    const double units = std::trunc(double(timeScale) * seconds);
    return units < 9.0e18 ? int64_t(units) : INT64_MAX / 2;
}

// Only regular files are read: opening a pipe or a device could block or
// never end.
bool isRegularFile(const char* path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes.
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

uint8_t startMovieServices()
{
    // The steps run in order and stop at the first failure. The flag then stays 0, so a later call
    // tries again.
    if (!movieServicesReady && movieInitialize() == 0 && movieEnterServices(readsAsStill) == 0)
        movieServicesReady = 1;
    return movieServicesReady;
}

MediaEntry::MediaEntry(const char* filePath, const MediaOwner* owner, double time, uint8_t premultiply)
{
    reset();
    path.assign(filePath ? filePath : "");
    // The name has to be set before frameAt runs below, since ownerPremultiplies reads it.
    if (owner)
        assignName(owner->mediaName());

    // A movie gives its size, duration and alpha; anything else is a still.
    if (!(movieServicesReady && openMovie())) {
        if (isRegularFile(path.c_str())) {
            texture = new SummedAreaTexture(path.c_str(), false, premultiply != 0);
        } else {
            // A texture without pixels under the path's name, so that the
            // library finds the entry again instead of trying the path on
            // every lookup.
            texture = new SummedAreaTexture(static_cast<ImageBuffer*>(nullptr), nullptr, false, false);
            std::snprintf(texture->name, sizeof texture->name, "%s", path.c_str());
        }
        int32_t w = 0, h = 0;
        if (texture->size(&w, &h) == 0) {
            width = w;
            height = h;
        }
    }
    // Without an owner there is no timing, so a movie shows its middle frame.
    double t = duration * 0.5;
    if (owner) {
        const MediaTiming timing = owner->mediaTiming();
        t = movieTimeAt(time, timing.start, timing.holdFirst, timing.holdLast, timing.loop);
    }
    frameAt(t);
}

// Wraps a finished texture: duration stays 0, so frameAt hands it back for any time. With owns at
// 0 the destructor leaves it alone.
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

// Overwrites the pointers without releasing what they held, so it belongs at the start of
// construction only.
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

bool MediaEntry::openMovie()
{
    std::unique_ptr<unsigned char[]> name(toLengthPrefixedString(path.c_str()));
    MovieFileSpec spec;
    if (moviePathToSpec(name.get(), &spec) != 0)
        return false;
    uint8_t asStill = 0, asMovie = 0;
    const bool psd = endsInPsd(path.c_str());
    // A .psd path skips this query and goes straight to opening; other files must be reported as a
    // movie and not as a still.
    if (!psd && (movieCanOpen(&spec, &asStill, &asMovie) != 0 || !asMovie || asStill))
        return false;
    if (movieOpenFile(&spec, 1, &movieFileRef) != 0)
        return false;
    Movie opened = movieFromFile(movieFileRef, resourceId, 1);
    movieCloseFile(movieFileRef);
    movieFileRef = 0;
    if (!opened)
        return false;  // read as a still: a file the engine cannot read gives no pixels
    movie = opened;
    MovieBox box;
    movieBox(opened, &box);
    width = box.right - box.left;
    height = box.bottom - box.top;
    auto* controller = movieNewController(opened, &box, 11);
    auto* surface = movieNewSurface(32, &box);
    movieController = controller;
    offscreenSurface = surface;
    // The constructor is still running, so a throw from here skips the destructor; what was opened
    // has to be released first.
    if (!controller || !surface) {
        releaseMovie();
        throwBadAllocation();
    }
    movieSetSurface(opened, surface);
    int32_t scale = 0;
    movieControllerTimeScale(controller, &scale);
    timeScale = scale;
    MovieTrack track = movieIndexedTrack(opened, 1, kMovieVideoType, 1);
    // Track units to seconds: 1500 units at a scale of 600 are 2.5 s. The scale test keeps out a
    // division by zero.
    if (track && timeScale > 0)
        duration = double(movieTrackDuration(track)) / timeScale;
    MovieSampleDescription description;
    if (track && movieTrackSampleDescription(track, &description) == 0 && description.depth == 32)
        hasAlpha = 1;
    if (!hasVideoTrack())
        duration = 0.0;
    return true;
}

void MediaEntry::releaseMovie()
{
    movieDisposeSurface(static_cast<MovieSurface>(offscreenSurface));
    movieReleaseFrames(static_cast<Movie>(movie));
    movieDisposeController(static_cast<MovieController>(movieController));
    movieDispose(static_cast<Movie>(movie));
    // Cleared so that hasVideoTrack and frameAt, which test movie, do not use a disposed one.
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
    // A scene time of exactly -2.0 asks for the middle of the movie, whatever the start, hold and
    // loop settings.
    if (sceneTime == -2.0)
        return duration * 0.5;
    double t = sceneTime - start;
    // Rounding can put the first frame slightly before the start; without the snap, -0.0004 would
    // count as before the movie and give no frame.
    if (std::fabs(t) < 0.001)
        t = 0.0;
    if (duration == 0.0)
        return 0.0;
    // NaN would slip through both range tests below, because its comparisons are false.
    if (!std::isfinite(t))
        return -1.0;
    // The remainder directly: subtracting one duration at a time costs time
    // in proportion to the scene time.
    if (loop && t >= duration)
        t = std::fmod(t, duration);
    // Looping acts only past the end: with a duration of 4 and a start of 1, scene time 10 gives 9
    // and loops to 1, while a time before the start still depends on holdFirst.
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
    // An owned texture is deleted on each movie frame, so a pointer returned by an earlier call is
    // then no longer valid.
    deleteTexture();
    ownsTexture = 1;
    if (t < 0.0) {
        // No frame: a fully transparent picture of the movie's size.
        ImageBuffer clear(width, height, RGBA8);
        texture = new SummedAreaTexture(&clear, path.c_str(), false, false);
        return texture;
    }
    if (!movie)
        return nullptr;
    auto* m = static_cast<Movie>(movie);
    // The time is set and the movie given its turn before the surface is read, or the copy would
    // show an earlier frame.
    movieSetTime(m, timeValue(timeScale, t));
    movieTask(m, 0);
    MoviePixelMap pixels = movieSurfacePixels(static_cast<MovieSurface>(offscreenSurface));
    if (!pixels || !movieLockPixels(pixels))
        return nullptr;
    const uint8_t* base = moviePixelBase(pixels);
    const int32_t rowBytes = moviePixelRowBytes(pixels);
    auto image = std::make_unique<ImageBuffer>(width, height, hasAlpha ? RGBA8 : RGB8);
    // Surface rows run from the top, the image's from the bottom.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = base + size_t(y) * size_t(rowBytes);
        // With a height of 480, surface row 0 lands in image row 479.
        uint8_t* to = image->pixels->address(0, height - 1 - y);
        if (hasAlpha) {
            for (int32_t x = 0; x < width; ++x, from += 4, to += 4) {
                // Surface pixels carry alpha in the first byte, the image in the last.
                to[0] = from[1];
                to[1] = from[2];
                to[2] = from[3];
                to[3] = from[0];
            }
        } else {
            // The source still steps four bytes a pixel; its first byte is left out.
            for (int32_t x = 0; x < width; ++x, from += 4, to += 3) {
                to[0] = from[1];
                to[1] = from[2];
                to[2] = from[3];
            }
        }
    }
    movieUnlockPixels(pixels);
    // An opaque image is handed over to the texture. It is released from the unique_ptr only after
    // the constructor returns; an image with alpha is freed here when the function ends.
    const bool keep = !hasAlpha;
    texture = new SummedAreaTexture(image.get(), path.c_str(), keep, ownerPremultiplies());
    if (keep)
        image.release();
    return texture;
}

bool MediaEntry::ownerPremultiplies() const
{
    // With no owner behind the name, the frame is not premultiplied.
    const void* owner = name.value();
    return owner && namedOwnerCalls().premultiplies(owner);
}

bool MediaEntry::hasVideoTrack() const
{
    return movie && movieNextVideoTime(static_cast<Movie>(movie), 0) >= 0;
}

void MediaEntry::assignName(const NameHandle& handle)
{
    name.assign(handle);
}

unsigned char* toLengthPrefixedString(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    // The length has to fit in one byte, so longer text is cut to 255 bytes.
    if (n > 255)
        n = 255;
    // The caller frees the block with delete[]. "abc" becomes 3, a, b, c without a terminating
    // zero, and null text becomes a single 0 byte.
    auto* out = new unsigned char[n + 1];
    out[0] = static_cast<unsigned char>(n);
    if (n > 0)
        std::memcpy(out + 1, text, n);
    return out;
}
