/*
 * Opens a movie file and hands out its frames as host pictures. open starts the movie layer, turns
 * the path into a file specification, loads the movie and gives it a controller, for its time
 * scale, and a 32-bit surface of its own size to draw on. frameAt then moves the movie to a time,
 * lets it draw and copies the surface out, so a call changes the state the next one starts from.
 */
#include "host/movie_input.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "host/image_files.h"
#include "platform/movie/movie_api.h"

namespace {

// The host reads pictures itself: the layer is asked about movies only.
bool layerStarted()
{
    // A function static runs this once, and a failed start is kept too: later opens then fail
    // without another try.
    static const bool started = movieInitialize() == 0 && movieEnterServices(nullptr) == 0;
    return started;
}

}  // namespace

std::shared_ptr<HostMovie> HostMovie::open(const std::string& path, std::string* problem)
{
    *problem = "not a movie the host can read";
    if (!layerStarted() || path.empty() || path.size() > 255) {
        if (path.size() > 255)
            *problem = "a movie's path is at most 255 bytes long";
        return nullptr;
    }
    unsigned char name[256];
    // The path goes in as a length byte and then its characters, hence the limit of 255: a 10-byte
    // path stores 10 and its ten bytes, with no closing zero.
    name[0] = uint8_t(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    MovieFileSpec spec;
    int16_t ref = 0;
    if (moviePathToSpec(name, &spec) != 0 || movieOpenFile(&spec, 1, &ref) != 0)
        return nullptr;
    Movie opened = movieFromFile(ref, 0, 1);
    movieCloseFile(ref);
    if (!opened)
        return nullptr;
    // From here the object owns the movie, so an early return disposes of it through the
    // destructor.
    std::shared_ptr<HostMovie> movie(new HostMovie);
    movie->movie_ = opened;
    MovieBox box;
    movieBox(opened, &box);
    movie->width_ = box.right - box.left;
    movie->height_ = box.bottom - box.top;
    if (!pictureSizeAllowed(movie->width_, movie->height_)) {
        *problem = std::string("a picture is ") + kPictureSizeLimit;
        return nullptr;
    }
    movie->controller_ = movieNewController(opened, &box, 0);
    movie->surface_ = movieNewSurface(32, &box);
    if (!movie->controller_ || !movie->surface_ || movieControllerTimeScale(movie->controller_, &movie->timeScale_) != 0) {
        *problem = "bad allocation";
        return nullptr;
    }
    movieSetSurface(opened, movie->surface_);
    return movie;
}

HostMovie::~HostMovie()
{
    movieDisposeSurface(surface_);
    movieReleaseFrames(movie_);
    movieDisposeController(controller_);
    movieDispose(movie_);
}

bool HostMovie::frameAt(double seconds, HostPicture* picture)
{
    // Time in the movie's own units, cut to a whole one: at a scale of 600, 1.5 s gives 900.
    // Negative times and NaN fail the > 0 test and become 0; a product too big for 64 bits is
    // capped on the next line, before the cast.
    const double units = std::trunc(double(timeScale_) * (seconds > 0 ? seconds : 0.0));
    movieSetTime(movie_, units < 9e18 ? int64_t(units) : INT64_MAX / 2);
    movieTask(movie_, 0);
    MoviePixelMap pixels = movieSurfacePixels(surface_);
    if (!pixels || !movieLockPixels(pixels))
        return false;
    picture->width = width_;
    picture->height = height_;
    picture->pixels.resize(size_t(width_) * size_t(height_));
    // The surface's bytes are a host pixel's: alpha, red, green, blue.
    static_assert(sizeof(PF_Pixel) == 4, "host pixels are four bytes");
    const uint8_t* base = moviePixelBase(pixels);
    // Copied row by row, since a surface row may be longer than width * 4 bytes.
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(&picture->pixels[size_t(y) * size_t(width_)], base + size_t(y) * size_t(moviePixelRowBytes(pixels)),
                    size_t(width_) * 4);
    movieUnlockPixels(pixels);
    return true;
}
