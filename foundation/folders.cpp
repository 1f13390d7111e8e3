#include "foundation/folders.h"

#include "foundation/binary_file.h"
#include "foundation/path_string.h"
#include "foundation/replace_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kMakerFolder[] = "Kestrine";

bool isFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// $HOME, else the user's entry in the password file; empty unless it names a
// folder that exists: a home that is not there is an error, never a tree to
// make from the root down.
std::string homeFolder()
{
    std::string home;
    const char* variable = std::getenv("HOME");
    if (variable && variable[0] == '/') {
        home = variable;
    } else {
        std::vector<char> buffer(16384);
        passwd record;
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    home = withoutTrailingSlashes(home);
    return isFolder(home) ? home : std::string();
}

// A folder path and the existing folder that the missing ones may be made below.
struct FolderBelow {
    std::string path;
    std::string base;
};

FolderBelow documentsFolder()
{
    std::string home = homeFolder();
    return FolderBelow{home.empty() ? home : home + "/Documents", home};
}

// The data folder's parent, and what may be made to reach it: below the
// home folder, or, for an $XDG_DATA_HOME elsewhere, nothing (the parent must
// exist).
FolderBelow appDataParentFolder()
{
    const std::string home = homeFolder();
    std::string data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        data = withoutTrailingSlashes(xdg);
    else if (!home.empty())
        data = home + "/.local/share";
    else
        return FolderBelow{};
    size_t cut = data.rfind('/');
    const std::string parent = cut == 0 ? std::string("/") : data.substr(0, cut);
    if (isFolder(parent))
        return FolderBelow{parent, parent};
    if (!home.empty() && parent.compare(0, home.size() + 1, home + "/") == 0)
        return FolderBelow{parent, home};
    return FolderBelow{};
}

// Makes the folder and every missing folder between it and base (which
// exists); failures are left to whoever then uses the folder.
void makeFolders(const std::string& path, const std::string& base)
{
    if (path.compare(0, base.size(), base) != 0)
        return;
    for (size_t at = path.find('/', base.size() + 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0777);
    ::mkdir(path.c_str(), 0777);
}

// The absolute path of the mapped file that holds `address`, from the
// process's own memory map.
std::string mappedFilePath(const void* address)
{
    std::string found;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return found;
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    char line[4096 + 256];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0;
        int pathStart = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &pathStart) < 2 || pathStart <= 0)
            continue;
        if (at < from || at >= to || line[pathStart] != '/')
            continue;
        found = line + pathStart;
        while (!found.empty() && (found.back() == '\n' || found.back() == '\r'))
            found.pop_back();
        break;
    }
    std::fclose(maps);
    return found;
}

// The path of the file that holds this code (the plug-in, or the program
// when the engine is linked into one).
std::string ownFilePath()
{
    const void* address = reinterpret_cast<const void*>(&pluginFolder);
    Dl_info info;
    if (::dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/')
        return info.dli_fname;
    // The main program and relatively loaded files show up under the name
    // they were started or loaded with.
    return mappedFilePath(address);
}

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId& o) const { return device == o.device && inode == o.inode; }
};

// Copies a non-empty file through a temporary file beside the target, so a
// failed copy never leaves a damaged preset behind.
void copyPresetFile(const PathString& source, const PathString& target)
{
    int in = ::open(source.text, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    struct stat info;
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        writeFileReplacing(target.text, [in](BinaryFile& out) {
            std::vector<char> buffer(65536);
            for (;;) {
                ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return -1;
                if (n == 0)
                    return 0;
                if (out.write(buffer.data(), static_cast<size_t>(n)) != static_cast<size_t>(n))
                    return -1;
            }
        });
    }
    ::close(in);
}

// `chain` holds the folders being copied above this one, so that a symbolic
// link back up the tree is not followed round.
void copyPresetTree(const PathString& source, const PathString& target, std::vector<FolderId>& chain)
{
    struct stat info;
    if (::stat(source.text, &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    FolderId id{info.st_dev, info.st_ino};
    if (std::find(chain.begin(), chain.end(), id) != chain.end())
        return;
    ::mkdir(target.text, 0777);
    chain.push_back(id);

    std::vector<std::string> folders;
    for (const std::string& name : sortedFolderEntries(source.text)) {
        if (name.empty() || name[0] == '.')
            continue;
        PathString from;
        if (!source.joinInto(name.c_str(), from) || ::stat(from.text, &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            folders.push_back(name);
        } else if (S_ISREG(info.st_mode)) {
            PathString to;
            if (target.joinInto(name.c_str(), to))
                copyPresetFile(from, to);
        }
    }
    for (const std::string& name : folders) {
        PathString from, to;
        if (source.joinInto(name.c_str(), from) && target.joinInto(name.c_str(), to))
            copyPresetTree(from, to, chain);
    }
    chain.pop_back();
}

}  // namespace

bool makerDocumentsPath(PathString& out, const char* folder, const char* file, bool create)
{
    const FolderBelow documents = documentsFolder();
    if (documents.path.empty()) {
        out.text[0] = 0;
        return false;
    }
    std::string path = documents.path + "/" + kMakerFolder;
    if (folder && folder[0])
        path += std::string("/") + folder;
    if (create) {
        // Nothing is made for a path that could not be stored anyway.
        if (!out.assign(path.c_str()))
            return false;
        makeFolders(path, documents.base);
    }
    if (file && file[0])
        path += std::string("/") + file;
    return out.assign(path.c_str());
}

bool makerAppDataPath(PathString& out, const char* folder)
{
    const FolderBelow parent = appDataParentFolder();
    if (parent.path.empty()) {
        out.text[0] = 0;
        return false;
    }
    std::string maker = parent.path + (parent.path == "/" ? "" : "/") + kMakerFolder;
    if (!out.assign(maker.c_str()))
        return false;
    makeFolders(maker, parent.base);
    if (folder && folder[0])
        return out.appendComponent(folder);
    return true;
}

namespace {

PathString& foundPluginFolder()
{
    static PathString found;
    return found;
}

}  // namespace

void setPluginFolder(const char* folder)
{
    foundPluginFolder().text[0] = 0;
    if (folder && folder[0])
        foundPluginFolder().assign(folder);
}

bool pluginFolder(PathString& out, const char* name)
{
    PathString& found = foundPluginFolder();
    if (found.isEmpty()) {
        std::string path = ownFilePath();
        size_t cut = path.rfind('/');
        if (cut == std::string::npos || cut == 0) {
            out.text[0] = 0;
            return false;
        }
        path.resize(cut);
        size_t needed = path.size() + (name && name[0] ? 1 + std::strlen(name) : 0);
        if (needed > static_cast<size_t>(PathString::kMaxLength)) {
            out.text[0] = 0;
            return false;
        }
        found.assign(path.c_str());
    }
    out = found;
    if (name && name[0])
        return out.appendComponent(name);
    return true;
}

void setUpPresetsFolder(const char* product)
{
    if (!product || !product[0])
        return;
    PathString testFile;
    if (!makerDocumentsPath(testFile, product, "_test file", false))
        return;
    // No truncation: a "_test file" that links to a user's file must not empty it.
    int fd = ::open(testFile.text, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(testFile.text);
        return;
    }

    PathString productFolder;
    if (!makerDocumentsPath(productFolder, product, nullptr, true))
        return;
    std::string presets = std::string(product) + " Presets";
    PathString source, target;
    if (!pluginFolder(source, presets.c_str()) || !productFolder.joinInto(presets.c_str(), target))
        return;
    ::mkdir(target.text, 0777);
    std::vector<FolderId> chain;
    copyPresetTree(source, target, chain);
}
