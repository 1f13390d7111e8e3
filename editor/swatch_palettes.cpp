/*
 * Fills the palettes' grids from their swatch bins and keeps the light and material editors'
 * fields in step with what they edit. Every refresh goes through fillCells, which first recounts
 * the bin and clamps the scroll position and then reads the cells from that position. Cells are
 * plain pointers that own nothing, so forgetSwatch has to run before a swatch is deleted. The
 * light editor owns a swatch made for it, while the material editor only points at one. Redraws
 * are merely counted here.
 */
#include "editor/swatch_palettes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/scene_merge.h"
#include "document/swatch_item.h"
#include "editor/document_access.h"
#include "foundation/allocate.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"

namespace {

constexpr int32_t kStyleCells = 5;
constexpr int32_t kSmallStyleCells = 20;
constexpr int32_t kBinColumnsPerSmallStep = 4;

int32_t binColumns(SwatchBin* bin)
{
    // A palette without a bin counts as empty, which brings its scroll range down to 0.
    if (bin == nullptr)
        return 0;
    bin->recomputeColumns();
    return bin->columnCount;
}

}  // namespace

void SwatchScroll::setRange(int32_t maximumPosition, int32_t step)
{
    minimum = 0;
    // A bin narrower than the spare columns gives a negative value, such as 3 - 4 = -1. It is
    // raised to 0 because std::clamp below needs a maximum that is not under the minimum.
    maximum = std::max(maximumPosition, 0);
    pageStep = step;
    // When the bin has shrunk the position is pulled back: position 6 with a new maximum of 2
    // becomes 2.
    position = std::clamp(position, minimum, maximum);
}

// Every cell starts null, so cell() may be called before the first refresh.
SwatchGridPalette::SwatchGridPalette(SwatchBin* swatches, int32_t columns, int32_t rows, int32_t spareColumns)
    : bin(swatches),
      columnCount(columns),
      rowCount(rows),
      cells(static_cast<size_t>(columns * rows), nullptr),
      spareColumns_(spareColumns)
{
}

void SwatchGridPalette::updateScrollRange()
{
    // With 10 bin columns and 2 spare the maximum is 8; a grid of three columns then shows bin
    // columns 8 and 9 and one empty column.
    scroll.setRange(binColumns(bin) - spareColumns_, columnCount);
}

void SwatchGridPalette::redrawCells()
{
    redrawnCells += static_cast<int32_t>(cells.size());
}

void SwatchGridPalette::forgetSwatch(SwatchItem* swatch)
{
    // Only the pointers are cleared. No redraw is counted and the bin is not read again, so the
    // other swatches stay where they are until the next refresh.
    std::replace(cells.begin(), cells.end(), swatch, static_cast<SwatchItem*>(nullptr));
}

void SwatchGridPalette::fillCells(int32_t columnStep, bool redraw)
{
    // This comes before the loop because it may move the position the loop reads. The call is
    // virtual, so a palette that scrolls in larger steps sets its own range here.
    updateScrollRange();
    for (int32_t c = 0; c < columnCount; ++c)
        for (int32_t r = 0; r < rowCount; ++r) {
            // At position 2 with a step of 4, cell column 3 shows bin column 2 * 4 + 3 = 11.
            SwatchItem* shown = bin ? bin->itemAt(scroll.position * columnStep + c, r) : nullptr;
            cells[static_cast<size_t>(c * rowCount + r)] = shown;
            if (redraw)
                ++redrawnCells;
        }
}

bool isAmbientLight(const LightX& light)
{
    // The light is recognised by its name alone, compared exactly and with case.
    return std::strcmp(light.name(), "Ambient") == 0;
}

void LightPalette::refresh(bool redraw)
{
    fillCells(1, redraw);
}

LightPalette::~LightPalette()
{
    clearEditedLight();
}

void LightPalette::clearEditedLight()
{
    // Deleting null does nothing, so this may run with an empty well, as it does before the first
    // light and from the destructor.
    delete editedSwatch;
    editedSwatch = nullptr;
    ++editorWellRedraws;
}

void LightPalette::editLight(LightX* light)
{
    // The old swatch goes even when no light is given, so a null light simply empties the well.
    clearEditedLight();
    if (light == nullptr)
        return;
    editedSwatch = new (std::nothrow) LumoLightStyle(currentDocumentScene(), light, 1);
    // The pointer is already null when this throws, so the destructor has nothing stale to delete.
    if (editedSwatch == nullptr)
        throwBadAllocation();
    ++editorWellRedraws;
    nameField = light->name();
    colorWell = light->color();
    // Intensity and darkness are kept as fractions and shown in percent, 0.75 as 75; the softness
    // is shown unscaled.
    numberFields[0] = light->intensity() * 100;
    numberFields[1] = light->shadowDarkness() * 100;
    numberFields[2] = light->shadowSoftness();
    const bool ambient = isAmbientLight(*light);
    nameFieldEnabled = !ambient;
    castsShadowEnabled = !ambient;
    // An "Ambient" light leaves the box clear even if its own flag is set. The shadow fields
    // follow the box, not the flag.
    castsShadowBox = !ambient && light->castsShadow();
    shadowFieldsEnabled = castsShadowBox;
}

// Five cells with four spare columns: the last scroll position shows the bin's last four columns
// and one empty cell.
LightingStylePalette::LightingStylePalette(SwatchBin* swatches)
    : SwatchGridPalette(swatches, kStyleCells, 1, 4), nameLabels(kStyleCells), descriptionLabels(kStyleCells)
{
}

void LightingStylePalette::refresh()
{
    fillCells(1, false);
    for (size_t k = 0; k < cells.size(); ++k) {
        // The cast gives null for an empty cell and for a swatch of another class; both get blank
        // labels.
        auto* style = dynamic_cast<LumoLightingStyle*>(cells[k]);
        nameLabels[k] = style ? style->name() : "";
        descriptionLabels[k] = style ? style->description : "";
    }
}

ObjectStylePalette::ObjectStylePalette(SwatchBin* swatches)
    : SwatchGridPalette(swatches, kStyleCells, 1, 4),
      nameLabels(kStyleCells),
      notesLabels(kStyleCells),
      needsUpdateMarks(kStyleCells, false)
{
}

void ObjectStylePalette::setShowNames(bool show)
{
    // The cells are emptied, not refilled, so a refresh has to follow. The vector must change
    // together with columnCount, from which fillCells computes its indexes.
    showNames_ = show;
    columnCount = show ? kStyleCells : kSmallStyleCells;
    cells.assign(static_cast<size_t>(columnCount), nullptr);
}

void ObjectStylePalette::updateScrollRange()
{
    if (showNames_) {
        SwatchGridPalette::updateScrollRange();
        scroll.pageStep = kStyleCells;
        return;
    }
    const int32_t columns = binColumns(bin);
    // Rounds up so that a partly filled step can still be reached: 21 columns make (21 + 3) / 4 =
    // 6 steps, hence a maximum of 2.
    const int32_t steps = (columns + kBinColumnsPerSmallStep - 1) / kBinColumnsPerSmallStep;
    scroll.setRange(steps - 4, kStyleCells);
}

void ObjectStylePalette::redrawCells()
{
    redrawnCells += showNames_ ? kStyleCells : kSmallStyleCells;
}

void ObjectStylePalette::refresh(bool redraw)
{
    fillCells(showNames_ ? 1 : kBinColumnsPerSmallStep, redraw);
    for (size_t k = 0; k < static_cast<size_t>(kStyleCells); ++k) {
        // There are labels for five cells only, and they are blanked while the small cells are
        // shown.
        auto* style = showNames_ ? dynamic_cast<LumoObjectStyle*>(cells[k]) : nullptr;
        nameLabels[k] = style ? style->name() : "";
        notesLabels[k] = style ? style->description : "";
    }
}

void ObjectStylePalette::updateCell(SwatchItem* swatch)
{
    // The marks cover five cells although the grid may hold twenty.
    const size_t shown = std::min(cells.size(), static_cast<size_t>(kStyleCells));
    for (size_t k = 0; k < shown; ++k) {
        // Without the null test a null swatch would match every empty cell.
        if (swatch == nullptr || cells[k] != swatch)
            continue;
        auto* style = dynamic_cast<LumoObjectStyle*>(swatch);
        needsUpdateMarks[k] = style != nullptr && style->needsUpdate != 0;
        if (!needsUpdateMarks[k])
            ++redrawnCells;
    }
}

void MaterialPalette::refresh(bool redraw, bool showEditorName)
{
    fillCells(1, redraw);
    if (showEditorName && editorSwatch != nullptr)
        nameField = editorSwatch->name();
}

void MaterialPalette::redrawCells()
{
    SwatchGridPalette::redrawCells();
    ++editorWellRedraws;
}

namespace {

MaterialX* materialOf(SwatchItem* swatch)
{
    auto* style = dynamic_cast<LumoMaterialStyle*>(swatch);
    return style ? style->material() : nullptr;
}

}  // namespace

// Settles what becomes of the old material first, then installs the given swatch or a new copy of
// the default, and last marks the material now in the editor as kept and shows its fields.
void MaterialPalette::setEditorSwatch(SwatchItem* swatch)
{
    LumoApplication* document = theApplication();
    LumoMaterialManager* manager = document ? document->materialManager : nullptr;
    SceneX* scene = currentDocumentScene();
    // A swatch with the same name counts as the one already edited: nobody is asked, and
    // editorSwatch keeps its present pointer.
    const bool sameName =
        swatch != nullptr && editorSwatch != nullptr && std::strcmp(swatch->name(), editorSwatch->name()) == 0;
    if (editorSwatch != nullptr && swatch != editorSwatch && !sameName) {
        bool goes = fresh;
        if (!goes) {
            const bool kept = manager && manager->offerToKeepEditorMaterial(
                                             dynamic_cast<LumoMaterialStyle*>(editorSwatch));
            // Declining the offer is not enough: a material whose swatch still has a place in the
            // bin keeps its flag.
            goes = !kept && editorSwatch->binColumn() == SwatchItem::kTakenOut;
        }
        if (goes) {
            if (MaterialX* old = materialOf(editorSwatch))
                old->keepFlag = 0;
        }
    }
    auto* defaultMaterial =
        scene ? dynamic_cast<MaterialX*>(scene->findMaterial(LumoMaterialStyle::kDefaultMaterialName)) : nullptr;
    if (swatch != nullptr) {
        if (swatch != editorSwatch && !sameName) {
            MaterialX* material = materialOf(swatch);
            // The flag is cleared unless the incoming material equals the default one. It must not
            // change before this point, since the old material's fate was decided by it above.
            if (!(material && defaultMaterial && material->materialEquals(*defaultMaterial)))
                fresh = false;
            editorSwatch = swatch;
        }
    } else {
        if (scene == nullptr || defaultMaterial == nullptr || manager == nullptr)
            throwBadAllocation();
        char name[256];
        // Materials are looked up by name in the scene, so the copy needs a name of its own before
        // it is built.
        uniqueNameInScene(scene, LumoMaterialStyle::kFreshName, name);
        auto* material = new MaterialX(scene, name, *defaultMaterial);
        SwatchItem* made = manager->swatchForMaterial(material);
        if (made == nullptr)
            throwBadAllocation();
        editorSwatch = made;
        fresh = true;
    }
    if (MaterialX* material = materialOf(editorSwatch))
        material->keepFlag = 1;
    ++editorWellRedraws;
    highlightMapRow(nullptr);
    showEditorFields();
}

void MaterialPalette::showEditorFields()
{
    auto* style = dynamic_cast<LumoMaterialStyle*>(editorSwatch);
    nameField = editorSwatch ? editorSwatch->name() : "";
    ++nameFieldRedraws;
    // An editor that lost its swatch shows nothing.
    numberFields[kSpecularSizeField] = style ? style->specularSize() : 0.0;
    // Only this value arrives as a fraction; the three percent fields below are taken as they
    // come.
    numberFields[kSpecularAmountField] = style ? style->specularAmount() * 100.0 : 0.0;
    numberFields[kBumpField] = style ? style->bumpPercent() : 0.0;
    numberFields[kTransparencyField] = style ? style->transparencyPercent() : 0.0;
    numberFields[kReflectivityField] = style ? style->reflectivityPercent() : 0.0;
    colorWell = style ? style->editorColor() : qvColor();
    static const struct {
        MapRow row;
        int32_t slot;
    } rows[] = {{kColorMapRow, kColorMapSlot},
                {kSpecularMapRow, kSpecularMapSlot},
                {kBumpMapRow, kBumpMapSlot},
                {kTransparencyMapRow, kTransparencyMapSlot},
                {kReflectionMapRow, kReflectionMapSlot}};
    for (const auto& r : rows) {
        // A palette without this row leaves its entry in mapRows untouched.
        if (r.row == kSpecularMapRow && !hasSpecularRow)
            continue;
        if (style)
            showMapRow(mapRows[r.row], style->mapPath(r.slot), style->mapThumbnail(r.slot), style->mapOn(r.slot));
        else
            showMapRow(mapRows[r.row], "", nullptr, false);
    }
    highlightMapRow(nullptr);
}

void MaterialPalette::showMapRow(MaterialMapRow& row, const std::string& path, const qvBitmap* thumbnail, bool on)
{
    row.path = path;
    // The row owns a copy, so it does not depend on the style's bitmap afterwards.
    row.thumbnail.reset(thumbnail ? new qvBitmap(*thumbnail, 0, 0) : nullptr);
    // The empty test guards the read of the first character. A path such as "|wood" leaves the box
    // clear even when on is set.
    row.on = on && (path.empty() || path[0] != '|');
}

void MaterialPalette::highlightMapRow(const MaterialMapRow* row)
{
    // Rows are compared by address, so the argument must be an element of mapRows; a copy would
    // highlight nothing.
    for (MaterialMapRow& each : mapRows)
        each.highlighted = &each == row;
}

void MaterialPalette::forgetSwatch(SwatchItem* swatch)
{
    SwatchGridPalette::forgetSwatch(swatch);
    if (swatch == nullptr || swatch != editorSwatch)
        return;
    // Cleared before showEditorFields runs, which would otherwise read the swatch that is going
    // away.
    editorSwatch = nullptr;
    fresh = false;
    ++editorWellRedraws;
    showEditorFields();
}

void MaterialPalette::newMaterial()
{
    // This already writes the new name into the field, so the refresh below is told to leave it
    // alone.
    setEditorSwatch(nullptr);
    refresh(true, false);
}
