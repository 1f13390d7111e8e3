#pragma once
// ObjectBase: the abstract base of every renderable 3D object of a scene
// (kind 0). A TransformNode with the settings both object kinds share (the
// hard-shading angle, texture-mapping settings, face switches, opacity), the
// per-group outline edges the tile renderer draws, the render mesh it fills,
// and the virtual interface through which renderers, the warp engine and the
// document reach an object's mesh and its material slots.
//
// Material slots: two lists of names in the scene registry, the front list
// and the back list. A face's front slot is its polygon's group, its back
// slot the polygon's back-slot word. Operations taking a byte "front" pick
// the front list (non-zero) or the back list (zero).
//
// Mesh modes: 0 preview, 1 render.

#include <cstddef>
#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "foundation/vec.h"
#include "geometry/mesh_display_arrays.h"
#include "scene/transform_node.h"

class MaterialX;
class PolyMesh;
class RenderMesh;
class SceneStream;
struct ShadingRecord;
struct TriangleRef;

enum MapType : int32_t {
    MAP_TYPE_UV = 0,
    MAP_TYPE_PLANAR = 1,
    MAP_TYPE_CYLINDRICAL = 2,
    MAP_TYPE_SPHERICAL = 3,
    MAP_TYPE_CUBIC = 4,
};

// A boundary edge of a face: from vertex index, to vertex index.
struct EdgePair {
    int32_t from;
    int32_t to;
};

// Called by the mesh builders with (done, total); a non-zero answer stops the
// build, which then raises "bad allocation" for the installer to catch.
using MeshProgressHook = uint8_t (*)(int32_t done, int32_t total);

class ObjectBase : public TransformNode {
public:
    ObjectBase(SceneX* scene, const char* name);
    // A new object of the same scene with the source's transform and settings.
    ObjectBase(SceneX* scene, const char* name, const ObjectBase& source);
    // A copy into a scene by naming mode, with the source's settings.
    ObjectBase(SceneX* scene, const ObjectBase& source, int32_t namingMode);
    ~ObjectBase() override;

    // The node lines, then the hard-shading angle and the map lines.
    int writeKeywords(SceneStream& stream) override;
    int32_t kindCode() const override { return kKindObject; }
    // 1 when the segment hits a face of the preview mesh.
    int intersectsSegment(const Vec3& worldP0, const Vec3& worldP1) override;

    // Transform, hard-shading angle, aux value, map settings, face bytes and
    // opacity; outline lists, render mesh and material lists stay.
    virtual void copySettings(const ObjectBase& source);
    // Stores the angle; with resmooth also recomputes the render mesh's normals.
    virtual void setHardShadingAngle(double angle, uint8_t resmooth) = 0;
    virtual void setAuxValue(double value);
    virtual int32_t geometryVersion() const = 0;
    // ORs bits into the rebuild flags; 0x08 means the world-space data is stale.
    virtual void markDirty(int32_t bits) = 0;
    // The mesh of the mode, rebuilt first when needed; null when that fails.
    virtual PolyMesh* mesh(int mode, int32_t* outVersion = nullptr) = 0;
    // The front or the back material-slot list itself.
    virtual GrowArray<NameHandle>& meshForMode(uint8_t front) = 0;
    virtual bool sameGeometry(int kind, ObjectBase* other) = 0;
    // Fills the tile renderer's record of one triangle; the triangle's
    // material sets its request bits. 0, or -1 for a triangle the mesh lacks.
    virtual int buildRenderGeometry(TriangleRef& triangle, ShadingRecord& record) = 0;
    // Points every slot of both lists at "defaultMtl".
    virtual void resolveMaterials() = 0;
    // Binds slot of the list to name; a slot outside the list changes nothing.
    virtual void setSlotMaterial(int32_t slot, const char* name, uint8_t front) = 0;
    virtual int32_t materialSlotCount(uint8_t front) = 0;
    // The slot's name handle; null outside the list.
    virtual NameHandle* materialSlot(int32_t slot, uint8_t front) = 0;
    // The material the slot's name is bound to; null when unbound or outside the list.
    virtual MaterialX* slotMaterialName(int32_t slot, uint8_t front) = 0;
    // The material of a face: its slot's material, else the scene's "defaultMtl".
    virtual MaterialX* slotMaterial(int32_t face, uint8_t front) = 0;
    virtual int32_t faceMaterialSlot(int32_t face, uint8_t front) = 0;
    // Whether the object needs the renderers' transparency handling.
    virtual bool hasMappedMaterial(uint8_t flag) = 0;
    // Whether the preview mesh reaches into the frustum of the eight world
    // corners (near corners 0-3, far corners 4-7 of the view's four rays).
    virtual bool isVisibleIn(const Vec3 corners[8]);
    // The local box of the preview mesh.
    virtual Box3 boundsOfMode();
    // The object's size standing on the ground plane, centred in x and z,
    // and that box's centre.
    virtual Box3 extentAlong(Vec3* centre);
    // The display arrays with the stamp and geometry version recorded for them.
    virtual MeshDisplayArrays* displayCache(int32_t* outStamp, int32_t* outVersion) = 0;
    // Records the stamp; unless keepVersion is set also the geometry version.
    virtual void setDisplayCache(int32_t stamp, uint8_t keepVersion) = 0;
    virtual bool allFacesOn() = 0;

    void resetSettings();
    double hardShadingAngle() const { return hardShadingAngle_; }
    double auxValue() const { return auxValue_; }

    // The process-wide values: the default hard-shading angle (40) that the
    // preferences set, the smoothing-group angle (1) of the model readers and
    // the progress hook of the mesh builders.
    static double defaultHardShadingAngle();
    static void setDefaultHardShadingAngle(double angle);
    static double defaultSmoothingGroupAngle();
    static void setMeshProgressHook(MeshProgressHook hook);
    static MeshProgressHook meshProgressHook();
    // Asks the hook, when one is installed; raises "bad allocation" when it
    // answers non-zero.
    static void reportMeshProgress(int32_t done, int32_t total);

    // The nearest face of the preview mesh that the world segment S-E crosses
    // (either side), with its parameter on the segment; 1, or 0 when none.
    int pickFace(const Vec3& worldS, const Vec3& worldE, int32_t* face, double* t);
    // The world box of the mode's local box.
    Box3 worldBoundsOfMode(int mode);

    // Outline lists: per group g, the edges that belong to exactly one face of
    // g. No range check: pass a group that collectOutlineEdges created.
    GrowArray<EdgePair>& outlineEdges(int32_t group) { return outlineEdges_[group]; }
    int32_t outlineGroupCount() const { return outlineEdges_.count; }
    GrowArray<GrowArray<EdgePair>>& outlineLists() { return outlineEdges_; }
    RenderMesh* renderMesh() { return renderMesh_; }

    // Texture-mapping settings: written to files and copied; a primitive's
    // generator reads mapMirrorY (it flips v).
    uint8_t mapAutoFit = 1;
    int32_t mapType = MAP_TYPE_UV;
    Vec3 mapScale{1.0, 1.0, 1.0};
    Vec3 mapPosition{0.0, 0.0, 0.0};
    Vec3 mapRotation{0.0, 0.0, 0.0};
    uint8_t mapRepeatX = 0;
    uint8_t mapRepeatY = 0;
    uint8_t mapMirrorX = 0;
    uint8_t mapMirrorY = 0;
    uint8_t mapProportional = 1;
    // Faces seen from behind take the back list's materials.
    uint8_t useBackMaterials = 0;
    uint8_t hideFrontFaces = 0;
    uint8_t hideBackFaces = 0;
    // 0 hidden, 1 opaque; not written to files.
    double opacity = 1.0;

protected:
    // The keywords every 3D object reads alike: the node's, the hard-shading
    // angle, the selection flag and the texture-mapping lines (read and dropped).
    void registerBaseObjectKeywords();
    // A parented object's world matrix was recomputed: world data is stale.
    void worldMatrixRefreshed() override { markDirty(0x08); }

    double hardShadingAngle_ = 40.0;

private:
    void initObject();

    double auxValue_ = 1.0;
    GrowArray<GrowArray<EdgePair>> outlineEdges_;
    RenderMesh* renderMesh_ = nullptr;
};

// The cartoon polygons of an object's mesh for its display arrays: those
// whose material has the cartoon style.
class ObjectPolygonStyle final : public DisplayPolygonStyle {
public:
    explicit ObjectPolygonStyle(ObjectBase* object) : object_(object) {}
    bool cartoonPolygon(int32_t polygon) const override;

private:
    ObjectBase* object_;
};

// Which number of a face groups it for the outline lists.
enum class OutlineGrouping { kMaterialGroup, kSmoothingGroup };

// Rebuilds object's outline lists from mesh: for every group g of its faces
// (group -1 and other negative groups have none), list g holds the edges of
// g's faces that no other face of g shares in reverse, in each face's
// orientation. The list count grows to the highest group + 1. The tile
// renderer groups by smoothing group: the lines of a WIREFRAME or HIDDENLINE
// material run along the border of each smoothly shaded region.
void collectOutlineEdges(ObjectBase* object, const PolyMesh& mesh,
                         OutlineGrouping grouping = OutlineGrouping::kMaterialGroup);

inline double vec3LengthSquared(const Vec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The centre of the union of the preview world boxes of the 3D objects in
// the list (other entries are skipped); the box itself into box when given.
Vec3 boundsOfObjects(const GrowArray<NamedObject*>& objects, Box3* box = nullptr);
