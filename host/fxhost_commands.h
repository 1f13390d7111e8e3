#pragma once
// fxhost's commands, one file each (command_*.cpp), over what they share:
// the plug-in and its scripts (fxhost_plugin.h), one instance of the effect
// set up from a project and the command line (command_instance.cpp), and
// the reports below (fxhost_commands.cpp). Each answers the exit status: 0
// success, 1 failure (with its reason on standard error), 2 bad usage.

#include <cstdint>
#include <string>
#include <vector>

#include "host/fxhost_arguments.h"

class EffectInstance;
class EffectPlugin;
class OutputFiles;
class Project;
struct ParamDeclaration;
struct ParamValue;

int runDemo(const Arguments& args);
int runInfo(const Arguments& args);
// project, render, change, options and editor.
int runInstance(const Arguments& args);

// The steps of each instance command, run on the set-up instance; out is
// the project that will be saved (when the command saves one).
int renderFrames(const Arguments& args, EffectPlugin& plugin, EffectInstance& instance, OutputFiles& outputs);
int changeParameter(const Arguments& args, EffectInstance& instance, Project* out);
// The parameter --param names (its index) and its new value; -1 with the
// reason when it names none or a value it does not take.
int changedParameter(const Arguments& args, const std::vector<ParamDeclaration>& params, ParamValue* value,
                     std::string* problem);
int showOptions(EffectInstance& instance);

// The frame files a render writes: OUT, or with --frames one a frame with
// every %04d of OUT replaced by the frame number.
std::string frameFileName(const Arguments& args, int64_t frame);
// Every frame file lies in OUT's folder: the number stands in the name alone.
bool framesShareAFolder(const Arguments& args);

// Prints the problem and the usage lines on standard error; answers 2.
int usageError(const std::string& problem, const std::string& usageLines);
// Prints the usage line of the problem and the command's usage; answers 2.
int usage(const std::string& problem, const Arguments& args);

// A failure on standard error ("fxhost: " and the text); answers 1.
int failed(const std::string& text);

// Standard output flushed; false (with the reason on standard error) when
// what was printed did not all get out.
bool standardOutputWritten();

// The path with every link and every "." and ".." resolved; empty (errno
// set) when it cannot be.
std::string absolutePath(const std::string& path);
