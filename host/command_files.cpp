#include "host/command_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "foundation/folders.h"
#include "foundation/path_string.h"
#include "host/composition.h"
#include "host/editor_session.h"
#include "host/fxhost_commands.h"
#include "host/fxhost_plugin.h"
#include "host/host_text.h"
#include "host/output_files.h"
#include "host/project_file.h"
#include "platform/win/ui_script.h"

namespace {

// A file as the messages name it ("-o p.txt", "the composition's picture
// x.png") and its path.
struct NamedFile {
    std::string name;
    std::string path;
    bool project = false;  // the project the command reads, or the one it writes
};

// Where a path leads: the file that is there, or the resolved name a new
// file would get. Unknown for what cannot be written or read anyway (a
// broken link, a missing folder), which the command refuses in its turn.
struct Identity {
    bool known = false;
    std::string key;       // equal keys: the same file
    std::string resolved;  // the path with its links resolved
};

class Identities {
public:
    Identity of(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? "." : folderOf(path);
        const auto listed = listed_.find(folder);
        struct stat info;
        if (listed == listed_.end() || listed->second.count(name) != 0) {
            if (::stat(path.c_str(), &info) == 0) {
                Identity id;
                id.known = true;
                id.key = fileKey(info);
                id.resolved = absolutePath(path);
                return id;
            }
            if (errno != ENOENT || ::lstat(path.c_str(), &info) == 0)
                return Identity();
        }
        return newName(folder, name);
    }

    // An output: standard output is the file descriptor 1 is open on.
    Identity ofOutput(const std::string& path)
    {
        if (path != "-")
            return of(path);
        Identity id;
        struct stat info;
        id.known = true;
        id.key = ::fstat(1, &info) == 0 ? fileKey(info) : "standard output";
        return id;
    }

    // The names in a folder, read once: a path there that is not among them
    // is a new name, which takes no look of its own.
    void list(const std::string& folder)
    {
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr)
            return;
        std::set<std::string>& names = listed_[folder];
        while (const dirent* entry = ::readdir(listing))
            names.insert(entry->d_name);
        ::closedir(listing);
    }

private:
    static std::string fileKey(const struct stat& info)
    {
        return "file " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
    }

    // A file not there yet: the folder's resolved path and the name.
    Identity newName(const std::string& folder, const std::string& name)
    {
        Identity id;
        const std::string resolved = resolvedFolder(folder);
        if (resolved.empty() || name.empty() || name == "." || name == "..")
            return id;
        id.known = true;
        id.resolved = resolved + "/" + name;
        id.key = "path " + id.resolved;
        return id;
    }

    // Frames of a range share their folder: it is resolved once.
    std::string resolvedFolder(const std::string& folder)
    {
        auto found = folders_.find(folder);
        if (found == folders_.end())
            found = folders_.emplace(folder, absolutePath(folder)).first;
        return found->second;
    }

    std::map<std::string, std::string> folders_;
    std::map<std::string, std::set<std::string>> listed_;
};

bool isNumber(const std::string& text)
{
    int64_t n;
    return parseWholeInt(text, &n);
}

std::vector<NamedFile> inputsOf(const Arguments& args, const Project& project, const Composition& comp)
{
    std::vector<NamedFile> inputs;
    inputs.push_back({"the plug-in " + args.plugin, args.plugin});
    if (!args.input.empty())
        inputs.push_back({"-i " + args.input, args.input});
    if (!args.project.empty())
        inputs.push_back({"--project " + args.project, args.project, true});
    for (const auto& layer : project.layers)
        if (!layer.second.file.empty())
            inputs.push_back({"the project's layer file " + layer.second.file, project.resolve(layer.second.file)});
    if (!args.comp.empty())
        inputs.push_back({"--comp " + args.comp, args.comp});
    else if (!project.comp.empty())
        inputs.push_back({"the project's composition " + project.comp, project.resolve(project.comp)});
    for (const auto& layer : comp.layers)
        if (!layer->imagePath.empty())
            inputs.push_back({"the composition's picture " + layer->imagePath, layer->imagePath});
    for (const std::string& layer : args.layers) {
        const size_t equals = layer.find('=');
        const std::string file = equals == std::string::npos ? std::string() : layer.substr(equals + 1);
        if (!file.empty() && file != "none" && !isNumber(file))
            inputs.push_back({"--layer " + layer, file});
    }
    if (!args.script.empty()) {
        inputs.push_back({"--script " + args.script, args.script});
    } else if (args.command != Command::Editor) {
        const char* named = std::getenv(kUiScriptVariable);
        if (named && *named)
            inputs.push_back({std::string("the script ") + named, named});
    }
    return inputs;
}

std::vector<NamedFile> outputsOf(const Arguments& args, const std::string& projectOut, const EditorSession& session)
{
    std::vector<NamedFile> outputs;
    if (args.command == Command::Render)
        for (int64_t frame = args.firstFrame; frame <= args.lastFrame; ++frame)
            outputs.push_back({"-o " + frameFileName(args, frame), frameFileName(args, frame)});
    if (!projectOut.empty()) {
        const char* option = args.command == Command::Render ? "--save-project "
                             : projectOut == args.project    ? "--project "
                                                             : "-o ";
        outputs.push_back({option + projectOut, projectOut, true});
    }
    if (!args.snapshot.empty())
        outputs.push_back({"--snapshot " + args.snapshot, args.snapshot});
    // A script that does not read is refused later.
    if (args.command == Command::Options)
        for (const std::string& snapshot : scriptSnapshots(args))
            outputs.push_back({"the snapshot " + snapshot + " of the script " + handedScript(args), snapshot});
    if (!session.snapshotDir.empty())
        outputs.push_back({"the editor's picture " + session.snapshotDir + "/main.png", session.snapshotDir + "/main.png"});
    for (const UiScriptStep& step : session.steps)
        if (step.kind == UiScriptStep::Snapshot)
            outputs.push_back({"the editor's snapshot " + step.text, step.text});
    return outputs;
}

// The folder where the effect keeps its presets and libraries, resolved;
// empty when there is none.
std::string effectDocumentsFolder()
{
    PathString folder;
    if (!makerDocumentsPath(folder, nullptr, nullptr, false))
        return std::string();
    return absolutePath(folder.text);
}

}  // namespace

bool outputsStandApart(const Arguments& args, const std::string& projectOut, const Project& project,
                       const Composition& comp, const EditorSession& session, std::string* problem)
{
    const bool reports = args.command == Command::Change || args.command == Command::Options ||
                         args.command == Command::Editor;
    const std::string ownFolder = effectDocumentsFolder();
    Identities identities;
    std::map<std::string, NamedFile> read;  // by identity
    for (const NamedFile& input : inputsOf(args, project, comp)) {
        const Identity id = identities.of(input.path);
        if (id.known)
            read.emplace(id.key, input);
    }
    // A range's frames, where the number stands in the name alone, lie in
    // one folder, whose names are read once instead of a look at each frame.
    if (args.command == Command::Render && args.frameRange && framesShareAFolder(args))
        identities.list(args.output.find('/') == std::string::npos ? "." : folderOf(args.output));
    std::map<std::string, std::string> written;
    for (const NamedFile& output : outputsOf(args, projectOut, session)) {
        const Identity id = identities.ofOutput(output.path);
        if (!id.known)
            continue;
        if (reports && OutputFiles::isStandardOutput(output.path)) {
            *problem = output.name + " is standard output, where " + (args.command == Command::Change ? "change"
                                                                      : args.command == Command::Options ? "options"
                                                                                                         : "editor") +
                       " prints its report";
            return false;
        }
        // A project streamed out is not the project replaced.
        const auto input = read.find(id.key);
        const bool changesProject = output.project && input != read.end() && input->second.project &&
                                    !OutputFiles::isStandardOutput(output.path);
        if (input != read.end() && !changesProject) {
            *problem = output.name + " is the same file as " + input->second.name + ", which the command reads";
            return false;
        }
        const auto earlier = written.emplace(id.key, output.name);
        if (!earlier.second) {
            *problem = output.name + " and " + earlier.first->second + " are the same file";
            return false;
        }
        if (!ownFolder.empty() && id.resolved.rfind(ownFolder + "/", 0) == 0) {
            *problem = output.name + " lies in " + ownFolder + ", where the effect keeps its own files";
            return false;
        }
    }
    return true;
}
