#include "host/output_files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "foundation/binary_file.h"
#include "host/host_text.h"
#include "host/interrupt.h"

namespace {

std::string cannotWrite(const std::string& path, int error)
{
    std::string reason;
    if (error == EISDIR)
        reason = "it is a folder";
    else if (error == EINVAL)
        reason = "not a regular file";
    else
        reason = std::strerror(error != 0 ? error : EIO);
    return "cannot write " + path + ": " + reason;
}

}  // namespace

bool OutputFiles::check(const std::string& path, std::string* problem)
{
    if (path.empty()) {
        *problem = "an output file needs a name";
        return false;
    }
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
    errno = 0;
    if (files_.commit() != 0) {
        *problem = std::string("the files could not be put in place: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}
