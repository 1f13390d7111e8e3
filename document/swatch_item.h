#pragma once
// SwatchItem: the common base of the four kinds of library swatch (material,
// object style, light, lighting style). A swatch is a named keyword object
// with a cached thumbnail, a cell in its library's grid and a palette mark.
// Its name lives in its owner scene's registry; the entry's value is the
// scene object the swatch stands for, when there is one.
//
// SwatchBin: the grid of one library: the list of its swatches (owned) with
// the cell each occupies. Cells run column-major: cell k is column
// k / rowCount, row k % rowCount. Every placing operation keeps at most one
// swatch per cell and at most one swatch per name (exact comparison).
//
// Cell coordinates: -2 not placed yet (placed automatically), -1 taken out of
// its cell (kept in the list but neither drawn nor written), 0 and above a cell.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"

class GLViewContext;
class ImageFile;
class NamedObject;
class SceneX;
class SceneStream;
class SwatchBin;
class qvBitmap;

class SwatchItem : public KeywordObject {
public:
    static constexpr int16_t kUnplaced = -2;
    static constexpr int16_t kTakenOut = -1;
    // ThumbnailSize sides outside 1..kLargestThumbnailSide drop the thumbnail.
    static constexpr int32_t kLargestThumbnailSide = 4096;
    // The description buffer of the styles (up to 255 characters).
    static constexpr int32_t kDescriptionSize = 256;

    explicit SwatchItem(SceneX* owner);
    // Deletes the thumbnail and releases the name.
    ~SwatchItem() override;
    SwatchItem(const SwatchItem&) = delete;
    SwatchItem& operator=(const SwatchItem&) = delete;

    // The thumbnail as ThumbnailSize and raw JPEG data; the kinds write
    // their content after it. The cell is never written.
    int writeKeywords(SceneStream& stream) override;

    virtual SceneX* owner() const { return owner_; }
    // The name text, after renames.
    virtual const char* name() const { return name_.name(); }
    virtual bool rename(const char* /*newName*/) { return false; }
    virtual const NameHandle& nameHandle() const { return name_; }
    // Takes a copy of the handle; a non-null newOwner replaces the owner.
    virtual void setName(const NameHandle& name, SceneX* newOwner = nullptr);
    virtual int32_t markState() const { return markState_; }
    virtual int16_t binColumn() const { return column_; }
    virtual int16_t binRow() const { return row_; }
    // Stores the cell; the scene object behind the name is kept from the
    // scene's purge exactly while the swatch has a cell.
    virtual void setBinPosition(int16_t column, int16_t row);
    // A new thumbnail of that size (see makeThumbnail), or null with no
    // thumbnail left when the swatch has nothing to show.
    virtual qvBitmap* renderThumbnail(int32_t width, int32_t height) = 0;
    // The cached thumbnail; rendered again when missing, dirty or of another
    // size. A side of -1 answers the cached one (maybe null) as it is.
    virtual qvBitmap* thumbnail(int32_t width, int32_t height);
    // Replaces the thumbnail (owned); dirty exactly when the new one is null.
    virtual void setThumbnail(qvBitmap* bitmap);
    virtual void setThumbnailDirty(bool dirty) { thumbnailDirty_ = dirty ? 1 : 0; }
    virtual void markPrimary() { markState_ = 1; }
    virtual void markSecondary() { markState_ = 2; }
    virtual void clearMark() { markState_ = 0; }
    // True when an image map the swatch uses names a missing image file.
    virtual bool hasMissingMedia() = 0;
    // Empties the list and fills it with the missing image files.
    virtual void collectMissingMedia(GrowArray<ImageFile*>& files) = 0;

    bool thumbnailDirty() const { return thumbnailDirty_ != 0; }
    // The scene object the name's entry points to, or null.
    NamedObject* sceneObject() const;

    // While set, the block being read is a library file: a Name line there
    // fails (the swatch of a library file is the loader's, not the bin's).
    bool readingLibraryFile = false;
    // Whether the last Name line entered the swatch in the bin; a swatch that
    // was not entered is its reader's to delete.
    bool enteredBin = false;

protected:
    // Enters the base keywords into the kind's registry; the kinds call it
    // first from their own registration.
    void registerSwatchKeywords();
    // A fresh swatch's name: made unique in the owner from base, then safe as
    // a file name, then unique once more when the safe form is taken. It is
    // interned with no object behind it, in the owner's registry unless
    // another is given.
    void takeFreshName(const char* base, Registry* registry = nullptr);
    // For the copy constructors: the source's thumbnail (when it has one)
    // and a copy of its object made in the owner by copy mode under the name
    // (fresh when the name is empty), which the swatch then stands for and
    // keeps. Throws "bad allocation" without an object or a copy.
    void takeCopyOf(SwatchItem& source, NamedObject* object, const char* name, const char* fresh, int32_t copyMode);
    // For the constructors over a given object: the object itself when the
    // owner holds it, else a copy made in the owner by copy mode; the swatch
    // stands for it and keeps it. Throws "bad allocation" without a copy.
    void standFor(NamedObject* given, int32_t copyMode);
    // Lets go of the keep flag of the object behind the name.
    void releaseSceneObject();
    // A scratch scene of that name holding a copy of the object (copy mode
    // 1), written as a scene block with every child; the block's result.
    static int writeScratchScene(SceneStream& stream, const char* sceneName, NamedObject* object);
    // The Name line of a swatch block: the swatch takes the name of the
    // owner's object that find answers and enters the bin at (-2, -2). Fails
    // without such an object, without a bin, and in a library file (what
    // names the kind of object in the scene message).
    int readNameLine(SceneStream& stream, NamedObject* (*find)(SceneX* owner, const char* name), SwatchBin* bin,
                     const char* what);
    // A Description line into a description buffer; a text that does not
    // fit it is ignored.
    static int readDescription(SceneStream& stream, char* description);
    // "begin SceneX": the block's commands build in the owner scene.
    static int beginOwnerScene(SceneStream& stream, KeywordObject* object);
    // Pixel (x, y) of the view's rendered image (top row first) into the
    // thumbnail over the background colour (0 to 1 a channel): the image's
    // colour is straight (alpha weighs it) or premultiplied (alpha weighs
    // only the background).
    static void compositeRender(qvBitmap& thumbnail, GLViewContext& view, const float background[3],
                                bool premultiplied);
    // A new thumbnail of the document's scene as it looks now, rendered in
    // software through the document's view at the thumbnail's size (and at
    // the anti-alias code when it is not 0) over the view's background
    // colour. The view's size and anti-alias level are restored and its
    // image released. Null without a document view.
    qvBitmap* renderDocumentThumbnail(int32_t width, int32_t height, int32_t antiAliasCode);
    // For renderThumbnail: the old thumbnail goes, a new 24-bit one of that
    // size becomes the thumbnail (throws "bad allocation" when it cannot be
    // made) and the dirty flag is cleared.
    qvBitmap* makeThumbnail(int32_t width, int32_t height);
    // makeThumbnail, then the view's software render copied into it pixel
    // for pixel (the render's top row first, clamped at its edges). A render
    // that fails leaves no thumbnail (dirty) and answers null.
    qvBitmap* thumbnailFromView(GLViewContext* view, int32_t width, int32_t height);

private:
    static int binPositionKeyword(SceneStream& stream, KeywordObject* object);
    static int thumbnailSizeKeyword(SceneStream& stream, KeywordObject* object);
    template <int Form>
    static int thumbnailFormKeyword(SceneStream& stream, KeywordObject* object);

    SceneX* owner_;
    NameHandle name_;
    uint8_t thumbnailDirty_ = 1;
    qvBitmap* thumbnail_ = nullptr;
    int16_t column_ = kUnplaced;
    int16_t row_ = kUnplaced;
    int32_t markState_ = 0;
};

class SwatchBin {
public:
    static constexpr int32_t kManyRows = 5;  // material and light bins
    static constexpr int32_t kOneRow = 1;    // object-style and lighting-style bins

    explicit SwatchBin(int32_t rows) : rowCount(rows) {}
    // Deletes every swatch.
    ~SwatchBin();
    SwatchBin(const SwatchBin&) = delete;
    SwatchBin& operator=(const SwatchBin&) = delete;

    // The first swatch in that cell, or null.
    SwatchItem* itemAt(int32_t column, int32_t row) const;
    // The first empty cell scanning the columns in order; (columnCount, 0)
    // when all are taken.
    void firstFreeCell(int32_t& column, int32_t& row) const;
    // The cell after the last occupied one in column-major order.
    void nextCellAfterLast(int32_t& column, int32_t& row) const;
    // Enters the swatch at a cell (-2: the first free cell unless a swatch
    // of its name already has one). A cell that is taken gives up its
    // occupant (it becomes -1 and stays in the list). When a different
    // swatch of the name is in the list, that one takes the new swatch's
    // name handle and the new swatch is not entered: the answer is false and
    // the caller still owns (and disposes of) the swatch.
    bool place(SwatchItem* swatch, int32_t column, int32_t row);
    // The first swatch of that exact name and its list index; null when absent.
    SwatchItem* findByName(const char* name, int32_t* index = nullptr) const;
    void recomputeColumns();
    // Moves the placed swatches up to close the gaps, keeping their order.
    void compact();
    // Reorders the list by cell; unplaced swatches end up behind.
    void sortByPosition();
    // Takes n entries out of the list without deleting them; shrink makes
    // the storage exactly the new count.
    void removeAt(int32_t index, int32_t n, bool shrink);
    // Takes the swatch at the index out and deletes it; shrink makes the
    // storage exactly the new count.
    void deleteAt(int32_t index, bool shrink = false);
    // Deletes the swatches whose owner is the scene (every swatch when null).
    void deleteOwnedBy(SceneX* owner);
    // Deletes every swatch.
    void clear();
    // Moves (or inserts) the swatch to the front of the list at (0, 0); the
    // other placed swatches follow in list order, cell after cell. Swatches
    // taken out of their cell stay out.
    void bringToFront(SwatchItem* swatch);
    // The number of swatches that have a cell.
    int32_t placedCount() const;
    int32_t count() const { return items.count; }
    SwatchItem* operator[](int32_t i) const { return items.data[i]; }

    GrowArray<SwatchItem*> items;
    int32_t columnCount = 0;
    int32_t rowCount;
    int32_t markedCount = 0;
};
