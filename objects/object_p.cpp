/*
 * Keeps an object's mesh, primitive settings and material slots, and reads, writes and copies them
 * as scene keywords. Keyword handlers pass parsed values to the setters, while an inline mesh
 * block is handed to a reader placed on the stream. Setters and edits mostly just raise flags;
 * mesh, localBounds and updateMesh act on them later, when data is asked for. Copying and
 * assigning share the geometry and slot helpers, and the naming mode decides whether materials are
 * shared, overwritten or duplicated. Version counters let holders of the mesh or the display cache
 * notice a change.
 */
#include "objects/object_p.h"

#include "foundation/scene_stream.h"
#include "objects/primitive_mesh.h"
#include "scene/geometry_cmd.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by primitive type for both reading and writing, so the order must follow the type
// constants.
const char* const kPrimitiveNames[] = {"CUSTOM",   "SPHERE",   "PLANE",    "CUBE", "CYLINDER", "CONE",
                                       "TORUS",    "PYRAMID3", "PYRAMID4", "DISK", "NULL"};
const char* const kFileTypeNames[] = {"QVO", "FACT", "C4D", "OBJ", "DXF", "LWO", "3DS"};

// The cast is unchecked: these handlers may only be registered for ObjectP, as
// registerObjectKeywords does.
ObjectP& objectOf(KeywordObject* object)
{
    return *static_cast<ObjectP*>(object);
}

// A slot refers to a named object of whatever kind, so the dynamic cast turns an empty slot or
// another kind into null.
MaterialX* materialOf(const NameHandle& slot)
{
    return dynamic_cast<MaterialX*>(static_cast<NamedObject*>(slot.value()));
}

MaterialX* materialOf(const RegEntry* entry)
{
    return entry ? dynamic_cast<MaterialX*>(static_cast<NamedObject*>(entry->value)) : nullptr;
}

// A name held by an object that is not a material is never taken for one:
// the copy then gets a unique name of its own.
int32_t modeBeside(const RegEntry* entry)
{
    return entry && entry->value ? kNamingUnique : kNamingKeep;
}

// ---- Keyword handlers --------------------------------------------------------

int materialKeyword(SceneStream& stream, KeywordObject* object)
{
    // Both tokens are read before anything changes, so a failed read leaves the slot as it was. A
    // slot number out of range is ignored and still counts as success.
    int32_t slot = 0;
    char name[256];
    if (stream.readInt(&slot) != 0 || stream.readToken(name, sizeof name) != 0)
        return -1;
    cleanObjectName(name);
    objectOf(object).setSlotMaterial(slot, name, 1);
    return 0;
}

int filenameKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[PathString::kSize];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    PathString path(text, true);
    objectOf(object).setFileName(path.c_str());
    return 0;
}

int fileTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[PathString::kSize];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    objectOf(object).parseFileType(word);
    return 0;
}

int origNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[256];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    objectOf(object).setOrigName(text);
    return 0;
}

int primitiveTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char word[256];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    // The search starts after CUSTOM, so that word, like an unknown one, leaves the type unchanged
    // and returns 0.
    for (int32_t type = ObjectP::kSphere; type <= ObjectP::kNull; ++type)
        if (std::strcmp(word, kPrimitiveNames[type]) == 0)
            objectOf(object).setPrimitiveType(type);
    return 0;
}

// Taking the setter as a template argument gives each keyword its own plain function, which is
// what registerKeyword is handed.
template <void (ObjectP::*set)(double)>
int doubleKeyword(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (stream.readDouble(&value) != 0)
        return -1;
    (objectOf(object).*set)(value);
    return 0;
}

// The index counts from 0 while the keywords count from 1: faceOn1 sets entry 0 and faceOn6 entry
// 5. Nonzero values are stored as 1.
template <int32_t index>
int faceOnKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    objectOf(object).setFaceOn(index, value != 0 ? 1 : 0);
    return 0;
}

}  // namespace

// An inline mesh block: a reader over the mesh goes on top of the stream.
int objectPBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    ObjectP& o = objectOf(object);
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    if (std::strcmp(word, "GeometryCmd") != 0)
        return -1;
    // A second block in one object appends to the mesh with a reader of its own.
    delete o.geometryReader_;
    // Cleared before the allocation: if new throws, the destructor would otherwise delete the old
    // reader a second time.
    o.geometryReader_ = nullptr;
    o.geometryReader_ = new GeometryCmd(&o.mesh_);
    // The object keeps ownership of the reader and deletes it at the next begin, at end or in the
    // destructor. The stream is only given the pointer.
    stream.pushObject(o.geometryReader_);
    return 0;
}

int objectPEndKeyword(SceneStream& stream, KeywordObject* object)
{
    ObjectP& o = objectOf(object);
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    if (std::strcmp(word, "ObjectP") != 0)
        return -1;
    delete o.geometryReader_;
    o.geometryReader_ = nullptr;
    stream.popObject();
    // Bounds and tangents are recomputed on the next request. The rebuild flag has no effect on a
    // custom object, whose mesh just read is therefore kept.
    o.markDirty(ObjectP::kRebuildPrimitive | ObjectP::kRefreshDerived);
    return 0;
}

NamedObject* createObjectP(SceneX* scene, const char* name)
{
    return new ObjectP(scene, name);
}

// Makes a sphere under the root with value 50, taking another name only if Primitive.1 is already
// in the registry.
ObjectP* createDefaultPrimitive(SceneX& scene)
{
    char name[256] = "Primitive.1";
    if (scene.nameRegistry().find(name))
        scene.makeNameUnique(name);
    auto* object = new ObjectP(&scene, name);
    // The type is set before the value because setPrimVal1 applies the rule of the current type:
    // for a sphere, 50 lands in all three values.
    object->setPrimitiveType(ObjectP::kSphere);
    object->setPrimVal1(50.0);
    object->setOrigName("");
    object->setParentByName("root");
    object->setFileName("");
    return object;
}

// ---- Construction --------------------------------------------------------------

ObjectP::ObjectP(SceneX* scene, const char* name) : ObjectBase(scene, name)
{
    setOrigName(name);
    hardShadingAngle_ = -1.0;
    registerKeywordsOnce();
    initSlots();
    localTransform().setOrder("trs");
}

// Shares the source's material entries by copying the handles, and takes over its display cache.
// The mesh is copied as built, so unlike the copy with a naming mode this one asks for no rebuild
// of its own.
ObjectP::ObjectP(SceneX* scene, const char* name, const ObjectP& source) : ObjectBase(scene, name, source)
{
    copyGeometryFrom(source);
    frontList_.assign(source.frontList_);
    backList_.assign(source.backList_);
    displayCache_ = source.displayCache_;
    displayStamp_ = source.displayStamp_;
    // Equal to the geometryVersion_ set below, so the copied cache is recorded as belonging to the
    // copied mesh.
    displayVersion_ = 1;
    flags_ = source.flags_ | kRefreshDerived;
    geometryVersion_ = 1;
    localTransform().setOrder("trs");
}

// Used where materials may have to be copied as well. The display cache is not taken over, and a
// primitive is rebuilt on the next mesh request.
ObjectP::ObjectP(SceneX* scene, const ObjectP& source, int32_t namingMode) : ObjectBase(scene, source, namingMode)
{
    copyGeometryFrom(source);
    flags_ = source.flags_ | kRebuildPrimitive | kRefreshDerived;
    geometryVersion_ = 1;
    localTransform().setOrder("trs");
    copySlots(source, namingMode);
}

// Both lists end up with exactly kSlotCount entries. Positions the source lacks get defaultMtl, so
// no slot is left unbound.
void ObjectP::copySlots(const ObjectP& source, int32_t namingMode)
{
    for (uint8_t front : {uint8_t(1), uint8_t(0)}) {
        const GrowArray<NameHandle>& from = front ? source.frontList_ : source.backList_;
        GrowArray<NameHandle>& to = meshForMode(front);
        to.setCount(kSlotCount);
        for (int32_t i = 0; i < kSlotCount; ++i) {
            if (i < from.count)
                copySlot(to[i], from[i], source, namingMode);
            else
                to[i].bind(scene()->nameRegistry(), "defaultMtl");
        }
    }
}

// Decides per slot whether the material is shared, named, overwritten or copied. The tests run in
// order, so each branch may rely on the earlier ones having failed; from the last three on, entry
// is known to exist.
void ObjectP::copySlot(NameHandle& slot, const NameHandle& from, const ObjectP& source, int32_t namingMode)
{
    Registry& names = scene()->nameRegistry();
    if (namingMode == kNamingUniqueNamesOnly) {
        slot = from;
        return;
    }
    MaterialX* material = materialOf(from);
    if (!material) {
        slot.bind(names, "defaultMtl");
        return;
    }
    RegEntry* entry = names.find(material->name());
    // The slot binds to the name the new copy ended up with, since the naming mode may have
    // changed it from the source's.
    if (namingMode == kNamingUniqueNewCopies || !entry) {
        slot.bind(names, (new MaterialX(scene(), *material, namingMode))->name());
    } else if (namingMode != kNamingKeep) {
        // Modes 1, 3 and 4 name the target's entry and leave its material alone.
        slot.bind(names, material->name());
    } else if (source.scene() == scene()) {
        // Within one scene the source's entry is already the right one, and assigning the material
        // would only copy it onto itself.
        slot = from;
    } else if (MaterialX* held = materialOf(entry)) {
        // Changes the material held by this scene in place, so other objects here that use it
        // change too.
        held->assign(*material);
        slot.bind(names, held->name());
    } else {
        slot.bind(names, (new MaterialX(scene(), *material, modeBeside(entry)))->name());
    }
}

void ObjectP::assign(const ObjectP& source)
{
    takeFrom(source, true);
}

void ObjectP::mergeFrom(const ObjectP& source)
{
    takeFrom(source, false);
}

// Common body of assign and mergeFrom. Only overwriting replaces this scene's materials of the
// same name and takes the source's display cache.
void ObjectP::takeFrom(const ObjectP& source, bool overwrite)
{
    if (&source == this)
        return;
    copySettings(source);
    // Assigning overwrites this scene's same-named materials as a mode-0 copy
    // does; merging names them as a mode-1 copy does.
    copySlots(source, overwrite ? kNamingKeep : kNamingUnique);
    copyGeometryFrom(source);
    // The source's flags come along with its mesh because they describe it, for instance whether
    // it was built for rendering.
    flags_ = source.flags_ | kRefreshDerived;
    bumpChangeCounter(geometryVersion_);
    if (overwrite) {
        displayCache_ = source.displayCache_;
        displayStamp_ = source.displayStamp_;
        // Set after the counter was bumped, so the copied cache is recorded under the new version.
        displayVersion_ = geometryVersion_;
    }
}

// Covers a mesh block that was begun but never ended, where the reader is still held.
ObjectP::~ObjectP()
{
    delete geometryReader_;
}

void ObjectP::initSlots()
{
    frontList_.step = 10;
    backList_.step = 10;
    worldVertices_.step = worldNormals_.step = tangents_.step = bitangents_.step = 10;
    // The lists need their full length before resolveMaterials, which only fills entries that
    // exist.
    frontList_.setCount(kSlotCount);
    backList_.setCount(kSlotCount);
    resolveMaterials();
}

// What both copies take of the source besides settings and material slots.
void ObjectP::copyGeometryFrom(const ObjectP& source)
{
    filename_ = source.filename_;
    fileType_ = source.fileType_;
    origName_ = source.origName_;
    hardShadingAngle_ = source.hardShadingAngle_;
    primitiveType_ = source.primitiveType_;
    std::memcpy(primVal_, source.primVal_, sizeof primVal_);
    std::memcpy(faceOn_, source.faceOn_, sizeof faceOn_);
    flatPreview_ = source.flatPreview_;
    flatRender_ = source.flatRender_;
    mesh_.assign(source.mesh_);
    localBounds_ = source.localBounds_;
    worldVertices_.assign(source.worldVertices_);
    worldNormals_.assign(source.worldNormals_);
    tangents_.assign(source.tangents_);
    bitangents_.assign(source.bitangents_);
}

// One registry shared by the whole class, created on the first call.
Registry* ObjectP::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// The keywords go into the class's one registry with the first object made;
// every later object would only count them again.
void ObjectP::registerKeywordsOnce()
{
    // The language runs a static's initialiser once, even with several threads. The captured this
    // is used only during that first run.
    static const bool registered = [this] {
        registerObjectKeywords();
        return true;
    }();
    (void)registered;
}

void ObjectP::registerObjectKeywords()
{
    registerBaseObjectKeywords();
    registerKeyword("material", materialKeyword);
    registerKeyword("filename", filenameKeyword);
    registerKeyword("fileType", fileTypeKeyword);
    registerKeyword("origName", origNameKeyword);
    registerKeyword("primitiveType", primitiveTypeKeyword);
    registerKeyword("primVal1", doubleKeyword<&ObjectP::setPrimVal1>);
    registerKeyword("primVal2", doubleKeyword<&ObjectP::setPrimVal2>);
    registerKeyword("primVal3", doubleKeyword<&ObjectP::setPrimVal3>);
    registerKeyword("faceOn1", faceOnKeyword<0>);
    registerKeyword("faceOn2", faceOnKeyword<1>);
    registerKeyword("faceOn3", faceOnKeyword<2>);
    registerKeyword("faceOn4", faceOnKeyword<3>);
    registerKeyword("faceOn5", faceOnKeyword<4>);
    registerKeyword("faceOn6", faceOnKeyword<5>);
    registerKeyword("flatPreview", doubleKeyword<&ObjectP::setFlatPreview>);
    registerKeyword("flatRender", doubleKeyword<&ObjectP::setFlatRender>);
    registerKeyword("begin", objectPBeginKeyword);
    registerKeyword("end", objectPEndKeyword);
}

// ---- Writing ---------------------------------------------------------------------

int ObjectP::writeKeywords(SceneStream& stream)
{
    // A failed line does not stop the writing: the rest still goes out, and one failure is enough
    // to make the result -1.
    int result = ObjectBase::writeKeywords(stream);
    auto line = [&result](int r) {
        if (r != 0)
            result = -1;
    };
    // Paths and names may hold quotes: they are written escaped.
    auto quotedLine = [&stream](const char* keyword, const char* text) {
        stream.formatLine("%s", keyword);
        stream.appendQuoted(text);
        stream.appendLineFeed();
        return stream.writeLine();
    };
    char typeName[8];
    fileTypeName(typeName);
    line(quotedLine("filename", filename_.c_str()));
    line(writeFormattedLine(stream, "fileType \"%s\"\n", typeName));
    line(quotedLine("origName", origName_.c_str()));
    line(writeFormattedLine(stream, "selected %d\n", isSelected() ? 1 : 0));
    // A type outside the table is written as CUSTOM rather than read past its end.
    const char* primitive =
        primitiveType_ >= kSphere && primitiveType_ <= kNull ? kPrimitiveNames[primitiveType_] : "CUSTOM";
    line(writeFormattedLine(stream, "primitiveType %s\n", primitive));
    line(writeFormattedLine(stream, "primVal1 %f\n", primVal_[0]));
    line(writeFormattedLine(stream, "primVal2 %f\n", primVal_[1]));
    line(writeFormattedLine(stream, "primVal3 %f\n", primVal_[2]));
    for (int k = 1; k <= 6; ++k)
        line(writeFormattedLine(stream, "faceOn%d %d\n", k, faceOn_[k - 1] ? 1 : 0));
    line(writeFormattedLine(stream, "flatPreview %f\n", flatPreview_));
    line(writeFormattedLine(stream, "flatRender %f\n", flatRender_));
    // Writes the front list, the same side that materialKeyword fills when reading.
    for (int32_t i = 0; i < frontList_.count; ++i) {
        stream.formatLine("material %d", static_cast<int>(i));
        stream.appendQuoted(frontList_[i].name());
        stream.appendLineFeed();
        line(stream.writeLine());
    }
    // Only a custom mesh is stored. A primitive can be generated again from the type and values
    // written above.
    if (primitiveType_ == kCustom) {
        GeometryCmd block(&mesh_);
        line(block.writeObject(stream));
    }
    return result;
}

// ---- Slots and settings ------------------------------------------------------------

void ObjectP::markInUse()
{
    // Slots are bound by name and may hold another kind of object, so the kind is checked before
    // marking.
    NamedObject::markInUse();
    for (GrowArray<NameHandle>* list : {&frontList_, &backList_})
        for (int32_t i = 0; i < list->count; ++i)
            if (NamedObject* m = static_cast<NamedObject*>((*list)[i].value()))
                if (m->kindCode() == kKindMaterial)
                    m->markInUse();
}

void ObjectP::resolveMaterials()
{
    // One look-up of the name; every other slot shares its entry.
    NameHandle defaultMaterial(scene()->nameRegistry(), "defaultMtl");
    for (GrowArray<NameHandle>* list : {&frontList_, &backList_})
        for (int32_t i = 0; i < list->count; ++i)
            (*list)[i] = defaultMaterial;
}

void ObjectP::setSlotMaterial(int32_t slot, const char* name, uint8_t front)
{
    GrowArray<NameHandle>& list = meshForMode(front);
    if (slot < 0 || slot >= list.count || !name)
        return;
    list[slot].bind(scene()->nameRegistry(), name);
}

// Returns null for a slot out of range. The pointer leads into the list itself, so changes through
// it affect the object.
NameHandle* ObjectP::materialSlot(int32_t slot, uint8_t front)
{
    GrowArray<NameHandle>& list = meshForMode(front);
    return slot >= 0 && slot < list.count ? &list[slot] : nullptr;
}

// Returns the material, not its name, and null where the slot holds none. Unlike slotMaterial it
// does not fall back to defaultMtl.
MaterialX* ObjectP::slotMaterialName(int32_t slot, uint8_t front)
{
    NameHandle* handle = materialSlot(slot, front);
    return handle ? materialOf(*handle) : nullptr;
}

// Takes a polygon index, not a slot number. A bad index, a bad slot or a slot without a material
// falls back to defaultMtl; the result is null if the scene has no such material.
MaterialX* ObjectP::slotMaterial(int32_t face, uint8_t front)
{
    GrowArray<NameHandle>& list = meshForMode(front);
    if (list.count > 0) {
        int32_t slot = faceMaterialSlot(face, front);
        if (slot >= 0 && slot < list.count)
            if (MaterialX* m = materialOf(list[slot]))
                return m;
    }
    return dynamic_cast<MaterialX*>(scene()->findMaterial("defaultMtl"));
}

// Looks through all front slots, whether or not a polygon uses them. One material with
// transparency above 0 or a transparency map is enough.
bool ObjectP::hasMappedMaterial(uint8_t flag)
{
    if (!flag || frontList_.count == 0)
        return false;
    for (int32_t i = 0; i < frontList_.count; ++i)
        if (MaterialX* m = slotMaterialName(i, 1))
            if (m->transparency() > 0.0 || m->transparencyMap())
                return true;
    return false;
}

// The polygon record holds one slot for each side. The -1 for a bad index fails the range check in
// slotMaterial and so leads to the default material.
int32_t ObjectP::faceMaterialSlot(int32_t face, uint8_t front)
{
    if (face < 0 || face >= mesh_.polygonCount())
        return -1;
    const MeshPolygon& p = mesh_.polygonRecord(face);
    return front ? p.group : p.backSlot;
}

// Compares the materials of both sides slot by slot, not vertices. Other kinds than 1 and objects
// of another class name never match.
bool ObjectP::sameGeometry(int kind, ObjectBase* other)
{
    ObjectP* o = dynamic_cast<ObjectP*>(other);
    if (kind != 1 || !o || std::strcmp(o->className(), "ObjectP") != 0)
        return false;
    for (uint8_t front : {uint8_t(1), uint8_t(0)}) {
        GrowArray<NameHandle>& mine = meshForMode(front);
        GrowArray<NameHandle>& theirs = o->meshForMode(front);
        if (mine.count != theirs.count)
            return false;
        for (int32_t i = 0; i < mine.count; ++i)
            if (mine[i].resolve() != theirs[i].resolve())
                return false;
    }
    return true;
}

MeshDisplayArrays* ObjectP::displayCache(int32_t* outStamp, int32_t* outVersion)
{
    if (outStamp)
        *outStamp = displayStamp_;
    if (outVersion)
        *outVersion = displayVersion_;
    return &displayCache_;
}

// With keepVersion set, only the stamp changes and the cache stays recorded under the version it
// had.
void ObjectP::setDisplayCache(int32_t stamp, uint8_t keepVersion)
{
    displayStamp_ = stamp;
    if (!keepVersion)
        displayVersion_ = geometryVersion_;
}

// Only the parts a shape has are checked: a cylinder looks at entries 0 to 2 and ignores the rest.
// Types without switchable parts count as complete.
bool ObjectP::allFacesOn()
{
    int32_t parts = 0;
    switch (primitiveType_) {
    case kCube: parts = 6; break;
    case kCylinder: parts = 3; break;
    case kCone: parts = 2; break;
    case kPyramid3: parts = 4; break;
    case kPyramid4: parts = 5; break;
    default: return true;
    }
    for (int32_t i = 0; i < parts; ++i)
        if (!faceOn_[i])
            return false;
    return true;
}

// Without resmooth the angle is only stored. Otherwise mesh(1) first runs a pending rebuild, so
// smoothing works on the current mesh, and updateMesh then refreshes what depends on it.
void ObjectP::setHardShadingAngle(double angle, uint8_t resmooth)
{
    hardShadingAngle_ = angle;
    if (!resmooth)
        return;
    markDirty(kRefreshDerived);
    displayStamp_ = 0;
    if (PolyMesh* m = mesh(1))
        m->smoothNormals(angle, false);
    updateMesh(1);
}

// Returns null if a needed rebuild fails, leaving outVersion unwritten. The version is read after
// the rebuild, so it matches the returned mesh.
PolyMesh* ObjectP::mesh(int mode, int32_t* outVersion)
{
    if (needsRebuild(mode) && buildPrimitiveMesh(this, mode) != 0)
        return nullptr;
    if (outVersion)
        *outVersion = geometryVersion_;
    return &mesh_;
}

// One mesh serves both modes: mode 0 needs it not built for rendering, other modes need it built
// so. Alternating between them therefore rebuilds a primitive each time. A custom mesh has no
// generator and is never rebuilt.
bool ObjectP::needsRebuild(int mode) const
{
    if (primitiveType_ == kCustom)
        return false;
    if (flags_ & kRebuildPrimitive)
        return true;
    return mode == 0 ? (flags_ & kBuiltForRender) != 0 : (flags_ & kBuiltForRender) == 0;
}

// The stored box is returned unless a refresh is pending; only then does the mode matter.
Box3 ObjectP::localBounds(int meshMode)
{
    if (flags_ & kRefreshDerived)
        updateMesh(meshMode);
    return localBounds_;
}

// To be called after editing the mesh directly, so that bounds, tangents and world arrays are
// recomputed when next requested.
void ObjectP::meshChanged()
{
    displayStamp_ = 0;
    // Moved vertices also leave the world copies stale.
    flags_ |= kRefreshDerived | kWorldStale;
}

void ObjectP::setFileName(const char* path)
{
    filename_.assign(path ? path : "");
    bumpChangeCounter(geometryVersion_);
}

// Starting from 0 makes null, an unknown word and QVO all end as type 0, which is why the loop can
// begin at kFACT.
void ObjectP::parseFileType(const char* text)
{
    fileType_ = 0;
    for (int32_t type = kFACT; type <= k3DS; ++type)
        if (text && std::strcmp(text, kFileTypeNames[type]) == 0)
            fileType_ = type;
}

// The buffer must hold 8 characters: Unknown has seven letters and the terminator.
void ObjectP::fileTypeName(char* buffer) const
{
    std::snprintf(buffer, 8, "%s", fileType_ >= 0 && fileType_ <= k3DS ? kFileTypeNames[fileType_] : "Unknown");
}

// Keeps at most 255 characters and returns the stored length plus one: 3 characters give 4, and
// 300 give 256.
int32_t ObjectP::setOrigName(const char* text)
{
    const char* from = text ? text : "";
    origName_.assign(from, std::min<size_t>(std::strlen(from), 255));
    return static_cast<int32_t>(origName_.size()) + 1;
}

void ObjectP::setPrimVal1(double value)
{
    primVal_[0] = value;
    applyPrimitiveRule();
}

void ObjectP::setPrimVal2(double value)
{
    primVal_[1] = value;
    applyPrimitiveRule();
}

void ObjectP::setPrimVal3(double value)
{
    primVal_[2] = value;
    applyPrimitiveRule();
}

// Ties dependent values to the first one after each setter, so setting a tied value alone has no
// lasting effect: with a cylinder whose first value is 5, setPrimVal3(7) ends with 5 again.
void ObjectP::applyPrimitiveRule()
{
    switch (primitiveType_) {
    case kSphere:
        primVal_[1] = primVal_[0];
        primVal_[2] = primVal_[0];
        break;
    case kCylinder:
    case kCone:
    case kPyramid3:
    case kPyramid4:
        primVal_[2] = primVal_[0];
        break;
    default:
        break;
    }
}

void ObjectP::setFaceOn(int32_t index, uint8_t on)
{
    if (index >= 0 && index < 6)
        faceOn_[index] = on;
}

// An index outside the six entries reads as on, while setFaceOn ignores it.
uint8_t ObjectP::faceOn(int32_t index) const
{
    return index >= 0 && index < 6 ? faceOn_[index] : 1;
}

// An unchanged value returns early, which spares the primitive a rebuild.
void ObjectP::setFlatPreview(double value)
{
    if (value == flatPreview_)
        return;
    flatPreview_ = value;
    flags_ |= kRebuildPrimitive;
}

void ObjectP::setFlatRender(double value)
{
    if (value != flatRender_)
        flatRender_ = value;
}
