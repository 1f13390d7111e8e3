#pragma once
// The files one fxhost command writes: each is checked before any work
// (something that is not a regular file, or a folder that is missing or
// takes no new file, fails the command at once), written beside its target
// while the command runs, and all are put in place together at the end. A
// command that fails, runs out of memory or is interrupted leaves none of
// its outputs and no temporary file.
//
// An output that is the process's standard output ("-", or a path leading
// to the file descriptor 1 is open on: /dev/stdout, /proc/self/fd/1, the
// file the shell redirected it to) is never replaced: its bytes are kept and
// written to descriptor 1 at the end, so that a pipe gets them and a file
// opened for appending grows by them.

#include <string>

#include "foundation/replace_file.h"

class OutputFiles {
public:
    // False with "cannot write PATH: reason" when the path could not be
    // written: a folder, a device, a FIFO or a link to one is there, or its
    // folder is missing or refuses a new file. A link to a regular file is
    // written through.
    static bool check(const std::string& path, std::string* problem);
    static bool isStandardOutput(const std::string& path);

    bool write(const std::string& path, const void* bytes, size_t size, std::string* problem);
    bool write(const std::string& path, const std::string& text, std::string* problem)
    {
        return write(path, text.data(), text.size(), problem);
    }
    // An empty file beside path's target for another writer to fill; not
    // for standard output.
    bool reserve(const std::string& path, std::string* temporary, std::string* problem);
    // The temporary file of the last write or reservation.
    std::string lastTemporary() const { return files_.lastTemporary(); }
    // Writes standard output's bytes, then puts every file in place; false
    // with the reason (no file is put in place when standard output could
    // not take every byte). Nothing is written once the process was
    // interrupted.
    bool commit(std::string* problem);

private:
    FileReplacements files_;
    std::string stream_;  // what goes to standard output
    bool streamed_ = false;
};
