// The host's input picture from outside bytes (PNG of any kind, or JPEG),
// through a temporary file: refused with a reason or read whole, never a
// crash, an over-read or a picture whose pixels do not match its sides.
#include "host/image_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchFile()
{
    static std::string path;
    if (path.empty()) {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/picture-fuzz-" + std::to_string(::getpid());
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
    HostPicture picture;
    std::string problem;
    if (readPictureFile(scratchFile(), &picture, &problem)) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
            __builtin_trap();
    } else if (problem.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
