/*
 * Buffers writes to a POSIX descriptor and turns numbers into big- or little-endian bytes. Each
 * open goes through openWith, which first closes whatever was open; write then gathers bytes in
 * pending, and flush hands them over before a read, seek, size or close uses the descriptor. The
 * first write the system refuses sets writeErrno, which blocks later writes, survives close and is
 * cleared by the next successful open. The number readers and writers return 0 whatever happens,
 * so a lost write shows in close or writeError.
 */
#include "foundation/binary_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/allocate.h"
#include "foundation/descriptor_io.h"

namespace {

const size_t kPendingSize = 64 * 1024;

}  // namespace

BinaryFile::BinaryFile(const char* fileName)
    : name(nullptr), handle(-1), markPosition(0), pending(nullptr), pendingCount(0), writable(false), writeErrno(0)
{
    // Runs before name is stored, because reset clears it; handle is already -1, so the close
    // inside does nothing.
    BinaryFile::reset();
    name = fileName;
}

BinaryFile::~BinaryFile()
{
    // Must come before the buffer is freed, as the final flush still reads from pending.
    BinaryFile::close();
    freeBlock(pending);
}

void BinaryFile::reset()
{
    close();  // an open file would otherwise be lost with its descriptor
    name = nullptr;
    markPosition = 0;
}

void BinaryFile::destroy(int deleteFlag)
{
    close();
    if (deleteFlag & 1)
        delete this;
}

int BinaryFile::openWith(int flags, bool mustBeRegular)
{
    close();
    if (!name || !*name)
        return -1;
    // Not blocking on the open, so that a FIFO is refused at once rather
    // than waited on; the flag is dropped again for the regular file.
    const int openFlags = flags | O_CLOEXEC | (mustBeRegular ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::open(name, openFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (mustBeRegular) {
        // Zeroed so that after a failed fstat the mode test below finds no folder and the error
        // becomes EINVAL.
        struct stat st {};
        const int status = fcntl(fd, F_GETFL);
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
            fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            ::close(fd);
            // Set after ::close, which may change errno itself.
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
    }
    handle = fd;
    writable = (flags & O_ACCMODE) != O_RDONLY;
    writeErrno = 0;
    return 0;
}

int BinaryFile::openRead(int32_t)
{
    return openWith(O_RDONLY, true);
}

int BinaryFile::openAppend()
{
    // Neither creates nor truncates: a missing file gives -1. The offset is moved to the end once,
    // here, so a later seek can move it back.
    if (openWith(O_WRONLY, true) != 0)
        return -1;
    if (lseek(handle, 0, SEEK_END) < 0) {
        close();
        return -1;
    }
    return 0;
}

int BinaryFile::openWrite(uint32_t, uint32_t, int32_t)
{
    // Not limited to regular files, so a device can be the target; an existing regular file is
    // emptied by the open.
    return openWith(O_WRONLY | O_CREAT | O_TRUNC, false);
}

int BinaryFile::openReadWrite()
{
    // Creates a missing file but keeps the contents of an existing one, starting at offset 0.
    return openWith(O_RDWR | O_CREAT, true);
}

void BinaryFile::noteWriteError()
{
    // The first error is kept; EIO stands in when a write came back short without an errno.
    if (writeErrno == 0)
        writeErrno = errno != 0 ? errno : EIO;
}

bool BinaryFile::flush()
{
    if (pendingCount == 0)
        return true;
    errno = 0;
    bool complete = writeFully(handle, pending, pendingCount) == pendingCount;
    // Emptied on failure too: the bytes are dropped rather than tried again, and writeErrno then
    // stops further writes.
    pendingCount = 0;
    if (!complete)
        noteWriteError();
    return complete;
}

int BinaryFile::flushToDisk()
{
    if (handle < 0)
        return -1;
    if (!flush() || writeErrno != 0)
        return -1;
    if (writable && ::fsync(handle) != 0) {
        noteWriteError();
        return -1;
    }
    return 0;
}

int BinaryFile::close()
{
    if (handle < 0)
        return 0;
    flush();
    if (::close(handle) != 0 && writable)
        noteWriteError();
    // The descriptor counts as gone even when ::close reports an error, so it is not closed a
    // second time.
    handle = -1;
    return writeErrno != 0 ? -1 : 0;
}

int64_t BinaryFile::size()
{
    if (handle < 0)
        return 0;
    flush();
    struct stat st;
    if (fstat(handle, &st) != 0)
        return 0;
    return st.st_size;
}

int64_t BinaryFile::tell()
{
    if (handle < 0)
        return -1;
    off_t at = lseek(handle, 0, SEEK_CUR);
    if (at < 0)
        return -1;
    // With the descriptor at 100 and 20 bytes pending the answer is 120, so no flush is needed
    // here.
    return static_cast<int64_t>(at) + static_cast<int64_t>(pendingCount);
}

int BinaryFile::mark()
{
    int64_t at = tell();
    if (at < 0)
        return -1;
    markPosition = at;
    return 0;
}

int BinaryFile::seekFromMark(int64_t offset)
{
    if (handle < 0)
        return -1;
    // Counted from the mark, not from the current position: mark 40 and offset -8 go to 32.
    // Pending bytes have to go out before lseek, or they would land at the new position.
    int64_t target = markPosition + offset;
    if (target < 0 || !flush())
        return -1;
    return lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0 ? -1 : 0;
}

size_t BinaryFile::write(const void* bytes, size_t count)
{
    // After a lost write the file has a hole: nothing more goes in.
    if (handle < 0 || !writable || !bytes || count == 0 || writeErrno != 0)
        return 0;
    if (!pending)
        pending = static_cast<char*>(allocateOrThrow(kPendingSize));
    // With 65,000 bytes pending, 1,000 more would exceed 65,536, so the 65,000 go out first and
    // the 1,000 start the buffer again. A block of the buffer's size or more also finds pending
    // empty after this, which keeps the direct write below in order.
    if (pendingCount + count > kPendingSize && !flush())
        return 0;
    if (count >= kPendingSize) {
        // Large blocks go straight out.
        errno = 0;
        size_t written = writeFully(handle, bytes, count);
        if (written != count)
            noteWriteError();
        return written;
    }
    std::memcpy(pending + pendingCount, bytes, count);
    pendingCount += count;
    return count;
}

size_t BinaryFile::read(void* buffer, size_t count)
{
    if (handle < 0 || !buffer || count == 0 || !flush())
        return 0;
    return readFully(handle, buffer, count);
}

// Line ends before the first character are skipped, so blank lines vanish and the LF of a CR LF
// pair is swallowed by the next call: "ab\r\n\r\ncd" gives "ab", then "cd". With a positive
// maximum, 0 therefore means the end of the file. A longer line is cut at maximum, and its rest
// comes back as the next line.
int32_t BinaryFile::readLine(char* buffer, int32_t maximum)
{
    if (!buffer)
        return 0;
    int32_t length = 0;
    while (length < maximum) {
        char c;
        if (read(&c, 1) != 1)
            break;
        if (c == '\r' || c == '\n') {
            if (length == 0)
                continue;
            break;
        }
        buffer[length++] = c;
    }
    buffer[length] = '\0';
    return length;
}

int BinaryFile::writeByte(int value)
{
    uint8_t b = static_cast<uint8_t>(value & 0xff);
    write(&b, 1);
    return 0;
}

int BinaryFile::writeInt16BE(int16_t value)
{
    uint16_t v = static_cast<uint16_t>(value);
    uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    write(b, 2);
    return 0;
}

int BinaryFile::writeInt32BE(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)};
    write(b, 4);
    return 0;
}

int BinaryFile::writeFloatBE(float value)
{
    int32_t bits;
    static_assert(sizeof bits == sizeof value, "32-bit float expected");
    // Copies the bit pattern, not the value: 1.0f is 0x3f800000 and is stored as 3f 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return writeInt32BE(bits);
}

int BinaryFile::readByte(uint8_t* value)
{
    uint8_t b = 0;
    read(&b, 1);
    if (value)
        *value = b;
    return 0;
}

int BinaryFile::readBool(uint8_t* value)
{
    uint8_t b;
    readByte(&b);
    if (value)
        *value = b != 0 ? 1 : 0;
    return 0;
}

int BinaryFile::readInt16BE(int16_t* value)
{
    uint8_t b[2] = {0, 0};
    read(b, 2);
    // Joined as unsigned and then reinterpreted, so the bytes ff fe give 0xfffe, which is -2.
    if (value)
        *value = static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
    return 0;
}

int BinaryFile::readInt32BE(int32_t* value)
{
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    // The casts keep the top byte's shift out of signed int. A file that ends after the bytes 12
    // 34 gives 0x12340000.
    if (value)
        *value = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                      (static_cast<uint32_t>(b[2]) << 8) | b[3]);
    return 0;
}

int BinaryFile::readFloatBE(float* value)
{
    int32_t bits = 0;
    readInt32BE(&bits);
    if (value)
        std::memcpy(value, &bits, sizeof bits);
    return 0;
}

int BinaryFile::writeInt16LE(int16_t value)
{
    uint16_t v = static_cast<uint16_t>(value);
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    write(b, 2);
    return 0;
}

int BinaryFile::writeInt32LE(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    write(b, 4);
    return 0;
}

int BinaryFile::writeFloatLE(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeInt32LE(bits);
}

int BinaryFile::readInt16LE(int16_t* value)
{
    uint8_t b[2] = {0, 0};
    read(b, 2);
    if (value)
        *value = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return 0;
}

int BinaryFile::readInt32LE(int32_t* value)
{
    uint8_t b[4] = {0, 0, 0, 0};
    read(b, 4);
    // Here a file that ends after 12 34 gives 0x3412, since the missing bytes are the high ones.
    if (value)
        *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                      (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return 0;
}

int BinaryFile::readFloatLE(float* value)
{
    int32_t bits = 0;
    readInt32LE(&bits);
    if (value)
        std::memcpy(value, &bits, sizeof bits);
    return 0;
}
