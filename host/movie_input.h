#pragma once
// Movies as host layers: a movie file read through the movie layer, its
// frame at a time written into a host picture (alpha, red, green, blue;
// rows from the top). Before its first frame a movie shows that frame,
// after its last frame the last one.

#include <cstdint>
#include <memory>
#include <string>

struct HostPicture;
struct MovieRecord;
struct MovieControllerRecord;
struct MovieSurfaceRecord;

class HostMovie {
public:
    // The file as a movie, or null with the reason.
    static std::shared_ptr<HostMovie> open(const std::string& path, std::string* problem);
    ~HostMovie();
    HostMovie(const HostMovie&) = delete;
    HostMovie& operator=(const HostMovie&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The frame showing at the time into the picture (its size the movie's);
    // false when the movie cannot draw it.
    bool frameAt(double seconds, HostPicture* picture);

private:
    HostMovie() = default;

    MovieRecord* movie_ = nullptr;
    MovieControllerRecord* controller_ = nullptr;
    MovieSurfaceRecord* surface_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t timeScale_ = 0;
};
