/*
 * Stands for scene objects by name as swatches with a cached picture, and lays the swatches out in
 * a bin filled column by column. A swatch reaches its object through a name handle and sets the
 * object's keepFlag while it has a cell. Keyword handlers rebuild the picture from a stream: the
 * size keyword makes the bitmap, a form keyword then fills it. The bin owns its entries, tells
 * them apart by name and deletes them itself. Its column count is derived from the cells, so code
 * that moves or removes entries recomputes it afterwards.
 */
#include "document/swatch_item.h"

#include <cstdio>
#include <cstring>

#include "document/application.h"
#include "document/editor_window_calls.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "foundation/allocate.h"
#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/image/image_buffer.h"
#include "scene/named_object.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"

namespace {

// The index here is the template argument of thumbnailFormKeyword, so order and registration must
// stay in step.
const char* const kThumbnailForms[4] = {"Thumbnail", "BinaryThumbnail", "JPEGThumbnail", "JPEGBinaryThumbnail"};

// The cast is unchecked: the handlers using it may be run only on objects that really are
// swatches.
SwatchItem& swatchOf(KeywordObject* object)
{
    return *static_cast<SwatchItem*>(object);
}

bool hasCell(const SwatchItem* swatch)
{
    return swatch->binColumn() >= 0 && swatch->binRow() >= 0;
}

}  // namespace

SwatchItem::SwatchItem(SceneX* owner) : owner_(owner) {}

SwatchItem::~SwatchItem()
{
    delete thumbnail_;
    // Resolving first lets a renamed entry go cleanly.
    name_.resolve();
}

// Without a picture nothing is written and 0 is returned, so a missing thumbnail does not count as
// a failure.
int SwatchItem::writeKeywords(SceneStream& stream)
{
    if (thumbnail_ == nullptr)
        return 0;
    return thumbnail_->writeThumbnail(&stream, true, true);
}

// A null newOwner keeps the present owner.
void SwatchItem::setName(const NameHandle& name, SceneX* newOwner)
{
    name_.assign(name);
    if (newOwner != nullptr)
        owner_ = newOwner;
}

// Null when the name stands for no object at the moment, so callers test the result before
// touching keepFlag.
NamedObject* SwatchItem::sceneObject() const
{
    return static_cast<NamedObject*>(name_.value());
}

// The object's keepFlag follows the cell: both coordinates at 0 or above set it, one negative
// coordinate clears it.
void SwatchItem::setBinPosition(int16_t column, int16_t row)
{
    column_ = column;
    row_ = row;
    if (NamedObject* object = sceneObject())
        object->keepFlag = (column >= 0 && row >= 0) ? 1 : 0;
}

// A side of -1 asks for whatever picture exists, possibly null, without rendering. Otherwise a
// missing, dirty or differently sized picture is rendered anew: a cached 64 x 64 does not serve a
// request for 64 x 48. The swatch keeps ownership, and the pointer dies with the next replacement.
qvBitmap* SwatchItem::thumbnail(int32_t width, int32_t height)
{
    if (width == -1 || height == -1)
        return thumbnail_;
    if (thumbnail_ == nullptr || thumbnailDirty_ || thumbnail_->width() != width || thumbnail_->height() != height)
        renderThumbnail(width, height);
    return thumbnail_;
}

// Takes ownership of the bitmap. Handing in the present one again is harmless because it is not
// deleted; null also marks the picture dirty, so the next sized request renders.
void SwatchItem::setThumbnail(qvBitmap* bitmap)
{
    if (bitmap != thumbnail_)
        delete thumbnail_;
    thumbnail_ = bitmap;
    thumbnailDirty_ = bitmap == nullptr ? 1 : 0;
}

// The new bitmap counts as up to date before its pixels are filled, so a caller must fill it or
// drop it with setThumbnail(nullptr).
qvBitmap* SwatchItem::makeThumbnail(int32_t width, int32_t height)
{
    // Dropping the old picture first leaves the swatch with null and dirty, a consistent state, if
    // the allocation below fails.
    setThumbnail(nullptr);
    try {
        thumbnail_ = new qvBitmap(width, height, 24);
    } catch (int) {
        throwBadAllocation();
    }
    thumbnailDirty_ = 0;
    return thumbnail_;
}

void SwatchItem::takeFreshName(const char* base, Registry* registry)
{
    char unique[256], safe[256];
    uniqueNameInScene(owner_, base, unique);
    std::snprintf(safe, sizeof safe, "%s", unique);
    makeSafeFileName(safe);
    // Making the name safe for files can turn it into one the scene already has, so it is tested
    // again and made unique a second time.
    if (nameInScene(owner_, safe)) {
        char again[256];
        uniqueNameInScene(owner_, safe, again);
        std::snprintf(safe, sizeof safe, "%s", again);
    }
    setName(NameHandle(registry ? *registry : owner_->nameRegistry(), safe));
}

// Gives this swatch its own copy of both picture and object. An empty or null name falls back to
// fresh.
void SwatchItem::takeCopyOf(SwatchItem& source, NamedObject* object, const char* name, const char* fresh,
                            int32_t copyMode)
{
    if (object == nullptr)
        throwBadAllocation();
    if (qvBitmap* picture = source.thumbnail(-1, -1))
        setThumbnail(new qvBitmap(*picture, 0, 0));
    NamedObject* copy = copyObjectToScene(owner_, object, copyMode, name && name[0] ? name : fresh);
    if (copy == nullptr)
        throwBadAllocation();
    // The name is read back from the copy, since copyMode may have led to a name other than the
    // one asked for.
    setName(copy->nameHandle());
    copy->keepFlag = 1;
}

// An object already in the owner scene is used itself; one from another scene is copied in first,
// so the name handle always refers to the owner scene.
void SwatchItem::standFor(NamedObject* given, int32_t copyMode)
{
    NamedObject* object = given;
    if (given->scene() != owner_) {
        object = copyObjectToScene(owner_, given, copyMode);
        if (object == nullptr)
            throwBadAllocation();
    }
    setName(object->nameHandle());
    object->keepFlag = 1;
}

void SwatchItem::releaseSceneObject()
{
    if (NamedObject* object = sceneObject())
        object->keepFlag = 0;
}

// The scratch scene holds just the copy and goes away on return, leaving the object's own scene
// untouched. A failed copy gives -1, otherwise the writer's result is passed on.
int SwatchItem::writeScratchScene(SceneStream& stream, const char* sceneName, NamedObject* object)
{
    SceneX scratch(sceneName);
    if (copyObjectToScene(&scratch, object, kNamingUnique) == nullptr)
        return -1;
    scratch.writeAll = 1;
    return scratch.writeObject(stream);
}

int SwatchItem::readNameLine(SceneStream& stream, NamedObject* (*find)(SceneX* owner, const char* name),
                             SwatchBin* bin, const char* what)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    if (readingLibraryFile) {
        // A long name is shortened so that the message keeps its closing quote.
        std::snprintf(sceneMessage(), kSceneMessageSize, "A library file names no %s: \"%.200s\".", what, name);
        return -1;
    }
    NamedObject* object = find(owner_, name);
    if (object == nullptr || bin == nullptr)
        return -1;
    // The name must be set before place, which looks for duplicates by name. enteredBin becomes
    // false when another swatch of that name was already listed.
    setName(object->nameHandle());
    enteredBin = bin->place(this, kUnplaced, kUnplaced);
    return 0;
}

int SwatchItem::readDescription(SceneStream& stream, char* description)
{
    // Read in full so that a longer text is known and ignored.
    char text[1024];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    const size_t length = std::strlen(text);
    // The longest text taken has kDescriptionSize - 2 characters. A longer one leaves description
    // as it was and still counts as read.
    if (length < size_t(kDescriptionSize) - 1)
        std::memcpy(description, text, length + 1);
    return 0;
}

int SwatchItem::beginOwnerScene(SceneStream& stream, KeywordObject* object)
{
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, "SceneX") != 0)
        return -1;
    // The owner is pushed only once the tag has matched, so a failed read leaves the stream's
    // objects alone.
    stream.pushObject(swatchOf(object).owner());
    return 0;
}

// Lays the rendered pixels over a background given as 0 to 1 per channel. With alpha 128,
// background 0.5 and a straight colour of 200, the sum is 100.4 + 63.5, stored as 163. A
// premultiplied colour already carries its alpha and is added unscaled. The thumbnail must have 24
// bits a pixel.
void SwatchItem::compositeRender(qvBitmap& thumbnail, GLViewContext& view, const float background[3],
                                 bool premultiplied)
{
    const int32_t w = thumbnail.width(), h = thumbnail.height();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* to = thumbnail.pixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, to += 3) {
            uint8_t rgba[4];
            view.readPixel(x, y, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            const double f = rgba[3] / 255.0;
            for (int c = 0; c < 3; ++c) {
                const double under = background[c] * 255.0;
                double value = under;
                // At alpha 0 the background is stored alone, even if the colour channels hold
                // something.
                if (rgba[3] > 0)
                    value = premultiplied ? (1.0 - f) * under + rgba[c] : f * rgba[c] + (1.0 - f) * under;
                // Bytes lie as blue, green, red, hence 2 - c. The cap comes before the conversion
                // because a premultiplied sum can pass 255.
                to[2 - c] = uint8_t(value < 255.0 ? value : 255.0);
            }
        }
    }
}

// Renders the current document view at thumbnail size. Without a view the old picture is dropped
// and null returned. An antiAliasCode of 0 keeps the view's own level.
qvBitmap* SwatchItem::renderDocumentThumbnail(int32_t width, int32_t height, int32_t antiAliasCode)
{
    GLViewContext* view = currentDocumentViewContext();
    if (view == nullptr) {
        setThumbnail(nullptr);
        return nullptr;
    }
    qvBitmap* picture = makeThumbnail(width, height);
    double oldWidth = 0.0, oldHeight = 0.0;
    view->renderSize(&oldWidth, &oldHeight);
    const int32_t oldAntiAlias = view->antiAliasLevel();
    view->setRenderSize(width, height);
    if (antiAliasCode != 0)
        view->setAntiAliasLevel(antiAliasCode);
    // The view belongs to the document, so its size and level are put back on leaving, also by an
    // exception. The rendered image is released here too, after compositeRender has read its
    // pixels.
    struct Restore {
        GLViewContext* view;
        double w, h;
        int32_t antiAlias;
        bool setAntiAlias;
        ~Restore()
        {
            view->setRenderSize(w, h);
            if (setAntiAlias)
                view->setAntiAliasLevel(antiAlias);
            view->releaseRenderedImage();
        }
    } restore{view, oldWidth, oldHeight, oldAntiAlias, antiAliasCode != 0};
    if (ImageBuffer* image = view->renderSoftware(false, false, false, 0))
        image->flipVertical();
    const ColorRGBA& bg = view->options->backgroundColor;
    const float background[3] = {bg.r, bg.g, bg.b};
    compositeRender(*picture, *view, background, false);
    return picture;
}

// Uses the view's render size as it stands and ignores alpha, so no background is mixed in. A
// failed render drops the fresh bitmap, leaving the swatch dirty.
qvBitmap* SwatchItem::thumbnailFromView(GLViewContext* view, int32_t width, int32_t height)
{
    qvBitmap* bitmap = makeThumbnail(width, height);
    if (!view || !view->renderSoftware(false, false, false, 0)) {
        setThumbnail(nullptr);
        return nullptr;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap->rowAddress(y);
        for (int32_t x = 0; x < width; ++x, row += 3) {
            uint8_t red, green, blue, alpha;
            view->readPixel(x, y, &red, &green, &blue, &alpha);
            row[0] = blue;
            row[1] = green;
            row[2] = red;
        }
    }
    view->releaseRenderedImage();
    return bitmap;
}

void SwatchItem::registerSwatchKeywords()
{
    registerKeyword("BinPosition", binPositionKeyword);
    registerKeyword("ThumbnailSize", thumbnailSizeKeyword);
    registerKeyword(kThumbnailForms[0], thumbnailFormKeyword<0>);
    registerKeyword(kThumbnailForms[1], thumbnailFormKeyword<1>);
    registerKeyword(kThumbnailForms[2], thumbnailFormKeyword<2>);
    registerKeyword(kThumbnailForms[3], thumbnailFormKeyword<3>);
}

int SwatchItem::binPositionKeyword(SceneStream& stream, KeywordObject* /*object*/)
{
    // The cell comes from the order in which swatches arrive.
    int32_t ignored = 0;
    // Both numbers are still consumed so that the stream stands at the next keyword.
    stream.readInt(&ignored);
    stream.readInt(&ignored);
    return 0;
}

// Makes the empty bitmap a later form keyword fills, so the size must come first in the stream. A
// bad size still returns 0: reading goes on, and the form handler finds no bitmap to fill.
int SwatchItem::thumbnailSizeKeyword(SceneStream& stream, KeywordObject* object)
{
    SwatchItem& swatch = swatchOf(object);
    int32_t w = 0, h = 0;
    if (stream.readInt(&w) != 0 || stream.readInt(&h) != 0 || w < 1 || h < 1 || w > kLargestThumbnailSide ||
        h > kLargestThumbnailSide) {
        // Sizes from the file are checked before anything is made.
        swatch.setThumbnail(nullptr);
        return 0;
    }
    qvBitmap* bitmap = nullptr;
    try {
        bitmap = new qvBitmap(w, h, 24);
    } catch (int) {
        throwBadAllocation();
    }
    swatch.setThumbnail(bitmap);
    return 0;
}

template <int Form>
int SwatchItem::thumbnailFormKeyword(SceneStream& stream, KeywordObject* object)
{
    SwatchItem& swatch = swatchOf(object);
    // Data that cannot be read costs only the picture, not the rest of the swatch.
    if (swatch.thumbnail_ != nullptr && readThumbnailForm(swatch.thumbnail_, &stream, kThumbnailForms[Form]) != 0)
        swatch.setThumbnail(nullptr);
    return 0;
}

// ---------------------------------------------------------------------------

SwatchBin::~SwatchBin()
{
    clear();
}

// The window is told of each swatch while it still exists, so it is not left with a pointer to a
// deleted one. Marked entries leave markedCount as well.
void SwatchBin::clear()
{
    EditorWindowCalls* window = attachedEditorWindow();
    for (int32_t i = 0; i < items.count; ++i) {
        if (items[i]->markState() != 0 && markedCount > 0)
            --markedCount;
        if (window)
            window->forgetSwatch(items[i]);
    }
    items.deleteAllAndFree();
    columnCount = 0;
}

SwatchItem* SwatchBin::itemAt(int32_t column, int32_t row) const
{
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i]->binColumn() == column && items[i]->binRow() == row)
            return items[i];
    return nullptr;
}

// Searches down each column in turn, so gaps are filled first. With two rows and two columns,
// three swatches at (0,0), (0,1) and (1,0) give (1,1); a full grid gives (2,0), and an empty bin
// (0,0). Relies on an up-to-date columnCount.
void SwatchBin::firstFreeCell(int32_t& column, int32_t& row) const
{
    for (int32_t c = 0; c < columnCount; ++c)
        for (int32_t r = 0; r < rowCount; ++r)
            if (itemAt(c, r) == nullptr) {
                column = c;
                row = r;
                return;
            }
    column = columnCount;
    row = 0;
}

// Unlike firstFreeCell, this ignores gaps and continues after the furthest cell. With four rows, a
// last swatch at (1,3) has number 7, and 8 becomes (2,0). rowCount must not be 0.
void SwatchBin::nextCellAfterLast(int32_t& column, int32_t& row) const
{
    int64_t last = -1;
    for (int32_t i = 0; i < items.count; ++i) {
        const SwatchItem* swatch = items[i];
        if (hasCell(swatch) && swatch->binRow() < rowCount) {
            const int64_t k = int64_t(swatch->binColumn()) * rowCount + swatch->binRow();
            if (k > last)
                last = k;
        }
    }
    if (last < 0) {
        // Nothing placed: the cell after (0, 0).
        column = rowCount > 1 ? 0 : 1;
        row = rowCount > 1 ? 1 : 0;
        return;
    }
    const int64_t next = last + 1;
    column = int32_t(next / rowCount);
    row = int32_t(next % rowCount);
}

// Returns false when a different swatch of the same name is listed: that entry takes over the name
// handle, and the one passed in is not added, so it stays the caller's.
bool SwatchBin::place(SwatchItem* swatch, int32_t column, int32_t row)
{
    int32_t index = -1;
    SwatchItem* sameName = findByName(swatch->name(), &index);
    if (column >= 0 && row >= 0) {
        SwatchItem* occupant = itemAt(column, row);
        // The displaced swatch stays in the list, and so in the bin's ownership, but without a
        // cell.
        if (occupant != nullptr && occupant != swatch)
            occupant->setBinPosition(SwatchItem::kTakenOut, SwatchItem::kTakenOut);
    }
    if ((column == SwatchItem::kUnplaced || row == SwatchItem::kUnplaced) &&
        (sameName == nullptr || !hasCell(sameName)))
        firstFreeCell(column, row);
    bool entered = true;
    if (sameName == nullptr)
        items.append(swatch);
    else if (sameName != swatch) {
        sameName->setName(swatch->nameHandle());
        entered = false;
    }
    swatch->setBinPosition(int16_t(column), int16_t(row));
    recomputeColumns();
    return entered;
}

SwatchItem* SwatchBin::findByName(const char* name, int32_t* index) const
{
    for (int32_t i = 0; i < items.count; ++i)
        if (std::strcmp(items[i]->name(), name) == 0) {
            if (index)
                *index = i;
            return items[i];
        }
    if (index)
        *index = -1;
    return nullptr;
}

void SwatchBin::recomputeColumns()
{
    int32_t largest = -1;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i]->binColumn() > largest)
            largest = items[i]->binColumn();
    columnCount = largest + 1;
}

// Once a gap is met, each later swatch moves to the first free cell, which lies before its own, so
// order is kept. With two rows, (0,0), (1,0), (1,1) become (0,0), (0,1), (1,0). The column count
// stays fixed until the walk ends.
void SwatchBin::compact()
{
    const int32_t columns = columnCount;
    bool gapMet = false;
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rowCount; ++r) {
            SwatchItem* swatch = itemAt(c, r);
            if (swatch == nullptr) {
                gapMet = true;
            } else if (gapMet) {
                int32_t freeColumn = 0, freeRow = 0;
                firstFreeCell(freeColumn, freeRow);
                swatch->setBinPosition(int16_t(freeColumn), int16_t(freeRow));
            }
        }
    recomputeColumns();
}

// Puts the swatch of the i-th cell at list index i; with two rows, index 3 wants (1,1). Those in
// between shift up by one, keeping their order. If no swatch has that cell, the index keeps what
// it holds.
void SwatchBin::sortByPosition()
{
    for (int32_t i = 0; i < items.count; ++i) {
        const int32_t c = i / rowCount, r = i % rowCount;
        for (int32_t j = i; j < items.count; ++j) {
            SwatchItem* swatch = items[j];
            if (swatch->binColumn() == c && swatch->binRow() == r) {
                for (int32_t k = j; k > i; --k)
                    items[k] = items[k - 1];
                items[i] = swatch;
                break;
            }
        }
    }
}

// Takes pointers out without deleting the swatches, and leaves columnCount and markedCount to the
// caller. A range not wholly inside the list does nothing.
void SwatchBin::removeAt(int32_t index, int32_t n, bool shrink)
{
    if (index < 0 || n <= 0 || index + n > items.count)
        return;
    for (int32_t k = index; k + n < items.count; ++k)
        items[k] = items[k + n];
    items.count -= n;
    if (shrink) {
        if (items.count == 0) {
            items.deleteAllAndFree();  // nothing left to delete, only the block
        } else {
            items.setCapacity(items.count);
        }
    }
}

void SwatchBin::deleteAt(int32_t index, bool shrink)
{
    if (index < 0 || index >= items.count)
        return;
    // Kept aside because removeAt overwrites its slot; the mark and the window still need the
    // swatch before it is deleted.
    SwatchItem* swatch = items[index];
    removeAt(index, 1, shrink);
    if (swatch->markState() != 0 && markedCount > 0)
        --markedCount;
    if (EditorWindowCalls* window = attachedEditorWindow())
        window->forgetSwatch(swatch);
    delete swatch;
    recomputeColumns();
}

void SwatchBin::deleteOwnedBy(SceneX* owner)
{
    // Runs backwards because deleteAt moves later entries down. A null owner deletes the whole
    // list.
    for (int32_t i = items.count - 1; i >= 0; --i)
        if (owner == nullptr || items[i]->owner() == owner)
            deleteAt(i);
}

// Moves the swatch to the head of the list and deals the cells out again in list order. With two
// rows, bringing C forward in A, B, C gives C (0,0), A (0,1), B (1,0).
void SwatchBin::bringToFront(SwatchItem* swatch)
{
    int32_t index = -1;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i] == swatch)
            index = i;
    if (index > 0)
        removeAt(index, 1, false);
    // A swatch not yet listed has index -1 and is inserted as well, from then on owned by the bin.
    if (index != 0)
        items.insertAfter(swatch, -1);
    // Cells are all given up before any is dealt out, so nextCellAfterLast counts on from (0,0)
    // and not from an old position. Swatches marked kTakenOut are passed over and stay without a
    // cell.
    for (int32_t i = 0; i < items.count; ++i)
        if (hasCell(items[i]))
            items[i]->setBinPosition(SwatchItem::kUnplaced, SwatchItem::kUnplaced);
    swatch->setBinPosition(0, 0);
    for (int32_t i = 0; i < items.count; ++i) {
        SwatchItem* other = items[i];
        if (other->binColumn() == SwatchItem::kUnplaced && other->binRow() == SwatchItem::kUnplaced) {
            int32_t c = 0, r = 0;
            nextCellAfterLast(c, r);
            other->setBinPosition(int16_t(c), int16_t(r));
        }
    }
    recomputeColumns();
}

// Can be less than items.count, since displaced swatches stay listed without a cell.
int32_t SwatchBin::placedCount() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < items.count; ++i)
        if (hasCell(items[i]))
            ++n;
    return n;
}
