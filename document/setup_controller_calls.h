#pragma once
// What the document asks of the set-up controller of the set-up window shown
// now: its target kind, drag tool and tweak mode, a rebuild of its tools on
// the current scene, a redraw of its viewer and the viewer's size. The
// controller lives in the editor; the document holds it as setupController
// and does nothing when there is none.

#include <cstdint>

#include "ui/rect.h"

class ProfileEditCalls;
class SceneX;

// The controller's state the document keeps between uses of the set-up window.
struct ViewerToolState {
    int32_t targetKind = 1;
    int32_t dragTool = 0;
    bool tweakMode = false;
};

class SetupControllerCalls {
public:
    // Target kinds.
    enum : int32_t { kObject = 0, kCamera = 1, kLight = 2 };

    virtual ~SetupControllerCalls() = default;

    // Rebuilds the tools for the current scene at the viewer's size; the
    // scene argument is not used.
    virtual void resetTools(SceneX* scene) = 0;
    virtual void redrawViewer() = 0;
    virtual void setTweakMode(bool on) = 0;
    // 0 scene editing, 1 profile editing; force acts even in that mode already.
    virtual void setEditMode(int32_t mode, bool force) = 0;
    virtual void setTargetKind(int32_t kind) = 0;
    virtual int32_t setDragTool(int32_t tool) = 0;
    // The viewer and the tool palette show the target kind and tool again,
    // redrawn with force.
    virtual void showTargetKind(bool force) = 0;
    virtual void updateToolPalette(bool force) = 0;
    virtual ViewerToolState toolState() const = 0;
    // The viewer's client rectangle; empty without a viewer.
    virtual qvRect viewerClientRect() = 0;
    // The profile edit tool, which also holds the editor's current object
    // style; null until the tools are built.
    virtual ProfileEditCalls* profileEditor() = 0;
};
