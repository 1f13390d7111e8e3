#pragma once
// fxhost's commands, one file each (command_*.cpp), over what they share:
// loading the plug-in and setting one instance of the effect up from a
// project and the command line (command_instance.cpp). Each answers the exit
// status: 0 success, 1 failure (with its reason on standard error), 2 bad
// usage.

#include <cstdio>
#include <memory>
#include <string>

#include "host/fxhost_arguments.h"

class EffectInstance;
class EffectPlugin;
class OutputFiles;
class Project;

int runDemo(const Arguments& args);
int runInfo(const Arguments& args);
// project, render, change, options and editor.
int runInstance(const Arguments& args);

// The steps of each instance command, run on the set-up instance; out is
// the project that will be saved (when the command saves one).
int renderFrames(const Arguments& args, EffectPlugin& plugin, EffectInstance& instance, OutputFiles& outputs);
int changeParameter(const Arguments& args, EffectInstance& instance, Project* out);
int showOptions(EffectInstance& instance);

// The frame files a render writes: OUT, or with --frames one a frame with
// every %04d of OUT replaced by the frame number.
std::string frameFileName(const Arguments& args, int64_t frame);

// The plug-in file; a name without a folder is looked up in the current
// folder. Null, with the reason on standard error, when it cannot be loaded.
std::unique_ptr<EffectPlugin> loadPlugin(const Arguments& args);

// The steps the plug-in's window layer reads when it starts: a file in the
// temporary folder ($TMPDIR, else /tmp) named in FXHOST_UI_SCRIPT while the
// command runs, removed afterwards.
class PluginScript {
public:
    PluginScript() = default;
    PluginScript(const PluginScript&) = delete;
    PluginScript& operator=(const PluginScript&) = delete;
    ~PluginScript();
    // Writes the steps into a file of their own and names it; false when the
    // file cannot be written.
    bool hand(const std::string& steps);

private:
    std::string path_;
};

// The steps the command hands the plug-in: Shift held for info, the answers
// of change, the snapshot (into that file) and the script of options. A
// script is checked first; false (with the problem) for one that does not
// parse or a text that cannot be a step.
bool scriptSteps(const Arguments& args, const std::string& snapshot, std::string* steps, std::string* problem);

// Prints the usage line of the problem and the command's usage; answers 2.
int usage(const std::string& problem, const Arguments& args);

// A failure on standard error ("fxhost: " and the text); answers 1.
int failed(const std::string& text);

// Standard output flushed; false (with the reason on standard error) when
// what was printed did not all get out.
bool standardOutputWritten();
