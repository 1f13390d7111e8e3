#pragma once
// Quessary's render road: the grid sheet's settings at the frame's time, the
// map layers as media, the warped scene drawn into the host's output frame
// (see render_road.h for what is shared with Torvalen).

#include <cstdint>

#include "platform/host/host_api.h"

class ImageBuffer;
class SequenceLock;
class SummedAreaTexture;
struct SequenceRecord;

// The chosen Color Map, Backfacing Color Map and Reflection Map as the
// record's media at in_data's current time; no displacement map, and without
// a Color Map no front media. *converted: a layer was turned into an image.
PF_Err updateGridLayerMedia(PF_InData* in_data, PF_ParamDef* params[], bool draft, bool* converted,
                            SequenceRecord* record);

// The built scene into the output frame (no guide grid).
PF_Err renderGridToOutput(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                          SequenceRecord* record);

// The render command of Quessary (live record only). The dirty state is taken
// before the parameters are read; a render that fails leaves the maps marked
// changed when it found them so.
PF_Err doGridRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    SequenceLock& lock, void* extra);
