#pragma once
// ObjectXStyle: an extrusion style (kind 1). It says how an extruded object
// turns its flat face into a solid: which of its four parts are built
// (front face, back face, perimeter bevel, hole bevel), the depth, the bevel
// profiles swept along the outer outlines and along the holes with their
// scales across, the front-face offset, spike angle, pull-back distance and
// mitre method, the two faces' material indices, two lists of six material
// names, and the material intervals along every piece of both bevel
// profiles. Many objects share one style by name.
//
// Two change counters tell the objects' mesh caches what changed: the style
// counter for changes to the extrusion as a whole, the bevel counter for the
// bevel sweeps. The style also remembers the counters of the two profiles
// whose outlines it last handed out.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "objects/profile_property.h"
#include "scene/named_object.h"

class ImageFile;
class MaterialX;
class OutlineMesh2;
class ProfileBase;

class ObjectXStyle : public NamedObject {
public:
    enum PartBits : uint16_t { kFrontPart = 1, kBackPart = 2, kPerimPart = 4, kHolePart = 8, kAllParts = 15 };
    enum MitreMethod : int32_t { kFastMitre = 0, kComplexMitre = 1 };
    static constexpr int32_t kMaterialSlots = 6;

    ObjectXStyle(SceneX* scene, const char* name, uint16_t partBits);
    // Every setting, both properties and both lists; the names are the
    // source's own entries. Counters 1, outline counters 0.
    ObjectXStyle(SceneX* scene, const char* name, const ObjectXStyle& source);
    // A copy into the scene by the naming mode, bringing the profiles and
    // materials it names along.
    ObjectXStyle(SceneX* scene, const ObjectXStyle& source, int32_t namingMode);
    ~ObjectXStyle() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ObjectXStyle"; }
    int32_t kindCode() const override { return kKindObjectStyle; }
    void markInUse() override;

    // ---- setters (each bumps the counters its change concerns) ----
    void setPerimProfile(const char* name);
    void setHoleProfile(const char* name);
    void setPartBit(bool on, uint16_t bit);
    void setMitreMethod(int32_t method);
    void setFrontFaceOffset(double value);
    void setSpikeAngle(double value);
    void setPullBackDistance(double value);
    void setPerimXScale(double value);
    void setHoleXScale(double value);
    void setDepth(double value);
    void setFrontMaterialIndex(int32_t index);
    void setBackMaterialIndex(int32_t index);
    // A name bound to nothing is stored as "defaultMtl"; a slot outside the
    // list changes nothing.
    void setMaterial(int32_t slot, const char* name, bool front);
    void setTrackProfile(bool on);
    void setTrackProperties(bool on);
    void setTrackXScale(bool on);
    // Copies the list into the piece's entry (made when missing); a negative
    // piece means every piece of the profile. 0, or -1.
    int setPerimIntervals(int32_t piece, const GrowArray<MtlInterval>& intervals);
    int setHoleIntervals(int32_t piece, const GrowArray<MtlInterval>& intervals);

    // Advance the first (whole extrusion) or the second (bevel sweeps) change
    // counter, for editors that change the intervals in place.
    void bumpStyle();
    void bumpBevel();

    // ---- getters ----
    ProfileBase* perimProfile() const;
    // The perimeter profile while the hole tracks it.
    ProfileBase* holeProfile() const;
    const NameHandle& perimName() const { return perim_; }
    const NameHandle& holeName() const { return hole_; }
    PieceIntervals* perimProperty(int32_t piece);
    // From the perimeter intervals while the hole tracks them.
    PieceIntervals* holeProperty(int32_t piece);
    ProfileProperty& perimProperties() { return perimProperties_; }
    ProfileProperty& holeProperties() { return holeProperties_; }
    int32_t frontMaterialIndex() const { return frontMtlidx_; }
    int32_t backMaterialIndex() const { return backMtlidx_; }
    int32_t mitreMethod() const { return mitreMethod_; }
    uint16_t partBits() const { return partBits_; }
    bool hasPart(uint16_t bit) const { return (partBits_ & bit) != 0; }
    double spikeAngle() const { return spikeAngle_; }
    double pullBackDistance() const { return pullBackDistance_; }
    double frontFaceOffset() const { return frontFaceOffset_; }
    double perimXScale() const { return perimXScale_; }
    double holeXScale() const { return holeXScale_; }
    double depth() const { return depth_; }
    bool trackProfile() const { return trackProfile_ != 0; }
    bool trackProperties() const { return trackProperties_ != 0; }
    bool trackXScale() const { return trackXScale_ != 0; }
    int32_t styleCounter() const { return styleCounter_; }
    int32_t bevelCounter() const { return bevelCounter_; }
    int32_t perimOutlineCounter() const { return perimOutlineCounter_; }
    int32_t holeOutlineCounter() const { return holeOutlineCounter_; }
    int32_t materialCount(bool front) const;
    // Null outside the list.
    const NameHandle* materialHandle(int32_t slot, bool front) const;
    // The material bound to the slot's name; null outside the list or unbound.
    MaterialX* materialObject(int32_t slot, bool front) const;
    const GrowArray<NameHandle>& materialList(bool front) const { return front ? frontMaterials_ : backMaterials_; }

    // ---- outlines for the extrusion ----
    OutlineMesh2* perimOutline(double tolerance, double creaseAngle);
    OutlineMesh2* holeOutline(double tolerance, double creaseAngle);
    // Rebuilds the outlines whose profile changed since it was last fetched.
    void refreshOutlines(double tolerance, double creaseAngle);

    // ---- comparisons ----
    // Aspect 0 perimeter name, 1 hole name, 2 perimeter intervals, 3 hole
    // intervals, 4 material names; any other is never the same.
    bool sameAs(int32_t aspect, const ObjectXStyle& other) const;
    // The swatch library's equality.
    bool styleEquals(const ObjectXStyle& other) const;
    bool hasMissingMaps();
    void collectMissingMaps(GrowArray<ImageFile*>& files) const;

    // ---- the scene merge's assignments ----
    void assignFrom(const ObjectXStyle& source);
    void assignKeepingExisting(const ObjectXStyle& source);

private:
    void registerKeywords();
    void initLists();
    void copySettings(const ObjectXStyle& source);
    // Rebuilds the profile and material names from the source's by how (a
    // naming mode or one of the assignments).
    void copyReferences(const ObjectXStyle& source, int32_t how);
    OutlineMesh2* outlineOf(ProfileBase* profile, int32_t& remembered, double tolerance, double creaseAngle);
    int setIntervals(ProfileProperty& property, ProfileBase* profile, int32_t piece,
                     const GrowArray<MtlInterval>& intervals);

    NameHandle perim_;
    NameHandle hole_;
    int32_t frontMtlidx_ = 0;
    int32_t backMtlidx_ = 0;
    ProfileProperty perimProperties_;
    ProfileProperty holeProperties_;
    GrowArray<NameHandle> frontMaterials_{0, 10};
    GrowArray<NameHandle> backMaterials_{0, 10};
    uint16_t partBits_ = kAllParts;
    int32_t mitreMethod_ = kFastMitre;
    double spikeAngle_ = 0.0;
    double pullBackDistance_ = 0.1;
    double frontFaceOffset_ = 0.0;
    double perimXScale_ = 1.0;
    double holeXScale_ = 1.0;
    double depth_ = 20.0;
    uint8_t trackProfile_ = 1;
    uint8_t trackProperties_ = 1;
    uint8_t trackXScale_ = 1;
    int32_t styleCounter_ = 1;
    int32_t bevelCounter_ = 1;
    int32_t perimOutlineCounter_ = 0;
    int32_t holeOutlineCounter_ = 0;
};
