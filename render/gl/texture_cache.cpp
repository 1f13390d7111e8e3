#include "render/gl/texture_cache.h"

#include "foundation/allocate.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/render_context.h"
#include "render/image/image_buffer.h"
#include "render/image/paged_image_store.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "render/records/shading_color.h"
#include "scene/image_file.h"
#include "scene/image_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kRampEntries = 64;

struct Cache {
    GLContextTextures records[GLTextureCache::kContextRecords];
    int32_t inUse = 0;
    uint32_t useCounter = 0;

    ~Cache()
    {
        for (GLContextTextures& r : records)
            r.entries.deleteAllAndFree();
    }
};

Cache& cache()
{
    static Cache theCache;
    return theCache;
}

uint32_t nextStamp()
{
    return ++cache().useCounter;
}

const char* mapPath(ImageMap* map)
{
    const char* path = map ? map->imageFilePath() : nullptr;
    return path && path[0] ? path : nullptr;
}

bool isMovie(const MediaEntry* media)
{
    return media->movie != nullptr || media->duration > 0.0;
}

double movieTimeOf(const MediaEntry* media, const ImageMap* map)
{
    return media->movieTimeAt(currentMediaTime, map->startTime, map->holdFirstFrame, map->holdLastFrame,
                              map->loop);
}

void releaseEntry(GLTextureEntry* entry)
{
    if (entry->texture != 0)
        deleteGLTexture(entry->texture);
    entry->texture = 0;
}

void removeEntry(GLContextTextures& record, int32_t i)
{
    GLTextureEntry* gone = record.entries[i];
    for (int32_t k = i; k + 1 < record.entries.count; ++k)
        record.entries[k] = record.entries[k + 1];
    --record.entries.count;
    releaseEntry(gone);
    delete gone;
}

// Frees the entries without any GL call.
void forgetEntries(GLContextTextures& record)
{
    for (GLTextureEntry* entry : record.entries)
        delete entry;
    record.entries.count = 0;
}

GLContextTextures* findRecord(HGLRC context)
{
    Cache& c = cache();
    for (int32_t i = 0; i < c.inUse; ++i)
        if (c.records[i].context == context)
            return &c.records[i];
    return nullptr;
}

// The record of the current context, made (or taken over from the least
// recently used context) when there is none.
GLContextTextures& currentRecord()
{
    HGLRC context = wglGetCurrentContext();
    if (GLContextTextures* found = findRecord(context))
        return *found;
    Cache& c = cache();
    GLContextTextures* record;
    if (c.inUse < GLTextureCache::kContextRecords) {
        record = &c.records[c.inUse++];
    } else {
        record = &c.records[0];
        for (GLContextTextures& r : c.records)
            if (r.useStamp < record->useStamp)
                record = &r;
        // The old context's names mean nothing here: no GL call.
        forgetEntries(*record);
    }
    record->context = context;
    record->useStamp = nextStamp();
    return *record;
}

// Takes an emptied record out; the records after it move down one place.
void removeRecord(GLContextTextures* record)
{
    Cache& c = cache();
    for (int32_t k = int32_t(record - c.records); k + 1 < c.inUse; ++k)
        std::swap(c.records[k], c.records[k + 1]);
    --c.inUse;
    c.records[c.inUse].context = nullptr;
    c.records[c.inUse].useStamp = 0;
}

// The image of the map's media on the flattening colour into the bound 2D
// texture; false when there is nothing to upload or it is too large.
bool uploadImageMapTexture(ImageMap* map, GLTextureEntry* entry)
{
    const char* path = mapPath(map);
    ImageFile* file = map->imageFile();
    if (!path || (file && file->missing()))
        return false;
    MediaEntry* media = MediaLibrary::findOrLoadMedia(path, map, currentMediaTime, false);
    SummedAreaTexture* texture = media ? media->texture : nullptr;
    int32_t w = 0, h = 0;
    if (!texture || texture->size(&w, &h) != 0)
        return false;
    // The image map's premultiply byte is also its keep-alpha flag. A map
    // that keeps its alpha holds premultiplied colour, which goes up as it
    // is, for the blending of premultiplied colour; the others are made
    // opaque on the flattening colour.
    // A kept four-byte image with no sums built from it yet (a bake just
    // made) is the picture itself: the image the sums would give back has
    // the same bytes, so it goes up directly. Any other kept image may have
    // been blended onto a colour and is made again from the sums.
    const ImageBuffer* kept = texture->keptImage;
    const bool keptAsIs = map->premultiply && kept && !texture->sums && kept->layout == RGBA8 && kept->pixels &&
                          kept->pixels->data && kept->width == w && kept->height == h;
    if (texture->keptImage && !keptAsIs)
        texture->releaseKeptImage();
    ImageBuffer* image = keptAsIs              ? texture->keptImage
                         : map->premultiply ? texture->toImage()
                                            : texture->toImageOnColor(entry->flatteningColor, true);
    if (!image || !image->pixels)
        return false;
    GLenum format = image->layout == RGB8 ? GL_RGB : GL_RGBA;
    entry->hasAlpha = format == GL_RGBA;
    GLint maxSize = 100000;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image->width > maxSize || image->height > maxSize)
        return false;
    int32_t bytesPerPixel = format == GL_RGB ? 3 : 4;
    const void* pixels = image->pixels->data;
    std::vector<uint8_t> packed;
    if (!pixels) {
        // A paged image is read into one tightly packed block.
        size_t bytes = size_t(image->width) * size_t(image->height) * size_t(bytesPerPixel);
        try {
            packed.resize(bytes);
        } catch (const std::bad_alloc&) {
            throwBadAllocation();
        }
        if (image->pixels->pagedStore->readRun(0, 0, image->width - 1, image->height - 1, packed.data()) != 0)
            return false;
        pixels = packed.data();
    }
    return buildGLMipmaps(GLint(format), image->width, image->height, format, pixels) == 0;
}

void loadEntry(ImageMap* map, GLTextureEntry* entry, RenderContext* context)
{
    if (!map) {
        float ramp[kRampEntries * 3];
        buildCartoonRamp(entry->flatteningColor, kRampEntries, ramp);
        glBindTexture(GL_TEXTURE_1D, entry->texture);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage1D(GL_TEXTURE_1D, 0, 3, kRampEntries, 0, GL_RGB, GL_FLOAT, ramp);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, entry->texture);
    setGLTextureFilters(highQualityGLTextures(context));
    // The software renderer clamps samples into the picture; filtering at an
    // edge must not reach round to the opposite one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!uploadImageMapTexture(map, entry))
        releaseEntry(entry);
}

// The entry of the map, searched newest first; stale movie frames are
// deleted on the way. Maps without an image file and ramps are never found.
GLTextureEntry* findEntry(GLContextTextures& record, ImageMap* map, bool drop)
{
    const char* path = mapPath(map);
    if (!path)
        return nullptr;
    for (int32_t i = record.entries.count - 1; i >= 0; --i) {
        GLTextureEntry* entry = record.entries[i];
        bool candidate = entry->filePath.c_str()[0] ? std::strcmp(entry->filePath.c_str(), path) == 0
                                                    : std::strcmp(entry->keyName, map->name()) == 0;
        if (!candidate)
            continue;
        MediaEntry* media = MediaLibrary::findOrLoadMedia(path, map, currentMediaTime, drop);
        if (!media && !drop)
            continue;
        if (media && isMovie(media) && movieTimeOf(media, map) != entry->movieTime) {
            removeEntry(record, i);
            continue;
        }
        record.useStamp = nextStamp();
        return entry;
    }
    return nullptr;
}

GLTextureEntry* createEntry(GLContextTextures& record, ImageMap* map, const ColorRGBA& colour,
                            RenderContext* context)
{
    if (map && !mapPath(map))
        return nullptr;
    if (record.entries.count >= GLTextureCache::kEntriesPerContext) {
        int32_t oldest = 0;
        for (int32_t i = 1; i < record.entries.count; ++i)
            if (record.entries[i]->useStamp < record.entries[oldest]->useStamp)
                oldest = i;
        removeEntry(record, oldest);
    }
    auto* entry = new GLTextureEntry();
    try {
        record.entries.append(entry);
    } catch (...) {
        delete entry;
        throw;
    }
    entry->texture = generateGLTexture();
    entry->flatteningColor = colour;
    loadEntry(map, entry, context);
    if (map) {
        if (MediaEntry* media = MediaLibrary::findOrLoadMedia(mapPath(map), map, currentMediaTime, false)) {
            entry->isMovie = isMovie(media);
            entry->movieTime = movieTimeOf(media, map);
        }
        std::snprintf(entry->keyName, sizeof entry->keyName, "%s", map->name());
        entry->filePath.assign(mapPath(map));
    }
    record.useStamp = nextStamp();
    entry->useStamp = cache().useCounter;
    return entry;
}

void bindEntry(GLContextTextures& record, GLTextureEntry* entry, bool ramp, bool force)
{
    GLenum target = ramp ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    GLint bound = 0;
    glGetIntegerv(ramp ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &bound);
    if (force || GLuint(bound) != entry->texture)
        glBindTexture(target, entry->texture);
    entry->useStamp = record.useStamp = nextStamp();
}

}  // namespace

void bindImageMapTexture(ImageMap* map, const ColorRGBA& colour, bool colourCheck, RenderContext* context)
{
    GLContextTextures& record = currentRecord();
    GLTextureEntry* entry = findEntry(record, map, false);
    if (!entry) {
        if ((entry = createEntry(record, map, colour, context)))
            bindEntry(record, entry, map == nullptr, true);
        return;
    }
    if (entry->texture == 0 && MediaLibrary::isInstanceMediaName(entry->keyName)) {
        // A host map whose upload failed is tried again at every use.
        entry->texture = generateGLTexture();
        loadEntry(map, entry, context);
        bindEntry(record, entry, false, true);
        return;
    }
    if (colourCheck && entry->hasAlpha && colorsDiffer(colour, entry->flatteningColor)) {
        releaseEntry(entry);
        entry->texture = generateGLTexture();
        entry->flatteningColor = colour;
        loadEntry(map, entry, context);
    }
    bindEntry(record, entry, false, false);
}

void dropFrameTextures(const GLRenderOptions& options)
{
    if (!options.dropTexturesAfterFrame)
        return;
    GLContextTextures* record = findRecord(wglGetCurrentContext());
    if (!record)
        return;
    for (int32_t i = record->entries.count - 1; i >= 0; --i) {
        const char* key = record->entries[i]->keyName;
        if (key[0] == '\0' || MediaLibrary::isInstanceMediaName(key))
            removeEntry(*record, i);
    }
}

void releaseContextTextures(HGLRC context)
{
    GLContextTextures* record = findRecord(context);
    if (!record)
        return;
    // Names are deleted only in their own context: in another one they would
    // name other textures. Those of a context that is not current go with it.
    if (wglGetCurrentContext() != context) {
        forgetEntries(*record);
    } else {
        for (int32_t i = record->entries.count - 1; i >= 0; --i)
            removeEntry(*record, i);
    }
    removeRecord(record);
}

void forgetContextTextures(HGLRC context)
{
    if (GLContextTextures* record = findRecord(context)) {
        forgetEntries(*record);
        removeRecord(record);
    }
}

void GLTextureCache::dropTexture(ImageMap* map)
{
    GLContextTextures* record = findRecord(wglGetCurrentContext());
    if (!record)
        return;
    GLTextureEntry* entry = findEntry(*record, map, false);
    if (!entry)
        return;
    findEntry(*record, map, true);
    for (int32_t i = 0; i < record->entries.count; ++i)
        if (record->entries[i] == entry) {
            removeEntry(*record, i);
            break;
        }
}

void GLTextureCache::releaseAllContexts()
{
    while (cache().inUse > 0)
        releaseContextTextures(cache().records[0].context);
}

int32_t GLTextureCache::recordCount()
{
    return cache().inUse;
}

GLContextTextures* GLTextureCache::record(int32_t i)
{
    return i >= 0 && i < cache().inUse ? &cache().records[i] : nullptr;
}

GLContextTextures* GLTextureCache::recordOf(HGLRC context)
{
    return findRecord(context);
}

GLuint generateGLTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void deleteGLTexture(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

int buildGLMipmaps(GLint components, int32_t width, int32_t height, GLenum format, const void* pixels)
{
    // The picture goes up at its own size, its smaller levels made from it:
    // rescaling it to powers of two first would resample and shift it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR ? 0 : -1;
}

void setGLTextureFilters(bool trilinear)
{
    if (trilinear) {
        // The texture may have been made with nearest filters.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

bool highQualityGLTextures(RenderContext* context)
{
    return context && context->highQualityTextures();
}
