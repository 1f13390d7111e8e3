#pragma once
// Text blocks: a named scene object (kind 14) that keeps a piece of laid-out
// text - the attributes in use (TextAttr), one record per character
// (TextChar), the first character of every line, a few block-wide settings
// and the fonts involved (Font). Positions, widths and baselines are the
// result of a layout made elsewhere: they are read, written and copied
// unchanged. Every character is shown by an extruded object whose face is a
// character profile (ProfileT) naming the block and the character's index.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "objects/composite_curve2.h"
#include "scene/named_object.h"

class TextAttr : public KeywordObject {
public:
    TextAttr();
    TextAttr(const TextAttr& other);
    TextAttr& operator=(const TextAttr& other);

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "TextAttr"; }

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    char fontName[256] = "Times New Roman";  // written as Name
    int32_t index = 0;
    int32_t alignment = 0;
    double size = 72.0;
    double leading = -1000.0;
    double spacing = 0.0;
    double widthScale = 100.0;
    double heightScale = 100.0;
    double baseShift = 0.0;
    double kerning = 0.0;
    int32_t emWidth = 72;

private:
    void registerKeywords();
};

class TextChar : public KeywordObject {
public:
    TextChar();
    TextChar(const TextChar& other);
    TextChar& operator=(const TextChar& other) { return assign(other); }

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "TextChar"; }

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    // Every field.
    TextChar& assign(const TextChar& other);
    // Codes 1, 10, 13 and 32 are blanks.
    bool isSpace() const { return code == 1 || code == 10 || code == 13 || code == 32; }

    uint16_t code = 0;  // written as Char
    int32_t attrIndex = 0;
    int32_t origIndex = -1;
    double charPosX = 0.0;
    double charPosY = 0.0;
    double charWidth = 0.0;
    double charBaseY = 0.0;
    double charBaseShift = 0.0;

private:
    void registerKeywords();
};

// A font a text block uses: its name, and room for per-glyph data of 256
// character codes that nothing in this system fills (the outlines travel in
// the character profiles). Only the name is written.
class Font : public KeywordObject {
public:
    // What the table would hold per character; nothing adds entries.
    struct CharEntry {
        int32_t code = 0;
        char glyphName[256] = "";
        int32_t values[2] = {0, 0};
    };

    Font();
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "Font"; }

    static void* operator new(size_t size) { return allocateOrThrow(size); }
    static void operator delete(void* block) { freeBlock(block); }

    // Name, font info, glyph outlines and both value tables; the character
    // table is left empty.
    void assign(const Font& source);
    void setFontName(const char* name);
    const char* fontName() const { return fontName_; }

    int32_t infoNumbers[2] = {0, 0};
    char infoText[256] = "";
    GrowArray<CharEntry> characters{0, 10};
    GrowArray<InputProfile2> glyphOutlines;
    GrowArray<int32_t> glyphValues[2];

private:
    void registerKeywords();

    char fontName_[256] = "";
};

class TextBlock : public NamedObject {
public:
    TextBlock(SceneX* scene, const char* name);
    // Everything of the source: settings, attributes, characters, line starts
    // and fonts.
    TextBlock(SceneX* scene, const char* name, const TextBlock& source);
    TextBlock(SceneX* scene, const TextBlock& source, int32_t namingMode);
    ~TextBlock() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "TextBlock"; }
    int32_t kindCode() const override { return kKindTextBlock; }
    // Marks the block only.
    void markInUse() override { NamedObject::markInUse(); }

    // Replaces this block's contents by the source's (settings, attributes,
    // characters, line starts and fonts). The scene merge uses it.
    void assign(const TextBlock& source);

    // Each appends the given object (the block takes it) or a new default one.
    TextAttr* appendAttr(TextAttr* attr = nullptr);
    TextChar* appendChar(TextChar* character = nullptr);
    Font* appendFont(Font* font = nullptr);
    void appendLineStart(int32_t charIndex);
    void setMaxWidth(int32_t width) { maxWidth = width; }
    // Removes and deletes the character; an index outside the list changes
    // nothing. True when no character is left.
    bool removeChar(int32_t index);

    int32_t attrCount() const { return attrs_.count; }
    int32_t characterCount() const { return chars_.count; }
    int32_t fontCount() const { return fonts_.count; }
    int32_t lineCount() const { return lineStarts_.count; }
    // Null outside the list.
    TextAttr* attr(int32_t i) const { return i >= 0 && i < attrs_.count ? attrs_[i] : nullptr; }
    TextChar* character(int32_t i) const { return i >= 0 && i < chars_.count ? chars_[i] : nullptr; }
    Font* font(int32_t i) const { return i >= 0 && i < fonts_.count ? fonts_[i] : nullptr; }
    int32_t lineStart(int32_t i) const { return i >= 0 && i < lineStarts_.count ? lineStarts_[i] : -1; }

    uint8_t uniCode = 0;
    int32_t maxWidth = 525;
    double topBaseline = 0.0;
    uint8_t lockTopBaseline = 0;
    uint8_t centerTextBlock = 0;
    Vec3 firstCharOffset = Vec3(0.0, 0.0, 0.0);
    Vec3 lastCenterOffset = Vec3(0.0, 0.0, 0.0);

private:
    void registerKeywords();
    void clearContents();
    void copyContents(const TextBlock& source);

    GrowArray<TextAttr*> attrs_{0, 10};
    GrowArray<TextChar*> chars_{0, 10};
    GrowArray<Font*> fonts_{0, 10};
    GrowArray<int32_t> lineStarts_{0, 10};
};
