/*
 * Holds the outline curves of one character of a text block and reads and writes them with the
 * scene. The block is kept as a name handle and looked up on each request, so textBlock() and
 * textChar() can return null. Curves are read as a nested list without closing lines: cc opens a
 * group, c opens a segment in the last group and p sets a point of the last segment, so the lines
 * have to come in the order writeKeywords() gives them.
 */
#include "objects/profile_t.h"

#include <cstdio>
#include <cstring>

#include "foundation/scene_stream.h"
#include "objects/text_block.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

namespace {

ProfileT& profileOf(KeywordObject* object) { return *static_cast<ProfileT*>(object); }

// Bounds only the room set aside for a count read from the stream; a larger count is still
// accepted, since groups and segments are appended one by one.
int32_t roomHint(int32_t n) { return n < ProfileT::kMaxRoomHint ? n : ProfileT::kMaxRoomHint; }

int textBlockKeyword(SceneStream& stream, KeywordObject* object)
{
    char name[256];
    if (stream.readToken(name, sizeof name) != 0)
        return -1;
    ProfileT& profile = profileOf(object);
    // If the lookup gives no TextBlock, setTextBlock() receives null and binds "unnamed", so the
    // block has to be in the scene before this line is read.
    profile.setTextBlock(dynamic_cast<TextBlock*>(profile.scene()->findTextBlock(name)));
    return 0;
}

int charIndexKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t index = 0;
    if (stream.readInt(&index) != 0)
        return -1;
    profileOf(object).setCharIndex(index);
    return 0;
}

int groupRoomKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t n = 0;
    if (stream.readInt(&n) != 0 || n < 0)
        return -1;
    GrowArray<CompositeCurve2>& outlines = profileOf(object).curveSet()->outlines;
    if (roomHint(n) > outlines.capacity)
        outlines.setCapacity(roomHint(n));
    return 0;
}

int groupKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t closed = 0, m = 0;
    if (stream.readInt(&closed) != 0 || stream.readInt(&m) != 0 || m < 0)
        return -1;
    GrowArray<CompositeCurve2>& outlines = profileOf(object).curveSet()->outlines;
    CompositeCurve2& group = outlines[outlines.append(CompositeCurve2())];
    if (closed != 0)
        group.flags |= CompositeCurve2::kClosed;
    group.segments.setCapacity(roomHint(m));
    return 0;
}

int segmentKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t type = 0, flags = 0, k = 0;
    if (stream.readInt(&type) != 0 || stream.readInt(&flags) != 0 || stream.readInt(&k) != 0)
        return -1;
    GrowArray<CompositeCurve2>& outlines = profileOf(object).curveSet()->outlines;
    // Unlike the room hints this is a firm limit, because k points are really created below. A
    // segment also needs a group opened by an earlier cc line.
    if (k < 0 || k > ProfileT::kMaxSegmentPoints || outlines.count == 0)
        return -1;
    GrowArray<Curve2>& segments = outlines[outlines.count - 1].segments;
    Curve2& segment = segments[segments.append(Curve2())];
    segment.type = static_cast<int16_t>(type);
    segment.flags = static_cast<uint16_t>(flags);
    segment.points.setCapacity(k);
    // Points are filled with zeros up front so that p lines can address them by index.
    for (int32_t i = 0; i < k; ++i)
        segment.points.append(Vec2(0.0, 0.0));
    return 0;
}

int pointKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t i = 0;
    double x = 0.0, y = 0.0;
    if (stream.readInt(&i) != 0 || stream.readDouble(&x) != 0 || stream.readDouble(&y) != 0)
        return -1;
    GrowArray<CompositeCurve2>& outlines = profileOf(object).curveSet()->outlines;
    if (outlines.count == 0)
        return -1;
    GrowArray<Curve2>& segments = outlines[outlines.count - 1].segments;
    if (segments.count == 0)
        return -1;
    Curve2& segment = segments[segments.count - 1];
    if (i < 0 || i >= segment.pointCount())
        return -1;
    segment.setPoint(Vec2(x, y), i);
    // The length is computed when the point with the last index arrives, which counts on ascending
    // order: with 4 points, the line for index 3 triggers it.
    if (i + 1 == segment.pointCount())
        segment.computeLength();
    return 0;
}

}  // namespace

ProfileT::ProfileT(SceneX* scene, const char* name, TextBlock* block, int32_t charIndex)
    : CurveProfile(scene, name), charIndex_(charIndex)
{
    registerKeywords();
    setTextBlock(block);
}

ProfileT::ProfileT(SceneX* scene, const char* name, const ProfileT& source)
    : CurveProfile(scene, name, source), textBlock_(source.textBlock_), charIndex_(source.charIndex_)
{
    registerKeywords();
}

ProfileT::ProfileT(SceneX* scene, const ProfileT& source, int32_t namingMode)
    : CurveProfile(scene, source, namingMode), charIndex_(source.charIndex_)
{
    registerKeywords();
    // Binds the name in the target scene's registry instead of copying the handle, which belongs
    // to the source's scene.
    textBlock_.bind(scene->nameRegistry(), source.textBlock_.name());
}

void ProfileT::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("textBlock", textBlockKeyword);
    registerKeyword("charIndex", charIndexKeyword);
    registerKeyword("ip", groupRoomKeyword);
    registerKeyword("cc", groupKeyword);
    registerKeyword("c", segmentKeyword);
    registerKeyword("p", pointKeyword);
    registerKeyword("end", endKeywordHandler);
}

Registry* ProfileT::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

void ProfileT::assign(const ProfileT& source)
{
    if (&source == this)
        return;
    // Only the curves are taken; the text block and character index stay this profile's own.
    copyCurvesFrom(source);
    bumpChangeCounter();
}

void ProfileT::setTextBlock(TextBlock* block)
{
    textBlock_.bind(scene()->nameRegistry(), block ? block->name() : "unnamed");
}

TextBlock* ProfileT::textBlock() const
{
    auto* object = static_cast<NamedObject*>(textBlock_.value());
    // The name may be bound to an object of another kind, so the kind is checked before the cast.
    return object && object->kindCode() == kKindTextBlock ? dynamic_cast<TextBlock*>(object) : nullptr;
}

TextChar* ProfileT::textChar() const
{
    TextBlock* block = textBlock();
    return block ? block->character(charIndex_) : nullptr;
}

int ProfileT::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    // Writes the handle's name, so a reference that resolves to no block is still written.
    writeQuotedNameLine(stream, "textBlock", textBlock_.name());
    writeFormattedLine(stream, "charIndex %d\n", static_cast<int>(charIndex_));
    const GrowArray<CompositeCurve2>& outlines = curves_.outlines;
    writeFormattedLine(stream, "ip %d\n", static_cast<int>(outlines.count));
    for (const CompositeCurve2& group : outlines) {
        writeFormattedLine(stream, "cc %d %d\n", group.closed() ? 1 : 0, static_cast<int>(group.segments.count));
        for (const Curve2& segment : group.segments) {
            // The count goes out before the points because segmentKeyword() creates that many and
            // pointKeyword() refuses an index beyond them.
            writeFormattedLine(stream, "c %d %d %d\n", static_cast<int>(segment.type), static_cast<int>(segment.flags),
                               static_cast<int>(segment.points.count));
            for (int32_t i = 0; i < segment.points.count; ++i)
                writeFormattedLine(stream, "p %d %f %f\n", static_cast<int>(i), segment.points[i].x,
                                   segment.points[i].y);
        }
    }
    return 0;
}
