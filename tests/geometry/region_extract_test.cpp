#include "geometry/poly_shape2.h"

#include "foundation/system_utils.h"
#include "region_fixture.h"
#include "tests/support/glyph_loops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::vector<Loop> extractAll(PolyShape2& s, int32_t n, int* fallbacks = nullptr)
{
    s.buildPointGrid();
    std::vector<Loop> pieces;
    GrowArray<int32_t> piece;
    for (int guard = 0; guard < 100000; ++guard) {
        if (s.extractPolygon(piece, n) != 1) {
            if (fallbacks)
                ++*fallbacks;
            if (s.extractLoop(piece, n) == 0)
                break;
        }
        pieces.push_back(piecePoints(s, piece));
    }
    return pieces;
}

}  // namespace

TEST(RegionExtract, ConvexPieces)
{
    struct Case {
        Loop loop;
        int32_t n;
        std::vector<Loop> pieces;
    };
    const Loop hex = {{2, 0}, {4, 1}, {4, 3}, {2, 4}, {0, 3}, {0, 1}};
    const Case cases[] = {
        {rect(0, 0, 1, 1), 256, {rect(0, 0, 1, 1)}},
        {hex, 4, {{hex[0], hex[1], hex[2], hex[3]}, {hex[0], hex[3], hex[4], hex[5]}}},
        {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
         256,
         {{{0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{0, 0}, {1, 1}, {1, 2}, {0, 2}}}},
        {hex, 3, {{hex[0], hex[1], hex[2]}, {hex[0], hex[2], hex[3]}, {hex[0], hex[3], hex[4]}, {hex[0], hex[4], hex[5]}}},
    };
    for (const Case& c : cases) {
        PolyShape2 s = makeShape({c.loop});
        s.buildPointGrid();
        GrowArray<int32_t> piece;
        for (const Loop& want : c.pieces) {
            ASSERT_EQ(s.extractPolygon(piece, c.n), 1);
            EXPECT_EQ(piecePoints(s, piece), want);
        }
        EXPECT_EQ(s.extractPolygon(piece, c.n), 0);
    }
}

TEST(RegionExtract, HoleIsBridged)
{
    Loop hole = rect(1, 1, 2, 2);
    PolyShape2 s = makeShape({rect(0, 0, 3, 3), hole});
    s.orientAllLoops();
    int fallbacks = 0;
    std::vector<Loop> pieces = extractAll(s, 256, &fallbacks);
    EXPECT_EQ(fallbacks, 1);  // only the final, empty call
    double area = 0;
    for (const Loop& p : pieces) {
        EXPECT_GT(signedArea(p), 0.0);
        area += signedArea(p);
        // No piece covers the hole's centre.
        PolyShape2 one = makeShape({p});
        int32_t v = one.vertices.append(Vec2(1.5, 1.5));
        EXPECT_EQ(one.loopContainsPoint(0, v), 0);
    }
    EXPECT_DOUBLE_EQ(area, 8.0);
    for (int32_t i = 0; i < s.prec.count; ++i)
        EXPECT_EQ(s.prec[i].vertexID, -1);
}

TEST(RegionExtract, CandidateWithoutPredecessorEndsThePiece)
{
    // A filed point inside the square that no entry leads to cannot be bridged
    // to: the chain stops before the corner whose triangle holds it.
    PolyShape2 s = makeShape({rect(0, 0, 4, 4), {{3, 1}}});
    s.buildPointGrid();
    s.prec[4].next = -1;
    GrowArray<int32_t> piece;
    ASSERT_EQ(s.extractPolygon(piece, 256), 1);
    EXPECT_EQ(piecePoints(s, piece), (Loop{{4, 4}, {0, 4}, {0, 0}}));
    EXPECT_EQ(s.prec.count, 5);  // no diagonal
}

TEST(RegionExtract, ExtractLoopChunks)
{
    PolyShape2 s = makeShape({{{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}});
    GrowArray<int32_t> out;
    const int32_t want[][4] = {{3, 0, 1, 2}, {2, 3, 4, 0}};
    for (const auto& w : want) {
        ASSERT_EQ(s.extractLoop(out, 3), 1);
        ASSERT_EQ(out.count, w[0]);
        for (int32_t k = 0; k < out.count; ++k)
            EXPECT_EQ(out[k], w[1 + k]);
    }
    out.append(42);
    EXPECT_EQ(s.extractLoop(out, 3), 0);
    EXPECT_EQ(out.count, 3);  // left as it was

    // The resume point belongs to its shape, and a new loop forgets it.
    PolyShape2 a = makeShape({rect(0, 0, 1, 1)}), b = makeShape({rect(5, 5, 6, 6)});
    a.extractLoop(out, 2);
    ASSERT_EQ(b.extractLoop(out, 4), 1);
    EXPECT_EQ(out.count, 4);
    addLoop(a, rect(2, 2, 3, 3));
    a.extractLoop(out, 8);
    EXPECT_EQ(out.count, 2);  // starts over at the first live entry
    ASSERT_EQ(a.extractLoopAt(4, out, 4), 1);
    EXPECT_EQ(out.count, 4);
    EXPECT_EQ(a.extractLoop(out, 4), 1);
    EXPECT_EQ(out.count, 0);  // a loop of exactly n entries: one empty call
    EXPECT_EQ(a.extractLoop(out, 4), 0);
}

TEST(RegionExtract, DeletedEntryInAChain)
{
    PolyShape2 s = makeShape({{{0, 0}, {2, 0}, {2, 2}, {1, 3}, {0, 2}}});
    s.buildPointGrid();
    s.prec[2].vertexID = -1;  // the chain walks into it
    GrowArray<int32_t> piece;
    int got = 0;
    EXPECT_EQ(captured([&] { got = s.extractPolygon(piece, 256); }), "ASSERTION: prec list contains deleted entry.\n");
    EXPECT_EQ(got, -1);
    PolyShape2 open = makeShape({rect(0, 0, 1, 1)});
    open.prec[2].next = -1;
    captured([&] { got = open.extractPolygon(piece, 256); });
    EXPECT_EQ(got, -1);  // no successor reads as no entry
    EXPECT_EQ(open.extractLoop(piece, 256), 1);
    EXPECT_EQ(piece.count, 3);
}

TEST(RegionExtract, TouchingLoopsAndSlits)
{
    // Regions whose loops meet in single points or run out and straight back:
    // extraction to the end still gives convex counter-clockwise pieces that
    // cover the region once.
    Loop touchingHole = {{0, 2}, {2, 2.5}, {2, 1.5}};          // clockwise, on the contour's vertex
    Loop contour = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}};   // with a vertex where the hole meets it
    Loop holeA = rect(1, 1, 3, 2), holeB = rect(3, 2, 5, 3);  // two holes meeting at a corner
    std::reverse(holeA.begin(), holeA.end());
    std::reverse(holeB.begin(), holeB.end());
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        double area;
    };
    const Case cases[] = {
        {"hole touching the contour", {contour, touchingHole}, 16 - 1},
        {"slit from the top edge", {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 1}, {2, 4}, {0, 4}}}, 16},
        {"holes meeting at a corner", {rect(0, 0, 6, 4), holeA, holeB}, 24 - 4},
    };
    for (const Case& c : cases)
        for (int32_t n : {3, 4, 256}) {
            PolyShape2 s = makeShape(c.loops);
            captured([&] { s.removeDuplicateVertices(0.001, 0); });
            int fallbacks = 0;
            double area = 0;
            for (const Loop& p : extractAll(s, n, &fallbacks)) {
                area += signedArea(p);
                EXPECT_LE(int32_t(p.size()), n) << c.name;
                for (size_t i = 0; i < p.size(); ++i)
                    EXPECT_GE((p[(i + 1) % p.size()] - p[i]).cross(p[(i + 2) % p.size()] - p[(i + 1) % p.size()]),
                              -1e-12)
                        << c.name << " n " << n;
            }
            EXPECT_EQ(fallbacks, 1) << c.name << " n " << n;
            EXPECT_NEAR(area, c.area, 1e-9) << c.name << " n " << n;
        }
}

TEST(RegionExtract, SlicedGlyphsDoNotCycle)
{
    // Glyphs sliced into 5-unit cells, placed where a piece's chain passes a
    // hair beside a vertex (its union leaves slivers): a diagonal to that
    // vertex came back as an out-and-back spike and was made again until the
    // call's whole diagonal room was spent. Each call now adds a few entries,
    // and the pieces still cover the region once.
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    const struct {
        char glyph;
        double x;
    } cases[] = {{'Q', 3036.01}, {'d', 7086.82}, {'@', 6656.73}};
    for (const auto& c : cases) {
        seededRandom(1);
        PolyShape2 s = makeShape(font.loops(c.glyph, 100, Vec2(c.x, 0), true, 4));
        captured([&] {
            s.orientAllLoops();
            s.mergeSharedVertices();
            s.sliceByGrid(5, 5, 0, 0, 0);
        });
        const double area = regionArea(s);
        ASSERT_GT(area, 1000.0) << c.glyph;
        s.buildPointGrid();
        GrowArray<int32_t> piece;
        double covered = 0.0;
        int32_t mostAdded = 0;
        captured([&] {
            for (int guard = 0; guard < 100000; ++guard) {
                const int32_t before = s.prec.count;
                const int got = s.extractPolygon(piece, 256);
                mostAdded = std::max(mostAdded, s.prec.count - before);
                if (got != 1)
                    break;
                const Loop p = piecePoints(s, piece);
                covered += signedArea(p);
                for (size_t i = 0; i < p.size(); ++i)
                    EXPECT_GE((p[(i + 1) % p.size()] - p[i]).cross(p[(i + 2) % p.size()] - p[(i + 1) % p.size()]),
                              -1e-9)
                        << c.glyph;
            }
        });
        EXPECT_LE(mostAdded, 16) << c.glyph;
        EXPECT_NEAR(covered, area, 1e-6 * area) << c.glyph;
    }
}

TEST(RegionExtract, SlicedGlyphRowPiecesKeepTheirOrder)
{
    // A row of 50 overlapping glyphs sliced into 5-unit cells: many apexes
    // give two corners and stay behind while pieces are cut further on, and
    // a call's diagonals change entries behind where it started. The pieces
    // and their order, which decide the bytes of an extruded face, are as
    // recorded.
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "B8AeQ@&%g#Robd"[i % 14];
    seededRandom(1);
    PolyShape2 s = makeShape(font.text(text, 100, Vec2(0, 0), 0.3, true, 4));
    captured([&] {
        s.orientAllLoops();
        s.mergeSharedVertices();
        s.sliceByGrid(5, 5, 0, 0, 0);
    });
    s.buildPointGrid();
    GrowArray<int32_t> piece;
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over the vertex numbers
    int32_t pieces = 0;
    captured([&] {
        for (int guard = 0; guard < 100000; ++guard) {
            if (s.extractPolygon(piece, 256) != 1 && s.extractLoop(piece, 256) == 0)
                break;
            ++pieces;
            for (int32_t v : piece)
                digest = (digest ^ uint64_t(uint32_t(v))) * 1099511628211ull;
        }
    });
    EXPECT_EQ(pieces, 7931);
    EXPECT_EQ(digest, 0x8b930842d2ce3fafull);
}

TEST(RegionExtract, PiecesWithoutRoomForDiagonalsKeepTheirOrder)
{
    // Once no diagonal can be made, an apex whose first triangle holds a
    // vertex ends with two corners, and a call passes it over until its
    // entries or that vertex change: a wavy outline, a star and a square
    // with holes, without room from the start, with room for a few
    // diagonals, and with the room given back after some pieces. The pieces
    // and their order are as recorded before such apexes were passed over.
    auto wavy = [](int n, double amplitude) {
        Loop l;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n, r = 300.0 + amplitude * std::sin(0.9 * i);
            l.push_back(Vec2(r * std::cos(a), r * std::sin(a)));
        }
        return l;
    };
    auto star = [](int n) {
        Loop l;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n, r = i % 2 ? 60.0 + 7.0 * std::sin(1.7 * i) : 100.0;
            l.push_back(Vec2(r * std::cos(a), r * std::sin(a)));
        }
        return l;
    };
    std::vector<Loop> holed(1);
    for (int i = 0; i < 64; ++i)
        holed[0].push_back(Vec2(50.0 + 60.0 * std::cos(i * 0.09817477), 50.0 + 60.0 * std::sin(i * 0.09817477)));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            holed.push_back(rect(20 + 16 * i, 20 + 16 * j + i, 27 + 16 * i, 29 + 16 * j + i));
    // A triangle whose every corner's first triangle holds a vertex of a
    // square reaching in from below (not nested in it, so it stays
    // counter-clockwise and is cut first), or of a hole, with a square apart.
    const Loop triangle{{0, 0}, {100, 0}, {50, 80}};
    const struct {
        const char* name;
        std::vector<Loop> loops;
        int32_t room;        // diagonal entries after the grid is built
        int32_t giveBackAt;  // pieces after which the general room returns; -1: never
        int32_t pieces, fallbacks;
        uint64_t digest;
    } cases[] = {
        {"vertex cut away", {triangle, rect(40, -5, 60, 10)}, 0, -1, 2, 1, 0xaea8d62e86410aa4ull},
        {"hole, room given back", {triangle, rect(40, 10, 60, 20), rect(200, 0, 210, 10)}, 0, 1, 7, 1,
         0x9676f70e87baf663ull},
        // Overlapping loops: corners where other entries stand, whose joins
        // a later piece can open; a diagonal made before in the same call.
        {"overlaps, a few diagonals",
         {{{10, 6}, {8, 10}, {5, 6}, {8, 4}},
          {{14, 9}, {12, 11}, {10, 11}, {7, 12}, {8, 9}, {7, 6}, {10, 6}, {13, 6}},
          {{2, 1}, {0, 4}, {-3, 1}, {0, -3}},
          {{11, 6}, {11, 8}, {8, 9}, {7, 7}, {7, 5}, {8, 4}, {10, 4}}},
         4, -1, 19, 2, 0x38e8c1a679ca00caull},
        {"overlaps, room to spare",
         {{{13, 5}, {9, 9}, {5, 7}, {5, 3}, {9, 1}},
          {{11, 5}, {11, 7}, {9, 9}, {6, 10}, {5, 7}, {5, 5}, {5, 3}, {7, 1}, {9, 2}, {12, 2}},
          {{3, 0}, {0, 2}, {0, -2}},
          {{5, 2}, {5, 4}, {4, 4}, {3, 3}, {2, 3}, {0, 2}, {1, 1}, {2, 0}, {4, 0}, {5, 1}}},
         PolyShape2::kDiagonalRoom, -1, 15, 3, 0x4f5a2d00a40f2b1cull},
        {"wavy", {wavy(3000, 3.0)}, 0, -1, 1452, 1, 0xc0bb3982709a0234ull},
        {"wavy, a few diagonals", {wavy(3000, 3.0)}, 40, -1, 1442, 1, 0x4ef327f2a13fd4f2ull},
        {"wavy, room given back", {wavy(3000, 3.0)}, 0, 400, 1442, 1, 0xbd8746025aeeba52ull},
        {"star", {star(400)}, 0, -1, 395, 1, 0xd9b95702da500c98ull},
        {"star, room given back", {star(400)}, 0, 60, 394, 1, 0xa488fb3afe642e86ull},
        {"holes", holed, 0, -1, 21, 18, 0xe629ba7c04c4836dull},
        {"holes, a few diagonals", holed, 24, -1, 52, 7, 0xe337835030d553b2ull},
        {"holes, room given back", holed, 0, 1, 69, 1, 0x8dd1996a8a632958ull},
    };
    for (const auto& c : cases) {
        PolyShape2 s = makeShape(c.loops);
        s.orientAllLoops();
        s.buildPointGrid();
        s.setDiagonalRoom(c.room);
        GrowArray<int32_t> piece;
        uint64_t digest = 14695981039346656037ull;  // FNV-1a over the vertex numbers
        int32_t pieces = 0, fallbacks = 0;
        captured([&] {
            for (int guard = 0; guard < 100000; ++guard) {
                if (pieces == c.giveBackAt)
                    s.setDiagonalRoom(PolyShape2::kDiagonalRoom);
                if (s.extractPolygon(piece, 256) != 1 && (++fallbacks, s.extractLoop(piece, 256) == 0))
                    break;
                ++pieces;
                for (int32_t v : piece)
                    digest = (digest ^ uint64_t(uint32_t(v))) * 1099511628211ull;
            }
        });
        EXPECT_EQ(pieces, c.pieces) << c.name;
        EXPECT_EQ(fallbacks, c.fallbacks) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
}
