#pragma once
// The material library: LumoMaterialStyle, the swatch of one MaterialX of
// its owner scene (the material its name entry points to), and
// LumoMaterialManager, the document's bin of material swatches with the
// operations that make swatches for materials and take them out of the
// library. While a swatch stands for a material that material is kept from
// the scene's purge.

#include <cstdint>
#include <string>

#include "document/swatch_item.h"
#include "ui/color.h"

class MaterialX;
class qvBitmap;
class qvRect;

class LumoMaterialStyle : public SwatchItem {
public:
    static const char kFreshName[];  // "New Material."
    // The scene's fallback material, which no swatch of the bin stands for.
    static const char kDefaultMaterialName[];  // "defaultMtl"

    // A fresh swatch: a unique name from "New Material." made safe as a file
    // name, with no material behind it.
    explicit LumoMaterialStyle(SceneX* owner);
    // A copy of a swatch that stands for a material (else "bad allocation"):
    // its thumbnail, and its material copied into the owner (copy mode) under
    // the name ("New Material." when empty).
    LumoMaterialStyle(SceneX* owner, LumoMaterialStyle& source, const char* name, int32_t copyMode);
    // A swatch of the material; a material of another scene is copied into
    // the owner first (copy mode). A bin swatch of that name goes first.
    LumoMaterialStyle(SceneX* owner, MaterialX* material, int32_t copyMode, SwatchBin* bin);
    // Lets go of its material's keep flag.
    ~LumoMaterialStyle() override;

    // -1 without material; else the thumbnail and a scratch scene holding a
    // copy of the material with the maps and files it uses.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoMaterialStyle"; }
    qvBitmap* renderThumbnail(int32_t width, int32_t height) override;
    bool hasMissingMedia() override;
    void collectMissingMedia(GrowArray<ImageFile*>& files) override;

    // The material behind the name, or null.
    MaterialX* material() const;

    // What the material editor shows, each with a fixed answer when there is
    // no material: the diffuse colour (named colour 18); the specular level
    // (20) and shininess (0.5); bump amount, transparency and reflectivity in
    // percent (0).
    qvColor editorColor() const;
    double specularSize() const;
    double specularAmount() const;
    double bumpPercent() const;
    double transparencyPercent() const;
    double reflectivityPercent() const;
    // Of the map in a slot (MaterialMapSlot): its image file's path (empty
    // without one), the image file's thumbnail (null without a map), and
    // whether the material's channel flags turn the map on.
    std::string mapPath(int32_t slot) const;
    qvBitmap* mapThumbnail(int32_t slot) const;
    bool mapOn(int32_t slot) const;

private:
    void registerMaterialKeywords();
    static int nameKeyword(SceneStream& stream, KeywordObject* object);
};

class LumoMaterialManager {
public:
    LumoMaterialManager() : bin(SwatchBin::kManyRows) {}
    LumoMaterialManager(const LumoMaterialManager&) = delete;
    LumoMaterialManager& operator=(const LumoMaterialManager&) = delete;

    // Shows the selection's materials in the material bin of the attached
    // editor window; nothing without one.
    void refreshBin();
    // Gives the swatch's material to the material part under the point
    // (pixels of the view, y from the bottom) picked through "dflt_cam":
    // to that part of every selected object when objects are selected (asking
    // first when their meshes differ), else of the 3D object picked. True
    // when a material was given.
    bool dropOnView(LumoMaterialStyle* swatch, int32_t x, int32_t y, const qvRect& view);
    // Before the material editor shows another swatch: a swatch out of the
    // library (column -1) whose material the scene no longer uses is offered
    // for keeping. Yes places it in the library and saves its file (true);
    // otherwise its material is left to the next purge (false).
    bool offerToKeepEditorMaterial(LumoMaterialStyle* swatch);
    // The first swatch standing for that very material, or null.
    LumoMaterialStyle* swatchOfMaterial(MaterialX* material);
    // A new swatch of the material in the current scene, out of any cell
    // (-1, -1); entered in the bin unless a swatch of its name is there, which
    // then takes the new one's name. Answers the new swatch (owned by the bin
    // when entered, else by the caller).
    LumoMaterialStyle* swatchForMaterial(MaterialX* material);
    // Takes swatches out of the library, the marked ones only when asked.
    // Without the editor window every swatch counts as in use: it leaves its
    // cell, stays in the bin and keeps its material; its file goes with
    // deleteFiles. Then the current scene is purged and, with deleteFiles,
    // the bin closed up and the index rewritten.
    void removeSwatches(bool markedOnly, bool deleteFiles);
    // Deletes every swatch; their materials stay kept from the purge.
    void deleteSwatchesKeepingMaterials();

    SwatchBin bin;
};

// The current document's material manager, or null.
LumoMaterialManager* currentMaterialManager();
