// The movie layer's open-and-read path from outside bytes, through a scratch
// file: the file fails to open, or opens with a box inside the limits and a
// duration of its own, and draws frames at times before, inside and after
// it (in a jumping order, so that seeks and decoding on both run) into a
// surface that then has pixels; never a crash, an over-read or a hang.
#include "platform/movie/movie_api.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = movieInitialize() == 0 && movieEnterServices(nullptr) == 0;
    if (!started || !writeFuzzScratchFile(data, size))
        return 0;
    const std::string& path = fuzzScratchFile();
    unsigned char name[256];
    name[0] = uint8_t(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    MovieFileSpec spec;
    int16_t ref = 0;
    if (moviePathToSpec(name, &spec) != 0)
        __builtin_trap();
    uint8_t asStill = 0, asMovie = 0;
    movieCanOpen(&spec, &asStill, &asMovie);
    if (movieOpenFile(&spec, 1, &ref) != 0)
        return 0;
    Movie movie = movieFromFile(ref, 0, 1);
    movieCloseFile(ref);
    if (!movie)
        return 0;
    MovieBox box;
    movieBox(movie, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMovieMaxPixels)
        __builtin_trap();
    MovieController controller = movieNewController(movie, &box, 11);
    int32_t scale = 0;
    movieControllerTimeScale(controller, &scale);
    MovieSurface surface = movieNewSurface(32, &box);
    movieSetSurface(movie, surface);
    MovieTrack track = movieIndexedTrack(movie, 1, kMovieVideoType, 1);
    const int64_t duration = movieTrackDuration(track);
    MovieSampleDescription description;
    if (scale <= 0 || duration <= 0 || movieTrackSampleDescription(track, &description) != 0 ||
        (description.depth != 24 && description.depth != 32))
        __builtin_trap();
    const int64_t times[] = {0, duration / 2, duration, duration / 3, -5, duration * 4, scale / 30, 0};
    for (int64_t t : times) {
        movieSetTime(movie, t);
        movieTask(movie, 0);
    }
    MoviePixelMap pixels = movieSurfacePixels(surface);
    if (!pixels || !movieLockPixels(pixels) || moviePixelRowBytes(pixels) < width * 4)
        __builtin_trap();
    // Every byte of the surface is readable.
    const uint8_t* base = moviePixelBase(pixels);
    unsigned sum = 0;
    for (int y = 0; y < height; ++y)
        sum += base[size_t(y) * size_t(moviePixelRowBytes(pixels)) + size_t(width) * 4 - 1];
    movieUnlockPixels(pixels);
    movieDisposeSurface(surface);
    movieReleaseFrames(movie);
    movieDisposeController(controller);
    movieDispose(movie);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
