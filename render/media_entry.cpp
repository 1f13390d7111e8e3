/*
 * Opens a picture from a path and keeps it as a summed-area texture; a failed read still records
 * the name but leaves texture null.
 */
#include "render/media_entry.h"

#include "render/image/image_buffer.h"
#include "render/media/summed_area_texture.h"

#include <cstdlib>
#include <cstring>
#include <memory>

MediaEntry::MediaEntry(const char* path)
{
    if (path == nullptr)
        return;
    name = strdup(path);
    std::unique_ptr<ImageBuffer> image(new ImageBuffer(path));
    if (image->layout == NoPixels || image->width <= 0 || image->height <= 0)
        return;
    // Without keepImage the unique_ptr still owns the image.
    texture = new SummedAreaTexture(image.get(), path, false, false);
}

MediaEntry::~MediaEntry()
{
    delete texture;
    std::free(name);
}
