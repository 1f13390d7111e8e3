#pragma once
// What the model importers and exporters share: the table of the seven model
// file types, the material-name tables, the per-object record of the chunked
// readers, the building of one imported object, and the export walk over
// objects, frames and material sections with its naming.
//
// Readers take the whole file into memory and parse it through ByteCursor,
// which never reads past its end; binary writers assemble the file in a
// ByteSink and write it beside the target, renaming it over the target only
// when it is complete.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/color.h"
#include "foundation/grow_array.h"
#include "geometry/poly_mesh.h"
#include "platform/host/four_cc.h"

class BinaryFile;
class MaterialX;
class NamedObject;
class ObjectBase;
class ObjectP;
class SceneX;
class TransformNode;

// ---- The seven model file types ------------------------------------------

enum ModelFormat : int32_t {
    kModelQVO = 0,
    kModelFACT = 1,
    kModelC4D = 2,
    kModelOBJ = 3,
    kModelDXF = 4,
    kModelLWO = 5,
    kModel3DS = 6,
};
constexpr int32_t kModelFormatCount = 7;
constexpr int32_t kModelFileBufferSize = 512000;

// "QVO" ... "3DS"; "Unknown" for any other index.
const char* modelFormatName(int32_t index);
// ".qvo" ... ".3ds"; null for any other index.
const char* modelFormatExtension(int32_t index);
// The index of the path's extension, compared exactly or ignoring case; -1.
int32_t modelFormatOfPath(const char* path, bool ignoreCase);

// ---- Material names --------------------------------------------------------

// Material (and layer) names by slot, filled from slot 0 upwards; the first
// empty slot ends the table. Names are kept whole: a name cut to fit a slot
// would no longer find the material it names. A full table takes no more
// names.
class MaterialNameTable {
public:
    // slots: the most names the table takes; 0 takes any number.
    explicit MaterialNameTable(int32_t slots);
    void clear();
    int32_t capacity() const { return slots_; }
    // The filled slots before the first empty one.
    int32_t count() const { return count_; }
    // "" beyond the slots.
    const char* name(int32_t slot) const;
    // Stores into the next free slot: its index, or -1 when the table is full.
    int32_t add(const char* name);
    // Overwrites one slot (the DXF reader keeps names by layer).
    void set(int32_t slot, const char* name);
    // The first slot before the first empty one that holds exactly name; -1.
    int32_t find(const char* name) const;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int32_t> first_;  // the lowest slot of each name
    int32_t slots_;
    int32_t count_ = 0;
};

// The first slot before the first empty one that holds exactly name; -1.
int32_t nameSlotIndex(const MaterialNameTable& table, const char* name);

// ---- Reading ---------------------------------------------------------------

// One object as the 3DS and LightWave readers collect it.
struct ImportMeshRecord {
    PolyMesh mesh;
    std::string name;
    float smoothingAngle = -1.0f;
};
using ImportMeshRecords = std::vector<std::unique_ptr<ImportMeshRecord>>;

// The whole file; false when it cannot be opened or read.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes);

// Bounds-checked reads over a byte range. A read past the end fills zeros
// and sets the failed flag; it never touches memory outside the range.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ >= size_; }
    // Clamped to the end.
    void seek(size_t position) { pos_ = position < size_ ? position : size_; }
    void skip(size_t count) { seek(count > remaining() ? size_ : pos_ + count); }
    const uint8_t* here() const { return data_ + pos_; }

    uint8_t u8();
    uint16_t u16be();
    uint32_t u32be();
    float f32be();
    double f64be();
    uint16_t u16le();
    uint32_t u32le();
    float f32le();
    bool bytes(void* out, size_t count);
    // Characters up to a NUL (consumed) or the end; at most maximum are kept.
    std::string cString(size_t maximum);

private:
    bool take(size_t count);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The lines of a text in memory, of any length. A line ends at LF, CR or
// CR LF; empty lines are kept.
class TextLines {
public:
    TextLines(const uint8_t* data, size_t size) : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}
    // The next line without its end; false at the end of the text.
    bool next(const char** begin, const char** end);
    int64_t lineCount() const { return lines_; }

private:
    const char* p_;
    const char* end_;
    int64_t lines_ = 0;
};

// Where the new objects of an import go.
struct ImportTarget {
    const char* path;
    TransformNode* parent;
    GrowArray<NamedObject*>* objects;
    SceneX* scene() const;
};

// What an importer has to tell the user about the file beside its objects
// (a file that ends early, entity kinds it does not read); empty when it has
// nothing to say. Every importer clears it when it starts; the import
// command shows it.
void clearImportNote();
void setImportNote(const std::string& note);
// The note after what it says already, a blank between.
void addImportNote(const std::string& note);
const std::string& importNote();
// "The file ends early; N objects were read."
void noteFileEndsEarly(int32_t objectsRead);

// Makes name (a buffer of 256 bytes) unique in the scene when it is taken;
// with dotRule a trailing digit first gets a "." after it.
void makeImportNameUnique(SceneX* scene, char* name, bool dotRule);

// The steps that turn one group of a reading mesh into an object.
struct ImportBuild {
    enum MeshPass { kCopy, kSplitConcave, kWeld };
    enum Pivot { kNoPivot, kPivotKeepMatrix, kPivotOnly };
    const char* name = "";
    bool setOrigName = true;
    const char* material = nullptr;
    MeshPass pass = kCopy;
    // Normals for a mesh without them; false when the reader smoothed the
    // whole reading mesh itself.
    bool smooth = true;
    double creaseAngle = 40.0;
    Pivot pivot = kPivotKeepMatrix;
    // Adds the polygons the weld left out (fewer than three corners), when given.
    int64_t* leftOut = nullptr;
};

// The polygons of a reading mesh by group, found in one pass, and the
// extraction of one group's polygons with only what they use, renumbered in
// order of first use (as extractGroupMesh does), in time of the group's size:
// a file of many groups is not scanned once per group. A polygon left with
// fewer than 3 corners (out-of-range corners are dropped) is not extracted;
// lines and points are.
class GroupedPolygons {
public:
    // The polygon indices of one group, in mesh order.
    struct Members {
        const int32_t* first;
        const int32_t* last;
        const int32_t* begin() const { return first; }
        const int32_t* end() const { return last; }
        size_t size() const { return size_t(last - first); }
        bool empty() const { return first == last; }
    };

    // Groups 0 to groups - 1; polygons of other groups are left out.
    GroupedPolygons(const PolyMesh& mesh, int32_t groups);
    Members of(int32_t group) const
    {
        const int32_t* base = members_.data();
        return Members{base + starts_[size_t(group)], base + starts_[size_t(group) + 1]};
    }
    bool has(int32_t group) const
    {
        return group >= 0 && size_t(group) + 1 < starts_.size() && starts_[size_t(group)] < starts_[size_t(group) + 1];
    }
    void extract(int32_t group, PolyMesh& target);

private:
    const PolyMesh& mesh_;
    // Every group's polygons one after another; group g's run from
    // starts_[g] to starts_[g + 1]: two blocks for a file of any number of
    // groups.
    std::vector<int32_t> starts_;
    std::vector<int32_t> members_;
    std::vector<int32_t> maps_[3];  // -1 where not used by the group being extracted
    // Work lists of extract, kept between its calls: the indices it marked in
    // maps_, and one polygon's renumbered lists.
    std::vector<int32_t> touched_[3];
    GrowArray<int32_t> lists_[3];
    PolygonCopy polygon_;
};

// Builds, appends and answers the object from the group's polygons; null
// (nothing left behind) when they give no polygon or no vertex.
ObjectP* buildImportedObject(const ImportTarget& target, GroupedPolygons& groups, int32_t group,
                             const ImportBuild& build);

// The objects of the 3DS and LightWave readers: for each record, and each
// group from 0 to groupCount - 1 that has polygons, one object named after
// the record ("Object %d" by a counter of the call when it has none), with
// the table's material of the group, concave polygons split, and the
// record's smoothing angle, else creaseAngle, for meshes without normals.
void buildRecordObjects(const ImportTarget& target, const ImportMeshRecords& records,
                        const MaterialNameTable& materials, int32_t groupCount, const float* creaseAngle,
                        ImportBuild::Pivot pivot);

// Creates a material under a name made unique with the "." rule; the name
// given (256 bytes) becomes the material's.
MaterialX* createImportMaterial(SceneX* scene, char* name);

// ---- Writing ---------------------------------------------------------------

// The test by which an object is written once per frame of the face-profile
// frame limit: by default an extruded object whose face is a profile
// sequence; null puts the default back.
using FramedObjectTest = bool (*)(ObjectBase* object);
void setFramedObjectTest(FramedObjectTest test);
bool isFramedObject(ObjectBase* object);
// Whether the object's material slots name section materials.
bool isExtrudedObject(ObjectBase* object);

// The mesh as polygons of at most `corners` corners, fanned from their first
// corner; concave polygons are cut into convex pieces first, so that no fan
// reaches outside its polygon.
void fanPolygons(const PolyMesh& mesh, PolyMesh& out, int32_t corners);

// One object and frame of the export walk; frame is -1 for an object written once.
struct ExportItem {
    ObjectBase* object;
    int32_t frame;
    int32_t frameCount;  // 1 for an object written once
    PolyMesh* mesh;      // of the export's mesh mode
};

// Visits the objects in order, once per frame for framed ones, with the
// profile frame set for each and set back after the object, also when visit
// throws. visit answers 0 to go on; anything else stops the walk and is
// answered.
int walkExportObjects(const GrowArray<NamedObject*>& objects, int meshMode,
                      const std::function<int(const ExportItem&)>& visit);

// The groups (-1, 0 ... 5) of a mesh's sections in writing order; empty when
// the mesh has no polygon of kind 0 in those groups.
std::vector<int32_t> exportSections(const PolyMesh& mesh);

enum class SectionNaming { kC4D, kDXF, kLWO, kOBJ };
// The section's name by the writer's rules ("Lumo Export" for group -1).
std::string exportSectionName(SectionNaming naming, const char* objectName, int32_t frame, int32_t group);

// The material of the object's slot for a section of group 0 to 5, else null.
MaterialX* sectionMaterial(ObjectBase* object, int32_t group);
// The material's diffuse colour, or grey 0.5.
ColorRGBA sectionColour(MaterialX* material);

// The distinct material names of the objects' slots 0 to 5 in order of first
// appearance.
void collectSlotMaterials(const GrowArray<NamedObject*>& objects, MaterialNameTable& table, bool extrudedOnly);
// The material of that name in the scene of the first object, or null.
MaterialX* findExportMaterial(const GrowArray<NamedObject*>& objects, const char* name);

// Growable output with in-place patching of earlier values.
class ByteSink {
public:
    std::vector<uint8_t> bytes;
    size_t size() const { return bytes.size(); }
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16be(uint32_t v);
    void u32be(uint32_t v);
    void f32be(float v);
    void u16le(uint32_t v);
    void u32le(uint32_t v);
    void f32le(float v);
    void raw(const void* data, size_t count);
    void text(const char* s) { raw(s, std::strlen(s)); }
    void patchU32be(size_t at, uint32_t v);
    void patchU32le(size_t at, uint32_t v);
};

// Writes the bytes beside path and renames them over it: 0, or -1 when the
// file cannot be made (the old file then stays as it was).
int writeModelFile(const char* path, const std::vector<uint8_t>& bytes);
// Same for writers that stream: fill writes into the open file.
int writeModelFileWith(const char* path, const std::function<int(BinaryFile&)>& fill);

// printf into a std::string in the C locale.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformatText(const char* format, va_list args);
