/*
 * Copies values between the host's parameter array and a WarpUnit by walking the rows of a
 * plug-in's table, where a row's kind selects which accessor is used and how the value is
 * converted. Reading can be limited to a range of indices, while writing covers the whole table.
 * For a preset, popupFieldsFromDefaults can fill the pop-up fields first and settingFieldsFit
 * judge the result, because writeSettingFields stores pop-up entries without checking them.
 */
#include "effects/torvalen/front_end_params.h"

#include "animation/anim_keywords.h"
#include "effects/torvalen/front_end.h"
#include "effects/torvalen/param_changes.h"
#include "warp/warp_unit.h"

namespace {

using anim::truncateToInt32;

// A colour component as a byte: times 255, truncated, kept within 0 .. 255.
// A colour component as a byte, truncated; the small lift keeps a byte read
// back from six decimals (30 / 255 written as 0.117647) from dropping by one.
uint8_t colorByte(float c)
{
    // Worked example: 0.117647 * 255 is 29.999985, which truncates to 29; with 0.001 added it is
    // 30.000985 and gives 30.
    const int32_t v = truncateToInt32(double(c) * 255.0 + 0.001);
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A value for a slider, kept within its valid range (a preset file may hold
// anything).
float withinRange(const PF_ParamDef& p, double v)
{
    double low, high;
    // The limits are read from the union member that matches how slider values travel. In the
    // 16.16 form 65536 stands for 1.0, so a valid_max of 6553600 becomes 100.0.
    if (floatSliders()) {
        low = p.u.float_slider.valid_min;
        high = p.u.float_slider.valid_max;
    } else {
        low = p.u.slider.valid_min / 65536.0;
        high = p.u.slider.valid_max / 65536.0;
    }
    // Equal or reversed limits describe no usable range, so the value then passes through
    // unchanged.
    if (low < high)
        v = v < low ? low : v > high ? high : v;
    return float(v);
}

}  // namespace

void readSettingFields(PF_InData* in_data, PF_ParamDef* params[], int32_t time, WarpUnit& unit,
                       const FrontEndParams& table, int32_t first, int32_t last)
{
    for (size_t i = 0; i < table.fieldCount; ++i) {
        const SettingField& f = table.fields[i];
        // Both ends are included, so a caller can refresh one group of controls, or a single one
        // with first equal to last.
        if (f.index < first || f.index > last)
            continue;
        const PF_ParamDef& p = *params[f.index];
        switch (f.kind) {
        case FieldKind::Slider:
            f.number(unit) = readSliderAtTime(in_data, f.index, time) * f.toSettings;
            break;
        case FieldKind::Choice:
            f.choice(unit) = p.u.popup.value - 1;
            break;
        case FieldKind::Count:
            f.number(unit) = double(p.u.popup.value);
            break;
        case FieldKind::Switch:
            f.flag(unit) = p.u.checkbox.value != 0 ? 1 : 0;
            break;
        case FieldKind::Color:
            // Replaces the whole colour including its alpha, so an Opacity row for the same colour
            // has to come later in the table or its value is lost.
            f.color(unit) = readColorAtTime(in_data, f.index, time);
            break;
        case FieldKind::Opacity:
            f.color(unit).a = float(readSliderAtTime(in_data, f.index, time) * f.toSettings);
            break;
        }
    }
}

int32_t popupEntryCount(const PF_ParamDef& popup)
{
    if (!popup.u.popup.names)
        return popup.u.popup.num_choices;
    // Bars separate the entries, so there is one more entry than bars: "A|B|C" has two bars and
    // gives 3. A text without bars counts as one entry.
    int32_t entries = 1;
    for (const char* c = popup.u.popup.names; *c; ++c)
        entries += *c == '|';
    return entries;
}

bool settingFieldsFit(PF_ParamDef* const params[], WarpUnit& unit, const FrontEndParams& table)
{
    // Sliders and colours are held to their ranges as they are written;
    // only a pop-up's entry can fall outside.
    for (size_t i = 0; i < table.fieldCount; ++i) {
        const SettingField& f = table.fields[i];
        if (f.kind != FieldKind::Choice && f.kind != FieldKind::Count)
            continue;
        const PF_ParamDef& p = *params[f.index];
        // Rebuilds the entry exactly as writeSettingFields would store it: a choice of 2 becomes
        // entry 3, a count of 2.7 becomes 2. Adding 1 as a double keeps the largest int32_t from
        // overflowing.
        const int32_t entry =
            truncateToInt32(f.kind == FieldKind::Choice ? double(f.choice(unit)) + 1.0 : f.number(unit));
        // The type is tested first because popupEntryCount reads the pop-up member of the
        // parameter's union, which holds other data for other types.
        if (p.param_type != PF_Param_POPUP || entry < 1 || entry > popupEntryCount(p))
            return false;
    }
    return true;
}

void popupFieldsFromDefaults(PF_ParamDef* const params[], WarpUnit& unit, const FrontEndParams& table)
{
    for (size_t i = 0; i < table.fieldCount; ++i) {
        const SettingField& f = table.fields[i];
        const PF_ParamDef& p = *params[f.index];
        // default_value is read from the pop-up member of the union, so rows for other parameter
        // types are passed over and their fields keep what they had.
        if (p.param_type != PF_Param_POPUP)
            continue;
        // Defaults are 1-based like the entries: a default of 3 becomes choice 2, but stays 3 for
        // a count.
        if (f.kind == FieldKind::Choice)
            f.choice(unit) = p.u.popup.default_value - 1;
        else if (f.kind == FieldKind::Count)
            f.number(unit) = p.u.popup.default_value;
    }
}

void writeSettingFields(PF_ParamDef* params[], WarpUnit& unit, const FrontEndParams& table)
{
    for (size_t i = 0; i < table.fieldCount; ++i) {
        const SettingField& f = table.fields[i];
        PF_ParamDef& p = *params[f.index];
        switch (f.kind) {
        case FieldKind::Slider:
            // Scaled first, then limited, because the range is in the parameter's units: 1.5 with
            // toParams 100 becomes 150 and is held to a maximum of 100.
            setParamValue(params, f.index, withinRange(p, f.number(unit) * f.toParams));
            break;
        case FieldKind::Choice:
            p.u.popup.value = truncateToInt32(double(f.choice(unit)) + 1.0);
            break;
        case FieldKind::Count:
            p.u.popup.value = truncateToInt32(f.number(unit));
            break;
        case FieldKind::Switch:
            p.u.checkbox.value = f.flag(unit) != 0 ? 1 : 0;
            break;
        case FieldKind::Color: {
            const ColorRGBA& c = f.color(unit);
            // The components are in the order alpha, red, green, blue. The colour's own alpha is
            // not written here; it reaches the parameters through an Opacity row.
            p.u.color.value = PF_Pixel{255, colorByte(c.r), colorByte(c.g), colorByte(c.b)};
            break;
        }
        case FieldKind::Opacity:
            setParamValue(params, f.index, withinRange(p, double(f.color(unit).a) * f.toParams));
            break;
        }
    }
}
