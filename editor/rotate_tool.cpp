/*
 * Turns a target node from mouse offsets and keeps a small view's camera aligned with another.
 * begin stores the press point and start rotation, and drag computes each rotation from those, so
 * rounding does not build up over a drag.
 */
#include "editor/rotate_tool.h"

#include "scene/camera.h"
#include "scene/light.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"

RotateTool::RotateTool(CameraBase* camera, const ViewBounds& bounds) : camera_(camera), bounds_(bounds) {}

bool RotateTool::usableTarget() const
{
    if (!target_)
        return false;
    // Other nodes pass the cast test as null and stay usable.
    auto* light = dynamic_cast<LightBase*>(target_);
    return !(light && light->lightType() == LightBase::AMBIENT);
}

void RotateTool::begin(double x, double y, bool)
{
    if (!usableTarget())
        return;
    pressX_ = x;
    pressY_ = y;
    recorded_ = 0;
    captureStart();
}

void RotateTool::captureStart()
{
    if (target_)
        startRotation_ = target_->localTransform().rotate();
}

void RotateTool::drag(double x, double y)
{
    if (!usableTarget() || bounds_.right == bounds_.left || bounds_.bottom == bounds_.top)
        return;
    // Recorded before the first write, so a press without a drag leaves no undo step.
    if (!recorded_) {
        recordObjectChange(target_, 0);
        recorded_ = 1;
    }
    // In a view 200 wide, 50 pixels turn it by 90 degrees.
    double yaw = (x - pressX_) * 360.0 / double(bounds_.right - bounds_.left);
    double pitch = (y - pressY_) * 180.0 / double(bounds_.bottom - bounds_.top);
    Vec3 rotation(startRotation_.x - pitch, startRotation_.y + yaw, 0.0);
    if (rotation.x > 90.0)
        rotation.x = 90.0;
    else if (rotation.x < -90.0)
        rotation.x = -90.0;
    target_->localTransform().setRotate(rotation);
}

void RotateTool::matchCamera(CameraBase* viewCamera)
{
    if (!camera_ || !viewCamera)
        return;
    Vec3 d = viewCamera->eye() - viewCamera->target();
    // A zero vector has no direction to normalize. The eye then lands on the origin.
    if (d.length() > 0.0)
        d = normalizeVec3(d);
    camera_->setMode(viewCamera->mode());
    camera_->setProjection(CameraBase::PERSPECTIVE);
    camera_->setEye(d * 9.0);
    camera_->setTarget(Vec3::zero());
    camera_->setDistance(9.0);
    camera_->setRoll(viewCamera->roll());
    camera_->setTumbleLeftRight(viewCamera->tumbleLeftRight());
    camera_->setTumbleUpDown(viewCamera->tumbleUpDown());
}
