/*
 * Reads and writes the text form of a polygon mesh: vertices, texture vertices and normals, then
 * the polygons, lines and points whose corners index them. Each keyword leads to a handler that
 * appends to the command's mesh, so attribute lines must come before the elements that use them.
 * Corner indices count from the start of the block, and the mesh sizes noted at construction turn
 * them into mesh indices. Writing first numbers the attribute entries by first use, then writes
 * the elements with those numbers, so the two passes must keep this order.
 */
#include "scene/geometry_cmd.h"

#include "foundation/scene_stream.h"
#include "geometry/mesh_face.h"
#include "geometry/poly_mesh.h"

#include <charconv>
#include <cstring>

namespace {

// The cast is unchecked, so these handlers may only be registered for a GeometryCmd.
GeometryCmd& commandOf(KeywordObject* object)
{
    return *static_cast<GeometryCmd*>(object);
}

// ---- Reading ---------------------------------------------------------------

template <int32_t (PolyMesh::*add)(const Vec3&)>
int vectorKeyword(SceneStream& stream, KeywordObject* object)
{
    // The mesh method is a template argument, which gives each keyword its own plain function. A
    // failed read returns before the mesh is touched.
    Vec3 v;
    if (stream.readVec3(&v) != 0)
        return -1;
    (commandOf(object).mesh()->*add)(v);
    return 0;
}

// One corner token: "v", "v/t", "v/t/n" or "v//n".
struct Corner {
    int32_t vertex = -1;
    int32_t texCoord = -1;  // -1 when absent
    int32_t normal = -1;    // -1 when absent
};

// A decimal index at p, advancing p; false without a digit or beyond int32.
bool readIndex(const char*& p, const char* end, int32_t& out)
{
    // The digit test also refuses a minus sign, which from_chars would accept; a read index is
    // thus never negative and -1 can stand for absent.
    if (p == end || *p < '0' || *p > '9')
        return false;
    // Stops at the first character that is not a digit, which leaves the slash for the caller.
    std::from_chars_result r = std::from_chars(p, end, out);
    if (r.ec != std::errc())
        return false;
    p = r.ptr;
    return true;
}

// "7/2/5" gives vertex 7, texture 2, normal 5, and "7//5" leaves the texture at -1. The token must
// be used up: "7/" and "7//5x" are refused.
bool parseCorner(const char* token, Corner& corner)
{
    const char* p = token;
    const char* end = token + std::strlen(token);
    if (!readIndex(p, end, corner.vertex))
        return false;
    if (p == end)
        return true;
    if (*p++ != '/')
        return false;
    if (p != end && *p == '/') {
        ++p;
        return readIndex(p, end, corner.normal) && p == end;
    }
    if (!readIndex(p, end, corner.texCoord))
        return false;
    if (p == end)
        return true;
    if (*p++ != '/')
        return false;
    return readIndex(p, end, corner.normal) && p == end;
}

// An index of the block's own lines, as the mesh's index; -1 when the block
// has no such line.
int32_t meshIndex(int32_t blockIndex, int32_t base, int32_t meshCount)
{
    // Comparing with the difference avoids a sum that could overflow. With base 100 and 108
    // entries in the mesh, index 7 becomes 107 and index 8 gives -1.
    return blockIndex < meshCount - base ? base + blockIndex : -1;
}

// Reads an element of the kind: its corner count when cornerCount is 0, the
// group, then the corners. Anything malformed refuses the element (-1).
int readElement(SceneStream& stream, GeometryCmd& command, MeshFace& face, int32_t kind, int32_t cornerCount)
{
    int32_t n = cornerCount;
    // The count comes before the group on the line, so it must be read first.
    if (n == 0 && (stream.readInt(&n) != 0 || n < 1))
        return -1;
    int32_t group = 0;
    if (stream.readInt(&group) != 0 || group < -1 || group > GeometryCmd::kMaxGroup)
        return -1;
    PolyMesh& mesh = *command.mesh();
    // The face object is shared between calls, so it is set up anew before any corner goes in. A
    // refusal further down leaves it half filled, but the mesh is untouched until addToMesh().
    face.initPolygon(&mesh);
    face.setKind(kind);
    face.setGroup(group);
    char token[256];
    for (int32_t k = 0; k < n; ++k) {
        Corner c;
        if (stream.readToken(token, sizeof token) != 0 || !parseCorner(token, c))
            return -1;
        int32_t v = meshIndex(c.vertex, command.vertexBase(), mesh.vertexCount());
        if (v < 0)
            return -1;
        face.addVertexIndex(v);
        // Each corner is judged alone, so one element can mix forms: "1/1 2 3/3" collects three
        // vertices but two texture indices.
        if (c.texCoord >= 0) {
            int32_t t = meshIndex(c.texCoord, command.texCoordBase(), mesh.texCoordCount());
            if (t < 0)
                return -1;
            face.addTexCoordIndex(t);
        }
        if (c.normal >= 0) {
            int32_t nn = meshIndex(c.normal, command.normalBase(), mesh.normalCount());
            if (nn < 0)
                return -1;
            face.addNormalIndex(nn);
        }
    }
    // A texture or normal list shorter than the corners is dropped by the mesh.
    face.addToMesh();
    return 0;
}

// A cornerCount of 0 means that the line itself states the count, as for "fn", "ln" and "pn".
template <int32_t kind, int32_t cornerCount>
int elementKeyword(SceneStream& stream, KeywordObject* object)
{
    static MeshFace face;  // reused: one block is read at a time
    return readElement(stream, commandOf(object), face, kind, cornerCount);
}

// ---- Writing ---------------------------------------------------------------

// Output numbering of one attribute list: entries are numbered by first use.
class Renumbering {
public:
    explicit Renumbering(int32_t count)
    {
        table_.setCount(count);
        for (int32_t i = 0; i < count; ++i)
            table_[i] = -1;
    }

    // The output index slot of entry i. Every index outside the list reads
    // as the zero vector, so they all share one written line.
    int32_t& slot(int32_t i) { return i >= 0 && i < table_.count ? table_[i] : outside_; }
    // Both the number the next new entry gets and the count of lines so far.
    int32_t written = 0;

private:
    GrowArray<int32_t> table_;
    // Shared slot of the indices outside the list; like the table's entries it is -1 until its
    // line is written.
    int32_t outside_ = -1;
};

int writeVectorLine(SceneStream& stream, const char* keyword, const Vec3& v)
{
    // The append calls add to what the buffer holds, so it is emptied first.
    stream.lineBuffer()[0] = '\0';
    stream.appendText(keyword);
    stream.appendFloat(v.x);
    stream.appendFloat(v.y);
    stream.appendFloat(v.z);
    stream.appendLineFeed();
    return stream.writeLine();
}

// Writes, in element order, one line per entry of an index list not written
// yet; entries that no element uses are not written.
template <class Lists, class Value>
int writeUsedEntries(SceneStream& stream, const PolyMesh& mesh, const char* keyword, Renumbering& numbers,
                     Lists lists, Value value)
{
    int result = 0;
    PolygonRefs refs;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, refs);
        const int32_t* indices = lists(refs);
        // The polygon has no indices of this attribute.
        if (!indices)
            continue;
        for (int32_t k = 0; k < refs.cornerCount; ++k) {
            int32_t& out = numbers.slot(indices[k]);
            if (out >= 0)
                continue;
            // Numbers follow the order of the lines, which is how the reader counts them: corners
            // using 5, 2, 5 write entry 5 as 0 and entry 2 as 1. A failed write still takes its
            // number and the loop goes on.
            out = numbers.written++;
            if (writeVectorLine(stream, keyword, value(indices[k])) != 0)
                result = -1;
        }
    }
    return result;
}

// Picks the short keyword where the corner count is fixed by it, otherwise the one that carries a
// count. The choices must match the keywords registered in the constructor; a polygon of two
// corners, for example, becomes "fn" with a count of 2.
const char* elementKeywordFor(int32_t kind, int32_t corners, bool& withCount)
{
    withCount = false;
    if (kind == kMeshLine) {
        if (corners >= 2 && corners <= 4)
            return corners == 2 ? "l2" : corners == 3 ? "l3" : "l4";
        withCount = true;
        return "ln";
    }
    if (kind == kMeshPoint) {
        if (corners == 1)
            return "p";
        withCount = true;
        return "pn";
    }
    if (corners == 3 || corners == 4)
        return corners == 3 ? "f3" : "f4";
    withCount = true;
    return "fn";
}

}  // namespace

// The mesh may already hold data, so its sizes are noted here as the bases: with 100 vertices
// present, the block's vertex 0 is mesh vertex 100. The command must therefore be made before its
// block is read.
GeometryCmd::GeometryCmd(PolyMesh* mesh)
    : mesh_(mesh),
      vertexBase_(mesh ? mesh->vertexCount() : 0),
      texCoordBase_(mesh ? mesh->texCoordCount() : 0),
      normalBase_(mesh ? mesh->normalCount() : 0)
{
    registerKeyword("v", vectorKeyword<&PolyMesh::addVertex>);
    registerKeyword("vn", vectorKeyword<&PolyMesh::addNormal>);
    registerKeyword("vt", vectorKeyword<&PolyMesh::addTexCoord>);
    registerKeyword("f3", elementKeyword<kMeshPolygon, 3>);
    registerKeyword("f4", elementKeyword<kMeshPolygon, 4>);
    registerKeyword("fn", elementKeyword<kMeshPolygon, 0>);
    registerKeyword("l2", elementKeyword<kMeshLine, 2>);
    registerKeyword("l3", elementKeyword<kMeshLine, 3>);
    registerKeyword("l4", elementKeyword<kMeshLine, 4>);
    registerKeyword("ln", elementKeyword<kMeshLine, 0>);
    registerKeyword("p", elementKeyword<kMeshPoint, 1>);
    registerKeyword("pn", elementKeyword<kMeshPoint, 0>);
    registerKeyword("end", endKeywordHandler);
}

GeometryCmd::~GeometryCmd() = default;

Registry* GeometryCmd::keywordRegistry()
{
    // One registry serves all commands of this class and is made on first use.
    static Registry registry(4093);
    return &registry;
}

int GeometryCmd::writeKeywords(SceneStream& stream)
{
    if (!mesh_)
        return 0;
    const PolyMesh& mesh = *mesh_;
    Renumbering vertices(mesh.vertexCount());
    Renumbering texCoords(mesh.texCoordCount());
    Renumbering normals(mesh.normalCount());
    int result = 0;
    // Remembers any failure without stopping, so the rest of the block is still written and -1 is
    // returned at the end.
    auto fail = [&result](int r) {
        if (r != 0)
            result = -1;
    };
    fail(writeUsedEntries(
        stream, mesh, "v", vertices, [](const PolygonRefs& r) { return r.vertexIndices; },
        [&mesh](int32_t i) { return mesh.vertex(i); }));
    fail(writeUsedEntries(
        stream, mesh, "vt", texCoords, [](const PolygonRefs& r) { return r.texCoordIndices; },
        [&mesh](int32_t i) { return mesh.texCoord(i); }));
    fail(writeUsedEntries(
        stream, mesh, "vn", normals, [](const PolygonRefs& r) { return r.normalIndices; },
        [&mesh](int32_t i) { return mesh.normal(i); }));
    // Counts the written lines, not the mesh's totals, which also include unused entries.
    fail(writeFormattedLine(stream, "# %d vertices  %d texture vertices  %d normals\n", static_cast<int>(vertices.written),
                            static_cast<int>(texCoords.written), static_cast<int>(normals.written)));

    PolygonRefs refs;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, refs);
        bool withCount = false;
        const char* keyword = elementKeywordFor(refs.kind, refs.cornerCount, withCount);
        stream.lineBuffer()[0] = '\0';
        stream.appendText(keyword);
        if (withCount)
            stream.appendInt(refs.cornerCount);
        stream.appendInt(refs.group);
        // Reading goes by tokens, so an element too long for one line goes on
        // in the next.
        size_t lineChars = 32;
        for (int32_t k = 0; k < refs.cornerCount; ++k) {
            char corner[48];
            // The passes above visited the same corners, so each slot already holds its number.
            // Three numbers of at most 10 digits, two slashes and the terminator take 33 of the 48
            // characters.
            char* p = std::to_chars(corner, corner + 16, vertices.slot(refs.vertexIndices[k])).ptr;
            if (refs.texCoordIndices) {
                *p++ = '/';
                p = std::to_chars(p, p + 16, texCoords.slot(refs.texCoordIndices[k])).ptr;
            }
            if (refs.normalIndices) {
                // The empty texture place is kept, giving "7//5", so that the reader does not take
                // the normal for a texture index.
                if (!refs.texCoordIndices)
                    *p++ = '/';
                *p++ = '/';
                p = std::to_chars(p, p + 16, normals.slot(refs.normalIndices[k])).ptr;
            }
            *p = '\0';
            // A running estimate of the line's length, with one character for the separator; the
            // starting 32 covers keyword, count and group.
            lineChars += static_cast<size_t>(p - corner) + 1;
            // Checked before the corner is appended, so a token is never split between two writes.
            if (lineChars > SceneStream::kLineBufferSize - 64) {
                fail(stream.writeLine());
                stream.lineBuffer()[0] = '\0';
                // The corner at hand is not in the emptied buffer yet, so it opens the new count.
                lineChars = static_cast<size_t>(p - corner);
            }
            stream.appendText(corner);
        }
        stream.appendLineFeed();
        fail(stream.writeLine());
    }
    fail(writeFormattedLine(stream, "# %d elements\n", static_cast<int>(mesh.polygonCount())));
    return result;
}
