/*
 * Writes a keyword and its quoted name as one line, and turns a token read from the stream into
 * its index in a word list.
 */
#include "scene/scene_format.h"

#include <cstring>

int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name)
{
    char escaped[256];
    escapedName(name, escaped);
    return writeFormattedLine(stream, "%s \"%s\"\n", keyword, escaped);
}

int readListedWord(SceneStream& stream, const char* const* words, int count)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(words[i], token) == 0)
            return i;
    return -1;
}
