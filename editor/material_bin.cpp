/*
 * Connects a row of material wells with the parts of the selected object. For showing, each part's
 * material name is looked up in the current scene and matched to a swatch of the material manager.
 * For editing, a swatch put into a well is applied to its part by material name and the viewer is
 * redrawn. The default material appears as an empty well, and applying an empty well gives the
 * default back. The wells hold plain pointers, so a swatch that goes away has to be taken out with
 * forgetSwatch.
 */
#include "editor/material_bin.h"

#include <cstring>

#include "document/application.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "editor/document_access.h"
#include "editor/editor_main_window.h"
#include "editor/setup_controller.h"
#include "foundation/name_registry.h"
#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/message_dialog.h"
#include "ui/ui_text_catalogue.h"

namespace {

constexpr int32_t kSwapNeedsBothText = 245;

ObjectSelection* editorSelection()
{
    LumoApplication* document = theApplication();
    return document ? document->selection : nullptr;
}

// The current material of a part of the selection, or null.
MaterialX* partMaterial(int32_t part)
{
    // The link is by name, so the result is also null when the current scene has no MaterialX
    // under the part's material name.
    ObjectSelection* selection = editorSelection();
    SceneX* scene = currentDocumentScene();
    NameHandle* handle = selection ? selection->currentSlotMaterial(part) : nullptr;
    const char* name = handle ? handle->name() : nullptr;
    if (scene == nullptr || name == nullptr)
        return nullptr;
    return dynamic_cast<MaterialX*>(scene->findMaterial(name));
}

}  // namespace

// Types not listed count as one part, so showSelection shows a single well for them.
int32_t MaterialBin::partCount(int32_t primitiveType)
{
    switch (primitiveType) {
    case ObjectP::kCube:
        return 6;
    case ObjectP::kCylinder:
        return 3;
    case ObjectP::kCone:
        return 2;
    case ObjectP::kPyramid3:
        return 4;
    case ObjectP::kPyramid4:
        return 5;
    default:
        return 1;
    }
}

void MaterialBin::showSelection()
{
    LumoApplication* document = theApplication();
    LumoMaterialManager* manager = document ? document->materialManager : nullptr;
    for (int32_t i = 0; i < kWellCount; ++i) {
        MaterialX* material = partMaterial(i);
        SwatchItem* swatch = nullptr;
        if (material != nullptr && manager != nullptr &&
            std::strcmp(material->name(), LumoMaterialStyle::kDefaultMaterialName) != 0) {
            swatch = manager->bin.findByName(material->name());
            // The cast fails both for no match and for a swatch of another type under the same
            // name; the manager is then asked for the material's own swatch.
            if (dynamic_cast<LumoMaterialStyle*>(swatch) == nullptr)
                swatch = manager->swatchForMaterial(material);
        }
        wells[i] = swatch;
    }
    ObjectSelection* selection = editorSelection();
    auto* primitive = selection ? dynamic_cast<ObjectP*>(selection->currentObject) : nullptr;
    // Without the per-part box or a primitive, wellShown keeps its earlier state. A cone has two
    // parts, so wells 0 and 1 show and the others hide.
    if (window_.perPartBox && primitive != nullptr) {
        const int32_t count = partCount(primitive->primitiveType());
        for (int32_t i = 0; i < kWellCount; ++i)
            wellShown[i] = i < count;
        ++hideShowCycles;
    }
    shown = true;
}

void MaterialBin::setWell(int32_t well, SwatchItem* swatch)
{
    if (well < 0 || well >= kWellCount)
        return;
    wells[well] = swatch;
    applyWell(well);
}

void MaterialBin::applyWell(int32_t well)
{
    ObjectSelection* selection = editorSelection();
    if (well < 0 || well >= kWellCount || selection == nullptr)
        return;
    const char* name = LumoMaterialStyle::kDefaultMaterialName;
    if (SwatchItem* swatch = wells[well]) {
        // The style's material name comes first; a swatch without a material is applied under its
        // own name.
        auto* style = dynamic_cast<LumoMaterialStyle*>(swatch);
        MaterialX* material = style ? style->material() : nullptr;
        name = material ? material->name() : swatch->name();
    }
    selection->applyMaterialToSelection(well, name);
    LumoApplication* document = theApplication();
    if (document && document->setupController)
        document->setupController->redrawViewer();
}

bool MaterialBin::showsMaterial(MaterialX* material)
{
    if (material == nullptr)
        return false;
    // Asks the selection, not the wells, so the default material is found too although its well is
    // empty.
    for (int32_t i = 0; i < kWellCount; ++i)
        if (partMaterial(i) == material)
            return true;
    return false;
}

void MaterialBin::forgetSwatch(SwatchItem* swatch)
{
    for (SwatchItem*& well : wells)
        if (well == swatch)
            well = nullptr;
}

void MaterialBin::swapPrimarySecondary()
{
    int32_t primary = -1;
    int32_t secondary = -1;
    // Takes the first well of each mark and stops as soon as both are found.
    for (int32_t i = 0; i < kWellCount && (primary < 0 || secondary < 0); ++i) {
        if (wells[i] == nullptr)
            continue;
        if (wells[i]->markState() == 1 && primary < 0)
            primary = i;
        else if (wells[i]->markState() == 2 && secondary < 0)
            secondary = i;
    }
    if (primary < 0 || secondary < 0) {
        showMessageDialog(&window_, uiText(kSwapNeedsBothText), "Ok", nullptr, nullptr, "");
        return;
    }
    // Both pointers are read first because setWell overwrites the well and applies it at once.
    SwatchItem* first = wells[primary];
    SwatchItem* second = wells[secondary];
    setWell(primary, second);
    setWell(secondary, first);
}

void MaterialBin::deleteSelectedMaterials()
{
    ObjectSelection* selection = editorSelection();
    // Has to run before the marks are cleared below, since the marks say which parts go back to
    // the default material.
    for (int32_t i = 0; i < kWellCount; ++i)
        if (wells[i] != nullptr && wells[i]->markState() != 0 && selection != nullptr)
            selection->applyMaterialToSelection(i, LumoMaterialStyle::kDefaultMaterialName);
    LumoApplication* document = theApplication();
    if (LumoMaterialManager* manager = document ? document->materialManager : nullptr) {
        for (int32_t i = 0; i < manager->bin.count(); ++i)
            manager->bin[i]->clearMark();
        // The count is held apart from the marks, so both are reset together.
        manager->bin.markedCount = 0;
    }
    // Reads the parts again, which empties the wells that now have the default material.
    showSelection();
    if (window_.materialPalette)
        window_.materialPalette->redrawCells();
    if (document && document->setupController)
        document->setupController->redrawViewer();
}
