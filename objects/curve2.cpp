/*
 * Evaluates, measures, searches, flattens and tidies one curve segment, either a polyline or a
 * Bezier curve whose degree follows from its point count. The length is a stored value: evaluate
 * on a polyline and the point parameter methods rely on it, so computeLength has to run after the
 * points or the type change, as the "end" keyword does after reading. Normals are the direction of
 * travel turned a quarter to the left. Bezier curves are flattened by sampling and refining, and
 * lookUp finds a point from one coordinate by bisection.
 */
#include "objects/curve2.h"

#include <cmath>
#include <cstring>

#include "foundation/scene_stream.h"

namespace {

// Refinement rounds of the Bezier flattening: each round at most doubles the
// samples, so a tolerance of 0 or a vast curve still ends.
const int kMaxRefineRounds = 12;

Vec2 mix(const Vec2& a, const Vec2& b, double t)
{
    // In this weighted form t = 0 gives a and t = 1 gives b exactly, which a + t * (b - a) would
    // not promise.
    return Vec2((1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y);
}

Vec2 leftPerpendicular(const Vec2& d) { return Vec2(-d.y, d.x); }

double distance(const Vec2& a, const Vec2& b) { return vec2Length(b.subtract(a)); }

// Signed distance of p from the line through a and b (positive on the left);
// a line of (almost) no length measures along x from a.
double distanceFromLine(const Vec2& a, const Vec2& b, const Vec2& p)
{
    Vec2 d = b.subtract(a);
    double squared = vec2LengthSquared(d);
    // For a = (0, 0), b = (4, 0) and p = (1, 2) the unit normal is (0, 1) and the result is 2. The
    // bound is on the squared length, so it takes in lines shorter than about 0.003, whose
    // direction would be mostly rounding.
    Vec2 n = squared <= 0.00001 ? Vec2(1.0, 0.0) : vec2Normalized(leftPerpendicular(d));
    return n.x * p.x + n.y * p.y - (n.x * a.x + n.y * a.y);
}

// A NaN fails both comparisons and becomes 0.
double clampUnit(double v) { return v > 1.0 ? 1.0 : (v >= 0.0 ? v : 0.0); }

struct Sample {
    Vec2 point;
    Vec2 normal;
    // The curve parameter is kept so that refinement can sample halfway between two neighbours.
    double t;
};

int typeHandler(SceneStream& stream, KeywordObject* object)
{
    char word[64];
    if (stream.readToken(word, sizeof word) != 0)
        return -1;
    Curve2* curve = static_cast<Curve2*>(object);
    if (std::strcmp(word, "Linear") == 0)
        curve->type = Curve2::Linear;
    else if (std::strcmp(word, "Bezier") == 0)
        curve->type = Curve2::Bezier;
    else if (std::strcmp(word, "Empty") == 0)
        curve->type = Curve2::Empty;
    else
        return -1;
    return 0;
}

int pointHandler(SceneStream& stream, KeywordObject* object)
{
    Vec2 p;
    if (stream.readVec2(&p) != 0)
        return -1;
    static_cast<Curve2*>(object)->addPoint(p);
    return 0;
}

// One handler serves the three flag keywords. A nonzero value sets the bit, a zero leaves it as it
// was.
template <uint16_t Bit>
int flagHandler(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    if (value != 0)
        static_cast<Curve2*>(object)->flags |= Bit;
    return 0;
}

int endHandler(SceneStream& stream, KeywordObject* object)
{
    if (endKeywordHandler(stream, object) != 0)
        return -1;
    // The length waits for "end" because only then are the type and all points known.
    static_cast<Curve2*>(object)->computeLength();
    return 0;
}

}  // namespace

Curve2::Curve2() { registerKeywords(); }

Curve2::Curve2(const Curve2& other) : KeywordObject()
{
    registerKeywords();
    assign(other);
}

void Curve2::registerKeywords()
{
    registerKeyword("type", typeHandler);
    registerKeyword("p", pointHandler);
    registerKeyword("attachedHead", flagHandler<kAttachedHead>);
    registerKeyword("attachedTail", flagHandler<kAttachedTail>);
    registerKeyword("closed", flagHandler<kClosed>);
    registerKeyword("end", endHandler);
}

Registry* Curve2::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int Curve2::writeKeywords(SceneStream& stream)
{
    if (type == Empty) {
        stream.formatLine("type Empty");
        stream.writeLine();
        return 0;
    }
    // An unknown type fails before a line is written. The length is not written at all, since
    // reading computes it again.
    if (type != Linear && type != Bezier)
        return -1;
    writeFormattedLine(stream, "type %s\n", type == Linear ? "Linear" : "Bezier");
    for (const Vec2& p : points)
        writeFormattedLine(stream, "p %f %f\n", p.x, p.y);
    writeFormattedLine(stream, "attachedHead %d\n", (flags & kAttachedHead) ? 1 : 0);
    writeFormattedLine(stream, "attachedTail %d\n", (flags & kAttachedTail) ? 1 : 0);
    writeFormattedLine(stream, "closed %d\n", (flags & kClosed) ? 1 : 0);
    return 0;
}

void Curve2::clearPoints() { points = GrowArray<Vec2>(0, points.step); }

void Curve2::makeEmpty()
{
    type = Empty;
    flags = 0;
    clearPoints();
}

Curve2& Curve2::assign(const Curve2& other)
{
    flags = other.flags;
    type = other.type;
    length = other.length;
    points.assign(other.points);
    return *this;
}

void Curve2::computeLength()
{
    length = 0.0;
    if (type == Linear) {
        for (int32_t i = 1; i < points.count; ++i)
            length += distance(points[i - 1], points[i]);
    } else if (type == Bezier) {
        GrowArray<Vec2> line, normals;
        // The chords of a flattening at 0.1 stand in for the arc, whatever tolerance a later call
        // to flatten uses.
        flattenBezier(0.1, line, normals);
        for (int32_t i = 1; i < line.count; ++i)
            length += distance(line[i - 1], line[i]);
    }
}

Vec2 Curve2::evaluate(double t, Vec2* normal) const
{
    // On a Bezier curve t is the curve's own parameter, while on a polyline below it is a fraction
    // of the length; equal steps of t are equal distances only on the polyline.
    if (type == Bezier)
        return evaluateBezier(t, normal);
    if (type != Linear)
        return Vec2::zero();
    double target = t * length;
    double run = 0.0;
    for (int32_t i = 1; i < points.count; ++i) {
        Vec2 d = points[i].subtract(points[i - 1]);
        double s = vec2Length(d);
        // A piece of no length has no direction for the normal and would divide by zero.
        if (s == 0.0)
            continue;
        // For (0, 0), (2, 0), (2, 6) with length 8 and t = 0.5 the target is 4. The first piece
        // reaches only 2, so the second is taken at (4 - 2) / 6, which gives (2, 2).
        if (run + s >= target) {
            double u = (target - run) / s;
            if (normal)
                *normal = vec2Normalized(leftPerpendicular(d));
            return mix(points[i - 1], points[i], u);
        }
        run += s;
    }
    // Reached with t above 1 or fewer than two points, for instance; the normal is then left
    // unwritten.
    return Vec2::zero();
}

Vec2 Curve2::evaluateBezier(double t, Vec2* normal) const
{
    int32_t n = points.count;
    if (n < 2)
        return Vec2::zero();
    Vec2 a, b;
    if (n <= 16) {
        // Response curves have a handful of points and reduce on the stack.
        Vec2 p[16];
        for (int32_t i = 0; i < n; ++i)
            p[i] = points[i];
        // The reduction stops at two points instead of one, because the line through them is the
        // tangent at t and gives the normal. The final mix makes the point.
        for (; n > 2; --n)
            for (int32_t i = 0; i + 1 < n; ++i)
                p[i] = mix(p[i], p[i + 1], t);
        a = p[0];
        b = p[1];
    } else {
        lastTwoReductions(t, a, b);
    }
    if (normal)
        *normal = vec2Normalized(leftPerpendicular(b.subtract(a)));
    return mix(a, b, t);
}

void Curve2::lastTwoReductions(double t, Vec2& a, Vec2& b) const
{
    // The two points that the reduction leaves are the curves of degree k =
    // n - 2 over the first and the last n - 1 control points: Bernstein
    // sums with one set of weights, made in one pass instead of n passes.
    // The weights grow outward from the largest one (taken as 1) by the
    // ratio of neighbouring binomial terms and are divided by their sum at
    // the end, so that no power of t or 1 - t under- or overflows.
    const int32_t k = points.count - 2;
    // The ratios below divide by t and by 1 - t, so the ends are answered directly: at 0 or 1 the
    // two points are the first or last control pair. A NaN takes the first pair.
    if (!(t > 0.0) || !(t < 1.0)) {
        const int32_t i = t >= 1.0 ? k : 0;
        a = points[i];
        b = points[i + 1];
        return;
    }
    const double up = t / (1.0 - t), down = (1.0 - t) / t;
    // The largest binomial weight of degree k sits at floor((k + 1) * t): for k = 20 and t = 0.5
    // that is 10. The clamp catches a product that rounds up to k + 1.
    int32_t mode = static_cast<int32_t>(std::floor((k + 1) * t));
    mode = mode < 0 ? 0 : mode > k ? k : mode;
    double ax = points[mode].x, ay = points[mode].y, bx = points[mode + 1].x, by = points[mode + 1].y, sum = 1.0;
    double w = 1.0;
    // Once a weight has underflowed to 0 all further ones are 0 too, so the loop may stop.
    for (int32_t i = mode + 1; i <= k && w > 0.0; ++i) {
        // The ratio of term i to term i - 1. With k = 20 and t = 0.5 the weight of term 11 is 10 /
        // 11 of that of term 10; the loop downwards gives term 9 the same.
        w *= up * double(k - i + 1) / double(i);
        ax += w * points[i].x;
        ay += w * points[i].y;
        bx += w * points[i + 1].x;
        by += w * points[i + 1].y;
        sum += w;
    }
    w = 1.0;
    for (int32_t i = mode - 1; i >= 0 && w > 0.0; --i) {
        w *= down * double(i + 1) / double(k - i);
        ax += w * points[i].x;
        ay += w * points[i].y;
        bx += w * points[i + 1].x;
        by += w * points[i + 1].y;
        sum += w;
    }
    a = Vec2(ax / sum, ay / sum);
    b = Vec2(bx / sum, by / sum);
}

template <class Coordinate>
Vec2 Curve2::bisect(double value, Coordinate coordinate, Vec2* normal) const
{
    double target = clampUnit(value);
    // A value that is not a finite number would never narrow the interval.
    double parameter = std::isfinite(value) ? value : target;
    // The search takes the coordinate to rise with t. The first try is the value itself, which is
    // exact where the coordinate equals t. For a coordinate of 3t² - 2t³ and the value 0.3 that
    // try gives 0.216, so the low end moves to 0.3 and the next try is 0.65.
    double lo = 0.0, hi = 1.0;
    for (;;) {
        double c = coordinate(parameter);
        // The second test ends the search when the curve never comes near the target. From a value
        // between 0 and 1 it takes at most 15 cuts to get there.
        if (std::fabs(c - target) <= 0.0001 || hi - lo <= 0.0001)
            return evaluate(parameter, normal);
        if (target < c) {
            hi = parameter;
            parameter = lo + (parameter - lo) / 2.0;
        } else {
            lo = parameter;
            parameter = parameter + (hi - parameter) / 2.0;
        }
    }
}

double Curve2::coordinateAt(double t, int axis) const
{
    // A Bezier of a few points reduces one coordinate on the stack, with the
    // same steps as evaluate, so both give the same value.
    int32_t n = points.count;
    if (type != Bezier || n < 2 || n > 16) {
        Vec2 p = evaluate(t);
        return axis == 0 ? p.x : p.y;
    }
    double v[16];
    for (int32_t i = 0; i < n; ++i)
        v[i] = axis == 0 ? points[i].x : points[i].y;
    const double u = 1.0 - t;
    for (; n > 1; --n)
        for (int32_t i = 0; i + 1 < n; ++i)
            v[i] = u * v[i] + t * v[i + 1];
    return v[0];
}

Vec2 Curve2::lookUp(double value, int axis, Vec2* normal) const
{
    if (type == Bezier && points.count == 4) {
        // The cubic of the response curves, reduced in registers by the same steps.
        double a0, a1, a2, a3;
        if (axis == 0) {
            a0 = points[0].x, a1 = points[1].x, a2 = points[2].x, a3 = points[3].x;
        } else {
            a0 = points[0].y, a1 = points[1].y, a2 = points[2].y, a3 = points[3].y;
        }
        return bisect(
            value,
            [=](double t) {
                const double u = 1.0 - t;
                double a = u * a0 + t * a1, b = u * a1 + t * a2, c = u * a2 + t * a3;
                a = u * a + t * b;
                b = u * b + t * c;
                return u * a + t * b;
            },
            normal);
    }
    return bisect(value, [this, axis](double t) { return coordinateAt(t, axis); }, normal);
}

// The value searched for is clamped to 0 to 1, so this and xAtY suit curves drawn in the unit
// square that rise along the searched axis.
Vec2 Curve2::pointAtX(double x, Vec2* normal) const { return lookUp(x, 0, normal); }

double Curve2::xAtY(double y) const { return lookUp(y, 1, nullptr).x; }

int Curve2::flatten(double tolerance, GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const
{
    switch (type) {
    case Linear:
        flattenLinear(outPoints, outNormals);
        return 0;
    case Bezier:
        flattenBezier(tolerance, outPoints, outNormals);
        return 0;
    case Empty:
        return 0;
    // A type outside the three known ones is the only failure, and so the only thing that makes
    // buildOutline fail; an Empty curve succeeds and adds nothing.
    default:
        return -1;
    }
}

void Curve2::flattenLinear(GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const
{
    int32_t n = points.count;
    if (n < 2)
        return;
    outPoints.append(points[0]);
    outNormals.append(leftPerpendicular(points[1].subtract(points[0])));
    // An inner corner goes out twice, once with the normal of each edge that meets there, so the
    // edges stay flat. The points (0, 0), (2, 0), (2, 6) give four entries with the normals (0,
    // 2), (0, 2), (-6, 0), (-6, 0). These are as long as their edges, not unit length, so a reader
    // has to normalize them.
    for (int32_t i = 1; i + 1 < n; ++i) {
        outPoints.append(points[i]);
        outNormals.append(leftPerpendicular(points[i].subtract(points[i - 1])));
        outPoints.append(points[i]);
        outNormals.append(leftPerpendicular(points[i + 1].subtract(points[i])));
    }
    outPoints.append(points[n - 1]);
    outNormals.append(leftPerpendicular(points[n - 1].subtract(points[n - 2])));
    // A curve that already lists its start again as its last point gets no second closing edge.
    if ((flags & kClosed) && distance(points[0], points[n - 1]) > 0.01) {
        outPoints.append(points[0]);
        outNormals.append(leftPerpendicular(points[0].subtract(points[n - 1])));
    }
}

void Curve2::flattenBezier(double tolerance, GrowArray<Vec2>& outPoints, GrowArray<Vec2>& outNormals) const
{
    int32_t n = points.count;
    if (n < 2)
        return;
    GrowArray<Sample> samples;
    auto sampleAt = [this](double t) {
        Sample s;
        s.t = t;
        s.point = evaluateBezier(t, &s.normal);
        return s;
    };
    auto offLine = [&samples](int32_t i) {
        return std::fabs(distanceFromLine(samples[i - 1].point, samples[i + 1].point, samples[i].point));
    };
    for (int32_t i = 0; i < n; ++i) {
        samples.append(sampleAt(static_cast<double>(i) / (n - 1)));
        int32_t c = samples.count;
        // Each new sample lets the one before it be tested against the chord of its neighbours,
        // and a sample on the chord is overwritten. A straight cubic starts from t = 0, 1/3, 2/3
        // and 1 and ends up with 0 and 1 alone.
        if (c >= 3 && offLine(c - 2) < tolerance) {
            samples[c - 2] = samples[c - 1];
            samples.count = c - 1;
        }
    }
    for (int round = 0; round < kMaxRefineRounds; ++round) {
        GrowArray<uint8_t> marked;
        marked.setCount(samples.count);
        bool any = false;
        for (int32_t i = 0; i < samples.count; ++i) {
            // All marks are made on the unchanged samples before any is inserted. The two end
            // samples have no chord and are never marked.
            marked[i] = i > 0 && i + 1 < samples.count && offLine(i) > tolerance;
            any = any || marked[i];
        }
        if (!any)
            break;
        GrowArray<Sample> refined;
        refined.append(samples[0]);
        for (int32_t j = 1; j < samples.count; ++j) {
            // Both intervals beside a marked sample are halved. With samples at 0, 1/3, 2/3 and 1
            // and only 1/3 marked, the next round has 0, 1/6, 1/3, 1/2, 2/3 and 1.
            if (marked[j - 1] || marked[j])
                refined.append(sampleAt((samples[j - 1].t + samples[j].t) / 2.0));
            refined.append(samples[j]);
        }
        samples = std::move(refined);
    }
    for (const Sample& s : samples) {
        outPoints.append(s.point);
        outNormals.append(s.normal);
    }
    if ((flags & kClosed) && distance(samples[0].point, samples[samples.count - 1].point) > 0.01) {
        outPoints.append(samples[0].point);
        outNormals.append(samples[0].normal);
    }
}

void Curve2::removeNearDuplicatePoints(int32_t* removed)
{
    int32_t count = 0;
    int32_t n = points.count;
    if (type == Bezier) {
        // A curve goes only when its end and its first control point both lie close to its start;
        // a loop whose ends meet but which first leads away is kept.
        if (n > 0 && distance(points[0], points[n - 1]) < 0.1 && (n < 2 || distance(points[0], points[1]) < 0.1)) {
            type = Empty;
            count = n;
        }
    } else if (type == Linear) {
        // Of every run of close points the last one stays: walking back, a
        // point within 0.1 of the point kept after it goes. The kept points
        // gather at the end and move to the front in one pass.
        int32_t kept = n > 0 ? n - 1 : 0;
        for (int32_t i = n - 2; i >= 0; --i) {
            if (distance(points[kept], points[i]) <= 0.1) {
                ++count;
                continue;
            }
            // For points at x = 0, 0.05 and 1 the walk keeps 1, then 0.05, and drops 0, which is
            // within 0.1 of 0.05.
            points[--kept] = points[i];
        }
        for (int32_t i = kept; i < n; ++i)
            points[i - kept] = points[i];
        points.count = n - kept;
        // A single point makes no line. Counting it as removed is what lets cleanUp see that the
        // segment has to go.
        if (points.count <= 1) {
            type = Empty;
            count += points.count;
        }
    }
    points.setCapacity(points.count);
    if (removed)
        *removed = count;
}

void Curve2::appendPointParameters(double before, double total, GrowArray<double>& out) const
{
    // Nothing before this segment means that it opens the outline, whose start is parameter 0.
    // Later segments leave out their start, which is the previous one's end.
    if (before == 0.0)
        out.append(0.0);
    if (type == Linear) {
        double run = 0.0;
        for (int32_t i = 1; i < points.count; ++i) {
            run += distance(points[i - 1], points[i]);
            out.append((before + run) / total);
        }
    } else if (type == Bezier) {
        // Only the end is listed, since the inner control points generally do not lie on the
        // curve.
        out.append((before + length) / total);
    }
}

int Curve2::findPoint(Vec2* point, double tolerance, double* runningLength) const
{
    if (type == Linear) {
        // The running length comes in as the distance covered by earlier segments. When it is not
        // 0, point 0 is passed over, because it was already tested as the end of the segment
        // before.
        for (int32_t i = *runningLength == 0.0 ? 0 : 1; i < points.count; ++i) {
            if (i >= 1)
                *runningLength += distance(points[i - 1], points[i]);
            if (distance(points[i], *point) <= tolerance) {
                *point = points[i];
                return 1;
            }
        }
        return 0;
    }
    // Only the two ends of a Bezier curve can be found. The stored length is added between the two
    // tests, so a hit at the start leaves the running length at 0.
    if (type == Bezier && points.count > 0) {
        if (*runningLength == 0.0 && distance(points[0], *point) <= tolerance) {
            *point = points[0];
            return 1;
        }
        *runningLength += length;
        if (distance(points[points.count - 1], *point) <= tolerance) {
            *point = points[points.count - 1];
            return 1;
        }
    }
    return 0;
}
