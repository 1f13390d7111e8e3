/*
 * Keeps the two smoothing percentages as keyword lines, and turns a Bezier curve into a table for
 * moving along it by distance. setControlPoint shapes the curve, buildTable samples it through
 * bezierPoint into four parallel arrays, and sample searches the arc fractions and blends the two
 * neighbouring entries. Changing a control point leaves the table as it was, so buildTable has to
 * run after the last setControlPoint.
 */
#include "animation/anim_smoothing.h"

#include "animation/anim_keywords.h"
#include "foundation/scene_stream.h"

// ---- AnimSmoothingParams ---------------------------------------------------

AnimSmoothingParams::AnimSmoothingParams()
{
    registerKeywords();
}

Registry* AnimSmoothingParams::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void AnimSmoothingParams::registerKeywords()
{
    using S = AnimSmoothingParams;
    registerKeyword("animVersion", anim::ignoredNumberKeyword);
    registerKeyword("startSmooth", anim::doubleKeyword<S, &S::startSmooth>);
    registerKeyword("endSmooth", anim::doubleKeyword<S, &S::endSmooth>);
    registerKeyword("end", endKeywordHandler);
}

AnimSmoothingParams& AnimSmoothingParams::copyFrom(const AnimSmoothingParams& other)
{
    startSmooth = other.startSmooth;
    endSmooth = other.endSmooth;
    return *this;
}

int AnimSmoothingParams::writeKeywords(SceneStream& stream)
{
    int bad = 0;
    bad |= writeFormattedLine(stream, "startSmooth %f\n", startSmooth);
    bad |= writeFormattedLine(stream, "endSmooth %f\n", endSmooth);
    return bad ? -1 : 0;
}

// ---- ElementMotionPath -----------------------------------------------------

namespace {

// The reduction's working points, kept from call to call (one thread).
GrowArray<Vec3>& bezierScratch()
{
    static GrowArray<Vec3> scratch(4, 4);
    return scratch;
}

// a + (b - a) * w, the tangent and normal interpolation of the table.
Vec3 between(const Vec3& a, const Vec3& b, double w)
{
    return a + (b - a) * w;
}

}  // namespace

ElementMotionPath::ElementMotionPath() : controlPoints_(4, 4)
{
    controlPoints_.setCount(4);
    for (Vec3& p : controlPoints_)
        p = Vec3::zero();
}

ElementMotionPath::ElementMotionPath(const ElementMotionPath& other) : ElementMotionPath()
{
    *this = other;
}

ElementMotionPath& ElementMotionPath::operator=(const ElementMotionPath& other)
{
    if (this == &other)
        return *this;
    startTransform = other.startTransform;
    endTransform = other.endTransform;
    startPlacement = other.startPlacement;
    endPlacement = other.endPlacement;
    controlPoints_.assign(other.controlPoints_);
    arc_.assign(other.arc_);
    points_.assign(other.points_);
    tangents_.assign(other.tangents_);
    normals_.assign(other.normals_);
    return *this;
}

void ElementMotionPath::setControlPoint(int32_t index, const Vec3& point)
{
    if (index >= 0 && index < 4 && index < controlPoints_.count)
        controlPoints_[index] = point;
}

Vec3 ElementMotionPath::bezierPoint(double t, Vec3* tangent, Vec3* normal) const
{
    const int32_t n = controlPoints_.count;
    if (n < 2) {
        if (tangent)
            *tangent = Vec3::zero();
        if (normal)
            *normal = Vec3::zero();
        return n == 1 ? controlPoints_[0] : Vec3::zero();
    }
    GrowArray<Vec3>& p = bezierScratch();
    p.setCount(n);
    for (int32_t i = 0; i < n; ++i)
        p[i] = controlPoints_[i];
    // De Casteljau's reduction, done in place: going upwards, p[i + 1] still belongs to the
    // previous level when p[i] is replaced. It stops at two points, since their difference gives
    // the tangent and their blend the curve point. Four control points take two passes, leaving
    // three points and then two.
    for (int32_t level = n - 1; level >= 2; --level)
        for (int32_t i = 0; i < level; ++i)
            p[i] = p[i] * (1.0 - t) + p[i + 1] * t;
    const Vec3 T = normalizeVec3(p[1] - p[0]);
    if (tangent)
        *tangent = T;
    // For a unit T the length is the sine of the angle between T and up, so a vertical tangent
    // gives a zero normal.
    if (normal)
        *normal = Vec3(0.0, 1.0, 0.0).cross(T).cross(T);
    return p[0] * (1.0 - t) + p[1] * t;
}

void ElementMotionPath::clearTable()
{
    arc_.count = 0;
    points_.count = 0;
    tangents_.count = 0;
    normals_.count = 0;
}

void ElementMotionPath::buildTable(int32_t n)
{
    clearTable();
    if (n < 1)
        return;
    if (n > kMaxSamples)
        n = kMaxSamples;
    // The four arrays get one size together, because sample checks arc_.count alone before it
    // indexes the others.
    arc_.setCount(n + 1);
    points_.setCount(n + 1);
    tangents_.setCount(n + 1);
    normals_.setCount(n + 1);
    Vec3 startTangent, startNormal, endTangent, endNormal;
    const Vec3 S = bezierPoint(0.0, &startTangent, &startNormal);
    const Vec3 E = bezierPoint(1.0, &endTangent, &endNormal);
    // The samples lie strictly between the ends: n = 3 gives a step of 0.25 and the parameters
    // 0.25, 0.5 and 0.75, with the curve's end in entry 3.
    const double step = 1.0 / (static_cast<double>(n) + 1.0);
    for (int32_t g = 0; g < n; ++g) {
        points_[g] = bezierPoint((g + 1) * step, &tangents_[g], &normals_[g]);
        arc_[g] = g == 0 ? (points_[0] - S).length() : arc_[g - 1] + (points_[g] - points_[g - 1]).length();
    }
    // The end's entry is a finished fraction already, so the scaling loop below stops before it.
    arc_[n] = 1.0;
    points_[n] = E;
    tangents_[n] = endTangent;
    normals_[n] = endNormal;
    // Up to here arc_ holds summed chord lengths from the start. With n = 2 and chords of 1, 1 and
    // 2, the sums 1 and 2 and the total 4 become the fractions 0.25 and 0.5. A curve shorter than
    // 0.0001 stays unscaled, which avoids dividing by almost nothing.
    const double L = arc_[n - 1] + (E - points_[n - 1]).length();
    const double scale = L >= 0.0001 ? 1.0 / L : 1.0;
    for (int32_t g = 0; g < n; ++g)
        arc_[g] *= scale;
}

Vec3 ElementMotionPath::sample(double s, Vec3* tangent, Vec3* normal) const
{
    if (arc_.count == 0)
        return bezierPoint(s, tangent, normal);
    int32_t c = 0;
    // The negated test also steps over a NaN: if s is one, the search runs to the end and the end
    // point is returned.
    while (c < arc_.count && !(arc_[c] >= s))
        ++c;
    if (c == arc_.count)
        return points_[c - 1];
    if (c == 0) {
        if (tangent)
            *tangent = tangents_[0];
        if (normal)
            *normal = normals_[0];
        return points_[0];
    }
    // The search stopped at c, so arc_[c - 1] lies below s and arc_[c] does not, and the divisor
    // is above zero. Between 0.25 and 0.5, s = 0.4 gives w = 0.6.
    const double w = (s - arc_[c - 1]) / (arc_[c] - arc_[c - 1]);
    // A blend of two unit vectors is shorter than one unless they are equal, hence the
    // normalising.
    if (tangent)
        *tangent = normalizeVec3(between(tangents_[c - 1], tangents_[c], w));
    if (normal)
        *normal = normalizeVec3(between(normals_[c - 1], normals_[c], w));
    return between(points_[c - 1], points_[c], w);
}
