// ManipulateTool: construction, the press, drag and release protocol, and the
// keyboard nudge.

#include "editor/manipulate_tool.h"

#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/window.h"

// The diagonals come last, so that drag can leave them out by looking at the first four entries
// only.
const double ManipulateTool::dragDirections[8][2] = {
    {1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}, {0.707, 0.707}, {-0.707, 0.707}, {-0.707, -0.707}, {0.707, -0.707},
};

ViewBounds viewBoundsOf(qvWindow* window)
{
    qvRect client;
    window->getClientRect(&client);
    ViewBounds b;
    b.left = 0;
    // The edges are the last pixels, not one past them, and top is the larger y value: a 320 by
    // 200 client area gives right 319 and top 199.
    b.right = client.width() - 1;
    b.top = client.height() - 1;
    b.bottom = 0;
    return b;
}

ManipulateTool::ManipulateTool(CameraBase* camera, const ViewBounds& viewBounds,
                               const GrowArray<NamedObject*>* preset, const Vec3* presetPivotPoint)
    : camera_(camera), bounds(viewBounds)
{
    // The flag is separate from the list, so an empty preset still keeps mouseDown from falling
    // back to the selection.
    if (preset) {
        hasPresetTargets = true;
        presetTargets.assign(*preset);
    }
    if (presetPivotPoint) {
        hasPresetPivot = true;
        presetPivot = *presetPivotPoint;
    }
    // Comes last because it reads the camera and the bounds.
    makeRotateTool();
}

SceneX* ManipulateTool::scene() const
{
    return camera_ ? camera_->scene() : nullptr;
}

void ManipulateTool::setTargetKind(int32_t k)
{
    kind = k;
    if (k == kLight)
        mode_ = kTumble;
}

void ManipulateTool::setMode(int32_t m)
{
    if (m >= kTumble && m <= kScale)
        mode_ = m;
}

// ZOOM, PICK and SCALE ignore control here; SCALE reads it in objectStart to choose its axes.
int32_t ManipulateTool::effectiveMode() const
{
    if (!controlDown)
        return activeMode_;
    switch (activeMode_) {
    case kTumble:
        return kRoll;
    case kRoll:
        return kTumble;
    case kTrack:
        return kDolly;
    case kDolly:
        return kTrack;
    default:
        return activeMode_;
    }
}

void ManipulateTool::mouseDown(double x, double y, bool shift, bool control, bool alt)
{
    pressX = currentX = x;
    pressY = currentY = y;
    shiftDown = shift;
    controlDown = control;
    altDown = alt;
    moved = false;
    recorded = false;
    if (camera_) {
        // Kept for the whole press, so the axes stay put even if the camera changes while
        // dragging.
        const Matrix4& world = camera_->worldMatrix();
        cameraAxisX = world.axis(0);
        cameraAxisY = world.axis(1);
        cameraAxisZ = world.axis(2);
    }
    // The press works on copies; a new kind or mode set during a drag counts from the next press.
    activeKind_ = kind;
    activeMode_ = mode_;
    targets.setCount(0);
    if (hasPresetTargets) {
        targets.assign(presetTargets);
    } else if (SceneX* s = scene()) {
        for (int32_t i = 0; i < s->selectionCount(); ++i)
            targets.append(s->selected(i));
    }
    // Needs the axes, the active kind and mode and the target list set above.
    runStart();
}

void ManipulateTool::runStart()
{
    int32_t m = effectiveMode();
    if (activeKind_ == kLight) {
        lightBegin(pressX, pressY, shiftDown);
        return;
    }
    // These two do their work on release, in mouseUp.
    if (m == kZoom || m == kPick)
        return;
    // The camera has no SCALE operation and tumbles instead.
    if (activeKind_ == kCamera)
        cameraBegin(m == kScale ? kTumble : m);
    else if (activeKind_ == kObject)
        objectStart(m);
}

int ManipulateTool::drag(double x, double y, bool shift, bool control, bool alt, bool exact)
{
    shiftDown = shift;
    controlDown = control;
    altDown = alt;
    // Both are -1 between presses, so a stray move does nothing.
    if (activeKind_ < 0 || activeMode_ < 0)
        return 0;

    // The shift constraint: the offset projected on the best of the four
    // axis directions, or of all eight for SCALE. ROLL and DOLLY without
    // control are one-dimensional and left alone.
    bool oneDimensional = !control && (activeMode_ == kRoll || activeMode_ == kDolly);
    if (shift && !oneDimensional) {
        double dx = x - pressX, dy = y - pressY;
        int n = activeMode_ == kScale ? 8 : 4;
        double best = -1.0;
        int which = 0;
        // The largest dot product wins. An offset of (10, 3) scores 10 on the first direction and
        // becomes (10, 0). In SCALE, (10, 8) scores about 12.7 on the diagonal and becomes about
        // (9, 9).
        for (int i = 0; i < n; ++i) {
            double s = dx * dragDirections[i][0] + dy * dragDirections[i][1];
            if (s > best) {
                best = s;
                which = i;
            }
        }
        double px = best * dragDirections[which][0];
        // Pixels of both axes count alike in a scaling drag; a nudge's amounts need no such care.
        if (activeMode_ == kScale && !exact && bounds.top != bounds.bottom)
            px *= double(bounds.right - bounds.left) / double(bounds.top - bounds.bottom);
        x = pressX + px;
        y = pressY + best * dragDirections[which][1];
    }
    currentX = x;
    currentY = y;

    // One undo step per press, at its first drag step.
    if (!recorded && activeKind_ != kLight) {
        // Recorded before runDrag, while the targets are still as they were at the press. Light
        // drags are not recorded here.
        recorded = true;
        if (activeKind_ == kCamera && camera_) {
            GrowArray<NamedObject*> list;
            list.append(camera_);
            recordObjectsChange(list, 0);
        } else if (activeKind_ == kObject) {
            recordObjectsChange(targets, 1);
        }
    }

    int answer = 0;
    int32_t m = effectiveMode();
    if (activeKind_ == kLight) {
        lightDrag(x, y);
    } else if (m == kPick) {
        answer = 1;
    } else if (m != kZoom) {
        runDrag(x, y, exact);
    }
    // Stays set once the pointer has left the press point, so dragging back there does not turn
    // the release into a click.
    moved = moved || x != pressX || y != pressY;
    return answer;
}

void ManipulateTool::runDrag(double x, double y, bool exact)
{
    int32_t m = effectiveMode();
    if (activeKind_ == kCamera)
        cameraDrag(m == kScale ? kTumble : m, x, y, exact);
    else if (activeKind_ == kObject)
        objectDrag(m, x, y, exact);
}

void ManipulateTool::mouseUp(bool groupPick, int32_t* groupNumberOut, bool alt, bool control, bool useRenderAspect)
{
    altDown = alt;
    controlDown = control;
    // An unmoved release picks in every mode but ZOOM, unless a light is being turned; a rectangle
    // is picked only in PICK mode.
    if (activeKind_ >= 0 && activeMode_ >= 0) {
        if (activeMode_ == kZoom) {
            zoomClick(alt);
        } else if (!moved && activeKind_ != kLight) {
            clickPick(groupPick, groupNumberOut);
        } else if (moved && activeMode_ == kPick) {
            bandPick(groupPick, groupNumberOut, useRenderAspect);
        }
    }
    activeKind_ = -1;
    activeMode_ = -1;
    targets.setCount(0);
}

void ManipulateTool::nudge(int32_t direction, bool shift, bool alt, bool control)
{
    if (mode_ == kZoom || mode_ == kPick)
        return;
    double step;
    // The two pairs are the same angles in different units: 0.0873 radians is 5 degrees and 0.2618
    // is 15.
    if (mode_ == kTumble || mode_ == kRoll)
        step = kind == kCamera ? (shift ? 15.0 : 5.0) : (shift ? 0.26179939166666666 : 0.0872664638888889);
    else if (mode_ == kTrack || mode_ == kDolly)
        step = shift ? 10.0 : 1.0;
    else
        step = shift ? 0.1 : 0.01;
    double x = 0.0, y = 0.0;
    switch (direction) {
    case 0:
        x = -step;
        break;
    case 1:
        x = step;
        break;
    case 2:
        y = step;
        break;
    case 3:
        y = -step;
        break;
    default:
        return;
    }
    // Pressing at the origin makes the offset equal to the amount.
    mouseDown(0.0, 0.0, shift, control, alt);
    drag(x, y, shift, control, alt, true);
    // The step is never zero, so moved is set and this release does not pick.
    mouseUp(false, nullptr, false, false, false);
}
