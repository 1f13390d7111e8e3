#pragma once
// ImageMap: places an image on a surface. It names the ImageFile that holds
// the image, the part of texture space the image covers (its domain), a 2D
// placement transform and the timing of a movie image, and answers area
// samples of the image (mean colour, one channel or the luminance over a
// rectangle of texture space) from the media library's summed-area texture.
// To the media library it is the owner of the pictures fetched for it.

#include <cstdint>
#include <memory>

#include "foundation/color.h"
#include "foundation/name_registry.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "geometry/transform_value.h"
#include "render/media/media_owner.h"
#include "scene/named_object.h"

class ImageFile;
class MediaEntry;
class qvBitmap;

class ImageMap : public NamedObject, public MediaOwner {
public:
    ImageMap(SceneX* scene, const char* name);
    // Takes the source's image-file reference unchanged (the same registry entry).
    ImageMap(SceneX* scene, const char* name, const ImageMap& source);
    // A copy into a scene: the image file is reused, overwritten or copied
    // by the naming mode.
    ImageMap(SceneX* scene, const ImageMap& source, int32_t namingMode);
    ~ImageMap() override;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ImageMap"; }
    int32_t kindCode() const override { return kKindImageMap; }
    // Marks the map and the image file it names.
    void markInUse() override;

    // Domain, transform, timing and the image file (overwritten with the
    // other's data when this scene has one of that name).
    void assign(const ImageMap& other);
    ImageMap& operator=(const ImageMap& other)
    {
        assign(other);
        return *this;
    }
    // Domain and transform; an image file this scene already has under the
    // name is used as it is.
    void mergeFrom(const ImageMap& other);

    // A name is interned in the scene registry; null refers to "unnamed".
    void setImageFileName(const char* name);
    const NameHandle& imageFileName() const { return imageFile_; }
    ImageFile* imageFile() const;
    const char* imageFilePath() const;
    qvBitmap* thumbnail() const;
    void setThumbnail(qvBitmap* bitmap, bool copy);
    // Points the map at the scene's image file of that path, reused or created.
    void setImageFile(const char* path);

    void setDomain(double uMin, double vMin, double uMax, double vMax);
    // The mean colour of the image over the texture rectangle (uA, vA)-(uB, vB)
    // at a time (seconds). found (may be null) becomes 1 once the texture is
    // had. 0, or -1 when the image, its media or its texture cannot be had.
    int sampleArea(double uA, double vA, double uB, double vB, double time, int32_t* found, ColorRGBA* colour);
    // One channel of the same mean: 0 red, 1 green, 2 blue, 3 alpha (the
    // luminance for an image without alpha).
    int sampleAreaChannel(double uA, double vA, double uB, double vB, int channel, double time, int32_t* found,
                          float* value);

    // While a bake shades the cells of one grid of texture space row by row
    // (cell (c, r) spans c du to (c + 1) du and r dv to (r + 1) dv), the
    // samples of a row of cells are made at once and sampleArea answers a
    // cell's rectangle from them: the same colours for a fraction of the
    // cost. Any other rectangle is sampled as usual. False (and no grid)
    // when the map has no summed texture at the time.
    bool beginFootprintGrid(int32_t columns, int32_t rows, double du, double dv, double time);
    void endFootprintGrid();

    Range uRange{0.0, 1.0};  // the domain's first axis
    Range vRange{0.0, 1.0};
    double uScale = 1.0;     // 1 / (u max - u min)
    double vScale = 1.0;
    TransformValue transform{"trs", "xyz"};
    Matrix4 matrix = Matrix4::identity();  // carried with the map; nothing here changes it
    uint8_t premultiply = 0;  // media fetched for the map are premultiplied before they are summed
    double startTime = 0.0;   // when a movie image starts, seconds
    uint8_t holdFirstFrame = 1;
    uint8_t holdLastFrame = 0;
    uint8_t loop = 1;
    int32_t renderInteger = 0;  // the renderer's

    const void* mediaIdentity() const override { return static_cast<const NamedObject*>(this); }
    const NameHandle& mediaName() const override { return nameHandle(); }
    const char* mediaOwnerName() const override { return name(); }
    MediaTiming mediaTiming() const override { return {startTime, holdFirstFrame, holdLastFrame, loop}; }
    uint8_t mediaPremultiply() const override { return premultiply; }
    bool mediaFileMissing() const override;

private:
    void construct();
    void copySettings(const ImageMap& source);
    // Refers to a copy of file made in this scene under the naming mode.
    void referToCopyOf(const ImageFile& file, int32_t namingMode);
    MediaEntry* media(double time);

    NameHandle imageFile_;
    // The last media lookup, valid while the library's generation stays.
    MediaEntry* cachedMedia_ = nullptr;
    uint64_t cachedGeneration_ = 0;
    struct FootprintGrid;
    std::unique_ptr<FootprintGrid> grid_;
};
