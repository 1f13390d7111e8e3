// project, render, change, options and editor: one instance of the effect,
// set up from a project and the command line, then the command's own steps,
// then the project saved when the command saves one.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "host/command_files.h"
#include "host/editor_session.h"
#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/fxhost_plugin.h"
#include "host/fxhost_values.h"
#include "host/host_memory.h"
#include "host/host_text.h"
#include "host/image_files.h"
#include "host/output_files.h"
#include "host/project_file.h"
#include "platform/win/ui_script.h"

namespace {

// Every file the command will write can be written (checked before any
// work); false with the problem printed.
bool outputsWritable(const Arguments& args, const std::string& projectOut)
{
    std::vector<std::string> paths;
    if (args.command == Command::Render) {
        // One check a folder: the frames of a range differ only in their
        // number.
        const int64_t last = framesShareAFolder(args) ? args.firstFrame : args.lastFrame;
        std::set<std::string> folders;
        for (int64_t frame = args.firstFrame; frame <= last; ++frame) {
            const std::string path = frameFileName(args, frame);
            if (folders.insert(folderOf(path)).second)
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

// A picture the plug-in or the editor takes, written beside its target.
struct Snapshot {
    std::string name;  // as the messages name it
    std::string target;
    std::string file;
};

// What one instance command holds from its start to its end, in the order
// it was made: it ends in reverse, the plug-in before the script file and
// the outputs not put in place.
struct InstanceRun {
    std::string projectOut;  // the project the command writes; none when empty
    OutputFiles outputs;
    PluginScript script;
    EditorSession session;
    std::string snapshotFile;  // the dialog's snapshot, beside its target
    std::vector<Snapshot> snapshots;
    Project project;  // the one --project names
    std::string compPath;
    HostPicture input;
    std::unique_ptr<EffectPlugin> plugin;
    Project out;  // what the command saves
};

// The editor saves nothing, a render only with --save-project; change and
// options save the project they change unless -o names another.
std::string projectOutOf(const Arguments& args)
{
    const bool userCommand = args.command == Command::Change || args.command == Command::Options;
    return args.command == Command::Editor        ? std::string()
           : args.command == Command::Render      ? args.saveProject
           : userCommand && args.output.empty() ? args.project
                                                : args.output;
}

// What the command line says that needs no plug-in: the steps of user input
// (the editor's script read here) checked, and the project read. 0, or the
// exit status.
int readCommandLine(const Arguments& args, InstanceRun& run)
{
    std::string problem;
    if (args.command == Command::Editor) {
        // The editor's window layer is this process's own: the script goes
        // to it directly, and one named in the environment is not read.
        ::unsetenv(kUiScriptVariable);
        run.session.frame = args.frame;
        run.session.startup = args.startup;
        run.session.snapshotDir = args.snapshotDir;
        if (!args.script.empty() && !readEditorScript(args.script, &run.session, &problem))
            return usage(problem, args);
    } else {
        std::string steps;
        if (args.snapshot.find_first_of("\r\n") != std::string::npos)
            return usage("a snapshot's path is one line", args);
        if (!scriptSteps(args, args.snapshot, &steps, &problem))
            return usage(problem, args);
    }
    HostFileError error;
    if (!args.project.empty() && !openProject(args.project, &run.project, &error))
        return failed(error.text());
    return 0;
}

// The command line's values given to a fresh instance of the set-up plug-in,
// before the project's (whose faults are the file's); a layer's picture
// file is read only when the command takes it. False with the problem.
bool valuesTaken(const Arguments& args, EffectPlugin& plugin, std::string* problem)
{
    EffectInstance instance(plugin);
    Project given;
    bool unreadable = false;
    if (!applyOptions(args, instance, &given, problem, &unreadable, false))
        return false;
    ParamValue value;
    return args.command != Command::Change || changedParameter(args, plugin.params(), &value, problem) >= 0;
}

// The steps handed to the plug-in, and every snapshot the dialog or the
// editor takes into a file beside its target, put in place with the
// project. 0, or the exit status.
int prepareScripts(const Arguments& args, InstanceRun& run)
{
    std::string problem;
    auto reserve = [&run](const std::string& name, const std::string& target, std::string* file,
                          std::string* why) {
        if (!run.outputs.reserve(target, file, why))
            return false;
        run.snapshots.push_back({name, target, *file});
        return true;
    };
    if (args.command == Command::Editor) {
        EditorSession& session = run.session;
        if (!session.snapshotDir.empty() &&
            !reserve("the editor's picture", session.snapshotDir + "/main.png", &session.mainPicture, &problem))
            return failed(problem);
        for (UiScriptStep& step : session.steps) {
            const std::string target = step.text;
            if (step.kind == UiScriptStep::Snapshot && !reserve("the editor's snapshot", target, &step.text, &problem))
                return failed(problem);
        }
        return 0;
    }
    std::string steps;
    if (!args.snapshot.empty() && !reserve("the dialog's snapshot", args.snapshot, &run.snapshotFile, &problem))
        return failed(problem);
    std::map<std::string, std::string> renamed;  // a script's snapshot, and the file it is taken into
    if (args.command == Command::Options)
        for (const std::string& target : scriptSnapshots(args))
            if (!reserve("the script's snapshot", target, &renamed[target], &problem))
                return failed(problem);
    if (!scriptSteps(args, run.snapshotFile, &steps, &problem, &renamed))
        return usage(problem, args);
    if (!steps.empty() && !run.script.hand(steps))
        return failed(std::string("cannot write the plug-in's script: ") + std::strerror(errno));
    return 0;
}

// The composition's path and the picture the effect is applied to (a
// transparent one of --size). 0, or the exit status.
int openInputs(const Arguments& args, InstanceRun& run)
{
    if (!args.comp.empty()) {
        run.compPath = absolutePath(args.comp);
        if (run.compPath.empty())
            return failed("cannot read the composition " + args.comp + ": " + std::strerror(errno));
    } else if (!run.project.comp.empty()) {
        run.compPath = run.project.resolve(run.project.comp);
    }
    const bool takesInput = args.command == Command::Render || args.command == Command::Editor;
    std::string problem;
    if (takesInput && args.input.empty()) {
        run.input.width = args.width;
        run.input.height = args.height;
        run.input.pixels.assign(size_t(run.input.width) * size_t(run.input.height), PF_Pixel{0, 0, 0, 0});
    } else if (takesInput && !readPictureFile(args.input, &run.input, &problem)) {
        return failed(args.input + ": " + problem);
    }
    return 0;
}

// The plug-in (the editor's front end) of the project's effect, with its
// composition and the input in its effect layer, set up. 0, or the exit
// status.
int setUpPlugin(const Arguments& args, InstanceRun& run)
{
    const bool takesInput = args.command == Command::Render || args.command == Command::Editor;
    run.plugin = args.command == Command::Editor ? loadFrontEnd(args) : loadPlugin(args);
    if (!run.plugin)
        return 1;
    EffectPlugin& plugin = *run.plugin;
    const Project& project = run.project;
    if (!project.matchName.empty() && project.matchName != plugin.properties().match_name) {
        HostFileError wrong{kFileRefused, "the project is for the effect \"" + project.matchName + "\", not \"" +
                                              plugin.properties().match_name + "\"",
                            project.path, 0};
        return failed(wrong.text());
    }
    auto comp = std::make_unique<Composition>();
    HostFileError error;
    if (!run.compPath.empty()) {
        if (!openComposition(run.compPath, comp.get(), &error))
            return failed(error.text());
    } else if (takesInput) {
        // Without a composition the picture fills one of its own size.
        comp->width = run.input.width;
        comp->height = run.input.height;
    } else if (args.width > 0) {
        comp->width = args.width;
        comp->height = args.height;
    }
    // A layer made for the effect shows the input from the start.
    const bool shown = takesInput && comp->ensureEffectLayer(&run.input);
    plugin.setComposition(std::move(comp));
    if (takesInput && !shown)
        plugin.composition().effectLayer()->picture = std::move(run.input);
    if (!commandSucceeded(plugin.globalSetup(), PF_Cmd_GLOBAL_SETUP) ||
        !commandSucceeded(plugin.paramsSetup(), PF_Cmd_PARAMS_SETUP))
        return 1;
    return 0;
}

// The settings flattened into the project that will be saved.
int flattenInto(EffectInstance& instance, Project* out)
{
    out->hasFlat = false;
    CommandOutcome saved = instance.flattenAndResetup(&out->flat);
    if (!commandSucceeded(saved, PF_Cmd_SEQUENCE_FLATTEN))
        return 1;
    out->hasFlat = !out->flat.empty();
    return 0;
}

// One instance: the project's values and the command line's, its sequence
// set up (from the project's flattened settings when it has them), the
// command's steps, the settings kept when the project is saved, and the
// sequence set down. The exit status.
int runOnInstance(const Arguments& args, InstanceRun& run)
{
    const Project& project = run.project;
    EffectInstance instance(*run.plugin);
    if (!applyProject(project, instance))
        return 1;
    std::string problem;
    if (bool unreadable = false; !applyOptions(args, instance, &run.out, &problem, &unreadable))
        return unreadable ? failed(problem) : usage(problem, args);
    CommandOutcome setup = project.hasFlat ? instance.resetupFrom(project.flat) : instance.sequenceSetup();
    const PF_Cmd setupCmd = project.hasFlat ? PF_Cmd_SEQUENCE_RESETUP : PF_Cmd_SEQUENCE_SETUP;
    int status = 0;
    if (!commandSucceeded(setup, setupCmd)) {
        if (project.hasFlat) {
            HostFileError refused{kFileRefused,
                                  "the effect refused the flattened data (code " + std::to_string(setup.result) + ")",
                                  project.path, project.flatLine};
            failed(refused.text());
        }
        status = 1;
    } else {
        status = runSteps(args, *run.plugin, instance, &run.out, run.session, run.outputs);
        if (status == 0 && !run.projectOut.empty())
            status = flattenInto(instance, &run.out);
    }
    if (!commandSucceeded(instance.sequenceSetdown(), PF_Cmd_SEQUENCE_SETDOWN))
        status = 1;
    return status;
}

// The project written (never one that fxhost itself would refuse to read),
// the snapshots checked, and every output put in place. The exit status.
int finishOutputs(InstanceRun& run, const std::vector<ParamDeclaration>& params)
{
    std::string problem;
    if (!run.projectOut.empty()) {
        if (!projectValuesFit(run.out, params, &problem))
            return failed("the effect left a value it does not take (" + problem + "); " + run.projectOut +
                          " is not written");
        if (!run.outputs.write(run.projectOut, run.out.write(), &problem))
            return failed(problem);
    }
    for (const Snapshot& snapshot : run.snapshots) {
        struct stat written;
        if (::stat(snapshot.file.c_str(), &written) != 0 || written.st_size == 0)
            return failed(snapshot.name + " was not written to " + snapshot.target);
    }
    if (!standardOutputWritten())
        return 1;
    if (!run.outputs.commit(&problem))
        return failed(problem);
    return 0;
}

}  // namespace

int runInstance(const Arguments& args)
{
    // Room for a 4K frame's pictures, layers and OpenGL buffers; only what
    // is used is faulted in.
    keepHeapOnHugePages(size_t(256) << 20);
    InstanceRun run;
    run.projectOut = projectOutOf(args);
    if (int status = readCommandLine(args, run))
        return status;
    if (int status = openInputs(args, run))
        return status;
    // The effect's set-up makes its preset folder and copies the default
    // presets into it, as on every run: the values are checked against the
    // parameters (the presets too) the command then gives them to.
    if (int status = setUpPlugin(args, run))
        return status;
    std::string problem;
    if (!valuesTaken(args, *run.plugin, &problem) ||
        !outputsStandApart(args, run.projectOut, run.project, run.plugin->composition(), run.session, &problem))
        return usage(problem, args);
    // Only now is anything made, the outputs' trial files first.
    if (!outputsWritable(args, run.projectOut))
        return 1;
    if (int status = prepareScripts(args, run))
        return status;
    run.out = run.project;
    run.out.matchName = run.plugin->properties().match_name;
    if (!args.comp.empty())
        run.out.comp = run.compPath;
    int status = runOnInstance(args, run);
    const std::vector<ParamDeclaration> params = run.plugin->params();
    if (!commandSucceeded(run.plugin->globalSetdown(), PF_Cmd_GLOBAL_SETDOWN) && status == 0)
        status = 1;
    if (status != 0)
        return status;
    return finishOutputs(run, params);
}
