// The extrusion mesher of ObjectX: the face region, its caps, the bevel
// sweeps along its outlines, and the data derived from the built mesh.
#include "objects/object_x.h"

#include "foundation/diagnostics.h"
#include "geometry/poly_shape2.h"
#include "objects/object_x_style.h"
#include "objects/outline_offset.h"
#include "objects/profile.h"
#include "objects/profile_property.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Tile counts across a cap are bounded: a tiny tile against a large face
// would otherwise ask for billions.
const int32_t kMaxTilesPerSide = 32768;
// Guard for divisions by a tile size: zero, negative, infinite and NaN values are refused alike.
bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// The whole loop through start, as positions. The limit is above the entry
// count: a read that stopped at the limit would leave the shape resuming
// there, and its copies would hand out a stale empty piece later.
void loopPoints(PolyShape2& shape, int32_t start, GrowArray<int32_t>& ids, GrowArray<Vec2>& points)
{
    shape.extractLoopAt(start, ids, shape.prec.count + 1);
    // Slot k of both lists belongs to the same corner. An empty loop leaves both empty, which
    // buildFacePolygon tests for before it offsets anything.
    points.setCount(ids.count);
    for (int32_t k = 0; k < ids.count; ++k)
        points[k] = shape.vertices[ids[k]];
}

}  // namespace

// Per point, its arc length from point 0 over the closed length; -1 when the
// outline has no length (h left unnormalised).
int arcLengthParameters(const GrowArray<Vec2>& o, GrowArray<double>& h)
{
    const int32_t Q = o.count;
    h.setCount(Q);
    if (Q == 0)
        return -1;
    h[0] = 0.0;
    for (int32_t i = 1; i < Q; ++i)
        h[i] = h[i - 1] + vec2Length(o[i] - o[i - 1]);
    // The closing edge counts towards the total, so no parameter reaches 1. A unit square
    // accumulates 0, 1, 2, 3 with a total of 4 and ends as 0, 0.25, 0.5, 0.75.
    const double total = h[Q - 1] + vec2Length(o[0] - o[Q - 1]);
    // Written as a negation so that a NaN total fails too. A single point, or points that all
    // coincide, also end here.
    if (!(total > 0.0))
        return -1;
    for (int32_t i = 1; i < Q; ++i)
        h[i] /= total;
    return 0;
}

// ---- Rebuild ------------------------------------------------------------------------

int ObjectX::rebuildMesh(int mode)
{
    builtMesh_.clear();
    worldVertices_.step = worldNormals_.step = texTangents_.step = texBinormals_.step = 100;
    ObjectXStyle* style = extrusionStyle();
    if (!style)
        return -1;
    ProfileBase* face = faceProfile();
    // Mode 0 differs when the last build was for render, any other mode when it was not. A switch
    // in either direction makes the caps due even if no counter moved.
    const bool modeDiffers = mode == 0 ? (rebuildFlags_ & kBuiltForRender) != 0 : (rebuildFlags_ & kBuiltForRender) == 0;
    // Decided before prepareFace runs, because that call rebuilds the outline and hands out the
    // address of cachedFaceCounter_; compared afterwards, a changed face could look unchanged.
    const bool capsDue = !face || face->changeCounter() != cachedFaceCounter_ ||
                         style->styleCounter() != cachedStyleCounter_ || (rebuildFlags_ & kDirty) || modeDiffers;
    auto noteBuilt = [&]() {
        rebuildFlags_ &= ~kDirty;
        if (mode != 0)
            rebuildFlags_ |= kBuiltForRender;
        else
            rebuildFlags_ &= ~kBuiltForRender;
        // Every counter as the build leaves it: a profile serving twice
        // (face and bevel) was rebuilt at another tolerance meanwhile.
        if (face)
            cachedFaceCounter_ = face->changeCounter();
        cachedStyleCounter_ = style->styleCounter();
        cachedBevelCounter_ = style->bevelCounter();
        ProfileBase* perim = style->perimProfile();
        ProfileBase* hole = style->holeProfile();
        cachedPerimCounter_ = perim ? perim->changeCounter() : 0;
        cachedHoleCounter_ = hole ? hole->changeCounter() : 0;
    };

    PolyShape2 region;
    // A face that cannot be prepared is not an error to the caller: the built mesh stays empty,
    // the bounds collapse to zero and the result is 0.
    if (prepareFace(mode, region) != 0) {
        // Counted as built, with every counter read: nothing repeats until
        // something changes.
        noteBuilt();
        rebuildFlags_ &= ~kBoundsStale;
        rebuildFlags_ |= kWorldStale;
        bounds_.x = bounds_.y = bounds_.z = Range(0.0, 0.0);
        bumpChangeCounter(geometryVersion_);
        return 0;
    }

    if (style->hasPart(ObjectXStyle::kFrontPart) || style->hasPart(ObjectXStyle::kBackPart)) {
        // The caps work on a copy because merging and slicing alter the vertices, while
        // sweepBevels still needs the region as prepareFace left it.
        PolyShape2 copy(region);
        copy.removeDuplicateVertices(0.001, 0.0);
        if (capsDue) {
            if (meshingOn_) {
                const Vec2 tiles = tileSize();
                // Cutting along the tile grid first is what lets extractSweepPolygons give a whole
                // piece one tile number, taken from its centre.
                copy.sliceByGrid(tiles.x, tiles.y, 0.0, 0.0, 0);
            }
            capsMesh_.clear();
            extractSweepPolygons(copy, style->depth(), capsMesh_);
        }
        // capsMesh_ is kept apart as a cache. When the caps are not due, the ones from an earlier
        // build are copied from it and not extracted again.
        builtMesh_.assign(capsMesh_);
    }
    if (style->depth() != 0.0 && (style->hasPart(ObjectXStyle::kPerimPart) || style->hasPart(ObjectXStyle::kHolePart)))
        if (sweepBevels(mode, region) != 0)
            return -1;
    computeTangentFrames();
    noteBuilt();
    rebuildFlags_ |= kWorldStale;
    // Measured here, not through updateBounds: a profile that is both the
    // face and a bevel changes its counter within the build, and asking
    // whether to rebuild again would never end.
    measureBounds();

    // The origin moves to the centre of the bounds (a character keeps its
    // own) without moving the object in the scene.
    TransformValue& local = localTransform();
    // Taken before the origin and the order change, then put back by setMatrix, so the placement
    // stays the same about the new origin. Bounds of 2 to 6 in x give an origin x of 4.
    const Matrix4 m = local.matrix();
    if (!isTextCharacter())
        local.setOrigin(Vec3((bounds_.x.min + bounds_.x.max) / 2.0, (bounds_.y.min + bounds_.y.max) / 2.0,
                             (bounds_.z.min + bounds_.z.max) / 2.0));
    local.setOrder("trs");
    local.setMatrix(m);
    bumpChangeCounter(geometryVersion_);
    trimStorage();
    return 0;
}

void ObjectX::trimStorage()
{
    // Each array's capacity is set to its count; the grow step follows.
    auto trim = [](auto& array) {
        const int32_t count = array.count;
        array.setCapacity(count);
        // The step is a quarter of the count but never below 10: 200 entries give 50, while 40
        // entries and 39 entries both give 10.
        array.step = count >= 40 ? count / 4 : 10;
    };
    trim(worldVertices_);
    trim(worldNormals_);
    trim(texTangents_);
    trim(texBinormals_);
    capsMesh_.trimStorage();
    builtMesh_.trimStorage();
}

// ---- Face -----------------------------------------------------------------------------

int ObjectX::prepareFace(int mode, PolyShape2& region)
{
    NamedObject* bound = static_cast<NamedObject*>(face_.value());
    // The raw binding is tested before the typed one so that a missing object and an object of the
    // wrong kind get different messages.
    if (!bound) {
        engineDiagnostic("profile '%s' not found.", face_.name());
        return -1;
    }
    ProfileBase* face = faceProfile();
    if (!face) {
        engineDiagnostic("'%s' is not a profile.", bound->name());
        return -1;
    }
    const double t = mode == 1 ? flatRender_ : flatPreview_;
    // Half the flatness is asked of the outline, but never less than kLeastTolerance, so a
    // flatness of 0 still gives a usable value.
    OutlineMesh2* outline = face->buildOutline(std::max(t / 2.0, kLeastTolerance), hardShadingAngle_, &cachedFaceCounter_);
    if (!outline) {
        engineDiagnostic("'%s' has no geometry.", face->name());
        return -1;
    }
    GrowArray<int32_t> pointIndices, texIndices, normalIndices;
    GrowArray<Vec2> p{0, 64}, m{0, 64}, loopP{0, 64}, loopM{0, 64};
    for (int32_t i = 0; i < outline->polygonCount(); ++i) {
        int32_t kind = 0, group = 0;
        outline->polygon(i, &kind, &group, pointIndices, texIndices, normalIndices);
        const int32_t n = pointIndices.count;
        if (n <= 2)
            continue;
        if (normalIndices.count != n) {
            engineDiagnostic("missing normals on profile.");
            continue;
        }
        p.setCount(n);
        m.setCount(n);
        bool inside = true;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = pointIndices[k], b = normalIndices[k];
            // Indices are checked before they are used. One bad index drops the whole polygon,
            // since a loop lacking a corner would have another shape; the remaining polygons still
            // go in.
            inside = inside && a >= 0 && a < outline->pointCount() && b >= 0 && b < outline->normalCount();
            if (!inside)
                break;
            p[k] = *outline->point(a);
            m[k] = vec2Normalized(*outline->normal(b)) * -1.0;
        }
        if (!inside)
            continue;
        // The loop is made to start at its lowest corner, the leftmost one on a tie, wherever the
        // outline began. For (1,0), (0,0), (0,1), (1,1) that is s = 1, and the corners are then
        // read as 1, 2, 3, 0. Points and normals turn together.
        int32_t s = 0;
        for (int32_t k = 1; k < n; ++k)
            if (p[k].y < p[s].y || (p[k].y == p[s].y && p[k].x < p[s].x))
                s = k;
        loopP.setCount(n);
        loopM.setCount(n);
        for (int32_t k = 0; k < n; ++k) {
            loopP[k] = p[(s + k) % n];
            loopM[k] = m[(s + k) % n];
        }
        region.addLoop(loopP, loopM);
    }
    if (region.prec.count == 0)
        return -1;
    region.orientAllLoops();
    // Used without a null test: rebuildMesh has already returned when there is no style.
    ObjectXStyle* style = extrusionStyle();
    // The offset has a least size of 0.03. A setting of -0.01 becomes 0.03, while -0.5 passes
    // unchanged with its sign.
    const double offset = std::fabs(style->frontFaceOffset()) > 0.03 ? style->frontFaceOffset() : 0.03;
    buildFacePolygon(region, offset, hardShadingAngle_);
    // Done after buildFacePolygon, which replaces the region's entries, vertices and normals; an
    // earlier pull-back would be applied to the outline before its offset.
    if (style->spikeAngle() != 0.0)
        region.pullBackSpikes(style->spikeAngle(), style->pullBackDistance());
    return 0;
}

int buildFacePolygon(PolyShape2& region, double offset, double angle)
{
    GrowArray<int32_t> starts, depths, ids{0, 64};
    region.orientLoops(starts, depths);
    PolyShape2 merged;
    GrowArray<Vec2> P{0, 64}, Q{0, 64}, kept{0, 64}, normals{0, 64};
    for (int32_t l = 0; l < starts.count; ++l) {
        loopPoints(region, starts[l], ids, P);
        if (P.count == 0)
            continue;
        fanMeshFace(P, offset, Q);
        kept.count = 0;
        kept.append(Q[0]);
        // Compared with the last point kept, not the previous one, so a run of tiny steps cannot
        // vanish altogether. The limit is a distance of 0.01: of points at 0, 0.004, 0.008 and
        // 0.012 on a line, the first and last stay.
        for (int32_t k = 1; k < Q.count; ++k)
            if (vec2LengthSquared(Q[k] - kept[kept.count - 1]) > 0.0001)
                kept.append(Q[k]);
        // The same test across the closing edge, where the loop above does not look.
        if (kept.count > 1 && vec2LengthSquared(kept[kept.count - 1] - kept[0]) < 0.0001)
            --kept.count;
        // A loop that shrank to fewer than three distinct points encloses nothing and is left out
        // of the result.
        if (kept.count > 2) {
            cornerNormals(kept, normals);
            merged.addLoop(kept, normals);
        }
    }
    merged.mergeSharedVertices();

    // Hard corners: the corner's vertex is visited twice in a row, so that
    // each of its two edges gets a normal of its own.
    const double c = std::cos(std::max(angle, 0.0) * 0.01745329278);
    // Fixed before the loop, so entries appended for hard corners are not examined themselves.
    const int32_t before = merged.prec.count;
    for (int32_t e = 0; e < before; ++e) {
        if (!merged.isLive(e))
            continue;
        const int32_t f = merged.liveNext(e);
        if (f < 0)
            continue;
        // If f was handled earlier, g may be the doubled entry of the next corner. It has the same
        // vertex, so the direction of the second edge is unaffected.
        const int32_t g = merged.liveNext(f);
        if (g < 0)
            continue;
        const Vec2 A = merged.vertexOf(e), B = merged.vertexOf(f), D = merged.vertexOf(g);
        Vec2 u = B - A, w = D - B;
        if (vec2Length(u) < 0.0001 || vec2Length(w) < 0.0001)
            continue;
        u = vec2Normalized(u);
        w = vec2Normalized(w);
        if (u.dot(w) < c) {
            // The new entry carries f's vertex and leads on to f, turning e, f, g into e, added,
            // f, g. The index is stored first because the append may move the array that e lives
            // in.
            const int32_t added = merged.prec.append(PrecEntry{merged.prec[f].vertexID, f});
            merged.prec[e].next = added;
        }
    }
    region.prec.assign(merged.prec);
    region.vertices.assign(merged.vertices);
    region.vertexNormals.assign(merged.vertexNormals);
    return 0;
}

// ---- Caps -------------------------------------------------------------------------------

int ObjectX::extractSweepPolygons(PolyShape2 W, double d, PolyMesh& K)
{
    ObjectXStyle* style = extrusionStyle();
    if (!style)
        return -1;
    const bool front = style->hasPart(ObjectXStyle::kFrontPart), back = style->hasPart(ObjectXStyle::kBackPart);
    if (!front && !back)
        return 0;
    Range bx, by;
    for (const Vec2& v : W.vertices) {
        bx.include(v.x);
        by.include(v.y);
    }
    // K has to come in empty, as rebuildMesh leaves it: the back loop below copies every vertex in
    // K, and backStart plus an index of W finds the right twin only then.
    const int32_t frontStart = K.vertexCount();
    const double spanX = bx.max - bx.min, spanY = by.max - by.min;
    for (const Vec2& v : W.vertices) {
        K.addVertex(Vec3(v.x, v.y, d / 2.0));
        // Texture coordinates run from 0 to 1 over the bounding box, so x = 3 in a box from 2 to 6
        // gives 0.25. A box without width or height gives 0 in place of a division by zero.
        K.addTexCoord(Vec3(spanX > 0.0 ? (v.x - bx.min) / spanX : 0.0, spanY > 0.0 ? (v.y - by.min) / spanY : 0.0, 0.0));
        K.addNormal(Vec3(0.0, 0.0, 1.0));
    }
    int32_t backStart = frontStart;
    if (d > 0.0) {
        backStart = K.vertexCount();
        for (int32_t i = 0; i < backStart; ++i) {
            // Held by value, since adding to K may move its storage. The back gets u mirrored,
            // 0.25 becoming 0.75, so the texture reads the right way round from behind.
            const Vec3 v = K.vertex(i), t = K.texCoord(i);
            K.addVertex(Vec3(v.x, v.y, -d / 2.0));
            K.addTexCoord(Vec3(1.0 - t.x, t.y, 0.0));
            K.addNormal(Vec3(0.0, 0.0, -1.0));
        }
    }
    const int32_t frontSlot = style->frontMaterialIndex(), backSlot = style->backMaterialIndex();
    const Vec2 tiles = tileSize();
    const bool tiled = meshingOn_ && positiveFinite(tiles.x) && positiveFinite(tiles.y);
    int64_t x0 = 0, y0 = 0, nx = 1, ny = 1;
    if (positiveFinite(tiles.x) && positiveFinite(tiles.y) && std::isfinite(bx.min) && std::isfinite(by.min)) {
        // Clamped while still a double, because converting a value outside the integer's range is
        // undefined.
        auto clampTiles = [](double v) { return std::max(-1e9, std::min(1e9, std::trunc(v))); };
        x0 = static_cast<int64_t>(clampTiles(bx.min / tiles.x - 0.5));
        y0 = static_cast<int64_t>(clampTiles(by.min / tiles.y - 0.5));
        // With tiles 10 wide and x from 3 to 27, x0 is trunc(-0.2) = 0 and the last column is
        // trunc(3.2) = 3, so nx is 4.
        nx = static_cast<int64_t>(clampTiles(bx.max / tiles.x + 0.5)) - x0 + 1;
        ny = static_cast<int64_t>(clampTiles(by.max / tiles.y + 0.5)) - y0 + 1;
        nx = std::max<int64_t>(1, std::min<int64_t>(nx, kMaxTilesPerSide));
        ny = std::max<int64_t>(1, std::min<int64_t>(ny, kMaxTilesPerSide));
    }

    W.buildPointGrid();
    const int32_t E0 = W.prec.count;
    GrowArray<int32_t> list{0, 256}, corners{0, 256}, reversed{0, 256};
    // Extraction may add entries to W, so the loop also stops once they exceed three times the
    // starting number: 8 entries allow up to 24. The product is 64-bit to avoid overflow.
    while (3 * int64_t(E0) >= W.prec.count) {
        if (W.extractPolygon(list, 256) <= 0) {
            engineDiagnostic("extractPolygon exception, extractLoop called.");
            // The rest is capped with whole loops, however long.
            if (W.extractLoop(list, W.prec.count + 1) <= 0)
                break;
        }
        const int32_t n = list.count;
        // Flattens a there-and-back spike: in 5, 7, 5, 8, 9 the 7 becomes 5, and the pass below
        // reduces the list to 5, 8, 9. Running i up to n lets the modulo cover corner 0 as well.
        for (int32_t i = 1; i <= n && n > 0; ++i)
            if (list[(i - 1) % n] == list[(i + 1) % n])
                list[i % n] = list[(i - 1) % n];
        corners.count = 0;
        for (int32_t i = 0; i < n; ++i)
            if (i == 0 || W.vertices[list[i]] != W.vertices[list[i - 1]])
                corners.append(list[i]);
        if (corners.count > 1 && W.vertices[corners[corners.count - 1]] == W.vertices[corners[0]])
            --corners.count;
        if (corners.count < 3)
            continue;
        int64_t T = 1;
        if (tiled) {
            Vec2 centre(0.0, 0.0);
            for (int32_t k = 0; k < corners.count; ++k)
                centre = centre + W.vertices[corners[k]];
            centre = centre * (1.0 / corners.count);
            // Tiles are numbered row by row from 1. With 10 by 10 tiles, x0 = y0 = 0 and nx = 4, a
            // centre at (12, 25) is in row 2, column 1, giving 2 * 4 + 1 + 1 = 10.
            T = static_cast<int64_t>(std::trunc((centre.y - y0 * tiles.y) / tiles.y)) * nx +
                static_cast<int64_t>(std::trunc((centre.x - x0 * tiles.x) / tiles.x)) + 1;
        }
        if (front) {
            for (int32_t k = 0; k < corners.count; ++k)
                corners[k] += frontStart;
            K.addPolygon(0, frontSlot, corners.count, corners.data, corners.count, corners.data, corners.count,
                         corners.data, static_cast<int32_t>(T));
            // The shift is undone because the back cap counts from backStart with the plain
            // indices of W.
            for (int32_t k = 0; k < corners.count; ++k)
                corners[k] -= frontStart;
        }
        // Back tiles are numbered after the front ones: with 12 tiles, front tile 10 has 22 behind
        // it.
        T += nx * ny;
        if (back && style->depth() > 0.0) {
            reversed.setCount(corners.count);
            // The corners run backwards so that the polygon faces -z, in agreement with the back
            // normals.
            for (int32_t k = 0; k < corners.count; ++k)
                reversed[k] = backStart + corners[corners.count - 1 - k];
            K.addPolygon(0, backSlot, reversed.count, reversed.data, reversed.count, reversed.data, reversed.count,
                         reversed.data, static_cast<int32_t>(T));
        }
    }
    return 0;
}
