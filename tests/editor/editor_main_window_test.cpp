/*
 * Google Test cases for the editor's main window, run against a document opened by the fixtures
 * and checked through the public state the panels keep: cell pointers, captions, boxes and redraw
 * counters. The swatch palette tests put palettes over a bin of their own; the others build a main
 * window and drive its pages, material bin, object panels and light panels. Those windows start
 * unattached, and a test that needs the document to reach its window must first set
 * document->editorWindow. That pointer has to be cleared before the window is destroyed, which the
 * fixtures do in TearDown. Modal dialogs are answered by steps queued beforehand, and allocation
 * failures come from a replaced operator new.
 */
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/swatch_item.h"
#include "editor/editor_main_window.h"
#include "editor/editor_panels.h"
#include "editor/material_bin.h"
#include "scene/material.h"
#include "editor/swatch_palettes.h"
#include "host/host_memory.h"
#include "host/host_session.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "editor/manipulate_tool.h"
#include "editor/rotate_tool.h"
#include "foundation/allocate.h"
#include "render/gl/gl_view_context.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "tests/document/document_fixtures.h"
#include "tests/editor/editor_fixtures.h"
#include "ui/bitmap.h"

// Allocations that may fail, made with new (std::nothrow), fail while this is
// set; the others are served as usual.
namespace {
// The replaced operator new below serves the whole test program, so the flag must be back to false
// as soon as the step under test has run.
std::atomic<bool> failNothrowAllocations{false};
}  // namespace

// Memory still comes from the ordinary operator new, so the ordinary delete releases it correctly
// and no matching delete has to be replaced.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // A new (std::nothrow) expression that gets null here skips the constructor and yields a null
    // pointer, which is the case the callers have to handle.
    if (failNothrowAllocations)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        // The function is noexcept, so an exception leaving it would end the program; a real
        // shortage is turned into null like the simulated one.
        return nullptr;
    }
}

namespace {

using document_fixtures::OpenDocumentTest;

// Each test makes its own SwatchBin and lays palettes over it, so the cells depend on nothing but
// the swatches the test placed.
class SwatchPaletteTest : public OpenDocumentTest {
protected:
    // A lighting-style swatch placed at a cell of the bin.
    LumoLightingStyle* place(SwatchBin& bin, int32_t column, int32_t row, const char* description = "")
    {
        auto* swatch = new LumoLightingStyle(&scene(), nullptr);
        // snprintf cuts a description that is too long to the size of the array and still
        // terminates it.
        std::snprintf(swatch->description, sizeof swatch->description, "%s", description);
        // A refused cell is reported but does not stop the helper: the pointer is returned either
        // way, so callers must pass free cells.
        EXPECT_TRUE(bin.place(swatch, column, row));
        return swatch;
    }
};

// Four palettes share one bin without a single swatch. After a refresh their ranges must collapse
// to 0 .. 0 instead of going negative, and the cells must hold null rather than stale pointers.
TEST_F(SwatchPaletteTest, AnEmptyBinShowsEmptyCellsAndScrollsNowhere)
{
    SwatchBin bin(SwatchBin::kManyRows);
    MaterialPalette material(&bin);
    LightPalette light(&bin);
    LightingStylePalette lighting(&bin);
    ObjectStylePalette styles(&bin);
    material.refresh(true, false);
    light.refresh(false);
    lighting.refresh();
    styles.refresh(false);
    EXPECT_EQ(bin.columnCount, 0);
    // The casts give the list one element type; the four palette classes differ and are handled
    // here through their common base.
    for (SwatchGridPalette* p : {static_cast<SwatchGridPalette*>(&material), static_cast<SwatchGridPalette*>(&light),
                                 static_cast<SwatchGridPalette*>(&lighting), static_cast<SwatchGridPalette*>(&styles)}) {
        EXPECT_EQ(p->scroll.minimum, 0);
        EXPECT_EQ(p->scroll.maximum, 0);
        for (SwatchItem* cell : p->cells)
            EXPECT_EQ(cell, nullptr);
    }
    // Empty cells are redrawn too: this one refresh counts 15 although no cell has a swatch.
    EXPECT_EQ(material.redrawnCells, 15);
    EXPECT_EQ(lighting.nameLabels[0], "");
}

// The expected maxima fit columns + 1 - pageStep: with 7 columns, 7 + 1 - 3 = 5 for materials and
// lights and 7 + 1 - 5 = 3 for the styles. The small object-style cells take four bin columns per
// step, so there all 7 columns fit and the range is 0.
TEST_F(SwatchPaletteTest, ScrollRangesFollowTheBinsColumnCount)
{
    SwatchBin bin(SwatchBin::kManyRows);
    // One swatch per column, with the rows running 0 to 4 and then starting over: column 5 gets
    // row 0 and column 6 row 1. The highest column used is 6, hence a count of 7.
    for (int32_t c = 0; c < 7; ++c)
        place(bin, c, c % 5);
    struct Case {
        const char* palette;
        SwatchGridPalette* p;
        int32_t maximum;
        int32_t pageStep;
    };
    MaterialPalette material(&bin);
    LightPalette light(&bin);
    LightingStylePalette lighting(&bin);
    ObjectStylePalette named(&bin);
    ObjectStylePalette small(&bin);
    small.setShowNames(false);
    for (const Case& c : {Case{"material", &material, 5, 3}, Case{"light", &light, 5, 3},
                          Case{"lighting style", &lighting, 3, 5}, Case{"object style, names", &named, 3, 5},
                          Case{"object style, small", &small, 0, 5}}) {
        // Only the range is updated here; no refresh is needed for the scroll limits to follow the
        // bin.
        c.p->updateScrollRange();
        EXPECT_EQ(bin.columnCount, 7);
        EXPECT_EQ(c.p->scroll.minimum, 0) << c.palette;
        EXPECT_EQ(c.p->scroll.maximum, c.maximum) << c.palette;
        EXPECT_EQ(c.p->scroll.pageStep, c.pageStep) << c.palette;
    }
}

// Cell coordinates are relative to the scroll position, bin coordinates are not. A swatch in bin
// column c shows in cell column c - position.
TEST_F(SwatchPaletteTest, CellsShowTheSwatchesAtTheScrolledColumns)
{
    SwatchBin bin(SwatchBin::kManyRows);
    LumoLightingStyle* a = place(bin, 0, 0, "soft");
    LumoLightingStyle* b = place(bin, 3, 2);
    LumoLightingStyle* c = place(bin, 4, 0, "hard");
    LumoLightingStyle* far = place(bin, 9, 0);

    LightPalette light(&bin);
    light.refresh(false);
    EXPECT_EQ(light.cell(0, 0), a);
    EXPECT_EQ(light.cell(1, 0), nullptr);
    // At position 3 the swatch in bin column 3, row 2 moves to cell (0, 2) and the one in column 4
    // to cell (1, 0), while column 0 scrolls out of view.
    light.scroll.position = 3;
    light.refresh(false);
    EXPECT_EQ(light.cell(0, 2), b);
    EXPECT_EQ(light.cell(1, 0), c);
    EXPECT_EQ(light.cell(0, 0), nullptr);

    // Lighting styles: row 0 only, with labels.
    LightingStylePalette lighting(&bin);
    // Position 4 brings bin column 4 into the first cell. The next cell stands for column 5, which
    // is empty, so its label must be an empty string.
    lighting.scroll.position = 4;
    lighting.refresh();
    EXPECT_EQ(lighting.cells[0], c);
    EXPECT_EQ(lighting.nameLabels[0], c->name());
    EXPECT_EQ(lighting.descriptionLabels[0], "hard");
    EXPECT_EQ(lighting.descriptionLabels[1], "");

    // Small object-style cells step four bin columns at a time.
    ObjectStylePalette small(&bin);
    small.setShowNames(false);
    // The position is put past the end on purpose, so that the range update has to pull it back to
    // 0.
    small.scroll.position = 1;
    small.updateScrollRange();  // 10 columns: 0 .. 0
    EXPECT_EQ(small.scroll.position, 0);
    small.refresh(false);
    EXPECT_EQ(small.cells.size(), 20u);
    EXPECT_EQ(small.cells[0], a);
    // Row 0 fills the first cells from left to right, so bin column 9 is cell 9 while the position
    // is 0.
    EXPECT_EQ(small.cells[9], far);
}

// The lookup compares whole names and minds the case: "semicircle" and "Semicircle " with a
// trailing space both give an empty string. A name that is shown as it stands, such as "Wavey", is
// still a known name; an unknown one is not passed through.
TEST(ObjectPanelNames, ProfilesShowTheirDisplayNames)
{
    struct Case {
        const char* profile;
        const char* display;
    };
    for (const Case& c : {Case{"Semicircle", "Half Pipe"}, Case{"Semicircle, 4 Stripe", "Half Pipe, 3 Stripe"},
                          Case{"Circle, Shallow Scooped", "Shallow Half Pipe, Scooped"},
                          Case{"Piping, Large", "Pipe, Large"}, Case{"Basic, Flat Sides", "Basic, Flat Sides"},
                          Case{"Wavey", "Wavey"}, Case{"Round & Grooved", "Round & Grooved"},
                          Case{"semicircle", ""}, Case{"Semicircle ", ""}, Case{"Unknown", ""}, Case{"", ""}})
        EXPECT_EQ(ObjectPanel::profileDisplayName(c.profile), c.display) << c.profile;
    // A null name is accepted and treated like an unknown one.
    EXPECT_EQ(ObjectPanel::profileDisplayName(nullptr), "");
}

// The vectors are compared in order because a label's index is the number of its face: for a cone,
// turning face 1 off unchecks the second box, "Bottom". Types without separate faces give an empty
// list.
TEST(PrimitivePanelFaces, EachTypeLabelsItsFaceBoxes)
{
    using V = std::vector<std::string>;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(PrimitivePanel::faceLabels(ObjectP::kCube), (V{"Front", "Top", "Left", "Back", "Bottom", "Right"}));
    EXPECT_EQ(PrimitivePanel::faceLabels(ObjectP::kCylinder), (V{"Sides", "Top", "Bottom"}));
    EXPECT_EQ(PrimitivePanel::faceLabels(ObjectP::kCone), (V{"Sides", "Bottom"}));
    EXPECT_EQ(PrimitivePanel::faceLabels(ObjectP::kPyramid3), (V{"Right", "Left", "Back", "Bottom"}));
    EXPECT_EQ(PrimitivePanel::faceLabels(ObjectP::kPyramid4), (V{"Front", "Back", "Right", "Left", "Bottom"}));
    EXPECT_TRUE(PrimitivePanel::faceLabels(ObjectP::kSphere).empty());
    EXPECT_TRUE(PrimitivePanel::faceLabels(ObjectP::kCustom).empty());
}

// A main window that records the commands sent to it.
class RecordingMainWindow : public EditorMainWindow {
public:
    using EditorMainWindow::EditorMainWindow;
    // The command is recorded before it is carried out, so commands sent while it runs come after
    // it in the list. Passing it on to the base class matters: without that the page would not
    // change and the checks on pageIndex would fail.
    LRESULT sendCommand(WPARAM id, LPARAM value, int eventType) override
    {
        commands.push_back({static_cast<int32_t>(id), static_cast<int32_t>(value), eventType});
        return EditorMainWindow::sendCommand(id, value, eventType);
    }
    struct Command {
        int32_t id, value, eventType;
        // Needed by EXPECT_EQ, which compares whole vectors of commands.
        bool operator==(const Command& o) const { return id == o.id && value == o.value && eventType == o.eventType; }
    };
    // In the order sent; tests clear it before the step whose commands they check.
    std::vector<Command> commands;
};

// Holds a recording window over an open document. The window is not attached at first, so that
// tests can also show what the document must leave alone while it has no editor window.
class EditorMainWindowTest : public OpenDocumentTest {
protected:
    void SetUp() override
    {
        OpenDocumentTest::SetUp();
        // Made after the base set-up, since the tests expect an open document and scene beside the
        // window.
        window = std::make_unique<RecordingMainWindow>(qvRect(0, 0, 400, 300), nullptr);
    }
    void TearDown() override
    {
        // The document's pointer goes first, then the window, then the document itself; any other
        // order would leave the document with a pointer to a destroyed window during its own
        // tear-down.
        document->editorWindow = nullptr;
        window.reset();
        OpenDocumentTest::TearDown();
    }
    // The window becomes the document's editor window.
    void attach() { document->editorWindow = window.get(); }
    std::unique_ptr<RecordingMainWindow> window;
};

// Pages 0 and 3 are two views of the current object. As long as neither is up, the request only
// says "object page" and the selection decides which one; once one of them is up, the requested
// number is taken as it is.
TEST_F(EditorMainWindowTest, ObjectPagesFollowTheSelectionUntilOneIsShown)
{
    // Neither page 0 nor 3 shown yet: a request for either follows the style.
    document->selection->currentStyle = nullptr;
    window->showPage(0, false);
    EXPECT_EQ(window->pageIndex, 3);
    EXPECT_TRUE(window->pageShown[3]);
    // -1 stands for no sub-panel; page 3 brings none here.
    EXPECT_EQ(window->shownSubPanel, -1);

    // Page 3 is shown now: asking for 0 gives 0.
    window->showPage(0, false);
    EXPECT_EQ(window->pageIndex, 0);
    EXPECT_TRUE(window->pageShown[0]);
    EXPECT_FALSE(window->pageShown[3]);

    // Pages 1 and 2 bring their sub-panels; the second group keeps its own.
    window->showPage(2, false);
    EXPECT_EQ(window->shownSubPanel, 2);
    window->showPage(5, false);
    // Each group remembers its own page: going to page 5 changes groups[1] and leaves page 2 in
    // groups[0], while shownSubPanel follows the page asked for last.
    EXPECT_EQ(window->groups[1].shownPage, 5);
    EXPECT_EQ(window->groups[0].shownPage, 2);
    EXPECT_EQ(window->shownSubPanel, 5);

    // With neither 0 nor 3 shown, a style makes it page 0.
    document->selection->currentStyle = editor_fixtures::addCube(scene(), "Stand-in", Vec3(0, 0, 0));
    window->showPage(3, false);
    EXPECT_EQ(window->pageIndex, 0);
    document->selection->currentStyle = nullptr;
}

// The pages used in these tests run from 0 to 5, so 6 is the first number past the end, 40 lies
// far beyond it and -1 below the start. Such a request is dropped without a redraw.
TEST_F(EditorMainWindowTest, PagesOutOfRangeKeepTheShownPageAndForceRedraws)
{
    window->showPage(1, false);
    const int32_t redraws = window->tabBarRedraws;
    for (int32_t page : {6, 40, -1}) {
        window->showPage(page, false);
        EXPECT_EQ(window->pageIndex, 1) << page;
    }
    EXPECT_EQ(window->tabBarRedraws, redraws);
    // Page 1 is already shown; the second argument alone causes the one extra redraw.
    window->showPage(1, true);
    EXPECT_EQ(window->tabBarRedraws, redraws + 1);
}

class MaterialBinTest : public EditorMainWindowTest {
protected:
    // Starts from the fixtures' cube and then changes its type, so the primitives differ in
    // nothing but type and name.
    ObjectP* primitive(const char* name, int32_t type)
    {
        ObjectP* o = editor_fixtures::addCube(scene(), name, Vec3(0, 0, 0));
        o->setPrimitiveType(type);
        return o;
    }
    // Sets both the scene's selection and the document's current object. The style is cleared so
    // that nothing left from an earlier object takes part.
    void makeCurrent(ObjectP* o)
    {
        scene().select(o);
        document->selection->currentObject = o;
        document->selection->currentStyle = nullptr;
    }
    // The bin belongs to the window, so the reference must not be kept past a reset of the window.
    MaterialBin& bin() { return *window->materialBin; }
};

// The well counts match the number of face labels per type, for example six for a cube and two for
// a cone. Sphere and custom objects have no face labels but still get one well.
TEST_F(MaterialBinTest, ThePerPartBoxShowsAsManyWellsAsThePrimitiveHasParts)
{
    struct Case {
        int32_t type;
        int32_t wells;
    };
    window->perPartBox = true;
    for (const Case& c : {Case{ObjectP::kCube, 6}, Case{ObjectP::kCone, 2}, Case{ObjectP::kCylinder, 3},
                          Case{ObjectP::kPyramid3, 4}, Case{ObjectP::kPyramid4, 5}, Case{ObjectP::kSphere, 1},
                          Case{ObjectP::kCustom, 1}}) {
        // The type number goes into the name, so each primitive in the scene has a name of its
        // own. The temporary string lives until the whole call has returned.
        makeCurrent(primitive(("P" + std::to_string(c.type)).c_str(), c.type));
        bin().showSelection();
        for (int32_t i = 0; i < MaterialBin::kWellCount; ++i)
            EXPECT_EQ(bin().wellShown[i], i < c.wells) << c.type << " well " << i;
    }
    // Unchecked: the wells keep their visibility.
    window->perPartBox = false;
    // The last case left just well 0 shown. With the box unchecked, a cube's six parts must not
    // bring the other wells back.
    makeCurrent(primitive("Cube", ObjectP::kCube));
    bin().showSelection();
    EXPECT_TRUE(bin().wellShown[0]);
    EXPECT_FALSE(bin().wellShown[1]);
    EXPECT_TRUE(bin().shown);
}

TEST_F(MaterialBinTest, WellsShowThePartsMaterialsAndEmptyWellsGiveDefaultMtl)
{
    ObjectP* cube = primitive("Cube", ObjectP::kCube);
    // The pointer can be dropped because the constructor enters the material in the scene, where
    // it is found again by name.
    new MaterialX(&scene(), "Gold");
    cube->setSlotMaterial(2, "Gold", 1);
    makeCurrent(cube);
    bin().showSelection();
    EXPECT_EQ(bin().wells[0], nullptr);  // "defaultMtl"
    // An assertion that ends the test, since the next line reads through the pointer.
    ASSERT_NE(bin().wells[2], nullptr);
    EXPECT_STREQ(bin().wells[2]->name(), "Gold");
    auto* gold = dynamic_cast<MaterialX*>(scene().findMaterial("Gold"));
    EXPECT_TRUE(bin().showsMaterial(gold));

    // A well given the swatch hands its material to the part; emptied, the
    // part goes back to "defaultMtl".
    bin().setWell(4, bin().wells[2]);
    // Part 4 now uses the same material as part 2; the swatch is shared between wells, not moved.
    EXPECT_STREQ(cube->materialSlot(4, 1)->name(), "Gold");
    bin().setWell(2, nullptr);
    bin().setWell(4, nullptr);
    EXPECT_STREQ(cube->materialSlot(2, 1)->name(), "defaultMtl");
    EXPECT_STREQ(cube->materialSlot(4, 1)->name(), "defaultMtl");
    // Gold was in wells 2 and 4, so both had to be emptied before the bin stops showing it.
    EXPECT_FALSE(bin().showsMaterial(gold));
}

// Marks belong to the swatches and the materials belong to the cube's parts, so the test follows
// both. Parts 1 and 3 start as Gold and Lead, are swapped, and then every part with the marked
// swatch is reset.
TEST_F(MaterialBinTest, SwappingNeedsBothMarksAndDeletingGivesTheMarkedPartsDefaultMtl)
{
    ObjectP* cube = primitive("Cube", ObjectP::kCube);
    new MaterialX(&scene(), "Gold");
    new MaterialX(&scene(), "Lead");
    cube->setSlotMaterial(1, "Gold", 1);
    cube->setSlotMaterial(3, "Lead", 1);
    makeCurrent(cube);
    bin().showSelection();
    SwatchItem* gold = bin().wells[1];
    SwatchItem* lead = bin().wells[3];
    ASSERT_TRUE(gold && lead);

    // Only a primary: the message, nothing changes.
    gold->markPrimary();
    std::vector<std::string> texts;
    // The steps must be queued before the swap, which does not return until its message is
    // answered. The first step copies the message text while the dialog is up, the second presses
    // OK.
    scriptCall([&texts] {
        char text[512] = "";
        GetWindowTextA(GetDlgItem(runningDialog(), 11), text, sizeof text);
        texts.push_back(text);
    });
    scriptAnswer(IDOK);
    bin().swapPrimarySecondary();
    EXPECT_EQ(texts, std::vector<std::string>{"Primary and secondary materials must be selected in the palette for swapping."});
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "Gold");

    // Both: the parts exchange their materials.
    lead->markSecondary();
    bin().swapPrimarySecondary();
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "Lead");
    EXPECT_STREQ(cube->materialSlot(3, 1)->name(), "Gold");

    // Deleting: the marked wells' parts get "defaultMtl", the marks go.
    cube->setSlotMaterial(5, "Gold", 1);
    // The parts now have Lead in 1 and Gold in 3 and 5, and the wells have to be read again to
    // match.
    bin().showSelection();
    // Lead loses its mark so that part 1 can show that unmarked wells are spared.
    lead->clearMark();
    gold->markPrimary();
    bin().deleteSelectedMaterials();
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "Lead");
    EXPECT_STREQ(cube->materialSlot(3, 1)->name(), "defaultMtl");
    EXPECT_STREQ(cube->materialSlot(5, 1)->name(), "defaultMtl");
    // The swatch is still there to be read: its mark and its place in the wells are gone, not the
    // swatch.
    EXPECT_EQ(gold->markState(), 0);
    EXPECT_EQ(bin().wells[3], nullptr);
}

// The material manager reaches the bin through document->editorWindow. The first refresh finds no
// window, so the well stays empty although the cube is current.
TEST_F(MaterialBinTest, TheLibraryRefreshesTheBinOnlyOfAnAttachedWindow)
{
    ObjectP* cube = primitive("Cube", ObjectP::kCube);
    new MaterialX(&scene(), "Gold");
    cube->setSlotMaterial(1, "Gold", 1);
    makeCurrent(cube);
    document->materialManager->refreshBin();
    EXPECT_EQ(bin().wells[1], nullptr);

    document->editorWindow = window.get();
    document->materialManager->refreshBin();
    document->editorWindow = nullptr;
    ASSERT_NE(bin().wells[1], nullptr);
    EXPECT_STREQ(bin().wells[1]->name(), "Gold");
}

// keepFlag is 1 while a material is in the editor and drops to 0 when it is let go. A fresh
// material is let go silently, any other one after a question.
TEST_F(EditorMainWindowTest, TheMaterialEditorMakesNewMaterialsAndLetsUnkeptOnesGo)
{
    MaterialPalette& palette = *window->materialPalette;
    palette.newMaterial();
    ASSERT_NE(palette.editorSwatch, nullptr);
    EXPECT_STREQ(palette.editorSwatch->name(), "New Material.1");
    EXPECT_EQ(palette.nameField, "New Material.1");
    EXPECT_TRUE(palette.fresh);
    auto* first = dynamic_cast<MaterialX*>(scene().findMaterial("New Material.1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->keepFlag, 1);

    // A fresh material the user never kept goes without asking.
    palette.newMaterial();
    // The number moves on to 2: the first material has been let go, but it still exists and its
    // flag can be read.
    EXPECT_STREQ(palette.editorSwatch->name(), "New Material.2");
    EXPECT_EQ(first->keepFlag, 0);

    // A kept-out material is offered for keeping; No lets it go.
    auto* gold = new MaterialX(&scene(), "Gold");
    gold->setDiffuse(ColorRGBA(0.9f, 0.7f, 0.1f, 1));
    LumoMaterialStyle* goldSwatch = document->materialManager->swatchForMaterial(gold);
    palette.setEditorSwatch(goldSwatch);
    EXPECT_FALSE(palette.fresh);
    EXPECT_EQ(gold->keepFlag, 1);
    // Queued before the call that asks. The later check that no steps are left proves that the
    // question really came up.
    scriptAnswer(IDCANCEL);
    palette.setEditorSwatch(nullptr);
    EXPECT_FALSE(scriptHasSteps());
    EXPECT_EQ(gold->keepFlag, 0);
    // Clearing the editor does not leave it empty while the window is in use; it starts another
    // new material.
    EXPECT_STREQ(palette.editorSwatch->name(), "New Material.3");
}

// The editor shows fractions as percentages and colours as 16-bit channels, and finds maps by the
// name the material stores for a slot. The test goes from a fully set material to a swatch with no
// material, so values left over from the first would show up.
TEST_F(EditorMainWindowTest, TheMaterialEditorShowsTheMaterialsValuesAndMaps)
{
    auto* wood = new MaterialX(&scene(), "Wood");
    wood->setDiffuse(ColorRGBA(1.0f, 0.5f, 0.0f, 1));
    // The first value is shown as it stands, 35; the second is a fraction, so 0.25 becomes 25.
    wood->setSpecular(35, 0.25);
    wood->setBumpAmount(0.4);
    wood->setTransparency(0.1);
    wood->setReflectivity(0.75);
    struct Map {
        const char* mapName;
        const char* path;
        int32_t slot;
        bool on;
    };
    // The colour map is on; the bump map is on but the host supplies it; the
    // transparency map is there but off; no specular or reflection map.
    for (const Map& m : {Map{"grain", "/maps/grain.tga", kColorMapSlot, true},
                         Map{"host", "|ExtMap1", kBumpMapSlot, true},
                         Map{"veil", "/maps/veil.tga", kTransparencyMapSlot, false}}) {
        auto* map = new ImageMap(&scene(), m.mapName);
        map->setImageFile(m.path);
        // The material refers to the map by name, which is why the map is made under that name
        // first.
        wood->setMap(m.slot, m.mapName);
        // Assigning a map does not turn it on; the channel bit does that separately, which leaves
        // "veil" assigned but off.
        if (m.on)
            wood->channelFlags |= MaterialX::channelOfSlot(m.slot);
    }
    // The width of 37 serves to recognise this very bitmap in the map row later on.
    wood->colorMap()->imageFile()->setThumbnail(new qvBitmap(37, 32, 24), false);

    MaterialPalette& palette = *window->materialPalette;
    // A row is highlighted first so that the checks below can show that a new swatch clears it.
    palette.highlightMapRow(&palette.mapRows[MaterialPalette::kBumpMapRow]);
    EXPECT_TRUE(palette.mapRows[MaterialPalette::kBumpMapRow].highlighted);
    palette.setEditorSwatch(document->materialManager->swatchForMaterial(wood));
    EXPECT_EQ(palette.nameField, "Wood");
    const double expected[] = {35, 25, 40, 10, 75};
    // The shown numbers come from multiplying fractions such as 0.4 by 100, so they are compared
    // with a small tolerance.
    for (int32_t f = 0; f < MaterialPalette::kNumberFieldCount; ++f)
        EXPECT_NEAR(palette.numberFields[f], expected[f], 1e-9) << "field " << f;
    EXPECT_EQ(palette.colorWell.red16(), 65535);
    // Half of 65535 is 32767.5, which rounds up to 32768.
    EXPECT_EQ(palette.colorWell.green16(), 32768);
    EXPECT_EQ(palette.colorWell.blue16(), 0);

    struct Row {
        int32_t row;
        const char* path;
        bool thumbnail;
        bool checked;
    };
    // A row is checked when its map is on and its path does not begin with '|'. The bump map meets
    // the first condition only and the transparency map the second only, so both stay unchecked.
    for (const Row& r : {Row{MaterialPalette::kColorMapRow, "/maps/grain.tga", true, true},
                         Row{MaterialPalette::kSpecularMapRow, "", false, false},
                         Row{MaterialPalette::kBumpMapRow, "|ExtMap1", false, false},
                         Row{MaterialPalette::kTransparencyMapRow, "/maps/veil.tga", false, false},
                         Row{MaterialPalette::kReflectionMapRow, "", false, false}}) {
        const MaterialMapRow& row = palette.mapRows[r.row];
        EXPECT_EQ(row.path, r.path) << "row " << r.row;
        EXPECT_EQ(row.thumbnail != nullptr, r.thumbnail) << "row " << r.row;
        EXPECT_EQ(row.on, r.checked) << "row " << r.row;
        EXPECT_FALSE(row.highlighted) << "row " << r.row;
    }
    auto* style = static_cast<LumoMaterialStyle*>(palette.editorSwatch);
    EXPECT_TRUE(style->mapOn(kBumpMapSlot));  // the '|' path alone unchecks the box
    ASSERT_NE(palette.mapRows[0].thumbnail, nullptr);
    EXPECT_EQ(palette.mapRows[0].thumbnail->width(), 37);

    // Without a specular row that row is left alone.
    palette.hasSpecularRow = false;
    // A marker text: if showEditorFields wrote to the row, it would be replaced by the material's
    // empty path.
    palette.mapRows[MaterialPalette::kSpecularMapRow].path = "untouched";
    palette.showEditorFields();
    EXPECT_EQ(palette.mapRows[MaterialPalette::kSpecularMapRow].path, "untouched");

    // A swatch without a material shows the fixed values.
    auto* bare = new LumoMaterialStyle(&scene());
    ASSERT_TRUE(document->materialManager->bin.place(bare, 5, 0));
    palette.setEditorSwatch(bare);
    const double fixed[] = {20, 50, 0, 0, 0};
    for (int32_t f = 0; f < MaterialPalette::kNumberFieldCount; ++f)
        EXPECT_DOUBLE_EQ(palette.numberFields[f], fixed[f]) << "field " << f;
    const qvColor named(18);
    EXPECT_EQ(palette.colorWell.red16(), named.red16());
    EXPECT_EQ(palette.colorWell.blue16(), named.blue16());
    // The wood's colour map must not linger in the row of a swatch that has no material.
    EXPECT_EQ(palette.mapRows[MaterialPalette::kColorMapRow].path, "");
    EXPECT_FALSE(palette.mapRows[MaterialPalette::kColorMapRow].on);
}

// The window keeps plain pointers to swatches in three places: palette cells, material wells and
// the editor. The test fills all three with one swatch, deletes it from the bin and checks each
// place, then does the same for a scene being closed.
TEST_F(EditorMainWindowTest, DeletedSwatchesLeaveTheWindowWithoutDanglingPointers)
{
    MaterialPalette& palette = *window->materialPalette;
    LumoMaterialManager& materials = *document->materialManager;
    ObjectP* cube = editor_fixtures::addCube(scene(), "Cube", Vec3(0, 0, 0));
    auto* gold = new MaterialX(&scene(), "Gold");
    cube->setSlotMaterial(1, "Gold", 1);
    document->selection->currentObject = cube;
    // Without this the bin's removal could not reach the window, and the pointers below would stay
    // set.
    attach();

    // A bin swatch shown in a cell, a well and the editor goes with a
    // removal; the window lets go of it everywhere.
    LumoMaterialStyle* swatch = materials.swatchForMaterial(gold);
    // Puts the swatch in the first cell, where the refresh that follows must pick it up.
    swatch->setBinPosition(0, 0);
    palette.refresh(false, false);
    window->materialBin->showSelection();
    palette.setEditorSwatch(swatch);
    ASSERT_EQ(palette.cell(0, 0), swatch);
    ASSERT_EQ(window->materialBin->wells[1], swatch);
    // findByName fills this in, and deleteAt needs it, because removal goes by index and not by
    // pointer.
    int32_t index = -1;
    ASSERT_NE(materials.bin.findByName("Gold", &index), nullptr);
    materials.bin.deleteAt(index);
    // From here on the swatch variable must not be read through; the checks compare the window's
    // pointers with null instead.
    EXPECT_EQ(palette.editorSwatch, nullptr);
    EXPECT_EQ(palette.cell(0, 0), nullptr);
    EXPECT_EQ(window->materialBin->wells[1], nullptr);
    EXPECT_EQ(palette.nameField, "");
    // Only the swatch was deleted. The material stays in the scene and on the cube.
    EXPECT_STREQ(cube->materialSlot(1, 1)->name(), "Gold");

    // Closing the scene clears the bin under a new material and drops the
    // light editor's swatch, which holds names of the closing scene.
    palette.newMaterial();
    window->lightPalette->editLight(dynamic_cast<LightX*>(scene().child(2, 0)));
    ASSERT_NE(window->lightPalette->editedSwatch, nullptr);
    document->sceneManager->openScene(nullptr, false, false, false);
    EXPECT_EQ(palette.editorSwatch, nullptr);
    EXPECT_FALSE(palette.fresh);
    EXPECT_EQ(window->lightPalette->editedSwatch, nullptr);

    // The editor works on in the new scene.
    palette.newMaterial();
    // The number starts again at 1 because the new scene has no material of that name yet.
    EXPECT_STREQ(palette.editorSwatch->name(), "New Material.1");
    document->editorWindow = nullptr;
}

// The four positions differ, 4, 3, 2 and 1, so a value stored in the wrong field would be noticed.
TEST_F(EditorMainWindowTest, PaletteScrollsAreRememberedOnlyFromAnAttachedWindow)
{
    LumoSceneManager& scenes = *document->sceneManager;
    window->objectStylePalette->setShowNames(true);
    window->objectStylePalette->scroll.position = 4;
    window->materialPalette->scroll.position = 3;
    window->lightPalette->scroll.position = 2;
    window->lightingStylePalette->scroll.position = 1;
    // A marker value: the call without an attached window also returns 0, so only an unchanged 9
    // shows that nothing was copied.
    scenes.materialScroll = 9;
    EXPECT_EQ(scenes.rememberPaletteScrolls(), 0);
    EXPECT_EQ(scenes.materialScroll, 9);
    EXPECT_EQ(scenes.showStyleNames, 0);

    attach();
    EXPECT_EQ(scenes.rememberPaletteScrolls(), 0);
    EXPECT_EQ(scenes.showStyleNames, 1);
    EXPECT_EQ(scenes.objectStyleScroll, 4);
    EXPECT_EQ(scenes.materialScroll, 3);
    EXPECT_EQ(scenes.lightingScroll, 2);
    EXPECT_EQ(scenes.lightingStyleScroll, 1);

    // Writing a scene file remembers them too.
    window->materialPalette->scroll.position = 0;
    window->objectStylePalette->setShowNames(false);
    // The positions were changed just before and rememberPaletteScrolls is not called here, so the
    // new values can only have come from the write.
    ASSERT_EQ(scenes.writeSceneFile((root / "scrolls.qvp").c_str()), 0);
    EXPECT_EQ(scenes.materialScroll, 0);
    EXPECT_EQ(scenes.showStyleNames, 0);
}

// A window whose fresh scene can be made to fail.
class FailingFreshSceneWindow : public RecordingMainWindow {
public:
    using RecordingMainWindow::RecordingMainWindow;
    // 0 lets the base class open the scene; any other value is returned at once and no scene is
    // opened.
    int freshResult = 0;

protected:
    int openFreshScene() override { return freshResult != 0 ? freshResult : RecordingMainWindow::openFreshScene(); }
};

// A pending handle is used up in one of three ways: dropped, read, or, when reading fails,
// replaced by a fresh scene. Only when the fresh scene fails as well does the handle stay pending,
// and then the window's destructor has to give it back.
TEST_F(EditorMainWindowTest, APendingSceneIsReadDiscardedOrReplacedByAFreshOne)
{
    // Declared first, so it is destroyed last among the test's locals and covers all the handles
    // made below.
    HostSession session;
    // Copies the text with its terminating zero into a new host handle. The handle is locked just
    // for the copy, since the address is needed only then.
    auto handleWith = [](const std::string& text) {
        PF_Handle handle = hostNewHandle(text.size() + 1);
        std::memcpy(hostLockHandle(handle), text.c_str(), text.size() + 1);
        hostUnlockHandle(handle);
        return handle;
    };
    const std::string good = "begin SceneX\nbegin ObjectP\nname \"FromHandle\"\nend ObjectP\nend SceneX\n"
                             "**EndOfStream**\n";
    const std::string bad = "begin NoSuchThing\n";
    // Takes the place of the fixture's window before anything is attached, so the document never
    // points to the old one. The cast below is valid because this is the object's real type.
    window.reset(new FailingFreshSceneWindow(qvRect(0, 0, 400, 300), nullptr));
    auto& pending = static_cast<FailingFreshSceneWindow&>(*window);
    attach();

    // Nothing pending: nothing happens. (The scene that was open holds "Old".)
    new ObjectP(&scene(), "Old");
    window->openPendingScene();
    EXPECT_NE(scene().findObject("Old"), nullptr);

    struct Case {
        const char* branch;
        // A reference is enough: it is bound to one of the two strings above, which outlive the
        // loop.
        const std::string& text;
        uint8_t discardOnly;
        bool fromHandle;  // the scene read from the handle is current
        bool replaced;    // the current scene was replaced
    };
    for (const Case& c : {Case{"discard only", good, 1, false, false}, Case{"read", good, 0, true, true},
                          Case{"read fails", bad, 0, false, true}}) {
        PF_Handle handle = handleWith(c.text);
        // "Old" tells whether the scene was replaced, so it is made again whenever an earlier case
        // has replaced the scene it was in.
        if (scene().findObject("Old") == nullptr)
            new ObjectP(&scene(), "Old");
        window->pendingScene = handle;
        window->pendingDiscardOnly = c.discardOnly;
        window->openPendingScene();
        EXPECT_EQ(window->pendingScene, nullptr) << c.branch;
        EXPECT_EQ(window->pendingDiscardOnly, 0) << c.branch;
        // A lock count of -1 means the handle no longer exists.
        EXPECT_EQ(hostMemoryLockCount(handle), -1) << c.branch;  // disposed of
        EXPECT_EQ(scene().findObject("Old") == nullptr, c.replaced) << c.branch;
        EXPECT_EQ(scene().findObject("FromHandle") != nullptr, c.fromHandle) << c.branch;
        // The default scene has this camera and the text in the handle does not. It is therefore
        // there after a discard and after a failed read, and missing only after a successful read.
        EXPECT_EQ(scene().findCamera("dflt_cam") != nullptr, !c.fromHandle) << c.branch;
    }

    // Neither the read nor the fresh scene: the result is thrown and the
    // handle stays pending.
    PF_Handle handle = handleWith(bad);
    window->pendingScene = handle;
    // An unusual number, so that the code caught below can be traced to this result.
    pending.freshResult = -7;
    int thrown = 0;
    try {
        window->openPendingScene();
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, -7);
    EXPECT_EQ(window->pendingScene, handle);
    // Any count from 0 up means the handle is still alive and can be tried again.
    EXPECT_GE(hostMemoryLockCount(handle), 0);
    document->editorWindow = nullptr;
    window.reset();  // gives the handle back
    EXPECT_EQ(hostMemoryLockCount(handle), -1);
}

using ObjectPanelTest = EditorMainWindowTest;

// One refresh of the object panel also fills the primitive panel and moves the window to the page
// that fits the object: 3 for primitives and models, 0 when nothing is current. The move is made
// by a command, which is why the recorded list is checked as well.
TEST_F(ObjectPanelTest, PrimitivesAndModelsGetTheirCaptionsFacesAndPage)
{
    ObjectSelection& selection = *document->selection;
    ObjectP* cone = editor_fixtures::addCube(scene(), "Cone", Vec3(0, 0, 0));
    cone->setPrimitiveType(ObjectP::kCone);
    cone->setFaceOn(1, 0);
    selection.currentObject = cone;
    selection.currentStyle = nullptr;
    window->pageIndex = 0;
    window->objectPanel->refresh();
    PrimitivePanel& panel = *window->primitivePanel;
    EXPECT_EQ(panel.caption, "3D Primitive");
    EXPECT_TRUE(panel.primitiveControlsShown);
    EXPECT_EQ(panel.faceBoxes, (std::vector<std::string>{"Sides", "Bottom"}));
    EXPECT_EQ(panel.faceChecks, (std::vector<bool>{true, false}));
    // The middle value is the page asked for. The command is also carried out, so pageIndex
    // changes with it.
    EXPECT_EQ(window->commands, (std::vector<RecordingMainWindow::Command>{{10406, 3, 19}}));
    EXPECT_EQ(window->pageIndex, 3);

    // An imported model: its own caption, no primitive controls or faces.
    ObjectP* model = new ObjectP(&scene(), "Model");
    selection.currentObject = model;
    window->commands.clear();
    panel.refresh();
    EXPECT_EQ(panel.caption, "Imported Object");
    EXPECT_FALSE(panel.primitiveControlsShown);
    EXPECT_TRUE(panel.faceBoxes.empty());
    // Page 3 is already up, so no command is sent; one is needed only for a change of page.
    EXPECT_TRUE(window->commands.empty());

    // Nothing current: back to page 0, the object panel empty and disabled.
    selection.currentObject = nullptr;
    panel.refresh();
    EXPECT_EQ(window->commands, (std::vector<RecordingMainWindow::Command>{{10406, 0, 19}}));
    EXPECT_EQ(window->objectPanel->caption, "");
    EXPECT_FALSE(window->objectPanel->controlsEnabled);
}

// The object names its style and face, and the style names its profiles, so all of them are made
// under those names first. The loop changes just the face: an outline has no face view, a cycling
// face gets one that shows the object's own profile.
TEST_F(ObjectPanelTest, ExtrudedObjectsShowTheirStyleAndFaceKind)
{
    ObjectSelection& selection = *document->selection;
    new ProfileL(&scene(), "Semicircle");
    new ProfileL(&scene(), "Mine:Edge");
    auto* style = new ObjectXStyle(&scene(), "Style", ObjectXStyle::kFrontPart | ObjectXStyle::kPerimPart);
    // Keeps the hole's profile independent of the perimeter's, so the two can show different
    // names.
    style->setTrackProfile(false);
    style->setPerimProfile("Semicircle");
    style->setHoleProfile("Mine:Edge");
    new ProfileI(&scene(), "Outline");
    new ProfileM(&scene(), "Cycling");
    auto* object = new ObjectX(&scene(), "Extruded");
    object->setStyle("Style");
    scene().select(object);

    struct Case {
        const char* face;
        const char* caption;
        int32_t faceView;
    };
    for (const Case& c : {Case{"Outline", "Vector Object", ObjectPanel::kNoFaceView},
                          Case{"Cycling", "Layer Cycling Object", ObjectPanel::kLayerCyclingFaceView}}) {
        object->setFace(c.face);
        selection.currentObject = object;
        selection.currentStyle = nullptr;
        // Starting from page 3 makes the refresh move back to page 0, so there is exactly one
        // command to check in each round.
        window->showPage(3, false);
        window->commands.clear();
        window->objectPanel->refresh();
        ObjectPanel& panel = *window->objectPanel;
        // It was null before the refresh: the panel looked the style up from the object.
        EXPECT_EQ(selection.currentStyle, style);
        EXPECT_EQ(panel.caption, c.caption);
        EXPECT_EQ(panel.faceView, c.faceView);
        EXPECT_EQ(panel.faceViewProfile, c.faceView == ObjectPanel::kNoFaceView ? nullptr : object->faceProfile());
        EXPECT_EQ(window->commands, (std::vector<RecordingMainWindow::Command>{{10406, 0, 19}}));
        EXPECT_EQ(window->pageIndex, 0);
        EXPECT_TRUE(panel.controlsEnabled);
        EXPECT_TRUE(panel.partFlags[0]);
        // The style was made with the front and perimeter parts only, so the flag between them
        // stays off.
        EXPECT_FALSE(panel.partFlags[1]);
        EXPECT_TRUE(panel.partFlags[2]);
        EXPECT_EQ(panel.edgeProfileDisplay, "Half Pipe");
        EXPECT_EQ(panel.edgeProfileName, "Semicircle");
        // "Mine:Edge" is not one of the known profile names, so it has no display name, while
        // "Semicircle" has one.
        EXPECT_EQ(panel.holeProfileDisplay, "");
        EXPECT_TRUE(panel.holeProfileEnabled);  // the hole does not track the perimeter
    }
}

// A refresh replaces the current object by the first one in the scene's first group, even if
// another was current. While that group is empty, the current object stays.
TEST_F(ObjectPanelTest, TheFirstObjectOfTheScenesFirstGroupBecomesCurrent)
{
    ObjectSelection& selection = *document->selection;
    TransformNode* first = scene().rootNode()->child(0);
    ASSERT_EQ(first->kindCode(), kKindGroup);
    ObjectP* loose = editor_fixtures::addCube(scene(), "Loose", Vec3(0, 0, 0));
    selection.currentObject = loose;
    selection.currentStyle = nullptr;
    window->objectPanel->refresh();  // an empty group changes nothing
    EXPECT_EQ(selection.currentObject, loose);

    new ProfileL(&scene(), "Semicircle");
    auto* style = new ObjectXStyle(&scene(), "Style", ObjectXStyle::kFrontPart);
    auto* grouped = new ObjectX(&scene(), "Grouped");
    grouped->setStyle("Style");
    // 0 means the parent was found; without this the object would stay outside the group and the
    // refresh would not pick it up.
    ASSERT_EQ(grouped->setParentByName(first->name()), 0);
    window->objectPanel->refresh();
    EXPECT_EQ(selection.currentObject, grouped);
    EXPECT_EQ(selection.currentStyle, style);
    EXPECT_EQ(window->objectPanel->objectDisplay, grouped);
}

// Goes through all lights of the default scene. "Ambient" is told apart by its name: its name
// field is locked and its shadow box stays off whatever the light itself says.
TEST_F(EditorMainWindowTest, TheLightEditorShowsALightAndDisablesAmbientsShadows)
{
    LightPalette& palette = *window->lightPalette;
    ASSERT_GE(scene().lightCount(), 1);
    for (int32_t i = 0; i < scene().lightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene().child(2, i));
        ASSERT_NE(light, nullptr);
        palette.editLight(light);
        ASSERT_NE(palette.editedSwatch, nullptr);
        EXPECT_EQ(palette.nameField, light->name());
        // Intensity is shown as a percentage, so 0.8 would read 80.
        EXPECT_DOUBLE_EQ(palette.numberFields[0], light->intensity() * 100);
        const bool ambient = std::string(light->name()) == "Ambient";
        EXPECT_EQ(palette.nameFieldEnabled, !ambient) << light->name();
        EXPECT_EQ(palette.castsShadowBox, !ambient && light->castsShadow()) << light->name();
        EXPECT_EQ(palette.shadowFieldsEnabled, palette.castsShadowBox) << light->name();
    }

    // The viewer's edit marks the edited light's picture out of date.
    palette.editedSwatch->setThumbnailDirty(false);
    const int32_t wellRedraws = palette.editorWellRedraws;
    static_cast<EditorWindowCalls*>(window.get())->afterViewerEdit();
    EXPECT_TRUE(palette.editedSwatch->thumbnailDirty());
    EXPECT_EQ(palette.editorWellRedraws, wellRedraws + 1);
    EXPECT_EQ(window->sceneLightsPanel->directionView->redraws, 1);

    palette.clearEditedLight();
    EXPECT_EQ(palette.editedSwatch, nullptr);
}

// ---- The lights panel ------------------------------------------------------

// An attached main window beside a set-up controller whose scene tool turns
// lights, both on the default scene (Ambient first, then six lights).
class LightsPanelTest : public editor_fixtures::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Unlike the other fixture, this one gives the window a frame and attaches it at once,
        // because the viewer's tools have to reach the lights panel.
        window = std::make_unique<EditorMainWindow>(qvRect(0, 0, 400, 300), frame.get());
        document->editorWindow = window.get();
    }
    void TearDown() override
    {
        document->editorWindow = nullptr;
        window.reset();
        EditorTest::TearDown();
    }
    SceneLightsPanel& panel() { return *window->sceneLightsPanel; }
    LightX* light(int32_t i) { return dynamic_cast<LightX*>(scene().light(i)); }
    // This is the scene view's tool. The direction view has a rotate tool of its own, and the
    // tests check that the two targets agree or differ as they should.
    TransformNode* sceneToolTarget() { return tool().rotateTool()->target(); }
    std::unique_ptr<EditorMainWindow> window;
};

TEST_F(LightsPanelTest, RefreshListsTheLightsWithTheirMarksAndSelectsTheSecond)
{
    light(2)->setShadow(true);
    light(3)->setFlags(true, TransformNode::kDisabled);
    // Set before the refresh, which sizes the view's camera and tool: 120 / 80 gives the aspect
    // 1.5, and the last pixels are 119 and 79.
    panel().directionView->setBounds(qvRect(0, 0, 120, 80));
    GLViewContext& view = *document->sceneManager->viewContext;
    view.renderShadows = 0;
    static_cast<EditorWindowCalls*>(window.get())->refreshSceneLights();

    qvMenuList& list = *panel().list;
    ASSERT_EQ(list.itemCount(), scene().lightCount());
    for (int32_t i = 0; i < list.itemCount(); ++i) {
        char name[256];
        list.itemName(i, name);
        EXPECT_STREQ(name, light(i)->name());
        // Item keys run on from 10605, so the light's index is the key minus that number.
        EXPECT_EQ(list.keys[i], 10605 + i);
        EXPECT_EQ(list.styleAt(i)->marked, light(i)->castsShadow()) << i;
        EXPECT_EQ(list.styleAt(i)->italic, !light(i)->isEnabled()) << i;
    }
    EXPECT_TRUE(list.styleAt(2)->marked);
    EXPECT_TRUE(list.styleAt(3)->italic);
    EXPECT_TRUE(panel().shadowsBox);  // checked while the view renders no shadows

    // The second light is current everywhere.
    EXPECT_EQ(panel().currentLight, 1);
    EXPECT_EQ(list.currentIndex, 1);
    EXPECT_EQ(sceneToolTarget(), light(1));
    EXPECT_EQ(window->lightPalette->nameField, "Light 1");
    EXPECT_EQ(panel().lightOnBox, light(1)->isEnabled());
    EXPECT_TRUE(panel().shadowsBoxEnabled);

    // The direction view turns it through "lighting_cam", sized to the view.
    RotateTool* tool = panel().directionView->tool.get();
    ASSERT_NE(tool, nullptr);
    auto* lighting = static_cast<CameraBase*>(scene().findCamera("lighting_cam"));
    EXPECT_EQ(tool->camera(), lighting);
    EXPECT_DOUBLE_EQ(lighting->aspect(), 1.5);
    EXPECT_EQ(tool->bounds().right, 119);
    EXPECT_EQ(tool->bounds().top, 79);
    EXPECT_EQ(tool->target(), light(1));
    EXPECT_TRUE(panel().directionView->active);

    view.renderShadows = 1;
    panel().refresh();
    EXPECT_FALSE(panel().shadowsBox);
}

// The small view looks from the same direction as the main camera but from a fixed distance of 9.
// For an eye 18 units from its target along z, the offset (0, 0, 18) is scaled by 9 / 18 to (0, 0,
// 9).
TEST_F(LightsPanelTest, TheViewersEditsTurnTheDirectionViewsCameraWithIt)
{
    panel().refresh();
    const int32_t redraws = panel().directionView->redraws;
    drag(0, 100, 150, 60);  // a camera tumble
    const Vec3 d = camera().eye() - camera().target();
    const Vec3 expected = d * (9.0 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    auto* lighting = static_cast<CameraBase*>(scene().findCamera("lighting_cam"));
    EXPECT_NEAR(lighting->eye().x, expected.x, 1e-9);
    EXPECT_NEAR(lighting->eye().y, expected.y, 1e-9);
    EXPECT_NEAR(lighting->eye().z, expected.z, 1e-9);
    EXPECT_DOUBLE_EQ(lighting->tumbleLeftRight(), camera().tumbleLeftRight());
    // The whole drag must cost the direction view exactly one redraw.
    EXPECT_EQ(panel().directionView->redraws, redraws + 1);
}

TEST_F(LightsPanelTest, AmbientCannotBeTurnedAndClearsTheShadowsBox)
{
    GLViewContext& view = *document->sceneManager->viewContext;
    view.renderShadows = 0;
    panel().refresh();
    // Light 3 is chosen first so that the later change to Ambient shows in both tools.
    panel().selectLight(3);
    EXPECT_EQ(sceneToolTarget(), light(3));
    ASSERT_STREQ(light(0)->name(), "Ambient");

    panel().selectLight(0);
    EXPECT_EQ(panel().currentLight, 0);
    EXPECT_EQ(sceneToolTarget(), light(0));
    // The scene's tool takes Ambient as its target, but the direction view lets go of its target
    // and goes inactive, since turning this light has no meaning there.
    EXPECT_EQ(panel().directionView->tool->target(), nullptr);
    EXPECT_FALSE(panel().directionView->active);
    EXPECT_FALSE(panel().shadowsBox);
    EXPECT_FALSE(panel().shadowsBoxEnabled);
    EXPECT_EQ(window->lightPalette->nameField, "Ambient");

    // A light the scene does not have: "bad allocation", nothing changes.
    for (int32_t i : {-1, scene().lightCount()}) {
        try {
            panel().selectLight(i);
            // Reached only if no exception was thrown, which is itself the failure.
            ADD_FAILURE() << i;
        } catch (const BadAllocation& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
        EXPECT_EQ(panel().currentLight, 0) << i;
    }

    panel().selectLight(2);
    EXPECT_TRUE(panel().shadowsBoxEnabled);
    EXPECT_TRUE(panel().directionView->active);
    EXPECT_EQ(panel().directionView->tool->target(), light(2));
}

TEST_F(LightsPanelTest, AFailedAllocationThrowsBadAllocation)
{
    panel().refresh();
    // The plus signs turn the lambdas into plain function pointers; without them the two would
    // have different types and could not share one list.
    for (auto step : {+[](SceneLightsPanel& p) { p.rebuildDirectionView(); },
                      +[](SceneLightsPanel& p) { p.selectLight(2); }}) {
        // Set for this one step only, because the refresh at the end must be able to allocate
        // again.
        failNothrowAllocations = true;
        try {
            step(panel());
            ADD_FAILURE();
        } catch (const BadAllocation& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
        failNothrowAllocations = false;
    }
    // The failures must leave the panel usable: a later refresh builds the tool again and selects
    // the second light.
    panel().refresh();
    EXPECT_NE(panel().directionView->tool, nullptr);
    EXPECT_EQ(panel().currentLight, 1);
}

// Scenes with fewer lights than the panel's usual second one, and without
// the direction view's camera.
TEST_F(EditorMainWindowTest, TheLightsPanelCopesWithFewLightsAndNoLightingCamera)
{
    SceneLightsPanel& panel = *window->sceneLightsPanel;
    delete scene().findCamera("lighting_cam");
    // Deletes from the end, so that Ambient at index 0 is the one left. The loop ends because
    // deleting a light also takes it out of the scene and lowers the count.
    while (scene().lightCount() > 1)
        delete scene().light(scene().lightCount() - 1);
    ASSERT_EQ(scene().lightCount(), 1);  // "Ambient"

    panel.refresh();
    ASSERT_NE(panel.directionView->tool, nullptr);
    // The tool is made even without a camera, so code using it must be ready for null.
    EXPECT_EQ(panel.directionView->tool->camera(), nullptr);
    // The usual choice, index 1, does not exist here, so the panel falls back to 0.
    EXPECT_EQ(panel.currentLight, 0);
    EXPECT_EQ(panel.list->itemCount(), 1);
    EXPECT_EQ(window->lightPalette->nameField, "Ambient");

    delete scene().light(0);
    panel.refresh();
    // -1 means no current light; the light editor lets go of its swatch too.
    EXPECT_EQ(panel.currentLight, -1);
    EXPECT_EQ(panel.list->itemCount(), 0);
    EXPECT_EQ(window->lightPalette->editedSwatch, nullptr);
    EXPECT_FALSE(panel.directionView->active);
}

TEST_F(EditorMainWindowTest, ClosingTheSceneDropsTheLightsPanelsHoldOnIt)
{
    SceneLightsPanel& panel = *window->sceneLightsPanel;
    document->editorWindow = window.get();
    panel.refresh();
    ASSERT_NE(panel.directionView->tool->target(), nullptr);
    document->sceneManager->openScene(nullptr, false, false, false);
    // The tool held the old scene's camera and light, so it has to go with that scene. It stays
    // null until the next refresh.
    EXPECT_EQ(panel.directionView->tool, nullptr);
    EXPECT_EQ(panel.currentLight, -1);
    EXPECT_EQ(panel.list->itemCount(), 0);

    // The next refresh shows the new scene.
    panel.refresh();
    // Both are looked up in the new scene, which shows that nothing from the closed one is still
    // in use.
    EXPECT_EQ(panel.directionView->tool->camera(), scene().findCamera("lighting_cam"));
    EXPECT_EQ(panel.directionView->tool->target(), scene().light(1));
    document->editorWindow = nullptr;
}

}  // namespace
