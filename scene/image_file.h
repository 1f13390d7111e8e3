#pragma once
// ImageFile: the scene's record of one image file: its path, a small
// thumbnail stored in the scene file so that swatches can show the picture
// without the file, and a flag set while the file cannot be found. Image maps
// name image files; several maps may share one. A path beginning with '|'
// names a picture the host supplies and is never looked for on disk.

#include <cstdint>

#include "foundation/path_string.h"
#include "scene/named_object.h"

class qvBitmap;

// Offered a missing file: its file name (the part after the last separator),
// the image file's path, which it may rewrite, and the thumbnail slot, which
// it may fill. 0 when it found the file, -3 when the user cancelled, anything
// else when the file stays missing.
using ImageFileLoader = int (*)(const char* fileName, PathString& path, qvBitmap** thumbnail);

class ImageFile : public NamedObject {
public:
    static constexpr int32_t kThumbnailWidth = 37;
    static constexpr int32_t kThumbnailHeight = 32;

    ImageFile(SceneX* scene, const char* name);
    // The source's missing flag, path and a copy of its thumbnail.
    ImageFile(SceneX* scene, const char* name, const ImageFile& source);
    ImageFile(SceneX* scene, const ImageFile& source, int32_t namingMode);
    ~ImageFile() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ImageFile"; }
    int32_t kindCode() const override { return kKindImageFile; }
    void markInUse() override { NamedObject::markInUse(); }

    // The other's missing flag, path and a copy of its thumbnail (none when it has none).
    void assign(const ImageFile& other);
    ImageFile& operator=(const ImageFile& other)
    {
        assign(other);
        return *this;
    }

    const char* path() const { return path_.c_str(); }
    void setPath(const char* text);
    bool samePath(const ImageFile& other) const;
    uint8_t missing() const { return missing_; }
    void setMissing(uint8_t value);

    qvBitmap* thumbnail() const { return thumbnail_; }
    // Replaces the thumbnail by a copy of bitmap (copy set) or by bitmap
    // itself (ownership passes); none unless bitmap has a size and pixels.
    void setThumbnail(qvBitmap* bitmap, bool copy);
    // The thumbnail shows the placeholder of a missing file.
    bool isPlaceholderThumbnail() const;

    // Checks that the file exists; a missing one is offered to the loader
    // (when allowed) and otherwise gets the placeholder and the missing flag;
    // one found again gets a thumbnail read from the file. 0, or -3 when the
    // loader answered -3.
    int locateFile(ImageFileLoader loader, uint8_t* changed, bool allow);

    // The values of a size line: a new empty thumbnail of w x h, or none
    // when they do not read (-1) or a side is not within 1 ... 4096 (0).
    int readThumbnailSize(SceneStream& stream);
    // Reads a thumbnail form's data into the thumbnail; drops it when they do
    // not read. Nothing without a thumbnail.
    void readThumbnailData(SceneStream& stream, const char* keyword);

private:
    void construct();
    void copyFrom(const ImageFile& source);
    void deleteThumbnail();
    void reloadThumbnail();

    PathString path_;
    qvBitmap* thumbnail_ = nullptr;  // owned
    uint8_t missing_ = 0;
};

// The picture shown for a missing file; made on first use and kept until exit.
qvBitmap& missingImagePlaceholder();

// The path of an image line: a token of up to 259 characters, without a
// trailing pair of comma-separated numbers. 0, or -1 when it does not read.
int readImagePath(SceneStream& stream, PathString& path);
