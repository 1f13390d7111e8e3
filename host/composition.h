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
//   effectLayer 1             the layer the effect is applied to
//
// Every line but the first is optional; '#' starts a comment. The host's
// suites answer from this model: the effect's layer, the layers by index and
// id, their types and parent composition.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_text.h"
#include "host/image_files.h"
#include "platform/host/host_api.h"

// Layers and compositions are the records behind the suites' layer and
// composition handles.
struct AEGP_LayerRec {};
struct AEGP_CompRec {};

class Composition;

struct CompLayer : AEGP_LayerRec {
    int32_t id = 0;
    std::string imagePath;  // as resolved; empty for a pattern
    std::string pattern;    // "checker" or "ramp"; empty for an image
    int line = 0;           // where the file declares it
    HostPicture picture;    // filled by loadPictures (a pattern's size by the reader)
    Composition* comp = nullptr;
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

    // Host time: 1/100 frame units, so the time scale is the rate in hundredths.
    uint32_t timeScale() const { return uint32_t(rateHundredths); }
    int32_t timeStep() const { return 100; }
    int32_t totalTime() const;

    CompLayer* layerById(int32_t id) const;
    CompLayer* effectLayer() const;
    CompLayer* addLayer(int32_t id);
    // Makes sure the effect sits on a layer: when the file names none, a
    // transparent layer of the composition's size joins with the next free id.
    void ensureEffectLayer();

    // Reads the file's text (path for messages and relative image paths);
    // false with the first problem. No picture is made or loaded yet.
    bool read(const std::string& text, const std::string& filePath, HostFileError* error);
    // Loads every image layer's picture and draws the patterns; false with
    // the first image that fails.
    bool loadPictures(HostFileError* error);
};

// Reads and loads a composition file.
bool openComposition(const std::string& path, Composition* comp, HostFileError* error);
