#pragma once
// The set-up editor's button strips. LumoTabBase is their common base.
// ToolPalette, the strip under the viewer, chooses what the mouse moves
// (camera, light or object), the display style and the tool.
// PaletteCommandsWindow is the strip of the bevel-profile editor with its
// profile tools.

#include <cstdint>

#include "foundation/grow_array.h"
#include "ui/palette_window.h"

class SetupController;
class qvCaption;
class qvColor;
class qvControl;
class qvFill;
class qvMenuList;
class qvPictureButton;
class qvToggleButton;

// Enables or disables the control; none, nothing.
void setEnabled(qvControl* control, bool on);

class LumoTabBase : public qvPaletteWindow {
public:
    // Shown at creation, not a popup, not windowless, not resizable, no title.
    LumoTabBase(const qvRect& bounds, qvWindow* parent);
    // Deletes the captions and fills, each list from its last entry.
    ~LumoTabBase() override;
    int className(char* buffer) override;

    // Make the control, keep it in its list and answer it.
    virtual qvCaption* addCaption(const qvRect& bounds, qvWindow* parent, const char* text, int alignment, bool opaque,
                                  const qvColor* colour, int fontChoice, int offsetX, int offsetY);
    virtual qvFill* addFill(const qvRect& bounds, qvWindow* parent, const qvColor* colour);

    GrowArray<qvCaption*> captions;  // owned
    GrowArray<qvFill*> fills;        // owned
};

class ToolPalette : public LumoTabBase {
public:
    enum : int {
        kCameraMode = 10401,
        kLightMode = 10402,
        kObjectMode = 10403,
        kDisplayStyle = 10404,
        kTumble = 10408,
        kRoll = 10409,
        kTrack = 10410,
        kDolly = 10411,
        kScale = 10412,
        kSelection = 10413,
        kZoom = 10414,
    };

    // background null: named colour 8. Camera mode and tumble start current.
    ToolPalette(const qvRect& bounds, qvWindow* parent, SetupController* controller, bool compact,
                const qvColor* background);
    ~ToolPalette() override;

    // Mode code 0 object, 1 camera, 2 light, -1 unchanged; tool code 1 roll,
    // 2 track, 3 dolly, 4 selection, 5 zoom, 6 scale, -1 none, others tumble.
    // With checkDisabled a disabled tool button is not selected.
    virtual void selectButtons(int32_t modeCode, int32_t toolCode, bool checkDisabled, bool force);
    // Selects the current mode and tool again (forced) and synchronises the
    // display-style toggle.
    virtual void reapply();
    // Makes a mode button current and applies the mode (kind and tool buttons).
    virtual void runCommand(int id, bool force, bool menuForce);
    // Makes a tool button current and gives the controller its tool.
    virtual void selectTool(int id, bool force);
    // Latch the button, releasing the previous one; false when it already was current.
    virtual bool setCurrentToolButton(qvPictureButton* button);
    virtual bool setCurrentModeButton(qvPictureButton* button);

    bool onCommand(qvEvent& event) override;
    // Background, then the hint of the hovered button on the top line.
    bool onPaint(qvEvent& event) override;

    void enableCameraMode(bool on);
    void enableLightMode(bool on);
    void setCameraToolsAllowed(bool on);
    void setLightToolsAllowed(bool on);

    qvPictureButton* button(int id);

    SetupController* controller = nullptr;  // not owned
    bool cameraToolsAllowed = true;
    bool lightToolsAllowed = true;
    qvColor* backgroundColour = nullptr;  // owned
    qvPictureButton* currentMode = nullptr;
    qvPictureButton* currentTool = nullptr;
    qvPictureButton* buttons[10] = {};  // modes and tools, by table order; owned
    qvToggleButton* displayStyle = nullptr;  // owned

    // All seven tool buttons on or off.
    void enableTools(bool on);

private:
    void syncDisplayStyle();
    // The hint line for the hovered button, or null.
    const char* hoveredHint(int* x);
};

class PaletteCommandsWindow : public LumoTabBase {
public:
    enum : int {
        kMenu = 10415,
        kClearSplits = 10416,
        kFitAll = 10418,
        kSwapMaterials = 10419,
        kDeleteMaterials = 10420,
        kSnap = 10428,
        kProfileZoom = 10430,
        kProfileDolly = 10431,
        kProfileTrack = 10429,
        kBoundaries = 10432,
    };

    PaletteCommandsWindow(const qvRect& bounds, qvWindow* parent, SetupController* controller);
    ~PaletteCommandsWindow() override;

    // 3 dolly, 4 track, 5 zoom; 0 latches the snap button first; others the
    // boundaries tool.
    virtual void selectTool(int32_t code);
    virtual void reselectTool();
    // A chosen item of the "Palette Commands..." menu, by its key.
    virtual void onMenuCommand(int key);
    virtual void setCurrentTool(qvPictureButton* button);

    bool onCommand(qvEvent& event) override;

    SetupController* controller = nullptr;  // not owned
    qvPictureButton* currentTool = nullptr;
    qvMenuList* menu = nullptr;          // owned
    qvPictureButton* snap = nullptr;     // owned
    qvPictureButton* tools[4] = {};      // boundaries, track, dolly, zoom; owned

private:
    // Latches the snap button when it is not, setting the profile tool's
    // snap and interval flags.
    void latchSnap();
};
