#pragma once
// Materials: how a surface reacts to light. MaterialBase is the abstract
// scene object the renderers shade through; MaterialX is the one concrete
// material: ambient and diffuse colours, specular level and shininess,
// transparency and reflectivity, up to five image maps named by image-map
// name, a rendering style with line widths for the outline styles, and a
// hidden-line fill colour with its companion fill material. Objects name
// their materials; a scene's "defaultMtl" is the fallback.
//
// Copies between scenes decide map by map whether the target's image map of
// the same name is reused, overwritten or joined by a new copy (see the copy
// constructors, assign and mergeFrom); materialEquals is the tolerance-based
// comparison of the material swatch library.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"
#include "foundation/name_registry.h"
#include "scene/named_object.h"

class ImageFile;
class ImageMap;
struct ShadingSample;
struct TriangleRef;

// Channel flags: which values and maps the renderer uses.
enum MaterialChannel : int32_t {
    kChannelAmbient = 0x1,
    kChannelDiffuse = 0x2,
    kChannelSpecular = 0x4,
    kChannelTransparency = 0x8,
    kChannelColorMap = 0x10,
    kChannelReflectionMap = 0x20,
    kChannelTransparencyMap = 0x40,
    kChannelBumpMap = 0x80,
    kChannelSpecularMap = 0x400,
};

// Styles 0 to 6 are read and written by name; 7 to 9 draw procedural grid
// lines and are set only by the warp engine.
enum MaterialStyle : int32_t {
    STANDARD = 0,
    ABSOLUTE = 1,
    CARTOON = 2,
    MATTE = 3,
    SHADOW_CATCHER = 4,
    WIREFRAME = 5,
    HIDDENLINE = 6,
    GRID_WIREFRAME = 7,
    GRID_HIDDENLINE = 8,
    GRID_SOLID_WITH_LINES = 9,
};

// The five map slots, in the order copies handle them.
enum MaterialMapSlot : int32_t {
    kColorMapSlot = 0,
    kSpecularMapSlot = 1,
    kReflectionMapSlot = 2,
    kTransparencyMapSlot = 3,
    kBumpMapSlot = 4,
    kMapSlotCount = 5,
};

// The shading values that no keyword reads or writes: the warp engine sets
// them on its materials and the renderer's shading reads them. Lengths are in
// texture units unless said otherwise; all zero when a material is made.
// The weighted brightness the highlights and reflections turn into opacity.
inline float shadingLuminance(const ColorRGBA& c) { return 0.37333333f * c.r + 0.32f * c.g + 0.30666667f * c.b; }

struct MaterialShadingBlock {
    int32_t lineLayout = 0;            // 1 circles, 2 squares, 3 triangles, else a rectangular grid
    double lineSpacing[2] = {0, 0};
    double lineFrequency[2] = {0, 0};  // the reciprocals of the spacings
    double lineCenter[2] = {0, 0};
    double linePhase[2] = {0, 0};      // fractions of a spacing
    double lineRotation = 0;           // degrees
    double lineScale = 0;
    uint8_t showULines = 0;
    uint8_t showVLines = 0;
    uint8_t clipLinesWithAlpha = 0;
    uint8_t linesOverlaySurfaces = 0;
    uint8_t linesAreGlassy = 0;
    uint8_t fillsAreGlassy = 0;
    double mapAspect = 0;              // plane width / height
    double inverseMapAspect = 0;
};

class MaterialBase : public NamedObject {
public:
    MaterialBase(SceneX* scene, const char* name);
    // The source is not used: a copy under a new name in a scene.
    MaterialBase(SceneX* scene, const char* name, const MaterialBase& source);
    MaterialBase(SceneX* scene, const MaterialBase& source, int32_t namingMode);

    int32_t kindCode() const override { return kKindMaterial; }
    // Sets the triangle's request bits: what its samples need set up.
    virtual void requirements(TriangleRef& triangle) = 0;
    // The premultiplied colour of one surface sample, every channel at most 1,
    // into result. premultiplied: the colour map holds premultiplied colour;
    // still: maps are sampled as a still frame; shadowPass: only the opacity
    // is wanted. May replace the sample's normals (bump).
    virtual ColorRGBA shade(ColorRGBA& result, ShadingSample& sample, bool premultiplied, bool still,
                            bool shadowPass) = 0;
    // 1 when the material is opaque to the renderer's first pass.
    virtual int prepare() = 0;
};

class MaterialX : public MaterialBase {
public:
    MaterialX(SceneX* scene, const char* name);
    // A copy under a new name in the same scene: the same map names, no fill
    // companion, the shading block cleared.
    MaterialX(SceneX* scene, const char* name, const MaterialX& source);
    // A copy into a scene under a naming mode; maps are reused, overwritten or
    // copied by the mode.
    MaterialX(SceneX* scene, const MaterialX& source, int32_t namingMode);
    // Destroys the fill companion with the material.
    ~MaterialX() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "MaterialX"; }
    // Marks the material and the image maps of its slots (not the companion).
    void markInUse() override;
    void requirements(TriangleRef& triangle) override;
    // The tile renderer's per-sample shading: scene/material_shading.cpp.
    ColorRGBA shade(ColorRGBA& result, ShadingSample& sample, bool premultiplied, bool still,
                    bool shadowPass) override;
    int prepare() override;

    // The values of a new material; the map slots become "unnamed".
    void setDefaults();

    // The values, the shading block and the maps of other; the fill companion
    // is destroyed and built anew when asked for.
    void assign(const MaterialX& other);
    MaterialX& operator=(const MaterialX& other)
    {
        assign(other);
        return *this;
    }
    // The values but the hidden-fill settings, the shading block, and the
    // maps; image maps this scene already has under the names stay as they are.
    void mergeFrom(const MaterialX& other);

    const ColorRGBA& ambient() const { return ambient_; }
    void setAmbient(const ColorRGBA& c) { ambient_ = c; }
    const ColorRGBA& diffuse() const { return diffuse_; }
    void setDiffuse(const ColorRGBA& c) { diffuse_ = c; }
    // A third colour that no keyword carries (the V line colour of the grid styles).
    const ColorRGBA& secondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(const ColorRGBA& c) { secondaryColor_ = c; }
    void specular(double* level, double* shine) const
    {
        *level = specularLevel;
        *shine = shininess;
    }
    void setSpecular(double level, double shine)
    {
        specularLevel = level;
        shininess = shine;
    }
    double transparency() const { return transparency_; }
    void setTransparency(double v) { transparency_ = v; }
    double reflectivity() const { return reflectivity_; }
    void setReflectivity(double v) { reflectivity_ = v; }
    double bumpAmount() const { return bumpAmount_; }
    void setBumpAmount(double v) { bumpAmount_ = v; }
    double lineWidth() const { return lineWidth_; }
    double halfLineWidth() const { return halfLineWidth_; }
    double lineWidth2() const { return lineWidth2_; }
    double halfLineWidth2() const { return halfLineWidth2_; }
    void setLineWidth(double w);
    void setLineWidth2(double w);
    void setRespondToLighting(uint8_t v) { respondToLighting = v; }
    void setUseHiddenFillMaterial(uint8_t v) { useHiddenFillMaterial = v; }
    uint8_t thickenSilhouette() const { return thickenSilhouette_; }
    void setThickenSilhouette(uint8_t v) { thickenSilhouette_ = v; }
    const ColorRGBA& hiddenFillColor() const { return hiddenFillColor_; }
    // Destroys the fill companion, which the next request builds in the new colour.
    void setHiddenFillColor(const ColorRGBA& c);

    // An image-map name or null: a name is interned in the scene registry and
    // the slot bound to it; null unbinds the slot and clears its channel.
    void setColorMap(const char* name) { setMap(kColorMapSlot, name); }
    void setSpecularMap(const char* name) { setMap(kSpecularMapSlot, name); }
    void setReflectionMap(const char* name) { setMap(kReflectionMapSlot, name); }
    void setTransparencyMap(const char* name) { setMap(kTransparencyMapSlot, name); }
    void setBumpMap(const char* name) { setMap(kBumpMapSlot, name); }
    // The image map a slot's name is bound to, or null.
    ImageMap* colorMap() const { return map(kColorMapSlot); }
    ImageMap* specularMap() const { return map(kSpecularMapSlot); }
    ImageMap* reflectionMap() const { return map(kReflectionMapSlot); }
    ImageMap* transparencyMap() const { return map(kTransparencyMapSlot); }
    ImageMap* bumpMap() const { return map(kBumpMapSlot); }
    void setMap(int32_t slot, const char* name);
    ImageMap* map(int32_t slot) const;
    const NameHandle& mapName(int32_t slot) const { return maps_[slot]; }
    static int32_t channelOfSlot(int32_t slot);

    // The companion that draws the inside of a HIDDENLINE material's faces
    // (made on the first request), or null when the material asks for none.
    MaterialX* hiddenFillMaterial();

    // Equal within 0.001 in the colours and numbers that a swatch shows, with
    // the same channels, style and map file names.
    bool materialEquals(const MaterialX& other) const;
    // A map whose channel is in use names no image map, has no image file, or
    // its file is marked missing.
    bool hasMissingMap() const;
    // Appends the image file of every map in use whose file is marked missing.
    void collectMissingMaps(GrowArray<ImageFile*>& files) const;
    // True when there is a specular map or the style is not STANDARD; with
    // strip set both go.
    bool stripSpecularMapAndStyle(uint8_t strip);

    int32_t channelFlags = 0;  // MaterialChannel bits
    int32_t style = STANDARD;  // MaterialStyle
    double specularLevel = 0;
    double shininess = 0;
    // Copied with the material, never written: premultiplied colour map,
    // colour-map alpha, highlights before premultiplying, reflection weighted
    // by map alpha.
    uint8_t warpOptions[4] = {0, 0, 0, 0};
    uint8_t respondToLighting = 0;
    uint8_t useHiddenFillMaterial = 0;
    uint8_t lightingOn = 1;  // 0: drawn unlit
    MaterialShadingBlock shading;

private:
    void construct();
    void copyValues(const MaterialX& other, bool withHiddenFill);
    void destroyFillCompanion();
    // The slot refers to a copy of source made in this scene under the mode.
    void bindToCopyOf(int32_t slot, const ImageMap& source, int32_t namingMode);
    void bindUnnamed(int32_t slot);
    bool slotInUse(int32_t slot) const;

    ColorRGBA ambient_ = ColorRGBA::zero();
    ColorRGBA diffuse_ = ColorRGBA::zero();
    ColorRGBA secondaryColor_ = ColorRGBA::zero();
    double transparency_ = 0;
    double bumpAmount_ = 0;
    double reflectivity_ = 0;
    double lineWidth_ = 0, halfLineWidth_ = 0;
    double lineWidth2_ = 0, halfLineWidth2_ = 0;
    uint8_t thickenSilhouette_ = 0;
    ColorRGBA hiddenFillColor_ = ColorRGBA::zero();
    NameHandle maps_[kMapSlotCount];
    NameHandle fillCompanion_;  // the companion material of the hidden-line style
};
