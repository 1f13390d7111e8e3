/*
 * Carries the steps that model import and export share between raw file bytes and scene objects.
 * On import, readWholeFile fills a byte vector that ByteCursor or TextLines reads; GroupedPolygons
 * then sorts a reading mesh's polygons by group, and buildImportedObject turns one group into an
 * object on the target's list. On export, walkExportObjects hands each mesh to a visitor,
 * exportSections and exportSectionName divide and name it, and the finished bytes go out through
 * writeFileReplacing. The import note, the framed-object test and the current frame of ProfileM
 * are state that outlasts a call; the walk puts the frame back itself.
 */
#include "formats/model/model_file.h"

#include "foundation/binary_file.h"
#include "foundation/c_locale.h"
#include "foundation/replace_file.h"
#include "geometry/mesh_convert.h"
#include "objects/object_base.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

// ---- The seven model file types ------------------------------------------

namespace {

struct ModelFormatRow {
    const char* name;
    const char* extension;
};
// The row order must follow the ModelFormat enumerators: the functions below index the table with
// them, and modelFormatOfPath answers the row number as the format.
const ModelFormatRow kModelFormats[kModelFormatCount] = {
    {"QVO", ".qvo"}, {"FACT", ".fac"}, {"C4D", ".c4d"}, {"OBJ", ".obj"},
    {"DXF", ".dxf"}, {"LWO", ".lwo"},  {"3DS", ".3ds"},
};

}  // namespace

const char* modelFormatName(int32_t index)
{
    return index >= 0 && index < kModelFormatCount ? kModelFormats[index].name : "Unknown";
}

const char* modelFormatExtension(int32_t index)
{
    return index >= 0 && index < kModelFormatCount ? kModelFormats[index].extension : nullptr;
}

int32_t modelFormatOfPath(const char* path, bool ignoreCase)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // A slash after the last dot means the dot belongs to a directory: in "/a.b/model" the search
    // stops at ".b/model", which is no extension.
    if (!dot || std::strchr(dot, '/'))
        return -1;
    for (int32_t i = 0; i < kModelFormatCount; ++i) {
        const char* e = kModelFormats[i].extension;
        if (ignoreCase ? ::strcasecmp(dot, e) == 0 : std::strcmp(dot, e) == 0)
            return i;
    }
    return -1;
}

// ---- Material names --------------------------------------------------------

MaterialNameTable::MaterialNameTable(int32_t slots) : slots_(slots > 0 ? slots : INT32_MAX) {}

// The limit slots_ stays, so the table can be filled again under the same capacity.
void MaterialNameTable::clear()
{
    names_.clear();
    first_.clear();
    count_ = 0;
}

const char* MaterialNameTable::name(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < names_.size() ? names_[size_t(slot)].c_str() : "";
}

// Keeps names_, first_ and count_ in step. The old name leaves first_ before the slot is
// overwritten, because held refers to the slot itself. With "A", "B", "A" in slots 0 to 2, setting
// slot 0 to "C" moves the entry of "A" to slot 2. Emptying slot 1 then cuts the count to 1, and
// filling it again lets the count run on to 3.
void MaterialNameTable::set(int32_t slot, const char* name)
{
    if (slot < 0 || slot >= slots_)
        return;
    // Slots skipped by the resize hold empty names and stop the count: setting slot 3 of an empty
    // table leaves the count at 0.
    if (size_t(slot) >= names_.size())
        names_.resize(size_t(slot) + 1);
    std::string& held = names_[size_t(slot)];
    auto old = first_.find(held);
    if (!held.empty() && old != first_.end() && old->second == slot) {
        // The next slot holding the old name becomes its first.
        first_.erase(old);
        for (size_t i = size_t(slot) + 1; i < names_.size(); ++i)
            if (names_[i] == held) {
                first_.emplace(held, int32_t(i));
                break;
            }
    }
    held = name ? name : "";
    if (!held.empty()) {
        // An entry that exists already stays unless this slot is lower: writing "A" to slot 1
        // while its first slot is 4 changes the entry to 1.
        auto at = first_.emplace(held, slot);
        if (!at.second && at.first->second > slot)
            at.first->second = slot;
    }
    // The count runs to the first empty slot.
    if (held.empty() && slot < count_)
        count_ = slot;
    while (size_t(count_) < names_.size() && !names_[size_t(count_)].empty())
        ++count_;
}

int32_t MaterialNameTable::add(const char* name)
{
    if (count_ >= slots_)
        return -1;
    // The count is also the index of the first empty slot, so a gap is filled before the table
    // grows. An empty or null name leaves the count unchanged, and the next add then answers the
    // same slot.
    int32_t slot = count_;
    set(slot, name);
    return slot;
}

int32_t MaterialNameTable::find(const char* name) const
{
    auto at = name ? first_.find(name) : first_.end();
    // Names behind a gap are still in first_, so the count check rejects them. As first_ holds the
    // lowest slot of a name, no earlier slot can be missed.
    return at != first_.end() && at->second < count_ ? at->second : -1;
}

int32_t nameSlotIndex(const MaterialNameTable& table, const char* name)
{
    return table.find(name);
}

// ---- Reading ---------------------------------------------------------------

bool readWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    BinaryFile file(path);
    if (!path || file.openRead(kModelFileBufferSize) != 0)
        return false;
    // A size the system tells is read at once, with one byte more to see the
    // end; a file that tells none (one of the system's) or grows meanwhile reads on in
    // blocks that double up to a megabyte. Only what is read is cleared
    // first, so a small file costs a small buffer.
    const size_t largestBlock = 1 << 20;
    const int64_t told = file.size();
    // A file of 1000 bytes is asked for 1001; the 1000 that arrive are fewer than asked, which
    // ends the loop after one read.
    size_t block = told > 0 ? size_t(told) + 1 : size_t(64) << 10;
    for (;;) {
        size_t at = bytes.size();
        bytes.resize(at + block);
        size_t got = file.read(bytes.data() + at, block);
        bytes.resize(at + got);
        if (got < block)
            break;
        // Without a told size the blocks run 64 KB, 128 KB, 256 KB and so on. After a told size of
        // 3 MB that proved too small, the next block is 1 MB.
        block = std::min(std::max(block * 2, size_t(64) << 10), largestBlock);
    }
    file.close();
    return true;
}

// Every fixed-size read passes through here before it touches data_. The count is compared with
// what remains instead of being added to pos_, so a huge count taken from a file cannot wrap
// around. A failure moves the cursor to the end, so later reads fail too and loops on atEnd()
// finish; failed_ is not reset afterwards, and one check after a series of reads is enough.
bool ByteCursor::take(size_t count)
{
    if (count > remaining()) {
        failed_ = true;
        pos_ = size_;
        return false;
    }
    return true;
}

uint8_t ByteCursor::u8()
{
    if (!take(1))
        return 0;
    return data_[pos_++];
}

uint16_t ByteCursor::u16be()
{
    if (!take(2))
        return 0;
    uint16_t v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

uint32_t ByteCursor::u32be()
{
    if (!take(4))
        return 0;
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
    // would run into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

float ByteCursor::f32be()
{
    uint32_t bits = u32be();
    float v;
    // Copying the bits reinterprets them without converting the value: the bytes 3F 80 00 00 give
    // 0x3F800000, which is 1.0.
    std::memcpy(&v, &bits, 4);
    return v;
}

double ByteCursor::f64be()
{
    // The high half is read in a statement of its own, because the order of two reads within one
    // expression is not fixed. With only four bytes left, the high half is kept, the low half is
    // zero and the cursor is marked failed.
    uint64_t hi = u32be();
    uint64_t bits = (hi << 32) | u32be();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

uint16_t ByteCursor::u16le()
{
    if (!take(2))
        return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ByteCursor::u32le()
{
    if (!take(4))
        return 0;
    const uint8_t* p = data_ + pos_;
    pos_ += 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float ByteCursor::f32le()
{
    uint32_t bits = u32le();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// All or nothing: when fewer than count bytes remain, out is zeroed in full and receives none of
// them.
bool ByteCursor::bytes(void* out, size_t count)
{
    if (!take(count)) {
        std::memset(out, 0, count);
        return false;
    }
    std::memcpy(out, data_ + pos_, count);
    pos_ += count;
    return true;
}

// Characters beyond maximum are read but not kept, so the cursor still ends up behind the NUL:
// "Material" with a maximum of 4 gives "Mate" and moves 9 bytes. Reaching the end without a NUL
// does not set the failed flag.
std::string ByteCursor::cString(size_t maximum)
{
    std::string s;
    while (pos_ < size_) {
        char c = static_cast<char>(data_[pos_++]);
        if (c == '\0')
            break;
        if (s.size() < maximum)
            s += c;
    }
    return s;
}

// The pointers lead into the caller's text, without a NUL at the end, and hold only as long as
// that text does. The text "a", CR LF, LF, "b" gives "a", an empty line and "b". A line end at the
// very end of the text adds no empty line after it.
bool TextLines::next(const char** begin, const char** end)
{
    if (p_ >= end_)
        return false;
    const char* s = p_;
    const char* e = s;
    while (e < end_ && *e != '\n' && *e != '\r')
        ++e;
    p_ = e;
    if (p_ < end_ && *p_ == '\r')
        ++p_;
    if (p_ < end_ && *p_ == '\n')
        ++p_;
    *begin = s;
    *end = e;
    ++lines_;
    return true;
}

SceneX* ImportTarget::scene() const
{
    return parent->scene();
}

namespace {

// One note serves the whole program. Being local to the function, it is constructed at its first
// use, and the reference importNote() answers shows later changes as well.
std::string& importNoteText()
{
    static std::string note;
    return note;
}

}  // namespace

void clearImportNote()
{
    importNoteText().clear();
}

void setImportNote(const std::string& note)
{
    importNoteText() = note;
}

void addImportNote(const std::string& note)
{
    std::string& text = importNoteText();
    text += (text.empty() ? "" : " ") + note;
}

const std::string& importNote()
{
    return importNoteText();
}

void noteFileEndsEarly(int32_t objectsRead)
{
    // This replaces the whole note, so anything to be told besides must be added after this call.
    setImportNote(formatText("The file ends early; %d objects were read.", objectsRead));
}

void makeImportNameUnique(SceneX* scene, char* name, bool dotRule)
{
    if (!scene->nameRegistry().contains(name))
        return;
    size_t n = std::strlen(name);
    // The limit of 255 leaves room for the dot and the NUL within 256 bytes. With dotRule a taken
    // "Steel2" becomes "Steel2." before the scene makes it unique; a free name is never changed.
    if (dotRule && n > 0 && n < 255 && name[n - 1] >= '0' && name[n - 1] <= '9') {
        name[n] = '.';
        name[n + 1] = '\0';
    }
    scene->makeNameUnique(name);
}

MaterialX* createImportMaterial(SceneX* scene, char* name)
{
    makeImportNameUnique(scene, name, true);
    return new MaterialX(scene, name);
}

// A counting sort. Counts are kept one place to the right, so that the running sum turns them into
// starts. For polygons of groups 1, 0, 1 and two groups, starts_ goes from 0, 1, 2 to 0, 1, 3, and
// members_ becomes 1, 0, 2. The mesh is held by reference and the maps are sized from it here, so
// it must outlive this object and keep its lists unchanged.
GroupedPolygons::GroupedPolygons(const PolyMesh& mesh, int32_t groups)
    : mesh_(mesh), starts_(size_t(std::max(groups, 0)) + 1, 0)
{
    // Counted first, then placed: each group's run in mesh order.
    const int32_t polygons = mesh.polygonCount();
    for (int32_t i = 0; i < polygons; ++i) {
        int32_t g = mesh.polygonRecord(i).group;
        if (g >= 0 && g < groups)
            ++starts_[size_t(g) + 1];
    }
    for (size_t g = 1; g < starts_.size(); ++g)
        starts_[g] += starts_[g - 1];
    members_.resize(size_t(starts_.back()));
    // A copy serves as the write positions, since starts_ itself must keep the run borders for
    // of() and has().
    std::vector<int32_t> next(starts_.begin(), starts_.end() - 1);
    for (int32_t i = 0; i < polygons; ++i) {
        int32_t g = mesh.polygonRecord(i).group;
        if (g >= 0 && g < groups)
            members_[size_t(next[size_t(g)]++)] = i;
    }
    maps_[0].assign(size_t(mesh.vertexCount()), -1);
    maps_[1].assign(size_t(mesh.texCoordCount()), -1);
    maps_[2].assign(size_t(mesh.normalCount()), -1);
}

// Works in two passes over the group: the first counts the distinct indices to reserve room, the
// second copies. In maps_, -1 means unused, -2 marked while counting, and 0 or more the index in
// target. Only the entries listed in touched_ are set back, which keeps the cost to the group's
// size. The group must lie in the constructor's range, as of() does not check it.
void GroupedPolygons::extract(int32_t group, PolyMesh& target)
{
    const int32_t counts[3] = {mesh_.vertexCount(), mesh_.texCoordCount(), mesh_.normalCount()};
    const Members members = of(group);
    PolygonCopy& p = polygon_;
    std::vector<int32_t>* touched = touched_;
    GrowArray<int32_t>* lists = lists_;  // one polygon's renumbered lists
    // The target takes room for exactly what the group brings: an import of
    // many small parts then holds no more than its parts.
    int32_t distinct[3] = {0, 0, 0}, indices = 0;
    for (int32_t i : members) {
        PolygonRefs refs;
        mesh_.polygonRefs(i, refs);
        // Texture coordinates and normals count only with one entry per corner. A quad with three
        // texture coordinates is extracted without any, here and in the copying pass.
        const int32_t* source[3] = {refs.vertexIndices, refs.texCoordCount == refs.cornerCount ? refs.texCoordIndices : nullptr,
                                    refs.normalCount == refs.cornerCount ? refs.normalIndices : nullptr};
        for (int a = 0; a < 3; ++a) {
            if (!source[a])
                continue;
            indices += refs.cornerCount;
            for (int32_t k = 0; k < refs.cornerCount; ++k) {
                const int32_t index = source[a][k];
                // The mark keeps a shared index from being counted twice: triangles 0 1 2 and 2 1
                // 3 need four vertices, though they add six to indices.
                if (index >= 0 && index < counts[a] && maps_[a][size_t(index)] == -1) {
                    maps_[a][size_t(index)] = -2;
                    touched[a].push_back(index);
                    ++distinct[a];
                }
            }
        }
    }
    // The marks are undone here so that the copying pass lists anew just the indices it maps.
    for (int a = 0; a < 3; ++a) {
        for (int32_t index : touched[a])
            maps_[a][size_t(index)] = -1;
        touched[a].clear();
    }
    target.reserve(distinct[0], distinct[1], distinct[2], int32_t(members.size()), indices);
    for (int32_t i : members) {
        mesh_.polygon(i, p);
        const int32_t n = p.vertexIndices.count;
        const bool hasT = p.texCoordIndices.count == n, hasN = p.normalIndices.count == n;
        GrowArray<int32_t>* source[3] = {&p.vertexIndices, &p.texCoordIndices, &p.normalIndices};
        const bool present[3] = {true, hasT, hasN};
        for (GrowArray<int32_t>& l : lists_)
            l.count = 0;
        // A corner with an index outside its list is dropped.
        auto inside = [&](int32_t k) {
            for (int a = 0; a < 3; ++a) {
                int32_t index = present[a] ? (*source[a])[k] : 0;
                if (present[a] && (index < 0 || index >= counts[a]))
                    return false;
            }
            return true;
        };
        // Corners are counted before any is added, so a polygon that is turned down leaves no
        // unused vertices in target. A quad with one bad index goes on as a triangle; a triangle
        // with one is left out.
        int32_t kept = 0;
        for (int32_t k = 0; k < n; ++k)
            kept += inside(k) ? 1 : 0;
        if (p.kind == kMeshPolygon && kept < 3)
            continue;
        for (int32_t k = 0; k < n; ++k) {
            if (!inside(k))
                continue;
            for (int a = 0; a < 3; ++a) {
                if (!present[a])
                    continue;
                int32_t index = (*source[a])[k];
                int32_t& mapped = maps_[a][size_t(index)];
                // The first use of an index adds its value to target, later uses take the stored
                // number. In an empty target the triangles 7 3 9 and 9 3 4 become 0 1 2 and 2 1 3.
                if (mapped < 0) {
                    mapped = a == 0   ? target.addVertex(mesh_.vertex(index))
                             : a == 1 ? target.addTexCoord(mesh_.texCoord(index))
                                      : target.addNormal(mesh_.normal(index));
                    touched[a].push_back(index);
                }
                lists[a].append(mapped);
            }
        }
        // The polygons all go to group 0, whatever group they came from, which matches the
        // material that buildImportedObject puts into slot 0.
        target.addPolygon(p.kind, 0, lists[0].count, lists[0].data, hasT ? lists[1].count : 0, lists[1].data,
                          hasN ? lists[2].count : 0, lists[2].data, p.smoothingGroup);
    }
    // The maps must be all -1 again before the next call, or another group would take over indices
    // that belong to this target.
    for (int a = 0; a < 3; ++a) {
        for (int32_t index : touched[a])
            maps_[a][size_t(index)] = -1;
        touched[a].clear();
    }
}

// The object joins the scene and the target's list before its mesh is built, and is taken out
// again if the mesh turns out empty. The steps then run in a fixed order: geometry, material,
// normals, smoothing groups, mesh update, pivot.
ObjectP* buildImportedObject(const ImportTarget& target, GroupedPolygons& groups, int32_t group,
                             const ImportBuild& build)
{
    SceneX* scene = target.scene();
    char name[256];
    // The name is cut to 255 characters to fit the buffer makeImportNameUnique edits. The copy
    // below is taken before that edit, so the original name stays as the file gave it.
    std::snprintf(name, sizeof name, "%s", build.name);
    char origName[256];
    std::memcpy(origName, name, sizeof name);
    makeImportNameUnique(scene, name, false);

    ObjectP* object = new ObjectP(scene, name);
    if (build.setOrigName)
        object->setOrigName(origName);
    if (target.parent)
        object->setParentByName(target.parent->name());
    object->setFileName(target.path);
    target.objects->append(object);

    PolyMesh* mesh = object->mesh(1);
    if (build.pass == ImportBuild::kCopy) {
        groups.extract(group, *mesh);
    } else {
        // Splitting and welding read one mesh and write another, so the group first goes into a
        // mesh of its own.
        PolyMesh piece;
        groups.extract(group, piece);
        int32_t leftOut = 0;
        if (build.pass == ImportBuild::kSplitConcave)
            splitConcavePolygons(piece, *mesh);
        else
            weldVertices(piece, *mesh, 0.001, &leftOut);
        // Added rather than assigned, so one counter can run over the many objects of a file. Only
        // the weld changes leftOut; after a split 0 is added.
        if (build.leftOut)
            *build.leftOut += leftOut;
    }
    if (build.material)
        object->setSlotMaterial(0, build.material, 1);
    if (mesh->polygonCount() == 0 || mesh->vertexCount() == 0) {
        // Lowering the count removes this object only because it is the last one appended. Nothing
        // between the append and this line may add to the list.
        --target.objects->count;
        delete object;
        return nullptr;
    }
    if (mesh->normalCount() > 0) {
        // The file's normals stay as they are: no re-smoothing.
        object->setHardShadingAngle(-1.0, 0);
    } else if (build.smooth) {
        mesh->smoothNormals(build.creaseAngle, false);
    }
    // This depends on build.smooth alone, so a mesh that brought its own normals gets smoothing
    // groups as well.
    if (build.smooth)
        mesh->assignSmoothingGroups(ObjectBase::defaultSmoothingGroupAngle());
    object->meshChanged();
    object->updateMesh(1);
    if (build.pivot != ImportBuild::kNoPivot) {
        Box3 box = object->worldBoundsOfMode(1);
        Vec3 centre((box.x.min + box.x.max) * 0.5, (box.y.min + box.y.max) * 0.5, (box.z.min + box.z.max) * 0.5);
        TransformValue& transform = object->localTransform();
        // The matrix is saved because moving the origin may change it. kPivotKeepMatrix puts it
        // back, while kPivotOnly leaves it as setOrigin made it. The origin is the middle of the
        // box: bounds from 2 to 6 in x give 4.
        Matrix4 before = transform.matrix();
        transform.setOrigin(centre);
        if (build.pivot == ImportBuild::kPivotKeepMatrix)
            transform.setMatrix(before);
        object->markDirty(0x08);
    }
    return object;
}

void buildRecordObjects(const ImportTarget& target, const ImportMeshRecords& records,
                        const MaterialNameTable& materials, int32_t groupCount, const float* creaseAngle,
                        ImportBuild::Pivot pivot)
{
    int32_t counter = 1;
    for (const std::unique_ptr<ImportMeshRecord>& record : records) {
        GroupedPolygons grouped(record->mesh, groupCount);
        for (int32_t m = 0; m < groupCount; ++m) {
            if (!grouped.has(m))
                continue;
            char fallback[32];
            // The counter rises for every group with polygons, also when the record has a name:
            // after a named record with two such groups, an unnamed one starts at "Object 3".
            std::snprintf(fallback, sizeof fallback, "Object %d", counter++);
            ImportBuild build;
            build.name = record->name.empty() ? fallback : record->name.c_str();
            const char* material = materials.name(m);
            build.material = material[0] ? material : nullptr;
            build.pass = ImportBuild::kSplitConcave;
            // A negative angle, the record's default, means that the file gave none; an angle of 0
            // counts as given.
            build.creaseAngle = record->smoothingAngle >= 0.0f ? record->smoothingAngle
                                : creaseAngle                  ? *creaseAngle
                                                               : ObjectBase::defaultHardShadingAngle();
            build.pivot = pivot;
            buildImportedObject(target, grouped, m, build);
        }
    }
}

// ---- Writing ---------------------------------------------------------------

namespace {

// An extruded object whose face is a profile sequence changes shape from frame to frame.
bool isFramedExtrusion(ObjectBase* object)
{
    auto* extruded = dynamic_cast<ObjectX*>(object);
    ProfileBase* face = extruded ? extruded->faceProfile() : nullptr;
    return face && std::strcmp(face->className(), "ProfileM") == 0;
}

// Never null, since setFramedObjectTest puts the default in place of null; isFramedObject can
// therefore call it unchecked.
FramedObjectTest framedObjectTest = isFramedExtrusion;

// Sets the profile frame back when the walk leaves an object, however it leaves.
struct FrameRestore {
    // The frame is noted when the guard is made, so the guard has to exist before the first
    // setCurrentFrame.
    int32_t saved = ProfileM::currentFrame();
    ~FrameRestore() { ProfileM::setCurrentFrame(saved); }
};

}  // namespace

void setFramedObjectTest(FramedObjectTest test)
{
    framedObjectTest = test ? test : isFramedExtrusion;
}

bool isFramedObject(ObjectBase* object)
{
    return framedObjectTest(object);
}

bool isExtrudedObject(ObjectBase* object)
{
    // Compares the class name, unlike the cast in isFramedExtrusion: a class derived from ObjectX
    // counts here only if it reports that same name.
    return object && std::strcmp(object->className(), "ObjectX") == 0;
}

// Entries that are not an ObjectBase are passed over, and so is an object or frame without a mesh.
// Frame numbers are not closed up then: with a limit of 3 and no mesh at frame 1, visit sees
// frames 0 and 2.
int walkExportObjects(const GrowArray<NamedObject*>& objects, int meshMode,
                      const std::function<int(const ExportItem&)>& visit)
{
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectBase*>(named);
        if (!object)
            continue;
        if (isFramedObject(object)) {
            FrameRestore restore;
            int32_t limit = ProfileM::frameLimit();
            for (int32_t frame = 0; frame < limit; ++frame) {
                // The frame must be set before the mesh is asked for, because the face profile's
                // shape depends on it.
                ProfileM::setCurrentFrame(frame);
                PolyMesh* mesh = object->mesh(meshMode);
                if (!mesh)
                    continue;
                if (int r = visit(ExportItem{object, frame, limit, mesh}))
                    return r;
            }
        } else {
            PolyMesh* mesh = object->mesh(meshMode);
            if (!mesh)
                continue;
            if (int r = visit(ExportItem{object, -1, 1, mesh}))
                return r;
        }
    }
    return 0;
}

void fanPolygons(const PolyMesh& mesh, PolyMesh& out, int32_t corners)
{
    // The split makes every element a polygon: only polygons go through it,
    // lines and points are added back as they are.
    PolyMesh polygons, convex;
    // The lists are copied whole and in order, so the corner indices of mesh hold in the copy
    // without renumbering.
    for (int32_t i = 0; i < mesh.vertexCount(); ++i)
        polygons.addVertex(mesh.vertex(i));
    for (int32_t i = 0; i < mesh.texCoordCount(); ++i)
        polygons.addTexCoord(mesh.texCoord(i));
    for (int32_t i = 0; i < mesh.normalCount(); ++i)
        polygons.addNormal(mesh.normal(i));
    PolygonRefs p;
    auto copy = [&](PolyMesh& into, int32_t kind) {
        for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
            mesh.polygonRefs(i, p);
            // Passing kMeshLine selects everything that is not a polygon, points included, since
            // the two comparisons only have to agree.
            if ((p.kind == kMeshPolygon) == (kind == kMeshPolygon))
                into.addPolygon(p.kind, p.group, p.cornerCount, p.vertexIndices, p.texCoordCount, p.texCoordIndices,
                                p.normalCount, p.normalIndices, p.smoothingGroup);
        }
    };
    copy(polygons, kMeshPolygon);
    splitConcavePolygons(polygons, convex);
    // Lines and points come in with their indices from mesh, so this step needs the split to leave
    // the vertices, texture coordinates and normals at their old indices.
    copy(convex, kMeshLine);
    out.clear();
    quadrangulate(convex, out, corners);
}

// Polygons of groups 2, 0, 2 give sections 0 and 2. Group -1 is listed only when none of the
// groups 0 to 5 has a polygon: a mesh with groups -1 and 3 gives section 3 alone.
std::vector<int32_t> exportSections(const PolyMesh& mesh)
{
    int32_t counts[7] = {0};  // group -1 at 0, groups 0 ... 5 at 1 ... 6
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        const MeshPolygon& p = mesh.polygonRecord(i);
        if (p.kind == kMeshPolygon && p.group >= -1 && p.group <= 5)
            ++counts[p.group + 1];
    }
    std::vector<int32_t> sections;
    for (int32_t g = 0; g <= 5; ++g)
        if (counts[g + 1] > 0)
            sections.push_back(g);
    if (sections.empty() && counts[0] > 0)
        sections.push_back(-1);
    return sections;
}

// Frames and groups count from 0 in the code and from 1 in the names. Object "Logo" at frame 0,
// group 1 becomes "Logo-Frm1-Section 2", or "Logo-Frm1-Sec 2" for kDXF. For group -1 the object's
// name gives way to a fixed one, except for kOBJ, which writes "Logo-Frame 1". A frame of -1 adds
// no frame part.
std::string exportSectionName(SectionNaming naming, const char* objectName, int32_t frame, int32_t group)
{
    std::string name;
    if (group < 0) {
        if (naming == SectionNaming::kOBJ) {
            name = objectName;
            if (frame >= 0)
                name += formatText("-Frame %d", frame + 1);
            return name;
        }
        name = "Lumo Export";
    } else {
        name = objectName;
    }
    if (frame >= 0)
        name += formatText("-Frm%d", frame + 1);
    if (group >= 0)
        name += formatText(naming == SectionNaming::kDXF ? "-Sec %d" : "-Section %d", group + 1);
    return name;
}

MaterialX* sectionMaterial(ObjectBase* object, int32_t group)
{
    // Every object's polygons of group g show the material of its slot g,
    // an imported mesh's as well as an extruded object's.
    if (group < 0 || !object)
        return nullptr;
    return object->slotMaterialName(group, 1);
}

ColorRGBA sectionColour(MaterialX* material)
{
    return material ? material->diffuse() : ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f};
}

void collectSlotMaterials(const GrowArray<NamedObject*>& objects, MaterialNameTable& table, bool extrudedOnly)
{
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectBase*>(named);
        if (!object || (extrudedOnly && !isExtrudedObject(object)))
            continue;
        // The six slots match groups 0 to 5 of exportSections. Empty slots are passed over, and
        // once the table is full, further names are dropped while the walk goes on.
        for (int32_t slot = 0; slot < 6; ++slot) {
            MaterialX* m = object->slotMaterialName(slot, 1);
            if (m && nameSlotIndex(table, m->name()) < 0)
                table.add(m->name());
        }
    }
}

MaterialX* findExportMaterial(const GrowArray<NamedObject*>& objects, const char* name)
{
    if (objects.count == 0 || !objects[0])
        return nullptr;
    // The first object's scene answers for the whole list, so the objects are taken to share one
    // scene. The cast gives null both for a name not found and for a result that is not a
    // MaterialX.
    return dynamic_cast<MaterialX*>(objects[0]->scene()->findMaterial(name));
}

// u8 keeps only the low byte, so the shifts need no masks. Bits above the sixteenth are lost:
// 0x12345 is written as 23 45.
void ByteSink::u16be(uint32_t v)
{
    u8(v >> 8);
    u8(v);
}

void ByteSink::u32be(uint32_t v)
{
    u8(v >> 24);
    u8(v >> 16);
    u8(v >> 8);
    u8(v);
}

void ByteSink::f32be(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32be(bits);
}

void ByteSink::u16le(uint32_t v)
{
    u8(v);
    u8(v >> 8);
}

void ByteSink::u32le(uint32_t v)
{
    u8(v);
    u8(v >> 8);
    u8(v >> 16);
    u8(v >> 24);
}

void ByteSink::f32le(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32le(bits);
}

// The data must not lie in bytes itself, as the insert may move that storage while copying.
void ByteSink::raw(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
}

// Overwrites four bytes that must exist already; the vector does not grow here. For a length known
// only later, note size() as at, write a 0, then the content, and patch with size() - at - 4: ten
// bytes of content give 10.
void ByteSink::patchU32be(size_t at, uint32_t v)
{
    bytes[at] = uint8_t(v >> 24);
    bytes[at + 1] = uint8_t(v >> 16);
    bytes[at + 2] = uint8_t(v >> 8);
    bytes[at + 3] = uint8_t(v);
}

void ByteSink::patchU32le(size_t at, uint32_t v)
{
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
    bytes[at + 2] = uint8_t(v >> 16);
    bytes[at + 3] = uint8_t(v >> 24);
}

int writeModelFile(const char* path, const std::vector<uint8_t>& bytes)
{
    return writeModelFileWith(path, [&](BinaryFile& file) {
        // A short write counts as a failure, so an incomplete file is reported to
        // writeFileReplacing instead of passing as finished.
        return file.write(bytes.data(), bytes.size()) == bytes.size() ? 0 : -1;
    });
}

int writeModelFileWith(const char* path, const std::function<int(BinaryFile&)>& fill)
{
    return writeFileReplacing(path, fill);
}

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformatText(format, args);
    va_end(args);
    return text;
}

std::string vformatText(const char* format, va_list args)
{
    char small[256];
    va_list again;
    // The first formatting call uses up args, so the copy for a second one has to be made
    // beforehand.
    va_copy(again, args);
    int n = vformatInCLocale(small, sizeof small, format, args);
    std::string text;
    // The result n leaves out the NUL: 255 characters still fit the buffer, 256 need the second
    // pass. A negative n, a formatting error, gives an empty string.
    if (n >= 0 && size_t(n) < sizeof small) {
        text.assign(small, size_t(n));
    } else if (n >= 0) {
        // The extra character makes room for the NUL that the formatting writes; the resize then
        // takes it off again.
        text.assign(size_t(n) + 1, '\0');
        vformatInCLocale(&text[0], text.size(), format, again);
        text.resize(size_t(n));
    }
    va_end(again);
    return text;
}
