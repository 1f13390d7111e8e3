// Extruded objects from outside: any bytes read as the children of a scene
// (profiles, styles, text blocks and extruded objects among them), then every
// extruded object is meshed in both modes, its vertices checked finite, its
// surface data and triangle records computed and its copies made.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "objects/object_x.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

// Flatnesses, tiles and edge meshings far below the scale of the shapes ask
// for more points than a fuzzing run should spend on one input; the
// arithmetic is the same at ordinary sizes.
bool smallEnough(ObjectX& o)
{
    return o.flatPreview() >= 0.05 && o.flatRender() >= 0.05 && o.bestTileResolution().x >= 1.0 &&
           o.bestTileResolution().y >= 1.0 && o.draftTileResolution().x >= 1.0 && o.draftTileResolution().y >= 1.0 &&
           o.bestEdgeMeshing() >= 0.5 && o.draftEdgeMeshing() >= 0.5;
}

void exercise(ObjectX& o)
{
    if (!smallEnough(o))
        return;
    for (int mode : {0, 1}) {
        PolyMesh* mesh = o.mesh(mode);
        if (!mesh)
            continue;
        for (const Vec3& v : mesh->vertices())
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                std::abort();
    }
    o.updateWorldArrays(true);
    o.boundsOfMode();
    Vec3 centre;
    o.extentAlong(&centre);
    TriangleRef ref;
    ShadingRecord record;
    for (int32_t i = 0; i < o.builtMesh().polygonCount() && i < 100; ++i) {
        ref.polygonIndex = i;
        ref.fanIndex = i % 3;
        o.buildRenderGeometry(ref, record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneX scene;
    if (!fuzz_scene_io::readScene(scene, data, size))
        return 0;
    SceneX copies[6];
    const int32_t count = scene.objectCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* o = dynamic_cast<ObjectX*>(scene.object(i));
        if (!o)
            continue;
        exercise(*o);
        for (int32_t mode = 0; mode <= 5; ++mode)
            if (!copies[mode].findByName(o->name()))
                new ObjectX(&copies[mode], *o, mode);
    }
    scene.markUsed(true);
    fuzz_scene_io::writeScene(scene);
    return 0;
}
