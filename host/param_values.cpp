/*
 * Finds parameters and turns text or stored numbers into values that fit the plug-in's
 * declarations. parseParamValue reads the text into a list of numbers and passes it to
 * checkParamNumbers, where count and range are tested, so typed text and a project's numbers meet
 * the same rules. paramNumbers goes the other way, from a value to the list. The functions that
 * can refuse their input put a sentence in problem, and nothing is kept between calls.
 */
#include "host/param_values.h"

#include <cmath>

#include "host/host_text.h"

namespace {

bool holdsValue(const PF_ParamDef& def)
{
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_FIX_SLIDER:
    case PF_Param_POPUP:
    case PF_Param_CHECKBOX:
    case PF_Param_COLOR:
    case PF_Param_LAYER:
        // A layer with id 0 is the input layer and holds no value; a layer with another id does.
        return def.id != 0 || def.param_type != PF_Param_LAYER;
    default:
        return false;
    }
}

void validRange(const PF_ParamDef& def, double* low, double* high)
{
    // Call it for the two slider types only, as other types keep something else in the union. A
    // fixed slider's bounds are 16.16 fixed point: 98304 / 65536 gives 1.5.
    if (def.param_type == PF_Param_FLOAT_SLIDER) {
        *low = def.u.float_slider.valid_min;
        *high = def.u.float_slider.valid_max;
    } else {
        *low = def.u.slider.valid_min / 65536.0;
        *high = def.u.slider.valid_max / 65536.0;
    }
}

std::string displayName(const PF_ParamDef& def)
{
    // A check box without a name goes by its label, and a missing label counts as empty text.
    if (def.param_type == PF_Param_CHECKBOX && def.name[0] == '\0')
        return def.u.checkbox.label ? def.u.checkbox.label : "";
    return def.name;
}

}  // namespace

int indexOfId(const std::vector<ParamDeclaration>& params, int32_t id)
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].def.id == id)
            return int(i);
    return -1;
}

int findParameter(const std::vector<ParamDeclaration>& params, const std::string& key, std::string* problem)
{
    int64_t id;
    int found = -1;
    if (parseWholeInt(key, &id)) {
        // A key that reads as a whole number is taken as an id and is not tried as a name. The
        // range test comes before the cast, which could otherwise turn 4294967297 into id 1.
        found = (id >= 0 && id <= INT32_MAX) ? indexOfId(params, int32_t(id)) : -1;
        if (found < 0) {
            *problem = "no parameter has the id " + key;
            return -1;
        }
    } else {
        std::string ids;
        int matches = 0;
        for (size_t i = 0; i < params.size(); ++i) {
            // Group starts and other entries without a value are passed over, so a group and a
            // slider of one name are not ambiguous.
            if (displayName(params[i].def) != key || !holdsValue(params[i].def))
                continue;
            ids += (ids.empty() ? "" : ", ") + std::to_string(params[i].def.id);
            found = int(i);
            ++matches;
        }
        if (matches > 1) {
            *problem = "several parameters are called \"" + key + "\" (ids " + ids + "): give the id";
            return -1;
        }
        if (found < 0) {
            *problem = "no parameter is called \"" + key + "\"";
            return -1;
        }
    }
    // Only a key given as an id can fail here, since the name search took just parameters that
    // hold a value.
    if (!holdsValue(params[size_t(found)].def)) {
        *problem = "parameter " + key + " holds no value";
        return -1;
    }
    return found;
}

bool checkParamNumbers(const ParamDeclaration& param, const std::vector<double>& numbers, ParamValue* value,
                       std::string* problem)
{
    const PF_ParamDef& def = param.def;
    const size_t wanted = def.param_type == PF_Param_COLOR ? 3 : 1;
    // A layer is refused here although holdsValue accepts it: it can be found as a parameter, but
    // numbers do not describe it.
    if (def.param_type == PF_Param_LAYER || !holdsValue(def)) {
        *problem = "parameter " + std::to_string(def.id) + " takes no value";
        return false;
    }
    if (numbers.size() != wanted) {
        *problem = "parameter " + std::to_string(def.id) + " takes " + std::to_string(wanted) +
                   (wanted == 1 ? " number" : " numbers");
        return false;
    }
    ParamValue v;
    for (size_t i = 0; i < wanted; ++i)
        v.v[i] = numbers[i];
    const std::string id = std::to_string(def.id);
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_FIX_SLIDER: {
        double low, high;
        validRange(def, &low, &high);
        if (v.v[0] < low || v.v[0] > high) {
            *problem = "parameter " + id + " takes " + formatNumber(low) + " to " + formatNumber(high);
            return false;
        }
        break;
    }
    case PF_Param_POPUP: {
        // Counted from the popup's text, not from its declared number of choices. With four
        // entries 4 passes, while 0, 2.5 and 5 are refused.
        const double entries = double(popupEntries(def.u.popup.names).size());
        if (v.v[0] != std::floor(v.v[0]) || v.v[0] < 1 || v.v[0] > entries) {
            *problem = "parameter " + id + " takes an entry from 1 to " + formatNumber(entries);
            return false;
        }
        break;
    }
    case PF_Param_CHECKBOX:
        if (v.v[0] != 0 && v.v[0] != 1) {
            *problem = "parameter " + id + " takes 0 or 1";
            return false;
        }
        break;
    case PF_Param_COLOR:
        for (double c : v.v)
            if (c != std::floor(c) || c < 0 || c > 255) {
                *problem = "parameter " + id + " takes bytes from 0 to 255";
                return false;
            }
        break;
    default:
        break;
    }
    *value = v;
    return true;
}

bool parseParamValue(const ParamDeclaration& param, const std::string& text, ParamValue* value,
                     std::string* problem)
{
    const PF_ParamDef& def = param.def;
    std::vector<double> numbers;
    if (def.param_type == PF_Param_CHECKBOX && (text == "on" || text == "off")) {
        numbers.push_back(text == "on" ? 1 : 0);
    } else if (def.param_type == PF_Param_POPUP) {
        std::vector<std::string> entries = popupEntries(def.u.popup.names);
        // Entry texts are compared before the text is read as a number, so an entry called "3" in
        // first place gives 1. The first of several equal entries wins.
        for (size_t i = 0; i < entries.size() && numbers.empty(); ++i)
            if (entries[i] == text)
                numbers.push_back(double(i + 1));
    }
    if (numbers.empty()) {
        size_t start = 0;
        for (;;) {
            // Only a colour is split at commas. For "255,0,16" the pieces start at 0, 4 and 6; the
            // last finds no comma and runs to the end of the text.
            size_t comma = def.param_type == PF_Param_COLOR ? text.find(',', start) : std::string::npos;
            double v;
            if (!parseWholeDouble(text.substr(start, comma == std::string::npos ? comma : comma - start), &v)) {
                *problem = "\"" + text + "\" is not a value of parameter " + std::to_string(def.id);
                return false;
            }
            numbers.push_back(v);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return checkParamNumbers(param, numbers, value, problem);
}

bool canVaryInTime(const ParamDeclaration& param)
{
    return (param.def.flags & PF_ParamFlag_CANNOT_TIME_VARY) == 0;
}

std::string timeInvariant(const ParamDeclaration& param)
{
    return "parameter " + std::to_string(param.def.id) + " cannot vary in time: it takes one value and no keys";
}

std::vector<double> paramNumbers(const ParamDeclaration& param, const ParamValue& value)
{
    if (param.def.param_type == PF_Param_COLOR)
        return {value.v[0], value.v[1], value.v[2]};
    return {value.v[0]};
}
