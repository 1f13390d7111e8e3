// Thumbnail text from outside: the first byte picks the form and the
// bitmap's size, the rest is the data after the form's keyword line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "ui/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static int fd = memfd_create("thumbnail", 0);
    if (fd < 0)
        return 0;
    static std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        return 0;
    const int form = data[0] & 7;
    const int32_t width = 1 + ((data[0] >> 3) & 7) * 37;  // 1 ... 260: some beyond the row buffer
    const int32_t height = 1 + (data[0] >> 6) * 5;
    BinaryFile file(path.c_str());
    if (file.openRead() != 0)
        return 0;
    FileStream stream(nullptr);
    stream.setInput(&file);
    qvBitmap bitmap(width, height, 24);
    switch (form) {
    case 0: bitmap.readRawThumbnail(&stream, false, false); break;
    case 1: bitmap.readRawThumbnail(&stream, true, false); break;
    case 2: bitmap.readRawThumbnail(&stream, false, true); break;
    case 3: bitmap.readRawThumbnail(&stream, true, true); break;
    case 4: bitmap.readJpegThumbnail(&stream, false); break;
    default: bitmap.readJpegThumbnail(&stream, true); break;
    }
    return 0;
}
