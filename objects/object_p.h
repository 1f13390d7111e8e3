#pragma once
// ObjectP: the 3D object whose geometry is a PolyMesh it holds itself: a
// parametric primitive (sphere, plane, cube, cylinder, cone, torus, three-
// and four-sided pyramids, disk, null) regenerated from a few numbers when
// they change, or a custom mesh that a model reader filled or that a scene
// file carried inline as a GeometryCmd block. The warp engine's sheets are
// PLANE primitives.
//
// Besides the mesh the object keeps data derived from it: the local bounds,
// a tangent frame per texture coordinate, world-space copies of vertices and
// normals, and the display arrays the OpenGL renderer caches. Flags say what
// is stale (see kRebuildPrimitive and the others).
//
// Material slots: exactly six in each list, "defaultMtl" at construction.

#include <cstdint>
#include <string>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "foundation/path_string.h"
#include "foundation/vec.h"
#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"

class GeometryCmd;
class SceneStream;

class ObjectP : public ObjectBase {
public:
    enum PrimitiveType : int32_t {
        kCustom = 0,
        kSphere = 1,
        kPlane = 2,
        kCube = 3,
        kCylinder = 4,
        kCone = 5,
        kTorus = 6,
        kPyramid3 = 7,
        kPyramid4 = 8,
        kDisk = 9,
        kNull = 10,
    };
    enum FileType : int32_t { kQVO = 0, kFACT = 1, kC4D = 2, kOBJ = 3, kDXF = 4, kLWO = 5, k3DS = 6 };
    enum Flags : int32_t {
        kRebuildPrimitive = 0x01,
        kRefreshDerived = 0x02,  // bounds and tangents
        kWorldStale = 0x08,      // world vertices and normals
        kBuiltForRender = 0x10,  // the primitive's mesh is the mode-1 mesh
    };
    static constexpr int32_t kSlotCount = 6;

    // A custom object with an empty mesh, angle -1, six "defaultMtl" slots.
    ObjectP(SceneX* scene, const char* name);
    // A copy in the same scene under a new name, display cache included.
    ObjectP(SceneX* scene, const char* name, const ObjectP& source);
    // A copy into a scene under a naming mode; the materials of the slots are
    // reused, overwritten or copied by the mode.
    ObjectP(SceneX* scene, const ObjectP& source, int32_t namingMode);
    ~ObjectP() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ObjectP"; }
    // Marks the object and the materials its slots are bound to.
    void markInUse() override;
    // The local bounds, refreshed first when the derived data is stale.
    Box3 localBounds(int meshMode) override;

    void setHardShadingAngle(double angle, uint8_t resmooth) override;
    int32_t geometryVersion() const override { return geometryVersion_; }
    void markDirty(int32_t bits) override { flags_ |= bits; }
    PolyMesh* mesh(int mode, int32_t* outVersion = nullptr) override;
    GrowArray<NameHandle>& meshForMode(uint8_t front) override { return front ? frontList_ : backList_; }
    bool sameGeometry(int kind, ObjectBase* other) override;
    int buildRenderGeometry(TriangleRef& triangle, ShadingRecord& record) override;
    void resolveMaterials() override;
    void setSlotMaterial(int32_t slot, const char* name, uint8_t front) override;
    int32_t materialSlotCount(uint8_t front) override { return meshForMode(front).count; }
    NameHandle* materialSlot(int32_t slot, uint8_t front) override;
    MaterialX* slotMaterialName(int32_t slot, uint8_t front) override;
    MaterialX* slotMaterial(int32_t face, uint8_t front) override;
    // The face's group (front) or back-slot word; -1 for a face outside the mesh.
    int32_t faceMaterialSlot(int32_t face, uint8_t front) override;
    // False for flag 0; else whether a front material is transparent or has a
    // transparency map.
    bool hasMappedMaterial(uint8_t flag) override;
    MeshDisplayArrays* displayCache(int32_t* outStamp, int32_t* outVersion) override;
    void setDisplayCache(int32_t stamp, uint8_t keepVersion) override;
    bool allFacesOn() override;

    // Whether the primitive must be generated for the mode: never for a
    // custom mesh; when asked to, or when the cached mesh is the other mode's.
    bool needsRebuild(int mode) const;
    // Regenerates when needed, then refreshes the bounds and tangents.
    int updateMesh(int mode);
    // After moving mesh vertices from outside: the display arrays and the
    // derived data are refreshed on next use.
    void meshChanged();

    void setFileName(const char* path);
    const char* fileName() const { return filename_.c_str(); }
    void setFileType(int32_t type) { fileType_ = type; }
    int32_t fileType() const { return fileType_; }
    // "FACT" 1 ... "3DS" 6, case-sensitive; any other word 0.
    void parseFileType(const char* text);
    // "QVO" ... "3DS" for 0 to 6, "Unknown" otherwise; buffer holds 8 bytes.
    void fileTypeName(char* buffer) const;
    // Copies at most 255 characters; the copied length + 1.
    int32_t setOrigName(const char* text);
    const char* origName() const { return origName_.c_str(); }

    void setPrimitiveType(int32_t type) { primitiveType_ = type; }
    int32_t primitiveType() const { return primitiveType_; }
    // Each stores its value and applies the consistency rule.
    void setPrimVal1(double value);
    void setPrimVal2(double value);
    void setPrimVal3(double value);
    double primVal1() const { return primVal_[0]; }
    double primVal2() const { return primVal_[1]; }
    double primVal3() const { return primVal_[2]; }
    // Sphere: the second and third values follow the first; cylinder, cone and
    // both pyramids: the third follows the first.
    void applyPrimitiveRule();
    // index 0 to 5; any other index is ignored (reads as on).
    void setFaceOn(int32_t index, uint8_t on);
    uint8_t faceOn(int32_t index) const;
    // A changed preview tessellation asks for a rebuild; a changed render one does not.
    void setFlatPreview(double value);
    void setFlatRender(double value);
    double flatPreview() const { return flatPreview_; }
    double flatRender() const { return flatRender_; }

    // Settings, slots, primitive and mesh of another object, for scene copies:
    // assign overwrites this scene's same-named materials with the source's
    // (and takes the display cache), mergeFrom names them as they are.
    void assign(const ObjectP& source);
    void mergeFrom(const ObjectP& source);

    int32_t dirtyFlags() const { return flags_; }
    // The mesh as it is, with no rebuild.
    PolyMesh& storedMesh() { return mesh_; }

    // ---- Derived geometry (object_geometry.cpp) ----
    // Unit tangent and bitangent per texture coordinate, from the gradients
    // of u and v across every face; 0.
    int computeTangents();
    // Spherical texture coordinates about the local origin for a mesh that
    // has none; every face's texture list becomes its vertex list.
    void ensureTextureCoordinates();
    // World vertices (refreshed first when the world flag is set).
    const GrowArray<Vec3>& updateWorldArrays();
    // World normals: each normal times the transpose of the inverse world
    // matrix, not renormalised.
    const GrowArray<Vec3>& worldNormals();
    const GrowArray<Vec3>& tangents();
    const GrowArray<Vec3>& bitangents();

private:
    friend int buildPrimitiveMesh(ObjectP* object, int mode);

    void registerKeywordsOnce();
    void registerObjectKeywords();
    void initSlots();
    void copyGeometryFrom(const ObjectP& source);
    // Binds every slot to the material of the source's slot as a copy by the
    // naming mode does: the target's same-named material named, overwritten
    // or joined by a new copy.
    void copySlots(const ObjectP& source, int32_t namingMode);
    void copySlot(NameHandle& slot, const NameHandle& from, const ObjectP& source, int32_t namingMode);
    // assign (overwrite) or mergeFrom (!overwrite).
    void takeFrom(const ObjectP& source, bool overwrite);

    PathString filename_;
    int32_t fileType_ = 7;
    std::string origName_;  // at most 255 characters
    int32_t primitiveType_ = kCustom;
    double primVal_[3] = {200.0, 0.0, 0.0};
    uint8_t faceOn_[6] = {1, 1, 1, 1, 1, 1};
    double flatPreview_ = 3.0;
    double flatRender_ = 0.5;
    PolyMesh mesh_;
    GeometryCmd* geometryReader_ = nullptr;  // while an inline block is read
    Box3 localBounds_;
    MeshDisplayArrays displayCache_;
    int32_t displayStamp_ = 0;
    int32_t displayVersion_ = 0;
    GrowArray<NameHandle> frontList_;
    GrowArray<NameHandle> backList_;
    GrowArray<Vec3> worldVertices_;
    GrowArray<Vec3> worldNormals_;
    GrowArray<Vec3> tangents_;
    GrowArray<Vec3> bitangents_;
    int32_t flags_ = 0;
    int32_t geometryVersion_ = 1;

    friend int objectPBeginKeyword(SceneStream& stream, KeywordObject* object);
    friend int objectPEndKeyword(SceneStream& stream, KeywordObject* object);
};

// Makes an ObjectP for the scene's begin factory.
NamedObject* createObjectP(SceneX* scene, const char* name);

// A new primitive as the object commands make one: "Primitive.1" (made
// unique), a sphere of 50 under the root, without original or file name.
ObjectP* createDefaultPrimitive(SceneX& scene);

// Computes the gradients of u and v over one triangle (positions p, texture
// coordinates t): tangent . e1 = du1, tangent . e2 = du2, tangent . n = 0,
// likewise the bitangent for v. 0, or -1 for a triangle of (nearly) no area.
int computeTriangleTangents(const Vec3 p[3], const Vec3 t[3], Vec3* tangent, Vec3* bitangent);

// The tangent frame per texture coordinate of a mesh: the gradients of u and
// v summed over the fan triangles of every polygon that is not degenerate at
// the tolerance, then made unit. With reportProgress the mesh-progress hook
// is asked along the way.
void meshTangentFrames(const PolyMesh& mesh, double tolerance, GrowArray<Vec3>& tangents, GrowArray<Vec3>& bitangents,
                       bool reportProgress);
// World copies of a mesh's vertices (times w) and normals (times the
// transpose of w's inverse, not renormalised).
void worldArrays(const PolyMesh& mesh, const Matrix4& w, GrowArray<Vec3>& worldVertices, GrowArray<Vec3>& worldNormals);
// The tile renderer's terms of one fan triangle of a polygon, from the world
// arrays given: 0, or -1 for a triangle the polygon lacks.
int fillTriangleGeometry(const PolyMesh& mesh, const TriangleRef& triangle, const GrowArray<Vec3>& positions,
                         const GrowArray<Vec3>& normals, const GrowArray<Vec3>& tangents,
                         const GrowArray<Vec3>& bitangents, ShadingRecord& record);
