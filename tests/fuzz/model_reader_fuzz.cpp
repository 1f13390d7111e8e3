// Feeds arbitrary bytes to one of the model readers through a memory file:
// the reader must refuse, read nothing or build objects, never crash,
// over-read, loop or ask for memory a file of that size cannot justify, and
// no polygon it builds has fewer than three corners.
// Built once per reader with MODEL_READER naming it.
#include "formats/3ds/three_ds_file.h"
#include "formats/c4d/c4d_file.h"
#include "formats/dxf/dxf_file.h"
#include "formats/fact/fact_file.h"
#include "formats/lwo/lwo_file.h"
#include "formats/obj/obj_file.h"
#include "geometry/poly_mesh.h"
#include "objects/object_base.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#ifndef MODEL_READER
#error "MODEL_READER must name a model reader"
#endif

namespace {

int readModel(const char* path, TransformNode* parent, GrowArray<NamedObject*>& objects)
{
    float angle = 40.0f;
    (void)angle;
    return MODEL_READER;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = ::memfd_create("model-fuzz", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The readers' progress lines are not wanted in the fuzzer's output.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    SceneX scene;
    GrowArray<NamedObject*> objects;
    readModel(path.c_str(), scene.rootNode(), objects);
    for (NamedObject* named : objects) {
        auto* object = dynamic_cast<ObjectBase*>(named);
        const PolyMesh* mesh = object ? object->mesh(1) : nullptr;
        for (int32_t i = 0; mesh && i < mesh->polygonCount(); ++i)
            if (mesh->polygonRecord(i).kind == kMeshPolygon && mesh->polygonRecord(i).cornerCount < 3)
                __builtin_trap();
    }
    return 0;
}
