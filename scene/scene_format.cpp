#include "scene/scene_format.h"

int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name)
{
    char escaped[256];
    escapedName(name, escaped);
    return writeFormattedLine(stream, "%s \"%s\"\n", keyword, escaped);
}
