/*
 * Reads and writes a big-endian, chunked document of materials and polygon objects. read_c4d
 * checks the 16-byte file header and hands the rest to C4DReader, which walks the top-level
 * chunks, records materials in a table and builds engine objects that link to them by position in
 * that table. write_c4d goes the other way: materials first, then one object chunk per mesh
 * section, then fixed settings, with the file header filled in last. A chunk states its length
 * before its body, so the writer's length constants must change together with the fields they
 * cover. Both directions negate z between the file's axes and the engine's.
 */
#include "formats/c4d/c4d_file.h"

#include "formats/model/model_file.h"
#include "foundation/diagnostics.h"
#include "geometry/mesh_convert.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The array size is fixed by kC4DPreviewSize: an include with more bytes does not compile, and one
// with fewer is padded with zeros.
const uint8_t kPreview[kC4DPreviewSize] = {
#include "formats/c4d/c4d_preview.inc"
};

// Ids the reader does not handle, such as kSettings or kSmoothing, are stepped over by their
// length. The 16 and 32 in the polygon ids give the width of an index in bits.
enum ChunkId : uint32_t {
    kEnd = 0,
    kSettings = 2000,
    kRenderSettings = 4000,
    kObject = 5020,
    kObjectHeader = 5021,
    kObjectStart = 5100,
    kPoints = 5600,
    kTriangles16 = 5601,
    kQuads16 = 5602,
    kTriangles32 = 5653,
    kQuads32 = 5654,
    kSmoothing = 5612,
    kMaterialLink = 5616,
    kTexture = 5618,
    kSectionMark = 5629,
    kMaterial = 5703,
    kMaterialHeader = 5704,
    kColourChannel = 5900,
    kTransparencyChannel = 5902,
    kOtherChannel = 5903,
    kSpecularChannel = 5908,
};

struct Header {
    uint32_t id;
    size_t end;
    bool cut;  // its length runs past the limit
};

// A chunk header within [.., limit): false at the end marker or when no
// header fits; a length past the limit is held to it.
bool readHeader(ByteCursor& in, size_t limit, Header* h)
{
    if (in.position() + 8 > limit)
        return false;
    // Only the low 24 bits identify a chunk; the top byte is dropped before any comparison,
    // including the one with the end marker.
    h->id = in.u32be() & 0x00FFFFFF;
    uint32_t length = in.u32be();
    if (h->id == kEnd)
        return false;
    // The length is compared with the room left instead of being added to the position first, so a
    // huge length cannot wrap. With 100 bytes left and a length of 500, cut is set and end becomes
    // the limit.
    h->cut = length > limit - in.position();
    h->end = h->cut ? limit : in.position() + length;
    return true;
}

// Text is a 16-bit byte count followed by that many bytes, without a terminator. A count that runs
// past end is reduced to the bytes left, and std::min keeps the subtraction from wrapping when the
// cursor already stands beyond end.
std::string readString(ByteCursor& in, size_t end)
{
    uint32_t n = in.u16be();
    if (n > end - std::min(end, in.position()))
        n = uint32_t(end - std::min(end, in.position()));
    std::string s(reinterpret_cast<const char*>(in.here()), n);
    in.skip(n);
    return s;
}

Vec3 readTriple(ByteCursor& in)
{
    float x = in.f32be(), y = in.f32be(), z = in.f32be();
    return Vec3(x, y, z);
}

// The cursor and the target are held by reference and must outlive the reader. materials_ grows in
// file order and is looked up while an object is read, so a material has to stand before the
// objects that link to it.
class C4DReader {
public:
    C4DReader(ByteCursor& in, const ImportTarget& target) : in_(in), target_(target), materials_(20000), cursor_(true)
    {
    }

    void read()
    {
        const int32_t before = target_.objects->count;
        Header h;
        // The chunks end at the end marker; a file without it, or with a
        // chunk that runs past its end, was cut short.
        bool endsEarly = false;
        for (;;) {
            if (in_.remaining() < 8) {
                endsEarly = true;
                break;
            }
            // At least eight bytes remain here, so false can only mean the end marker, which is
            // the regular way out and not a sign of a cut file.
            if (!readHeader(in_, in_.size(), &h))
                break;
            endsEarly = endsEarly || h.cut;
            if (++chunks_ % 20 == 0)
                cursor_.step(1);
            if (h.id == kObject)
                object(h.end);
            else if (h.id == kMaterial)
                material(h.end);
            // However much of the chunk was read, the walk goes on at its stated end. This also
            // passes over ids without a reader here.
            in_.seek(h.end);
        }
        if (endsEarly)
            noteFileEndsEarly(target_.objects->count - before);
    }

private:
    void material(size_t end)
    {
        std::string name;
        Vec3 colour(0, 0, 0);
        double transparency = 0.0, levelFactor = 0.0, shininess = 0.0;
        Header h;
        while (readHeader(in_, end, &h)) {
            if (h.id == kMaterialHeader) {
                name = readString(in_, h.end);
            } else if (h.id == kColourChannel || h.id == kTransparencyChannel || h.id == kSpecularChannel) {
                // All three channel kinds begin alike: colour, brightness, a string and 48 more
                // bytes. The string and the skip must be consumed although their values are
                // dropped, because the two specular floats come right behind them.
                Vec3 c = readTriple(in_);
                float brightness = in_.f32be();
                readString(in_, h.end);
                in_.skip(4 + 4 + 12 + 28);
                if (h.id == kColourChannel) {
                    colour = c;
                } else if (h.id == kTransparencyChannel) {
                    transparency = brightness;
                } else {
                    levelFactor = in_.f32be();
                    shininess = in_.f32be();
                }
            }
            in_.seek(h.end);
        }
        // The table records what the buffer holds after createImportMaterial, so a link follows
        // any change the call made to the name. Names longer than 255 bytes are cut to fit.
        char unique[256];
        std::snprintf(unique, sizeof unique, "%s", name.c_str());
        MaterialX* m = createImportMaterial(target_.scene(), unique);
        m->setDiffuse(ColorRGBA{float(colour.x), float(colour.y), float(colour.z), 1.0f});
        m->setTransparency(transparency);
        // This undoes the formula in writeMaterial: a level of 50 is stored as 1 - 50 * 0.005 =
        // 0.75 and comes back as (1 - 0.75) * 200 = 50.
        m->setSpecular((1.0 - levelFactor) * 200.0, shininess);
        materials_.add(unique);
    }

    // Polygons of corners indices of width bytes each.
    void polygons(size_t end, int corners, int width, PolyMesh& mesh, bool textured)
    {
        uint32_t count = in_.u32be();
        in_.u32be();
        size_t each = size_t(corners) * size_t(width);
        // The count is held to what the chunk has room for. With 12 bytes left and 16-bit
        // triangles of 6 bytes each, a stated count of 5 becomes 2.
        size_t room = end - std::min(end, in_.position());
        if (size_t(count) * each > room)
            count = uint32_t(room / each);
        int32_t v[4];
        for (uint32_t i = 0; i < count; ++i) {
            // Clearing the top bit of a 32-bit index keeps it from turning negative as int32_t.
            for (int k = 0; k < corners; ++k)
                v[k] = int32_t(width == 2 ? in_.u16be() : in_.u32be() & 0x7FFFFFFF);
            // The chunk has no separate texture indices: a corner's vertex index also picks its
            // texture coordinate.
            mesh.addPolygon(kMeshPolygon, 0, corners, v, textured ? corners : 0, textured ? v : nullptr, 0, nullptr);
        }
    }

    // The inner chunks only fill the local mesh, name, triples and material number. The engine
    // object is built after the last of them, and when none comes back the chunk is dropped and
    // reading goes on.
    void object(size_t end)
    {
        PolyMesh mesh;
        std::string name;
        // The header's seven triples in file order: world position, the three world axes, then
        // local translation, scale and rotation, as writeSection puts them out.
        Vec3 t[7] = {};
        uint32_t materialNumber = 0;
        bool textured = false;
        Header h;
        while (readHeader(in_, end, &h)) {
            size_t room = h.end - std::min(h.end, in_.position());
            switch (h.id) {
            case kObjectHeader:
                in_.skip(8);
                for (Vec3& triple : t)
                    triple = readTriple(in_);
                name = readString(in_, h.end);
                break;
            case kPoints: {
                uint32_t n = in_.u32be();
                in_.u32be();
                // Eight bytes go to the count and the word after it, the rest to points of 12
                // bytes. std::min keeps a chunk shorter than eight bytes from wrapping to an
                // enormous room.
                if (size_t(n) * 12 > room - std::min<size_t>(room, 8))
                    n = uint32_t((room - std::min<size_t>(room, 8)) / 12);
                for (uint32_t i = 0; i < n; ++i) {
                    Vec3 p = readTriple(in_);
                    mesh.addVertex(Vec3(p.x, p.y, -p.z));
                }
                break;
            }
            case kTriangles16:
                polygons(h.end, 3, 2, mesh, textured);
                break;
            case kQuads16:
                polygons(h.end, 4, 2, mesh, textured);
                break;
            case kTriangles32:
                polygons(h.end, 3, 4, mesh, textured);
                break;
            case kQuads32:
                polygons(h.end, 4, 4, mesh, textured);
                break;
            case kTexture: {
                uint32_t n = in_.u32be();
                in_.skip(6);
                if (size_t(n) * 8 > room - std::min<size_t>(room, 10))
                    n = uint32_t((room - std::min<size_t>(room, 10)) / 8);
                for (uint32_t i = 0; i < n; ++i) {
                    float u = in_.f32be(), v = in_.f32be();
                    mesh.addTexCoord(Vec3(u, v, 0.0));
                }
                textured = true;
                break;
            }
            case kMaterialLink:
                // The number sits 67 bytes in and takes four more. A shorter chunk is ignored,
                // which leaves the number at 0 and the object without a material.
                if (room >= 71) {
                    in_.skip(67);
                    materialNumber = in_.u32be();
                }
                break;
            default:
                break;
            }
            in_.seek(h.end);
        }

        ImportBuild build;
        build.name = name.c_str();
        build.pivot = ImportBuild::kNoPivot;
        build.creaseAngle = ObjectBase::defaultHardShadingAngle();
        // Numbers in the file start at 1, so number 1 is table entry 0. Zero, or a number past the
        // table, leaves build.material unset.
        if (materialNumber > 0 && materialNumber <= uint32_t(materials_.count()))
            build.material = materials_.name(int32_t(materialNumber) - 1);
        // polygons() puts every polygon in group 0, so the mesh has a single group.
        GroupedPolygons grouped(mesh, 1);
        ObjectP* o = buildImportedObject(target_, grouped, 0, build);
        if (!o)
            return;
        // The file's axes back to the engine's: z negated, the z axis row
        // negated as a whole.
        auto flipZ = [](const Vec3& v) { return Vec3(v.x, v.y, -v.z); };
        TransformValue& transform = o->localTransform();
        transform.setTranslate(flipZ(t[4]));
        transform.setRotate(flipZ(t[6]));
        transform.setScale(t[5]);
        // For the z axis the flip and the negation cancel on an unrotated frame: (0, 0, 1) is
        // stored as (0, 0, 1) and read back the same.
        transform.setMatrix(Matrix4::fromFrame(flipZ(t[0]), flipZ(t[1]), flipZ(t[2]), Vec3(-t[3].x, -t[3].y, t[3].z)));
        o->markDirty(0x08);
    }

    ByteCursor& in_;
    const ImportTarget& target_;
    MaterialNameTable materials_;
    BusyCursor cursor_;
    int64_t chunks_ = 0;
};

// ---- Writing ---------------------------------------------------------------

class ChunkWriter {
public:
    ByteSink out;
    // The length excludes these eight bytes and is never patched afterwards. The caller must know
    // it exactly, or a reader looks for the next chunk in the wrong place.
    void header(uint32_t id, uint32_t length)
    {
        out.u32be(id);
        out.u32be(length);
    }
    void end() { header(0, 0); }
    void string(const char* s)
    {
        size_t n = std::strlen(s);
        out.u16be(uint32_t(n));
        out.raw(s, n);
    }
    void triple(const Vec3& v)
    {
        out.f32be(float(v.x));
        out.f32be(float(v.y));
        out.f32be(float(v.z));
    }
    void words(std::initializer_list<uint32_t> values)
    {
        for (uint32_t v : values)
            out.u32be(v);
    }
    void floats(std::initializer_list<float> values)
    {
        for (float v : values)
            out.f32be(v);
    }
    void bytes(std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            out.u8(v);
    }
};

// The channel layout shared by the colour and specular chunks.
void channel(ChunkWriter& w, const Vec3& colour)
{
    // This writes 12 + 4 + 2 + 4 + 4 + 12 + 28 = 66 bytes. The lengths in writeMaterial and the
    // skip in C4DReader::material rely on that layout.
    w.triple(colour);
    w.floats({1.0f});
    w.string("");
    w.floats({0.0f});
    w.words({2});
    w.triple(Vec3(0.5, 0.5, 0.5));
    w.words({0xFFFFFFFFu, 0, 0, 0, 0, 1, 0});
}

void writeMaterial(ChunkWriter& w, MaterialX* m)
{
    uint32_t n = uint32_t(std::strlen(m->name()));
    // The body is the header chunk (8 + n + 1477), the colour chunk (8 + 66), the specular chunk
    // (8 + 78) and an end marker (8), so n + 1653. The 1477 is 2 + 13 + 4 + 1458 around the name
    // and includes the preview picture.
    w.header(kMaterial, n + 1653);
    w.header(kMaterialHeader, n + 1477);
    w.string(m->name());
    w.bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1});
    w.words({kC4DPreviewSize});
    w.out.raw(kPreview, kC4DPreviewSize);
    const ColorRGBA& d = m->diffuse();
    w.header(kColourChannel, 66);
    channel(w, Vec3(d.r, d.g, d.b));
    double level, shine;
    m->specular(&level, &shine);
    w.header(kSpecularChannel, 78);
    channel(w, Vec3(1, 1, 1));
    w.floats({float(1.0 - level * 0.005), float(shine)});
    w.words({0});
    w.end();
}

void writeSettings(ChunkWriter& w)
{
    // With both headers and the closing end marker this function writes 8 + 132 + 8 + 163 + 8 =
    // 319 bytes, the constant write_c4d adds to its sum. The marker ends the document, so the call
    // must follow the last section.
    w.header(kSettings, 132);
    w.triple(Vec3(600, 400, -600));
    w.triple(Vec3(1, 1, 1));
    w.triple(Vec3(0.7853982, -0.4363323, 0));
    w.floats({50});
    w.words({0, 0, 3});
    w.floats({1});
    w.triple(Vec3(0, 0, 0));
    w.words({5});
    w.bytes({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1});
    w.words({25});
    w.floats({0, 1});
    w.words({0, 0, 0, 5});
    w.bytes({1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0});

    w.header(kRenderSettings, 163);
    w.words({3, 320, 240, 3, 1, 6, 2, 2, 2, 0, 6, 6, 0, 0, 25});
    w.string("");
    w.string("");
    w.words({0, 3, 0, 0, 0, 0, 0});
    w.bytes({0, 1});
    w.words({4});
    w.floats({1});
    w.bytes({1, 1, 1, 1, 1, 0, 0, 0, 0});
    w.floats({4, 3, 1, 1, 1, 0.15f, 0, 1, 0, 1});
    w.words({0, 36, 3});
    w.end();
}

// One section as an object chunk; its size with the header.
uint32_t writeSection(ChunkWriter& w, const PolyMesh& mesh, const std::string& name, int32_t group,
                      bool firstSection, ObjectBase* object, uint32_t materialNumber, float hardShadingAngle)
{
    // Triangles and quads need separate chunks, so their corners are sorted into two flat lists.
    // Other corner counts and kinds are left out.
    std::vector<int32_t> triangles, quads;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        const MeshPolygon& p = mesh.polygonRecord(i);
        if (p.kind != kMeshPolygon || (p.cornerCount != 3 && p.cornerCount != 4))
            continue;
        (p.cornerCount == 3 ? triangles : quads).insert((p.cornerCount == 3 ? triangles : quads).end(),
                                                        p.vertexIndices, p.vertexIndices + p.cornerCount);
    }
    uint32_t vertices = uint32_t(mesh.vertexCount());
    // The index width follows the vertex count: 65535 vertices still use two bytes per index,
    // 65536 use four.
    bool wide = vertices >= 65536;
    uint32_t width = wide ? 4 : 2;
    uint32_t quadCount = uint32_t(quads.size() / 4), triangleCount = uint32_t(triangles.size() / 3);
    // Each vertex costs 8 bytes of texture and 12 of position. The 251 is the start chunk 8,
    // object header 102, texture 18, points 16, smoothing 20, material link 79 and end marker 8.
    uint32_t length = uint32_t(name.size()) + 20 * vertices + 251 + (group > 0 ? 16 : 0);
    if (quadCount > 0)
        length += quadCount * 4 * width + 8 + 8;
    if (triangleCount > 0)
        length += triangleCount * 3 * width + 8 + 8;

    // Group 0 keeps the object's own translation, scale and rotation; other groups get neutral
    // values. Only an item's first section carries the world frame.
    bool reset = group != 0;
    Matrix4 world = firstSection ? object->worldMatrix() : Matrix4::identity();
    const TransformValue& transform = object->localTransform();
    Vec3 origin = reset ? Vec3(0, 0, 0) : transform.origin();
    Vec3 scale = reset ? Vec3(1, 1, 1) : transform.scale();
    Vec3 rotation = reset ? Vec3(0, 0, 0) : transform.rotate();
    auto flipZ = [](const Vec3& v) { return Vec3(v.x, v.y, -v.z); };

    w.header(kObject, length);
    w.header(kObjectStart, 0);
    w.header(kObjectHeader, uint32_t(name.size()) + 94);
    w.words({reset ? 1u : 0u, 4});
    w.triple(flipZ(world.transformPoint(origin)));
    w.triple(flipZ(world.axis(0)));
    w.triple(flipZ(world.axis(1)));
    Vec3 z = flipZ(world.axis(2));
    w.triple(Vec3(-z.x, -z.y, -z.z));
    w.triple(flipZ(origin));
    w.triple(scale);
    w.triple(flipZ(rotation));
    w.string(name.c_str());

    // An empty list writes no chunk at all, matching the conditions under which length was
    // increased above.
    auto polygonChunk = [&](uint32_t id, const std::vector<int32_t>& corners, uint32_t count, uint32_t per) {
        if (count == 0)
            return;
        w.header(id, count * per * width + 8);
        w.words({count, 0});
        for (int32_t c : corners)
            wide ? w.out.u32be(uint32_t(c)) : w.out.u16be(uint32_t(c));
    };
    polygonChunk(wide ? kQuads32 : kQuads16, quads, quadCount, 4);
    polygonChunk(wide ? kTriangles32 : kTriangles16, triangles, triangleCount, 3);

    w.header(kTexture, vertices * 8 + 10);
    w.words({vertices, 0});
    w.bytes({0, 0});
    for (uint32_t i = 0; i < vertices; ++i) {
        // Texture coordinate i belongs to vertex i, so the list must be as long as the point list;
        // vertices without a coordinate get (0, 0).
        Vec3 t = i < uint32_t(mesh.texCoordCount()) ? mesh.texCoord(int32_t(i)) : Vec3(0, 0, 0);
        w.floats({float(t.x), float(t.y)});
    }
    w.header(kPoints, vertices * 12 + 8);
    w.words({vertices, 0});
    for (uint32_t i = 0; i < vertices; ++i) {
        Vec3 v = mesh.vertex(int32_t(i));
        // Positions are stored relative to the origin written in the header, and z is negated
        // after the subtraction: z 5 with origin 2 gives -3.
        w.triple(Vec3(v.x - origin.x, v.y - origin.y, -(v.z - origin.z)));
    }
    if (group > 0) {
        w.header(kSectionMark, 8);
        w.words({0, 0});
    }
    w.header(kSmoothing, 12);
    w.words({0, 0});
    w.floats({float(hardShadingAngle * 0.017453292 * 5.0)});
    w.header(kMaterialLink, 71);
    w.words({0, 0});
    w.triple(Vec3(0, 0, 0));
    w.triple(Vec3(100, 100, 100));
    w.triple(Vec3(0, 0, 0));
    w.floats({0, 0, 1, 1});
    w.bytes({1, 0, 0});
    w.words({2, materialNumber});
    w.end();
    return length + 8;
}

}  // namespace

int read_c4d(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    ByteCursor in(bytes.data(), bytes.size());
    char magic[4], kind[4];
    in.bytes(magic, 4);
    in.u32be();
    in.bytes(kind, 4);
    uint32_t version = in.u32be();
    // failed() comes first so that a file too short for the header is refused before its buffers
    // are compared. Version 5000 is the lowest accepted.
    if (in.failed() || std::memcmp(magic, "MC50", 4) != 0 || std::memcmp(kind, "DOK5", 4) != 0 || version <= 4999)
        return -1;
    ImportTarget target{path, parent, &objects};
    C4DReader reader(in, target);
    reader.read();
    restoreArrowCursor();
    return 0;
}

int write_c4d(const char* path, GrowArray<NamedObject*> objects, float hardShadingAngle, int meshMode)
{
    BusyCursor cursor(true);
    ChunkWriter w;
    // Sixteen bytes are held free for the file header, whose length field is known only after the
    // last section.
    w.out.bytes.assign(16, 0);
    MaterialNameTable table(20000);
    // Entry 0 is taken up front so that the first material written gets number 1, the base the
    // reader counts from. Number 0 stands for no link.
    table.add("defaultMtl");
    uint32_t sum = 0;
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectBase*>(named);
        if (!object)
            continue;
        for (int32_t slot = 0; slot < 6; ++slot) {
            MaterialX* m = object->slotMaterialName(slot, 1);
            // The name is added before the chunk is written. A material already listed or refused
            // by the table writes nothing, which keeps table positions and chunk order in step.
            if (!m || nameSlotIndex(table, m->name()) >= 0 || table.add(m->name()) < 0)
                continue;
            writeMaterial(w, m);
            sum += uint32_t(std::strlen(m->name())) + 1661;
        }
    }

    int64_t written = 0;
    PolyMesh quads, piece, unified;
    int stopped = walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
        fanPolygons(*item.mesh, quads, 4);
        std::vector<int32_t> sections = exportSections(quads);
        if (sections.empty()) {
            engineDiagnostic("write_c4d: no geometry to export!\r");
            // The -1 ends up in stopped, and write_c4d then returns before any file is made.
            return -1;
        }
        bool first = true;
        for (int32_t group : sections) {
            piece.clear();
            unified.clear();
            extractGroupMesh(quads, piece, group);
            // The format pairs one texture coordinate with each vertex, so the corners must share
            // a single index before writeSection runs.
            unifyCornerIndices(piece, unified);
            MaterialX* material = sectionMaterial(item.object, group);
            int32_t number = material ? nameSlotIndex(table, material->name()) : 0;
            std::string name = exportSectionName(SectionNaming::kC4D, item.object->name(), item.frame, group);
            sum += writeSection(w, unified, name, group, first, item.object, uint32_t(number < 0 ? 0 : number),
                                hardShadingAngle);
            first = false;
            written += unified.polygonCount();
            if (written >= 5000) {
                // The remainder is carried over: a section of 7000 polygons steps the cursor once
                // and leaves 2000 towards the next step.
                written -= 5000;
                cursor.step(1);
            }
        }
        return 0;
    });
    restoreArrowCursor();
    if (stopped != 0)
        return -1;
    writeSettings(w);
    std::memcpy(w.out.bytes.data(), "MC50", 4);
    // sum + 319 is the number of bytes after the 16-byte header, because each term counts whole
    // chunks with their own headers.
    w.out.patchU32be(4, sum + 319);
    std::memcpy(w.out.bytes.data() + 8, "DOK5", 4);
    w.out.patchU32be(12, 5190);
    return writeModelFile(path, w.out.bytes);
}
