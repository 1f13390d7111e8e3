#include "document/swatch_item.h"

#include <cstring>

#include "foundation/allocate.h"
#include "foundation/scene_stream.h"
#include "scene/named_object.h"
#include "ui/bitmap.h"

namespace {

const char* const kThumbnailForms[4] = {"Thumbnail", "BinaryThumbnail", "JPEGThumbnail", "JPEGBinaryThumbnail"};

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

int SwatchItem::writeKeywords(SceneStream& stream)
{
    if (thumbnail_ == nullptr)
        return 0;
    return thumbnail_->writeThumbnail(&stream, true, true);
}

void SwatchItem::setName(const NameHandle& name, SceneX* newOwner)
{
    name_.reassign(name);
    if (newOwner != nullptr)
        owner_ = newOwner;
}

NamedObject* SwatchItem::sceneObject() const
{
    return static_cast<NamedObject*>(name_.value());
}

void SwatchItem::setBinPosition(int16_t column, int16_t row)
{
    column_ = column;
    row_ = row;
    if (NamedObject* object = sceneObject())
        object->keepFlag = (column >= 0 && row >= 0) ? 1 : 0;
}

qvBitmap* SwatchItem::thumbnail(int32_t width, int32_t height)
{
    if (width == -1 || height == -1)
        return thumbnail_;
    if (thumbnail_ == nullptr || thumbnailDirty_ || thumbnail_->width() != width || thumbnail_->height() != height)
        renderThumbnail(width, height);
    return thumbnail_;
}

void SwatchItem::setThumbnail(qvBitmap* bitmap)
{
    if (bitmap != thumbnail_)
        delete thumbnail_;
    thumbnail_ = bitmap;
    thumbnailDirty_ = bitmap == nullptr ? 1 : 0;
}

qvBitmap* SwatchItem::makeThumbnail(int32_t width, int32_t height)
{
    setThumbnail(nullptr);
    try {
        thumbnail_ = new qvBitmap(width, height, 24);
    } catch (int) {
        throwBadAllocation();
    }
    thumbnailDirty_ = 0;
    return thumbnail_;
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
    stream.readInt(&ignored);
    stream.readInt(&ignored);
    return 0;
}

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
    if (swatch.thumbnail_ != nullptr && readThumbnailForm(swatch.thumbnail_, &stream, kThumbnailForms[Form]) != 0)
        swatch.setThumbnail(nullptr);
    return 0;
}

// ---------------------------------------------------------------------------

SwatchBin::~SwatchBin()
{
    clear();
}

void SwatchBin::clear()
{
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i]->markState() != 0 && markedCount > 0)
            --markedCount;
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

bool SwatchBin::place(SwatchItem* swatch, int32_t column, int32_t row)
{
    int32_t index = -1;
    SwatchItem* sameName = findByName(swatch->name(), &index);
    if (column >= 0 && row >= 0) {
        SwatchItem* occupant = itemAt(column, row);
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

void SwatchBin::deleteAt(int32_t index)
{
    if (index < 0 || index >= items.count)
        return;
    SwatchItem* swatch = items[index];
    removeAt(index, 1, false);
    if (swatch->markState() != 0 && markedCount > 0)
        --markedCount;
    delete swatch;
    recomputeColumns();
}

void SwatchBin::bringToFront(SwatchItem* swatch)
{
    int32_t index = -1;
    for (int32_t i = 0; i < items.count; ++i)
        if (items[i] == swatch)
            index = i;
    if (index > 0)
        removeAt(index, 1, false);
    if (index != 0)
        items.insertAfter(swatch, -1);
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

int32_t SwatchBin::placedCount() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < items.count; ++i)
        if (hasCell(items[i]))
            ++n;
    return n;
}
