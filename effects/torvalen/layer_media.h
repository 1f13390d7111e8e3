#pragma once
// Host layers as engine media: the colour, back-face, reflection and
// displacement layers turned into engine images and textures under names of
// the instance ("|ExtMap" + word + serial), the small converters from the
// host's matrices to the engine's, and slider and colour values read at a
// time.
//
// Engine images made here are RGBA8 with the layer's size, bottom row first,
// colours premultiplied by alpha.

#include <cstdint>

#include "effects/torvalen/sequence_data.h"
#include "foundation/color.h"
#include "platform/host/host_api.h"

class CameraBase;
class ImageBuffer;
class Matrix4;
class SummedAreaTexture;

// The words of the four maps' media names; the host maps are those a
// released record removes.
constexpr const char* kDisplacementMediaWord = "WarpDisplacementMedia";
constexpr const char* kFrontMediaWord = kInstanceMediaWords[0];
constexpr const char* kBackMediaWord = kInstanceMediaWords[1];
constexpr const char* kReflectionMediaWord = kInstanceMediaWords[2];

// The layer parameters the media come from; each plug-in has its own.
struct LayerMediaParams {
    int32_t colorMap;
    int32_t backColorMap;
    int32_t reflectionMap;
    int32_t displacementMap;  // -1: the plug-in has none
    // Without a colour map the input layer gives the front media.
    bool inputStandsIn = true;
};

// Converts the chosen layers into the record's media at in_data's current
// time. *converted: a layer was turned into an image. The answer is the
// reflection layer's check-in (or its check-out error).
PF_Err updateLayerMedia(PF_InData* in_data, PF_ParamDef* params[], bool draft, bool* converted,
                        SequenceRecord* record, const LayerMediaParams& layers);

// A new image of the layer (the caller owns it), premultiplied, the top row
// last; mirrored left to right when asked. Throws "bad allocation". With
// memory the image's pixels are written into it (the image does not own
// them, and the memory must outlive it); every byte is written.
ImageBuffer* worldToImage(const PF_LayerDef& layer, const char* name, bool mirror, ReusedPixels* memory = nullptr);

// Clears (all four bytes) every pixel whose displacement value is at most the
// tolerance; every pixel when the tolerance is 1 or more, none when it is 0 or
// less. Channel 0 the mean of red, green and blue, 1 red, 2 green, 3 blue,
// 4 alpha.
void keyOutDarkPixels(ImageBuffer* image, SummedAreaTexture* texture, int32_t channel, double tolerance,
                      bool mirror);

// Gives the back image the front's alpha (from the front image when the
// sizes agree, else from the front texture), colours scaled by it.
void composeBackMap(ImageBuffer* back, ImageBuffer* front, SummedAreaTexture* frontTexture);

// The host's layer-to-world matrix (pixels, top left origin, y down, z away)
// in the engine's space (centred on the layer, y up, z toward the viewer),
// x scaled by s (the pixel aspect). Answers 0.
int hostMatrixToEngine(const A_Matrix4& m, double width, double height, Matrix4* out, double s);
// Places a camera (or a light) by a host matrix: TRANSFORM mode, the matrix
// as its local transform (the place's x scaled by s, the axes not),
// perspective, no under-scan. Answers 0.
int compCameraToEngine(CameraBase* camera, double width, double height, const A_Matrix4& m, double s);

// A slider's or colour's value at a host time. A failed check-out reads 0.
double readSliderAtTime(PF_InData* in_data, int32_t index, int32_t time);
ColorRGBA readColorAtTime(PF_InData* in_data, int32_t index, int32_t time);
