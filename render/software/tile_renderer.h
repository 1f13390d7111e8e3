#pragma once
// TileRenderer: the front half of the software renderer. For one scene, one
// camera and one set of render settings it projects every renderable
// triangle to screen space at subpixel resolution (the screen's y grows
// upwards, so pixel row 0 is the bottom of the picture), clips it at the
// near plane and bins it into screen tiles (VisibilityTile). A tile turns its
// triangles into per-subpixel fragment lists only when the caller asks for
// it; the caller walks the non-empty tiles in order, reads each tile's
// pixels, then releases the tile.
//
// Settings are checked before anything is built (TileRenderer::check): the
// grid lies in 1 ... 5, the tile area is at least 1, the size is at least one
// pixel and fits 32-bit subpixels, and a camera is given or the scene has
// "dflt_cam".

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "render/software/line_edge.h"

class CameraBase;
class MaterialX;
class ObjectBase;
class PolyMesh;
class SceneBase;
class VisibilityTile;
struct Fragment;
struct PolygonRefs;

// What the tile renderer reads of the render settings.
struct TileSettings {
    double width = 640.0;   // pixels
    double height = 480.0;
    int32_t grid = 3;       // subpixels per pixel side
    int32_t tileArea = 10000;  // largest tile area in pixels (times the grid squared in subpixels)
    int32_t occlusion = 1;  // fully opaque fragments hide what lies behind them
    int32_t meshMode = 1;   // 1 render meshes, 0 preview meshes
    float pixelAspect = 1.0f;
    double aspectOverride = 0.0;  // camera aspect used instead of the camera's own when not 0
    uint8_t selectedOnly = 0;     // only the first selected object
};

// One near-clipped triangle in one tile's list.
struct BinnedTriangle {
    enum Flags : int32_t {
        kOpaque = 1,       // opaque surface (with occlusion on)
        kFrontFacing = 2,  // the camera sees the front of the triangle
        kFaded = 4,        // the object is partly faded
    };

    double x[3], y[3];  // screen corners, subpixels
    ObjectBase* object;
    int32_t objectIndex;   // the object's index in the scene
    int32_t polygonIndex;  // in the object's mesh
    int32_t fanIndex;      // the polygon's corners 0, k + 1, k + 2
    int32_t flags;
    double yMin = 1e20, yMax = -1e20;
    // At screen point (x, y): p[0] x + p[1] y + p[2]. The depth plane gives
    // the depth (orthographic) or 1 / depth (perspective); the barycentric
    // planes the weights of the fan triangle's first and second corner (in
    // perspective times their 1 / depth). All describe the whole fan triangle.
    double depthPlane[3];
    double bary0[3];
    double bary1[3];
    MaterialX* material;  // the material that shades the triangle, or null
};

class TileRenderer {
public:
    enum Check : int32_t {
        kSettingsOk = 0,
        kBadGrid = -1,       // outside 1 ... 5
        kBadTileArea = -2,   // below 1
        kBadSize = -3,       // under one pixel, not a number, or beyond 32-bit subpixels
        kNoCamera = -4,      // none given and no "dflt_cam"
    };
    // Thrown (as eBaseError's code) by the constructor for settings that fail check.
    static constexpr int kRefusedSettings = 102;

    // kSettingsOk, or why the settings cannot be rendered. Allocates nothing.
    static int check(SceneBase* scene, const TileSettings& settings, CameraBase* camera);

    // Sets everything up, gathers and bins every triangle. camera null: the
    // scene's "dflt_cam". The shadow pass keeps culled objects and skips
    // MATTE surfaces.
    TileRenderer(SceneBase* scene, const TileSettings& settings, CameraBase* camera, bool shadowPass);
    ~TileRenderer();
    TileRenderer(const TileRenderer&) = delete;
    TileRenderer& operator=(const TileRenderer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The number of non-empty tiles.
    int32_t tileCount() const { return order_.count; }
    // Rasterises the i-th non-empty tile and returns it; null for an index
    // outside the order or a tile already released. Call it once per tile.
    VisibilityTile* tile(int32_t i);
    // Deletes the i-th non-empty tile.
    void releaseTile(int32_t i);

    // Camera space to screen: (x, y) in subpixels, z the depth.
    Vec3 projectPoint(const Vec3& p) const;

    CameraBase* camera() const { return camera_; }
    int32_t widthInSubpixels() const { return width_; }
    int32_t heightInSubpixels() const { return height_; }
    int32_t grid() const { return grid_; }
    int32_t meshMode() const { return meshMode_; }
    int32_t tileSide() const { return tileSide_; }
    int32_t tilesAcross() const { return tilesAcross_; }
    int32_t tilesDown() const { return tilesDown_; }
    // Every tile, column by column (null once released).
    VisibilityTile* tileAt(int32_t index) const { return tiles_[index]; }
    int32_t allTileCount() const { return tiles_.count; }
    // Index of the i-th non-empty tile among all tiles.
    int32_t orderedTileIndex(int32_t i) const { return order_[i]; }
    // The count of binned (near-clipped) triangles.
    int32_t triangleCount() const { return triangleCount_; }
    bool isPerspective() const { return perspective_ != 0; }
    double nearClip() const { return nearClip_; }
    double farClip() const { return farClip_; }
    double xScale() const { return sx_; }
    double yScale() const { return sy_; }
    // The object-to-camera matrix of an object.
    Matrix4 objectToCamera(ObjectBase* object) const;
    LineEdgeList& lineEdges() { return lineEdges_; }

    // Storage that released tiles hand back for the next tile, so that a
    // frame does not fetch fresh memory for every tile.
    Fragment* takeFragmentBlock();
    void returnFragmentBlocks(GrowArray<Fragment*>& blocks);
    void takeCells(GrowArray<Fragment*>& cells);
    void returnCells(GrowArray<Fragment*>& cells);

    // The screen-space weight planes of a triangle's first and second corner;
    // false for a triangle of no area.
    static bool baryPlanes(const Vec3& p0, const Vec3& p1, const Vec3& p2, double first[3], double second[3]);

    // The tiles (columns first, rows second) whose rectangles overlap the
    // inclusive subpixel range; an empty answer gives first > last.
    static void tileRange(int32_t start, int32_t end, int32_t side, int32_t tiles, int32_t extent, int32_t* first,
                          int32_t* last);

private:
    void gatherObject(ObjectBase* object, int32_t index, bool shadowPass);
    bool depthPlane(const Plane& plane, double out[3]) const;
    void clipAndBin(const Vec3 camera[3], BinnedTriangle& record);
    // Sutherland-Hodgman against depth >= near: 0, 3 or 4 corners into out.
    int32_t clipNear(const Vec3 in[3], Vec3 out[4]) const;
    void binTriangle(const Vec3& a, const Vec3& b, const Vec3& c, BinnedTriangle& record);
    void deleteTiles();

    int32_t occlusion_;
    double pixelAspect_;
    GrowArray<VisibilityTile*> tiles_{0, 10};
    GrowArray<int32_t> order_{0, 10};
    double projection_[8];  // 1/sx, 1/sy, (1/sx)(W/2), (H/2)(1/sy), and the same over the lens
    double sx_ = 1.0, sy_ = 1.0;
    int32_t width_ = 0, height_ = 0;
    int32_t perspective_ = 1;
    double lens_ = 50.0, nearClip_ = 1.0, farClip_ = 10000.0;
    CameraBase* camera_ = nullptr;

    int32_t meshMode_ = 1;
    int32_t grid_ = 1;
    int32_t triangleCount_ = 0;
    int32_t tileSide_ = 1;
    int32_t tilesAcross_ = 0, tilesDown_ = 0;
    Matrix4 cameraInverse_ = Matrix4::identity();
    LineEdgeList lineEdges_;
    GrowArray<Vec3> cameraPoints_{0, 10};  // scratch: one object's vertices in camera space
    GrowArray<Vec3> screenPoints_{0, 10};  // and on screen
    GrowArray<Fragment*> spareBlocks_{0, 256};
    GrowArray<Fragment*> spareCells_{0, 10};
};
