/*
 * Implements an object whose mesh is built from a face profile and a style, both held as names in
 * the scene's registry and looked up at each use. Setters and keyword handlers only store values
 * and raise flags. The work happens on request, when mesh() or updateBounds() asks needsRebuild(),
 * which compares the flags and the remembered change counters with the current ones. Material
 * slots belong to the style, so objects that share a style share them too. The second half keeps
 * text blocks consistent: each character object's face holds an index into its block, and removing
 * or restoring characters must shift the indices of the others.
 */
#include "objects/object_x.h"

#include "foundation/diagnostics.h"
#include "foundation/scene_stream.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_t.h"
#include "objects/reference_copy.h"
#include "objects/text_block.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One setting for all ObjectX instances. Only the value 1 selects the draft tiles in tileSize().
uint8_t gDraftQuality = 0;

ObjectX& objectOf(KeywordObject* object)
{
    return *static_cast<ObjectX*>(object);
}

NamedObject* boundObject(const NameHandle& handle)
{
    return static_cast<NamedObject*>(handle.value());
}

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// ---- Keyword handlers ----------------------------------------------------------

template <int (ObjectX::*set)(const char*)>
int nameKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    // The name is cleaned in place before the setter sees it. The setter's own result is dropped,
    // so the line fails only when no token can be read.
    cleanObjectName(name);
    (objectOf(object).*set)(name);
    return 0;
}

// Flatnesses and meshing lengths must be positive and finite: any other
// value fails its line and the field keeps what it held.
template <void (ObjectX::*set)(double)>
int lengthKeyword(SceneStream& stream, KeywordObject* object)
{
    double value = 0.0;
    if (stream.readDouble(&value) != 0 || !positiveFinite(value))
        return -1;
    (objectOf(object).*set)(value);
    return 0;
}

template <void (ObjectX::*set)(double, double)>
int tileKeyword(SceneStream& stream, KeywordObject* object)
{
    double x = 0.0, y = 0.0;
    // Both numbers are read and checked before the setter runs, so a line with a good x and a bad
    // y leaves the stored pair as it was.
    if (stream.readDouble(&x) != 0 || stream.readDouble(&y) != 0 || !positiveFinite(x) || !positiveFinite(y))
        return -1;
    (objectOf(object).*set)(x, y);
    return 0;
}

int meshingOnKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    objectOf(object).setMeshingOn(value != 0);
    return 0;
}

// Stands in for the slot list of an object without a style, so that meshForMode() can return a
// reference in every case. The one list is shared by all such objects and must stay empty.
GrowArray<NameHandle>& emptyMaterialList()
{
    static GrowArray<NameHandle> list;
    return list;
}

}  // namespace

NamedObject* createObjectX(SceneX* scene, const char* name)
{
    return new ObjectX(scene, name);
}

void ObjectX::setDraftQuality(uint8_t draft)
{
    gDraftQuality = draft;
}

uint8_t ObjectX::draftQuality()
{
    return gDraftQuality;
}

// ---- Construction --------------------------------------------------------------

ObjectX::ObjectX(SceneX* scene, const char* name) : ObjectBase(scene, name)
{
    registerObjectKeywords();
    initArrays();
}

// The copy stays in the same scene, so it binds the same face and style as the source and takes
// over the built mesh and display arrays instead of building them again.
ObjectX::ObjectX(SceneX* scene, const char* name, const ObjectX& source) : ObjectBase(scene, name, source)
{
    initArrays();
    face_ = source.face_;
    style_ = source.style_;
    // The source's flags come along, so a source that was due for a rebuild yields a copy that is
    // too. The bounds are flagged in addition, to be measured from the copied vertices.
    rebuildFlags_ = source.rebuildFlags_ | kBoundsStale;
    copyMeshSettings(source);
    capsMesh_.assign(source.capsMesh_);
    builtMesh_.assign(source.builtMesh_);
    displayArrays_ = source.displayArrays_;
    displayStamp_ = source.displayStamp_;
    // Both versions restart at the same number, which marks the copied display arrays as belonging
    // to the copied mesh, just as setDisplayCache() does when it sets them equal.
    geometryVersion_ = 1;
    displayVersion_ = 1;
}

// This copy may go to another scene, so face and style are copied by the naming mode. No mesh is
// taken over: the flags are set to kDirty alone and the first request builds it.
ObjectX::ObjectX(SceneX* scene, const ObjectX& source, int32_t namingMode) : ObjectBase(scene, source, namingMode)
{
    initArrays();
    copyFace(source, namingMode);
    copyStyle(source, namingMode);
    copyMeshSettings(source);
    rebuildFlags_ = kDirty;
    if (!source.isTextCharacter())
        return;
    auto* from = dynamic_cast<ProfileT*>(source.faceProfile());
    auto* to = dynamic_cast<ProfileT*>(faceProfile());
    // When the naming mode leaves both objects on one and the same profile, its character index is
    // already right and must not be touched.
    if (!from || !to || from == to)
        return;
    TextBlock* block = from->textBlock();
    if (scene == source.scene()) {
        // A character copied in its own scene gets a record of its own.
        if (TextChar* record = from->textChar()) {
            block->appendChar(new TextChar(*record));
            // The new record was appended, so it is the last one: in a block that held 5
            // characters the count is now 6 and the index becomes 5.
            to->setCharIndex(block->characterCount() - 1);
        }
    } else if (block && to->textBlock()) {
        // The index is carried over unchanged, so the target's block must hold its characters in
        // the same order as the source's.
        to->setCharIndex(from->charIndex());
    }
}

ObjectX::~ObjectX() = default;

void ObjectX::initArrays()
{
    // Ties both handles to this scene's registry under a placeholder name until a setter or a copy
    // step binds the real one.
    face_.bind(scene()->nameRegistry(), "unnamed");
    style_.bind(scene()->nameRegistry(), "unnamed");
}

// Writes the fields directly and not through the setters, so nothing is marked dirty here. The
// calling constructors set rebuildFlags_ themselves.
void ObjectX::copyMeshSettings(const ObjectX& source)
{
    meshingOn_ = source.meshingOn_;
    draftTiles_ = source.draftTiles_;
    bestTiles_ = source.bestTiles_;
    draftEdgeMeshing_ = source.draftEdgeMeshing_;
    bestEdgeMeshing_ = source.bestEdgeMeshing_;
    flatPreview_ = source.flatPreview_;
    flatRender_ = source.flatRender_;
}

Registry* ObjectX::keywordRegistry()
{
    // A function-local static, made at the first call and shared by all instances. That is why the
    // handlers get the object as an argument.
    static Registry registry(4093);
    return &registry;
}

void ObjectX::registerObjectKeywords()
{
    registerBaseObjectKeywords();
    registerKeyword("face", nameKeyword<&ObjectX::setFace>);
    registerKeyword("style", nameKeyword<&ObjectX::setStyle>);
    registerKeyword("flatPreview", lengthKeyword<&ObjectX::setFlatPreview>);
    registerKeyword("flatRender", lengthKeyword<&ObjectX::setFlatRender>);
    registerKeyword("meshingOn", meshingOnKeyword);
    registerKeyword("draftTileResolution", tileKeyword<&ObjectX::setDraftTileResolution>);
    registerKeyword("bestTileResolution", tileKeyword<&ObjectX::setBestTileResolution>);
    registerKeyword("draftEdgeMeshing", lengthKeyword<&ObjectX::setDraftEdgeMeshing>);
    registerKeyword("bestEdgeMeshing", lengthKeyword<&ObjectX::setBestEdgeMeshing>);
    registerKeyword("end", endKeywordHandler);
}

int ObjectX::writeKeywords(SceneStream& stream)
{
    int result = ObjectBase::writeKeywords(stream);
    // Remembers a failure without stopping: the remaining lines are still tried, and a later
    // success does not clear an earlier -1, including one from the base class.
    auto line = [&result](int r) {
        if (r != 0)
            result = -1;
    };
    line(writeFormattedLine(stream, "face \"%s\"\n", face_.name()));
    line(writeFormattedLine(stream, "style \"%s\"\n", style_.name()));
    line(writeFormattedLine(stream, "flatPreview %f\n", flatPreview_));
    line(writeFormattedLine(stream, "flatRender %f\n", flatRender_));
    line(writeFormattedLine(stream, "selected %d\n", isSelected() ? 1 : 0));
    line(writeFormattedLine(stream, "meshingOn %d\n", meshingOn_ ? 1 : 0));
    line(writeFormattedLine(stream, "draftTileResolution %f %f\n", draftTiles_.x, draftTiles_.y));
    line(writeFormattedLine(stream, "bestTileResolution %f %f\n", bestTiles_.x, bestTiles_.y));
    line(writeFormattedLine(stream, "draftEdgeMeshing %f\n", draftEdgeMeshing_));
    line(writeFormattedLine(stream, "bestEdgeMeshing %f\n", bestEdgeMeshing_));
    return result;
}

// ---- Face, style and settings ------------------------------------------------------

ProfileBase* ObjectX::faceProfile() const
{
    return boundProfile(face_);
}

ObjectXStyle* ObjectX::extrusionStyle() const
{
    NamedObject* object = boundObject(style_);
    // The name may be bound to an object of any kind, so kind and type are both checked. Callers
    // treat null as having no style.
    return object && object->kindCode() == kKindObjectStyle ? dynamic_cast<ObjectXStyle*>(object) : nullptr;
}

TextChar* ObjectX::textChar() const
{
    auto* character = dynamic_cast<ProfileT*>(faceProfile());
    return character ? character->textChar() : nullptr;
}

// Compares the exact class name, so a type derived from ProfileT that reports its own name is not
// a text character. A true result is what permits the static_cast to ProfileT in the functions
// further down.
bool ObjectX::isTextCharacter() const
{
    ProfileBase* face = faceProfile();
    return face && std::strcmp(face->className(), "ProfileT") == 0;
}

void ObjectX::bindName(NameHandle& handle, const char* name)
{
    handle.bind(scene()->nameRegistry(), name);
}

int ObjectX::setFace(const char* name)
{
    bindName(face_, name);
    // The dirty flag alone forces the rebuild; resetting the counter drops what was remembered
    // about the previous face.
    cachedFaceCounter_ = 0;
    rebuildFlags_ |= kDirty;
    bumpChangeCounter(geometryVersion_);
    return 0;
}

int ObjectX::setStyle(const char* name)
{
    // The name is kept only if something is already registered under it with a value; otherwise
    // the default style is bound. A style must therefore exist before an object refers to it,
    // whereas setFace() binds any name as given.
    RegEntry* entry = scene()->nameRegistry().find(name);
    bindName(style_, entry && entry->value ? name : "defaultObjXStyle");
    rebuildFlags_ |= kDirty;
    cachedStyleCounter_ = cachedBevelCounter_ = cachedPerimCounter_ = cachedHoleCounter_ = 0;
    return 0;
}

void ObjectX::setFlatPreview(double value)
{
    // An unchanged value returns early, so setting it again does not cost a rebuild.
    if (value == flatPreview_)
        return;
    flatPreview_ = value;
    rebuildFlags_ |= kDirty;
}

void ObjectX::setFlatRender(double value)
{
    // Marks nothing dirty: a mesh already built for mode 1 stays in use until something else asks
    // for a rebuild.
    flatRender_ = value;
}

void ObjectX::setMeshingOn(bool on)
{
    meshingOn_ = on ? 1 : 0;
    markDirty(kDirty);
}

void ObjectX::setDraftTileResolution(double x, double y)
{
    draftTiles_ = Vec2(x, y);
    markDirty(kDirty);
}

void ObjectX::setBestTileResolution(double x, double y)
{
    bestTiles_ = Vec2(x, y);
    markDirty(kDirty);
}

void ObjectX::setDraftEdgeMeshing(double length)
{
    draftEdgeMeshing_ = length;
    markDirty(kDirty);
}

void ObjectX::setBestEdgeMeshing(double length)
{
    bestEdgeMeshing_ = length;
    markDirty(kDirty);
}

Vec2 ObjectX::tileSize() const
{
    return gDraftQuality == 1 ? draftTiles_ : bestTiles_;
}

// The angle is stored in every case. A zero apply or a negative angle stops there and leaves the
// current mesh valid.
void ObjectX::setHardShadingAngle(double angle, uint8_t apply)
{
    hardShadingAngle_ = angle;
    if (!apply || angle < 0.0)
        return;
    rebuildFlags_ |= kDirty;
    // Raising the face's counter also reaches the other objects built from this profile, since
    // needsRebuild() finds that their remembered value no longer matches.
    if (ProfileBase* face = faceProfile())
        face->bumpChangeCounter();
    bumpChangeCounter(geometryVersion_);
}

void ObjectX::setPersistent(uint8_t value)
{
    persistent = value;
    // Either pointer may be null, and a profile or style whose keepFlag is set keeps its own
    // persistence.
    for (NamedObject* other : {static_cast<NamedObject*>(faceProfile()), static_cast<NamedObject*>(extrusionStyle())})
        if (other && !other->keepFlag)
            other->setPersistent(value);
}

void ObjectX::markInUse()
{
    mark = 1;
    // Only a profile and a style pass the mark on: a name bound to another
    // object (this one, say) would otherwise mark in circles.
    if (ProfileBase* face = faceProfile())
        face->markInUse();
    if (ObjectXStyle* style = extrusionStyle())
        style->markInUse();
}

// ---- Mesh requests ---------------------------------------------------------------------

bool ObjectX::needsRebuild(int mode) const
{
    // The tests go from the cheapest to those that look up profiles. Any single difference is
    // enough, and only when all inputs match does the mode decide.
    if (rebuildFlags_ & kDirty)
        return true;
    ProfileBase* face = faceProfile();
    ObjectXStyle* style = extrusionStyle();
    if (!face || !style)
        return true;
    if (face->changeCounter() != cachedFaceCounter_ || style->styleCounter() != cachedStyleCounter_ ||
        style->bevelCounter() != cachedBevelCounter_)
        return true;
    ProfileBase* perim = style->perimProfile();
    ProfileBase* hole = style->holeProfile();
    // A missing perimeter or hole profile counts as 0. If the remembered hole counter is 7 and the
    // style loses its hole profile, 0 differs from 7 and the mesh is rebuilt.
    if ((perim ? perim->changeCounter() : 0) != cachedPerimCounter_ ||
        (hole ? hole->changeCounter() : 0) != cachedHoleCounter_)
        return true;
    // One mesh is kept for both modes, and kBuiltForRender tells which it is. Mode 1 needs the
    // flag set and mode 0 needs it clear; other modes accept whichever mesh is there.
    if (mode == 1)
        return (rebuildFlags_ & kBuiltForRender) == 0;
    if (mode == 0)
        return (rebuildFlags_ & kBuiltForRender) != 0;
    return false;
}

PolyMesh* ObjectX::mesh(int mode, int32_t* outVersion)
{
    // Checked first because needsRebuild() also answers true for missing inputs, and a rebuild
    // would then start without them.
    if (!boundObject(face_) || !extrusionStyle()) {
        engineDiagnostic("ObjectX: bad profile input.");
        return nullptr;
    }
    if (needsRebuild(mode) && rebuildMesh(mode) != 0)
        return nullptr;
    // Read after the rebuild, so the version belongs to the mesh returned. The pointer refers to
    // the object's own mesh, whose contents a later rebuild replaces. On failure outVersion is
    // left untouched.
    if (outVersion)
        *outVersion = geometryVersion_;
    return &builtMesh_;
}

int ObjectX::updateBounds(int mode)
{
    // The rebuild must come first, because the bounds are measured from the built vertices. If it
    // fails, its result is passed on and the old bounds stay.
    if (needsRebuild(mode)) {
        int result = rebuildMesh(mode);
        if (result != 0)
            return result;
    }
    if (rebuildFlags_ & kBoundsStale)
        measureBounds();
    return 0;
}

void ObjectX::measureBounds()
{
    // Starts from a default box, which is also the result for a mesh without vertices.
    bounds_ = Box3();
    for (const Vec3& v : builtMesh_.vertices()) {
        bounds_.x.include(v.x);
        bounds_.y.include(v.y);
        bounds_.z.include(v.z);
    }
    rebuildFlags_ &= ~kBoundsStale;
}

Box3 ObjectX::localBounds(int meshMode)
{
    // The result of updateBounds() is not passed on: after a failed rebuild the caller gets the
    // bounds as they were last measured.
    if (needsRebuild(meshMode) || (rebuildFlags_ & kBoundsStale))
        updateBounds(meshMode);
    return bounds_;
}

int32_t ObjectX::bevelPieceCount(bool perimeter) const
{
    ObjectXStyle* style = extrusionStyle();
    ProfileBase* profile = style ? (perimeter ? style->perimProfile() : style->holeProfile()) : nullptr;
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    // -1 means that there is no style, profile or curve set, which keeps this case apart from a
    // curve set with 0 outlines.
    return curves ? curves->outlineCount() : -1;
}

// ---- Material slots -------------------------------------------------------------------

GrowArray<NameHandle>& ObjectX::meshForMode(uint8_t front)
{
    ObjectXStyle* style = extrusionStyle();
    // The style hands its lists out read-only; the slots are its own.
    return style ? const_cast<GrowArray<NameHandle>&>(style->materialList(front != 0)) : emptyMaterialList();
}

void ObjectX::resolveMaterials()
{
    ObjectXStyle* style = extrusionStyle();
    if (!style)
        return;
    // Sets every slot of both lists to the default material; it does not look up the names they
    // hold. The slots are the style's, so all objects using that style change with it.
    for (bool front : {true, false})
        for (int32_t i = 0; i < style->materialCount(front); ++i)
            style->setMaterial(i, "defaultMtl", front);
}

void ObjectX::setSlotMaterial(int32_t slot, const char* name, uint8_t front)
{
    if (ObjectXStyle* style = extrusionStyle())
        style->setMaterial(slot, name, front != 0);
}

int32_t ObjectX::materialSlotCount(uint8_t front)
{
    ObjectXStyle* style = extrusionStyle();
    return style ? style->materialCount(front != 0) : 0;
}

NameHandle* ObjectX::materialSlot(int32_t slot, uint8_t front)
{
    ObjectXStyle* style = extrusionStyle();
    return style ? const_cast<NameHandle*>(style->materialHandle(slot, front != 0)) : nullptr;
}

MaterialX* ObjectX::slotMaterialName(int32_t slot, uint8_t front)
{
    ObjectXStyle* style = extrusionStyle();
    return style ? style->materialObject(slot, front != 0) : nullptr;
}

// Goes from the face to its group and uses that as the slot number. Without a style, slots or a
// material in that slot, the scene's "defaultMtl" is used, and null is returned if that is not a
// MaterialX.
MaterialX* ObjectX::slotMaterial(int32_t face, uint8_t front)
{
    ObjectXStyle* style = extrusionStyle();
    if (style && style->materialCount(front != 0) > 0)
        if (MaterialX* m = style->materialObject(faceMaterialSlot(face, front), front != 0))
            return m;
    return dynamic_cast<MaterialX*>(scene()->findMaterial("defaultMtl"));
}

// Front and back share the face's group, so the side is ignored. A face outside the mesh gives
// slot 0 here, not -1. The mesh is read as it stands, without a rebuild.
int32_t ObjectX::faceMaterialSlot(int32_t face, uint8_t)
{
    if (face < 0 || face >= builtMesh_.polygonCount())
        return 0;
    return builtMesh_.polygonRecord(face).group;
}

bool ObjectX::hasMappedMaterial(uint8_t flag)
{
    ObjectXStyle* style = extrusionStyle();
    if (!style)
        return false;
    // A style that lacks any of its parts answers true whatever the flag says; the materials
    // matter only when all parts are present.
    if ((style->partBits() & ObjectXStyle::kAllParts) != ObjectXStyle::kAllParts)
        return true;
    if (!flag)
        return false;
    for (int32_t i = 0; i < style->materialCount(true); ++i)
        if (MaterialX* m = style->materialObject(i, true))
            if (m->transparency() > 0.0 || m->transparencyMap())
                return true;
    return false;
}

bool ObjectX::allFacesOn()
{
    ObjectXStyle* style = extrusionStyle();
    return !style || (style->partBits() & ObjectXStyle::kAllParts) == ObjectXStyle::kAllParts;
}

// Kind 0 compares the faces by the object they resolve to, kind 1 the styles: the same style
// object, or two that sameAs() accepts. Two objects that both lack a style do not match.
bool ObjectX::sameGeometry(int kind, ObjectBase* other)
{
    auto* o = dynamic_cast<ObjectX*>(other);
    if (!o || std::strcmp(o->className(), "ObjectX") != 0)
        return false;
    if (kind == 0)
        return face_.resolve() == o->face_.resolve();
    if (kind != 1)
        return false;
    ObjectXStyle* mine = extrusionStyle();
    ObjectXStyle* theirs = o->extrusionStyle();
    if (mine == theirs)
        return mine != nullptr;
    return mine && theirs && mine->sameAs(4, *theirs);
}

MeshDisplayArrays* ObjectX::displayCache(int32_t* outStamp, int32_t* outVersion)
{
    if (outStamp)
        *outStamp = displayStamp_;
    if (outVersion)
        *outVersion = displayVersion_;
    return &displayArrays_;
}

void ObjectX::setDisplayCache(int32_t stamp, uint8_t keepVersion)
{
    displayStamp_ = stamp;
    // With keepVersion the new stamp is stored but the version stays behind, so the arrays do not
    // count as made from the current geometry.
    if (!keepVersion)
        displayVersion_ = geometryVersion_;
}

// ---- Bounds of characters --------------------------------------------------------------

Box3 ObjectX::boundsOfMode()
{
    Box3 box = localBounds(0);
    // A character's width comes from its record, not from its outline: x runs from 0 to charWidth,
    // while y and z stay as measured.
    if (TextChar* record = textChar()) {
        box.x.min = 0.0;
        box.x.max = record->charWidth;
    }
    return box;
}

Box3 ObjectX::extentAlong(Vec3* centre)
{
    TextChar* record = textChar();
    if (!record)
        return ObjectBase::extentAlong(centre);
    const Box3 b = localBounds(0);
    const double w = b.x.max - b.x.min, h = b.y.max - b.y.min, d = b.z.max - b.z.min;
    Box3 out;
    Vec3 c;
    if (record->charWidth != 0.0) {
        // Example: bounds x 1 to 5, y -1 to 3, z 0 to 2, with charWidth 6, charBaseY 0 and
        // charBaseShift 0.5. Then w is 4, h is 4 and d is 2, giving x -2 to 4, y -1 to 3.5, z -1
        // to 1 and the centre (0, 2.5, 0).
        out.x = Range(-w / 2.0, -w / 2.0 + record->charWidth);
        if (!(b.y.min == 0.0 && b.y.max == 0.0)) {
            const double y0 = b.y.min - record->charBaseY;
            out.y = Range(y0, y0 + h + record->charBaseShift);
        } else {
            // Bounds of y that are exactly 0 to 0 mean that h is 0 as well, so the range becomes 0
            // to charBaseShift and charBaseY is not subtracted.
            out.y = Range(0.0, h + record->charBaseShift);
        }
        out.z = Range(-d / 2.0, d / 2.0);
        c = Vec3(0.0, h / 2.0 + record->charBaseShift, 0.0);
    } else {
        // A character of zero width gets a fixed box, so that its extent is not empty. The centre
        // still comes from the measured bounds.
        out.x = Range(-0.5, 0.5);
        out.y = Range(0.0, 0.5);
        out.z = Range(-0.5, 0.5);
        c = Vec3((b.x.min + b.x.max) / 2.0, (b.y.min + b.y.max) / 2.0, (b.z.min + b.z.max) / 2.0);
    }
    if (centre)
        *centre = c;
    return out;
}

bool isTextObject(NamedObject* object)
{
    auto* x = dynamic_cast<ObjectX*>(object);
    return x && std::strcmp(x->className(), "ObjectX") == 0 && x->isTextCharacter();
}

void collectObjectXStyles(const GrowArray<NamedObject*>& objects, GrowArray<ObjectXStyle*>& out)
{
    // Earlier contents of the list are discarded. Styles are told apart by name, and the first one
    // met is kept, so the order follows the objects.
    out.count = 0;
    auto collect = [&out](NamedObject* object) {
        auto* x = dynamic_cast<ObjectX*>(object);
        ObjectXStyle* style = x && std::strcmp(x->className(), "ObjectX") == 0 ? x->extrusionStyle() : nullptr;
        if (!style)
            return;
        for (ObjectXStyle* held : out)
            if (std::strcmp(held->name(), style->name()) == 0)
                return;
        out.append(style);
    };
    for (NamedObject* object : objects) {
        if (!object)
            continue;
        // Groups are opened one level deep: a group inside a group is handed to collect, which
        // skips it because it is not an ObjectX.
        if (object->kindCode() == kKindGroup) {
            TransformNode* group = object->asNode();
            for (int32_t i = 0; group && i < group->childCount(); ++i)
                collect(group->child(i));
        } else {
            collect(object);
        }
    }
}

namespace {

// A text character's object, its face and the face's block (or null).
struct TextCharacter {
    ObjectX* object;
    ProfileT* face;
    TextBlock* block;
};

TextCharacter textCharacter(ObjectX* x)
{
    auto* face = dynamic_cast<ProfileT*>(x->faceProfile());
    return TextCharacter{x, face, face ? face->textBlock() : nullptr};
}

// The scene's text characters by their block, in the order of the object
// list: made once for many characters, so that each one looks only at the
// characters of its own block.
using TextObjectsByBlock = std::unordered_map<const TextBlock*, std::vector<TextCharacter>>;

TextObjectsByBlock textObjectsByBlock(SceneX& scene)
{
    TextObjectsByBlock byBlock;
    for (NamedObject* other : *scene.childList(kKindObject))
        if (isTextObject(other)) {
            const TextCharacter c = textCharacter(static_cast<ObjectX*>(other));
            // Characters whose face has no block are gathered together under the null key.
            byBlock[c.block].push_back(c);
        }
    return byBlock;
}

// The scene's text characters by block, gathered from the scene of the
// first one asked about.
class BlockCharacters {
public:
    std::vector<TextCharacter>& of(const TextCharacter& c)
    {
        // Gathered once, at the first request, so later changes to the scene's object list are not
        // seen. All characters asked about must belong to the same scene.
        if (!gathered_) {
            byBlock_ = textObjectsByBlock(*c.object->scene());
            gathered_ = true;
        }
        return byBlock_[c.block];
    }

    // The characters of c's block with c taken out of them.
    std::vector<TextCharacter>& without(const TextCharacter& c)
    {
        std::vector<TextCharacter>& sameBlock = of(c);
        auto at = std::find_if(sameBlock.begin(), sameBlock.end(),
                               [&c](const TextCharacter& other) { return other.object == c.object; });
        if (at != sameBlock.end())
            sameBlock.erase(at);
        return sameBlock;
    }

private:
    TextObjectsByBlock byBlock_;
    bool gathered_ = false;
};

// The character's record leaves its block; the block's other characters
// after it move down by one, one at its index gets -1. sameBlock: the
// characters gathered for the block, or null to look through the scene's
// object list. While characters only leave their blocks and objects are
// destroyed, no object's face and no face's block changes: a gathered
// character is read with the face it was gathered with, without going
// through its names again.
void removeCharacter(const TextCharacter& c, const std::vector<TextCharacter>* sameBlock)
{
    TextBlock* block = c.block;
    if (!block)
        return;
    const int32_t b = c.face->charIndex();
    // A true result means that the block itself is to go, so no indices need shifting.
    if (block->removeChar(b)) {
        c.object->scene()->destroyChild(block);
        return;
    }
    auto renumber = [&](ProfileT* otherFace) {
        // Example: removing index 2 of 0 to 4 leaves 0 and 1 alone and turns 3 into 2 and 4 into
        // 3. The record is looked up at d - 1 because the block has already closed the gap.
        const int32_t d = otherFace->charIndex();
        if (d < b)
            return;
        if (d == b) {
            otherFace->setCharIndex(-1);
            return;
        }
        otherFace->setCharIndex(d - 1);
        if (TextChar* moved = block->character(d - 1))
            moved->origIndex -= 1;
    };
    if (sameBlock) {
        for (const TextCharacter& other : *sameBlock)
            if (other.object != c.object)
                renumber(other.face);
        return;
    }
    for (NamedObject* other : *c.object->scene()->childList(kKindObject)) {
        // isTextObject() must come before the casts below, which rely on the face being a
        // ProfileT.
        if (other == c.object || !isTextObject(other))
            continue;
        auto* otherFace = static_cast<ProfileT*>(static_cast<ObjectX*>(other)->faceProfile());
        if (otherFace->textBlock() == block)
            renumber(otherFace);
    }
}

}  // namespace

void removeTextCharacter(ObjectX* object)
{
    removeCharacter(textCharacter(object), nullptr);
}

// A removed character stays in the gathered list, so its own index still moves with later
// removals: taking 3 and then 1 out of 0 to 4 leaves the first one at 2.
void removeTextCharacters(const GrowArray<NamedObject*>& objects)
{
    BlockCharacters characters;
    for (NamedObject* o : objects)
        if (isTextObject(o)) {
            const TextCharacter c = textCharacter(static_cast<ObjectX*>(o));
            removeCharacter(c, &characters.of(c));
        }
}

// Each removed face ends with the index it had at its own turn: taking 1 and then 3 out of 0 to 4
// leaves them with 1 and 2, since the second had already moved down.
void removeTextCharactersInTurn(const GrowArray<NamedObject*>& objects)
{
    BlockCharacters characters;
    for (NamedObject* o : objects)
        if (isTextObject(o)) {
            const TextCharacter c = textCharacter(static_cast<ObjectX*>(o));
            const int32_t index = c.face->charIndex();
            removeCharacter(c, &characters.without(c));
            // Puts the index back in case it was changed through another object of the block that
            // uses the same face.
            c.face->setCharIndex(index);
        }
}

void deleteObjectsExcept(SceneX& scene, const GrowArray<NamedObject*>& keep)
{
    GrowArray<NamedObject*>& objects = *scene.childList(kKindObject);
    // Objects are matched by name, not by pointer. Null entries in the list are skipped.
    std::unordered_set<std::string> kept;
    for (NamedObject* k : keep)
        if (k)
            kept.insert(k->name());
    SceneX::RemovalBatch batch(scene);
    BlockCharacters characters;
    // Runs backwards because destroying an object shortens the list, and entries not yet visited
    // must keep their positions.
    for (int32_t i = objects.count - 1; i >= 0; --i) {
        if (i >= objects.count)
            continue;  // a destructor took others with it
        NamedObject* o = objects[i];
        if (!o || kept.count(o->name()))
            continue;
        if (isTextObject(o)) {
            // The object goes: the later characters no longer see it.
            const TextCharacter c = textCharacter(static_cast<ObjectX*>(o));
            removeCharacter(c, &characters.without(c));
        }
        scene.destroyChild(o);
    }
    scene.purgeUnused(1);
    scene.markUsed(true);
}

void restoreTextCharacters(const GrowArray<NamedObject*>& restored)
{
    std::vector<ProfileT*> back;
    for (NamedObject* o : restored)
        if (isTextObject(o))
            back.push_back(static_cast<ProfileT*>(static_cast<ObjectX*>(o)->faceProfile()));
    if (back.empty())
        return;
    // Ascending order matters: each insertion shifts the characters behind it, and the next index
    // is only right once those before it are in place.
    std::stable_sort(back.begin(), back.end(),
                     [](const ProfileT* a, const ProfileT* b) { return a->charIndex() < b->charIndex(); });
    // The restored faces already carry their final indices, so they are left out of the shifting.
    const std::unordered_set<const ProfileT*> putBack(back.begin(), back.end());
    const TextObjectsByBlock byBlock = textObjectsByBlock(*back[0]->scene());
    // The indices must be positions in the full text. Example: 1 and 3 return to a text of five
    // whose others now hold 0, 1, 2. Inserting 1 gives 0, 2, 3, and inserting 3 gives 0, 2, 4,
    // which leaves exactly the gaps for the two.
    for (ProfileT* face : back) {
        TextBlock* block = face->textBlock();
        auto sameBlock = byBlock.find(block);
        if (sameBlock == byBlock.end())
            continue;
        for (const TextCharacter& other : sameBlock->second)
            if (other.face->charIndex() >= face->charIndex() && !putBack.count(other.face))
                other.face->setCharIndex(other.face->charIndex() + 1);
    }
}
