/*
 * Ties a texture placement to an image file and answers mean-colour queries over rectangles of
 * texture space. Keyword handlers fill the map from a scene stream and writeKeywords writes the
 * settings back. The file is held by name, not by pointer, and is resolved again on each use, so a
 * rebound name takes effect without touching the map. A query goes from sampleArea to media, which
 * finds or reuses the library's entry, then to the open footprint grid, and failing that to
 * sampleTexture. The media pointer kept between queries counts only while the library's generation
 * is unchanged, which is why the methods that change the file end by invalidating the library's
 * lookups.
 */
#include "scene/image_map.h"

#include "foundation/scene_stream.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_file.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// The grid's cell edges are mapped as sampleTexture maps a rectangle's, from
// the same products c du, so that a cell's samples are those of its rectangle.
struct ImageMap::FootprintGrid {
    // The entry and texture the grid was built from. Both are compared again in answer, so a
    // replaced texture ends the grid's use without an explicit reset.
    MediaEntry* entry = nullptr;
    SummedAreaTexture* texture = nullptr;
    int32_t columns = 0, rows = 0;
    // Copied from the map when the grid is begun, with sy in texels per unit of v. A domain set
    // while the grid is open does not reach it; a new domain needs a new grid.
    double du = 0, dv = 0, vMin = 0, sy = 0;
    SummedAreaTexture::GridColumns columnSpans;
    int32_t row = -1;  // the row of cells sampled below
    int32_t next = 0;  // the column after the last answered
    // Results for the single row held in row: four bytes for a column's colour, and one flag
    // telling whether that colour may be used.
    std::vector<uint8_t> bytes, boxed;

    // The cell's colour when the rectangle is exactly a cell's and the texture
    // box-filters it; false otherwise.
    bool answer(MediaEntry* at, double uA, double vA, double uB, double vB, ColorRGBA* colour)
    {
        // A null entry is refused even though a default grid's entry is null too.
        if (at != entry || !at || at->texture != texture)
            return false;
        // The cells come in order: the one after the last is tried first.
        int32_t c = next, r = row;
        // Exact comparison is intended: the caller forms its corners from the same products, so a
        // true cell matches to the last bit. Before the first row is sampled r is -1 and this
        // shortcut fails.
        if (!(c < columns && c * du == uA && r >= 0 && r * dv == vA)) {
            // Rounding to the nearest index finds the cell when the caller jumps: with du 0.25, a
            // uA of 0.5 gives floor(2.5), column 2. The range test is negated so that a quotient
            // that is not a number is refused before it is converted to an integer.
            const double fc = std::floor(uA / du + 0.5), fr = std::floor(vA / dv + 0.5);
            if (!(fc >= 0.0 && fc < columns && fr >= 0.0 && fr < rows))
                return false;
            c = int32_t(fc);
            r = int32_t(fr);
        }
        // Rounding also lands on a cell for rectangles that merely lie near one, so all four edges
        // must agree. A reversed or resized rectangle goes the ordinary way.
        if (c * du != uA || (c + 1) * du != uB || r * dv != vA || (r + 1) * dv != vB)
            return false;
        // Advanced before the boxed test, so that a cell the grid declines does not break the run
        // of columns.
        next = c + 1;
        // The first cell matched in a row samples the whole row. One row is held at a time, so
        // going back to an earlier row samples it again.
        if (r != row) {
            texture->sampleGridRow(columnSpans, (r * dv - vMin) * sy, ((r + 1) * dv - vMin) * sy, bytes.data(),
                                   boxed.data());
            row = r;
        }
        if (!boxed[size_t(c)])
            return false;
        texture->colorOfBytes(&bytes[size_t(c) * 4], colour);
        return true;
    }
};

namespace {

// The cast is unchecked. It holds because the handlers below are registered by ImageMap::construct
// for image maps.
ImageMap& mapOf(KeywordObject* object)
{
    return *static_cast<ImageMap*>(object);
}

// The image file an entry of a registry is bound to, or null (unbound, or
// bound to another kind of object).
ImageFile* imageFileOf(const RegEntry* entry)
{
    // The kind code names the class: cheaper than a cast on every map sample.
    auto* object = entry ? static_cast<NamedObject*>(entry->value) : nullptr;
    return object && object->kindCode() == kKindImageFile ? static_cast<ImageFile*>(object) : nullptr;
}

// The name is bound whether or not a file of that name is there yet; endKeyword settles what
// happens if none has turned up.
int imageFileKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    mapOf(object).setImageFileName(token);
    return 0;
}

// The four numbers are read before any is applied, so a short line leaves the old domain whole.
int domainKeyword(SceneStream& stream, KeywordObject* object)
{
    double d[4];
    for (double& v : d)
        if (stream.readDouble(&v) != 0)
            return -1;
    mapOf(object).setDomain(d[0], d[1], d[2], d[3]);
    return 0;
}

// The setter is a template argument, so one body yields a plain function for each of translate,
// rotate and scale, as registerKeyword takes them.
template <void (TransformValue::*Set)(const Vec3&)>
int transformKeyword(SceneStream& stream, KeywordObject* object)
{
    Vec3 v;
    if (stream.readVec3(&v) != 0)
        return -1;
    (mapOf(object).transform.*Set)(v);
    return 0;
}

int startTimeKeyword(SceneStream& stream, KeywordObject* object)
{
    double t = 0;
    if (stream.readDouble(&t) != 0)
        return -1;
    mapOf(object).startTime = t;
    return 0;
}

// Stores 0 or 1 whatever number was read: a 2 in the stream becomes 1.
template <uint8_t ImageMap::*Byte>
int byteKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t v = 0;
    if (stream.readInt(&v) != 0)
        return -1;
    mapOf(object).*Byte = v != 0;
    return 0;
}

// Older files carry the path and the thumbnail in the map's own block.
int imageKeyword(SceneStream& stream, KeywordObject* object)
{
    PathString path;
    if (readImagePath(stream, path) != 0)
        return -1;
    // The block gives a path and no name, so the file is looked up by path. The thumbnail keywords
    // fill whatever file the map refers to by then, so this one has to come before them.
    mapOf(object).setImageFile(path.c_str());
    return 0;
}

int thumbnailSizeKeyword(SceneStream& stream, KeywordObject* object)
{
    if (ImageFile* file = mapOf(object).imageFile())
        return file->readThumbnailSize(stream);
    // With no file to receive the size, the two numbers are still read so that the stream moves
    // past them.
    int32_t w = 0, h = 0;
    return stream.readInt(&w) == 0 && stream.readInt(&h) == 0 ? 0 : -1;
}

int thumbnailKeyword(SceneStream& stream, KeywordObject* object)
{
    if (ImageFile* file = mapOf(object).imageFile())
        file->readThumbnailData(stream, "Thumbnail");
    return 0;
}

// How the media read the object their name is bound to: scene objects hold
// their names, and only image maps premultiply.
const char* namedObjectName(const void* value)
{
    // The pointer must have been made from a NamedObject pointer, as mediaIdentity does. ImageMap
    // has two bases, so the address of its other base would be misread here.
    return static_cast<const NamedObject*>(value)->name();
}

// The kind is tested before the downcast because the name may be bound to an object of another
// class.
bool imageMapPremultiplies(const void* value)
{
    auto* object = static_cast<const NamedObject*>(value);
    return object->kindCode() == kKindImageMap && static_cast<const ImageMap*>(object)->premultiply != 0;
}

int endKeyword(SceneStream& stream, KeywordObject* object)
{
    // The word after "end" must be the class name, here ImageMap; any other word fails the block.
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, object->className()) != 0)
        return -1;
    stream.popObject();
    ImageMap& map = mapOf(object);
    // A name that has led to no image file by the end of the block is given up for "unnamed". An
    // image file therefore has to be bound to its name before the map's block closes.
    if (!map.imageFile())
        map.setImageFileName(nullptr);
    return 0;
}

}  // namespace

ImageMap::ImageMap(SceneX* scene, const char* name)
    : NamedObject(scene, kKindImageMap, name), imageFile_(scene->nameRegistry(), "unnamed")
{
    construct();
}

// The name handle is copied as it stands, so both maps follow one registry entry and no file is
// created or looked up.
ImageMap::ImageMap(SceneX* scene, const char* name, const ImageMap& source)
    : NamedObject(scene, kKindImageMap, name), imageFile_(source.imageFile_)
{
    construct();
    copySettings(source);
    matrix = source.matrix;
    premultiply = source.premultiply;
}

// The file handle starts out empty here and is settled by the branches below, which depend on the
// naming mode and on what this scene already holds under the file's name.
ImageMap::ImageMap(SceneX* scene, const ImageMap& source, int32_t namingMode)
    : NamedObject(scene, kKindImageMap, source, namingMode)
{
    construct();
    copySettings(source);
    matrix = source.matrix;
    premultiply = source.premultiply;

    ImageFile* file = source.imageFile();
    // This mode keeps the source's own registry entry, even when the source belongs to another
    // scene.
    if (namingMode == kNamingUniqueNamesOnly) {
        imageFile_.assign(source.imageFile_);
        return;
    }
    Registry& names = scene->nameRegistry();
    if (!file) {
        imageFile_.bind(names, "unnamed");
        return;
    }
    RegEntry* entry = names.find(file->name());
    if (!entry) {
        // The name is free in this scene, so the copy can keep it.
        referToCopyOf(*file, kNamingKeep);
    } else if (scene == source.scene()) {
        // Within one scene the name already leads to the source's file, so sharing it is enough.
        imageFile_.bind(names, file->name());
    } else if (ImageFile* held = imageFileOf(entry)) {
        // Two scenes can use one name for different pictures. If both hold "wood" with the same
        // path, the held file takes the source's data; if the paths differ, or the mode asks for
        // new copies, a new file is made under a unique name and the held one stays as it was.
        if (namingMode != kNamingUniqueNewCopies && std::strcmp(held->path(), file->path()) == 0) {
            held->assign(*file);
            imageFile_.bind(names, held->name());
        } else {
            char name[256] = "ImageFile";
            scene->makeNameUnique(name);
            new ImageFile(scene, name, *file);
            imageFile_.bind(names, name);
        }
    } else {
        // Bound to nothing, or held by another kind of object: never used as a file.
        referToCopyOf(*file, entry->value ? kNamingUnique : kNamingKeep);
    }
}

ImageMap::~ImageMap()
{
    imageFile_.resolve();  // a renamed file's old name entry is let go of cleanly
    // Media entries made for this map now belong to no map.
    MediaLibrary::invalidateLookups();
}

// Each constructor calls this before it copies any settings. The static's comma expression runs
// once, for the first map built, and later maps skip it.
void ImageMap::construct()
{
    // Before this map gives its name to any media.
    static const bool mediaCallsSet = (setNamedOwnerCalls({namedObjectName, imageMapPremultiplies}), true);
    (void)mediaCallsSet;
    registerKeywords();
    registerKeyword("imageFile", imageFileKeyword);
    registerKeyword("domain", domainKeyword);
    registerKeyword("translate", transformKeyword<&TransformValue::setTranslate>);
    registerKeyword("rotate", transformKeyword<&TransformValue::setRotate>);
    registerKeyword("scale", transformKeyword<&TransformValue::setScale>);
    registerKeyword("startTime", startTimeKeyword);
    registerKeyword("holdFirstFrame", byteKeyword<&ImageMap::holdFirstFrame>);
    registerKeyword("holdLastFrame", byteKeyword<&ImageMap::holdLastFrame>);
    registerKeyword("loop", byteKeyword<&ImageMap::loop>);
    registerKeyword("image", imageKeyword);
    registerKeyword("ThumbnailSize", thumbnailSizeKeyword);
    registerKeyword("Thumbnail", thumbnailKeyword);
    registerKeyword("end", endKeyword);
}

Registry* ImageMap::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// Leaves out matrix and premultiply: the copy constructors add them, while assign keeps the
// target's own.
void ImageMap::copySettings(const ImageMap& source)
{
    uRange = source.uRange;
    vRange = source.vRange;
    uScale = source.uScale;
    vScale = source.vScale;
    transform = source.transform;
    startTime = source.startTime;
    holdFirstFrame = source.holdFirstFrame;
    holdLastFrame = source.holdLastFrame;
    loop = source.loop;
}

void ImageMap::referToCopyOf(const ImageFile& file, int32_t namingMode)
{
    auto* copy = new ImageFile(scene(), file, namingMode);
    // Binds the copy's name rather than the original's, since the naming mode may have changed it.
    imageFile_.bind(scene()->nameRegistry(), copy->name());
    MediaLibrary::invalidateLookups();
}

// Unlike the copy constructor, this overwrites a file held under the same name without comparing
// paths, so other maps of this scene that use that file see the new data as well.
void ImageMap::assign(const ImageMap& other)
{
    if (&other == this)
        return;
    copySettings(other);
    Registry& names = scene()->nameRegistry();
    ImageFile* file = other.imageFile();
    if (!file) {
        imageFile_.bind(names, "unnamed");
    } else if (RegEntry* entry = names.find(file->name()); !entry) {
        referToCopyOf(*file, kNamingKeep);
    } else if (scene() == other.scene()) {
        imageFile_.bind(names, file->name());
    } else if (ImageFile* held = imageFileOf(entry)) {
        held->assign(*file);
        imageFile_.bind(names, held->name());
    } else {
        referToCopyOf(*file, entry->value ? kNamingUnique : kNamingKeep);
    }
    MediaLibrary::invalidateLookups();
}

// Timing stays as it was, and a file this scene holds under the name is never overwritten. A copy
// is made only when the name leads to no image file here.
void ImageMap::mergeFrom(const ImageMap& other)
{
    if (&other == this)
        return;
    uRange = other.uRange;
    vRange = other.vRange;
    uScale = other.uScale;
    vScale = other.vScale;
    transform = other.transform;
    Registry& names = scene()->nameRegistry();
    ImageFile* file = other.imageFile();
    if (!file)
        imageFile_.bind(names, "unnamed");
    else if (imageFileOf(names.find(file->name())))
        imageFile_.bind(names, file->name());
    else
        referToCopyOf(*file, kNamingUnique);
    MediaLibrary::invalidateLookups();
}

void ImageMap::markInUse()
{
    NamedObject::markInUse();
    if (ImageFile* file = imageFile())
        file->markInUse();
}

// A null name is bound in the default registry instead of the scene's. The lookups are dropped
// because the cached media may belong to the former file.
void ImageMap::setImageFileName(const char* name)
{
    if (name)
        imageFile_.bind(scene()->nameRegistry(), name);
    else
        imageFile_.bind(defaultNameRegistry(), "unnamed");
    MediaLibrary::invalidateLookups();
}

ImageFile* ImageMap::imageFile() const
{
    return imageFileOf(imageFile_.resolve());
}

const char* ImageMap::imageFilePath() const
{
    ImageFile* file = imageFile();
    return file ? file->path() : nullptr;
}

qvBitmap* ImageMap::thumbnail() const
{
    ImageFile* file = imageFile();
    return file ? file->thumbnail() : nullptr;
}

// With copy false the caller gives up the bitmap; with copy true it remains the caller's to
// delete.
void ImageMap::setThumbnail(qvBitmap* bitmap, bool copy)
{
    if (ImageFile* file = imageFile())
        file->setThumbnail(bitmap, copy);
    else if (!copy)
        delete bitmap;  // handed over with nowhere to go
}

void ImageMap::setImageFile(const char* path)
{
    if (!path)
        return;
    ImageFile* current = imageFile();
    // Setting the same path again returns before anything is invalidated, so the cached media
    // stays usable.
    if (current && std::strcmp(current->path(), path) == 0)
        return;
    Registry& names = scene()->nameRegistry();
    GrowArray<NamedObject*>& files = *scene()->childList(kKindImageFile);
    // Paths are compared character by character, so two spellings of one location count as two
    // files. The first match is shared, and its missing mark is cleared.
    for (int32_t i = 0; i < files.count; ++i) {
        auto* file = dynamic_cast<ImageFile*>(files[i]);
        if (file && std::strcmp(file->path(), path) == 0) {
            file->setMissing(0);
            imageFile_.bind(names, file->name());
            MediaLibrary::invalidateLookups();
            return;
        }
    }
    // The buffer goes in as a stem and must be unique before the file is created under it.
    char name[256] = "ImageFile";
    scene()->makeNameUnique(name);
    auto* file = new ImageFile(scene(), name);
    file->setPath(path);
    imageFile_.bind(names, file->name());
    MediaLibrary::invalidateLookups();
}

bool ImageMap::mediaFileMissing() const
{
    ImageFile* file = imageFile();
    return file && file->missing();
}

// A domain from 0.25 to 0.75 gives a scale of 2, so u = 0.5 falls at (0.5 - 0.25) * 2 = 0.5 of the
// width. Equal bounds give an infinite scale, which is why the samplers compare the bounds before
// using it.
void ImageMap::setDomain(double uMin, double vMin, double uMax, double vMax)
{
    uRange = Range(uMin, uMax);
    vRange = Range(vMin, vMax);
    uScale = 1.0 / (uMax - uMin);
    vScale = 1.0 / (vMax - vMin);
}

// ---- Sampling -------------------------------------------------------------

MediaEntry* ImageMap::media(double time)
{
    // The time is not part of the test, because movie frames are not stored here.
    if (cachedMedia_ && cachedGeneration_ == MediaLibrary::generation())
        return cachedMedia_;
    cachedMedia_ = nullptr;
    const char* path = imageFilePath();
    if (!path)
        return nullptr;
    MediaEntry* entry = MediaLibrary::findOrLoadMedia(path, this, time, false);
    // A still stays the answer until the library changes; a movie's frame
    // depends on the time and is looked up every time.
    if (entry && entry->duration <= 0.0 &&
        (path[0] == '|' || entry->name.value() == static_cast<NamedObject*>(this))) {
        // An entry named for another object is not kept unless the path begins with a bar. The
        // generation is read after the lookup, so a change made by the load itself is already
        // counted.
        cachedMedia_ = entry;
        cachedGeneration_ = MediaLibrary::generation();
    }
    return entry;
}

namespace {

// The entry's texture over the rectangle mapped through the domain.
int sampleTexture(ImageMap& map, MediaEntry* entry, double uA, double vA, double uB, double vB, int32_t* found,
                  ColorRGBA* colour)
{
    if (!entry || !entry->texture)
        return -1;
    int32_t w = 0, h = 0;
    if (entry->texture->size(&w, &h) != 0)
        return -1;
    // Texture space spans the picture's pixels edge to edge, so that the
    // centre of texel i lies at (i + 0.5) / w.
    double sx = map.uScale * w, sy = map.vScale * h;
    // With a domain of 0.25 to 0.75 and a width of 512, sx is 1024 and u = 0.5 maps to texel
    // position 256.
    double x0 = (uA - map.uRange.min) * sx, x1 = (uB - map.uRange.min) * sx;
    double y0 = (vA - map.vRange.min) * sy, y1 = (vB - map.vRange.min) * sy;
    // A rectangle given backwards, or a domain with a negative scale, yields swapped edges; they
    // are put in ascending order before sampling.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    // Set before the sampling itself, so found can be 1 although the call returns an error.
    if (found)
        *found = 1;
    return entry->texture->sampleArea(x0, y0, x1, y1, colour);
}

}  // namespace

bool ImageMap::beginFootprintGrid(int32_t columns, int32_t rows, double du, double dv, double time)
{
    // The former grid goes first, so a failure below leaves no grid and sampling carries on the
    // ordinary way.
    grid_.reset();
    if (columns <= 0 || rows <= 0 || uRange.max == uRange.min || vRange.max == vRange.min)
        return false;
    MediaEntry* entry = media(time);
    int32_t w = 0, h = 0;
    if (!entry || !entry->texture || entry->texture->size(&w, &h) != 0)
        return false;
    auto grid = std::make_unique<FootprintGrid>();
    const double sx = uScale * w;
    // One more edge than there are columns. Four columns with du 0.25 over a 0 to 1 domain and 512
    // texels give 0, 128, 256, 384 and 512.
    std::vector<double> xs(size_t(columns) + 1);
    for (int32_t c = 0; c <= columns; ++c)
        xs[size_t(c)] = (c * du - uRange.min) * sx;
    // The last argument is a cell's height in texels, without sign: dv 0.25 on 256 rows gives 64.
    if (!entry->texture->prepareGridColumns(xs.data(), columns, &grid->columnSpans, std::fabs(dv * vScale * h)))
        return false;
    grid->entry = entry;
    grid->texture = entry->texture;
    grid->columns = columns;
    grid->rows = rows;
    grid->du = du;
    grid->dv = dv;
    grid->vMin = vRange.min;
    grid->sy = vScale * h;
    grid->bytes.resize(size_t(columns) * 4);
    grid->boxed.resize(size_t(columns));
    grid_ = std::move(grid);
    return true;
}

void ImageMap::endFootprintGrid() { grid_.reset(); }

int ImageMap::sampleArea(double uA, double vA, double uB, double vB, double time, int32_t* found,
                         ColorRGBA* colour)
{
    if (found)
        *found = 0;
    // A domain without extent maps nothing.
    if (uRange.max == uRange.min || vRange.max == vRange.min)
        return -1;
    // The lookup comes before the grid, which needs the current entry to tell whether its samples
    // still apply.
    MediaEntry* entry = media(time);
    if (grid_ && grid_->answer(entry, uA, vA, uB, vB, colour)) {
        if (found)
            *found = 1;
        return 0;
    }
    return sampleTexture(*this, entry, uA, vA, uB, vB, found, colour);
}

int ImageMap::sampleAreaChannel(double uA, double vA, double uB, double vB, int channel, double time,
                                int32_t* found, float* value)
{
    if (found)
        *found = 0;
    if (uRange.max == uRange.min || vRange.max == vRange.min)
        return -1;
    MediaEntry* entry = media(time);
    ColorRGBA colour;
    // Success implies an entry with a texture, so the line after may use both without a test. The
    // footprint grid is not consulted for single channels.
    if (sampleTexture(*this, entry, uA, vA, uB, vB, found, &colour) != 0)
        return -1;
    return entry->texture->channelValue(colour, channel, value);
}

// ---- Writing ----------------------------------------------------------------

int ImageMap::writeKeywords(SceneStream& stream)
{
    int result = NamedObject::writeKeywords(stream);
    if (result != 0)
        return result;
    // Writes the file's name, not its path; imageFileKeyword binds that name again on reading.
    if (ImageFile* file = imageFile())
        result |= writeQuotedNameLine(stream, "imageFile", file->name());
    // %f keeps six decimals, so a bound of one third comes back as 0.333333.
    result |= writeFormattedLine(stream, "domain %f %f %f %f\n", uRange.min, vRange.min, uRange.max, vRange.max);
    TransformValue t(transform);
    Vec3 tr = t.translate(), ro = t.rotate(), sc = t.scale();
    result |= writeFormattedLine(stream, "translate %lf %lf %lf\n", tr.x, tr.y, tr.z);
    result |= writeFormattedLine(stream, "rotate %lf %lf %lf\n", ro.x, ro.y, ro.z);
    result |= writeFormattedLine(stream, "scale %lf %lf %lf\n", sc.x, sc.y, sc.z);
    result |= writeFormattedLine(stream, "startTime %lf\n", startTime);
    result |= writeFormattedLine(stream, "holdFirstFrame %d\n", holdFirstFrame ? 1 : 0);
    result |= writeFormattedLine(stream, "holdLastFrame %d\n", holdLastFrame ? 1 : 0);
    result |= writeFormattedLine(stream, "loop %d\n", loop ? 1 : 0);
    // Failures are gathered with OR, so one failed line does not stop the later ones, and the
    // caller sees a plain -1.
    return result != 0 ? -1 : 0;
}
