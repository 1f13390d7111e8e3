// Polygon objects from outside: any bytes read as the children of a scene
// (ObjectP blocks with inline geometry, materials among them), then every
// polygon object has its meshes made, its derived data, outlines, picks and
// triangle records computed, is copied into scenes by every naming mode and
// assigned and merged, and every scene is written back.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "objects/object_p.h"
#include "objects/primitive_mesh.h"
#include "render/records/shading_record.h"
#include "render/records/triangle_ref.h"
#include "scene/scene_x.h"
#include "tests/fuzz/fuzz_scene_io.h"

namespace {

// A generator's work grows with the square of its divisions (a torus at the
// default render flatness makes 2,800 faces, each then copied seven times):
// the flatness is eased to at most kMaxDivisions, whose arithmetic is the same.
constexpr int32_t kMaxDivisions = 6;

void easeFlatness(ObjectP& o)
{
    constexpr double kCoarse = 11.0 - kMaxDivisions;
    if (primitiveSubdivisions(o.flatPreview()) > kMaxDivisions)
        o.setFlatPreview(kCoarse);
    if (primitiveSubdivisions(o.flatRender()) > kMaxDivisions)
        o.setFlatRender(kCoarse);
}

void exercise(ObjectP& o)
{
    easeFlatness(o);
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

// A scene costs more than most inputs: the copies' scenes are made only for
// an input that holds a polygon object, and only the first few objects are
// put to work; what one more would run is the same code.
constexpr int32_t kMaxObjects = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SceneX scene;
    if (!fuzz_scene_io::readScene(scene, data, size))
        return 0;
    // One scene per naming mode: a name-keeping copy over a name that another
    // copy holds would be listed nowhere (the scene copies' own rule).
    std::unique_ptr<SceneX[]> copies;
    const int32_t count = scene.objectCount();
    for (int32_t i = 0, used = 0; i < count && used < kMaxObjects; ++i) {
        ObjectP* o = dynamic_cast<ObjectP*>(scene.object(i));
        if (!o)
            continue;
        ++used;
        if (!copies)
            copies.reset(new SceneX[6]);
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
    for (int32_t mode = 0; copies && mode <= 5; ++mode) {
        copies[mode].markUsed(true);
        fuzz_scene_io::writeScene(copies[mode]);
    }
    return 0;
}
