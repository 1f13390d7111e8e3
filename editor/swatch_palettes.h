#pragma once
// The editor main window's swatch palettes: each is a window onto one
// library's swatch bin. A cell at grid column c and row r shows the swatch
// placed at (scroll + c, r). The palettes hold what their controls show
// (cells, labels, marks, scroll bar); the window's layout and its clicks are
// its own affair.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "ui/bitmap.h"
#include "ui/color.h"

class SwatchBin;
class SwatchItem;

// What a palette's scroll bar holds.
struct SwatchScroll {
    int32_t position = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t pageStep = 0;

    // Sets the range, keeping the position inside it.
    void setRange(int32_t maximumPosition, int32_t step);
};

// A grid of cells over a bin. Cells are column-major: cell index
// c * rows + r.
class SwatchGridPalette {
public:
    SwatchGridPalette(SwatchBin* bin, int32_t columns, int32_t rows, int32_t spareColumns);
    virtual ~SwatchGridPalette() = default;

    // Recounts the bin's columns and sets the scroll bar:
    // 0 .. max(columns - spare, 0).
    virtual void updateScrollRange();
    // Counts the cells redrawn so far (each redraw of one cell adds one).
    virtual void redrawCells();
    // The swatch a cell shows, or null.
    SwatchItem* cell(int32_t column, int32_t row) const { return cells[static_cast<size_t>(column * rowCount + row)]; }
    // The swatch is about to be deleted: the cells that show it show nothing.
    virtual void forgetSwatch(SwatchItem* swatch);

    SwatchBin* bin;
    SwatchScroll scroll;
    int32_t columnCount;
    int32_t rowCount;
    std::vector<SwatchItem*> cells;
    int32_t redrawnCells = 0;

protected:
    // Fills every cell from the bin, the bin's column scroll * columnStep + c.
    void fillCells(int32_t columnStep, bool redraw);

private:
    int32_t spareColumns_;
};

class LightX;
class LumoLightStyle;

// Whether the light is the scene's "Ambient" light, which has no direction
// to turn and casts no shadow.
bool isAmbientLight(const LightX& light);

class LightPalette : public SwatchGridPalette {
public:
    explicit LightPalette(SwatchBin* bin) : SwatchGridPalette(bin, 3, 5, 2) {}
    ~LightPalette() override;
    void refresh(bool redraw);
    // The light editor shows the light through a swatch of its own; for
    // "Ambient" the name, the casts-shadow box (cleared) and the shadow
    // fields are disabled.
    void editLight(LightX* light);
    // Deletes the edited light's swatch and empties the well.
    void clearEditedLight();

    LumoLightStyle* editedSwatch = nullptr;  // owned
    int32_t editorWellRedraws = 0;
    std::string nameField;
    bool nameFieldEnabled = false;
    ColorRGBA colorWell = ColorRGBA::zero();
    double numberFields[3] = {};  // intensity and shadow darkness in percent, shadow softness
    bool castsShadowBox = false;
    bool castsShadowEnabled = false;
    bool shadowFieldsEnabled = false;
};

class LightingStylePalette : public SwatchGridPalette {
public:
    explicit LightingStylePalette(SwatchBin* bin);
    // Fills the five cells and their name and description labels.
    void refresh();

    std::vector<std::string> nameLabels;
    std::vector<std::string> descriptionLabels;
};

class ObjectStylePalette : public SwatchGridPalette {
public:
    explicit ObjectStylePalette(SwatchBin* bin);
    // With names shown: 5 cells with a name and a notes label; else 20 small
    // cells, four bin columns to a scroll step.
    void setShowNames(bool show);
    bool showNames() const { return showNames_; }
    void refresh(bool redraw);
    void updateScrollRange() override;
    void redrawCells() override;
    // Among the first five cells, the one that shows the swatch shows its
    // needs-update mark when the flag is set; else the mark is hidden and
    // the cell redrawn.
    void updateCell(SwatchItem* swatch);

    std::vector<std::string> nameLabels;
    std::vector<std::string> notesLabels;
    std::vector<bool> needsUpdateMarks;

private:
    bool showNames_ = true;
};

// One map row of the material editor: the map control (the image file's
// path and a copy of its thumbnail) and the on check box.
struct MaterialMapRow {
    std::string path;
    std::unique_ptr<qvBitmap> thumbnail;
    bool on = false;
    bool highlighted = false;
};

class MaterialPalette : public SwatchGridPalette {
public:
    // The editor's map rows, top to bottom.
    enum MapRow : int32_t {
        kColorMapRow,
        kSpecularMapRow,
        kBumpMapRow,
        kTransparencyMapRow,
        kReflectionMapRow,
        kMapRowCount,
    };
    // The number fields, in order.
    enum NumberField : int32_t {
        kSpecularSizeField,
        kSpecularAmountField,  // percent
        kBumpField,            // percent
        kTransparencyField,    // percent
        kReflectivityField,    // percent
        kNumberFieldCount,
    };

    explicit MaterialPalette(SwatchBin* bin) : SwatchGridPalette(bin, 3, 5, 2) {}
    // Fills the 15 cells; with showEditorName and an editor swatch the name
    // field shows the editor swatch's name.
    void refresh(bool redraw, bool showEditorName);
    // The 15 cells and the editor well.
    void redrawCells() override;
    // Puts a swatch in the editor, or a new material copied from
    // "defaultMtl" without one. The material it replaces goes (is left to the
    // next purge) when it was fresh, or when it is out of the library and the
    // user does not keep it. Throws "bad allocation" when the new material
    // cannot be made.
    void setEditorSwatch(SwatchItem* swatch);
    // A new material in the editor, then the cells refreshed.
    void newMaterial();
    // The name field, the number fields, the colour well and the map rows
    // show the editor swatch (an empty editor without one); no map row is
    // highlighted afterwards.
    void showEditorFields();
    // The row's control shows the path and the thumbnail; its box is checked
    // when on is set and the path does not name a host-supplied map ('|'
    // first).
    void showMapRow(MaterialMapRow& row, const std::string& path, const qvBitmap* thumbnail, bool on);
    // Highlights the given row's control and no other (none: null).
    void highlightMapRow(const MaterialMapRow* row);
    // Also lets go of the editor swatch, leaving the editor empty.
    void forgetSwatch(SwatchItem* swatch) override;

    SwatchItem* editorSwatch = nullptr;  // the material being edited
    bool fresh = false;                  // a new material the user has not kept
    std::string nameField;
    int32_t nameFieldRedraws = 0;
    int32_t editorWellRedraws = 0;
    double numberFields[kNumberFieldCount] = {};
    qvColor colorWell;
    MaterialMapRow mapRows[kMapRowCount];
    bool hasSpecularRow = true;  // a palette may come without the specular map row
};
