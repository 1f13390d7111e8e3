/*
 * Puts new file contents in place by filling a temporary file and renaming it over the target.
 * Both ways of writing go through fillTemporary: writeFileReplacing renames straight away, while
 * FileReplacements queues pairs of names until commit syncs and renames them. A temporary name is
 * forgotten only after its file has been renamed or unlinked. Where temporary files are not
 * watched, SignalsHeld spans the time they exist.
 */
#include "foundation/replace_file.h"

#include "foundation/binary_file.h"
#include "foundation/temporary_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "<folder>/.<name>.XXXXXX" for the target "<folder>/<name>".
std::string temporaryPattern(const char* path)
{
    // "a/b.obj" gives "a/.b.obj.XXXXXX". Staying in the target's folder matters because rename
    // cannot cross file systems.
    std::string pattern(path);
    size_t cut = pattern.rfind('/');
    pattern.insert(cut == std::string::npos ? 0 : cut + 1, ".");
    return pattern + ".XXXXXX";
}

void removeTemporary(const std::string& name)
{
    ::unlink(name.c_str());
    forgetTemporaryFile(name.c_str());
}

// Makes the temporary file beside path and fills it; toDisk also waits until
// its bytes are on the disk. Answers as writeFileReplacing; on failure (or an
// exception) no temporary file is left and *temporary is empty.
int fillTemporary(const char* path, const std::function<int(BinaryFile&)>& fill, bool toDisk,
                  std::string* temporary, std::string* target)
{
    temporary->clear();
    if (!path || !*path || !replacementTarget(path, target))
        return -1;
    // path now points into *target, which must stay unchanged for the rest of the call.
    path = target->c_str();
    std::string name = temporaryPattern(path);
    int fd = makeTemporaryFile(&name[0]);
    if (fd < 0)
        return -1;
    // The new file keeps the old one's permissions; a new one is readable by all.
    struct stat old;
    ::fchmod(fd, ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644);
    ::close(fd);

    // Stays -1 when the file cannot be opened, so that case is cleaned up like a failed fill.
    int result = -1;
    try {
        BinaryFile file(name.c_str());
        if (file.openWrite() == 0)
            result = fill(file);
        if (result == 0 && ((toDisk && file.flushToDisk() != 0) || file.close() != 0))
            result = -1;
    } catch (...) {
        removeTemporary(name);
        throw;
    }
    if (result != 0)
        removeTemporary(name);
    else
        *temporary = name;
    return result;
}

}  // namespace

bool replacementTarget(const char* path, std::string* target)
{
    struct stat info;
    // lstat looks at a link itself, so links reach their own branch below. A missing file is a
    // valid new target; other errors are refused with errno as lstat set it.
    if (::lstat(path, &info) != 0) {
        if (errno != ENOENT)
            return false;
        *target = path;
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        // Written through to the file it leads to, which keeps the link.
        char* resolved = ::stat(path, &info) == 0 && S_ISREG(info.st_mode) ? ::realpath(path, nullptr) : nullptr;
        if (!resolved) {
            errno = EINVAL;
            return false;
        }
        *target = resolved;
        // realpath allocated the string with malloc.
        std::free(resolved);
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    *target = path;
    return true;
}

int writeFileReplacing(const char* path, const std::function<int(BinaryFile&)>& fill)
{
    std::unique_ptr<SignalsHeld> held;
    if (!temporaryFilesWatched())
        held = std::make_unique<SignalsHeld>();
    std::string temporary, target;
    int result = fillTemporary(path, fill, true, &temporary, &target);
    if (result == 0) {
        // rename swaps the name in one step: a reader opening the target finds the old file or the
        // new one, not a mixture.
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            ::unlink(temporary.c_str());
            result = -1;
        }
        forgetTemporaryFile(temporary.c_str());
    }
    return result;
}

FileReplacements::FileReplacements() = default;

FileReplacements::~FileReplacements()
{
    // After commit the list is empty, so this removes only what was never committed.
    for (const Pending& p : pending_)
        removeTemporary(p.temporary);
}

void FileReplacements::holdWhilePending()
{
    if (!held_ && !temporaryFilesWatched())
        held_ = std::make_unique<SignalsHeld>();
}

int FileReplacements::write(const char* path, const std::function<int(BinaryFile&)>& fill)
{
    holdWhilePending();
    std::string temporary, target;
    // No sync here; commit does it for the whole batch.
    const int result = fillTemporary(path, fill, false, &temporary, &target);
    if (result == 0) {
        try {
            pending_.push_back(Pending{temporary, target});
        } catch (...) {
            // The file is not in pending_ yet, so the destructor would not find it.
            removeTemporary(temporary);
            throw;
        }
    }
    // A failed write releases the signals only if no earlier file is still waiting for commit.
    if (pending_.empty())
        held_.reset();
    return result;
}

bool FileReplacements::reserve(const char* path, std::string* temporary)
{
    holdWhilePending();
    std::string target;
    if (fillTemporary(path, [](BinaryFile&) { return 0; }, false, temporary, &target) != 0) {
        if (pending_.empty())
            held_.reset();
        return false;
    }
    try {
        pending_.push_back(Pending{*temporary, target});
    } catch (...) {
        removeTemporary(*temporary);
        throw;
    }
    return true;
}

int FileReplacements::commit()
{
    // One sync for each file system the temporary files lie on.
    std::vector<dev_t> synced;
    bool onDisk = true;
    for (const Pending& p : pending_) {
        // Ten files on one device need one syncfs, which also covers bytes that another writer put
        // into a reserved file.
        struct stat s;
        if (::stat(p.temporary.c_str(), &s) != 0) {
            onDisk = false;
            break;
        }
        bool seen = false;
        for (dev_t d : synced)
            seen = seen || d == s.st_dev;
        if (seen)
            continue;
        const int fd = ::open(p.temporary.c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            onDisk = false;
            break;
        }
        synced.push_back(s.st_dev);
    }
    int result = onDisk ? 0 : -1;
    {
        // A handler that ends the process sees all of them renamed or none.
        SignalsHeld renaming;
        for (const Pending& p : pending_) {
            // After a failed sync the rename is skipped and each temporary file is unlinked. A
            // single failed rename does not stop the loop, so the other targets are still
            // replaced.
            if (!onDisk || ::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
                ::unlink(p.temporary.c_str());
                result = -1;
            }
            forgetTemporaryFile(p.temporary.c_str());
        }
        pending_.clear();
    }
    held_.reset();
    return result;
}
