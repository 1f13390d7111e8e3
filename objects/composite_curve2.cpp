/*
 * Holds outlines made of curve segments, reads and writes them as keyword text, and turns them
 * into the polygons of an OutlineMesh2. While reading, a "begin" handler appends a child object
 * and pushes it on the stream, so that the keywords that follow fill the child. For the mesh,
 * buildOutline flattens segment after segment into one scratch run and hands each finished run to
 * emitRun. The joint and closed flags decide where a run ends, so they have to agree with the
 * points by then; updateAttachments derives them. The scratch run is shared by all calls, so two
 * calls must not overlap.
 */
#include "objects/composite_curve2.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "geometry/obj_mesh_reader.h"
#include "geometry/outline_mesh2.h"
#include "geometry/poly_mesh.h"

namespace {

const double kDegreesPerRadian = 57.29577866666166;

bool matches(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

double distance(const Vec2& a, const Vec2& b) { return vec2Length(b.subtract(a)); }

// The angle in degrees between two normals taken at unit length; a zero
// normal stands at 90 degrees to any other.
double angleBetween(const Vec2& a, const Vec2& b)
{
    double d = vec2Normalized(a).dot(vec2Normalized(b));
    // Rounding can take the product of two unit vectors a hair past 1, where acos gives NaN; the
    // comparison with the crease angle would then fail on a perfectly smooth joint.
    d = d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d);
    return std::acos(d) * kDegreesPerRadian;
}

// Reallocates the segment storage to exactly the count (the grow step as
// after any reallocation).
void fitSegments(GrowArray<Curve2>& segments)
{
    if (segments.count == 0) {
        segments = GrowArray<Curve2>(0, 10);
        return;
    }
    segments.setCapacity(segments.count);
}

// The run of points and normals that buildOutline gathers and emits; kept
// between calls so that building an outline allocates only while it grows.
struct OutlineRun {
    GrowArray<Vec2> points{0, 64};
    GrowArray<Vec2> normals{0, 64};
    // One segment's flattening is kept apart from the run, so that its first normal can be
    // compared with the run's last one before anything is appended.
    GrowArray<Vec2> segmentPoints{0, 64};
    GrowArray<Vec2> segmentNormals{0, 64};
    GrowArray<int32_t> pointIndices{0, 64};
    GrowArray<int32_t> texIndices{0, 64};
    GrowArray<int32_t> normalIndices{0, 64};
};

OutlineRun& outlineRun()
{
    static OutlineRun run;
    return run;
}

// Adds the first k points of the run as one polygon of the kind.
void emitRun(OutlineRun& run, int32_t k, int32_t kind, OutlineMesh2& mesh)
{
    // The texture coordinate falls from 1 at the first point to 0 at the last by distance covered,
    // so the total is needed before the second pass. For (0, 0), (3, 0), (3, 1) the total is 4 and
    // the coordinates are 1, 0.25 and 0.
    double total = 0.0;
    for (int32_t j = 1; j < k; ++j)
        total += distance(run.points[j - 1], run.points[j]);
    run.pointIndices.setCount(k);
    run.texIndices.setCount(k);
    run.normalIndices.setCount(k);
    double along = 0.0;
    for (int32_t j = 0; j < k; ++j) {
        if (j > 0)
            along += distance(run.points[j - 1], run.points[j]);
        run.pointIndices[j] = mesh.addPoint(run.points[j]);
        run.normalIndices[j] = mesh.addNormal(run.normals[j]);
        // A run of no length (every point in one place) has no fraction to give.
        run.texIndices[j] = mesh.addTexCoord(Vec2(total > 0.0 ? 1.0 - along / total : 1.0, 0.0));
    }
    mesh.addPolygon(kind, 0, k, run.pointIndices.data, k, run.texIndices.data, k, run.normalIndices.data);
}

int curveBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[64];
    if (stream.readToken(tag, sizeof tag) != 0)
        return -1;
    auto* outline = static_cast<CompositeCurve2*>(object);
    int32_t i = outline->segments.append(Curve2());
    if (std::strcmp(tag, "Curve2") != 0)
        return -1;
    // The stream gets a pointer into the list's own storage, so the list must not grow while this
    // segment is being read.
    stream.pushObject(&outline->segments[i]);
    return 0;
}

int closedKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    // A nonzero value sets the bit; a zero leaves the flags as they are and does not clear them.
    if (value != 0)
        static_cast<CompositeCurve2*>(object)->flags |= CompositeCurve2::kClosed;
    return 0;
}

}  // namespace

// ---- CompositeCurve2 --------------------------------------------------------

CompositeCurve2::CompositeCurve2() { registerKeywords(); }

CompositeCurve2::CompositeCurve2(const CompositeCurve2& other) : KeywordObject()
{
    registerKeywords();
    assign(other);
}

void CompositeCurve2::registerKeywords()
{
    registerKeyword("begin", curveBeginKeyword);
    registerKeyword("closed", closedKeyword);
    registerKeyword("end", endKeywordHandler);
}

// One registry serves all objects of the class and is made on the first call.
Registry* CompositeCurve2::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int CompositeCurve2::writeKeywords(SceneStream& stream)
{
    writeFormattedLine(stream, "closed %d\n", static_cast<int>(flags));
    for (Curve2& segment : segments) {
        int result = segment.writeObject(stream);
        if (result != 0)
            return result;
    }
    return 0;
}

CompositeCurve2& CompositeCurve2::assign(const CompositeCurve2& other)
{
    if (&other != this) {
        flags = other.flags;
        segments.assign(other.segments);
    }
    return *this;
}

void CompositeCurve2::clear()
{
    for (Curve2& segment : segments)
        segment.makeEmpty();
    // The fresh list takes over the old grow step.
    segments = GrowArray<Curve2>(0, segments.step);
}

void CompositeCurve2::updateAttachments()
{
    int32_t n = segments.count;
    if (n == 0)
        return;
    const uint16_t joints = Curve2::kAttachedHead | Curve2::kAttachedTail | Curve2::kClosed;
    // The tests below only ever set bits, so whatever an earlier call or a file left has to go
    // first.
    for (Curve2& s : segments)
        s.flags &= static_cast<uint16_t>(~joints);
    flags &= ~kClosed;
    // An empty segment yields the origin here, so callers test the point count as well; otherwise
    // it would seem to join a neighbour that really ends at (0, 0).
    auto first = [this](int32_t i) { return segments[i].points.count > 0 ? segments[i].points[0] : Vec2::zero(); };
    auto last = [this](int32_t i) {
        const Curve2& s = segments[i];
        return s.points.count > 0 ? s.points[s.points.count - 1] : Vec2::zero();
    };
    // A lone segment is closed in itself. It returns here because the wrap-around test at the end
    // would mark it as attached to itself instead.
    if (n == 1) {
        if (segments[0].points.count > 0 && matches(first(0), last(0))) {
            segments[0].flags |= Curve2::kClosed;
            flags |= kClosed;
        }
        return;
    }
    // One broken joint keeps the outline open, even when the last segment meets the first; those
    // two still get their joint flags.
    bool failed = false;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (segments[i].points.count > 0 && segments[i + 1].points.count > 0 && matches(last(i), first(i + 1))) {
            segments[i].flags |= Curve2::kAttachedTail;
            segments[i + 1].flags |= Curve2::kAttachedHead;
        } else {
            failed = true;
        }
    }
    if (segments[n - 1].points.count > 0 && segments[0].points.count > 0 && matches(last(n - 1), first(0))) {
        segments[n - 1].flags |= Curve2::kAttachedTail;
        segments[0].flags |= Curve2::kAttachedHead;
        if (!failed)
            flags |= kClosed;
    }
}

void CompositeCurve2::cleanUp()
{
    // The segments that keep something close up in one pass: the points of
    // each move, not a copy of every later segment per segment dropped.
    int32_t kept = 0;
    for (int32_t i = 0; i < segments.count; ++i) {
        Curve2& s = segments[i];
        int32_t removed = 0;
        s.removeNearDuplicatePoints(&removed);
        // Only a segment that lost points in this pass is dropped. One that was Empty from the
        // start reports nothing removed and stays.
        if (removed > 0 && s.type == Curve2::Empty)
            continue;
        if (kept != i) {
            Curve2& to = segments[kept];
            to.flags = s.flags;
            to.type = s.type;
            to.length = s.length;
            to.points = std::move(s.points);
        }
        ++kept;
    }
    // The slots past the kept ones are emptied before the count shrinks, so that they hold on to
    // no points.
    for (int32_t i = kept; i < segments.count; ++i)
        segments[i].makeEmpty();
    segments.count = kept;
    // The last segment is paired with the first, so an almost closed outline closes exactly; a
    // lone segment has its end pulled onto its own start. Only the end point moves, never the
    // start of the next segment.
    for (int32_t i = segments.count - 1; i >= 0; --i) {
        Curve2& s = segments[i];
        if (s.points.count == 0)
            continue;
        const Curve2& next = segments[i + 1 < segments.count ? i + 1 : 0];
        if (next.points.count == 0)
            continue;
        const Vec2 q = next.points[0];
        Vec2& end = s.points[s.points.count - 1];
        if (distance(end, q) < 0.1)
            end = q;
    }
    fitSegments(segments);
}

double CompositeCurve2::totalLength() const
{
    double total = 0.0;
    for (const Curve2& s : segments)
        total += s.length;
    return total;
}

Vec2 CompositeCurve2::evaluate(double u, Vec2* normal) const
{
    if (segments.count == 0)
        return Vec2::zero();
    // Written as a negation so that a NaN lands on the start as well.
    if (!(u > 0.0))
        return segments[0].evaluate(0.0, normal);
    // The end is asked of the last segment directly, so that no rounding in the running sum can
    // miss it.
    if (u >= 1.0)
        return segments[segments.count - 1].evaluate(1.0, normal);
    double target = u * totalLength();
    double run = 0.0;
    for (const Curve2& s : segments) {
        // With lengths 2 and 6 and u = 0.5 the target is 4: the first segment ends at 2, so the
        // second is evaluated at (4 - 2) / 6, about 0.33. A target exactly on a joint goes to the
        // earlier segment, at its end.
        if (target <= run + s.length)
            return s.evaluate(s.length > 0.0 ? (target - run) / s.length : 0.0, normal);
        run += s.length;
    }
    return Vec2::zero();
}

void CompositeCurve2::collectPointParameters(GrowArray<double>& out) const
{
    double total = totalLength();
    double before = 0.0;
    for (const Curve2& s : segments) {
        // The length before the segment tells it whether to add the opening 0, so a joint is
        // listed once. Two straight two-point segments of lengths 2 and 6 give 0, 0.25 and 1.
        s.appendPointParameters(before, total, out);
        before += s.length;
    }
}

int CompositeCurve2::findPointParameter(Vec2* point, double tolerance, double* u) const
{
    double run = 0.0;
    for (const Curve2& s : segments) {
        // findPoint adds the distance it walks to run, on a miss the whole segment, so on a hit
        // run is the distance from the outline's start to the point.
        if (s.findPoint(point, tolerance, &run)) {
            double total = totalLength();
            *u = total > 0.0 ? run / total : 0.0;
            return 1;
        }
    }
    return 0;
}

int CompositeCurve2::buildOutline(double tolerance, double creaseAngle, OutlineMesh2& mesh) const
{
    OutlineRun& run = outlineRun();
    // Only the counts are reset; the storage stays for the next call.
    run.points.count = 0;
    run.normals.count = 0;
    for (int32_t i = 0; i < segments.count; ++i) {
        const Curve2& s = segments[i];
        run.segmentPoints.count = 0;
        run.segmentNormals.count = 0;
        if (s.flatten(tolerance, run.segmentPoints, run.segmentNormals) != 0)
            return -1;
        int32_t from = 0;
        // Only normals are compared: a run still holding points means that the previous segment
        // was flagged as attached here. At a smooth joint the earlier segment's point and normal
        // stay; at a crease the point is kept twice, once with each normal.
        if (run.points.count > 0 && run.segmentPoints.count > 0 &&
            angleBetween(run.normals[run.normals.count - 1], run.segmentNormals[0]) < creaseAngle)
            from = 1;  // a smooth joint keeps one point
        for (int32_t k = from; k < run.segmentPoints.count; ++k) {
            run.points.append(run.segmentPoints[k]);
            run.normals.append(run.segmentNormals[k]);
        }

        const bool segmentClosed = (s.flags & Curve2::kClosed) != 0;
        // The run goes on into the next segment only across a flagged joint. The last segment
        // always ends it, even when it is attached to the first, and so does a segment that is
        // closed in itself.
        if ((s.flags & Curve2::kAttachedTail) && !segmentClosed && i + 1 < segments.count)
            continue;
        int32_t k = run.points.count;
        if (k > 0) {
            if (!segmentClosed && !closed()) {
                emitRun(run, k, 2, mesh);
            } else {
                // At a crease the repeated point stays, since it carries the other normal.
                // Lowering k is enough to drop it, as emitRun takes only the first k points.
                if (k > 1 && angleBetween(run.normals[k - 1], run.normals[0]) < creaseAngle)
                    --k;  // the last point repeats the first
                emitRun(run, k, 0, mesh);
            }
        }
        run.points.count = 0;
        run.normals.count = 0;
    }
    return 0;
}

// ---- InputProfile2 ----------------------------------------------------------

namespace {

int profileBeginKeyword(SceneStream& stream, KeywordObject* object)
{
    char tag[64];
    if (stream.readToken(tag, sizeof tag) != 0)
        return -1;
    auto* profile = static_cast<InputProfile2*>(object);
    int32_t i = profile->outlines.append(CompositeCurve2());
    if (std::strcmp(tag, "CompositeCurve2") != 0)
        return -1;
    stream.pushObject(&profile->outlines[i]);
    return 0;
}

int infileObjKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[PathString::kSize];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    PathString path(text, true);
    return static_cast<InputProfile2*>(object)->readObjOutlines(path.c_str());
}

// Illustrator files are not read through this keyword: the path is taken
// and the command fails.
int infileIllustratorKeyword(SceneStream& stream, KeywordObject*)
{
    char text[PathString::kSize];
    stream.readToken(text, sizeof text);
    return -1;
}

}  // namespace

InputProfile2::InputProfile2() { registerKeywords(); }

InputProfile2::InputProfile2(const InputProfile2& other) : KeywordObject()
{
    registerKeywords();
    assign(other);
}

void InputProfile2::registerKeywords()
{
    registerKeyword("begin", profileBeginKeyword);
    registerKeyword("end", endKeywordHandler);
    registerKeyword("infileObj", infileObjKeyword);
    registerKeyword("infileIllustrator", infileIllustratorKeyword);
}

Registry* InputProfile2::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int InputProfile2::writeKeywords(SceneStream& stream)
{
    for (CompositeCurve2& outline : outlines) {
        int result = outline.writeObject(stream);
        if (result != 0)
            return result;
    }
    return 0;
}

void InputProfile2::clear()
{
    for (CompositeCurve2& outline : outlines)
        outline.clear();
    outlines = GrowArray<CompositeCurve2>(0, outlines.step);
}

InputProfile2& InputProfile2::assign(const InputProfile2& other)
{
    if (&other == this)
        return *this;
    clear();
    // Room for all outlines is made at once, so the appends below need not move those already
    // copied.
    outlines.setCapacity(other.outlines.count);
    for (const CompositeCurve2& source : other.outlines) {
        int32_t i = outlines.append(CompositeCurve2());
        CompositeCurve2& copy = outlines[i];
        copy.segments.assign(source.segments);
        // Of the outline's own flags only the closed bit is taken over; the segments bring theirs
        // along in their copies.
        if (source.closed())
            copy.flags |= CompositeCurve2::kClosed;
    }
    return *this;
}

int InputProfile2::buildOutlineMesh(double tolerance, double creaseAngle, OutlineMesh2& mesh) const
{
    for (const CompositeCurve2& outline : outlines) {
        int result = outline.buildOutline(tolerance, creaseAngle, mesh);
        if (result != 0)
            return result;
    }
    return 0;
}

void InputProfile2::snapAxisPoints()
{
    for (CompositeCurve2& outline : outlines)
        for (Curve2& segment : outline.segments) {
            for (Vec2& p : segment.points) {
                // The negated range test also passes over a NaN. As an example, (0.3, 99.97)
                // becomes (0, 100), while (0.3, 99.9) stays where it is.
                if (!(p.x >= -0.5 && p.x <= 0.5))
                    continue;
                if (p.y >= -0.5 && p.y <= 0.5)
                    p = Vec2(0.0, 0.0);
                else if (p.y >= 99.95 && p.y <= 100.5)
                    p = Vec2(0.0, 100.0);
            }
            // Moving a point changes the length that evaluate and the point parameters divide by.
            segment.computeLength();
        }
}

int InputProfile2::readObjOutlines(const char* path)
{
    PolyMesh mesh;
    if (readObjMesh(mesh, path, nullptr) != 0)
        return -1;
    PolygonRefs polygon;
    for (int32_t i = 0; i < mesh.polygonCount(); ++i) {
        mesh.polygonRefs(i, polygon);
        int32_t o = outlines.append(CompositeCurve2());
        CompositeCurve2& outline = outlines[o];
        int32_t s = outline.segments.append(Curve2());
        // References are taken only after the append, which may have moved the storage.
        Curve2& segment = outline.segments[s];
        segment.points.setCapacity(polygon.cornerCount);
        for (int32_t k = 0; k < polygon.cornerCount; ++k) {
            Vec3 v = mesh.vertex(polygon.vertexIndices[k]);
            segment.addPoint(Vec2(v.x, v.y));
        }
        // The corners do not list the first one again; with this bit flattenLinear adds the edge
        // back to it, and buildOutline makes the segment a polygon of its own.
        segment.flags |= Curve2::kClosed;
        segment.computeLength();
        outline.flags |= CompositeCurve2::kClosed;
    }
    return 0;
}
