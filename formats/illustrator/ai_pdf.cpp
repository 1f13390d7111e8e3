// The PDF half of AIParser: the set-up that follows the cross-reference table
// from the trailer to the page's private dictionary and lists its private
// data streams, and the refill that hands their bytes, inflated when they
// are compressed, to the line reader.
//
// The file is read through the same 20480-byte buffer as the lines: during
// the set-up it holds a window of the file starting at windowStart_.

#include "formats/illustrator/ai_parser.h"

#include "foundation/allocate.h"
#include "foundation/binary_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct AIInflate {
    z_stream stream;
    Bytef* input;
    bool active;
};

namespace {

constexpr int32_t kXrefEntrySize = 20;  // the smallest a table line can be
constexpr const char kPrivateKey[] = "/AIPrivateData";

// zlib's allocator: null when memory runs out, which zlib reports itself.
voidpf inflateAlloc(voidpf, uInt items, uInt size)
{
    return std::calloc(items, size);
}

void inflateFree(voidpf, voidpf block)
{
    std::free(block);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0;
}

}  // namespace

bool AIParser::readIntAt(int32_t at, int32_t maxDigits, int32_t* value, int32_t* end) const
{
    int32_t p = at;
    while (p < fill_ && isBlank(buffer_[p]) && buffer_[p] != 0)
        ++p;
    bool negative = false;
    if (p < fill_ && (buffer_[p] == '-' || buffer_[p] == '+')) {
        negative = buffer_[p] == '-';
        ++p;
    }
    int64_t v = 0;
    int32_t digits = 0;
    while (p < fill_ && digits < maxDigits && buffer_[p] >= '0' && buffer_[p] <= '9') {
        v = v * 10 + (buffer_[p] - '0');
        if (v > INT32_MAX)
            return false;
        ++p;
        ++digits;
    }
    if (digits == 0)
        return false;
    *value = int32_t(negative ? -v : v);
    if (end)
        *end = p;
    return true;
}

bool AIParser::loadWindow(int64_t offset, int64_t length)
{
    if (length > bufferSize_)
        length = bufferSize_;
    if (offset < 0 || length <= 0)
        return false;
    if (windowStart_ >= 0 && offset >= windowStart_ && offset + length <= windowStart_ + fill_) {
        pos_ = int32_t(offset - windowStart_);
        return true;
    }
    file_->mark();
    int64_t at = file_->tell();
    if (at < 0 || file_->seekFromMark(offset - at) != 0)
        return false;
    size_t got = file_->read(buffer_, size_t(length));
    windowStart_ = offset;
    fill_ = int32_t(got);
    buffer_[fill_] = 0;
    pos_ = 0;
    return got > 0;
}

int32_t AIParser::findText(const char* text, int32_t length, bool start, bool move)
{
    int32_t n = int32_t(std::strlen(text));
    int32_t result = -1;
    if (pos_ >= 0) {
        int32_t last = pos_ + length - 1;  // the last offset a match may start at
        for (int32_t i = pos_; i <= last && i + n <= fill_; ++i)
            if (buffer_[i] == text[0] && std::memcmp(buffer_ + i, text, size_t(n)) == 0) {
                result = start ? i : i + n;
                break;
            }
    }
    if (move)
        pos_ = result;
    return result;
}

void AIParser::skipLine()
{
    if (pos_ < 0)
        return;
    while (pos_ < fill_ && buffer_[pos_] != '\r' && buffer_[pos_] != '\n')
        ++pos_;
    while (pos_ < fill_ && (buffer_[pos_] == '\r' || buffer_[pos_] == '\n'))
        ++pos_;
}

int32_t AIParser::loadObject(int32_t number, int32_t generation)
{
    for (int32_t i = 0; i < xref_.count; ++i) {
        const XrefEntry& e = xref_[i];
        if (e.number != number || e.generation != generation)
            continue;
        // An offset outside the file is no object.
        if (e.offset < 0 || e.offset >= fileSize_)
            return 0;
        return loadWindow(e.offset, 2048) ? i : 0;
    }
    return 0;
}

int32_t AIParser::followReference(const char* key, int32_t length)
{
    if (findText(key, length, false, true) < 0)
        return 0;
    int32_t number, generation, end;
    if (!readIntAt(pos_, 10, &number, &end) || !readIntAt(end, 10, &generation))
        return 0;
    return loadObject(number, generation);
}

bool AIParser::setUpPDF()
{
    fileSize_ = file_->size();
    windowStart_ = -1;
    xref_.count = 0;
    streams_.count = 0;

    int32_t xrefOffset;
    if (!findCrossReferenceTable(&xrefOffset) || !readCrossReferenceEntries())
        return false;
    const int64_t privateAt = findPrivateDictionary();
    if (privateAt < 0 || !findFirstPrivateKey(privateAt, xrefOffset))
        return false;
    const int32_t keys = countPrivateKeys();
    if (!collectPrivateKeyObjects(privateAt, keys))
        return false;
    for (StreamRecord& r : streams_)
        if (!readStreamExtent(r))
            return false;
    xref_.count = 0;
    xref_.setCapacity(0);
    nextStreamIndex_ = 0;
    inflatedTotal_ = 0;
    return nextStream() != 0;
}

bool AIParser::findCrossReferenceTable(int32_t* xrefOffset)
{
    const int64_t n = bufferSize_;
    // The trailer's "startxref" in the last 32 bytes gives the table's offset.
    int64_t from = fileSize_ > n ? fileSize_ - n : 0;
    if (!loadWindow(from, fileSize_ - from))
        return false;
    int64_t last = fileSize_ > 32 ? fileSize_ - 32 : 0;
    loadWindow(last, fileSize_ - last);
    if (findText("startxref", 32, false, true) < 0)
        return false;
    skipLine();
    if (!readIntAt(pos_, 10, xrefOffset) || *xrefOffset < 0 || *xrefOffset >= fileSize_)
        return false;

    // The table, or a table a little before the offset.
    if (!loadWindow(*xrefOffset, std::min<int64_t>(n, fileSize_ - *xrefOffset)))
        return false;
    if (findText("xref", 5, true, true) < 0) {
        int64_t earlier = *xrefOffset >= 64 ? *xrefOffset - 64 : 0;
        if (!loadWindow(earlier, std::min<int64_t>(n, fileSize_ - earlier)) || findText("xref", 69, true, true) < 0)
            return false;
    }
    return true;
}

bool AIParser::readCrossReferenceEntries()
{
    const int64_t n = bufferSize_;
    skipLine();
    int32_t first, count, end;
    if (!readIntAt(pos_, 10, &first, &end) || !readIntAt(end, 10, &count))
        return false;
    // Every entry takes 20 bytes: a count the file cannot hold is refused
    // before anything is allocated.
    int64_t tableAt = windowStart_ + pos_;
    if (first < 0 || count < 0 || int64_t(count) * kXrefEntrySize > fileSize_ - tableAt ||
        int64_t(first) + count > INT32_MAX)
        return false;
    xref_.setCapacity(count);
    for (int32_t i = 0; i < count; ++i) {
        if (fill_ - pos_ < 32 && windowStart_ + fill_ < fileSize_)
            loadWindow(windowStart_ + pos_, std::min<int64_t>(n, fileSize_ - (windowStart_ + pos_)));
        skipLine();
        if (fill_ - pos_ < 32 && windowStart_ + fill_ < fileSize_)
            loadWindow(windowStart_ + pos_, std::min<int64_t>(n, fileSize_ - (windowStart_ + pos_)));
        XrefEntry e{first + i, 0, 0};
        if (!readIntAt(pos_, 10, &e.offset, &end) || !readIntAt(end, 5, &e.generation))
            return false;
        xref_.append(e);
    }
    return true;
}

int64_t AIParser::findPrivateDictionary()
{
    // From the trailer to the private dictionary of the first page.
    if (!followReference("Root", fill_ - pos_) || !followReference("Pages", 256))
        return -1;
    int32_t kids = pos_;
    if (!followReference("Kids [", 256)) {
        pos_ = kids;
        if (!followReference("Kids[", 256))
            return -1;
    }
    if (!followReference("Illustrator", 2048))
        return -1;
    int32_t privateIndex = followReference("Private", 1024);
    if (!privateIndex)
        return -1;
    return xref_[privateIndex].offset;
}

bool AIParser::findFirstPrivateKey(int64_t privateAt, int32_t xrefOffset)
{
    const int64_t n = bufferSize_;
    // Windows that overlap by the key's length, never past the table.
    const int32_t keyLength = int32_t(sizeof kPrivateKey) - 1;
    int64_t at = privateAt;
    for (;;) {
        if (at >= xrefOffset)
            return false;
        int64_t length = std::min<int64_t>(n, xrefOffset - at);
        if (!loadWindow(at, length))
            return false;
        if (findText(kPrivateKey, fill_, false, true) >= 0)
            return true;
        if (fill_ < keyLength)
            return false;
        at = windowStart_ + fill_ - (keyLength - 1);
    }
}

int32_t AIParser::countPrivateKeys() const
{
    // The keys up to the dictionary's end, the first one included.
    const int32_t keyLength = int32_t(sizeof kPrivateKey) - 1;
    int32_t keys = 1;
    for (int32_t i = pos_; i < fill_ && buffer_[i] != '>'; ++i)
        if (buffer_[i] == '/' && i + keyLength <= fill_ && std::memcmp(buffer_ + i, kPrivateKey, keyLength) == 0)
            ++keys;
    return keys;
}

bool AIParser::collectPrivateKeyObjects(int64_t privateAt, int32_t keys)
{
    const int64_t n = bufferSize_;
    // The keys from "AIPrivateData1" on, with their objects.
    if (!loadWindow(privateAt, std::min<int64_t>(n, fileSize_ - privateAt)) ||
        findText("AIPrivateData1", 4096, true, true) < 0)
        return false;
    streams_.setCapacity(keys);
    for (int32_t k = 0; k < keys; ++k) {
        if (fill_ - pos_ < 101 && windowStart_ + fill_ < fileSize_)
            loadWindow(windowStart_ + pos_, std::min<int64_t>(n, fileSize_ - (windowStart_ + pos_)));
        // The key itself, up to its blank.
        int32_t p = pos_;
        while (p < fill_ && !isBlank(buffer_[p]) && p - pos_ < 255)
            ++p;
        StreamRecord r{};
        int32_t end;
        if (!readIntAt(p, 10, &r.number, &end) || !readIntAt(end, 10, &r.generation))
            return false;
        streams_.append(r);
        if (k + 1 == keys)
            break;
        // On to the next private data key; keys that do not follow the
        // first one are not reached.
        int64_t from = windowStart_ + pos_ + 1;
        ++pos_;
        if (findText(kPrivateKey, fill_, true, true) < 0) {
            if (windowStart_ + fill_ >= fileSize_ || !loadWindow(from, std::min<int64_t>(n, fileSize_ - from)) ||
                findText(kPrivateKey, fill_, true, true) < 0)
                break;
        }
        ++pos_;  // past the '/'
    }
    return true;
}

bool AIParser::readStreamExtent(StreamRecord& r)
{
    if (!loadObject(r.number, r.generation) || findText("<", fill_, true, true) < 0)
        return false;
    int32_t filter = findText("/Filter", 32, true, false);
    int32_t stream = findText("stream", 64, true, false);
    r.compressed = filter >= 0 && (stream < 0 || filter < stream);
    // The length, given directly or by a reference to its object.
    if (findText("Length", 64, false, true) < 0)
        return false;
    int32_t length = 0, lengthObject = 0, lengthGeneration = 0;
    int32_t afterLength;
    if (!readIntAt(pos_, 10, &length, &afterLength))
        return false;
    int32_t afterGeneration;
    bool reference = readIntAt(afterLength, 10, &lengthGeneration, &afterGeneration);
    if (reference) {
        while (afterGeneration < fill_ && isBlank(buffer_[afterGeneration]) && buffer_[afterGeneration] != 0)
            ++afterGeneration;
        reference = afterGeneration < fill_ && buffer_[afterGeneration] == 'R';
        lengthObject = length;
    }
    if (findText("stream", 64, false, true) < 0)
        return false;
    skipLine();
    r.dataOffset = windowStart_ + pos_;
    r.length = length;
    if (reference) {
        if (!loadObject(lengthObject, lengthGeneration) || findText("obj", 12, false, true) < 0)
            return false;
        while (pos_ < fill_ && (buffer_[pos_] < '0' || buffer_[pos_] > '9') && buffer_[pos_] != '-')
            ++pos_;
        if (!readIntAt(pos_, 10, &length))
            return false;
        r.length = length;
    }
    // A negative length fails; one past the end reads what is there.
    if (r.length < 0)
        return false;
    if (r.dataOffset + r.length > fileSize_)
        r.length = fileSize_ - r.dataOffset;
    return true;
}

void AIParser::endInflate()
{
    if (inflate_ && inflate_->active) {
        inflateEnd(&inflate_->stream);
        inflate_->active = false;
    }
}

void AIParser::releaseInflate()
{
    if (!inflate_)
        return;
    freeBlock(inflate_->input);
    freeBlock(inflate_);
    inflate_ = nullptr;
}

int32_t AIParser::nextStream()
{
    endInflate();
    if (nextStreamIndex_ >= streams_.count)
        return 0;
    const StreamRecord& r = streams_[nextStreamIndex_++];
    streamCompressed_ = r.compressed != 0;
    streamLeft_ = r.length;
    file_->mark();
    int64_t at = file_->tell();
    if (at < 0 || file_->seekFromMark(r.dataOffset - at) != 0)
        return 0;
    if (!streamCompressed_)
        return 1;
    if (!inflate_) {
        inflate_ = static_cast<AIInflate*>(allocateOrThrow(sizeof(AIInflate)));
        std::memset(inflate_, 0, sizeof *inflate_);
        inflate_->input = static_cast<Bytef*>(allocateOrThrow(kInflateInputSize));
    }
    z_stream& z = inflate_->stream;
    std::memset(&z, 0, sizeof z);
    z.next_in = inflate_->input;
    z.avail_in = 0;
    z.data_type = Z_UNKNOWN;
    z.zalloc = inflateAlloc;
    z.zfree = inflateFree;
    z.opaque = nullptr;
    if (inflateInit(&z) != Z_OK)
        return 0;
    inflate_->active = true;
    return 1;
}

int32_t AIParser::refillFromStreams(int32_t room)
{
    // Feed until a byte comes out, the data ends or a stream fails: a stream
    // whose end yields nothing passes on to the next one.
    for (;;) {
        if (endOfData_)
            return 0;
        if (!streamCompressed_) {
            int64_t want = std::min<int64_t>(room, streamLeft_);
            size_t got = want > 0 ? file_->read(buffer_ + fill_, size_t(want)) : 0;
            streamLeft_ -= int64_t(got);
            if (got < size_t(want))
                streamLeft_ = 0;  // the file is shorter than the stream said
            if (streamLeft_ == 0 && (nextStreamIndex_ >= streams_.count || !nextStream()))
                endOfData_ = true;
            if (got > 0)
                return int32_t(got);
            continue;
        }
        if (!inflate_ || !inflate_->active) {
            endOfData_ = true;
            return 0;
        }
        z_stream& z = inflate_->stream;
        if (z.avail_in == 0 && streamLeft_ > 0) {
            size_t want = size_t(std::min<int64_t>(kInflateInputSize, streamLeft_));
            size_t got = file_->read(inflate_->input, want);
            streamLeft_ -= int64_t(got);
            if (got < want)
                streamLeft_ = 0;
            z.next_in = inflate_->input;
            z.avail_in = uInt(got);
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer_ + fill_);
        z.avail_out = uInt(room);
        int result = inflate(&z, Z_SYNC_FLUSH);
        int32_t produced = room - int32_t(z.avail_out);
        inflatedTotal_ += produced;
        if (inflatedTotal_ > kInflateLimit) {
            endOfData_ = true;
            return 0;
        }
        if (result == Z_STREAM_END) {
            if (nextStreamIndex_ >= streams_.count || !nextStream())
                endOfData_ = true;
        } else if (result != Z_OK) {
            // A stream zlib rejects, or one cut short, ends the data.
            endOfData_ = true;
            return 0;
        }
        if (produced > 0)
            return produced;
        if (result == Z_OK && z.avail_in == 0 && streamLeft_ == 0) {
            endOfData_ = true;
            return 0;
        }
    }
}
