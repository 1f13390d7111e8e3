/*
 * Keeps an image file's path, missing flag and thumbnail, carries them through scene text, and
 * checks them against the disk. On reading, a size line makes the empty bitmap that a data line
 * then fills, so data without an earlier usable size is ignored. locateFile chooses between the
 * stored thumbnail, one read from the file, one from the loader and the placeholder. The
 * scene-wide pass at the end merges records of equal path first, so that a missing picture is
 * offered to the loader once and not once per duplicate.
 */
#include "scene/image_file.h"

#include "foundation/binary_file.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "platform/win/kept_objects.h"
#include "render/media/media_library.h"
#include "resources/dialog_resources.h"
#include "scene/image_map.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Bounds what a size line can make the reader allocate: 4096 x 4096 pixels at 3 bytes each is
// 50,331,648 bytes, which still fits 32-bit arithmetic.
const int32_t kLargestThumbnailSide = 4096;

bool hasPixels(const qvBitmap* bitmap)
{
    return bitmap && bitmap->width() > 0 && bitmap->height() > 0 && (bitmap->bits || bitmap->resource);
}

// The file can be read: a regular file that opens. Anything else (a folder,
// a pipe, a device) counts as missing and is never opened, since opening a
// pipe blocks.
bool fileIsThere(const char* path)
{
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    BinaryFile file(path);
    if (file.openRead() != 0)
        return false;
    file.close();
    return true;
}

// The cast is unchecked. It holds because the handlers using it are registered in
// ImageFile::construct and nowhere else.
ImageFile& fileOf(KeywordObject* object)
{
    return *static_cast<ImageFile*>(object);
}

int imageKeyword(SceneStream& stream, KeywordObject* object)
{
    PathString path;
    if (readImagePath(stream, path) != 0)
        return -1;
    fileOf(object).setPath(path.c_str());
    return 0;
}

int thumbnailSizeKeyword(SceneStream& stream, KeywordObject* object)
{
    return fileOf(object).readThumbnailSize(stream);
}

// A handler is not told which keyword called it, so each thumbnail form gets its own instance with
// the keyword built in.
template <const char* const* Keyword>
int thumbnailFormKeyword(SceneStream& stream, KeywordObject* object)
{
    // Data that does not read costs the thumbnail only: the handler still answers 0, while the
    // path and size handlers pass their -1 on.
    fileOf(object).readThumbnailData(stream, *Keyword);
    return 0;
}

// The addresses of these four pointers serve as template arguments, which string literals cannot
// be, so they must stay variables with static storage.
const char* const kThumbnail = "Thumbnail";
const char* const kBinaryThumbnail = "BinaryThumbnail";
const char* const kJpegThumbnail = "JPEGThumbnail";
const char* const kJpegBinaryThumbnail = "JPEGBinaryThumbnail";

}  // namespace

int readImagePath(SceneStream& stream, PathString& path)
{
    char token[PathString::kSize];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    path.assignWithoutTrailingNumbers(token);
    return 0;
}

qvBitmap& missingImagePlaceholder()
{
    static qvBitmap* placeholder = nullptr;
    return keptObject(placeholder, kMissingImageBitmap);
}

ImageFile::ImageFile(SceneX* scene, const char* name) : NamedObject(scene, kKindImageFile, name)
{
    construct();
}

ImageFile::ImageFile(SceneX* scene, const char* name, const ImageFile& source)
    : NamedObject(scene, kKindImageFile, name)
{
    construct();
    copyFrom(source);
}

ImageFile::ImageFile(SceneX* scene, const ImageFile& source, int32_t namingMode)
    : NamedObject(scene, kKindImageFile, source, namingMode)
{
    construct();
    copyFrom(source);
}

ImageFile::~ImageFile()
{
    deleteThumbnail();
    MediaLibrary::invalidateLookups();
}

void ImageFile::construct()
{
    missingImagePlaceholder();
    registerKeywords();
    registerKeyword("image", imageKeyword);
    registerKeyword("ThumbnailSize", thumbnailSizeKeyword);
    registerKeyword(kThumbnail, thumbnailFormKeyword<&kThumbnail>);
    registerKeyword(kBinaryThumbnail, thumbnailFormKeyword<&kBinaryThumbnail>);
    registerKeyword(kJpegThumbnail, thumbnailFormKeyword<&kJpegThumbnail>);
    registerKeyword(kJpegBinaryThumbnail, thumbnailFormKeyword<&kJpegBinaryThumbnail>);
    registerKeyword("end", endKeywordHandler);
    // Another object may have held this name: lookups through it are void.
    MediaLibrary::invalidateLookups();
}

// Runs on a newly constructed object whose thumbnail is still null, so a source without one needs
// no action. assign has to drop an old thumbnail and therefore calls setThumbnail even with null.
void ImageFile::copyFrom(const ImageFile& source)
{
    missing_ = source.missing_;
    path_ = source.path_;
    if (source.thumbnail_)
        setThumbnail(source.thumbnail_, true);
}

Registry* ImageFile::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void ImageFile::assign(const ImageFile& other)
{
    if (&other == this)
        return;
    missing_ = other.missing_;
    path_ = other.path_;
    setThumbnail(other.thumbnail_, true);
    MediaLibrary::invalidateLookups();
}

void ImageFile::setPath(const char* text)
{
    path_.assign(text ? text : "");
    MediaLibrary::invalidateLookups();
}

bool ImageFile::samePath(const ImageFile& other) const
{
    return path_.equals(other.path_);
}

void ImageFile::setMissing(uint8_t value)
{
    missing_ = value;
    MediaLibrary::invalidateLookups();
}

void ImageFile::deleteThumbnail()
{
    delete thumbnail_;
    thumbnail_ = nullptr;
}

void ImageFile::setThumbnail(qvBitmap* bitmap, bool copy)
{
    // Handing over the bitmap already held must not reach the delete below, which would leave
    // thumbnail_ pointing at freed memory.
    if (bitmap == thumbnail_ && !copy) {
        if (!hasPixels(bitmap))
            deleteThumbnail();
        return;
    }
    // The copy is made before the old thumbnail is deleted, because with copy set bitmap may be
    // that very thumbnail.
    qvBitmap* replacement = nullptr;
    if (hasPixels(bitmap))
        replacement = copy ? new qvBitmap(*bitmap, 0, 0) : bitmap;
    else if (!copy)
        delete bitmap;  // handed over but unusable
    deleteThumbnail();
    thumbnail_ = replacement;
}

// Compares content, not pointers, since a missing file holds its own copy of the placeholder.
bool ImageFile::isPlaceholderThumbnail() const
{
    qvBitmap& placeholder = missingImagePlaceholder();
    if (!thumbnail_ || !hasPixels(&placeholder))
        return false;
    const int32_t w = thumbnail_->width(), h = thumbnail_->height();
    if (w != placeholder.width() || h != placeholder.height())
        return false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* a = thumbnail_->pixelAddress(x, y);
            const uint8_t* b = placeholder.pixelAddress(x, y);
            // Three bytes are one pixel at 24 bits. A pixel without an address counts as a
            // difference.
            if (!a || !b || std::memcmp(a, b, 3) != 0)
                return false;
        }
    return true;
}

void ImageFile::reloadThumbnail()
{
    deleteThumbnail();
    // The path constructor is tried first; loadImageFile follows on the same bitmap only if that
    // left it without a width.
    thumbnail_ = new qvBitmap(path_, kThumbnailWidth, kThumbnailHeight);
    if (thumbnail_->width() <= 0)
        thumbnail_->loadImageFile(path_.c_str(), kThumbnailWidth, kThumbnailHeight);
}

int ImageFile::locateFile(ImageFileLoader loader, uint8_t* changed, bool allow)
{
    if (path_.c_str()[0] == '|')
        return 0;
    if (fileIsThere(path_.c_str())) {
        // A real thumbnail of a file that is there stays as it is.
        if (missing_ || isPlaceholderThumbnail()) {
            reloadThumbnail();
            setMissing(0);
        }
        return 0;
    }

    // Empties the slot before the loader sees it, so a loader that stores a bitmap there
    // overwrites no owned pointer.
    deleteThumbnail();
    // Stands for "still missing" when the loader is not asked, and so ends as a return of 0.
    int answer = 1;
    // A file already flagged missing is not offered again; the flag has to be cleared first.
    if (!missing_ && allow && loader) {
        char fileName[PathString::kSize];
        fileNameOfPath(path_.c_str(), fileName, PathString::kMaxLength);
        answer = loader(fileName, path_, &thumbnail_);
        MediaLibrary::invalidateLookups();  // the path may have been rewritten
        if (answer == 0) {
            if (!thumbnail_)
                thumbnail_ = new qvBitmap(path_, kThumbnailWidth, kThumbnailHeight);
            else if (thumbnail_->width() <= 0)
                thumbnail_->loadImageFile(path_.c_str(), kThumbnailWidth, kThumbnailHeight);
            setMissing(0);
            // Set only when the loader found the file. Reloading a thumbnail or marking a file
            // missing does not count as a change here.
            if (changed)
                *changed = 1;
            return 0;
        }
    }
    // The loader may have filled the slot even though it did not find the file.
    deleteThumbnail();
    thumbnail_ = new qvBitmap(missingImagePlaceholder(), 0, 0);
    setMissing(1);
    // A missing file is no error: an answer of 1 becomes 0, and only the cancel code -3 reaches
    // the caller.
    return answer == -3 ? -3 : 0;
}

int ImageFile::readThumbnailSize(SceneStream& stream)
{
    // Dropped before the numbers are read, so a bad size line leaves no old bitmap for the
    // following data to overwrite.
    deleteThumbnail();
    int32_t w = 0, h = 0;
    if (stream.readInt(&w) != 0 || stream.readInt(&h) != 0)
        return -1;
    // Checked before anything is made: the sizes come from the file.
    if (w < 1 || h < 1 || w > kLargestThumbnailSide || h > kLargestThumbnailSide)
        return 0;
    try {
        thumbnail_ = new qvBitmap(w, h, 24);
    } catch (int) {
        throwBadAllocation();
    }
    return 0;
}

void ImageFile::readThumbnailData(SceneStream& stream, const char* keyword)
{
    if (thumbnail_ && readThumbnailForm(thumbnail_, &stream, keyword) != 0)
        deleteThumbnail();
}

int ImageFile::writeKeywords(SceneStream& stream)
{
    int result = NamedObject::writeKeywords(stream);
    if (result != 0)
        return result;
    stream.formatLine("image");
    stream.appendQuoted(path_.c_str());
    stream.appendLineFeed();
    if (stream.writeLine() != 0)
        return -1;
    // A thumbnail that cannot be written (the placeholder is a resource) is left out.
    if (thumbnail_ && !noThumbnailsFlag)
        thumbnail_->writeThumbnail(&stream, textThumbnails == 0, true);
    return 0;
}

// ---- Merging and checking the scene's image files ------------------------

int SceneX::mergeDuplicateImageFiles(ImageFileLoader loader, uint8_t* changed, bool allow)
{
    if (changed)
        *changed = 0;
    GrowArray<NamedObject*>& files = *childList(kKindImageFile);
    GrowArray<NamedObject*>& maps = *childList(kKindImageMap);
    const int32_t n = files.count;
    // Marks by list index, so the list itself stays untouched until all duplicates are known.
    std::vector<bool> merged(size_t(n), false);
    // Each file of a path already met goes into the first file of that path
    // (paths compare by their last characters, as samePath does), and every
    // map of a file that goes follows it there.
    std::unordered_map<std::string, ImageFile*> firstOfPath;
    std::unordered_map<const ImageFile*, ImageFile*> mergedInto;
    for (int32_t i = 0; i < n; ++i) {
        auto* file = static_cast<ImageFile*>(files[i]);
        const char* path = file->path();
        const size_t length = std::strlen(path);
        // Start of the compared part: a path five characters longer than kCompareLength has tail 5
        // and is keyed from its sixth character.
        const size_t tail = length > size_t(PathString::kCompareLength) ? length - PathString::kCompareLength : 0;
        // emplace keeps an existing entry and returns it. For the paths a, b, a, the third file is
        // marked and mapped to the first.
        auto first = firstOfPath.emplace(std::string(path + tail), file);
        if (!first.second) {
            merged[size_t(i)] = true;
            mergedInto[file] = first.first->second;
        }
    }
    // Maps are redirected while the duplicates still exist, since the lookup goes by the file each
    // map refers to now.
    for (int32_t k = 0; k < maps.count && !mergedInto.empty(); ++k) {
        auto* map = static_cast<ImageMap*>(maps[k]);
        auto into = mergedInto.find(map->imageFile());
        if (into != mergedInto.end())
            map->setImageFileName(into->second->name());
    }
    // The pointers are gathered before any delete, so the deletions do not depend on list
    // positions that may shift.
    std::vector<NamedObject*> doomed;
    for (int32_t j = n - 1; j >= 0; --j)
        if (merged[size_t(j)])
            doomed.push_back(files[j]);
    {
        // The inner block ends the batch before the disk check below walks the list.
        RemovalBatch batch(*this);
        for (NamedObject* file : doomed)
            delete file;
    }

    int result = 0;
    bool offer = allow;
    // Reads the count afresh, as n still includes the merged files. After a cancel the loop goes
    // on, so the remaining missing files still get their placeholder and flag, and the result
    // stays -1.
    for (int32_t i = 0; i < files.count; ++i)
        if (static_cast<ImageFile*>(files[i])->locateFile(loader, changed, offer) != 0) {
            offer = false;  // not offered again after a cancel
            result = -1;
        }
    return result;
}
