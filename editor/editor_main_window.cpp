/*
 * Joins the swatch palettes, material bin and panels into one window and passes the rest of the
 * system's calls on to them. Page requests, made directly or through the page command, end in
 * showPage, which keeps two tab groups and the one current page in step. Refresh and redraw calls
 * are split up by a bit mask, while the forget calls go round the holders of a swatch or scene
 * that is going away. openPendingScene uses up the host's handle, and the destructor gives back
 * one that is left over.
 */
#include "editor/editor_main_window.h"

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "editor/manipulate_tool.h"
#include "editor/rotate_tool.h"
#include "editor/setup_controller.h"
#include "document/scene_manager.h"
#include "document/swatch_item.h"

namespace {

bool hasSubPanel(int32_t page)
{
    return page != EditorMainWindow::kObjectPage && page != EditorMainWindow::kPrimitivePage;
}

}  // namespace

EditorMainWindow::EditorMainWindow(const qvRect& bounds, qvWindow* parent)
    : qvWindow(bounds, parent, "", true, false, parent != nullptr, false)
{
    LumoApplication* document = theApplication();
    // The managers are of different types, hence the generic lambda. A missing document or manager
    // gives a null bin, which the palette constructors receive as it is.
    auto binOf = [](auto* manager) { return manager ? &manager->bin : nullptr; };
    sceneLightsPanel = std::make_unique<SceneLightsPanel>(*this);
    materialBin = std::make_unique<MaterialBin>(*this);
    materialPalette = std::make_unique<MaterialPalette>(document ? binOf(document->materialManager) : nullptr);
    objectStylePalette =
        std::make_unique<ObjectStylePalette>(document ? binOf(document->objectStyleManager) : nullptr);
    lightPalette = std::make_unique<LightPalette>(document ? binOf(document->lightManager) : nullptr);
    lightingStylePalette =
        std::make_unique<LightingStylePalette>(document ? binOf(document->lightingStyleManager) : nullptr);
    objectPanel = std::make_unique<ObjectPanel>(*this);
    primitivePanel = std::make_unique<PrimitivePanel>(*this);
}

EditorMainWindow::~EditorMainWindow()
{
    if (pendingScene != nullptr)
        hostDisposeHandle(pendingScene);
}

void EditorMainWindow::showPage(int32_t page, bool force)
{
    PageGroup& first = groups[0];
    // With page 1 shown in the first group, a request for page 3 becomes page 0 if a style is
    // current. Once page 0 or 3 is showing this is skipped, so the panels' own switches between
    // the two are taken literally.
    if ((page == kObjectPage || page == kPrimitivePage) && first.shownPage != kObjectPage &&
        first.shownPage != kPrimitivePage) {
        LumoApplication* document = theApplication();
        const bool styled = document && document->selection && document->selection->currentStyle != nullptr;
        page = styled ? kObjectPage : kPrimitivePage;
    }
    // Must come before the page is used as an index into pageShown. Page 9 requested while page 4
    // is current becomes page 4 again.
    if (page < 0 || page >= kPageCount)
        page = pageIndex;
    PageGroup& group = groups[page < kFirstGroupPages ? 0 : 1];
    group.pageNumber = page;
    if (page != group.shownPage || force) {
        // A group starts at -1, which is no valid index, so its first page has no predecessor to
        // clear. The other group's flag is left alone, so one page of each group can be marked as
        // shown.
        if (group.shownPage >= 0)
            pageShown[group.shownPage] = false;
        pageShown[page] = true;
        group.shownPage = page;
        ++tabBarRedraws;
    }
    // Done even when the group already shows this page: going from page 4 back to page 0 may
    // change nothing in the first group, yet the sub-panel and the current page do change.
    shownSubPanel = hasSubPanel(page) ? page : -1;
    pageIndex = page;
}

void EditorMainWindow::afterViewerEdit()
{
    SetupController* controller = currentSetupController();
    RotateTool* directionTool = sceneLightsPanel->directionView->tool.get();
    // The tool takes over the camera before the panel redraws the direction view, so the redraw
    // comes after the new viewpoint is set.
    if (controller && controller->sceneTool && directionTool)
        directionTool->matchCamera(controller->sceneTool->camera());
    sceneLightsPanel->afterViewerEdit();
}

void EditorMainWindow::refreshMaterialBin()
{
    materialBin->showSelection();
    materialBin->redrawWells();
}

void EditorMainWindow::refreshPalettes(int32_t which, bool redraw)
{
    // Each bit is tested by itself, so one call can refresh several palettes.
    if (which & kMaterialPalette)
        materialPalette->refresh(redraw, false);
    if (which & kObjectStylePalette)
        objectStylePalette->refresh(redraw);
    if (which & kLightPalette)
        lightPalette->refresh(redraw);
    if (which & kLightingStylePalette)
        lightingStylePalette->refresh();
}

void EditorMainWindow::redrawBins(int32_t which)
{
    if (which & kMaterialPalette)
        materialBin->redrawWells();
    if (which & kObjectStylePalette)
        objectStylePalette->redrawCells();
    if (which & kLightPalette)
        lightPalette->redrawCells();
    if (which & kLightingStylePalette)
        lightingStylePalette->redrawCells();
}

SwatchItem* EditorMainWindow::materialWell(int32_t well)
{
    // The range check keeps a bad index out of the wells; callers get null and have to test for
    // it.
    return well >= 0 && well < MaterialBin::kWellCount ? materialBin->wells[well] : nullptr;
}

void EditorMainWindow::applyPaletteScrolls(const PaletteScrolls& scrolls)
{
    objectStylePalette->setShowNames(scrolls.showStyleNames);
    objectStylePalette->scroll.position = scrolls.objectStyle;
    materialPalette->scroll.position = scrolls.material;
    lightPalette->scroll.position = scrolls.lighting;
    lightingStylePalette->scroll.position = scrolls.lightingStyle;
}

LRESULT EditorMainWindow::sendCommand(WPARAM id, LPARAM value, int eventType)
{
    if (id == static_cast<WPARAM>(kShowPageCommand)) {
        showPage(static_cast<int32_t>(value), false);
        return 0;
    }
    return qvWindow::sendCommand(id, value, eventType);
}

PaletteScrolls EditorMainWindow::paletteScrolls() const
{
    PaletteScrolls scrolls;
    scrolls.showStyleNames = objectStylePalette->showNames();
    scrolls.objectStyle = objectStylePalette->scroll.position;
    scrolls.material = materialPalette->scroll.position;
    scrolls.lighting = lightPalette->scroll.position;
    scrolls.lightingStyle = lightingStylePalette->scroll.position;
    return scrolls;
}

void EditorMainWindow::forgetSwatch(SwatchItem* swatch)
{
    // A swatch may be held in several of these at once, so each holder is told instead of stopping
    // at the first.
    materialPalette->forgetSwatch(swatch);
    objectStylePalette->forgetSwatch(swatch);
    lightPalette->forgetSwatch(swatch);
    lightingStylePalette->forgetSwatch(swatch);
    materialBin->forgetSwatch(swatch);
}

void EditorMainWindow::forgetScene(SceneX* scene)
{
    // The light editor's swatch is its own and holds names of the scene its
    // light lives in; a material editor swatch out of the bin likewise.
    if (lightPalette->editedSwatch != nullptr && lightPalette->editedSwatch->owner() == scene)
        lightPalette->clearEditedLight();
    if (materialPalette->editorSwatch != nullptr && materialPalette->editorSwatch->owner() == scene)
        materialPalette->forgetSwatch(materialPalette->editorSwatch);
    sceneLightsPanel->forgetScene(scene);
}

int EditorMainWindow::openFreshScene()
{
    LumoApplication* document = theApplication();
    // openPendingScene takes any result but 0 as failure, so a missing manager surfaces there as a
    // thrown -1.
    if (document == nullptr || document->sceneManager == nullptr)
        return -1;
    return document->sceneManager->openScene(nullptr, true, false, false);
}

void EditorMainWindow::openPendingScene()
{
    if (pendingScene == nullptr)
        return;
    if (pendingDiscardOnly == 0) {
        LumoApplication* document = theApplication();
        LumoSceneManager* scenes = document ? document->sceneManager : nullptr;
        // Without a scene manager the handle is not read at all, and openFreshScene then reports
        // -1. Any nonzero read result falls back to a fresh scene too.
        if (scenes == nullptr || scenes->readSceneFromHandle(pendingScene, true, 0, false) != 0) {
            const int result = openFreshScene();
            // Leaves before the disposal below, so a later call or the destructor still finds the
            // handle.
            if (result != 0)
                throw result;
        }
    }
    hostDisposeHandle(pendingScene);
    // Cleared so that the destructor does not dispose of the same handle again; the discard flag
    // is reset for the next hand-over.
    pendingScene = nullptr;
    pendingDiscardOnly = 0;
}
