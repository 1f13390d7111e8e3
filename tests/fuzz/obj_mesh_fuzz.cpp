// OBJ text from outside: any bytes read as an OBJ file into a mesh, with and
// without a transform, with attribute tables, and read again as the outlines of an input profile,
// which are then built into an outline mesh.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/allocate.h"
#include "geometry/matrix4.h"
#include "geometry/obj_element_state.h"
#include "geometry/obj_mesh_reader.h"
#include "geometry/outline_mesh2.h"
#include "geometry/poly_mesh.h"
#include "objects/composite_curve2.h"
#include "tests/fuzz/fuzz_scene_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("obj", 0);
    if (fd < 0)
        return 0;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    try {
        PolyMesh plain;
        readObjMesh(plain, path.c_str());
        const Matrix4 turn = Matrix4::scaling(2, -1, 0.5);
        PolyMesh turned;
        readObjMesh(turned, path.c_str(), &turn);
        ObjElementState tables;
        PolyMesh grouped;
        readObjMesh(grouped, &tables, path.c_str(), nullptr);

        InputProfile2 profile;
        const std::string line = "infileObj \"" + path + "\"\nend InputProfile2\n";
        fuzz_scene_io::readBlockBody(profile, reinterpret_cast<const uint8_t*>(line.data()), line.size());
        OutlineMesh2 outline;
        profile.buildOutlineMesh(0.5, 30, outline);
    } catch (const BadAllocation&) {
    }
    return 0;
}
