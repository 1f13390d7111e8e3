#pragma once
// Declaring a plug-in's parameters to the host, one after the other, and the
// parts of the list the plug-ins share: the preset popup, a warp group and
// the camera and lights controls.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/front_end_params.h"
#include "platform/host/host_api.h"

// Declares the parameters one after the other; after the first refusal
// nothing more is declared and the host's error is kept. A declarer made
// with a record keeps the declarations (index i at i - 1) instead of telling
// the host, so that the list's shapes are known before it is declared.
class Declarer {
public:
    // idOf: the id of the parameter at an index; none gives every parameter
    // its index as id.
    explicit Declarer(PF_InData* in, int32_t (*idOf)(int32_t index) = nullptr)
        : in_(in), floats_(floatSliders()), idOf_(idOf)
    {
    }
    explicit Declarer(std::vector<PF_ParamDef>* record, int32_t (*idOf)(int32_t index) = nullptr)
        : in_(nullptr), floats_(floatSliders()), idOf_(idOf), record_(record)
    {
    }

    PF_Err error() const { return error_; }
    int32_t next() const { return next_; }
    bool recording() const { return record_ != nullptr; }

    // The recorded list and the front end's fields, against which the preset
    // popup checks the presets it lists; none checks nothing.
    const std::vector<PF_ParamDef>* presetShapes = nullptr;
    const FrontEndParams* presetFields = nullptr;

    void slider(const char* name, double value, double validMin, double validMax, double sliderMin,
                double sliderMax, int digits, int32_t flags)
    {
        PF_ParamDef def = start(name, flags);
        if (floats_) {
            def.param_type = PF_Param_FLOAT_SLIDER;
            PF_FloatSliderDef& f = def.u.float_slider;
            f.value = f.default_value = value;
            f.valid_min = validMin;
            f.valid_max = validMax;
            f.slider_min = sliderMin;
            f.slider_max = sliderMax;
            f.precision = int16_t(digits);
            f.curve_tolerance = 0.05f;
        } else {
            // Older hosts: the same values in 16.16, kept within its range.
            def.param_type = PF_Param_FIX_SLIDER;
            PF_SliderDef& s = def.u.slider;
            s.value = s.default_value = fixed(value);
            s.valid_min = fixed(validMin);
            s.valid_max = fixed(validMax);
            s.slider_min = fixed(sliderMin);
            s.slider_max = fixed(sliderMax);
            s.precision = int16_t(digits);
        }
        add(def);
    }

    void popup(const char* name, int n, int value, const char* names, int32_t flags, int32_t uiFlags = 0)
    {
        PF_ParamDef def = start(name, flags);
        def.param_type = PF_Param_POPUP;
        def.ui_flags = uiFlags;
        def.u.popup.value = value;
        def.u.popup.default_value = int16_t(value);
        def.u.popup.num_choices = int16_t(n < 32767 ? n : 32767);
        def.u.popup.names = names;
        add(def);
    }

    void checkbox(const char* label, bool on, int32_t flags)
    {
        PF_ParamDef def = start("", flags);
        def.param_type = PF_Param_CHECKBOX;
        def.u.checkbox.value = def.u.checkbox.default_value = on;
        def.u.checkbox.label = label;
        add(def);
    }

    void color(const char* name, uint8_t red, uint8_t green, uint8_t blue, int32_t flags)
    {
        PF_ParamDef def = start(name, flags);
        def.param_type = PF_Param_COLOR;
        def.u.color.value = def.u.color.default_value = PF_Pixel{255, red, green, blue};
        add(def);
    }

    void layer(const char* name, int32_t flags)
    {
        PF_ParamDef def = start(name, flags);
        def.param_type = PF_Param_LAYER;
        add(def);
    }

    void groupStart(const char* name, int32_t flags)
    {
        PF_ParamDef def = start(name, flags);
        def.param_type = PF_Param_GROUP_START;
        add(def);
    }

    void groupEnd()
    {
        PF_ParamDef def = start("", 0);
        def.param_type = PF_Param_GROUP_END;
        add(def);
    }

private:
    static PF_Fixed fixed(double value)
    {
        double v = std::round(value * 65536.0);
        if (v > 2147483647.0)
            return INT32_MAX;
        if (v < -2147483648.0)
            return INT32_MIN;
        return PF_Fixed(v);
    }

    PF_ParamDef start(const char* name, int32_t flags)
    {
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        def.id = idOf_ ? idOf_(next_) : next_;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.flags = flags;
        return def;
    }

    void add(const PF_ParamDef& def)
    {
        if (error_ != PF_Err_NONE)
            return;
        if (record_) {
            record_->push_back(def);
            // The texts it points to need not outlive the call: a pop-up
            // keeps the number of entries of its text.
            if (def.param_type == PF_Param_POPUP) {
                record_->back().u.popup.num_choices = int16_t(popupEntryCount(def));
                record_->back().u.popup.names = nullptr;
            }
        } else {
            error_ = in_->inter.add_param(in_->effect_ref, -1, &def);
        }
        ++next_;
    }

    PF_InData* in_;
    bool floats_;
    int32_t (*idOf_)(int32_t);
    std::vector<PF_ParamDef>* record_ = nullptr;
    PF_Err error_ = PF_Err_NONE;
    int32_t next_ = 1;
};


constexpr int32_t kParamFlagF = PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int32_t kParamFlagS = PF_ParamFlag_SUPERVISE;
constexpr int32_t kParamFlagT = PF_ParamFlag_COLLAPSE_TWIRLY;

// The list of the geometric-detail popups.
extern const char* const kDetailList;

// The preset popup: the fixed head and the presets of the front end's
// product found in its folder that give values the list takes (they become
// the process-wide preset list).
void declarePresetPopup(Declarer& d, PF_InData* in_data);
// Declares a front end's whole list: once into a record, to know its shapes,
// then to the host. The error of the declaration.
PF_Err declareParamList(PF_InData* in_data, int32_t (*idOf)(int32_t index), const FrontEndParams& fields,
                        void (*list)(Declarer& d, PF_InData* in_data));
// The Transform group: centering, track layer, centre, position, rotation
// and scale, start to end.
void declareTransformGroup(Declarer& d);
// Warp group k (1, 2 or 3): start, style, axis, ten sliders, end.
void declareWarpGroup(Declarer& d, int k);
// The Camera & Lights group's start, its three switches and its Camera and
// Lights groups; the caller ends the group. Their names come from the name
// buffers (fillParamNameBuffers, param_list.h).
void declareCameraAndLights(Declarer& d);
