#pragma once
// What a transition's automatic smoothing keeps: AnimSmoothingParams, how
// strongly the start and the end of each element's smoothed motion are
// rounded (the lengths of the curve's handles, in percent), and
// ElementMotionPath, one element's smoothed way: a Bezier curve over four
// control points, sampled into a table so that a fraction of the travelled
// distance can be turned into a point (the element then moves at an even
// speed along its curve).

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"
#include "geometry/transform_value.h"
#include "scene/camera.h"

class AnimSmoothingParams : public KeywordObject {
public:
    AnimSmoothingParams();

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "AnimSmoothingParams"; }

    AnimSmoothingParams& copyFrom(const AnimSmoothingParams& other);

    double startSmooth = 100.0;  // percent
    double endSmooth = 100.0;    // percent

private:
    void registerKeywords();
};

class ElementMotionPath {
public:
    // The most samples a table holds: a frame count read from a file sizes it.
    static constexpr int32_t kMaxSamples = 1000000;

    ElementMotionPath();
    // The transforms, placements, control points and the table.
    ElementMotionPath(const ElementMotionPath& other);
    ElementMotionPath& operator=(const ElementMotionPath& other);

    // Point index 0..3 (another index is ignored): 0 the start, 3 the end,
    // 1 and 2 the handles.
    void setControlPoint(int32_t index, const Vec3& point);
    const GrowArray<Vec3>& controlPoints() const { return controlPoints_; }

    // The curve's point at the parameter t, with its unit tangent and the
    // normal (up x T) x T, up = (0, 1, 0), which is not re-normalised.
    Vec3 bezierPoint(double t, Vec3* tangent = nullptr, Vec3* normal = nullptr) const;

    // Empties the table; its storage stays.
    void clearTable();
    // n samples inside the curve and its end: n + 1 entries. Below one
    // sample the table is emptied; above kMaxSamples it is held there.
    void buildTable(int32_t n);
    // The point at the fraction s of the distance along the curve (the
    // curve's own parameter while there is no table). Above the last
    // fraction the end point is given and the outputs are left alone.
    Vec3 sample(double s, Vec3* tangent = nullptr, Vec3* normal = nullptr) const;

    int32_t tableCount() const { return arc_.count; }
    const GrowArray<double>& arcFractions() const { return arc_; }
    const GrowArray<Vec3>& tablePoints() const { return points_; }
    const GrowArray<Vec3>& tableTangents() const { return tangents_; }
    const GrowArray<Vec3>& tableNormals() const { return normals_; }

    TransformValue startTransform{"trs", "xyz"};
    TransformValue endTransform{"trs", "xyz"};
    CameraSnapshot startPlacement;
    CameraSnapshot endPlacement;

private:
    GrowArray<Vec3> controlPoints_;
    GrowArray<double> arc_;
    GrowArray<Vec3> points_;
    GrowArray<Vec3> tangents_;
    GrowArray<Vec3> normals_;
};
