#pragma once
// RotateTool turns one light by dragging across a view, as a trackball whose
// two angles follow the two mouse axes: the full width turns it 360 degrees
// about its y axis, the full height tilts it 180 degrees (clamped to +-90).
// It writes only the rotation angles of the target's local transform and
// never draws. It also keeps its own camera looking the same way as another
// (the lighting panel's small view follows the main viewer's camera).

#include <cstdint>

#include "editor/view_bounds.h"
#include "foundation/vec.h"

class CameraBase;
class TransformNode;

class RotateTool {
public:
    RotateTool(CameraBase* camera, const ViewBounds& bounds);
    RotateTool(const RotateTool&) = delete;
    RotateTool& operator=(const RotateTool&) = delete;

    void setTarget(TransformNode* node) { target_ = node; }
    TransformNode* target() const { return target_; }
    CameraBase* camera() const { return camera_; }
    const ViewBounds& bounds() const { return bounds_; }

    // A press: ignored without a target or for an ambient light. The shift
    // state is accepted and not used.
    void begin(double x, double y, bool shift);
    // The target's local rotation becomes the start rotation.
    void captureStart();
    // One drag step from the start rotation and the whole offset since the
    // press; the first step of a press records an undo step for the target.
    void drag(double x, double y);
    // Own camera: 9 units from the origin, looking at it from the view
    // camera's direction, with its mode, roll and tumbles.
    void matchCamera(CameraBase* viewCamera);

private:
    bool usableTarget() const;

    CameraBase* camera_;
    ViewBounds bounds_;
    TransformNode* target_ = nullptr;
    Vec3 startRotation_{0.0, 0.0, 0.0};
    double pressX_ = 0.0;
    double pressY_ = 0.0;
    uint8_t recorded_ = 0;  // the press has recorded its undo step
};
