/*
 * Reads a 3DS file into scene objects and writes scene objects out as one. Reading walks the
 * nested chunks once, collecting material names and mesh records on the way, and turns the records
 * into objects only after the walk. Face groups name their material, and the name is looked up as
 * the group is read, so materials have to come first in the file; the writer keeps to that order.
 * Writing fills a memory buffer, sets each chunk's length as the chunk is closed, and creates the
 * file last. Scene (x, y, z) is (x, -z, y) in the file.
 */
#include "formats/3ds/three_ds_file.h"

#include "formats/model/model_file.h"
#include "geometry/mesh_convert.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"
#include "ui/event.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

const char* const kThreeDSSizeWarning =
    "Warning: This export contains more data per object than the file format supports. Use settings that "
    "create fewer polygons or export to a different file format.";

namespace {

enum ChunkId : uint32_t {
    kMain = 0x4D4D,
    kEditor = 0x3D3D,
    kMaterialEntry = 0xAFFF,
    kMaterialName = 0xA000,
    kDiffuse = 0xA020,
    kSpecular = 0xA030,
    kShininess = 0xA040,
    kTransparency = 0xA050,
    kColourFloat = 0x0010,
    kColourFloatGamma = 0x0013,
    kColour24 = 0x0011,
    kPercentInt = 0x0030,
    kPercentFloat = 0x0031,
    kNamedObject = 0x4000,
    kTriangleMesh = 0x4100,
    kPointList = 0x4110,
    kTextureVertices = 0x4140,
    kFaceList = 0x4120,
    kFaceMaterial = 0x4130,
    kSmoothing = 0x4150,
    kMeshMatrix = 0x4160,
    kKeyframes = 0xB000,
};

// Editor chunks may nest; deeper nesting than this is not a file of ours to read.
constexpr int kMaxDepth = 32;

struct Chunk {
    uint32_t id;
    size_t start, end;  // end: start plus length, held to the parent's end
};

// A value outside +-1e10 or not a number reads as 0; then it is wrapped
// into 0 to 1 with 1 itself kept.
double wrapTexture(float value)
{
    double v = value;
    if (!(v <= 1e10 && v >= -1e10))
        return 0.0;
    // 2.25 loses ceil(1.25) = 2 and gives 0.25, while 2.0 loses 1 and stays at 1.0; below zero,
    // -0.25 gains 1 and gives 0.75.
    if (v > 1.0)
        v -= std::ceil(v - 1.0);
    else if (v < 0.0)
        v += std::ceil(-v);
    return v;
}

// Keeps references to the byte cursor and the target, which must outlive it. Its chunk methods
// share that cursor and start with it just past the chunk's header.
class ThreeDSReader {
public:
    ThreeDSReader(ByteCursor& in, const ImportTarget& target, float* creaseAngle)
        : in_(in), target_(target), creaseAngle_(creaseAngle), materials_(20000), cursor_(true)
    {
    }

    void read()
    {
        Chunk top;
        if (!header(in_.size(), &top) || (top.id != kMain && top.id != kEditor))
            return;
        editor(top, 0);
        int32_t before = target_.objects->count;
        build();
        if (endsEarly_)
            noteFileEndsEarly(target_.objects->count - before);
    }

private:
    // Reads a chunk header at the cursor; false at the end of the data or
    // for a length below 6.
    bool header(size_t parentEnd, Chunk* c)
    {
        if (in_.position() + 6 > parentEnd)
            return false;
        c->start = in_.position();
        c->id = in_.u16le();
        uint32_t length = in_.u32le();
        // A length below the header's own six bytes would send the walk back: at 0 the chunk ends
        // where it starts, and the same header would be read again without end.
        if (length < 6)
            return false;
        // A chunk cut off by the end of the file is read as far as it goes;
        // one that runs past its parent chunk ends the parent.
        if (length > parentEnd - c->start) {
            // In a file of 1000 bytes, say a chunk at 900 gives its length as 300. If its parent
            // reaches to 1000 the chunk is cut to 100 bytes; if the parent ends at 950 the header
            // is refused.
            if (parentEnd != in_.size())
                return false;
            length = uint32_t(parentEnd - c->start);
            endsEarly_ = true;
        }
        c->end = c->start + length;
        if (++chunks_ % 50 == 0)
            cursor_.step(1);
        return true;
    }

    // Walks the children of parent from the cursor on.
    template <class F>
    void children(const Chunk& parent, F&& each)
    {
        Chunk c;
        while (header(parent.end, &c)) {
            each(c);
            // Whatever the callback has read or left unread, the next header is taken from the
            // chunk's stated end.
            in_.seek(c.end);
        }
        in_.seek(parent.end);
    }

    // Main and editor chunks are treated alike, so materials and objects are found in either. Past
    // the depth limit nested ones are skipped, not reported.
    void editor(const Chunk& chunk, int depth)
    {
        children(chunk, [&](const Chunk& c) {
            if ((c.id == kEditor || c.id == kMain) && depth < kMaxDepth)
                editor(c, depth + 1);
            else if (c.id == kMaterialEntry)
                material(c);
            else if (c.id == kNamedObject)
                namedObject(c);
        });
    }

    // A u16 count held to what the rest of the chunk can hold of items of size each.
    uint32_t count(const Chunk& c, size_t each)
    {
        // With 50 bytes left and 12 to an item, a stored count of 10 would need 120 of the 48
        // bytes after the count, so 4 is answered.
        size_t room = c.end - in_.position();
        if (room < 2) {
            in_.seek(c.end);
            return 0;
        }
        uint32_t n = in_.u16le();
        return size_t(n) * each > room - 2 ? uint32_t((room - 2) / each) : n;
    }

    std::string name(const Chunk& c)
    {
        // The inner cursor ends with the chunk, so a name lacking its final zero cannot run into
        // the next one. The main cursor then moves by as much as was read, to the data behind the
        // name.
        ByteCursor sub(in_.here(), c.end - in_.position());
        std::string s = sub.cString(100);
        in_.skip(sub.position());
        return s;
    }

    // Leaves the colour as it was when no known form is found; with several forms the last one
    // read stands. Bytes are scaled by about 1/255, so 51 gives 0.2.
    void colour(const Chunk& c, ColorRGBA* out)
    {
        children(c, [&](const Chunk& k) {
            if (k.id == kColourFloat || k.id == kColourFloatGamma) {
                out->r = in_.f32le();
                out->g = in_.f32le();
                out->b = in_.f32le();
            } else if (k.id == kColour24) {
                out->r = float(in_.u8() * 0.003921569);
                out->g = float(in_.u8() * 0.003921569);
                out->b = float(in_.u8() * 0.003921569);
            }
        });
    }

    // The integer form counts in hundredths, 25 giving 0.25, and the float form is taken as it
    // stands.
    void percentage(const Chunk& c, double* out)
    {
        children(c, [&](const Chunk& k) {
            if (k.id == kPercentInt)
                *out = in_.u16le() * 0.01;
            else if (k.id == kPercentFloat)
                *out = in_.f32le();
        });
    }

    void material(const Chunk& entry)
    {
        std::string materialName = "unknown";
        ColorRGBA diffuse{0.0f, 0.0f, 0.0f, 1.0f};
        double shininess = 0.0, transparency = 0.0;
        children(entry, [&](const Chunk& c) {
            if (c.id == kMaterialName)
                materialName = name(c);
            else if (c.id == kDiffuse)
                colour(c, &diffuse);
            else if (c.id == kShininess)
                percentage(c, &shininess);
            else if (c.id == kTransparency)
                percentage(c, &transparency);
        });
        // Kept under the file's own name, since face groups refer to it by that. On a negative
        // answer no scene material is created.
        if (materials_.add(materialName.c_str()) < 0)
            return;
        char unique[256];
        std::snprintf(unique, sizeof unique, "%s", materialName.c_str());
        MaterialX* m = createImportMaterial(target_.scene(), unique);
        m->setDiffuse(ColorRGBA{diffuse.r, diffuse.g, diffuse.b, 1.0f});
        m->setTransparency(transparency);
        // The file's specular colour is not read; the first value is fixed.
        m->setSpecular(50.0, shininess);
    }

    void namedObject(const Chunk& chunk)
    {
        std::string objectName = name(chunk);
        children(chunk, [&](const Chunk& c) {
            if (c.id != kTriangleMesh)
                return;
            // Each triangle mesh gets a record of its own under the object's name. The record is
            // held by pointer, so r stays valid however the list grows.
            records_.push_back(std::make_unique<ImportMeshRecord>());
            ImportMeshRecord& r = *records_.back();
            char unique[256];
            std::snprintf(unique, sizeof unique, "%s", objectName.c_str());
            makeImportNameUnique(target_.scene(), unique, true);
            r.name = unique;
            triangleMesh(c, r);
        });
    }

    void triangleMesh(const Chunk& chunk, ImportMeshRecord& r)
    {
        PolyMesh& mesh = r.mesh;
        children(chunk, [&](const Chunk& c) {
            if (c.id == kPointList) {
                uint32_t n = count(c, 12);
                for (uint32_t i = 0; i < n; ++i) {
                    float x = in_.f32le(), y = in_.f32le(), z = in_.f32le();
                    mesh.addVertex(Vec3(x, z, -y));
                }
            } else if (c.id == kFaceList) {
                faceList(c, r);
            } else if (c.id == kTextureVertices && mesh.texCoordCount() == 0) {
                uint32_t n = count(c, 8);
                for (uint32_t i = 0; i < n; ++i) {
                    double u = wrapTexture(in_.f32le());
                    double v = wrapTexture(in_.f32le());
                    mesh.addTexCoord(Vec3(u, v, 0.0));
                }
            }
        });
    }

    void faceList(const Chunk& chunk, ImportMeshRecord& r)
    {
        PolyMesh& mesh = r.mesh;
        uint32_t n = count(chunk, 8);
        // Face numbers in the material groups count from 0 within this list, while the mesh may
        // already hold polygons, hence the offset.
        int32_t first = mesh.polygonCount();
        // Corners use one index for both vertex and texture coordinate. That needs the texture
        // chunk ahead of the face list; otherwise the faces are added without texture.
        bool textured = mesh.texCoordCount() > 0;
        for (uint32_t i = 0; i < n; ++i) {
            // The braces fix the order of the three reads from left to right, which function
            // arguments would not.
            int32_t v[3] = {in_.u16le(), in_.u16le(), in_.u16le()};
            in_.u16le();  // flags
            mesh.addPolygon(kMeshPolygon, 0, 3, v, textured ? 3 : 0, textured ? v : nullptr, 0, nullptr);
        }
        int32_t faces = mesh.polygonCount() - first;
        children(chunk, [&](const Chunk& c) {
            if (c.id != kFaceMaterial)
                return;
            std::string materialName = name(c);
            int32_t index = nameSlotIndex(materials_, materialName.c_str());
            if (index < 0)
                index = 0;
            uint32_t n = count(c, 2);
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t face = in_.u16le();
                if (int32_t(face) < faces)
                    mesh.polygonRecord(first + int32_t(face)).group = index;
            }
        });
    }

    void build()
    {
        buildRecordObjects(target_, records_, materials_, materials_.count() > 0 ? materials_.count() : 1, creaseAngle_,
                           ImportBuild::kPivotOnly);
    }

    ByteCursor& in_;
    const ImportTarget& target_;
    float* creaseAngle_;
    ImportMeshRecords records_;
    MaterialNameTable materials_;
    BusyCursor cursor_;
    int64_t chunks_ = 0;
    bool endsEarly_ = false;  // a chunk runs past the end of the file
};

// ---- Writing ---------------------------------------------------------------

// The writer's chunk buffer: a chunk's length is set when it is complete.
class ChunkBuffer {
public:
    ByteSink out;
    // Answers an offset and not a pointer, since the buffer may move as it grows. The length stays
    // 0 until end is called with that offset.
    size_t begin(uint32_t id)
    {
        size_t at = out.size();
        out.u16le(id);
        out.u32le(0);
        return at;
    }
    // The length sits two bytes in, behind the id, and counts from the id: an empty chunk gets 6.
    void end(size_t at) { out.patchU32le(at + 2, uint32_t(out.size() - at)); }
    void name(const char* s) { out.raw(s, std::strlen(s) + 1); }
};

// Takes channels already scaled to 255 and drops the fraction, 127.5 becoming 127. The step
// through int32_t keeps a negative value defined, which a direct conversion to unsigned would not.
void writeColour24(ChunkBuffer& b, uint32_t id, double r, double g, double bl)
{
    size_t at = b.begin(id);
    size_t inner = b.begin(kColour24);
    b.out.u8(uint32_t(int32_t(r)));
    b.out.u8(uint32_t(int32_t(g)));
    b.out.u8(uint32_t(int32_t(bl)));
    b.end(inner);
    b.end(at);
}

void writePercent(ChunkBuffer& b, uint32_t id, double value)
{
    size_t at = b.begin(id);
    size_t inner = b.begin(kPercentInt);
    b.out.u16le(uint32_t(int32_t(value)));
    b.end(inner);
    b.end(at);
}

void writeMaterial(ChunkBuffer& b, MaterialX* m, const char* name)
{
    size_t entry = b.begin(kMaterialEntry);
    size_t at = b.begin(kMaterialName);
    b.name(name);
    b.end(at);
    const ColorRGBA& d = m->diffuse();
    writeColour24(b, kDiffuse, d.r * 255.0, d.g * 255.0, d.b * 255.0);
    writeColour24(b, kSpecular, 255, 255, 255);
    double level, shine;
    m->specular(&level, &shine);
    writePercent(b, kShininess, shine * 100.0);
    writePercent(b, kTransparency, m->transparency() * 100.0);
    b.end(entry);
}

// The names the file gives the materials. 3DS keeps material names of at
// most 16 characters: each name is cut once, and a cut that an earlier
// material already has ends in ".N" within the 16 characters instead, so
// that every material keeps an entry of its own. Face groups name the cut.
class MaterialNames {
public:
    static constexpr size_t kLength = 16;

    void add(MaterialX* m)
    {
        // Materials sharing a full name share one entry, that of the first.
        if (cut_.count(m->name()))
            return;
        std::string name(m->name());
        if (name.size() > kLength)
            name.resize(kLength);
        // After "PolishedMarbleFloor" is cut to "PolishedMarbleFl", "PolishedMarbleFloorDark"
        // collides and becomes "PolishedMarble.1". Each try starts from the full name, so a longer
        // suffix such as ".10" takes one more character away instead of adding to the last try.
        for (int32_t n = 1; taken_.count(name); ++n) {
            std::string suffix = formatText(".%d", n);
            name = std::string(m->name()).substr(0, kLength - suffix.size()) + suffix;
        }
        taken_.insert(name);
        cut_.emplace(m->name(), name);
        written_.push_back(m);
    }
    // The written name of a material of that name; null when none was written.
    const char* of(const char* fullName) const
    {
        // The pointer leads into the map and holds as long as this object does.
        auto at = cut_.find(fullName);
        return at == cut_.end() ? nullptr : at->second.c_str();
    }
    const std::vector<MaterialX*>& written() const { return written_; }

private:
    std::map<std::string, std::string> cut_;
    std::set<std::string> taken_;
    std::vector<MaterialX*> written_;
};

bool tooLarge(const PolyMesh& mesh)
{
    // Counts and indices go out as 16-bit numbers, which end at 65535.
    return mesh.polygonCount() > 65534 || mesh.vertexCount() > 65534 || mesh.texCoordCount() > 65534;
}

void writeObject(ChunkBuffer& b, const ExportItem& item, const PolyMesh& mesh, uint8_t bakeTransforms,
                 const MaterialNames& materials)
{
    ObjectBase* object = item.object;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%d", item.frameCount);
    // The stem leaves room for the widest frame suffix within 10 characters, so all frames share
    // it: with a frame count of 120, "Spaceship" is cut to "Spaces", and frame 4 is written as
    // "Spaces.5".
    size_t keep = 10 - std::strlen(suffix);
    std::string name(object->name());
    if (name.size() > keep)
        name.resize(keep);
    if (item.frame >= 0) {
        std::snprintf(suffix, sizeof suffix, ".%d", item.frame + 1);
        name += suffix;
    }
    size_t named = b.begin(kNamedObject);
    b.name(name.c_str());
    size_t trimesh = b.begin(kTriangleMesh);

    size_t points = b.begin(kPointList);
    b.out.u16le(uint32_t(mesh.vertexCount()));
    const Matrix4& world = object->worldMatrix();
    for (int32_t i = 0; i < mesh.vertexCount(); ++i) {
        Vec3 v = mesh.vertex(i);
        // Baked vertices are in world space; the matrix chunk below is the identity in both cases.
        if (bakeTransforms)
            v = world.transformPoint(v);
        b.out.f32le(float(v.x));
        b.out.f32le(float(-v.z));
        b.out.f32le(float(v.y));
    }
    b.end(points);

    if (mesh.texCoordCount() > 0) {
        size_t at = b.begin(kTextureVertices);
        b.out.u16le(uint32_t(mesh.texCoordCount()));
        for (int32_t i = 0; i < mesh.texCoordCount(); ++i) {
            Vec3 t = mesh.texCoord(i);
            b.out.f32le(float(t.x));
            b.out.f32le(float(t.y));
        }
        b.end(at);
    }

    size_t faces = b.begin(kFaceList);
    b.out.u16le(uint32_t(mesh.polygonCount()));
    std::vector<uint32_t> inSlot[6];
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        const MeshPolygon& p = mesh.polygonRecord(i);
        // A record that is no triangle is written as 0, 0, 0 and not left out, so that the face
        // count and the face numbers in the groups stay right.
        bool triangle = p.kind == kMeshPolygon && p.cornerCount == 3;
        for (int k = 0; k < 3; ++k)
            b.out.u16le(triangle ? uint32_t(p.vertexIndices[k]) : 0);
        b.out.u16le(0xFFFF);
        if (p.group >= 0 && p.group < 6)
            inSlot[p.group].push_back(uint32_t(i));
    }
    for (int32_t slot = 0; slot < 6; ++slot) {
        // A slot without faces, or whose material has no written name, gets no group; its faces
        // are still in the list.
        MaterialX* m = object->slotMaterialName(slot, 1);
        const char* name = m ? materials.of(m->name()) : nullptr;
        if (inSlot[slot].empty() || !name)
            continue;
        size_t at = b.begin(kFaceMaterial);
        b.name(name);
        b.out.u16le(uint32_t(inSlot[slot].size()));
        for (uint32_t f : inSlot[slot])
            b.out.u16le(f);
        b.end(at);
    }
    // One mask per face, all with the same bit, puts the whole mesh in one smoothing group.
    size_t smoothing = b.begin(kSmoothing);
    for (int32_t i = 0; i < mesh.polygonCount(); ++i)
        b.out.u32le(1);
    b.end(smoothing);
    b.end(faces);

    size_t matrix = b.begin(kMeshMatrix);
    const float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (float f : rows)
        b.out.f32le(f);
    b.end(matrix);

    b.end(trimesh);
    b.end(named);
}

}  // namespace

// Answers -1 only when the file cannot be read; data that opens with another chunk id adds nothing
// and still answers 0.
int read_3ds(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects, float* creaseAngle)
{
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    ByteCursor in(bytes.data(), bytes.size());
    ImportTarget target{path, parent, &objects};
    ThreeDSReader reader(in, target, creaseAngle);
    reader.read();
    restoreArrowCursor();
    return 0;
}

// Answers 0 also when an object is too large; the warning is then shown and the buffer dropped, so
// no file is written, not even with the objects that fitted.
int write_3ds(const char* path, const GrowArray<NamedObject*>& objects, float /*hardShadingAngle*/,
              uint8_t bakeTransforms, int meshMode)
{
    BusyCursor cursor(true);
    ChunkBuffer b;
    size_t main = b.begin(kMain);
    // Other readers look for the materials and objects in an editor chunk.
    size_t editor = b.begin(kEditor);

    MaterialNameTable table(20000);
    collectSlotMaterials(objects, table, false);
    MaterialNames materials;
    for (int32_t i = 0; i < table.count(); ++i)
        if (MaterialX* m = findExportMaterial(objects, table.name(i)))
            materials.add(m);
    for (MaterialX* m : materials.written())
        writeMaterial(b, m, materials.of(m->name()));

    // Sizes are checked on the triangles actually written, frame by frame.
    bool overflow = false;
    PolyMesh triangles;
    walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
        // Fanning comes before the check because it raises the count: a six-cornered polygon gives
        // four triangles, so 20000 of them make 80000.
        fanPolygons(*item.mesh, triangles, 3);
        if (tooLarge(triangles)) {
            overflow = true;
            return 1;
        }
        writeObject(b, item, triangles, bakeTransforms, materials);
        return 0;
    });
    restoreArrowCursor();
    if (overflow) {
        showAttention(kThreeDSSizeWarning);
        return 0;
    }
    b.end(editor);
    b.end(main);
    return writeModelFile(path, b.out.bytes);
}
