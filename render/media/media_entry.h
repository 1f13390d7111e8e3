#pragma once
// MediaEntry: one picture of the media library, held as a summed-area
// texture: a still image read from a file, the frame of a movie at a time, or
// a texture that the effect front end made from a host layer.
//
// Movies come through the movie layer (platform/movie) once the document's
// start-up has started it (movieServicesReady); a file the layer does not
// offer as a movie, or fails to open, is read as a still by the engine's own
// readers.

#include <cstdint>

#include "foundation/name_registry.h"
#include "foundation/path_string.h"

class MediaOwner;
class SummedAreaTexture;

// Set once by the document's start-up when the movie layer's libraries
// answer (startMovieServices); 0 until then.
extern uint8_t movieServicesReady;

// Starts the movie layer and sets movieServicesReady when its libraries
// answer; returns the flag.
uint8_t startMovieServices();

class MediaEntry {
public:
    // Opens a file as a still (or a movie) and fetches its picture for the
    // time: the owner's timing applies when an owner is given, else the
    // middle of a movie. The entry takes the owner's name.
    explicit MediaEntry(const char* path, const MediaOwner* owner = nullptr, double time = 0.0,
                        uint8_t premultiply = 0);
    // Around an existing texture; path empty, name "unnamed".
    MediaEntry(SummedAreaTexture* texture, uint8_t ownsTexture);
    ~MediaEntry();
    MediaEntry(const MediaEntry&) = delete;
    MediaEntry& operator=(const MediaEntry&) = delete;

    // Every field to zero or none, owns texture 1, current time -10000.
    void reset();
    // The movie time in seconds for a scene time, or -1.0 for no frame;
    // scene time -2.0 asks for the middle of the movie.
    double movieTimeAt(double sceneTime, double start, uint8_t holdFirst, uint8_t holdLast, uint8_t loop) const;
    // The texture for a movie time (kept by the entry): a still's own
    // texture, a fully transparent picture for no frame (t < 0), else the
    // movie's frame; none when there is no picture.
    SummedAreaTexture* frameAt(double t);
    bool hasVideoTrack() const;
    // The entry's name refers to the same registry entry as handle.
    void assignName(const NameHandle& handle);

    PathString path;              // the file it was loaded from; empty for host maps
    void* movie = nullptr;        // movie platform handles, none for stills
    void* movieController = nullptr;
    void* offscreenSurface = nullptr;
    int16_t movieFileRef = 0;
    int16_t resourceId = 0;
    int32_t width = 0, height = 0;  // the picture's size in pixels, 0 until known
    uint8_t hasAlpha = 0;           // the movie's frames carry alpha
    int32_t timeScale = 0;          // movie time units per second
    double duration = 0.0;          // seconds; 0 for stills
    uint8_t ownsTexture = 1;        // the destructor deletes the texture only when set
    SummedAreaTexture* texture = nullptr;
    double currentTime = -10000.0;  // time of the frame held
    // "unnamed", or the name entry of the owner the entry was made for: its
    // value is the owner's object while the owner exists.
    NameHandle name;

private:
    // Steps of opening the path as a movie; false to read it as a still.
    bool openMovie();
    void releaseMovie();
    // The owner the entry's name belongs to premultiplies its media.
    bool ownerPremultiplies() const;
    void deleteTexture();
};

// A new buffer (delete[]) with the text's length in its first byte and the
// characters after it, no terminator; texts over 255 characters are cut.
unsigned char* toLengthPrefixedString(const char* text);
