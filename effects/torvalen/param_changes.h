#pragma once
// Writing parameter values and showing parameter states: a slider's new
// value with its change mark, and the switches that let the composition's
// camera and lights take over from the effect's own controls.

#include <cstdint>

#include "platform/host/host_api.h"

struct CameraLightParams;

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
