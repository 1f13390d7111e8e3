/*
 * Exercises Curve2 from evaluation to storage: lookup by parameter, x and y, the text form,
 * flattening to polylines, removal of close points, point search and copying. Most tests build
 * their curve with curveOf, which adds the points and then computes the length that later calls
 * rely on. CurveFile carries a curve through a temporary file, so that the exact text and the
 * result of reading it can both be checked. Expected values are worked out by hand or by a slower
 * reference calculation inside the test.
 */
#include "objects/curve2.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"

namespace {

Curve2 curveOf(int16_t type, std::vector<Vec2> pts, uint16_t flags = 0)
{
    Curve2 c;
    c.type = type;
    c.flags = flags;
    for (const Vec2& p : pts)
        c.addPoint(p);
    // Has to follow the last addPoint: a curve without a computed length answers each parameter
    // with its first point, as the first test shows.
    c.computeLength();
    return c;
}

// Writes the curve as a begin/end block into a temporary file and gives back its text.
class CurveFile {
public:
    CurveFile()
    {
        // A writable array, because mkstemp replaces the X characters in place; path can be taken
        // only afterwards. The descriptor is not needed, since each later step opens the file
        // again by name.
        char pattern[] = "/tmp/curve2-XXXXXX";
        int fd = ::mkstemp(pattern);
        ::close(fd);
        path = pattern;
    }
    ~CurveFile() { ::unlink(path.c_str()); }

    int write(Curve2& curve)
    {
        BinaryFile file(path.c_str());
        if (file.openWrite() != 0)
            return -1;
        FileStream s(&curve);
        s.setOutput(&file);
        return curve.writeObject(s);
    }
    // The temporary stream truncates the old text and is flushed and closed at the end of the
    // statement, so a following read sees the whole new text.
    void setText(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string text() const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads one begin/end block into the curve: the first non-zero command result, or 0.
    int read(Curve2& curve)
    {
        BinaryFile file(path.c_str());
        if (file.openRead() != 0)
            return -1;
        FileStream s(&curve);
        s.setInput(&file);
        char token[64];
        // The begin line is consumed here as two tokens, so that processNextCommand starts with
        // the first line inside the block.
        if (s.readToken(token, sizeof token) != 0 || s.readToken(token, sizeof token) != 0)  // begin Curve2
            return -1;
        s.pushObject(&curve);
        // The pushed curve keeps the depth above 1 until its end line takes it off again. The
        // isOpen test also ends the loop if the stream closes before that.
        while (s.depth() > 1 && s.isOpen()) {
            int r = s.processNextCommand();
            if (r != 0)
                return r;
        }
        return 0;
    }

    std::string path;
};

}  // namespace

TEST(Curve2, LinearCurveIsLookedUpByXAndByY)
{
    Curve2 c = curveOf(Curve2::Linear, {{0, 0}, {1, 1}});
    EXPECT_NEAR(c.length, std::sqrt(2.0), 1e-12);
    // Starting at (9, 9) shows whether a call wrote the normal.
    Vec2 n(9, 9);
    Vec2 p = c.pointAtX(0.25, &n);
    EXPECT_NEAR(p.x, 0.25, 1e-4);
    EXPECT_NEAR(p.y, 0.25, 1e-4);
    // The normal is the unit direction turned a quarter to the left, (x, y) to (-y, x): (0.7071,
    // 0.7071) becomes (-0.7071, 0.7071).
    EXPECT_NEAR(n.x, -0.7071, 1e-4);
    EXPECT_NEAR(n.y, 0.7071, 1e-4);
    EXPECT_NEAR(c.xAtY(0.5), 0.5, 1e-4);

    // A curve whose length was never computed sits at its first point.
    Curve2 raw;
    raw.addPoint(Vec2(3, 4));
    raw.addPoint(Vec2(5, 6));
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_EQ(raw.evaluate(t), Vec2(3, 4));
    // Past the end, and with fewer than two points, the zero point.
    n = Vec2(9, 9);
    EXPECT_EQ(c.evaluate(2.0, &n), Vec2(0, 0));
    // No normal goes with the zero point: the caller's value stays untouched.
    EXPECT_EQ(n, Vec2(9, 9));
    EXPECT_EQ(curveOf(Curve2::Bezier, {{1, 1}}).evaluate(0.5), Vec2(0, 0));
    EXPECT_EQ(curveOf(Curve2::Empty, {{1, 1}, {2, 2}}).evaluate(0.5), Vec2(0, 0));
}

TEST(Curve2, BezierEvaluationAndResponseLookups)
{
    Curve2 arch = curveOf(Curve2::Bezier, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    Vec2 n;
    // At 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8, so x = 3/8 + 1/8 = 0.5 and y = 3/8 + 3/8
    // = 0.75.
    Vec2 p = arch.evaluate(0.5, &n);
    EXPECT_NEAR(p.x, 0.5, 1e-12);
    EXPECT_NEAR(p.y, 0.75, 1e-12);
    EXPECT_NEAR(n.x, 0.0, 1e-12);  // the top of the arch runs along +x
    EXPECT_NEAR(n.y, 1.0, 1e-12);

    // The warp's easing curve, looked up by x across the square and beyond it.
    Curve2 ease = curveOf(Curve2::Bezier, {{0, 0}, {0, 0}, {0.5, 1}, {1, 1}});
    double previous = -1.0;
    for (double x = 0.0; x <= 1.0; x += 0.05) {
        Vec2 q = ease.pointAtX(x);
        EXPECT_NEAR(q.x, x, 1e-4);
        // An easing curve must not fall as x grows; previous starts at -1 so that the first sample
        // passes.
        EXPECT_GE(q.y, previous);
        previous = q.y;
    }
    // Values that are not finite numbers end too, at the clamped ends.
    EXPECT_NEAR(ease.pointAtX(std::nan("")).y, 0.0, 1e-4);
    // Infinity lands on the end of its sign, while NaN above goes to the low end.
    EXPECT_NEAR(ease.pointAtX(INFINITY).y, 1.0, 1e-4);
    EXPECT_NEAR(ease.xAtY(-INFINITY), 0.0, 1e-4);

    // A long curve gives the same point as its degree-raised twin of four
    // points (the line y = x).
    std::vector<Vec2> many;
    // Evenly spaced control points on a line make the curve linear in t, so the parameter 0.3 must
    // give exactly the point (0.3, 0.3), up to rounding.
    for (int i = 0; i < 40; ++i)
        many.push_back(Vec2(i / 39.0, i / 39.0));
    Vec2 far = curveOf(Curve2::Bezier, many).evaluate(0.3);
    EXPECT_NEAR(far.x, 0.3, 1e-12);
    EXPECT_NEAR(far.y, 0.3, 1e-12);
}

TEST(Curve2, LongBeziersGiveTheReductionsPointsAndNormals)
{
    // Past the handful of points that reduce on the stack the points come
    // from one pass over the control points: they must agree with the
    // reduction step by step, at the ends exactly.
    for (int n : {17, 40, 200, 800}) {
        std::vector<Vec2> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(Vec2(1000.0 * i / (n - 1), 300.0 * std::sin(i * 0.37) + 40.0 * std::cos(i * 1.9)));
        const Curve2 curve = curveOf(Curve2::Bezier, pts);
        // The values close to 0 and 1 strain a one-pass sum: with 800 points and t = 0.999, (1 -
        // t) to the power 799 is far too small for a double.
        for (double t : {0.0, 1e-12, 0.001, 0.25, 0.5, 0.7071, 0.999, 1.0 - 1e-12, 1.0}) {
            std::vector<Vec2> q = pts;
            // The reference blends neighbours until two points are left. It stops there because
            // their difference gives the tangent direction, and one more blend gives the point.
            for (size_t m = q.size(); m > 2; --m)
                for (size_t i = 0; i + 1 < m; ++i)
                    q[i] = Vec2((1 - t) * q[i].x + t * q[i + 1].x, (1 - t) * q[i].y + t * q[i + 1].y);
            const Vec2 want((1 - t) * q[0].x + t * q[1].x, (1 - t) * q[0].y + t * q[1].y);
            const Vec2 d = q[1].subtract(q[0]);
            const double length = std::sqrt(d.x * d.x + d.y * d.y);
            Vec2 normal;
            const Vec2 got = curve.evaluate(t, &normal);
            EXPECT_NEAR(got.x, want.x, 1e-9) << n << " points at " << t;
            EXPECT_NEAR(got.y, want.y, 1e-9) << n << " points at " << t;
            EXPECT_NEAR(normal.x, -d.y / length, 1e-9) << n << " points at " << t;
            EXPECT_NEAR(normal.y, d.x / length, 1e-9) << n << " points at " << t;
            if (t == 0.0 || t == 1.0) {
                EXPECT_EQ(got, t == 0.0 ? pts.front() : pts.back());
            }
        }
    }
}

TEST(Curve2, KeywordsRoundTripAndBadLinesFail)
{
    CurveFile file;
    Curve2 c = curveOf(Curve2::Bezier, {{0, 0}, {0.25, -1.5}, {1, 1}}, Curve2::kAttachedTail | Curve2::kClosed);
    ASSERT_EQ(file.write(c), 0);
    // The file keeps six decimals, so the coordinates are chosen to survive that without loss. All
    // three flag lines are written, with 0 for a flag that is not set.
    EXPECT_EQ(file.text(),
              " begin Curve2\n\n"
              "  type Bezier\n\n"
              "  p 0.000000 0.000000\n\n"
              "  p 0.250000 -1.500000\n\n"
              "  p 1.000000 1.000000\n\n"
              "  attachedHead 0\n\n"
              "  attachedTail 1\n\n"
              "  closed 1\n\n"
              " end Curve2\n\n");
    Curve2 back;
    ASSERT_EQ(file.read(back), 0);
    EXPECT_EQ(back.type, Curve2::Bezier);
    EXPECT_EQ(back.flags, Curve2::kAttachedTail | Curve2::kClosed);
    ASSERT_EQ(back.pointCount(), 3);
    EXPECT_EQ(*back.point(1), Vec2(0.25, -1.5));
    EXPECT_NEAR(back.length, c.length, 1e-12);  // computed at the end line
    EXPECT_GT(back.length, 0.0);

    // Empty writes its type alone, and reads back without points.
    Curve2 empty = curveOf(Curve2::Empty, {{1, 2}, {3, 4}});
    ASSERT_EQ(file.write(empty), 0);
    EXPECT_EQ(file.text(), " begin Curve2\n\n  type Empty\n end Curve2\n\n");
    Curve2 emptyBack;
    ASSERT_EQ(file.read(emptyBack), 0);
    EXPECT_EQ(emptyBack.type, Curve2::Empty);
    EXPECT_EQ(emptyBack.pointCount(), 0);

    Curve2 odd;
    // A type that is not known to the writer makes the write fail.
    odd.type = 3;
    EXPECT_EQ(file.write(odd), -1);

    // Besides the result, flags and points record what the curve holds afterwards, since lines
    // handled before a failure keep their effect.
    struct Case {
        const char* text;
        int result;
        uint16_t flags;
        int32_t points;
    };
    // In the first case attachedHead 0 comes after attachedHead 1 and the flag stays set: a 0 line
    // does not clear it. In the last, the name on the end line does not match, so the read fails,
    // yet the point read before it remains.
    const Case cases[] = {
        {"begin Curve2\n attachedHead 1\n attachedHead 0\n closed 0\nend Curve2\n", 0, Curve2::kAttachedHead, 0},
        {"begin Curve2\n type linear\nend Curve2\n", -1, 0, 0},  // the case of the word counts
        {"begin Curve2\n p 1 x\nend Curve2\n", -1, 0, 0},
        {"begin Curve2\n p 1 2\nend Curve3\n", -1, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        file.setText(k.text);
        Curve2 r;
        EXPECT_EQ(file.read(r), k.result);
        EXPECT_EQ(r.flags, k.flags);
        EXPECT_EQ(r.pointCount(), k.points);
    }
}

TEST(Curve2, Flattening)
{
    GrowArray<Vec2> pts, normals;
    Curve2 corner = curveOf(Curve2::Linear, {{0, 0}, {1, 0}, {1, 1}});
    ASSERT_EQ(corner.flatten(0.1, pts, normals), 0);
    ASSERT_EQ(pts.count, 4);
    // Each edge gives both its ends with its own normal, so the corner (1, 0) comes twice, once
    // for each edge: two edges make four samples.
    const Vec2 expectedPoints[] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}};
    const Vec2 expectedNormals[] = {{0, 1}, {0, 1}, {-1, 0}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pts[i], expectedPoints[i]);
        EXPECT_EQ(normals[i], expectedNormals[i]);
    }
    // Closed: the start comes again with the closing edge's normal, which keeps the edge's length.
    corner.flags = Curve2::kClosed;
    // Back to 0 so that the indexes below count this run's samples alone.
    pts.count = normals.count = 0;
    corner.flattenLinear(pts, normals);
    ASSERT_EQ(pts.count, 5);
    EXPECT_EQ(pts[4], Vec2(0, 0));
    // The closing edge runs from (1, 1) to (0, 0), direction (-1, -1); turned left that is (1,
    // -1), not scaled to length 1. Only the end of this edge is added, hence five samples and not
    // six.
    EXPECT_EQ(normals[4], Vec2(1, -1));

    // A Bezier polyline stays within the tolerance of the curve between its samples.
    Curve2 arch = curveOf(Curve2::Bezier, {{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    for (double tolerance : {1.0, 0.1, 0.01}) {
        pts.count = normals.count = 0;
        ASSERT_EQ(arch.flatten(tolerance, pts, normals), 0);
        EXPECT_EQ(pts[0], Vec2(0, 0));
        EXPECT_EQ(pts[pts.count - 1], Vec2(10, 0));
        for (int i = 0; i < pts.count; ++i)
            EXPECT_NEAR(vec2Length(normals[i]), 1.0, 1e-12);
        // Every inner sample lies within the tolerance of the chord of its neighbours.
        for (int i = 1; i + 1 < pts.count; ++i) {
            Vec2 d = pts[i + 1].subtract(pts[i - 1]);
            Vec2 off = pts[i].subtract(pts[i - 1]);
            // The cross product divided by the chord's length is the distance from the chord: for
            // a chord (2, 0) and an offset (1, 0.5) it is 1 / 2 = 0.5.
            EXPECT_LE(std::fabs(d.x * off.y - d.y * off.x) / vec2Length(d), tolerance);
        }
        // The coarsest tolerance may be met with few samples, so only the finer ones must show
        // real subdivision.
        if (tolerance < 1.0) {
            EXPECT_GT(pts.count, 6);
        }
    }
    // A tolerance of 0 still ends.
    pts.count = normals.count = 0;
    // No sample spacing can meet a tolerance of 0, so something other than the tolerance has to
    // stop the subdivision.
    arch.flattenBezier(0.0, pts, normals);
    EXPECT_GT(pts.count, 1000);

    Curve2 empty = curveOf(Curve2::Empty, {});
    pts.count = normals.count = 0;
    EXPECT_EQ(empty.flatten(0.1, pts, normals), 0);
    EXPECT_EQ(pts.count, 0);
    Curve2 odd;
    odd.type = 1;
    // An unknown type is an error, unlike Empty, which succeeds and adds nothing.
    EXPECT_EQ(odd.flatten(0.1, pts, normals), -1);
}

TEST(Curve2, NearDuplicatePointsAreRemoved)
{
    struct Case {
        const char* name;
        int16_t type;
        std::vector<Vec2> points;
        int32_t removed;
        int16_t typeAfter;
        std::vector<Vec2> kept;
    };
    // Linear points are judged from the last one backwards. In the fourth case 0.24 stays, 0.16 is
    // 0.08 away and goes, 0.08 is 0.16 away and stays, and 0 goes. When a single point would
    // remain, the curve turns Empty and that point is counted as removed too, though it stays in
    // the array. The Bezier loop also turns Empty with its points left in place, and the open
    // Bezier keeps even its two close control points.
    const std::vector<Case> cases = {
        {"a run keeps its last point", Curve2::Linear, {{0, 0}, {1, 0}, {1.05, 0}, {1.08, 0}, {2, 0}}, 2,
         Curve2::Linear, {{0, 0}, {1.08, 0}, {2, 0}}},
        {"nothing close", Curve2::Linear, {{0, 0}, {1, 0}}, 0, Curve2::Linear, {{0, 0}, {1, 0}}},
        {"all close: empty", Curve2::Linear, {{0, 0}, {0.05, 0}, {0.1, 0}}, 3, Curve2::Empty, {{0.1, 0}}},
        {"each point against the one kept after it", Curve2::Linear, {{0, 0}, {0.08, 0}, {0.16, 0}, {0.24, 0}}, 2,
         Curve2::Linear, {{0.08, 0}, {0.24, 0}}},
        {"Bezier loop of close points", Curve2::Bezier, {{0, 0}, {0.05, 0}, {3, 3}, {0.02, 0}}, 4, Curve2::Empty,
         {{0, 0}, {0.05, 0}, {3, 3}, {0.02, 0}}},
        {"Bezier open", Curve2::Bezier, {{0, 0}, {0.05, 0}, {3, 3}}, 0, Curve2::Bezier, {{0, 0}, {0.05, 0}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve2 curve = curveOf(c.type, c.points);
        // Starts at -1 so that a count of 0 must have been written by the call.
        int32_t removed = -1;
        curve.removeNearDuplicatePoints(&removed);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(curve.type, c.typeAfter);
        ASSERT_EQ(curve.pointCount(), static_cast<int32_t>(c.kept.size()));
        // The storage shrinks to the points that are left.
        EXPECT_EQ(curve.points.capacity, curve.pointCount());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(*curve.point(static_cast<int32_t>(i)), c.kept[i]);
    }
}

TEST(Curve2, OutlineParametersAndPointSearch)
{
    Curve2 line = curveOf(Curve2::Linear, {{0, 0}, {3, 0}, {3, 4}});
    Curve2 bow = curveOf(Curve2::Bezier, {{3, 4}, {5, 4}, {5, 0}});
    GrowArray<double> params;
    // The arguments are the length already walked and the length of the whole outline. The line is
    // 3 + 4 = 7 long, so the bow starts at 7 of 20. The point (3, 4) where they meet gives one
    // parameter, not two, and the bow's middle control point gives none.
    line.appendPointParameters(0.0, 20.0, params);
    bow.appendPointParameters(7.0, 20.0, params);
    ASSERT_EQ(params.count, 4);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_EQ(params[1], 3.0 / 20.0);
    EXPECT_EQ(params[2], 7.0 / 20.0);
    EXPECT_EQ(params[3], (7.0 + bow.length) / 20.0);

    // Linear: point 0 only at the start of a walk.
    Vec2 q(3.05, 3.95);
    // The run goes in as the length walked so far and comes out advanced. On a hit the query point
    // also snaps to the curve's point: (3.05, 3.95) is about 0.07 from (3, 4), within 0.1.
    double run = 0.0;
    EXPECT_EQ(line.findPoint(&q, 0.1, &run), 1);
    EXPECT_EQ(q, Vec2(3, 4));
    EXPECT_EQ(run, 7.0);
    q = Vec2(0, 0);
    // A run that is not 0 means that the walk is already under way, so the exact hit on point 0 is
    // passed over. The whole length is still added: 1 + 7 = 8.
    run = 1.0;
    EXPECT_EQ(line.findPoint(&q, 0.1, &run), 0);
    EXPECT_EQ(run, 8.0);
    // Bezier: its ends only.
    q = Vec2(5, 0.05);
    run = 7.0;
    EXPECT_EQ(bow.findPoint(&q, 0.1, &run), 1);
    EXPECT_EQ(q, Vec2(5, 0));
    EXPECT_EQ(run, 7.0 + bow.length);
    // This is the middle control point; the curve does not pass through it, so even an exact match
    // does not count.
    q = Vec2(5, 4);
    run = 0.0;
    EXPECT_EQ(bow.findPoint(&q, 0.1, &run), 0);
    q = Vec2(1, 1);
    EXPECT_EQ(curveOf(Curve2::Empty, {}).findPoint(&q, 5.0, &run), 0);
}

TEST(Curve2, CopiesAndClearing)
{
    Curve2 a = curveOf(Curve2::Bezier, {{0, 0}, {1, 2}}, Curve2::kClosed);
    Curve2 b(a);
    GrowArray<Curve2> list;
    list.append(a);
    // Changed only after both copies exist: storage shared with either of them would show (7, 7)
    // there.
    a.setPoint(Vec2(7, 7), 0);
    EXPECT_EQ(*b.point(0), Vec2(0, 0));
    EXPECT_EQ(*list[0].point(0), Vec2(0, 0));
    EXPECT_EQ(list[0].length, b.length);

    // Clearing releases the storage but keeps type and flags; makeEmpty below resets those as
    // well.
    b.clearPoints();
    EXPECT_EQ(b.pointCount(), 0);
    EXPECT_EQ(b.points.capacity, 0);
    EXPECT_EQ(b.type, Curve2::Bezier);
    EXPECT_EQ(b.flags, Curve2::kClosed);
    a.makeEmpty();
    EXPECT_EQ(a.type, Curve2::Empty);
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(a.points.capacity, 0);
}
