#pragma once
// fxhost's command line: the commands, the options each takes, and one
// parser for all of them.
//
//   fxhost [--verbose] COMMAND ARGUMENT [OPTION...]
//   fxhost help [COMMAND]        fxhost COMMAND --help
//
// An option that takes a value takes the next word. Options that add to a
// list (--set, --key, --layer, --answer) may be given more than once; any
// other option given twice is refused, as is an option the command does not
// take, a missing value, a second ARGUMENT and a missing one. --verbose may
// come anywhere and sends the engine's diagnostics to standard error.

#include <cstdint>
#include <string>
#include <vector>

#include "host/effect_host.h"

enum class Command { Demo, Info, Project, Render, Change, Options, Editor };

// What one command line asks for, its values checked and converted.
struct Arguments {
    Command command = Command::Info;
    bool help = false;     // --help: print the command's help and stop
    bool verbose = false;  // --verbose
    std::string plugin;    // or demo's OUT
    std::string output;
    std::string project;
    std::string comp;
    std::vector<std::string> sets, keys, layers;
    HostOptions options;
    // render and editor
    std::string input;
    std::string saveProject;
    bool frameRange = false;
    int64_t firstFrame = 0, lastFrame = 0;
    PF_Fixed shutterAngle = 0, shutterPhase = 0;
    int32_t width = 0, height = 0;
    // change and options
    bool fresh = false;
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

// The highest frame number and the most frames one command renders.
constexpr int64_t kMaxFrame = 999999;
constexpr int64_t kMaxFrameCount = 100000;
extern const char kFrameNumber[];  // "%04d"

// The command named by a word, false for none.
bool commandNamed(const std::string& word, Command* command);

// Reads the words after the command's name (argv[first] on). False with one
// line saying what is wrong; args->help is set (and true answered) when
// --help asked for the command's help.
bool parseArguments(Command command, int argc, const char* const* argv, int first, Arguments* args,
                    std::string* problem);

// The usage of every command (the synopsis lines), and of one.
std::string usageText();
std::string commandUsage(Command command);
// What a command does and every option it takes, for help.
std::string commandHelp(Command command);
// The overview `fxhost help` prints: the usage and a line per command.
std::string overviewText();
