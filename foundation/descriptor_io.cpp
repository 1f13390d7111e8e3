#include "foundation/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Calls move (read or write) until n bytes have moved, the file ends or the
// system refuses; the number moved.
template <typename Byte, typename Move>
size_t moveFully(int fd, Byte* bytes, size_t n, Move move)
{
    size_t done = 0;
    while (done < n) {
        ssize_t m = move(fd, bytes + done, n - done);
        if (m < 0 && errno == EINTR)
            continue;
        if (m <= 0)
            break;
        done += static_cast<size_t>(m);
    }
    return done;
}

}  // namespace

size_t writeFully(int fd, const void* bytes, size_t n)
{
    return moveFully(fd, static_cast<const char*>(bytes), n, ::write);
}

size_t readFully(int fd, void* buffer, size_t n)
{
    return moveFully(fd, static_cast<char*>(buffer), n, ::read);
}
