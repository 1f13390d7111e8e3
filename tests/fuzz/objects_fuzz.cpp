// Polygon objects from outside: any bytes read as the children of a scene
// (ObjectP blocks with inline geometry, materials among them), then every
// polygon object has its meshes made, its derived data, outlines, picks and
// triangle records computed, is copied into a second scene by every naming
// mode, and both scenes are written back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "objects/object_p.h"
#include "objects/primitive_mesh.h"
#include "render/software/shading_record.h"
#include "render/software/triangle_ref.h"
#include "scene/scene_x.h"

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

void writeScene(SceneX& scene, const std::string& path)
{
    scene.markUsed(true);
    BinaryFile out(path.c_str());
    if (out.openWrite() == 0) {
        FileStream stream(&scene);
        stream.setOutput(&out);
        scene.writeObject(stream);
        out.close();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("objects", 0);
    static int outFd = memfd_create("objects-out", 0);
    if (fd < 0 || outFd < 0)
        return 0;
    static std::string path = "/proc/self/fd/" + std::to_string(fd);
    static std::string outPath = "/proc/self/fd/" + std::to_string(outFd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    if (ftruncate(outFd, 0) != 0)
        return 0;
    SceneX scene;
    {
        BinaryFile file(path.c_str());
        if (file.openRead() != 0)
            return 0;
        FileStream stream(&scene);
        stream.setInput(&file);
        stream.pushObject(&scene);
        try {
            while (stream.depth() > 1 && stream.processNextCommand() == 0) {
            }
        } catch (const BadAllocation&) {
        }
    }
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
    writeScene(scene, outPath);
    for (SceneX& c : copies)
        writeScene(c, outPath);
    return 0;
}
