#pragma once
// What happens when the user changes a parameter: the dirty marks of the
// instance's settings, the commands behind the pop-ups (presets, warp reset,
// centering, camera views), the controls that are enabled and disabled by
// others, the composition camera and lights switches, and the options
// dialog. The code is shared by the plug-ins; each describes its parameters
// in a ParamChangeTable.

#include <cstddef>
#include <cstdint>

#include "platform/host/host_api.h"

class WarpUnit;
struct CameraLightParams;
struct FrontEndParams;
struct SequenceRecord;

// Stores a slider's value (a double from API 12.10 on, else 16.16) unless it
// is within 0.00001 of the stored one; true, with the change mark set, when
// it stored.
bool setParamValue(PF_ParamDef* params[], int32_t index, float value);
void markParamChanged(PF_ParamDef* params[], int32_t index);

// In host "FXTC": the document follows Use Comp Camera (or Use Comp Lights),
// and the effect's own camera (or light) controls are disabled and collapsed
// while it is on. In other hosts the document's switch is off, and Use Comp
// Camera is shown disabled.
void updateCompCameraUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table);
void updateCompLightsUI(PF_InData* in_data, PF_ParamDef* params[], const CameraLightParams& table);

struct ParamIndexList {
    const int32_t* items;
    size_t count;
    bool contains(int32_t index) const
    {
        for (size_t i = 0; i < count; ++i)
            if (items[i] == index)
                return true;
        return false;
    }
};

// The plug-in's parameters into a settings record at a time, and a settings
// record into the parameters (paramsToSettings, settingsToParams).
typedef PF_Err (*SettingsReader)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, int32_t flag, int32_t time, WarpUnit& settings,
                                 SequenceRecord* live);
typedef PF_Err (*SettingsWriter)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, WarpUnit* settings);

struct ParamChangeTable {
    const FrontEndParams* params;  // the track layer, the camera and the lights
    const char* presetProduct;     // the plug-in's preset folders
    const char* presetFolder;
    int32_t presetPopup;
    // Changes of these parameters mark the layer media for converting again,
    // the two baked textures for rebuilding, the grids for rebuilding.
    ParamIndexList mediaMarks, textureMarks, geometryMarks;
    int32_t warpStyles[3];  // each followed by its axis and ten sliders
    int32_t centering;
    int32_t centerX;  // X, Y, Z Center, then Position, Rotation and Scale
    int32_t view;
    SettingsReader readSettings;
    SettingsWriter writeSettings;
    // Controls the plug-in enables itself, before the shared ones; or none.
    void (*updateOwnControls)(PF_InData* in_data, PF_ParamDef* params[]);
    const char* optionsTitle;
    bool lineOptions;          // the options dialog shows the line options
    bool optionsRebuildFront;  // closing it also marks the front texture
};

// The preset popup's index while a save is going on, else 0.
extern uint8_t presetSavePending;

// A changed-parameter report for the parameter at index; 0.
PF_Err doUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                          int32_t index, SequenceRecord* record, const ParamChangeTable& table);
// Enables and disables the controls that depend on others; 0.
PF_Err doUpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                        const ParamChangeTable& table);

// The warp options dialog over the instance's settings, modal; marks the
// settings changed when it closes.
void doOptionsDialog(PF_InData* in_data, WarpUnit& warp, const ParamChangeTable& table);

// Asks for a preset name (up to 255 characters) into a buffer of 256; true
// when the prompt was confirmed with a name that is not empty.
bool askPresetName(char* buffer);
