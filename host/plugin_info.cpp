/*
 * Builds the text that describes a plug-in, part after part in one string. describePlugin writes
 * the property record, the about text and the global set-up flags, then walks the parameters in
 * order with a stack of open groups, so that each line from describeParam can name its group. Flag
 * words pass through flagNames, which looks their bits up in a table. The flag functions near the
 * end give other callers the same wording.
 */
#include "host/plugin_info.h"

#include <cstdio>
#include <vector>

#include "host/host_text.h"

namespace {

struct FlagName {
    int32_t bit;
    const char* name;
};

// The order here is the order of the printed names. A flag left out of the table still shows, as
// part of the hex remainder.
const FlagName kOutFlags[] = {
    {PF_OutFlag_KEEP_RESOURCE_OPEN, "KEEP_RESOURCE_OPEN"},
    {PF_OutFlag_NON_PARAM_VARY, "NON_PARAM_VARY"},
    {PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING, "SEQUENCE_DATA_NEEDS_FLATTENING"},
    {PF_OutFlag_I_DO_DIALOG, "I_DO_DIALOG"},
    {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "DISPLAY_ERROR_MESSAGE"},
    {PF_OutFlag_REFRESH_UI, "REFRESH_UI"},
    {PF_OutFlag_FORCE_RERENDER, "FORCE_RERENDER"},
    {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "SEND_UPDATE_PARAMS_UI"},
};

const FlagName kOutFlags2[] = {
    {PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS, "SUPPORTS_QUERY_DYNAMIC_FLAGS"},
    {PF_OutFlag2_I_USE_3D_CAMERA, "I_USE_3D_CAMERA"},
    {PF_OutFlag2_I_USE_3D_LIGHTS, "I_USE_3D_LIGHTS"},
    {PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG, "PARAM_GROUP_START_COLLAPSED_FLAG"},
};

const FlagName kParamFlags[] = {
    {PF_ParamFlag_CANNOT_TIME_VARY, "CANNOT_TIME_VARY"},
    {PF_ParamFlag_SUPERVISE, "SUPERVISE"},
    {PF_ParamFlag_COLLAPSE_TWIRLY, "COLLAPSE_TWIRLY"},
};

const FlagName kUiFlags[] = {
    {PF_PUI_NO_ECW_UI, "NO_ECW_UI"},
    {PF_PUI_DISABLED, "DISABLED"},
};

std::string hex(uint32_t value)
{
    // Ten characters and the closing zero fit in 16. Digits are padded to eight, so 1 prints as
    // 0x00000001.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Each name found clears its bits from rest, and what remains is printed as one hex number. With
// kUiFlags and "|", a word holding DISABLED's bit and an unnamed bit 0x40000000 gives
// "DISABLED|0x40000000"; 0 gives "none". The array reference lets the compiler supply the table's
// length.
template <size_t N>
std::string flagNames(int32_t flags, const FlagName (&table)[N], const char* separator)
{
    std::string out;
    uint32_t rest = uint32_t(flags);
    for (const FlagName& f : table) {
        if (rest & uint32_t(f.bit)) {
            out += (out.empty() ? "" : separator) + std::string(f.name);
            rest &= ~uint32_t(f.bit);
        }
    }
    if (rest)
        out += (out.empty() ? "" : separator) + hex(rest);
    return out.empty() ? "none" : out;
}

const char* typeName(PF_ParamType type)
{
    switch (type) {
    case PF_Param_LAYER:
        return "layer";
    case PF_Param_FIX_SLIDER:
        return "fixed slider";
    case PF_Param_CHECKBOX:
        return "check box";
    case PF_Param_COLOR:
        return "colour";
    case PF_Param_POPUP:
        return "popup";
    case PF_Param_GROUP_START:
        return "group start";
    case PF_Param_GROUP_END:
        return "group end";
    case PF_Param_FLOAT_SLIDER:
        return "float slider";
    default:
        return "unknown";
    }
}

std::string fixedText(PF_Fixed value)
{
    // The value is 16.16 fixed point: 32768 stands for 0.5.
    return formatNumber(value / 65536.0);
}

// Gives one line for a parameter, and a second one with the entries for a popup. group is the
// index of the enclosing group's start, or "-" outside a group.
std::string describeParam(const ParamDeclaration& param, size_t index, const std::string& group)
{
    const PF_ParamDef& def = param.def;
    std::string line = std::to_string(index) + "  id " + std::to_string(def.id) + "  group " + group + "  " +
                       typeName(def.param_type);
    if (def.param_type == PF_Param_CHECKBOX && def.name[0] == '\0')
        line += "  label " + quoted(param.label);
    else if (index == 0)
        line += "  (input)";
    else
        line += "  " + quoted(def.name);
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: {
        const PF_FloatSliderDef& f = def.u.float_slider;
        line += "  default " + formatNumber(f.default_value) + "  valid " + formatNumber(f.valid_min) + ".." +
                formatNumber(f.valid_max) + "  slider " + formatNumber(f.slider_min) + ".." +
                formatNumber(f.slider_max) + "  digits " + std::to_string(f.precision);
        // The current value is printed only where it differs from the default, so its presence
        // marks a declaration that sets the two apart.
        if (f.value != f.default_value)
            line += "  value " + formatNumber(f.value);
        if (param.hasValueDesc)
            line += "  description " + quoted(param.valueDesc);
        // Phase, display flags and tolerance appear together once one of them departs from 0, 0
        // and 0.05. The f suffix matters: 0.05 held as a float is not equal to the double 0.05.
        if (f.phase != 0 || f.display_flags != 0 || f.curve_tolerance != 0.05f)
            line += "  phase " + formatNumber(f.phase) + "  display " + std::to_string(f.display_flags) +
                    "  tolerance " + formatNumber(f.curve_tolerance);
        break;
    }
    case PF_Param_FIX_SLIDER: {
        const PF_SliderDef& s = def.u.slider;
        line += "  default " + fixedText(s.default_value) + "  valid " + fixedText(s.valid_min) + ".." +
                fixedText(s.valid_max) + "  slider " + fixedText(s.slider_min) + ".." + fixedText(s.slider_max) +
                "  digits " + std::to_string(s.precision);
        if (s.value != s.default_value)
            line += "  value " + fixedText(s.value);
        break;
    }
    case PF_Param_POPUP: {
        line += "  default " + std::to_string(def.u.popup.default_value) + "  n " +
                std::to_string(def.u.popup.num_choices);
        // A popup declared with fewer choices than its text holds: this host
        // offers every entry of the text.
        const size_t entries = popupEntries(def.u.popup.names).size();
        // Three declared choices over a text of five entries print as "n 3 of 5".
        if (entries != size_t(def.u.popup.num_choices))
            line += " of " + std::to_string(entries);
        if (def.u.popup.value != def.u.popup.default_value)
            line += "  value " + std::to_string(def.u.popup.value);
        break;
    }
    case PF_Param_CHECKBOX:
        line += std::string("  default ") + (def.u.checkbox.default_value ? "on" : "off");
        if (def.u.checkbox.value != def.u.checkbox.default_value)
            line += std::string("  value ") + (def.u.checkbox.value ? "on" : "off");
        break;
    case PF_Param_COLOR: {
        const PF_Pixel& c = def.u.color.default_value;
        line += "  default " + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                std::to_string(c.blue) + " alpha " + std::to_string(c.alpha);
        break;
    }
    case PF_Param_LAYER:
        line += "  default none";
        break;
    default:
        break;
    }
    // The input at index 0 gets no flags column; the others show "none" when no bit is set.
    if (index > 0)
        line += "  flags " + flagNames(def.flags, kParamFlags, "|");
    if (def.ui_flags)
        line += "  ui " + flagNames(def.ui_flags, kUiFlags, "|");
    line += "\n";
    if (def.param_type == PF_Param_POPUP) {
        std::vector<std::string> entries = popupEntries(def.u.popup.names);
        line += "    entries:";
        // Numbered from 1, the way a popup's value counts its entries.
        for (size_t i = 0; i < entries.size(); ++i)
            line += (i ? ", " : " ") + std::to_string(i + 1) + " " + quoted(entries[i]);
        line += "\n";
    }
    return line;
}

}  // namespace

std::string outFlagNames(int32_t flags)
{
    return flagNames(flags, kOutFlags, " ");
}

std::string outFlag2Names(int32_t flags)
{
    return flagNames(flags, kOutFlags2, " ");
}

std::string uiFlagNames(int32_t flags)
{
    return flagNames(flags, kUiFlags, "|");
}

std::string describePlugin(const EffectPlugin& plugin, const std::string& aboutText)
{
    const PF_PluginProperties& p = plugin.properties();
    std::string out = std::string("effect ") + quoted(p.name) + "  match name " + quoted(p.match_name) +
                      "  category " + quoted(p.category ? p.category : "") + "  version " + hex(p.version) + "\n";
    // These are the flags of the property record; those answered at global set-up follow further
    // down, so the two can be compared.
    out += "  property out_flags " + hex(uint32_t(p.out_flags)) + "  out_flags2 " + hex(uint32_t(p.out_flags2)) +
           "\n";
    out += "about:\n  ";
    // A carriage return or line feed starts a new line with two spaces, which keeps the about text
    // apart from the headings at the margin.
    for (char c : aboutText)
        out += c == '\r' || c == '\n' ? std::string("\n  ") : std::string(1, c);
    out += "\n";
    out += "global set-up: my_version " + hex(plugin.myVersion) + "\n";
    out += "  out_flags  " + hex(uint32_t(plugin.outFlags)) + " " + outFlagNames(plugin.outFlags) + "\n";
    out += "  out_flags2 " + hex(uint32_t(plugin.outFlags2)) + " " + outFlag2Names(plugin.outFlags2) + "\n";
    const std::vector<ParamDeclaration>& params = plugin.params();
    out += "parameters: " + std::to_string(params.size()) + "\n";
    // Indices of the groups still open, innermost last. For input, group start, slider and group
    // end the group column reads -, -, 1, 1: a start belongs to the group around it and is pushed
    // after its own line, while an end is shown in the group it closes and popped afterwards.
    std::vector<size_t> groups;
    for (size_t i = 0; i < params.size(); ++i) {
        const PF_ParamType type = params[i].def.param_type;
        // An end with no open group takes the common path below and prints "-", since back() on an
        // empty vector is undefined.
        if (type == PF_Param_GROUP_END && !groups.empty()) {
            out += describeParam(params[i], i, std::to_string(groups.back()));
            groups.pop_back();
            continue;
        }
        out += describeParam(params[i], i, groups.empty() ? "-" : std::to_string(groups.back()));
        if (type == PF_Param_GROUP_START)
            groups.push_back(i);
    }
    return out;
}
