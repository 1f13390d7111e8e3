#pragma once
// TextString: the engine's growable text, a GrowArray of characters whose
// count is the length. It holds no terminating NUL and may hold any byte.
// Numbers are read in the C locale whatever the process locale is.

#include <cstdint>

#include "foundation/grow_array.h"

class TextString : public GrowArray<char> {
public:
    static constexpr int32_t kStep = 128;

    // Empty: no block, step 128.
    TextString();
    // A non-empty string gets a block of whole 128-character steps.
    TextString(const char* s);
    // A block of 2n characters; step 10.
    TextString(const char* chars, int32_t n);

    // Characters first ... last inclusive, clamped to the text; empty when
    // last < first.
    TextString substring(int32_t first, int32_t last) const;

    void assign(const TextString& other) { GrowArray<char>::assign(other); }

    // Copies min(length, size - 1) characters and a NUL.
    void copyTo(char* buffer, int32_t size) const;
    // A NUL-terminated copy; the caller frees it with freeBlock.
    char* newCString() const;

    // The first 255 characters as a number (leading blanks skipped, 0 when
    // nothing converts); integers beyond the int range are clamped.
    double toDouble() const;
    int32_t toInt() const;

    bool isEmpty() const { return count == 0; }
    bool equals(const TextString& other) const;

    // Words separated by blanks, tabs and line feeds (carriage returns stay
    // in words); no empty words. Answers the word count.
    int32_t splitWords(GrowArray<TextString>& words) const;
    // Fields ended by any character of `delimiters`, empty fields kept: k
    // delimiters give k + 1 fields. Answers the field count.
    int32_t split(const char* delimiters, GrowArray<TextString>& fields) const;
    int32_t split(GrowArray<TextString>& fields, const char* delimiters) const { return split(delimiters, fields); }
};
