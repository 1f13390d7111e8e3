#pragma once
// Line output for the scene writers; numbers are formatted in the C locale.

class SceneStream;

// Formats one line into the stream's line buffer and writes it; returns the
// stream's result.
int writeFormattedLine(SceneStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies name into out (256 characters) with every double quote escaped.
void escapedName(const char* name, char (&out)[256]);

// Writes the line: keyword "name", with the name escaped as above.
int writeQuotedNameLine(SceneStream& stream, const char* keyword, const char* name);
