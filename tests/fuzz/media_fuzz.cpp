// The media library's loading of a file by its extension: the first byte
// picks the extension, the rest is the file. The entry is a texture of the
// picture's size or an empty one, whatever the bytes; sampling it stays
// inside it.
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {".rgb", ".sgi", ".rgba", ".tga", ".TARGA", ".jpg", ".JPEG",
                                              ".tif", ".shd", ".png", ""};
    constexpr size_t kKinds = sizeof kExtensions / sizeof kExtensions[0];
    if (size < 1)
        return 0;
    const std::string path = fuzzScratchFile() + kExtensions[data[0] % kKinds];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    MediaEntry* entry = MediaLibrary::findOrLoadMedia(path.c_str(), nullptr, 0.0, false);
    if (!entry || !entry->texture)
        __builtin_trap();
    SummedAreaTexture* texture = entry->texture;
    int32_t w = 0, h = 0;
    if (texture->size(&w, &h) == 0) {
        if (w <= 0 || h <= 0 || w != entry->width || h != entry->height)
            __builtin_trap();
        ColorRGBA mean;
        texture->sampleArea(0.0, 0.0, double(w), double(h), &mean);
        texture->sampleArea(-3.5, -2.0, 0.5, 0.25, &mean);
    }
    MediaLibrary::clearFileMedia();
    std::remove(path.c_str());
    return 0;
}
