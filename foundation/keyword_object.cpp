/*
 * Writes objects as keyword text and reads them back one command at a time. Writing puts a begin
 * and an end line around what the class's writeKeywords produces; reading takes a token, looks it
 * up in the class's registry and calls the handler kept there as the entry's value. Failures are
 * explained in one static buffer shared by all objects, so a caller must use the text before the
 * next command is read.
 */
#include "foundation/keyword_object.h"

#include <cstdio>
#include <cstring>

#include "foundation/scene_stream.h"

namespace {

const int kTokenSize = 256;
const int kUnknownBudget = 100;

void formatMessage(const char* format, const char* token, const char* tag, int32_t position)
{
    // A message longer than the buffer is cut to fit it: no fault.
    if (std::snprintf(sceneMessage(), kSceneMessageSize, format, token, tag, static_cast<int>(position)) < 0)
        sceneMessage()[0] = 0;
}

}  // namespace

char* sceneMessage()
{
    static char message[kSceneMessageSize];
    return message;
}

int KeywordObject::registerKeyword(const char* keyword, KeywordHandler handler)
{
    Registry* registry = keywordRegistry();
    // Each call counts one more reference, so a second object of the same class finds the
    // keyword's entry again instead of adding another.
    if (registry)
        registry->intern(keyword, reinterpret_cast<void*>(handler));
    return 0;
}

int KeywordObject::writeObject(SceneStream& stream)
{
    stream.formatLine("begin %s\n", className());
    stream.writeLine();
    stream.pushObject(this);
    // The pop and the end line follow even when this fails, so pushes and pops stay paired.
    int result = writeKeywords(stream);
    stream.popObject();
    stream.formatLine("end %s\n", className());
    stream.writeLine();
    return result;
}

int KeywordObject::processCommand(SceneStream& stream)
{
    char* message = sceneMessage();
    message[0] = '\0';
    const char* tag = className();
    Registry* registry = keywordRegistry();
    char token[kTokenSize];
    for (int budget = kUnknownBudget;;) {
        token[0] = '\0';
        int r = stream.readToken(token, kTokenSize);
        if (r == -3) {
            stream.noteEndOfData();
            return 0;
        }
        if (r == 0) {
            if (std::strcmp(token, "**EndOfStream**") == 0)
                return -3;
            RegEntry* entry = registry ? registry->find(token) : nullptr;
            KeywordHandler handler = entry ? reinterpret_cast<KeywordHandler>(entry->value) : nullptr;
            if (handler) {
                int result = handler(stream, this);
                // Only -1 replaces the message; any other result goes back to the caller as it is.
                if (result == -1)
                    formatMessage("Error processing scene command <<%s>> for class <<%s>> at byte %d.", token, tag,
                                  stream.bytePosition());
                return result;
            }
        }
        // A failed read or a word this class does not know: skip it and go on.
        if (message[0] == '\0')
            formatMessage("Warning: Recovering from scene data error for command <<%s>> for class <<%s>> at byte %d.",
                          token, tag, stream.bytePosition());
        // Up to 99 words are skipped under the first one's warning; the 100th replaces it with an
        // error and ends the call.
        if (--budget <= 0) {
            formatMessage("Scene error: unknown command <<%s>> for class <<%s>> at byte %d.", token, tag,
                          stream.bytePosition());
            return -1;
        }
    }
}

int endKeywordHandler(SceneStream& stream, KeywordObject* object)
{
    char token[kTokenSize];
    if (stream.readToken(token, kTokenSize) != 0)
        return -1;
    if (!object || std::strcmp(token, object->className()) != 0)
        return -1;
    // Reached only when the tag matches; otherwise the object is left on the stack.
    stream.popObject();
    return 0;
}

void escapeQuotes(char* name, size_t capacity)
{
    if (!name || capacity == 0)
        return;
    size_t limit = capacity - 1 < 255 ? capacity - 1 : 255;
    char source[256];
    size_t n = strnlen(name, limit);
    // Escaping can make the text outgrow the read position, so it is rebuilt from a copy.
    std::memcpy(source, name, n);
    source[n] = '\0';
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (source[i] == '"') {
            // An escape goes in whole or not at all: with capacity 5, abc followed by a quote
            // becomes abc, without a lone backslash.
            if (out + 2 > limit)
                break;
            name[out++] = '\\';
        } else if (out + 1 > limit) {
            break;
        }
        name[out++] = source[i];
    }
    name[out] = '\0';
}

void escapedName(const char* name, char (&out)[256])
{
    std::snprintf(out, sizeof out, "%s", name ? name : "");
    escapeQuotes(out, sizeof out);
}
