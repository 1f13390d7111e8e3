#pragma once
// AIParser: reads the vector paths of a vector artwork file (the PostScript-
// based kind, or the PDF-based kind whose native content lies in its private
// data streams) into bevel-profile outlines of a scene. Every path becomes a
// CompositeCurve2; the paths of one object (a path, a group, a compound path
// or a whole layer) go into one ProfileI created in the target scene, and the
// parser keeps one item per object: its profile, name and colours.
//
// The content is read as lines of blank-separated words whose last word is
// the operator; nothing is executed. The profiles belong to the scene from
// the moment they are made; the items and colour records to the parser.
//
// The PDF half (finding the private data streams through the cross-reference
// table and inflating them) lives in ai_pdf.cpp.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/grow_array.h"
#include "foundation/path_string.h"
#include "objects/composite_curve2.h"

class BinaryFile;
class MaterialX;
class ProfileI;
class Registry;
class SceneX;
struct AIInflate;
struct RegEntry;

// One object of the file, in the result list in creation order.
struct AIItem {
    AIItem* next = nullptr;
    AIItem* prev = nullptr;
    ProfileI* profile = nullptr;  // in the target scene
    char name[256] = "";
    int32_t fillAbsent = 1;  // 0 when a fill colour was set for the object
    float fill[4] = {0, 0, 0, 0};
    int32_t strokeAbsent = 1;
    float stroke[4] = {0, 0, 0, 0};

    static void* operator new(size_t size);
    static void operator delete(void* block);
};

// The result list: a ring of items through a sentinel, walked from
// sentinel.next back to &sentinel.
struct AIResultList {
    SceneX* scene = nullptr;
    AIItem sentinel;
    int32_t count = 0;
};

// One distinct colour of the file; the import command fills the material.
struct AIColor {
    char name[256];
    float red, green, blue, alpha;
    MaterialX* material;
};

// The highest number that follows a prefix among a registry's names, as
// SceneX::highestNameNumber finds it (0 when none does), looked up in an
// index of every name cut before each of its trailing digits instead of a
// walk over every name per layer. The names the parser gives its profiles
// are added as they come; any other change of the registry makes the
// index again.
class NameNumberIndex {
public:
    int32_t highest(Registry& names, const char* prefix);
    // After a name was bound to an object made since the registry's change
    // count `before`: the entry it is bound to.
    void nameAdded(Registry& names, const RegEntry* entry, uint64_t before);

private:
    void add(const char* name);

    std::deque<std::string> names_;  // the keys point into these
    std::unordered_map<std::string_view, int32_t> highest_;
    const Registry* indexed_ = nullptr;
    uint64_t indexedAt_ = 0;
};

class AIParser {
public:
    static constexpr int32_t kBufferSize = 20480;
    static constexpr int32_t kRefillMargin = 256;  // refill when fewer bytes remain
    static constexpr int32_t kLineLimit = 259;
    static constexpr int32_t kWordSize = 260;
    static constexpr int32_t kMaxWords = 130;
    static constexpr int32_t kInflateInputSize = 10240;
    // More than this many inflated bytes in one file end its data.
    static constexpr int64_t kInflateLimit = int64_t(64) << 20;

    enum Status : int32_t { kStatusRead = 0, kStatusCannotOpen = 1, kStatusNotArtwork = 2 };
    enum Container : int32_t { kPostScript = 1, kPDF = 2 };
    // Object kinds of finishObject: the three paint types (filled and
    // stroked, filled, stroked), then groups and compound paths.
    enum ObjectKind : int32_t { kPaintBoth = 0, kPaintFill = 1, kPaintStroke = 2, kGroup = 3, kCompound = 4 };

    explicit AIParser(SceneX* scene);
    virtual ~AIParser();
    AIParser(const AIParser&) = delete;
    AIParser& operator=(const AIParser&) = delete;

    // layerName and reserved are accepted and not used. True when the file
    // was read; status() tells why not.
    virtual bool parseFile(bool layersMode, const char* layerName, int32_t reserved, bool dismantle);
    // Closes an open file, stores the path and starts at the beginning.
    virtual void setFilePath(const char* path);
    virtual void freeItemRecords();
    virtual AIResultList* resultList() { return &results_; }
    virtual int32_t status() const { return status_; }
    virtual int32_t itemCount() const { return results_.count; }
    virtual void finishObject(int32_t kind, bool forced);
    virtual void reset();
    virtual void newProfile();
    virtual void finishProfile(int32_t paintType);
    virtual bool openStream();
    virtual void allocateBuffer(int32_t size);
    virtual bool parseBody();
    virtual bool refill();
    virtual bool hasLine() const { return pos_ < fill_; }
    // The offset just after the text, searching from the position and
    // refilling while it is not in the buffer; -1 when the data ran out.
    virtual int32_t findInBuffer(const char* text);
    // The next line into line (kLineLimit + 1 bytes); false when none is left.
    virtual bool nextLine(char* line);
    // True when the line was a whole-line comment that is handled here.
    virtual bool classifyComment(const char* line);
    virtual void classifyOperator(const char* line);
    virtual void setPendingPoint(float x, float y, bool due);
    virtual void flushPendingPoint();
    virtual void reserved22() {}
    virtual void endCurve();
    virtual void addWordPoint(int32_t firstWord);
    virtual void curveTo3(float a, float b, float x, float y);
    virtual void curveTo3Alternate(float a, float b, float x, float y) { curveTo3(a, b, x, y); }
    virtual void lineTo(float x, float y);
    virtual void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    virtual void ensureFigure();
    virtual void endFigure(bool kept) { finishFigure(kept); }
    virtual void finishFigure(bool kept);
    virtual void logLineType(const char*) {}
    virtual void logMessage(const char*) {}
    virtual void newCurve(int16_t type);
    // Octal escapes (modulo 256) and escaped characters decoded, double
    // quotes made apostrophes; out holds at least strlen(in) + 1 bytes.
    virtual void unescapeText(const char* in, char* out);
    virtual bool readGrey(float* colour);
    virtual bool readCMYK(float* colour);
    virtual bool readRGB(float* colour);
    // The PDF container (ai_pdf.cpp).
    virtual bool setUpPDF();
    virtual void skipLine();
    virtual bool loadWindow(int64_t offset, int64_t length);
    virtual int32_t loadObject(int32_t number, int32_t generation);
    virtual int32_t followReference(const char* key, int32_t length);
    virtual int32_t findText(const char* text, int32_t length, bool start, bool move);
    virtual int32_t nextStream();

    // The colour record of exactly these components, made when missing.
    AIColor* colorFor(const float* rgba);
    GrowArray<AIColor>& colorList() { return colors_; }
    int32_t container() const { return container_; }

private:
    struct XrefEntry {
        int32_t number, generation, offset;
    };
    struct StreamRecord {
        int32_t number, generation;
        uint8_t compressed;
        int64_t dataOffset;
        int64_t length;
    };

    void appendItem(AIItem* item);
    void unlinkItem(AIItem* item);
    int32_t splitWords(const char* line);
    bool wordNumber(int32_t i, float* value) const;
    bool wordInt(int32_t i, int32_t* value) const;
    // The operators of classifyOperator by family. layerOperator answers
    // whether the operator was a layer's.
    bool layerOperator(const char* op, const char* line);
    void pathOperator(char op);
    void paintOperator(char op);
    void groupOperator(char op);
    void colourOperator(char op);
    void extendedOperator(const char* op);
    void paintPath(int32_t kind, bool kept);
    void closeOpenGroups();
    int32_t paintTypeOf(bool bSeen, bool fSeen) const { return bSeen ? kPaintBoth : fSeen ? kPaintFill : kPaintStroke; }
    // The PDF half of refill: bytes into the buffer from fill_ on.
    int32_t refillFromStreams(int32_t room);
    void endInflate();
    // Frees the inflate record and its input buffer.
    void releaseInflate();
    // The steps of setUpPDF. The table's offset from the trailer, with the
    // window at the table; its entries; the offset of the first page's
    // private dictionary (-1: none); the window at its first private data
    // key; the keys counted there; their objects; one stream's data offset,
    // length and compression.
    bool findCrossReferenceTable(int32_t* xrefOffset);
    bool readCrossReferenceEntries();
    int64_t findPrivateDictionary();
    bool findFirstPrivateKey(int64_t privateAt, int32_t xrefOffset);
    int32_t countPrivateKeys() const;
    bool collectPrivateKeyObjects(int64_t privateAt, int32_t keys);
    bool readStreamExtent(StreamRecord& r);
    // Parses an integer at the buffer offset (blanks skipped, at most
    // maxDigits digits); false when none is there.
    bool readIntAt(int32_t at, int32_t maxDigits, int32_t* value, int32_t* end = nullptr) const;

    SceneX* scene_;
    PathString path_;
    BinaryFile* file_ = nullptr;
    int32_t container_ = 0;
    bool endOfData_ = false;

    char* buffer_ = nullptr;
    int32_t bufferSize_ = 0;
    int32_t fill_ = 0;
    int32_t pos_ = 0;

    bool layersMode_ = false;
    bool dismantle_ = false;
    int32_t status_ = kStatusRead;
    int64_t inputNumber_ = 1;
    int64_t objectNumber_ = 1;
    int64_t groupNumber_ = 1;
    int64_t unknownNumber_ = 1;

    int32_t depth_ = 0;
    int32_t groupKept_ = 0;
    bool groupB_ = false, groupF_ = false;
    bool layerB_ = false, layerF_ = false;
    bool inCrops_ = false;
    bool skipLayer_ = false;
    bool noLayerNameYet_ = true;
    bool clipGroup_ = false;
    bool unpaintedKept_ = false;   // copied from noLayerNameYet_ at each moveto
    bool clipPath_ = false;        // W came since the moveto: a path left unpainted only clips
    bool ignoreSegments_ = false;  // after a moveto whose first word starts with '%'
    char layerName_[256] = "";

    AIItem* item_ = nullptr;
    ProfileI* profile_ = nullptr;
    CompositeCurve2 figure_;
    bool hasFigure_ = false;
    const Curve2 blankCurve_;
    const CompositeCurve2 blankOutline_;
    int32_t curveIndex_ = -1;  // the curve being built in figure_, or -1

    float pendingX_ = 0, pendingY_ = 0;
    bool pendingDue_ = false;

    float fillColour_[4];
    float strokeColour_[4];
    bool fillSet_ = false, strokeSet_ = false;

    AIResultList results_;
    GrowArray<AIColor> colors_;
    // The colours by their four components (a zero of either sign as +0),
    // to the first record of each; made again when the list has changed
    // size under it.
    std::unordered_map<std::string, int32_t> colorIndex_;
    int32_t colorsIndexed_ = 0;
    NameNumberIndex nameNumbers_;

    char (*words_)[kWordSize] = nullptr;
    int32_t wordCount_ = 0;

    // The PDF container's state.
    int64_t windowStart_ = -1;
    int64_t fileSize_ = 0;
    GrowArray<XrefEntry> xref_;
    GrowArray<StreamRecord> streams_;
    int32_t nextStreamIndex_ = 0;
    int64_t streamLeft_ = 0;
    bool streamCompressed_ = false;
    AIInflate* inflate_ = nullptr;
    int64_t inflatedTotal_ = 0;
};
