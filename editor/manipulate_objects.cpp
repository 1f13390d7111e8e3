// ManipulateTool's object and light operations: the rotate tool of the LIGHT
// kind, the selection pivot and the object TUMBLE, ROLL, TRACK, DOLLY and
// SCALE steps.

#include "editor/manipulate_tool.h"

#include "editor/rotate_tool.h"
#include "geometry/transform_value.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cmath>

namespace {

// Radians of turn per angle unit (200 units span the view).
constexpr double kTurnPerUnit = 0.015;

// Null for a null target and for one that is not a node. Callers skip such entries but keep their
// index, so the start arrays stay in step with the target list.
TransformNode* nodeOf(NamedObject* object)
{
    return object && object->isNodeKind() ? object->asNode() : nullptr;
}

// Sets a node's world matrix: local = world x inverse(parent's world matrix).
void setWorldMatrix(TransformNode* node, const Matrix4& world)
{
    // A node without a parent, or one that is its own parent, takes the world matrix as its local
    // one.
    TransformNode* up = node->parent();
    Matrix4 local = up && up != node ? Matrix4::multiply(world, up->worldMatrix().inverse()) : world;
    node->localTransform().setMatrix(local);
}

// translation(-pivot) x m x translation(pivot).
Matrix4 aboutPivot(const Matrix4& m, const Vec3& pivot)
{
    // In this row-vector order the left factor acts first: the pivot moves to the origin, m is
    // applied there, and the pivot moves back.
    return Matrix4::multiply(Matrix4::multiply(Matrix4::translation(-pivot), m), Matrix4::translation(pivot));
}

Vec3 centreOf(const Box3& box)
{
    // An inverted x range marks a box that holds no points; its centre is taken as the origin.
    if (box.x.min > box.x.max)
        return Vec3::zero();
    return Vec3((box.x.min + box.x.max) * 0.5, (box.y.min + box.y.max) * 0.5, (box.z.min + box.z.max) * 0.5);
}

// A direction scaled to a length; a length that is not finite moves nothing.
Vec3 scaledUnit(const Vec3& v, double length)
{
    // The callers' lengths come from divisions by the camera's lens and aspect, so a zero there
    // can yield infinity or NaN, which must not reach a node's translation.
    return std::isfinite(length) ? normalizeVec3(v) * length : Vec3::zero();
}

}  // namespace

ManipulateTool::~ManipulateTool()
{
    delete rotate;
}

void ManipulateTool::makeRotateTool()
{
    rotate = new RotateTool(camera_, bounds);
    SceneX* s = scene();
    // With fewer than two lights no target is set here; selectLight can set one later.
    if (s && s->lightCount() >= 2)
        rotate->setTarget(asTransformNode(s->light(1)));
}

void ManipulateTool::selectLight(int32_t n)
{
    SceneX* s = scene();
    if (!s || !rotate)
        return;
    if (n < 0 || n >= s->lightCount())
        n = 0;
    rotate->setTarget(asTransformNode(s->light(n)));
}

void ManipulateTool::lightBegin(double x, double y, bool shift)
{
    if (rotate)
        rotate->begin(x, y, shift);
}

void ManipulateTool::lightDrag(double x, double y)
{
    if (rotate)
        rotate->drag(x, y);
}

Vec3 ManipulateTool::selectionPivot(SceneX*, const GrowArray<NamedObject*>& list, GrowArray<Matrix4>& worldMatrices)
{
    // The preset wins over the rule and leaves worldMatrices untouched.
    if (hasPresetPivot)
        return presetPivot;
    // The single-target case does not write worldMatrices either; objectStart has already filled
    // its entry.
    if (list.count == 1) {
        TransformNode* node = nodeOf(list[0]);
        return node ? node->worldMatrix().transformPoint(node->localTransform().origin()) : Vec3::zero();
    }
    Vec3 sum = Vec3::zero();
    int32_t nodes = 0;
    worldMatrices.setCount(list.count);
    for (int32_t i = 0; i < list.count; ++i) {
        TransformNode* node = nodeOf(list[i]);
        if (!node)
            continue;
        worldMatrices[i] = node->worldMatrix();
        // Targets that are not nodes count neither in the sum nor in the divisor: nodes at x 10
        // and 30 plus one other target give 20.
        sum = sum + worldMatrices[i].transformPoint(node->localTransform().origin());
        ++nodes;
    }
    // Several targets without a node: the pivot is zero.
    return nodes > 0 ? sum * (1.0 / nodes) : Vec3::zero();
}

// ---------------------------------------------------------------------------

void ManipulateTool::objectStart(int32_t mode)
{
    // Fixed for the whole press: drag updates altDown, but letting go of alt halfway does not
    // change the axes in use.
    ownAxes = tweakMode || altDown;
    const int32_t n = targets.count;
    // One entry per target, nodes or not. Identity and zero vectors fill the gaps, and the zero
    // axes mean no movement until a mode below sets them.
    startMatrices.setCount(n);
    startTranslations.setCount(n);
    startAxisX.setCount(n);
    startAxisY.setCount(n);
    for (int32_t i = 0; i < n; ++i) {
        TransformNode* node = nodeOf(targets[i]);
        startMatrices[i] = node ? node->worldMatrix() : Matrix4::identity();
        startTranslations[i] = node ? node->localTransform().translate() : Vec3::zero();
        startAxisX[i] = startAxisY[i] = Vec3::zero();
    }
    const Matrix4 cameraWorld = camera_ ? camera_->worldMatrix() : Matrix4::identity();
    const Vec3 cameraPosition = cameraWorld.origin();
    // The camera looks along its negative z axis, so dot products with this vector give depth in
    // front of it.
    const Vec3 view = normalizeVec3(-cameraWorld.axis(2));

    switch (mode) {
    case kTumble:
        // Without own axes nothing is prepared here, because objectDrag then turns about the
        // camera's x axis from mouseDown and the world's y axis.
        if (ownAxes)
            for (int32_t i = 0; i < n; ++i)
                if (TransformNode* node = nodeOf(targets[i])) {
                    // The axis length matters: a pixel drag multiplies the angle into the vector,
                    // so an axis of length 2 turns twice as far as a unit axis.
                    const Matrix4& local = node->localTransform().matrix();
                    // One target turns about its axes as they are; several about unit axes.
                    startAxisX[i] = n > 1 ? normalizeVec3(local.axis(0)) : local.axis(0);
                    startAxisY[i] = n > 1 ? normalizeVec3(local.axis(1)) : local.axis(1);
                }
        pivot = selectionPivot(scene(), targets, startMatrices);
        break;
    case kRoll:
    case kScale:
        if (mode == kScale) {
            // The first target decides for the whole selection, and a leading group overrides the
            // control and shift choice.
            if (n > 0 && targets[0] && targets[0]->kindCode() == kKindGroup)
                scaleAxis = 1;  // a group scales in depth only
            else if (controlDown && shiftDown)
                scaleAxis = 2;
            else if (controlDown)
                scaleAxis = 1;
            else
                scaleAxis = 0;
        }
        pivot = selectionPivot(scene(), targets, startMatrices);
        break;
    case kTrack: {
        Box3 box;
        const Matrix4 cameraInverse = cameraWorld.inverse();
        for (int32_t i = 0; i < n; ++i) {
            TransformNode* node = nodeOf(targets[i]);
            if (!node)
                continue;
            // A node with children is measured by its children's bounds, not by its own.
            if (node->childCount() > 0) {
                for (int32_t c = 0; c < node->childCount(); ++c)
                    if (TransformNode* child = node->child(c))
                        unionBox(box, child->worldBounds());
            } else {
                unionBox(box, node->worldBounds());
            }
            if (ownAxes) {
                const Matrix4& local = node->localTransform().matrix();
                startAxisX[i] = local.axis(0);
                startAxisY[i] = local.axis(1);
            } else {
                // The camera's axes in the target's parent frame.
                TransformNode* up = node->parent();
                const Matrix4 parentWorld = up && up != node ? up->worldMatrix() : Matrix4::identity();
                // Column 0 of parent world x camera inverse tells how far a move in the parent
                // frame goes along the camera's x. Transposing turns the columns into rows, which
                // axis() reads.
                const Matrix4 m = Matrix4::multiply(parentWorld, cameraInverse).transposed();
                startAxisX[i] = m.axis(0);
                startAxisY[i] = m.axis(1);
            }
        }
        double b = 0.0, aspect = 1.0;
        if (camera_) {
            aspect = camera_->aspect();
            // Half the visible width at the selection's depth. With aperture 1, lens 1 and a depth
            // of 100, b is 50; a drag across the full view gives nx = 2 in objectDrag and so moves
            // 100 units, which keeps the object under the pointer.
            b = camera_->projection() != CameraBase::PERSPECTIVE
                    ? camera_->orthoWidth() * 0.5
                    : camera_->aperture() * (centreOf(box) - cameraPosition).dot(view) * 0.5 / camera_->lens();
        }
        for (int32_t i = 0; i < n; ++i) {
            startAxisX[i] = scaledUnit(startAxisX[i], b);
            // Dividing by the aspect turns the half width into the half height.
            startAxisY[i] = scaledUnit(startAxisY[i], b / aspect);
        }
        break;
    }
    case kDolly: {
        Box3 box;
        const Vec3 towardsCamera = cameraWorld.inverse().transposed().axis(2);
        for (int32_t i = 0; i < n; ++i) {
            TransformNode* node = nodeOf(targets[i]);
            if (!node)
                continue;
            unionBox(box, node->worldBounds());
            // Only the y axis is set, so a sideways drag does nothing in DOLLY; dragging with
            // positive ny moves away from the camera.
            startAxisY[i] = ownAxes ? -node->localTransform().matrix().axis(2) : -towardsCamera;
        }
        double s = 0.0;
        if (camera_) {
            // A selection close to the camera still moves at the speed of 50 units away.
            const double a = std::fmax(std::fabs((centreOf(box) - cameraPosition).dot(view)), 50.0);
            // With aperture 1 and lens 1, a selection 20 units away counts as 50, so s is 25 and a
            // drag over the full height moves 50 units.
            s = camera_->aperture() * a * 0.5 / camera_->lens();
        }
        for (int32_t i = 0; i < n; ++i)
            startAxisY[i] = scaledUnit(startAxisY[i], s);
        break;
    }
    default:
        break;
    }
}

void ManipulateTool::objectDrag(int32_t mode, double x, double y, bool exact)
{
    const int32_t n = targets.count;
    const double w = double(bounds.right) - double(bounds.left);
    const double h = double(bounds.bottom) - double(bounds.top);
    // Exact amounts need no view size, so only pixel drags stop at a view without width or height.
    if (n == 0 || (!exact && (w == 0.0 || h == 0.0)))
        return;
    // Angle units: 200 across the view.
    const double ax = exact ? x : (x - pressX) * 200.0 / w;
    // Bounds from viewBoundsOf have top above bottom, so h is negative and a falling y counts as
    // positive. In a view 401 pixels high h is -400, and y dropping by 100 gives 50 units.
    const double ay = exact ? y : (y - pressY) * 200.0 / h;
    auto eachNode = [&](auto f) {
        for (int32_t i = 0; i < n; ++i)
            if (TransformNode* node = nodeOf(targets[i]))
                f(i, node);
    };
    switch (mode) {
    case kTumble: {
        // With own axes all targets turn about the first target's axes.
        const Vec3 verticalAxis = ownAxes ? startAxisX[0] : cameraAxisX;
        Vec3 vertical, horizontal;
        if (exact) {
            // Exact amounts are angles in radians, so the axis is brought to unit length first.
            vertical = normalizeVec3(verticalAxis) * -y;
            horizontal = ownAxes ? normalizeVec3(startAxisY[0]) * x : Vec3(0.0, x, 0.0);
        } else {
            // A drag over a quarter of the view is 50 units, or 0.75 radians, about 43 degrees.
            vertical = verticalAxis * (-ay * kTurnPerUnit);
            horizontal = ownAxes ? startAxisY[0] * (ax * kTurnPerUnit) : Vec3(0.0, ax * kTurnPerUnit, 0.0);
        }
        const Matrix4 m = aboutPivot(
            Matrix4::multiply(Matrix4::rotationFromVector(horizontal), Matrix4::rotationFromVector(vertical)), pivot);
        // m is in world space and follows the start matrix, so all targets turn as one body about
        // the pivot; setWorldMatrix then converts back to each parent's frame.
        eachNode([&](int32_t i, TransformNode* node) { setWorldMatrix(node, Matrix4::multiply(startMatrices[i], m)); });
        break;
    }
    case kRoll: {
        // The own axis: row 2 of the first target's world matrix at the press.
        const Vec3 axis = ownAxes ? startMatrices[0].axis(2) : cameraAxisZ;
        const Vec3 turn = exact ? normalizeVec3(axis) * -x : axis * (-ax * kTurnPerUnit);
        const Matrix4 m = aboutPivot(Matrix4::rotationFromVector(turn), pivot);
        eachNode([&](int32_t i, TransformNode* node) { setWorldMatrix(node, Matrix4::multiply(startMatrices[i], m)); });
        break;
    }
    case kTrack:
    case kDolly: {
        // The offset runs to 2 across the view because the start axes are half a view long.
        const double nx = exact ? x : (x - pressX) * 2.0 / w;
        const double ny = exact ? y : (y - pressY) * 2.0 / h;
        eachNode([&](int32_t i, TransformNode* node) {
            // An exact amount is a distance, so the view-dependent length is taken off the axis.
            // For DOLLY the x axis is zero.
            const Vec3 xAxis = exact ? normalizeVec3(startAxisX[i]) : startAxisX[i];
            const Vec3 yAxis = exact ? normalizeVec3(startAxisY[i]) : startAxisY[i];
            node->localTransform().setTranslate(startTranslations[i] + yAxis * ny + xAxis * nx);
        });
        break;
    }
    case kScale: {
        // The exponential keeps pixel factors above zero and makes opposite drags cancel: 100
        // units give about 2.72, -100 about 0.37. An exact amount is added to 1, so 0.01 gives
        // 1.01.
        const double fx = exact ? x + 1.0 : std::exp(0.01 * ax);
        const double fy = exact ? y + 1.0 : std::exp(0.01 * ay);
        // Depth scaling follows the vertical drag, uniform scaling the horizontal one, and the
        // default scales x and y separately.
        const Matrix4 scaling = scaleAxis == 1   ? Matrix4::scaling(1.0, 1.0, fy)
                                : scaleAxis == 2 ? Matrix4::scaling(fx, fx, fx)
                                                 : Matrix4::scaling(fx, fy, 1.0);
        eachNode([&](int32_t i, TransformNode* node) {
            // Along the object's own rotated axes through the pivot.
            TransformValue value("trs", "xyz");
            // The value is a scratch copy that only splits the start matrix into its rotation
            // angles; the node itself is not touched by it.
            value.setMatrix(startMatrices[i]);
            value.setOrigin(pivot);
            const Vec3 r = value.rotate();
            // The negated angles in reverse order undo the object's rotation, the scaling then
            // acts along its axes, and the next line turns it back.
            Matrix4 m = Matrix4::multiply(Matrix4::rotationFromEuler(-r, "zyx"), scaling);
            m = Matrix4::multiply(m, Matrix4::rotationFromEuler(r, "xyz"));
            setWorldMatrix(node, Matrix4::multiply(startMatrices[i], aboutPivot(m, pivot)));
        });
        break;
    }
    default:
        break;
    }
}
