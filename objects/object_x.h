#pragma once
// ObjectX: the extruded and bevelled 3D object. Its flat face is a profile
// and its solid form (depth, bevels, materials) an extrusion style, both
// other scene objects named by the object and resolved on every use. The
// object builds its mesh on demand (extrusion_mesh.cpp): front and back caps
// from the face region, then the bevel profiles swept along every outline,
// and rebuilds when the face, the style, a bevel profile, its own meshing
// settings or the mesh mode asked for changed. Text characters are ObjectX
// objects whose face is a character profile (ProfileT).
//
// Rebuild flags: 0x1 the geometry must be rebuilt, 0x2 the bounds are stale,
// 0x8 the world-space data is stale, 0x10 the mesh was built for mode 1.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "foundation/vec.h"
#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"

class ObjectXStyle;
class OutlineMesh2;
class PolyShape2;
class ProfileBase;
class TextChar;

class ObjectX : public ObjectBase {
public:
    enum Flags : int32_t {
        kDirty = 0x01,
        kBoundsStale = 0x02,
        kWorldStale = 0x08,
        kBuiltForRender = 0x10,
    };

    // Outlines are never built finer than this: a flatness near 0 would ask
    // for points without end.
    static constexpr double kLeastTolerance = 0.001;

    ObjectX(SceneX* scene, const char* name);
    // A copy under a new name that shares the source's face and style names.
    ObjectX(SceneX* scene, const char* name, const ObjectX& source);
    // A copy into a scene by naming mode, bringing face and style along.
    ObjectX(SceneX* scene, const ObjectX& source, int32_t namingMode);
    ~ObjectX() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ObjectX"; }
    void setPersistent(uint8_t value) override;
    void markInUse() override;
    Box3 localBounds(int meshMode) override;

    void setHardShadingAngle(double angle, uint8_t apply) override;
    int32_t geometryVersion() const override { return geometryVersion_; }
    void markDirty(int32_t bits) override { rebuildFlags_ |= bits; }
    PolyMesh* mesh(int mode, int32_t* outVersion = nullptr) override;
    GrowArray<NameHandle>& meshForMode(uint8_t front) override;
    bool sameGeometry(int kind, ObjectBase* other) override;
    int buildRenderGeometry(TriangleRef& triangle, ShadingRecord& record) override;
    void resolveMaterials() override;
    void setSlotMaterial(int32_t slot, const char* name, uint8_t front) override;
    int32_t materialSlotCount(uint8_t front) override;
    NameHandle* materialSlot(int32_t slot, uint8_t front) override;
    MaterialX* slotMaterialName(int32_t slot, uint8_t front) override;
    MaterialX* slotMaterial(int32_t face, uint8_t front) override;
    int32_t faceMaterialSlot(int32_t face, uint8_t front) override;
    bool hasMappedMaterial(uint8_t flag) override;
    Box3 boundsOfMode() override;
    Box3 extentAlong(Vec3* centre) override;
    MeshDisplayArrays* displayCache(int32_t* outStamp, int32_t* outVersion) override;
    void setDisplayCache(int32_t stamp, uint8_t keepVersion) override;
    bool allFacesOn() override;

    // ---- face and style ----
    ProfileBase* faceProfile() const;
    ObjectXStyle* extrusionStyle() const;
    const NameHandle& faceName() const { return face_; }
    const NameHandle& styleName() const { return style_; }
    // Binds the face; the mesh is rebuilt on the next request.
    int setFace(const char* name);
    // Binds the style, or "defaultObjXStyle" when no object carries the name.
    int setStyle(const char* name);
    void setFlatPreview(double value);
    // Does not ask for a rebuild: the next mode-1 request builds anyway.
    void setFlatRender(double value);
    double flatPreview() const { return flatPreview_; }
    double flatRender() const { return flatRender_; }
    // The text character record when the face is a character profile of a
    // block that has it, else null.
    TextChar* textChar() const;
    bool isTextCharacter() const;

    // ---- meshing settings (each asks for a rebuild) ----
    void setMeshingOn(bool on);
    void setDraftTileResolution(double x, double y);
    void setBestTileResolution(double x, double y);
    void setDraftEdgeMeshing(double length);
    void setBestEdgeMeshing(double length);
    bool meshingOn() const { return meshingOn_ != 0; }
    Vec2 draftTileResolution() const { return draftTiles_; }
    Vec2 bestTileResolution() const { return bestTiles_; }
    double draftEdgeMeshing() const { return draftEdgeMeshing_; }
    double bestEdgeMeshing() const { return bestEdgeMeshing_; }

    // ---- the mesher ----
    // Whether the mesh of the mode must be built (0 preview, 1 render).
    bool needsRebuild(int mode) const;
    // Builds the mesh; 0, or -1 without a style or when a sweep failed.
    int rebuildMesh(int mode);
    // Rebuilds when due, then measures the mesh when the bounds are stale.
    int updateBounds(int mode);
    // Pieces of the perimeter (or hole) bevel profile; -1 without one.
    int32_t bevelPieceCount(bool perimeter) const;
    int32_t rebuildFlags() const { return rebuildFlags_; }
    const PolyMesh& capsMesh() const { return capsMesh_; }
    const PolyMesh& builtMesh() const { return builtMesh_; }
    Box3 bounds() const { return bounds_; }

    // ---- surface data ----
    int computeTangentFrames();
    // World vertices, rebuilding first (in the current mesh's mode) when asked.
    const GrowArray<Vec3>& updateWorldArrays(bool rebuild);
    const GrowArray<Vec3>& worldNormalsArray();
    const GrowArray<Vec3>& tangentsArray();
    const GrowArray<Vec3>& binormalsArray();

    // ---- copies ----
    void assignFrom(const ObjectX& source);
    void assignKeepingExisting(const ObjectX& source);

    // The engine-wide quality flag: 1 while the draft renderer draws (draft
    // tiles and edge meshing), 0 for the best quality.
    static void setDraftQuality(uint8_t draft);
    static uint8_t draftQuality();

    // The mesher's steps (extrusion_mesh.cpp), public for tests.
    int prepareFace(int mode, PolyShape2& region);
    int extractSweepPolygons(PolyShape2 region, double depth, PolyMesh& caps);

private:
    void registerObjectKeywords();
    void initArrays();
    void copyMeshSettings(const ObjectX& source);
    void bindName(NameHandle& handle, const char* name);
    // Face and style references of a copy or an assignment (how: a naming
    // mode, or kAssignOver / kAssignKeeping).
    void copyFace(const ObjectX& source, int32_t how);
    void copyStyle(const ObjectX& source, int32_t how);
    void takeFrom(const ObjectX& source, bool overwrite);
    int sweepBevels(int mode, const PolyShape2& region);
    void trimStorage();
    // The box of builtMesh into bounds; the stale bit cleared.
    void measureBounds();
    Vec2 tileSize() const;

    uint8_t meshingOn_ = 0;
    Vec2 draftTiles_{25.0, 25.0};
    Vec2 bestTiles_{15.0, 15.0};
    double draftEdgeMeshing_ = 10.0;
    double bestEdgeMeshing_ = 5.0;
    int32_t rebuildFlags_ = 0;
    NameHandle face_;
    NameHandle style_;
    double flatPreview_ = 3.0;
    double flatRender_ = 0.5;
    PolyMesh capsMesh_;
    PolyMesh builtMesh_;
    Box3 bounds_;
    MeshDisplayArrays displayArrays_;
    int32_t displayStamp_ = 0;
    int32_t displayVersion_ = 0;
    GrowArray<Vec3> worldVertices_{0, 10};
    GrowArray<Vec3> worldNormals_{0, 10};
    GrowArray<Vec3> texTangents_{0, 10};
    GrowArray<Vec3> texBinormals_{0, 10};
    int32_t geometryVersion_ = 1;
    int32_t cachedFaceCounter_ = 0;
    int32_t cachedStyleCounter_ = 0;
    int32_t cachedBevelCounter_ = 0;
    int32_t cachedPerimCounter_ = 0;
    int32_t cachedHoleCounter_ = 0;
};

// Replaces the region's loops by their outlines offset by offset, cleaned by
// a union, with every corner turning by more than angle (degrees) doubled.
int buildFacePolygon(PolyShape2& region, double offset, double angle);
// Per point of a closed list, its arc length from point 0 over the closed
// length; -1 when the list has no length.
int arcLengthParameters(const GrowArray<Vec2>& points, GrowArray<double>& out);

// Whether the object is a text character: an ObjectX whose face is a
// character profile.
bool isTextObject(NamedObject* object);
// Empties out, then appends the style of every ObjectX in the list and of
// every ObjectX that is a direct child of a group in it, each style name once.
void collectObjectXStyles(const GrowArray<NamedObject*>& objects, GrowArray<ObjectXStyle*>& out);

// A text character's record leaves its block (the block goes with its last
// one); the scene's characters of the block after it move down by one, one
// at its own index gets -1.
void removeTextCharacter(ObjectX* object);
// removeTextCharacter for each text character of objects in turn, with the
// scene's characters gathered by block once.
void removeTextCharacters(const GrowArray<NamedObject*>& objects);
// The text characters of objects leave their blocks as deleting each object
// alone, one after the other, takes them out: a character that left is not
// renumbered by the ones after it, and its profile keeps the index it had.
// The scene's characters are gathered by block once.
void removeTextCharactersInTurn(const GrowArray<NamedObject*>& objects);
// Destroys every 3D object of the scene whose name no object of keep carries
// (a text character leaves its block first), then purges
// what they alone used and marks what remains for writing.
void deleteObjectsExcept(SceneX& scene, const GrowArray<NamedObject*>& keep);
// Characters an undo put back, their profiles at the indices they had before
// they were removed: every other character of the same block at or past such
// an index moves up by one again, lowest index first.
void restoreTextCharacters(const GrowArray<NamedObject*>& restored);

// Makes an ObjectX for the scene's begin factory.
NamedObject* createObjectX(SceneX* scene, const char* name);
