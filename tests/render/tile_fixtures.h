#pragma once
// Scenes for the tile renderer tests. TileScene holds a camera "dflt_cam"
// and a default material; with the flat camera (orthographic, one pixel per
// unit) a point (x, y, 0) of an object lands on pixel position (x, y)
// counted from the bottom-left corner, at depth 100.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "render/software/tile_renderer.h"
#include "render/software/visibility_tile.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/render/test_pictures.h"
#include "tests/support/diagnostics_capture.h"

namespace tile_fixtures {

struct TileScene {
    SceneX scene;
    CameraX* camera;
    MaterialX* defaultMaterial;
    double width, height;

    // flat: orthographic, one unit a pixel, origin at the bottom-left corner.
    // Otherwise the default perspective camera 100 units up the z axis.
    TileScene(double w, double h, bool flat = true) : width(w), height(h)
    {
        camera = new CameraX(&scene, "dflt_cam");
        if (flat) {
            camera->setProjection(CameraBase::ORTHOGRAPHIC);
            camera->setOrthoWidth(w);
            camera->setAspect(w / h);
            camera->setScaleVertically(true);
            camera->setTarget(Vec3(w / 2, h / 2, 0));
        }
        defaultMaterial = new MaterialX(&scene, "defaultMtl");
        defaultMaterial->setDiffuse(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    }

    TileSettings settings(int32_t grid, int32_t tileArea = 10000) const
    {
        TileSettings s;
        s.width = width;
        s.height = height;
        s.grid = grid;
        s.tileArea = tileArea;
        return s;
    }

    // An object with one polygon per corner list (group 0, no smoothing group).
    ObjectP* addObject(const char* name, const std::vector<std::vector<Vec3>>& polygons)
    {
        auto* o = new ObjectP(&scene, name);
        PolyMesh& m = o->storedMesh();
        for (const auto& corners : polygons) {
            std::vector<int32_t> v;
            for (const Vec3& p : corners)
                v.push_back(m.addVertex(p));
            m.addPolygon(0, 0, int32_t(v.size()), v.data(), 0, nullptr, 0, nullptr);
        }
        o->meshChanged();
        return o;
    }

    // An axis-aligned rectangle facing the camera (+z), at height z, with
    // texture coordinates 0 ... 1 from its bottom-left corner.
    ObjectP* addRectangle(const char* name, double x0, double y0, double x1, double y1, double z = 0.0)
    {
        ObjectP* o = addObject(name, {{Vec3(x0, y0, z), Vec3(x1, y0, z), Vec3(x1, y1, z), Vec3(x0, y1, z)}});
        PolyMesh& m = o->storedMesh();
        const int32_t t[4] = {m.addTexCoord(Vec3(0, 0, 0)), m.addTexCoord(Vec3(1, 0, 0)), m.addTexCoord(Vec3(1, 1, 0)),
                              m.addTexCoord(Vec3(0, 1, 0))};
        m.setPolygonTexCoordIndices(0, 4, t);
        o->meshChanged();
        return o;
    }

    // An image map over a picture held as a host map of the media library;
    // pixel(x, y) gives each pixel, row 0 the bottom.
    ImageMap* pictureMap(const char* name, int width, int height, const std::function<Rgba8(int x, int y)>& pixel)
    {
        ImageBuffer image(width, height, RGBA8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba8 p = pixel(x, y);
                uint8_t* out = image.pixels->address(x, y);
                out[0] = p.r;
                out[1] = p.g;
                out[2] = p.b;
                out[3] = p.a;
            }
        const std::string hostName = std::string("|") + name;
        MediaLibrary::removeHostMap(hostName.c_str());
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, hostName.c_str(), false, false), 1);
        auto* map = new ImageMap(&scene, name);
        map->setImageFile(hostName.c_str());
        return map;
    }
};

// Runs f with the renderer's progress lines kept off the test log.
template <class F>
void quietly(F f)
{
    struct Capture {
        Capture() { captureDiagnostics(); }
        ~Capture() { capturedDiagnostics(); }
    } capture;
    f();
}

// A triangle given in subpixels at one depth, for a flat camera's tiles.
inline BinnedTriangle screenTriangle(const Vec3& a, const Vec3& b, const Vec3& c, double depth, int32_t flags = 1,
                                     int32_t objectIndex = 0)
{
    BinnedTriangle t;
    const Vec3 p[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        t.x[i] = p[i].x;
        t.y[i] = p[i].y;
        t.yMin = p[i].y < t.yMin ? p[i].y : t.yMin;
        t.yMax = p[i].y > t.yMax ? p[i].y : t.yMax;
    }
    t.object = nullptr;
    t.objectIndex = objectIndex;
    t.polygonIndex = 0;
    t.fanIndex = 0;
    t.flags = flags;
    t.depthPlane[0] = t.depthPlane[1] = 0.0;
    t.depthPlane[2] = depth;
    TileRenderer::baryPlanes(a, b, c, t.bary0, t.bary1);
    t.material = nullptr;
    return t;
}

// The ids of a subpixel's list, nearest first.
inline std::vector<int32_t> listIds(const Fragment* f)
{
    std::vector<int32_t> ids;
    for (; f; f = f->next)
        ids.push_back(f->id);
    return ids;
}

}  // namespace tile_fixtures
