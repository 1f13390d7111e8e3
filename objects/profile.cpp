/*
 * Keeps a profile's source curves and turns them into an outline on demand, reusing the last one
 * while the change counter and the tolerance still match. Setters and assignments bump the
 * counter, so the next buildOutline call rebuilds; the rebuild bumps it once more and records that
 * value as its own. ProfileI reads and writes its curves in the scene stream as a nested block.
 * ProfileL stores only a library index there and fetches its curves again through a replaceable
 * library function.
 */
#include "objects/profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

// ---- ProfileBase -------------------------------------------------------------

ProfileBase::ProfileBase(SceneX* scene, const char* name) : NamedObject(scene, kKindProfile, name) {}

// The source is ignored on purpose of signature only: with an explicit name, nothing at this level
// is taken from it.
ProfileBase::ProfileBase(SceneX* scene, const char* name, const ProfileBase&)
    : NamedObject(scene, kKindProfile, name)
{
}

ProfileBase::ProfileBase(SceneX* scene, const ProfileBase& source, int32_t namingMode)
    : NamedObject(scene, kKindProfile, source, namingMode)
{
}

// ---- CurveProfile -------------------------------------------------------------

namespace {

// |half the cyclic sum of x[i] y[i+1] - y[i] x[i+1]| over the polygon's points.
double polygonArea(const OutlineMesh2& mesh, const OutlinePolygon& p)
{
    int32_t n = p.pointIndices.count;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // The modulo joins the last point to the first and so closes the polygon.
        int32_t a = p.pointIndices[i], b = p.pointIndices[(i + 1) % n];
        // An edge with an index outside the point list is left out of the sum.
        if (a < 0 || b < 0 || a >= mesh.points.count || b >= mesh.points.count)
            continue;
        // For the unit square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1 and 0, so the area
        // is 1.
        sum += mesh.points[a].x * mesh.points[b].y - mesh.points[a].y * mesh.points[b].x;
    }
    // The sign depends only on the direction of travel; dropping it measures holes and outer
    // outlines alike.
    return std::fabs(sum / 2.0);
}

}  // namespace

CurveProfile::CurveProfile(SceneX* scene, const char* name, const CurveProfile& source)
    : ProfileBase(scene, name, source)
{
    // The copy starts with its own change counter at 1 instead of taking over the source's.
    copyCurvesFrom(source);
}

CurveProfile::CurveProfile(SceneX* scene, const CurveProfile& source, int32_t namingMode)
    : ProfileBase(scene, source, namingMode)
{
    copyCurvesFrom(source);
}

void CurveProfile::copyCurvesFrom(const CurveProfile& source)
{
    if (&source == this)
        return;
    curves_.assign(source.curves_);
    outline_ = source.outline_;
    lastTolerance_ = source.lastTolerance_;
    // The counter starts at 1 and a bump turns -1 into 1, so 0 stands for "not built" and forces a
    // rebuild despite the copied outline and tolerance. The change counter is left to the caller.
    builtAt_ = 0;
}

int32_t CurveProfile::bumpChangeCounter()
{
    // The leading :: picks the free function; inside the class the plain name finds this method
    // instead.
    return ::bumpChangeCounter(changeCounter_);
}

OutlineMesh2* CurveProfile::buildOutline(double tolerance, double creaseAngle, int32_t* counter)
{
    if (changeCounter_ != builtAt_ || tolerance != lastTolerance_) {
        lastTolerance_ = tolerance;
        if (!rebuild(tolerance, creaseAngle))
            return nullptr;
    }
    // Read after any rebuild, so the caller gets the counter value that belongs to the outline
    // returned.
    if (counter)
        *counter = changeCounter_;
    return &outline_;
}

bool CurveProfile::rebuild(double tolerance, double creaseAngle)
{
    outline_.clear();
    if (curves_.buildOutlineMesh(tolerance, creaseAngle, outline_) != 0)
        return false;
    GrowArray<OutlinePolygon>& polygons = outline_.polygons;
    // Kept polygons move forward in their order, and the swap puts dropped ones behind them. With
    // areas 5, 0 and 3 the list becomes 5, 3, 0 and count becomes 2.
    if (keepsOnlyAreaPolygons()) {
        int32_t kept = 0;
        for (int32_t i = 0; i < polygons.count; ++i) {
            if (polygonArea(outline_, polygons[i]) < 0.001)
                continue;
            if (kept != i)
                std::swap(polygons[kept], polygons[i]);
            ++kept;
        }
        polygons.count = kept;
    }
    // Lengths are measured by index, so this has to wait until the polygons have their final
    // places.
    for (int32_t i = 0; i < polygons.count; ++i)
        outline_.measurePolygonLength(i);
    // Bumping tells consumers that the outline is new, and storing the result makes the next
    // request a cache hit. From counter 1 and builtAt_ 0 both become 2; a setter then makes the
    // counter 3, and the next build brings both to 4.
    builtAt_ = bumpChangeCounter();
    return !(keepsOnlyAreaPolygons() && polygons.count == 0);
}

void CurveProfile::outlineBounds(OutlineBounds* box)
{
    // Without polygons the result is a default-constructed box.
    OutlineBounds all;
    for (int32_t i = 0; i < outline_.polygons.count; ++i) {
        OutlineBounds b = outline_.polygonBounds(i);
        all.x.include(b.x.min);
        all.x.include(b.x.max);
        all.y.include(b.y.min);
        all.y.include(b.y.max);
    }
    *box = all;
}

// ---- ProfileI -----------------------------------------------------------------

namespace {

int profileIFilenameKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[PathString::kSize];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    // The setter also bumps the counter; when the token cannot be read, the profile stays as it
    // was.
    static_cast<ProfileI*>(object)->setFilenameFromText(text);
    return 0;
}

int profileILayerKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[256];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    static_cast<ProfileI*>(object)->setLayer(text);
    return 0;
}

int profileIBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[256];
    if (stream.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, "InputProfile2") != 0)
        return -1;
    // The block is read straight into the profile's own curve set, so the stream refers to an
    // object that the profile owns.
    stream.pushObject(static_cast<ProfileI*>(object)->curveSet());
    return 0;
}

// Files name the outline file again with "load": the profile is marked
// changed when it names a file and a layer, and the command always fails.
int profileILoadKeyword(SceneStream&, KeywordObject* object)
{
    auto* profile = static_cast<ProfileI*>(object);
    if (profile->filename()[0] && profile->layer()[0])
        profile->bumpChangeCounter();
    return -1;
}

}  // namespace

ProfileI::ProfileI(SceneX* scene, const char* name) : CurveProfile(scene, name) { registerKeywords(); }

ProfileI::ProfileI(SceneX* scene, const char* name, const ProfileI& source)
    : CurveProfile(scene, name, source), paintKind(source.paintKind), filename_(source.filename_)
{
    std::memcpy(layer_, source.layer_, sizeof layer_);
    registerKeywords();
}

ProfileI::ProfileI(SceneX* scene, const ProfileI& source, int32_t namingMode)
    : CurveProfile(scene, source, namingMode), paintKind(source.paintKind), filename_(source.filename_)
{
    std::memcpy(layer_, source.layer_, sizeof layer_);
    registerKeywords();
}

void ProfileI::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("filename", profileIFilenameKeyword);
    registerKeyword("layer", profileILayerKeyword);
    registerKeyword("begin", profileIBeginKeyword);
    registerKeyword("end", endKeywordHandler);
    registerKeyword("load", profileILoadKeyword);
}

Registry* ProfileI::keywordRegistry()
{
    // One registry serves all ProfileI objects. ProfileL has its own, because "load" has a
    // different handler there.
    static Registry registry(4093);
    return &registry;
}

int ProfileI::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    // Paths run to 259 characters, past what a name line holds.
    stream.formatLine("filename");
    stream.appendQuoted(filename_.c_str());
    stream.appendLineFeed();
    stream.writeLine();
    writeQuotedNameLine(stream, "layer", layer_);
    // The curves go out with the profile, so reading it back does not depend on the outline file.
    return writeCurves(stream);
}

void ProfileI::assign(const ProfileI& source)
{
    if (&source == this)
        return;
    filename_ = source.filename_;
    std::memcpy(layer_, source.layer_, sizeof layer_);
    paintKind = source.paintKind;
    copyCurvesFrom(source);
    // copyCurvesFrom forces the rebuild but leaves the counter alone; this bump lets consumers
    // notice the change.
    bumpChangeCounter();
}

void ProfileI::setFilename(const char* path)
{
    filename_.assign(path);
    bumpChangeCounter();
}

void ProfileI::setFilenameFromText(const char* text)
{
    filename_.assignWithoutTrailingNumbers(text);
    bumpChangeCounter();
}

void ProfileI::setLayer(const char* layer)
{
    // Null becomes an empty name, and a longer one is cut to 255 characters plus the terminator.
    std::snprintf(layer_, sizeof layer_, "%s", layer ? layer : "");
    bumpChangeCounter();
}

void ProfileI::snapCurveEnds()
{
    // The counter stays as it is, so a caller that wants an outline from the snapped curves bumps
    // it.
    curves_.snapAxisPoints();
}

// ---- ProfileL -----------------------------------------------------------------

namespace {

// No library until one is set: every load fails.
NamedObject* noLibrary(int32_t)
{
    return nullptr;
}

// Shared by all ProfileL objects and never null, since setLibrary puts noLibrary in place of null;
// loadFromLibrary calls it without a check.
ProfileL::Library profileLibrary = noLibrary;

int profileLLibIdxKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t index = 0;
    // An unreadable number keeps the old index and still counts as handled.
    if (stream.readInt(&index) == 0)
        static_cast<ProfileL*>(object)->setLibIdx(index);
    return 0;
}

int profileLLoadKeyword(SceneStream&, KeywordObject* object)
{
    return static_cast<ProfileL*>(object)->loadFromLibrary();
}

}  // namespace

ProfileL::Library ProfileL::setLibrary(Library library)
{
    Library previous = profileLibrary;
    profileLibrary = library ? library : noLibrary;
    // The previous function can be passed back in later to restore it.
    return previous;
}

ProfileL::ProfileL(SceneX* scene, const char* name) : CurveProfile(scene, name) { registerKeywords(); }

ProfileL::ProfileL(SceneX* scene, const char* name, const ProfileL& source)
    : CurveProfile(scene, name, source), libIdx_(source.libIdx_)
{
    registerKeywords();
}

ProfileL::ProfileL(SceneX* scene, const ProfileL& source, int32_t namingMode)
    : CurveProfile(scene, source, namingMode), libIdx_(source.libIdx_)
{
    registerKeywords();
}

void ProfileL::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("libIdx", profileLLibIdxKeyword);
    registerKeyword("end", endKeywordHandler);
    registerKeyword("load", profileLLoadKeyword);
}

Registry* ProfileL::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int ProfileL::writeKeywords(SceneStream& stream)
{
    NamedObject::writeKeywords(stream);
    // The index has to come before "load", whose handler fetches the curves for the index read so
    // far.
    writeFormattedLine(stream, "libIdx %d\n", static_cast<int>(libIdx_));
    writeFormattedLine(stream, "load\n");
    return 0;
}

void ProfileL::assign(const ProfileL& source)
{
    if (&source == this)
        return;
    libIdx_ = source.libIdx_;
    copyCurvesFrom(source);
    bumpChangeCounter();
}

void ProfileL::setLibIdx(int32_t index)
{
    libIdx_ = index;
    bumpChangeCounter();
}

int ProfileL::loadFromLibrary()
{
    // A missing entry, an object that is not a profile and a profile without curves all end as
    // null here, and the present curves are then kept.
    auto* profile = dynamic_cast<ProfileBase*>(profileLibrary(libIdx_));
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    if (!curves)
        return -1;
    curves_.assign(*curves);
    return 0;
}
