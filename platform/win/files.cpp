// Folder searches, file attributes, module paths and path splitting.
#include "platform/win/file_api.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/kept_objects.h"
#include "platform/win/win_api.h"

namespace {

// A search reads its whole folder when it opens: names are filtered, sorted and turned into ready
// records, so later steps copy from memory and miss changes made on disk meanwhile. The records
// wait in a table keyed by handle until the search is closed, so an opened search needs its
// FindClose. The same record filler also turns the stat result of a single path into attributes.
// Module paths come from the dynamic linker or the kernel, while path splitting works on the text
// alone and never touches the disk.
struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Searches by handle; handles count up and are never reused.
std::map<uintptr_t, std::unique_ptr<Search>>& searches()
{
    static std::map<uintptr_t, std::unique_ptr<Search>>* table = nullptr;
    return keptObject(table);
}
// Advanced only once a search has at least one entry, so a failed search uses up no handle.
uintptr_t nextSearch = 0x7000;

// Windows wildcards, case-blind: '*' any run, '?' one character.
bool wildcardMatch(const char* pattern, const char* name)
{
    // The latest '*' and the place in the name where its run ends. On a mismatch the run grows by
    // one character and matching resumes after the star: "*ab" against "aab" fails at the second
    // 'a', retries from there and matches.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' ||
                   std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (starP != nullptr) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so stars left over match an empty run: "ab*" accepts "ab", but "ab?"
    // does not.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool patternMatches(const std::string& pattern, const char* name)
{
    // "*.*" is "every name", with or without a dot.
    if (pattern == "*.*" || pattern == "*")
        return true;
    // An empty pattern, as left by a path ending in a separator, matches no entry.
    return wildcardMatch(pattern.c_str(), name);
}

size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string unixPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void fillEntry(const char* name, const struct stat& st, WIN32_FIND_DATAA* out)
{
    // Fields not filled below, such as the creation time and the short name, read as zero.
    std::memset(out, 0, sizeof *out);
    bool folder = S_ISDIR(st.st_mode);
    out->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Only the owner's write bit counts, not whether this process could write the file.
    if (!(st.st_mode & S_IWUSR))
        out->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (!folder) {
        // A file of 5368709120 bytes gives a high part of 1 and a low part of 1073741824. Folders
        // keep a size of 0.
        uint64_t size = uint64_t(st.st_size);
        out->nFileSizeHigh = DWORD(size >> 32);
        out->nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    }
    // 100 ns steps since 1601-01-01.
    uint64_t ticks = (uint64_t(st.st_mtime) + 11644473600ull) * 10000000ull;
    // A modification time of 0 (1970) becomes 116444736000000000 ticks, stored as low 0xD53E8000
    // and high 0x019DB1DE.
    out->ftLastWriteTime.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    out->ftLastWriteTime.dwHighDateTime = DWORD(ticks >> 32);
    std::snprintf(out->cFileName, sizeof out->cFileName, "%s", name);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* out)
{
    if (pattern == nullptr || out == nullptr || *pattern == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string whole = unixPath(pattern);
    size_t cut = lastSeparator(whole);
    std::string folder = cut == std::string::npos ? "." : whole.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? whole : whole.substr(cut + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<Search>();
    std::vector<std::string> names;
    while (struct dirent* e = readdir(dir))
        if (patternMatches(namePattern, e->d_name))
            names.emplace_back(e->d_name);
    closedir(dir);
    // readdir promises no order; comparing bytes puts "Z" before "a".
    std::sort(names.begin(), names.end());
    std::string base = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        // stat follows links: a link counts as what it points to, and one
        // that points nowhere (or round in a loop) is not listed.
        struct stat st;
        if (stat((base + name).c_str(), &st) != 0)
            continue;
        WIN32_FIND_DATAA entry;
        fillEntry(name.c_str(), st, &entry);
        search->entries.push_back(entry);
    }
    // Also reached when the only matches were links that lead nowhere.
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *out = search->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA goes on from 1.
    search->next = 1;
    uintptr_t handle = nextSearch++;
    searches()[handle] = std::move(search);
    return reinterpret_cast<HANDLE>(handle);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* out)
{
    auto it = searches().find(reinterpret_cast<uintptr_t>(handle));
    if (it == searches().end() || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Search& s = *it->second;
    // An exhausted search stays open and gives this same answer until it is closed.
    if (s.next >= s.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *out = s.entries[s.next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // Erasing the table entry frees its records; closing the same handle again answers FALSE.
    return searches().erase(reinterpret_cast<uintptr_t>(handle)) > 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat st;
    // Every stat failure, a refused permission included, is reported as a missing file.
    if (path == nullptr || *path == 0 || stat(unixPath(path).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAA entry;
    fillEntry("", st, &entry);
    return entry.dwFileAttributes;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string name;
    if (module != nullptr) {
        Dl_info info{};
        // dladdr accepts an address anywhere inside a module, so the base must be equal too, or a
        // pointer into its middle would pass as a handle.
        if (dladdr(reinterpret_cast<void*>(module), &info) == 0 || info.dli_fbase != reinterpret_cast<void*>(module)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            buffer[0] = 0;
            return 0;
        }
        name = info.dli_fname != nullptr ? info.dli_fname : "";
        // The program's own name in the link map is how it was started.
        Dl_info program{};
        // The program headers lie inside the executable's own image, so their base address tells
        // whether the module is the program itself.
        void* headers = reinterpret_cast<void*>(getauxval(AT_PHDR));
        if (headers != nullptr && dladdr(headers, &program) != 0 && program.dli_fbase == info.dli_fbase)
            name.clear();
    }
    // The program has no name of its own in the link map: the kernel knows it.
    std::string path;
    char resolved[PATH_MAX];
    if (name.empty()) {
        // readlink adds no NUL, so its length is used. On failure the path stays empty and the
        // answer is 0.
        ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n > 0)
            path.assign(resolved, size_t(n));
    } else {
        path = realpath(name.c_str(), resolved) != nullptr ? resolved : name;
    }
    // size is at least 1 here. With size 5, "/bin/app" is cut to "/bin" plus the NUL and the
    // answer is 5.
    size_t n = std::min(path.size(), size_t(size) - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    if (n < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return DWORD(n);
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    // Cuts to the fixed _MAX_ sizes, since the real buffer sizes are not passed in; callers must
    // provide that much room.
    auto put = [](char* out, size_t size, const char* from, size_t n) {
        if (out == nullptr)
            return;
        n = std::min(n, size - 1);
        std::memcpy(out, from, n);
        out[n] = 0;
    };
    if (path == nullptr)
        path = "";
    size_t length = std::strlen(path);
    size_t at = 0;
    if (length >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        at = 2;
    put(drive, _MAX_DRIVE, path, at);
    const char* rest = path + at;
    const char* slash = nullptr;
    for (const char* p = rest; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            slash = p;
    const char* name = slash != nullptr ? slash + 1 : rest;
    put(dir, _MAX_DIR, rest, size_t(name - rest));
    // Searched only after the last separator, so dots in folder names don't count.
    // "C:\maps\a.b.txt" gives "C:", "\maps\", "a.b" and ".txt".
    const char* dot = std::strrchr(name, '.');
    // Pointing at the terminating NUL makes the extension empty and leaves the whole name to
    // fname.
    if (dot == nullptr)
        dot = name + std::strlen(name);
    put(fname, _MAX_FNAME, name, size_t(dot - name));
    put(ext, _MAX_EXT, dot, std::strlen(dot));
}
