/*
 * Keeps an ordered list of material intervals for each piece of a profile, and edits, reads and
 * writes those lists. A mtlInterval line goes through addPiece(), which seeds a new piece with one
 * interval over the whole range, and then insertInterval(), which carves the line's interval out
 * of it. The boundary methods work on the same list by index: boundary i is the shared end of
 * intervals i and i + 1, so both sides change together. Only isValidBoundary() tests the minimum
 * width, so it has to be asked before an edit.
 */
#include "objects/profile_property.h"

#include <cmath>

#include "foundation/scene_stream.h"

namespace {

const double kTolerance = 0.001;
const double kMinimumWidth = 0.003;

bool near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

void removeAt(GrowArray<MtlInterval>& list, int32_t i)
{
    for (int32_t k = i; k + 1 < list.count; ++k)
        list[k] = list[k + 1];
    --list.count;
}

int mtlIntervalKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t piece = 0, material = 0;
    double start = 0.0, end = 0.0;
    if (stream.readInt(&piece) != 0 || stream.readDouble(&start) != 0 || stream.readDouble(&end) != 0 ||
        stream.readInt(&material) != 0)
        return -1;
    // Writing the last test as a negation also turns away NaN, for which the comparison is false.
    if (start < 0.0 || end > 1.0 || !(start < end))
        return -1;
    auto* property = static_cast<ProfileProperty*>(object);
    property->addPiece(piece);
    property->findPiece(piece)->insertInterval(MtlInterval(start, end, material));
    return 0;
}

// The owner's end line: any word closes the block.
int propertyEndKeyword(SceneStream& stream, KeywordObject*)
{
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    stream.popObject();
    return 0;
}

}  // namespace

bool MtlInterval::nearlyEquals(const MtlInterval& other) const
{
    return near(start, other.start) && near(end, other.end);
}

// ---- PieceIntervals ------------------------------------------------------------

void PieceIntervals::insertInterval(const MtlInterval& n)
{
    int32_t stop = -1;
    for (int32_t i = 0; i < intervals.count; ++i) {
        MtlInterval& current = intervals[i];
        if (current.nearlyEquals(n)) {
            current.material = n.material;
            return;
        }
        // The first line of a piece takes the front of the default interval: 0 to 0.4 turns 0..1
        // into 0..0.4 and 0.4..1. The old interval is trimmed before the insertion, which moves
        // the elements, so current may no longer refer to it afterwards.
        if (i == 0 && n.start <= kTolerance) {
            current.start = n.end;
            intervals.insertAfter(n, -1);
            return;
        }
        if (near(n.start, current.end)) {
            stop = i;
            break;
        }
    }
    if (stop < 0)
        return;
    if (stop == intervals.count - 1) {
        intervals.append(n);
        return;
    }
    MtlInterval& next = intervals[stop + 1];
    if (near(n.end, next.end)) {
        next.material = n.material;
    } else if (next.end > n.end) {
        next.start = n.end;
        intervals.insertAfter(n, stop);
    }
}

void PieceIntervals::resetIntervals()
{
    intervals.count = 0;
    intervals.append(MtlInterval());
}

int32_t PieceIntervals::findBoundary(double value) const
{
    // The comparison is exact, so pass a value taken from the list itself. The last end closes the
    // piece and is no boundary.
    for (int32_t i = 0; i + 1 < intervals.count; ++i)
        if (intervals[i].end == value)
            return i;
    return -1;
}

int PieceIntervals::insertBoundary(double value)
{
    for (int32_t i = 0; i < intervals.count; ++i) {
        MtlInterval& current = intervals[i];
        if (current.start < value && value < current.end) {
            MtlInterval tail(value, current.end, current.material);
            current.end = value;
            intervals.insertAfter(tail, i);
            return 0;
        }
    }
    return -1;
}

int PieceIntervals::removeBoundary(int32_t i, int32_t material)
{
    if (i < 0 || i > intervals.count - 2)
        return -1;
    MtlInterval& a = intervals[i];
    const MtlInterval& b = intervals[i + 1];
    if (a.material != b.material && material < 0)
        return -1;
    a.end = b.end;
    if (material >= 0)
        a.material = material;
    removeAt(intervals, i + 1);
    return 0;
}

bool PieceIntervals::isValidBoundary(int32_t i, double* value) const
{
    if (i > intervals.count - 2)
        return false;
    const double v = *value;
    if (i >= 0 && v >= intervals[i].start && v <= intervals[i + 1].end) {
        // With intervals 0..0.5 and 0.5..1, boundary 0 may go to 0.4, but 0.998 is less than 0.003
        // from the end, so *value becomes 0.5 again.
        if (v >= intervals[i].start + kMinimumWidth && v <= intervals[i + 1].end - kMinimumWidth)
            return true;
        *value = intervals[i].end;
        return false;
    }
    for (const MtlInterval& interval : intervals) {
        if (v == interval.start || v == interval.end)
            return false;
        if (interval.start < v && v < interval.end)
            return v >= interval.start + kMinimumWidth && v <= interval.end - kMinimumWidth;
    }
    return true;
}

int PieceIntervals::moveBoundary(int32_t i, double value, int32_t material)
{
    if (i < 0 || i > intervals.count - 2)
        return -1;
    MtlInterval& a = intervals[i];
    MtlInterval& b = intervals[i + 1];
    // Moving boundary 0 of 0..0.3, 0.3..0.6, 0.6..1 to 0.8 merges the first two into 0..0.6, then
    // splits the last into 0.6..0.8 and 0.8..1. A negative material gives the merged interval b's
    // material; a move within the two intervals does not use material.
    if (value < a.start || value > b.end) {
        a.end = b.end;
        a.material = material >= 0 ? material : b.material;
        removeAt(intervals, i + 1);
        insertBoundary(value);
    } else {
        a.end = value;
        b.start = value;
    }
    return 0;
}

// ---- ProfileProperty -------------------------------------------------------------

ProfileProperty::ProfileProperty() { registerKeywords(); }

ProfileProperty::ProfileProperty(const ProfileProperty& other) : KeywordObject()
{
    registerKeywords();
    pieces.assign(other.pieces);
}

ProfileProperty& ProfileProperty::operator=(const ProfileProperty& other)
{
    pieces.assign(other.pieces);
    return *this;
}

void ProfileProperty::registerKeywords()
{
    registerKeyword("mtlInterval", mtlIntervalKeyword);
    registerKeyword("end", propertyEndKeyword);
}

Registry* ProfileProperty::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void ProfileProperty::reset()
{
    pieces = GrowArray<PieceIntervals>(0, 4);
    addPiece(0);
}

PieceIntervals* ProfileProperty::findPiece(int32_t piece)
{
    // The returned pointer goes into the array, so do not keep it across an addPiece() that may
    // grow it.
    for (PieceIntervals& entry : pieces)
        if (entry.piece == piece)
            return &entry;
    return nullptr;
}

const PieceIntervals* ProfileProperty::findPiece(int32_t piece) const
{
    return const_cast<ProfileProperty*>(this)->findPiece(piece);
}

int ProfileProperty::addPiece(int32_t piece)
{
    if (findPiece(piece))
        return -1;
    PieceIntervals& entry = pieces[pieces.append(PieceIntervals())];
    entry.piece = piece;
    // insertInterval() does nothing on an empty list, so a new piece must start with the
    // full-range interval.
    entry.resetIntervals();
    return 0;
}

bool ProfileProperty::equals(const ProfileProperty& other) const
{
    if (pieces.count != other.pieces.count)
        return false;
    for (int32_t p = 0; p < pieces.count; ++p) {
        const GrowArray<MtlInterval>& a = pieces[p].intervals;
        const GrowArray<MtlInterval>& b = other.pieces[p].intervals;
        if (a.count != b.count)
            return false;
        for (int32_t i = 0; i < a.count; ++i)
            if (!a[i].nearlyEquals(b[i]))
                return false;
    }
    return true;
}

int ProfileProperty::writeKeywords(SceneStream& stream)
{
    // insertInterval() relies on this order within a piece. %f keeps six decimals, so 1/3 comes
    // back as 0.333333, well within the 0.001 used for matching.
    for (const PieceIntervals& entry : pieces)
        for (const MtlInterval& interval : entry.intervals)
            writeFormattedLine(stream, "mtlInterval %d %f %f %d\n", static_cast<int>(entry.piece), interval.start,
                               interval.end, static_cast<int>(interval.material));
    return 0;
}
