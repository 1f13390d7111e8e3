// Pictures of the region kernel, drawn through the window layer into
// build/test-output/: regions_union.png (random loops outlined, their union
// filled) and regions_pieces.png (a glyph region with holes sliced into tiles
// and cut into convex pieces, one colour each).

#include "geometry/poly_shape2.h"

#include "foundation/system_utils.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "region_fixture.h"
#include "tests/support/glyph_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Draws two results of the region kernel into a square window and saves each as a PNG, testing
// them on the way. viewOf fits a View to the input loops, and that one View then maps both input
// and result, so the two line up in the picture. pictureWindow has to come before any drawing and
// save after all of it, because save gives the DC back before it takes the snapshot. Each test
// sets a fixed seed before it calls the kernel.
const int kSide = 600;

// Maps region units into the picture, y up.
struct View {
    // The region point (x0, y0) lands in the picture's lower left corner; scale is pixels per
    // region unit.
    double x0, y0, scale;
    POINT at(const Vec2& p) const
    {
        return POINT{static_cast<int>(std::lround((p.x - x0) * scale)),
                     kSide - static_cast<int>(std::lround((p.y - y0) * scale))};
    }
};

// The loops must hold points that differ in x or y, since the larger extent is used as a divisor.
View viewOf(const std::vector<Loop>& loops)
{
    double x0 = 1e20, y0 = 1e20, x1 = -1e20, y1 = -1e20;
    for (const Loop& l : loops)
        for (const Vec2& p : l) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    // Centred, with a margin of a twentieth of the picture.
    const double scale = 0.9 * kSide / std::max(x1 - x0, y1 - y0);
    // Half the picture's side in region units. An extent of 9 gives scale 540 / 9 = 60 and half
    // 300 / 60 = 5, so 0.5 units, or 30 pixels, stay free at each end.
    const double half = 0.5 * kSide / scale;
    return View{0.5 * (x0 + x1) - half, 0.5 * (y0 + y1) - half, scale};
}

// The caller owns the returned region and must delete it.
HRGN polygonRegion(const Loop& loop, const View& v)
{
    std::vector<POINT> points;
    for (const Vec2& p : loop)
        points.push_back(v.at(p));
    return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
}

void outline(HDC dc, const Loop& loop, const View& v, COLORREF colour, int width)
{
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT first = v.at(loop.front());
    MoveToEx(dc, first.x, first.y, nullptr);
    // Runs one step past the last point; the modulo brings it back to point 0, which closes the
    // outline.
    for (size_t i = 1; i <= loop.size(); ++i) {
        const POINT p = v.at(loop[i % loop.size()]);
        LineTo(dc, p.x, p.y);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A square picture window cleared to white, its DC in dc.
HWND pictureWindow(HDC* dc)
{
    resetWindowLayer();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RegionPicture";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, "RegionPicture", "", WS_POPUP | WS_VISIBLE, 0, 0, kSide, kSide, nullptr, nullptr, nullptr, nullptr);
    *dc = GetDC(window);
    RECT all{0, 0, kSide, kSide};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(*dc, &all, white);
    DeleteObject(white);
    return window;
}

void save(HWND window, HDC dc, const char* name)
{
    ReleaseDC(window, dc);
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name;
    // EXPECT rather than ASSERT, so the reset below still runs when the snapshot fails.
    EXPECT_TRUE(snapshotWindowPng(window, path.c_str()));
    resetWindowLayer();
}

}  // namespace

TEST(RegionPictures, RandomLoopsAndTheirUnion)
{
    seededRandom(4242);
    auto rnd = [] { return seededRandom(0); };
    std::vector<Loop> input;
    for (int k = 0; k < 9; ++k) {
        const Vec2 c(1 + 8 * rnd(), 1 + 8 * rnd());
        Loop l;
        if (k % 3 == 0) {
            l = rect(c.x - 1 - rnd(), c.y - 0.5 - rnd(), c.x + 1 + rnd(), c.y + 0.5 + rnd());
        } else if (k % 3 == 1) {
            // k is 1, 4 and 7 in this branch, which gives 5, 4 and 7 tips.
            const int tips = 4 + k % 4;
            const double r0 = 1.2 + rnd(), r1 = 0.4 + 0.4 * rnd();
            for (int i = 0; i < 2 * tips; ++i) {
                const double a = M_PI * i / tips, r = i % 2 ? r1 : r0;
                l.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
            }
        } else {
            for (int i = 0; i < 6; ++i)  // a loop that may cross itself
                l.push_back(c + Vec2(3 * rnd() - 1.5, 3 * rnd() - 1.5));
        }
        input.push_back(l);
    }
    PolyShape2 s = makeShape(input);
    captured([&] { s.mergeSharedVertices(); });
    bool closed = false;
    const std::vector<Loop> united = liveLoops(s, &closed);
    ASSERT_TRUE(closed);
    ASSERT_FALSE(united.empty());

    // Fitted to the input, not the union: the union lies within the input's bounds, so both fit.
    const View v = viewOf(input);
    HDC dc;
    HWND window = pictureWindow(&dc);
    // The union's loops do not overlap: their even-odd fill is the region.
    HRGN fill = CreateRectRgn(0, 0, 0, 0);
    for (const Loop& l : united) {
        HRGN one = polygonRegion(l, v);
        // XOR flips what is already covered, so a hole's loop clears its area from the contour
        // around it, in whichever order the loops come.
        CombineRgn(fill, fill, one, RGN_XOR);
        DeleteObject(one);
    }
    HBRUSH blue = CreateSolidBrush(RGB(150, 190, 235));
    FillRgn(dc, fill, blue);
    DeleteObject(blue);
    DeleteObject(fill);
    // The wide union outline goes first and the thin input lines on top, so both show where they
    // coincide.
    for (const Loop& l : united)
        outline(dc, l, v, RGB(20, 60, 140), 3);
    for (const Loop& l : input)
        outline(dc, l, v, RGB(200, 40, 30), 1);
    save(window, dc, "regions_union.png");
}

TEST(RegionPictures, GlyphSlicedIntoConvexPieces)
{
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    const std::vector<Loop> input = font.text("B@", 10, Vec2(0, 0), 0.1, true);
    seededRandom(1);
    PolyShape2 s = makeShape(input);
    s.orientAllLoops();
    captured([&] { s.mergeSharedVertices(); });
    captured([&] { s.removeDuplicateVertices(0.001, 0); });
    ASSERT_EQ(s.sliceByGrid(1.5, 1.5, 0, 0, 0), 0);
    // Read before the extraction below, which takes its pieces out of s.
    const double area = regionArea(s);
    s.buildPointGrid();
    std::vector<Loop> pieces;
    GrowArray<int32_t> piece;
    captured([&] {
        while (s.extractPolygon(piece, 6) == 1)
            pieces.push_back(piecePoints(s, piece));
    });
    double sum = 0;
    for (const Loop& p : pieces)
        sum += signedArea(p);
    EXPECT_NEAR(sum, area, 1e-9 * area);

    const View v = viewOf(input);
    HDC dc;
    HWND window = pictureWindow(&dc);
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Neighbouring pieces come out one after another: step the hue far.
        const double hue = std::fmod(k * 0.618033988749895, 1.0) * 6.0;
        // hue runs from 0 to 6: its whole part picks a row of rgb and f blends within it. For k =
        // 1 hue is 3.708, so i = 3, down = 235 - 81 = 154 and the colour is (120, 154, 235).
        const double f = hue - std::floor(hue);
        const int i = static_cast<int>(hue), hi = 235, lo = 120, up = lo + int(f * (hi - lo)), down = hi - int(f * (hi - lo));
        const int rgb[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
        HBRUSH brush = CreateSolidBrush(RGB(rgb[i][0], rgb[i][1], rgb[i][2]));
        HRGN r = polygonRegion(pieces[k], v);
        FillRgn(dc, r, brush);
        DeleteObject(r);
        DeleteObject(brush);
    }
    // A second pass, so that no later fill covers an outline already drawn.
    for (const Loop& p : pieces)
        outline(dc, p, v, RGB(60, 60, 60), 1);
    save(window, dc, "regions_pieces.png");
}
