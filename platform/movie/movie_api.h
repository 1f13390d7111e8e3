#pragma once
// Movie layer: the movie calls that the media library makes, over FFmpeg's
// libavformat (containers), libavcodec (decoders), libswscale (pixel
// conversion) and libavutil.
//
// Implemented:
//   movieInitialize, movieEnterServices      start-up: 0 when the libraries answer
//   moviePathToSpec                          a file specification from a length-prefixed path
//   movieCanOpen                             whether the file opens as a still, as a movie
//   movieOpenFile, movieCloseFile            a file reference for reading
//   movieFromFile                            the movie of an open file reference
//   movieBox                                 the picture's box
//   movieNewController, movieControllerTimeScale, movieDisposeController
//   movieNewSurface, movieSetSurface, movieSurfacePixels, movieLockPixels,
//   movieUnlockPixels, moviePixelBase, moviePixelRowBytes, movieDisposeSurface
//   movieIndexedTrack, movieTrackDuration, movieTrackSampleDescription
//   movieNextVideoTime, movieSetTime, movieTask
//   movieReleaseFrames, movieDispose
//   movieFramesDecoded                       for tests: the frames decoded so far
//
// Files: only regular files, read through the layer's own reader (a path is
// never taken as a URL or a device). The containers read are QuickTime-style
// and MP4 files, Matroska and WebM, AVI, MPEG program and transport streams,
// and single Photoshop pictures. A file opens as a movie when its container
// holds a video stream that a decoder takes and its first frame decodes; "as
// a still" is what the test given to movieEnterServices answers (the engine's
// own image readers). A video stream that declares a side above 32767 or
// more than kMovieMaxPixels pixels is refused before any frame is allocated,
// and the decoders refuse larger frames as well. A size declared within the
// limits is not believed: the box is the first decoded frame's size, so a
// header cannot make a small file cost a big surface. Damaged, truncated and
// unsupported files fail to open; nothing a file holds can make the layer
// wait for ever.
//
// Time: a movie counts kMovieTimeScale units a second from its first frame.
// The frame drawn at a time is the last one that starts at or before it, or
// one unit after it (a caller's seconds truncated to units); where a
// container rounds frame starts to a clock that does not divide the frame
// length (Matroska's milliseconds at 30 frames a second), half a tick of
// that clock more. Setting a time and drawing finds the exact frame: forward
// from the frame drawn when no key frame lies between, else from the key
// frame at or before the time (where a seek lands on any packet, as in
// program and transport streams, seeking again by doubling steps before the
// time until decoding starts by it). A time after the last frame draws the
// last frame. A frame that fails to decode leaves the frame before it drawn.
//
// Surface: 32-bit rows, top row first, each pixel the bytes A, R, G, B; the
// alpha is the codec's (255 when it has none). A frame of another size than
// the box is scaled into it.
//
// Release order: the surface, then movieReleaseFrames (the decoder's frames
// and buffers go), the controller, the movie; any other order works too.
//
// Left out on purpose: sound, writing and editing movies, the controller's
// user interface and playback rates, tracks after the first video track,
// network sources, and decoding on more than one thread.

#include <cstdint>

// The largest picture a movie may have, as for the engine's image readers.
constexpr int64_t kMovieMaxPixels = int64_t(1) << 28;
// Movie time units a second.
constexpr int32_t kMovieTimeScale = 1000000;
// The media type of video tracks.
constexpr uint32_t kMovieVideoType = 0x76696465;  // 'vide'

struct MovieRecord;
struct MovieControllerRecord;
struct MovieSurfaceRecord;
struct MovieTrackRecord;
typedef MovieRecord* Movie;
typedef MovieControllerRecord* MovieController;
typedef MovieSurfaceRecord* MovieSurface;
typedef MovieSurfaceRecord* MoviePixelMap;
typedef MovieTrackRecord* MovieTrack;

struct MovieFileSpec {
    char path[256];  // ends in a zero
};

struct MovieBox {
    int16_t top, left, bottom, right;
};

struct MovieSampleDescription {
    int32_t width, height;
    int16_t depth;  // 32 when the frames carry alpha, else 24
};

// Whether a path is read as a still by the engine's own readers.
typedef bool (*MovieStillTest)(const char* path);

// 0 when the libraries answer with the versions the layer was built for.
int movieInitialize();
// 0; the still test answers movieCanOpen's first question (none: never).
int movieEnterServices(MovieStillTest stillTest);

// A specification from a path given as its length in the first byte and
// its characters after it; 0, or -1 for an empty path.
int moviePathToSpec(const unsigned char* lengthPrefixedPath, MovieFileSpec* spec);
// Whether the file opens as a still and whether as a movie; 0, or -1 when
// the layer is not started.
int movieCanOpen(const MovieFileSpec* spec, uint8_t* asStill, uint8_t* asMovie);

// Opens the file for reading (permission 1); 0 with a reference above 0,
// or -1 when it is no regular file that can be read.
int movieOpenFile(const MovieFileSpec* spec, int permission, int16_t* fileRef);
void movieCloseFile(int16_t fileRef);
// The movie of an open file (resource id 0); none when the file is no movie
// the layer reads. The movie holds the file until it is disposed of.
Movie movieFromFile(int16_t fileRef, int16_t resourceId, int flags);
void movieBox(Movie movie, MovieBox* box);

MovieController movieNewController(Movie movie, const MovieBox* box, int32_t options);
// The movie's time units a second, through scale; 0.
int movieControllerTimeScale(MovieController controller, int32_t* scale);
void movieDisposeController(MovieController controller);

// A surface of the box's size; depth 32 only. None when it cannot be had.
MovieSurface movieNewSurface(int depth, const MovieBox* box);
// The movie draws into the surface from now on.
void movieSetSurface(Movie movie, MovieSurface surface);
// The surface's pixels, or none until a frame was drawn into it.
MoviePixelMap movieSurfacePixels(MovieSurface surface);
bool movieLockPixels(MoviePixelMap pixels);
void movieUnlockPixels(MoviePixelMap pixels);
uint8_t* moviePixelBase(MoviePixelMap pixels);
int32_t moviePixelRowBytes(MoviePixelMap pixels);
void movieDisposeSurface(MovieSurface surface);

// Track index (from 1) among the tracks of the media type; none beyond.
MovieTrack movieIndexedTrack(Movie movie, int32_t index, uint32_t mediaType, int flags);
// In movie time units.
int64_t movieTrackDuration(MovieTrack track);
// 0 with the first sample's description, -1 for none.
int movieTrackSampleDescription(MovieTrack track, MovieSampleDescription* description);

// The first time at or after from at which a video frame shows; below 0
// when there is none.
int64_t movieNextVideoTime(Movie movie, int64_t from);
void movieSetTime(Movie movie, int64_t time);
// Draws the frame of the movie's time into its surface.
void movieTask(Movie movie, int32_t maxMilliseconds);

// Lets go of the decoded frames and the decoder's buffers; the movie decodes
// again when it next draws.
void movieReleaseFrames(Movie movie);
void movieDispose(Movie movie);

// ---- for tests ----
// The frames every movie's decoder has given since the process started.
int64_t movieFramesDecoded();
