#include "document/sample_shading.h"

#include "objects/object_base.h"
#include "render/records/triangle_ref.h"
#include "render/software/visibility_tile.h"
#include "scene/material.h"

namespace {

constexpr double kLeastCoverage = 1e-10;

// a X + b Y + Z
inline Vec3 at(const Vec3& x, const Vec3& y, const Vec3& z, double a, double b)
{
    return Vec3(a * x.x + b * y.x + z.x, a * x.y + b * y.y + z.y, a * x.z + b * y.z + z.z);
}

// A normal mirrored through the triangle's plane when it points to the side
// of the triangle not seen. Smoothing across a fold averages faces that face
// opposite ways, so inside a seen triangle the interpolated normal can turn
// away; the mirror keeps its slope along the surface and is no change where
// it lies in the plane, so the shading stays continuous across the turn.
inline Vec3 onSeenSide(const Vec3& n, const Vec3& seen)
{
    const double along = n.dot(seen), squared = seen.dot(seen);
    if (along >= 0.0 || squared == 0.0)
        return n;
    return n - seen.scaledBy(2.0 * along / squared);
}

// The sample of one group on its triangle's record.
void fillSample(ShadingSample& s, const ShadingRecord& r, const FragmentGroup& g)
{
    s.sideCode = r.backFacing;
    // The record's normals already face the viewer on back faces, but only
    // at its corners: each interpolated normal is put on the seen side too.
    s.reversedNormal = 0;
    const Vec3 face = r.positionA.cross(r.positionB);
    const Vec3 seen = r.backFacing ? face.negated() : face;
    s.requestBits = r.requestBits;
    s.position = at(r.positionA, r.positionB, r.positionBase, g.u, g.v);
    s.normal = onSeenSide(normalizeVec3(at(r.normalA, r.normalB, r.normalC, g.u, g.v)), seen);
    if (r.requestBits & kRequestTangents) {
        s.tangent = at(r.tangentA, r.tangentB, r.tangentC, g.u, g.v);
        s.bitangent = at(r.bitangentA, r.bitangentB, r.bitangentC, g.u, g.v);
    }
    if (r.requestBits & kRequestTexture) {
        double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;
        for (int c = 0; c < 4; ++c) {
            const Vec3 t = at(r.textureA, r.textureB, r.textureC, g.cornerU[c], g.cornerV[c]);
            if (c == 0 || t.x < u0)
                u0 = t.x;
            if (c == 0 || t.x > u1)
                u1 = t.x;
            if (c == 0 || t.y < v0)
                v0 = t.y;
            if (c == 0 || t.y > v1)
                v1 = t.y;
        }
        s.footprintMin = Vec3(u0, v0, 0.0);
        s.footprintMax = Vec3(u1, v1, 0.0);
    }
    if (r.requestBits & kRequestReflection) {
        for (int c = 0; c < 4; ++c) {
            s.cornerPositions[c] = at(r.positionA, r.positionB, r.positionBase, g.cornerU[c], g.cornerV[c]);
            s.cornerNormals[c] =
                onSeenSide(normalizeVec3(at(r.normalA, r.normalB, r.normalC, g.cornerU[c], g.cornerV[c])), seen);
        }
    }
}

}  // namespace

void prepareRenderRecords(const VisibilityTile& tile, GrowArray<ShadingRecord>& records)
{
    const int32_t n = tile.triangles.count;
    records.count = 0;
    records.setCapacity((n / 10 + 1) * 10);
    records.setCount(n);
    for (int32_t i = 0; i < n; ++i) {
        const BinnedTriangle& t = tile.triangles[i];
        ShadingRecord& r = records[i];
        r = ShadingRecord();
        TriangleRef ref;
        ref.polygonIndex = t.polygonIndex;
        ref.fanIndex = t.fanIndex;
        ref.backFacing = (t.flags & BinnedTriangle::kFrontFacing) ? 0 : 1;
        if (t.object && t.object->buildRenderGeometry(ref, r) != 0)
            r.material = nullptr;  // a triangle its mesh lacks is drawn as nothing
    }
}

ColorRGBA sampleShading(const VisibilityTile& tile, const FragmentGroup* first, const ShadingSample& context,
                        const GrowArray<ShadingRecord>& records, int32_t shadingMode, bool recordIndexFlag,
                        SampleOutcome& outcome)
{
    ColorRGBA sum = ColorRGBA::zero();
    for (const FragmentGroup* g = first; g; g = tile.group(g->next)) {
        ColorRGBA colour = ColorRGBA::zero();
        double matte = 0.0;
        bool looksBehind = true;
        const int32_t index = g->id >= 0 ? g->id : -2 - g->id;
        if (g->id != -1 && index >= 0 && index < records.count) {
            const ShadingRecord& r = records[index];
            auto* material = static_cast<MaterialX*>(r.material);
            if (material && g->id < -1)
                material = material->hiddenFillMaterial();
            if (material && material->style == MATTE) {
                // A matte surface cuts its share out of the picture.
                matte = 1.0;
                looksBehind = false;
            } else if (material) {
                outcome.drawn = 1;
                // A hidden-line sheet hides what lies behind it: between its
                // lines it is clear, but no line behind it shows through.
                if (material->style == GRID_HIDDENLINE)
                    looksBehind = false;
                ShadingSample s = context;
                fillSample(s, r, *g);
                material->shade(colour, s, material->warpOptions[0] != 0, shadingMode != 0, recordIndexFlag);
                const float visibility = r.object ? float(r.object->opacity) : 1.0f;
                colour = colour.scaledBy(visibility);
                if (recordIndexFlag && colour.a > 0.0f && outcome.lightStop < 0) {
                    outcome.lightStop = g->id;
                    outcome.lightStopAlpha = colour.a;
                }
            }
        }
        if (looksBehind && g->behind >= 0 && colour.a < 1.0f) {
            SampleOutcome behind;
            behind.lightStop = outcome.lightStop;
            behind.lightStopAlpha = outcome.lightStopAlpha;
            const ColorRGBA b =
                sampleShading(tile, tile.group(g->behind), context, records, shadingMode, recordIndexFlag, behind);
            outcome.drawn |= behind.drawn;
            outcome.lightStop = behind.lightStop;
            outcome.lightStopAlpha = behind.lightStopAlpha;
            if (g->coverage > kLeastCoverage) {
                matte = colour.a * matte + (1.0 - colour.a) * behind.matte;
                colour.overPremultiplied(b.scaledBy(float(1.0 / g->coverage)));
            }
        }
        sum = sum.add(colour.scaledBy(float(g->coverage)));
        outcome.matte += matte * g->coverage;
    }
    return sum;
}
