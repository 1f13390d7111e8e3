#pragma once
// What the document, the libraries and the viewer call on an attached editor
// main window. The window lives in the editor; callers reach it through the
// document's editorWindow and do nothing when none is attached.

#include <cstdint>

#include "document/application.h"
#include "ui/window.h"

class MaterialX;
class SceneX;
class SetupControllerCalls;
class SwatchItem;

// The swatch palettes' scroll positions and whether the object-style
// palette shows names.
struct PaletteScrolls {
    bool showStyleNames = false;
    int32_t objectStyle = 0;
    int32_t material = 0;
    int32_t lighting = 0;
    int32_t lightingStyle = 0;
};

class EditorWindowCalls {
public:
    // The swatch palettes, as bits of refreshPalettes.
    enum : int32_t {
        kMaterialPalette = 1,
        kObjectStylePalette = 2,
        kLightPalette = 4,
        kLightingStylePalette = 8,
        kAllPalettes = 15,
    };

    virtual ~EditorWindowCalls() = default;
    // The material bin shows the current selection.
    virtual void refreshMaterialBin() = 0;
    // After the viewer's scene tool let go: the lights panel follows the edit.
    virtual void afterViewerEdit() = 0;
    virtual PaletteScrolls paletteScrolls() const = 0;
    // A library is about to delete the swatch: nothing in the window may
    // show or edit it any longer.
    virtual void forgetSwatch(SwatchItem* swatch) = 0;
    // The scene is about to be deleted: swatches of the window that hold its
    // names go first.
    virtual void forgetScene(SceneX* scene) = 0;
    // The current scene changed (opened, closed, view state restored): the
    // lights panel lists its lights again.
    virtual void refreshSceneLights() {}
    // The offline banner's texture in the current GL context (made on the
    // first call) and its size in pixels.
    virtual uint32_t bannerTexture() = 0;
    virtual int32_t bannerWidth() = 0;
    virtual int32_t bannerHeight() = 0;

    // The named palettes fill again from their libraries.
    virtual void refreshPalettes(int32_t which, bool redraw) = 0;
    // The named palettes' bins draw again as they are (the material
    // palette's bin is the six wells).
    virtual void redrawBins(int32_t) {}
    // The swatch a well of the material bin shows (0..5), or null; and a
    // well given a swatch (or none), whose part takes its material.
    virtual SwatchItem* materialWell(int32_t) { return nullptr; }
    virtual void setMaterialWell(int32_t, SwatchItem*) {}
    // The object panel (or the primitive panel) shows the current object.
    virtual void refreshObjectPanel() = 0;
    // The object-style palette shows whether the swatch's picture is out of date.
    virtual void updateObjectStyleCell(SwatchItem* swatch) = 0;
    // The current scene is closing: the light editor lets go of its light.
    virtual void sceneClosing() = 0;
    // The palettes take scroll positions the scene manager kept.
    virtual void applyPaletteScrolls(const PaletteScrolls& scrolls) = 0;
    // Whether a material is the current material of one of the selection's
    // parts, which the material bin shows.
    virtual bool showsMaterial(MaterialX* material) = 0;
    // The swatch in the material editor, or null.
    virtual SwatchItem* editorSwatch() = 0;
    // The material editor takes the swatch.
    virtual void editSwatch(SwatchItem* swatch) = 0;

    // The window's own set-up controller, or null.
    virtual SetupControllerCalls* controller() = 0;
    virtual void refreshViewsMenu() = 0;
    // The user asked to keep the camera and lights of this set-up for the next.
    virtual bool keepSetup() = 0;
    virtual int32_t page() = 0;
    virtual void showPage(int32_t page, bool force) = 0;
};

// The attached window's calls, or null.
inline EditorWindowCalls* editorWindowCalls(qvWindow* editorWindow)
{
    return dynamic_cast<EditorWindowCalls*>(editorWindow);
}

// The current document's attached window's calls, or null.
inline EditorWindowCalls* attachedEditorWindow()
{
    LumoApplication* document = theApplication();
    return document ? editorWindowCalls(document->editorWindow) : nullptr;
}