#include "formats/obj/obj_file.h"

#include "formats/model/model_file.h"
#include "foundation/binary_file.h"
#include "foundation/c_locale.h"
#include "foundation/diagnostics.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/named_object.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---- Reading ---------------------------------------------------------------

struct Word {
    const char* begin;
    const char* end;
    bool is(const char* s) const
    {
        size_t n = std::strlen(s);
        return size_t(end - begin) == n && std::memcmp(begin, s, n) == 0;
    }
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The longest word the reader takes: far beyond any number, corner or group
// name; a longer one in a line that is read refuses the file.
constexpr size_t kLongestWord = 4096;

// The file in blocks, word by word: only the word in hand is held, so what
// the reader takes follows what it builds, not the size of the file or the
// length of its lines. A line ends at LF, CR or CR LF; words are separated
// by blanks and tabs.
class ObjWords {
public:
    ObjWords(BinaryFile& file, char* block, size_t size) : file_(file), block_(block), size_(size) {}

    // Passes over what is left of the line and its end; false when no line
    // follows.
    bool nextLine()
    {
        if (started_) {
            for (;;) {
                const char* p = block_ + pos_;
                const size_t left = fill_ - pos_;
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', left));
                const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf ? size_t(lf - p) : left));
                const char* stop = cr ? cr : lf;
                if (stop) {
                    pos_ = size_t(stop - block_) + 1;
                    if (*stop == '\r' && (pos_ < fill_ || refill()) && block_[pos_] == '\n')
                        ++pos_;
                    break;
                }
                pos_ = fill_;
                if (!refill())
                    return false;
            }
        }
        started_ = true;
        if (pos_ >= fill_ && !refill())
            return false;
        ++lines_;
        return true;
    }

    // The next word of the line (held until the next call); false at the
    // line's end. A word longer than kLongestWord answers false with
    // *tooLong set, the rest of it unread.
    bool nextWord(Word* word, bool* tooLong)
    {
        *tooLong = false;
        if (!skipBlanks())
            return false;
        size_t n = 0;
        for (;;) {
            const char* p = block_ + pos_;
            const char* e = block_ + fill_;
            const char* stop = p + std::min(size_t(e - p), kLongestWord + 1 - n);
            const char* q = p;
            while (q < stop && !isBlank(*q) && *q != '\n' && *q != '\r')
                ++q;
            const size_t length = size_t(q - p);
            pos_ += length;
            if (n + length > kLongestWord) {
                *tooLong = true;
                return false;
            }
            std::memcpy(word_ + n, p, length);
            n += length;
            if (q < e || !refill())
                break;
        }
        *word = Word{word_, word_ + n};
        return true;
    }

    // No word follows on the line.
    bool atLineEnd() { return !skipBlanks(); }
    int64_t lineNumber() const { return lines_; }

private:
    // Blanks passed over; false at the line's end or the file's.
    bool skipBlanks()
    {
        for (;;) {
            while (pos_ < fill_ && isBlank(block_[pos_]))
                ++pos_;
            if (pos_ < fill_)
                return block_[pos_] != '\n' && block_[pos_] != '\r';
            if (!refill())
                return false;
        }
    }

    bool refill()
    {
        pos_ = 0;
        fill_ = ended_ ? 0 : file_.read(block_, size_);
        ended_ = fill_ < size_;
        return fill_ > 0;
    }

    BinaryFile& file_;
    char* block_;
    size_t size_;
    size_t pos_ = 0, fill_ = 0;
    bool started_ = false, ended_ = false;
    int64_t lines_ = 0;
    char word_[kLongestWord];
};

// The number of a word: plain decimals ("-12.625000", as the writers put
// them) of at most 15 significant digits are exact in one division by a
// power of ten; anything else goes to the full parser.
bool fastDecimal(const char* s, const char* e, double* out)
{
    static const double kPowers[16] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    if (s < e && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    int64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false, any = false;
    for (; s < e; ++s) {
        if (*s >= '0' && *s <= '9') {
            any = true;
            if (mantissa == 0 && *s == '0') {
                if (point)
                    ++fraction;
                continue;  // leading zeros carry no digit
            }
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + (*s - '0');
            if (point)
                ++fraction;
        } else if (*s == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!any || fraction > 15)
        return false;
    double v = double(mantissa) / kPowers[fraction];
    *out = negative ? -v : v;
    return true;
}

double wordNumber(const Word& word)
{
    double fast;
    if (fastDecimal(word.begin, word.end, &fast))
        return fast;
    char buffer[64];
    size_t n = std::min<size_t>(size_t(word.end - word.begin), sizeof buffer - 1);
    std::memcpy(buffer, word.begin, n);
    buffer[n] = '\0';
    return parseDouble(buffer, nullptr);
}

// A 1-based file number as an index into a list of count: positive n is
// n - 1, zero or negative counts back from the end.
int64_t fileIndex(const char* s, const char* e, int64_t count)
{
    // A decimal number clamped to 32 bits; what follows its digits is not read.
    bool negative = false;
    if (s < e && (*s == '+' || *s == '-'))
        negative = *s++ == '-';
    int64_t v = 0;
    for (; s < e && *s >= '0' && *s <= '9'; ++s)
        if (v <= INT32_MAX)
            v = v * 10 + (*s - '0');
    v = negative ? std::max<int64_t>(-v, INT32_MIN) : std::min<int64_t>(v, INT32_MAX);
    return v > 0 ? v - 1 : v + count;
}

// Room to take before reading: vertex and face lines, and the words after
// "f" (corners, give or take continued lines). Only a guess of sizes, made
// in one pass over the file's blocks.
struct LineCounts {
    int32_t vertices = 0, polygons = 0, corners = 0;
};

LineCounts countLines(BinaryFile& file, char* block, size_t size)
{
    LineCounts counts;
    // Where in its line the pass is: before the first word, after its first
    // character, among a face's corners, or passing over the rest.
    enum { kStart, kKey, kCorners, kRest } state = kStart;
    char key = 0;
    bool blankBefore = false;
    for (;;) {
        const size_t got = file.read(block, size);
        const char* p = block;
        const char* const end = p + got;
        while (p < end) {
            switch (state) {
            case kStart:
                while (p < end && isBlank(*p))
                    ++p;
                if (p < end) {
                    if (*p != '\n') {
                        key = *p;
                        state = kKey;
                    }
                    ++p;
                }
                break;
            case kKey:
                state = kRest;
                if (isBlank(*p) && key == 'v' && counts.vertices < INT32_MAX) {
                    ++counts.vertices;
                } else if (isBlank(*p) && key == 'f' && counts.polygons < INT32_MAX) {
                    ++counts.polygons;
                    state = kCorners;
                    blankBefore = true;
                    ++p;
                }
                break;
            case kCorners:
                for (; p < end && *p != '\n'; ++p) {
                    const bool blank = isBlank(*p);
                    if (blankBefore && !blank && *p != '\r' && counts.corners < INT32_MAX)
                        ++counts.corners;
                    blankBefore = blank;
                }
                if (p < end) {
                    ++p;
                    state = kStart;
                }
                break;
            case kRest:
                if (const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
                    p = lf + 1;
                    state = kStart;
                } else {
                    p = end;
                }
                break;
            }
        }
        if (got < size)
            break;
    }
    return counts;
}

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ObjReading {
    PolyMesh mesh;
    std::vector<std::string> groups;
    std::unordered_map<std::string, int32_t> groupIndex;
    int32_t group = 0;
    std::vector<int32_t> vertices, texCoords, normals;
    // The vertices, texture coordinates and normals whose coordinates are
    // not all finite, in ascending order: they keep their numbers, but no
    // corner takes them.
    std::vector<int32_t> badVertices, badTexCoords, badNormals;

    // A vertex, texture coordinate or normal as read; one with a nan or an
    // infinity is noted and stands as zero.
    void add(int list, const Vec3& v)
    {
        const bool finite = isFinite(v);
        const Vec3 value = finite ? v : Vec3(0.0, 0.0, 0.0);
        const int32_t index = list == 0 ? mesh.addVertex(value) : list == 1 ? mesh.addTexCoord(value) : mesh.addNormal(value);
        if (!finite)
            (list == 0 ? badVertices : list == 1 ? badTexCoords : badNormals).push_back(index);
    }

    static bool isBad(const std::vector<int32_t>& bad, int64_t index)
    {
        return !bad.empty() && std::binary_search(bad.begin(), bad.end(), int32_t(index));
    }

    void beginPolygon()
    {
        vertices.clear();
        texCoords.clear();
        normals.clear();
    }

    // One corner word "v[/t[/n]]".
    void corner(const char* s, const char* e)
    {
        const char* fields[3][2] = {{s, e}, {nullptr, nullptr}, {nullptr, nullptr}};
        int nf = 1;
        for (const char* p = s; p < e && nf < 3; ++p) {
            if (*p == '/') {
                fields[nf - 1][1] = p;
                fields[nf][0] = p + 1;
                fields[nf][1] = e;
                ++nf;
            }
        }
        int64_t v = fileIndex(fields[0][0], fields[0][1], mesh.vertexCount());
        if (v < 0 || v >= mesh.vertexCount()) {
            engineDiagnostic("OBJ Import: vertex reference %d out of range !", int32_t(v));
            return;
        }
        if (isBad(badVertices, v)) {
            engineDiagnostic("OBJ Import: vertex reference %d is not a finite point !", int32_t(v));
            return;
        }
        int64_t t = -1, n = -1;
        if (nf > 1 && fields[1][1] > fields[1][0]) {
            int64_t i = fileIndex(fields[1][0], fields[1][1], mesh.texCoordCount());
            if (i < 0)
                engineDiagnostic("OBJ Import: texture vertex reference %d out of range !", int32_t(i));
            else if (i >= mesh.texCoordCount() && i < mesh.normalCount())
                n = i;
            else if (i >= mesh.texCoordCount())
                engineDiagnostic("OBJ Import: texture vertex reference %d out of range !", int32_t(i));
            else
                t = i;
        }
        if (nf > 2) {
            int64_t i = fileIndex(fields[2][0], fields[2][1], mesh.normalCount());
            if (i < 0 || i >= mesh.normalCount())
                engineDiagnostic("OBJ Import: normal reference %d out of range !", int32_t(i));
            else
                n = i;
        }
        if (t >= 0 && isBad(badTexCoords, t)) {
            engineDiagnostic("OBJ Import: texture vertex reference %d is not a finite point !", int32_t(t));
            t = -1;
        }
        if (n >= 0 && isBad(badNormals, n)) {
            engineDiagnostic("OBJ Import: normal reference %d is not a finite direction !", int32_t(n));
            n = -1;
        }
        vertices.push_back(int32_t(v));
        texCoords.push_back(int32_t(t));
        normals.push_back(int32_t(n));
    }

    void endPolygon(int32_t kind)
    {
        // A list is kept only when every corner has an entry in it.
        int32_t count = int32_t(vertices.size());
        bool allT = count > 0, allN = count > 0;
        for (int32_t i = 0; i < count; ++i) {
            allT = allT && texCoords[i] >= 0;
            allN = allN && normals[i] >= 0;
        }
        mesh.addPolygon(kind, group, count, vertices.data(), allT ? count : 0, allT ? texCoords.data() : nullptr,
                        allN ? count : 0, allN ? normals.data() : nullptr);
    }
};

// The words of the file into the reading mesh; false when a word in a line
// that is read is longer than kLongestWord.
bool readWords(ObjWords& words, ObjReading& r, BusyCursor& cursor)
{
    Word key, w;
    bool tooLong = false;
    while (words.nextLine()) {
        if (words.lineNumber() % 2000 == 0)
            cursor.step(1);
        // A first word that long is no keyword: the line is passed over.
        if (!words.nextWord(&key, &tooLong))
            continue;
        const int list = key.is("v") ? 0 : key.is("vt") ? 1 : key.is("vn") ? 2 : -1;
        if (list >= 0) {
            // Missing numbers read as 0.
            double xyz[3] = {0.0, 0.0, 0.0};
            for (double& value : xyz) {
                if (!words.nextWord(&w, &tooLong))
                    break;
                value = wordNumber(w);
            }
            if (tooLong)
                return false;
            r.add(list, Vec3(xyz[0], xyz[1], xyz[2]));
        } else if (key.is("f") || key.is("fo") || key.is("l") || key.is("p")) {
            int32_t kind = key.is("l") ? kMeshLine : key.is("p") ? kMeshPoint : kMeshPolygon;
            r.beginPolygon();
            for (;;) {
                bool more = false;
                while (words.nextWord(&w, &tooLong)) {
                    // A last word that is or ends in "\" continues the polygon on the next line.
                    if (*w.begin == '\\' && words.atLineEnd()) {
                        more = true;
                        break;
                    }
                    if (w.end[-1] == '\\' && words.atLineEnd()) {
                        if (w.end - 1 > w.begin)
                            r.corner(w.begin, w.end - 1);
                        more = true;
                        break;
                    }
                    r.corner(w.begin, w.end);
                }
                if (tooLong)
                    return false;
                if (!more || !words.nextLine())
                    break;
            }
            r.endPolygon(kind);
        } else if (key.is("g")) {
            if (words.nextWord(&w, &tooLong)) {
                std::string name(w.begin, w.end);
                auto found = r.groupIndex.emplace(name, int32_t(r.groups.size()));
                if (found.second)
                    r.groups.push_back(name);
                r.group = found.first->second;
            }
            if (tooLong)
                return false;
        }
    }
    return true;
}

}  // namespace

int read_obj(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    clearImportNote();
    BinaryFile file(path);
    if (!path || file.openRead(kModelFileBufferSize) != 0 || file.mark() != 0)
        return -1;
    BusyCursor cursor(true);
    ObjReading r;
    // A small file takes a block of its own size (one byte more to see its
    // end), not a cleared and paged-in half megabyte.
    const int64_t told = file.size();
    const size_t blockSize = size_t(std::clamp<int64_t>(told + 1, 4096, kModelFileBufferSize));
    std::unique_ptr<char[]> block(new char[blockSize]);
    const LineCounts counted = countLines(file, block.get(), blockSize);
    r.mesh.reserve(counted.vertices, 0, 0, counted.polygons, counted.corners);
    if (file.seekFromMark(0) != 0) {
        restoreArrowCursor();
        return -1;
    }
    ObjWords words(file, block.get(), blockSize);
    if (!readWords(words, r, cursor)) {
        // Nothing is built from a file that is not what it seems.
        setImportNote(formatText("Line %lld of the file holds a word of more than %d characters: the file was not read.",
                                 static_cast<long long>(words.lineNumber()), int(kLongestWord)));
        restoreArrowCursor();
        return 0;
    }
    file.close();

    // The file's mesh lives only through the import: room for a normal per
    // corner (the most smoothing can make) spares regrowing a big array.
    if (r.mesh.normalCount() == 0)
        r.mesh.reserve(0, 0, counted.corners, 0, 0);
    if (r.mesh.normalCount() == 0)
        r.mesh.smoothNormals(ObjectBase::defaultHardShadingAngle(), false);
    r.mesh.assignSmoothingGroups(ObjectBase::defaultSmoothingGroupAngle());
    if (r.groups.empty())
        r.groups.push_back("OBJ default");

    ImportTarget target{path, parent, &objects};
    GroupedPolygons grouped(r.mesh, int32_t(r.groups.size()));
    for (size_t g = 0; g < r.groups.size(); ++g) {
        if (!grouped.has(int32_t(g)))
            continue;
        ImportBuild build;
        build.name = r.groups[g].c_str();
        build.setOrigName = false;
        build.smooth = false;
        buildImportedObject(target, grouped, int32_t(g), build);
    }
    const size_t bad = r.badVertices.size() + r.badTexCoords.size() + r.badNormals.size();
    if (bad > 0)
        setImportNote(formatText("%lld vertices, texture coordinates or normals of the file are not finite numbers "
                                 "(nan or inf): they were left out, with the corners that use them.",
                                 static_cast<long long>(bad)));
    engineDiagnostic("OBJ import done.");
    restoreArrowCursor();
    return 0;
}

// ---- Writing ---------------------------------------------------------------

namespace {

// Formatted lines gathered into blocks before they go to the file.
class TextOut {
public:
    explicit TextOut(BinaryFile& file) : file_(file) {}
    ~TextOut() { flush(); }
    void put(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        buffer_ += vformatText(format, args);
        va_end(args);
        if (buffer_.size() > (1 << 16))
            flush();
    }
    void flush()
    {
        if (!buffer_.empty() && file_.write(buffer_.data(), buffer_.size()) != buffer_.size())
            failed_ = true;
        buffer_.clear();
    }
    bool failed() const { return failed_; }

private:
    BinaryFile& file_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace

int write_obj(const char* path, GrowArray<NamedObject*> objects, int meshMode, uint8_t bakeTransforms,
              const char* lineEnd)
{
    BusyCursor cursor(true);
    const char* le = lineEnd ? lineEnd : "\r\n";
    int result = writeModelFileWith(path, [&](BinaryFile& file) {
        TextOut out(file);
        out.put("#%s# *** Kestrine Lumenforge generated OBJ file ***%s#%s", le, le, le);
        int64_t vBase = 1, tBase = 1, nBase = 1;
        int64_t written = 0;
        walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
            const PolyMesh& mesh = *item.mesh;
            if (mesh.polygonCount() == 0)
                return 0;
            const char* name = item.object->name();
            out.put("# Object '%s'%s#%s# %d vertices.%s# %d texture vertices.%s# %d normals.%s# %d polygons.%s#%s",
                    name, le, le, mesh.vertexCount(), le, mesh.texCoordCount(), le, mesh.normalCount(), le,
                    mesh.polygonCount(), le, le);
            const Matrix4& world = item.object->worldMatrix();
            for (int32_t i = 0; i < mesh.vertexCount(); ++i) {
                Vec3 v = mesh.vertex(i);
                if (bakeTransforms)
                    v = world.transformPoint(v);
                out.put("v %lf %lf %lf%s", v.x, v.y, v.z, le);
            }
            for (int32_t i = 0; i < mesh.texCoordCount(); ++i) {
                Vec3 t = mesh.texCoord(i);
                out.put("vt %lf %lf %lf%s", t.x, t.y, t.z, le);
            }
            Matrix4 normalMatrix = world.inverse().transposed();
            for (int32_t i = 0; i < mesh.normalCount(); ++i) {
                Vec3 n = mesh.normal(i);
                if (bakeTransforms) {
                    const double* m = normalMatrix.m;
                    Vec3 t(n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
                           n.x * m[2] + n.y * m[6] + n.z * m[10]);
                    double length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                    n = length > 0.0 ? Vec3(t.x / length, t.y / length, t.z / length) : Vec3(0.0, 0.0, 0.0);
                }
                out.put("vn %lf %lf %lf%s", n.x, n.y, n.z, le);
            }
            std::vector<int32_t> sections = exportSections(mesh);
            if (sections.empty())
                engineDiagnostic("write_obj: no geometry to export!");
            PolygonRefs p;
            for (int32_t group : sections) {
                std::string section = exportSectionName(SectionNaming::kOBJ, name, item.frame, group);
                for (char& c : section)
                    if (c == ' ')
                        c = '_';
                out.put("#%sg %s%s#%s", le, section.c_str(), le, le);
                for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
                    mesh.polygonRefs(i, p);
                    if (group >= 0 && p.group != group)
                        continue;
                    out.put("%s", p.kind == kMeshLine ? "l" : p.kind == kMeshPoint ? "p" : "f");
                    for (int32_t c = 0; c < p.cornerCount; ++c) {
                        out.put(" %d", int32_t(vBase + p.vertexIndices[c]));
                        if (p.texCoordIndices)
                            out.put("/%d", int32_t(tBase + p.texCoordIndices[c]));
                        if (p.normalIndices)
                            out.put("%s/%d", p.texCoordIndices ? "" : "/", int32_t(nBase + p.normalIndices[c]));
                    }
                    out.put("%s", le);
                    if (++written % 5000 == 0)
                        cursor.step(1);
                }
            }
            vBase += mesh.vertexCount();
            tBase += mesh.texCoordCount();
            nBase += mesh.normalCount();
            return 0;
        });
        out.flush();
        return out.failed() ? -1 : 0;
    });
    restoreArrowCursor();
    if (result != 0) {
        engineDiagnostic("Cannot open '%s'.", path ? path : "");
        return -1;
    }
    return 0;
}
