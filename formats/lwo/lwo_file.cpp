/*
 * Imports LightWave object files in the LWO2 and LWOB forms and exports LWO2. Reading walks the
 * chunks of the file in memory: geometry chunks fill one mesh record per layer, name chunks fill a
 * table that polygon groups refer to, and surface chunks create materials at once. Scene objects
 * are built only after the last chunk, since names and smoothing angles may come after the layers
 * they apply to. Writing collects material names first, then puts the layers in a separate buffer,
 * because a layer can still add a name to the tag list that precedes it in the file. Both
 * directions negate z.
 */
#include "formats/lwo/lwo_file.h"

#include "formats/model/model_file.h"
#include "geometry/mesh_convert.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A string: its characters, a NUL, and a pad NUL to an even length.
std::string readS0(ByteCursor& in, size_t end)
{
    std::string s;
    while (in.position() < end) {
        char c = char(in.u8());
        if (c == '\0')
            break;
        s += c;
    }
    // The NUL makes an even-length string odd, so "ab" takes four bytes with its pad, while "abc"
    // already fills four. A string cut off at the chunk's end has no pad to read.
    if (s.size() % 2 == 0 && in.position() < end)
        in.u8();
    return s;
}

// A vertex or polygon index: two bytes below 0xFF00, else four with the top byte 0xFF.
uint32_t readVX(ByteCursor& in)
{
    // The first byte is only looked at, not consumed. The bytes FF 01 00 00 give 0x010000, or
    // 65536, once the marker byte is masked off.
    if (in.remaining() >= 1 && *in.here() == 0xFF)
        return in.u32be() & 0x00FFFFFF;
    return in.u16be();
}

// Reads one file into mesh records and then into scene objects. It keeps references to the cursor
// and the target, so both must outlive it.
class LwoReader {
public:
    LwoReader(ByteCursor& in, const ImportTarget& target, float* creaseAngle)
        : in_(in), target_(target), creaseAngle_(creaseAngle), names_(20000), cursor_(true)
    {
    }

    void read()
    {
        while (in_.remaining() >= 8) {
            uint32_t id = in_.u32be();
            size_t length = in_.u32be();
            size_t start = in_.position();
            // The length is compared with the bytes left instead of being added first, so a huge
            // value cannot wrap where size_t is 32 bits. A chunk that runs too far is cut to the
            // end of the data and still read.
            size_t end = length > in_.remaining() ? in_.size() : start + length;
            endsEarly_ = endsEarly_ || length > in_.remaining();
            if (++chunks_ % 200 == 0)
                cursor_.step(1);
            // A FORM of either known type is entered, not skipped: only its header and type are
            // consumed. A FORM of another type is passed over whole by the seek below.
            if (id == fourCC("FORM")) {
                uint32_t type = in_.u32be();
                if (type == fourCC("LWO2") || type == fourCC("LWOB")) {
                    lwo2_ = type == fourCC("LWO2");
                    continue;  // its chunks follow in this loop
                }
            } else {
                chunk(id, end);
            }
            // The next chunk is found from the stored length, however much the handler consumed.
            // Handlers may therefore stop early or ignore trailing fields.
            in_.seek(end);
        }
        // Counted before building, so that the note about a short file gets only the objects this
        // import added.
        int32_t before = target_.objects->count;
        build();
        if (endsEarly_)
            noteFileEndsEarly(target_.objects->count - before);
    }

private:
    ImportMeshRecord& newRecord(const char* name)
    {
        records_.push_back(std::make_unique<ImportMeshRecord>());
        records_.back()->name = name;
        return *records_.back();
    }
    // Data that comes before any layer starts a record of its own.
    ImportMeshRecord& current()
    {
        return records_.empty() ? newRecord("LWO group") : *records_.back();
    }

    void chunk(uint32_t id, size_t end)
    {
        if (id == fourCC("LAYR")) {
            in_.skip(16);  // number, flags, pivot
            std::string name = readS0(in_, end);
            char unique[256];
            std::snprintf(unique, sizeof unique, "%s", name.c_str());
            // An empty layer name stays empty; others are cut to 255 characters and made unique in
            // the scene.
            if (unique[0])
                makeImportNameUnique(target_.scene(), unique, true);
            newRecord(unique);
        } else if (id == fourCC("PNTS")) {
            // In LWOB each point list opens a record of its own; in LWO2 the points go to the
            // layer opened last.
            PolyMesh& mesh = (lwo2_ ? current() : newRecord("LWO group")).mesh;
            while (in_.position() + 12 <= end) {
                // Separate declarators are evaluated from left to right, which keeps the file's
                // order. Three reads as arguments of one call would have no guaranteed order.
                float x = in_.f32be(), y = in_.f32be(), z = in_.f32be();
                mesh.addVertex(Vec3(x, y, -z));
            }
        } else if (id == fourCC("POLS")) {
            polygons(end);
        } else if (id == fourCC("PTAG")) {
            PolyMesh& mesh = current().mesh;
            in_.skip(4);  // any type of tag list
            while (in_.position() + 4 <= end) {
                uint32_t polygon = readVX(in_);
                uint32_t tag = in_.u16be();
                // Indices count the polygons of the current record, so POLS must come before its
                // PTAG. A tag for a polygon not yet read is dropped.
                if (polygon < uint32_t(mesh.polygonCount()))
                    mesh.polygonRecord(int32_t(polygon)).group = int32_t(tag);
            }
        } else if (id == fourCC("VMAP")) {
            textureMap(end);
        } else if (id == fourCC("TAGS") || id == fourCC("SRFS")) {
            // File order matters here, because polygon groups are numbers into this list. Each
            // string consumes at least one byte, so the loop ends even on bad data.
            while (in_.position() < end)
                names_.add(readS0(in_, end).c_str());
        } else if (id == fourCC("SURF")) {
            surface(end);
        }
    }

    void polygons(size_t end)
    {
        PolyMesh& mesh = current().mesh;
        if (lwo2_)
            in_.skip(4);  // any polygon type
        std::vector<int32_t> corners;
        while (in_.position() + 2 <= end) {
            uint32_t count = in_.u16be();
            corners.clear();
            // A count larger than the chunk can hold stops at the chunk's end, leaving a polygon
            // with fewer corners.
            for (uint32_t k = 0; k < count && in_.position() < end; ++k)
                corners.push_back(int32_t(lwo2_ ? readVX(in_) : in_.u16be()));
            int32_t group = 0;
            // LWOB stores a surface number after the corners, starting at 1, so surface 1 becomes
            // group 0. LWO2 polygons stay in group 0 until a PTAG assigns them.
            if (!lwo2_)
                group = int32_t(int16_t(in_.u16be())) - 1;
            // Texture coordinates are stored one per vertex, so the corner list serves for both
            // indices. The coordinates must already have been read when the polygon is added.
            bool textured = mesh.texCoordCount() > 0;
            int32_t n = int32_t(corners.size());
            mesh.addPolygon(kMeshPolygon, group, n, corners.data(), textured ? n : 0,
                            textured ? corners.data() : nullptr, 0, nullptr);
        }
    }

    void textureMap(size_t end)
    {
        PolyMesh& mesh = current().mesh;
        uint32_t type = in_.u32be();
        // Only the first TXUV map of a record is used; once it has coordinates, later maps are
        // ignored.
        if (type != fourCC("TXUV") || mesh.texCoordCount() > 0)
            return;
        uint32_t dimension = in_.u16be();
        readS0(in_, end);
        while (in_.position() + 2 <= end) {
            uint32_t vertex = readVX(in_);
            float value[2] = {0.0f, 0.0f};
            // Values past the second are read and dropped, so that the next entry starts at the
            // right byte. A map with one dimension leaves the second coordinate 0.
            for (uint32_t d = 0; d < dimension && in_.position() + 4 <= end; ++d) {
                float f = in_.f32be();
                if (d < 2)
                    value[d] = f;
            }
            // Entries for vertices this layer does not have are ignored.
            if (vertex >= uint32_t(mesh.vertexCount()))
                continue;
            // Gaps are filled so that a coordinate's index equals its vertex's index. With
            // ascending entries for vertices 0 and 3, zeros are added for 1 and 2 first.
            while (uint32_t(mesh.texCoordCount()) < vertex)
                mesh.addTexCoord(Vec3(0, 0, 0));
            mesh.addTexCoord(Vec3(value[0], value[1], 0.0));
        }
        // Vertices after the last entry get zeros too, so every vertex of the record has a
        // coordinate.
        while (mesh.texCoordCount() < mesh.vertexCount())
            mesh.addTexCoord(Vec3(0, 0, 0));
    }

    // LWO2 stores a level as a float, LWOB as a 16-bit number with 256 for full: 128 reads as 0.5.
    float level() { return lwo2_ ? in_.f32be() : float(in_.u16be() / 256.0); }

    void surface(size_t end)
    {
        std::string name = readS0(in_, end);
        if (lwo2_)
            readS0(in_, end);  // source
        float colour[3] = {0.5f, 0.5f, 0.5f};
        float diffuse = 1.0f, transparency = 0.0f, reflectivity = 0.0f, specularity = 1.0f, gloss = 0.0f;
        bool hasGloss = false;
        while (in_.position() + 6 <= end) {
            uint32_t id = in_.u32be();
            uint32_t length = in_.u16be();
            // Clamped to the surface's end, so a wrong sub-chunk length cannot lead into the next
            // chunk. Unknown sub-chunks are skipped by seeking here.
            size_t next = std::min(end, in_.position() + length);
            if (id == fourCC("COLR")) {
                for (float& c : colour)
                    c = lwo2_ ? in_.f32be() : float(in_.u8() * 0.003921569);
            } else if (id == fourCC("DIFF")) {
                diffuse = level();
            } else if (id == fourCC("TRAN")) {
                transparency = level();
            } else if (id == fourCC("REFL")) {
                reflectivity = level();
            } else if (id == fourCC("SPEC")) {
                specularity = level();
            } else if (id == fourCC("GLOS")) {
                gloss = level();
                hasGloss = true;
            } else if (id == fourCC("SMAN")) {
                float radians = in_.f32be();
                // The angle goes to the record opened last, in degrees: 0.7854 radians become
                // about 45. With several surfaces the last one read wins, and with no record yet
                // the value is dropped.
                if (!records_.empty())
                    records_.back()->smoothingAngle = float(radians * 57.295776);
            }
            in_.seek(next);
        }
        char unique[256];
        std::snprintf(unique, sizeof unique, "%s", name.c_str());
        MaterialX* m = createImportMaterial(target_.scene(), unique);
        // The diffuse level is folded into the colour, so a COLR of 0.8 with a DIFF of 0.5 gives
        // 0.4.
        m->setDiffuse(ColorRGBA{colour[0] * diffuse, colour[1] * diffuse, colour[2] * diffuse, 1.0f});
        m->setReflectivity(reflectivity);
        m->setTransparency(transparency);
        // Gloss from 0 to 1 maps to 2 to 200; a surface without GLOS gets 50, which is why its
        // presence is tracked apart from its value.
        m->setSpecular(hasGloss ? 2.0 + 198.0 * gloss : 50.0, specularity);
    }

    void build()
    {
        buildRecordObjects(target_, records_, names_, names_.count(), creaseAngle_, ImportBuild::kPivotKeepMatrix);
    }

    ByteCursor& in_;
    const ImportTarget& target_;
    float* creaseAngle_;
    ImportMeshRecords records_;
    MaterialNameTable names_;
    BusyCursor cursor_;
    // Set by the FORM type and consulted wherever the two layouts differ; data without such a FORM
    // is read as LWO2.
    bool lwo2_ = true;
    int64_t chunks_ = 0;
    bool endsEarly_ = false;  // a chunk runs past the end of the file
};

// ---- Writing ---------------------------------------------------------------

class IffWriter {
public:
    ByteSink out;
    // Writes the id and a zero length, and returns where that length sits. The caller must hand
    // the position to end() after the contents; chunks may nest, as the FORM does around all
    // others.
    size_t begin(const char* id)
    {
        out.raw(id, 4);
        size_t at = out.size();
        out.u32be(0);
        return at;
    }
    // The length leaves out the id and the length field itself. Strings are padded and the other
    // fields have even sizes, so no chunk here needs a pad byte.
    void end(size_t at) { out.patchU32be(at, uint32_t(out.size() - at - 4)); }
    void s0(const char* s)
    {
        size_t n = std::strlen(s);
        out.raw(s, n);
        out.u8(0);
        if (n % 2 == 0)
            out.u8(0);
    }
    void vx(uint32_t index)
    {
        // Indices from 0xFF00 on would start with the marker byte 0xFF in the short form. So 65279
        // is written as FE FF, and 65280 as FF 00 FF 00. The index must fit in 24 bits.
        if (index < 0xFF00)
            out.u16be(index);
        else
            out.u32be(0xFF000000u | index);
    }
    // Writes a surface sub-chunk with a 16-bit length. With an envelope, a two-byte index of 0
    // follows the floats and counts in the length: a colour takes 3 * 4 + 2 = 14 bytes.
    void sub(const char* id, std::initializer_list<float> floats, bool envelope)
    {
        out.raw(id, 4);
        out.u16be(uint32_t(floats.size() * 4 + (envelope ? 2 : 0)));
        for (float f : floats)
            out.f32be(f);
        if (envelope)
            out.u16be(0);
    }
};

bool slotHasPolygons(const PolyMesh& mesh, int32_t slot)
{
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        const MeshPolygon& p = mesh.polygonRecord(i);
        if (p.kind == kMeshPolygon && p.group == slot)
            return true;
    }
    return false;
}

}  // namespace

// Returns -1 when the file cannot be read, and 0 otherwise, even if no objects came out of it.
int read_lwo(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects, float* creaseAngle)
{
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    ByteCursor in(bytes.data(), bytes.size());
    ImportTarget target{path, parent, &objects};
    LwoReader reader(in, target, creaseAngle);
    reader.read();
    restoreArrowCursor();
    return 0;
}

int write_lwo(const char* path, GrowArray<NamedObject*> objects, float hardShadingAngle, uint8_t bakeTransforms,
              int meshMode)
{
    BusyCursor cursor(true);
    IffWriter w;
    size_t form = w.begin("FORM");
    w.out.raw("LWO2", 4);

    MaterialNameTable table(20000);
    bool defaultAdded = false;
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectBase*>(named);
        if (!object)
            continue;
        PolyMesh* mesh = object->mesh(meshMode);
        for (int32_t slot = 0; slot < 6; ++slot) {
            MaterialX* m = object->slotMaterialName(slot, 1);
            if (!m || nameSlotIndex(table, m->name()) >= 0)
                continue;
            // The default material gets a tag in this pass only if polygons of the mesh use its
            // slot; otherwise it is left to be added on demand.
            if (std::strcmp(m->name(), "defaultMtl") == 0 && (defaultAdded || !mesh || !slotHasPolygons(*mesh, slot)))
                continue;
            if (table.add(m->name()) < 0)
                continue;
            defaultAdded = defaultAdded || std::strcmp(m->name(), "defaultMtl") == 0;
        }
    }

    // The layers go to a buffer of their own: a section without a material
    // of the table shows the default material, whose tag is added when first
    // needed, and TAGS comes before them in the file.
    IffWriter layers;
    auto tagOf = [&](MaterialX* material) {
        int32_t tag = material ? nameSlotIndex(table, material->name()) : -1;
        if (tag < 0)
            tag = nameSlotIndex(table, "defaultMtl");
        // Still negative if the name cannot be added; the caller then falls back to tag 0.
        return tag >= 0 ? tag : table.add("defaultMtl");
    };
    uint32_t layerNumber = 0;
    int64_t written = 0;
    PolyMesh piece, unified;
    walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
        const Matrix4& world = item.object->worldMatrix();
        Vec3 pivot = world.transformPoint(item.object->localTransform().origin());
        for (int32_t group : exportSections(*item.mesh)) {
            piece.clear();
            unified.clear();
            extractGroupMesh(*item.mesh, piece, group);
            // VMAP ties each texture coordinate to a vertex, so positions and coordinates must
            // share one index before either is written.
            unifyCornerIndices(piece, unified);
            std::string name = exportSectionName(SectionNaming::kLWO, item.object->name(), item.frame, group);
            int32_t tag = std::max(tagOf(sectionMaterial(item.object, group)), 0);

            size_t layr = layers.begin("LAYR");
            layers.out.u16be(layerNumber++);
            layers.out.u16be(0);
            layers.out.f32be(float(pivot.x));
            layers.out.f32be(float(pivot.y));
            layers.out.f32be(float(-pivot.z));
            layers.s0(name.c_str());
            // No parent layer.
            layers.out.u16be(0xFFFF);
            layers.end(layr);

            Box3 box;
            size_t pnts = layers.begin("PNTS");
            for (int32_t i = 0; i < unified.vertexCount(); ++i) {
                Vec3 v = unified.vertex(i);
                if (bakeTransforms)
                    v = world.transformPoint(v);
                layers.out.f32be(float(v.x));
                layers.out.f32be(float(v.y));
                layers.out.f32be(float(-v.z));
                box.x.include(v.x);
                box.y.include(v.y);
                box.z.include(v.z);
            }
            layers.end(pnts);
            size_t bbox = layers.begin("BBOX");
            // The box was gathered before z was negated, so its z limits swap as well as change
            // sign: 1 to 3 becomes -3 to -1.
            for (double d : {box.x.min, box.y.min, -box.z.max, box.x.max, box.y.max, -box.z.min})
                layers.out.f32be(float(d));
            layers.end(bbox);

            size_t pols = layers.begin("POLS");
            layers.out.raw("FACE", 4);
            for (int32_t i = 0; i < unified.polygonCount(); ++i) {
                const MeshPolygon& p = unified.polygonRecord(i);
                if (p.kind != kMeshPolygon)
                    continue;
                layers.out.u16be(uint32_t(p.cornerCount));
                // Negating z mirrors the mesh and so reverses the turning sense of its polygons;
                // the corners go out last to first to match.
                for (int32_t k = p.cornerCount - 1; k >= 0; --k)
                    layers.vx(uint32_t(p.vertexIndices[k]));
                if (++written % 5000 == 0)
                    cursor.step(1);
            }
            layers.end(pols);

            size_t ptag = layers.begin("PTAG");
            layers.out.raw("SURF", 4);
            // Counts only the polygons written to POLS, applying the same filter. If the middle
            // one of three records is of another kind, the third gets index 1, not 2.
            uint32_t index = 0;
            for (int32_t i = 0; i < unified.polygonCount(); ++i) {
                if (unified.polygonRecord(i).kind != kMeshPolygon)
                    continue;
                layers.vx(index++);
                layers.out.u16be(uint32_t(tag));
            }
            layers.end(ptag);

            size_t vmap = layers.begin("VMAP");
            layers.out.raw("TXUV", 4);
            layers.out.u16be(2);
            layers.s0((name + ".UVs").c_str());
            for (int32_t i = 0; i < unified.texCoordCount(); ++i) {
                Vec3 t = unified.texCoord(i);
                layers.vx(uint32_t(i));
                layers.out.f32be(float(t.x));
                layers.out.f32be(float(t.y));
            }
            layers.end(vmap);
        }
        return 0;
    });

    // The table is final only now that all layers have asked for their tags. Its order gives the
    // tag numbers already stored in the PTAG chunks, so it must not be rearranged.
    size_t tags = w.begin("TAGS");
    for (int32_t i = 0; i < table.count(); ++i)
        w.s0(table.name(i));
    w.end(tags);
    w.out.raw(layers.out.bytes.data(), layers.out.size());

    for (int32_t i = 0; i < table.count(); ++i) {
        // A name without a material among the objects keeps its place in TAGS, so the other
        // numbers hold, but gets no surface.
        MaterialX* m = findExportMaterial(objects, table.name(i));
        if (!m)
            continue;
        size_t surf = w.begin("SURF");
        w.s0(m->name());
        w.out.u16be(0);  // no source surface
        const ColorRGBA& d = m->diffuse();
        double level, shine;
        m->specular(&level, &shine);
        w.sub("COLR", {d.r, d.g, d.b}, true);
        // The colour already holds the full diffuse value, so the level stays at 1 and the
        // reader's multiplication leaves it unchanged.
        w.sub("DIFF", {1.0f}, true);
        w.sub("TRAN", {float(m->transparency())}, true);
        w.sub("REFL", {float(m->reflectivity())}, true);
        w.sub("SPEC", {float(shine)}, true);
        // Scales an exponent of 200 to a gloss of 1.0, and 50 to 0.25.
        w.sub("GLOS", {float(level * 0.005)}, true);
        w.sub("SMAN", {float(hardShadingAngle * 0.017453292 * 4.0)}, false);
        w.end(surf);
    }
    w.end(form);
    restoreArrowCursor();
    return writeModelFile(path, w.out.bytes);
}
