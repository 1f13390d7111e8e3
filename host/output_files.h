#pragma once
// The files one fxhost command writes: each is checked before any work
// (something that is not a regular file, or a folder that is missing or
// takes no new file, fails the command at once), written beside its target
// while the command runs, and all are put in place together at the end. A
// command that fails, runs out of memory or is interrupted leaves none of
// its outputs and no temporary file.

#include <string>

#include "foundation/replace_file.h"

class OutputFiles {
public:
    // False with "cannot write PATH: reason" when the path could not be
    // written: a folder, a device, a FIFO or a link to one is there, or its
    // folder is missing or refuses a new file. A link to a regular file is
    // written through.
    static bool check(const std::string& path, std::string* problem);

    bool write(const std::string& path, const void* bytes, size_t size, std::string* problem);
    bool write(const std::string& path, const std::string& text, std::string* problem)
    {
        return write(path, text.data(), text.size(), problem);
    }
    // An empty file beside path's target for another writer to fill.
    bool reserve(const std::string& path, std::string* temporary, std::string* problem);
    // The temporary file of the last write or reservation.
    std::string lastTemporary() const { return files_.lastTemporary(); }
    // Puts every file in place; false with the reason. Nothing is put in
    // place once the process was interrupted.
    bool commit(std::string* problem);

private:
    FileReplacements files_;
};
