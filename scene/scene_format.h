#pragma once
// Line output for the scene writers (numbers are formatted in the C locale),
// and the read handlers that scene classes share for their keywords.

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"

// Writes the line: keyword "name", with the name's quotes escaped.
int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name);

// Reads one word and answers its index in words, or -1 when the token cannot
// be read or is not in the list (compared exactly, case-sensitive).
int readListedWord(SceneStream& stream, const char* const* words, int count);

template <int N>
int readListedWord(SceneStream& stream, const char* const (&words)[N])
{
    return readListedWord(stream, words, N);
}

// Number keywords: a value that cannot be read leaves the field as it was,
// and the keyword succeeds either way.
template <class Object, class Result, Result (Object::*setter)(double)>
int doubleKeyword(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (stream.readDouble(&value) == 0)
        (static_cast<Object*>(object)->*setter)(value);
    return 0;
}

template <class Object, void (Object::*setter)(int32_t)>
int intKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) == 0)
        (static_cast<Object*>(object)->*setter)(value);
    return 0;
}
