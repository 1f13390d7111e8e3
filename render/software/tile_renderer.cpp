/*
 * Turns a scene into screen tiles holding the triangles that may touch them. The constructor
 * checks the settings, derives the camera scales, creates the tiles and has gatherObject()
 * transform, cull, clip and bin the triangles of the chosen objects. Rendering waits until tile()
 * is called with an index into the list of non-empty tiles, and releaseTile() frees a tile once it
 * is done with. Screen positions are in subpixels, grid to a pixel along each axis, and depth is
 * the distance along the camera's -z axis.
 */
#include "render/software/tile_renderer.h"

#include "foundation/allocate.h"
#include "foundation/diagnostics.h"
#include "foundation/engine_errors.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "render/records/render_mesh.h"
#include "render/software/visibility_tile.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr int32_t kMaxGrid = 5;
constexpr double kInt32Max = double(std::numeric_limits<int32_t>::max());

bool finite3(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// floor(v) brought into lo ... hi before the conversion.
int32_t floorInto(double v, int32_t lo, int32_t hi)
{
    // The negated test also sends a value that is not a number to lo; converting such a value to
    // an integer would be undefined.
    if (!(v >= double(lo)))
        return lo;
    if (v > double(hi))
        return hi;
    return int32_t(std::floor(v));
}

// A surface that no fragment behind it can show through. Shadow catchers
// and grid wireframes are left transparent by their shading wherever they
// draw nothing, so they never count as opaque.
bool isOpaqueSurface(const MaterialX* m)
{
    return m && m->transparency() == 0.0 && !(m->channelFlags & kChannelTransparencyMap) && m->style != WIREFRAME &&
           m->style != SHADOW_CATCHER && m->style != GRID_WIREFRAME && m->warpOptions[1] == 0;
}

bool isLineStyle(const MaterialX* m) { return m && (m->style == WIREFRAME || m->style == HIDDENLINE); }

}  // namespace

void* TileRenderer::operator new(size_t size) { return allocateOrThrow(size); }
void TileRenderer::operator delete(void* block) { freeBlock(block); }

// The size tests come before the integer conversions, which would be undefined for values out of
// range. The constructor repeats this check, so a caller may skip it and catch the exception
// instead.
int TileRenderer::check(SceneBase* scene, const TileSettings& settings, CameraBase* camera)
{
    if (settings.grid < 1 || settings.grid > kMaxGrid)
        return kBadGrid;
    if (settings.tileArea < 1)
        return kBadTileArea;
    const double g = settings.grid;
    // Comparisons written so that a value that is not a number fails them.
    if (!(settings.width >= 1.0 && settings.height >= 1.0) || !(g * settings.width <= kInt32Max) ||
        !(g * settings.height <= kInt32Max))
        return kBadSize;
    const int64_t w = int64_t(g * settings.width), h = int64_t(g * settings.height);
    // A tile area of 10000 at grid 2 gives a side of 100 * 2 = 200 subpixels; an image 1280
    // subpixels wide then needs 1279 / 200 + 1 = 7 columns.
    const int64_t side = int64_t(std::sqrt(double(settings.tileArea))) * settings.grid;
    const int64_t across = (w - 1) / side + 1, down = (h - 1) / side + 1;
    // Tiles are cut off at the image border, so a large tile area counts only for the subpixels
    // the image really has.
    const int64_t tileCells = (side < w ? side : w) * (side < h ? side : h);
    // Tile counts and one tile's subpixels are counted in 32 bits.
    if (across * down > int64_t(kInt32Max) || tileCells > int64_t(kInt32Max))
        return kBadTileArea;
    if (!scene)
        return kNoCamera;
    if (!camera && !scene->findCamera("dflt_cam"))
        return kNoCamera;
    return kSettingsOk;
}

TileRenderer::TileRenderer(SceneBase* scene, const TileSettings& settings, CameraBase* camera, bool shadowPass)
{
    if (check(scene, settings, camera) != kSettingsOk)
        throw eBaseError(kRefusedSettings);
    engineDiagnostic("creating visibility tiles...");
    grid_ = settings.grid;
    // Fractions of a subpixel are dropped: width 100.5 at grid 3 gives 301.
    width_ = int32_t(grid_ * settings.width);
    height_ = int32_t(grid_ * settings.height);
    pixelAspect_ = settings.pixelAspect;
    meshMode_ = settings.meshMode;

    camera_ = camera ? camera : static_cast<CameraBase*>(scene->findCamera("dflt_cam"));
    lens_ = camera_->lens();
    nearClip_ = camera_->nearClip();
    farClip_ = camera_->farClip();
    cameraInverse_ = camera_->worldMatrix().inverse();

    const double W = width_, H = height_;
    const double ia = W / H;
    const double ca = settings.aspectOverride != 0.0 ? settings.aspectOverride : camera_->aspect();
    perspective_ = camera_->projection() == CameraBase::PERSPECTIVE ? 1 : 0;
    if (perspective_) {
        const double A = camera_->aperture();
        // Both branches keep sx_ / sy_ at 1 / pixelAspect_. An image at least as wide in
        // proportion as the camera's aspect has sx_ divided by the pixel aspect; a narrower one
        // has sy_ multiplied by it. With a pixel aspect of 1 both scales are W / A.
        if (ia >= ca) {
            sx_ = W / (A * pixelAspect_);
            sy_ = H / (A / ia);
        } else {
            sx_ = W / A;
            sy_ = H / (A / (ia * pixelAspect_));
        }
    } else {
        const double ow = camera_->orthoWidth();
        // Scaling vertically fits width and height separately and may stretch the picture.
        // Otherwise one scale fills the image and crops the rest: with ow = 10, ca = 2 and a 100 x
        // 100 image it is 100 / 5 = 20, so only 5 of the 10 units of width are seen.
        if (camera_->scaleVertically()) {
            sx_ = W / ow;
            sy_ = H / (ow / ca);
        } else if (ca >= ia) {
            sx_ = sy_ = H / (ow / ca);
        } else {
            sx_ = sy_ = W / ow;
        }
    }
    occlusion_ = settings.occlusion;
    // Factors that take a subpixel position back to camera space, for depthPlane(). Entries 0 to 3
    // serve the orthographic case, x = X * [0] - [2]; entries 4 to 7 are the same divided by the
    // lens and give x / distance.
    projection_[0] = 1.0 / sx_;
    projection_[1] = 1.0 / sy_;
    projection_[2] = projection_[0] * (W / 2.0);
    projection_[3] = (H / 2.0) * projection_[1];
    projection_[4] = 1.0 / (sx_ * lens_);
    projection_[5] = 1.0 / (sy_ * lens_);
    projection_[6] = projection_[4] * (W / 2.0);
    projection_[7] = (H / 2.0) * projection_[5];

    try {
        engineDiagnostic("Maximum Tile Area set to %d subpixels.", settings.tileArea);
        tileSide_ = int32_t(std::sqrt(double(settings.tileArea))) * grid_;
        tilesAcross_ = (width_ - 1) / tileSide_ + 1;
        tilesDown_ = (height_ - 1) / tileSide_ + 1;
        engineDiagnostic("Screen tiled to %d sections.", tilesAcross_ * tilesDown_);
        tiles_.setCapacity(tilesAcross_ * tilesDown_);
        for (int32_t column = 0; column < tilesAcross_; ++column) {
            // Worked out in 64 bits because x + tileSide_ can pass the 32-bit range before it is
            // cut to the image's last subpixel.
            const int64_t x = int64_t(column) * tileSide_;
            const int32_t x1 = int32_t(x + tileSide_ - 1 < width_ - 1 ? x + tileSide_ - 1 : width_ - 1);
            for (int32_t row = 0; row < tilesDown_; ++row) {
                const int64_t y = int64_t(row) * tileSide_;
                const int32_t y1 = int32_t(y + tileSide_ - 1 < height_ - 1 ? y + tileSide_ - 1 : height_ - 1);
                // The empty slot comes first, so a tile is never created without a place to own
                // it; if its creation throws, deleteTiles() finds a null there. Tiles are stored
                // column by column, which binTriangle() relies on for its index.
                tiles_.append(nullptr);
                tiles_[tiles_.count - 1] = new VisibilityTile(this, int32_t(x), x1, int32_t(y), y1, grid_);
            }
        }

        triangleCount_ = 0;
        const int32_t objectCount = scene->objectCount();
        NamedObject* firstSelected = scene->selectionCount() > 0 ? scene->selected(0) : nullptr;
        for (int32_t i = 0; i < objectCount; ++i) {
            auto* object = static_cast<ObjectBase*>(scene->object(i));
            if (!object || !object->isActive() || object->opacity == 0.0)
                continue;
            // With selectedOnly just the first object of the selection is drawn, even when several
            // are selected.
            if (settings.selectedOnly && (object != firstSelected || !object->isSelected()))
                continue;
            gatherObject(object, i, shadowPass);
        }
        engineDiagnostic("Scene contains %d triangles.", triangleCount_);

        // Callers see only tiles with triangles: tile(i) and releaseTile(i) go through this list,
        // so their i is not a position on the screen.
        for (int32_t i = 0; i < tiles_.count; ++i)
            if (tiles_[i]->hasTriangles())
                order_.append(i);
        engineDiagnostic("setup done...");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the tiles made so far are
        // deleted here.
        deleteTiles();
        throw;
    }
}

TileRenderer::~TileRenderer()
{
    // Tiles go first, so that a block handed back during their deletion is still freed by the loop
    // below.
    deleteTiles();
    for (int32_t i = 0; i < spareBlocks_.count; ++i)
        freeBlock(spareBlocks_[i]);
}

// The caller holds the block until it passes it to returnFragmentBlocks(). Nothing here clears a
// reused block, so its old contents must not be relied on.
Fragment* TileRenderer::takeFragmentBlock()
{
    if (spareBlocks_.count > 0)
        return spareBlocks_[--spareBlocks_.count];
    return static_cast<Fragment*>(allocateOrThrow(sizeof(Fragment) * size_t(VisibilityTile::kFragmentsPerBlock)));
}

void TileRenderer::returnFragmentBlocks(GrowArray<Fragment*>& blocks)
{
    for (int32_t i = 0; i < blocks.count; ++i) {
        // If the spare list cannot grow, the block is freed, so a lack of memory neither leaks it
        // nor throws from here.
        try {
            spareBlocks_.append(blocks[i]);
        } catch (...) {
            freeBlock(blocks[i]);  // no room to keep it: let it go
        }
    }
    blocks.count = 0;
}

// Together with returnCells() this keeps the larger of two arrays in reserve, so that later tiles
// can reuse its storage. The swap does not clear the cells, and the caller must set them before
// use.
void TileRenderer::takeCells(GrowArray<Fragment*>& cells)
{
    if (spareCells_.capacity > cells.capacity)
        std::swap(cells, spareCells_);
}

void TileRenderer::returnCells(GrowArray<Fragment*>& cells)
{
    if (cells.capacity > spareCells_.capacity)
        std::swap(cells, spareCells_);
}

void TileRenderer::deleteTiles()
{
    for (int32_t i = 0; i < tiles_.count; ++i) {
        delete tiles_[i];
        tiles_[i] = nullptr;
    }
    tiles_.count = 0;
}

// Renders the tile on each call and returns it still owned by the renderer. The result is null for
// an index out of range and for a tile already released.
VisibilityTile* TileRenderer::tile(int32_t i)
{
    engineDiagnostic("getting tile %d", i);
    if (i < 0 || i >= order_.count)
        return nullptr;
    VisibilityTile* t = tiles_[order_[i]];
    if (t)
        t->render();
    return t;
}

void TileRenderer::releaseTile(int32_t i)
{
    if (i < 0 || i >= order_.count)
        return;
    delete tiles_[order_[i]];
    // The null keeps a later tile(i) or deleteTiles() from touching the freed tile.
    tiles_[order_[i]] = nullptr;
}

Vec3 TileRenderer::projectPoint(const Vec3& p) const
{
    const double d = -p.z;
    double x = p.x, y = p.y;
    // The camera looks down -z, so d is positive in front of it. At distance 10 with lens 50, x =
    // 2 becomes 10 before scaling; the image centre is then moved to half the width and height. A
    // point at distance 0 skips the division.
    if (perspective_ && d != 0.0) {
        x = x * lens_ / d;
        y = y * lens_ / d;
    }
    return Vec3(x * sx_ + width_ / 2.0, y * sy_ + height_ / 2.0, d);
}

Matrix4 TileRenderer::objectToCamera(ObjectBase* object) const
{
    // The object's world matrix is applied first, then the step from world to camera.
    return Matrix4::multiply(object->worldMatrix(), cameraInverse_);
}

// Start and end are inclusive subpixels. With side 200, 150 to 450 gives tiles 0 to 2. A range off
// the image gives 0 to -1, so the caller's loop does not run.
void TileRenderer::tileRange(int32_t start, int32_t end, int32_t side, int32_t tiles, int32_t extent, int32_t* first,
                             int32_t* last)
{
    if (end < 0 || start > extent - 1) {
        *first = 0;
        *last = -1;
        return;
    }
    *first = start <= 0 ? 0 : start / side;
    const int32_t byEnd = end / side;
    *last = byEnd < tiles - 1 ? byEnd : tiles - 1;
}

// Transforms each vertex once, then splits the polygons into fans and bins the triangles that
// survive. The point arrays are shared between objects and overwritten by the next call.
void TileRenderer::gatherObject(ObjectBase* object, int32_t index, bool shadowPass)
{
    if (!shadowPass && object->hideFrontFaces && object->hideBackFaces)
        return;
    PolyMesh* mesh = object->mesh(meshMode_);
    if (!mesh)
        return;
    const Matrix4 toCamera = objectToCamera(object);
    const int32_t vertexCount = mesh->vertexCount();
    cameraPoints_.setCount(vertexCount);
    screenPoints_.setCount(vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        cameraPoints_[i] = toCamera.transformPoint(mesh->vertex(i));
        screenPoints_[i] = projectPoint(cameraPoints_[i]);
    }

    const bool culling = object->hideFrontFaces || object->hideBackFaces;
    const bool faded = object->opacity > 0.0 && object->opacity < 1.0;
    const bool useBack = object->useBackMaterials != 0;
    bool lineStyles = false, thicken = false;
    PolygonRefs refs;
    const int32_t polygonCount = mesh->polygonCount();
    for (int32_t f = 0; f < polygonCount; ++f) {
        mesh->polygonRefs(f, refs);
        if (refs.kind != kMeshPolygon || refs.cornerCount < 3)
            continue;
        const int32_t* c = refs.vertexIndices;
        bool validCorners = true;
        for (int32_t k = 0; k < refs.cornerCount; ++k)
            validCorners = validCorners && c[k] >= 0 && c[k] < vertexCount;
        if (!validCorners)
            continue;
        MaterialX* front = object->slotMaterial(f, 1);
        MaterialX* back = useBack ? object->slotMaterial(f, 0) : front;

        if (culling) {
            // Repeated first corners would give a plane without direction, so the facing test then
            // starts at corner 1.
            const int32_t o = refs.cornerCount > 3 && c[0] == c[1] ? 1 : 0;
            Plane plane;
            plane.fromPoints(cameraPoints_[c[o]], cameraPoints_[c[o + 1]], cameraPoints_[c[o + 2]]);
            // In perspective the sign of d tells on which side of the plane the eye, at the
            // origin, lies. Orthographic rays all run along z, so the normal's z part decides.
            const bool facing = perspective_ ? plane.d >= 0.0 : plane.c >= 0.0;
            if (facing ? object->hideFrontFaces : object->hideBackFaces)
                continue;
        }

        for (int32_t k = 0; k + 2 < refs.cornerCount; ++k) {
            const int32_t v[3] = {c[0], c[k + 1], c[k + 2]};
            const Vec3 cam[3] = {cameraPoints_[v[0]], cameraPoints_[v[1]], cameraPoints_[v[2]]};
            const Vec3 scr[3] = {screenPoints_[v[0]], screenPoints_[v[1]], screenPoints_[v[2]]};
            // Here z is the distance from projectPoint(). Triangles only partly in front of the
            // near plane go on to clipNear().
            if (scr[0].z < nearClip_ && scr[1].z < nearClip_ && scr[2].z < nearClip_)
                continue;
            if (!finite3(cam[0]) || !finite3(cam[1]) || !finite3(cam[2]))
                continue;
            Plane plane;
            plane.fromPoints(cam[0], cam[1], cam[2]);
            const bool frontFacing = perspective_ ? plane.d > 0.0 : plane.c > 0.0;
            MaterialX* material = frontFacing ? front : back;
            if (shadowPass && material && material->style == MATTE)
                continue;

            BinnedTriangle record;
            // Drops triangles seen exactly edge-on, whose depth cannot be written as a function of
            // the screen position.
            if (!depthPlane(plane, record.depthPlane))
                continue;
            if (!baryPlanes(scr[0], scr[1], scr[2], record.bary0, record.bary1))
                continue;
            if (perspective_) {
                const double* p = record.depthPlane;
                // Weights are not linear on the screen in perspective, but weight / distance is,
                // so each plane is scaled by 1 / distance at its corner. Halfway on screen between
                // corner 0 at distance 2 and corner 2 at distance 4, bary0 gives 0.25 and the
                // depth plane 0.375; their quotient, 2/3, is the true weight.
                const double w0 = p[0] * scr[0].x + p[1] * scr[0].y + p[2];
                const double w1 = p[0] * scr[1].x + p[1] * scr[1].y + p[2];
                if (w0 != 0.0)
                    for (double& e : record.bary0)
                        e *= w0;
                if (w1 != 0.0)
                    for (double& e : record.bary1)
                        e *= w1;
            }
            record.object = object;
            record.objectIndex = index;
            record.polygonIndex = f;
            record.fanIndex = k;
            record.flags = 0;
            if (occlusion_ && isOpaqueSurface(material))
                record.flags = faded ? BinnedTriangle::kOpaque | BinnedTriangle::kFaded : BinnedTriangle::kOpaque;
            if (frontFacing)
                record.flags |= BinnedTriangle::kFrontFacing;
            record.material = material;
            lineStyles = lineStyles || isLineStyle(material);
            thicken = thicken || (isLineStyle(material) && material->thickenSilhouette());
            // The planes in the record come from the unclipped triangle and hold for every piece
            // clipping makes of it.
            clipAndBin(cam, record);
        }
    }

    // The line styles draw along the outlines and the silhouette, which the
    // tiles read when they rasterise.
    if (lineStyles)
        collectOutlineEdges(object, *mesh, OutlineGrouping::kSmoothingGroup);
    // Has to run before the next object is gathered, while screenPoints_ still holds this mesh's
    // vertices.
    if (thicken && object->renderMesh())
        object->renderMesh()->buildSilhouetteEdges(*mesh, screenPoints_);
}

// Solves the triangle's plane for depth at a screen position (X, Y) as out[0] * X + out[1] * Y +
// out[2]. The result is 1 / distance in perspective and the distance itself in the orthographic
// case; each is linear on the screen.
bool TileRenderer::depthPlane(const Plane& plane, double out[3]) const
{
    const double* k = projection_;
    if (perspective_) {
        if (plane.d == 0.0)
            return false;
        out[0] = -(plane.a * k[4] / plane.d);
        out[1] = -(plane.b * k[5] / plane.d);
        out[2] = (plane.c + plane.a * k[6] + plane.b * k[7]) / plane.d;
    } else {
        if (plane.c == 0.0)
            return false;
        out[0] = plane.a * k[0] / plane.c;
        out[1] = plane.b * k[1] / plane.c;
        out[2] = (plane.d - plane.a * k[2] - plane.b * k[3]) / plane.c;
    }
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

bool TileRenderer::baryPlanes(const Vec3& p0, const Vec3& p1, const Vec3& p2, double first[3], double second[3])
{
    // D is twice the signed area. The first plane is 1 at p0 and 0 at the other corners, the
    // second is 1 at p1, and the third weight is what remains to 1. For (4, 0), (0, 4), (0, 0) D
    // is 16 and the planes are x / 4 and y / 4.
    const double D = (p0.x - p2.x) * (p1.y - p2.y) - (p0.y - p2.y) * (p1.x - p2.x);
    if (D == 0.0 || !std::isfinite(D))
        return false;
    first[0] = (p1.y - p2.y) / D;
    first[1] = (p2.x - p1.x) / D;
    first[2] = -(first[0] * p2.x + first[1] * p2.y);
    second[0] = (p2.y - p0.y) / D;
    second[1] = (p0.x - p2.x) / D;
    second[2] = -(second[0] * p2.x + second[1] * p2.y);
    // The constant terms suffice: an infinite slope makes them infinite or not a number as well.
    return std::isfinite(first[2]) && std::isfinite(second[2]);
}

// Walks the edges in order and keeps the winding. One corner inside gives 3 points, two give 4,
// three give the triangle unchanged and none gives 0.
int32_t TileRenderer::clipNear(const Vec3 in[3], Vec3 out[4]) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const Vec3& corner = in[i];
        const Vec3& previous = in[(i + 2) % 3];
        const bool inside = -corner.z >= nearClip_;
        const bool previousInside = -previous.z >= nearClip_;
        if (inside != previousInside) {
            // The divisor cannot be 0, since the two corners lie on different sides. With the near
            // plane at 1, corner z = -3 and previous z = -0.5, t is 0.8 and the new point has z =
            // -1.
            const double t = (corner.z + nearClip_) / (corner.z - previous.z);
            out[n++] = corner * (1.0 - t) + previous * t;
        }
        if (inside)
            out[n++] = corner;
    }
    return n;
}

void TileRenderer::clipAndBin(const Vec3 camera[3], BinnedTriangle& record)
{
    Vec3 q[4];
    const int32_t n = clipNear(camera, q);
    if (n < 3)
        return;
    binTriangle(q[0], q[1], q[2], record);
    // Four points form a convex quad, split along the diagonal from q[0]; both halves share one
    // record.
    if (n == 4)
        binTriangle(q[0], q[2], q[3], record);
}

void TileRenderer::binTriangle(const Vec3& a, const Vec3& b, const Vec3& c, BinnedTriangle& record)
{
    const Vec3 p[3] = {projectPoint(a), projectPoint(b), projectPoint(c)};
    if (!finite3(p[0]) || !finite3(p[1]) || !finite3(p[2]))
        return;
    // Counts pieces after clipping, so a triangle cut into a quad counts twice, and one beside the
    // image is counted as well.
    ++triangleCount_;
    double xMin = p[0].x, xMax = p[0].x, yMin = p[0].y, yMax = p[0].y;
    for (int32_t i = 0; i < 3; ++i) {
        record.x[i] = p[i].x;
        record.y[i] = p[i].y;
        xMin = p[i].x < xMin ? p[i].x : xMin;
        xMax = p[i].x > xMax ? p[i].x : xMax;
        yMin = p[i].y < yMin ? p[i].y : yMin;
        yMax = p[i].y > yMax ? p[i].y : yMax;
    }
    record.yMin = yMin;
    record.yMax = yMax;

    // The sample range, brought into -1 ... size before the integer
    // conversion; every value outside that range finds the same tiles.
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    // The half steps pick the samples whose centres lie in the box: 2.3 to 5.9 gives 2 to 5, with
    // centres 2.5 to 5.5. A sliver between two centres that straddles a tile border can reach no
    // tile.
    tileRange(floorInto(xMin + 0.5, -1, width_), floorInto(xMax - 0.5, -1, width_), tileSide_, tilesAcross_, width_,
              &firstColumn, &lastColumn);
    tileRange(floorInto(yMin + 0.5, -1, height_), floorInto(yMax - 0.5, -1, height_), tileSide_, tilesDown_,
              height_, &firstRow, &lastRow);
    // Goes by the bounding box, so a tile may receive a triangle that passes it by.
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        for (int32_t row = firstRow; row <= lastRow; ++row)
            tiles_[column * tilesDown_ + row]->triangles.append(record);
}
