#include "foundation/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

size_t writeFully(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

size_t readFully(int fd, void* buffer, size_t n)
{
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, p + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}
