/*
 * Converts between scene objects and FACT data, nested big-endian chunks whose length fields count
 * the bytes after them. On the way out, write_fact builds the file in one ByteSink: a chunk is
 * begun with a zero length, filled and then patched, and the bytes go to writeModelFile at the
 * end. writeFactSection merges the equal corners of one material section and numbers them for the
 * element records. On the way in, FactReader applies chunks in file order to the group opened
 * last, so vertices must come before the elements that index them. The file's z axis is reversed,
 * so z changes sign in both directions.
 */
#include "formats/fact/fact_file.h"

#include "formats/model/model_file.h"
#include "foundation/diagnostics.h"
#include "geometry/matrix4.h"
#include "geometry/transform_value.h"
#include "geometry/unique_sorter.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "ui/busy_cursor.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// ---- Numbers ---------------------------------------------------------------

void writeExtended(uint8_t out[12], double value)
{
    // Clearing the field first leaves bytes 2 and 3 at zero, as nothing below writes them.
    std::memset(out, 0, 12);
    uint32_t sign = 0;
    // The magnitude is encoded alone and the sign kept as bit 15 of the exponent word. Negative
    // zero fails this test and is written as plain zero.
    if (value < 0) {
        sign = 0x8000;
        value = -value;
    }
    uint32_t exponent = 0;
    uint32_t hi = 0, lo = 0;
    if (value != 0.0) {
        int e;
        double mantissa = std::frexp(value, &e);
        // Infinity and NaN fail the mantissa test, as frexp hands them back unchanged; both get
        // the top exponent with a zero mantissa.
        if (e > 16384 || !(mantissa < 1.0)) {
            exponent = sign | 0x7FFF;
        } else {
            // frexp gives a fraction from 0.5 up to 1, while the field counts from a leading one
            // bit, so the bias is 16383 less 1. For 1.0 frexp gives 0.5 and e = 1: the exponent
            // becomes 16383 and hi 0x80000000.
            e += 16382;
            if (e < 0) {
                // Below the normal range: denormalised.
                mantissa = std::ldexp(mantissa, e);
                e = 0;
            }
            exponent = uint32_t(e) | sign;
            // The 64 mantissa bits are taken in two steps, the upper 32 into hi and the remainder,
            // scaled up again, into lo. A double has 53 significant bits, so nothing is rounded
            // away.
            mantissa = std::ldexp(mantissa, 32);
            double whole = std::floor(mantissa);
            hi = uint32_t(whole);
            mantissa = std::ldexp(mantissa - whole, 32);
            whole = std::floor(mantissa);
            lo = uint32_t(whole);
        }
    }
    out[0] = uint8_t(exponent >> 8);
    out[1] = uint8_t(exponent);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = uint8_t(hi >> (24 - 8 * i));
        out[8 + i] = uint8_t(lo >> (24 - 8 * i));
    }
}

// The mantissa halves are scaled as integers, which is why the offsets are 16383 + 31 for hi and
// 32 more for lo. For 1.0, hi is 2^31 and the exponent 16383, so 2^31 times 2^-31 gives 1 again.
// The top exponent reads as infinity whatever the mantissa holds.
double readExtended(const uint8_t in[12])
{
    int exponent = ((in[0] & 0x7F) << 8) | in[1];
    uint32_t hi = 0, lo = 0;
    for (int i = 0; i < 4; ++i) {
        hi = (hi << 8) | in[4 + i];
        lo = (lo << 8) | in[8 + i];
    }
    double value;
    if (exponent == 0 && hi == 0 && lo == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else
        value = std::ldexp(double(hi), exponent - 16414) + std::ldexp(double(lo), exponent - 16446);
    return (in[0] & 0x80) ? -value : value;
}

Matrix4 mirrorMatrixZ(const Matrix4& m)
{
    // Reversing the z axis changes the sign of the terms that mix z with x or y and of the
    // translation along z. Element 10 maps z to z, so its two sign changes cancel and it stays as
    // it is.
    Matrix4 r = m;
    r.m[2] = -m.m[2];
    r.m[6] = -m.m[6];
    r.m[8] = -m.m[8];
    r.m[9] = -m.m[9];
    r.m[14] = -m.m[14];
    return r;
}

namespace {

// ---- Writing ---------------------------------------------------------------

size_t beginChunk(ByteSink& out, const char* id)
{
    // The length is not known yet, so a zero holds its place. The returned offset of that field
    // must be handed to patchChunkLength once the content is written.
    out.raw(id, 4);
    size_t at = out.size();
    out.u32be(0);
    return at;
}

size_t beginForm(ByteSink& out, const char* type)
{
    // The four type bytes come after the length field and so count as content; the reader takes
    // them off again.
    size_t at = beginChunk(out, "FORM");
    out.raw(type, 4);
    return at;
}

// Fills in the length of the chunk whose length field is at `at`.
void patchChunkLength(ByteSink& out, size_t at)
{
    // The length counts what follows the field, hence the 4 taken off: with the field at 4 and a
    // size of 16, the length is 8. The chunks written here all have even lengths, so no padding is
    // added.
    out.patchU32be(at, uint32_t(out.size() - at - 4));
}

void extended(ByteSink& out, double value)
{
    uint8_t b[12];
    writeExtended(b, value);
    out.raw(b, 12);
}

void extendedMatrix(ByteSink& out, const Matrix4& m)
{
    for (double v : m.m)
        extended(out, v);
}

uint8_t colourByte(double component)
{
    // Scaling by 255.99 and cutting off the fraction spreads 0 to 1 over 0 to 255: 1.0 gives 255
    // and 0.5 gives 127. Components must lie in that range, since the cast to a byte keeps just
    // the low eight bits.
    return uint8_t(int32_t(component * 255.99));
}

void colour(ByteSink& out, double a, double r, double g, double b)
{
    // Alpha comes first in the file, so the reader finds red one byte past a colour's offset.
    out.u8(colourByte(a));
    out.u8(colourByte(r));
    out.u8(colourByte(g));
    out.u8(colourByte(b));
}

void grey(ByteSink& out, double v)
{
    colour(out, 1.0, v, v, v);
}

// The polygons of one section (one group of the mesh), their corners and
// their bounds.
struct SectionCorners {
    // Mesh polygon indices in mesh order. The corners in keys follow one another in this same
    // order, and writeElements relies on that to find a polygon's corners by counting.
    std::vector<int32_t> polygons;
    std::vector<CornerKey> keys;
    // Kept in the engine's axes; writeGroupInfo mirrors it.
    Box3 box;
};

void collectSectionCorners(const PolyMesh& mesh, int32_t group, SectionCorners& section)
{
    PolygonRefs p;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, p);
        if (p.kind != kMeshPolygon || p.group != group)
            continue;
        section.polygons.push_back(i);
        for (int32_t k = 0; k < p.cornerCount; ++k) {
            // A missing texture coordinate or normal is held as -1. Two corners that share a
            // vertex but differ in normal or texture coordinate are different keys, so they become
            // two corners in the file.
            section.keys.emplace_back(p.vertexIndices[k], p.texCoordIndices ? p.texCoordIndices[k] : -1,
                                      p.normalIndices ? p.normalIndices[k] : -1);
            Vec3 v = mesh.vertex(p.vertexIndices[k]);
            section.box.x.include(v.x);
            section.box.y.include(v.y);
            section.box.z.include(v.z);
        }
    }
}

// The corner keys as the sorter takes them; they point into the section.
GrowArray<const SortKey*> cornerKeyList(const SectionCorners& section)
{
    GrowArray<const SortKey*> keyList;
    for (const CornerKey& k : section.keys)
        keyList.append(&k);
    return keyList;
}

// The header: counts, bounds, name, the world and local matrices with their
// inverse transposes, and the child counts.
void writeGroupInfo(ByteSink& out, int32_t distinct, const SectionCorners& section, const char* name,
                    int32_t children, const Matrix4& world, const Matrix4& local)
{
    const Box3& box = section.box;
    size_t ginf = beginChunk(out, "GINF");
    out.u32be(uint32_t(distinct));
    out.u32be(uint32_t(section.polygons.size()));
    out.u32be(0);
    // Mirroring swaps the ends of the z range: a box from 1 to 5 is written as -5 to -1.
    for (double d : {box.x.min, box.y.min, -box.z.max, box.x.max, box.y.max, -box.z.min})
        out.f32be(float(d));
    out.u32be(0x24600007);
    // The name is a length byte and up to 31 characters in a fixed 32-byte field. Longer names are
    // cut, and the unused end stays zero.
    uint8_t field[32] = {0};
    size_t length = std::min<size_t>(std::strlen(name), 31);
    field[0] = uint8_t(length);
    std::memcpy(field + 1, name, length);
    out.raw(field, 32);
    out.u32be(0);
    out.u16be(0);
    // Four matrices of 16 values at 12 bytes make 4 times 192 bytes. groupInfo takes the first,
    // the world matrix, and skips the other three.
    Matrix4 worldFile = mirrorMatrixZ(world);
    Matrix4 localFile = mirrorMatrixZ(local);
    extendedMatrix(out, worldFile);
    extendedMatrix(out, mirrorMatrixZ(worldFile.inverse().transposed()));
    extendedMatrix(out, localFile);
    extendedMatrix(out, mirrorMatrixZ(localFile.inverse().transposed()));
    // groupInfo uses the first of these two counts to know how many groups follow as children.
    // With the closing word the chunk comes to 858 bytes, the size groupInfo reads, so the two
    // must change together.
    out.u32be(uint32_t(children));
    out.u32be(uint32_t(children));
    out.u32be(0);
    patchChunkLength(out, ginf);
}

// The link to the parent: the origin, and for a child section its scale.
void writeGroupLink(ByteSink& out, int32_t group, const TransformValue& transform)
{
    Vec3 origin = transform.origin();
    size_t glnk = beginChunk(out, "GLNK");
    out.u16be(group != 0 ? 9 : 0);
    for (int i = 0; i < 12; ++i)
        extended(out, 0.0);
    for (double d : {origin.x, origin.y, -origin.z})
        extended(out, d);
    for (double d : {-origin.x, -origin.y, origin.z})
        extended(out, group == 0 ? d : 0.0);
    for (int i = 0; i < 6; ++i)
        extended(out, 0.0);
    extendedMatrix(out, Matrix4::identity());
    out.u32be(0xC0000001u);
    // The object's scale is stated once per group: here for the sections other than 0, and in
    // writeGroupString for group 0. The other place gets ones.
    Vec3 scale = transform.scale();
    for (double d : {scale.x, scale.y, scale.z})
        extended(out, group == 0 ? 1.0 : d);
    patchChunkLength(out, glnk);
}

// The placement: position, rotation and scale of the object's own section;
// zeros and unit scale for the others.
void writeGroupString(ByteSink& out, int32_t group, const TransformValue& transform, const Matrix4& local)
{
    size_t gstr = beginChunk(out, "GSTR");
    if (group == 0) {
        Vec3 origin = transform.origin();
        Vec3 scale = transform.scale();
        Vec3 position = transform.translate();
        position = Vec3(position.x + origin.x, position.y + origin.y, position.z + origin.z);
        // The local matrix is split again with the rotation order yxz, so the angles written do
        // not depend on the order the object's own transform uses.
        TransformValue yxz(local, origin, "trs", "yxz");
        Vec3 rotation = yxz.rotate();
        // Mirroring z reverses the sense of turns about x and y but not about z, hence the signs
        // of the three angles.
        for (double d : {position.x, position.y, -position.z, 0.0, 0.0, 0.0, -rotation.x, -rotation.y, rotation.z,
                         scale.x, scale.y, scale.z})
            extended(out, d);
    } else {
        for (int i = 0; i < 12; ++i)
            extended(out, i < 9 ? 0.0 : 1.0);
    }
    patchChunkLength(out, gstr);
}

void writeGroupMaterial(ByteSink& out, MaterialX& material)
{
    double level, shine;
    material.specular(&level, &shine);
    const ColorRGBA& d = material.diffuse();
    size_t gatr = beginChunk(out, "GATR");
    // The value 10 has bits 2 and 8 set. The reader tests the lowest three bits, and 10 & 7 is 2,
    // so it takes the colour that follows at offset 2 as the diffuse colour. The reader finds its
    // fields by fixed offsets in 58 bytes, so a field added or resized here shifts those behind
    // it.
    out.u16be(10);
    colour(out, 1.0, d.r, d.g, d.b);
    colour(out, 1.0, 1.0, 1.0, 1.0);
    grey(out, shine);
    out.f32be(float(level));
    grey(out, material.transparency());
    out.f32be(0.0f);
    grey(out, shine);
    colour(out, 0.0, 0.0, 0.0, 0.0);
    out.f32be(0.0f);
    out.f32be(0.0f);
    grey(out, material.transparency());
    colour(out, 1.0, 1.0, 1.0, 1.0);
    out.f32be(1.0f);
    out.f32be(1.0f);
    patchChunkLength(out, gatr);
}

// The distinct corners' positions, normals and texture coordinates.
void writeCornerLists(ByteSink& out, const PolyMesh& mesh, const UniqueSorter& sorter)
{
    const int32_t distinct = sorter.distinct.count;
    const char* lists[3] = {"CORD", "NVRT", "TVRT"};
    // The three lists have the same length and order, so a single index picks a corner's position,
    // normal and texture coordinate. A corner without a normal or texture coordinate gets a zero
    // vector to keep the lists in step.
    for (int list = 0; list < 3; ++list) {
        size_t at = beginChunk(out, lists[list]);
        for (int32_t i = 0; i < distinct; ++i) {
            const auto* key = static_cast<const CornerKey*>(sorter.distinct[i]);
            Vec3 v(0, 0, 0);
            if (list == 0)
                v = mesh.vertex(key->vertex);
            else if (list == 1 && key->normal >= 0)
                v = mesh.normal(key->normal);
            else if (list == 2 && key->texCoord >= 0)
                v = mesh.texCoord(key->texCoord);
            out.f32be(float(v.x));
            out.f32be(float(v.y));
            // Positions and normals are mirrored; a texture coordinate is not a direction in space
            // and keeps its third value.
            out.f32be(float(list == 2 ? v.z : -v.z));
        }
        patchChunkLength(out, at);
    }
}

// The polygons as records of four corners (a fan of quads, and a triangle
// for an odd count) in the section's colour, each index as wide as the
// distinct corner count needs.
void writeElements(ByteSink& out, const PolyMesh& mesh, const std::vector<int32_t>& polygons,
                   const UniqueSorter& sorter, const ColorRGBA& sectionColour)
{
    const int32_t distinct = sorter.distinct.count;
    // Indices in the file start at 1, with 0 for no corner, so 255 corners still fit one byte and
    // 256 need two. The width is not stored: elements() works it out from the vertex count, so
    // both places must use the same limits.
    int width = distinct < 256 ? 1 : distinct <= 65535 ? 2 : distinct <= 16777215 ? 3 : 4;
    auto record = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        out.u8(0);
        // This second byte is the kind that the reader checks: 0 marks a polygon record.
        out.u8(0);
        out.u8(0xFF);
        out.u8(colourByte(sectionColour.r));
        out.u8(colourByte(sectionColour.g));
        out.u8(colourByte(sectionColour.b));
        for (int32_t index : {a, b, c, d})
            for (int byte = width - 1; byte >= 0; --byte)
                out.u8(uint32_t(index) >> (8 * byte));
    };
    size_t elem = beginChunk(out, "ELEM");
    PolygonRefs p;
    int32_t corner = 0;
    for (size_t i = 0; i < polygons.size(); ++i) {
        mesh.polygonRefs(polygons[i], p);
        int32_t k = p.cornerCount;
        // The map has one entry per collected key, so a polygon's entries start at the running
        // corner total. The total has to grow for polygons that write no record too, or the later
        // ones would take the wrong corners.
        const int32_t* c = sorter.map.data + corner;
        corner += k;
        // Five corners give one quad 0 1 2 3, and the odd rest below gives the triangle 0 3 4 with
        // a 0 in fourth place. Six corners give the quads 0 1 2 3 and 0 3 4 5.
        for (int32_t q = 0; q < (k - 2) / 2 && k >= 4; ++q)
            record(c[0] + 1, c[2 * q + 1] + 1, c[2 * q + 2] + 1, c[2 * q + 3] + 1);
        if (k >= 3 && k % 2 == 1)
            record(c[0] + 1, c[k - 2] + 1, c[k - 1] + 1, 0);
    }
    patchChunkLength(out, elem);
}

}  // namespace

void writeFactSection(ByteSink& out, const PolyMesh& mesh, int32_t group, const char* name, int32_t children,
                      const Matrix4& world, const Matrix4& local, const TransformValue& transform,
                      const ColorRGBA& sectionColour, MaterialX* material)
{
    SectionCorners section;
    collectSectionCorners(mesh, group, section);
    // The sorter's map gives the number of the distinct corner for each key in order, and its
    // distinct list points at the keys themselves. The section must therefore stay alive and
    // unchanged while the sorter is used.
    UniqueSorter sorter(cornerKeyList(section));

    size_t grup = beginForm(out, "GRUP");
    size_t ghdr = beginForm(out, "GHDR");
    writeGroupInfo(out, sorter.distinct.count, section, name, children, world, local);
    writeGroupLink(out, group, transform);
    writeGroupString(out, group, transform, local);
    if (material)
        writeGroupMaterial(out, *material);
    patchChunkLength(out, ghdr);

    // The corner lists go ahead of the elements because the reader sizes the element indices by
    // the vertices it has at that point.
    writeCornerLists(out, mesh, sorter);
    writeElements(out, mesh, section.polygons, sorter, sectionColour);
    patchChunkLength(out, grup);
}

int write_fact(const char* path, GrowArray<NamedObject*> objects, int meshMode)
{
    BusyCursor cursor(true);
    ByteSink out;
    size_t top = beginForm(out, "3DFL");
    size_t fhdr = beginForm(out, "FHDR");
    size_t tver = beginChunk(out, "TVER");
    out.u32be(0);
    const uint8_t version[4] = {0xB6, 0x63, 0xF2, 0x2F};
    out.raw(version, 4);
    patchChunkLength(out, tver);
    patchChunkLength(out, fhdr);

    int64_t written = 0;
    // An empty mesh, or one without sections, is passed over with the same 0 as a written one. The
    // walk's own result is not used, so the outcome of the export is that of writeModelFile.
    walkExportObjects(objects, meshMode, [&](const ExportItem& item) {
        const PolyMesh& mesh = *item.mesh;
        if (mesh.polygonCount() == 0)
            return 0;
        std::vector<int32_t> sections = exportSections(mesh);
        if (sections.empty()) {
            engineDiagnostic("write_fact: no geometry to export!");
            return 0;
        }
        ObjectBase* object = item.object;
        const TransformValue& transform = object->localTransform();
        for (size_t s = 0; s < sections.size(); ++s) {
            int32_t group = sections[s];
            std::string name = exportSectionName(SectionNaming::kC4D, object->name(), item.frame, group);
            // The first section announces the others as its children and they announce none: three
            // sections give 2, 0, 0. A first section of group -1 announces none either.
            int32_t children = s == 0 && group >= 0 ? int32_t(sections.size()) - 1 : 0;
            MaterialX* material = sectionMaterial(object, group);
            writeFactSection(out, mesh, group, name.c_str(), children, object->worldMatrix(), transform.matrix(),
                             transform, sectionColour(material), material);
        }
        written += mesh.polygonCount();
        if (written >= 5000) {
            // The remainder carries over to the next mesh, so many small meshes also move the
            // cursor. A mesh of 12000 polygons gives one step and leaves 2000.
            written %= 5000;
            cursor.step(1);
        }
        return 0;
    });
    patchChunkLength(out, top);
    restoreArrowCursor();
    return writeModelFile(path, out.bytes);
}

// ---- Reading ---------------------------------------------------------------

namespace {

// An open group on the reader's stack. It stays there until the groups its header announced have
// arrived.
struct FactGroupEntry {
    ObjectP* object;
    int32_t children;  // still expected
};

// Meant for one read() per instance. It keeps references to the cursor and the target, so both
// must outlive it.
class FactReader {
public:
    FactReader(ByteCursor& in, const ImportTarget& target) : in_(in), target_(target), cursor_(true)
    {
        // The file's default group: chunks before the first group have no
        // object to act on and are passed over.
        stack_.push_back(FactGroupEntry{nullptr, INT_MAX});
        // The list may already hold objects; finish() handles those from this index on.
        first_ = target_.objects->count;
    }

    void read()
    {
        while (in_.remaining() >= 8) {
            uint32_t id = in_.u32be();
            size_t length = in_.u32be();
            size_t start = in_.position();
            // Every chunk and form lies within the file unless it was cut short.
            endsEarly_ = endsEarly_ || length > in_.remaining();
            if (++chunks_ % 1000 == 0)
                cursor_.step(1);
            if (id == fourCC("FORM")) {
                if (in_.remaining() < 4)
                    break;
                uint32_t type = in_.u32be();
                length = length >= 4 ? length - 4 : 0;
                start += 4;
                // These forms are entered, not skipped: the walk goes on with the first chunk
                // inside them, which flattens the nesting. Groups are handled the same way, and
                // other forms are jumped over whole.
                if (type == fourCC("3DFL") || type == fourCC("GHDR"))
                    continue;
                if (type == fourCC("GRUP")) {
                    newGroup();
                    continue;
                }
                in_.seek(start + length);
                continue;
            }
            // Comparing by subtraction avoids a sum that could wrap where size_t has 32 bits. A
            // chunk cut short ends with the file.
            size_t end = length > in_.size() - start ? in_.size() : start + length;
            if (length > 0)
                chunk(id, end);
            // Each chunk resumes at its start plus its length.
            in_.seek(end);
        }
        // This also runs after a cut-short file has ended the walk, so the groups read until then
        // are completed and kept.
        finish();
    }

private:
    ObjectP* top() { return stack_.back().object; }

    void newGroup()
    {
        char name[256];
        // A temporary name, used until the group's GINF chunk brings its own.
        std::snprintf(name, sizeof name, "FACT group%d", counter_++);
        makeImportNameUnique(target_.scene(), name, false);
        auto* object = new ObjectP(target_.scene(), name);
        object->setOrigName(name);
        // Groups go directly under the import parent. The child counts serve to follow the file's
        // order and do not build a hierarchy.
        if (target_.parent)
            object->setParentByName(target_.parent->name());
        object->setFileName(target_.path);
        target_.objects->append(object);
        // Groups that expect no more children are closed, and the new one counts as a child of
        // what remains. If a group announced 2, its first child lowers that to 1; the second child
        // first closes the first, then lowers the count to 0. The bottom entry is never removed,
        // so there is always an entry to count on.
        while (stack_.size() > 1 && stack_.back().children <= 0)
            stack_.pop_back();
        --stack_.back().children;
        stack_.push_back(FactGroupEntry{object, 0});
    }

    void chunk(uint32_t id, size_t end)
    {
        ObjectP* object = top();
        if (!object)
            return;
        PolyMesh& mesh = *object->mesh(0);
        if (id == fourCC("GINF")) {
            groupInfo(object);
        } else if (id == fourCC("GATR")) {
            attributes(object);
        } else if (id == fourCC("GSTR")) {
            uint8_t b[144];
            in_.bytes(b, sizeof b);
            double v[12];
            for (int i = 0; i < 12; ++i)
                v[i] = readExtended(b + 12 * i);
            TransformValue& transform = object->localTransform();
            // Setting the origin and rotation would move the group away from where its GINF matrix
            // put it, so that matrix is saved and set again afterwards.
            Matrix4 before = transform.matrix();
            transform.setOrigin(Vec3(v[3], v[4], -v[5]));
            transform.setRotate(Vec3(v[6], v[7], -v[8]));
            transform.setMatrix(before);
            object->markDirty(0x08);
        } else if (id == fourCC("CORD")) {
            while (in_.position() + 12 <= end) {
                // The initialisers run from left to right, which function arguments need not do,
                // so the three reads stay in file order.
                float x = in_.f32be(), y = in_.f32be(), z = in_.f32be();
                mesh.addVertex(Vec3(x, y, -z));
            }
        } else if (id == fourCC("DCOR")) {
            while (in_.position() + 24 <= end) {
                double x = in_.f64be(), y = in_.f64be(), z = in_.f64be();
                mesh.addVertex(Vec3(x, y, -z));
            }
        } else if (id == fourCC("NVRT")) {
            while (in_.position() + 12 <= end) {
                double x = in_.f32be(), y = in_.f32be(), z = -double(in_.f32be());
                double length = std::sqrt(x * x + y * y + z * z);
                // A zero normal, as written for a corner that has none, is added as it is:
                // dividing by its length would give NaN, and leaving it out would break the match
                // with the vertices.
                if (length != 0.0)
                    mesh.addNormal(Vec3(x / length, y / length, z / length));
                else
                    mesh.addNormal(Vec3(x, y, z));
            }
        } else if (id == fourCC("ELEM")) {
            elements(mesh, end);
        }
    }

    void groupInfo(ObjectP* object)
    {
        uint8_t b[858];
        in_.bytes(b, sizeof b);
        ByteCursor info(b, sizeof b);
        // Passes over the three counts, the six bounds and one word, 40 bytes in all, to reach the
        // name.
        info.skip(4 + 4 + 4 + 24 + 4);
        uint8_t field[32];
        info.bytes(field, 32);
        info.skip(4 + 2);
        Matrix4 world;
        uint8_t value[12];
        for (double& element : world.m) {
            info.bytes(value, 12);
            element = readExtended(value);
        }
        info.skip(3 * 192);
        stack_.back().children = int32_t(info.u32be());

        char name[256];
        // The length byte comes from the file, so it is held to the 31 characters the field can
        // contain.
        size_t length = std::min<size_t>(field[0], 31);
        std::memcpy(name, field + 1, length);
        name[length] = '\0';
        makeImportNameUnique(target_.scene(), name, true);
        object->setName(name);
        object->setOrigName(name);

        // The local transform that puts the group at its world matrix under
        // the import parent.
        Matrix4 parentWorld = target_.parent ? target_.parent->worldMatrix() : Matrix4::identity();
        object->localTransform().setMatrix(Matrix4::multiply(mirrorMatrixZ(world), parentWorld.inverse()));
        object->markDirty(0x08);
    }

    void attributes(ObjectP* object)
    {
        uint8_t b[58];
        in_.bytes(b, sizeof b);
        uint32_t flags = uint32_t(b[0] << 8) | b[1];
        // Skips the alpha byte at the given offset and returns an opaque colour.
        auto rgb = [&](size_t at) {
            const double k = 0.00392156862745098;
            return ColorRGBA{float(b[at + 1] * k), float(b[at + 2] * k), float(b[at + 3] * k), 1.0f};
        };
        // Offsets of colours 1, 2, 4 and 8.
        ColorRGBA diffuse = (flags & 7) ? rgb(2) : rgb(46);
        char name[256];
        // Named after the object, so GINF has to come before GATR for the material to carry the
        // group's own name.
        std::snprintf(name, sizeof name, "%s Material", object->name());
        MaterialX* m = createImportMaterial(target_.scene(), name);
        m->setDiffuse(diffuse);
        m->setAmbient(rgb(6));
        m->setTransparency(1.0 - b[18] / 255.0);
        object->setSlotMaterial(0, name, 1);
    }

    void elements(PolyMesh& mesh, size_t end)
    {
        int32_t vertices = mesh.vertexCount();
        size_t width = vertices < 256 ? 1 : vertices <= 65535 ? 2 : vertices <= 16777215 ? 3 : 4;
        // Elements carry one index per corner, which can also pick normals or texture coordinates
        // just when those lists run parallel to the vertices.
        bool normals = mesh.normalCount() == vertices;
        bool textures = mesh.texCoordCount() == vertices;
        while (in_.position() < end) {
            size_t start = in_.position();
            if (end - start < 2)
                break;
            in_.u8();
            uint8_t kind = in_.u8();
            if (kind != 0) {
                if (end - start < 6)
                    break;
                // The length in the block leaves out its six header bytes: a stored 10 moves on 16
                // bytes from the block's start.
                size_t skip = size_t(in_.u32be()) + 6;
                // A block that runs past the chunk ends the walk.
                if (skip > end - start)
                    break;
                in_.seek(start + skip);
                continue;
            }
            size_t size = 6 + 4 * width;
            if (size > end - start)
                break;
            in_.skip(4);
            int32_t corners[4];
            int32_t n = 0;
            for (int k = 0; k < 4; ++k) {
                uint32_t index = 0;
                for (size_t byte = 0; byte < width; ++byte)
                    index = (index << 8) | in_.u8();
                // 0 is no corner; an index past the group's vertices is left out.
                if (index > 0 && index <= uint32_t(vertices))
                    corners[n++] = int32_t(index - 1);
            }
            // A record of 1 2 3 0 leaves the corners 0, 1 and 2 and makes a triangle. With fewer
            // than three valid corners no polygon is made.
            if (n < 3)
                continue;
            mesh.addPolygon(kMeshPolygon, 0, n, corners, textures ? n : 0, textures ? corners : nullptr,
                            normals ? n : 0, normals ? corners : nullptr);
        }
    }

    void finish()
    {
        if (endsEarly_ || in_.remaining() > 0)
            noteFileEndsEarly(target_.objects->count - first_);
        for (int32_t i = first_; i < target_.objects->count; ++i) {
            // newGroup adds nothing but ObjectP instances to the list, which makes this cast
            // valid.
            auto* object = static_cast<ObjectP*>((*target_.objects)[i]);
            PolyMesh* mesh = object->mesh(1);
            // File normals are kept as they are; others are computed.
            if (mesh && mesh->normalCount() > 0)
                object->setHardShadingAngle(-1.0, 0);
            else
                object->setHardShadingAngle(ObjectBase::defaultHardShadingAngle(), 1);
            object->meshChanged();
            object->updateMesh(1);
        }
    }

    ByteCursor& in_;
    const ImportTarget& target_;
    BusyCursor cursor_;
    std::vector<FactGroupEntry> stack_;
    int32_t counter_ = 1;
    int32_t first_ = 0;
    int64_t chunks_ = 0;
    bool endsEarly_ = false;
};

}  // namespace

int read_fact(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    // Clears what an earlier import noted, so that a note set by finish() belongs to this file.
    clearImportNote();
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes))
        return -1;
    ByteCursor in(bytes.data(), bytes.size());
    ImportTarget target{path, parent, &objects};
    FactReader reader(in, target);
    reader.read();
    restoreArrowCursor();
    // The result is 0 for a file that ends early as well: its groups stay in the list, and
    // noteFileEndsEarly has been told how many there are.
    return 0;
}
