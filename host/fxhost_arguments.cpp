#include "host/fxhost_arguments.h"

#include <cmath>
#include <cstring>

#include "host/host_text.h"
#include "host/image_files.h"

const char kFrameNumber[] = "%04d";

namespace {

// Bits of the commands an option belongs to.
constexpr unsigned bit(Command c)
{
    return 1u << unsigned(c);
}
constexpr unsigned kDemo = bit(Command::Demo), kInfo = bit(Command::Info), kProject = bit(Command::Project),
                   kRender = bit(Command::Render), kChange = bit(Command::Change), kOptions = bit(Command::Options),
                   kEditor = bit(Command::Editor);
constexpr unsigned kPlugins = kInfo | kProject | kRender | kChange | kOptions | kEditor;
constexpr unsigned kInstances = kProject | kRender | kChange | kOptions | kEditor;

struct OptionSpec {
    const char* name;
    const char* value;  // the value's name in help; null for a switch
    unsigned commands;
    bool repeatable;
    const char* help;
};

// An option's help may differ by command: the first entry that names the
// command is its own.
const OptionSpec kOptionSpecs[] = {
    {"-o", "PROJECT", kProject, false, "the project to write"},
    {"-o", "OUT", kRender, false, "the PNG to write; with --frames its %04d becomes the frame number"},
    {"-o", "OUT", kChange | kOptions, false, "the project to write (else the one --project names)"},
    {"-i", "IN", kRender | kEditor, false, "the picture the effect is applied to (PNG, JPEG or a movie)"},
    {"--size", "WxH", kRender | kEditor, false, "a transparent picture of that size instead of -i IN"},
    {"--size", "WxH", kChange | kOptions, false, "with --new: a layer of that size"},
    {"--project", "P", kChange | kOptions, false, "the project to change, saved again unless -o names another"},
    {"--project", "P", kInstances, false, "start from the project P"},
    {"--comp", "C", kInstances, false, "the composition file the effect's layer lives in"},
    {"--set", "P=V", kInstances, true, "a parameter's value (P its id, or its name)"},
    {"--key", "P@FRAME=V", kInstances, true, "a parameter's keyframe"},
    {"--layer", "P=ID|FILE|none", kInstances, true,
     "a layer parameter bound to a composition layer, a picture or movie file, or nothing"},
    {"--quality", "draft|best", kRender, false, "OpenGL (draft) or the software renderer (best, the default)"},
    {"--frames", "A-B", kRender, false, "renders frames A to B, one file each"},
    {"--shutter-angle", "DEG", kRender, false, "motion blur over DEG degrees (0 to 720) at best quality"},
    {"--shutter-phase", "DEG", kRender, false, "where the shutter opens (-360 to 360 degrees)"},
    {"--downsample", "N", kRender | kEditor, false, "layers reach the effect at 1/N size (1 to 16)"},
    {"--save-project", "P", kRender, false, "also writes what was rendered as the project P"},
    {"--abort-after", "N", kRender, false, "the host asks the effect to stop after N progress calls"},
    {"--new", nullptr, kChange | kOptions, false, "a new instance instead of a project (with -o OUT)"},
    {"--param", "P=V", kChange, false, "the parameter the user changes, and its new value"},
    {"--answer", "yes|no|ok|cancel|name=TEXT", kChange, true, "the answer to the effect's next question"},
    {"--script", "S", kOptions, false, "the steps of user input the dialog runs"},
    {"--script", "S", kEditor, false, "the steps of user input the editor runs"},
    {"--snapshot", "PNG", kOptions, false, "writes the dialog as it opens into PNG"},
    {"--time", "FRAME", kEditor, false, "the frame the editor shows (0 by default)"},
    {"--startup", nullptr, kEditor, false, "shows the start-up dialog first"},
    {"--snapshot-dir", "D", kEditor, false, "the folder (which exists) of the script's snapshots and main.png"},
    {"--shift", nullptr, kInfo, false, "holds Shift while the about text is asked for"},
    {"--appl-id", "XXXX", kPlugins, false, "the host's id, four characters (FXTC by default)"},
    {"--api", "M.N", kPlugins, false, "the effect API version the host claims (12.11 by default)"},
    {"--verbose", nullptr, kDemo | kPlugins, false, "the engine's diagnostics on standard error"},
    {"--help", nullptr, kDemo | kPlugins, false, "this help"},
};

struct CommandSpec {
    Command command;
    const char* name;
    const char* argument;  // the word after the command
    const char* synopsis;  // the required options, then the rest
    const char* summary;
};

const CommandSpec kCommands[] = {
    {Command::Demo, "demo", "OUT", "",
     "Writes a nested keyword object to OUT, reads it back through the engine's keyword reader and prints what "
     "it read. OUT is replaced only once it was written and read back whole."},
    {Command::Info, "info", "PLUGIN", "[--shift] [--appl-id XXXX] [--api M.N]",
     "Prints the plug-in's property record, its about text, the flags of its global set-up and its whole "
     "parameter table."},
    {Command::Project, "project", "PLUGIN", "-o PROJECT [--project P] [--comp C] [--set P=V]... [--key P@FRAME=V]...\n"
     "    [--layer P=ID|FILE|none]...",
     "Makes a project (or changes the one --project names): one instance of the effect with its values, "
     "keyframes, layers, composition and flattened settings."},
    {Command::Render, "render", "PLUGIN", "-i IN|--size WxH -o OUT [--quality draft|best] [--frames A-B]\n"
     "    [--shutter-angle DEG] [--shutter-phase DEG] [--downsample N] [--project P] [--save-project P] [--comp C]\n"
     "    [--set P=V]... [--key P@FRAME=V]... [--layer P=ID|FILE|none]... [--abort-after N]",
     "Renders the picture IN (a PNG, a JPEG or a movie, which shows its frame of the time rendered) through "
     "one instance of the effect into OUT, an RGBA PNG of IN's (downsampled) size. Nothing is written unless "
     "every frame (and the project) is."},
    {Command::Change, "change", "PLUGIN", "(--project P | --new -o OUT) --param P=V [--answer A]... [-o OUT]\n"
     "    [--comp C] [--size WxH] [--set P=V]... [--key P@FRAME=V]... [--layer P=ID|FILE|none]...",
     "The user changes one parameter: the effect hears of it and updates its controls. Prints the values it "
     "changed and the controls whose flags differ from the declarations, and saves the project into P (or OUT)."},
    {Command::Options, "options", "PLUGIN", "(--project P | --new -o OUT) [--script S] [--snapshot PNG] [-o OUT]\n"
     "    [--comp C] [--size WxH] [--set P=V]... [--key P@FRAME=V]... [--layer P=ID|FILE|none]...",
     "Opens the effect's options dialog and runs it by the steps of S, prints the settings that changed and "
     "saves the project; with no script the dialog is cancelled."},
    {Command::Editor, "editor", "PLUGIN", "--project P -i IN|--size WxH [--time FRAME] [--startup] [--script S]\n"
     "    [--snapshot-dir D] [--downsample N] [--comp C] [--set P=V]... [--key P@FRAME=V]...\n"
     "    [--layer P=ID|FILE|none]...",
     "Opens the effect's set-up editor on a draft frame of IN, runs the steps of S and prints the camera, the "
     "lights and the selection. Saves nothing."},
};

const CommandSpec& specOf(Command command)
{
    return kCommands[size_t(command)];
}

// The command's own entry of the option, else any entry, else null.
const OptionSpec* optionNamed(const std::string& name, Command command)
{
    const OptionSpec* any = nullptr;
    for (const OptionSpec& o : kOptionSpecs) {
        if (name != o.name)
            continue;
        if (o.commands & bit(command))
            return &o;
        any = any ? any : &o;
    }
    return any;
}

bool parseSize(const std::string& text, Arguments* args)
{
    const size_t x = text.find('x');
    int64_t w, h;
    if (x == std::string::npos || !parseWholeInt(text.substr(0, x), &w) || !parseWholeInt(text.substr(x + 1), &h) ||
        !pictureSizeAllowed(w, h))
        return false;
    args->width = int32_t(w);
    args->height = int32_t(h);
    return true;
}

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

// Takes one option's value into the arguments; false with the problem.
bool takeOption(const std::string& option, const std::string& value, Arguments* args, std::string* problem)
{
    auto refuse = [&](const std::string& why) {
        *problem = why;
        return false;
    };
    if (option == "--appl-id") {
        if (value.size() != 4)
            return refuse("a host id has four characters");
        char code[5];
        std::memcpy(code, value.c_str(), 5);
        args->options.applId = fourCharCode(code);
    } else if (option == "--api") {
        if (!parseApi(value, &args->options.api))
            return refuse("an API version is MAJOR.MINOR");
    } else if (option == "-o") {
        args->output = value;
    } else if (option == "--project") {
        args->project = value;
    } else if (option == "--comp") {
        args->comp = value;
    } else if (option == "--set") {
        args->sets.push_back(value);
    } else if (option == "--key") {
        args->keys.push_back(value);
    } else if (option == "--layer") {
        args->layers.push_back(value);
    } else if (option == "-i") {
        args->input = value;
    } else if (option == "--quality") {
        if (value != "draft" && value != "best")
            return refuse("the quality is draft or best");
        args->options.quality = value == "draft" ? PF_Quality_LO : PF_Quality_HI;
    } else if (option == "--frames") {
        if (!parseFrames(value, args))
            return refuse("frames are FIRST-LAST, whole numbers from 0 to " + std::to_string(kMaxFrame) +
                          ", at most " + std::to_string(kMaxFrameCount) + " of them");
    } else if (option == "--shutter-angle") {
        if (!parseDegrees(value, 0, 720, &args->shutterAngle))
            return refuse("a shutter angle is 0 to 720 degrees");
    } else if (option == "--shutter-phase") {
        if (!parseDegrees(value, -360, 360, &args->shutterPhase))
            return refuse("a shutter phase is -360 to 360 degrees");
    } else if (option == "--downsample") {
        int64_t n;
        if (!parseWholeInt(value, &n) || n < 1 || n > 16)
            return refuse("downsampling is a whole number from 1 to 16");
        args->options.downsample = int32_t(n);
    } else if (option == "--save-project") {
        args->saveProject = value;
    } else if (option == "--abort-after") {
        int64_t n;
        if (!parseWholeInt(value, &n) || n < 0)
            return refuse("--abort-after takes a count of progress calls");
        args->options.abortAfter = n;
    } else if (option == "--size") {
        if (!parseSize(value, args))
            return refuse(std::string("a size is WIDTHxHEIGHT, ") + kPictureSizeLimit);
    } else if (option == "--param") {
        args->param = value;
    } else if (option == "--answer") {
        if (value != "yes" && value != "no" && value != "ok" && value != "cancel" && value.rfind("name=", 0) != 0)
            return refuse("an answer is yes, no, ok, cancel or name=TEXT");
        args->answers.push_back(value);
    } else if (option == "--script") {
        args->script = value;
    } else if (option == "--time") {
        if (!parseWholeInt(value, &args->frame) || args->frame < 0 || args->frame > kMaxFrame)
            return refuse("a time is a frame number from 0 to " + std::to_string(kMaxFrame));
    } else if (option == "--snapshot-dir") {
        args->snapshotDir = value;
    } else if (option == "--snapshot") {
        args->snapshot = value;
    }
    return true;
}

void takeSwitch(const std::string& option, Arguments* args)
{
    if (option == "--new")
        args->fresh = true;
    else if (option == "--shift")
        args->shift = true;
    else if (option == "--startup")
        args->startup = true;
    else if (option == "--verbose")
        args->verbose = true;
}

// What the options of a command must give together; false with the problem.
bool checkTogether(Command command, Arguments* args, std::string* problem)
{
    auto refuse = [&](const std::string& why) {
        *problem = why;
        return false;
    };
    const bool user = command == Command::Change || command == Command::Options;
    const bool input = command == Command::Render || command == Command::Editor;
    if (user) {
        if (args->fresh == !args->project.empty())
            return refuse("give either the project to change (--project P) or --new");
        if (args->fresh && args->output.empty())
            return refuse("a new instance needs the project to write (-o OUT)");
        if (command == Command::Change && args->param.empty())
            return refuse("the parameter to change is missing (--param NAME=VALUE)");
    }
    if (command == Command::Project && args->output.empty())
        return refuse("the project to write is missing (-o PROJECT)");
    if (command == Command::Editor && args->project.empty())
        return refuse("the project to edit is missing (--project P)");
    if (input) {
        if (args->input.empty() && args->width == 0)
            return refuse("the picture to read is missing (-i IN or --size WxH)");
        if (command == Command::Render && args->output.empty())
            return refuse("the picture to write is missing (-o OUT)");
        if (!args->input.empty() && args->width != 0)
            return refuse("the input is a picture (-i) or a size (--size), not both");
        if (args->frameRange && args->output.find(kFrameNumber) == std::string::npos)
            return refuse("with --frames the output name holds %04d for the frame number");
    }
    return true;
}

// Words wrapped into lines of at most width columns.
std::vector<std::string> wrapped(const std::string& text, size_t width)
{
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines;
}

// The text wrapped after a left column of that width.
std::string besideColumn(std::string left, size_t column, const std::string& text)
{
    left = left.size() < column ? left + std::string(column - left.size(), ' ') : left + "\n" + std::string(column, ' ');
    std::string out;
    for (const std::string& line : wrapped(text, 79 - column))
        out += (out.empty() ? left : std::string(column, ' ')) + line + "\n";
    return out;
}

std::string optionLine(const OptionSpec& o)
{
    const std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    return besideColumn(left, 30, std::string(o.help) + (o.repeatable ? " (may be repeated)" : ""));
}

}  // namespace

bool commandNamed(const std::string& word, Command* command)
{
    for (const CommandSpec& c : kCommands)
        if (word == c.name) {
            *command = c.command;
            return true;
        }
    return false;
}

bool parseArguments(Command command, int argc, const char* const* argv, int first, Arguments* args,
                    std::string* problem)
{
    const CommandSpec& spec = specOf(command);
    args->command = command;
    std::vector<const OptionSpec*> seen;
    bool haveArgument = false;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            args->help = true;
            return true;
        }
        const OptionSpec* option = word.size() > 1 && word[0] == '-' ? optionNamed(word, command) : nullptr;
        if (!option && word.size() > 1 && word[0] == '-') {
            *problem = "unknown option " + word;
            return false;
        }
        if (!option) {
            if (haveArgument) {
                *problem = std::string(spec.name) + " takes one " + spec.argument + ": \"" + word +
                           "\" is one too many";
                return false;
            }
            args->plugin = word;
            haveArgument = true;
            continue;
        }
        if (!(option->commands & bit(command))) {
            *problem = std::string(spec.name) + " takes no option " + word;
            return false;
        }
        for (const OptionSpec* before : seen)
            if (std::strcmp(before->name, option->name) == 0 && !option->repeatable) {
                *problem = "option " + word + " is given twice";
                return false;
            }
        seen.push_back(option);
        if (!option->value) {
            takeSwitch(word, args);
            continue;
        }
        if (i + 1 >= argc) {
            *problem = "option " + word + " needs a value (" + option->value + ")";
            return false;
        }
        if (!takeOption(word, argv[++i], args, problem))
            return false;
    }
    if (!haveArgument) {
        *problem = std::string(spec.name) + " needs its " + spec.argument;
        return false;
    }
    return checkTogether(command, args, problem);
}

std::string commandUsage(Command command)
{
    const CommandSpec& c = specOf(command);
    std::string text = std::string("fxhost ") + c.name + " " + c.argument;
    if (c.synopsis[0])
        text += std::string(" ") + c.synopsis;
    return text + "\n";
}

std::string usageText()
{
    std::string text = "usage: fxhost [--verbose] COMMAND ...\n";
    for (const CommandSpec& c : kCommands) {
        std::string usage = commandUsage(c.command);
        size_t at = 0;
        while ((at = usage.find("\n    ", at)) != std::string::npos) {
            usage.replace(at, 5, "\n           ");
            at += 12;
        }
        text += "       " + usage;
    }
    return text + "       fxhost help [COMMAND]\n";
}

std::string commandHelp(Command command)
{
    const CommandSpec& c = specOf(command);
    std::string text = "usage: " + commandUsage(command) + "\n";
    for (const std::string& line : wrapped(c.summary, 79))
        text += line + "\n";
    text += "\noptions:\n";
    for (const OptionSpec& o : kOptionSpecs)
        if ((o.commands & bit(command)) && optionNamed(o.name, command) == &o)
            text += optionLine(o);
    return text;
}

std::string overviewText()
{
    std::string text = usageText() + "\ncommands:\n";
    for (const CommandSpec& c : kCommands) {
        std::string first = c.summary;
        const size_t end = first.find(". ");
        if (end != std::string::npos)
            first.resize(end + 1);
        text += besideColumn(std::string("  ") + c.name, 11, first);
    }
    return text + "\n`fxhost help COMMAND` or `fxhost COMMAND --help` lists a command's options.\n"
                  "Exit status: 0 success, 1 failure, 2 bad usage.\n";
}
