/*
 * Reads a user's file into a string in one go, after checking its type and size on the open
 * descriptor, and words the refusals.
 */
#include "foundation/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/descriptor_io.h"

namespace {

std::string megabytes(int64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

bool readBoundedFile(const std::string& path, int64_t maxBytes, std::string* bytes, std::string* problem)
{
    int fd;
    do {
        // O_NONBLOCK keeps a FIFO with no writer from blocking the open, so the type check below
        // can refuse it.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return false;
    }
    if (info.st_size > maxBytes) {
        *problem = "larger than " + megabytes(maxBytes);
        ::close(fd);
        return false;
    }
    bytes->assign(size_t(info.st_size), '\0');
    const size_t got = readFully(fd, &(*bytes)[0], bytes->size());
    ::close(fd);
    // The file may have shrunk since fstat. *bytes keeps its full size on this failure, so callers
    // must go by the result.
    if (got != bytes->size()) {
        *problem = "the file could not be read whole";
        return false;
    }
    return true;
}

std::string overlongLineProblem()
{
    return "the line is longer than " + megabytes(int64_t(kMaxTextLine));
}
