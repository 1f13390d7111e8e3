#pragma once
// KeywordObject: the root of every class written to and read from scene,
// library, preset and settings files as keyword text. Each concrete class keeps
// one keyword registry (a Registry whose values are read handlers), made on
// first use inside its keywordRegistry():
//
//     Registry* Camera::keywordRegistry() { static Registry r(4093); return &r; }
//
// and enters its keywords from its constructor with registerKeyword.

#include <cstddef>

#include "foundation/name_registry.h"

class SceneStream;
class KeywordObject;

// Reads a keyword's values from the stream and applies them: 0, or -1.
typedef int (*KeywordHandler)(SceneStream& stream, KeywordObject* object);

class KeywordObject {
public:
    // The object's keyword lines without begin and end: 0, or -1.
    virtual int writeKeywords(SceneStream& stream) = 0;
    virtual Registry* keywordRegistry() = 0;
    // The class tag written after begin and end.
    virtual const char* className() = 0;
    virtual ~KeywordObject() = default;

    int registerKeyword(const char* keyword, KeywordHandler handler);
    // begin line, keywords one level deeper, end line; the keywords' result.
    int writeObject(SceneStream& stream);
    // Reads and runs one command: 0 (also at the end of the data), -3 at
    // "**EndOfStream**", -1 on failure with the reason in sceneMessage().
    int processCommand(SceneStream& stream);
};

// The shared handler of "end": checks the class tag and pops the object.
int endKeywordHandler(SceneStream& stream, KeywordObject* object);

enum { kSceneMessageSize = 256 };
// The latest scene-reading message (255 characters and the NUL); empty when
// the last command went without a problem.
char* sceneMessage();

// A backslash before every double quote, in place; the result holds at most
// 255 characters and fits capacity (an escape that does not fit is dropped
// with all that follows it).
void escapeQuotes(char* name, size_t capacity = 256);

// Copies name into out (256 characters) with every double quote escaped.
void escapedName(const char* name, char (&out)[256]);
