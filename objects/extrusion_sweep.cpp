// The bevel sweeps of ObjectX: each bevel profile piece sampled into a
// cross-section, the face outline offset once per cross-section point, one
// ring of vertices per point, consecutive rings stitched into bands.
#include "objects/object_x.h"

#include "foundation/diagnostics.h"
#include "geometry/poly_shape2.h"
#include "objects/composite_curve2.h"
#include "objects/object_p.h"
#include "objects/object_x_style.h"
#include "objects/outline_offset.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/material.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns bevel profiles into mesh bands around the loops of an extruded face. sweepBevels makes two
// passes, outer loops and then nested ones, and in both sweepProfile first samples the profile
// pieces into cross-sections. For a loop and a section it appends one ring of vertices, normals
// and texture coordinates per section point to builtMesh_, and stitchRings joins the newest ring
// to the one before. Stitching finds texture coordinates by counting back from the end of the
// mesh, so nothing may be appended between a ring and its stitch. The remaining methods refresh
// the world-space arrays when rebuildFlags_ marks them stale and fill a triangle's shading record.
const int32_t kMaxInsertedPoints = 10000;

// Parallel arrays, one entry per section point. params holds the texture v, and materials[k]
// belongs to the band from point k to point k + 1, so the last point's material colours no band.
struct SweepSection {
    GrowArray<Vec2> points{0, 10};
    GrowArray<double> params{0, 10};
    GrowArray<int32_t> materials{0, 10};

    void add(const Vec2& p, double param, int32_t material)
    {
        points.append(p);
        params.append(param);
        materials.append(material);
    }
};

// Each component divided by the length, which rounds apart from
// normalizeVec3's product with the reciprocal: the sweep's normals and its
// seam test keep the quotients.
Vec3 unit3(const Vec3& v)
{
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by zero.
    return l > 0.0 ? Vec3(v.x / l, v.y / l, v.z / l) : v;
}

// Compares positions, not indices: two separate vertices less than 1e-6 apart on all three axes
// count as the same corner.
bool verticesDiffer(const PolyMesh& mesh, int32_t a, int32_t b)
{
    const Vec3 p = mesh.vertex(a), q = mesh.vertex(b);
    return std::fabs(p.x - q.x) >= 1e-6 || std::fabs(p.y - q.y) >= 1e-6 || std::fabs(p.z - q.z) >= 1e-6;
}

// The band between the ring of Q points at b and the one at c; the texture
// coordinates are the last two rings', each with its seam coordinate.
void stitchRings(PolyMesh& mesh, int32_t Q, int32_t material, int32_t b, int32_t c)
{
    const int32_t T = mesh.texCoordCount();
    // A ring has Q + 1 texture coordinates, so with Q = 4 and T = 10 the older ring starts at 0
    // and the newer at 5. When c is the section's first ring again, the vertices wrap round but
    // the coordinates still come from the last ring, so v runs on to its end value.
    const int32_t t = T - 2 * (Q + 1), u = t + Q + 1;
    int32_t vertices[4], texCoords[4];
    for (int32_t i = 0; i < Q; ++i) {
        // The vertex index wraps to 0 on the last face while the texture index i + 1 goes on to
        // the seam coordinate.
        const int32_t l = (i + 1) % Q;
        int32_t n = 0;
        auto add = [&](int32_t v, int32_t tex) {
            vertices[n] = v;
            texCoords[n] = tex;
            ++n;
        };
        // Corners run c+i, c+l, b+l, b+i. One that coincides with its predecessor is left out, and
        // the last is also tested against the first, so a pinched quad becomes a triangle and a
        // collapsed one is dropped by the n > 2 test.
        add(c + i, u + i);
        if (verticesDiffer(mesh, c + l, vertices[n - 1]))
            add(c + l, u + i + 1);
        if (verticesDiffer(mesh, b + l, vertices[n - 1]))
            add(b + l, t + i + 1);
        if (verticesDiffer(mesh, b + i, vertices[n - 1]) && verticesDiffer(mesh, b + i, vertices[0]))
            add(b + i, t + i);
        // The vertex indices serve as normal indices too. That works because the sweep adds one
        // normal with every vertex, and it needs both counts to be equal when the sweep starts.
        if (n > 2)
            mesh.addPolygon(0, material, n, vertices, n, texCoords, n, vertices, -1);
    }
}

// Samples piece j of a bevel profile's outline into s: 0, 1 when the
// outline has no such piece (it is skipped), -1 on failure.
int sweepProfile(ObjectX& object, ObjectXStyle& style, int mode, bool perimeter, int32_t j, SweepSection& s,
                 double d, double X)
{
    s.points.count = s.params.count = s.materials.count = 0;
    const double t = std::max(mode == 1 ? object.flatRender() : object.flatPreview(), ObjectX::kLeastTolerance);
    OutlineMesh2* outline = perimeter ? style.perimOutline(t, object.hardShadingAngle())
                                      : style.holeOutline(t, object.hardShadingAngle());
    if (!outline) {
        engineDiagnostic("bad sweep profile (1)!");
        return -1;
    }
    if (j >= outline->polygonCount())
        return 1;
    GrowArray<int32_t> pointIndices, texIndices, normalIndices;
    int32_t kind = 0, group = 0;
    outline->polygon(j, &kind, &group, pointIndices, texIndices, normalIndices);
    GrowArray<Vec2> P{0, 32};
    // Indices outside the outline's points are dropped; a piece left with fewer than two points
    // has no segment to sweep and is skipped.
    for (int32_t k = 0; k < pointIndices.count; ++k)
        if (pointIndices[k] >= 0 && pointIndices[k] < outline->pointCount())
            P.append(*outline->point(pointIndices[k]));
    if (P.count < 2)
        return 1;
    // A piece of kind 0 gets its first point repeated at the end, unless its ends already lie
    // within 0.01 of each other.
    if (kind == 0 && vec2LengthSquared(P[P.count - 1] - P[0]) > 0.0001)
        P.append(P[0]);

    if (object.meshingOn()) {
        const double L = ObjectX::draftQuality() == 1 ? object.draftEdgeMeshing() : object.bestEdgeMeshing();
        if (std::isfinite(L) && L > 0.0) {
            GrowArray<Vec2> meshed{0, 64};
            meshed.append(P[0]);
            for (int32_t i = 1; i < P.count; ++i) {
                const Vec2 delta = P[i] - P[i - 1];
                // Profile coordinates are percentages, so the segment is measured at its swept
                // size: x scaled by depth and X, y by depth alone.
                const double len = std::hypot(delta.x * d * X * 0.01, delta.y * d * 0.01);
                if (len * len > L * L) {
                    const double wanted = std::trunc(len / L);
                    // A segment of length 25 with L = 10 gets 2 extra points, at one and two
                    // thirds, giving parts of 8.33, all below L. The cap is applied while the
                    // value is still a double, because converting one too large for int32_t is
                    // undefined.
                    const int32_t k = wanted > kMaxInsertedPoints ? kMaxInsertedPoints : static_cast<int32_t>(wanted);
                    for (int32_t q = 0; q < k; ++q)
                        meshed.append(P[i - 1] + delta * (double(q + 1) / (k + 1)));
                }
                meshed.append(P[i]);
            }
            P.assign(meshed);
        }
    }

    // A piece that starts (or ends) running along x, a flat rim, gets a
    // point a tenth along its first (or last) segment.
    ProfileBase* profile = perimeter ? style.perimProfile() : style.holeProfile();
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    if (curves && curves->outlineCount() > 0) {
        const CompositeCurve2& F = curves->outlines[0];
        const CompositeCurve2& G = curves->outlines[curves->outlineCount() - 1];
        const Vec2 startDir = vec2Normalized(F.evaluate(0.001) - F.evaluate(0.0));
        const Vec2 endDir = vec2Normalized(G.evaluate(1.0) - G.evaluate(0.999));
        // A unit direction with x above 0.9 lies within about 26 degrees of the x axis. The new
        // point keeps P[0].y, so the rim's first tenth is exactly flat.
        if (startDir.x > 0.9)
            P.insertAfter(Vec2(0.9 * P[0].x + 0.1 * P[1].x, P[0].y), 0);
        if (endDir.x < -0.9) {
            // Read after the start insertion, which may have lengthened P. Inserting after last -
            // 1 puts the point just before the final one: with x going from 10 to 0 it lands at 1.
            const int32_t last = P.count - 1;
            P.insertAfter(Vec2(0.9 * P[last].x + (1.0 - 0.9) * P[last - 1].x, P[last].y), last - 1);
        }
    }

    // Arc length along the finished point list, scaled to run from 0 to 1, so it must follow the
    // insertions above. Points (0,0), (3,4), (3,9) give 0, 0.5 and 1; a piece of zero length gives
    // all zeros.
    GrowArray<double> a{0, 32};
    a.setCount(P.count);
    a[0] = 0.0;
    for (int32_t i = 1; i < P.count; ++i)
        a[i] = a[i - 1] + vec2Length(P[i] - P[i - 1]);
    const double total = a[P.count - 1];
    for (int32_t i = 0; i < P.count; ++i)
        a[i] = total > 0.0 ? a[i] / total : 0.0;

    PieceIntervals* intervals = perimeter ? style.perimProperty(j) : style.holeProperty(j);
    if (!intervals || intervals->intervals.count == 0) {
        for (int32_t i = 0; i < P.count; ++i)
            s.add(P[i], 1.0 - a[i], 0);
    } else {
        const GrowArray<MtlInterval>& I = intervals->intervals;
        int32_t c = 0;
        for (int32_t i = 0; i < P.count; ++i) {
            // Splits the segment wherever a material interval begins; the intervals must be in
            // ascending order. With intervals 0 to 0.5 and 0.5 to 1 and samples at 0 and 1, a
            // midpoint with v = 0.5 and the second material goes in before the last sample. A
            // sample already on the boundary is repeated with the new material, and stitchRings
            // drops the empty band between the two.
            while (a[i] > I[c].end + 0.001) {
                // Running out of intervals before the end of the piece fails the whole sweep.
                if (++c >= I.count)
                    return -1;
                const double b = I[c].start;
                const double span = a[i] - a[i - 1];
                const double f = span != 0.0 ? (b - a[i - 1]) / span : 0.0;
                s.add(P[i - 1] * (1.0 - f) + P[i] * f, 1.0 - b, I[c].material);
            }
            s.add(P[i], 1.0 - a[i], I[c].material);
        }
    }
    // From percentages to fractions, which the sweep multiplies by the depth.
    for (Vec2& p : s.points)
        p = p * 0.01;
    return 0;
}

}  // namespace

// Appends to builtMesh_ without clearing it. On -1 the rings of a pass already finished stay in
// the mesh, so the caller must not take the mesh as complete.
int ObjectX::sweepBevels(int mode, const PolyShape2& region)
{
    ObjectXStyle* style = extrusionStyle();
    PolyShape2 copy(region);
    GrowArray<int32_t> starts, depths;
    // starts and depths are parallel, one entry per loop. They are taken before the slicing but
    // used after it, so a start must still lie on its loop then.
    copy.orientLoops(starts, depths);
    if (meshingOn_) {
        const Vec2 tiles = tileSize();
        copy.sliceByGrid(tiles.x, tiles.y, 0.0, 0.0, 1);
    }
    const double d = style->depth();
    GrowArray<SweepSection> sections{0, 4};
    GrowArray<int32_t> ids{0, 64};
    GrowArray<Vec2> o{0, 64}, e{0, 64}, m{0, 64}, omax{0, 64};
    GrowArray<double> h{0, 64};
    GrowArray<Vec3> n{0, 64}, g{0, 64}, tangents{0, 16};
    for (int pass = 0; pass < 2; ++pass) {
        const bool perimeter = pass == 0;
        const double X = perimeter ? style->perimXScale() : style->holeXScale();
        const int32_t pieces = bevelPieceCount(perimeter);
        sections.count = 0;
        for (int32_t j = 0; j < pieces; ++j) {
            SweepSection section;
            const int result = sweepProfile(*this, *style, mode, perimeter, j, section, d, X);
            if (result < 0) {
                if (!perimeter)
                    engineDiagnostic("bad hole path.");
                return -1;
            }
            if (result == 0)
                sections.append(section);
        }
        // Tested after the sections are sampled, so a profile that fails ends the sweep even when
        // its part is switched off.
        if (!style->hasPart(perimeter ? ObjectXStyle::kPerimPart : ObjectXStyle::kHolePart))
            continue;
        for (int32_t l = 0; l < starts.count; ++l) {
            // Depth 0 belongs to the perimeter pass; every deeper loop, including an island inside
            // a hole, takes the hole profile and scale.
            if ((depths[l] == 0) != perimeter)
                continue;
            copy.extractLoopAt(starts[l], ids, copy.prec.count + 1);
            const int32_t Q = ids.count;
            if (Q < 2)
                continue;
            o.setCount(Q);
            for (int32_t k = 0; k < Q; ++k)
                o[k] = copy.vertices[ids[k]];
            arcLengthParameters(o, h);
            if (depths[l] % 2 == 1)
                for (int32_t k = 0; k < Q; ++k)
                    h[k] = 1.0 - h[k];
            cornerNormals(o, e);
            n.setCount(Q);
            g.setCount(Q);
            for (int32_t k = 0; k < Q; ++k) {
                n[k] = Vec3(e[k].x, e[k].y, 0.0);
                // The corner normal turned a quarter counterclockwise, which is the direction
                // along the loop: (1, 0) gives (0, 1).
                g[k] = Vec3(-e[k].y, e[k].x, 0.0);
            }
            for (const SweepSection& s : sections) {
                const int32_t count = s.points.count;
                tangents.setCount(count);
                for (int32_t k = 0; k < count; ++k) {
                    // The tangent at a point is the sum of the unit directions of its neighbouring
                    // segments, normalized; end points have one neighbour. Segments of 0.001 or
                    // less go in unnormalized, so coincident points hardly sway the result.
                    Vec2 sum(0.0, 0.0);
                    if (k > 0) {
                        Vec2 in = s.points[k] - s.points[k - 1];
                        sum = sum + (vec2Length(in) > 0.001 ? vec2Normalized(in) : in);
                    }
                    if (k + 1 < count) {
                        Vec2 out = s.points[k + 1] - s.points[k];
                        sum = sum + (vec2Length(out) > 0.001 ? vec2Normalized(out) : out);
                    }
                    const Vec2 t = vec2Normalized(sum);
                    tangents[k] = Vec3(t.x, t.y, 0.0);
                }
                const bool fast = style->mitreMethod() == ObjectXStyle::kFastMitre;
                // The fast mitre offsets the outline once, by the width largest in magnitude with
                // its sign kept, and blends the other rings between the outline and that offset.
                // With wmax = 8, a ring of width 2 lies a quarter of the way. The other method
                // offsets the outline anew for each ring.
                double wmax = 0.0;
                if (fast) {
                    for (int32_t k = 0; k < count; ++k) {
                        const double w = d * X * s.points[k].x;
                        if (std::fabs(w) > std::fabs(wmax))
                            wmax = w;
                    }
                    fanMeshSweep(o, wmax, omax);
                }
                const int32_t first = builtMesh_.vertexCount();
                for (int32_t k = 0; k < count; ++k) {
                    // Centres the bevel on z = 0: profile y = 0 lands at d / 2 and y = 1 at -d /
                    // 2.
                    const double W = X * s.points[k].x * d, z = d * (0.5 - s.points[k].y), v = s.params[k];
                    if (fast) {
                        const double r = wmax != 0.0 ? W / wmax : 0.0;
                        m.setCount(Q);
                        for (int32_t i = 0; i < Q; ++i)
                            m[i] = o[i] * (1.0 - r) + omax[i] * r;
                    } else {
                        fanMeshSweep(o, W, m);
                    }
                    // A is the profile tangent in space, reversed: the offset grows with x while z
                    // falls with y. Depth scales both and cancels out, X does not. For corner
                    // normal (1, 0) and tangent (0, 1), A is (0, 0, 1) and the cross product with
                    // g gives (1, 0, 0), pointing outward.
                    const double w = -(X * tangents[k].x);
                    for (int32_t i = 0; i < Q; ++i) {
                        builtMesh_.addVertex(Vec3(m[i].x, m[i].y, z));
                        builtMesh_.addTexCoord(Vec3(h[i], v, 0.0));
                        const Vec3 A(w * n[i].x, w * n[i].y, tangents[k].y);
                        builtMesh_.addNormal(unit3(g[i].cross(A)));
                    }
                    // The seam coordinate closes the loop in u. Without it the last face would run
                    // back to h[0] and squeeze the whole texture into its width in reverse.
                    builtMesh_.addTexCoord(Vec3(perimeter ? 1.0 : 0.0, v, 0.0));
                    if (k == 0)
                        continue;
                    int32_t cur = builtMesh_.vertexCount() - Q;
                    const int32_t prev = builtMesh_.vertexCount() - 2 * Q;
                    if (k == count - 1) {
                        // The section is closed when the first vertex of the last ring lies within
                        // about 0.03 of the first ring's and the profile leaves and arrives in
                        // directions less than about 41 degrees apart. The last band then ends on
                        // the first ring and shares its normals, so no crease shows.
                        const Vec3 a0 = builtMesh_.vertex(first), a1 = builtMesh_.vertex(cur);
                        const Vec3 close = a1 - a0;
                        if (close.x * close.x + close.y * close.y + close.z * close.z < 0.001 &&
                            unit3(builtMesh_.vertex(first + Q) - a0).dot(unit3(a1 - builtMesh_.vertex(cur - Q))) > 0.75)
                            cur = first;
                    }
                    stitchRings(builtMesh_, Q, s.materials[k - 1], prev, cur);
                }
            }
        }
    }
    return 0;
}

// ---- Surface data -----------------------------------------------------------------------

int ObjectX::computeTangentFrames()
{
    meshTangentFrames(builtMesh_, 0.001, texTangents_, texBinormals_, false);
    return 0;
}

// With rebuild set, the mesh is first brought up to date in the mode it was last built for, so
// asking for world data does not swap a render mesh for a preview one. The reference is to a
// member and its contents change with the next refresh.
const GrowArray<Vec3>& ObjectX::updateWorldArrays(bool rebuild)
{
    if (rebuild) {
        const int mode = (rebuildFlags_ & kBuiltForRender) ? 1 : 0;
        if (needsRebuild(mode))
            rebuildMesh(mode);
    }
    if (!(rebuildFlags_ & kWorldStale))
        return worldVertices_;
    // Reading the world matrix marks the world data stale again: clear after.
    worldArrays(builtMesh_, worldMatrix(), worldVertices_, worldNormals_);
    rebuildFlags_ &= ~kWorldStale;
    return worldVertices_;
}

const GrowArray<Vec3>& ObjectX::worldNormalsArray()
{
    updateWorldArrays(true);
    return worldNormals_;
}

const GrowArray<Vec3>& ObjectX::tangentsArray()
{
    updateWorldArrays(true);
    return texTangents_;
}

const GrowArray<Vec3>& ObjectX::binormalsArray()
{
    updateWorldArrays(true);
    return texBinormals_;
}

int ObjectX::buildRenderGeometry(TriangleRef& triangle, ShadingRecord& record)
{
    const int32_t count = builtMesh_.polygonCount();
    // An index past the end falls back to the last polygon, 12 of 10 becoming 9; an empty mesh
    // gives -1.
    if (triangle.polygonIndex >= count)
        triangle.polygonIndex = count - 1;
    record.object = this;
    record.backFacing = triangle.backFacing;
    MaterialX* material = slotMaterial(triangle.polygonIndex, 1);
    // The material sets the triangle's request bits, so this must come before they are copied into
    // the record.
    if (material)
        material->requirements(triangle);
    record.requestBits = triangle.requestBits;
    record.material = material;
    // These are references to the object's own arrays, so a refresh made by a later call shows
    // through the earlier ones.
    const GrowArray<Vec3>& positions = updateWorldArrays(false);
    const GrowArray<Vec3>& normals = worldNormalsArray();
    const GrowArray<Vec3>& tangents = tangentsArray();
    const GrowArray<Vec3>& binormals = binormalsArray();
    return fillTriangleGeometry(builtMesh_, triangle, positions, normals, tangents, binormals, record);
}
