#pragma once
// Helpers of the warp scene tests: a plain unit, the scene's grids and
// materials by name, and exact comparisons of colours and shading blocks.

#include "objects/object_p.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "warp/warp_unit.h"

namespace warp_scene_fixtures {

// The serial number of the instance whose scene the tests build.
constexpr int32_t kSerial = 7;

// A plane of 400 x 300 (left 250, right 150, top 100, bottom 200) at the
// origin, unscaled, without warps, on the coarsest grid.
inline WarpUnit plainUnit()
{
    WarpUnit u;
    u.SizeLeft = 250;
    u.SizeRight = 150;
    u.SizeTop = 100;
    u.SizeBottom = 200;
    u.TransScale = Vec3(1, 1, 1);
    u.DraftGeometryDivisions = 2;
    u.BestGeometryDivisions = 2;
    for (WarpInstance& w : u.warps)
        w.Style = kStyleNone;
    return u;
}

inline ObjectP* grid(SceneX& scene, const char* name)
{
    return dynamic_cast<ObjectP*>(scene.findObject(name));
}

inline MaterialX* material(SceneX& scene, const char* name)
{
    return dynamic_cast<MaterialX*>(scene.findMaterial(name));
}

inline bool sameColor(const ColorRGBA& a, const ColorRGBA& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline bool sameShading(const MaterialShadingBlock& a, const MaterialShadingBlock& b)
{
    auto pair = [](const double* x, const double* y) { return x[0] == y[0] && x[1] == y[1]; };
    return a.lineLayout == b.lineLayout && pair(a.lineSpacing, b.lineSpacing) &&
           pair(a.lineFrequency, b.lineFrequency) && pair(a.lineCenter, b.lineCenter) &&
           pair(a.linePhase, b.linePhase) && a.lineRotation == b.lineRotation && a.lineScale == b.lineScale &&
           a.showULines == b.showULines && a.showVLines == b.showVLines &&
           a.clipLinesWithAlpha == b.clipLinesWithAlpha && a.linesOverlaySurfaces == b.linesOverlaySurfaces &&
           a.linesAreGlassy == b.linesAreGlassy && a.fillsAreGlassy == b.fillsAreGlassy &&
           a.mapAspect == b.mapAspect && a.inverseMapAspect == b.inverseMapAspect;
}

}  // namespace warp_scene_fixtures
