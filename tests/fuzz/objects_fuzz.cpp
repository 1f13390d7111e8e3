// Polygon objects from outside: any bytes read as the children of a scene
// (ObjectP blocks with inline geometry among them), then every polygon object
// has its meshes made, its derived data, outlines and picks computed, and the
// scene is written back.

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
    o.faceMaterialSlot(0, 1);
    o.faceMaterialSlot(0, 0);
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
    for (int32_t i = 0; i < scene.objectCount(); ++i)
        if (ObjectP* o = dynamic_cast<ObjectP*>(scene.object(i)))
            exercise(*o);
    scene.markUsed(true);
    BinaryFile out(outPath.c_str());
    if (out.openWrite() == 0) {
        FileStream stream(&scene);
        stream.setOutput(&out);
        scene.writeObject(stream);
        out.close();
    }
    return 0;
}
