/*
 * Holds what all 3D objects share: their settings and the text form of those, picking and bounds
 * on the preview mesh, and the outline edge lists. Reading runs through keyword handlers that
 * registerBaseObjectKeywords installs, writing through writeKeywords. The geometric queries bring
 * world input into local space with the inverse world matrix and get their mesh from the derived
 * class through mesh(0), which may be null. The default hard-shading angle and the progress hook
 * are process-wide, so setting one affects more than a single object.
 */
#include "objects/object_base.h"

#include "objects/object_x.h"
#include "objects/text_block.h"

#include "foundation/scene_stream.h"
#include "geometry/poly_mesh.h"
// Every object owns the tile renderer's edge table (the renderer fills it).
#include "render/records/render_mesh.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "scene/view_frustum.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Read when an object is reset; changing it leaves the angle of existing objects as it is.
double gDefaultHardShadingAngle = 40.0;
const double kDefaultSmoothingGroupAngle = 1.0;
MeshProgressHook gMeshProgressHook = nullptr;

// Indexed by MapType, so the order must follow the enum.
const char* const kMapTypeNames[] = {"MAP_TYPE_UV", "MAP_TYPE_PLANAR", "MAP_TYPE_CYLINDRICAL", "MAP_TYPE_SPHERICAL",
                                     "MAP_TYPE_CUBIC"};

// An unchecked downcast: these handlers may be registered only for objects derived from
// ObjectBase.
ObjectBase& objectOf(KeywordObject* object)
{
    return *static_cast<ObjectBase*>(object);
}

int hardShadingAngleKeyword(SceneStream& stream, KeywordObject* object)
{
    double angle = 0.0;
    if (stream.readDouble(&angle) != 0)
        return -1;
    // The 0 stores the angle without recomputing normals. A failed read returns before this and
    // leaves the object as it was.
    objectOf(object).setHardShadingAngle(angle, 0);
    return 0;
}

int selectedKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    // Zero does not deselect; it just leaves the selection alone.
    if (value != 0)
        objectOf(object).scene()->addToSelection(&objectOf(object));
    return 0;
}

// The texture-mapping lines are read and dropped: a read object keeps the defaults.
int discardIntKeyword(SceneStream& stream, KeywordObject*)
{
    // The value is still consumed so that the stream stands at the next keyword, and a malformed
    // one is still an error.
    int32_t value = 0;
    return stream.readInt(&value) == 0 ? 0 : -1;
}

int discardWordKeyword(SceneStream& stream, KeywordObject*)
{
    char word[256];
    return stream.readToken(word, sizeof word) == 0 ? 0 : -1;
}

int discardVectorKeyword(SceneStream& stream, KeywordObject*)
{
    Vec3 v;
    return stream.readVec3(&v) == 0 ? 0 : -1;
}

}  // namespace

void ObjectBase::registerBaseObjectKeywords()
{
    TransformNode::registerKeywords();
    registerKeyword("hardShadingAngle", hardShadingAngleKeyword);
    registerKeyword("selected", selectedKeyword);
    // These words match the map lines that writeKeywords emits; a line added there needs a handler
    // here to be read back.
    for (const char* word : {"mapAutoFit", "mapRepeatX", "mapRepeatY", "mapMirrorX", "mapMirrorY", "mapProportional"})
        registerKeyword(word, discardIntKeyword);
    registerKeyword("mapType", discardWordKeyword);
    for (const char* word : {"mapScale", "mapPosition", "mapRotation"})
        registerKeyword(word, discardVectorKeyword);
}

ObjectBase::ObjectBase(SceneX* scene, const char* name) : TransformNode(scene, kKindObject, name)
{
    initObject();
    resetSettings();
}

ObjectBase::ObjectBase(SceneX* scene, const char* name, const ObjectBase& source)
    : TransformNode(scene, kKindObject, name, source)
{
    initObject();
    // A virtual call inside a constructor runs this class's version, so a derived class has to
    // copy its own settings in its own constructor.
    copySettings(source);
}

ObjectBase::ObjectBase(SceneX* scene, const ObjectBase& source, int32_t namingMode)
    : TransformNode(scene, kKindObject, source, namingMode)
{
    initObject();
    copySettings(source);
}

// Must run exactly once per constructor: a second call would leak the render mesh, which the
// destructor deletes. Copied objects get a new one too and do not share the source's.
void ObjectBase::initObject()
{
    outlineEdges_.step = 10;
    renderMesh_ = new RenderMesh(4096);
}

ObjectBase::~ObjectBase()
{
    delete renderMesh_;
}

// Leaves the transform, the outline lists and the render mesh alone.
void ObjectBase::resetSettings()
{
    hardShadingAngle_ = gDefaultHardShadingAngle;
    auxValue_ = kDefaultSmoothingGroupAngle;
    mapAutoFit = 1;
    mapType = MAP_TYPE_UV;
    mapScale = Vec3(1.0, 1.0, 1.0);
    mapPosition = Vec3::zero();
    mapRotation = Vec3::zero();
    mapRepeatX = mapRepeatY = mapMirrorX = mapMirrorY = 0;
    mapProportional = 1;
    useBackMaterials = hideFrontFaces = hideBackFaces = 0;
    opacity = 1.0;
}

// A new setting has to be added here and in resetSettings, and in writeKeywords if it is to be
// saved. The aux value, the face switches and opacity are copied here but not written there.
void ObjectBase::copySettings(const ObjectBase& source)
{
    copyTransform(source);
    hardShadingAngle_ = source.hardShadingAngle_;
    auxValue_ = source.auxValue_;
    mapAutoFit = source.mapAutoFit;
    mapType = source.mapType;
    mapScale = source.mapScale;
    mapPosition = source.mapPosition;
    mapRotation = source.mapRotation;
    mapRepeatX = source.mapRepeatX;
    mapRepeatY = source.mapRepeatY;
    mapMirrorX = source.mapMirrorX;
    mapMirrorY = source.mapMirrorY;
    mapProportional = source.mapProportional;
    useBackMaterials = source.useBackMaterials;
    hideFrontFaces = source.hideFrontFaces;
    hideBackFaces = source.hideBackFaces;
    opacity = source.opacity;
}

void ObjectBase::setAuxValue(double value)
{
    auxValue_ = value;
}

double ObjectBase::defaultHardShadingAngle()
{
    return gDefaultHardShadingAngle;
}

void ObjectBase::setDefaultHardShadingAngle(double angle)
{
    gDefaultHardShadingAngle = angle;
}

double ObjectBase::defaultSmoothingGroupAngle()
{
    return kDefaultSmoothingGroupAngle;
}

void ObjectBase::setMeshProgressHook(MeshProgressHook hook)
{
    gMeshProgressHook = hook;
}

MeshProgressHook ObjectBase::meshProgressHook()
{
    return gMeshProgressHook;
}

void ObjectBase::reportMeshProgress(int32_t done, int32_t total)
{
    // Refusal leaves by exception, so a builder that calls this must be able to unwind from that
    // point.
    if (gMeshProgressHook && gMeshProgressHook(done, total) != 0)
        throwBadAllocation();
}

int ObjectBase::writeKeywords(SceneStream& stream)
{
    int result = TransformNode::writeKeywords(stream);
    // One failed line makes the result -1 for good, but the lines after it are still attempted.
    auto line = [&result](int r) {
        if (r != 0)
            result = -1;
    };
    // Every negative angle means the same (the file's normals stay); it is
    // written as -1 with the six decimals of every other number.
    line(writeFormattedLine(stream, "hardShadingAngle %lf\n", hardShadingAngle_ >= 0.0 ? hardShadingAngle_ : -1.0));
    line(writeFormattedLine(stream, "mapAutoFit %d\n", mapAutoFit ? 1 : 0));
    // A type outside the enum would index past the name table, so its line is left out.
    if (mapType >= 0 && mapType <= MAP_TYPE_CUBIC)
        line(writeFormattedLine(stream, "mapType \"%s\"\n", kMapTypeNames[mapType]));
    line(writeFormattedLine(stream, "mapScale %f %f %f\n", mapScale.x, mapScale.y, mapScale.z));
    line(writeFormattedLine(stream, "mapPosition %f %f %f\n", mapPosition.x, mapPosition.y, mapPosition.z));
    line(writeFormattedLine(stream, "mapRotation %f %f %f\n", mapRotation.x, mapRotation.y, mapRotation.z));
    line(writeFormattedLine(stream, "mapRepeatX %d\n", mapRepeatX ? 1 : 0));
    line(writeFormattedLine(stream, "mapRepeatY %d\n", mapRepeatY ? 1 : 0));
    line(writeFormattedLine(stream, "mapMirrorX %d\n", mapMirrorX ? 1 : 0));
    line(writeFormattedLine(stream, "mapMirrorY %d\n", mapMirrorY ? 1 : 0));
    line(writeFormattedLine(stream, "mapProportional %d\n", mapProportional ? 1 : 0));
    return result;
}

int ObjectBase::intersectsSegment(const Vec3& worldP0, const Vec3& worldP1)
{
    int32_t face = -1;
    double t = 0.0;
    return pickFace(worldP0, worldP1, &face, &t);
}

bool ObjectBase::isVisibleIn(const Vec3 corners[8])
{
    // Moving eight corners into local space spares transforming every mesh vertex to world space.
    // The planes are derived from the corners, so they are computed after all eight are set.
    const Matrix4 toLocal = worldMatrix().inverse();
    ViewFrustum frustum;
    for (int i = 0; i < 8; ++i)
        frustum.corners[i] = toLocal.transformPoint(corners[i]);
    frustum.computePlanes();
    PolyMesh* m = mesh(0, nullptr);
    return m && frustum.intersectsMesh(*m);
}

Box3 ObjectBase::boundsOfMode()
{
    return localBounds(0);
}

Box3 ObjectBase::extentAlong(Vec3* centre)
{
    // A box of x 2 to 6, y 1 to 4, z 0 to 2 becomes x -2 to 2, y 0 to 3, z -1 to 1, with its
    // centre at (0, 1.5, 0).
    Box3 b = localBounds(0);
    double w = (b.x.max - b.x.min) / 2.0;
    double h = b.y.max - b.y.min;
    double d = (b.z.max - b.z.min) / 2.0;
    Box3 out;
    out.x = Range(-w, w);
    out.y = Range(0.0, h);
    out.z = Range(-d, d);
    if (centre)
        *centre = Vec3(0.0, h / 2.0, 0.0);
    return out;
}

Box3 ObjectBase::worldBoundsOfMode(int mode)
{
    Box3 local = localBounds(mode);
    return transformedBox(local, worldMatrix());
}

// Works in local space, rejecting cheaply first: the object's box, then each face's box, then the
// edge test, then the plane. The parameter found also holds for the world segment, since an affine
// transform keeps ratios along a line. Both outputs may be null; face is -1 when nothing is hit,
// while t is then left unwritten.
int ObjectBase::pickFace(const Vec3& worldS, const Vec3& worldE, int32_t* face, double* t)
{
    if (face)
        *face = -1;
    Matrix4 toLocal = worldMatrix().inverse();
    Vec3 s = toLocal.transformPoint(worldS);
    Vec3 e = toLocal.transformPoint(worldE);
    if (!segmentCrossesBox(s, e, localBounds(0)))
        return 0;
    PolyMesh* m = mesh(0, nullptr);
    if (!m)
        return 0;
    const Vec3 direction = e - s;
    // Starting at 1 with a strict comparison means a face touched exactly at the far end is not
    // reported, and of two faces at the same distance the lower index wins.
    double best = 1.0;
    int32_t found = -1;
    PolygonRefs refs;
    for (int32_t i = 0; i < m->polygonCount(); ++i) {
        m->polygonRefs(i, refs);
        if (refs.cornerCount < 1)
            continue;
        Box3 box;
        for (int32_t k = 0; k < refs.cornerCount; ++k) {
            Vec3 p = m->vertex(refs.vertexIndices[k]);
            box.x.include(p.x);
            box.y.include(p.y);
            box.z.include(p.z);
        }
        if (!segmentCrossesBox(s, e, box))
            continue;
        // Inside: the segment passes every edge on the same side.
        bool negative = false, nonNegative = false;
        // Starting from the last corner makes the closing edge the first one tested.
        Vec3 a = m->vertex(refs.vertexIndices[refs.cornerCount - 1]);
        for (int32_t k = 0; k < refs.cornerCount; ++k) {
            Vec3 b = m->vertex(refs.vertexIndices[k]);
            Vec3 edge = b - a;
            // The direction of a very short edge is mostly rounding noise, and its sign could
            // wrongly reject the face.
            if (edge.length() >= 0.001) {
                // The sign tells on which side of the edge the line passes. For an edge from
                // (0,0,0) to (1,0,0) and a segment going straight down z, starting at y = 0.2
                // gives -0.2 and at y = -0.2 gives 0.2. Mixed signs mean a miss; all of one sign
                // means a hit from either face side, which suits convex polygons. Zero counts as
                // non-negative.
                double side = edge.cross(direction).dot(a - s);
                if (side < 0.0)
                    negative = true;
                else
                    nonNegative = true;
            }
            a = b;
        }
        if (negative && nonNegative)
            continue;
        Plane plane = m->polygonPlane(i);
        Vec3 n = plane.normal();
        // Written as a negated comparison so that a NaN normal is rejected along with a zero one.
        if (!(vec3LengthSquared(n) > 0.0))
            continue;
        // Signed distances of both ends from the plane, up to the normal's length, which cancels
        // in the ratio: 3 and -1 give 3 / 4 = 0.75. Equal values mean the segment is parallel to
        // the plane and would divide by zero.
        double da = n.dot(s) + plane.d;
        double db = n.dot(e) + plane.d;
        if (da == db)
            continue;
        double at = da / (da - db);
        if (at >= 0.0 && at <= 1.0 && at < best) {
            best = at;
            found = i;
            if (t)
                *t = at;
        }
    }
    if (face)
        *face = found;
    return found >= 0 ? 1 : 0;
}

bool ObjectPolygonStyle::cartoonPolygon(int32_t polygon) const
{
    // The style is looked up through the front slot; a missing object or material means not
    // cartoon.
    MaterialX* m = object_ ? object_->slotMaterial(polygon, 1) : nullptr;
    return m && m->style == CARTOON;
}

void collectOutlineEdges(ObjectBase* object, const PolyMesh& mesh, OutlineGrouping grouping)
{
    // (group, polygon) of every face with a group; sorted by group.
    std::vector<std::pair<int32_t, int32_t>> byGroup;
    PolygonRefs refs;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, refs);
        const int32_t group = grouping == OutlineGrouping::kMaterialGroup ? refs.group : refs.smoothingGroup;
        if (group >= 0)
            byGroup.emplace_back(group, i);
    }
    // Sorting makes each group one contiguous run, and stability keeps its faces in mesh order,
    // which fixes the order of the resulting edges.
    std::stable_sort(byGroup.begin(), byGroup.end(),
                     [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                         return a.first < b.first;
                     });

    GrowArray<GrowArray<EdgePair>>& lists = object->outlineLists();
    // Edges of the group being built, with the directed pairs still in it:
    // a reversed pair met later cancels the earliest one left.
    struct Entry {
        EdgePair edge;
        int32_t nextSame;  // the next live entry of the same directed pair, or -1
        bool live;
    };
    std::vector<Entry> entries;
    // For a directed pair, the first and last entry of a queue threaded through nextSame. A pair
    // is in the map only while it has a live entry. Queues hold indices, not pointers, because
    // entries may move as it grows.
    std::unordered_map<uint64_t, std::pair<int32_t, int32_t>> firstAndLast;  // of each directed pair
    auto key = [](int32_t from, int32_t to) {
        // Both indices pass through uint32_t so that a negative one cannot spread its sign bits
        // into the other half.
        return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
    };

    // Triangles 0,1,2 and 2,1,3 in one group share an edge: the second brings (2,1), which cancels
    // the (1,2) of the first. The list ends up as (2,0), (0,1), (3,2), (1,3), the border of the
    // pair.
    for (size_t start = 0; start < byGroup.size();) {
        const int32_t g = byGroup[start].first;
        size_t end = start;
        while (end < byGroup.size() && byGroup[end].first == g)
            ++end;
        if (lists.count < g + 1)
            lists.setCount(g + 1);
        entries.clear();
        firstAndLast.clear();
        for (size_t f = start; f < end; ++f) {
            mesh.polygonRefs(byGroup[f].second, refs);
            for (int32_t k = 0; k < refs.cornerCount; ++k) {
                int32_t p = refs.vertexIndices[(k + refs.cornerCount - 1) % refs.cornerCount];
                int32_t q = refs.vertexIndices[k];
                auto reversed = firstAndLast.find(key(q, p));
                if (reversed != firstAndLast.end()) {
                    int32_t gone = reversed->second.first;
                    // One reversed edge cancels one entry. If two faces both hold the same
                    // directed edge, the later one stays live and becomes the head of its queue.
                    entries[static_cast<size_t>(gone)].live = false;
                    int32_t next = entries[static_cast<size_t>(gone)].nextSame;
                    if (next < 0)
                        firstAndLast.erase(reversed);
                    else
                        reversed->second.first = next;
                    continue;
                }
                int32_t index = static_cast<int32_t>(entries.size());
                entries.push_back(Entry{EdgePair{p, q}, -1, true});
                auto same = firstAndLast.find(key(p, q));
                if (same == firstAndLast.end()) {
                    firstAndLast.emplace(key(p, q), std::make_pair(index, index));
                } else {
                    entries[static_cast<size_t>(same->second.second)].nextSame = index;
                    same->second.second = index;
                }
            }
        }
        // Taken after setCount, since growing the outer array may move the lists.
        GrowArray<EdgePair>& list = lists[g];
        list.count = 0;
        for (const Entry& e : entries)
            if (e.live)
                list.append(e.edge);
        start = end;
    }
}

Vec3 boundsOfObjects(const GrowArray<NamedObject*>& objects, Box3* box)
{
    Box3 all;
    // The cast yields null for null entries and for nodes that are not 3D objects, so both are
    // skipped.
    for (int32_t i = 0; i < objects.count; ++i)
        if (ObjectBase* object = dynamic_cast<ObjectBase*>(objects[i])) {
            // A blank character has no shape to measure.
            if (isTextObject(object)) {
                // The downcast relies on isTextObject having identified the object just before.
                TextChar* record = static_cast<ObjectX*>(object)->textChar();
                if (record && record->isSpace())
                    continue;
            }
            unionBox(all, object->worldBoundsOfMode(0));
        }
    if (box)
        *box = all;
    return Vec3((all.x.min + all.x.max) / 2.0, (all.y.min + all.y.max) / 2.0, (all.z.min + all.z.max) / 2.0);
}
