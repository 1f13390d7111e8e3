/*
 * Stores 2D outlines as index lists over shared point and normal arrays, and answers length,
 * nearest-point and span questions about them. Queries pass through a filter that refuses bad
 * indices and kind 3, then read corners through lookups that turn a bad index into the zero
 * vector. The running length along a polygon is stored on its record, so measurePolygonLength has
 * to run after the polygon is added or its points move, and before closestParameter or
 * extractSpan.
 */
#include "geometry/outline_mesh2.h"

namespace {

void copyList(GrowArray<int32_t>& to, int32_t count, const int32_t* from)
{
    if (count < 0 || !from)
        count = 0;
    if (to.capacity < count)
        to.setCapacity(count);
    to.count = count;
    for (int32_t k = 0; k < count; ++k)
        to[k] = from[k];
    // The growth step is set last, so it applies to later appends and not to the copy above.
    to.step = 1024;
}

}  // namespace

double segmentDistance(const Vec2& a, const Vec2& b, const Vec2& q, double* t)
{
    const Vec2 d = b - a;
    const double len2 = vec2LengthSquared(d);
    // Segments shorter than about 0.032 are treated as a point, which also keeps the division
    // below away from zero.
    if (len2 < 0.001) {
        *t = 0.0;
        return vec2Length(q - a);
    }
    double u = (q - a).dot(d) / len2;
    if (u <= 0.0) {
        *t = 0.0;
        return vec2Length(q - a);
    }
    if (u >= 1.0) {
        *t = 1.0;
        return vec2Length(q - b);
    }
    *t = u;
    return vec2Length(q - (a + d * u));
}

int32_t OutlineMesh2::addPolygon(int32_t kind, int32_t group, int32_t pointCount, const int32_t* pointIndices,
                                 int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                                 const int32_t* normalIndices)
{
    const int32_t index = polygons.count;
    polygons.setCount(index + 1);  // a record left by clear is reused
    OutlinePolygon& p = polygons[index];
    // A reused record may still hold the length of its former polygon.
    p.length = 0.0;
    p.kind = kind;
    p.group = group;
    copyList(p.pointIndices, pointCount, pointIndices);
    copyList(p.texCoordIndices, texCoordCount, texCoordIndices);
    copyList(p.normalIndices, normalCount, normalIndices);
    return index;
}

void OutlineMesh2::polygon(int32_t i, int32_t* kind, int32_t* group, GrowArray<int32_t>& pointIndices,
                           GrowArray<int32_t>& texCoordIndices, GrowArray<int32_t>& normalIndices) const
{
    pointIndices.count = 0;
    texCoordIndices.count = 0;
    normalIndices.count = 0;
    if (i < 0 || i >= polygons.count)
        return;
    // For a bad index, kind and group are left unwritten; only the lists are emptied.
    const OutlinePolygon& p = polygons[i];
    *kind = p.kind;
    *group = p.group;
    pointIndices.assign(p.pointIndices);
    texCoordIndices.assign(p.texCoordIndices);
    normalIndices.assign(p.normalIndices);
}

void OutlineMesh2::clear()
{
    points.count = 0;
    normals.count = 0;
    texCoords.count = 0;
    polygons.count = 0;
}

OutlineBounds OutlineMesh2::polygonBounds(int32_t i) const
{
    OutlineBounds box;
    if (i < 0 || i >= polygons.count)
        return box;
    // Kind 3 polygons get bounds too, since this does not go through queried.
    const OutlinePolygon& p = polygons[i];
    for (int32_t k = 0; k < p.pointIndices.count; ++k) {
        Vec2 v = pointAt(p, k);
        box.x.include(v.x);
        box.y.include(v.y);
    }
    return box;
}

const OutlinePolygon* OutlineMesh2::queried(int32_t i) const
{
    if (i < 0 || i >= polygons.count || polygons[i].kind == 3)
        return nullptr;
    return &polygons[i];
}

Vec2 OutlineMesh2::pointAt(const OutlinePolygon& p, int32_t k) const
{
    // Only the upper end of k is checked, so callers must pass k of 0 or more.
    int32_t v = k < p.pointIndices.count ? p.pointIndices[k] : -1;
    return v >= 0 && v < points.count ? points[v] : Vec2::zero();
}

Vec2 OutlineMesh2::normalAt(const OutlinePolygon& p, int32_t k) const
{
    int32_t v = k < p.normalIndices.count ? p.normalIndices[k] : -1;
    return v >= 0 && v < normals.count ? normals[v] : Vec2::zero();
}

void OutlineMesh2::measurePolygonLength(int32_t i)
{
    if (!queried(i))
        return;
    OutlinePolygon& p = polygons[i];
    double length = 0.0;
    // No segment is added from the last corner back to the first, whatever the kind.
    for (int32_t k = 0; k + 1 < p.pointIndices.count; ++k)
        length += vec2Length(pointAt(p, k + 1) - pointAt(p, k));
    p.length = length;
}

int32_t OutlineMesh2::nearestSegment(const OutlinePolygon& p, const Vec2& q, double* t) const
{
    const int32_t n = p.pointIndices.count;
    if (n == 0)
        return -1;
    *t = 0.0;
    int32_t best = 0;
    double bestDistance = 0.0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        double tk;
        double d = segmentDistance(pointAt(p, k), pointAt(p, k + 1), q, &tk);
        // The strict comparison gives a tie to the earlier segment. A single point never enters
        // the loop and yields segment 0 with t 0.
        if (k == 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
            *t = tk;
        }
    }
    return best;
}

int OutlineMesh2::closestPoint(int32_t i, const Vec2& q, Vec2* point, Vec2* normal) const
{
    const OutlinePolygon* p = queried(i);
    double t;
    const int32_t k = p ? nearestSegment(*p, q, &t) : -1;
    if (k < 0)
        return -1;
    // Exact comparison works because segmentDistance stores the literals 0.0 and 1.0 at the ends.
    // A one-point polygon lands here, so corner k + 1 is not read for it.
    if (t == 0.0) {
        *point = pointAt(*p, k);
        *normal = vec2Normalized(normalAt(*p, k));
    } else if (t == 1.0) {
        *point = pointAt(*p, k + 1);
        *normal = vec2Normalized(normalAt(*p, k + 1));
    } else {
        *point = pointAt(*p, k) * (1.0 - t) + pointAt(*p, k + 1) * t;
        *normal = vec2Normalized(normalAt(*p, k) * (1.0 - t) + normalAt(*p, k + 1) * t);
    }
    return 0;
}

int OutlineMesh2::closestParameter(int32_t i, const Vec2& q, double* fraction) const
{
    const OutlinePolygon* p = queried(i);
    double t;
    const int32_t k = p ? nearestSegment(*p, q, &t) : -1;
    if (k < 0)
        return -1;
    if (p->length == 0.0) {
        *fraction = 0.0;
        return 0;
    }
    // With corners (0,0), (4,0), (4,4) and q (5,2), segment 1 wins at t 0.5, so along is 4 + 2 = 6
    // and the fraction 6 / 8 = 0.75.
    double along = 0.0;
    for (int32_t j = 0; j < k; ++j)
        along += vec2Length(pointAt(*p, j + 1) - pointAt(*p, j));
    if (k + 1 < p->pointIndices.count)
        along += t * vec2Length(pointAt(*p, k + 1) - pointAt(*p, k));
    *fraction = along / p->length;
    return 0;
}

int OutlineMesh2::extractSpan(int32_t i, double a, double b, GrowArray<Vec2>& out) const
{
    const OutlinePolygon* p = queried(i);
    // The negated comparisons also refuse a NaN length or fraction.
    if (!p || p->pointIndices.count == 0 || !(p->length > 0.0) || !(a <= b))
        return -1;
    const int32_t n = p->pointIndices.count;
    const double total = p->length;
    auto clampLength = [total](double f) {
        double v = f * total;
        return v < 0.0 ? 0.0 : (v > total ? total : v);
    };
    const double from = clampLength(a), to = clampLength(b);
    // The point at running length s, searching from segment k on; k is left
    // at the segment that holds it.
    double runStart = 0.0;  // running length at the start of segment k
    int32_t k = 0;
    auto pointAtLength = [&](double s) {
        for (; k + 1 < n; ++k) {
            const Vec2 p0 = pointAt(*p, k), p1 = pointAt(*p, k + 1);
            const double seg = vec2Length(p1 - p0);
            // A length falling exactly on a corner belongs to the segment that ends there.
            if (s <= runStart + seg) {
                double t = seg > 0.0 ? (s - runStart) / seg : 0.0;
                return p0 * (1.0 - t) + p1 * t;
            }
            runStart += seg;
        }
        // Reached when rounding carries s past the summed segments, or when there is only one
        // point.
        return pointAt(*p, n - 1);
    };
    out.append(pointAtLength(from));
    // The corners after the start that lie before the end.
    double run = runStart;
    // Must run before the second pointAtLength call, which moves k and runStart on. For corners
    // (0,0), (4,0), (4,4) and fractions 0.25 to 0.75, the lengths are 2 and 6: the output is
    // (2,0), the corner (4,0) at length 4, then (4,2).
    for (int32_t j = k + 1; j < n; ++j) {
        run += vec2Length(pointAt(*p, j) - pointAt(*p, j - 1));
        if (!(run < to))
            break;
        out.append(pointAt(*p, j));
    }
    // The search resumes from the start's segment, which is valid because a <= b makes to at least
    // from.
    out.append(pointAtLength(to));
    return 0;
}
