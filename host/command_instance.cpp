// project, render, change, options and editor: one instance of the effect,
// set up from a project and the command line, then the command's own steps,
// then the project saved when the command saves one.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "effects/quessary/quessary.h"
#include "effects/torvalen/torvalen.h"
#include "host/editor_session.h"
#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/image_files.h"
#include "host/output_files.h"
#include "host/param_values.h"
#include "host/project_file.h"
#include "platform/win/ui_script.h"

namespace {

std::string absolutePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// The editor runs the effect's front end in this process: the one the
// plug-in file is built from, found by the file's match name.
std::unique_ptr<EffectPlugin> loadFrontEnd(const Arguments& args)
{
    std::unique_ptr<EffectPlugin> file = loadPlugin(args);
    if (!file)
        return nullptr;
    const std::string matchName = file->properties().match_name, path = file->path();
    file.reset();
    const struct {
        const PF_PluginProperties* properties;
        PF_EffectEntry entry;
    } linked[] = {{&kTorvalenProperties, torvalenMain}, {&kQuessaryProperties, quessaryMain}};
    for (const auto& frontEnd : linked) {
        if (matchName != frontEnd.properties->match_name)
            continue;
        auto plugin = std::make_unique<EffectPlugin>(frontEnd.entry, *frontEnd.properties, path);
        plugin->options = args.options;
        return plugin;
    }
    std::fprintf(stderr, "fxhost: no set-up editor for the effect \"%s\"\n", matchName.c_str());
    return nullptr;
}

// ---- the project and the options ----

// Applies the project's values and layers to the instance; false (the
// file's error printed) for an id the plug-in does not have or a value it
// does not take.
bool applyProject(const Project& project, EffectInstance& instance)
{
    const std::vector<ParamDeclaration>& params = instance.plugin().params();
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
        if (entry.second.keys.empty()) {
            if (!checkParamNumbers(params[size_t(index)], entry.second.values, &value, &problem))
                return refuse(entry.second.line, kFileBadValue, problem);
            instance.setValue(index, value);
            continue;
        }
        for (const ProjectKey& key : entry.second.keys) {
            if (!checkParamNumbers(params[size_t(index)], key.values, &value, &problem))
                return refuse(entry.second.line, kFileBadValue, problem);
            instance.setKey(index, key.frame, value);
        }
    }
    for (const auto& entry : project.layers) {
        int index = indexOfId(params, entry.first);
        if (index < 0 || params[size_t(index)].def.param_type != PF_Param_LAYER || entry.first == 0)
            return refuse(entry.second.line, kFileUnknownParameter,
                          "the effect has no layer parameter with the id " + std::to_string(entry.first));
        LayerBinding binding;
        binding.compLayer = entry.second.compLayer;
        if (binding.compLayer && !instance.plugin().composition().layerById(binding.compLayer))
            return refuse(entry.second.line, kFileBadValue,
                          "the composition has no layer " + std::to_string(binding.compLayer));
        if (!entry.second.file.empty()) {
            binding.file = project.resolve(entry.second.file);
            HostPicture picture;
            if (!readPictureFile(binding.file, &picture, &problem))
                return refuse(entry.second.line, kFileBadImage, binding.file + ": " + problem);
        }
        instance.bindLayer(index, binding);
    }
    return true;
}

// The values the project will keep all read back: false with the first
// that the effect left where fxhost would refuse it.
bool projectValuesFit(const Project& project, const std::vector<ParamDeclaration>& params, std::string* problem)
{
    ParamValue value;
    for (const auto& entry : project.values) {
        const int index = indexOfId(params, entry.first);
        if (index < 0) {
            *problem = "the effect has no parameter with the id " + std::to_string(entry.first);
            return false;
        }
        if (entry.second.keys.empty() && !checkParamNumbers(params[size_t(index)], entry.second.values, &value, problem))
            return false;
        for (const ProjectKey& key : entry.second.keys)
            if (!checkParamNumbers(params[size_t(index)], key.values, &value, problem))
                return false;
    }
    return true;
}

// Applies --set, --key and --layer to the instance and to the project that
// will be written; false with a reason for anything it cannot take (with
// *unreadable set when that is a picture file). Each parameter takes one
// --set, one --layer, or --key at distinct frames.
bool applyOptions(const Arguments& args, EffectInstance& instance, Project* out, std::string* problem,
                  bool* unreadable)
{
    const std::vector<ParamDeclaration>& params = instance.plugin().params();
    auto split = [&](const std::string& text, std::string* name, std::string* value) {
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            *problem = "\"" + text + "\" is not NAME=VALUE";
            return false;
        }
        *name = text.substr(0, equals);
        *value = text.substr(equals + 1);
        return true;
    };
    std::map<int, std::string> given;  // the option that gave each parameter a value
    auto giveOnce = [&](int index, const std::string& option) {
        auto at = given.find(index);
        if (at != given.end() && !(option == "--key" && at->second == "--key")) {
            *problem = "parameter " + std::to_string(params[size_t(index)].def.id) + " is given by " + at->second +
                       " and by " + option;
            return false;
        }
        given[index] = option;
        return true;
    };
    std::string name, text;
    for (const std::string& set : args.sets) {
        if (!split(set, &name, &text))
            return false;
        int index = findParameter(params, name, problem);
        if (index < 0 || !giveOnce(index, "--set"))
            return false;
        const ParamDeclaration& param = params[size_t(index)];
        if (param.def.param_type == PF_Param_LAYER) {
            *problem = "parameter " + name + " is a layer: use --layer";
            return false;
        }
        ParamValue value;
        if (!parseParamValue(param, text, &value, problem))
            return false;
        instance.setValue(index, value);
        ProjectValue& stored = out->values[param.def.id];
        stored.keys.clear();
        stored.values = paramNumbers(param, value);
    }
    std::set<std::pair<int, double>> keyed;
    for (const std::string& key : args.keys) {
        if (!split(key, &name, &text))
            return false;
        size_t at = name.rfind('@');
        double frame;
        if (at == std::string::npos || !parseWholeDouble(name.substr(at + 1), &frame) || frame < -1e9 ||
            frame > 1e9) {
            *problem = "\"" + key + "\" is not NAME@FRAME=VALUE";
            return false;
        }
        int index = findParameter(params, name.substr(0, at), problem);
        if (index < 0 || !giveOnce(index, "--key"))
            return false;
        if (!keyed.insert({index, frame}).second) {
            *problem = "parameter " + std::to_string(params[size_t(index)].def.id) + " has two keys at frame " +
                       formatNumber(frame);
            return false;
        }
        const ParamDeclaration& param = params[size_t(index)];
        ParamValue value;
        if (param.def.param_type == PF_Param_LAYER) {
            *problem = "a layer parameter has no keys";
            return false;
        }
        if (!parseParamValue(param, text, &value, problem))
            return false;
        instance.setKey(index, frame, value);
        ProjectValue& stored = out->values[param.def.id];
        stored.values.clear();
        stored.keys.clear();
        for (const ParamKeyframe& k : instance.keys(index))
            stored.keys.push_back(ProjectKey{k.frame, paramNumbers(param, k.value)});
    }
    for (const std::string& layer : args.layers) {
        if (!split(layer, &name, &text))
            return false;
        int index = findParameter(params, name, problem);
        if (index < 0)
            return false;
        const int32_t id = params[size_t(index)].def.id;
        if (params[size_t(index)].def.param_type != PF_Param_LAYER) {
            *problem = "parameter " + name + " is not a layer";
            return false;
        }
        if (!giveOnce(index, "--layer"))
            return false;
        LayerBinding binding;
        int64_t layerId;
        if (text == "none") {
            out->layers.erase(id);
        } else if (parseWholeInt(text, &layerId)) {
            if (layerId < 1 || layerId > INT32_MAX || !instance.plugin().composition().layerById(int32_t(layerId))) {
                *problem = "the composition has no layer " + text;
                return false;
            }
            binding.compLayer = int32_t(layerId);
            out->layers[id] = ProjectLayer{0, binding.compLayer, std::string()};
        } else {
            binding.file = absolutePath(text);
            HostPicture picture;
            std::string reason = binding.file.empty() ? std::strerror(errno) : "";
            if (binding.file.empty() || !readPictureFile(binding.file, &picture, &reason)) {
                *problem = text + ": not a picture the host can read" + (reason.empty() ? "" : " (" + reason + ")");
                *unreadable = true;
                return false;
            }
            out->layers[id] = ProjectLayer{0, 0, binding.file};
        }
        instance.bindLayer(index, binding);
    }
    return true;
}

// Every file the command will write can be written (checked before any
// work); false with the problem printed.
bool outputsWritable(const Arguments& args, const std::string& projectOut)
{
    std::vector<std::string> paths;
    if (args.command == Command::Render) {
        // One check a folder: the frames of a range differ only in their number.
        std::set<std::string> folders;
        for (int64_t frame = args.firstFrame; frame <= args.lastFrame; ++frame) {
            const std::string path = frameFileName(args, frame);
            if (folders.insert(folderOf(path)).second || frame == args.firstFrame)
                paths.push_back(path);
        }
    }
    if (!projectOut.empty())
        paths.push_back(projectOut);
    if (!args.snapshot.empty())
        paths.push_back(args.snapshot);
    std::string problem;
    for (const std::string& path : paths)
        if (!OutputFiles::check(path, &problem)) {
            failed(problem);
            return false;
        }
    if (!args.snapshotDir.empty()) {
        struct stat folder;
        if (::stat(args.snapshotDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            failed("the snapshot folder " + args.snapshotDir + " is not a folder");
            return false;
        }
        if (!OutputFiles::check(args.snapshotDir + "/main.png", &problem)) {
            failed(problem);
            return false;
        }
    }
    return true;
}

// The command's own steps on the set-up instance.
int runSteps(const Arguments& args, EffectPlugin& plugin, EffectInstance& instance, Project* out,
             const EditorSession& session, OutputFiles& outputs)
{
    switch (args.command) {
    case Command::Render:
        return renderFrames(args, plugin, instance, outputs);
    case Command::Change:
        return changeParameter(args, instance, out);
    case Command::Options:
        return showOptions(instance);
    case Command::Editor:
        return runEditorSession(instance, session, stdout);
    default:
        return 0;
    }
}

}  // namespace

PluginScript::~PluginScript()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool PluginScript::hand(const std::string& steps)
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/fxhost-script-XXXXXX";
    const int fd = ::mkstemp(&pattern[0]);
    if (fd < 0)
        return false;
    path_ = pattern;
    const bool written = ::write(fd, steps.data(), steps.size()) == ssize_t(steps.size());
    if (::close(fd) != 0 || !written)
        return false;
    ::setenv(kUiScriptVariable, path_.c_str(), 1);
    return true;
}

bool scriptSteps(const Arguments& args, const std::string& snapshot, std::string* steps, std::string* problem)
{
    if (args.shift)
        *steps += "hold Shift\n";
    for (const std::string& answer : args.answers) {
        if (answer.rfind("name=", 0) != 0) {
            *steps += "answer " + answer + "\n";
            continue;
        }
        const std::string name = answer.substr(5);
        if (name.find_first_of("\r\n") != std::string::npos) {
            *problem = "an answer's text is one line";
            return false;
        }
        *steps += "answer " + quoted(name) + "\n";
    }
    if (!snapshot.empty())
        *steps += "snapshot " + quoted(snapshot) + "\n";
    // A script named in the environment is checked as well, and kept when
    // the command hands nothing of its own.
    const char* named = std::getenv(kUiScriptVariable);
    const std::string script = !args.script.empty() ? args.script : (named != nullptr ? named : "");
    if (script.empty())
        return true;
    std::vector<UiScriptStep> parsed;
    if (!readUiScriptFile(script, &parsed, problem))
        return false;
    std::string text;
    if ((!args.script.empty() || !steps->empty()) && !readWholeFile(script, &text, problem))
        return false;
    *steps += text;
    return true;
}

std::unique_ptr<EffectPlugin> loadPlugin(const Arguments& args)
{
    // dlopen searches the library path for a bare name; a user means the file here.
    const std::string path = args.plugin.find('/') == std::string::npos ? "./" + args.plugin : args.plugin;
    std::string problem;
    struct stat info;
    std::unique_ptr<EffectPlugin> plugin;
    if (::stat(path.c_str(), &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = "not a plug-in file";
    else
        plugin = EffectPlugin::load(path, &problem);
    if (!plugin) {
        // The loader says so in its own words when the memory ran out.
        const bool memory = problem.find("failed to map segment") != std::string::npos ||
                            problem.find("Cannot allocate memory") != std::string::npos;
        std::fprintf(stderr, "fxhost: %scannot load %s: %s%s\n", memory ? "out of memory (" : "", args.plugin.c_str(),
                     problem.c_str(), memory ? ")" : "");
        return nullptr;
    }
    plugin->options = args.options;
    return plugin;
}

std::string frameFileName(const Arguments& args, int64_t frame)
{
    if (!args.frameRange)
        return args.output;
    char number[32];
    std::snprintf(number, sizeof number, "%04d", int(frame));
    std::string name = args.output;
    size_t at = name.find(kFrameNumber);
    while (at != std::string::npos) {
        name.replace(at, std::strlen(kFrameNumber), number);
        at = name.find(kFrameNumber, at + std::strlen(number));
    }
    return name;
}

int runInstance(const Arguments& args)
{
    std::string problem;
    const bool rendering = args.command == Command::Render;
    const bool editing = args.command == Command::Editor;
    const bool takesInput = rendering || editing;
    const bool userCommand = args.command == Command::Change || args.command == Command::Options;
    const std::string projectOut = editing     ? std::string()
                                   : rendering ? args.saveProject
                                   : userCommand && args.output.empty() ? args.project
                                                                        : args.output;
    if (!outputsWritable(args, projectOut))
        return 1;
    OutputFiles outputs;
    PluginScript script;
    EditorSession session;
    std::string snapshotFile;
    if (editing) {
        // The editor's window layer is this process's own: the script goes
        // to it directly, and one named in the environment is not read.
        ::unsetenv(kUiScriptVariable);
        session.frame = args.frame;
        session.startup = args.startup;
        session.snapshotDir = args.snapshotDir;
        if (!args.script.empty() && !readEditorScript(args.script, &session, &problem))
            return usage(problem, args);
    } else {
        // The dialog's snapshot goes into a file beside its target, put in
        // place with the project.
        std::string steps;
        if (args.snapshot.find_first_of("\r\n") != std::string::npos)
            return usage("a snapshot's path is one line", args);
        if (!args.snapshot.empty() && !outputs.reserve(args.snapshot, &snapshotFile, &problem))
            return failed(problem);
        if (!scriptSteps(args, snapshotFile, &steps, &problem))
            return usage(problem, args);
        if (!steps.empty() && !script.hand(steps))
            return failed(std::string("cannot write the plug-in's script: ") + std::strerror(errno));
    }

    Project project;
    HostFileError error;
    if (!args.project.empty() && !openProject(args.project, &project, &error))
        return failed(error.text());
    std::string compPath;
    if (!args.comp.empty()) {
        compPath = absolutePath(args.comp);
        if (compPath.empty())
            return failed("cannot read the composition " + args.comp + ": " + std::strerror(errno));
    } else if (!project.comp.empty()) {
        compPath = project.resolve(project.comp);
    }
    HostPicture input;
    if (takesInput && args.input.empty()) {
        input.width = args.width;
        input.height = args.height;
        input.pixels.assign(size_t(input.width) * size_t(input.height), PF_Pixel{0, 0, 0, 0});
    } else if (takesInput && !readPictureFile(args.input, &input, &problem)) {
        return failed(args.input + ": " + problem);
    }

    std::unique_ptr<EffectPlugin> plugin = editing ? loadFrontEnd(args) : loadPlugin(args);
    if (!plugin)
        return 1;
    if (!project.matchName.empty() && project.matchName != plugin->properties().match_name) {
        HostFileError wrong{kFileRefused, "the project is for the effect \"" + project.matchName + "\", not \"" +
                                              plugin->properties().match_name + "\"",
                            project.path, 0};
        return failed(wrong.text());
    }
    auto comp = std::make_unique<Composition>();
    if (!compPath.empty()) {
        if (!openComposition(compPath, comp.get(), &error))
            return failed(error.text());
    } else if (takesInput) {
        // Without a composition the picture fills one of its own size.
        comp->width = input.width;
        comp->height = input.height;
    } else if (args.width > 0) {
        comp->width = args.width;
        comp->height = args.height;
    }
    plugin->setComposition(std::move(comp));
    if (takesInput)
        plugin->composition().effectLayer()->picture = std::move(input);
    if (!commandSucceeded(plugin->globalSetup(), PF_Cmd_GLOBAL_SETUP) ||
        !commandSucceeded(plugin->paramsSetup(), PF_Cmd_PARAMS_SETUP))
        return 1;

    Project out = project;
    out.matchName = plugin->properties().match_name;
    if (!args.comp.empty())
        out.comp = compPath;
    int status = 0;
    {
        EffectInstance instance(*plugin);
        if (!applyProject(project, instance)) {
            status = 1;
        } else if (bool unreadable = false; !applyOptions(args, instance, &out, &problem, &unreadable)) {
            status = unreadable ? failed(problem) : usage(problem, args);
        } else {
            CommandOutcome setup = project.hasFlat ? instance.resetupFrom(project.flat) : instance.sequenceSetup();
            const PF_Cmd setupCmd = project.hasFlat ? PF_Cmd_SEQUENCE_RESETUP : PF_Cmd_SEQUENCE_SETUP;
            if (!commandSucceeded(setup, setupCmd)) {
                if (project.hasFlat) {
                    HostFileError refused{kFileRefused,
                                          "the effect refused the flattened data (code " +
                                              std::to_string(setup.result) + ")",
                                          project.path, project.flatLine};
                    failed(refused.text());
                }
                status = 1;
            } else {
                status = runSteps(args, *plugin, instance, &out, session, outputs);
                if (status == 0 && !projectOut.empty()) {
                    out.hasFlat = false;
                    CommandOutcome saved = instance.flattenAndResetup(&out.flat);
                    if (!commandSucceeded(saved, PF_Cmd_SEQUENCE_FLATTEN))
                        status = 1;
                    else
                        out.hasFlat = !out.flat.empty();
                }
            }
            if (!commandSucceeded(instance.sequenceSetdown(), PF_Cmd_SEQUENCE_SETDOWN))
                status = 1;
        }
    }
    const std::vector<ParamDeclaration> params = plugin->params();
    if (!commandSucceeded(plugin->globalSetdown(), PF_Cmd_GLOBAL_SETDOWN) && status == 0)
        status = 1;
    if (status != 0)
        return status;
    if (!projectOut.empty()) {
        // Never a project that fxhost itself would refuse to read.
        if (!projectValuesFit(out, params, &problem))
            return failed("the effect left a value it does not take (" + problem + "); " + projectOut +
                          " is not written");
        if (!outputs.write(projectOut, out.write(), &problem))
            return failed(problem);
    }
    if (!args.snapshot.empty()) {
        struct stat written;
        if (::stat(snapshotFile.c_str(), &written) != 0 || written.st_size == 0)
            return failed("the dialog's snapshot was not written to " + args.snapshot);
    }
    if (!standardOutputWritten())
        return 1;
    if (!outputs.commit(&problem))
        return failed(problem);
    return 0;
}
