/*
 * Loads the effect a command runs and puts together the steps its window layer reads. A plug-in
 * file is opened by loadPlugin; loadFrontEnd opens it just to learn its match name, then builds
 * the plug-in again from an entry point linked into this program. On the script side, scriptSteps
 * composes the text and PluginScript::hand writes it to a temporary file and names that in the
 * environment. Since handedScript reads the same variable, the steps have to be composed before
 * hand is called.
 */
#include "host/fxhost_plugin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "effects/quessary/quessary.h"
#include "effects/torvalen/torvalen.h"
#include "foundation/temporary_files.h"
#include "host/effect_host.h"
#include "host/host_text.h"
#include "platform/win/ui_script.h"

std::unique_ptr<EffectPlugin> loadPlugin(const Arguments& args)
{
    // dlopen searches the library path for a bare name; a user means the file here.
    const std::string path = args.plugin.find('/') == std::string::npos ? "./" + args.plugin : args.plugin;
    std::string problem;
    // Checking the file first gives a missing file the system's own reason and a folder a plain
    // one, instead of the loader's wording.
    struct stat info;
    std::unique_ptr<EffectPlugin> plugin;
    if (::stat(path.c_str(), &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = "not a plug-in file";
    else
        plugin = EffectPlugin::load(path, &problem);
    // With memory short, the line reads "out of memory (cannot load X: reason)", the bracket
    // opened and closed by the two conditional pieces.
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

std::unique_ptr<EffectPlugin> loadFrontEnd(const Arguments& args)
{
    std::unique_ptr<EffectPlugin> file = loadPlugin(args);
    if (!file)
        return nullptr;
    // Both strings are copied before the reset, which destroys the plug-in they are read from.
    const std::string matchName = file->properties().match_name, path = file->path();
    file.reset();
    const struct {
        const PF_PluginProperties* properties;
        PF_EffectEntry entry;
    } linked[] = {{&kTorvalenProperties, torvalenMain}, {&kQuessaryProperties, quessaryMain}};
    for (const auto& frontEnd : linked) {
        if (matchName != frontEnd.properties->match_name)
            continue;
        // The code run is the linked entry, but the plug-in still carries the path of the file the
        // user named.
        auto plugin = std::make_unique<EffectPlugin>(frontEnd.entry, *frontEnd.properties, path);
        plugin->options = args.options;
        return plugin;
    }
    std::fprintf(stderr, "fxhost: no set-up editor for the effect \"%s\"\n", matchName.c_str());
    return nullptr;
}

PluginScript::~PluginScript()
{
    // The path is empty until hand has made a file. The file is removed before it is forgotten, so
    // a signal between the two calls still finds it on the list of files to clean up.
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        forgetTemporaryFile(path_.c_str());
    }
}

bool PluginScript::hand(const std::string& steps)
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the file would land in the root folder.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/fxhost-script-XXXXXX";
    const int fd = makeTemporaryFile(&pattern[0]);
    if (fd < 0)
        return false;
    // Stored before the write, so the destructor removes the file even when writing it fails.
    path_ = pattern;
    const bool written = ::write(fd, steps.data(), steps.size()) == ssize_t(steps.size());
    // The close comes first in the test so that the descriptor is released after a failed write
    // too.
    if (::close(fd) != 0 || !written)
        return false;
    ::setenv(kUiScriptVariable, path_.c_str(), 1);
    return true;
}

std::string handedScript(const Arguments& args)
{
    const char* named = std::getenv(kUiScriptVariable);
    return !args.script.empty() ? args.script : (named != nullptr ? named : "");
}

namespace {

// The script's text with each snapshot step taking its picture into the
// file renamed maps its path to.
std::string withSnapshotsRenamed(const std::string& text, const std::vector<UiScriptStep>& steps,
                                 const std::map<std::string, std::string>& renamed)
{
    std::vector<std::string> lines;
    // The text is split at each newline and keeps what follows the last one: "a\nb\n" gives "a",
    // "b" and an empty line, so joining them again restores the final newline.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The file was read twice: a line it no longer has is left alone.
    for (const UiScriptStep& step : steps) {
        // Steps count their lines from 1 and the vector from 0. Replacing a line whole keeps the
        // number of lines, so the other steps' line numbers stay right.
        const auto file = renamed.find(step.text);
        if (step.kind == UiScriptStep::Snapshot && file != renamed.end() && step.line >= 1 &&
            size_t(step.line) <= lines.size())
            lines[size_t(step.line - 1)] = "snapshot " + quoted(file->second);
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : "\n") + lines[i];
    return out;
}

}  // namespace

std::vector<std::string> scriptSnapshots(const Arguments& args)
{
    std::vector<UiScriptStep> steps;
    std::string problem;
    std::vector<std::string> paths;
    const std::string script = handedScript(args);
    // A script that does not read just yields no paths here; scriptSteps is where its problem is
    // reported.
    if (!script.empty() && readUiScriptFile(script, &steps, &problem))
        for (const UiScriptStep& step : steps)
            if (step.kind == UiScriptStep::Snapshot)
                paths.push_back(step.text);
    return paths;
}

bool scriptSteps(const Arguments& args, const std::string& snapshot, std::string* steps, std::string* problem,
                 const std::map<std::string, std::string>* renamed)
{
    if (args.shift)
        *steps += "hold Shift\n";
    for (const std::string& answer : args.answers) {
        // An answer such as 3 is passed on as it stands, while name=Soft becomes a quoted Soft. A
        // line break inside the name would start another step, so it is refused.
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
    const std::string script = handedScript(args);
    if (script.empty())
        return true;
    std::vector<UiScriptStep> parsed;
    if (!readUiScriptFile(script, &parsed, problem))
        return false;
    const bool renames = renamed != nullptr && !renamed->empty();
    std::string text;
    // With a script from the environment alone and nothing to add or rename, the text is not read
    // and steps stays empty, which tells the caller that the variable can stay as it is.
    if ((!args.script.empty() || !steps->empty() || renames) && !readWholeFile(script, &text, problem))
        return false;
    *steps += renames ? withSnapshotsRenamed(text, parsed, *renamed) : text;
    return true;
}
