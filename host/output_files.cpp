/*
 * Collects a command's outputs and releases them together in commit. Bytes for a path that leads
 * to descriptor 1 are kept in memory; other paths go through files_, which holds them as temporary
 * files. commit flushes what was printed, writes the kept bytes and only then puts the files in
 * place, so a failure at standard output leaves the targets as they were.
 */
#include "host/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/binary_file.h"
#include "host/host_text.h"
#include "host/interrupt.h"

namespace {

std::string cannotWrite(const std::string& path, int error)
{
    // Two errors get words of their own; an error of 0, where the failing call set no errno, is
    // told as EIO.
    std::string reason;
    if (error == EISDIR)
        reason = "it is a folder";
    else if (error == EINVAL)
        reason = "not a regular file";
    else
        reason = std::strerror(error != 0 ? error : EIO);
    return "cannot write " + path + ": " + reason;
}

// Every byte to descriptor 1; false (errno set) when it takes no more (a
// reader that went away too: the process ignores SIGPIPE).
bool writeToStandardOutput(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take fewer bytes than asked, so the loop goes on from done. EINTR is retried
        // only while no interruption is noted; after one, the write stops short and the result is
        // false.
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR && interruption() == 0)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done == bytes.size();
}

}  // namespace

bool OutputFiles::isStandardOutput(const std::string& path)
{
    if (path == "-")
        return true;
    struct stat out, named;
    // The same device and inode mean the same file, whatever the path's spelling or links.
    return ::fstat(1, &out) == 0 && ::stat(path.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
           out.st_ino == named.st_ino;
}

bool OutputFiles::check(const std::string& path, std::string* problem)
{
    if (path.empty()) {
        *problem = "an output file needs a name";
        return false;
    }
    if (isStandardOutput(path))
        return true;
    // A reservation made and dropped at once is the surest test.
    FileReplacements probe;
    std::string temporary;
    errno = 0;
    if (!probe.reserve(path.c_str(), &temporary)) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    return true;
}

bool OutputFiles::write(const std::string& path, const void* bytes, size_t size, std::string* problem)
{
    if (isStandardOutput(path)) {
        stream_.assign(static_cast<const char*>(bytes), size);
        streamed_ = true;
        return true;
    }
    // Cleared so that an older error is not given as the reason for this failure.
    errno = 0;
    const int result = files_.write(path.c_str(), [&](BinaryFile& file) {
        return file.write(bytes, size) == size ? 0 : -1;
    });
    if (result != 0) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    return true;
}

bool OutputFiles::reserve(const std::string& path, std::string* temporary, std::string* problem)
{
    if (isStandardOutput(path)) {
        *problem = "cannot write " + path + ": it is standard output";
        return false;
    }
    errno = 0;
    if (!files_.reserve(path.c_str(), temporary)) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    return true;
}

bool OutputFiles::commit(std::string* problem)
{
    if (interruption() != 0) {
        *problem = "interrupted";
        return false;
    }
    // What was printed goes first.
    if (streamed_ && (std::fflush(stdout) != 0 || !writeToStandardOutput(stream_))) {
        *problem = std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    errno = 0;
    // By now standard output has its bytes, and a failure here does not take them back.
    if (files_.commit() != 0) {
        *problem = std::string("the files could not be put in place: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}
