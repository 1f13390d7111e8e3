// Feeds arbitrary bytes to the vector artwork reader through a memory file:
// it must read, refuse or stop early, never crash, over-read, loop or ask
// for memory the file cannot justify. The first byte picks the layers and
// dismantle options. Built twice: AI_POSTSCRIPT puts the rest after a
// PostScript header and the set-up end, so that every input reaches the
// line reader; otherwise the bytes are the whole file (the PDF container).
#include "formats/illustrator/ai_parser.h"
#include "scene/scene_x.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = ::memfd_create("ai-fuzz", 0);
    if (fd < 0 || size < 1 || ::ftruncate(fd, 0) != 0)
        return 0;
    const uint8_t options = data[0];
    std::string bytes;
#ifdef AI_POSTSCRIPT
    bytes = "%!PS-Adobe-3.0\n%%EndSetup\n";
#endif
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (::pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return 0;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    SceneX scene;
    AIParser parser(&scene);
    parser.setFilePath(path.c_str());
    parser.parseFile((options & 1) != 0, nullptr, 0, (options & 2) != 0);
    return 0;
}
