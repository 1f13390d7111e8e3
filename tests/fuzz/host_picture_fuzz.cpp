// The host's input picture from outside bytes (PNG of any kind, or JPEG),
// through a temporary file: refused with a reason or read whole, never a
// crash, an over-read or a picture whose pixels do not match its sides.
#include "host/image_files.h"

#include <cstdint>
#include <string>

#include "fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!writeFuzzScratchFile(data, size))
        return 0;
    HostPicture picture;
    std::string problem;
    if (readPictureFile(fuzzScratchFile(), &picture, &problem)) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
            __builtin_trap();
    } else if (problem.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
