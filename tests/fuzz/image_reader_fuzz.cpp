// Feeds arbitrary bytes to one of the engine's image readers through a
// temporary file: the reader must refuse or load, never crash, over-read or
// loop. Built once per reader with IMAGE_READER naming the ImageBuffer method.
#include "render/image/image_buffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#ifndef IMAGE_READER
#error "IMAGE_READER must name an ImageBuffer reader"
#endif

namespace {

const std::string& scratchFile()
{
    static std::string path;
    if (path.empty()) {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/image-fuzz-" + std::to_string(::getpid());
        std::atexit([] { std::remove(scratchFile().c_str()); });
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    ImageBuffer image(".none");
    if (image.IMAGE_READER(scratchFile().c_str()) == 0 && image.pixels) {
        // Touch the corners so that a wrong size shows up under the sanitizer.
        uint8_t p[4];
        image.pixels->fetchClamped(0, 0, p);
        image.pixels->fetchClamped(image.width - 1, image.height - 1, p);
    }
    return 0;
}
