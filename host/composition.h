#pragma once
// The host's small composition model and its text file.
//
//   fxhost composition 1
//   size 720 486              frame size in pixels
//   rate 29.97                frames per second (hundredths kept)
//   duration 10               seconds
//   pixelAspect 10/11         or a decimal such as 0.9
//   layer 1 image "photo.png" a layer from a PNG or JPEG file (relative to
//                             the composition file's folder)
//   layer 2 pattern checker 320 240    a generated layer: checker or ramp
//   layer 5 camera            a camera layer
//   layer 6 light spot        a light layer: parallel, spot, point or ambient
//   effectLayer 1             the layer the effect is applied to
//   effectOffset 12           the effect layer starts 12 frames into the
//                             composition (effect time + 12 frames = composition time)
//   value 2 rotation 0 0 30   a layer stream's value (see the stream table)
//   key 5 position 0 320 240 -900     a key: frame, value; between keys the
//   key 5 position 30 400 240 -900    value changes linearly
//   matrix 2 M00 M01 ... M33  the layer's world matrix, 16 numbers row by row
//                             (in place of anchor, position, rotation, scale)
//   active 5 10 40            the layer is active from frame 10 up to frame 40
//   off 5                     the layer is switched off
//   fail CALL CODE [LAYER [STREAM]]   the suite call answers CODE (for that
//                             layer, or that layer's stream read, only)
//
// Every line but the first is optional; '#' starts a comment. A layer's
// lines follow its "layer" line. Frames count from 0 at the composition's
// start. The host's suites answer from this model.
//
// Space: pixels, origin at the composition's top left, x right, y down, z
// away from the viewer. Matrices are 4 x 4 doubles for row vectors, the
// translation in the last row. A picture layer's world matrix is
// T(-anchor) S Rx Ry Rz T(position); a camera's or light's Rx Ry Rz
// T(position). An unrotated camera looks along +z.
//
// Streams (defaults in brackets; W, H the composition's size, Z = W x 50 / 36):
//   anchor x y z        every layer [picture centre, 0 for cameras and lights]
//   position x y z      every layer [W/2 H/2 0; cameras and lights W/2 H/2 -Z]
//   rotation x y z      every layer, degrees [0 0 0]
//   scale x y z         picture layers, percent [100 100 100]
//   zoom z              cameras [Z]
//   intensity i         lights, percent [100]
//   color r g b         lights, 0 to 1 [1 1 1]
//   coneAngle a         lights, degrees [90]
//   coneFeather f       lights, percent [50]
//   shadowDarkness d    lights, percent [100]
//   shadowDiffusion d   lights, pixels [0]
//   castsShadows on     lights, 0 or 1 [0]

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host_text.h"
#include "host/image_files.h"
#include "platform/host/host_api.h"

// Layers and compositions are the records behind the suites' layer and
// composition handles.
struct AEGP_LayerRec {};
struct AEGP_CompRec {};

class Composition;

// A layer's streams, in table order (see layerStreamInfo).
enum LayerStreamName {
    kStreamAnchor,
    kStreamPosition,
    kStreamRotation,
    kStreamScale,
    kStreamZoom,
    kStreamIntensity,
    kStreamColor,
    kStreamConeAngle,
    kStreamConeFeather,
    kStreamShadowDarkness,
    kStreamShadowDiffusion,
    kStreamCastsShadows,
    kLayerStreamCount,
};

struct LayerStreamInfo {
    const char* name;
    int values;                    // 1 or 3
    AEGP_LayerStream hostStream;   // -1: read only through the world matrix
    uint32_t kinds;                // bit (1 << AEGP_ObjectType) of the layers that have it
};
const LayerStreamInfo& layerStreamInfo(int stream);

struct StreamKey {
    double frame = 0;
    double v[3] = {0, 0, 0};
};

// A stream as the file gives it: nothing (the default), a value, or keys.
struct StreamTrack {
    bool hasValue = false;
    double v[3] = {0, 0, 0};
    std::vector<StreamKey> keys;  // in frame order
};

// A track the file gives a layer, with the stream it belongs to.
struct LayerTrack {
    int stream = 0;
    StreamTrack track;
};

// A suite call made to fail.
struct CallFailure {
    std::string call;     // the call's name, "AEGP_GetLayerToWorldXform"
    PF_Err code = 0;
    int32_t layer = 0;    // 0: every layer
    int stream = -1;      // AEGP_GetLayerStreamValue of that stream only; -1: every one
};

struct CompLayer : AEGP_LayerRec {
    int32_t id = 0;
    AEGP_ObjectType type = AEGP_ObjectType_AV;
    AEGP_LightType lightType = AEGP_LightType_POINT;
    std::string imagePath;  // as resolved; empty for a pattern
    std::string pattern;    // "checker" or "ramp"; empty for an image
    int line = 0;           // where the file declares it
    HostPicture picture;    // filled by loadPictures (a pattern's size by the reader)
    Composition* comp = nullptr;

    // Only the streams the file gives (most layers give few or none), each
    // once, in the order they first appear.
    std::vector<LayerTrack> tracks;
    bool hasMatrix = false;
    A_Matrix4 matrix{};
    bool off = false;
    bool hasActiveRange = false;
    double activeFrom = 0, activeTo = 0;  // frames, the end excluded

    // The stream's track, or null when the file gives none.
    const StreamTrack* trackOf(int stream) const;
    // The stream's track, an empty one made on first use.
    StreamTrack& trackFor(int stream);
    // The stream's value at a frame (its default when the file gives none).
    void streamAt(int stream, double frame, double out[3]) const;
    bool activeAt(double frame) const;
    A_Matrix4 worldMatrixAt(double frame) const;
};

class Composition : public AEGP_CompRec {
public:
    Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    std::string path;  // the file it was read from, or empty
    int32_t width = 640, height = 480;
    int32_t rateHundredths = 3000;  // frames per 100 seconds
    double durationSeconds = 10;
    PF_RationalScale pixelAspect{1, 1};
    std::vector<std::unique_ptr<CompLayer>> layers;
    int32_t effectLayerId = 0;  // 0: none named
    double effectOffsetFrames = 0;
    std::vector<CallFailure> failures;

    // Host time: 1/100 frame units, so the time scale is the rate in hundredths.
    uint32_t timeScale() const { return uint32_t(rateHundredths); }
    int32_t timeStep() const { return 100; }
    int32_t totalTime() const;

    // The width of the default camera's view over its zoom.
    double defaultZoom() const { return width * 50.0 / 36.0; }

    CompLayer* layerById(int32_t id) const;
    // The first camera layer, or null.
    CompLayer* firstCamera() const;
    // The code a call answers (for that layer and stream), 0 when it works.
    PF_Err failureOf(const char* call, const CompLayer* layer = nullptr, int stream = -1) const;
    CompLayer* effectLayer() const;
    CompLayer* addLayer(int32_t id);
    // Makes sure the effect sits on a layer: when the file names none, a
    // transparent layer of the composition's size joins with the next free id,
    // or one showing the picture given (taken over), so that no transparent
    // picture is made only to be replaced. True when a layer joined.
    bool ensureEffectLayer(HostPicture* shown = nullptr);

    // Reads the file's text (path for messages and relative image paths);
    // false with the first problem. No picture is made or loaded yet.
    bool read(const std::string& text, const std::string& filePath, HostFileError* error);
    // Loads every image layer's picture and draws the patterns; false with
    // the first image that fails.
    bool loadPictures(HostFileError* error);

private:
    bool readLayerLine(WordLines& lines, const std::vector<std::string>& words, HostFileError* error);
    bool readFailure(WordLines& lines, const std::vector<std::string>& words, HostFileError* error);

    // The layers by id, so that each line of a long file finds its layer
    // at once; made again whenever the list has changed size under it.
    mutable std::unordered_map<int32_t, CompLayer*> layerIds_;
};

// Reads and loads a composition file.
bool openComposition(const std::string& path, Composition* comp, HostFileError* error);
