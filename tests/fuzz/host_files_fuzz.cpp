// The host's own files from outside: a composition or a project (chosen by
// HOST_FILE), read from the bytes and, when it reads, written again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/composition.h"
#include "host/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    HostFileError error;
#if HOST_FILE == 1
    Composition comp;
    comp.read(text, "fuzz/comp.txt", &error);
#else
    Project project;
    if (project.read(text, "fuzz/project.txt", &error)) {
        // What was read writes out to text that reads back the same.
        Project again;
        const std::string written = project.write();
        if (!again.read(written, "fuzz/again.txt", &error) || again.write() != written)
            __builtin_trap();
    }
#endif
    return 0;
}
