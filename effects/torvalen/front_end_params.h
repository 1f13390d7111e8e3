#pragma once
// Where a plug-in keeps the controls that the shared front-end code reads:
// one table per plug-in with the parameter indices of its layers, camera and
// lights, and the straight mappings between its parameters and the settings
// record's fields. The mappings serve both ways: parameters into settings
// before each frame, settings into parameters when a preset is loaded.
//
// Conventions of the mappings: a slider is read as a double and stored times
// toSettings, and written back times toParams (for example 0.01 and 100 for
// a percent); a pop-up stores its 1-based choice less one and is written back
// plus one; a count pop-up stores its value itself (written back truncated);
// a check box stores 1 or 0; a colour stores its bytes / 255 with alpha 1 and
// is written back as bytes times 255, truncated, alpha 255; an opacity is a
// slider read into a colour's alpha (after the colour's own row) times
// toSettings and written back times toParams.

#include <cstddef>
#include <cstdint>

#include "effects/torvalen/layer_media.h"
#include "foundation/color.h"
#include "platform/host/host_api.h"

class WarpUnit;
struct ParamChangeTable;

enum class FieldKind : uint8_t { Slider, Choice, Count, Switch, Color, Opacity };

struct SettingField {
    int32_t index;
    FieldKind kind;
    double toSettings;  // sliders only
    double toParams;
    // The field, by kind: Slider and Count a double, Choice an int32_t,
    // Switch a byte, Color and Opacity a colour.
    double& (*number)(WarpUnit&);
    int32_t& (*choice)(WarpUnit&);
    uint8_t& (*flag)(WarpUnit&);
    ColorRGBA& (*color)(WarpUnit&);
};

// The composition's camera and lights and the effect's own: the switches, the
// controls they enable and disable, and the own camera and lights.
struct CameraLightParams {
    int32_t useCompCamera;
    int32_t cameraFirst, cameraLast;  // the Camera group's start first
    int32_t useCompLights;
    int32_t lightsFirst, lightsLast;
    int32_t cameraType;  // pop-up: 1 Orbit, 2 Look At, 3 Hand Held
    int32_t cameraLens;
    int32_t tumbleLeft, tumbleUp, distance;
    int32_t targetX, eyeX;  // then Y and Z
    int32_t roll;
    int32_t light1Color;  // then intensity, direction, elevation; light 2 four later
};

struct FrontEndParams {
    LayerMediaParams media;
    int32_t trackLayer;
    int32_t shadowCatcher;  // -1: the plug-in has none
    CameraLightParams cameraLights;
    const SettingField* fields;  // in the order they are written
    size_t fieldCount;
    int32_t lastParam;  // the parameters 1 .. lastParam take change marks
};

const FrontEndParams& torvalenParams();
// Torvalen's parameters for the changed-parameter handling (param_changes.h).
const ParamChangeTable& torvalenChanges();

// Reads the mapped parameters whose indices lie in [first, last] into the
// unit: sliders and colours at the time, pop-ups and check boxes from the
// parameter array.
void readSettingFields(PF_InData* in_data, PF_ParamDef* params[], int32_t time, WarpUnit& unit,
                       const FrontEndParams& table, int32_t first, int32_t last);
// Writes every mapped field of the unit into the parameter array, in table order.
void writeSettingFields(PF_ParamDef* params[], WarpUnit& unit, const FrontEndParams& table);
// The entries a pop-up takes: every entry of its text (which may hold more
// than its count), else its count.
int32_t popupEntryCount(const PF_ParamDef& popup);
// True when writing the unit gives every parameter a value it takes (a
// pop-up's entry among its entries); the array holds the declarations.
bool settingFieldsFit(PF_ParamDef* const params[], WarpUnit& unit, const FrontEndParams& table);
// Sets the unit's pop-up fields to the declared defaults of their pop-ups, so
// that a preset that gives only some fields is judged by those.
void popupFieldsFromDefaults(PF_ParamDef* const params[], WarpUnit& unit, const FrontEndParams& table);
