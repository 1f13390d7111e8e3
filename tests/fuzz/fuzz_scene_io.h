#pragma once
// Scene text in and out of memory files for the fuzz targets: the input bytes
// read as the body of a scene block through a file stream, and a scene
// written back through one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "scene/scene_x.h"

namespace fuzz_scene_io {

// The path of a memory file of that name, made once and emptied on each call;
// empty when it cannot be had.
inline std::string emptyMemoryFile(const char* name, int& fd)
{
    if (fd < 0)
        fd = memfd_create(name, 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return std::string();
    return "/proc/self/fd/" + std::to_string(fd);
}

// Reads the bytes as the body of the object's block (with the stream's
// reference flag as given); false when the bytes cannot be put into a file.
inline bool readBlockBody(KeywordObject& object, const uint8_t* data, size_t size, bool referenceFlag = false)
{
    static int fd = -1;
    std::string path = emptyMemoryFile("scene-in", fd);
    if (path.empty() || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return false;
    BinaryFile file(path.c_str());
    if (file.openRead() != 0)
        return false;
    FileStream stream(&object, referenceFlag);
    stream.setInput(&file);
    stream.pushObject(&object);
    // Every command consumes at least one token, so the data bound the loop.
    // A node made while no node holds the name root fails with "bad
    // allocation", as a missing parent does; the reader's caller handles it.
    try {
        while (stream.depth() > 1 && stream.processNextCommand() == 0) {
        }
    } catch (const BadAllocation&) {
    }
    return true;
}

// Reads the bytes into the scene through its begin factory.
inline bool readScene(SceneX& scene, const uint8_t* data, size_t size)
{
    return readBlockBody(scene, data, size);
}

// Writes the object's block into a memory file.
inline void writeBlock(KeywordObject& object, bool referenceFlag = false)
{
    static int fd = -1;
    std::string path = emptyMemoryFile("scene-out", fd);
    if (path.empty())
        return;
    BinaryFile out(path.c_str());
    if (out.openWrite() == 0) {
        FileStream stream(&object, referenceFlag);
        stream.setOutput(&out);
        object.writeObject(stream);
        out.close();
    }
}

inline void writeScene(SceneX& scene)
{
    writeBlock(scene);
}

}  // namespace fuzz_scene_io
