// Polygon objects from outside: any bytes read as the children of a scene
// (ObjectP blocks with inline geometry, materials among them), then every
// polygon object has its meshes made, its derived data, outlines, picks and
// triangle records computed, is copied into scenes by every naming mode and
// assigned and merged, and every scene is written back.

#include <cstddef>
#include <cstdint>

#include "objects/object_p.h"
#include "objects/primitive_mesh.h"
#include "render/software/shading_record.h"
#include "render/software/triangle_ref.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

// Generators past a few hundred divisions take more time and memory than a
// fuzzing run should spend on one input; their arithmetic is the same.
bool smallEnough(ObjectP& o)
{
    return primitiveSubdivisions(o.flatPreview()) <= 64 && primitiveSubdivisions(o.flatRender()) <= 64;
}

void exercise(ObjectP& o)
{
    if (!smallEnough(o))
        return;
    for (int mode : {0, 1}) {
        PolyMesh* mesh = o.mesh(mode);
        if (!mesh)
            continue;
        o.updateMesh(mode);
        collectOutlineEdges(&o, *mesh);
    }
    o.ensureTextureCoordinates();
    o.updateWorldArrays();
    o.worldNormals();
    int32_t face = -1;
    double t = 0.0;
    o.pickFace(Vec3(-1000, -1000, -1000), Vec3(1000, 1000, 1000), &face, &t);
    o.hasMappedMaterial(1);
    PolyMesh& mesh = o.storedMesh();
    TriangleRef ref;
    ShadingRecord record;
    for (int32_t i = 0; i < mesh.polygonCount() && i < 200; ++i) {
        ref.polygonIndex = i;
        ref.fanIndex = i % 3;
        ref.backFacing = static_cast<uint8_t>(i & 1);
        o.buildRenderGeometry(ref, record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneX scene;
    if (!fuzz_scene_io::readScene(scene, data, size))
        return 0;
    // One scene per naming mode: a name-keeping copy over a name that another
    // copy holds would be listed nowhere (the scene copies' own rule).
    SceneX copies[6];
    const int32_t count = scene.objectCount();
    for (int32_t i = 0; i < count; ++i) {
        ObjectP* o = dynamic_cast<ObjectP*>(scene.object(i));
        if (!o)
            continue;
        exercise(*o);
        for (int32_t mode = 0; mode <= 5; ++mode)
            if (!copies[mode].findByName(o->name()))
                new ObjectP(&copies[mode], *o, mode);
        ObjectP* assigned = new ObjectP(&copies[1], "assigned");
        assigned->assign(*o);
        assigned->mergeFrom(*o);
    }
    scene.markUsed(true);
    fuzz_scene_io::writeScene(scene);
    for (SceneX& c : copies) {
        c.markUsed(true);
        fuzz_scene_io::writeScene(c);
    }
    return 0;
}
