// CameraBase: field of view, orthographic extents, fitting a pixel rectangle
// to the aspect, framing objects, projection matrices and pick rays.

#include "scene/camera.h"

#include "scene/scene_x.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// OpenGL's glFrustum and glOrtho matrices. The engine's row-major, row-vector
// layout holds them in OpenGL's column-major element order, so they load as
// they are.
Matrix4 frustum(double l, double r, double b, double t, double n, double f)
{
    // The -1 in the third row puts -z into w, so the divide by w is a divide by depth; z = -n
    // lands on -1 and z = -f on +1. Equal values in any of the three pairs divide by zero.
    return Matrix4(2.0 * n / (r - l), 0.0, 0.0, 0.0,  //
                   0.0, 2.0 * n / (t - b), 0.0, 0.0,  //
                   (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1.0,  //
                   0.0, 0.0, -(2.0 * f * n) / (f - n), 0.0);
}

Matrix4 ortho(double l, double r, double b, double t, double n, double f)
{
    // The last column leaves w at 1, so size does not depend on depth.
    return Matrix4(2.0 / (r - l), 0.0, 0.0, 0.0,  //
                   0.0, 2.0 / (t - b), 0.0, 0.0,  //
                   0.0, 0.0, -2.0 / (f - n), 0.0,  //
                   -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1.0);
}

// A shift of 1 moves the window by its full width or height.
void shiftExtents(double& l, double& r, double& b, double& t, double shiftX, double shiftY)
{
    // The width is taken before either edge moves, so both get the same offset: -2..2 with a shift
    // of 0.5 gives s = 2 and becomes 0..4.
    double s = shiftX * (r - l);
    l += s;
    r += s;
    double sy = shiftY * (t - b);
    b += sy;
    t += sy;
}

// The extents come in as left, right, bottom, top, but the pointers go left, right, top, bottom.
// Each pointer may be null.
void storeExtents(double l, double r, double b, double t, double* left, double* right, double* top, double* bottom)
{
    if (left)
        *left = l;
    if (right)
        *right = r;
    if (top)
        *top = t;
    if (bottom)
        *bottom = b;
}

// trunc(v) as an integer; a value that is not finite gives the fallback and
// one beyond +-2^30 is clamped first, so no conversion is undefined.
int64_t truncToInt(double v, int64_t fallback)
{
    // This test must come before the clamp, because fmin and fmax drop a NaN and would return the
    // limit instead.
    if (!std::isfinite(v))
        return fallback;
    v = std::fmax(-1073741824.0, std::fmin(1073741824.0, v));
    return static_cast<int64_t>(v);
}

bool isFramedKind(NamedObject* object)
{
    return object && object->isNodeKind();
}

}  // namespace

// ---------------------------------------------------------------------------
// Optics

int CameraBase::setFieldOfView(double degrees)
{
    // Written as a negated comparison so that a NaN is refused too; the lens then keeps its value.
    if (!(degrees > 0.0))
        return -1;
    // Half the aperture over the tangent of half the angle: an aperture of 36 at 90 degrees gives
    // 18 / 1 = 18. fieldOfView() inverts this from the same aperture.
    lens_ = aperture_ * 0.5 / std::tan(degrees * kDegreesToRadians * 0.5);
    return 0;
}

double CameraBase::fieldOfView() const
{
    return 2.0 * std::atan2(aperture_ * 0.5, lens_) * kRadiansToDegrees;
}

void CameraBase::orthoExtents(double* left, double* right, double* bottom, double* top) const
{
    // The window is centred on the axis and its height follows from the aspect: width 10 at aspect
    // 2 gives -5..5 by -2.5..2.5. Under-scan is not applied here.
    double l = -orthoWidth_ / 2.0;
    double b = l / aspect_;
    if (left)
        *left = l;
    if (right)
        *right = -l;
    if (bottom)
        *bottom = b;
    if (top)
        *top = -b;
}

void CameraBase::fitRectToAspect(const CameraRect& rect, double aspect, CameraRect* out) const
{
    if (!out)
        return;
    // Widened to 64 bits before subtracting, so far apart edges cannot overflow, and swapped edges
    // still give a positive size.
    int64_t w = std::llabs(int64_t(rect.right) - rect.left);
    int64_t h = std::llabs(int64_t(rect.bottom) - rect.top);
    // A zero height gives infinity, or NaN when the width is zero too; NaN fails the comparison
    // below and takes the height branch.
    double ratio = double(w) / double(h);
    CameraRect fit = rect;
    // Where the fitted side cannot be computed (an aspect that is not a
    // number, or an infinite one against a zero height) the side stays whole.
    if (ratio >= aspect) {
        // The rectangle is too wide, so the width shrinks and is centred: 1920 by 1080 at aspect 1
        // gives left = (1920 - 1080) / 2 = 420 and right = 1920 - 420 - 1 = 1499.
        fit.left = int32_t((w - truncToInt(double(h) * aspect, w)) / 2);
        fit.right = int32_t(w - fit.left - 1);
    } else {
        // The rectangle is too tall: 1000 by 1000 at aspect 2 needs a height of 500, so top = 250
        // and bottom = 749.
        fit.top = int32_t((h - truncToInt(double(w) / aspect, h)) / 2);
        fit.bottom = int32_t(h - fit.top - 1);
    }
    if (underScan_ > 0.0) {
        // The inset is a share of the whole rectangle, not of the fitted one, and half of it goes
        // to each side: 0.25 of a width of 1920 is 480, so 240 per side.
        int64_t ix = truncToInt(double(w) * underScan_, 0) / 2;
        int64_t iy = truncToInt(double(h) * underScan_, 0) / 2;
        fit.left = int32_t(fit.left + ix);
        fit.right = int32_t(fit.right - ix);
        fit.top = int32_t(fit.top + iy);
        fit.bottom = int32_t(fit.bottom - iy);
    }
    *out = fit;
}

// ---------------------------------------------------------------------------
// Framing

void CameraBase::frameAllObjects(double margin)
{
    SceneX* s = scene();
    GrowArray<TransformNode*> objects;
    for (int32_t i = 0; i < s->objectCount(); ++i) {
        TransformNode* node = asTransformNode(s->object(i));
        if (node && node->isEnabled())
            objects.append(node);
    }
    // With no enabled object the list is empty, no points are gathered and the camera stays as it
    // is.
    fitToBox(std::move(objects), margin);
}

void CameraBase::frameFirstSelected(double margin)
{
    SceneX* s = scene();
    GrowArray<TransformNode*> objects;
    NamedObject* first = s->selectionCount() > 0 ? s->selected(0) : nullptr;
    // Only the node's own box is framed; unlike frameSelection(), its children are not looked at.
    if (isFramedKind(first))
        if (TransformNode* node = asTransformNode(first))
            objects.append(node);
    fitToBox(std::move(objects), margin);
}

void CameraBase::frameSelection(double margin)
{
    SceneX* s = scene();
    GrowArray<TransformNode*> objects;
    for (int32_t i = 0; i < s->selectionCount(); ++i) {
        NamedObject* item = s->selected(i);
        TransformNode* node = isFramedKind(item) ? asTransformNode(item) : nullptr;
        if (!node)
            continue;
        // A node with children is replaced by them, so its own box does not count. A node reached
        // twice only repeats its points, which changes no extreme.
        if (node->childCount() < 1) {
            objects.append(node);
            continue;
        }
        // One level down, not recursive.
        for (int32_t k = 0; k < node->childCount(); ++k) {
            TransformNode* c = node->child(k);
            if (isFramedKind(c))
                objects.append(c);
        }
    }
    fitToBox(std::move(objects), margin);
}

// Gathers the world-space box corners of the nodes and hands them on with their common box. The
// box gives the centre to aim at, the points decide the distance.
void CameraBase::fitToBox(GrowArray<TransformNode*> objects, double margin)
{
    Box3 box;
    GrowArray<Vec3> points;
    for (TransformNode* node : objects) {
        Box3 local = node->localBounds(0);
        // Nodes without content (lights, cameras, empty meshes) have an empty
        // box whose +-1e20 corners would fling the camera away.
        if (local.x.isEmpty() || local.y.isEmpty() || local.z.isEmpty())
            continue;
        const Matrix4& world = node->worldMatrix();
        // The three low bits of the counter choose max or min per axis: corner 5 is max x, min y,
        // max z. All eight are needed, since after a rotation any of them can be the outermost.
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 p((corner & 1) ? local.x.max : local.x.min, (corner & 2) ? local.y.max : local.y.min,
                   (corner & 4) ? local.z.max : local.z.min);
            Vec3 q = world.transformPoint(p);
            points.append(q);
            box.x.include(q.x);
            box.y.include(q.y);
            box.z.include(q.z);
        }
    }
    if (points.count > 0)
        fitToObjects(box, points, margin);
}

// Works in two steps: first aim at the centre of the box, then move along the view axis until
// every point fits. The second step measures in camera space, so it needs the aim settled.
void CameraBase::fitToObjects(const Box3& box, const GrowArray<Vec3>& points, double margin)
{
    if (points.count == 0)
        return;
    Vec3 c((box.x.min + box.x.max) * 0.5, (box.y.min + box.y.max) * 0.5, (box.z.min + box.z.max) * 0.5);

    // Re-aim at the centre.
    Matrix4 world = worldMatrix();
    switch (mode_) {
    case ORBIT:
        target_ = c;
        break;
    case HANDHELD: {
        // The eye slides in its own picture plane until c lies on the view axis.
        Vec3 d = c - world.origin();
        // The axes are normalised so that the dot products are true distances even if the matrix
        // carries a scale.
        Vec3 x = normalizeVec3(world.axis(0));
        Vec3 y = normalizeVec3(world.axis(1));
        eye_ = eye_ + x * d.dot(x) + y * d.dot(y);
        break;
    }
    case LOOKAT:
        target_ = c;
        // Keeps the viewing direction, as the camera looks down its negative z axis. The distance
        // set here is provisional; the pull-back below corrects it.
        eye_ = c + world.axis(2);
        break;
    default:
        break;
    }

    // Read again because the aim has changed; the earlier copy still describes the old pose.
    world = worldMatrix();
    Matrix4 toCamera = world.inverse();
    Box3 bounds;
    // The depth needed per unit of half extent, which is 1 / tan of half the field of view.
    double k = 2.0 * lens_ / aperture_;
    double m = 1.0 + margin;
    double pullBack = -1e20;
    for (const Vec3& p : points) {
        Vec3 q = toCamera.transformPoint(p);
        bounds.x.include(q.x);
        bounds.y.include(q.y);
        bounds.z.include(q.z);
        // Height is multiplied by the aspect so that both directions compare as widths. With
        // scaleVertically_ both are divided by the aspect instead, and the aperture counts as the
        // height.
        double extent = scaleVertically_ ? std::fmax(std::fabs(q.y), std::fabs(q.x) / aspect_)
                                         : std::fmax(std::fabs(q.x), aspect_ * std::fabs(q.y));
        // A point in front has negative z, so its depth is -q.z and the missing depth is the
        // needed one plus q.z. With k = 1, no margin, extent 3 and z = -10 this gives -7: move 7
        // closer. The largest value wins, so the most demanding point still fits.
        pullBack = std::fmax(pullBack, extent * m * k + q.z);
    }

    // A negative pull-back moves the camera closer.
    switch (mode_) {
    case ORBIT:
        distance_ += pullBack;
        break;
    case HANDHELD:
    case LOOKAT:
        eye_ = eye_ + world.axis(2) * pullBack;
        break;
    default:
        break;
    }
    // The orthographic width is set in either projection. The move along z leaves x and y
    // unchanged, so the bounds still hold: x within 4, y within 3, aspect 2 and margin 0.5 give
    // half = 6 and a width of 18.
    double half = std::fmax(std::fmax(std::fabs(bounds.x.max), std::fabs(bounds.x.min)),
                            std::fmax(aspect_ * std::fabs(bounds.y.max), aspect_ * std::fabs(bounds.y.min)));
    orthoWidth_ = 2.0 * m * half;
}

// ---------------------------------------------------------------------------
// Projection matrices

double CameraBase::halfWidth() const
{
    // Similar triangles carry half the aperture from the lens distance to the near plane. A
    // positive under-scan widens the window, so the picture shrinks within it.
    return nearClip_ * (1.0 + underScan_) * aperture_ / (2.0 * lens_);
}

Matrix4 CameraBase::projectExtents(double l, double r, double b, double t) const
{
    if (projection_ == ORTHOGRAPHIC)
        return ortho(l, r, b, t, nearClip_, farClip_);
    return frustum(l, r, b, t, nearClip_, farClip_);
}

Matrix4 CameraBase::projectionMatrix(double pixelFactor, double shiftX, double shiftY, double viewAspect,
                                     double* left, double* right, double* top, double* bottom)
{
    // A view narrower than the camera's aspect widens the window to keep the full width in sight:
    // aspect 2 in a view of 1 gives g = 2. A zero or negative view aspect leaves g at 1.
    double g = (viewAspect > 0.0 && viewAspect < aspect_) ? aspect_ / viewAspect : 1.0;
    double r = projection_ == ORTHOGRAPHIC ? g * (1.0 + underScan_) * orthoWidth_ / 2.0 : g * halfWidth();
    double l = -r;
    double b = l / (pixelFactor * aspect_);
    double t = -b;
    shiftExtents(l, r, b, t, shiftX, shiftY);
    // Stored after the shift, so the caller gets the same window the matrix is built from.
    storeExtents(l, r, b, t, left, right, top, bottom);
    return projectExtents(l, r, b, t);
}

Matrix4 CameraBase::projectionMatrixScaled(double pixelFactor, double viewAspect, double shiftX, double shiftY,
                                           double* left, double* right, double* top, double* bottom)
{
    double l, r, b, t;
    if (projection_ == ORTHOGRAPHIC) {
        l = -(1.0 + underScan_) * orthoWidth_ / 2.0;
        r = -l;
        b = l / (pixelFactor * viewAspect);
        t = -b;
    } else {
        double w = halfWidth();
        // Both branches give a width to height ratio of pixelFactor * viewAspect; this one keeps
        // the width and alters the height, the other scales the width. At a pixel factor of 1 they
        // agree, so the 0.001 tolerance causes no jump.
        if (viewAspect < aspect_ && std::fabs(aspect_ - viewAspect) > 0.001) {
            r = w;
            b = -w / (pixelFactor * viewAspect);
        } else {
            r = pixelFactor * w;
            b = -w / viewAspect;
        }
        l = -r;
        t = -b;
    }
    shiftExtents(l, r, b, t, shiftX, shiftY);
    storeExtents(l, r, b, t, left, right, top, bottom);
    return projectExtents(l, r, b, t);
}

Matrix4 CameraBase::frustumMatrix(double pixelFactor, double viewAspect, double shiftX, double shiftY)
{
    double l, r, b, t;
    if (projection_ == ORTHOGRAPHIC) {
        double l0 = -(1.0 + underScan_) * orthoWidth_ / 2.0;
        if (viewAspect >= aspect_) {
            l = l0;
            r = -l0;
            b = l0 / (pixelFactor * viewAspect);
            t = -b;
        } else {
            // In a narrower view the height is kept and the width cut: l0 = -4, aspect 2, view
            // aspect 1 and pixel factor 1 give b = -2 and l = -2.
            b = l0 / (pixelFactor * aspect_);
            t = -b;
            l = b * pixelFactor * viewAspect;
            r = -l;
        }
    } else {
        double h = halfWidth() / (pixelFactor * viewAspect);
        b = -h;
        t = h;
        l = -h * aspect_;
        r = h * aspect_;
    }
    shiftExtents(l, r, b, t, shiftX, shiftY);
    return projectExtents(l, r, b, t);
}

Matrix4 CameraBase::depthMatrix(double viewAspect)
{
    // The plain camera window, without under-scan, shift or pixel factor.
    double r = projection_ == ORTHOGRAPHIC ? orthoWidth_ / 2.0 : nearClip_ * aperture_ / (2.0 * lens_);
    double t = r / viewAspect;
    return projectExtents(-r, r, -t, t);
}

// ---------------------------------------------------------------------------
// Pick rays

PickRay CameraBase::pickRay(double x, double y) const
{
    PickRay ray;
    if (projection_ == ORTHOGRAPHIC) {
        double l, r, b, t;
        orthoExtents(&l, &r, &b, &t);
        // x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top; 0.5
        // is the axis. Both ends share px and py, so the ray is parallel to the axis.
        double px = (1.0 - x) * l + x * r;
        double py = (1.0 - y) * b + y * t;
        ray.nearPoint = Vec3(px, py, -nearClip_);
        ray.farPoint = Vec3(px, py, -farClip_);
        return ray;
    }
    auto at = [&](double depth) {
        // The half width of the view at this depth, so the near and far points lie on one line
        // through the eye.
        double h = aperture_ * depth / (2.0 * lens_);
        double v = h / aspect_;
        return Vec3((1.0 - x) * -h + x * h, (1.0 - y) * -v + y * v, -depth);
    };
    ray.nearPoint = at(nearClip_);
    ray.farPoint = at(farClip_);
    return ray;
}

PickRay CameraBase::pickRayWorld(double x, double y)
{
    PickRay ray = pickRay(x, y);
    // pickRay() answers in camera space; both ends are carried into the world by the camera's own
    // matrix.
    const Matrix4& world = worldMatrix();
    ray.nearPoint = world.transformPoint(ray.nearPoint);
    ray.farPoint = world.transformPoint(ray.farPoint);
    return ray;
}
