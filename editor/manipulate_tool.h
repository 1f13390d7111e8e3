#pragma once
// ManipulateTool: turns presses, drags, releases and arrow keys in a 3D view
// into changes of the scene: it tumbles, rolls, tracks, dollies and scales the
// selected objects, turns a light through its RotateTool, moves and turns the
// view's camera, zooms by clicking and selects by clicking or by dragging a
// rectangle.
//
// Every drag step computes the new state of each target from the start data
// of the press and the total offset since the press, never incrementally, so a
// drag can be reversed by moving back. The first drag step of a press opens
// the press's one undo step.
//
// Sections: the press, drag and release protocol and the nudge
// (manipulate_tool.cpp); the object and light operations
// (manipulate_objects.cpp); the camera operations, the click zoom and the
// picking (camera_navigation.cpp).

#include <cstdint>

#include "editor/view_bounds.h"
#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"

class CameraBase;
class NamedObject;
class RotateTool;
class SceneX;

class ManipulateTool {
public:
    // Target kinds.
    enum : int32_t { kObject = 0, kLight = 1, kCamera = 2 };
    // Modes.
    enum : int32_t { kTumble = 0, kRoll = 1, kTrack = 2, kDolly = 3, kZoom = 4, kPick = 5, kScale = 6 };

    // presetTargets and presetPivot may be null: the selection at each press
    // and the pivot rule are used then.
    ManipulateTool(CameraBase* camera, const ViewBounds& bounds, const GrowArray<NamedObject*>* presetTargets,
                   const Vec3* presetPivot);
    ~ManipulateTool();
    ManipulateTool(const ManipulateTool&) = delete;
    ManipulateTool& operator=(const ManipulateTool&) = delete;

    void setTweakMode(bool on) { tweakMode = on ? 1 : 0; }
    // Kind LIGHT also sets the mode to TUMBLE.
    void setTargetKind(int32_t kind);
    void setMode(int32_t mode);
    // Aims the rotate tool at light n of the camera's scene (0 when n is out of range).
    void selectLight(int32_t n);
    CameraBase* camera() const { return camera_; }
    RotateTool* rotateTool() const { return rotate; }
    int32_t targetKind() const { return kind; }
    int32_t mode() const { return mode_; }
    int32_t activeKind() const { return activeKind_; }
    int32_t activeMode() const { return activeMode_; }

    void mouseDown(double x, double y, bool shift, bool control, bool alt);
    // 1 when the press is a PICK (the caller draws the band), else 0. With
    // exact the offsets are amounts, not pixels (the nudge).
    int drag(double x, double y, bool shift, bool control, bool alt, bool exact);
    // Click zoom, click pick or band pick; then no press is active.
    void mouseUp(bool groupPick, int32_t* groupNumberOut, bool alt, bool control, bool useRenderAspect);
    // One arrow-key step: direction 0 left, 1 right, 2 up, 3 down.
    void nudge(int32_t direction, bool shift, bool alt, bool control);
    // The preset pivot, or the world origin of the one node target, or the
    // mean of the node targets' world origins (their world matrices go into
    // worldMatrices, one entry per target); zero without a node.
    Vec3 selectionPivot(SceneX* scene, const GrowArray<NamedObject*>& list, GrowArray<Matrix4>& worldMatrices);

    // The scene the camera belongs to, or null.
    SceneX* scene() const;

    // ---- fields ----
    CameraBase* camera_ = nullptr;  // not owned
    ViewBounds bounds;
    RotateTool* rotate = nullptr;  // owned
    int32_t kind = kCamera;
    int32_t mode_ = kTrack;
    int32_t activeKind_ = -1;
    int32_t activeMode_ = -1;
    uint8_t tweakMode = 0;
    uint8_t ownAxes = 0;  // the object press works along the objects' own axes
    double pressX = 0.0, pressY = 0.0;
    double currentX = 0.0, currentY = 0.0;
    bool moved = false;
    bool recorded = false;  // the press's undo step is open
    bool shiftDown = false, controlDown = false, altDown = false;
    Vec3 cameraAxisX, cameraAxisY, cameraAxisZ;
    GrowArray<NamedObject*> targets;  // the working list of the press
    bool hasPresetTargets = false;
    GrowArray<NamedObject*> presetTargets;
    bool hasPresetPivot = false;
    Vec3 presetPivot;
    Vec3 pivot;
    GrowArray<Matrix4> startMatrices;
    GrowArray<Vec3> startTranslations;
    GrowArray<Vec3> startAxisX;
    GrowArray<Vec3> startAxisY;
    int32_t scaleAxis = 0;
    double minDistance = 1.0;
    double minOrthoWidth = 2.0;
    double startOrthoWidth = 0.0;

    // The camera's start values of a camera press.
    struct CameraStart {
        double leftRight = 0.0, upDown = 0.0, roll = 0.0, distance = 0.0;
        Vec3 eye, target, offset;
        Vec3 ownX, ownY;    // LOOKAT tumble: the camera's own axes
        Vec3 moveX, moveY;  // TRACK move vectors; DOLLY uses moveX
    } cameraStart;

    // The eight unit directions of the shift constraint.
    static const double dragDirections[8][2];

private:
    // The start or drag step of the active kind and mode, control swapping
    // TUMBLE with ROLL and TRACK with DOLLY.
    int32_t effectiveMode() const;
    void runStart();
    void runDrag(double x, double y, bool exact);

    // Object and light operations (manipulate_objects.cpp).
    void makeRotateTool();
    void objectStart(int32_t mode);
    void objectDrag(int32_t mode, double x, double y, bool exact);
    void lightBegin(double x, double y, bool shift);
    void lightDrag(double x, double y);

    // Camera operations, zoom and picking (camera_navigation.cpp).
    void cameraBegin(int32_t mode);
    void cameraDrag(int32_t mode, double x, double y, bool exact);
    void zoomClick(bool alt);
    void clickPick(bool groupPick, int32_t* groupNumberOut);
    void bandPick(bool groupPick, int32_t* groupNumberOut, bool useRenderAspect);
    // |max - min| of the scene's world bounds over objects and lights; 0 when
    // the scene has none.
    double sceneExtent() const;
};
