#pragma once
// BinaryFile: the engine's file object over a POSIX file descriptor, with
// open modes, a mark for relative seeks, raw reads and writes, a line reader
// and big- and little-endian values for the binary model formats.
//
// Writes are gathered in a small buffer of the object's own and handed to the
// system when it fills and before any other operation (read, seek, tell,
// size, close), so the file always looks as if every write went straight out.
// A write the system refuses (a full disk, an I/O error) is remembered until
// the next open: later writes answer 0, and close answers -1, so a loss that
// surfaces only at the final flush is still reported.

#include <cstddef>
#include <cstdint>

class BinaryFile {
public:
    explicit BinaryFile(const char* fileName = nullptr);
    virtual ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    virtual void reset();
    // Closes the file; bit 0 of the flag also deletes the object.
    virtual void destroy(int deleteFlag);
    // The arguments are accepted for the callers' sake and not used. Reading,
    // appending and read-write opens take regular files only: a folder, a
    // FIFO or a device is refused at once (-1), never waited on.
    virtual int openRead(int32_t bufferSize = 0);
    virtual int openAppend();
    virtual int openWrite(uint32_t type = 0, uint32_t creator = 0, int32_t bufferSize = 0);
    virtual int openReadWrite();
    // 0, or -1 when a write since the open was lost (the final flush
    // included) or the system reports an error on closing.
    virtual int close();
    virtual int64_t size();
    virtual int mark();
    virtual int64_t tell();
    virtual int seekFromMark(int64_t offset);
    virtual size_t write(const void* bytes, size_t count);
    virtual size_t read(void* buffer, size_t count);
    // One line without its CR or LF into buffer (maximum + 1 bytes); its length.
    virtual int32_t readLine(char* buffer, int32_t maximum);
    // Hands every buffered byte to the system and waits until it is on the
    // disk: 0, or -1 when this or any write since the file was opened fell short.
    int flushToDisk();

    int writeByte(int value);
    int writeInt16BE(int16_t value);
    int writeInt32BE(int32_t value);
    int writeFloatBE(float value);
    // The readers zero what a short read leaves unfilled.
    int readByte(uint8_t* value);
    int readBool(uint8_t* value);
    int readInt16BE(int16_t* value);
    int readInt32BE(int32_t* value);
    int readFloatBE(float* value);
    // Little-endian values, for the formats that store them so.
    int writeInt16LE(int16_t value);
    int writeInt32LE(int32_t value);
    int writeFloatLE(float value);
    int readInt16LE(int16_t* value);
    int readInt32LE(int32_t* value);
    int readFloatLE(float* value);

    const char* fileName() const { return name; }
    bool isOpen() const { return handle >= 0; }
    // The system's error number for the first write lost since the last
    // open (closing included), or 0.
    int writeError() const { return writeErrno; }

private:
    const char* name;  // the caller's string, not copied
    int handle;        // -1 while no file is open
    int64_t markPosition;
    char* pending;     // write buffer, allocated on first write
    size_t pendingCount;
    bool writable;     // opened for writing
    int writeErrno;    // first lost write since the open, 0 when none

    int openWith(int flags, bool mustBeRegular);
    bool flush();
    void noteWriteError();
};
