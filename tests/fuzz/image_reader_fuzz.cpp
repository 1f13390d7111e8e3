// Feeds arbitrary bytes to one of the engine's image readers through a
// temporary file: the reader must refuse or load, never crash, over-read or
// loop. Built once per reader with IMAGE_READER naming the ImageBuffer method.
#include "render/image/image_buffer.h"

#include <cstdint>
#include <string>

#include "fuzz_scratch_file.h"

#ifndef IMAGE_READER
#error "IMAGE_READER must name an ImageBuffer reader"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!writeFuzzScratchFile(data, size))
        return 0;
    ImageBuffer image(".none");
    if (image.IMAGE_READER(fuzzScratchFile().c_str()) == 0 && image.pixels) {
        // Touch the corners so that a wrong size shows up under the sanitizer.
        uint8_t p[4];
        image.pixels->fetchClamped(0, 0, p);
        image.pixels->fetchClamped(image.width - 1, image.height - 1, p);
    }
    return 0;
}
