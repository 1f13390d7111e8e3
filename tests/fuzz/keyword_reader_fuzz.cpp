// Keyword text from outside: the same bytes through the file, table and
// host-memory readers into a small nested object.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "host/demo_scene.h"
#include "host/host_session.h"

namespace {

// Any nonzero result ends the pass, so the end of the text and a refused command look the same
// here.
void readAll(SceneStream& stream)
{
    // Every command consumes at least one token, so the data bounds the loop.
    while (stream.processNextCommand() == 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the life of the process; each input rewrites the same memory file,
    // which the reader opens through its /proc path.
    static int fd = memfd_create("keyword", 0);
    if (fd < 0)
        return 0;
    static std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Emptying the file first keeps the tail of a longer earlier input from trailing a shorter
    // one.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    {
        DemoScene scene;
        BinaryFile file(path.c_str());
        if (file.openRead() == 0) {
            FileStream stream(&scene);
            stream.setInput(&file);
            readAll(stream);
        }
    }
    {
        std::string text(reinterpret_cast<const char*>(data), size);
        std::vector<std::string> lines;
        size_t start = 0;
        // With <=, text that is empty or ends in a newline still gives a last empty line: "a\n"
        // has size 2 and yields "a", then "" at start 2.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // The table borrows pointers from lines, so it is filled only once lines has stopped
        // growing.
        std::vector<const char*> table;
        for (const std::string& l : lines)
            table.push_back(l.c_str());
        // No count is passed to setLines; the null entry marks the end.
        table.push_back(nullptr);
        DemoScene scene;
        StringTableStream stream(&scene);
        stream.setOutputs(nullptr, nullptr);
        if (stream.setLines(table.data()) == 0)
            readAll(stream);
    }
    {
        HostSession session;
        PF_Handle handle = hostNewHandle(size);
        if (handle) {
            std::memcpy(hostLockHandle(handle), data, size);
            hostUnlockHandle(handle);
            DemoScene scene;
            {
                // The inner scope destroys the stream before its handle is disposed.
                HandleStream stream(&scene);
                if (stream.setInput(handle, 0) == 0)
                    readAll(stream);
            }
            hostDisposeHandle(handle);
        }
    }
    return 0;
}
