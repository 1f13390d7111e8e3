/*
 * Turns PostScript artwork, plain or held in PDF streams, into profile objects listed in a ring of
 * AIItem records. parseBody skips to the end of the setup section and then takes one line at a
 * time: comments steer layers and crop marks, and other lines are run by their last word. Path
 * operators collect segments in one working outline, paint operators copy it into the current
 * profile or drop it, and finishObject names and closes that profile. A profile covers a layer in
 * layers mode, otherwise an outermost group or a single painted path. setFilePath has to come
 * before parseFile, which draws on the state left by reset.
 */
#include "formats/illustrator/ai_parser.h"

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/c_locale.h"
#include "foundation/name_registry.h"
#include "objects/profile.h"
#include "scene/scene_x.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Names are cut to their 256-byte fields.
void copyName(char* field, const char* text)
{
    size_t n = strnlen(text, 255);
    std::memcpy(field, text, n);
    field[n] = 0;
}

}  // namespace

// Records come from allocateOrThrow and must go back through freeBlock, so the class carries its
// own matching pair for new and delete.
void* AIItem::operator new(size_t size)
{
    return allocateOrThrow(size);
}

void AIItem::operator delete(void* block)
{
    freeBlock(block);
}

AIParser::AIParser(SceneX* scene) : scene_(scene)
{
    results_.scene = scene;
    // An empty ring is a sentinel linked to itself, which lets appendItem and unlinkItem work
    // without null checks.
    results_.sentinel.next = results_.sentinel.prev = &results_.sentinel;
    // One block holds the words of a line; splitWords overwrites it for the next line.
    words_ = static_cast<char(*)[kWordSize]>(allocateOrThrow(sizeof(char[kWordSize]) * kMaxWords));
    reset();
}

AIParser::~AIParser()
{
    endInflate();
    releaseInflate();
    freeItemRecords();
    if (file_) {
        file_->close();
        delete file_;
    }
    freeBlock(buffer_);
    freeBlock(words_);
}

void AIParser::reset()
{
    // Returns the parse state to its start. The result records, the colour table, the path and the
    // buffer are left alone.
    container_ = 0;
    endOfData_ = false;
    fill_ = pos_ = 0;
    status_ = kStatusRead;
    depth_ = groupKept_ = 0;
    groupB_ = groupF_ = layerB_ = layerF_ = false;
    inCrops_ = skipLayer_ = false;
    noLayerNameYet_ = true;
    clipGroup_ = unpaintedKept_ = clipPath_ = ignoreSegments_ = false;
    layerName_[0] = 0;
    item_ = nullptr;
    profile_ = nullptr;
    figure_.clear();
    hasFigure_ = false;
    // -1 means that no segment is open for further points.
    curveIndex_ = -1;
    pendingX_ = pendingY_ = 0;
    pendingDue_ = false;
    // A light opaque grey stands in until the file sets a colour. The two flags below tell whether
    // it did, and finishProfile copies a colour just when its flag is set.
    for (int i = 0; i < 3; ++i)
        fillColour_[i] = strokeColour_[i] = 0.9f;
    fillColour_[3] = strokeColour_[3] = 1.0f;
    fillSet_ = strokeSet_ = false;
    wordCount_ = 0;
}

void AIParser::setFilePath(const char* path)
{
    if (file_) {
        file_->close();
        delete file_;
        file_ = nullptr;
    }
    path_.assign(path ? path : "");
    fill_ = pos_ = 0;
    endOfData_ = false;
}

void AIParser::freeItemRecords()
{
    AIItem* s = &results_.sentinel;
    for (AIItem* i = s->next; i != s;) {
        // The link is read before the record that holds it is freed.
        AIItem* next = i->next;
        delete i;
        i = next;
    }
    s->next = s->prev = s;
    results_.count = 0;
    // The current record was one of those just freed, so the pointer must not stay.
    item_ = nullptr;
}

void AIParser::appendItem(AIItem* item)
{
    AIItem* s = &results_.sentinel;
    // Inserting before the sentinel puts the record at the end, so the ring keeps the order of
    // creation.
    item->prev = s->prev;
    item->next = s;
    s->prev->next = item;
    s->prev = item;
    ++results_.count;
}

void AIParser::unlinkItem(AIItem* item)
{
    item->prev->next = item->next;
    item->next->prev = item->prev;
    --results_.count;
    // The record is gone after this, so a caller that holds it in item_ has to clear that itself.
    delete item;
}

// ---- reading ----

bool AIParser::parseFile(bool layersMode, const char* /*layerName*/, int32_t /*reserved*/, bool dismantle)
{
    layersMode_ = layersMode;
    dismantle_ = dismantle;
    // Numbering goes on after the highest number the scene's names already use: with "Object 7"
    // present, the next is "Object 8".
    inputNumber_ = int64_t(scene_->highestNameNumber("Input ")) + 1;
    objectNumber_ = int64_t(scene_->highestNameNumber("Object ")) + 1;
    groupNumber_ = int64_t(scene_->highestNameNumber("Group ")) + 1;
    unknownNumber_ = int64_t(scene_->highestNameNumber("Unknown ")) + 1;
    if (!openStream()) {
        status_ = kStatusCannotOpen;
        return false;
    }
    allocateBuffer(kBufferSize);
    if (!parseBody()) {
        status_ = kStatusNotArtwork;
        return false;
    }
    status_ = kStatusRead;
    return true;
}

bool AIParser::openStream()
{
    if (file_) {
        file_->close();
        delete file_;
        file_ = nullptr;
    }
    endOfData_ = false;
    // Only plain files are opened: a folder or a pipe is no artwork file.
    struct stat st;
    if (::stat(path_.text, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    file_ = new BinaryFile(path_.text);
    if (file_->openRead() != 0) {
        // On failure file_ goes back to null, so it is never left pointing at a file that did not
        // open.
        delete file_;
        file_ = nullptr;
        return false;
    }
    return true;
}

void AIParser::allocateBuffer(int32_t size)
{
    if (!buffer_ || bufferSize_ != size) {
        freeBlock(buffer_);
        // allocateOrThrow can throw, and the destructor frees buffer_; without the null the old
        // block would be freed twice.
        buffer_ = nullptr;
        // The extra byte holds the terminator that refill writes after the last valid byte, even
        // when the buffer is full.
        buffer_ = static_cast<char*>(allocateOrThrow(size_t(size) + 1));
        bufferSize_ = size;
    }
    fill_ = pos_ = 0;
    buffer_[0] = 0;
}

bool AIParser::parseBody()
{
    if (!refill())
        return false;
    if (fill_ >= 10 && std::memcmp(buffer_, "%!PS-Adobe", 10) == 0) {
        container_ = kPostScript;
    } else if (fill_ >= 7 && std::memcmp(buffer_, "%PDF-1.", 7) == 0 && setUpPDF()) {
        // refill chooses its source by container_, so this is set before the raw file bytes are
        // discarded and the buffer is filled again from the streams.
        container_ = kPDF;
        fill_ = pos_ = 0;
        endOfData_ = false;
        if (!refill())
            return false;
    } else {
        return false;
    }
    // Everything up to the end of the setup section is passed over. A file without that marker is
    // reported as no artwork.
    int32_t after = findInBuffer("%%EndSetup");
    if (after < 0)
        return false;
    pos_ = after;
    char line[kLineLimit + 1];
    while (nextLine(line)) {
        // Every whole-line comment starts with '%'.
        if (line[0] == '%') {
            if (std::strcmp(line, "%%PageTrailer") == 0)
                break;
            // A '%' line that is not a known comment falls through to the operators below. That is
            // how pathOperator gets to see a moveto that has been commented out.
            if (classifyComment(line))
                continue;
        } else if (inCrops_) {
            continue;
        }
        classifyOperator(line);
    }
    return true;
}

bool AIParser::refill()
{
    // The unread tail moves to the front and new data goes behind it: with pos_ at 900 and fill_
    // at 1000, 100 bytes move and reading continues at 100. Positions and pointers into the buffer
    // taken earlier no longer hold afterwards.
    int32_t tail = fill_ - pos_;
    if (tail > 0 && pos_ > 0)
        std::memmove(buffer_, buffer_ + pos_, size_t(tail));
    fill_ = tail;
    pos_ = 0;
    int32_t produced = 0;
    int32_t room = bufferSize_ - fill_;
    if (!endOfData_ && room > 0) {
        if (container_ == kPDF) {
            produced = refillFromStreams(room);
        } else {
            size_t got = file_->read(buffer_ + fill_, size_t(room));
            if (got < size_t(room))
                endOfData_ = true;
            produced = int32_t(got);
        }
    }
    // No new bytes despite free room means the end of the data. A buffer still full of unread
    // bytes also gives false, but does not count as the end.
    if (produced == 0 && room > 0)
        endOfData_ = true;
    fill_ += produced;
    buffer_[fill_] = 0;
    return produced > 0;
}

int32_t AIParser::findInBuffer(const char* text)
{
    int32_t n = int32_t(std::strlen(text));
    for (;;) {
        // The result is the position just past the text, valid until the next refill.
        for (int32_t i = pos_; i + n <= fill_; ++i)
            if (buffer_[i] == text[0] && std::memcmp(buffer_ + i, text, size_t(n)) == 0)
                return i + n;
        // Keep the last n - 1 bytes, which may start the text.
        if (fill_ - pos_ >= n)
            pos_ = fill_ - (n - 1);
        if (!refill())
            return -1;
    }
}

bool AIParser::nextLine(char* line)
{
    int32_t length = 0;
    bool started = false;
    for (;;) {
        // Topping up early keeps most of a line in one piece; a line that still runs over the end
        // is put together in the loop.
        if (fill_ - pos_ < kRefillMargin && !endOfData_)
            refill();
        if (!started) {
            // Line ends are skipped before a line starts, so a CR LF pair counts once and empty
            // lines never reach the caller.
            while (pos_ < fill_ && (buffer_[pos_] == '\r' || buffer_[pos_] == '\n'))
                ++pos_;
            if (pos_ < fill_) {
                started = true;
            } else if (endOfData_) {
                return false;
            } else {
                continue;
            }
        }
        const char* from = buffer_ + pos_;
        // Stops at the end of the data or when the caller's kLineLimit characters are used up. The
        // rest of an overlong line comes back as the next line.
        const char* stop = buffer_ + std::min(fill_, pos_ + (kLineLimit - length));
        const char* p = from;
        while (p < stop && *p != '\r' && *p != '\n')
            ++p;
        std::memcpy(line + length, from, size_t(p - from));
        length += int32_t(p - from);
        pos_ += int32_t(p - from);
        // A line cut by the end of the buffer goes on after the next refill.
        if (pos_ >= fill_ && length < kLineLimit && !endOfData_)
            continue;
        line[length] = 0;
        return true;
    }
}

bool AIParser::classifyComment(const char* line)
{
    // Between the crop marks all comments are swallowed until the end marker, and parseBody drops
    // the other lines.
    if (inCrops_) {
        if (std::strcmp(line, "%AI3_EndCrops") == 0)
            inCrops_ = false;
        return true;
    }
    if (std::strcmp(line, "%AI3_Note:") == 0 || std::strcmp(line, "%%Note:") == 0)
        return true;
    if (std::strcmp(line, "%AI5_BeginLayer") == 0) {
        if (layersMode_) {
            // Closes a profile still open from artwork ahead of this layer, so that it does not
            // run into the new one. The paint flags then start afresh.
            if (profile_)
                finishProfile(paintTypeOf(layerB_, layerF_));
            layerB_ = layerF_ = false;
        }
        return true;
    }
    if (std::strcmp(line, "%AI5_EndLayer--") == 0) {
        if (layersMode_)
            finishObject(paintTypeOf(layerB_, layerF_), true);
        else
            closeOpenGroups();
        // Cleared after finishObject, which does nothing while the layer is hidden; clearing it
        // earlier would let a hidden layer close a profile.
        skipLayer_ = false;
        return true;
    }
    if (std::strcmp(line, "%AI3_BeginCrops") == 0) {
        inCrops_ = true;
        return true;
    }
    if (std::strcmp(line, "%AI3_EndCrops") == 0)
        return true;
    return false;
}

void AIParser::closeOpenGroups()
{
    while (depth_ > 0) {
        // The depth goes down first because finishObject returns early while a group is open. With
        // three groups open, just the last pass, at depth 0, closes the profile.
        --depth_;
        finishObject(kGroup, false);
    }
}

int32_t AIParser::splitWords(const char* line)
{
    wordCount_ = 0;
    const char* p = line;
    while (wordCount_ < kMaxWords) {
        while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')
            ++p;
        if (!*p)
            break;
        int32_t n = 0;
        // A word too long for its slot is cut there, and its remainder starts the next word.
        while (*p && *p != ' ' && *p != '\t' && *p != '\v' && *p != '\f' && n < kWordSize - 1)
            words_[wordCount_][n++] = *p++;
        words_[wordCount_][n] = 0;
        ++wordCount_;
    }
    return wordCount_;
}

bool AIParser::wordNumber(int32_t i, float* value) const
{
    // The last word is the operator, so a line with too few operands fails here instead of reading
    // the operator as a number.
    if (i < 0 || i >= wordCount_ - 1)
        return false;  // missing, or the operator itself
    // from_chars reads the C locale's form whatever the process locale is;
    // a leading '+' and values out of range go to the C library's reader.
    const char* w = words_[i];
    float v = 0.0f;
    std::from_chars_result r = std::from_chars(w, w + std::strlen(w), v);
    if (r.ptr == w || r.ec != std::errc()) {
        // No number for from_chars, or one beyond float: strtof decides.
        char* end = nullptr;
        v = parseFloat(w, &end);
        if (end == w)
            return false;
    }
    // Turns down words such as "inf" and "nan", and numbers that overflow to infinity. On failure
    // the caller's value is left as it was.
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

void AIParser::classifyOperator(const char* line)
{
    if (splitWords(line) == 0)
        return;
    // Operands come before their operator, so the last word decides what the line does.
    const char* op = words_[wordCount_ - 1];
    // Layer operators are looked at even inside a hidden layer; the other operators are ignored
    // there.
    if (layerOperator(op, line) || skipLayer_)
        return;
    if (op[1] != 0) {
        extendedOperator(op);
        return;
    }
    switch (op[0]) {
    case 'm':
    case 'l':
    case 'L':
    case 'c':
    case 'C':
    case 'v':
    case 'V':
    case 'y':
    case 'Y':
        pathOperator(op[0]);
        return;
    case 'S':
    case 's':
    case 'F':
    case 'f':
    case 'B':
    case 'b':
    case 'N':
    case 'n':
    case '*':
    case 'W':
        paintOperator(op[0]);
        return;
    case 'q':
    case 'Q':
    case 'u':
    case 'U':
        groupOperator(op[0]);
        return;
    case 'g':
    case 'G':
    case 'k':
    case 'x':
    case 'K':
    case 'X':
        colourOperator(op[0]);
        return;
    default:
        return;
    }
}

bool AIParser::layerOperator(const char* op, const char* line)
{
    if (std::strcmp(op, "Ln") == 0) {
        noLayerNameYet_ = false;
        if (layersMode_) {
            // The name in parentheses: the line without its first character
            // and its last four.
            size_t n = std::strlen(line);
            // For the line (Layer 1) Ln, 12 characters long, 7 are copied from the second one on,
            // which gives Layer 1. A line shorter than 5 characters gives an empty name.
            char raw[kLineLimit + 1] = "";
            if (n >= 5) {
                std::memcpy(raw, line + 1, n - 5);
                raw[n - 5] = 0;
            }
            // Unescaping never makes text longer, so a buffer of the same size is enough.
            char decoded[kLineLimit + 1];
            unescapeText(raw, decoded);
            copyName(layerName_, decoded);
            // A hidden layer starts no object.
            if (!skipLayer_) {
                if (!profile_)
                    newProfile();
                profile_->setLayer(layerName_);
            }
        }
        return true;
    }
    if (std::strcmp(op, "Lb") == 0) {
        // A first operand of "0", compared as text, marks the layer as hidden. This holds until
        // its end comment clears it.
        if (wordCount_ > 1 && std::strcmp(words_[0], "0") == 0)
            skipLayer_ = true;
        return true;
    }
    return false;
}

void AIParser::pathOperator(char op)
{
    float v[6];
    // An operator takes effect just when all its operands are numbers; a damaged line is ignored
    // as a whole.
    auto numbers = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (!wordNumber(i, &v[i]))
                return false;
        return true;
    };
    switch (op) {
    case 'm':
        // A moveto commented out with '%' hides the segments after it.
        if (words_[0][0] == '%') {
            endCurve();
            unpaintedKept_ = noLayerNameYet_;
            clipPath_ = false;
            ignoreSegments_ = true;
            return;
        }
        if (!numbers(2))
            return;
        // A new moveto ends the segment being built.
        endCurve();
        // A moveto only notes the point. It enters the outline with the segment that follows, so a
        // moveto with nothing drawn after it leaves nothing behind.
        setPendingPoint(v[0], v[1], true);
        // Paths begun before the first layer name are kept even when they are not painted; see the
        // 'N' case of paintOperator.
        unpaintedKept_ = noLayerNameYet_;
        clipPath_ = false;
        ignoreSegments_ = false;
        return;
    case 'l':
    case 'L':
        if (!ignoreSegments_ && numbers(2))
            lineTo(v[0], v[1]);
        return;
    case 'c':
    case 'C':
        if (!ignoreSegments_ && numbers(6))
            curveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        return;
    case 'v':
    case 'V':
        if (!ignoreSegments_ && numbers(4))
            curveTo3(v[0], v[1], v[2], v[3]);
        return;
    default:
        if (!ignoreSegments_ && numbers(4))
            curveTo3Alternate(v[0], v[1], v[2], v[3]);
        return;
    }
}

void AIParser::paintOperator(char op)
{
    switch (op) {
    case 'S':
    case 's':
        paintPath(kPaintStroke, true);
        return;
    case 'F':
    case 'f':
        // The group and layer flags remember that a fill occurred among the paths, and they decide
        // the paint type when the whole group or layer is closed.
        groupF_ = layerF_ = true;
        paintPath(kPaintFill, true);
        return;
    case 'B':
    case 'b':
        groupB_ = layerB_ = true;
        paintPath(kPaintBoth, true);
        return;
    case 'N':
    case 'n':
        // A clipping path that is not painted draws nothing of its own
        // ("W n" may share a line).
        for (int32_t i = 0; i + 1 < wordCount_; ++i)
            clipPath_ = clipPath_ || std::strcmp(words_[i], "W") == 0 || std::strcmp(words_[i], "W*") == 0;
        // An unpainted path is dropped unless it began before a layer name was seen or lies
        // between q and Q. Such a path is kept as filled and stroked, provided it is no clipping
        // path.
        if (!clipPath_ && (unpaintedKept_ || clipGroup_)) {
            groupB_ = layerB_ = true;
            paintPath(kPaintBoth, true);
        } else {
            paintPath(kPaintBoth, false);
        }
        return;
    case '*':
        paintPath(kPaintBoth, false);
        return;
    default:
        clipPath_ = true;
        return;
    }
}

void AIParser::groupOperator(char op)
{
    switch (op) {
    case 'q':
        clipGroup_ = true;
        return;
    case 'Q':
        clipGroup_ = false;
        return;
    case 'u':
        // Groups are not tracked when layers make the objects or when groups are to be taken
        // apart, so paths are then closed without regard to them.
        if (!layersMode_ && !dismantle_) {
            // The outermost group opens the profile; nested ones just raise the depth and add to
            // the same profile.
            if (depth_++ == 0) {
                groupB_ = groupF_ = false;
                groupKept_ = 0;
                newProfile();
            }
        }
        return;
    default:
        // An end without a matching start is ignored, so the depth cannot fall below zero.
        if (!layersMode_ && !dismantle_ && depth_ > 0) {
            --depth_;
            finishObject(kGroup, false);
        }
        return;
    }
}

void AIParser::colourOperator(char op)
{
    switch (op) {
    case 'g':
        if (readGrey(fillColour_))
            fillSet_ = true;
        break;
    case 'G':
        if (readGrey(strokeColour_))
            strokeSet_ = true;
        break;
    case 'k':
    case 'x':
        if (readCMYK(fillColour_))
            fillSet_ = true;
        break;
    default:
        if (readCMYK(strokeColour_))
            strokeSet_ = true;
        break;
    }
    // The returned entry is not needed here; the call makes sure that the current fill colour is
    // in the table.
    colorFor(fillColour_);
}

void AIParser::extendedOperator(const char* op)
{
    if (std::strcmp(op, "*u") == 0) {
        // Unlike plain groups, compound paths do not check dismantle_, so their outlines stay
        // together in one object even when groups are taken apart.
        if (!layersMode_ && depth_++ == 0) {
            groupB_ = groupF_ = false;
            groupKept_ = 0;
            newProfile();
        }
    } else if (std::strcmp(op, "*U") == 0) {
        if (!layersMode_ && depth_ > 0) {
            --depth_;
            finishObject(kCompound, false);
        }
    } else if (std::strcmp(op, "W*") == 0) {
        clipPath_ = true;
    } else if (std::strcmp(op, "Xa") == 0 || std::strcmp(op, "Xx") == 0) {
        if (readRGB(fillColour_))
            fillSet_ = true;
        colorFor(fillColour_);
    } else if (std::strcmp(op, "XA") == 0 || std::strcmp(op, "XX") == 0) {
        if (readRGB(strokeColour_))
            strokeSet_ = true;
        colorFor(fillColour_);
    }
}

void AIParser::paintPath(int32_t kind, bool kept)
{
    // The outline has to be in the profile before finishObject closes it. Inside a group or in
    // layers mode finishObject returns early, and the outlines gather in the one profile.
    finishFigure(kept);
    if (kept)
        finishObject(kind, false);
}

// ---- colours ----

bool AIParser::readGrey(float* colour)
{
    float v;
    if (!wordNumber(0, &v))
        return false;
    colour[0] = colour[1] = colour[2] = v;
    colour[3] = 1.0f;
    return true;
}

bool AIParser::readCMYK(float* colour)
{
    // The values are read into a local array first, so an operand that is no number leaves the old
    // colour whole.
    float c[4];
    for (int32_t i = 0; i < 4; ++i)
        if (!wordNumber(i, &c[i]))
            return false;
    // Black is added to each ink and the sum capped at 1: ink 0.2 with black 0.5 gives 1 - 0.7 =
    // 0.3, and ink 0.8 with black 0.5 gives 0.
    for (int32_t i = 0; i < 3; ++i)
        colour[i] = 1.0f - std::min(1.0f, c[i] + c[3]);
    colour[3] = 1.0f;
    return true;
}

bool AIParser::readRGB(float* colour)
{
    // Words 5 to 7 hold red, green and blue; "r g b Xa" has them first.
    int32_t first = wordCount_ == 4 ? 0 : 4;
    float c[3];
    for (int32_t i = 0; i < 3; ++i)
        if (!wordNumber(first + i, &c[i]))
            return false;
    for (int32_t i = 0; i < 3; ++i)
        colour[i] = c[i];
    colour[3] = 1.0f;
    return true;
}

namespace {

// The four components as a key that equal colours share: both zeros alike.
// Empty for a component that is not a number, which equals nothing.
std::string colourKey(float r, float g, float b, float a)
{
    const float parts[4] = {r == 0.0f ? 0.0f : r, g == 0.0f ? 0.0f : g, b == 0.0f ? 0.0f : b, a == 0.0f ? 0.0f : a};
    for (float p : parts)
        if (std::isnan(p))
            return std::string();
    return std::string(reinterpret_cast<const char*>(parts), sizeof parts);
}

}  // namespace

AIColor* AIParser::colorFor(const float* rgba)
{
    // The index is built again when the table's size shows a change made elsewhere. emplace keeps
    // the first entry of a key, so equal colours resolve to the lowest index.
    if (colorsIndexed_ != colors_.count) {
        colorIndex_.clear();
        for (int32_t i = 0; i < colors_.count; ++i) {
            const AIColor& c = colors_[i];
            const std::string key = colourKey(c.red, c.green, c.blue, c.alpha);
            if (!key.empty())
                colorIndex_.emplace(key, i);
        }
        colorsIndexed_ = colors_.count;
    }
    const std::string key = colourKey(rgba[0], rgba[1], rgba[2], rgba[3]);
    if (!key.empty()) {
        auto found = colorIndex_.find(key);
        if (found != colorIndex_.end())
            return &colors_[found->second];
    }
    AIColor made;
    std::snprintf(made.name, sizeof made.name, "AIColor %d", colors_.count + 1);
    made.red = rgba[0];
    made.green = rgba[1];
    made.blue = rgba[2];
    made.alpha = rgba[3];
    made.material = nullptr;
    const int32_t at = colors_.append(made);
    if (!key.empty())
        colorIndex_.emplace(key, at);
    colorsIndexed_ = colors_.count;
    return &colors_[at];
}

// ---- paths ----

void AIParser::setPendingPoint(float x, float y, bool due)
{
    pendingX_ = x;
    pendingY_ = y;
    pendingDue_ = due;
}

void AIParser::flushPendingPoint()
{
    // A point is due after a moveto or a curve, when the next line segment does not contain it
    // yet. After a line it is already the segment's last point and must not be added twice.
    if (pendingDue_ && curveIndex_ >= 0)
        figure_.segments[curveIndex_].addPoint(Vec2(pendingX_, pendingY_));
    pendingDue_ = false;
}

void AIParser::addWordPoint(int32_t firstWord)
{
    float x, y;
    if (curveIndex_ >= 0 && wordNumber(firstWord, &x) && wordNumber(firstWord + 1, &y))
        figure_.segments[curveIndex_].addPoint(Vec2(x, y));
}

void AIParser::ensureFigure()
{
    // Artwork outside groups and named layers has no profile yet, so its first segment creates
    // one.
    if (!profile_)
        newProfile();
    if (!hasFigure_) {
        // The working outline keeps its segments' storage from path to path.
        figure_.segments.count = 0;
        figure_.flags = 0;
        hasFigure_ = true;
    }
}

void AIParser::newCurve(int16_t type)
{
    ensureFigure();
    // The open segment is kept as an index, which stays right when the segment array grows.
    curveIndex_ = figure_.segments.append(blankCurve_);
    figure_.segments[curveIndex_].type = type;
}

void AIParser::endCurve()
{
    // The lengths are computed when the outline is cleaned up.
    curveIndex_ = -1;
}

void AIParser::lineTo(float x, float y)
{
    // Consecutive lines share one linear segment, while a Bezier segment is not extended. For 0 0
    // m, 10 0 l, 10 10 l the first line adds the due point and (10,0), the second adds (10,10),
    // giving three points.
    if (curveIndex_ < 0 || figure_.segments[curveIndex_].type == Curve2::Bezier) {
        endCurve();
        newCurve(Curve2::Linear);
    }
    flushPendingPoint();
    figure_.segments[curveIndex_].addPoint(Vec2(x, y));
    setPendingPoint(x, y, false);
}

void AIParser::curveTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    endCurve();
    newCurve(Curve2::Bezier);
    Curve2& c = figure_.segments[curveIndex_];
    // The start is the current point, taken whether or not it is due. The end is then marked as
    // due, so that a line after the curve begins with it.
    c.addPoint(Vec2(pendingX_, pendingY_));
    c.addPoint(Vec2(x1, y1));
    c.addPoint(Vec2(x2, y2));
    c.addPoint(Vec2(x3, y3));
    setPendingPoint(x3, y3, true);
    endCurve();
}

void AIParser::curveTo3(float a, float b, float x, float y)
{
    endCurve();
    newCurve(Curve2::Bezier);
    Curve2& c = figure_.segments[curveIndex_];
    c.addPoint(Vec2(pendingX_, pendingY_));
    c.addPoint(Vec2(a, b));
    c.addPoint(Vec2(x, y));
    setPendingPoint(x, y, true);
    endCurve();
}

void AIParser::finishFigure(bool kept)
{
    endCurve();
    if (kept) {
        if (hasFigure_ && profile_) {
            // Built in place in the profile: the same as cleaning the working
            // outline and appending a copy, without the copy.
            GrowArray<CompositeCurve2>& outlines = profile_->curveSet()->outlines;
            CompositeCurve2& outline = outlines[outlines.append(blankOutline_)];
            // Room for all the segments is made at once, as their number is known.
            outline.segments.setCapacity(figure_.segments.count);
            for (const Curve2& c : figure_.segments)
                outline.segments.append(c);
            outline.updateAttachments();
            outline.cleanUp();
            profile_->bumpChangeCounter();
            // Counts the outlines kept inside the open group; finishObject drops the record of a
            // group that ends with none.
            if (depth_ > 0)
                ++groupKept_;
        }
    } else if (!layersMode_ && depth_ == 0) {
        // Outside groups and layers the profile was made for this one path, so its record goes
        // with the dropped path. Within a group or layer it stays, as it may hold earlier
        // outlines.
        if (item_)
            unlinkItem(item_);
        item_ = nullptr;
        profile_ = nullptr;
    }
    figure_.segments.count = 0;
    hasFigure_ = false;
}

// ---- objects ----

int32_t NameNumberIndex::highest(Registry& names, const char* prefix)
{
    // The index holds for one registry at one change count; a change that nameAdded has not
    // followed leads to a full rebuild.
    if (indexed_ != &names || indexedAt_ != names.changeCount()) {
        names_.clear();
        highest_.clear();
        for (const char* name = names.firstName(); name; name = names.nextName())
            add(name);
        indexed_ = &names;
        indexedAt_ = names.changeCount();
    }
    auto found = highest_.find(std::string_view(prefix));
    return found != highest_.end() ? found->second : 0;
}

void NameNumberIndex::nameAdded(Registry& names, const RegEntry* entry, uint64_t before)
{
    // One entry linked since, and it is this one (a new entry has one
    // reference); otherwise the index is made again when next asked.
    if (indexed_ != &names || indexedAt_ != before || names.changeCount() != before + 1 || !entry ||
        entry->count != 1)
        return;
    // Following a single new name here spares a walk over the whole registry for each profile the
    // parser makes.
    add(entry->name);
    indexedAt_ = before + 1;
}

void NameNumberIndex::add(const char* name)
{
    const size_t length = std::strlen(name);
    size_t first = length;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9')
        --first;
    if (first == length)
        return;
    // The keys of the map are views into this stored copy, so it must stay where it is for as long
    // as the map is in use.
    const std::string& kept = names_.emplace_back(name, length);
    // Each cut before a digit: the digits after it read as highestNameNumber
    // reads them (held at INT32_MAX), leading zeros skipped.
    size_t significant = length;  // the first digit from the cut on that is not 0
    // Cuts run from the last digit to the left. "Object 12" gives the prefix "Object 1" with the
    // number 2, then "Object " with 12, so either prefix can be looked up directly.
    for (size_t cut = length; cut-- > first;) {
        if (kept[cut] != '0')
            significant = cut;
        int64_t value = 0;
        // More than ten significant digits exceed INT32_MAX for certain. Up to ten fit in 64 bits
        // and are capped after the sum.
        if (length - significant > 10) {
            value = INT32_MAX;
        } else {
            for (size_t i = significant; i < length; ++i)
                value = value * 10 + (kept[i] - '0');
            value = std::min<int64_t>(value, INT32_MAX);
        }
        auto [at, made] = highest_.emplace(std::string_view(kept.data(), cut), int32_t(value));
        if (!made && value > at->second)
            at->second = int32_t(value);
    }
}

void AIParser::newProfile()
{
    // At most one profile is open, so the previous one is closed with the paint flags gathered so
    // far.
    if (profile_)
        finishProfile(layersMode_ ? paintTypeOf(layerB_, layerF_) : paintTypeOf(groupB_, groupF_));
    char name[256];
    std::snprintf(name, sizeof name, "%s%lld", "Input ", static_cast<long long>(inputNumber_++));
    auto* item = new AIItem;
    Registry& names = scene_->nameRegistry();
    // Read before the profile registers its name, so that nameAdded can tell whether exactly one
    // change has happened since.
    const uint64_t before = names.changeCount();
    auto* profile = new ProfileI(scene_, name);
    nameNumbers_.nameAdded(names, profile->nameHandle().entry, before);
    profile->setFilename(path_.text);
    profile->setLayer(layersMode_ ? layerName_ : "");
    item->profile = profile;
    std::snprintf(item->name, sizeof item->name, "%s", profile->name());
    appendItem(item);
    item_ = item;
    profile_ = profile;
}

void AIParser::finishObject(int32_t kind, bool forced)
{
    // In layers mode the paint and group operators must not close the profile; the end of the
    // layer does so with forced set.
    if (!forced && layersMode_)
        return;
    if (skipLayer_ || depth_ > 0 || !profile_)
        return;
    char name[256];
    bool drop = false;
    if (layersMode_) {
        char numbered[sizeof layerName_ + 16];
        std::snprintf(numbered, sizeof numbered, "%s%d", layerName_, 1);
        // When the registry already has the layer's name followed by a number above 0, a 1 is
        // appended: with Leaf3 present, the layer Leaf becomes Leaf1. A name still in use is
        // changed further down.
        copyName(name, nameNumbers_.highest(scene_->nameRegistry(), layerName_) != 0 ? numbered : layerName_);
    } else if (kind == kGroup) {
        if (groupKept_ > 0) {
            std::snprintf(name, sizeof name, "%s%lld", "Group ", static_cast<long long>(groupNumber_++));
        } else {
            // A group without kept outlines gets a placeholder name, and its record is removed at
            // the end.
            std::snprintf(name, sizeof name, "%s%d", "AIPARSER_donotkeep", 1);
            drop = true;
        }
    } else if (kind <= kPaintStroke || kind == kCompound) {
        std::snprintf(name, sizeof name, "%s%lld", "Object ", static_cast<long long>(objectNumber_++));
    } else {
        std::snprintf(name, sizeof name, "%s%lld", "Unknown ", static_cast<long long>(unknownNumber_++));
    }
    RegEntry* bound = scene_->nameRegistry().find(name);
    if (bound && bound->value)
        scene_->makeNameUnique(name);
    // finishProfile clears item_, so the pointer is saved for the removal below. The new name goes
    // into the record.
    AIItem* item = item_;
    if (item)
        std::snprintf(item->name, sizeof item->name, "%s", name);
    int32_t paintType = kind;
    // Group and compound kinds say nothing about paint, so the type comes from what was painted
    // inside.
    if (kind == kGroup || kind == kCompound)
        paintType = paintTypeOf(groupB_, groupF_);
    finishProfile(paintType);
    // The removal comes last because finishProfile still writes the colours into this record.
    if (drop && item)
        unlinkItem(item);
}

void AIParser::finishProfile(int32_t paintType)
{
    if (item_) {
        item_->fillAbsent = fillSet_ ? 0 : 1;
        if (fillSet_)
            std::memcpy(item_->fill, fillColour_, sizeof item_->fill);
        item_->strokeAbsent = strokeSet_ ? 0 : 1;
        if (strokeSet_)
            std::memcpy(item_->stroke, strokeColour_, sizeof item_->stroke);
    }
    // The flags start over for the next profile, while the colour values themselves stay.
    fillSet_ = strokeSet_ = false;
    if (profile_) {
        static const int32_t kKindOfPaint[3] = {2, 1, 0};
        // Paint types 0, 1 and 2 become the profile's kinds 2, 1 and 0; anything outside that
        // range becomes 0.
        profile_->paintKind = paintType >= 0 && paintType <= 2 ? kKindOfPaint[paintType] : 0;
        profile_->snapCurveEnds();
    }
    item_ = nullptr;
    profile_ = nullptr;
    endCurve();
}

void AIParser::unescapeText(const char* in, char* out)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (*in) {
        char c = *in++;
        if (c == '\\' && *in) {
            // Three digits after a backslash are an octal character code: \101 gives 64 + 0 + 1 =
            // 65, the letter A.
            if (digit(in[0]) && digit(in[1]) && digit(in[2])) {
                int value = (in[0] - '0') * 64 + (in[1] - '0') * 8 + (in[2] - '0');
                *out++ = char(value & 0xFF);
                in += 3;
            } else {
                // Another escaped character stands for itself, so \( gives a plain parenthesis.
                // Double quotes become single ones, escaped or not, and a lone backslash at the
                // end is copied as it is.
                c = *in++;
                *out++ = c == '"' ? '\'' : c;
            }
        } else {
            *out++ = c == '"' ? '\'' : c;
        }
    }
    *out = 0;
}
