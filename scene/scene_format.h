#pragma once
// Line output for the scene writers; numbers are formatted in the C locale.

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"

// Writes the line: keyword "name", with the name's quotes escaped.
int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name);
