#pragma once
// The plug-in an fxhost command runs, and the steps its window layer reads.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/fxhost_arguments.h"

class EffectPlugin;

// The plug-in file; a name without a folder is looked up in the current
// folder. Null, with the reason on standard error, when it cannot be loaded.
std::unique_ptr<EffectPlugin> loadPlugin(const Arguments& args);

// The editor runs the effect's front end in this process: the one the
// plug-in file is built from, found by the file's match name. Null, with
// the reason on standard error, for a file that does not load or an effect
// that has no front end here.
std::unique_ptr<EffectPlugin> loadFrontEnd(const Arguments& args);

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
// of change, the snapshot (into that file) and the script of options, each
// of its snapshots taken into the file renamed maps its path to (when it
// maps it). A script is checked first; false (with the problem) for one
// that does not parse or a text that cannot be a step.
bool scriptSteps(const Arguments& args, const std::string& snapshot, std::string* steps, std::string* problem,
                 const std::map<std::string, std::string>* renamed = nullptr);
// The script the command hands the plug-in: --script, else the one the
// environment names; empty when none.
std::string handedScript(const Arguments& args);
// The paths of the snapshots that script takes; none when it does not read.
std::vector<std::string> scriptSnapshots(const Arguments& args);
