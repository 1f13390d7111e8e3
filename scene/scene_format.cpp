#include "scene/scene_format.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"

#include <cstdarg>
#include <cstdio>

int writeFormattedLine(SceneStream& stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vformatInCLocale(stream.lineBuffer(), SceneStream::kLineBufferSize, format, args);
    va_end(args);
    return stream.writeLine();
}

void escapedName(const char* name, char (&out)[256])
{
    std::snprintf(out, sizeof out, "%s", name ? name : "");
    escapeQuotes(out, sizeof out);
}

int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name)
{
    char escaped[256];
    escapedName(name, escaped);
    return writeFormattedLine(stream, "%s \"%s\"\n", keyword, escaped);
}
