/*
 * Reads and writes keyword text through files, string tables and host memory handles. For output,
 * the format and append calls build one line in the shared line buffer and the subclass's
 * writeLine sends it out, indented by depth(). For input, each subclass's readToken splits its
 * source into words and quoted strings, which the typed readers convert. processNextCommand hands
 * the stream to the object on top of the stack and answers -3 once the data has run out.
 */
#include "foundation/scene_stream.h"

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"

#include <charconv>
#include <cstring>

// Sections: SceneStream; FileStream; StringTableStream; HandleStream.

namespace {

const int kValueTokenSize = 256;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::unique_ptr<char[]> newBuffer(size_t n)
{
    // The nothrow form lets a failure go through throwBadAllocation. n must be at least 1, as the
    // first byte is written below.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[n]);
    if (!buffer)
        throwBadAllocation();
    buffer[0] = '\0';
    return buffer;
}

// Copies text into buffer, cut to length - 1 characters.
void copyCut(char* buffer, int32_t length, const char* text, size_t n)
{
    // This lets a caller skip a token: with a null buffer readToken still consumes it and answers
    // 0.
    if (!buffer || length <= 0)
        return;
    if (n > static_cast<size_t>(length - 1))
        n = static_cast<size_t>(length - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// The first character of the next token in a held line, or null when the
// line's end or a '#' drops the rest of it.
char* tokenStart(char* p)
{
    // '#' opens a comment only where a token could start; "a#b" stays one word.
    while (isBlank(*p))
        ++p;
    return *p == '\0' || *p == '#' ? nullptr : p;
}

// The end of the bare word that starts at p; next is set past its delimiter.
char* wordEnd(char* p, char*& next)
{
    while (*p && !isBlank(*p))
        ++p;
    // At the line's end next stays on the NUL, so the following tokenStart answers null and the
    // reader fetches another line.
    next = *p ? p + 1 : p;
    return p;
}

const char kBlanks[] = "                                                                ";

void writeIndent(BinaryFile* file, int32_t depth)
{
    const int32_t chunk = static_cast<int32_t>(sizeof kBlanks - 1);
    while (depth > 0) {
        int32_t n = depth < chunk ? depth : chunk;
        file->write(kBlanks, static_cast<size_t>(n));
        depth -= n;
    }
}

void writeIndent(FILE* file, int32_t depth)
{
    for (int32_t i = 0; i < depth; ++i)
        std::fputc(' ', file);
}

// Reads one token and converts it with parse; -1, and nothing stored, when no
// token comes or nothing of it converts.
template <typename T>
int readValue(SceneStream& stream, T* value, T (*parse)(const char*, char**))
{
    // The token is consumed even when it does not convert, so a second attempt reads the next one.
    // Anything past 255 characters is cut before parsing.
    char token[kValueTokenSize];
    if (stream.readToken(token, kValueTokenSize) != 0)
        return -1;
    char* end = nullptr;
    T v = parse(token, &end);
    // parse must set end: left null, it would count as a conversion. Characters after the
    // converted part are not an error.
    if (end == token)
        return -1;
    if (value)
        *value = v;
    return 0;
}

// Wherever an integer is read, "on" is 1 and "off" 0.
int32_t parseSwitchOrInt(const char* token, char** end)
{
    // The match is exact; "ON" goes to parseInt32.
    bool on = std::strcmp(token, "on") == 0;
    if (!on && std::strcmp(token, "off") != 0)
        return parseInt32(token, end);
    *end = const_cast<char*>(token) + std::strlen(token);
    return on ? 1 : 0;
}

// Reads n doubles in order, each into its place (or nowhere), stopping at the first failure.
int readDoubles(SceneStream& stream, double* const* places, int n)
{
    // When the third value fails, the first two have already been stored.
    for (int i = 0; i < n; ++i)
        if (stream.readDouble(places[i]) != 0)
            return -1;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- SceneStream

SceneStream::SceneStream(KeywordObject* root, bool referenceFlag_)
    : objectStack(0, 12), referenceFlag(referenceFlag_), line(newBuffer(kLineBufferSize)), endOfData(false)
{
    objectStack.append(root);
}

SceneStream::~SceneStream() = default;

int SceneStream::writeHex(const void* bytes, int32_t count)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    // Two digits for each byte, with one character kept for the NUL.
    const int32_t most = (kLineBufferSize - 1) / 2;
    int32_t n = count < 0 ? 0 : count;
    if (n > most)
        n = most;
    // Replaces the current line and does not send it; the caller still has to call writeLine.
    char* out = line.get();
    // The high half comes first: 0x4f becomes "4f".
    for (int32_t i = 0; i < n; ++i) {
        *out++ = digits[b[i] >> 4];
        *out++ = digits[b[i] & 15];
    }
    *out = '\0';
    // -1 tells that the bytes were cut to what the line holds. A zero or negative count gives an
    // empty line and 0.
    return n == count || (count < 0 && n == 0) ? 0 : -1;
}

int SceneStream::writeSecondaryLine()
{
    return 0;
}

bool SceneStream::isOpen()
{
    return true;
}

int SceneStream::readDouble(double* value)
{
    return readValue(*this, value, parseDouble);
}

int SceneStream::readVec3(Vec3* value)
{
    // With a null value the three numbers are still read and checked, then dropped.
    double* parts[3] = {value ? &value->x : nullptr, value ? &value->y : nullptr, value ? &value->z : nullptr};
    return readDoubles(*this, parts, 3);
}

int SceneStream::readVec2(Vec2* value)
{
    double* parts[2] = {value ? &value->x : nullptr, value ? &value->y : nullptr};
    return readDoubles(*this, parts, 2);
}

int SceneStream::readFloats(float* values, int n)
{
    // Never more values than the caller asked room for.
    if (n < 1 || n > 4)
        return -1;
    for (int i = 0; i < n; ++i)
        if (readValue(*this, values ? values + i : nullptr, parseFloat) != 0)
            return -1;
    return 0;
}

int SceneStream::readInt(int32_t* value)
{
    return readValue(*this, value, parseSwitchOrInt);
}

int SceneStream::readULong(unsigned long* value)
{
    return readValue(*this, value, parseULong);
}

void SceneStream::pushObject(KeywordObject* object)
{
    objectStack.append(object);
}

int32_t SceneStream::popObject()
{
    // Only the count drops; the object is not deleted here. Popping an empty stack answers 0.
    if (objectStack.count > 0)
        --objectStack.count;
    return objectStack.count;
}

int32_t SceneStream::lineLength()
{
    return static_cast<int32_t>(strnlen(line.get(), kLineBufferSize - 1));
}

char* SceneStream::lineEnd()
{
    return line.get() + lineLength();
}

int SceneStream::processNextCommand()
{
    // A null root left on top (a stream made without an object) has no commands either.
    KeywordObject* top = objectStack.count > 0 ? objectStack[objectStack.count - 1] : nullptr;
    if (!top) {
        std::snprintf(sceneMessage(), kSceneMessageSize, "%s", "Error processing command stack while loading scene.");
        return -1;
    }
    // Cleared first, so that only an end met during this command counts. A nonzero result is
    // passed on as it is, even when the data also ended.
    endOfData = false;
    int result = top->processCommand(*this);
    // The end of the data ends a reading loop like the end marker does.
    if (result == 0 && endOfData)
        return -3;
    return result;
}

int32_t SceneStream::formatLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Overwrites the line from its start, so no argument may point into the line buffer.
    vformatInCLocale(line.get(), kLineBufferSize, format, args);
    va_end(args);
    return lineLength();
}

int writeFormattedLine(SceneStream& stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vformatInCLocale(stream.lineBuffer(), SceneStream::kLineBufferSize, format, args);
    va_end(args);
    return stream.writeLine();
}

int32_t SceneStream::appendLine(const char* format, ...)
{
    // writeLine does not clear the line, so an append after it continues the old text unless
    // formatLine starts a new one.
    int32_t at = lineLength();
    va_list args;
    va_start(args, format);
    vformatInCLocale(line.get() + at, static_cast<size_t>(kLineBufferSize - at), format, args);
    va_end(args);
    return lineLength();
}

void SceneStream::appendRaw(const char* text, size_t n)
{
    int32_t at = lineLength();
    // Keeps one byte for the NUL. On a full line room is 0 and nothing is added; text that does
    // not fit is cut without a report.
    size_t room = static_cast<size_t>(kLineBufferSize - 1 - at);
    if (n > room)
        n = room;
    std::memcpy(line.get() + at, text, n);
    line[at + static_cast<int32_t>(n)] = '\0';
}

void SceneStream::appendInt(int32_t value)
{
    char text[16];
    char* p = text;
    // The blank goes between values only: from an empty line, appending 1 and then 2 gives "1 2".
    // The longest case, a blank and "-2147483648", takes 12 of the 16 bytes.
    if (line[0] != '\0')
        *p++ = ' ';
    p = std::to_chars(p, text + sizeof text, value).ptr;
    appendRaw(text, static_cast<size_t>(p - text));
}

void SceneStream::appendFloat(double value)
{
    // Fixed notation with six decimals is exactly "%f", and independent of the locale.
    char text[400];
    // The largest double takes a sign, 309 digits, a point and six decimals; with the blank that
    // is 318 characters, which fits in 400.
    char* p = text;
    if (line[0] != '\0')
        *p++ = ' ';
    std::to_chars_result r = std::to_chars(p, text + sizeof text, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        p += formatInCLocale(p, sizeof text - 1, "%f", value);
    else
        p = r.ptr;
    appendRaw(text, static_cast<size_t>(p - text));
}

void SceneStream::appendQuoted(const char* text)
{
    if (line[0] != '\0')
        appendRaw(" ", 1);
    appendRaw("\"", 1);
    // Copies the runs between quotes and puts a backslash before each quote: a"b is written as
    // "a\"b". Backslashes already in the text are copied unchanged.
    for (const char* s = text ? text : ""; *s;) {
        const char* q = std::strchr(s, '"');
        if (!q) {
            appendRaw(s, std::strlen(s));
            break;
        }
        appendRaw(s, static_cast<size_t>(q - s));
        appendRaw("\\\"", 2);
        s = q + 1;
    }
    appendRaw("\"", 1);
}

void SceneStream::appendText(const char* text)
{
    if (line[0] != '\0')
        appendRaw(" ", 1);
    appendRaw(text ? text : "", text ? std::strlen(text) : 0);
}

// ---------------------------------------------------------------- FileStream

FileStream::FileStream(KeywordObject* root, bool referenceFlag_)
    : SceneStream(root, referenceFlag_),
      in(nullptr),
      chunk(newBuffer(kChunkSize + 1)),
      token(newBuffer(kTokenBufferSize + 1)),
      cursor(nullptr),
      chunkLength(0),
      out(nullptr),
      secondary(nullptr),
      chunkBase(0)
{
}

FileStream::~FileStream() = default;

int FileStream::setInput(BinaryFile* file)
{
    if (!file)
        return -1;
    // Carries the position on from the previous input: bytePosition is one less than the bytes
    // consumed, so adding 1 restores that count. It must come before the cursor is reset. Unread
    // bytes of the old chunk are dropped.
    chunkBase = static_cast<int64_t>(bytePosition()) + 1;
    in = file;
    cursor = nullptr;
    chunkLength = 0;
    endOfData = false;
    return 0;
}

int FileStream::setOutput(BinaryFile* file)
{
    if (!file)
        return -1;
    out = file;
    return 0;
}

int FileStream::writeTo(BinaryFile* file)
{
    if (!file)
        return -1;
    writeIndent(file, depth());
    size_t n = static_cast<size_t>(lineLength());
    if ((n > 0 && file->write(line.get(), n) != n) || file->write("\n", 1) != 1) {
        // Nothing in these functions clears the flag, so one lost line makes writeFailed true from
        // then on.
        lostWrite = true;
        return -1;
    }
    return 0;
}

int FileStream::writeLine()
{
    return writeTo(out);
}

int FileStream::writeSecondaryLine()
{
    // Without a secondary file the line is dropped and counts as written, whereas writeLine fails
    // without a main one.
    return secondary ? writeTo(secondary) : 0;
}

int FileStream::writeBytes(const void* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    if (!out)
        return -1;
    if (out->write(bytes, static_cast<size_t>(count)) != static_cast<size_t>(count)) {
        lostWrite = true;
        return -1;
    }
    return 0;
}

bool FileStream::writeFailed()
{
    // The files are asked as well, since an error may show only after the write call that caused
    // it.
    return lostWrite || (out && out->writeError() != 0) || (secondary && secondary->writeError() != 0);
}

bool FileStream::isOpen()
{
    return in != nullptr;
}

int32_t FileStream::bytePosition()
{
    // Ten bytes consumed give position 9, the index of the last one; before any reading the answer
    // is -1.
    int64_t consumed = cursor ? chunkBase + (cursor - chunk.get()) : chunkBase;
    return static_cast<int32_t>(consumed - 1);
}

bool FileStream::readChunk()
{
    // A null cursor means no chunk is loaded, so repeated calls at the end of the data do not
    // count the last chunk twice.
    if (cursor)
        chunkBase += chunkLength;
    cursor = nullptr;
    chunkLength = 0;
    if (!in)
        return false;
    size_t n = in->read(chunk.get(), kChunkSize);
    if (n == 0)
        return false;
    chunkLength = static_cast<int32_t>(n);
    chunk[chunkLength] = '\0';
    cursor = chunk.get();
    return true;
}

int FileStream::readToken(char* buffer, int32_t length)
{
    // Each pass of the loop handles one state with what is left of the chunk, saves the cursor and
    // goes round again. Only a complete token, damaged data or the end of the data leaves the
    // loop.
    enum { kIdle, kComment, kWord, kQuoted, kDamaged };
    if (!in) {
        noteEndOfData();
        return -3;
    }
    int state = kIdle;
    bool backslashPending = false;  // a backslash ended the last chunk inside a quoted string
    int32_t n = 0;                  // characters in the token buffer
    char* tok = token.get();
    auto add = [&](const char* s, size_t count) {
        // A token longer than the buffer loses its tail, but is still consumed up to its
        // delimiter.
        size_t room = static_cast<size_t>(kTokenBufferSize - n);
        if (count > room)
            count = room;
        std::memcpy(tok + n, s, count);
        n += static_cast<int32_t>(count);
    };

    for (;;) {
        const char* end = chunk.get() + chunkLength;
        if (!cursor || cursor >= end) {
            // An open token or comment goes on in the next chunk: the state
            // lives in this call until the token is complete.
            if (!readChunk()) {
                // The end of the data ends an open token as a delimiter would.
                in = nullptr;
                // A file that ends in "abc" without a line end still yields abc and 0. The next
                // call finds in null and answers -3.
                if (state == kWord || state == kQuoted) {
                    // No quote followed the held backslash, so it was ordinary text.
                    if (backslashPending)
                        add("\\", 1);
                    break;
                }
                noteEndOfData();
                return -3;
            }
            end = chunk.get() + chunkLength;
        }
        const char* p = cursor;
        if (state == kIdle) {
            while (p < end && isBlank(*p))
                ++p;
            if (p < end) {
                if (*p == '\0') {
                    state = kDamaged;
                } else if (*p == '#') {
                    state = kComment;
                    ++p;
                } else if (*p == '"') {
                    state = kQuoted;
                    ++p;
                } else {
                    // The first character is left for the word state to copy, while '#' and the
                    // opening quote are stepped over because they are not part of the text.
                    state = kWord;
                }
            }
            cursor = p;
            continue;
        }
        if (state == kDamaged) {
            // Keyword text holds no NUL bytes: one ends the token as damaged
            // data, so that a source of nothing but zeros cannot hold a
            // reader forever.
            cursor = p + 1;
            if (length > 0)
                buffer[0] = '\0';
            return -1;
        }
        if (state == kComment) {
            // The line end is left in place and skipped as a blank by the idle state.
            while (p < end && *p != '\r' && *p != '\n' && *p != '\0')
                ++p;
            if (p < end)
                state = *p == '\0' ? kDamaged : kIdle;
            cursor = p;
            continue;
        }
        if (state == kWord) {
            const char* s = p;
            while (p < end && !isBlank(*p) && *p != '\0')
                ++p;
            add(s, static_cast<size_t>(p - s));
            // With "ver" at the end of one chunk and "tex" at the start of the next, the state
            // stays kWord and both parts are added to one token.
            if (p == end) {
                cursor = p;
                continue;
            }
            if (*p == '\0') {
                // The NUL is left at the cursor and only the damaged state steps over it, so the
                // next call continues behind it.
                state = kDamaged;
                cursor = p;
                continue;
            }
            // Exactly one character goes, so a readBytes that follows starts right behind it.
            cursor = p + 1;  // the delimiter is consumed
            break;
        }
        // Quoted string: up to a double quote without a backslash before it.
        if (backslashPending) {
            // The first character of the new chunk decides: a quote makes the pair an escaped
            // quote, and anything else makes the backslash plain text.
            backslashPending = false;
            if (*p == '"') {
                add("\"", 1);
                cursor = p + 1;
                continue;
            }
            add("\\", 1);
        }
        const char* s = p;
        bool closed = false;
        while (p < end) {
            if (*p == '"' || *p == '\0') {
                closed = true;
                break;
            }
            if (*p == '\\') {
                // The next character is not loaded yet, so the backslash is held back. Moving s
                // past it makes the add after the loop copy nothing.
                if (p + 1 == end) {
                    add(s, static_cast<size_t>(p - s));
                    backslashPending = true;
                    s = ++p;
                    break;
                }
                // a\"b is added as a, then the quote, then b. A backslash before any other
                // character stays in the text.
                if (p[1] == '"') {
                    add(s, static_cast<size_t>(p - s));
                    add("\"", 1);
                    p += 2;
                    s = p;
                    continue;
                }
            }
            ++p;
        }
        add(s, static_cast<size_t>(p - s));
        if (closed && *p == '\0') {
            state = kDamaged;
            cursor = p;
            continue;
        }
        if (closed) {
            // The blank after the closing quote is not consumed, unlike the delimiter of a word.
            cursor = p + 1;  // the closing quote is consumed
            break;
        }
        cursor = p;
    }
    tok[n] = '\0';
    copyCut(buffer, length, tok, static_cast<size_t>(n));
    return 0;
}

int FileStream::readBytes(void* buffer, int32_t count)
{
    if (!in)
        return -1;
    char* out_ = static_cast<char*>(buffer);
    int32_t done = 0;
    // Starts at the cursor readToken left and crosses chunks: with 10 bytes left and 25 wanted, it
    // takes 10 and the other 15 from what follows. A null buffer skips the bytes. If the data ends
    // early the answer is -1, though the part found has been copied.
    while (done < count) {
        const char* end = chunk.get() + chunkLength;
        if (!cursor || cursor >= end) {
            if (!readChunk()) {
                in = nullptr;
                noteEndOfData();
                return -1;
            }
            continue;
        }
        int32_t n = static_cast<int32_t>(end - cursor);
        if (n > count - done)
            n = count - done;
        if (out_)
            std::memcpy(out_ + done, cursor, static_cast<size_t>(n));
        cursor += n;
        done += n;
    }
    return 0;
}

// ---------------------------------------------------------------- StringTableStream

StringTableStream::StringTableStream(KeywordObject* root, bool referenceFlag_)
    : SceneStream(root, referenceFlag_),
      table(nullptr),
      nextIndex(0),
      current(newBuffer(kLineBufferSize)),
      cursor(nullptr),
      mainOutput(stdout),
      secondaryOutput(stderr)
{
}

StringTableStream::~StringTableStream() = default;

int StringTableStream::setLines(const char* const* lines)
{
    nextIndex = 0;
    cursor = nullptr;
    endOfData = false;
    if (!lines || !lines[0]) {
        table = nullptr;
        return -1;
    }
    // The table is not copied: it must outlive the reading and end with a null pointer.
    table = lines;
    return 0;
}

bool StringTableStream::hasMoreLines()
{
    // Looks only at lines not yet started; the current one may still hold tokens.
    return table && table[nextIndex];
}

void StringTableStream::setOutputs(FILE* main, FILE* secondary)
{
    mainOutput = main;
    secondaryOutput = secondary;
}

int32_t StringTableStream::bytePosition()
{
    // Counts within the current line only, and is 0 between lines.
    return cursor ? static_cast<int32_t>(cursor - current.get()) : 0;
}

int StringTableStream::readToken(char* buffer, int32_t length)
{
    for (;;) {
        if (!cursor) {
            const char* source = table ? table[nextIndex] : nullptr;
            if (!source || !*source) {
                // An empty line or the table's end ends the data for good.
                table = nullptr;
                noteEndOfData();
                return -3;
            }
            // A longer line is cut here and its rest is not read, as the index moves on to the
            // next line.
            size_t n = strnlen(source, kLineBufferSize - 1);
            std::memcpy(current.get(), source, n);
            current[static_cast<int32_t>(n)] = '\0';
            ++nextIndex;
            cursor = current.get();
        }
        char* p = tokenStart(cursor);
        if (!p) {
            cursor = nullptr;
            continue;
        }
        if (*p == '"') {
            // The next quote closes the string, as no escapes are known here. Without one the rest
            // of the line is dropped.
            char* close = std::strchr(p + 1, '"');
            if (!close) {
                cursor = nullptr;
                continue;
            }
            copyCut(buffer, length, p + 1, static_cast<size_t>(close - p - 1));
            cursor = close + 1;
            return 0;
        }
        char* end = wordEnd(p, cursor);
        copyCut(buffer, length, p, static_cast<size_t>(end - p));
        return 0;
    }
}

int StringTableStream::writeLine()
{
    if (!mainOutput)
        return -1;
    writeIndent(mainOutput, depth());
    std::fputc('"', mainOutput);
    bool inQuote = false;
    char previous = '\0';
    // Writes the line as a C string literal with a comma: name "a" comes out as "name \"a\"",.
    // Inside quotes backslashes are doubled too, so "a\"b" becomes \"a\\\"b\". A quote after a
    // backslash leaves inQuote set, so the b still counts as quoted.
    for (const char* p = line.get(); *p && *p != '\n'; ++p) {
        char c = *p;
        if (c == '"') {
            std::fputs("\\\"", mainOutput);
            if (!inQuote)
                inQuote = true;
            else if (previous != '\\')
                inQuote = false;
        } else if (c == '\\' && inQuote) {
            std::fputs("\\\\", mainOutput);
        } else {
            std::fputc(c, mainOutput);
        }
        previous = c;
    }
    std::fputs("\",\n", mainOutput);
    if (std::ferror(mainOutput)) {
        lostWrite = true;
        return -1;
    }
    return 0;
}

int StringTableStream::writeSecondaryLine()
{
    if (!secondaryOutput)
        return 0;
    writeIndent(secondaryOutput, depth());
    // Adds no line end and no escapes, unlike writeLine.
    std::fputs(line.get(), secondaryOutput);
    if (std::ferror(secondaryOutput)) {
        lostWrite = true;
        return -1;
    }
    return 0;
}

int StringTableStream::writeBytes(const void*, int32_t)
{
    return -1;
}

int StringTableStream::readBytes(void*, int32_t)
{
    return -1;
}

// ---------------------------------------------------------------- HandleStream

HandleStream::HandleStream(KeywordObject* root, bool referenceFlag_)
    : SceneStream(root, referenceFlag_),
      inHandle(nullptr),
      outHandle(nullptr),
      inBytes(nullptr),
      readPosition(0),
      inSize(0),
      outBytes(nullptr),
      writeOffset(0),
      growth(0),
      freeBytes(0),
      current(newBuffer(kLineBufferSize)),
      cursor(nullptr)
{
}

HandleStream::~HandleStream()
{
    // A non-null pointer means that this stream holds the lock. The handle is unlocked but not
    // disposed of.
    if (inBytes)
        hostUnlockHandle(inHandle);
    if (outBytes)
        hostUnlockHandle(outHandle);
}

int HandleStream::setInput(PF_Handle handle, PF_HandleSize offset)
{
    if (inBytes)
        hostUnlockHandle(inHandle);
    inBytes = nullptr;
    inHandle = handle;
    cursor = nullptr;
    endOfData = false;
    readPosition = offset;
    inSize = 0;
    inBytes = static_cast<const char*>(hostLockHandle(handle));
    // inSize is still 0 here, so after a failed lock every read reports the end.
    if (!inBytes)
        return -1;
    inSize = hostHandleSize(handle);
    return 0;
}

int HandleStream::setOutput(PF_Handle handle, PF_HandleSize offset)
{
    if (outBytes)
        hostUnlockHandle(outHandle);
    outHandle = handle;
    writeOffset = offset;
    growth = freeBytes = 0;
    outBytes = static_cast<char*>(hostLockHandle(handle));
    if (!outBytes)
        return -1;
    PF_HandleSize size = hostHandleSize(handle);
    // The room behind offset is also the step for later growth: 1000 bytes at offset 0 grow to
    // 2000, then 3000. With no room at the start the step is 0 and the first write throws.
    growth = freeBytes = size > offset ? size - offset : 0;
    return 0;
}

bool HandleStream::isOpen()
{
    return inBytes && (readPosition < inSize || cursor);
}

int32_t HandleStream::bytePosition()
{
    // Stands behind the whole current line, not at the cursor, because nextLine takes a line at a
    // time.
    return static_cast<int32_t>(readPosition);
}

bool HandleStream::nextLine()
{
    while (inBytes && readPosition < inSize) {
        const char* s = inBytes + readPosition;
        size_t available = inSize - readPosition;
        // memchr is bounded by the size, since the data need not end in a NUL.
        const char* lf = static_cast<const char*>(std::memchr(s, '\n', available));
        size_t lineLength_ = lf ? static_cast<size_t>(lf - s) : available;
        // A line longer than the buffer is delivered in pieces, each treated as a line of its own.
        size_t take = lineLength_ < static_cast<size_t>(kLineBufferSize - 1) ? lineLength_ : kLineBufferSize - 1;
        std::memcpy(current.get(), s, take);
        current[static_cast<int32_t>(take)] = '\0';
        readPosition += take;
        // When a line was cut, its line feed comes after a later piece and must not be skipped
        // yet.
        if (take == lineLength_ && lf)
            ++readPosition;  // the line feed is dropped
        if (current[0] != '\0') {
            cursor = current.get();
            return true;
        }
    }
    cursor = nullptr;
    return false;
}

int HandleStream::readToken(char* buffer, int32_t length)
{
    for (;;) {
        if (!cursor && !nextLine()) {
            noteEndOfData();
            return -3;
        }
        char* p = tokenStart(cursor);
        if (!p) {
            cursor = nullptr;
            continue;
        }
        if (*p == '"') {
            // Unescape in place: the copy can only get shorter.
            char* out = ++p;
            char* start = out;
            while (*p && *p != '"') {
                // Only the backslash before a quote is dropped. An unclosed string runs to the end
                // of the line, while the string table reader discards it.
                if (*p == '\\' && p[1] == '"')
                    ++p;
                *out++ = *p++;
            }
            cursor = *p ? p + 1 : p;
            copyCut(buffer, length, start, static_cast<size_t>(out - start));
            return 0;
        }
        size_t n = static_cast<size_t>(wordEnd(p, cursor) - p);
        // This is the line finish writes. Moving to the end makes later reads stop as well. In
        // quotes the same text is an ordinary string, as that case has already returned.
        if (n == 15 && std::memcmp(p, "**EndOfStream**", 15) == 0) {
            readPosition = inSize;
            cursor = nullptr;
            noteEndOfData();
            return -3;
        }
        copyCut(buffer, length, p, n);
        return 0;
    }
}

int HandleStream::readBytes(void* buffer, int32_t count)
{
    // All or nothing: when too few bytes are left, nothing is consumed. Reading starts behind the
    // line of the last token, whatever is left unread in that line.
    if (!inBytes || readPosition >= inSize || count < 0 || static_cast<PF_HandleSize>(count) > inSize - readPosition)
        return -3;
    if (buffer)
        std::memcpy(buffer, inBytes + readPosition, static_cast<size_t>(count));
    readPosition += static_cast<PF_HandleSize>(count);
    return 0;
}

void HandleStream::makeRoom(PF_HandleSize needed)
{
    // One byte always stays free for the closing NUL.
    while (needed >= freeBytes) {
        // A step of 0 would never end this loop. With 10 free, a step of 100 and 150 needed, free
        // goes to 110 and then 210 in two rounds.
        if (!outHandle || !outBytes || growth == 0)
            throwBadAllocation();
        PF_HandleSize size = hostHandleSize(outHandle);
        hostUnlockHandle(outHandle);
        // Null while unlocked, so that if a throw follows the destructor does not unlock a second
        // time.
        outBytes = nullptr;
        // The call may change outHandle and move the block, so the pointer is fetched again
        // afterwards.
        if (hostResizeHandle(size + growth, &outHandle) != PF_Err_NONE)
            throwBadAllocation();
        outBytes = static_cast<char*>(hostLockHandle(outHandle));
        if (!outBytes)
            throwBadAllocation();
        freeBytes += growth;
    }
}

int HandleStream::writeLine()
{
    int32_t indent = depth();
    size_t n = static_cast<size_t>(lineLength());
    makeRoom(static_cast<PF_HandleSize>(indent) + n + 1);
    // Computed after makeRoom, which may have moved the block.
    char* p = outBytes + writeOffset;
    std::memset(p, ' ', static_cast<size_t>(indent));
    p += indent;
    std::memcpy(p, line.get(), n);
    p[n] = '\n';
    PF_HandleSize written = static_cast<PF_HandleSize>(indent) + n + 1;
    writeOffset += written;
    freeBytes -= written;
    return 0;
}

int HandleStream::writeBytes(const void* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    makeRoom(static_cast<PF_HandleSize>(count));
    std::memcpy(outBytes + writeOffset, bytes, static_cast<size_t>(count));
    writeOffset += static_cast<PF_HandleSize>(count);
    freeBytes -= static_cast<PF_HandleSize>(count);
    return 0;
}

int HandleStream::finish()
{
    // Replaces whatever the line buffer held.
    formatLine("%s", "**EndOfStream**");
    writeLine();
    // This byte is there because makeRoom leaves one free after each write.
    outBytes[writeOffset] = '\0';
    hostUnlockHandle(outHandle);
    outBytes = nullptr;
    // Trims the handle to the text and its NUL. It is locked again whatever the result, so
    // outBytes matches the lock.
    PF_Err err = hostResizeHandle(writeOffset + 1, &outHandle);
    outBytes = static_cast<char*>(hostLockHandle(outHandle));
    if (err != PF_Err_NONE || !outBytes)
        return -1;
    // The free byte is the NUL itself; a later write would grow the block and start on top of it.
    freeBytes = 1;
    return 0;
}
