/*
 * Turns the words after a command into an Arguments record, and builds the usage and help texts.
 * Two tables drive both: kCommands has a row for each command, and kOptionSpecs says which
 * commands take an option and which function checks and stores its value. parseArguments goes
 * through the words from left to right, hands each option's value to that function, and lets
 * checkTogether judge the combination at the end. The first problem ends the parse with false and
 * a message in *problem, and the record then stays partly filled. The option lists in the help
 * come from the same rows, but the synopses in kCommands are written by hand and have to follow
 * any change to the options.
 */
#include "host/fxhost_arguments.h"

#include <cmath>
#include <cstring>

#include "host/host_text.h"
#include "host/image_files.h"

// checkTogether looks for exactly these characters in the output name, so a variant such as %4d
// does not count. The help of -o and the message in checkTogether spell the same text out and must
// change with it.
const char kFrameNumber[] = "%04d";

namespace {

// Bits of the commands an option belongs to.
constexpr unsigned bit(Command c)
{
    // The enum's value is the bit's number, so the values must be distinct and below the width of
    // unsigned. The same value is the row number in kCommands (see specOf).
    return 1u << unsigned(c);
}
constexpr unsigned kDemo = bit(Command::Demo), kInfo = bit(Command::Info), kProject = bit(Command::Project),
                   kRender = bit(Command::Render), kChange = bit(Command::Change), kOptions = bit(Command::Options),
                   kEditor = bit(Command::Editor);
// All the commands of the table but demo, the one that loads no plug-in by its argument.
constexpr unsigned kPlugins = kInfo | kProject | kRender | kChange | kOptions | kEditor;
// kPlugins without info: the commands that take parameter values, keys and layers. A new command
// of that kind must be added to both masks, or its options are refused as not belonging to it.
constexpr unsigned kInstances = kProject | kRender | kChange | kOptions | kEditor;

// Refuses a value: the problem, and false.
bool refuse(std::string* problem, const std::string& why)
{
    *problem = why;
    return false;
}

// Takes one option's value (empty for a switch) into the arguments; false
// with the problem.
using TakeValue = bool (*)(const std::string& value, Arguments* args, std::string* problem);

// The member is a template argument, so each use in the option table is a plain function of the
// TakeValue type and needs no captured state. The text is stored unchecked, and an empty one is
// accepted; for some members checkTogether later treats empty as not given.
template <std::string Arguments::*text>
bool takeText(const std::string& value, Arguments* args, std::string*)
{
    args->*text = value;
    return true;
}

// Values gather in the order of the command line. Rows that use this are marked repeatable, since
// acceptedOption would otherwise refuse the second value.
template <std::vector<std::string> Arguments::*list>
bool takeListed(const std::string& value, Arguments* args, std::string*)
{
    (args->*list).push_back(value);
    return true;
}

template <bool Arguments::*flag>
bool takeSwitch(const std::string&, Arguments* args, std::string*)
{
    args->*flag = true;
    return true;
}

// Four means four bytes, so a character that takes several bytes in UTF-8 counts more than once.
// The length is checked first because the copy below reads a fixed five bytes.
bool takeApplId(const std::string& value, Arguments* args, std::string* problem)
{
    if (value.size() != 4)
        return refuse(problem, "a host id has four characters");
    char code[5];
    // The fifth byte is the terminating zero that c_str() guarantees.
    std::memcpy(code, value.c_str(), 5);
    args->options.applId = fourCharCode(code);
    return true;
}

// Both halves are whole numbers, not a decimal fraction: 12.11 becomes major 12 and minor 11,
// which is later than 12.2. The range is tested on the 64-bit values, before they are narrowed to
// 16 bits.
bool takeApi(const std::string& value, Arguments* args, std::string* problem)
{
    size_t dot = value.find('.');
    int64_t major, minor;
    if (dot == std::string::npos || !parseWholeInt(value.substr(0, dot), &major) ||
        !parseWholeInt(value.substr(dot + 1), &minor) || major < 0 || major > 32767 || minor < 0 || minor > 32767)
        return refuse(problem, "an API version is MAJOR.MINOR");
    args->options.api.major = int16_t(major);
    args->options.api.minor = int16_t(minor);
    return true;
}

bool takeQuality(const std::string& value, Arguments* args, std::string* problem)
{
    if (value != "draft" && value != "best")
        return refuse(problem, "the quality is draft or best");
    args->options.quality = value == "draft" ? PF_Quality_LO : PF_Quality_HI;
    return true;
}

// A single number is a range of one frame: "7" gives 7 to 7, "3-10" gives 3 to 10, eight frames.
bool takeFrames(const std::string& value, Arguments* args, std::string* problem)
{
    size_t dash = value.find('-');
    // Without a dash find answers npos, and substr(0, npos) is the whole text.
    const std::string first = value.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : value.substr(dash + 1);
    int64_t a, b;
    // The range holds b - a + 1 frames, so the >= still lets exactly kMaxFrameCount through. The
    // comparisons stand after both parses because a and b have no value until those succeed.
    if (!parseWholeInt(first, &a) || !parseWholeInt(last, &b) || a < 0 || b < a || b > kMaxFrame ||
        b - a >= kMaxFrameCount)
        return refuse(problem, "frames are FIRST-LAST, whole numbers from 0 to " + std::to_string(kMaxFrame) +
                                   ", at most " + std::to_string(kMaxFrameCount) + " of them");
    // Kept apart from the numbers so that checkTogether can demand a frame number in the output
    // name, even when the range is a single frame.
    args->frameRange = true;
    args->firstFrame = a;
    args->lastFrame = b;
    return true;
}

// Degrees within [low, high] as a fraction of a whole turn in 16.16.
bool parseDegrees(const std::string& text, double low, double high, PF_Fixed* value)
{
    double degrees;
    // The condition is written as a negated "within" so that a NaN, for which both comparisons are
    // false, is refused too.
    if (!parseWholeDouble(text, &degrees) || !(degrees >= low && degrees <= high))
        return false;
    *value = PF_Fixed(std::lround(degrees / 360.0 * 65536.0));
    return true;
}

bool takeShutterAngle(const std::string& value, Arguments* args, std::string* problem)
{
    // refuse runs only when the parse failed, and as it answers false the whole expression is
    // false with the problem set. The angle keeps its former value in that case.
    return parseDegrees(value, 0, 720, &args->shutterAngle) ||
           refuse(problem, "a shutter angle is 0 to 720 degrees");
}

bool takeShutterPhase(const std::string& value, Arguments* args, std::string* problem)
{
    return parseDegrees(value, -360, 360, &args->shutterPhase) ||
           refuse(problem, "a shutter phase is -360 to 360 degrees");
}

bool takeDownsample(const std::string& value, Arguments* args, std::string* problem)
{
    int64_t n;
    if (!parseWholeInt(value, &n) || n < 1 || n > 16)
        return refuse(problem, "downsampling is a whole number from 1 to 16");
    args->options.downsample = int32_t(n);
    return true;
}

// With 0 the very first progress or abort call is answered with the abort code. The -1 for "never"
// cannot be given here; it is simply what remains when the option is absent.
bool takeAbortAfter(const std::string& value, Arguments* args, std::string* problem)
{
    int64_t n;
    if (!parseWholeInt(value, &n) || n < 0)
        return refuse(problem, "--abort-after takes a count of progress calls");
    args->options.abortAfter = n;
    return true;
}

// "640x480" splits at the first x into 640 and 480. The size is checked as 64-bit numbers before
// it is narrowed. checkTogether reads a width of 0 as "no --size given".
bool takeSize(const std::string& value, Arguments* args, std::string* problem)
{
    const size_t x = value.find('x');
    int64_t w, h;
    if (x == std::string::npos || !parseWholeInt(value.substr(0, x), &w) ||
        !parseWholeInt(value.substr(x + 1), &h) || !pictureSizeAllowed(w, h))
        return refuse(problem, std::string("a size is WIDTHxHEIGHT, ") + kPictureSizeLimit);
    args->width = int32_t(w);
    args->height = int32_t(h);
    return true;
}

// The answers are stored whole, "name=" included, and in the order given. rfind from position 0
// tests only the start of the word, so name= with nothing after it passes.
bool takeAnswer(const std::string& value, Arguments* args, std::string* problem)
{
    if (value != "yes" && value != "no" && value != "ok" && value != "cancel" && value.rfind("name=", 0) != 0)
        return refuse(problem, "an answer is yes, no, ok, cancel or name=TEXT");
    args->answers.push_back(value);
    return true;
}

bool takeTime(const std::string& value, Arguments* args, std::string* problem)
{
    // The number is parsed straight into the record, so after a refusal frame may hold the value
    // that was out of range; the caller gives up on the false.
    if (!parseWholeInt(value, &args->frame) || args->frame < 0 || args->frame > kMaxFrame)
        return refuse(problem, "a time is a frame number from 0 to " + std::to_string(kMaxFrame));
    return true;
}

// One row of the option table. Several rows may share a name, to give it another help text or
// another value for other commands. The value field does double duty: null also tells the parser
// not to consume a next word.
struct OptionSpec {
    const char* name;
    const char* value;  // the value's name in help; null for a switch
    unsigned commands;
    bool repeatable;
    TakeValue take;  // null for --help, which the parser answers itself
    const char* help;
};

// An option's help may differ by command: the first entry that names the
// command is its own.
const OptionSpec kOptionSpecs[] = {
    {"-o", "PROJECT", kProject, false, takeText<&Arguments::output>, "the project to write"},
    {"-o", "OUT", kRender, false, takeText<&Arguments::output>,
     "the PNG to write (- for standard output); with --frames its %04d becomes the frame number"},
    {"-o", "OUT", kChange | kOptions, false, takeText<&Arguments::output>,
     "the project to write (else the one --project names)"},
    {"-i", "IN", kRender | kEditor, false, takeText<&Arguments::input>,
     "the picture the effect is applied to (PNG, JPEG or a movie)"},
    {"--size", "WxH", kRender | kEditor, false, takeSize, "a transparent picture of that size instead of -i IN"},
    {"--size", "WxH", kChange | kOptions, false, takeSize, "with --new: a layer of that size"},
    {"--project", "P", kChange | kOptions, false, takeText<&Arguments::project>,
     "the project to change, saved again unless -o names another"},
    {"--project", "P", kInstances, false, takeText<&Arguments::project>, "start from the project P"},
    {"--comp", "C", kInstances, false, takeText<&Arguments::comp>, "the composition file the effect's layer lives in"},
    {"--set", "P=V", kInstances, true, takeListed<&Arguments::sets>, "a parameter's value (P its id, or its name)"},
    {"--key", "P@FRAME=V", kInstances, true, takeListed<&Arguments::keys>, "a parameter's keyframe"},
    {"--layer", "P=ID|FILE|none", kInstances, true, takeListed<&Arguments::layers>,
     "a layer parameter bound to a composition layer, a picture or movie file, or nothing"},
    {"--quality", "draft|best", kRender, false, takeQuality,
     "OpenGL (draft) or the software renderer (best, the default)"},
    {"--frames", "A-B", kRender, false, takeFrames, "renders frames A to B, one file each"},
    {"--shutter-angle", "DEG", kRender, false, takeShutterAngle,
     "motion blur over DEG degrees (0 to 720) at best quality"},
    {"--shutter-phase", "DEG", kRender, false, takeShutterPhase, "where the shutter opens (-360 to 360 degrees)"},
    {"--downsample", "N", kRender | kEditor, false, takeDownsample, "layers reach the effect at 1/N size (1 to 16)"},
    {"--save-project", "P", kRender, false, takeText<&Arguments::saveProject>,
     "also writes what was rendered as the project P"},
    {"--abort-after", "N", kRender, false, takeAbortAfter, "the host asks the effect to stop after N progress calls"},
    {"--new", nullptr, kChange | kOptions, false, takeSwitch<&Arguments::fresh>,
     "a new instance instead of a project (with -o OUT)"},
    {"--param", "P=V", kChange, false, takeText<&Arguments::param>,
     "the parameter the user changes, and its new value"},
    {"--answer", "yes|no|ok|cancel|name=TEXT", kChange, true, takeAnswer, "the answer to the effect's next question"},
    {"--script", "S", kOptions, false, takeText<&Arguments::script>, "the steps of user input the dialog runs"},
    {"--script", "S", kEditor, false, takeText<&Arguments::script>, "the steps of user input the editor runs"},
    {"--snapshot", "PNG", kOptions, false, takeText<&Arguments::snapshot>, "writes the dialog as it opens into PNG"},
    {"--time", "FRAME", kEditor, false, takeTime, "the frame the editor shows (0 by default)"},
    {"--startup", nullptr, kEditor, false, takeSwitch<&Arguments::startup>, "shows the start-up dialog first"},
    {"--snapshot-dir", "D", kEditor, false, takeText<&Arguments::snapshotDir>,
     "the folder (which exists) of the script's snapshots and main.png"},
    {"--shift", nullptr, kInfo, false, takeSwitch<&Arguments::shift>, "holds Shift while the about text is asked for"},
    {"--appl-id", "XXXX", kPlugins, false, takeApplId, "the host's id, four characters (FXTC by default)"},
    {"--api", "M.N", kPlugins, false, takeApi, "the effect API version the host claims (12.11 by default)"},
    {"--verbose", nullptr, kDemo | kPlugins, false, takeSwitch<&Arguments::verbose>,
     "the engine's diagnostics on standard error"},
    {"--help", nullptr, kDemo | kPlugins, false, nullptr, "this help"},
};

// The synopsis may run over several lines; each break is a newline and exactly four spaces, the
// pattern usageText searches for. The summary should open with a sentence that can stand alone,
// since overviewText shows only the part up to the first full stop followed by a space.
struct CommandSpec {
    Command command;
    const char* name;
    const char* argument;  // the word after the command
    const char* synopsis;  // the required options, then the rest
    const char* summary;
};

// The rows must stand in the order of the Command values, because specOf indexes the table by
// them. The order is also the one in which the help lists the commands.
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
    // No search is made: a row out of place would give a command the name, argument and help of
    // another.
    return kCommands[size_t(command)];
}

// The command's own entry of the option, else any entry, else null.
const OptionSpec* optionNamed(const std::string& name, Command command)
{
    // A row of another command is remembered so that acceptedOption can tell an option the command
    // does not take from one that does not exist. For render, --shift finds the row of info, and
    // the message is "takes no option" rather than "unknown option".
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

// "-" alone is a word like any other (a file name).
bool looksLikeOption(const std::string& word)
{
    // The empty word is no option either, so it is taken as the command's argument.
    return word.size() > 1 && word[0] == '-';
}

// The command's one ARGUMENT; a second is refused.
bool takeArgument(Command command, const std::string& word, bool* haveArgument, Arguments* args,
                  std::string* problem)
{
    const CommandSpec& spec = specOf(command);
    // A flag of its own, not a test for an empty plugin text, since an empty word also counts as
    // the argument given.
    if (*haveArgument)
        return refuse(problem, std::string(spec.name) + " takes one " + spec.argument + ": \"" + word +
                                   "\" is one too many");
    // The field holds the argument of whichever command runs; for demo it is the file OUT, not a
    // plug-in.
    args->plugin = word;
    *haveArgument = true;
    return true;
}

// The option a word names when the command takes it and it was not given
// before (unless it adds to a list); null with the problem.
const OptionSpec* acceptedOption(Command command, const std::string& word, std::vector<const OptionSpec*>* seen,
                                 std::string* problem)
{
    const OptionSpec* option = optionNamed(word, command);
    if (!option) {
        *problem = "unknown option " + word;
        return nullptr;
    }
    // optionNamed falls back to a row of another command, so a row in hand does not yet mean that
    // the command takes the option.
    if (!(option->commands & bit(command))) {
        *problem = std::string(specOf(command).name) + " takes no option " + word;
        return nullptr;
    }
    // Rows are compared by name. The list is local to one parse, so an option may be given once
    // per command line; --set, --key, --layer and --answer are marked repeatable and pass.
    for (const OptionSpec* before : *seen)
        if (std::strcmp(before->name, option->name) == 0 && !option->repeatable) {
            *problem = "option " + word + " is given twice";
            return nullptr;
        }
    // Noted before its value is read; if the value is then refused, the parse ends anyway.
    seen->push_back(option);
    return option;
}

// A switch, or the option and the next word, its value (*at moves on to it).
bool takeOptionValue(const OptionSpec& option, int argc, const char* const* argv, int* at, Arguments* args,
                     std::string* problem)
{
    if (!option.value)
        return option.take(std::string(), args, problem);
    // The next word is taken as the value whatever it looks like. That is what lets
    // "--shutter-phase -90" and "-o -" work, and it also means that "-o --help" names a file
    // called --help.
    if (*at + 1 >= argc)
        return refuse(problem, std::string("option ") + option.name + " needs a value (" + option.value + ")");
    // The index is the loop's own in parseArguments, so moving it here keeps the value from being
    // read again as a word.
    ++*at;
    return option.take(argv[*at], args, problem);
}

// What the options of a command must give together; false with the problem.
bool checkTogether(Command command, Arguments* args, std::string* problem)
{
    // The two groups share rules: a user's command works on a project or a new instance, an input
    // command needs a picture or a size. project belongs to neither and has its own test.
    const bool user = command == Command::Change || command == Command::Options;
    const bool input = command == Command::Render || command == Command::Editor;
    if (user) {
        // Equal means both or neither: --new with --project compares true with true, and giving
        // neither compares false with false. Exactly one of them passes.
        if (args->fresh == !args->project.empty())
            return refuse(problem, "give either the project to change (--project P) or --new");
        // A new instance has no project file to fall back on; with --project the output may stay
        // empty.
        if (args->fresh && args->output.empty())
            return refuse(problem, "a new instance needs the project to write (-o OUT)");
        if (command == Command::Change && args->param.empty())
            return refuse(problem, "the parameter to change is missing (--param NAME=VALUE)");
    }
    if (command == Command::Project && args->output.empty())
        return refuse(problem, "the project to write is missing (-o PROJECT)");
    if (command == Command::Editor && args->project.empty())
        return refuse(problem, "the project to edit is missing (--project P)");
    if (input) {
        // Together with the test for both further down, this leaves exactly one source for the
        // picture: -i or --size.
        if (args->input.empty() && args->width == 0)
            return refuse(problem, "the picture to read is missing (-i IN or --size WxH)");
        if (command == Command::Render && args->output.empty())
            return refuse(problem, "the picture to write is missing (-o OUT)");
        if (!args->input.empty() && args->width != 0)
            return refuse(problem, "the input is a picture (-i) or a size (--size), not both");
        // Without the number in its name, each frame of the range would go to the same file. The
        // editor takes no --frames, so the flag can be set here only for render.
        if (args->frameRange && args->output.find(kFrameNumber) == std::string::npos)
            return refuse(problem, "with --frames the output name holds %04d for the frame number");
    }
    return true;
}

// Words wrapped into lines of at most width columns.
std::vector<std::string> wrapped(const std::string& text, size_t width)
{
    // Starting with one empty line keeps back() valid and gives an empty text one line, so
    // besideColumn still prints its left column.
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. With a width of 10, "one two three" gives "one two"
        // (7 columns), as "three" would make 13. A word longer than the width is not broken: it
        // gets a line to itself and sticks out.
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
    // A left part that fills the column or more gets its own line, so the two never touch. In the
    // option list the column is 30: "  --set P=V" (11) is padded, while "  --answer
    // yes|no|ok|cancel|name=TEXT" (37) pushes its help to the next line.
    left = left.size() < column ? left + std::string(column - left.size(), ' ') : left + "\n" + std::string(column, ' ');
    std::string out;
    // The whole line stays within 79 columns. The column must be smaller than that, because the
    // subtraction is unsigned and would wrap to a huge width.
    for (const std::string& line : wrapped(text, 79 - column))
        out += (out.empty() ? left : std::string(column, ' ')) + line + "\n";
    return out;
}

// The value's name is added only when there is one, as a switch has a null pointer there.
std::string optionLine(const OptionSpec& o)
{
    const std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    return besideColumn(left, 30, std::string(o.help) + (o.repeatable ? " (may be repeated)" : ""));
}

}  // namespace

// Only the exact name matches, not a shortened one. *command is left as it was when nothing does.
bool commandNamed(const std::string& word, Command* command)
{
    for (const CommandSpec& c : kCommands)
        if (word == c.name) {
            *command = c.command;
            return true;
        }
    return false;
}

// first is the index of the first word to read, the one after the command. A true answer may also
// mean that help was asked for: the caller has to look at args->help before it uses anything else
// in the record.
bool parseArguments(Command command, int argc, const char* const* argv, int first, Arguments* args,
                    std::string* problem)
{
    args->command = command;
    std::vector<const OptionSpec*> seen;
    bool haveArgument = false;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        // Answered before the table is consulted, since the row of --help has no take function to
        // call. It returns at once, so the argument and required options may be missing and later
        // words go unread; a problem in an earlier word is still reported first.
        if (word == "--help" || word == "-h") {
            args->help = true;
            return true;
        }
        if (!looksLikeOption(word)) {
            if (!takeArgument(command, word, &haveArgument, args, problem))
                return false;
            continue;
        }
        const OptionSpec* option = acceptedOption(command, word, &seen, problem);
        if (!option || !takeOptionValue(*option, argc, argv, &i, args, problem))
            return false;
    }
    // Tested before the combination of options, so a command line lacking both is told of the
    // missing argument first.
    if (!haveArgument)
        return refuse(problem, std::string(specOf(command).name) + " needs its " + specOf(command).argument);
    return checkTogether(command, args, problem);
}

std::string commandUsage(Command command)
{
    const CommandSpec& c = specOf(command);
    std::string text = std::string("fxhost ") + c.name + " " + c.argument;
    // demo has an empty synopsis; the test avoids a trailing space on its line.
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
        // Continuation lines move from 4 to 11 spaces, to stay four columns inside the usage,
        // which itself starts after the 7 columns of "usage: ".
        while ((at = usage.find("\n    ", at)) != std::string::npos) {
            usage.replace(at, 5, "\n           ");
            // Steps over the 12 characters just put in (a newline and 11 spaces). They begin with
            // the very pattern searched for, so without this step the loop would find the same
            // place for ever.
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
    // The second test shows just the row the parser would use. For change, --project has two rows
    // that name the command, and only the first, about saving it again, is listed.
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
        // Keeps the full stop and drops the rest. A summary of one sentence has no full stop
        // followed by a space and stays whole.
        if (end != std::string::npos)
            first.resize(end + 1);
        // The longest names have 7 letters, which with the indent of 2 leaves two spaces before
        // column 11. A name of 9 letters or more would push its summary to the next line.
        text += besideColumn(std::string("  ") + c.name, 11, first);
    }
    return text + "\n`fxhost help COMMAND` or `fxhost COMMAND --help` lists a command's options.\n"
                  "Exit status: 0 success, 1 failure, 2 bad usage.\n";
}
