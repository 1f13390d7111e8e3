#pragma once
// Replacing a file whole: the new contents go into a temporary file beside the
// target (a dot name, so that folder listings of presets and libraries skip
// it), which is renamed over the target only when every byte is on the disk.
// A failed write therefore leaves the old file as it was and no temporary
// file behind, nor does a signal that ends the process at once (the
// temporary files are noted, see foundation/temporary_files.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BinaryFile;
class SignalsHeld;

// The file that a write to path replaces: path itself when nothing or a
// regular file is there, the file a symbolic link leads to when that is a
// regular file. False, with errno set (EISDIR for a folder, EINVAL for
// anything else that is not a regular file), for what is never replaced: a
// folder, a device, a FIFO, a socket or a link to one of them, or a broken link.
bool replacementTarget(const char* path, std::string* target);

// `fill` writes the contents into the open temporary file and answers 0 or an
// error. The target is the one replacementTarget gives; what it refuses is
// left as it was (-1). Answers 0 when the target now holds what fill wrote; fill's non-zero
// answer; or -1 when the temporary file cannot be made, written or renamed.
int writeFileReplacing(const char* path, const std::function<int(BinaryFile&)>& fill);

// Many files replaced in one save (a swatch library): each write fills its
// temporary file at once, and commit puts all of them on the disk with one
// sync of the file system instead of one per file, then renames each over
// its target in the order written. What is not committed (after a failure or
// an exception) is removed with the object, its target left as it was.
class FileReplacements {
public:
    FileReplacements();
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // As writeFileReplacing, except that the target is replaced only by commit.
    int write(const char* path, const std::function<int(BinaryFile&)>& fill);
    // An empty temporary file beside path's target, for another writer to
    // fill; commit replaces the target with whatever it then holds. False
    // (errno set) when the target is refused or the file cannot be made.
    bool reserve(const char* path, std::string* temporary);
    // 0 when every file written is on the disk under its target's name; -1
    // when the sync fails (no target is replaced) or a rename fails (that
    // target keeps its old contents).
    int commit();
    // The temporary file that holds the last write's contents until commit
    // (so that they can be read back first); empty when none is pending.
    std::string lastTemporary() const { return pending_.empty() ? std::string() : pending_.back().temporary; }
    bool empty() const { return pending_.empty(); }

private:
    struct Pending {
        std::string temporary;
        std::string target;
    };
    void holdWhilePending();

    std::vector<Pending> pending_;
    // Signals held while files are pending, where no handler removes them.
    std::unique_ptr<SignalsHeld> held_;
};
