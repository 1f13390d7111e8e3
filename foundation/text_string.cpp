/*
 * Builds, slices, converts and splits text whose length is count and which carries no terminator.
 * substring copies its range through the (chars, n) constructor, and both splitters produce their
 * pieces with substring. Conversion to numbers goes through a 256-byte stack copy, which supplies
 * the NUL the parsers read up to.
 */
#include "foundation/text_string.h"

#include "foundation/c_locale.h"

#include <climits>
#include <cstring>

namespace {

// The first 255 characters, NUL-terminated.
void numberText(const TextString& t, char (&buffer)[256])
{
    t.copyTo(buffer, static_cast<int32_t>(sizeof buffer));
}

// Room for twice the n characters (none for no text).
int32_t doubledRoom(const char* chars, int32_t n)
{
    if (n <= 0 || !chars)
        return 0;
    // Doubling a length above INT32_MAX / 2 would overflow, so it gets exactly n.
    return n > INT32_MAX / 2 ? n : 2 * n;
}

}  // namespace

TextString::TextString() : GrowArray<char>(0, kStep) {}

TextString::TextString(const char* s) : GrowArray<char>(0, kStep)
{
    size_t n = s ? std::strlen(s) : 0;
    if (n == 0)
        return;
    // Rounding up to whole steps adds at most kStep, so lengths below this bound cannot overflow
    // the capacity.
    if (n >= static_cast<size_t>(INT32_MAX - kStep))
        throwBadAllocation();
    int32_t length = static_cast<int32_t>(n);
    // At least one place stays spare: 127 characters get a block of 128, 128 get 256.
    setCapacity((length / kStep + 1) * kStep);
    std::memcpy(data, s, n);
    count = length;
}

TextString::TextString(const char* chars, int32_t n) : GrowArray<char>(doubledRoom(chars, n), 10)
{
    // Null or empty input ends here, before memcpy could see it.
    if (capacity == 0)
        return;
    std::memcpy(data, chars, static_cast<size_t>(n));
    count = n;
}

TextString TextString::substring(int32_t first, int32_t last) const
{
    if (first < 0)
        first = 0;
    if (last > count - 1)
        last = count - 1;
    if (last < first)
        return TextString(nullptr, 0);
    return TextString(data + first, last - first + 1);
}

void TextString::copyTo(char* buffer, int32_t size) const
{
    if (size < 1)
        return;
    int32_t n = count < size - 1 ? count : size - 1;
    if (n > 0)
        std::memcpy(buffer, data, static_cast<size_t>(n));
    buffer[n] = 0;
}

char* TextString::newCString() const
{
    char* s = static_cast<char*>(allocateOrThrow(static_cast<size_t>(count) + 1));
    if (count > 0)
        std::memcpy(s, data, static_cast<size_t>(count));
    s[count] = 0;
    return s;
}

double TextString::toDouble() const
{
    char buffer[256];
    numberText(*this, buffer);
    return parseDouble(buffer, nullptr);
}

int32_t TextString::toInt() const
{
    char buffer[256];
    numberText(*this, buffer);
    return parseInt32(buffer, nullptr);
}

bool TextString::equals(const TextString& other) const
{
    return count == other.count && (count == 0 || std::memcmp(data, other.data, static_cast<size_t>(count)) == 0);
}

int32_t TextString::splitWords(GrowArray<TextString>& words) const
{
    words.setCount(0);
    int32_t start = -1;
    // i runs on to count, which acts as a separator, so a word at the very end is closed too.
    // Testing i == count first keeps data[count] from being read.
    for (int32_t i = 0; i <= count; ++i) {
        bool separator = i == count || data[i] == ' ' || data[i] == '\t' || data[i] == '\n';
        if (!separator) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            words.append(substring(start, i - 1));
            start = -1;
        }
    }
    return words.count;
}

int32_t TextString::split(const char* delimiters, GrowArray<TextString>& fields) const
{
    fields.setCount(0);
    if (!delimiters)
        delimiters = "";
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        // strchr would find the terminator for a NUL byte of the text.
        if (data[i] != 0 && std::strchr(delimiters, data[i])) {
            fields.append(substring(start, i - 1));
            start = i + 1;
        }
    }
    // The text after the last delimiter is a field even when empty: "a,b," split at commas gives
    // "a", "b" and "". Empty text gives one empty field.
    fields.append(substring(start, count - 1));
    return fields.count;
}
