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

void splitWords(const char* s, const char* e, std::vector<Word>& words)
{
    words.clear();
    while (s < e) {
        while (s < e && (*s == ' ' || *s == '\t'))
            ++s;
        const char* w = s;
        while (s < e && *s != ' ' && *s != '\t')
            ++s;
        if (s > w)
            words.push_back(Word{w, s});
    }
}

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

double wordNumber(const std::vector<Word>& words, size_t i)
{
    if (i >= words.size())
        return 0.0;
    double fast;
    if (fastDecimal(words[i].begin, words[i].end, &fast))
        return fast;
    char buffer[64];
    size_t n = std::min<size_t>(size_t(words[i].end - words[i].begin), sizeof buffer - 1);
    std::memcpy(buffer, words[i].begin, n);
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
// "f" (corners, give or take continued lines). Only a guess of sizes.
struct LineCounts {
    int32_t vertices = 0, polygons = 0, corners = 0;
};

LineCounts countLines(const std::vector<uint8_t>& bytes)
{
    LineCounts counts;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const char* const end = p + bytes.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        while (p < lineEnd && blank(*p))
            ++p;
        if (lineEnd - p > 1 && blank(p[1])) {
            if (p[0] == 'v' && counts.vertices < INT32_MAX) {
                ++counts.vertices;
            } else if (p[0] == 'f' && counts.polygons < INT32_MAX) {
                ++counts.polygons;
                for (const char* q = p + 1; q < lineEnd && counts.corners < INT32_MAX; ++q)
                    if (blank(q[-1]) && !blank(*q) && *q != '\r')
                        ++counts.corners;
            }
        }
        p = lineEnd + 1;
    }
    return counts;
}

struct ObjReading {
    PolyMesh mesh;
    std::vector<std::string> groups;
    std::unordered_map<std::string, int32_t> groupIndex;
    int32_t group = 0;
    std::vector<int32_t> vertices, texCoords, normals;
    bool cornerTexture = true, cornerNormal = true;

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

}  // namespace

int read_obj(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    BusyCursor cursor(true);
    ObjReading r;
    const LineCounts counted = countLines(bytes);
    r.mesh.reserve(counted.vertices, 0, 0, counted.polygons, counted.corners);
    TextLines lines(bytes.data(), bytes.size());
    std::vector<Word> words;
    const char *s, *e;
    while (lines.next(&s, &e)) {
        if (lines.lineCount() % 2000 == 0)
            cursor.step(1);
        splitWords(s, e, words);
        if (words.empty())
            continue;
        const Word& key = words[0];
        if (key.is("v")) {
            r.mesh.addVertex(Vec3(wordNumber(words, 1), wordNumber(words, 2), wordNumber(words, 3)));
        } else if (key.is("vt")) {
            r.mesh.addTexCoord(Vec3(wordNumber(words, 1), wordNumber(words, 2), wordNumber(words, 3)));
        } else if (key.is("vn")) {
            r.mesh.addNormal(Vec3(wordNumber(words, 1), wordNumber(words, 2), wordNumber(words, 3)));
        } else if (key.is("f") || key.is("fo") || key.is("l") || key.is("p")) {
            int32_t kind = key.is("l") ? kMeshLine : key.is("p") ? kMeshPoint : kMeshPolygon;
            r.beginPolygon();
            size_t first = 1;
            for (;;) {
                bool more = false;
                for (size_t i = first; i < words.size(); ++i) {
                    const Word& w = words[i];
                    bool last = i + 1 == words.size();
                    if (last && *w.begin == '\\') {
                        more = true;
                        break;
                    }
                    if (last && w.end[-1] == '\\') {
                        if (w.end - 1 > w.begin)
                            r.corner(w.begin, w.end - 1);
                        more = true;
                        break;
                    }
                    r.corner(w.begin, w.end);
                }
                if (!more || !lines.next(&s, &e))
                    break;
                splitWords(s, e, words);
                first = 0;
            }
            r.endPolygon(kind);
        } else if (key.is("g") && words.size() > 1) {
            std::string name(words[1].begin, words[1].end);
            auto found = r.groupIndex.emplace(name, int32_t(r.groups.size()));
            if (found.second)
                r.groups.push_back(name);
            r.group = found.first->second;
        }
    }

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
