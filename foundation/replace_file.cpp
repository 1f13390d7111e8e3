#include "foundation/replace_file.h"

#include "foundation/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// "<folder>/.<name>.XXXXXX" for the target "<folder>/<name>".
std::string temporaryPattern(const char* path)
{
    std::string pattern(path);
    size_t cut = pattern.rfind('/');
    pattern.insert(cut == std::string::npos ? 0 : cut + 1, ".");
    return pattern + ".XXXXXX";
}

}  // namespace

int writeFileReplacing(const char* path, const std::function<int(BinaryFile&)>& fill)
{
    if (!path || !*path)
        return -1;
    std::string temporary = temporaryPattern(path);
    int fd = ::mkstemp(&temporary[0]);
    if (fd < 0)
        return -1;
    // The new file keeps the old one's permissions; a new one is readable by all.
    struct stat old;
    ::fchmod(fd, ::stat(path, &old) == 0 ? (old.st_mode & 07777) : 0644);
    ::close(fd);

    int result = -1;
    try {
        BinaryFile file(temporary.c_str());
        if (file.openWrite() == 0)
            result = fill(file);
        if (result == 0 && (file.flushToDisk() != 0 || file.close() != 0))
            result = -1;
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (result == 0 && ::rename(temporary.c_str(), path) != 0)
        result = -1;
    if (result != 0)
        ::unlink(temporary.c_str());
    return result;
}
