/*
 * Keeps laid-out text as lists of attribute, character and font records plus line starts, and
 * reads, writes and copies them as keyword lines. Every constructor registers its class's keywords
 * with handlers that store one value in the object they are given. While a block is read, its
 * "begin" handler appends an empty record and pushes it on the stream, so that the lines after it
 * fill that record until a matching "end" pops it. The block owns its records: copies are deep,
 * and clearing or destroying the block deletes them.
 */
#include "objects/text_block.h"

#include <cstdio>
#include <cstring>

#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

namespace {

// Keywords that store one field of a record; each fails when its value
// cannot be read.
template <class T, int32_t T::*field>
int intField(SceneStream& stream, KeywordObject* object)
{
    // The field is a template argument, so each instantiation is a plain function that can be
    // registered as a handler. Reading into a local first leaves the field untouched when the
    // value cannot be read.
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    static_cast<T*>(object)->*field = value;
    return 0;
}

template <class T, double T::*field>
int realField(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (stream.readDouble(&value) != 0)
        return -1;
    static_cast<T*>(object)->*field = value;
    return 0;
}

template <class T, uint8_t T::*field>
int flagField(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    // Any nonzero number is stored as 1, so 2 and -1 both read as set.
    static_cast<T*>(object)->*field = value != 0 ? 1 : 0;
    return 0;
}

template <class T, Vec3 T::*field>
int vectorField(SceneStream& stream, KeywordObject* object)
{
    Vec3 value;
    if (stream.readVec3(&value) != 0)
        return -1;
    static_cast<T*>(object)->*field = value;
    return 0;
}

// The shared end handler with the record's word read as at most 63 characters.
int shortEndKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[64];
    // The word after "end" must name the class of the object being closed. On a mismatch the
    // handler fails before the pop, so the object stays on the stream's stack.
    if (stream.readToken(word, sizeof word) != 0 || std::strcmp(word, object->className()) != 0)
        return -1;
    stream.popObject();
    return 0;
}

int attrNameKeyword(SceneStream& stream, KeywordObject* object)
{
    auto* attr = static_cast<TextAttr*>(object);
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    // The length comes from the local buffer, so it and fontName must keep the same size of 256.
    std::memcpy(attr->fontName, name, sizeof name);
    return 0;
}

int charCodeKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    // Only the low 16 bits are kept: 65 stays 65, and 65601 is also stored as 65.
    static_cast<TextChar*>(object)->code = static_cast<uint16_t>(value);
    return 0;
}

int fontNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    static_cast<Font*>(object)->setFontName(name);
    return 0;
}

// The info is read and dropped: only the font's name survives a reload.
int fontInfoKeyword(SceneStream& stream, KeywordObject*)
{
    char text[256];
    int32_t a = 0, b = 0;
    // All three values must be present, in this order, although none is stored; a line that lacks
    // a number fails.
    if (stream.readToken(text, sizeof text) != 0 || stream.readInt(&a) != 0 || stream.readInt(&b) != 0)
        return -1;
    return 0;
}

TextBlock& blockOf(KeywordObject* object) { return *static_cast<TextBlock*>(object); }

int maxWidthKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    blockOf(object).setMaxWidth(value);
    return 0;
}

// Any value sets the lock.
int lockTopBaselineKeyword(SceneStream& stream, KeywordObject* object)
{
    // The number must still be readable, but it is not looked at: a 0 locks as well.
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    blockOf(object).lockTopBaseline = 1;
    return 0;
}

int lineCharStartKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    // Starts are kept in the order of their lines in the file and are not compared with the
    // characters, which are written after them.
    blockOf(object).appendLineStart(value);
    return 0;
}

// Creates the record by its class word and appends it before any of its content is read. The block
// therefore owns it from the start, and a record whose reading fails halfway is still deleted
// along with the block. An unknown word fails without changing the block.
int blockBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    TextBlock& block = blockOf(object);
    KeywordObject* record = nullptr;
    if (std::strcmp(word, "TextChar") == 0)
        record = block.appendChar();
    else if (std::strcmp(word, "TextAttr") == 0)
        record = block.appendAttr();
    else if (std::strcmp(word, "Font") == 0)
        record = block.appendFont();
    else
        return -1;
    // The pop in shortEndKeyword is the counterpart of this push.
    stream.pushObject(record);
    return 0;
}

void writeRealLine(SceneStream& stream, const char* keyword, double value)
{
    // %f writes six decimals, so 0.1234567 is stored as 0.123457 and a smaller difference is lost
    // on reload.
    writeFormattedLine(stream, "%s %f\n", keyword, value);
}

void writeIntLine(SceneStream& stream, const char* keyword, int32_t value)
{
    writeFormattedLine(stream, "%s %d\n", keyword, static_cast<int>(value));
}

}  // namespace

// ---- TextAttr ---------------------------------------------------------------------

TextAttr::TextAttr() { registerKeywords(); }

// The base is default-constructed rather than copied, so the new object registers its own keywords
// and then takes over the fields.
TextAttr::TextAttr(const TextAttr& other) : KeywordObject()
{
    registerKeywords();
    *this = other;
}

// Copies the fields by hand and leaves the keyword base alone. A new field has to be added here as
// well as in registerKeywords and writeKeywords, or it is lost in copies or in files.
TextAttr& TextAttr::operator=(const TextAttr& other)
{
    std::memcpy(fontName, other.fontName, sizeof fontName);
    index = other.index;
    alignment = other.alignment;
    size = other.size;
    leading = other.leading;
    spacing = other.spacing;
    widthScale = other.widthScale;
    heightScale = other.heightScale;
    baseShift = other.baseShift;
    kerning = other.kerning;
    emWidth = other.emWidth;
    return *this;
}

// The words must match those that writeKeywords prints, since they are how a written value finds
// its field again.
void TextAttr::registerKeywords()
{
    registerKeyword("Name", attrNameKeyword);
    registerKeyword("Index", intField<TextAttr, &TextAttr::index>);
    registerKeyword("Alignment", intField<TextAttr, &TextAttr::alignment>);
    registerKeyword("EmWidth", intField<TextAttr, &TextAttr::emWidth>);
    registerKeyword("Size", realField<TextAttr, &TextAttr::size>);
    registerKeyword("Leading", realField<TextAttr, &TextAttr::leading>);
    registerKeyword("Spacing", realField<TextAttr, &TextAttr::spacing>);
    registerKeyword("WidthScale", realField<TextAttr, &TextAttr::widthScale>);
    registerKeyword("HeightScale", realField<TextAttr, &TextAttr::heightScale>);
    registerKeyword("BaseShift", realField<TextAttr, &TextAttr::baseShift>);
    registerKeyword("Kerning", realField<TextAttr, &TextAttr::kerning>);
    registerKeyword("end", shortEndKeyword);
}

Registry* TextAttr::keywordRegistry()
{
    // Built on the first call and shared by all objects of the class.
    static Registry registry(4093);
    return &registry;
}

int TextAttr::writeKeywords(SceneStream& stream)
{
    // Quoted because a font name may contain spaces, as the default "Times New Roman" does.
    writeQuotedNameLine(stream, "Name", fontName);
    writeIntLine(stream, "Index", index);
    writeIntLine(stream, "Alignment", alignment);
    writeRealLine(stream, "Size", size);
    writeRealLine(stream, "Leading", leading);
    writeRealLine(stream, "Spacing", spacing);
    writeRealLine(stream, "WidthScale", widthScale);
    writeRealLine(stream, "HeightScale", heightScale);
    writeRealLine(stream, "BaseShift", baseShift);
    writeRealLine(stream, "Kerning", kerning);
    writeIntLine(stream, "EmWidth", emWidth);
    return 0;
}

// ---- TextChar ---------------------------------------------------------------------

TextChar::TextChar() { registerKeywords(); }

TextChar::TextChar(const TextChar& other) : KeywordObject()
{
    registerKeywords();
    assign(other);
}

// Leaves the keyword base alone, like the assignment of TextAttr. The copy constructor and
// operator= both go through here, so a new field needs to be added in this one place for copying.
TextChar& TextChar::assign(const TextChar& other)
{
    code = other.code;
    attrIndex = other.attrIndex;
    origIndex = other.origIndex;
    charPosX = other.charPosX;
    charPosY = other.charPosY;
    charWidth = other.charWidth;
    charBaseY = other.charBaseY;
    charBaseShift = other.charBaseShift;
    return *this;
}

void TextChar::registerKeywords()
{
    registerKeyword("Char", charCodeKeyword);
    registerKeyword("AttrIndex", intField<TextChar, &TextChar::attrIndex>);
    registerKeyword("OrigIndex", intField<TextChar, &TextChar::origIndex>);
    registerKeyword("CharPosX", realField<TextChar, &TextChar::charPosX>);
    registerKeyword("CharPosY", realField<TextChar, &TextChar::charPosY>);
    registerKeyword("CharWidth", realField<TextChar, &TextChar::charWidth>);
    registerKeyword("CharBaseY", realField<TextChar, &TextChar::charBaseY>);
    registerKeyword("CharBaseShift", realField<TextChar, &TextChar::charBaseShift>);
    registerKeyword("end", shortEndKeyword);
}

Registry* TextChar::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int TextChar::writeKeywords(SceneStream& stream)
{
    // The 16-bit code widens without a sign, so it is written as 0 to 65535.
    writeIntLine(stream, "Char", code);
    writeIntLine(stream, "AttrIndex", attrIndex);
    writeRealLine(stream, "CharPosX", charPosX);
    writeRealLine(stream, "CharPosY", charPosY);
    writeRealLine(stream, "CharWidth", charWidth);
    writeRealLine(stream, "CharBaseY", charBaseY);
    writeRealLine(stream, "CharBaseShift", charBaseShift);
    writeIntLine(stream, "OrigIndex", origIndex);
    return 0;
}

// ---- Font -------------------------------------------------------------------------

Font::Font()
{
    registerKeywords();
    // The tables are indexed by position rather than appended to, so the count is raised by hand
    // to make all 256 slots part of the array.
    glyphOutlines.setCapacity(256);
    glyphOutlines.count = 256;
    for (GrowArray<int32_t>& values : glyphValues) {
        values.setCapacity(256);
        values.count = 256;
        // Clears 256 values of 4 bytes, 1024 bytes in each of the two tables.
        std::memset(values.data, 0, 256 * sizeof(int32_t));
    }
}

Font::~Font() = default;

void Font::registerKeywords()
{
    registerKeyword("fontName", fontNameKeyword);
    registerKeyword("fontInfo", fontInfoKeyword);
    registerKeyword("end", shortEndKeyword);
}

Registry* Font::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void Font::setFontName(const char* name)
{
    // A null name becomes an empty one, and a longer name is cut to 255 characters.
    std::snprintf(fontName_, sizeof fontName_, "%s", name ? name : "");
}

void Font::assign(const Font& source)
{
    if (&source == this)
        return;
    std::memcpy(fontName_, source.fontName_, sizeof fontName_);
    std::memcpy(infoText, source.infoText, sizeof infoText);
    infoNumbers[0] = source.infoNumbers[0];
    infoNumbers[1] = source.infoNumbers[1];
    // Stops at the shorter of the two tables, so neither is indexed past its end; slots beyond
    // that keep their outlines.
    for (int32_t i = 0; i < glyphOutlines.count && i < source.glyphOutlines.count; ++i)
        glyphOutlines[i].assign(source.glyphOutlines[i]);
    glyphValues[0].assign(source.glyphValues[0]);
    glyphValues[1].assign(source.glyphValues[1]);
    // Entries the target held are dropped, and those of the source are not carried over.
    characters = GrowArray<CharEntry>(0, 10);
}

int Font::writeKeywords(SceneStream& stream)
{
    writeQuotedNameLine(stream, "fontName", fontName_);
    char info[256];
    // The text is escaped into a buffer of its own before it goes between the quotes, so infoText
    // itself stays unchanged.
    escapedName(infoText, info);
    writeFormattedLine(stream, "fontInfo \"%s\" %d %d\n", info, static_cast<int>(infoNumbers[0]),
                       static_cast<int>(infoNumbers[1]));
    return 0;
}

// ---- TextBlock --------------------------------------------------------------------

TextBlock::TextBlock(SceneX* scene, const char* name) : NamedObject(scene, kKindTextBlock, name)
{
    registerKeywords();
}

TextBlock::TextBlock(SceneX* scene, const char* name, const TextBlock& source)
    : NamedObject(scene, kKindTextBlock, name)
{
    registerKeywords();
    copyContents(source);
}

// The mode matters only to the base class, which settles the name; the contents are copied the
// same way as in the other copying constructor.
TextBlock::TextBlock(SceneX* scene, const TextBlock& source, int32_t namingMode)
    : NamedObject(scene, kKindTextBlock, source, namingMode)
{
    registerKeywords();
    copyContents(source);
}

TextBlock::~TextBlock()
{
    // The lists hold plain pointers, so the records have to be deleted explicitly.
    clearContents();
}

void TextBlock::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("UniCode", flagField<TextBlock, &TextBlock::uniCode>);
    registerKeyword("MaxWidth", maxWidthKeyword);
    registerKeyword("LockTopBaseline", lockTopBaselineKeyword);
    registerKeyword("TopBaseline", realField<TextBlock, &TextBlock::topBaseline>);
    registerKeyword("CenterTextBlock", flagField<TextBlock, &TextBlock::centerTextBlock>);
    registerKeyword("LineCharStart", lineCharStartKeyword);
    registerKeyword("FirstCharOffset", vectorField<TextBlock, &TextBlock::firstCharOffset>);
    registerKeyword("LastCenterOffset", vectorField<TextBlock, &TextBlock::lastCenterOffset>);
    registerKeyword("begin", blockBeginKeyword);
    registerKeyword("end", shortEndKeyword);
}

Registry* TextBlock::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// Deletes the records and empties the lists, but leaves the settings such as maxWidth as they are.
// Pointers obtained earlier from attr(), character() or font() are invalid afterwards.
void TextBlock::clearContents()
{
    attrs_.deleteAllAndFree();
    chars_.deleteAllAndFree();
    fonts_.deleteAllAndFree();
    lineStarts_ = GrowArray<int32_t>(0, 10);
}

// Appends to the lists without emptying them, so it must start from an empty block: the
// constructors call it on a new one, and assign clears first. The block's name is not touched.
void TextBlock::copyContents(const TextBlock& source)
{
    uniCode = source.uniCode;
    maxWidth = source.maxWidth;
    topBaseline = source.topBaseline;
    lockTopBaseline = source.lockTopBaseline;
    centerTextBlock = source.centerTextBlock;
    firstCharOffset = source.firstCharOffset;
    lastCenterOffset = source.lastCenterOffset;
    // Each record is duplicated, so the two blocks share none and can be changed or destroyed
    // independently.
    for (const TextAttr* attr : source.attrs_)
        appendAttr(new TextAttr(*attr));
    for (const TextChar* character : source.chars_)
        appendChar(new TextChar(*character));
    for (const Font* font : source.fonts_) {
        // Font has no copy constructor, so a default font is appended first and then filled by
        // assign.
        Font* copy = appendFont();
        copy->assign(*font);
    }
    lineStarts_.assign(source.lineStarts_);
}

void TextBlock::assign(const TextBlock& source)
{
    // Without this test, clearing would delete the very records that are about to be copied.
    if (&source == this)
        return;
    clearContents();
    copyContents(source);
}

// The block deletes the record later, so a given one must come from new, belong to nobody else and
// be appended just once. The same holds for appendChar and appendFont.
TextAttr* TextBlock::appendAttr(TextAttr* attr)
{
    if (!attr)
        attr = new TextAttr();
    attrs_.append(attr);
    return attr;
}

TextChar* TextBlock::appendChar(TextChar* character)
{
    if (!character)
        character = new TextChar();
    chars_.append(character);
    return character;
}

Font* TextBlock::appendFont(Font* font)
{
    if (!font)
        font = new Font();
    fonts_.append(font);
    return font;
}

void TextBlock::appendLineStart(int32_t charIndex)
{
    lineStarts_.append(charIndex);
}

// Closes the gap by moving the later pointers down: removing index 1 of A, B, C leaves A, C, with
// C now at index 1. Line starts are not adjusted here, and indices kept elsewhere for later
// characters no longer point at the same ones.
bool TextBlock::removeChar(int32_t index)
{
    if (index >= 0 && index < chars_.count) {
        delete chars_[index];
        for (int32_t k = index; k + 1 < chars_.count; ++k)
            chars_[k] = chars_[k + 1];
        --chars_.count;
    }
    // Also true when the block was empty before the call, whatever the index.
    return chars_.count == 0;
}

// Writes the settings first, then line starts, attributes, characters and fonts. No counts are
// stored: reading appends one item per line or record, so the order in the file becomes the order
// in the lists.
int TextBlock::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    writeIntLine(stream, "UniCode", uniCode ? 1 : 0);
    writeIntLine(stream, "MaxWidth", maxWidth);
    writeRealLine(stream, "TopBaseline", topBaseline);
    writeIntLine(stream, "CenterTextBlock", centerTextBlock ? 1 : 0);
    writeFormattedLine(stream, "FirstCharOffset %f %f %f\n", firstCharOffset.x, firstCharOffset.y, firstCharOffset.z);
    writeFormattedLine(stream, "LastCenterOffset %f %f %f\n", lastCenterOffset.x, lastCenterOffset.y,
                       lastCenterOffset.z);
    for (int32_t start : lineStarts_)
        writeIntLine(stream, "LineCharStart", start);
    // Each record writes itself through its own writeKeywords, and blockBeginKeyword rebuilds it
    // on reading.
    for (TextAttr* attr : attrs_)
        attr->writeObject(stream);
    for (TextChar* character : chars_)
        character->writeObject(stream);
    for (Font* font : fonts_)
        font->writeObject(stream);
    return 0;
}
