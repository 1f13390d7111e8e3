#pragma once
// EditorMainWindow: the set-up editor's main window with its swatch
// palettes, material bin and panels. It holds what the rest of the system
// calls on it; where its controls go and what clicks do is up to whoever
// hosts it.

#include <cstdint>
#include <memory>

#include "document/editor_window_calls.h"
#include "editor/editor_panels.h"
#include "editor/material_bin.h"
#include "editor/setup_controller.h"
#include "editor/swatch_palettes.h"
#include "platform/host/host_api.h"
#include "ui/window.h"

class EditorMainWindow : public qvWindow, public EditorWindowCalls {
public:
    static constexpr int32_t kPageCount = 6;
    static constexpr int32_t kObjectPage = 0;
    static constexpr int32_t kPrimitivePage = 3;
    static constexpr int32_t kFirstGroupPages = 4;  // pages 0 to 3; 4 and 5 in the second

    // One tab group: the page it shows and the page last recorded in it.
    struct PageGroup {
        int32_t shownPage = -1;
        int32_t pageNumber = -1;
    };

    // A windowless window under a parent (a window of its own without one);
    // the palettes look at the libraries of the current document.
    EditorMainWindow(const qvRect& bounds, qvWindow* parent);
    // A scene still pending goes back to the host.
    ~EditorMainWindow() override;

    // Shows a page (0..5). A request for page 0 or 3 while the first group
    // shows neither becomes page 0 with a current style, else page 3; a page
    // above 5 (or below 0) keeps the shown page.
    void showPage(int32_t page, bool force) override;
    void refreshMaterialBin() override;
    // The direction view looks from where the viewer's camera now looks;
    // then the lights panel follows the edit.
    void afterViewerEdit() override;
    PaletteScrolls paletteScrolls() const override;
    void forgetSwatch(SwatchItem* swatch) override;
    void forgetScene(SceneX* scene) override;
    // Opens the scene the host handed over, if any: read from the handle
    // (a fresh scene when that fails), or only given back with the
    // discard-only byte. The handle is then disposed of and forgotten. When
    // the fresh scene fails too, its result is thrown as an int and the
    // handle stays pending.
    void openPendingScene();
    void refreshSceneLights() override { sceneLightsPanel->refresh(); }
    // The material palette keeps its name field; the others show their names.
    void refreshPalettes(int32_t which, bool redraw) override;
    void redrawBins(int32_t which) override;
    SwatchItem* materialWell(int32_t well) override;
    void setMaterialWell(int32_t well, SwatchItem* swatch) override { materialBin->setWell(well, swatch); }
    void refreshObjectPanel() override { objectPanel->refresh(); }
    void updateObjectStyleCell(SwatchItem* swatch) override { objectStylePalette->updateCell(swatch); }
    void sceneClosing() override { lightPalette->clearEditedLight(); }
    void applyPaletteScrolls(const PaletteScrolls& scrolls) override;
    bool showsMaterial(MaterialX* material) override { return materialBin->showsMaterial(material); }
    SwatchItem* editorSwatch() override { return materialPalette->editorSwatch; }
    void editSwatch(SwatchItem* swatch) override { materialPalette->setEditorSwatch(swatch); }
    SetupController* controller() override { return editorController.get(); }
    void refreshViewsMenu() override { ++viewsMenuRefreshes; }
    bool keepSetup() override { return keepSetupFlag; }
    int32_t page() override { return pageIndex; }
    // The page command (10406, the page as value) shows that page; other
    // commands go the usual way.
    LRESULT sendCommand(WPARAM id, LPARAM value, int eventType) override;

    // The viewer offline and back (viewer_offline.cpp): nothing without the
    // set-up controller's viewer. Offline sends 10306 (value 0 when quiet,
    // else 111) unless the viewer was offline already; online sends it when
    // the viewer was offline; force sends it either way. With disable the
    // viewer ends up disabled after going online.
    void setViewerOffline(bool offline, bool disable, bool force, bool quiet);
    // Bitmap 1198 as a texture of the current GL context, made once; its
    // width and height are -1 when the bitmap has no pixels.
    uint32_t bannerTexture() override;
    int32_t bannerWidth() override { return bannerSize[0]; }
    int32_t bannerHeight() override { return bannerSize[1]; }
    // Deletes the banner texture and the view options' background texture
    // (both to 0) in the current GL context.
    void releaseTextures();

    bool perPartBox = false;  // the material bin shows only the current primitive's parts
    int32_t pageIndex = 0;
    PageGroup groups[2];
    bool pageShown[kPageCount] = {};
    int32_t tabBarRedraws = 0;
    int32_t shownSubPanel = -1;  // the page whose sub-panel is shown; -1 none
    uint32_t banner = 0;  // texture name; 0 none
    int32_t bannerSize[2] = {0, 0};

    std::unique_ptr<SceneLightsPanel> sceneLightsPanel;
    std::unique_ptr<MaterialBin> materialBin;
    std::unique_ptr<MaterialPalette> materialPalette;
    std::unique_ptr<ObjectStylePalette> objectStylePalette;
    std::unique_ptr<LightPalette> lightPalette;
    std::unique_ptr<LightingStylePalette> lightingStylePalette;
    std::unique_ptr<ObjectPanel> objectPanel;
    std::unique_ptr<PrimitivePanel> primitivePanel;

    PF_Handle pendingScene = nullptr;  // a scene in host memory waiting to be opened
    uint8_t pendingDiscardOnly = 0;    // give it back without opening it
    // The window's own viewer and tool palette; whoever lays the window out
    // makes it. Goes before the window.
    std::unique_ptr<SetupController> editorController;
    bool keepSetupFlag = false;  // keep this set-up's camera and lights for the next
    int32_t viewsMenuRefreshes = 0;

protected:
    // A new default scene in place of the current one; the opening's result.
    virtual int openFreshScene();
};
