#pragma once
// MaterialBin: the editor main window's six wells, one per material part of
// the current object (well i = material slot i). A well shows a material
// swatch or nothing; an empty well stands for the scene's "defaultMtl".

#include <cstdint>

class EditorMainWindow;
class MaterialX;
class SwatchItem;

class MaterialBin {
public:
    static constexpr int32_t kWellCount = 6;

    explicit MaterialBin(EditorMainWindow& owner) : window_(owner) {}

    // The wells show the current selection's part materials. With the
    // window's per-part box checked and a primitive as the current object,
    // only as many wells as the primitive has parts are shown.
    void showSelection();
    // The well shows the swatch (or nothing) and its part gets the material.
    void setWell(int32_t well, SwatchItem* swatch);
    // Gives part i of the selection the well's material, or "defaultMtl"
    // for an empty well, and redraws the viewer.
    void applyWell(int32_t well);
    void redrawWells() { ++redraws; }
    // Exchanges the swatches of the wells marked primary and secondary (and
    // so their parts' materials); without both, a message says so.
    void swapPrimarySecondary();
    // The parts of the marked wells get "defaultMtl"; every material
    // swatch's mark is cleared.
    void deleteSelectedMaterials();
    // Whether the material is the current material of one of the parts.
    bool showsMaterial(MaterialX* material);
    // The swatch is about to be deleted: the wells that show it are emptied
    // (their parts keep their materials).
    void forgetSwatch(SwatchItem* swatch);

    // The number of parts of a primitive type (material wells it uses).
    static int32_t partCount(int32_t primitiveType);

    SwatchItem* wells[kWellCount] = {};
    bool wellShown[kWellCount] = {true, true, true, true, true, true};
    bool shown = true;
    int32_t hideShowCycles = 0;  // times the bin was hidden and shown again
    int32_t redraws = 0;

private:
    EditorMainWindow& window_;
};
