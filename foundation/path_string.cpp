/*
 * Builds, cuts and takes apart paths in fixed buffers. Assignments, joins and copyPathTail all end
 * in storeTail, so one rule decides whether a long string loses its head or is refused. Joins
 * build the whole string aside first, because their source may be the buffer being written. The
 * file name and folder readers share lastSeparator, and directoryEntryPath picks by position from
 * sortedFolderEntries.
 */
#include "foundation/path_string.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:" and the like; ASCII letters only, whatever the process locale.
bool hasDrive(const char* path)
{
    // path[1] is read only after a letter, so an empty string is not read past its NUL.
    char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

// Stores the last `room` characters of s (length n) into buffer, or fails
// for an absolute path that does not fit.
bool storeTail(char* buffer, int32_t room, const char* s, size_t n)
{
    // room leaves out the NUL: the buffer needs room + 1 bytes, and with room 259 a string of 259
    // characters is stored whole.
    if (n <= static_cast<size_t>(room)) {
        // memmove, since s may lie inside buffer, as when a path is assigned from its own text.
        std::memmove(buffer, s, n);
        buffer[n] = 0;
        return true;
    }
    if (isAbsolutePath(s)) {
        // Printed before the buffer is emptied, because s may point into it.
        std::fprintf(stderr, "Path too long (more than %d characters): %s\n", PathString::kMaxLength, s);
        buffer[0] = 0;
        return false;
    }
    // A relative string of 300 characters with room 259 is copied from index 41 on.
    std::memmove(buffer, s + (n - static_cast<size_t>(room)), static_cast<size_t>(room));
    buffer[room] = 0;
    return true;
}

bool joinTo(const char* folder, const char* name, PathString& out)
{
    std::string joined(folder);
    if (joined.empty() || !isSeparator(joined.back()))
        joined += '/';
    joined += name ? name : "";
    return storeTail(out.text, PathString::kMaxLength, joined.c_str(), joined.size());
}

// "<int>,<int>" with the blanks and signs that "%d" takes, and nothing else
// but trailing blanks.
bool isIntegerPair(const char* s)
{
    for (int part = 0; part < 2; ++part) {
        while (std::isspace(static_cast<unsigned char>(*s)))
            ++s;
        if (*s == '+' || *s == '-')
            ++s;
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
        while (std::isdigit(static_cast<unsigned char>(*s)))
            ++s;
        // The comma must touch the first number: "1 ,2" is refused, while "1, 2" passes because
        // blanks are skipped before each number.
        if (part == 0 && *s++ != ',')
            return false;
    }
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    return *s == 0;
}

const char* lastSeparator(const char* path)
{
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (isSeparator(*p))
            last = p;
    return last;
}

}  // namespace

bool isAbsolutePath(const char* path)
{
    if (!path)
        return false;
    return isSeparator(path[0]) || hasDrive(path);
}

PathString::PathString() { text[0] = 0; }

PathString::PathString(const char* s)
{
    text[0] = 0;
    assignTail(s);
}

PathString::PathString(const char* s, bool withoutTrailingNumbers)
{
    text[0] = 0;
    if (withoutTrailingNumbers)
        assignWithoutTrailingNumbers(s);
    else
        assignTail(s);
}

int32_t PathString::length() const { return static_cast<int32_t>(std::strlen(text)); }

bool PathString::assignTail(const char* s)
{
    if (!s)
        s = "";
    return storeTail(text, kMaxLength, s, std::strlen(s));
}

bool PathString::assign(const char* s) { return assignTail(s); }

bool PathString::assignWithoutTrailingNumbers(const char* s)
{
    if (!s || !s[0] || s[0] == ',') {
        text[0] = 0;
        return true;
    }
    size_t n = std::strlen(s);
    const char* last = std::strrchr(s, ',');
    if (last) {
        const char* earlier = nullptr;
        for (const char* p = last - 1; p >= s; --p)
            if (*p == ',') {
                earlier = p;
                break;
            }
        // For "a.obj,3,4" the commas are at 7 and 5, "3,4" is a pair, and n becomes 5. For
        // "a,b.obj,3" the text after the earlier comma is "b.obj,3", so everything is kept.
        if (earlier && isIntegerPair(earlier + 1))
            n = static_cast<size_t>(earlier - s);
    }
    return storeTail(text, kMaxLength, s, n);
}

bool PathString::appendComponent(const char* name)
{
    std::string folder(text);
    return joinTo(folder.c_str(), name, *this);
}

bool PathString::joinInto(const char* name, PathString& other) const
{
    std::string folder(text);  // other may be this
    return joinTo(folder.c_str(), name, other);
}

bool PathString::appendFileNameOf(const char* path)
{
    if (!path)
        path = "";
    const char* sep = lastSeparator(path);
    std::string name(sep ? sep + 1 : path);
    return appendComponent(name.c_str());
}

void PathString::stripFileName()
{
    const char* last = lastSeparator(text);
    if (!last) {
        // Only a drive ("C:name") keeps something without a separator.
        text[hasDrive(text) ? 2 : 0] = 0;
        return;
    }
    // The root keeps its separator: "/name" gives "/", "C:\name" gives "C:\".
    ptrdiff_t at = last - text;
    bool root = at == 0 || (at == 2 && hasDrive(text));
    text[root ? at + 1 : at] = 0;
}

bool PathString::equals(const PathString& other) const
{
    // With at most 259 characters stored, no more than the first four are left out of the
    // comparison; paths of different lengths can therefore be equal.
    int32_t a = length();
    int32_t b = other.length();
    const char* ta = text + (a > kCompareLength ? a - kCompareLength : 0);
    const char* tb = other.text + (b > kCompareLength ? b - kCompareLength : 0);
    return std::strcmp(ta, tb) == 0;
}

bool copyPathTail(const char* s, char* buffer, int32_t n)
{
    if (n < 1 || !s) {
        buffer[0] = 0;
        return true;
    }
    return storeTail(buffer, n, s, std::strlen(s));
}

void fileNameOfPath(const char* path, char* buffer, int32_t n)
{
    // A negative n leaves the buffer untouched, unlike in copyPathTail. A name that is too long
    // keeps its start here, not its end.
    if (n < 0)
        return;
    if (!path)
        path = "";
    const char* sep = lastSeparator(path);
    const char* name = sep ? sep + 1 : path;
    size_t len = std::min(std::strlen(name), static_cast<size_t>(n));
    std::memcpy(buffer, name, len);
    buffer[len] = 0;
}

int removeFile(const char* path)
{
    if (path && path[0])
        ::unlink(path);
    return 0;
}

std::vector<std::string> sortedFolderEntries(const char* folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder)) {
        while (dirent* entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    // Strings compare by bytes, so "B" sorts before "a" whatever the locale.
    std::sort(names.begin(), names.end());
    return names;
}

PathString* directoryEntryPath(const char* folder, int32_t n)
{
    if (!folder || !folder[0] || n < 1)
        return nullptr;
    // The folder is listed anew on each call, so files added or removed between calls shift the
    // meaning of n.
    std::vector<std::string> names = sortedFolderEntries(folder);
    if (static_cast<size_t>(n) > names.size())
        return nullptr;
    PathString* path = new PathString();
    if (!joinTo(folder, names[static_cast<size_t>(n - 1)].c_str(), *path)) {
        delete path;
        return nullptr;
    }
    return path;
}

int makeSafeFileName(char* name)
{
    if (!name[0]) {
        // An empty name would name the folder itself.
        std::strcpy(name, "_");
        return 0;
    }
    for (char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Works byte by byte and keeps the length: a two-byte UTF-8 letter becomes "__", and only
        // a leading dot is replaced, so ".a.b" gives "_a.b".
        if (c < 32 || c > 127 || std::strchr("\"*/:<>?\\|", c) || (c == '.' && p == name))
            *p = '_';
    }
    // The replacement is longer than the names it stands in for: the caller's buffer must hold 22
    // bytes.
    if (!std::strcmp(name, "defaultMtl") || !std::strcmp(name, "defaultObjXStyle") ||
        !std::strcmp(name, "defaultProfileI"))
        std::strcpy(name, "Pick_A_Different_Name");
    return 0;
}
