/*
 * Tests samples against the thick outline segments of one polygon at a time. prepare() reads the
 * material's line style and calls build() when the polygon, object or renderer has changed;
 * build() projects the outline's vertices and keeps the segments that can matter, and covers()
 * then searches that list. The object's matrix and mesh are held over between polygons of the same
 * object, so prepare() has to run before covers() whenever the triangle changes.
 */
#include "render/software/line_edge.h"

#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "render/records/render_mesh.h"
#include "render/software/tile_renderer.h"
#include "scene/material.h"

#include <cmath>

void LineEdge::set(const Vec3& from, const Vec3& to, double half)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0) {
        ux = dx / length;
        uy = dy / length;
    } else {
        ux = uy = 0.0;
    }
    nx = -uy;
    ny = ux;
    ox = from.x;
    oy = from.y;
    halfWidth = half;
}

bool LineEdge::missesPolygon(int32_t cornerCount, const Vec2* corners) const
{
    if (cornerCount <= 0)
        return true;
    // Only the segment's own two axes are tried, so false can still mean a miss. That costs time
    // but loses no line, while true is certain.
    bool before = true, after = true, right = true, left = true;
    for (int32_t i = 0; i < cornerCount; ++i) {
        const double dx = corners[i].x - ox, dy = corners[i].y - oy;
        const double t = dx * ux + dy * uy;
        const double s = dx * nx + dy * ny;
        before = before && t < -halfWidth;
        after = after && t > length + halfWidth;
        right = right && s < -halfWidth;
        left = left && s > halfWidth;
    }
    return before || after || right || left;
}

bool LineEdge::covers(double x, double y) const
{
    if (!(length > 0.0))
        return false;
    const double dx = x - ox, dy = y - oy;
    const double t = dx * ux + dy * uy;
    if (t < -halfWidth || t > length + halfWidth)
        return false;
    const double s = dx * nx + dy * ny;
    if (s < -halfWidth || s > halfWidth)
        return false;
    if (t >= 0.0 && t <= length)
        return true;
    // Past an end the rectangle is rounded to a half disc. With half width 2 and s = 1 the room is
    // 3, so t = -1.5 is covered (2.25) and t = -1.8 is not (3.24).
    const double room = halfWidth * halfWidth - s * s;
    return t * t <= room || (t - length) * (t - length) <= room;
}

bool LineEdgeList::covers(double x, double y) const
{
    for (int32_t i = 0; i < edges.count; ++i)
        if (edges[i].covers(x, y))
            return true;
    return false;
}

void LineEdgeList::prepare(TileRenderer& renderer, const BinnedTriangle& triangle)
{
    MaterialX* material = triangle.material;
    const int32_t style = material ? material->style : STANDARD;
    wireframe = style == WIREFRAME ? 1 : 0;
    hiddenLine = style == HIDDENLINE ? 1 : 0;
    if (!wireframe && !hiddenLine) {
        fill = 0;
        return;
    }
    fill = hiddenLine && material->hiddenFillMaterial() ? 1 : 0;
    halfWidth = material->lineWidth() * renderer.grid() * 0.5;
    if (renderer_ == &renderer && triangle.object == object_ && triangle.polygonIndex == polygon_)
        return;
    build(renderer, triangle, material->thickenSilhouette());
}

Vec3 LineEdgeList::screenOf(int32_t vertex) const
{
    return renderer_->projectPoint(toCamera_.transformPoint(mesh_->vertex(vertex)));
}

void LineEdgeList::addSegment(int32_t from, int32_t to, uint8_t thicken, int32_t cornerCount, const Vec2* corners)
{
    const Vec3 a = screenOf(from), b = screenOf(to);
    if (a == b)
        return;
    LineEdge edge;
    edge.set(a, b, halfWidth);
    // A segment of no screen length covers nothing and is not kept.
    if (!(edge.length > 0.0))
        return;
    RenderMesh* silhouette = object_->renderMesh();
    if (thicken && silhouette && silhouette->containsEdge(from, to)) {
        // Moves the band by half its width along the normal: with half width 1.5 it covers 0 to 3
        // on that side of the edge instead of -1.5 to 1.5. It must come before missesPolygon(),
        // which measures from the moved origin.
        edge.ox += halfWidth * edge.nx;
        edge.oy += halfWidth * edge.ny;
    }
    if (corners && edge.missesPolygon(cornerCount, corners))
        return;
    edges.append(edge);
}

void LineEdgeList::build(TileRenderer& renderer, const BinnedTriangle& triangle, uint8_t thicken)
{
    if (renderer_ != &renderer || triangle.object != object_) {
        renderer_ = &renderer;
        object_ = triangle.object;
        toCamera_ = renderer.objectToCamera(object_);
        mesh_ = object_->mesh(renderer.meshMode());
    }
    // Recorded before the early returns, so a polygon without segments is remembered as an empty
    // list too.
    polygon_ = triangle.polygonIndex;
    edges.count = 0;
    if (!mesh_)
        return;
    PolygonRefs refs;
    mesh_->polygonRefs(polygon_, refs);
    const int32_t n = refs.cornerCount;
    // A negative group outlines the polygon itself, starting with the closing edge: with four
    // corners, k = 0 joins corner 3 to corner 0.
    if (refs.smoothingGroup < 0) {
        for (int32_t k = 0; k < n; ++k)
            addSegment(refs.vertexIndices[(k + n - 1) % n], refs.vertexIndices[k], thicken, 0, nullptr);
        return;
    }
    if (refs.smoothingGroup >= object_->outlineGroupCount())
        return;
    corners_.setCount(n);
    for (int32_t k = 0; k < n; ++k) {
        const Vec3 p = screenOf(refs.vertexIndices[k]);
        corners_[k] = Vec2(p.x, p.y);
    }
    const GrowArray<EdgePair>& outline = object_->outlineEdges(refs.smoothingGroup);
    for (int32_t e = 0; e < outline.count; ++e)
        addSegment(outline[e].from, outline[e].to, thicken, n, corners_.data);
}
