// fxhost: the command-line effect host.
//   fxhost demo OUT        writes a nested keyword object to OUT, reads it back
//                          and prints what was read.
//   fxhost info PLUGIN     the plug-in's property record, about text, flags and
//                          parameter table.
//   fxhost project PLUGIN -o P   makes or edits a project: one instance of the
//                          effect with its values, layers, composition and
//                          flattened sequence data.
//   fxhost render PLUGIN -i IN -o OUT   renders IN (a PNG, a JPEG or a
//                          movie) through the effect into OUT, a PNG of IN's
//                          (downsampled) size; --size WxH instead of -i IN: a
//                          transparent input of that size. A movie layer
//                          shows its frame of the time rendered. One line of
//                          progress per frame on standard error.
//   fxhost change PLUGIN --project P --param NAME=VALUE   the user changes one
//                          parameter: the effect is told, its parameter
//                          interface updated; prints the values it changed
//                          and the interface flags that differ from the
//                          declarations; saves into P or -o OUT. --new (with
//                          -o) starts a new instance instead, of the size of
//                          --comp C or --size WxH; --answer A (yes, no, ok,
//                          cancel or name=TEXT) answers the next question.
//   fxhost options PLUGIN --project P [--script S] [--snapshot PNG]   the
//                          effect's options dialog, run by the steps of S;
//                          prints the settings that changed; saves.
//   fxhost editor PLUGIN --project P -i IN|--size WxH [--time FRAME]
//                          [--startup] [--script S] [--snapshot-dir D]   the
//                          effect's set-up editor, run in this process by the
//                          front end the plug-in file is built from: a draft
//                          frame at FRAME, the start-up dialog when asked,
//                          then the main set-up window while the steps of S
//                          run (`snapshot NAME` writes D/NAME.png; D/main.png
//                          comes at the end); prints the camera, the lights
//                          and the selection; saves nothing.
// Plug-ins get their answers and scripts through FXHOST_UI_SCRIPT (see
// platform/win/ui_script.h); info --shift holds Shift while it asks.
// Options of every plug-in command: --appl-id XXXX (host id, "FXTC"), --api
// M.N (effect API version, 12.11). Of project and render: --project P0
// (start from a project), --comp C, --set P=V, --key P@FRAME=V,
// --layer P=ID|FILE|none, where P is a parameter id or name and FILE a
// picture or a movie. Of render:
// --quality draft|best, --frames A-B (OUT holds %04d for the frame number),
// --shutter-angle DEG, --shutter-phase DEG, --downsample N, --save-project P,
// --abort-after N (the host asks to stop after N progress calls).
// Exit status: 0 success, 1 failure (the plug-in's error, a damaged or
// unreadable file), 2 bad usage.

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "effects/quessary/quessary.h"
#include "effects/torvalen/torvalen.h"
#include "host/demo_scene.h"
#include "host/editor_session.h"
#include "host/effect_host.h"
#include "host/host_session.h"
#include "host/image_files.h"
#include "host/param_values.h"
#include "host/plugin_info.h"
#include "host/project_file.h"
#include "host/host_text.h"
#include "platform/win/ui_script.h"

namespace {

const char* const kUsage =
    "usage: fxhost demo OUT\n"
    "       fxhost info PLUGIN [--shift] [--appl-id XXXX] [--api M.N]\n"
    "       fxhost project PLUGIN -o PROJECT [--project P] [--comp C] [--set P=V]... [--key P@FRAME=V]...\n"
    "                      [--layer P=ID|FILE|none]... [--appl-id XXXX] [--api M.N]\n"
    "       fxhost render PLUGIN -i IN|--size WxH -o OUT [--quality draft|best] [--frames A-B]\n"
    "                     [--shutter-angle DEG] [--shutter-phase DEG] [--downsample N] [--project P]\n"
    "                     [--save-project P] [--comp C]\n"
    "                     [--set P=V]... [--key P@FRAME=V]... [--layer P=ID|FILE|none]... [--abort-after N]\n"
    "                     [--appl-id XXXX] [--api M.N]\n"
    "       fxhost change PLUGIN (--project P | --new -o OUT) --param P=V [--answer yes|no|ok|cancel|name=TEXT]...\n"
    "                     [-o OUT] [--comp C] [--size WxH] [--appl-id XXXX] [--api M.N]\n"
    "       fxhost options PLUGIN (--project P | --new -o OUT) [--script S] [--snapshot PNG] [-o OUT] [--comp C]\n"
    "                      [--size WxH] [--appl-id XXXX] [--api M.N]\n"
    "       fxhost editor PLUGIN --project P -i IN|--size WxH [--time FRAME] [--startup] [--script S]\n"
    "                     [--snapshot-dir D] [--downsample N] [--comp C] [--set P=V]... [--key P@FRAME=V]...\n"
    "                     [--layer P=ID|FILE|none]... [--appl-id XXXX] [--api M.N]\n";

int usage(const std::string& problem = std::string())
{
    if (!problem.empty())
        std::fprintf(stderr, "fxhost: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

int runDemo(const char* outPath)
{
    HostSession session;

    DemoScene scene;
    fillDemoScene(scene, 4);
    BinaryFile outFile(outPath);
    if (outFile.openWrite() != 0) {
        std::fprintf(stderr, "fxhost: cannot write %s\n", outPath);
        return 1;
    }
    bool lost;
    {
        FileStream writer(&scene);
        writer.setOutput(&outFile);
        scene.writeObject(writer);
        lost = writer.writeFailed();
    }
    // The last buffered bytes reach the file only now.
    if (outFile.close() != 0 || lost) {
        int error = outFile.writeError();
        std::fprintf(stderr, "fxhost: cannot write %s: %s\n", outPath, std::strerror(error != 0 ? error : EIO));
        return 1;
    }

    DemoScene copy;
    BinaryFile inFile(outPath);
    if (inFile.openRead() != 0) {
        std::fprintf(stderr, "fxhost: cannot read %s\n", outPath);
        return 1;
    }
    FileStream reader(&copy);
    reader.setInput(&inFile);
    if (readDemoScene(reader) != 0) {
        std::fprintf(stderr, "fxhost: %s: %s\n", outPath, sceneMessage());
        return 1;
    }
    std::string fileText;
    {
        inFile.close();
        if (inFile.openRead() != 0)
            return 1;
        char buffer[65536];
        size_t n;
        while ((n = inFile.read(buffer, sizeof buffer)) > 0)
            fileText.append(buffer, n);
    }

    // What was read, written again through host memory.
    PF_Handle handle = hostNewHandle(4096);
    if (!handle) {
        std::fprintf(stderr, "fxhost: out of memory\n");
        return 1;
    }
    std::string readText;
    {
        HandleStream writer(&copy);
        writer.setOutput(handle, 0);
        copy.writeObject(writer);
        const char* bytes = static_cast<const char*>(hostLockHandle(handle));
        readText.assign(bytes, writer.writePosition());
        hostUnlockHandle(handle);
    }
    hostDisposeHandle(handle);

    std::fwrite(readText.data(), 1, readText.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fxhost: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    if (readText != fileText) {
        std::fprintf(stderr, "fxhost: what was read back differs from %s\n", outPath);
        return 1;
    }
    return 0;
}

// ---- plug-in commands ----

enum class Command { Info, Project, Render, Change, Options, Editor };

struct Arguments {
    std::string plugin;
    std::string output;
    std::string project;
    std::string comp;
    std::vector<std::string> sets, keys, layers;
    HostOptions options;
    // render only
    std::string input;
    std::string saveProject;
    bool frameRange = false;
    int64_t firstFrame = 0, lastFrame = 0;
    PF_Fixed shutterAngle = 0, shutterPhase = 0;
    // change and options
    bool fresh = false;
    int32_t width = 0, height = 0;
    std::string param;
    std::vector<std::string> answers;
    std::string script, snapshot;
    // editor
    int64_t frame = 0;
    bool startup = false;
    std::string snapshotDir;
    // info
    bool shift = false;
};

// The largest layer side --size takes.
constexpr int64_t kMaxSide = 30000;

bool parseSize(const std::string& text, Arguments* args)
{
    const size_t x = text.find('x');
    int64_t w, h;
    if (x == std::string::npos || !parseWholeInt(text.substr(0, x), &w) || !parseWholeInt(text.substr(x + 1), &h) ||
        w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    args->width = int32_t(w);
    args->height = int32_t(h);
    return true;
}

// The highest frame number and the most frames one command renders.
constexpr int64_t kMaxFrame = 999999;
constexpr int64_t kMaxFrameCount = 100000;
constexpr char kFrameNumber[] = "%04d";

bool parseFrames(const std::string& text, Arguments* args)
{
    size_t dash = text.find('-');
    const std::string first = text.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
    int64_t a, b;
    if (!parseWholeInt(first, &a) || !parseWholeInt(last, &b) || a < 0 || b < a || b > kMaxFrame ||
        b - a >= kMaxFrameCount)
        return false;
    args->frameRange = true;
    args->firstFrame = a;
    args->lastFrame = b;
    return true;
}

// Degrees within [low, high] as a fraction of a whole turn in 16.16.
bool parseDegrees(const std::string& text, double low, double high, PF_Fixed* value)
{
    double degrees;
    if (!parseWholeDouble(text, &degrees) || !(degrees >= low && degrees <= high))
        return false;
    *value = PF_Fixed(std::lround(degrees / 360.0 * 65536.0));
    return true;
}

bool parseApi(const std::string& text, PF_SpecVersion* version)
{
    size_t dot = text.find('.');
    int64_t major, minor;
    if (dot == std::string::npos || !parseWholeInt(text.substr(0, dot), &major) ||
        !parseWholeInt(text.substr(dot + 1), &minor) || major < 0 || major > 32767 || minor < 0 || minor > 32767)
        return false;
    version->major = int16_t(major);
    version->minor = int16_t(minor);
    return true;
}

// Parses the options after the plug-in, those of the command only.
bool parseArguments(int argc, char** argv, Command command, Arguments* args, std::string* problem)
{
    const bool projectOptions = command != Command::Info;
    const bool renderOptions = command == Command::Render;
    const bool userOptions = command == Command::Change || command == Command::Options;
    const bool editor = command == Command::Editor;
    // The editor reads its input as render does.
    const bool inputOptions = renderOptions || editor;
    args->plugin = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (userOptions && option == "--new") {
            args->fresh = true;
            continue;
        }
        if (command == Command::Info && option == "--shift") {
            args->shift = true;
            continue;
        }
        if (editor && option == "--startup") {
            args->startup = true;
            continue;
        }
        if (i + 1 >= argc) {
            *problem = "option " + option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--appl-id") {
            if (value.size() != 4) {
                *problem = "a host id has four characters";
                return false;
            }
            char code[5];
            std::memcpy(code, value.c_str(), 5);
            args->options.applId = fourCharCode(code);
        } else if (option == "--api") {
            if (!parseApi(value, &args->options.api)) {
                *problem = "an API version is MAJOR.MINOR";
                return false;
            }
        } else if (projectOptions && !editor && option == "-o") {
            args->output = value;
        } else if (projectOptions && option == "--project") {
            args->project = value;
        } else if (projectOptions && option == "--comp") {
            args->comp = value;
        } else if (projectOptions && option == "--set") {
            args->sets.push_back(value);
        } else if (projectOptions && option == "--key") {
            args->keys.push_back(value);
        } else if (projectOptions && option == "--layer") {
            args->layers.push_back(value);
        } else if (inputOptions && option == "-i") {
            args->input = value;
        } else if (renderOptions && option == "--quality") {
            if (value != "draft" && value != "best") {
                *problem = "the quality is draft or best";
                return false;
            }
            args->options.quality = value == "draft" ? PF_Quality_LO : PF_Quality_HI;
        } else if (renderOptions && option == "--frames") {
            if (!parseFrames(value, args)) {
                *problem = "frames are FIRST-LAST, whole numbers from 0 to " + std::to_string(kMaxFrame) +
                           ", at most " + std::to_string(kMaxFrameCount) + " of them";
                return false;
            }
        } else if (renderOptions && option == "--shutter-angle") {
            if (!parseDegrees(value, 0, 720, &args->shutterAngle)) {
                *problem = "a shutter angle is 0 to 720 degrees";
                return false;
            }
        } else if (renderOptions && option == "--shutter-phase") {
            if (!parseDegrees(value, -360, 360, &args->shutterPhase)) {
                *problem = "a shutter phase is -360 to 360 degrees";
                return false;
            }
        } else if (inputOptions && option == "--downsample") {
            int64_t n;
            if (!parseWholeInt(value, &n) || n < 1 || n > 16) {
                *problem = "downsampling is a whole number from 1 to 16";
                return false;
            }
            args->options.downsample = int32_t(n);
        } else if (renderOptions && option == "--save-project") {
            args->saveProject = value;
        } else if (renderOptions && option == "--abort-after") {
            int64_t n;
            if (!parseWholeInt(value, &n) || n < 0) {
                *problem = "--abort-after takes a count of progress calls";
                return false;
            }
            args->options.abortAfter = n;
        } else if ((userOptions || inputOptions) && option == "--size") {
            if (!parseSize(value, args)) {
                *problem = "a size is WIDTHxHEIGHT, whole numbers from 1 to " + std::to_string(kMaxSide);
                return false;
            }
        } else if (command == Command::Change && option == "--param") {
            if (!args->param.empty()) {
                *problem = "change takes one --param";
                return false;
            }
            args->param = value;
        } else if (command == Command::Change && option == "--answer") {
            if (value != "yes" && value != "no" && value != "ok" && value != "cancel" && value.rfind("name=", 0) != 0) {
                *problem = "an answer is yes, no, ok, cancel or name=TEXT";
                return false;
            }
            args->answers.push_back(value);
        } else if ((command == Command::Options || editor) && option == "--script") {
            args->script = value;
        } else if (editor && option == "--time") {
            if (!parseWholeInt(value, &args->frame) || args->frame < 0 || args->frame > kMaxFrame) {
                *problem = "a time is a frame number from 0 to " + std::to_string(kMaxFrame);
                return false;
            }
        } else if (editor && option == "--snapshot-dir") {
            args->snapshotDir = value;
        } else if (command == Command::Options && option == "--snapshot") {
            args->snapshot = value;
        } else {
            *problem = "unknown option " + option;
            return false;
        }
    }
    if (userOptions) {
        if (args->fresh == !args->project.empty()) {
            *problem = "give either the project to change (--project P) or --new";
            return false;
        }
        if (args->fresh && args->output.empty()) {
            *problem = "a new instance needs the project to write (-o OUT)";
            return false;
        }
        if (command == Command::Change && args->param.empty()) {
            *problem = "the parameter to change is missing (--param NAME=VALUE)";
            return false;
        }
    }
    if (command == Command::Project && args->output.empty()) {
        *problem = "the project to write is missing (-o PROJECT)";
        return false;
    }
    if (editor && args->project.empty()) {
        *problem = "the project to edit is missing (--project P)";
        return false;
    }
    if (editor && args->input.empty() && args->width == 0) {
        *problem = "the picture to read is missing (-i IN or --size WxH)";
        return false;
    }
    if (inputOptions) {
        if ((args->input.empty() && args->width == 0) || (renderOptions && args->output.empty())) {
            *problem = "the picture to read and the one to write are missing (-i IN -o OUT)";
            return false;
        }
        if (!args->input.empty() && args->width != 0) {
            *problem = "the input is a picture (-i) or a size (--size), not both";
            return false;
        }
        if (int64_t(args->width) * args->height > kMaxPicturePixels) {
            *problem = "a transparent input holds at most " + std::to_string(kMaxPicturePixels) + " pixels";
            return false;
        }
        if (args->frameRange && args->output.find(kFrameNumber) == std::string::npos) {
            *problem = "with --frames the output name holds %04d for the frame number";
            return false;
        }
    }
    return true;
}

std::string absolutePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::unique_ptr<EffectPlugin> loadPlugin(const Arguments& args)
{
    std::string problem;
    std::unique_ptr<EffectPlugin> plugin = EffectPlugin::load(args.plugin, &problem);
    if (!plugin) {
        std::fprintf(stderr, "fxhost: cannot load %s: %s\n", args.plugin.c_str(), problem.c_str());
        return nullptr;
    }
    plugin->options = args.options;
    return plugin;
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

// ---- answers and scripts for the plug-in's window layer ----

// The steps the plug-in's window layer reads when it starts: a file named in
// FXHOST_UI_SCRIPT while the command runs, removed afterwards.
class PluginScript {
public:
    PluginScript() = default;
    PluginScript(const PluginScript&) = delete;
    PluginScript& operator=(const PluginScript&) = delete;
    ~PluginScript()
    {
        if (!path_.empty())
            std::remove(path_.c_str());
    }
    // Writes the steps into a file of their own and names it; false when the
    // file cannot be written.
    bool hand(const std::string& steps)
    {
        char pattern[] = "/tmp/fxhost-script-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            return false;
        path_ = pattern;
        const bool written = ::write(fd, steps.data(), steps.size()) == ssize_t(steps.size());
        if (::close(fd) != 0 || !written)
            return false;
        ::setenv(kUiScriptVariable, path_.c_str(), 1);
        return true;
    }

private:
    std::string path_;
};

// The steps the command hands the plug-in: the answers of change, Shift held
// for info, the snapshot and the script of options. A script is checked
// first; false (with the problem) for one that does not parse or a text that
// cannot be a step.
bool scriptSteps(const Arguments& args, std::string* steps, std::string* problem)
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
    if (!args.snapshot.empty()) {
        if (args.snapshot.find_first_of("\r\n") != std::string::npos) {
            *problem = "a snapshot's path is one line";
            return false;
        }
        *steps += "snapshot " + quoted(args.snapshot) + "\n";
    }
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

// Hands the command's steps to the plug-in; the exit status of a failure, or 0.
int handSteps(const Arguments& args, PluginScript& script)
{
    std::string steps, problem;
    if (!scriptSteps(args, &steps, &problem))
        return usage(problem);
    if (!steps.empty() && !script.hand(steps)) {
        std::fprintf(stderr, "fxhost: cannot write the plug-in's script: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int runInfo(int argc, char** argv)
{
    Arguments args;
    std::string problem;
    if (!parseArguments(argc, argv, Command::Info, &args, &problem))
        return usage(problem);
    PluginScript script;
    if (int status = handSteps(args, script))
        return status;
    std::unique_ptr<EffectPlugin> plugin = loadPlugin(args);
    if (!plugin)
        return 1;
    if (!commandSucceeded(plugin->globalSetup(), PF_Cmd_GLOBAL_SETUP))
        return 1;
    CommandOutcome about = plugin->about();
    if (!commandSucceeded(about, PF_Cmd_ABOUT))
        return 1;
    if (!commandSucceeded(plugin->paramsSetup(), PF_Cmd_PARAMS_SETUP))
        return 1;
    std::string text = describePlugin(*plugin, about.out.return_msg);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fxhost: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return commandSucceeded(plugin->globalSetdown(), PF_Cmd_GLOBAL_SETDOWN) ? 0 : 1;
}

// ---- project ----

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

// Applies --set, --key and --layer to the instance and to the project that
// will be written; false with a reason for anything it cannot take.
bool applyOptions(const Arguments& args, EffectInstance& instance, Project* out, std::string* problem)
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
    std::string name, text;
    for (const std::string& set : args.sets) {
        if (!split(set, &name, &text))
            return false;
        int index = findParameter(params, name, problem);
        if (index < 0)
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
        if (index < 0)
            return false;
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
            std::string reason;
            if (binding.file.empty() || !readPictureFile(binding.file, &picture, &reason)) {
                *problem = text + ": not a picture the host can read" + (reason.empty() ? "" : " (" + reason + ")");
                return false;
            }
            out->layers[id] = ProjectLayer{0, 0, binding.file};
        }
        instance.bindLayer(index, binding);
    }
    return true;
}

// The output file of a frame: every %04d in the name becomes the frame
// number (nothing else of the name is read as a format).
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

// Renders the frames into their files; the exit status.
int renderFrames(const Arguments& args, EffectPlugin& plugin, EffectInstance& instance)
{
    const Composition& comp = plugin.composition();
    const HostPicture& input = comp.effectLayer()->picture;
    const int32_t n = plugin.options.downsample;
    instance.shutterAngle = args.shutterAngle;
    instance.shutterPhase = args.shutterPhase;
    for (int64_t frame = args.firstFrame; frame <= args.lastFrame; ++frame) {
        instance.currentTime = int32_t(frame * comp.timeStep());
        std::vector<uint8_t> storage;
        PF_LayerDef output =
            makeOutputFrame(downsampledSide(input.width, n), downsampledSide(input.height, n), storage);
        if (!commandSucceeded(instance.render(&output), PF_Cmd_RENDER))
            return 1;
        const std::string path = frameFileName(args, frame);
        std::string problem;
        if (!writeFramePng(path, output, &problem)) {
            std::fprintf(stderr, "fxhost: cannot write %s: %s\n", path.c_str(), problem.c_str());
            return 1;
        }
        std::fprintf(stderr, "fxhost: frame %lld (%lld of %lld): %s\n", static_cast<long long>(frame),
                     static_cast<long long>(frame - args.firstFrame + 1),
                     static_cast<long long>(args.lastFrame - args.firstFrame + 1), path.c_str());
    }
    return 0;
}


// ---- change and options ----

std::string valueText(const ParamDeclaration& param, const ParamValue& v)
{
    const PF_ParamDef& def = param.def;
    switch (def.param_type) {
    case PF_Param_POPUP: {
        const std::vector<std::string> entries = popupEntries(def.u.popup.names);
        const int n = int(v.v[0]);
        std::string text = std::to_string(n);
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

// The user sets one parameter: the effect hears of it, the host takes back
// the values it flagged as changed, then the effect updates its interface.
// Prints the changed values and the interface flags that differ from the
// declarations. The exit status.
int changeParameter(const Arguments& args, EffectInstance& instance, Project* out)
{
    const std::vector<ParamDeclaration>& params = instance.plugin().params();
    std::string problem;
    const size_t equals = args.param.find('=');
    if (equals == std::string::npos)
        return usage("\"" + args.param + "\" is not NAME=VALUE");
    const int index = findParameter(params, args.param.substr(0, equals), &problem);
    if (index < 0)
        return usage(problem);
    if (params[size_t(index)].def.param_type == PF_Param_LAYER)
        return usage("parameter " + args.param.substr(0, equals) + " is a layer: use project --layer");
    ParamValue value;
    if (!parseParamValue(params[size_t(index)], args.param.substr(equals + 1), &value, &problem))
        return usage(problem);
    instance.setValue(index, value);
    out->values[params[size_t(index)].def.id] = ProjectValue{};
    out->values[params[size_t(index)].def.id].values = paramNumbers(params[size_t(index)], value);

    PF_UserChangedParamExtra extra{index};
    CommandOutcome changed = instance.command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    if (!commandSucceeded(changed, PF_Cmd_USER_CHANGED_PARAM))
        return 1;
    for (size_t i = 1; i < params.size() && i < changed.params.size(); ++i) {
        const PF_ParamDef& def = changed.params[i];
        const PF_ParamType type = params[i].def.param_type;
        const bool holdsValue = type == PF_Param_FLOAT_SLIDER || type == PF_Param_FIX_SLIDER ||
                                type == PF_Param_POPUP || type == PF_Param_CHECKBOX || type == PF_Param_COLOR;
        if (!(def.change_flags & PF_ChangeFlag_CHANGED_VALUE) || !holdsValue)
            continue;
        const ParamValue taken = valueOfParam(def);
        instance.setValue(int(i), taken);
        ProjectValue& stored = out->values[params[i].def.id];
        stored.keys.clear();
        stored.values = paramNumbers(params[i], taken);
        std::printf("value %d \"%s\" %s\n", int(params[i].def.id), params[i].def.name,
                    valueText(params[i], taken).c_str());
    }
    if (!commandSucceeded(instance.command(PF_Cmd_UPDATE_PARAMS_UI), PF_Cmd_UPDATE_PARAMS_UI))
        return 1;
    for (size_t i = 1; i < params.size(); ++i)
        if (instance.uiFlags(int(i)) != params[i].def.ui_flags)
            std::printf("ui %d \"%s\" %s\n", int(params[i].def.id), params[i].def.name,
                        uiFlagNames(instance.uiFlags(int(i))).c_str());
    return 0;
}

// The lines of a text.
std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The options dialog; prints the lines of the flattened settings that it
// changed. The exit status.
int showOptions(EffectInstance& instance)
{
    std::string before, after;
    if (!commandSucceeded(instance.flattenAndResetup(&before), PF_Cmd_SEQUENCE_FLATTEN) ||
        !commandSucceeded(instance.command(PF_Cmd_DO_DIALOG), PF_Cmd_DO_DIALOG) ||
        !commandSucceeded(instance.flattenAndResetup(&after), PF_Cmd_SEQUENCE_FLATTEN))
        return 1;
    const std::vector<std::string> was = textLines(before), now = textLines(after);
    auto binary = [](const std::string& line) {
        return std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) >= 0x7f; });
    };
    for (size_t i = 0; i < now.size(); ++i) {
        if ((i < was.size() && was[i] == now[i]) || binary(now[i]))
            continue;
        const size_t first = now[i].find_first_not_of(' ');
        if (first != std::string::npos)
            std::printf("%s\n", now[i].substr(first).c_str());
    }
    return 0;
}

// project and render: one instance of the effect with the project's and the
// options' values, layers and composition. project writes its settings into
// a project; render renders its frames and, when asked, saves the project.
int runInstance(int argc, char** argv, Command command)
{
    Arguments args;
    std::string problem;
    if (!parseArguments(argc, argv, command, &args, &problem))
        return usage(problem);
    const bool rendering = command == Command::Render;
    const bool editing = command == Command::Editor;
    const bool takesInput = rendering || editing;
    const bool userCommand = command == Command::Change || command == Command::Options;
    const std::string projectOut = editing     ? std::string()
                                   : rendering ? args.saveProject
                                   : userCommand && args.output.empty() ? args.project
                                                                        : args.output;
    PluginScript script;
    EditorSession session;
    if (editing) {
        // The editor's window layer is this process's own: the script goes
        // to it directly, and one named in the environment is not read.
        ::unsetenv(kUiScriptVariable);
        session.frame = args.frame;
        session.startup = args.startup;
        session.snapshotDir = args.snapshotDir;
        struct stat folder;
        if (!args.snapshotDir.empty() && (::stat(args.snapshotDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
            return usage("the snapshot folder " + args.snapshotDir + " is not a folder");
        if (!args.script.empty() && !readEditorScript(args.script, &session, &problem))
            return usage(problem);
    } else if (int status = handSteps(args, script)) {
        return status;
    }

    Project project;
    HostFileError error;
    if (!args.project.empty() && !openProject(args.project, &project, &error)) {
        std::fprintf(stderr, "fxhost: %s\n", error.text().c_str());
        return 1;
    }
    std::string compPath;
    if (!args.comp.empty()) {
        compPath = absolutePath(args.comp);
        if (compPath.empty())
            return usage("cannot find the composition " + args.comp);
    } else if (!project.comp.empty()) {
        compPath = project.resolve(project.comp);
    }
    HostPicture input;
    if (takesInput && args.input.empty()) {
        input.width = args.width;
        input.height = args.height;
        input.pixels.assign(size_t(input.width) * size_t(input.height), PF_Pixel{0, 0, 0, 0});
    } else if (takesInput && !readPictureFile(args.input, &input, &problem)) {
        std::fprintf(stderr, "fxhost: %s: %s\n", args.input.c_str(), problem.c_str());
        return 1;
    }

    std::unique_ptr<EffectPlugin> plugin = editing ? loadFrontEnd(args) : loadPlugin(args);
    if (!plugin)
        return 1;
    if (!project.matchName.empty() && project.matchName != plugin->properties().match_name) {
        HostFileError wrong{kFileRefused, "the project is for the effect \"" + project.matchName + "\", not \"" +
                                              plugin->properties().match_name + "\"",
                            project.path, 0};
        std::fprintf(stderr, "fxhost: %s\n", wrong.text().c_str());
        return 1;
    }
    auto comp = std::make_unique<Composition>();
    if (!compPath.empty()) {
        if (!openComposition(compPath, comp.get(), &error)) {
            std::fprintf(stderr, "fxhost: %s\n", error.text().c_str());
            return 1;
        }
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
        } else if (!applyOptions(args, instance, &out, &problem)) {
            status = usage(problem);
        } else {
            CommandOutcome setup = project.hasFlat ? instance.resetupFrom(project.flat) : instance.sequenceSetup();
            const PF_Cmd setupCmd = project.hasFlat ? PF_Cmd_SEQUENCE_RESETUP : PF_Cmd_SEQUENCE_SETUP;
            if (!commandSucceeded(setup, setupCmd)) {
                if (project.hasFlat) {
                    HostFileError refused{kFileRefused,
                                          "the effect refused the flattened data (code " +
                                              std::to_string(setup.result) + ")",
                                          project.path, project.flatLine};
                    std::fprintf(stderr, "fxhost: %s\n", refused.text().c_str());
                }
                status = 1;
            } else {
                if (rendering)
                    status = renderFrames(args, *plugin, instance);
                else if (command == Command::Change)
                    status = changeParameter(args, instance, &out);
                else if (command == Command::Options)
                    status = showOptions(instance);
                else if (editing)
                    status = runEditorSession(instance, session, stdout);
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
    if (!commandSucceeded(plugin->globalSetdown(), PF_Cmd_GLOBAL_SETDOWN) && status == 0)
        status = 1;
    if (status != 0 || projectOut.empty())
        return status;
    if (!saveProject(projectOut, out, &problem)) {
        std::fprintf(stderr, "fxhost: cannot write %s: %s\n", projectOut.c_str(), problem.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "demo") {
        if (argc != 3)
            return usage();
        return runDemo(argv[2]);
    }
    if (command == "info" && argc >= 3)
        return runInfo(argc, argv);
    if (command == "project" && argc >= 3)
        return runInstance(argc, argv, Command::Project);
    if (command == "render" && argc >= 3)
        return runInstance(argc, argv, Command::Render);
    if (command == "change" && argc >= 3)
        return runInstance(argc, argv, Command::Change);
    if (command == "options" && argc >= 3)
        return runInstance(argc, argv, Command::Options);
    if (command == "editor" && argc >= 3)
        return runInstance(argc, argv, Command::Editor);
    return usage();
}
