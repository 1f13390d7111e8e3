// change: the user sets one parameter; the effect hears of it and updates
// its controls.

#include <cstdio>

#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/param_values.h"
#include "host/plugin_info.h"
#include "host/project_file.h"

namespace {

// Formats a value for the printed report, by the declared type of the parameter.
std::string valueText(const ParamDeclaration& param, const ParamValue& v)
{
    const PF_ParamDef& def = param.def;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> entries = popupEntries(def.u.popup.names);
        const int n = int(v.v[0]);
        std::string text = std::to_string(n);
        // Popup values count from 1: with entries Red and Blue, 2 prints as 2 "Blue". A number
        // outside the list is printed alone.
        if (n >= 1 && size_t(n) <= entries.size())
            text += " \"" + entries[size_t(n - 1)] + "\"";
        return text;
    }
    case PF_Param_CHECKBOX:
        return v.v[0] != 0 ? "on" : "off";
    case PF_Param_COLOR:
        return formatNumber(v.v[0]) + "," + formatNumber(v.v[1]) + "," + formatNumber(v.v[2]);
    default:
        return formatNumber(v.v[0]);
    }
}

}  // namespace

// The user sets one parameter: the effect hears of it, the host takes back
// the values it flagged as changed, then the effect updates its interface.
// Prints the changed values and the interface flags that differ from the
// declarations. The exit status.
int changedParameter(const Arguments& args, const std::vector<ParamDeclaration>& params, ParamValue* value,
                     std::string* problem)
{
    // Splits at the first '=', so the value itself may contain more of them: "A=b=c" is name A
    // with value "b=c".
    const size_t equals = args.param.find('=');
    if (equals == std::string::npos) {
        *problem = "\"" + args.param + "\" is not NAME=VALUE";
        return -1;
    }
    const int index = findParameter(params, args.param.substr(0, equals), problem);
    if (index < 0)
        return -1;
    // A layer has no number to parse here, so it is refused before parseParamValue() sees the
    // text.
    if (params[size_t(index)].def.param_type == PF_Param_LAYER) {
        *problem = "parameter " + args.param.substr(0, equals) + " is a layer: use project --layer";
        return -1;
    }
    // Every failure returns -1, and value is meant for use only when an index comes back.
    return parseParamValue(params[size_t(index)], args.param.substr(equals + 1), value, problem) ? index : -1;
}

// The new value goes into both the instance and out before the effect is called. If a command then
// fails, the result is 1 and out already holds the changes made so far.
int changeParameter(const Arguments& args, EffectInstance& instance, Project* out)
{
    const std::vector<ParamDeclaration>& params = instance.plugin().params();
    std::string problem;
    ParamValue value;
    const int index = changedParameter(args, params, &value, &problem);
    if (index < 0)
        return usage(problem, args);
    instance.setValue(index, value);
    // Assigning an empty ProjectValue first drops whatever the project held for this parameter,
    // keys included.
    out->values[params[size_t(index)].def.id] = ProjectValue{};
    out->values[params[size_t(index)].def.id].values = paramNumbers(params[size_t(index)], value);

    // Tells the effect which parameter the user moved, by its index in the declaration list.
    PF_UserChangedParamExtra extra{index};
    CommandOutcome changed = instance.command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    if (!commandSucceeded(changed, PF_Cmd_USER_CHANGED_PARAM))
        return 1;
    // Index 0 is the effect's input layer, not a user setting. The second bound covers an outcome
    // that lists fewer parameters than were declared.
    for (size_t i = 1; i < params.size() && i < changed.params.size(); ++i) {
        const PF_ParamDef& def = changed.params[i];
        const PF_ParamType type = params[i].def.param_type;
        const bool holdsValue = type == PF_Param_FLOAT_SLIDER || type == PF_Param_FIX_SLIDER ||
                                type == PF_Param_POPUP || type == PF_Param_CHECKBOX || type == PF_Param_COLOR;
        // A changed flag on any other type, such as a layer, is ignored because no value is read
        // back for it.
        if (!(def.change_flags & PF_ChangeFlag_CHANGED_VALUE) || !holdsValue)
            continue;
        const ParamValue taken = valueOfParam(def);
        instance.setValue(int(i), taken);
        ProjectValue& stored = out->values[params[i].def.id];
        // Keys would describe the old animation, so they go, and the single value the effect chose
        // takes their place.
        stored.keys.clear();
        stored.values = paramNumbers(params[i], taken);
        std::printf("value %d \"%s\" %s\n", int(params[i].def.id), params[i].def.name,
                    valueText(params[i], taken).c_str());
    }
    // Sent only after the flagged values are stored in the instance, so the effect sets its
    // controls from the final values.
    if (!commandSucceeded(instance.command(PF_Cmd_UPDATE_PARAMS_UI), PF_Cmd_UPDATE_PARAMS_UI))
        return 1;
    // Compares with the declared flags, not with those before the command, so a control that
    // already differed is listed as well.
    for (size_t i = 1; i < params.size(); ++i)
        if (instance.uiFlags(int(i)) != params[i].def.ui_flags)
            std::printf("ui %d \"%s\" %s\n", int(params[i].def.id), params[i].def.name,
                        uiFlagNames(instance.uiFlags(int(i))).c_str());
    return 0;
}
