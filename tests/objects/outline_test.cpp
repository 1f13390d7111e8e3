// Outlines (CompositeCurve2) and input profiles (InputProfile2): joints,
// clean-up, evaluation by arc length, the outline build with its crease
// angle, axis snapping, OBJ outlines and the keyword blocks.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "geometry/outline_mesh2.h"
#include "objects/composite_curve2.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// The file lands at a path from fixtures::tempPath and stays there after the call, so the test
// that asked for it has to remove it. Binary mode keeps each newline as the single byte given in
// text, on every platform.
std::string writeFile(const std::string& leaf, const std::string& text)
{
    std::string path = fixtures::tempPath(leaf);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// One polygon with its indices resolved. The three vectors run in parallel: entry i of each
// belongs to the same corner.
struct Emitted {
    int32_t kind;
    std::vector<Vec2> points, normals, texCoords;
};

// Points, normals and texture coordinates have separate index lists in the mesh, so one corner may
// use a different index in each. The point count drives the loop, which relies on the other two
// lists being at least as long.
std::vector<Emitted> polygonsOf(const OutlineMesh2& m)
{
    std::vector<Emitted> out;
    for (const OutlinePolygon& p : m.polygons) {
        Emitted e{p.kind, {}, {}, {}};
        for (int32_t i = 0; i < p.pointIndices.count; ++i) {
            e.points.push_back(m.points[p.pointIndices[i]]);
            e.normals.push_back(m.normals[p.normalIndices[i]]);
            e.texCoords.push_back(m.texCoords[p.texCoordIndices[i]]);
        }
        out.push_back(e);
    }
    return out;
}

void expectPoint(const Vec2& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST(Outline, JointsWithinATenThousandthAttachAndCloseTheOutline)
{
    // The gaps lie on both sides of the 0.0001 limit: 0.00005 is half of it and still joins,
    // 0.0002 is twice it and does not.
    struct Case {
        double gap;
        bool attached;
    } cases[] = {{0.0, true}, {0.00005, true}, {0.0002, false}};
    for (const Case& c : cases) {
        CompositeCurve2 o = outlineOf({linear({Vec2(0, 0), Vec2(1, 0)}), linear({Vec2(1 + c.gap, 0), Vec2(1, 1)}),
                                       linear({Vec2(1, 1), Vec2(0, 0)})});
        o.updateAttachments();
        EXPECT_EQ(c.attached, (o.segments[0].flags & Curve2::kAttachedTail) != 0) << c.gap;
        EXPECT_EQ(c.attached, (o.segments[1].flags & Curve2::kAttachedHead) != 0) << c.gap;
        // The last end meets the first start either way; a failed joint keeps it open.
        EXPECT_TRUE(o.segments[2].flags & Curve2::kAttachedTail);
        EXPECT_TRUE(o.segments[0].flags & Curve2::kAttachedHead);
        EXPECT_EQ(c.attached, o.closed()) << c.gap;
    }
    // A lone segment whose last point repeats its first closes on itself, and the segment carries
    // kClosed besides the outline reporting closed.
    CompositeCurve2 one = outlineOf({linear({Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 0)})});
    one.updateAttachments();
    EXPECT_TRUE(one.closed());
    EXPECT_TRUE(one.segments[0].flags & Curve2::kClosed);
}

TEST(Outline, CleanUpDropsEmptiedSegmentsAndSnapsJoints)
{
    // The middle segment is 0.05 long and lies far from both neighbours. Once it is gone, the
    // first end (5, 0.05) is matched with the start of the third segment (5, 0), and the last end,
    // about 0.054 from the origin, with the first start.
    CompositeCurve2 o = outlineOf({linear({Vec2(0, 0), Vec2(5, 0.05)}), linear({Vec2(3, 3), Vec2(3.05, 3)}),
                                   linear({Vec2(5, 0), Vec2(5, 5), Vec2(0.05, 0.02)})});
    o.cleanUp();
    ASSERT_EQ(o.segments.count, 2);  // the short middle segment emptied and went
    expectPoint(o.segments[0].points[1], 5, 0);  // snapped onto the next start
    expectPoint(o.segments[1].points[2], 0, 0);  // the open ends joined
    // Removal also trims the storage to the segments that are left.
    EXPECT_EQ(o.segments.capacity, 2);

    // Every second segment emptied: the others keep their order, points and flags.
    std::vector<Curve2> parts;
    // The flags value i serves as an identity tag here, so a lost, swapped or altered segment
    // shows up in the loop below. For i = 1 the kept segment runs from 10 to 20 and the speck
    // after it from 20 to 20.05.
    for (int i = 0; i < 6; ++i) {
        parts.push_back(linear({Vec2(i * 10, 0), Vec2(i * 10 + 10, 0)}, uint16_t(i)));
        parts.push_back(linear({Vec2(i * 10 + 10, 0), Vec2(i * 10 + 10.05, 0)}));
    }
    CompositeCurve2 specks;
    for (const Curve2& c : parts)
        specks.segments.append(c);
    specks.cleanUp();
    ASSERT_EQ(specks.segments.count, 6);
    for (int i = 0; i < 6; ++i) {
        const Curve2& s = specks.segments[i];
        EXPECT_EQ(s.flags, i) << i;
        ASSERT_EQ(s.pointCount(), 2) << i;
        expectPoint(s.points[0], i * 10, 0);
        expectPoint(s.points[1], i * 10 + 10, 0);
    }
}

TEST(Outline, EvaluatesAndFindsPointsByArcLength)
{
    CompositeCurve2 o = outlineOf({linear({Vec2(0, 0), Vec2(1, 0)}), linear({Vec2(1, 0), Vec2(1, 3)})});
    Vec2 n;
    expectPoint(o.evaluate(0.5, &n), 1, 1);  // second segment at (2 - 1) / 3
    // The normal is the direction of travel turned a quarter to the left: going up (0, 1) gives
    // (-1, 0).
    expectPoint(n, -1, 0);
    // Parameters outside 0 to 1 are held at the ends of the outline.
    expectPoint(o.evaluate(-1), 0, 0);
    expectPoint(o.evaluate(2), 1, 3);
    GrowArray<double> u;
    o.collectPointParameters(u);
    // The joint at (1, 0) is listed once although both segments hold it. The lengths reached at
    // the points are 0, 1 and 4, which over the total of 4 gives 0, 0.25 and 1.
    ASSERT_EQ(u.count, 3);
    EXPECT_DOUBLE_EQ(u[1], 0.25);
    EXPECT_DOUBLE_EQ(u[2], 1.0);
    Vec2 q(1.05, 0.02);
    double at = -1;
    // The query is about 0.054 from the joint, inside the 0.1 radius. On a hit the call overwrites
    // q with the outline's own point and stores its parameter.
    EXPECT_EQ(o.findPointParameter(&q, 0.1, &at), 1);
    expectPoint(q, 1, 0);
    EXPECT_DOUBLE_EQ(at, 0.25);
    Vec2 far(9, 9);
    EXPECT_EQ(o.findPointParameter(&far, 0.1, &at), 0);
}

TEST(Outline, CreaseAngleDecidesWhetherJointsKeepBothPoints)
{
    // The joint flags are set by hand because updateAttachments is not run here. The outline turns
    // by 90 degrees at (1, 0): above a crease of 30 that corner is sharp and keeps a point for
    // each side, below 120 it is smooth and shares one, so 4 points become 3.
    CompositeCurve2 open = outlineOf(
        {linear({Vec2(0, 0), Vec2(1, 0)}, Curve2::kAttachedTail), linear({Vec2(1, 0), Vec2(1, 1)}, Curve2::kAttachedHead)});
    struct Case {
        double crease;
        size_t points;
    } cases[] = {{30, 4}, {120, 3}};
    for (const Case& c : cases) {
        OutlineMesh2 m;
        ASSERT_EQ(open.buildOutline(0.1, c.crease, m), 0);
        std::vector<Emitted> p = polygonsOf(m);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].kind, 2);
        ASSERT_EQ(p[0].points.size(), c.points) << c.crease;
        if (c.points == 4) {
            expectPoint(p[0].points[1], 1, 0);
            expectPoint(p[0].normals[1], 0, 1);
            expectPoint(p[0].points[2], 1, 0);
            expectPoint(p[0].normals[2], -1, 0);
        }
        // The first texture coordinate runs backwards along the outline, from 1 at the start to 0
        // at the end.
        expectPoint(p[0].texCoords.front(), 1, 0);
        expectPoint(p[0].texCoords.back(), 0, 0);
    }

    OutlineMesh2 m;
    ASSERT_EQ(square(0, 0, 1).buildOutline(0.1, 30, m), 0);
    std::vector<Emitted> p = polygonsOf(m);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].kind, 0);
    // Each row is x, y, then the normal. The square runs counter-clockwise, so left-hand normals
    // point inwards. (1, 0) and (1, 1) appear once per adjoining edge, (0, 1) only with the normal
    // of the edge arriving there, and the start returns at the end with the last edge's normal.
    const double expected[7][4] = {{0, 0, 0, 1},  {1, 0, 0, 1},  {1, 0, -1, 0}, {1, 1, -1, 0},
                                   {1, 1, 0, -1}, {0, 1, 0, -1}, {0, 0, 1, 0}};
    ASSERT_EQ(p[0].points.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        expectPoint(p[0].points[size_t(i)], expected[i][0], expected[i][1]);
        expectPoint(p[0].normals[size_t(i)], expected[i][2], expected[i][3]);
    }
    // At a crease of 100 the closing point repeats the first and goes; the
    // corners inside the one segment keep both their points.
    OutlineMesh2 smooth;
    square(0, 0, 1).buildOutline(0.1, 100, smooth);
    EXPECT_EQ(polygonsOf(smooth)[0].points.size(), 6u);
}

TEST(Outline, BuildStopsAtASegmentThatCannotBeFlattenedAndSkipsEmptyRuns)
{
    Curve2 bad = linear({Vec2(0, 0), Vec2(1, 0)});
    bad.type = 7;
    CompositeCurve2 empty = outlineOf({Curve2()});
    empty.segments[0].makeEmpty();
    InputProfile2 profile;
    profile.outlines.append(square(0, 0, 1));
    profile.outlines.append(empty);
    profile.outlines.append(outlineOf({bad}));
    profile.outlines.append(square(5, 0, 1));
    OutlineMesh2 m;
    // The outlines are built in order. The empty one adds no polygon and is no error, the bad one
    // ends the build, and the square after it is not reached. Polygons made before the failure
    // stay in the mesh, so a result of -1 does not mean an empty mesh.
    EXPECT_EQ(profile.buildOutlineMesh(0.1, 30, m), -1);
    EXPECT_EQ(m.polygons.count, 1);  // the square before the bad segment
}

TEST(InputProfile, SnapsAxisEndsAndCopiesOutlines)
{
    InputProfile2 p;
    // Points inside the segment snap as well as its ends. (0.3, 99.96) goes to (0, 100) and (-0.2,
    // 0.4) to (0, 0), while (0.6, 0) is too far from the axis and (0.1, 101) too far from the
    // height of 100.
    p.outlines.append(outlineOf({linear({Vec2(0.3, 99.96), Vec2(0.6, 0), Vec2(-0.2, 0.4), Vec2(0.1, 101)})}, true));
    p.snapAxisPoints();
    const Curve2& s = p.outlines[0].segments[0];
    expectPoint(s.points[0], 0, 100);
    expectPoint(s.points[1], 0.6, 0);
    expectPoint(s.points[2], 0, 0);
    expectPoint(s.points[3], 0.1, 101);
    // The length has to follow the moved points; it is the sum over the three snapped edges, the
    // middle one being 0.6.
    EXPECT_NEAR(s.length, vec2Length(Vec2(0.6, -100)) + 0.6 + vec2Length(Vec2(0.1, 101)), 1e-9);

    InputProfile2 copy;
    // The target starts with an outline of its own, which shows that assign replaces the contents
    // and does not append to them.
    copy.outlines.append(square(9, 9, 1));
    copy.assign(p);
    ASSERT_EQ(copy.outlineCount(), 1);
    EXPECT_TRUE(copy.outlines[0].closed());
    EXPECT_EQ(copy.outlines[0].segments[0].points.count, 4);
}

TEST(InputProfile, ReadsObjFacesAsClosedOutlines)
{
    // The first face lies at z = 5 and the second at z = 0; the outlines keep x and y only. OBJ
    // indices count from 1, and in "5/1" only the part before the slash selects the vertex.
    std::string path = writeFile("two_quads.obj",
                                 "v 0 0 5\nv 2 0 5\nv 2 1 5\nv 0 1 5\nv 3 0 0\nv 4 0 0\nv 4 1 0\nv 3 1 0\n"
                                 "f 1 2 3 4\nf 5/1 6 7 8\n");
    SceneX scene;
    InputProfile2 p;
    // A trailing pair of numbers after the path is cut off.
    std::string text = "infileObj \"" + path + ",3,4\"\nend InputProfile2\n";
    EXPECT_EQ(fixtures::readText(&p, text, "infile.txt"), 0);
    ASSERT_EQ(p.outlineCount(), 2);
    for (const CompositeCurve2& o : p.outlines) {
        EXPECT_TRUE(o.closed());
        ASSERT_EQ(o.segments.count, 1);
        EXPECT_TRUE(o.segments[0].flags & Curve2::kClosed);
        // The start is not repeated as a fifth point, so the closing edge is carried by the flag
        // alone. For the first face the length is 2 + 1 + 2.
        EXPECT_EQ(o.segments[0].points.count, 4);
    }
    expectPoint(p.outlines[0].segments[0].points[2], 2, 1);
    EXPECT_DOUBLE_EQ(p.outlines[0].segments[0].length, 5.0);  // the closing edge not counted
    std::remove(path.c_str());

    InputProfile2 missing;
    EXPECT_EQ(fixtures::readText(&missing, "infileObj \"/no/such/file.obj\"\nend InputProfile2\n", "m.txt"), -1);
    EXPECT_EQ(missing.outlineCount(), 0);
    EXPECT_EQ(fixtures::readText(&missing, "infileIllustrator \"x.ai\"\nend InputProfile2\n", "ai.txt"), -1);
}

TEST(InputProfile, BlocksRoundTripAndBadTagsFailKeepingTheChild)
{
    InputProfile2 p;
    Curve2 bezier;
    bezier.type = Curve2::Bezier;
    for (Vec2 v : {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1)})
        bezier.addPoint(v);
    bezier.flags = Curve2::kAttachedHead;
    // Called after the last point is added, because this length is the reference for the copy read
    // back below.
    bezier.computeLength();
    p.outlines.append(outlineOf({linear({Vec2(1, 1), Vec2(0, 0)}, Curve2::kAttachedTail), bezier}, true));
    p.outlines.append(square(2, 3, 0.5));
    std::string text = fixtures::keywordLines(p);
    InputProfile2 back;
    ASSERT_EQ(fixtures::readKeywordLines(back, text), 0);
    // Writing the copy again and comparing the text checks everything the writer puts out without
    // naming each field.
    EXPECT_EQ(fixtures::keywordLines(back), text);
    EXPECT_DOUBLE_EQ(back.outlines[0].segments[1].length, bezier.length);

    InputProfile2 bad;
    // The tag names a segment where the profile expects an outline. The read fails, yet the child
    // begun for it remains, so a failed read can leave the object changed.
    EXPECT_EQ(fixtures::readText(&bad, "begin Curve2\n", "bad.txt"), -1);
    EXPECT_EQ(bad.outlineCount(), 1);
    CompositeCurve2 outline;
    // The same rule one level down: the outline is given its own tag where a segment's belongs,
    // and keeps one segment.
    EXPECT_EQ(fixtures::readText(&outline, "begin CompositeCurve2\n", "bad2.txt"), -1);
    EXPECT_EQ(outline.segments.count, 1);
}
