#pragma once
// LumoViewerWindow: the set-up editor's 3D view. It shows the current scene
// through the scene manager's view context, turns the mouse into calls of
// the controller's active tool, lends the space bar to the camera, draws the
// rubber band of a rectangle selection and accepts swatches dragged from the
// editor's swatch bins.

#include <cstdint>

#include "ui/window.h"

class SetupController;
class SwatchItem;

// What a control dragged onto the viewer tells of itself.
class SwatchDragSource {
public:
    virtual ~SwatchDragSource() = default;
    // 1 material, 2 material well of the profile palette, 3 object style,
    // 4 lighting style.
    virtual int32_t swatchKind() = 0;
    // The swatch carried, or null.
    virtual SwatchItem* draggedSwatch() = 0;
};

class LumoViewerWindow : public qvWindow {
public:
    // Drop states.
    enum : int32_t { kNoDrop = 0, kMaterialDrop = 1, kWellDrop = 2, kStyleDrop = 3, kLightingDrop = 4 };

    LumoViewerWindow(const qvRect& bounds, qvWindow* parent, SetupController* controller);
    ~LumoViewerWindow() override;

    int className(char* buffer) override;
    void redraw() override;
    bool onDragEnter(void* event, void* source) override;
    bool onDragLeave(void* event, void* source) override;
    bool onDragOver(void* event, void* point, void* flagOut) override;
    bool onDrop(void* source, void* event) override;
    bool onPaint(qvEvent& event) override;
    bool onDoubleClick(qvEvent& event) override;
    bool onMouseDown(qvEvent& event) override;
    bool onMouseUp(qvEvent& event) override;
    bool onMouseMove(qvEvent& event) override;
    DWORD style() override;

    // Display mode 2 and background named colour 0 on the view context, then invalidate.
    void resetDisplay();
    // At each press: the space bar held lends the mouse to the camera.
    void beginTemporaryTool();
    // A disabled viewer takes no presses.
    void setEnabled(bool on);
    // Switches the offline state and repaints.
    void setOffline(bool on);

    SetupController* controller = nullptr;  // not owned
    qvPoint pressPoint;
    qvPoint lastPoint;
    qvPoint bandAnchor;
    qvPoint bandCorner;
    bool bandDue = false;
    bool pressed = false;
    bool dragged = false;
    bool temporaryTool = false;
    int32_t savedKind = 0;
    int32_t savedTool = 0;
    int32_t dropState = kNoDrop;
    int32_t droppedWell = -1;
    int32_t borrowedWell = -1;
    bool drawInWindow = true;
    bool enabled = true;
    bool offline = false;

private:
    // The event point in own coordinates (a windowless viewer gets root ones).
    qvPoint ownPoint(qvEvent& event);
    void paintScene(qvEvent& event);
    void drawRubberBand(qvDC& dc);
    // After a profile edit: the edited part to the selected objects' styles.
    void copyEditedPart();
    // A material swatch dragged into the profile editor gets a well of the
    // editor's material bin (the dropped well; borrowed when lent for the
    // drag); false without a window or a well for it.
    bool lendMaterialWell(SwatchItem* swatch);
    void redrawEditorBins(int32_t which);
};

// 1 while a viewer paints; a paint that starts meanwhile draws nothing.
extern bool viewerPainting;
