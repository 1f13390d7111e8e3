/*
 * Gives an effect instance its parameter values and layers, from a project file through
 * applyProject and from the command line through applyOptions. Each command-line option is split,
 * its parameter looked up, checked against what was given before and parsed; then the instance and
 * the project to be saved are changed together, so that both hold the same values. Work stops at
 * the first problem, and entries handled before it stay applied. projectValuesFit makes the value
 * checks without an instance to change.
 */
#include "host/fxhost_values.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/host_text.h"
#include "host/image_files.h"
#include "host/param_values.h"
#include "host/project_file.h"

namespace {

// What --set, --key and --layer share: the instance and the project they
// change, and what each parameter was given.
struct GivenValues {
    // The references and pointers belong to the caller of applyOptions; this struct lives for one
    // such call.
    EffectInstance& instance;
    const std::vector<ParamDeclaration>& params;
    Project* out;
    std::string* problem;
    std::map<int, std::string> given;        // the option that gave each parameter a value
    std::set<std::pair<int, double>> keyed;  // each parameter's keyed frames

    // Only --key may give a parameter a second value.
    bool giveOnce(int index, const std::string& option)
    {
        auto at = given.find(index);
        // Two --key options for one parameter pass here, and keyed then tells their frames apart.
        // Any other pair, such as --set with --key or --layer twice, is refused with both options
        // named.
        if (at != given.end() && !(option == "--key" && at->second == "--key")) {
            *problem = "parameter " + std::to_string(params[size_t(index)].def.id) + " is given by " + at->second +
                       " and by " + option;
            return false;
        }
        given[index] = option;
        return true;
    }
};

bool splitNameValue(const std::string& text, std::string* name, std::string* value, std::string* problem)
{
    // The first equals sign splits, so a value may contain more of them: "4=a=b" gives the name
    // "4" and the value "a=b".
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        *problem = "\"" + text + "\" is not NAME=VALUE";
        return false;
    }
    *name = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

// --set NAME=VALUE: the value, in place of any keys.
bool applySet(GivenValues& given, const std::string& set)
{
    std::string* problem = given.problem;
    std::string name, text;
    if (!splitNameValue(set, &name, &text, problem))
        return false;
    // The parameter is looked up first because giveOnce records by index, not by the name as
    // typed.
    int index = findParameter(given.params, name, problem);
    if (index < 0 || !given.giveOnce(index, "--set"))
        return false;
    const ParamDeclaration& param = given.params[size_t(index)];
    if (param.def.param_type == PF_Param_LAYER) {
        *problem = "parameter " + name + " is a layer: use --layer";
        return false;
    }
    ParamValue value;
    // Parsing comes before any change, so a bad value leaves both the instance and the project as
    // they were.
    if (!parseParamValue(param, text, &value, problem))
        return false;
    given.instance.setValue(index, value);
    // The entry is created if the project has none. Its keys must go, because applyProject ignores
    // the plain values of an entry that has keys.
    ProjectValue& stored = given.out->values[param.def.id];
    stored.keys.clear();
    stored.values = paramNumbers(param, value);
    return true;
}

// --key NAME@FRAME=VALUE: one key more; the project keeps all the
// parameter's keys.
bool applyKey(GivenValues& given, const std::string& key)
{
    std::string* problem = given.problem;
    std::string name, text;
    if (!splitNameValue(key, &name, &text, problem))
        return false;
    // The name part is split at its last @, so "4@10=0.5" is parameter 4 at frame 10, and a name
    // may itself contain an @.
    size_t at = name.rfind('@');
    double frame;
    // The test for a missing @ has to come first, as at + 1 would otherwise wrap round to 0 and
    // the whole name be read as a frame.
    if (at == std::string::npos || !parseWholeDouble(name.substr(at + 1), &frame) || frame < -1e9 || frame > 1e9) {
        *problem = "\"" + key + "\" is not NAME@FRAME=VALUE";
        return false;
    }
    int index = findParameter(given.params, name.substr(0, at), problem);
    if (index < 0 || !given.giveOnce(index, "--key"))
        return false;
    // After 4@10=1, 4@20=2 is accepted and 4@10=3 refused. Just the command line's keys are
    // counted, so one may fall on a frame where the project already has a key.
    if (!given.keyed.insert({index, frame}).second) {
        *problem = "parameter " + std::to_string(given.params[size_t(index)].def.id) + " has two keys at frame " +
                   formatNumber(frame);
        return false;
    }
    const ParamDeclaration& param = given.params[size_t(index)];
    ParamValue value;
    if (param.def.param_type == PF_Param_LAYER) {
        *problem = "a layer parameter has no keys";
        return false;
    }
    if (!canVaryInTime(param)) {
        *problem = timeInvariant(param);
        return false;
    }
    if (!parseParamValue(param, text, &value, problem))
        return false;
    // The key is set before the list is rebuilt from the instance, so the saved entry holds the
    // new key together with those the instance already had, from the project or from earlier
    // options.
    given.instance.setKey(index, frame, value);
    ProjectValue& stored = given.out->values[param.def.id];
    // An entry holds either plain values or keys; adding a key drops the plain values.
    stored.values.clear();
    stored.keys.clear();
    for (const ParamKeyframe& k : given.instance.keys(index))
        stored.keys.push_back(ProjectKey{k.frame, paramNumbers(param, k.value)});
    return true;
}

// --layer NAME=ID|FILE|none: a composition layer, a picture file (which
// must read, unless only the command line is being checked) or nothing.
bool applyLayer(GivenValues& given, const std::string& layer, bool readPictures, bool* unreadable)
{
    std::string* problem = given.problem;
    std::string name, text;
    if (!splitNameValue(layer, &name, &text, problem))
        return false;
    int index = findParameter(given.params, name, problem);
    if (index < 0)
        return false;
    const int32_t id = given.params[size_t(index)].def.id;
    if (given.params[size_t(index)].def.param_type != PF_Param_LAYER) {
        *problem = "parameter " + name + " is not a layer";
        return false;
    }
    if (!given.giveOnce(index, "--layer"))
        return false;
    LayerBinding binding;
    int64_t layerId;
    // The word none and whole numbers are taken before file names, so a picture called 12 has to
    // be written as ./12.
    if (text == "none") {
        // The binding stays empty and is still bound below, which clears a layer that the project
        // had set.
        given.out->layers.erase(id);
    } else if (parseWholeInt(text, &layerId)) {
        // The range is checked on the 64-bit number before it is narrowed: 4294967297 would
        // otherwise turn into layer 1.
        if (layerId < 1 || layerId > INT32_MAX ||
            !given.instance.plugin().composition().layerById(int32_t(layerId))) {
            *problem = "the composition has no layer " + text;
            return false;
        }
        binding.compLayer = int32_t(layerId);
        given.out->layers[id] = ProjectLayer{0, binding.compLayer, std::string()};
    } else if (!readPictures) {
        // When only the command line is checked, the name, the type and repeats have been tested
        // by now; the file is not opened, and neither the project nor the instance changes.
        return true;
    } else {
        // The resolved path is what gets stored, so it does not depend on the current folder when
        // the project is used again.
        binding.file = absolutePath(text);
        HostPicture picture;
        // errno is read at once, before another call can change it.
        std::string reason = binding.file.empty() ? std::strerror(errno) : "";
        // The picture is read just to prove that it can be; the binding carries the path alone.
        // Setting unreadable lets the caller tell a bad file from a mistaken option.
        if (binding.file.empty() || !readPictureFile(binding.file, &picture, &reason)) {
            *problem = text + ": not a picture the host can read" + (reason.empty() ? "" : " (" + reason + ")");
            *unreadable = true;
            return false;
        }
        given.out->layers[id] = ProjectLayer{0, 0, binding.file};
    }
    given.instance.bindLayer(index, binding);
    return true;
}

}  // namespace

bool applyProject(const Project& project, EffectInstance& instance)
{
    const std::vector<ParamDeclaration>& params = instance.plugin().params();
    // Prints the message with the project's path and the entry's line, and answers false so that
    // each check can return it directly.
    auto refuse = [&](int line, int code, const std::string& message) {
        HostFileError error{code, message, project.path, line};
        std::fprintf(stderr, "fxhost: %s\n", error.text().c_str());
        return false;
    };
    std::string problem;
    for (const auto& entry : project.values) {
        int index = indexOfId(params, entry.first);
        if (index < 0)
            return refuse(entry.second.line, kFileUnknownParameter,
                          "the effect has no parameter with the id " + std::to_string(entry.first));
        ParamValue value;
        // An entry without keys is one constant value; with keys, its plain values are not looked
        // at.
        if (entry.second.keys.empty()) {
            if (!checkParamNumbers(params[size_t(index)], entry.second.values, &value, &problem))
                return refuse(entry.second.line, kFileBadValue, problem);
            instance.setValue(index, value);
            continue;
        }
        if (!canVaryInTime(params[size_t(index)]))
            return refuse(entry.second.line, kFileBadValue, timeInvariant(params[size_t(index)]));
        // Keys have no line of their own here, so a bad one is reported at the line of its
        // parameter's entry.
        for (const ProjectKey& key : entry.second.keys) {
            if (!checkParamNumbers(params[size_t(index)], key.values, &value, &problem))
                return refuse(entry.second.line, kFileBadValue, problem);
            instance.setKey(index, key.frame, value);
        }
    }
    for (const auto& entry : project.layers) {
        int index = indexOfId(params, entry.first);
        // The id 0 is refused even where it belongs to a layer parameter.
        if (index < 0 || params[size_t(index)].def.param_type != PF_Param_LAYER || entry.first == 0)
            return refuse(entry.second.line, kFileUnknownParameter,
                          "the effect has no layer parameter with the id " + std::to_string(entry.first));
        LayerBinding binding;
        binding.compLayer = entry.second.compLayer;
        // Zero stands for no composition layer, so only other numbers are looked up. An entry with
        // neither a layer nor a file binds nothing.
        if (binding.compLayer && !instance.plugin().composition().layerById(binding.compLayer))
            return refuse(entry.second.line, kFileBadValue,
                          "the composition has no layer " + std::to_string(binding.compLayer));
        if (!entry.second.file.empty()) {
            // The path goes through the project, not the current folder, and the picture is read
            // now so that a bad file is refused here with its line.
            binding.file = project.resolve(entry.second.file);
            HostPicture picture;
            if (!readPictureFile(binding.file, &picture, &problem))
                return refuse(entry.second.line, kFileBadImage, binding.file + ": " + problem);
        }
        instance.bindLayer(index, binding);
    }
    return true;
}

bool projectValuesFit(const Project& project, const std::vector<ParamDeclaration>& params, std::string* problem)
{
    // Receives the converted numbers, which the checks need somewhere to put and nobody reads.
    ParamValue value;
    for (const auto& entry : project.values) {
        const int index = indexOfId(params, entry.first);
        if (index < 0) {
            *problem = "the effect has no parameter with the id " + std::to_string(entry.first);
            return false;
        }
        if (entry.second.keys.empty() && !checkParamNumbers(params[size_t(index)], entry.second.values, &value, problem))
            return false;
        if (!entry.second.keys.empty() && !canVaryInTime(params[size_t(index)])) {
            *problem = timeInvariant(params[size_t(index)]);
            return false;
        }
        // For an entry without keys this loop does nothing, as its plain values were checked
        // above. The project's layers are not checked here at all.
        for (const ProjectKey& key : entry.second.keys)
            if (!checkParamNumbers(params[size_t(index)], key.values, &value, problem))
                return false;
    }
    return true;
}

bool applyOptions(const Arguments& args, EffectInstance& instance, Project* out, std::string* problem,
                  bool* unreadable, bool readPictures)
{
    // One record serves all three lists, so a clash between them is found. The lists run in a
    // fixed order: --key 4@0=1 --set 4=2 is reported as given by --set and by --key, whichever was
    // typed first.
    GivenValues given{instance, instance.plugin().params(), out, problem, {}, {}};
    for (const std::string& set : args.sets)
        if (!applySet(given, set))
            return false;
    for (const std::string& key : args.keys)
        if (!applyKey(given, key))
            return false;
    for (const std::string& layer : args.layers)
        if (!applyLayer(given, layer, readPictures, unreadable))
            return false;
    return true;
}
