#pragma once
// The render road: the effect's parameters at the frame's time become the
// warped scene, which is drawn into the host's output frame, with OpenGL at
// draft quality (read back from the offscreen frame) or by the software tile
// renderer at best quality, and averaged over sub-frames for motion blur.
//
// Host frames carry straight colour: the layer media premultiply what comes
// in, the draft read-back divides the colour by alpha again, and the software
// renderer gives straight colour itself.
//
// Output and input frames may differ in size: an output pixel (x, y) samples
// the rendered frame at (x x input width / output width, y x input height /
// output height), truncated, at both qualities.

#include <cstdint>
#include <functional>

#include "platform/host/host_api.h"

class SequenceLock;
class WarpUnit;
struct SequenceRecord;

// The motion-blur pass count of the options (0 to 32); a value a damaged
// project carries outside that range is brought into it.
constexpr int32_t kMaxMotionBlurPasses = 32;

// What the engine passes back to reportHostProgress.
struct HostProgressContext {
    PF_InData* in_data;
    int32_t unused;
};

// The engine's progress hook: the host hears done of total and, when it
// answers a stop, the engine's abort state takes the host's code.
void reportHostProgress(void* context, int32_t done, int32_t total);

// Builds the warp scene with the engine's progress check in the mesh
// builders (a stop there ends the build); PF_Err_NONE, PF_Err_OUT_OF_MEMORY
// when an allocation failed and no stop was asked for, PF_Interrupt_CANCEL
// when the build was stopped or failed otherwise.
PF_Err buildWarpSceneGuarded(WarpUnit& warp, bool draft, int32_t serial);

// Renders the built scene at the input layer's size and samples it into the
// output frame. guideGridParam: the check box whose value shows object axes
// in draft frames, -1 for none. The view's camera-aspect override and pixel
// aspects are as before when it returns. 0; 4 when the draft render could not
// be set up or the best render failed; the host's abort code (517 when it
// gave none) when the best render was stopped.
PF_Err renderToOutput(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                      SequenceRecord* record, int32_t guideGridParam);

// Draws the scene with OpenGL at w x h and copies it into the output frame,
// colour divided by alpha; with the warp's highlights on pixels of partial
// alpha, drawn a second time without them and put back as best adds them.
// 0; 4 when the offscreen render failed; 512, with the reason in the
// out-data's message, for a frame wider or taller than OpenGL draws. The
// second draw failing answers 4 only for a failed allocation, else 512 with
// the engine failure (or "Failure during Render") in the message. A host
// whose id is "PrMr" has the offscreen context released however it ends.
PF_Err readBackDraft(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* output, PF_ParamDef* params[], int32_t w,
                     int32_t h, const WarpUnit& warp);

// The host times of the motion-blur passes of a frame: pass i of n at
// (i / n x angle + phase) x time step + current time, truncated toward zero;
// angle and phase are fractions of a frame (16.16 in in_data).
int32_t motionBlurPassTime(const PF_InData* in_data, int32_t i, int32_t n);

// Runs pass(t) for each pass time while commandError stays 0, adds the
// output frame of every pass that answers true (it drew the frame), and
// writes the average into the output, also after a pass that failed; no pass
// leaves every byte 0.
void accumulateMotionBlur(PF_InData* in_data, PF_LayerDef* output, int32_t passes,
                          const std::function<bool(int32_t time)>& pass);

// What a plug-in's render command does at the steps of the shared frame road.
struct FrameRoadSteps {
    // The parameters at a host time become the warp settings.
    std::function<void(int32_t time)> readSettings;
    // The layer media are read again; converted tells whether a picture was converted.
    std::function<void(bool draft, bool* converted)> updateMedia;
    // The built scene is drawn into the output frame.
    std::function<PF_Err()> render;
    // Whether the maps' changed mark is taken before the settings are read
    // (what a frame's reading marks is then acted on by the next render, and
    // the maps a failed frame found changed stay marked for the next) or after
    // them.
    bool dirtyBeforeSettings = false;
};

// The frame road both plug-ins' render commands share: nothing for an empty
// output; the engine's progress reports to the host; motion-blur passes at
// best quality with a shutter angle, one frame otherwise (media read again
// only when the maps changed or the time moved); the warp scene built, then
// drawn.
PF_Err runFrameRoad(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* output, SequenceRecord* record,
                    const FrameRoadSteps& steps);

// The render command of Torvalen (live record only).
PF_Err doRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                SequenceLock& lock, void* extra);
