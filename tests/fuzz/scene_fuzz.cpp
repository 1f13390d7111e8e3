// Scene blocks from outside: any bytes read into a scene through its begin
// factory, then the scene marked, purged, written and destroyed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "scene/scene_x.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("scene", 0);
    static int outFd = memfd_create("scene-out", 0);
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
        // Every command consumes at least one token, so the data bounds the loop.
        // A node made while no node holds the name root fails with "bad
        // allocation", as a missing parent does; the reader's caller handles it.
        try {
            while (stream.depth() > 1 && stream.processNextCommand() == 0) {
            }
        } catch (const BadAllocation&) {
        }
    }
    scene.markUsed(true);
    BinaryFile out(outPath.c_str());
    if (out.openWrite() == 0) {
        FileStream stream(&scene);
        stream.setOutput(&out);
        scene.writeObject(stream);
        out.close();
    }
    scene.purgeUnused(0);
    return 0;
}
