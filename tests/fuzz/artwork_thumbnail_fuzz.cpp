// The thumbnail block of a vector artwork file from outside: every byte is
// the file's.

#include <cstddef>
#include <cstdint>

#include "ui/bitmap.h"
#include "ui/file_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    delete readIllustratorThumbnailData(reinterpret_cast<const char*>(data), size);
    return 0;
}
