#pragma once
// Replacing a file whole: the new contents go into a temporary file beside the
// target (a dot name, so that folder listings of presets and libraries skip
// it), which is renamed over the target only when every byte is on the disk.
// A failed write therefore leaves the old file as it was and no temporary
// file behind.

#include <functional>
#include <string>
#include <vector>

class BinaryFile;

// `fill` writes the contents into the open temporary file and answers 0 or an
// error. Answers 0 when the target now holds what fill wrote; fill's non-zero
// answer; or -1 when the temporary file cannot be made, written or renamed.
int writeFileReplacing(const char* path, const std::function<int(BinaryFile&)>& fill);

// Many files replaced in one save (a swatch library): each write fills its
// temporary file at once, and commit puts all of them on the disk with one
// sync of the file system instead of one per file, then renames each over
// its target in the order written. What is not committed (after a failure or
// an exception) is removed with the object, its target left as it was.
class FileReplacements {
public:
    FileReplacements() = default;
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    // As writeFileReplacing, except that the target is replaced only by commit.
    int write(const char* path, const std::function<int(BinaryFile&)>& fill);
    // 0 when every file written is on the disk under its target's name; -1
    // when the sync fails (no target is replaced) or a rename fails (that
    // target keeps its old contents).
    int commit();

private:
    struct Pending {
        std::string temporary;
        std::string target;
    };
    std::vector<Pending> pending_;
};
