#pragma once
// PathString: the engine's fixed 260-character path buffer, and the path
// helpers built on it.
//
// A string too long for the buffer keeps its end (the file name and its
// nearest folders matter most), except an absolute path: cutting its head
// would silently turn it into a different, relative path, so such a store
// fails instead, leaves the path empty, writes "Path too long ..." to
// standard error and answers false.
//
// Paths are joined with '/'; the readers of a path (file name, folder part)
// also take '\' as a separator, so Windows paths from stored files work.

#include "foundation/allocate.h"

#include <cstdint>
#include <string>
#include <vector>

class PathString {
public:
    static constexpr int32_t kSize = 260;     // with the terminating NUL
    static constexpr int32_t kMaxLength = 259;
    static constexpr int32_t kCompareLength = 255;

    char text[kSize];

    // Paths handed out on the heap come from the engine allocator, so running
    // out of memory raises "bad allocation" like every other block.
    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }
    static void* operator new(size_t, void* where) { return where; }  // for arrays of paths

    PathString();
    PathString(const char* s);
    // With withoutTrailingNumbers set, a trailing ",<int>,<int>" is cut.
    PathString(const char* s, bool withoutTrailingNumbers);

    bool assignTail(const char* s);
    bool assign(const char* s);
    bool assignWithoutTrailingNumbers(const char* s);

    // this + '/' + name.
    bool appendComponent(const char* name);
    // Writes this + '/' + name into other; false when it does not fit.
    bool joinInto(const char* name, PathString& other) const;
    // Appends '/' and the file name (with extension) of path.
    bool appendFileNameOf(const char* path);
    // Keeps the folder part without its trailing separator ("/" stays "/").
    void stripFileName();

    // True when the last 255 characters of both paths are the same bytes.
    bool equals(const PathString& other) const;

    const char* c_str() const { return text; }
    bool isEmpty() const { return text[0] == 0; }
    int32_t length() const;
};

// True for "/x", "\x" and "C:..." paths.
bool isAbsolutePath(const char* path);

// Copies the last n characters of s (all of it when shorter) into buffer,
// which holds n + 1 bytes; n below 1 gives the empty string.
bool copyPathTail(const char* s, char* buffer, int32_t n);

// The part after the last '/' or '\' (all of path when there is none), cut to
// n characters; buffer holds n + 1 bytes.
void fileNameOfPath(const char* path, char* buffer, int32_t n);

// Deletes the file; nothing when it does not exist. Answers 0.
int removeFile(const char* path);

// The names in the folder, "." and ".." included, in name order, so that
// every run and machine sees one order; empty when it cannot be listed.
std::vector<std::string> sortedFolderEntries(const char* folder);

// The n-th entry (from 1) of the folder, "." and ".." included, in name
// order, as a new path folder + '/' + entry that the caller deletes; null when
// the folder cannot be listed, has fewer than n entries or the path would not fit.
PathString* directoryEntryPath(const char* folder, int32_t n);

// Makes an object name usable as a file name in place; answers 0.
int makeSafeFileName(char* name);
