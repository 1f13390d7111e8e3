#pragma once
// SetupController: ties the set-up editor's viewer to its tool palette and to
// the mouse tools that change the scene: the scene view's ManipulateTool, and
// for bevel-profile editing the profile view's ManipulateTool and the
// ProfileEditTool. It holds the editor's target kind, drag tool and tweak
// mode, translates them into the tools' own codes, handles the keyboard
// shortcuts and redraws the viewer after every change.

#include <cstdint>

#include "document/setup_controller_calls.h"

class LumoViewerWindow;
class ManipulateTool;
class PaletteCommandsWindow;
class ProfileEditTool;
class SceneX;
class ToolPalette;
class qvColor;
class qvEvent;
class qvRect;
class qvWindow;

// The target kinds are SetupControllerCalls's.
class SetupController : public SetupControllerCalls {
public:
    // Drag tools; kNoTool stands for any other value.
    enum : int32_t { kTumble = 0, kRoll = 1, kTrack = 2, kDolly = 3, kPick = 4, kZoom = 5, kScale = 6, kNoTool = 7 };
    // Profile tools: 0-2 the profile edit tool's modes, then the profile view's camera tools.
    enum : int32_t { kProfileDolly = 3, kProfileTrack = 4, kProfileZoom = 5 };
    // Active tools.
    enum : int32_t { kSceneTool = 0, kProfileEditing = 1, kProfileView = 2, kNone = 3 };

    // Makes the viewer, the tool palette and, when not embedded, the hidden
    // profile-tool palette. A failed allocation throws "bad allocation".
    SetupController(const qvRect& viewerBounds, qvWindow* viewerParent, const qvRect& paletteBounds,
                    qvWindow* paletteParent, bool embedded, const qvColor* background);
    ~SetupController() override;
    SetupController(const SetupController&) = delete;
    SetupController& operator=(const SetupController&) = delete;

    // Rebuilds the three tools for the current scene at the viewer's size;
    // the scene argument is not used.
    void resetTools(SceneX* scene) override;

    void redrawViewer() override;
    // The keyboard shortcuts; true when the key was used.
    bool onKey(qvEvent& event);
    void setTweakMode(bool on) override;
    void setEditMode(int32_t mode, bool force) override;
    void setTargetKind(int32_t kind) override;
    int32_t setDragTool(int32_t tool) override;
    void showTargetKind(bool force) override;
    void updateToolPalette(bool force) override;
    void setProfileTool(int32_t tool);
    ViewerToolState toolState() const override;
    qvRect viewerClientRect() override;
    ProfileEditCalls* profileEditor() override;

    // The tool that gets the viewer's mouse events now, by kind; null when
    // it does not exist.
    ManipulateTool* activeManipulateTool() const;

    LumoViewerWindow* viewer = nullptr;          // owned
    ToolPalette* toolPalette = nullptr;          // owned
    PaletteCommandsWindow* profilePalette = nullptr;  // owned; none when embedded
    uint8_t embedded = 0;
    ManipulateTool* sceneTool = nullptr;        // owned
    ManipulateTool* profileViewTool = nullptr;  // owned
    ProfileEditTool* profileTool = nullptr;     // owned
    int32_t editMode = 0;
    int32_t targetKind = kCamera;
    int32_t dragTool = kTumble;
    int32_t profileToolCode = 0;
    int32_t activeTool = kNone;
    int32_t currentProfileTool = 0;
    uint8_t toolDrags = 0;
    int32_t groupNumber = 0;
    uint8_t tweakMode = 0;

private:
    void deleteTools();
};

// The current document's set-up controller, or null.
SetupController* currentSetupController();
