// ManipulateTool's camera operations (TUMBLE, ROLL, TRACK, DOLLY), the click
// zoom and the picking at the release of a press.

#include <cmath>

#include "document/application.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "editor/document_access.h"
#include "editor/manipulate_tool.h"
#include "objects/object_base.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "scene/camera.h"
#include "scene/group_marker.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "scene/undo_history.h"
#include "scene/view_frustum.h"

namespace {

constexpr double kDegreesToRadiansExact = 3.14159265358979323846 / 180.0;

// The camera's own axis i: row i of its local transform's matrix.
Vec3 localAxis(CameraBase* camera, int i)
{
    return camera->localTransform().matrix().axis(i);
}

// The number of the marked group a node sits in: the parent's number when
// a marked group (its number may be 0 or less), -1 when the parent is not
// marked. A marked parent goes to groupOut.
int32_t markedGroupOf(NamedObject* object, NamedObject** groupOut)
{
    *groupOut = nullptr;
    TransformNode* node = asTransformNode(object);
    TransformNode* parent = node ? node->parent() : nullptr;
    if (!parent || !isGroupMarkerName(parent->name()))
        return -1;
    *groupOut = parent;
    return groupMarkerNumber(parent->name());
}

// Whether the object's preview mesh reaches into the band's frustum. Its
// world box decides first: wholly outside one plane is out, wholly inside
// every plane is in; only a box across a plane asks the mesh.
bool insideBand(const ViewFrustum& frustum, ObjectBase* object)
{
    Box3 box = object->worldBounds();
    // An empty box, its min above its max, skips the corner tests and leaves the answer to the
    // mesh.
    if (box.x.min <= box.x.max && box.y.min <= box.y.max && box.z.min <= box.z.max) {
        // The bits of an outcode mark the planes a corner is inside of. A bit still missing from
        // "any" after eight corners means the whole box lies outside that plane; a full "all"
        // means every corner is inside every plane.
        int32_t any = 0, all = ViewFrustum::kInsideAll;
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i choose max or min on x, y and z: i = 5 gives x.max, y.min,
            // z.max.
            Vec3 corner(i & 1 ? box.x.max : box.x.min, i & 2 ? box.y.max : box.y.min, i & 4 ? box.z.max : box.z.min);
            int32_t code = frustum.outcode(corner);
            any |= code;
            all &= code;
        }
        if (any != ViewFrustum::kInsideAll)
            return false;
        if (all == ViewFrustum::kInsideAll)
            return true;
    }
    return object->isVisibleIn(frustum.corners);
}


}  // namespace

// The diagonal of the scene's world box, which scales the moves of cameras that do not use their
// distance for it. At 0 the mouse drags that depend on it stand still.
double ManipulateTool::sceneExtent() const
{
    SceneX* s = scene();
    if (!s)
        return 0.0;
    Box3 box = s->worldBounds();
    // No object or light: the box is still at its empty +-1e20 corners.
    if (!(box.x.min <= box.x.max) || !(box.y.min <= box.y.max) || !(box.z.min <= box.z.max))
        return 0.0;
    Vec3 lo(box.x.min, box.y.min, box.z.min), hi(box.x.max, box.y.max, box.z.max);
    double extent = (hi - lo).length();
    return std::isfinite(extent) ? extent : 0.0;
}

// Stores the camera's values at the press. cameraDrag works from these and the total offset, not
// from its own previous result, so rounding does not build up over a drag. It has to run with the
// same operation before cameraDrag does.
void ManipulateTool::cameraBegin(int32_t m)
{
    if (!camera_)
        return;
    CameraStart& s = cameraStart;
    int32_t cameraMode = camera_->mode();
    switch (m) {
    case kTumble:
        s.leftRight = camera_->tumbleLeftRight();
        s.upDown = camera_->tumbleUpDown();
        // A LOOKAT camera is tumbled by rotating its eye's offset about the target, so it needs
        // that offset and its two starting axes instead of the angles.
        if (cameraMode == CameraBase::LOOKAT) {
            s.offset = camera_->eye() - camera_->target();
            s.ownX = localAxis(camera_, 0);
            s.ownY = localAxis(camera_, 1);
        }
        break;
    case kRoll:
        s.roll = camera_->roll();
        break;
    case kTrack: {
        if (cameraMode == CameraBase::TRANSFORM)
            break;
        // Half the width of the view in world units. For an orbit camera it is taken at the
        // target's depth by similar triangles: aperture 36, lens 50 and distance 100 give 36 * 100
        // * 0.5 / 50 = 36.
        double b;
        if (camera_->projection() != CameraBase::PERSPECTIVE)
            b = camera_->orthoWidth() * 0.5;
        else if (cameraMode == CameraBase::ORBIT)
            b = camera_->lens() != 0.0 ? camera_->aperture() * camera_->distance() * 0.5 / camera_->lens() : 0.0;
        else
            b = sceneExtent();
        double aspect = camera_->aspect();
        s.target = camera_->target();
        s.eye = camera_->eye();
        // Negative, so the camera moves against the pointer and the scene appears to follow it
        // sideways.
        s.moveX = localAxis(camera_, 0) * -b;
        s.moveY = aspect != 0.0 ? localAxis(camera_, 1) * -(b / aspect) : Vec3(0.0, 0.0, 0.0);
        break;
    }
    case kDolly:
        startOrthoWidth = camera_->orthoWidth();
        s.distance = camera_->distance();
        s.eye = camera_->eye();
        s.target = camera_->target();
        // For a dolly moveX holds the path along the camera's own z axis, not a sideways move. An
        // orbit camera changes its distance instead.
        if (cameraMode == CameraBase::HANDHELD || cameraMode == CameraBase::LOOKAT)
            s.moveX = localAxis(camera_, 2) * -sceneExtent();
        break;
    default:
        break;
    }
}

// With exact set, x and y are the step itself, in degrees for a turn or world units for a move.
// Otherwise they are the pointer's position, measured from the press and as a fraction of the
// view.
void ManipulateTool::cameraDrag(int32_t m, double x, double y, bool exact)
{
    if (!camera_)
        return;
    // Exact steps may pass the check below with an empty view, because none of their branches
    // divides by w or h.
    const double w = double(bounds.right - bounds.left);
    const double h = double(bounds.bottom - bounds.top);
    // A view without extent moves nothing.
    if (!exact && (w == 0.0 || h == 0.0))
        return;
    const CameraStart& s = cameraStart;
    const int32_t cameraMode = camera_->mode();
    const double ox = x - pressX, oy = y - pressY;
    switch (m) {
    case kTumble:
        if (cameraMode == CameraBase::ORBIT || cameraMode == CameraBase::HANDHELD) {
            if (exact) {
                camera_->setTumbleLeftRight(s.leftRight - x);
                camera_->setTumbleUpDown(s.upDown + y);
            } else {
                // The angle gained by a drag across the whole view: in orbit mode, 80 pixels of an
                // 800 pixel wide view turn by 80 * 200 / 800 = 20.
                double k = cameraMode == CameraBase::HANDHELD ? 67.0 : 200.0;
                camera_->setTumbleLeftRight(s.leftRight - ox * k / w);
                camera_->setTumbleUpDown(s.upDown + oy * k / h);
            }
        } else if (cameraMode == CameraBase::LOOKAT) {
            Vec3 r;
            if (exact) {
                // A nudge turns by the step in degrees about the camera's own
                // y axis (left, right) or x axis (up, down).
                r = normalizeVec3(s.ownX) * (y * kDegreesToRadiansExact) -
                    normalizeVec3(s.ownY) * (x * kDegreesToRadiansExact);
            } else {
                // The factor 0.01 turns these into radians: half the view's width gives ax = 100
                // and so a turn of 1 radian about the starting y axis.
                double ax = ox * 200.0 / w, ay = oy * 200.0 / h;
                r = s.ownX * (0.01 * ay) - s.ownY * (0.01 * ax);
            }
            // Only the eye moves. Rotating the stored offset keeps its length, so the distance to
            // the target stays the same.
            camera_->setEye(camera_->target() + Matrix4::rotationFromVector(r).transformPoint(s.offset));
        }
        break;
    case kRoll:
        camera_->setRoll(s.roll + (exact ? x : ox * 200.0 / w));
        break;
    case kTrack: {
        if (cameraMode == CameraBase::TRANSFORM)
            break;
        Vec3 delta;
        if (exact) {
            // Normalizing drops the view's scale from the stored vectors and keeps their
            // direction, so the step counts in world units.
            delta = normalizeVec3(s.moveY) * y + normalizeVec3(s.moveX) * x;
        } else {
            // With b as half the view's width, the factor 2.0 moves an orbit camera by one full
            // width for a drag across the view, which keeps the target's plane under the pointer
            // sideways.
            double k = cameraMode == CameraBase::HANDHELD ? 0.52 : cameraMode == CameraBase::LOOKAT ? 0.67 : 2.0;
            double mx = ox * k / w, my = oy * k / h;
            delta = s.moveY * my + s.moveX * mx;
        }
        if (cameraMode == CameraBase::ORBIT) {
            camera_->setTarget(s.target + delta);
        } else if (cameraMode == CameraBase::HANDHELD) {
            camera_->setEye(s.eye + delta);
        } else {
            // Eye and target take the same delta, so the line of sight keeps its direction.
            camera_->setEye(s.eye + delta);
            camera_->setTarget(s.target + delta);
        }
        break;
    }
    case kDolly: {
        // The exponential below makes equal drags change the size by equal ratios and keeps it
        // above zero: in orbit mode, oy / h = 0.5 gives mv = 1 and turns a distance of 100 into
        // about 36.8. The opposite drag has the inverse ratio.
        double g = oy * (cameraMode == CameraBase::HANDHELD ? 0.67 : cameraMode == CameraBase::LOOKAT ? 1.0 : 2.0);
        double mv = exact ? 0.0 : g / h;
        double width = exact ? startOrthoWidth - y : startOrthoWidth * std::exp(-mv);
        // Set in every camera mode, whatever the projection. An exact step subtracts and could
        // pass zero, so the minimum is needed here and for the distance.
        camera_->setOrthoWidth(std::fmax(width, minOrthoWidth));
        if (cameraMode == CameraBase::ORBIT) {
            double d = exact ? s.distance - y : s.distance * std::exp(-mv);
            camera_->setDistance(std::fmax(d, minDistance));
        } else if (cameraMode == CameraBase::HANDHELD || cameraMode == CameraBase::LOOKAT) {
            // A mouse drag moves by a share of the scene's extent: mv = 0.5 covers half of it.
            Vec3 move = exact ? normalizeVec3(s.moveX) * y : s.moveX * mv;
            camera_->setEye(s.eye + move);
            if (cameraMode == CameraBase::LOOKAT)
                camera_->setTarget(s.target + move);
        }
        break;
    }
    default:
        break;
    }
}

void ManipulateTool::zoomClick(bool alt)
{
    if (!camera_)
        return;
    GrowArray<NamedObject*> list;
    list.append(camera_);
    // Recorded before the first setter runs, so the undo gets the camera as it was.
    recordObjectsChange(list, 0);
    const double w = double(bounds.right - bounds.left);
    const double h = double(bounds.bottom - bounds.top);
    const double aspect = camera_->aspect();
    if (w == 0.0 || h == 0.0 || aspect == 0.0)
        return;
    // u and v are 0 in the middle of the view and reach 0.5 either way at its edges.
    const double u = (currentX - bounds.left) / w - 0.5;
    const double v = (currentY - bounds.top) / h - 0.5;
    // This may refer to the camera's own matrix, so both points are transformed before a setter
    // changes the camera.
    const Matrix4& world = camera_->worldMatrix();
    const double distance = camera_->distance();
    if (camera_->projection() != CameraBase::PERSPECTIVE) {
        double o = camera_->orthoWidth();
        // p is the new eye and q the new target, shifted alike so the direction stays. With a
        // width of 100, a click at u = 0.5 shifts them by 15 in camera space, and the width
        // becomes 60.
        Vec3 p(o * u * 0.3, o * v * 0.3 / aspect, 0.0);
        Vec3 q(p.x, p.y, -distance);
        Vec3 pw = world.transformPoint(p), qw = world.transformPoint(q);
        if (!alt) {
            camera_->setEye(pw);
            camera_->setTarget(qw);
            camera_->setOrthoWidth(o * 0.6);
        } else {
            // Mirrors the new points through the present eye and target, so the camera moves away
            // from the click. The width factor is the inverse of 0.6 and undoes one plain click.
            camera_->setEye(camera_->eye() * 2.0 - pw);
            camera_->setTarget(camera_->target() * 2.0 - qw);
            camera_->setOrthoWidth(o * 1.6666666666666667);
        }
        return;
    }
    const double lens = camera_->lens();
    // The lens is a divisor below, so it must be positive. Zooming out also stops unless the
    // distance exceeds the lens.
    if (lens <= 0.0 || (!alt && !(lens < distance)))
        return;
    // How far the eye travels in depth: the full distance when zooming out, half of it when
    // zooming in.
    double c = camera_->mode() == CameraBase::HANDHELD ? (camera_->eye() - camera_->target()).length() : distance;
    if (!alt)
        c *= 0.5;
    const double g = c / lens, a = camera_->aperture();
    // a * g is the view's width at depth c. Aperture 36, lens 50 and distance 100 give c = 50 and
    // a width of 36, so a click at u = 0.5 puts the eye 18 to the side and 50 forward. Zooming out
    // negates the move.
    Vec3 p = alt ? Vec3(-a * g * u, -a * g * v / aspect, c) : Vec3(a * g * u, a * g * v / aspect, -c);
    Vec3 q(p.x, p.y, -distance);
    Vec3 pw = world.transformPoint(p), qw = world.transformPoint(q);
    camera_->setEye(pw);
    camera_->setTarget(qw);
    // The target keeps its depth while the eye moves, so the distance has to be set again: in that
    // example 50 remains after zooming in, and zooming out from 100 gives 200.
    camera_->setDistance((pw - qw).length());
}

void ManipulateTool::clickPick(bool groupPick, int32_t* groupNumberOut)
{
    SceneX* s = scene();
    if (!s)
        return;
    if (groupNumberOut)
        *groupNumberOut = 0;
    // pickObjectAt counts y from the bottom row: the view's top value is the
    // top row.
    int32_t width = bounds.right - bounds.left + 1;
    int32_t height = bounds.top - bounds.bottom + 1;
    int32_t px = int32_t(pressX - bounds.left);
    int32_t py = int32_t(bounds.top - pressY);
    NamedObject* hit = pickObjectAt(camera_, width, height, px, py, false);
    if (!hit) {
        if (!shiftDown)
            s->clearSelection();
        return;
    }
    if (groupPick) {
        NamedObject* parent = nullptr;
        int32_t number = markedGroupOf(hit, &parent);
        // A marked parent's number is reported even when it is 0 or less, but only a positive one
        // is looked up as a group.
        if (parent && groupNumberOut)
            *groupNumberOut = number;
        NamedObject* group = parent && number > 0 ? s->findGroup(parent->name()) : nullptr;
        if (!group)
            s->select(nullptr);
        else if (shiftDown)
            s->toggleSelection(group);
        else
            s->select(group);
        return;
    }
    if (shiftDown)
        s->toggleSelection(hit);
    else
        s->makePrimary(hit);
}

void ManipulateTool::bandPick(bool groupPick, int32_t* groupNumberOut, bool useRenderAspect)
{
    SceneX* s = scene();
    if (!s || !camera_)
        return;
    const double w = double(bounds.right - bounds.left);
    const double h = double(bounds.bottom - bounds.top);
    if (w == 0.0 || h == 0.0)
        return;
    // A band without width or height is widened by one unit, since coinciding corner rays would
    // span no volume.
    double cx = currentX, cy = currentY;
    if (cx == pressX)
        cx += 1.0;
    if (cy == pressY)
        cy += 1.0;
    double u0 = (pressX - bounds.left) / w, u1 = (cx - bounds.left) / w;
    double v0 = (pressY - bounds.top) / h, v1 = (cy - bounds.top) / h;
    // Sorted, so the band may be dragged in any direction.
    double uL = std::fmin(u0, u1), uR = std::fmax(u0, u1);
    double vB = std::fmin(v0, v1), vT = std::fmax(v0, v1);

    // The aspect may be changed below just for casting the corner rays. It has to be put back
    // after them, and no return may come in between.
    const double remembered = camera_->aspect();
    GLViewContext* view = currentDocumentViewContext();
    if (const RenderSettings* settings = view ? view->settings : nullptr) {
        int32_t rw = int32_t(settings->width), rh = int32_t(settings->height);
        if (rw > 0 && rh > 0) {
            double d = settings->pixelAspect;
            if (useRenderAspect) {
                // The camera's aspect now equals r, so the stretching below is not needed and does
                // not run.
                camera_->setAspect(double(rw) / double(rh));
                d = 1.0;
            }
            double r = d * double(rw) / double(rh);
            if (r > 0.0 && camera_->aspect() > r) {
                // Where the camera's aspect is wider than the render's, the band is stretched
                // about the view's centre: aspect 2 and r = 1 give f = 2, and u = 0.25 becomes 0.5
                // - 2 * 0.25 = 0.
                double f = camera_->aspect() / r;
                uL = 0.5 - f * (0.5 - uL);
                uR = 0.5 - f * (0.5 - uR);
                vB = 0.5 - f * (0.5 - vB);
                vT = 0.5 - f * (0.5 - vT);
            }
        }
    }
    ViewFrustum frustum;
    // The frustum takes its rays top-left, top-right, bottom-left, bottom-right.
    frustum.setFromCornerRays(camera_->pickRayWorld(uL, vT), camera_->pickRayWorld(uR, vT),
                              camera_->pickRayWorld(uL, vB), camera_->pickRayWorld(uR, vB));
    camera_->setAspect(remembered);

    if (!shiftDown)
        s->clearSelection();
    for (int32_t i = 0; i < s->objectCount(); ++i) {
        auto* object = dynamic_cast<ObjectBase*>(s->object(i));
        if (!object || !object->isEnabled() || !insideBand(frustum, object))
            continue;
        if (!groupPick) {
            s->addToSelection(object);
            continue;
        }
        NamedObject* parent = nullptr;
        int32_t number = markedGroupOf(object, &parent);
        // Objects outside a positively numbered group are passed over, and the search goes on.
        if (!parent || number <= 0)
            continue;
        if (groupNumberOut)
            *groupNumberOut = number;
        // The first match ends the search, so the scene's object order decides when the band
        // touches several groups.
        s->select(s->findGroup(parent->name()));
        return;
    }
}
