#pragma once
// Scene streams: the keyword text format in both directions.
//
// SceneStream keeps the stack of objects being read or written (its root is
// the first element, so it counts for indentation), a line buffer where
// writers format one line, and typed readers. Three streams carry the text:
// FileStream (files through BinaryFile, read in 49,999-byte chunks),
// StringTableStream (built-in tables of lines) and HandleStream (host memory
// handles, closed by a line "**EndOfStream**").
//
// Numbers are read and written in the C locale whatever the process locale
// is: use formatLine/appendLine (printf-style) or the append helpers.
//
// Once a reader has met the end of the data the stream is no longer open, and
// processNextCommand answers -3 for the command that met it, so every reading
// loop ends there.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// The C-locale formatting, for writers that format into the line buffer themselves.
#include "foundation/c_locale.h"
#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "platform/host/host_api.h"

class BinaryFile;
class KeywordObject;

class SceneStream {
public:
    static const int32_t kLineBufferSize = 50000;  // characters with the NUL

    GrowArray<KeywordObject*> objectStack;
    // Set: writers put object references as indices, readers make placeholders.
    bool referenceFlag;

    explicit SceneStream(KeywordObject* root, bool referenceFlag = false);
    virtual ~SceneStream();
    SceneStream(const SceneStream&) = delete;
    SceneStream& operator=(const SceneStream&) = delete;

    // Writes the line buffer's text as one line (indented one blank per stack element).
    virtual int writeLine() = 0;
    virtual int writeBytes(const void* bytes, int32_t count) = 0;
    // Lowercase hexadecimal pairs into the line buffer, replacing its text;
    // -1 when they do not all fit (as many whole bytes as fit are written).
    virtual int writeHex(const void* bytes, int32_t count);
    virtual int writeSecondaryLine();
    virtual bool isOpen();
    virtual int32_t bytePosition() = 0;
    virtual int readDouble(double* value);
    virtual int readVec3(Vec3* value);
    virtual int readVec2(Vec2* value);
    // n values (3, or 4 for colours).
    virtual int readFloats(float* values, int n);
    // "on" is 1, "off" 0.
    virtual int readInt(int32_t* value);
    virtual int readULong(unsigned long* value);
    // The next token into buffer, cut to length - 1 characters; 0, -1, or -3
    // at the end of the data.
    virtual int readToken(char* buffer, int32_t length) = 0;
    virtual int readBytes(void* buffer, int32_t count) = 0;

    void pushObject(KeywordObject* object);
    // The new depth; nothing happens on an empty stack.
    int32_t popObject();
    int32_t depth() const { return objectStack.count; }
    char* lineBuffer() { return line.get(); }
    char* lineEnd();
    int processNextCommand();

    // printf-style in the C locale into the line buffer (replacing or
    // appending); the text is cut to the buffer. The length of the text.
    int32_t formatLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t appendLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Fast appends for writers: a blank first unless at the start of the buffer.
    void appendInt(int32_t value);
    void appendFloat(double value);  // as "%f"
    void appendQuoted(const char* text);  // between quotes, quotes escaped
    void appendText(const char* text);
    void appendLineFeed() { appendRaw("\n", 1); }

    // Called by readers when they meet the end of the data.
    void noteEndOfData() { endOfData = true; }
    bool reachedEndOfData() const { return endOfData; }
    // True once a write through the stream was lost; writers' results are
    // often ignored on the way up, so whoever saves asks this at the end.
    virtual bool writeFailed() { return lostWrite; }

protected:
    std::unique_ptr<char[]> line;
    int32_t lineLength();  // length of the text in the line buffer
    bool endOfData;
    bool lostWrite = false;

private:
    void appendRaw(const char* text, size_t n);
};

class FileStream : public SceneStream {
public:
    static const int32_t kChunkSize = 49999;
    static const int32_t kTokenBufferSize = 1030;

    explicit FileStream(KeywordObject* root, bool referenceFlag = false);
    ~FileStream() override;

    int setInput(BinaryFile* file);
    int setOutput(BinaryFile* file);
    BinaryFile* input() const { return in; }

    int writeLine() override;
    int writeBytes(const void* bytes, int32_t count) override;
    int writeSecondaryLine() override;
    bool isOpen() override;
    int32_t bytePosition() override;
    // NUL bytes are no keyword text: a token that meets one answers -1.
    int readToken(char* buffer, int32_t length) override;
    int readBytes(void* buffer, int32_t count) override;
    // Also a write the output file lost when it flushed, up to its next open.
    bool writeFailed() override;

private:
    BinaryFile* in;
    std::unique_ptr<char[]> chunk;  // kChunkSize bytes and a NUL
    std::unique_ptr<char[]> token;  // kTokenBufferSize characters and a NUL
    const char* cursor;             // next unread byte; null before a chunk is read
    int32_t chunkLength;
    BinaryFile* out;
    BinaryFile* secondary;
    int64_t chunkBase;  // bytes consumed before the current chunk

    bool readChunk();
    int writeTo(BinaryFile* file);
};

class StringTableStream : public SceneStream {
public:
    explicit StringTableStream(KeywordObject* root, bool referenceFlag = false);
    ~StringTableStream() override;

    int setLines(const char* const* table);
    bool hasMoreLines();
    // Where writeLine and writeSecondaryLine go (standard output and error by default).
    void setOutputs(FILE* main, FILE* secondary);

    int writeLine() override;
    int writeBytes(const void* bytes, int32_t count) override;
    int writeSecondaryLine() override;
    bool isOpen() override { return hasMoreLines(); }
    int32_t bytePosition() override;
    int readToken(char* buffer, int32_t length) override;
    int readBytes(void* buffer, int32_t count) override;

private:
    const char* const* table;
    int32_t nextIndex;
    std::unique_ptr<char[]> current;
    char* cursor;
    FILE* mainOutput;
    FILE* secondaryOutput;
};

class HandleStream : public SceneStream {
public:
    explicit HandleStream(KeywordObject* root, bool referenceFlag = false);
    ~HandleStream() override;

    // 0, or -1 when the handle cannot be locked (no host command, a bad handle).
    int setInput(PF_Handle handle, PF_HandleSize offset);
    int setOutput(PF_Handle handle, PF_HandleSize offset);
    // The line "**EndOfStream**", then the handle cut to the bytes written and
    // a closing NUL.
    int finish();
    // Bytes written from the output handle's start so far.
    PF_HandleSize writePosition() const { return writeOffset; }

    int writeLine() override;
    int writeBytes(const void* bytes, int32_t count) override;
    int writeSecondaryLine() override { return 0; }
    bool isOpen() override;
    int32_t bytePosition() override;
    int readToken(char* buffer, int32_t length) override;
    int readBytes(void* buffer, int32_t count) override;

private:
    PF_Handle inHandle;
    PF_Handle outHandle;
    const char* inBytes;  // locked input, null when none
    PF_HandleSize readPosition;
    PF_HandleSize inSize;
    char* outBytes;  // locked output, null when none
    PF_HandleSize writeOffset;
    PF_HandleSize growth;
    PF_HandleSize freeBytes;
    std::unique_ptr<char[]> current;
    char* cursor;

    void makeRoom(PF_HandleSize needed);
    bool nextLine();
};

// Formats one line into the stream's line buffer in the C locale and writes
// it; returns the stream's result.
int writeFormattedLine(SceneStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
